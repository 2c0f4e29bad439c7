/*
 * Checks where a Metal buffer keeps its bytes, when a write moves them to other storage, and what
 * the device-level calls add to the statistics. Most tests build BufferMetal directly and read its
 * memory back through GetArea; the last goes through the metal functions with a recording device.
 * Nothing is drawn: whether the GPU may still be reading a buffer depends on the frame, which
 * NextFrame advances.
 */
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Tests/Runtime/GfxDevice/metal/MetalTestDevice.h"
#include "Tests/Support/LogCapture.h"

#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

namespace
{
GfxBufferDesc Desc(uint32_t size, uint32_t target, GfxBufferMode mode, uint32_t computeId = 0)
{
    GfxBufferDesc desc{};
    desc.size = size;
    desc.target = GfxBufferTarget(target);
    desc.mode = mode;
    desc.computeID = ComputeBufferID(computeId);
    return desc;
}

std::vector<uint8_t> Sequence(size_t count)
{
    std::vector<uint8_t> bytes(count);
    // Counting from 1 leaves no zero byte at the sizes used here (64 at most), so data can't be
    // mistaken for cleared memory. Past 255 the values wrap to 0.
    std::iota(bytes.begin(), bytes.end(), uint8_t(1));
    return bytes;
}

class BufferMetalTest : public MetalDeviceTest
{
protected:
    // As a fixture member it outlives the buffers that tests hold as locals and that are given its
    // address.
    MetalScratchBufferManager orphans;
};

TEST_F(BufferMetalTest, ZeroSizeIsServedWithOneByteAndSaysSo)
{
    LogCapture log;
    BufferMetal buffer(device, &orphans, Desc(0, kGfxBufferTargetVertex, kGfxBufferModeImmutable), nullptr);
    EXPECT_EQ(log.Count("Metal: buffer with 0 size was requested\n"), 1u);
    ASSERT_NE(buffer.GetMTLBuffer(), nullptr);
    EXPECT_EQ(buffer.GetMTLBuffer()->length(), 1u);
    EXPECT_NE(buffer.BeginWrite(0, 0), nullptr);
}

TEST_F(BufferMetalTest, DynamicWriteWhileTheGPUReadsMovesWithTheBytes)
{
    const std::vector<uint8_t> initial = Sequence(64);
    BufferMetal buffer(device, &orphans, Desc(64, kGfxBufferTargetVertex, kGfxBufferModeDynamic), initial.data());
    mtl::MTLBuffer* first = buffer.GetMTLBuffer();
    // Kept across the write so the old storage can be read afterwards. The bytes begin at contents
    // plus offset, not at contents itself.
    const uint8_t* firstBytes = buffer.GetArea().contents + buffer.GetArea().offset;

    // Frame 1 is still on the GPU.
    uint8_t* write = static_cast<uint8_t*>(buffer.BeginWrite(16, 8));
    ASSERT_NE(write, nullptr);
    EXPECT_TRUE(buffer.WasMoved());
    EXPECT_NE(buffer.GetMTLBuffer(), first);
    memset(write, 0xEE, 8);
    buffer.EndWrite();
    EXPECT_FALSE(buffer.WasMoved());

    std::vector<uint8_t> expected = initial;
    memset(expected.data() + 16, 0xEE, 8);
    // Only bytes 16 to 23 were written, so the other 56 must have been carried over to the new
    // storage.
    EXPECT_EQ(0, memcmp(buffer.GetArea().contents + buffer.GetArea().offset, expected.data(), 64));
    EXPECT_EQ(0, memcmp(firstBytes, initial.data(), 64)) << "the GPU's copy is untouched";

    // Once the GPU is done the buffer is written where it is.
    NextFrame(5);
    mtl::MTLBuffer* second = buffer.GetMTLBuffer();
    buffer.BeginWrite(0, 0);
    EXPECT_FALSE(buffer.WasMoved());
    EXPECT_EQ(buffer.GetMTLBuffer(), second);
}

TEST_F(BufferMetalTest, StaticBufferIsWrittenInPlace)
{
    const std::vector<uint8_t> initial = Sequence(32);
    BufferMetal buffer(device, &orphans, Desc(32, kGfxBufferTargetIndex, kGfxBufferModeImmutable), initial.data());
    const uint8_t* storage = buffer.GetArea().contents + buffer.GetArea().offset;
    EXPECT_EQ(0, memcmp(storage, initial.data(), 32));
    EXPECT_EQ(buffer.BeginWrite(4, 4), storage + 4);
    EXPECT_FALSE(buffer.WasMoved());
}

TEST_F(BufferMetalTest, ComputeBufferHasAZeroCounterWordBeforeItsData)
{
    // Target bit 4: a counter kind.
    BufferMetal buffer(device, &orphans, Desc(16, 0x10, kGfxBufferModeImmutable, 7), nullptr);
    EXPECT_TRUE(buffer.IsDynamic());
    EXPECT_TRUE(buffer.HasCounter());
    EXPECT_EQ(buffer.GetDataOffset(), 4u);
    EXPECT_STREQ(buffer.GetMTLBuffer()->label(), "Compute_7");
    const uint8_t* storage = buffer.GetArea().contents + buffer.GetArea().offset;
    // 20 bytes are the 4-byte counter plus the 16 requested, zeroed although no initial data was
    // given.
    EXPECT_EQ(std::vector<uint8_t>(storage, storage + 20), std::vector<uint8_t>(20, 0));

    const std::vector<uint8_t> data = Sequence(16);
    // A given name wins over the id, and stays on the buffer the write moves to.
    buffer.SetName("Particles");
    const mtl::MTLBuffer* before = buffer.GetMTLBuffer();
    buffer.Update(data.data(), 0);
    // The description says immutable, but a counter buffer reports itself dynamic, and so the
    // update moves it.
    EXPECT_NE(buffer.GetMTLBuffer(), before);
    EXPECT_STREQ(buffer.GetMTLBuffer()->label(), "Particles");
    const uint8_t* now = buffer.GetArea().contents + buffer.GetArea().offset;
    // Offset 0 in Update means the first data byte, which is byte 4 of the storage, so the counter
    // word stays zero.
    EXPECT_EQ(std::vector<uint8_t>(now, now + 4), std::vector<uint8_t>(4, 0));
    EXPECT_EQ(0, memcmp(now + 4, data.data(), 16));
}

TEST_F(BufferMetalTest, DeviceOperationsCountUploadsAndKeepTheLiveList)
{
    GfxDeviceRecording gfx(kGfxRendererMetal);
    const int live = gfx.GetLiveBufferCount();
    const std::vector<uint8_t> data = Sequence(24);
    BufferMetal* buffer = metal::CreateBuffer(gfx, device, &orphans,
        Desc(24, kGfxBufferTargetVertex | kGfxBufferTargetIndex, kGfxBufferModeDynamic), data.data());
    EXPECT_EQ(gfx.GetLiveBufferCount(), live + 1);
    // With both target bits set, the one creation is counted under vertex and index figures alike.
    EXPECT_EQ(gfx.GetFrameStats().m_Uploads.vertexBufferUploads, 1u);
    EXPECT_EQ(gfx.GetFrameStats().m_Uploads.indexBufferBytes, 24u);

    uint8_t* write = static_cast<uint8_t*>(metal::BeginBufferWrite(buffer, 8, 4));
    ASSERT_NE(write, nullptr);
    memset(write, 0, 4);
    metal::EndBufferWrite(gfx, buffer, 4);
    // 24 bytes from the creation plus the 4 passed to EndBufferWrite.
    EXPECT_EQ(gfx.GetFrameStats().m_Uploads.vertexBufferBytes, 28u);
    EXPECT_FALSE(buffer->HasOpenWrite());
    EXPECT_EQ(metal::GetNativeBufferPointer(buffer), buffer->GetMTLBuffer());

    // Gives up the buffer that CreateBuffer returned; the pointer must not be used after this.
    metal::DeleteBuffer(gfx, buffer);
    EXPECT_EQ(gfx.GetLiveBufferCount(), live);
}
} // namespace
