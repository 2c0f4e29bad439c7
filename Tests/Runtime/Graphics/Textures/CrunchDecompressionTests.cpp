// Crunched data back to plain blocks for the upload paths, and single-level
// extraction out of texture data, on files of the CRN writer.
#include "External/TextureCompressors/Crunch/crn_decomp.h"
#include "Runtime/Graphics/CrunchDecompression.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureData.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/CrnWriter/CrnWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

using crnwriter::CrnBlock;
using crnwriter::CrnTexture;

namespace
{
// The level's size is held at 1 or more, then rounded up to whole 4-pixel blocks: 20 at level 1 is
// 10 pixels and gives 3 blocks, at level 4 it is 1 pixel and gives 1 block.
int Blocks(int size, int level)
{
    return (std::max(1, size >> level) + 3) / 4;
}

// Builds a texture whose content depends on the seed. The block lists are stored level by level
// with the faces inside each level, so the list of a face is at level * faces + face; the readers
// below index it that way.
CrnTexture Texture(uint32_t format, int width, int height, int levels, int faces, uint32_t seed)
{
    std::mt19937 rng(seed);
    CrnTexture t;
    t.format = format;
    t.width = width;
    t.height = height;
    t.levels = levels;
    t.faces = faces;
    for (int level = 0; level < levels; ++level)
        for (int f = 0; f < faces; ++f)
        {
            std::vector<CrnBlock> blocks(size_t(Blocks(width, level)) * Blocks(height, level));
            for (CrnBlock& b : blocks)
            {
                // Five choices for the endpoints make many blocks share them, while the selectors
                // are drawn over their full range.
                const uint32_t pick = rng() % 5;
                // From format 10 on, the value is packed from bytes: pick 3 gives 15, 9, 28 and 3
                // from the lowest byte up. The lower three stay below 32 and the top one below 8.
                // For the other formats pick 1 gives 0x0123C567.
                b.colorEndpoint = format >= 10 ? (pick * 5 | (pick * 3 % 32) << 8 | (31 - pick) << 16 | (pick % 8) << 24) : pick * 0x01234567u + 0x8000;
                // Flips low bits in the lower three bytes and leaves the top byte as it is, so the
                // second endpoint always differs from the first.
                b.colorEndpoint2 = b.colorEndpoint ^ 0x00010203u;
                b.twoEndpoints = rng() % 2;
                b.colorSelector = uint32_t(rng());
                b.alphaEndpoint[0] = uint16_t(0x40F0 + pick);
                // Two 32-bit draws are joined and cut to 48 bits, three for each of a block's 16
                // pixels.
                b.alphaSelector[0] = (uint64_t(rng()) << 32 | rng()) & 0xFFFFFFFFFFFFull;
            }
            t.blocks.push_back(blocks);
        }
    return t;
}

// Every level of every face as the decoder must produce it: faces each with
// their whole chain, as the upload takes them.
std::vector<uint8_t> ExpectedChains(const CrnTexture& t)
{
    // A block takes 8 or 16 bytes depending on the format. The local buffer has room for the
    // larger, and only this many bytes of it are appended.
    const int bytes = crnwriter::CrnBlockBytes(t.format);
    std::vector<uint8_t> out;
    // The loops run the other way round from the storage order: with 6 faces, face 1 takes lists
    // 1, 7, 13 and so on before face 2 begins.
    for (int f = 0; f < t.faces; ++f)
        for (int level = 0; level < t.levels; ++level)
            for (const CrnBlock& b : t.blocks[size_t(level) * t.faces + f])
            {
                uint8_t block[16];
                crnwriter::CrnBlockToBytes(t.format, b, block);
                out.insert(out.end(), block, block + bytes);
            }
    return out;
}

// The data belongs to the test, which has to free it under kMemTempAlloc, the label it was
// allocated with. It stays null after a failure.
struct Decompressed
{
    uint8_t* data = nullptr;
    uint32_t size = 0;
    TextureFormat format = kTexFormatNone;
};

// Size and format go both ways through the call: they enter as the file's size and the caller's
// format, and on success leave as the decoded size and the plain block format.
Decompressed Decompress(const std::vector<uint8_t>& file, int mips, int width, int height, int faces, TextureFormat format = kTexFormatDXT1Crunched)
{
    Decompressed d;
    d.size = uint32_t(file.size());
    d.format = format;
    d.data = DecompressCrunch(file.data(), d.size, d.format, mips, width, height, faces, kMemTempAlloc);
    return d;
}

// Looks for part of the text and only on the error channel, so the same words logged as a warning
// do not count.
bool LoggedError(const LogCapture& log, const std::string& text)
{
    for (const LogCapture::Line& line : log.Lines())
        if (line.channel == LogType_Error && line.text.find(text) != std::string::npos)
            return true;
    return false;
}

TEST(DecompressCrunch, CrnFormatsGiveTheirBlockFormatsAndEveryChain)
{
    struct Case
    {
        uint32_t crn;
        TextureFormat expected;
        int width, height, levels, faces;
    };
    // The sizes include sides that are no power of two and a level that is not square, and each
    // chain ends at 1 x 1.
    const Case cases[] = {
        { 0, kTexFormatDXT1, 20, 12, 5, 1 },
        { 2, kTexFormatDXT5, 16, 16, 5, 1 },
        { 10, kTexFormatETC_RGB4, 64, 64, 7, 6 },
        { 12, kTexFormatETC2_RGBA8, 8, 4, 4, 1 },
        // Formats without their own mapping keep the caller's.
        { 9, kTexFormatBC4, 8, 8, 4, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "CRN format " << c.crn);
        const CrnTexture t = Texture(c.crn, c.width, c.height, c.levels, c.faces, c.crn + 1);
        Decompressed d = Decompress(crnwriter::WriteCrn(t), c.levels, c.width, c.height, c.faces, c.crn == 9 ? kTexFormatBC4 : kTexFormatDXT1Crunched);
        // Has to stop the test here, since the comparison below reads through the pointer.
        ASSERT_NE(d.data, nullptr);
        EXPECT_EQ(d.format, c.expected);
        // Every level down to 1 x 1, so the faces lie back to back.
        const std::vector<uint8_t> expected = ExpectedChains(t);
        EXPECT_EQ(d.size, expected.size());
        EXPECT_EQ(std::vector<uint8_t>(d.data, d.data + d.size), expected);
        VORLA_FREE(kMemTempAlloc, d.data);
    }
}

TEST(DecompressCrunch, SixFaces64With7MipsGiveSixConsecutiveChains)
{
    const CrnTexture t = Texture(10, 64, 64, 7, 6, 99);
    Decompressed d = Decompress(crnwriter::WriteCrn(t), 7, 64, 64, 6);
    ASSERT_NE(d.data, nullptr);
    // One chain of ETC1: 16 x 16, 8 x 8, 4 x 4, 2 x 2 blocks, then three levels of one block, 8 bytes each.
    const uint32_t chain = (256 + 64 + 16 + 4 + 1 + 1 + 1) * 8;
    // The chain is 343 blocks or 2744 bytes, so six of them make 16464.
    ASSERT_EQ(d.size, 6 * chain);
    for (int face = 0; face < 6; ++face)
    {
        // Set once per face and then only advanced by 8 per block, through all the levels; this
        // holds only if the levels of a face lie back to back. Face 1 starts at 2744.
        uint32_t offset = face * chain;
        for (int level = 0; level < 7; ++level)
        {
            const std::vector<CrnBlock>& blocks = t.blocks[size_t(level) * 6 + face];
            for (size_t i = 0; i < blocks.size(); ++i, offset += 8)
            {
                uint8_t block[8];
                crnwriter::CrnBlockToBytes(10, blocks[i], block);
                ASSERT_EQ(std::memcmp(d.data + offset, block, 8), 0) << "face " << face << " level " << level << " block " << i;
            }
        }
    }
    VORLA_FREE(kMemTempAlloc, d.data);
}

TEST(DecompressCrunch, FailuresLogTheirErrorAndLeaveSizeAndFormat)
{
    CrnTexture t = Texture(0, 8, 8, 4, 1, 5);
    const std::vector<uint8_t> good = crnwriter::WriteCrn(t);
    // Changed after the good file was written, so the two files differ in this user word.
    t.userData0 = 2;
    const std::vector<uint8_t> oldEncoder = crnwriter::WriteCrn(t);
    std::vector<uint8_t> notCrn = good;
    notCrn[0] = 'X';
    // The header of this file is accepted; it is the unpacking of a level that refuses format 1.
    const std::vector<uint8_t> dxt3 = crnwriter::WriteCrn(Texture(1, 8, 8, 4, 1, 6));
    struct Case
    {
        const char* name;
        const std::vector<uint8_t>* file;
        int mips, faces;
        const char* message;
    };
    // 8 x 8 has just the four levels 8, 4, 2 and 1, so asking for five runs one past the file's
    // last level.
    const Case cases[] = {
        { "not a CRN file", &notCrn, 4, 1, "Failed getting crunch texture info." },
        { "six faces asked of a one-face file", &good, 4, 6, "Failed getting crunch texture info." },
        { "first user word 2", &oldEncoder, 4, 1, "older version of Crunch" },
        { "DXT3 levels", &dxt3, 4, 1, "Failed unpacking crunch mip level." },
        { "more mips than the file", &good, 5, 1, "Failed unpacking crunch mip level." },
        { "no mips", &good, 0, 1, "Failed unpacking crunch mip level." },
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        Decompressed d = Decompress(*c.file, c.mips, 8, 8, c.faces);
        EXPECT_EQ(d.data, nullptr) << c.name;
        // The size must still be that of the file, so a caller can go on using its input after a
        // failure.
        EXPECT_EQ(d.size, c.file->size()) << c.name;
        EXPECT_EQ(d.format, kTexFormatDXT1Crunched) << c.name;
        EXPECT_TRUE(LoggedError(log, c.message)) << c.name << ": " << log.Text();
        // Exactly one line means that the first failure ends the work without a second message
        // from a later step.
        EXPECT_EQ(log.Lines().size(), 1u) << c.name << ": " << log.Text();
    }
}

// The decoder's allocations through a callback that clears the first word
// (the magic) of the first block it handed out, the context, at a given
// allocation.
struct Corrupter
{
    // The state is static because the decoder's hook is a plain function pointer. This one is the
    // first block handed out since the count was last set to 0.
    static inline void* context = nullptr;
    static inline int allocations = 0;
    // Counts from 1, as the counter is raised before the comparison; -1 therefore never matches.
    static inline int corruptAt = -1;
    // Serves all the decoder's memory calls: a null block allocates, size 0 frees, and a movable
    // block is resized. A block that may not move is refused with null and left as it is.
    static void* Realloc(void* p, size_t size, size_t* actual, bool movable, void*)
    {
        void* result = nullptr;
        if (!p)
        {
            result = std::malloc(size);
            if (allocations++ == 0)
                context = result;
            if (allocations == corruptAt)
                std::memset(context, 0, 4);
        }
        else if (size == 0)
            std::free(p);
        else if (movable)
            result = std::realloc(p, size);
        if (actual)
            *actual = result ? size : 0;
        return result;
    }
};

TEST(DecompressCrunch, ACorruptedContextFailsTheEnd)
{
    // One level and one face, so a single unpack lies between the begin and the end of the
    // decoding.
    const std::vector<uint8_t> file = crnwriter::WriteCrn(Texture(0, 8, 8, 1, 1, 8));
    crnd::crnd_realloc_func saved = crnd::g_pRealloc;
    crnd::g_pRealloc = Corrupter::Realloc;
    // Begin alone, to count its allocations: the next one is the level's
    // block buffer, after the unpack checked the context.
    Corrupter::allocations = 0;
    void* context = crnd::crnd_unpack_begin(file.data(), uint32_t(file.size()));
    ASSERT_EQ(context, Corrupter::context);
    crnd::crnd_unpack_end(context);
    // If begin made n allocations, the context is damaged during allocation n + 1, the first one
    // after begin has finished.
    Corrupter::corruptAt = Corrupter::allocations + 1;
    // Counting restarts so that the first allocation of the second run is taken as the context
    // again, in place of the one just ended.
    Corrupter::allocations = 0;
    LogCapture log;
    Decompressed d = Decompress(file, 1, 8, 8, 1);
    crnd::g_pRealloc = saved;
    Corrupter::corruptAt = -1;
    // The level itself was unpacked, yet a failing end still means that no data is returned.
    EXPECT_EQ(d.data, nullptr);
    EXPECT_TRUE(LoggedError(log, "Failed crunch end.")) << log.Text();
    // Mend the context so that it can be ended and its blocks freed.
    const uint32_t magic = 0x1EF9CABD;
    // Only the four bytes the callback cleared need to be written back; the rest of the context
    // was never touched.
    std::memcpy(Corrupter::context, &magic, 4);
    EXPECT_TRUE(crnd::crnd_unpack_end(Corrupter::context));
}

TEST(TextureDataExtraction, ASourceOfWidthZeroExtractsNothing)
{
    // The destination's 64 bytes are a full 4 x 4 RGBA32 image, and its fill differs from the
    // source's, so a single written byte would show.
    std::vector<uint8_t> source(64, 0x11), destination(64, 0xCD);
    TextureData from;
    from.data = source.data();
    from.imageSize = source.size();
    from.width = 0;
    from.height = 4;
    from.imageCount = 1;
    from.format = kTexFormatRGBA32;
    from.mipCount = 1;
    // Takes over the size, format and counts of the source, so only the pointer and the width are
    // changed; the destination itself is a valid image.
    TextureData to = from;
    to.data = destination.data();
    to.width = 4;
    // All four pairs of the flags are tried, because copying and scaling must both cope with the
    // empty source.
    for (bool compressed : { false, true })
        for (bool scale : { false, true })
            TextureOp<TextureData>::ExtractMipLevel(from, to, 0, 0, compressed, scale);
    EXPECT_TRUE(std::all_of(destination.begin(), destination.end(), [](uint8_t b) { return b == 0xCD; }));
}

TEST(TextureDataExtraction, CompressedCopyPlacesBlocksAndClearsThePadding)
{
    // A 8 x 4 ETC1 level of two blocks into a 12 x 8 padded copy of 3 x 2 blocks.
    std::vector<uint8_t> source(16);
    // Starts at 1 so that no source byte equals the zeros expected in the padding.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i + 1);
    std::vector<uint8_t> destination(6 * 8, 0xCD);
    TextureData from{ source.data(), source.size(), 8, 4, 1, kTexFormatETC_RGB4, 1 };
    TextureData to{ destination.data(), destination.size(), 12, 8, 1, kTexFormatETC_RGB4, 1 };
    TextureOp<TextureData>::ExtractMipLevel(from, to, 0, 0, true, false);
    // The two source blocks fill bytes 0 to 15. The remaining 32 are the third block of the first
    // row and the whole second row.
    std::vector<uint8_t> expected(48, 0);
    std::copy(source.begin(), source.end(), expected.begin());
    EXPECT_EQ(destination, expected);
}

TEST(TextureDataExtraction, CopyPadsTheBorderAndScaleFillsTheDestination)
{
    // 3 x 2 RGBA32 pixels into a 4 x 4 padded copy: the last column and row repeat.
    std::vector<uint32_t> source = { 1, 2, 3, 4, 5, 6 };
    TextureData from{ source.data(), source.size() * 4, 3, 2, 1, kTexFormatRGBA32, 1 };
    std::vector<uint32_t> padded(16, 0xCDCDCDCD);
    TextureData to{ padded.data(), padded.size() * 4, 4, 4, 1, kTexFormatRGBA32, 1 };
    // The flags ask for the padded copy rather than scaling, here with pixels instead of blocks.
    // Source row 4 5 6 becomes 4 5 6 6 and is then used for rows 2 and 3 as well.
    TextureOp<TextureData>::ExtractMipLevel(from, to, 0, 0, true, false);
    EXPECT_EQ(padded, (std::vector<uint32_t>{ 1, 2, 3, 3, 4, 5, 6, 6, 4, 5, 6, 6, 4, 5, 6, 6 }));

    // With a single colour, blending neighbours gives that colour again, so the check does not
    // depend on the filter but on all 16 pixels being written.
    std::vector<uint32_t> flat(9, 0x20406080u), scaled(16, 0xCDCDCDCD);
    TextureData uniform{ flat.data(), flat.size() * 4, 3, 3, 1, kTexFormatRGBA32, 1 };
    TextureData big{ scaled.data(), scaled.size() * 4, 4, 4, 1, kTexFormatRGBA32, 1 };
    TextureOp<TextureData>::ExtractMipLevel(uniform, big, 0, 0, false, true);
    EXPECT_EQ(scaled, std::vector<uint32_t>(16, 0x20406080u));
}

TEST(TextureDataExtraction, CrunchedSourceIsDecodedToPixels)
{
    // A crunched ETC1 8 x 8 texture (two images of one level) to RGBA32: the
    // pixels of the writer's blocks through the ETC decoder.
    CrnTexture t = Texture(10, 8, 8, 1, 2, 21);
    std::vector<uint8_t> file = crnwriter::WriteCrn(t);
    // Points into the file's bytes without copying them, so the file must outlive it.
    TextureData source{ file.data(), file.size(), 8, 8, 2, kTexFormatETC_RGB4Crunched, 1 };
    for (int image = 0; image < 2; ++image)
    {
        std::vector<uint8_t> blocks;
        // With one level, the list index is simply the image number.
        for (const CrnBlock& b : t.blocks[size_t(image)])
        {
            uint8_t block[8];
            crnwriter::CrnBlockToBytes(10, b, block);
            blocks.insert(blocks.end(), block, block + 8);
        }
        std::vector<uint32_t> expected(64), pixels(64, 0);
        // The four blocks go through the plain ETC decoder, so the comparison covers the
        // decrunching and the choice of the image rather than the ETC decoding itself.
        ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC_RGB4, kTexFormatRGBA32, 8, 8, reinterpret_cast<const uint32_t*>(blocks.data()), 8,
                                                  8, expected.data()));
        ImageReference destination(8, 8, 32, kTexFormatRGBA32, pixels.data());
        EXPECT_TRUE(TextureOp<TextureData>::ExtractImage(source, destination, ImageReference::BLIT_COPY, false, image));
        EXPECT_EQ(pixels, expected) << "image " << image;
    }

    // The source description still points at these bytes, so damaging the first one is enough to
    // make the next extraction fail.
    file[0] = 0;
    LogCapture log;
    std::vector<uint32_t> pixels(64, 0);
    ImageReference destination(8, 8, 32, kTexFormatRGBA32, pixels.data());
    EXPECT_FALSE(TextureOp<TextureData>::ExtractImage(source, destination, ImageReference::BLIT_COPY, false, 0));
    EXPECT_TRUE(LoggedError(log, "Failed getting crunch texture info.")) << log.Text();
    // Two errors are expected for one failure: the decompressor's own reason and the message of
    // the extraction that called it.
    EXPECT_TRUE(LoggedError(log, "Decrunching failed.")) << log.Text();
}
} // namespace
