// The device's side of compute skinning: which channel sets are skinned and
// the kernel each one picks, handed to the shader layer with the buffers;
// the pose buffer's update from a skinning job.

#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Jobs/JobQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct Dispatch
{
    int kernel, vertexCount;
    uint32_t bones, source, skin, output;
};
// The hook lambda captures nothing, so static storage is how it reaches its record. The vector
// outlives a test and must be cleared before a count of its entries means anything.
std::vector<Dispatch> s_Dispatches;

class ComputeSkinningTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Saved = GetGfxDeviceShaderHooks();
        // Starts from a copy of the current hooks, so those other than dispatchComputeSkinning
        // keep their values. m_Saved stays untouched for TearDown to put back; without that, later
        // tests in the process would still record here.
        GfxDeviceShaderHooks hooks = m_Saved;
        hooks.dispatchComputeSkinning = [](int kernel, int vertexCount, ComputeBufferID bones, ComputeBufferID source,
                                           ComputeBufferID skin, ComputeBufferID output) {
            s_Dispatches.push_back({kernel, vertexCount, bones.m_ID, source.m_ID, skin.m_ID, output.m_ID});
        };
        SetGfxDeviceShaderHooks(hooks);
        s_Dispatches.clear();
    }
    void TearDown() override { SetGfxDeviceShaderHooks(m_Saved); }

    GfxDeviceShaderHooks m_Saved;
};
} // namespace

TEST_F(ComputeSkinningTest, PositionsWithNormalsAndTangentsPickTheirKernelOtherSetsAreNotSkinned)
{
    GfxDeviceRecording device(kGfxRendererOpenGLES3x);
    GfxBuffer source, skin, pose, output;
    // Four different IDs let the checks below tell the buffers apart: a swapped source and skin
    // would arrive as 2 and 1.
    source.desc.computeID = ComputeBufferID(1);
    skin.desc.computeID = ComputeBufferID(2);
    pose.desc.computeID = ComputeBufferID(3);
    output.desc.computeID = ComputeBufferID(4);
    const VertexStreamSource stream{&source, 12};
    struct Case
    {
        ShaderChannelMask channels;
        int bonesPerVertex;
        int kernel; // -1: nothing dispatched
    };
    // The kernel is a channel part plus a bone part. Channels 0x1, 0x3, 0x81 and 0x83 give 0 to 3;
    // one, two or four bones add 0, 4 or 8. So 0x83 with two bones is 3 + 4 = 7. Sets without
    // position (0x2, 0x0) or with a further bit (0x5, 0x9) dispatch nothing.
    const Case cases[] = {
        {0x1, 1, 0},   {0x3, 1, 1},  {0x81, 1, 2}, {0x83, 1, 3}, {0x1, 2, 4}, {0x83, 2, 7},
        {0x1, 4, 8},   {0x83, 4, 11}, {0x5, 2, -1}, {0x2, 2, -1}, {0x0, 2, -1}, {0x9, 4, -1},
    };
    for (const Case& c : cases)
    {
        s_Dispatches.clear();
        device.ComputeSkinning(stream, &skin, &pose, &output, 65, c.bonesPerVertex, c.channels);
        if (c.kernel < 0)
        {
            EXPECT_TRUE(s_Dispatches.empty()) << std::hex << c.channels;
            continue;
        }
        ASSERT_EQ(s_Dispatches.size(), 1u) << std::hex << c.channels;
        EXPECT_EQ(s_Dispatches[0].kernel, c.kernel) << std::hex << c.channels << " " << c.bonesPerVertex;
        EXPECT_EQ(s_Dispatches[0].vertexCount, 65);
        EXPECT_EQ(s_Dispatches[0].bones, 3u);
        EXPECT_EQ(s_Dispatches[0].source, 1u);
        EXPECT_EQ(s_Dispatches[0].skin, 2u);
        EXPECT_EQ(s_Dispatches[0].output, 4u);
    }
}

namespace
{
// Stands for the skinning job that computes the bone matrices.
void FillPoses(void* userData)
{
    SkinMeshInfo* info = static_cast<SkinMeshInfo*>(userData);
    for (int bone = 0; bone < info->boneCount; ++bone)
    {
        info->poseMatrices[bone].SetIdentity();
        info->poseMatrices[bone].SetTranslate(Vector3f(float(bone + 1), 2.0f, 3.0f));
    }
}
} // namespace

TEST(ComputeSkinPoseBuffer, UpdateWaitsForThePoseJobAndWritesEveryBoneMatrix)
{
    CreateJobQueue("Test Jobs", "Test Worker", 1);
    GfxDeviceRecording device(kGfxRendererOpenGLES3x);
    GfxBufferDesc desc = {};
    desc.size = 4 * 64;
    desc.target = kGfxBufferTargetVertex;
    GfxBuffer* pose = device.CreateBuffer(desc, nullptr, 0);
    ASSERT_NE(pose, nullptr);
    SkinMeshInfo* info = SkinMeshInfo::Allocate(3);
    // The worker may run the job at any time from here on. The test does not wait for it: the
    // update has to complete info->fence before it reads poseMatrices.
    ScheduleJobInternal(info->fence, &FillPoses, info);

    device.ClearRecord();
    device.UpdateComputeSkinPoseBuffer(pose, info);
    // Three bones at 64 bytes are 192, so the write covers the bones in use and not the 256 bytes
    // of the buffer.
    EXPECT_EQ((std::vector<std::string>{ "BeginBufferWrite(0,192)", "EndBufferWrite(192)" }),
              std::vector<std::string>(device.GetRecord().begin(), device.GetRecord().end()));
    const float* written = static_cast<const float*>(device.BeginBufferWrite(pose, 0, 4 * 64));
    ASSERT_NE(written, nullptr);
    for (int bone = 0; bone < 3; ++bone)
    {
        // A matrix is 16 floats stored by column: the translation sits at 12 to 14, and element 0
        // is the identity's 1.
        const float* m = written + bone * 16;
        EXPECT_EQ(m[0], 1.0f) << bone;
        EXPECT_EQ(m[12], float(bone + 1)) << bone;
        EXPECT_EQ(m[13], 2.0f) << bone;
        EXPECT_EQ(m[14], 3.0f) << bone;
    }
    // Float 48 starts the fourth matrix; an identity copied there would read 1.
    EXPECT_EQ(written[3 * 16], 0.0f) << "the fourth slot stays as created";
    device.DeleteBuffer(pose);
    DestroyJobQueue();
}
