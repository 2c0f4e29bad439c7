/*
 * Sends compute and skinning calls through the client and checks what reaches a fake device behind
 * it. The client hands out its handles and wrappers at once, and the device must later be given
 * its own objects in their place. ComputeDevice notes what it receives, and tests read those notes
 * after a sync, or directly where the client runs without a render thread. Large blocks of code
 * and data are sent too, to show that they arrive whole.
 */
#include "GfxDeviceClientTestSupport.h"

#include "Runtime/GfxDevice/GfxComputeTypes.h"
#include "Runtime/GfxDevice/ThreadedDeviceObjects.h"

#include <vector>

namespace
{
// Adds a bone count that can be set, so that an update sent through the client can be read back
// from the real pose.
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
        // The size and the last byte are enough to show that streamed code arrived to its end,
        // without keeping a copy.
        codeSize = size;
        lastByte = size != 0 ? code[size - 1] : 0;
        // The address is compared but not followed. A first byte of 5 gives 0x1005, which is not
        // null and so does not look like an empty handle.
        return ComputeProgramHandle(reinterpret_cast<void*>(uintptr_t(0x1000 + code[0])));
    }
    void DestroyComputeProgram(ComputeProgramHandle& handle) override { destroyed.push_back(handle.object); }
    void DispatchComputeProgram(ComputeProgramHandle handle, unsigned int x, unsigned int y, unsigned int z) override
    {
        dispatched.push_back(handle.object);
        // A product, so 2, 3 and 4 give 24. It shows that the three counts arrived, but not in
        // which order.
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
        // The cast holds because this device creates no pose of another type. The client must
        // therefore pass the real pose here and not its own wrapper.
        static_cast<FakePose*>(buffer)->bones = info->boneCount;
    }
    void SkinOnGPU(const VertexStreamSource& source, GfxBuffer*, GPUSkinPoseBuffer* pose, GfxBuffer* destination, int,
                   int, ShaderChannelMask, bool) override
    {
        // Just the addresses are kept, for comparison with the real buffers behind the client's
        // wrappers.
        skinnedFrom = source.buffer;
        skinnedInto = destination;
        skinnedPose = pose;
    }
    // Constant buffers are 0x2000 plus their size as a fake address.
    void CreateComputeConstantBuffers(unsigned int count, const unsigned int* sizes,
                                      ConstantBufferHandle* handles) override
    {
        // A size of 16 gives 0x2010, so a handle seen later tells which buffer it was made for.
        for (unsigned int i = 0; i < count; ++i)
            handles[i] = ConstantBufferHandle(reinterpret_cast<void*>(uintptr_t(0x2000 + sizes[i])));
    }
    void DestroyComputeConstantBuffers(unsigned int count, ConstantBufferHandle* handles) override
    {
        for (unsigned int i = 0; i < count; ++i)
            destroyedBuffers.push_back(handles[i].object);
    }
    void UpdateComputeConstantBuffers(unsigned int count, ConstantBufferHandle* handles, unsigned int dirtyMask,
                                      unsigned long dataSize, const unsigned char* data, const unsigned int* sizes,
                                      const unsigned int* offsets, const int* bindPoints) override
    {
        // Holds the last call alone. A call with a count of 0 that got this far would leave the
        // list empty, which is how the test would notice it.
        updated.clear();
        for (unsigned int i = 0; i < count; ++i)
            updated.push_back({handles[i].object, sizes[i], offsets[i], bindPoints[i]});
        updateMask = dirtyMask;
        // Copied, because the test compares the data long after this call has returned.
        updateData.assign(data, data + dataSize);
    }
    void UpdateComputeResources(unsigned int textureCount, const TextureID* textures, const TextureDimension* dimensions,
                                const int* textureBinds, const unsigned int* samplers, unsigned int bufferCount,
                                const ComputeBufferID* buffers, const int* bufferBinds,
                                const ComputeBufferCounter* bufferCounters, unsigned int randomWriteCount,
                                const ComputeBufferID* randomWrites, const int* randomWriteBinds,
                                const ComputeBufferCounter* randomWriteCounters) override
    {
        // Flattens the three lists into one row of numbers, four for each entry. Textures give id,
        // dimension, bind point and sampler; both kinds of buffer give id, bind point, counter
        // index and counter offset. One comparison then covers values, order and counts.
        resources.clear();
        for (unsigned int i = 0; i < textureCount; ++i)
            resources.insert(resources.end(), {textures[i].m_ID, uint32_t(dimensions[i]), uint32_t(textureBinds[i]),
                                               samplers[i]});
        for (unsigned int i = 0; i < bufferCount; ++i)
            resources.insert(resources.end(), {buffers[i].m_ID, uint32_t(bufferBinds[i]),
                                               uint32_t(bufferCounters[i].bindIndex), uint32_t(bufferCounters[i].offset)});
        for (unsigned int i = 0; i < randomWriteCount; ++i)
            resources.insert(resources.end(), {randomWrites[i].m_ID, uint32_t(randomWriteBinds[i]),
                                               uint32_t(randomWriteCounters[i].bindIndex),
                                               uint32_t(randomWriteCounters[i].offset)});
    }
    struct Update
    {
        void* handle;
        unsigned int size, offset;
        int bind;
        // Needed to compare whole lists of updates with EXPECT_EQ.
        bool operator==(const Update& o) const
        {
            return handle == o.handle && size == o.size && offset == o.offset && bind == o.bind;
        }
    };
    std::vector<void*> destroyedBuffers;
    std::vector<Update> updated;
    unsigned int updateMask = 0;
    std::vector<unsigned char> updateData;
    std::vector<uint32_t> resources;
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
    // Sent without a sync in between: the handle can already be used in commands, and the render
    // thread finds the real program when it gets to them.
    client.DispatchComputeProgram(program, 2, 3, 4);
    // The device's fields are written on the render thread, so they may be read here once it has
    // caught up.
    harness.Sync();
    EXPECT_EQ(10000u, real->codeSize) << "the code is streamed whole";
    EXPECT_EQ(code.back(), real->lastByte);
    ASSERT_EQ(1u, real->dispatched.size());
    // The device must see the handle it returned itself, 0x1005, and not the one the client gave
    // out.
    EXPECT_EQ(reinterpret_cast<void*>(uintptr_t(0x1000 + code[0])), real->dispatched[0]);
    EXPECT_EQ(24u, real->groups);
    client.DestroyComputeProgram(program);
    EXPECT_FALSE(program.IsValid());
    // Destroying an empty handle must not reach the device, so the count below stays at 1.
    ComputeProgramHandle none;
    client.DestroyComputeProgram(none);
    harness.Sync();
    EXPECT_EQ(1u, real->destroyed.size());
}

TEST(GfxDeviceClientCompute, SkinningNamesWrappersThatTheRenderThreadResolves)
{
    // Without a render thread the calls have taken effect when they return, so this test syncs in
    // the threaded mode alone.
    for (GfxThreadingMode mode : {kGfxThreadingModeThreaded, kGfxThreadingModeNonThreadedClient})
    {
        ComputeDevice* real = VORLA_NEW(ComputeDevice, kMemGfxDevice)();
        ClientHarness harness(mode, 0, real);
        GfxDeviceClient& client = harness.Client();
        GPUSkinPoseBuffer* pose = client.CreateGPUSkinPoseBuffer();
        SkinMeshInfo info;
        info.boneCount = 17;
        client.UpdateSkinPoseBuffer(pose, &info);
        // Asked before any sync, so the answer cannot depend on the render thread having run the
        // update.
        EXPECT_EQ(17, pose->GetBoneCount()) << "the wrapper answers at once";
        GfxBufferDesc desc = {64, kGfxBufferTargetVertex, kGfxBufferModeImmutable, 16};
        GfxBuffer* source = client.CreateBuffer(desc, nullptr, 0);
        GfxBuffer* destination = client.CreateBuffer(desc, nullptr, 0);
        client.SkinOnGPU(VertexStreamSource{source, 16}, nullptr, pose, destination, 4, 2, 1, true);
        if (mode == kGfxThreadingModeThreaded)
            harness.Sync();
        // Read before the deletes below, which give up the wrappers that hold realBuffer.
        EXPECT_EQ(static_cast<ThreadedBuffer*>(source)->realBuffer, real->skinnedFrom) << mode;
        EXPECT_EQ(static_cast<ThreadedBuffer*>(destination)->realBuffer, real->skinnedInto) << mode;
        ASSERT_NE(nullptr, real->skinnedPose);
        // The count of 17 on the device's own pose shows that the update went to the real object
        // as well as to the wrapper.
        EXPECT_EQ(17, real->skinnedPose->GetBoneCount());
        client.DeleteGPUSkinPoseBuffer(pose);
        client.DeleteBuffer(source);
        client.DeleteBuffer(destination);
        if (mode == kGfxThreadingModeThreaded)
            harness.Sync();
        EXPECT_EQ(1, real->posesDeleted);
    }
}

TEST(GfxDeviceClientCompute, ConstantBufferCellsCarryTheRealHandlesFromCreationToDestruction)
{
    for (GfxThreadingMode mode : {kGfxThreadingModeThreaded, kGfxThreadingModeNonThreadedClient})
    {
        ComputeDevice* real = VORLA_NEW(ComputeDevice, kMemGfxDevice)();
        ClientHarness harness(mode, 0, real);
        GfxDeviceClient& client = harness.Client();
        // More than a call's worth of fixed local arrays would hold.
        const unsigned int kCount = 20;
        unsigned int sizes[kCount];
        ConstantBufferHandle handles[kCount];
        for (unsigned int i = 0; i < kCount; ++i)
            sizes[i] = 16 * (i + 1);
        client.CreateComputeConstantBuffers(kCount, sizes, handles);
        for (const ConstantBufferHandle& handle : handles)
            EXPECT_TRUE(handle.IsValid()) << "handed out at once, mode " << mode;

        // Above the ring's half the data is streamed; the second handle is none.
        std::vector<unsigned char> data(5 << 20);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<unsigned char>(i * 7 + i / 4096);
        ConstantBufferHandle some[3] = {handles[0], ConstantBufferHandle(), handles[2]};
        const unsigned int updateSizes[3] = {16, 32, 48};
        const unsigned int offsets[3] = {0, 64, 5000000};
        const int binds[3] = {1, -1, 3};
        client.UpdateComputeConstantBuffers(3, some, 5, data.size(), data.data(), updateSizes, offsets, binds);
        // If this call were passed on, it would empty the recorded list and change the mask from 5
        // to 1.
        client.UpdateComputeConstantBuffers(0, some, 1, data.size(), data.data(), updateSizes, offsets, binds);
        harness.Sync();
        // The real addresses come from the creation sizes 16 and 48. The empty handle arrives as
        // null but keeps its place, with its size, offset and bind point of -1 unchanged.
        const std::vector<ComputeDevice::Update> expected = {
            {reinterpret_cast<void*>(uintptr_t(0x2010)), 16, 0, 1},
            {nullptr, 32, 64, -1},
            {reinterpret_cast<void*>(uintptr_t(0x2030)), 48, 5000000, 3},
        };
        EXPECT_EQ(expected, real->updated) << "mode " << mode << "; a count of 0 sends nothing";
        EXPECT_EQ(5u, real->updateMask);
        EXPECT_TRUE(real->updateData == data) << "mode " << mode;

        // Leaves a gap in the list. The device must still get 20 entries, with null at index 5 and
        // the others in their places.
        handles[5].Reset();
        client.DestroyComputeConstantBuffers(kCount, handles);
        // Checked before the sync, since clearing the caller's handles must not wait for the
        // render thread.
        for (const ConstantBufferHandle& handle : handles)
            EXPECT_FALSE(handle.IsValid()) << "the caller's handles are cleared";
        harness.Sync();
        ASSERT_EQ(kCount, real->destroyedBuffers.size());
        for (unsigned int i = 0; i < kCount; ++i)
            EXPECT_EQ(i == 5 ? nullptr : reinterpret_cast<void*>(uintptr_t(0x2000 + sizes[i])), real->destroyedBuffers[i]);
    }
}

TEST(GfxDeviceClientCompute, ResourceListsArriveWhole)
{
    for (GfxThreadingMode mode : {kGfxThreadingModeThreaded, kGfxThreadingModeNonThreadedClient})
    {
        ComputeDevice* real = VORLA_NEW(ComputeDevice, kMemGfxDevice)();
        ClientHarness harness(mode, 0, real);
        const TextureID textures[2] = {TextureID(11), TextureID(12)};
        const TextureDimension dimensions[2] = {kTexDim2D, kTexDimCUBE};
        const int textureBinds[2] = {0, 1};
        const unsigned int samplers[2] = {0x10000, 0x20001};
        const ComputeBufferID buffers[1] = {ComputeBufferID(7)};
        const int bufferBinds[1] = {4};
        const ComputeBufferCounter bufferCounters[1] = {ComputeBufferCounter(1, 16)};
        const ComputeBufferID randomWrites[2] = {ComputeBufferID(8), ComputeBufferID(13)};
        // The second bind point has its top bit set, which makes it negative as an int. It must
        // come through with its bits unchanged.
        const int randomWriteBinds[2] = {2, int(0x80000003u)};
        // The first counter is a default one. It arrives as two values of 0xFFFFFFFF, which is -1
        // read as unsigned.
        const ComputeBufferCounter randomWriteCounters[2] = {ComputeBufferCounter(), ComputeBufferCounter(0, 4)};
        harness.Client().UpdateComputeResources(2, textures, dimensions, textureBinds, samplers, 1, buffers, bufferBinds,
                                                bufferCounters, 2, randomWrites, randomWriteBinds, randomWriteCounters);
        harness.Sync();
        // Two textures, one buffer and two random writes at four numbers each make 20 values, in
        // the order in which the device walks its lists.
        const std::vector<uint32_t> expected = {
            11, uint32_t(kTexDim2D), 0, 0x10000, 12, uint32_t(kTexDimCUBE), 1, 0x20001,
            7, 4, 1, 16,
            8, 2, 0xFFFFFFFFu, 0xFFFFFFFFu, 13, 0x80000003u, 0, 4,
        };
        EXPECT_EQ(expected, real->resources) << "mode " << mode;
    }
}
