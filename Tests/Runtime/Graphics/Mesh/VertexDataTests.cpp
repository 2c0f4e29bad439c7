/*
 * Checks how vertex data is laid out in streams, resized, copied, converted between formats,
 * cleared, byte-swapped, ordered and stored. Layout tests call Resize and compare strides, offsets
 * and sizes with hand-computed numbers, while conversion tests wrap raw bytes in two Channel views
 * and run one into the other through Convert. Transfer tests go through WriteVertexData and
 * ReadVertexData, which run VertexData::Transfer over an in-memory cache. Where a whole range of
 * values is compared, RunPython supplies the reference, so the expected bytes do not come from the
 * code under test. Tests that convert to or from halves call EnsureHalfTables first.
 */
#include "Runtime/Graphics/Mesh/VertexData.h"

#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tests/Runtime/Graphics/Mesh/MeshTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace meshtests;

namespace
{
// Starts from the default channel table and overwrites the listed entries, so a test names just
// the channels whose format or dimension it changes. The int of each pair is the channel index; a
// repeated index keeps its last entry.
VertexChannelsLayout Layout(std::initializer_list<std::pair<int, VertexFormatAndDimension>> entries)
{
    VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
    for (const auto& e : entries)
        layout.channels[e.first] = e.second;
    return layout;
}

// A view of caller bytes holding one channel.
struct Channel
{
    // Backing storage of the view in info. It must not be resized after construction, since info
    // was given its data pointer.
    std::vector<uint8_t> bytes;
    VertexDataInfo info;

    // Allocates 16 bytes more than the vertices need and fills everything with 0xCD, so a
    // destination shows which bytes a conversion wrote. With data given, the first count vertices
    // are copied over the fill; without it the channel serves as a destination.
    Channel(int channel, uint8_t format, uint8_t dimension, size_t count, const void* data = nullptr)
        : bytes(GetChannelByteSize(format, dimension) * count + 16, 0xCD)
    {
        if (data != nullptr)
            memcpy(bytes.data(), data, GetChannelByteSize(format, dimension) * count);
        info.SetAsSingleChannel(bytes.data(), count, ShaderChannel(channel), VertexFormatAndDimension{ format, dimension });
    }
    template<class T>
    T At(size_t byteOffset) const
    {
        // Copying the bytes out works at any byte offset and avoids reading the vector's uint8_t
        // storage through a pointer to another type.
        T value;
        memcpy(&value, bytes.data() + byteOffset, sizeof(T));
        return value;
    }
};

// Converts one channel for as many vertices as the source has. Both views must have been built for
// that same channel, because the mask holds just its bit, and the destination needs room for the
// source's vertex count.
void Convert(int channel, Channel& from, Channel& to)
{
    CopyVertexDataChannels(from.info.GetVertexCount(), 1u << channel, from.info, to.info);
}

// Runs VertexData::Transfer with the given writer type and returns the stream as plain bytes. The
// writer pushes through a block cache of size 64 into a temporary array.
template<class Transfer>
std::vector<uint8_t> WriteVertexData(VertexData& data)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter writer(bytes, 64);
    Transfer transfer;
    CachedWriter& cache = transfer.Init(0);
    cache.InitWrite(writer);
    data.Transfer(transfer);
    // The cache has to be completed before the bytes are copied out, because data still held in
    // its current block would otherwise be absent from the result.
    cache.CompleteWriting();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Counterpart of WriteVertexData: sets a cached reader over the whole byte range and lets the same
// Transfer method fill the object. The byte vector must outlive the call, as the reader works on
// its memory.
void ReadVertexData(VertexData& data, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader reader(bytes.data(), bytes.size(), 64);
    StreamedBinaryRead<false> transfer;
    CachedReader& cache = transfer.Init(0);
    cache.InitRead(reader, 0, bytes.size());
    data.Transfer(transfer);
    cache.End();
}
} // namespace

TEST(VertexDataLayout, StreamsAreSixteenByteAlignedAndTheBufferZeroedWithSlack)
{
    VertexData data;
    const VertexStreamsLayout streams = { { 0x09, 0x04, 0, 0 } };
    // The mask 0x0D selects position, colour and UV0 (bits 0, 2 and 3). Stream 0 takes 0x09, so
    // its stride is 12 + 8 = 20, and stream 1 takes the colour with 4. Ten vertices fill 200
    // bytes, rounded up to 208 where stream 1 starts, and 208 + 40 gives 248: the end of the last
    // stream is not rounded.
    data.Resize(10, 0x0D, 0, streams, VertexLayouts::kVertexChannelsDefault);
    EXPECT_EQ(20, data.GetStream(0).stride);
    EXPECT_EQ(0u, data.GetStream(0).offset);
    EXPECT_EQ(4, data.GetStream(1).stride);
    EXPECT_EQ(208u, data.GetStream(1).offset);
    EXPECT_EQ(248u, data.GetDataSize());
    EXPECT_EQ(24u, data.GetVertexSize());
    EXPECT_EQ(12, data.GetChannel(kShaderChannelTexCoord0).offset);
    ASSERT_NE(nullptr, data.GetDataPtr());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(data.GetDataPtr()) % 32);
    // 264 is the data size of 248 plus 16 bytes of slack behind it, which have to be zero as well.
    for (size_t i = 0; i < 264; ++i)
        ASSERT_EQ(0, data.GetDataPtr()[i]) << i;
}

TEST(VertexDataLayout, HotColdSplitPutsSkinnedChannelsFirst)
{
    VertexData data;
    // 0x8F is position, normal, colour, UV0 and tangent. The hot stream holds 12 + 12 + 16 = 40
    // bytes per vertex and the cold one 4 + 8 = 12. 100 * 40 = 4000 is already a multiple of 16,
    // so stream 1 starts right there and the total is 4000 + 1200 = 5200.
    data.Resize(100, 0x8F, 0, VertexLayouts::kVertexStreamsSkinnedHotColdSplit, VertexLayouts::kVertexChannelsDefault);
    EXPECT_EQ(40, data.GetStream(0).stride);
    EXPECT_EQ(0, data.GetChannel(kShaderChannelPosition).offset);
    EXPECT_EQ(12, data.GetChannel(kShaderChannelNormal).offset);
    EXPECT_EQ(24, data.GetChannel(kShaderChannelTangent).offset);
    EXPECT_EQ(12, data.GetStream(1).stride);
    EXPECT_EQ(0, data.GetChannel(kShaderChannelColor).offset);
    EXPECT_EQ(4, data.GetChannel(kShaderChannelTexCoord0).offset);
    EXPECT_EQ(1, data.GetChannel(kShaderChannelColor).stream);
    EXPECT_EQ(4000u, data.GetStream(1).offset);
    EXPECT_EQ(5200u, data.GetDataSize());
    EXPECT_EQ(0x8Fu, data.GetChannelMask());
}

TEST(VertexDataLayout, ChannelsNoStreamTakesAreDropped)
{
    VertexData data;
    const VertexStreamsLayout streams = { { 0x01, 0, 0, 0 } };
    // Position and normal are requested, but the stream table claims bit 0 alone. The normal
    // therefore falls out of the mask and its record is all zero, dimension included, rather than
    // pointing at some default stream.
    data.Resize(4, 0x03, 0, streams, VertexLayouts::kVertexChannelsDefault);
    EXPECT_EQ(0x01u, data.GetChannelMask());
    EXPECT_FALSE(data.HasChannel(kShaderChannelNormal));
    const ChannelInfo zero = {};
    EXPECT_EQ(0, memcmp(&zero, &data.GetChannel(kShaderChannelNormal), sizeof(zero)));
}

TEST(VertexDataResize, SameLayoutKeepsBytesAndZeroesTheTail)
{
    VertexData data;
    // Position (12 bytes) and colour (4) give a stride of 16, so ten vertices take 160 bytes. The
    // loop below numbers them 1 to 160 without wrapping to zero, which keeps old content
    // distinguishable from the zeroed tail.
    data.Resize(10, 0x05, 0, VertexLayouts::kVertexStreamsDefault, VertexLayouts::kVertexChannelsDefault);
    for (size_t i = 0; i < data.GetDataSize(); ++i)
        data.GetDataPtr()[i] = uint8_t(i + 1);
    // The old bytes are copied aside because growing the vertex count may move the buffer; the
    // data pointer is fetched again after each Resize for the same reason.
    std::vector<uint8_t> before(data.GetDataPtr(), data.GetDataPtr() + data.GetDataSize());
    // A channel mask of 0 keeps the channels already present: twenty vertices at the old stride of
    // 16 give 320 bytes.
    data.Resize(20, 0, 0, VertexLayouts::kVertexStreamsDefault, VertexLayouts::kVertexChannelsDefault);
    ASSERT_EQ(320u, data.GetDataSize());
    EXPECT_EQ(0, memcmp(before.data(), data.GetDataPtr(), before.size()));
    for (size_t i = before.size(); i < data.GetDataSize() + 16; ++i)
        ASSERT_EQ(0, data.GetDataPtr()[i]) << i;

    // A format change goes through the conversion: float positions to halves.
    meshtests::EnsureHalfTables();
    float* p = reinterpret_cast<float*>(data.GetDataPtr());
    p[0] = 1.5f;
    // The colour survives although the mask names position alone: the new stride of 10 is three
    // halves (6 bytes) plus 4 bytes of colour. 1.5 as a half is 0x3E00, exponent field 15 and the
    // top mantissa bit set.
    data.Resize(20, 0x01, 0, VertexLayouts::kVertexStreamsDefault,
                Layout({ { kShaderChannelPosition, { kVertexFormatFloat16, 3 } } }));
    uint16_t h;
    memcpy(&h, data.GetDataPtr(), 2);
    EXPECT_EQ(0x3E00, h);
    EXPECT_EQ(10, data.GetStream(0).stride);

    // Zero vertices release the buffer but leave the channel mask, so a later Resize with mask 0
    // still knows which channels to lay out.
    data.Resize(0, 0, 0, VertexLayouts::kVertexStreamsDefault, VertexLayouts::kVertexChannelsDefault);
    EXPECT_EQ(nullptr, data.GetDataPtr());
    EXPECT_EQ(0x05u, data.GetChannelMask());
}

TEST(VertexDataCopy, SubsetCopyConvertsIntoTheNewLayout)
{
    VertexData data;
    data.Resize(3, 0x0D, 0, VertexLayouts::kVertexStreamsDefault, VertexLayouts::kVertexChannelsDefault);
    // The iterator steps by the stream stride of 24 bytes, not by the size of a float, so uv[v]
    // addresses the first UV component of vertex v and index 1 behind it the second.
    StrideIterator<float> uv = data.MakeStrideIterator<float>(kShaderChannelTexCoord0, 0);
    for (int v = 0; v < 3; ++v)
    {
        (&uv[v])[0] = float(v);
        (&uv[v])[1] = float(v) + 0.5f;
    }
    // Copying with mask 0x08 keeps UV0 alone and packs it tightly: the stride drops from 24 to 8.
    // Vertex 2 then starts at float 4, which holds 2.0 and is followed by 2.5.
    VertexData copy(data, 0x08, kMemVertexData);
    EXPECT_EQ(0x08u, copy.GetChannelMask());
    EXPECT_EQ(8, copy.GetStream(0).stride);
    const float* out = reinterpret_cast<const float*>(copy.GetDataPtr());
    EXPECT_EQ(2.0f, out[4]);
    EXPECT_EQ(2.5f, out[5]);
}

TEST(VertexDataConversion, MissingComponentsGetWForPositionsAndZeroElsewhere)
{
    const float xyz[3] = { 1.0f, 2.0f, 3.0f };
    struct Case
    {
        int channel;
        uint8_t fromDimension;
        uint8_t toFormat;
        std::vector<uint8_t> expectedTail;
    };
    const float one = 1.0f, zero = 0.0f;
    std::vector<uint8_t> floatOne(4), floatZero(4);
    memcpy(floatOne.data(), &one, 4);
    memcpy(floatZero.data(), &zero, 4);
    // A position widened from three to four components gets w = 1, found at byte 12, while the
    // given z stays at byte 8.
    Channel position(kShaderChannelPosition, kVertexFormatFloat, 3, 1, xyz);
    Channel position4(kShaderChannelPosition, kVertexFormatFloat, 4, 1);
    Convert(kShaderChannelPosition, position, position4);
    EXPECT_EQ(1.0f, position4.At<float>(12));
    EXPECT_EQ(3.0f, position4.At<float>(8));

    // Takes the first two floats of xyz as u and v. The third value, 3.0, must not leak into the
    // widened result: bytes 8 and 12 are filled with zero.
    Channel uv(kShaderChannelTexCoord0, kVertexFormatFloat, 2, 1, xyz);
    Channel uv4(kShaderChannelTexCoord0, kVertexFormatFloat, 4, 1);
    Convert(kShaderChannelTexCoord0, uv, uv4);
    EXPECT_EQ(0.0f, uv4.At<float>(8));
    EXPECT_EQ(0.0f, uv4.At<float>(12));

    const float rgb[3] = { 1.0f, 0.5f, 0.0f };
    // 0.5 * 255 is 127.5 and becomes 128. The alpha that the source lacks is filled with 0, not
    // with an opaque 255, because the fill of one belongs to positions.
    Channel colour(kShaderChannelColor, kVertexFormatFloat, 3, 1, rgb);
    Channel colour32(kShaderChannelColor, kVertexFormatColor, 4, 1);
    Convert(kShaderChannelColor, colour, colour32);
    EXPECT_EQ(255, colour32.bytes[0]);
    EXPECT_EQ(128, colour32.bytes[1]);
    EXPECT_EQ(0, colour32.bytes[2]);
    EXPECT_EQ(0, colour32.bytes[3]);

    // Integer destinations fill zeros, also for positions.
    const int16_t ints[2] = { 5, -6 };
    // -6 has to be sign-extended from 16 to 32 bits. The w at byte 12 is 0 here, unlike for the
    // float position above.
    Channel s16(kShaderChannelPosition, kVertexFormatSInt16, 2, 1, ints);
    Channel s32(kShaderChannelPosition, kVertexFormatSInt32, 4, 1);
    Convert(kShaderChannelPosition, s16, s32);
    EXPECT_EQ(5, s32.At<int32_t>(0));
    EXPECT_EQ(-6, s32.At<int32_t>(4));
    EXPECT_EQ(0, s32.At<int32_t>(12));
}

// Runs one component of one vertex through each format pair and compares raw bytes. Float sources
// are clamped and scaled, integer sources are widened by their own signedness or cut to the low
// bits.
TEST(VertexDataConversion, NormalisedAndIntegerRules)
{
    struct Case
    {
        uint8_t from;
        std::vector<uint8_t> source;
        uint8_t to;
        std::vector<uint8_t> expected;
    };
    auto f32 = [](float f) {
        std::vector<uint8_t> b(4);
        memcpy(b.data(), &f, 4);
        return b;
    };
    auto u32 = [](uint32_t v) {
        std::vector<uint8_t> b(4);
        memcpy(b.data(), &v, 4);
        return b;
    };
    // Worked values: -0.5 * 127 = -63.5 becomes -63, and -2.0 is clamped to -1, giving -127. The
    // bytes FE FF are -2 as SInt16 and widen to 4294967294, but as UInt16 they are 65534 and stay
    // so. 300 keeps its low byte, 300 - 256 = 44. 0xFF is -1 as SInt8 and fills both target bytes,
    // while as UInt8 it is 255 and gets a zero high byte.
    const Case cases[] = {
        { kVertexFormatFloat, f32(-0.5f), kVertexFormatSNorm8, { uint8_t(int8_t(-63)) } },
        { kVertexFormatFloat, f32(-2.0f), kVertexFormatSNorm8, { uint8_t(int8_t(-127)) } },
        { kVertexFormatFloat, f32(2.0f), kVertexFormatUNorm8, { 255 } },
        { kVertexFormatFloat, f32(0.5f), kVertexFormatColor, { 128 } },
        { kVertexFormatSInt16, { 0xFE, 0xFF }, kVertexFormatUInt32, u32(4294967294u) },
        { kVertexFormatUInt16, { 0xFE, 0xFF }, kVertexFormatSInt32, u32(65534) },
        { kVertexFormatUInt32, u32(300), kVertexFormatUInt8, { 44 } },
        { kVertexFormatSInt8, { 0xFF }, kVertexFormatUInt16, { 0xFF, 0xFF } },
        { kVertexFormatUInt8, { 0xFF }, kVertexFormatSInt16, { 0xFF, 0x00 } },
        { kVertexFormatUNorm8, { 51 }, kVertexFormatFloat, f32(51 / 255.0f) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.from) << " to " << int(c.to));
        Channel from(kShaderChannelTexCoord0, c.from, 1, 1, c.source.data());
        Channel to(kShaderChannelTexCoord0, c.to, 1, 1);
        Convert(kShaderChannelTexCoord0, from, to);
        // Compares as many bytes as the expected value has, which leaves out the 0xCD padding that
        // each Channel carries behind its data.
        EXPECT_EQ(c.expected, std::vector<uint8_t>(to.bytes.begin(), to.bytes.begin() + c.expected.size()));
    }
    // The signed byte range has one value below -127. Decoding divides by 127 without clamping, so
    // -128 yields -1.0079 instead of -1.
    const int8_t minimum = -128;
    Channel snorm(kShaderChannelTexCoord0, kVertexFormatSNorm8, 1, 1, &minimum);
    Channel asFloat(kShaderChannelTexCoord0, kVertexFormatFloat, 1, 1);
    Convert(kShaderChannelTexCoord0, snorm, asFloat);
    EXPECT_NEAR(-1.0079f, asFloat.At<float>(0), 1e-4f);
}

// A pair without a converter must log both formats and dimensions and write nothing. The six bytes
// checked are three 16-bit components, still holding the 0xCD fill from the Channel constructor.
TEST(VertexDataConversion, UnsupportedPairsLogAndLeaveTheDestination)
{
    const float xyz[3] = { 1.0f, 2.0f, 3.0f };
    Channel from(kShaderChannelPosition, kVertexFormatFloat, 3, 1, xyz);
    Channel to(kShaderChannelPosition, kVertexFormatUNorm16, 3, 1);
    LogCapture log;
    Convert(kShaderChannelPosition, from, to);
    EXPECT_TRUE(log.Contains("Unsupported conversion of vertex data (format 0 to 5, dimensions 3 to 3)")) << log.Text();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(0xCD, to.bytes[i]);

    // Colour and UNorm8 are different formats without a conversion.
    const uint8_t bytes[4] = { 1, 2, 3, 4 };
    Channel colour(kShaderChannelColor, kVertexFormatColor, 4, 1, bytes);
    Channel unorm(kShaderChannelColor, kVertexFormatUNorm8, 4, 1);
    // Cleared so that the second check cannot be satisfied by the message of the first conversion.
    log.Clear();
    Convert(kShaderChannelColor, colour, unorm);
    EXPECT_TRUE(log.Contains("(format 2 to 3, dimensions 4 to 4)")) << log.Text();
}

// Float to half against numpy's float16, which rounds ties to even where the
// engine's converter rounds them away from zero: those are left out.
TEST(VertexDataConversion, HalvesMatchNumpyOutsideTies)
{
    // The conversions below go through the half tables, so these have to be built first.
    EnsureHalfTables();
    std::vector<float> values;
    // A fixed seed makes the sequence the same on each run, so a reported value can be reproduced.
    uint32_t state = 12345;
    for (int i = 0; i < 20000; ++i)
    {
        // A linear congruential step; the unsigned multiplication wraps modulo 2^32, which is the
        // intended modulus.
        state = state * 1664525u + 1013904223u;
        uint32_t bits = state;
        // Spread over the half range and beyond, with both signs.
        const uint32_t exponent = 100 + (bits >> 24) % 50;
        // Keeps the sign and the 23 mantissa bits and replaces the exponent field. The field runs
        // from 100 to 149, that is 2^-27 to 2^22, so values below the smallest half (2^-24) and
        // above the largest (65504) both occur.
        bits = (bits & 0x807FFFFF) | (exponent << 23);
        float f;
        memcpy(&f, &bits, 4);
        values.push_back(f);
    }
    // 65504 is the largest finite half and 65520 lies half way to 65536. 1e-8 is below half of the
    // smallest subnormal and turns to zero, 6.0e-8 is close to that subnormal, and 3.0e-5 falls in
    // the subnormal range.
    const float specials[] = { 0.0f, -0.0f, 1.0f, -1.0f, 65504.0f, 65520.0f, 1e-8f, 6.0e-8f, 3.0e-5f,
                               INFINITY, -INFINITY };
    values.insert(values.end(), std::begin(specials), std::end(specials));

    Channel from(kShaderChannelTexCoord0, kVertexFormatFloat, 1, values.size(), values.data());
    Channel to(kShaderChannelTexCoord0, kVertexFormatFloat16, 1, values.size());
    Convert(kShaderChannelTexCoord0, from, to);

    // The script returns two 16-bit words per input, the half and a flag that is 1 for a tie,
    // which is why the result is read at 2 * i and 2 * i + 1.
    const std::vector<uint8_t> reference = RunPython(R"(
import sys, numpy as np
f = np.frombuffer(sys.stdin.buffer.read(), dtype=np.float32)
h = f.astype(np.float16)
# A tie: the float lies exactly half way between the half and its neighbour
# on the float's side; the last one below 2^16 rounds to infinity either way.
hv = h.astype(np.float64); fv = f.astype(np.float64)
with np.errstate(invalid='ignore', over='ignore'):
    d = fv - hv
    nb = np.where(d > 0, np.nextafter(h, np.float16(np.inf)), np.nextafter(h, np.float16(-np.inf))).astype(np.float64)
    tie = np.isfinite(hv) & (d != 0) & (np.abs(d) * 2 == np.abs(nb - hv))
tie |= np.isfinite(fv) & ~np.isfinite(hv) & (np.abs(fv) < 65536)
out = np.empty(len(f) * 2, dtype=np.uint16)
out[0::2] = h.view(np.uint16)
out[1::2] = tie.astype(np.uint16)
sys.stdout.buffer.write(out.tobytes())
)", Bytes(values.data(), values.size()));
    const std::vector<uint16_t> expected = As<uint16_t>(reference);
    // Stops here if the script returned too little, before the loop indexes into the result.
    ASSERT_EQ(values.size() * 2, expected.size());
    size_t compared = 0;
    for (size_t i = 0; i < values.size(); ++i)
    {
        if (expected[2 * i + 1] != 0)
            continue;
        ++compared;
        ASSERT_EQ(expected[2 * i], to.At<uint16_t>(i * 2)) << "value " << values[i];
    }
    // Guards the filter itself: if the tie flag were set too often, the loop would pass while
    // comparing hardly anything.
    EXPECT_GT(compared, values.size() * 9 / 10);
}

// Exhaustive check: all 256 byte values through both normalised formats to halves, and all 65536
// half patterns widened to float.
TEST(VertexDataConversion, ByteTablesAndWideningMatchNumpy)
{
    EnsureHalfTables();
    std::vector<uint8_t> bytes(256);
    for (int v = 0; v < 256; ++v)
        bytes[v] = uint8_t(v);
    // Index and byte value coincide, so entry v of each result belongs to byte v. For the signed
    // channel, indices 128 to 255 stand for -128 to -1.
    Channel unorm(kShaderChannelTexCoord0, kVertexFormatUNorm8, 1, 256, bytes.data());
    Channel snorm(kShaderChannelTexCoord1, kVertexFormatSNorm8, 1, 256, bytes.data());
    Channel unormHalf(kShaderChannelTexCoord0, kVertexFormatFloat16, 1, 256);
    Channel snormHalf(kShaderChannelTexCoord1, kVertexFormatFloat16, 1, 256);
    Convert(kShaderChannelTexCoord0, unorm, unormHalf);
    Convert(kShaderChannelTexCoord1, snorm, snormHalf);

    std::vector<uint16_t> halves(65536);
    for (uint32_t h = 0; h < 65536; ++h)
        halves[h] = uint16_t(h);
    Channel half(kShaderChannelTexCoord0, kVertexFormatFloat16, 1, 65536, halves.data());
    Channel widened(kShaderChannelTexCoord0, kVertexFormatFloat, 1, 65536);
    Convert(kShaderChannelTexCoord0, half, widened);

    const std::vector<uint8_t> reference = RunPython(R"(
import sys, numpy as np
v = np.arange(256, dtype=np.float64)
u = (v / 255.0).astype(np.float16)
s = (np.arange(256, dtype=np.uint8).view(np.int8).astype(np.float64) / 127.0).astype(np.float16)
w = np.arange(65536, dtype=np.uint32).astype(np.uint16).view(np.float16).astype(np.float32)
sys.stdout.buffer.write(u.tobytes() + s.tobytes() + w.tobytes())
)", {});
    // The reference is three blocks in a row: 512 bytes of unsigned halves, 512 of signed ones,
    // then 65536 floats starting at byte 1024.
    ASSERT_EQ(256u * 2 * 2 + 65536u * 4, reference.size());
    EXPECT_EQ(0, memcmp(reference.data(), unormHalf.bytes.data(), 512));
    EXPECT_EQ(0, memcmp(reference.data() + 512, snormHalf.bytes.data(), 512));
    EXPECT_EQ(0xBC08, snormHalf.At<uint16_t>(128 * 2)); // -128 / 127 -> -1.0078125
    for (uint32_t h = 0; h < 65536; ++h)
    {
        float expected, got;
        memcpy(&expected, reference.data() + 1024 + h * 4, 4);
        got = widened.At<float>(h * 4);
        // NaN payloads may differ between the two implementations, so being a NaN is enough. Other
        // values are compared bit by bit, which tells -0 from +0.
        if (std::isnan(expected))
            ASSERT_TRUE(std::isnan(got)) << h;
        else
            ASSERT_EQ(0, memcmp(&expected, &got, 4)) << h;
    }
}

TEST(VertexDataClear, ColourBecomesWhiteOtherChannelsZero)
{
    VertexData data;
    data.Resize(3, 0x0D, 0, VertexLayouts::kVertexStreamsDefault, VertexLayouts::kVertexChannelsDefault);
    memset(data.GetDataPtr(), 0x55, data.GetDataSize());
    // Clears two vertices from vertex 1 on, with mask 0x0C for colour and UV0. At a stride of 24,
    // the colour lies at bytes 12 to 15 of a vertex and the UV at 16 to 23. The position of vertex
    // 1 and the colour of vertex 0 must keep their 0x55.
    ClearVertexDataChannels(1, 2, 0x0C, data);
    const uint8_t* v1 = data.GetDataPtr() + 24;
    EXPECT_EQ(0x55, v1[0]);
    for (int i = 12; i < 16; ++i)
        EXPECT_EQ(0xFF, v1[i]);
    for (int i = 16; i < 24; ++i)
        EXPECT_EQ(0, v1[i]);
    EXPECT_EQ(0x55, data.GetDataPtr()[12]);
}

TEST(VertexDataSwap, FloatAndHalfComponentsAreByteReversed)
{
    VertexData data;
    // One vertex of 20 bytes: three floats, four colour bytes at 12 and two halves at 16.
    data.Resize(1, 0x0D, 0, VertexLayouts::kVertexStreamsDefault,
                Layout({ { kShaderChannelTexCoord0, { kVertexFormatFloat16, 2 } } }));
    uint8_t* p = data.GetDataPtr();
    for (int i = 0; i < 20; ++i)
        p[i] = uint8_t(i);
    data.SwapEndianess();
    // Each float is reversed in groups of four and each half in groups of two. The colour bytes 12
    // to 15 stay in order, since its components are single bytes.
    const uint8_t expected[20] = { 3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 12, 13, 14, 15, 17, 16, 19, 18 };
    EXPECT_EQ(0, memcmp(expected, p, 20));
}

// The tangent says a < b (dimension 3 against 4) while the position says the opposite, so the
// result shows which of the two decides. Comparing a with itself must give false, as ordered
// containers require of a less-than.
TEST(VertexChannelsInfoOrder, TheTangentWordIsComparedFirst)
{
    VertexChannelsInfo a = {}, b = {};
    a.channels[kShaderChannelTangent] = ChannelInfo{ 0, 0, 0, 3 };
    b.channels[kShaderChannelTangent] = ChannelInfo{ 0, 0, 0, 4 };
    a.channels[kShaderChannelPosition] = ChannelInfo{ 0, 0, 0, 4 };
    b.channels[kShaderChannelPosition] = ChannelInfo{ 0, 0, 0, 3 };
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_FALSE(a < a);
}

TEST(VertexDataTransfer, WrittenFormIsMaskCountRecordsAndBytes)
{
    VertexData data;
    data.Resize(2, 0x01, 0, VertexLayouts::kVertexStreamsDefault, VertexLayouts::kVertexChannelsDefault);
    float* p = reinterpret_cast<float*>(data.GetDataPtr());
    for (int i = 0; i < 6; ++i)
        p[i] = float(i);
    const std::vector<uint8_t> bytes = WriteVertexData<StreamedBinaryWrite<false>>(data);
    // Packed without padding: the mask 1 and the count 2, then a list of eight 4-byte records. The
    // first is position with dimension 3 and the other seven are 28 zero bytes. The byte count 24
    // and six floats follow.
    const std::vector<uint8_t> expected = RunPython(R"(
import sys, struct
out = struct.pack('<iI', 1, 2) + struct.pack('<i', 8) + bytes([0, 0, 0, 3]) + bytes(28)
out += struct.pack('<i', 24) + struct.pack('<6f', 0, 1, 2, 3, 4, 5)
sys.stdout.buffer.write(out)
)", {});
    EXPECT_EQ(expected, bytes);
    VertexData back;
    // Reads the reference bytes rather than the written ones, so reader and writer are each held
    // to the same outside form.
    ReadVertexData(back, expected);
    EXPECT_EQ(2u, back.GetVertexCount());
    EXPECT_EQ(0x01u, back.GetChannelMask());
    ASSERT_EQ(24u, back.GetDataSize());
    EXPECT_EQ(0, memcmp(p, back.GetDataPtr(), 24));
}

// The number of stored records tells which older numbering a stream uses. Six records are mapped
// to today's channels and the mask is derived from them; with none, the stored mask itself is
// translated; five match no known form and are reported.
TEST(VertexDataTransfer, OlderChannelListsAreInterpretedByLength)
{
    struct Case
    {
        const char* name;
        const char* python;
        ShaderChannelMask mask;
        size_t dataSize;
        bool unknownCount;
    };
    // The vertex sizes follow from the channels: 12 + 12 + 4 + 8 + 16 = 52 for the six records,
    // whose UV1 has dimension 0 and is absent. The old mask 0x21 means position and tangent, which
    // is 0x81 today and 12 + 16 = 28 bytes.
    const Case cases[] = {
        // Six records: position, normal, colour (dimension 1 read as 4), UV0, UV1, tangent.
        { "six", "recs = [(0,0,0,3),(0,12,0,3),(0,24,2,1),(0,28,0,2),(0,0,0,0),(0,36,0,4)]", 0x8F, 52, false },
        // No records: the mask is of the older numbering.
        { "none", "recs = []; mask = 0x21", 0x81, 28, false },
        { "five", "recs = [(0,0,0,3)] * 5", 0, 0, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The case's snippet is inserted after the default mask of 0, so it can override that
        // mask, as the case without records does.
        const std::string program = std::string("import sys, struct\nmask = 0\n") + c.python + R"(
out = struct.pack('<iIi', mask, 1, len(recs)) + b''.join(bytes(r) for r in recs)
out += struct.pack('<i', 0)
sys.stdout.buffer.write(out)
)";
        LogCapture log;
        VertexData data;
        ReadVertexData(data, RunPython(program, {}));
        EXPECT_EQ(c.unknownCount, log.Contains("Unknown shader channel count")) << log.Text();
        if (c.unknownCount)
            continue;
        EXPECT_EQ(c.mask, data.GetChannelMask());
        if ((c.mask & 0x04) != 0)
        {
            EXPECT_EQ(4, data.GetChannel(kShaderChannelColor).dimension);
        }
        EXPECT_EQ(c.dataSize, size_t(data.GetVertexSize()));
    }
}

// The stored mask 0x85 claims position, colour and tangent, yet a record counts only if its stream
// and format exist. The normal names stream 7 of four, and colour and tangent name formats 13 and
// 200, so position alone remains with 12 bytes per vertex.
TEST(VertexDataTransfer, StoredStreamsAndFormatsOutOfRangeAreAbsent)
{
    const std::vector<uint8_t> bytes = RunPython(R"(
import sys, struct
recs = [(0,0,0,3),(7,12,0,3),(0,0,13,4),(0,0,0,0),(0,0,0,0),(0,0,0,0),(0,0,0,0),(0,0,200,4)]
out = struct.pack('<iIi', 0x85, 1, 8) + b''.join(bytes(r) for r in recs) + struct.pack('<i', 12) + bytes(12)
sys.stdout.buffer.write(out)
)", {});
    VertexData data;
    ReadVertexData(data, bytes);
    EXPECT_EQ(0x01u, data.GetChannelMask());
    EXPECT_EQ(12u, data.GetVertexSize());
}
