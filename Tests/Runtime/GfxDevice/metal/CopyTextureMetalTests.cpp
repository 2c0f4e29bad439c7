// Texture copies on the stand-in: drawn between renderable formats, blit
// copies between equal ones (regions included, checked with numpy), views
// for a region in another format, PVRTC's whole-level rule, and block
// formats never copied below one block.
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/metal/TextureFormatsMetal.h"
#include "Platform/Metal/Metal.h"
#include "Tests/Runtime/GfxDevice/metal/MetalDeviceTestKit.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace mtl;

namespace
{
class CopyTextureMetalTest : public MetalDeviceDrawTest
{
protected:
    static size_t LevelBytes(MTLTexture* texture, int level)
    {
        const uint64_t bw = PixelFormatBlockWidth(texture->pixelFormat()), bh = PixelFormatBlockHeight(texture->pixelFormat());
        return size_t((LevelSize(texture->width(), level) + bw - 1) / bw * ((LevelSize(texture->height(), level) + bh - 1) / bh) *
                      PixelFormatBytesPerBlock(texture->pixelFormat()));
    }
    // Fills every slice and level with its own bytes; they by [slice][level].
    static std::vector<std::vector<std::vector<uint8_t>>> FillAll(MTLTexture* texture, int slices, uint32_t seed)
    {
        std::vector<std::vector<std::vector<uint8_t>>> bytes(static_cast<size_t>(slices));
        for (int s = 0; s < slices; ++s)
            for (int m = 0; m < int(texture->mipmapLevelCount()); ++m)
            {
                bytes[size_t(s)].push_back(Pattern(LevelBytes(texture, m), seed + uint32_t(s * 16 + m)));
                Fill(texture, m, s, bytes[size_t(s)].back());
            }
        return bytes;
    }
};

// A renderable destination of another format is drawn, level by level and
// slice by slice: RGBA8 read as half floats within numpy's rounding.
TEST_F(CopyTextureMetalTest, RenderableFormatsOfAnotherKindDrawEachLevel)
{
    TextureID sourceID, destinationID;
    MTLTexture* source = NewTexture(MTLPixelFormatRGBA8Unorm, 16, 16, 3, MTLTextureType2DArray, 2,
                                    MTLTextureUsageShaderRead, &sourceID);
    MTLTexture* destination = NewTexture(MTLPixelFormatRGBA16Float, 16, 16, 3, MTLTextureType2DArray, 2,
                                         MTLTextureUsage(MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget),
                                         &destinationID);
    const auto bytes = FillAll(source, 2, 1);
    gfx->CopyTexture(sourceID, destinationID);
    std::string script = "import numpy as np\n";
    for (int s = 0; s < 2; ++s)
        for (int m = 0; m < 3; ++m)
        {
            const std::string name = std::to_string(s) + "-" + std::to_string(m);
            WriteFile("source" + name + ".bin", bytes[size_t(s)][size_t(m)]);
            WriteFile("copy" + name + ".bin", Read(destination, m, s));
            script += "a = np.fromfile('source" + name + ".bin', np.uint8) / 255.0\n"
                      "b = np.fromfile('copy" + name + ".bin', np.float16).astype(np.float64)\n"
                      "print(a.size == b.size, float(np.abs(a - b).max()))\n";
        }
    std::istringstream in(Numpy(script));
    for (int i = 0; i < 6; ++i)
    {
        std::string sameSize;
        double worst = 1.0;
        in >> sameSize >> worst;
        SCOPED_TRACE(testing::Message() << "slice " << i / 3 << " level " << i % 3);
        EXPECT_EQ("True", sameSize);
        // Half floats below 1 step by at most 1/2048; the draw reads 8 bits exactly.
        EXPECT_LT(worst, 1.0 / 1024);
    }
}

// Equal formats copy on a blit encoder: whole textures byte for byte, and a
// region lands where it was sent with the rest left as it was.
TEST_F(CopyTextureMetalTest, EqualFormatsCopyBytesAndHonourRegions)
{
    TextureID sourceID, destinationID;
    MTLTexture* source = NewTexture(MTLPixelFormatRGBA8Unorm, 16, 16, 3, MTLTextureType2DArray, 2,
                                    MTLTextureUsageShaderRead, &sourceID);
    MTLTexture* destination =
        NewTexture(MTLPixelFormatRGBA8Unorm, 16, 16, 3, MTLTextureType2DArray, 2, MTLTextureUsageShaderRead, &destinationID);
    const auto bytes = FillAll(source, 2, 7);
    gfx->CopyTexture(sourceID, destinationID);
    for (int s = 0; s < 2; ++s)
        for (int m = 0; m < 3; ++m)
            EXPECT_EQ(bytes[size_t(s)][size_t(m)], Read(destination, m, s)) << "slice " << s << " level " << m;

    // Element 1, level 1 into element 0, level 1.
    gfx->CopyTexture(sourceID, 1, 1, 1, destinationID, 0, 1, 1);
    EXPECT_EQ(bytes[1][1], Read(destination, 1, 0));

    // 8 x 4 texels from (4, 8) of element 1 to (0, 12) of element 0, level 0;
    // the second region is in another format: the destination is viewed in
    // the source's, so the bytes move unchanged.
    TextureID otherID;
    MTLTexture* other = NewTexture(MTLPixelFormatBGRA8Unorm, 16, 16, 1, MTLTextureType2D, 1,
                                   MTLTextureUsage(MTLTextureUsageShaderRead | MTLTextureUsagePixelFormatView), &otherID);
    const std::vector<uint8_t> before = Read(destination, 0, 0);
    Fill(other, 0, 0, before);
    gfx->CopyTexture(sourceID, 1, 0, 1, 4, 8, 8, 4, destinationID, 0, 0, 1, 0, 12);
    gfx->CopyTexture(sourceID, 1, 0, 1, 4, 8, 8, 4, otherID, 0, 0, 1, 0, 12);
    // An older runtime, without ranged views: a plain view in the format.
    TextureID olderID;
    MTLTexture* older = NewTexture(MTLPixelFormatBGRA8Unorm, 16, 16, 1, MTLTextureType2D, 1,
                                   MTLTextureUsage(MTLTextureUsageShaderRead | MTLTextureUsagePixelFormatView), &olderID);
    Fill(older, 0, 0, before);
    MTLClass* textureClass = MTLBundle::FrameworkBundle()->classNamed("MTLTexture");
    textureClass->removeSelector("newTextureViewWithPixelFormat:textureType:levels:slices:");
    InitMetalGraphicsCaps(GetGraphicsCaps(), QueryMetalCaps(device, 170000));
    EXPECT_FALSE(GetGraphicsCaps().metal.hasTextureViews);
    gfx->CopyTexture(sourceID, 1, 0, 1, 4, 8, 8, 4, olderID, 0, 0, 1, 0, 12);
    textureClass->resetSelectors();
    WriteFile("source.bin", bytes[1][0]);
    WriteFile("before.bin", before);
    WriteFile("after.bin", Read(destination, 0, 0));
    WriteFile("other.bin", Read(other, 0, 0));
    WriteFile("older.bin", Read(older, 0, 0));
    const std::string out = Numpy("import numpy as np\n"
                                  "src = np.fromfile('source.bin', np.uint8).reshape(16, 16, 4)\n"
                                  "want = np.fromfile('before.bin', np.uint8).reshape(16, 16, 4).copy()\n"
                                  "want[12:16, 0:8] = src[8:12, 4:12]\n"
                                  "for name in ('after.bin', 'other.bin', 'older.bin'):\n"
                                  "    got = np.fromfile(name, np.uint8).reshape(16, 16, 4)\n"
                                  "    print(int((got != want).any(-1).sum()), end=' ')\n");
    EXPECT_EQ("0 0 0 ", out);
}

// Whole copies on a blit encoder take every element and level: each face of
// each cube of a cube array, and into a destination that cannot be drawn
// into (another format) through a view of it in the source's format.
TEST_F(CopyTextureMetalTest, WholeBlitCopiesTakeEveryElementAndLevel)
{
    const MTLTextureUsage viewable = MTLTextureUsage(MTLTextureUsageShaderRead | MTLTextureUsagePixelFormatView);
    struct Case
    {
        const char* name;
        MTLTextureType type;
        int length, slices;
        MTLPixelFormat destinationFormat;
    };
    const Case cases[] = {
        {"cube array", MTLTextureTypeCubeArray, 2, 12, MTLPixelFormatRGBA8Unorm},
        {"array into a format not drawn into", MTLTextureType2DArray, 2, 2, MTLPixelFormatRGBA8Snorm},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TextureID sourceID, destinationID;
        MTLTexture* source = NewTexture(MTLPixelFormatRGBA8Unorm, 8, 8, 2, c.type, c.length, viewable, &sourceID);
        MTLTexture* destination = NewTexture(c.destinationFormat, 8, 8, 2, c.type, c.length, viewable, &destinationID);
        ASSERT_FALSE(metal::IsColorRenderable(MTLPixelFormatRGBA8Snorm));
        const auto bytes = FillAll(source, c.slices, 5);
        gfx->CopyTexture(sourceID, destinationID);
        for (int s = 0; s < c.slices; ++s)
            for (int m = 0; m < 2; ++m)
                EXPECT_EQ(bytes[size_t(s)][size_t(m)], Read(destination, m, s)) << "slice " << s << " level " << m;
    }
}

// The one-level forms copy within the level they name: a volume's level 1
// with that level's depth, and a region in another format into a
// destination level past the source's levels.
TEST_F(CopyTextureMetalTest, OneLevelFormsStayWithinTheLevelTheyName)
{
    auto volume = [&](TextureID& id) {
        MTLTextureDescriptor* desc = MTLTextureDescriptor::New();
        desc->setPixelFormat(MTLPixelFormatRGBA8Unorm);
        desc->setTextureType(MTLTextureType3D);
        desc->setWidth(8);
        desc->setHeight(8);
        desc->setDepth(8);
        desc->setMipmapLevelCount(2);
        MTLTexture* texture = device->newTextureWithDescriptor(desc);
        Release(desc);
        id = gfx->CreateTextureID();
        TexturesMetal::AddCreatedTexture(id, texture, false);
        textures.push_back(id);
        Release(texture);
        return texture;
    };
    TextureID sourceID, destinationID;
    MTLTexture* source = volume(sourceID);
    MTLTexture* destination = volume(destinationID);
    ASSERT_NE(nullptr, source);
    ASSERT_NE(nullptr, destination);
    // Level 1 of an 8 x 8 x 8 volume: 4 x 4 x 4.
    const std::vector<uint8_t> level1 = Pattern(4 * 4 * 4 * 4, 21);
    const MTLRegion whole1{{0, 0, 0}, {4, 4, 4}};
    source->replaceRegion(whole1, 1, 0, level1.data(), 4 * 4, 4 * 4 * 4);
    gfx->CopyTexture(sourceID, 0, 1, 1, destinationID, 0, 1, 1);
    WaitForGPU();
    std::vector<uint8_t> copied(level1.size(), 0xCD);
    destination->getBytes(copied.data(), 4 * 4, 4 * 4 * 4, whole1, 1, 0);
    EXPECT_EQ(level1, copied);

    TextureID flatID, deepID;
    MTLTexture* flat = NewTexture(MTLPixelFormatRGBA8Unorm, 16, 16, 1, MTLTextureType2D, 1,
                                  MTLTextureUsageShaderRead, &flatID);
    MTLTexture* deep = NewTexture(MTLPixelFormatBGRA8Unorm, 16, 16, 3, MTLTextureType2D, 1,
                                  MTLTextureUsage(MTLTextureUsageShaderRead | MTLTextureUsagePixelFormatView), &deepID);
    const std::vector<uint8_t> texels = Pattern(16 * 16 * 4, 23);
    Fill(flat, 0, 0, texels);
    // The 4 x 4 texels at (8, 4) onto the whole of level 2.
    gfx->CopyTexture(flatID, 0, 0, 1, 8, 4, 4, 4, deepID, 0, 2, 1, 0, 0);
    std::vector<uint8_t> want;
    for (int y = 4; y < 8; ++y)
        want.insert(want.end(), texels.begin() + (y * 16 + 8) * 4, texels.begin() + (y * 16 + 12) * 4);
    EXPECT_EQ(want, Read(deep, 2, 0));
}

// A copy ends the open pass; the pass begun again at the next draw loads
// what it drew before the copy, though the target's first pass cleared.
TEST_F(CopyTextureMetalTest, CopyBetweenDrawsKeepsWhatThePassDrew)
{
    InitializeBuiltinShaderParamNames();
    surfaces.push_back(gfx->CreateRenderColorSurface(gfx->CreateTextureID(), 8, 8, 1, 1, kTexDim2D, kRTFormatARGB32, 0));
    RenderSurfaceBase* color = surfaces.back().object;
    const GfxRenderTargetSetup setup = ColorTarget(color, kGfxRTLoadActionClear);
    gfx->SetRenderTargets(setup);
    gfx->BeforeDrawCall();
    // Drawn on the begun pass.
    gfx->Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);

    TextureID sourceID, destinationID;
    NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4, 1, MTLTextureType2D, 1, MTLTextureUsageShaderRead, &sourceID);
    NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4, 1, MTLTextureType2D, 1, MTLTextureUsageShaderRead, &destinationID);
    gfx->CopyTexture(sourceID, destinationID);
    EXPECT_EQ(nullptr, gfx->GetRenderEncoder());
    gfx->BeforeDrawCall();
    ASSERT_NE(nullptr, gfx->GetRenderEncoder());

    // BGRA8 red in every texel.
    const std::vector<uint8_t> texels = Read(static_cast<RenderSurfaceMetal*>(color)->texture);
    for (size_t i = 0; i < texels.size(); i += 4)
        ASSERT_EQ((std::vector<uint8_t>{0, 0, 255, 255}),
                  std::vector<uint8_t>(texels.begin() + long(i), texels.begin() + long(i + 4)))
            << "texel " << i / 4;
}

// A region of a PVRTC texture is refused; a whole copy takes every level,
// down to those smaller than PVRTC's smallest level size.
TEST_F(CopyTextureMetalTest, PVRTCCopiesWholeLevelsOnly)
{
    TextureID sourceID, destinationID;
    MTLTexture* source = NewTexture(MTLPixelFormatPVRTC_RGBA_4BPP, 32, 32, 6, MTLTextureType2D, 1,
                                    MTLTextureUsageShaderRead, &sourceID);
    MTLTexture* destination = NewTexture(MTLPixelFormatPVRTC_RGBA_4BPP, 32, 32, 6, MTLTextureType2D, 1,
                                         MTLTextureUsageShaderRead, &destinationID);
    ASSERT_NE(nullptr, source);
    ASSERT_NE(nullptr, destination);
    const auto bytes = FillAll(source, 1, 3);
    const std::vector<uint8_t> untouched = Read(destination, 0, 0);
    {
        LogCapture log;
        gfx->CopyTexture(sourceID, 0, 0, 1, 0, 0, 16, 16, destinationID, 0, 0, 1, 0, 0);
        EXPECT_EQ("Metal: CopyTexture cannot be used with a subregion of a texture that has a PVRTC pixel format\n",
                  log.Text());
    }
    EXPECT_EQ(untouched, Read(destination, 0, 0));
    gfx->CopyTexture(sourceID, destinationID);
    for (int m = 0; m < 6; ++m)
        EXPECT_EQ(bytes[0][size_t(m)], Read(destination, m, 0)) << "level " << m;
}

// A 4 x 4 texture of 4 x 4 blocks: its levels 1 and 2 (2 x 2, 1 x 1) are
// copied as the one block each holds.
TEST_F(CopyTextureMetalTest, BlockFormatsCopyWholeBlocksAtSmallLevels)
{
    TextureID sourceID, destinationID;
    MTLTexture* source =
        NewTexture(MTLPixelFormatETC2_RGB8, 4, 4, 3, MTLTextureType2D, 1, MTLTextureUsageShaderRead, &sourceID);
    MTLTexture* destination =
        NewTexture(MTLPixelFormatETC2_RGB8, 4, 4, 3, MTLTextureType2D, 1, MTLTextureUsageShaderRead, &destinationID);
    ASSERT_NE(nullptr, source);
    ASSERT_NE(nullptr, destination);
    const auto bytes = FillAll(source, 1, 11);
    gfx->CopyTexture(sourceID, destinationID);
    for (int m = 0; m < 3; ++m)
    {
        EXPECT_EQ(8u, bytes[0][size_t(m)].size());
        EXPECT_EQ(bytes[0][size_t(m)], Read(destination, m, 0)) << "level " << m;
    }
    // The region form at level 2: the 4 x 4 block.
    Fill(destination, 2, 0, std::vector<uint8_t>(8, 0));
    gfx->CopyTexture(sourceID, 0, 2, 1, 0, 0, 4, 4, destinationID, 0, 2, 1, 0, 0);
    EXPECT_EQ(bytes[0][2], Read(destination, 2, 0));

    // Ids without textures copy nothing.
    gfx->CopyTexture(TextureID(999999), destinationID);
    gfx->CopyTexture(sourceID, TextureID(999999));
    EXPECT_EQ(bytes[0][0], Read(destination, 0, 0));
}
} // namespace
