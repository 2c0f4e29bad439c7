#include "GfxDeviceClientTestSupport.h"

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/ThreadedDynamicVBO.h"

#include <vector>

namespace
{
// Bytes the client wrote so far into a ring filled with a marker first.
bool RingUntouched(const ClientHarness& harness)
{
    return harness.RingAt<uint32_t>(0) == 0xCDCDCDCDu;
}
} // namespace

TEST(ThreadedDynamicVBO, ReleasesWithoutVerticesOrWithMissingIndicesSendNothing)
{
    struct Case
    {
        uint32_t maxIndices;
        uint32_t vertexCount;
        uint32_t indexCount;
        bool sends;
    };
    const Case cases[] = {
        {6, 0, 0, false},
        {6, 4, 0, false},
        {0, 4, 0, true},
        {6, 4, 6, true},
    };
    for (const Case& test : cases)
    {
        ClientHarness harness(kGfxThreadingModeThreaded, kGfxCreateDeviceNoWorker, NewRecordingDevice());
        memset(const_cast<uint8_t*>(harness.Ring()), 0xCD, 64);
        DynamicVBO& vbo = harness.Client().GetDynamicVBO();
        DynamicVBOChunkHandle handle;
        ASSERT_TRUE(vbo.GetChunk(12, 4, 2, test.maxIndices, kPrimitiveTriangles, &handle));
        ASSERT_NE(nullptr, handle.vbPtr);
        EXPECT_EQ(test.maxIndices == 0, handle.ibPtr == nullptr);
        memset(handle.vbPtr, 1, 48);
        vbo.ReleaseChunk(handle, test.vertexCount, test.indexCount);
        EXPECT_EQ(!test.sends, RingUntouched(harness)) << test.maxIndices << " " << test.vertexCount;
        if (test.sends)
        {
            EXPECT_EQ(10125, harness.RingAt<int32_t>(0));
            EXPECT_EQ(test.vertexCount, harness.RingAt<uint32_t>(8 + 8));
            EXPECT_EQ(test.indexCount, harness.RingAt<uint32_t>(8 + 12));
            EXPECT_EQ(test.vertexCount * 12, harness.RingAt<uint32_t>(56)) << "the vertex bytes are streamed";
        }
        harness.Drain();
    }
}

TEST(ThreadedDynamicVBO, DrawsWithoutParametersUseTheReleasedCounts)
{
    ClientHarness harness(kGfxThreadingModeThreaded, kGfxCreateDeviceNoWorker, NewRecordingDevice());
    DynamicVBO& vbo = harness.Client().GetDynamicVBO();
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(vbo.GetChunk(16, 8, 2, 0, kPrimitiveTriangles, &handle));
    vbo.ReleaseChunk(handle, 3, 0);
    // The release took 108 bytes: id, its 48-byte record, the length and 48 vertex bytes.
    memset(const_cast<uint8_t*>(harness.Ring(108)), 0xCD, 64);

    // Parameters whose first record draws no vertices record nothing.
    DynamicVBO::DrawParams empty = {16, 0, 0, 2, 0, 0};
    vbo.DrawChunk(handle, 1, 1, nullptr, &empty, 1);
    EXPECT_EQ(0xCDCDCDCDu, harness.RingAt<uint32_t>(108));
    vbo.DrawChunk(handle, 1, 1, nullptr, nullptr, 0);
    EXPECT_EQ(10126, harness.RingAt<int32_t>(108));
    EXPECT_EQ(0u, harness.RingAt<uint32_t>(112 + 40)) << "the default record travels as count 0";
    harness.Drain();
    const dynamic_array<core::string> draws = harness.Real().RecordOf("DrawBuffers");
    ASSERT_EQ(1u, draws.size());
    EXPECT_NE(std::string::npos, std::string(draws[0].c_str()).find(",3,")) << draws[0].c_str();
}

TEST(ThreadedDynamicVBO, AChunkOfThreeMebibytesPassesTheRingInPieces)
{
    ClientHarness harness(kGfxThreadingModeThreaded, 0, NewRecordingDevice());
    GfxDeviceClient& client = harness.Client();
    DynamicVBO& vbo = client.GetDynamicVBO();
    const uint32_t stride = 16;
    const uint32_t count = 3 * 1024 * 1024 / stride;
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(vbo.GetChunk(stride, count, 2, 0, kPrimitiveTriangles, &handle));
    std::vector<uint8_t> expected(size_t(count) * stride);
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = uint8_t((i * 40503u) >> 8);
    memcpy(handle.vbPtr, expected.data(), expected.size());
    vbo.ReleaseChunk(handle, count, 0);
    vbo.DrawChunk(handle, 1, 1, nullptr, nullptr, 0);
    harness.Sync();
    ASSERT_EQ(1u, harness.Real().GetLastDrawStreams().size());
    ASSERT_EQ(1u, harness.Real().GetDrawnRanges().size());
    const GfxBuffer* buffer = harness.Real().GetLastDrawStreams()[0].buffer;
    const uint32_t first = harness.Real().GetDrawnRanges()[0].firstVertex;
    EXPECT_EQ(count, harness.Real().GetDrawnRanges()[0].vertexCount);
    EXPECT_EQ(0, memcmp(expected.data(), GfxDeviceRecording::BufferBytes(buffer) + size_t(first) * stride,
                        expected.size()));
}

TEST(ThreadedDynamicVBO, AnInvalidDeviceDropsTheBytesAndStaysInStep)
{
    ClientHarness harness(kGfxThreadingModeThreaded, 0, NewRecordingDevice());
    GfxDeviceClient& client = harness.Client();
    harness.Sync();
    harness.Real().SetValidState(false, false);
    DynamicVBO& vbo = client.GetDynamicVBO();
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(vbo.GetChunk(12, 100, 2, 30, kPrimitiveTriangles, &handle));
    memset(handle.vbPtr, 7, 1200);
    memset(handle.ibPtr, 0, 60);
    vbo.ReleaseChunk(handle, 100, 30);
    vbo.DrawChunk(handle, 1, 1, nullptr, nullptr, 0);
    client.SetWireframe(true);
    harness.Sync();
    EXPECT_TRUE(harness.Real().RecordOf("DrawBuffers").empty());
    EXPECT_EQ(1u, harness.Real().RecordOf("SetWireframe(1)").size()) << "the stream stayed in step";
    harness.Real().SetValidState(true, true);
}

TEST(ThreadedDynamicVBO, ModeOneUsesTheRealDevicesBuffer)
{
    ClientHarness harness(kGfxThreadingModeNonThreadedClient, 0, NewRecordingDevice());
    DynamicVBO& vbo = harness.Client().GetDynamicVBO();
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(vbo.GetChunk(12, 3, 2, 0, kPrimitiveTriangles, &handle));
    memset(handle.vbPtr, 0, 36);
    vbo.ReleaseChunk(handle, 3, 0);
    vbo.DrawChunk(handle, 1, 1, nullptr, nullptr, 0);
    EXPECT_EQ(1u, harness.Real().RecordOf("DrawBuffers").size());
}
