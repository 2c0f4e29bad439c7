// Compressed uploads through the GL device on llvmpipe. Mesa decodes ETC2
// and EAC itself, so its texels are an independent reference for the
// engine's software decoder; formats llvmpipe cannot sample (PVRTC) take the
// CPU fallback.

#include "Tests/Runtime/GfxDevice/opengles/GLESDeviceTextureTest.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Support/LogCapture.h"

#include <cmath>
#include <algorithm>
#include <random>

namespace
{
using CompressedTexturesGLESTest = GLESDeviceTextureTest;

// Whole blocks, with the bytes past the stored size of the bits-per-pixel
// formats zero (what the upload pads the stored level with).
std::vector<uint8_t> RandomBlocks(GraphicsFormat format, int width, int height, uint32_t seed)
{
    const GraphicsFormatDesc& desc = GetDesc(format);
    const size_t stored = ComputeMipmapSize(width, height, format);
    const size_t whole = static_cast<size_t>((width + desc.blockWidth - 1) / desc.blockWidth) *
                         ((height + desc.blockHeight - 1) / desc.blockHeight) * desc.blockSize;
    std::mt19937 random(seed);
    std::vector<uint8_t> blocks(std::max(stored, whole), 0);
    for (size_t i = 0; i < stored; ++i)
        blocks[i] = static_cast<uint8_t>(random());
    return blocks;
}

// The engine's own decode of one image into RGBA8.
std::vector<uint8_t> SoftwareDecode(GraphicsFormat format, const std::vector<uint8_t>& blocks, int width, int height)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    ConvertMipmap(format, blocks.data(), kFormatRGBA8_UNorm, rgba.data(), width, height, 1);
    return rgba;
}

TEST_F(CompressedTexturesGLESTest, RandomETC2BlocksDecodeAsMesaDecodesThem)
{
    struct Case
    {
        GraphicsFormat format;
        int width, height;
    };
    // Sizes off the block grid check the partial blocks at the edges.
    const Case cases[] = {
        { kFormatRGB_ETC_UNorm, 32, 32 },
        { kFormatRGB_ETC2_UNorm, 32, 32 },
        { kFormatRGB_ETC2_UNorm, 30, 18 },
        { kFormatRGBA_ETC2_punchthrough_UNorm, 32, 32 },
        { kFormatRGBA_ETC2_UNorm, 32, 32 },
        { kFormatRGBA_ETC2_UNorm, 22, 9 },
    };
    uint32_t seed = 100;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(GetGraphicsFormatString(c.format).c_str());
        ASSERT_EQ(GetFallbackSampledFormat(c.format), c.format) << "llvmpipe samples ETC natively";
        const std::vector<uint8_t> blocks = RandomBlocks(c.format, c.width, c.height, ++seed);
        const TextureID id = NewTextureID();
        const int stored = static_cast<int>(ComputeMipmapSize(c.width, c.height, c.format));
        m_Device->UploadTexture2D(id, kTexDim2D, blocks.data(), stored, c.width, c.height, c.format, 1, 0);
        const GLESTexture* record = gles::QueryTexture(id);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->format, c.format);
        const std::vector<float> mesa = FetchTexels(record->texture, 0, c.width, c.height);
        const std::vector<uint8_t> ours = SoftwareDecode(c.format, blocks, c.width, c.height);
        const bool hasAlpha = c.format != kFormatRGB_ETC_UNorm && c.format != kFormatRGB_ETC2_UNorm;
        int mismatches = 0;
        for (size_t i = 0; i < ours.size(); ++i)
        {
            if (i % 4 == 3 && !hasAlpha)
                continue;
            const int gl = static_cast<int>(std::lround(mesa[i] * 255.0f));
            if (gl != ours[i] && mismatches++ < 5)
                ADD_FAILURE() << "texel " << i / 4 << " channel " << i % 4 << ": GL " << gl << ", ours " << int(ours[i]);
        }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST_F(CompressedTexturesGLESTest, EACValuesAgreeWithinOneStep)
{
    // The engine decodes the 11-bit values to 8 bits: within 1/255 of GL's.
    // A multiplier of 0 means 1/8 in 11 bits but nothing in the 8-bit formula,
    // so those blocks are left out.
    struct Case
    {
        GraphicsFormat format;
        int channels;
    };
    const Case cases[] = { { kFormatR_EAC_UNorm, 1 }, { kFormatRG_EAC_UNorm, 2 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(GetGraphicsFormatString(c.format).c_str());
        ASSERT_EQ(GetFallbackSampledFormat(c.format), c.format);
        std::vector<uint8_t> blocks = RandomBlocks(c.format, 32, 32, 7 + c.channels);
        for (size_t block = 0; block < blocks.size(); block += 8)
            if ((blocks[block + 1] >> 4) == 0)
                blocks[block + 1] |= 0x10;
        const TextureID id = NewTextureID();
        m_Device->UploadTexture2D(id, kTexDim2D, blocks.data(), static_cast<int>(blocks.size()), 32, 32, c.format, 1, 0);
        const std::vector<float> mesa = FetchTexels(gles::QueryTexture(id)->texture, 0, 32, 32);
        const std::vector<uint8_t> ours = SoftwareDecode(c.format, blocks, 32, 32);
        float worst = 0.0f;
        for (size_t texel = 0; texel < 32 * 32; ++texel)
            for (int channel = 0; channel < c.channels; ++channel)
                worst = std::max(worst, std::fabs(mesa[texel * 4 + channel] - ours[texel * 4 + channel] / 255.0f));
        EXPECT_LE(worst, 1.0f / 255.0f + 1e-5f);
    }
}

TEST_F(CompressedTexturesGLESTest, UnsampledFormatsAreDecompressedOnTheCPU)
{
    // llvmpipe has no PVRTC: the upload warns and hands the chain to the
    // conversion, one level at a time, in the format the GPU can sample.
    const GraphicsFormat format = kFormatRGBA_PVRTC_4BPP_UNorm;
    const GraphicsFormat fallback = GetFallbackSampledFormat(format);
    ASSERT_EQ(fallback, kFormatRGBA8_UNorm);
    const std::vector<uint8_t> level0 = RandomBlocks(format, 16, 16, 21);
    const std::vector<uint8_t> level1 = RandomBlocks(format, 8, 8, 22);
    std::vector<uint8_t> chain = level0;
    chain.insert(chain.end(), level1.begin(), level1.end());

    const TextureID id = NewTextureID();
    LogCapture log;
    m_Device->UploadTexture2D(id, kTexDim2D, chain.data(), static_cast<int>(chain.size()), 16, 16, format, 2, 0);
    EXPECT_TRUE(log.Contains("WARNING: RGBA Compressed PVRTC 4BPP UNorm texture format is not supported, decompressing texture")) << log.Text();
    const GLESTexture* record = gles::QueryTexture(id);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->format, fallback);
    EXPECT_EQ(record->mipCount, 2);
    EXPECT_EQ(Api().glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    struct Level
    {
        const std::vector<uint8_t>& blocks;
        int size;
    };
    const Level levels[] = { { level0, 16 }, { level1, 8 } };
    for (int level = 0; level < 2; ++level)
    {
        const int size = levels[level].size;
        std::vector<uint8_t> expected(ComputeMipmapSize(size, size, fallback));
        ConvertMipmap(format, levels[level].blocks.data(), fallback, expected.data(), size, size, 1);
        const std::vector<float> texels = FetchTexels(record->texture, level, size, size);
        std::vector<uint8_t> rgba(texels.size());
        for (size_t i = 0; i < texels.size(); ++i)
            rgba[i] = static_cast<uint8_t>(std::lround(texels[i] * 255.0f));
        EXPECT_EQ(rgba, expected) << "level " << level;
    }

    // A chain short of its smallest level is refused whole.
    LogCapture shortLog;
    m_Device->UploadTexture2D(NewTextureID(), kTexDim2D, chain.data(), static_cast<int>(chain.size()) - 1, 16, 16, format,
                              2, 0);
    EXPECT_TRUE(shortLog.Contains("nothing uploaded")) << shortLog.Text();
}
} // namespace

namespace
{
// A format the GPU cannot sample and the engine cannot decode (ATC) still
// takes the fallback; what reaches GL is transparent black, not whatever the
// conversion's scratch memory held from the upload before it.
TEST_F(CompressedTexturesGLESTest, UndecodableFormatsUploadTransparentBlack)
{
    const GraphicsFormat format = kFormatRGBA_ATC_UNorm;
    const GraphicsFormat fallback = GetFallbackSampledFormat(format);
    ASSERT_NE(fallback, format) << "llvmpipe has no ATC";
    // A decoded upload of the same size first leaves its pixels in the
    // temporary memory the next scratch buffer comes from.
    const std::vector<uint8_t> pvrtc = RandomBlocks(kFormatRGBA_PVRTC_4BPP_UNorm, 16, 16, 31);
    m_Device->UploadTexture2D(NewTextureID(), kTexDim2D, pvrtc.data(), static_cast<int>(pvrtc.size()), 16, 16,
                              kFormatRGBA_PVRTC_4BPP_UNorm, 1, 0);

    const std::vector<uint8_t> blocks = RandomBlocks(format, 16, 16, 32);
    const TextureID id = NewTextureID();
    m_Device->UploadTexture2D(id, kTexDim2D, blocks.data(), static_cast<int>(blocks.size()), 16, 16, format, 1, 0);
    const GLESTexture* record = gles::QueryTexture(id);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->format, fallback);
    const std::vector<float> texels = FetchTexels(record->texture, 0, 16, 16);
    EXPECT_EQ(std::count(texels.begin(), texels.end(), 0.0f), static_cast<std::ptrdiff_t>(texels.size()));
}
} // namespace
