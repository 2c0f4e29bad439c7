#include "GfxDeviceClientTestSupport.h"

#include "Runtime/GfxDevice/GfxComputeTypes.h"
#include "Runtime/GfxDevice/ThreadedDeviceObjects.h"

#include <vector>

namespace
{
class FakePose : public GPUSkinPoseBuffer
{
public:
    int GetBoneCount() const override { return bones; }
    int bones = 0;
};

// Compute programs are the code's first byte as a fake address; poses are real objects.
class ComputeDevice : public GfxDeviceRecording
{
public:
    ComputeDevice() : GfxDeviceRecording(kGfxRendererMetal, 64, 32) {}
    ComputeProgramHandle CreateComputeProgram(const unsigned char* code, unsigned long size) override
    {
        codeSize = size;
        lastByte = size != 0 ? code[size - 1] : 0;
        return ComputeProgramHandle(reinterpret_cast<void*>(uintptr_t(0x1000 + code[0])));
    }
    void DestroyComputeProgram(ComputeProgramHandle& handle) override { destroyed.push_back(handle.object); }
    void DispatchComputeProgram(ComputeProgramHandle handle, unsigned int x, unsigned int y, unsigned int z) override
    {
        dispatched.push_back(handle.object);
        groups = x * y * z;
    }
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override { return VORLA_NEW(FakePose, kMemGfxDevice)(); }
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override
    {
        ++posesDeleted;
        VORLA_DELETE(buffer, kMemGfxDevice);
    }
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, SkinMeshInfo* info) override
    {
        static_cast<FakePose*>(buffer)->bones = info->boneCount;
    }
    void SkinOnGPU(const VertexStreamSource& source, GfxBuffer*, GPUSkinPoseBuffer* pose, GfxBuffer* destination, int,
                   int, ShaderChannelMask, bool) override
    {
        skinnedFrom = source.buffer;
        skinnedInto = destination;
        skinnedPose = pose;
    }
    unsigned long codeSize = 0;
    unsigned char lastByte = 0;
    std::vector<void*> destroyed, dispatched;
    unsigned int groups = 0;
    int posesDeleted = 0;
    const GfxBuffer* skinnedFrom = nullptr;
    const GfxBuffer* skinnedInto = nullptr;
    const GPUSkinPoseBuffer* skinnedPose = nullptr;
};
} // namespace

TEST(GfxDeviceClientCompute, ProgramCellsAreFilledByTheRenderThreadAndNamedByLaterCommands)
{
    ComputeDevice* real = VORLA_NEW(ComputeDevice, kMemGfxDevice)();
    ClientHarness harness(kGfxThreadingModeThreaded, 0, real);
    GfxDeviceClient& client = harness.Client();
    std::vector<unsigned char> code(10000);
    for (size_t i = 0; i < code.size(); ++i)
        code[i] = static_cast<unsigned char>(i * 13 + 5);
    ComputeProgramHandle program = client.CreateComputeProgram(code.data(), code.size());
    ASSERT_TRUE(program.IsValid());
    client.DispatchComputeProgram(program, 2, 3, 4);
    harness.Sync();
    EXPECT_EQ(10000u, real->codeSize) << "the code is streamed whole";
    EXPECT_EQ(code.back(), real->lastByte);
    ASSERT_EQ(1u, real->dispatched.size());
    EXPECT_EQ(reinterpret_cast<void*>(uintptr_t(0x1000 + code[0])), real->dispatched[0]);
    EXPECT_EQ(24u, real->groups);
    client.DestroyComputeProgram(program);
    EXPECT_FALSE(program.IsValid());
    ComputeProgramHandle none;
    client.DestroyComputeProgram(none);
    harness.Sync();
    EXPECT_EQ(1u, real->destroyed.size());
}

TEST(GfxDeviceClientCompute, SkinningNamesWrappersThatTheRenderThreadResolves)
{
    for (GfxThreadingMode mode : {kGfxThreadingModeThreaded, kGfxThreadingModeNonThreadedClient})
    {
        ComputeDevice* real = VORLA_NEW(ComputeDevice, kMemGfxDevice)();
        ClientHarness harness(mode, 0, real);
        GfxDeviceClient& client = harness.Client();
        GPUSkinPoseBuffer* pose = client.CreateGPUSkinPoseBuffer();
        SkinMeshInfo info;
        info.boneCount = 17;
        client.UpdateSkinPoseBuffer(pose, &info);
        EXPECT_EQ(17, pose->GetBoneCount()) << "the wrapper answers at once";
        GfxBufferDesc desc = {64, kGfxBufferTargetVertex, kGfxBufferModeImmutable, 16};
        GfxBuffer* source = client.CreateBuffer(desc, nullptr, 0);
        GfxBuffer* destination = client.CreateBuffer(desc, nullptr, 0);
        client.SkinOnGPU(VertexStreamSource{source, 16}, nullptr, pose, destination, 4, 2, 1, true);
        if (mode == kGfxThreadingModeThreaded)
            harness.Sync();
        EXPECT_EQ(static_cast<ThreadedBuffer*>(source)->realBuffer, real->skinnedFrom) << mode;
        EXPECT_EQ(static_cast<ThreadedBuffer*>(destination)->realBuffer, real->skinnedInto) << mode;
        ASSERT_NE(nullptr, real->skinnedPose);
        EXPECT_EQ(17, real->skinnedPose->GetBoneCount());
        client.DeleteGPUSkinPoseBuffer(pose);
        client.DeleteBuffer(source);
        client.DeleteBuffer(destination);
        if (mode == kGfxThreadingModeThreaded)
            harness.Sync();
        EXPECT_EQ(1, real->posesDeleted);
    }
}
