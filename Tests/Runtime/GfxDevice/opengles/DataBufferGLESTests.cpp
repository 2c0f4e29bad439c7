/*
 * Exercises a pool of GL buffers: which released buffer serves a new request, when one used by a
 * frame becomes free again, when idle ones are deleted, and how data gets to the driver. A buffer
 * comes from AcquireBuffer, may be stamped with the current frame by RecordRender, and on Release
 * goes to the free list or waits as pending. AdvanceFrame moves completion forward, frees pending
 * buffers and prunes old ones. The manager and the capability flags are global, so tests set the
 * flags they depend on and TearDown releases the manager while the context is still there. The
 * last tests cover how usages map to GL targets and how BufferGLES draws on the pool.
 */
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"

#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Tests/Runtime/GfxDevice/opengles/GLESTestContext.h"
#include "Tests/Support/LogCapture.h"

#include <GLES3/gl32.h>

#include <vector>

namespace
{
class DataBufferGLESTest : public GLESTestContext
{
protected:
    void TearDown() override
    {
        ReleaseBufferManagerGLES();
        GLESTestContext::TearDown();
    }
    // The frame arithmetic without fences: completion runs four frames behind.
    BufferManagerGLES& PoolWithoutFences()
    {
        // The flag is cleared before the manager is fetched, since that call makes a new manager
        // when the last one has been released.
        GetGraphicsCapsGLES().hasFenceSync = false;
        return GetBufferManagerGLES();
    }
    // Reads the buffer back through a read-only mapping of the driver.
    std::vector<uint8_t> ReadBack(GLuint buffer, size_t size)
    {
        // These calls reach GL without m_Api, which is why it is invalidated before the return. An
        // empty result means the mapping failed, and it differs from any expected contents.
        glBindBuffer(GL_COPY_READ_BUFFER, buffer);
        const uint8_t* data = static_cast<const uint8_t*>(glMapBufferRange(GL_COPY_READ_BUFFER, 0, size, GL_MAP_READ_BIT));
        std::vector<uint8_t> bytes;
        if (data != nullptr)
            bytes.assign(data, data + size);
        glUnmapBuffer(GL_COPY_READ_BUFFER);
        glBindBuffer(GL_COPY_READ_BUFFER, 0);
        m_Api->Invalidate(GetCurrentContextGLES());
        return bytes;
    }
};

// A free buffer is taken if it is at least as large as the request and no larger than one and a
// half times it, or than the 64-byte minimum if that is more. Compute buffers have no minimum and
// need the exact size.
TEST_F(DataBufferGLESTest, ReuseWithinHalfAgainTheRequestAndTheMinimumSize)
{
    struct Case
    {
        int usage;
        uint64_t freeSize;
        uint64_t request;
        bool reused;
        uint64_t size;
    };
    // For a request of 100 the limit is 150, so 150 is reused, 151 is too large and 90 too small.
    // For 10 the minimum raises the limit to 64, so 65 is refused and the new buffer gets 64
    // bytes. A compute buffer of 11 is refused for 10, although 15 would be allowed elsewhere.
    const Case cases[] = {
        { DataBufferGLES::kConstantBuffer, 150, 100, true, 150 },
        { DataBufferGLES::kConstantBuffer, 151, 100, false, 100 },
        { DataBufferGLES::kConstantBuffer, 90, 100, false, 100 },
        { DataBufferGLES::kDynamicVertex, 64, 10, true, 64 },
        { DataBufferGLES::kDynamicVertex, 65, 10, false, 64 },
        { DataBufferGLES::kComputeBuffer, 10, 10, true, 10 },
        { DataBufferGLES::kComputeBuffer, 11, 10, false, 10 },
        { DataBufferGLES::kStaticIndex, 300, 200, true, 300 },
    };
    for (const Case& c : cases)
    {
        BufferManagerGLES& pool = PoolWithoutFences();
        DataBufferGLES* pooled = pool.AcquireBuffer(c.freeSize, c.usage);
        ASSERT_EQ(pooled->GetSize(), c.usage == DataBufferGLES::kComputeBuffer ? c.freeSize : std::max<uint64_t>(c.freeSize, 64));
        pooled->Release();
        ASSERT_EQ(pool.GetFreeCount(c.usage), 1u);
        DataBufferGLES* taken = pool.AcquireBuffer(c.request, c.usage);
        EXPECT_EQ(taken == pooled, c.reused) << "usage " << c.usage << " free " << c.freeSize << " request " << c.request;
        EXPECT_EQ(taken->GetSize(), c.size) << "usage " << c.usage << " request " << c.request;
        taken->Release();
        // Each case starts from an empty pool; a buffer left from an earlier row could otherwise
        // serve a later request.
        ReleaseBufferManagerGLES();
    }
}

TEST_F(DataBufferGLESTest, ABufferRenderedThisFrameWaitsUntilTheFrameCompletes)
{
    BufferManagerGLES& pool = PoolWithoutFences();
    // A new manager starts at frame 4 with nothing completed, so the distance of four holds from
    // the start.
    EXPECT_EQ(pool.GetFrame(), 4u);
    EXPECT_EQ(pool.GetLastCompletedFrame(), 0u);
    DataBufferGLES* buffer = pool.AcquireBuffer(256, DataBufferGLES::kDynamicVertex);
    // Stamps the buffer with frame 4. Without this, Release would put it straight on the free
    // list.
    buffer->RecordRender();
    EXPECT_TRUE(BufferUpdateCausesStallGLES(buffer));
    buffer->Release();
    EXPECT_EQ(pool.GetPendingCount(), 1u);
    EXPECT_EQ(pool.GetFreeCount(DataBufferGLES::kDynamicVertex), 0u);

    // Completion trails by four frames: the fourth advance completes frame 4.
    for (int frame = 0; frame < 3; ++frame)
    {
        // Three advances reach frame 7, which completes frame 3 and so not yet the buffer's frame
        // 4.
        pool.AdvanceFrame();
        EXPECT_EQ(pool.GetPendingCount(), 1u) << frame;
        EXPECT_EQ(pool.GetFreeCount(DataBufferGLES::kDynamicVertex), 0u) << frame;
    }
    pool.AdvanceFrame();
    EXPECT_EQ(pool.GetLastCompletedFrame(), 4u);
    EXPECT_EQ(pool.GetPendingCount(), 0u);
    // The pointer can still be used after Release because the pool keeps the object. Getting the
    // same pointer back below shows that it was recycled and not recreated.
    EXPECT_FALSE(BufferUpdateCausesStallGLES(buffer));
    EXPECT_EQ(pool.AcquireBuffer(256, DataBufferGLES::kDynamicVertex), buffer);
    buffer->Release();
}

TEST_F(DataBufferGLESTest, FenceSyncsCompleteFramesOnTheDriver)
{
    ASSERT_TRUE(GetGraphicsCapsGLES().hasFenceSync);
    BufferManagerGLES& pool = GetBufferManagerGLES();
    DataBufferGLES* buffer = pool.AcquireBuffer(128, DataBufferGLES::kStreamVertex);
    buffer->RecordRender();
    buffer->Release();
    pool.AdvanceFrame();
    EXPECT_EQ(pool.GetPendingCount(), 1u) << "no fence has been waited on yet";
    // glFinish returns only when all earlier commands are done, so a fence placed before it is
    // signalled by the next advance. Frame 4 then completes after two advances, where the frame
    // arithmetic would need four.
    m_Api->glFinish();
    pool.AdvanceFrame();
    EXPECT_EQ(pool.GetLastCompletedFrame(), 4u);
    EXPECT_EQ(pool.GetPendingCount(), 0u);
    EXPECT_EQ(pool.GetFreeCount(DataBufferGLES::kStreamVertex), 1u);
}

TEST_F(DataBufferGLESTest, IdleBuffersArePrunedSoonerTheLargerTheyAre)
{
    BufferManagerGLES& pool = PoolWithoutFences();
    // Run to frame 51 so that the buffers' last use can be frame 51.
    while (pool.GetFrame() < 51)
        pool.AdvanceFrame();
    DataBufferGLES* large = pool.AcquireBuffer(60000, DataBufferGLES::kStaticVertex);
    DataBufferGLES* small = pool.AcquireBuffer(600, DataBufferGLES::kStaticVertex);
    // Both last uses become frame 51. After Release they are pending until that frame completes at
    // frame 55, and then sit idle on the free list.
    large->RecordRender();
    small->RecordRender();
    large->Release();
    small->Release();
    // Idle 49 frames at the prune of frame 100: 49 + 10 >= 59 for the large one.
    while (pool.GetFrame() < 100)
        pool.AdvanceFrame();
    // The small buffer scores only 49 + 0.1 at frame 100 and stays.
    EXPECT_EQ(pool.GetFreeCount(DataBufferGLES::kStaticVertex), 1u);
    // Taking and releasing it without RecordRender leaves its last use at 51, so at frame 110 it
    // has been idle for 110 - 51 = 59.
    EXPECT_EQ(pool.AcquireBuffer(600, DataBufferGLES::kStaticVertex), small);
    small->Release();
    // 600 bytes weigh 0.1 frame: gone once idle for 59.
    while (pool.GetFrame() < 110)
        pool.AdvanceFrame();
    EXPECT_EQ(pool.GetFreeCount(DataBufferGLES::kStaticVertex), 0u);
}

TEST_F(DataBufferGLESTest, DataReachesTheDriverAndClearZeroesReusedBuffers)
{
    BufferManagerGLES& pool = PoolWithoutFences();
    DataBufferGLES* buffer = pool.AcquireBuffer(64, DataBufferGLES::kDynamicVertex);
    EXPECT_EQ(buffer->GetBuffer(), 0u) << "no GL object before data";
    // The bytes run from 1 to 64, none of them zero, so a range cleared later stands out from old
    // data.
    std::vector<uint8_t> bytes(64);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i + 1);
    buffer->Upload(0, 64, bytes.data());
    ASSERT_NE(buffer->GetBuffer(), 0u);
    EXPECT_EQ(buffer->GetLastUpdateFrame(), 0u) << "a whole first upload is the creation";
    EXPECT_EQ(ReadBack(buffer->GetBuffer(), 64), bytes);

    const uint8_t patch[4] = { 0xAA, 0xBB, 0xCC, 0xDD };
    // A partial write to existing storage counts as an update and is stamped with the current
    // frame, unlike the whole first upload.
    buffer->Upload(8, 4, patch);
    EXPECT_EQ(buffer->GetLastUpdateFrame(), pool.GetFrame());
    std::copy(patch, patch + 4, bytes.begin() + 8);
    EXPECT_EQ(ReadBack(buffer->GetBuffer(), 64), bytes);

    // Four bytes are mapped but only the first is written. The mapping does not ask for
    // invalidation, so the other three must keep their values.
    uint8_t* mapped = static_cast<uint8_t*>(buffer->Map(0, 4, GL_MAP_WRITE_BIT));
    ASSERT_NE(mapped, nullptr);
    mapped[0] = 0x55;
    buffer->Unmap();
    bytes[0] = 0x55;
    EXPECT_EQ(ReadBack(buffer->GetBuffer(), 64), bytes);

    DataBufferGLES* copy = pool.AcquireBuffer(64, DataBufferGLES::kDynamicVertex);
    // The target has no GL object yet, so the copy has to create its storage before it can receive
    // the 64 bytes.
    copy->CopySubData(*buffer, 0, 0, 64);
    EXPECT_EQ(ReadBack(copy->GetBuffer(), 64), bytes);

    buffer->Release();
    // A request of 48 allows up to 72, so the free 64-byte buffer is reused. Only the 48 bytes
    // asked for are zeroed, and the last 16 keep their old contents. The copy is still held, so it
    // cannot be the one returned.
    DataBufferGLES* cleared = pool.AcquireBuffer(48, DataBufferGLES::kDynamicVertex, true);
    ASSERT_EQ(cleared, buffer);
    const std::vector<uint8_t> after = ReadBack(cleared->GetBuffer(), 64);
    EXPECT_EQ(std::vector<uint8_t>(after.begin(), after.begin() + 48), std::vector<uint8_t>(48, 0));
    EXPECT_EQ(std::vector<uint8_t>(after.begin() + 48, after.end()), std::vector<uint8_t>(bytes.begin() + 48, bytes.end()));
    cleared->Release();
    copy->Release();

    GLuint name = 0;
    {
        // No compute buffer is free at this point, so this one is new; the clear makes its GL
        // object at once instead of at the first upload.
        DataBufferGLES* fresh = pool.AcquireBuffer(32, DataBufferGLES::kComputeBuffer, true);
        // The name is kept outside the block because the pool's Clear ends the buffer's life and
        // it can no longer be asked.
        name = fresh->GetBuffer();
        ASSERT_NE(name, 0u) << "clear makes the storage at once";
        EXPECT_EQ(ReadBack(name, 32), std::vector<uint8_t>(32, 0));
        fresh->Release();
    }
    pool.Clear();
    EXPECT_FALSE(glIsBuffer(name)) << "Clear deletes the pooled GL names";
}

TEST_F(DataBufferGLESTest, InvalidUsageIsReportedAndKeptUsable)
{
    // The capture has to exist before the acquire, which is where the message is logged.
    LogCapture log;
    DataBufferGLES* buffer = PoolWithoutFences().AcquireBuffer(16, 11);
    EXPECT_TRUE(log.Contains("ERROR: Invalid DataBufferGLES usage: 11"));
    // An unknown usage falls back to dynamic draw, and the buffer can still be filled and
    // released.
    EXPECT_EQ(buffer->GetGLUsage(), static_cast<GLenum>(GL_DYNAMIC_DRAW));
    const uint8_t bytes[16] = { 1 };
    buffer->Upload(0, 16, bytes);
    EXPECT_NE(buffer->GetBuffer(), 0u);
    buffer->Release();
    // The count of targets serves as the result for a usage that has none, so it must not be used
    // as an index into per-target data.
    EXPECT_EQ(TranslateToBufferTargetGLES(11), gl::kBufferTargetCount);
}

TEST_F(DataBufferGLESTest, BindingTargetsOfTheUsages)
{
    // A reference to the global capabilities, so each change below affects the translations that
    // follow it.
    GraphicsCapsGLES& caps = GetGraphicsCapsGLES();
    // The copy-write target takes no part in drawing, so binding there for an update leaves the
    // vertex and index bindings alone.
    EXPECT_EQ(TranslateToBufferTargetGLES(DataBufferGLES::kStaticVertex), gl::kCopyWriteBuffer);
    EXPECT_EQ(TranslateToBufferTargetGLES(DataBufferGLES::kStaticIndex), gl::kCopyWriteBuffer);
    // Without copy targets, index buffers use the element array binding and the vertex and
    // constant usages share the array binding.
    caps.hasCopyBuffer = false;
    EXPECT_EQ(TranslateToBufferTargetGLES(DataBufferGLES::kStaticVertex), gl::kArrayBuffer);
    EXPECT_EQ(TranslateToBufferTargetGLES(DataBufferGLES::kStreamIndex), gl::kElementArrayBuffer);
    EXPECT_EQ(TranslateToBufferTargetGLES(DataBufferGLES::kConstantBuffer), gl::kArrayBuffer);
    // Copy targets are available again, yet CPU-filled vertex and index buffers keep their own
    // targets; GPU-written and compute buffers still use copy-write.
    caps.useMaliBufferTargets = true;
    caps.hasCopyBuffer = true;
    EXPECT_EQ(TranslateToBufferTargetGLES(DataBufferGLES::kDynamicVertex), gl::kArrayBuffer);
    EXPECT_EQ(TranslateToBufferTargetGLES(DataBufferGLES::kDynamicIndex), gl::kElementArrayBuffer);
    EXPECT_EQ(TranslateToBufferTargetGLES(DataBufferGLES::kGPUWrittenVertex), gl::kCopyWriteBuffer);
    EXPECT_EQ(TranslateToBufferTargetGLES(DataBufferGLES::kComputeBuffer), gl::kCopyWriteBuffer);
}

TEST_F(DataBufferGLESTest, GfxBuffersTakeTheirUsageFromTargetsAndMode)
{
    struct Case
    {
        uint32_t target;
        int mode;
        int usage;
    };
    // For vertex buffers modes 0 to 3 give the usage of the same number, and an unknown mode such
    // as 7 gives 1. Index usages start at 4, but mode 3 gives 5 and not 7. With both bits set
    // index wins, and no target at all gives 0.
    const Case cases[] = {
        { kGfxBufferTargetVertex, 0, 0 }, { kGfxBufferTargetVertex, 1, 1 }, { kGfxBufferTargetVertex, 2, 2 },
        { kGfxBufferTargetVertex, 3, 3 }, { kGfxBufferTargetVertex, 7, 1 },
        { kGfxBufferTargetIndex, 0, 4 }, { kGfxBufferTargetIndex, 2, 6 }, { kGfxBufferTargetIndex, 3, 5 },
        { kGfxBufferTargetIndex | kGfxBufferTargetVertex, 1, 5 }, { 1u << 3, 0, 9 }, { 0, 0, 0 },
    };
    for (const Case& c : cases)
    {
        GfxBufferDesc desc = {};
        desc.target = static_cast<GfxBufferTarget>(c.target);
        desc.mode = static_cast<GfxBufferMode>(c.mode);
        EXPECT_EQ(BufferUsageGLES(desc), c.usage) << c.target << " " << c.mode;
    }

    PoolWithoutFences();
    GfxBufferDesc desc = {};
    desc.size = 12;
    desc.target = kGfxBufferTargetVertex;
    const float vertices[3] = { 1.0f, 2.0f, 3.0f };
    {
        // The request of 12 bytes is rounded up to the pool's 64. The block ends the buffer's
        // life, so the check after it finds the storage on the free list.
        BufferGLES buffer(desc, vertices);
        ASSERT_NE(buffer.GetGLName(), 0u);
        EXPECT_EQ(buffer.GetDataBuffer()->GetSize(), 64u);
        const std::vector<uint8_t> bytes = ReadBack(buffer.GetGLName(), 12);
        EXPECT_EQ(std::memcmp(bytes.data(), vertices, 12), 0);
    }
    EXPECT_EQ(GetBufferManagerGLES().GetFreeCount(DataBufferGLES::kStaticVertex), 1u) << "destruction pools the buffer";

    // A counter kind with compute: zeroed storage and a 4-byte counter.
    GetGraphicsCapsGLES().hasComputeShader = true;
    // The descriptor is reused with another target and size; its mode is still 0.
    desc.target = static_cast<GfxBufferTarget>(1u << 4);
    desc.size = 32;
    {
        BufferGLES buffer(desc, nullptr);
        ASSERT_NE(buffer.GetCounterBuffer(), nullptr);
        EXPECT_EQ(buffer.GetCounterBuffer()->GetSize(), 4u);
        EXPECT_EQ(ReadBack(buffer.GetGLName(), 32), std::vector<uint8_t>(32, 0));
    }
    // Without compute a compute kind stays empty.
    GetGraphicsCapsGLES().hasComputeShader = false;
    // The same descriptor as before, so only the capability flag accounts for the missing storage.
    BufferGLES empty(desc, nullptr);
    EXPECT_EQ(empty.GetDataBuffer(), nullptr);
    EXPECT_EQ(empty.GetGLName(), 0u);
}
} // namespace
