// The CRN decoder against files of the CRN writer (every format, odd sizes,
// several levels and faces) and against hand-built bit streams for the
// container's checks.
#include "External/TextureCompressors/Crunch/crn_decomp.h"
#include "Tools/CrnWriter/CrnWriter.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using crnwriter::CrnBlock;
using crnwriter::CrnTexture;

namespace
{
// Number of blocks along one axis of a level: the size halves with each level but not below 1,
// then rounds up to whole 4-pixel blocks. A size of 13 gives 4 blocks at level 0 and 1 block at
// level 2, where 3 pixels remain.
int Blocks(int size, int level)
{
    return (std::max(1, size >> level) + 3) / 4;
}

// A block drawn from small pools, so neighbours repeat endpoints and the
// writer's reference codes (previous, above, diagonal) all occur.
CrnBlock RandomBlock(uint32_t format, std::mt19937& rng)
{
    CrnBlock b;
    const uint32_t pick = rng() % 6;
    const bool etc = format >= 10 && format <= 12;
    if (etc)
    {
        // Packs three 5-bit channels into bytes 0 to 2 and a table number from 0 to 7 into byte 3,
        // the layout that Rgb5 builds too. Seed 5 gives 3, 1, 15 and table 5.
        auto endpoint = [&](uint32_t seed) {
            return (seed * 7 % 32) | (seed * 13 % 32) << 8 | (seed * 3 % 32) << 16 | (seed % 8) << 24;
        };
        b.colorEndpoint = endpoint(pick);
        b.colorEndpoint2 = endpoint(rng() % 9);
        b.twoEndpoints = rng() % 3 != 0;
        b.transposed = b.twoEndpoints && rng() % 2;
    }
    else
        b.colorEndpoint = uint32_t(pick * 0x1234567u ^ 0x9E3779B9u);
    b.colorSelector = rng() % 5 == 0 ? 0 : uint32_t(rng());
    b.alphaEndpoint[0] = uint16_t(pick * 0x3131 + 7);
    b.alphaEndpoint[1] = uint16_t(rng() % 4 * 0x0F21);
    // 16 selectors of 3 bits each fill 48 bits; the mask clears the rest.
    b.alphaSelector[0] = (uint64_t(rng()) << 32 | rng()) & 0xFFFFFFFFFFFFull;
    b.alphaSelector[1] = rng() % 2 ? 0 : (uint64_t(rng()) << 32 | rng()) & 0xFFFFFFFFFFFFull;
    return b;
}

CrnTexture RandomTexture(uint32_t format, int width, int height, int levels, int faces, uint32_t seed)
{
    std::mt19937 rng(seed);
    CrnTexture t;
    t.format = format;
    t.width = width;
    t.height = height;
    t.levels = levels;
    t.faces = faces;
    // With levels outside and faces inside, the entry of a level and face sits at level * faces +
    // face, which ExpectedLevel relies on. With 6 faces, level 1 face 2 is entry 8.
    for (int level = 0; level < levels; ++level)
        for (int f = 0; f < faces; ++f)
        {
            std::vector<CrnBlock> blocks(size_t(Blocks(width, level)) * Blocks(height, level));
            for (CrnBlock& b : blocks)
                b = RandomBlock(format, rng);
            t.blocks.push_back(blocks);
        }
    return t;
}

// Makes the expected bytes from the blocks with the writer's own conversion, so the decoder under
// test has no part in its reference. Blocks follow each other row by row without padding.
std::vector<uint8_t> ExpectedLevel(const CrnTexture& t, int level, int face)
{
    const int bytes = crnwriter::CrnBlockBytes(t.format);
    const std::vector<CrnBlock>& blocks = t.blocks[size_t(level) * t.faces + face];
    std::vector<uint8_t> out(blocks.size() * bytes);
    for (size_t i = 0; i < blocks.size(); ++i)
        crnwriter::CrnBlockToBytes(t.format, blocks[i], out.data() + i * bytes);
    return out;
}

struct Unpacked
{
    bool ok = false;
    std::vector<std::vector<uint8_t>> faces;
};

// Unpacks a level with rows padded to the pitch and a guard after the last
// row, and checks that the decoder wrote nothing outside the blocks.
Unpacked UnpackLevel(void* context, const CrnTexture& t, int level, uint32_t extraPitch = 0)
{
    const uint32_t bytes = uint32_t(crnwriter::CrnBlockBytes(t.format));
    const uint32_t bx = uint32_t(Blocks(t.width, level)), by = uint32_t(Blocks(t.height, level));
    const uint32_t pitch = bx * bytes + extraPitch;
    const size_t guard = 64;
    // Each face gets a buffer of its own, filled with 0xCD so that a stray write shows. The 64
    // guard bytes are not counted in the size given to the decoder.
    std::vector<std::vector<uint8_t>> buffers(size_t(t.faces), std::vector<uint8_t>(pitch * by + guard, 0xCD));
    std::vector<void*> dst;
    for (auto& b : buffers)
        dst.push_back(b.data());
    Unpacked result;
    // Without extra bytes the pitch is passed as 0, which leaves the decoder to work out the tight
    // row length itself. The size passed is exactly rows times pitch, so a decoder asking for more
    // would fail here.
    result.ok = crnd::crnd_unpack_level(context, dst.data(), pitch * by, extraPitch ? pitch : 0, uint32_t(level));
    for (auto& b : buffers)
    {
        std::vector<uint8_t> packed;
        for (uint32_t y = 0; y < by; ++y)
        {
            packed.insert(packed.end(), b.begin() + y * pitch, b.begin() + y * pitch + bx * bytes);
            for (uint32_t i = bx * bytes; i < pitch; ++i)
                EXPECT_EQ(b[y * pitch + i], 0xCD) << "row padding written, row " << y;
        }
        for (size_t i = pitch * by; i < b.size(); ++i)
            EXPECT_EQ(b[i], 0xCD) << "written past the destination";
        result.faces.push_back(packed);
    }
    return result;
}

std::vector<uint8_t> Crn(const CrnTexture& t)
{
    std::vector<uint8_t> file = crnwriter::WriteCrn(t);
    EXPECT_FALSE(file.empty());
    return file;
}

struct RoundTripCase
{
    uint32_t format;
    int width, height, levels, faces;
};

TEST(CrnDecoder, EveryFormatDecodesTheWritersBlocksAtEveryLevelAndFace)
{
    // Sizes that are not multiples of 4 round up: 13 x 9 gives 4 x 3 blocks, then 2 x 1, then
    // single blocks. Six faces make a cube map, and 64 x 64 with 7 levels goes down to 1 x 1.
    const RoundTripCase cases[] = {
        { 0, 64, 64, 7, 1 },  { 0, 13, 9, 4, 1 },  { 0, 1, 1, 1, 1 }, { 0, 20, 12, 2, 6 }, { 2, 36, 20, 3, 1 }, { 3, 8, 8, 1, 1 },
        { 6, 12, 12, 2, 6 },  { 7, 24, 16, 2, 1 }, { 8, 4, 4, 1, 1 }, { 9, 28, 8, 3, 1 }, { 10, 64, 64, 7, 1 }, { 10, 13, 9, 4, 1 },
        { 11, 20, 20, 3, 6 }, { 12, 36, 28, 6, 1 }, { 12, 1, 1, 1, 1 },
    };
    uint32_t seed = 1;
    for (const RoundTripCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " " << c.width << "x" << c.height << " levels " << c.levels << " faces "
                                        << c.faces);
        const CrnTexture t = RandomTexture(c.format, c.width, c.height, c.levels, c.faces, seed++);
        const std::vector<uint8_t> file = Crn(t);
        crnd::crn_texture_info info;
        ASSERT_TRUE(crnd::crnd_get_texture_info(file.data(), uint32_t(file.size()), &info));
        EXPECT_EQ(info.m_width, uint32_t(c.width));
        EXPECT_EQ(info.m_height, uint32_t(c.height));
        EXPECT_EQ(info.m_levels, uint32_t(c.levels));
        EXPECT_EQ(info.m_faces, uint32_t(c.faces));
        EXPECT_EQ(info.m_format, c.format);
        EXPECT_EQ(info.m_bytes_per_block, uint32_t(crnwriter::CrnBlockBytes(c.format)));
        EXPECT_EQ(info.m_userdata0, 1u);
        void* context = crnd::crnd_unpack_begin(file.data(), uint32_t(file.size()));
        ASSERT_NE(context, nullptr);
        // Levels in reverse, and level 0 twice with a wider pitch: each
        // unpack starts its running values afresh.
        for (int level = c.levels - 1; level >= -1; --level)
        {
            const int l = std::max(level, 0);
            const Unpacked u = UnpackLevel(context, t, l, level < 0 ? 8 : 0);
            ASSERT_TRUE(u.ok) << "level " << l;
            for (int f = 0; f < c.faces; ++f)
                EXPECT_EQ(u.faces[size_t(f)], ExpectedLevel(t, l, f)) << "level " << l << " face " << f;
        }
        EXPECT_TRUE(crnd::crnd_unpack_end(context));
    }
}

TEST(CrnDecoder, HeaderChecksRefuseTheFile)
{
    const CrnTexture t = RandomTexture(0, 8, 8, 1, 1, 7);
    const std::vector<uint8_t> good = Crn(t);
    struct Case
    {
        const char* name;
        size_t at;
        uint8_t value;
        size_t size;
    };
    // Each row overwrites one byte and gives the length to pass in. The last two write the 'H'
    // that is already there, so the length alone causes the refusal: one byte less than the file,
    // and one less than the 74-byte minimum.
    const Case cases[] = {
        { "signature H", 0, 'h', good.size() },
        { "signature x", 1, 'X', good.size() },
        { "header size 73", 3, 73, good.size() },
        { "data size above the buffer", 0, 'H', good.size() - 1 },
        { "below 74 bytes", 0, 'H', 73 },
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> file = good;
        file[c.at] = c.value;
        crnd::crn_texture_info info;
        EXPECT_FALSE(crnd::crnd_get_texture_info(file.data(), uint32_t(c.size), &info)) << c.name;
        EXPECT_EQ(crnd::crnd_unpack_begin(file.data(), uint32_t(c.size)), nullptr) << c.name;
        crnd::crn_header header;
        EXPECT_EQ(crnd::crnd_get_header(header, file.data(), uint32_t(c.size)), nullptr) << c.name;
    }
    crnd::crn_texture_info info;
    // The record carries its own size as a check on the caller. The file here is good, so the
    // wrong size alone makes the call fail.
    info.m_struct_size = 36;
    EXPECT_FALSE(crnd::crnd_get_texture_info(good.data(), uint32_t(good.size()), &info)) << "record size";
    EXPECT_FALSE(crnd::crnd_get_texture_info(good.data(), uint32_t(good.size()), nullptr));
    EXPECT_EQ(crnd::crnd_unpack_begin(nullptr, 1000), nullptr);
    // A data size below the buffer is fine: the file may sit in a larger one.
    std::vector<uint8_t> padded = good;
    padded.resize(good.size() + 100, 0);
    // Has to be put back, or the call would fail on the record size set above and say nothing
    // about the padded buffer.
    info.m_struct_size = sizeof(info);
    EXPECT_TRUE(crnd::crnd_get_texture_info(padded.data(), uint32_t(padded.size()), &info));
}

TEST(CrnDecoder, UnpackLevelRefusesBadArguments)
{
    const CrnTexture t = RandomTexture(0, 16, 8, 2, 1, 3);
    const std::vector<uint8_t> file = Crn(t);
    void* context = crnd::crnd_unpack_begin(file.data(), uint32_t(file.size()));
    ASSERT_NE(context, nullptr);
    // Level 0: 4 x 2 blocks of 8 bytes.
    std::vector<uint8_t> buffer(4096, 0xCD);
    // A row of level 0 is 4 * 8 = 32 bytes and the whole level 64, the limits that several calls
    // below just miss. Level 1 is 8 x 4 pixels, which is 2 blocks or 16 bytes.
    void* dst[1] = { buffer.data() };
    EXPECT_FALSE(crnd::crnd_unpack_level(context, dst, 4096, 0, 16)) << "level 16";
    EXPECT_FALSE(crnd::crnd_unpack_level(context, dst, 4096, 0, 2)) << "level beyond the file's count";
    EXPECT_FALSE(crnd::crnd_unpack_level(context, dst, 4096, 6, 0)) << "row pitch 6";
    EXPECT_FALSE(crnd::crnd_unpack_level(context, dst, 4096, 34, 0)) << "row pitch not a multiple of 4";
    EXPECT_FALSE(crnd::crnd_unpack_level(context, dst, 4096, 28, 0)) << "row pitch below the row";
    EXPECT_FALSE(crnd::crnd_unpack_level(context, dst, 63, 0, 0)) << "destination one byte short";
    EXPECT_FALSE(crnd::crnd_unpack_level(context, dst, 80 * 2 - 1, 80, 0)) << "destination one byte short of pitch x rows";
    EXPECT_FALSE(crnd::crnd_unpack_level(context, dst, 7, 0, 1)) << "destination below 8 bytes";
    EXPECT_FALSE(crnd::crnd_unpack_level(context, nullptr, 4096, 0, 0));
    EXPECT_FALSE(crnd::crnd_unpack_level(nullptr, dst, 4096, 0, 0));
    // Has to come before the two accepted calls, which overwrite the fill.
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xCD; })) << "a refused level wrote";
    // These are the smallest destinations accepted: 2 * 32 = 64 bytes with the pitch left at 0,
    // and 2 * 80 = 160 with a pitch of 80.
    EXPECT_TRUE(crnd::crnd_unpack_level(context, dst, 64, 0, 0));
    EXPECT_TRUE(crnd::crnd_unpack_level(context, dst, 160, 80, 0));
    EXPECT_TRUE(crnd::crnd_unpack_end(context));
    EXPECT_FALSE(crnd::crnd_unpack_end(nullptr));
}

TEST(CrnDecoder, Dxt3BeginsButEveryLevelFails)
{
    const CrnTexture t = RandomTexture(1, 8, 8, 2, 1, 5);
    const std::vector<uint8_t> file = Crn(t);
    void* context = crnd::crnd_unpack_begin(file.data(), uint32_t(file.size()));
    ASSERT_NE(context, nullptr);
    std::vector<uint8_t> buffer(1024);
    void* dst[1] = { buffer.data() };
    // This format is refused level by level and not at the start, so a caller has to check each
    // unpack result and still end the context.
    EXPECT_FALSE(crnd::crnd_unpack_level(context, dst, 1024, 0, 0));
    EXPECT_FALSE(crnd::crnd_unpack_level(context, dst, 1024, 0, 1));
    EXPECT_TRUE(crnd::crnd_unpack_end(context));
}

// One ETC1 4x4 texture of one block, decoded.
std::vector<uint8_t> DecodeOneBlock(uint32_t format, const CrnBlock& block)
{
    CrnTexture t;
    t.format = format;
    t.width = t.height = 4;
    t.blocks = { { block } };
    const std::vector<uint8_t> file = Crn(t);
    void* context = crnd::crnd_unpack_begin(file.data(), uint32_t(file.size()));
    EXPECT_NE(context, nullptr);
    // 16 bytes hold one block of either size; for a format with 8-byte blocks the second half
    // keeps its fill and the resize below cuts it off.
    std::vector<uint8_t> out(16, 0xCD);
    void* dst[1] = { out.data() };
    EXPECT_TRUE(crnd::crnd_unpack_level(context, dst, 16, 0, 0));
    crnd::crnd_unpack_end(context);
    out.resize(size_t(crnwriter::CrnBlockBytes(format)));
    return out;
}

uint32_t Rgb5(uint32_t r, uint32_t g, uint32_t b, uint32_t table)
{
    return r | g << 8 | b << 16 | table << 24;
}

// Differential mode stores the second colour as signed 3-bit deltas from -4 to 3. A delta of +4
// does not fit, so individual mode is used and each channel drops to 4 bits: 10 >> 1 = 5 and 14 >>
// 1 = 7. Deltas of -4 and +3 fit and are stored as 4 and 3. With one endpoint, colorEndpoint2 is
// ignored: the first colour serves twice, with zero deltas and table 7 in both places.
TEST(CrnDecoder, EtcEndpointsChooseIndividualOrDifferentialMode)
{
    struct Case
    {
        const char* name;
        uint32_t first, second;
        bool two;
        uint8_t expected[4];
    };
    // Byte 3: first table << 5 | second table << 2 | differential << 1 | flip (1 without transposition).
    const Case cases[] = {
        { "second 4 above: individual", Rgb5(10, 10, 10, 3), Rgb5(14, 10, 10, 5), true, { 5 << 4 | 7, 5 << 4 | 5, 5 << 4 | 5, 3 << 5 | 5 << 2 | 1 } },
        { "second 4 below: differential", Rgb5(10, 10, 10, 3), Rgb5(6, 13, 10, 5), true, { 10 << 3 | 4, 10 << 3 | 3, 10 << 3, 3 << 5 | 5 << 2 | 2 | 1 } },
        { "one endpoint: differential, zero deltas", Rgb5(31, 0, 17, 7), Rgb5(0, 0, 0, 0), false, { 31 << 3, 0, 17 << 3, 7 << 5 | 7 << 2 | 2 | 1 } },
    };
    for (const Case& c : cases)
    {
        CrnBlock block;
        block.colorEndpoint = c.first;
        block.colorEndpoint2 = c.second;
        block.twoEndpoints = c.two;
        const std::vector<uint8_t> out = DecodeOneBlock(10, block);
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 4), std::vector<uint8_t>(c.expected, c.expected + 4)) << c.name;
    }
}

TEST(CrnDecoder, EtcAlphaWithOrientationOneUsesTransposedSelectorsAndFlipZero)
{
    // Every pixel linear colour index 2 (ETC 0) and alpha index 3 (EAC 0), but
    // pixel (1, 0): colour 0 (ETC 3), alpha 7 (EAC 7).
    CrnBlock block;
    block.colorEndpoint = Rgb5(4, 4, 4, 1);
    block.colorEndpoint2 = Rgb5(5, 4, 4, 2);
    // 0xA in each hex digit is index 2 twice; clearing bits 2 and 3 gives pixel 1 index 0.
    block.colorSelector = 0xAAAAAAAAu & ~(3u << 2);
    block.alphaEndpoint[0] = 0x2A80;
    for (int p = 0; p < 16; ++p)
        block.alphaSelector[0] |= uint64_t(p == 1 ? 7 : 3) << (3 * p);
    struct Case
    {
        bool transposed;
        // EAC slots run down from the top of a big-endian 48-bit field: 7 in slot 1 covers bits 42
        // to 44, which is 0x1C in the first selector byte, and in slot 4 bits 33 to 35, 0x0E in
        // the second. ETC code 3 sets the pixel's bit in both 16-bit planes: 0x0002 for pixel 1,
        // 0x0010 for pixel 4.
        uint8_t expected[16];
    };
    // Transposed, pixel (1, 0) is ETC pixel 1 and EAC slot 1; else ETC pixel 4 and EAC slot 4.
    const Case cases[] = {
        { true, { 0x80, 0x2A, 0x1C, 0, 0, 0, 0, 0, 4 << 3 | 1, 4 << 3, 4 << 3, 1 << 5 | 2 << 2 | 2, 0x00, 0x02, 0x00, 0x02 } },
        { false, { 0x80, 0x2A, 0, 0x0E, 0, 0, 0, 0, 4 << 3 | 1, 4 << 3, 4 << 3, 1 << 5 | 2 << 2 | 2 | 1, 0x00, 0x10, 0x00, 0x10 } },
    };
    for (const Case& c : cases)
    {
        block.twoEndpoints = true;
        block.transposed = c.transposed;
        EXPECT_EQ(DecodeOneBlock(12, block), std::vector<uint8_t>(c.expected, c.expected + 16)) << "transposed " << c.transposed;
    }
}

// MSB-first bits for hand-built prefix-code tables.
class Bits
{
public:
    // Appends the low count bits of value, highest first, and opens a new zero byte whenever the
    // last one is full. Values follow without alignment: Put(5, 3) on an empty object leaves 0xA0,
    // and the next bit goes to 0x10. Returns the object so that calls can be chained.
    Bits& Put(uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
        {
            if (m_Used % 8 == 0)
                m_Bytes.push_back(0);
            m_Bytes.back() |= uint8_t(((value >> i) & 1) << (7 - m_Used % 8));
            ++m_Used;
        }
        return *this;
    }
    // A model whose every symbol has one length, sent as that literal length
    // (the only code-length symbol, coded as the single bit 0).
    Bits& FlatModel(uint32_t symbols, uint32_t length)
    {
        static const uint8_t kOrder[21] = { 17, 18, 19, 20, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15, 16 };
        // Lengths are sent up to the one in use, so its place decides how many: length 4 is at
        // place 12, which makes 13 entries, twelve zeros and a 1. The resulting code is valid as
        // long as symbols does not exceed 1 << length.
        const int at = int(std::find(kOrder, kOrder + 21, length) - kOrder);
        Put(symbols, 14).Put(uint32_t(at + 1), 5);
        for (int i = 0; i < at; ++i)
            Put(0, 3);
        Put(1, 3);
        for (uint32_t i = 0; i < symbols; ++i)
            Put(0, 1);
        return *this;
    }
    std::vector<uint8_t> m_Bytes;
    // Counts bits, not bytes. A copy takes it along, so WithTables can go on in the middle of a
    // byte where the reference model ended.
    int m_Used = 0;
};

// The writer's file with its tables replaced by hand-built ones: the
// reference model given, then flat delta and selector models.
std::vector<uint8_t> WithTables(const std::vector<uint8_t>& file, const Bits& reference)
{
    // Header fields are big-endian: the number of colour endpoints is at 39 and that of colour
    // selectors at 47. The flat 4-bit models built from them hold at most 16 symbols each.
    const uint32_t endpoints = uint32_t(file[39]) << 8 | file[40], selectors = uint32_t(file[47]) << 8 | file[48];
    Bits tables = reference;
    tables.FlatModel(endpoints, 4).FlatModel(selectors, 4);
    std::vector<uint8_t> out = file;
    const uint32_t at = uint32_t(out.size());
    // The new tables go behind the old data, so no other offset moves; the old tables stay in
    // place but are no longer referred to. The file size, the 16-bit table length and the 24-bit
    // table offset are then patched to match.
    out.insert(out.end(), tables.m_Bytes.begin(), tables.m_Bytes.end());
    const uint32_t size = uint32_t(out.size());
    const uint8_t fields[] = { uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size) };
    std::memcpy(&out[6], fields, 4);
    out[65] = uint8_t(tables.m_Bytes.size() >> 8);
    out[66] = uint8_t(tables.m_Bytes.size());
    out[67] = uint8_t(at >> 16);
    out[68] = uint8_t(at >> 8);
    out[69] = uint8_t(at);
    return out;
}

TEST(CrnDecoder, ModelTransmissionChecks)
{
    // Few endpoints and selectors, so flat 4-bit models hold them.
    CrnTexture t;
    t.format = 0;
    t.width = t.height = 8;
    t.blocks = { std::vector<CrnBlock>(4) };
    t.blocks[0][1].colorEndpoint = 0x12345678;
    const std::vector<uint8_t> file = Crn(t);
    struct Case
    {
        const char* name;
        Bits reference;
        bool begins;
    };
    // Code-length symbol 17 is a run of 3 + (3 bits) zero lengths, 19 a repeat
    // of the previous length 3 + (2 bits) times.
    auto runs = [](uint32_t symbols, std::vector<uint32_t> codes) {
        Bits b;
        // Code-length code: symbols 3, 17 and 19 of length 2 (in sent order 17 is
        // first, 19 third, 3 fifteenth).
        b.Put(symbols, 14).Put(15, 5);
        for (int i = 0; i < 15; ++i)
            b.Put(i == 0 || i == 2 || i == 14 ? 2 : 0, 3);
        // Canonical codes by symbol: 3 -> 00, 17 -> 01, 19 -> 10.
        for (uint32_t c : codes)
        {
            if (c == 3)
                b.Put(0, 2);
            else if (c == 17)
                b.Put(1, 2).Put(0, 3);
            else
                b.Put(2, 2).Put(0, 2);
        }
        return b;
    };
    // The lengths must end exactly on the symbol count: two zero runs of 3 fill 6 symbols but
    // overshoot 5, and 1 + 1 + 3 fills 5. The code-length alphabet has 21 symbols, so 22 lengths
    // are too many, and three symbols of length 1 overfill a code that has room for two.
    const Case cases[] = {
        { "flat model", Bits().FlatModel(256, 8), true },
        { "symbol count 0: an empty model", Bits().Put(0, 14), true },
        { "zero runs that end on the count", runs(6, { 17, 17 }), true },
        { "a zero run past the count", runs(5, { 17, 17 }), false },
        { "a repeat of length 3 that ends on the count", runs(5, { 3, 3, 19 }), true },
        { "a repeat with no previous length", runs(5, { 19, 3, 3 }), false },
        { "a repeat of a zero length", runs(6, { 17, 19 }), false },
        { "no code-length lengths sent", Bits().Put(4, 14).Put(0, 5), false },
        { "22 code-length lengths sent", Bits().Put(4, 14).Put(22, 5), false },
        { "lengths that overfill the code", Bits().FlatModel(3, 1), false },
    };
    for (const Case& c : cases)
    {
        // The test goes no further than beginning: the level data was coded with the writer's
        // models and would not decode to its blocks with these.
        const std::vector<uint8_t> crafted = WithTables(file, c.reference);
        void* context = crnd::crnd_unpack_begin(crafted.data(), uint32_t(crafted.size()));
        EXPECT_EQ(context != nullptr, c.begins) << c.name;
        if (context)
            crnd::crnd_unpack_end(context);
    }
}

TEST(CrnDecoder, RangesOutsideTheFileAreRefused)
{
    const CrnTexture t = RandomTexture(2, 16, 16, 3, 1, 11);
    const std::vector<uint8_t> good = Crn(t);
    const uint32_t size = uint32_t(good.size());
    struct Case
    {
        const char* name;
        std::vector<std::pair<size_t, std::vector<uint8_t>>> edits;
        bool begins;
    };
    // The four bytes at 70 are the offset of level 0; those of levels 1 and 2 follow at 74 and 78.
    const std::vector<uint8_t> level0(good.begin() + 70, good.begin() + 74);
    // Each edit is a position and the bytes to put there. Bad ranges, counts and header lengths
    // are refused when unpacking begins, while bad level offsets show up when a level is unpacked.
    // A header size of 74 has room for one of the three level offsets, and the first case sets a
    // start equal to the file size, just past the last byte.
    const Case cases[] = {
        { "colour endpoints past the end", { { 33, { uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size) } } }, false },
        { "alpha selectors longer than the file", { { 60, { 0xFF, 0xFF, 0xFF } } }, false },
        { "tables past the end", { { 67, { 0xFF, 0xFF, 0xFF } } }, false },
        { "tables size 0", { { 65, { 0, 0 } } }, false },
        { "no endpoints at all", { { 39, { 0, 0 } }, { 55, { 0, 0 } } }, false },
        { "17 levels", { { 16, { 17 } } }, false },
        { "level offsets beyond the header", { { 2, { 0, 74 } } }, false },
        { "0 faces", { { 17, { 0 } } }, false },
        { "last level offset past the end", { { 78, { 0xFF, 0xFF, 0xFF, 0xFF } } }, true },
        { "level 2 before level 1", { { 78, level0 } }, true },
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> file = good;
        for (const auto& edit : c.edits)
            std::copy(edit.second.begin(), edit.second.end(), file.begin() + long(edit.first));
        void* context = crnd::crnd_unpack_begin(file.data(), size);
        EXPECT_EQ(context != nullptr, c.begins) << c.name;
        if (!context)
            continue;
        std::vector<uint8_t> out(1024);
        void* dst[1] = { out.data() };
        // The two cases that begin damage either level 2's offset or its order against level 1, so
        // this asks that at least one of the two levels be refused, without saying which.
        EXPECT_FALSE(crnd::crnd_unpack_level(context, dst, 1024, 0, 2) && crnd::crnd_unpack_level(context, dst, 1024, 0, 1)) << c.name;
        // A bad later level must not cost level 0, whose own offset and the next one are
        // untouched.
        EXPECT_TRUE(crnd::crnd_unpack_level(context, dst, 1024, 0, 0)) << c.name;
        crnd::crnd_unpack_end(context);
    }
}

TEST(CrnDecoder, FailedAllocationsPrintTheAssertionLine)
{
    struct Case
    {
        const char* text;
        void (*call)();
    };
    // 0x1004 leaves a remainder of 4 when divided by 8 and belongs to no allocation, so it has to
    // be rejected by its value, before it is read or passed on. Given a null pointer, crnd_realloc
    // allocates, which is why its message names crnd_malloc.
    const Case cases[] = {
        { "crnd_malloc: size too big", [] { EXPECT_EQ(crnd::crnd_malloc(0x7FFF0001ul), nullptr); } },
        { "crnd_malloc: size too big", [] { EXPECT_EQ(crnd::crnd_realloc(nullptr, 0x7FFF0001ul), nullptr); } },
        { "crnd_realloc: bad ptr", [] { EXPECT_EQ(crnd::crnd_realloc(reinterpret_cast<void*>(0x1004), 16), nullptr); } },
        { "crnd_free: bad ptr", [] { crnd::crnd_free(reinterpret_cast<void*>(0x1004)); } },
        { "crnd_malloc: out of memory",
          [] {
              // The hook is a global, so it is saved and put back for the tests that follow. The
              // check in between is not fatal, so the restore is reached even when it fails.
              crnd::crnd_realloc_func saved = crnd::g_pRealloc;
              crnd::g_pRealloc = [](void*, size_t, size_t* actual, bool, void*) -> void* {
                  *actual = 0;
                  return nullptr;
              };
              EXPECT_EQ(crnd::crnd_malloc(64), nullptr);
              crnd::g_pRealloc = saved;
          } },
    };
    for (const Case& c : cases)
    {
        // Capture has to start before the call. The whole output is compared, so a second message
        // fails the test just as a missing one does.
        testing::internal::CaptureStdout();
        c.call();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("crn_decomp.cpp(2011): Assertion failure: \"") + c.text + "\"\n");
    }
    unsigned long actual = 0;
    void* p = crnd::crnd_malloc(5, &actual);
    ASSERT_NE(p, nullptr);
    EXPECT_GE(actual, 8ul);
    crnd::crnd_free(p);
}
} // namespace

namespace
{
std::string TempFolder()
{
    const char* tmp = std::getenv("VORLA_TEST_TMP");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/crn-XXXXXX";
    // mkdtemp replaces the six X in the string itself, so dir holds the real folder name
    // afterwards. An unset or empty variable puts the folder under /tmp.
    EXPECT_NE(mkdtemp(dir.data()), nullptr);
    return dir;
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb"))
    {
        uint8_t buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return bytes;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

int RunReference(const std::string& arguments)
{
    // The text goes through a shell, so callers put their paths in single quotes. VORLA_SOURCE_DIR
    // has to be a string literal, as it is joined to its neighbours at compile time. The result is
    // the status from system, 0 for success.
    const std::string command =
        std::string(VORLA_NUMPY_PYTHON) + " '" VORLA_SOURCE_DIR "/Tests/External/TextureCompressors/crn_reference_writer.py' " + arguments;
    return std::system(command.c_str());
}

// Every level of every face, back to back.
std::vector<uint8_t> UnpackAll(const std::vector<uint8_t>& file)
{
    crnd::crn_texture_info info;
    EXPECT_TRUE(crnd::crnd_get_texture_info(file.data(), uint32_t(file.size()), &info));
    void* context = crnd::crnd_unpack_begin(file.data(), uint32_t(file.size()));
    EXPECT_NE(context, nullptr);
    std::vector<uint8_t> all;
    // Testing the context on each round makes a failed start give an empty result. With levels
    // outside and faces inside, level 0 of the first face lies at the front, where the DXT1 check
    // below takes it.
    for (uint32_t level = 0; context && level < info.m_levels; ++level)
    {
        const uint32_t bytes = uint32_t(Blocks(int(info.m_width), int(level)) * Blocks(int(info.m_height), int(level))) * info.m_bytes_per_block;
        std::vector<std::vector<uint8_t>> faces(info.m_faces, std::vector<uint8_t>(bytes));
        std::vector<void*> dst;
        for (auto& f : faces)
            dst.push_back(f.data());
        EXPECT_TRUE(crnd::crnd_unpack_level(context, dst.data(), bytes, 0, level));
        for (auto& f : faces)
            all.insert(all.end(), f.begin(), f.end());
    }
    crnd::crnd_unpack_end(context);
    return all;
}

// A DDS file of one level of DXT1 or DXT5 blocks.
std::vector<uint8_t> Dds(const char* fourcc, int width, int height, const uint8_t* blocks, size_t size)
{
    // 32 words hold the magic and the 124-byte header, 128 bytes in all. Word 5 is the byte size
    // of the level, announced by flag 0x80000. Word 19 opens the 32-byte pixel format, whose flag
    // 0x4 says that the four characters in word 21 name the compression. The words are copied as
    // they lie in memory, so the machine must be little-endian.
    std::vector<uint32_t> h(32, 0);
    h[0] = 0x20534444; // "DDS "
    h[1] = 124;
    h[2] = 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000;
    h[3] = uint32_t(height);
    h[4] = uint32_t(width);
    h[5] = uint32_t(size);
    h[19] = 32;
    h[20] = 0x4;
    std::memcpy(&h[21], fourcc, 4);
    h[27] = 0x1000;
    std::vector<uint8_t> out(128 + size);
    std::memcpy(out.data(), h.data(), 128);
    std::memcpy(out.data() + 128, blocks, size);
    return out;
}

std::vector<uint8_t> PillowPixels(const std::string& folder, const std::vector<uint8_t>& dds)
{
    WriteFile(folder + "/decoded.dds", dds);
    EXPECT_EQ(RunReference("dds-pixels '" + folder + "/decoded.dds' '" + folder + "/decoded.rgba'"), 0);
    return ReadFile(folder + "/decoded.rgba");
}

TEST(CrnDecoder, IndependentWriterFilesDecodeToItsBlocksAndPillowReadsItsPixels)
{
    const std::string folder = TempFolder();
    ASSERT_EQ(RunReference("write '" + folder + "'"), 0);
    for (const char* name : { "dxt1", "etc1" })
    {
        const std::vector<uint8_t> file = ReadFile(folder + "/" + name + ".crn");
        const std::vector<uint8_t> expected = ReadFile(folder + "/" + name + ".blocks");
        ASSERT_FALSE(file.empty()) << name;
        EXPECT_EQ(UnpackAll(file), expected) << name;
    }
    // Level 0 of the DXT1 file: 20 x 12, 5 x 3 blocks.
    const std::vector<uint8_t> decoded = UnpackAll(ReadFile(folder + "/dxt1.crn"));
    // Dds copies 15 * 8 bytes out of the vector, so a shorter result has to stop the test here.
    ASSERT_GE(decoded.size(), 15u * 8);
    EXPECT_EQ(PillowPixels(folder, Dds("DXT1", 20, 12, decoded.data(), 15 * 8)), ReadFile(folder + "/dxt1.rgba"));
}

uint32_t Expand(uint32_t v, int bits)
{
    // Repeats the top bits in the low bits, so that full scale reaches 255: 5-bit 21 gives 168 | 5
    // = 173 and 6-bit 61 gives 244 | 3 = 247.
    return bits == 5 ? (v << 3 | v >> 2) : (v << 2 | v >> 4);
}

TEST(CrnDecoder, PillowReadsTheWritersDxt5PixelsFromDecodedBlocks)
{
    // Colour endpoints with expanded channels congruent mod 3 and alpha
    // endpoints 7 apart: every interpolated value is exact, whatever a
    // decoder's rounding.
    const uint32_t colors[2][2][3] = { { { 21, 61, 27 }, { 9, 1, 15 } }, { { 27, 60, 3 }, { 15, 0, 0 } } };
    // The first alpha of each pair is the larger, which selects the mode with eight interpolated
    // steps. The differences divide by 7: 250 - 5 = 35 * 7 and 200 - 11 = 27 * 7.
    const uint8_t alphas[2][2] = { { 250, 5 }, { 200, 11 } };
    std::mt19937 rng(17);
    CrnTexture t;
    t.format = 2;
    t.width = 12;
    t.height = 8;
    t.blocks.resize(1);
    std::vector<uint8_t> pixels(size_t(t.width) * t.height * 4);
    for (int by = 0; by < 2; ++by)
        for (int bx = 0; bx < 3; ++bx)
        {
            const int pick = int(rng() % 2);
            const auto& c = colors[pick];
            CrnBlock b;
            const uint32_t c0 = c[0][0] << 11 | c[0][1] << 5 | c[0][2], c1 = c[1][0] << 11 | c[1][1] << 5 | c[1][2];
            b.colorEndpoint = c0 | c1 << 16;
            b.colorSelector = uint32_t(rng());
            b.alphaEndpoint[0] = uint16_t(alphas[pick][0] | alphas[pick][1] << 8);
            b.alphaSelector[0] = (uint64_t(rng()) << 32 | rng()) & 0xFFFFFFFFFFFFull;
            t.blocks[0].push_back(b);
            for (int p = 0; p < 16; ++p)
            {
                // Row and column count in the whole image: pixel 5 of the block at bx 1, by 0 is
                // row 1, column 5, so it starts at byte (12 + 5) * 4 = 68.
                uint8_t* px = &pixels[((by * 4 + p / 4) * size_t(t.width) + bx * 4 + p % 4) * 4];
                // Selectors count evenly from the first endpoint to the second. Colour index 1
                // between reds 21 and 9 gives (2 * 173 + 74) / 3 = 140, and alpha index 1 between
                // 250 and 5 gives (6 * 250 + 5) / 7 = 215, both without remainder.
                const uint32_t ci = (b.colorSelector >> (2 * p)) & 3, ai = uint32_t(b.alphaSelector[0] >> (3 * p)) & 7;
                for (int k = 0; k < 3; ++k)
                {
                    const int bits = k == 1 ? 6 : 5;
                    px[k] = uint8_t(((3 - ci) * Expand(c[0][k], bits) + ci * Expand(c[1][k], bits)) / 3);
                }
                px[3] = uint8_t(((7 - ai) * alphas[pick][0] + ai * alphas[pick][1]) / 7);
            }
        }
    const std::vector<uint8_t> decoded = UnpackAll(Crn(t));
    ASSERT_EQ(decoded.size(), 6u * 16);
    const std::string folder = TempFolder();
    EXPECT_EQ(PillowPixels(folder, Dds("DXT5", 12, 8, decoded.data(), decoded.size())), pixels);
}
} // namespace
