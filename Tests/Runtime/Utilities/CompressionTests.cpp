/*
 * Tests the LZ4 and LZMA compressors and decompressors against the reference libraries and the xz
 * tool, so that a matching mistake in both directions cannot hide. Sizes travel through pointers:
 * a call gets the capacity or available input and returns the bytes written or consumed. Damaged,
 * cut or oversized input must fail or stay within its buffers, which is why such blocks are placed
 * in a GuardedBuffer. The LZMA stream tests depend on the order init, decode calls, deinit, with
 * one state pointer carried through.
 */
#include "Runtime/Utilities/Compression.h"
#include "Runtime/Utilities/CompressionLz4.h"
#include "Runtime/Utilities/CompressionLzma.h"
#include "Tests/Support/GuardedBuffer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <lz4.h>
#include <lz4hc.h>
#include <lzma/LzmaEnc.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

// Compressible but not trivial: text-like runs with pseudo-random words.
Bytes MakeSample(size_t size)
{
    static const char* words[] = {"alpha ", "beta ", "gamma ", "delta\n", "epsilon ", "zeta ", "eta, "};
    Bytes out;
    // The fixed seed gives the same bytes on each run, so a failure can be reproduced.
    uint32_t seed = 7;
    while (out.size() < size)
    {
        seed = seed * 1103515245u + 12345u;
        const char* w = words[(seed >> 16) % 7];
        out.insert(out.end(), w, w + std::strlen(w));
        // Roughly one word in five is followed by an arbitrary byte, which breaks up repeats and
        // brings in values outside plain text.
        if ((seed >> 8) % 5 == 0)
            out.push_back(static_cast<unsigned char>(seed >> 24));
    }
    // The last word can overshoot, so the sample is cut to the exact size.
    out.resize(size);
    return out;
}

// The SDK passes its allocator object as the first argument; these callbacks need no state and
// ignore it. The two must stay a pair, since memory from malloc has to go back through free.
void* SdkAlloc(void*, size_t size) { return std::malloc(size); }
void SdkFree(void*, void* p) { std::free(p); }
ISzAlloc g_TestAlloc = {SdkAlloc, SdkFree};

// The SDK's own encoder: 5 property bytes then the data, as the engine stores it.
Bytes LzmaSdkEncode(const Bytes& input, bool endMark)
{
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = 5;
    props.dictSize = 1 << 16;
    // Spare room beyond the input size, because data that packs badly can grow and a small input
    // still carries the properties and coder overhead.
    Bytes out(input.size() + input.size() / 2 + 1024);
    SizeT propsSize = LZMA_PROPS_SIZE;
    // Capacity for the data alone: the first five bytes are reserved for the properties, which
    // LzmaEncode writes through a separate pointer. On return destLen holds the real data length,
    // so the final size is 5 plus destLen.
    SizeT destLen = out.size() - LZMA_PROPS_SIZE;
    SRes res = LzmaEncode(out.data() + LZMA_PROPS_SIZE, &destLen, input.data(), input.size(), &props, out.data(),
                          &propsSize, endMark ? 1 : 0, nullptr, &g_TestAlloc, &g_TestAlloc);
    EXPECT_EQ(SZ_OK, res);
    out.resize(LZMA_PROPS_SIZE + destLen);
    return out;
}

std::string TempPath(const char* name)
{
    // The process id keeps test processes that run at the same time from sharing a file. HOME must
    // be set, as std::string cannot be built from a null pointer.
    return std::string(std::getenv("HOME")) + "/" + name + std::to_string(getpid());
}

// The "lzma" file format of xz: properties, an 8-byte size field, then the data.
Bytes XzLzmaEncode(const Bytes& input)
{
    const std::string in = TempPath("xzin"), out = in + ".lzma";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before xz opens it.
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(input.data()), input.size());
    // The input is kept with -k and removed below; -f lets xz overwrite an output left by an
    // earlier run.
    const std::string cmd = "xz --format=lzma -k -f -q '" + in + "'";
    EXPECT_EQ(0, std::system(cmd.c_str()));
    std::ifstream f(out, std::ios::binary);
    Bytes file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::remove(in.c_str());
    std::remove(out.c_str());
    // 13 is 5 property bytes plus the 8-byte size field. If xz wrote no file, the read gives an
    // empty vector and ends here too, before the erase could go out of range.
    if (file.size() <= 13)
    {
        ADD_FAILURE() << "xz produced no lzma data";
        return {};
    }
    // Dropping bytes 5 to 12 joins the properties directly to the data, the same layout that
    // LzmaSdkEncode returns.
    file.erase(file.begin() + 5, file.begin() + 13);
    return file;
}
}

TEST(CreateDecompressor, MapsTypesToObjects)
{
    // Output is captured to show that asking for no compression gives null quietly, unlike an
    // unknown type, which prints a message.
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, CreateDecompressor(kCompressionNone, kMemFile));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());

    const CompressionType types[] = {kCompressionLzma, kCompressionLz4, kCompressionLz4HC};
    // Both LZ4 variants produce the same block format, so the high-compression type maps to the
    // plain LZ4 decompressor and reports that type.
    const CompressionType expected[] = {kCompressionLzma, kCompressionLz4, kCompressionLz4};
    for (int i = 0; i < 3; ++i)
    {
        IDecompressor* d = CreateDecompressor(types[i], kMemFile);
        ASSERT_NE(nullptr, d);
        EXPECT_EQ(expected[i], d->GetType());
        // The object belongs to the caller and is released under the same memory label it was
        // created with.
        VORLA_DELETE(d, kMemFile);
    }
}

TEST(CreateDecompressor, RefusesUnknownTypeWithMessage)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, CreateDecompressor(static_cast<CompressionType>(4), kMemFile));
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                testing::HasSubstr("Decompressing this format (4) is not supported on this platform."));
}

TEST(Lz4Compression, RoundTripsAgainstLibrary)
{
    const Bytes input = MakeSample(100000);
    Lz4Compressor compressor;
    Lz4Decompressor decompressor;

    // Ours compresses, the library decodes.
    Bytes packed(compressor.CalculateCompressedBufferSize(input.size()));
    ASSERT_EQ(static_cast<size_t>(LZ4_compressBound(static_cast<int>(input.size()))), packed.size());
    // Goes in as the capacity of packed and comes back as the compressed length, which the library
    // decoder needs below.
    size_t packedSize = packed.size();
    ASSERT_TRUE(compressor.CompressMemory(input.data(), input.size(), packed.data(), &packedSize, kCompressionLevelHigh));
    ASSERT_LT(packedSize, input.size());
    Bytes check(input.size());
    // The library returns the number of decoded bytes, or a negative value on error, so this
    // comparison covers both success and length.
    ASSERT_EQ(static_cast<int>(input.size()),
              LZ4_decompress_safe(reinterpret_cast<const char*>(packed.data()), reinterpret_cast<char*>(check.data()),
                                  static_cast<int>(packedSize), static_cast<int>(check.size())));
    EXPECT_EQ(input, check);

    // The library's high-compression encoder, decoded by ours from a guarded block.
    Bytes hc(packed.size());
    int hcSize = LZ4_compress_HC(reinterpret_cast<const char*>(input.data()), reinterpret_cast<char*>(hc.data()),
                                 static_cast<int>(input.size()), static_cast<int>(hc.size()), 9);
    ASSERT_GT(hcSize, 0);
    GuardedBuffer block(hc.data(), static_cast<size_t>(hcSize));
    Bytes out(input.size());
    size_t srcSize = block.size(), dstSize = out.size();
    ASSERT_TRUE(decompressor.DecompressMemory(block.data(), &srcSize, out.data(), &dstSize));
    // A complete decode consumes the whole block and reports the exact output length.
    EXPECT_EQ(block.size(), srcSize);
    EXPECT_EQ(input.size(), dstSize);
    EXPECT_EQ(input, out);
}

TEST(Lz4Compression, CompressFailsWhenDestinationTooSmall)
{
    const Bytes input = MakeSample(4096);
    // 16 bytes cannot hold this sample once compressed, so the call has to fail and not write past
    // the end.
    Bytes packed(16);
    size_t packedSize = packed.size();
    EXPECT_FALSE(Lz4Compressor().CompressMemory(input.data(), input.size(), packed.data(), &packedSize,
                                                kCompressionLevelNormal));
}

TEST(Lz4Compression, OversizedSizesFailWithoutTouchingAnything)
{
    // The first two bytes are a valid block: token 0x10 means one literal and no match, followed
    // by the literal itself. The failures below therefore come from the sizes alone.
    unsigned char src[4] = {0x10, 'a', 0, 0};
    unsigned char dst[4] = {1, 2, 3, 4};
    size_t srcSize = 2, dstSize = 0x7FFFFFFF;
    EXPECT_FALSE(Lz4Decompressor().DecompressMemory(src, &srcSize, dst, &dstSize));
    EXPECT_EQ(2u, srcSize);
    EXPECT_EQ(0x7FFFFFFFu, dstSize);
    EXPECT_EQ(1, dst[0]);

    // Now the source size is the oversized one. Both sizes must keep their values after the
    // failure.
    srcSize = 0x7FFFFFFF;
    dstSize = 4;
    EXPECT_FALSE(Lz4Decompressor().DecompressMemory(src, &srcSize, dst, &dstSize));
    EXPECT_EQ(0x7FFFFFFFu, srcSize);
    EXPECT_EQ(4u, dstSize);

    size_t packedSize = 0x7FFFFFFF;
    EXPECT_FALSE(Lz4Compressor().CompressMemory(src, 2, dst, &packedSize, kCompressionLevelNormal));
    EXPECT_EQ(0x7FFFFFFFu, packedSize);
    // The size is above the LZ4 input limit of 0x7E000000, for which no bound exists, so the
    // result is 0.
    EXPECT_EQ(0u, Lz4Compressor().CalculateCompressedBufferSize(0x7FFFFFFF));
}

TEST(Lz4Compression, StreamingIsNotSupported)
{
    void* state = nullptr;
    size_t a = 0, b = 0;
    EXPECT_FALSE(Lz4Compressor().CompressStreamInit(&state, kCompressionLevelNormal));
    // Null buffers and a null state are passed on purpose: the refusal must come without using
    // them.
    EXPECT_FALSE(Lz4Compressor().CompressStream(state, nullptr, &a, nullptr, &b, true));
    EXPECT_FALSE(Lz4Decompressor().DecompressStreamInit(&state));
    EXPECT_FALSE(Lz4Decompressor().DecompressStream(state, nullptr, &a, nullptr, &b, true));
    EXPECT_EQ(nullptr, state);
}

TEST(Lz4Compression, TruncatedOrLyingBlocksFailWithinBuffer)
{
    const Bytes input = MakeSample(20000);
    Bytes packed(LZ4_compressBound(static_cast<int>(input.size())));
    size_t packedSize = packed.size();
    ASSERT_TRUE(Lz4Compressor().CompressMemory(input.data(), input.size(), packed.data(), &packedSize,
                                               kCompressionLevelNormal));
    Lz4Decompressor decompressor;
    Bytes out(input.size());

    // The cuts go from a lone token byte to a block that lacks just its last byte. The guarded
    // block is as long as the cut, so the decoder has no valid data behind it.
    for (size_t cut : {size_t(1), size_t(7), packedSize / 2, packedSize - 1})
    {
        GuardedBuffer block(packed.data(), cut);
        size_t srcSize = cut, dstSize = out.size();
        EXPECT_FALSE(decompressor.DecompressMemory(block.data(), &srcSize, out.data(), &dstSize)) << cut;
    }

    // A destination smaller than the data fails rather than overrun.
    {
        GuardedBuffer block(packed.data(), packedSize);
        size_t srcSize = packedSize, dstSize = input.size() - 1;
        EXPECT_FALSE(decompressor.DecompressMemory(block.data(), &srcSize, out.data(), &dstSize));
    }

    // A literal run that claims 15+255 bytes, and a match reaching before the output start.
    const Bytes lies[] = {
        {0xF0, 0xFF, 'a', 'b'},
        {0x11, 'a', 0x40, 0x00, 0x00},
    };
    // In the first block the nibble 15 is extended by 0xFF, and then 'a' is read as a further
    // length byte: 15+255+97 is 367 literals with one byte left. In the second, one literal has
    // been written when the match asks for offset 0x0040, 64 bytes back.
    for (const Bytes& lie : lies)
    {
        GuardedBuffer block(lie.data(), lie.size());
        size_t srcSize = lie.size(), dstSize = out.size();
        EXPECT_FALSE(decompressor.DecompressMemory(block.data(), &srcSize, out.data(), &dstSize));
    }
}

TEST(LzmaDecompression, OneShotDecodesSdkAndXzOutput)
{
    const Bytes input = MakeSample(200000);
    LzmaDecompressor decompressor;
    // The same input with no end mark, with an end mark, and from a separate encoder program; the
    // decoder must accept each form when the output size is known.
    const Bytes blocks[] = {LzmaSdkEncode(input, false), LzmaSdkEncode(input, true), XzLzmaEncode(input)};
    for (const Bytes& packed : blocks)
    {
        GuardedBuffer block(packed.data(), packed.size());
        Bytes out(input.size());
        size_t srcSize = block.size(), dstSize = out.size();
        ASSERT_TRUE(decompressor.DecompressMemory(block.data(), &srcSize, out.data(), &dstSize));
        EXPECT_EQ(input.size(), dstSize);
        // Only an upper bound is checked, which allows trailing bytes such as an end mark to
        // remain unread once the output is full.
        EXPECT_LE(srcSize, packed.size());
        EXPECT_EQ(input, out);
    }
}

TEST(LzmaDecompression, OneShotShorterThanPropertiesFails)
{
    const Bytes packed = LzmaSdkEncode(MakeSample(1000), false);
    LzmaDecompressor decompressor;
    unsigned char out[16];
    // Sizes 0 to 4 cannot hold the five property bytes. The source size must come back unchanged,
    // as nothing was consumed.
    for (size_t size = 0; size < 5; ++size)
    {
        GuardedBuffer block(packed.data(), size);
        size_t srcSize = size, dstSize = sizeof(out);
        EXPECT_FALSE(decompressor.DecompressMemory(block.data(), &srcSize, out, &dstSize)) << size;
        EXPECT_EQ(size, srcSize);
    }
}

TEST(LzmaDecompression, OneShotTruncatedOrLyingBlocksFailWithinBuffer)
{
    const Bytes input = MakeSample(50000);
    const Bytes packed = LzmaSdkEncode(input, false);
    LzmaDecompressor decompressor;
    Bytes out(input.size());
    // A cut at 5 leaves the properties with no data, 6 adds a single data byte, and the last one
    // takes three bytes off the end.
    for (size_t cut : {size_t(5), size_t(6), size_t(20), packed.size() / 2, packed.size() - 3})
    {
        GuardedBuffer block(packed.data(), cut);
        size_t srcSize = cut, dstSize = out.size();
        EXPECT_FALSE(decompressor.DecompressMemory(block.data(), &srcSize, out.data(), &dstSize)) << cut;
    }

    // Properties byte out of range (lc/lp/pb above 224).
    Bytes badProps = packed;
    // The byte packs (pb * 5 + lp) * 9 + lc, so the largest legal value is (4 * 5 + 4) * 9 + 8 =
    // 224; 0xE1 is 225.
    badProps[0] = 0xE1;
    GuardedBuffer block(badProps.data(), badProps.size());
    size_t srcSize = block.size(), dstSize = out.size();
    EXPECT_FALSE(decompressor.DecompressMemory(block.data(), &srcSize, out.data(), &dstSize));

    // Damaged data either fails or decodes something, but stays inside the buffer.
    Bytes damaged = packed;
    // Starting at 40 keeps the properties intact, so the decoder accepts the header and meets the
    // damage in the data.
    for (size_t i = 40; i < damaged.size(); i += 97)
        damaged[i] ^= 0x5A;
    GuardedBuffer damagedBlock(damaged.data(), damaged.size());
    srcSize = damagedBlock.size();
    dstSize = out.size();
    // Either result is acceptable here, so the return value is not asserted.
    if (decompressor.DecompressMemory(damagedBlock.data(), &srcSize, out.data(), &dstSize))
    {
        EXPECT_LE(srcSize, damaged.size());
    }
}

namespace
{
// Feeds the block in pieces of inStep bytes (the first piece at least the
// header) and collects output in pieces of outStep bytes.
bool StreamDecode(const Bytes& packed, size_t inStep, size_t outStep, size_t expectedSize, Bytes& result)
{
    LzmaDecompressor decompressor;
    void* state = nullptr;
    EXPECT_TRUE(decompressor.DecompressStreamInit(&state));
    result.clear();
    size_t offset = 0;
    bool ok = true;
    // Counts calls in a row that neither read nor wrote. Four of them end the loop, which would
    // otherwise spin forever on a stream that stops early; the caller then sees the short result.
    int idle = 0;
    while (result.size() < expectedSize && idle < 4)
    {
        // With inStep 1 the first piece is 5 bytes and later ones are 1, because the header must
        // arrive whole. Once the input is used up the piece is 0, and calls can still drain
        // pending output.
        size_t piece = std::min(std::max(inStep, offset == 0 ? size_t(5) : size_t(0)), packed.size() - offset);
        GuardedBuffer in(packed.data() + offset, piece);
        unsigned char outBuf[4096];
        // outStep must not exceed the 4096 bytes of outBuf, as nothing else limits the write size.
        size_t want = std::min(outStep, expectedSize - result.size());
        size_t srcSize = piece, dstSize = want;
        // The last argument becomes true once the requested output reaches the expected end. With
        // 30000 bytes expected and steps of 4096, that is when 4096 or fewer remain.
        if (!decompressor.DecompressStream(state, in.data(), &srcSize, outBuf, &dstSize,
                                           result.size() + want == expectedSize))
        {
            // Leaves the loop and does not return, so the state is still released below.
            ok = false;
            break;
        }
        EXPECT_LE(srcSize, piece);
        EXPECT_LE(dstSize, want);
        // Advances by what was consumed, not by what was offered, so unread bytes are offered
        // again in the next piece.
        offset += srcSize;
        result.insert(result.end(), outBuf, outBuf + dstSize);
        idle = (srcSize == 0 && dstSize == 0) ? idle + 1 : 0;
    }
    decompressor.DecompressStreamDeinit(state);
    return ok;
}
}

TEST(LzmaDecompression, StreamDecodesInPiecesOfAnySize)
{
    const Bytes input = MakeSample(30000);
    const Bytes packed = XzLzmaEncode(input);
    struct Case { size_t inStep, outStep; };
    // The pairs make either side the bottleneck: {3, 1} drains one byte per call, {5, 777} starts
    // with exactly the header, and the last offers the whole input at once.
    const Case cases[] = {{1, 4096}, {3, 1}, {5, 777}, {13, 4096}, {1000, 100}, {packed.size(), 4096}};
    for (const Case& c : cases)
    {
        Bytes result;
        ASSERT_TRUE(StreamDecode(packed, c.inStep, c.outStep, input.size(), result)) << c.inStep << "/" << c.outStep;
        EXPECT_EQ(input, result) << c.inStep << "/" << c.outStep;
    }
}

TEST(LzmaDecompression, StreamNeedsHeaderFirstAndNonNullState)
{
    const Bytes packed = LzmaSdkEncode(MakeSample(1000), false);
    LzmaDecompressor decompressor;
    unsigned char out[64];
    size_t srcSize = 4, dstSize = sizeof(out);
    EXPECT_FALSE(decompressor.DecompressStream(nullptr, packed.data(), &srcSize, out, &dstSize, false));

    void* state = nullptr;
    ASSERT_TRUE(decompressor.DecompressStreamInit(&state));
    ASSERT_NE(nullptr, state);
    // The state is valid now, so the four-byte first piece, one short of the header, is what makes
    // this fail.
    EXPECT_FALSE(decompressor.DecompressStream(state, packed.data(), &srcSize, out, &dstSize, false));

    // With the header and nothing more, only the header is consumed.
    srcSize = 5;
    dstSize = sizeof(out);
    EXPECT_TRUE(decompressor.DecompressStream(state, packed.data(), &srcSize, out, &dstSize, false));
    EXPECT_EQ(5u, srcSize);
    EXPECT_EQ(0u, dstSize);

    // Re-initialising the same state starts a new stream.
    EXPECT_TRUE(decompressor.DecompressStreamInit(&state));
    srcSize = packed.size();
    dstSize = sizeof(out);
    EXPECT_TRUE(decompressor.DecompressStream(state, packed.data(), &srcSize, out, &dstSize, false));
    // The sample has 1000 bytes, so a restarted stream fills all 64 bytes of out. This shows that
    // the header was read afresh and not taken as data.
    EXPECT_EQ(sizeof(out), dstSize);
    decompressor.DecompressStreamDeinit(state);
    // Releasing a null state must be harmless.
    decompressor.DecompressStreamDeinit(nullptr);
}

TEST(LzmaDecompression, StreamStopsAtEndMark)
{
    const Bytes input = MakeSample(5000);
    const Bytes packed = LzmaSdkEncode(input, true);
    LzmaDecompressor decompressor;
    void* state = nullptr;
    decompressor.DecompressStreamInit(&state);
    // The 100 spare bytes ensure that a full buffer cannot stop the decoder; the end mark has to.
    Bytes out(input.size() + 100);
    size_t srcSize = packed.size(), dstSize = out.size();
    EXPECT_TRUE(decompressor.DecompressStream(state, packed.data(), &srcSize, out.data(), &dstSize, false));
    EXPECT_EQ(packed.size(), srcSize);
    EXPECT_EQ(input.size(), dstSize);
    out.resize(dstSize);
    EXPECT_EQ(input, out);
    decompressor.DecompressStreamDeinit(state);
}

TEST(LzmaDecompression, StreamDictionaryIsLimitedToTheOutputAndTheStreamStillDecodes)
{
    struct Case
    {
        uint32_t stored;
        uint64_t maxOutput;
        uint32_t expected;
    } cases[] = {
        {0xFFFFFFFFu, 100000, 100000}, // a damaged header no longer asks for 4 GiB
        {1u << 16, 1u << 20, 1u << 16},  // a smaller dictionary is kept
        {1u << 16, 10, 4096},            // never below the decoder's own floor
    };
    for (const Case& c : cases)
    {
        // Byte 0 holds the coding parameters and must survive; the dictionary size follows in
        // little-endian order.
        uint8_t props[5] = {0x5D, uint8_t(c.stored), uint8_t(c.stored >> 8), uint8_t(c.stored >> 16), uint8_t(c.stored >> 24)};
        LimitLzmaStreamDictionary(props, c.maxOutput);
        EXPECT_EQ(0x5D, props[0]);
        EXPECT_EQ(c.expected, uint32_t(props[1]) | uint32_t(props[2]) << 8 | uint32_t(props[3]) << 16 | uint32_t(props[4]) << 24);
    }

    const Bytes input = MakeSample(100000);
    Bytes packed = LzmaSdkEncode(input, false);
    // Makes the header claim a dictionary of 0xFFFFFFFF bytes, although the encoder used 65536.
    for (int i = 1; i <= 4; ++i)
        packed[i] = 0xFF;
    // The limit becomes 100000, still above the encoder's 65536, so every match distance stays
    // within reach and the data decodes unchanged.
    LimitLzmaStreamDictionary(packed.data(), input.size());
    LzmaDecompressor decompressor;
    void* state = nullptr;
    ASSERT_TRUE(decompressor.DecompressStreamInit(&state));
    Bytes out(input.size());
    size_t srcSize = packed.size();
    size_t dstSize = out.size();
    EXPECT_TRUE(decompressor.DecompressStream(state, packed.data(), &srcSize, out.data(), &dstSize, true));
    decompressor.DecompressStreamDeinit(state);
    EXPECT_EQ(input.size(), dstSize);
    EXPECT_TRUE(out == input);
}
