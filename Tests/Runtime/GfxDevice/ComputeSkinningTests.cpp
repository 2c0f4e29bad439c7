// The device's side of compute skinning: which channel sets are skinned and
// the kernel each one picks, handed to the shader layer with the buffers.

#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceRecording.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Dispatch
{
    int kernel, vertexCount;
    uint32_t bones, source, skin, output;
};
std::vector<Dispatch> s_Dispatches;

class ComputeSkinningTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Saved = GetGfxDeviceShaderHooks();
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
