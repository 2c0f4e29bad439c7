/*
 * Uploads small textures of many formats and shapes, then checks them by reading their bytes back
 * or by drawing with them. Uploads and bindings go through a TexturesMetal object, while lookup
 * and removal by id are static calls on a registry that tests could otherwise leave filled.
 * DrawSampled is the path for anything concerning binding: it renders a 2 x 2 target and returns
 * its pixels. The first two tests cover the format and mip level tables and need no device.
 */
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/TextureFormatsMetal.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Tests/Runtime/GfxDevice/metal/MetalTestDevice.h"
#include "Tests/Support/LogCapture.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace mtl;

namespace
{
// Each pixel of a 2 x 2 target shows the texel under it (point sampling).
const char* kSampleSource = R"(
#pragma entry vertex quadVertex
#pragma entry fragment sampleFragment
#ifdef quadVertex
layout(location = 0) in vec2 position;
void main() { gl_Position = vec4(position, 0.5, 1.0); }
#endif
#ifdef sampleFragment
layout(binding = 0) uniform texture2D image;
layout(binding = 0) uniform sampler pick;
layout(location = 0) out vec4 result;
void main() { result = texture(sampler2D(image, pick), gl_FragCoord.xy / vec2(2.0)); }
#endif
)";

// Owns the TexturesMetal object under test and removes what the tests register. Textures uploaded
// by a test should use ids 100 to 109, the range that TearDown clears.
class TexturesMetalTest : public MetalDeviceTest
{
protected:
    void SetUp() override
    {
        MetalDeviceTest::SetUp();
        // The id map is global and may already be initialised. ownsMap records whether this
        // fixture did it, so that TearDown cleans up only what it set up itself.
        if (!TextureIdMap::IsInitialized())
        {
            TextureIdMap::Initialize();
            ownsMap = true;
        }
        textures.reset(new TexturesMetal(device));
    }
    void TearDown() override
    {
        // Runs while the textures object and the id map still exist. It also covers tests that
        // stopped early at a failed ASSERT, and ids that were never registered.
        for (uint32_t id = 100; id < 110; ++id)
            TexturesMetal::RemoveCreatedTexture(TextureID(id));
        textures.reset();
        if (ownsMap)
            TextureIdMap::Cleanup();
        MetalDeviceTest::TearDown();
    }

    // Draws a 2 x 2 target (cleared to opaque black) through SetTexture; with
    // no result pointer, only what ReapplyTextures binds on the new encoder.
    std::vector<uint8_t> DrawSampled(TextureID id, bool* bound)
    {
        std::string error;
        MTLLibrary* library = Compile(kSampleSource, &error);
        EXPECT_NE(library, nullptr) << error;
        MTLVertexDescriptor* layout = MTLVertexDescriptor::vertexDescriptor();
        // One attribute of two floats, 8 bytes, which is also the stride set below.
        layout->attributes()->objectAtIndexedSubscript(0)->setFormat(MTLVertexFormatFloat2);
        layout->attributes()->objectAtIndexedSubscript(0)->setBufferIndex(0);
        layout->layouts()->objectAtIndexedSubscript(0)->setStride(8);
        MTLRenderPipelineState* pipeline = Pipeline(library, "quadVertex", "sampleFragment", MTLPixelFormatRGBA8Unorm, layout);
        EXPECT_NE(pipeline, nullptr);
        MTLTexture* target = NewTexture(MTLPixelFormatRGBA8Unorm, 2, 2);
        MTLCommandBuffer* commandBuffer = queue->commandBuffer();
        MTLRenderCommandEncoder* encoder =
            commandBuffer->renderCommandEncoderWithDescriptor(metaltest::ColorPass(target, MTLLoadActionClear));
        encoder->setRenderPipelineState(pipeline);
        // Comes before SetTexture so that a newly passed id replaces the remembered one in slot 0.
        // A new Metal encoder starts with no textures bound, so without this call a draw with a
        // null result pointer would have nothing to sample.
        textures->ReapplyTextures(encoder);
        if (bound != nullptr)
            *bound = textures->SetTexture(kMetalStageFragment, 0, 0, id, encoder, nullptr);
        // Two triangles that cover the whole of clip space, so each of the four pixels is shaded.
        const float quad[12] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
        encoder->setVertexBytes(quad, sizeof(quad), 0);
        encoder->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 6);
        encoder->endEncoding();
        commandBuffer->commit();
        // The target may be read only after the GPU has finished; committing alone merely queues
        // the work.
        commandBuffer->waitUntilCompleted();
        std::vector<uint8_t> pixels = ReadRGBA8(target);
        Release(target);
        Release(pipeline);
        Release(library);
        return pixels;
    }

    bool ownsMap = false;
    std::unique_ptr<TexturesMetal> textures;
};

TEST(TextureFormatsMetal, EngineFormatsMapToMetalFormatsAndLayouts)
{
    struct Case
    {
        TextureFormat format;
        MTLPixelFormat linear;
        MTLPixelFormat sRGB;
        TextureFormat layout;
    };
    // Metal has no three-byte format, so the 24-bit rows get a four-byte format and report RGBA32
    // as the layout to convert to. ARGB4444 has no sRGB variant and maps to the same format twice.
    // The last two rows have no Metal format and report their own layout unchanged.
    const Case cases[] = {
        {kTexFormatRGB24, MTLPixelFormatRGBA8Unorm, MTLPixelFormatRGBA8Unorm_sRGB, kTexFormatRGBA32},
        {kTexFormatBGR24, MTLPixelFormatRGBA8Unorm, MTLPixelFormatRGBA8Unorm_sRGB, kTexFormatRGBA32},
        {kTexFormatARGB4444, MTLPixelFormatABGR4Unorm, MTLPixelFormatABGR4Unorm, kTexFormatRGBA4444},
        {kTexFormatBGRA32, MTLPixelFormatBGRA8Unorm, MTLPixelFormatBGRA8Unorm_sRGB, kTexFormatBGRA32},
        {kTexFormatPVRTC_RGB4, MTLPixelFormatPVRTC_RGB_4BPP, MTLPixelFormatPVRTC_RGB_4BPP_sRGB, kTexFormatPVRTC_RGB4},
        {kTexFormatETC2_RGB, MTLPixelFormatETC2_RGB8, MTLPixelFormatETC2_RGB8_sRGB, kTexFormatETC2_RGB},
        {kTexFormatASTC_RGBA_10x10, MTLPixelFormatASTC_10x10_LDR, MTLPixelFormatASTC_10x10_sRGB, kTexFormatASTC_RGBA_10x10},
        {kTexFormatR8, MTLPixelFormatR8Unorm, MTLPixelFormatR8Unorm_sRGB, kTexFormatR8},
        {kTexFormatDXT5, MTLPixelFormatInvalid, MTLPixelFormatInvalid, kTexFormatDXT5},
        {TextureFormat(64), MTLPixelFormatInvalid, MTLPixelFormatInvalid, TextureFormat(64)},
    };
    for (const Case& c : cases)
    {
        // Starts with a value that no row expects, so a call that leaves the layout unwritten
        // fails the comparison.
        TextureFormat layout = kTexFormatNone;
        EXPECT_EQ(metal::PixelFormat(c.format, false, &layout), c.linear) << c.format;
        EXPECT_EQ(layout, c.layout) << c.format;
        // Also shows that a caller with no interest in the layout may pass null.
        EXPECT_EQ(metal::PixelFormat(c.format, true, nullptr), c.sRGB) << c.format;
    }
    EXPECT_EQ(metal::PixelFormat(kRTFormatARGB32, true), MTLPixelFormatBGRA8Unorm_sRGB);
    EXPECT_EQ(metal::PixelFormat(kRTFormatDepth, false), MTLPixelFormatInvalid);
    EXPECT_EQ(metal::PixelFormat(kRTFormatBGR101010_XR, true), MTLPixelFormatBGR10_XR_sRGB);
    // The request names a minimum: asking for at least 16 bits gives a 32-bit float depth format.
    EXPECT_EQ(metal::DepthPixelFormat(kDepthFormatMin16bits_NoStencil), MTLPixelFormatDepth32Float);
    EXPECT_EQ(metal::StencilPixelFormat(kDepthFormatMin16bits_NoStencil), MTLPixelFormatInvalid);
    EXPECT_EQ(metal::StencilPixelFormat(kDepthFormatMin24bits_Stencil), MTLPixelFormatStencil8);
    // Being renderable does not imply being blendable, as this format shows, so the two have to be
    // queried separately.
    EXPECT_FALSE(metal::SupportsBlending(MTLPixelFormatRGBA32Float));
    EXPECT_TRUE(metal::IsColorRenderable(MTLPixelFormatRGBA32Float));
}

TEST(TexturesMetalLevels, LevelsBelowTheSmallestMipAreNotCreated)
{
    struct Case
    {
        TextureDimension dimension;
        TextureFormat layout;
        int size;
        int sourceMips;
        int levels;
    };
    // From 512, 4-bit PVRTC goes 512, 256, 128, 64, 32, 16, 8 and stops after 7 levels; the 2-bit
    // kind stops at 16 after 6. ASTC continues down to 1 and has all 10. The source count is only
    // an upper limit: a 4 x 4 RGBA32 texture with 10 source mips gets 3, for 4, 2 and 1, and the
    // last row gets the single level it has.
    const Case cases[] = {
        {kTexDim2D, kTexFormatPVRTC_RGB4, 512, 10, 7},
        {kTexDim2D, kTexFormatASTC_RGB_10x10, 512, 10, 10},
        {kTexDim2D, kTexFormatPVRTC_RGB2, 512, 10, 6},
        // Cubes of 4-bit PVRTC stop at 16.
        {kTexDimCUBE, kTexFormatPVRTC_RGBA4, 512, 10, 6},
        {kTexDim2D, kTexFormatRGBA32, 4, 10, 3},
        {kTexDim2D, kTexFormatPVRTC_RGB4, 8, 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MetalUploadLevelCount(c.dimension, c.layout, c.size, c.size, 1, c.sourceMips), c.levels)
            << c.layout << " " << c.size;
}

TEST_F(TexturesMetalTest, ThreeByteTexelsAreExpandedAndSampledBack)
{
    // Four texels of three bytes each. The upload has to add an alpha of 255 to every one, which
    // turns 12 bytes into the 16 expected below.
    const uint8_t rgb[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
    const TextureID id(100);
    textures->UploadTexture2D(id, kTexDim2D, rgb, sizeof(rgb), 2, 2, GetGraphicsFormat(kTexFormatRGB24, kTexColorSpaceLinear), 1);
    MTLTexture* texture = TexturesMetal::GetNativeTexture(id);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->pixelFormat(), MTLPixelFormatRGBA8Unorm);

    const std::vector<uint8_t> expected = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 255};
    std::vector<uint8_t> stored(16);
    // A row is 8 bytes, two texels of four bytes.
    texture->getBytes(stored.data(), 8, MTLRegionMake2D(0, 0, 2, 2), 0);
    EXPECT_EQ(stored, expected) << "16 bytes in level 0";

    bool bound = false;
    // Pixel centres lie at 0.5 and 1.5, which divided by 2 give the coordinates 0.25 and 0.75, the
    // centres of the two texels. Each pixel therefore returns one texel unblended.
    EXPECT_EQ(DrawSampled(id, &bound), expected);
    EXPECT_TRUE(bound);
}

TEST_F(TexturesMetalTest, UnknownIdSamplesTransparentBlackAndIdZeroBindsNothing)
{
    bool bound = false;
    // The target is cleared to opaque black, so an alpha of 0 proves that the draw took place and
    // sampled a substitute texture.
    EXPECT_EQ(DrawSampled(TextureID(105), &bound), std::vector<uint8_t>(16, 0));
    EXPECT_TRUE(bound);
    // The slot remembers the id asked for, although nothing is registered under it.
    EXPECT_EQ(textures->GetBoundTexture(kMetalStageFragment, 0), TextureID(105));

    MTLCommandBuffer* commandBuffer = queue->commandBuffer();
    MTLTexture* target = NewTexture(MTLPixelFormatRGBA8Unorm, 2, 2);
    MTLRenderCommandEncoder* encoder =
        commandBuffer->renderCommandEncoderWithDescriptor(metaltest::ColorPass(target, MTLLoadActionClear));
    EXPECT_FALSE(textures->SetTexture(kMetalStageFragment, 1, 1, TextureID(), encoder, nullptr));
    EXPECT_FALSE(textures->GetBoundTexture(kMetalStageFragment, 1).IsValid());
    // Metal requires an encoder to be ended before its command buffer is committed, even when
    // nothing was drawn.
    encoder->endEncoding();
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
    Release(target);
}

TEST_F(TexturesMetalTest, NewEncoderGetsTheRememberedTexturesOfTexturesStillRegistered)
{
    const uint8_t rgba[16] = {200, 0, 0, 255, 0, 200, 0, 255, 0, 0, 200, 255, 50, 60, 70, 255};
    const TextureID id(108);
    textures->UploadTexture2D(id, kTexDim2D, rgba, sizeof(rgba), 2, 2,
        GetGraphicsFormat(kTexFormatRGBA32, kTexColorSpaceLinear), 1);
    bool bound = false;
    const std::vector<uint8_t> expected(rgba, rgba + 16);
    // This draw fills the slot memory that the next one depends on, so the order of the two
    // matters.
    EXPECT_EQ(DrawSampled(id, &bound), expected);
    // A later pass binds nothing itself: the texture and its sampler come back.
    EXPECT_EQ(DrawSampled(id, nullptr), expected);

    // Once unregistered the slot forgets it instead of binding a stale
    // texture: nothing is bound, the draw is skipped, the clear stays.
    TexturesMetal::RemoveCreatedTexture(id);
    // An alpha of 255 is the untouched clear colour. It differs from the transparent black of an
    // unknown id, so this result cannot come from a substitute texture.
    const std::vector<uint8_t> cleared = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    EXPECT_EQ(DrawSampled(id, nullptr), cleared);
    EXPECT_FALSE(textures->GetBoundTexture(kMetalStageFragment, 0).IsValid());
}

TEST_F(TexturesMetalTest, FacesLayersAndSlicesLandWhereTheirDataSays)
{
    // 2 x 2 RGBA texels; image i is filled with the byte i + 1.
    struct Case
    {
        TextureDimension dimension;
        // Counts single 2 x 2 images: 6 faces, 3 layers, 4 depth slices, and 12 faces for two
        // cubes.
        int images;
        MTLTextureType type;
    };
    const Case cases[] = {
        {kTexDimCUBE, 6, MTLTextureTypeCube},
        {kTexDim2DArray, 3, MTLTextureType2DArray},
        {kTexDim3D, 4, MTLTextureType3D},
        {kTexDimCubeArray, 12, MTLTextureTypeCubeArray},
    };
    const GraphicsFormat rgba = GetGraphicsFormat(kTexFormatRGBA32, kTexColorSpaceLinear);
    for (const Case& c : cases)
    {
        std::vector<uint8_t> data;
        // Each image takes 16 bytes, 2 x 2 texels of four bytes. Its own fill value makes a
        // swapped or shifted image visible.
        for (int i = 0; i < c.images; ++i)
            data.insert(data.end(), 16, uint8_t(i + 1));
        const TextureID id(104);
        // The size arguments differ between the calls: the cube and volume uploads take the total
        // byte count, the two array uploads take the 16 bytes of one image.
        switch (c.dimension)
        {
            case kTexDimCUBE: textures->UploadTextureCube(id, data.data(), (int)data.size(), 16, 2, rgba, 1); break;
            case kTexDim2DArray: textures->UploadTexture2DArray(id, data.data(), 16, 2, 2, 3, rgba, 1); break;
            case kTexDim3D: textures->UploadTexture3D(id, data.data(), (int)data.size(), 2, 2, 4, rgba, 1); break;
            default: textures->UploadTextureCubeArray(id, data.data(), 16, 2, 2, rgba, 1); break;
        }
        MTLTexture* texture = TexturesMetal::GetNativeTexture(id);
        ASSERT_NE(texture, nullptr) << c.dimension;
        EXPECT_EQ(texture->textureType(), c.type) << c.dimension;
        for (int i = 0; i < c.images; ++i)
        {
            std::vector<uint8_t> image(16);
            // The slices of a volume are addressed through the z origin of the region, while faces
            // and layers use the slice argument. The index therefore goes into one of the two and
            // the other stays 0.
            const bool volume = c.dimension == kTexDim3D;
            MTLRegion region{{0, 0, volume ? uint64_t(i) : 0}, {2, 2, 1}};
            texture->getBytes(image.data(), 8, 16, region, 0, volume ? 0 : uint64_t(i));
            EXPECT_EQ(image, std::vector<uint8_t>(16, uint8_t(i + 1))) << c.dimension << " image " << i;
        }
        // The id is used again by the next case, which should start without a record.
        TexturesMetal::RemoveCreatedTexture(id);
    }
}

TEST_F(TexturesMetalTest, UnsampleableBlocksAreDecodedToEightBitTexels)
{
    // 4-bit PVRTC is not listed as supported: decoded on the CPU.
    std::vector<uint8_t> blocks(32);
    // An 8 x 8 image at 4 bits per texel is 32 bytes. The varying pattern keeps the decoded texels
    // from being all alike.
    for (size_t i = 0; i < blocks.size(); ++i)
        blocks[i] = uint8_t(i * 37 + 11);
    // Has to exist before the upload, as the message is written during it.
    LogCapture log;
    const TextureID id(106);
    textures->UploadTexture2D(id, kTexDim2D, blocks.data(), (int)blocks.size(), 8, 8,
        GetGraphicsFormat(kTexFormatPVRTC_RGBA4, kTexColorSpaceLinear), 1);
    EXPECT_TRUE(log.Contains("decompressing texture"));
    MTLTexture* texture = TexturesMetal::GetNativeTexture(id);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->pixelFormat(), MTLPixelFormatRGBA8Unorm);

    std::vector<uint32_t> decoded(64);
    // The expected texels come from the decoder itself, so the test covers what the upload stores
    // and not whether the decoding is right.
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGBA4, kTexFormatRGBA32, 8, 8,
        reinterpret_cast<const uint32_t*>(blocks.data()), 8, 8, decoded.data()));
    std::vector<uint32_t> stored(64);
    texture->getBytes(stored.data(), 32, MTLRegionMake2D(0, 0, 8, 8), 0);
    EXPECT_EQ(stored, decoded);
}

TEST_F(TexturesMetalTest, SixteenBitTexelsAreRepackedAndSampleAsNumpyExpands)
{
    // ARGB4444 words (alpha in the top nibble); the texture stores the
    // other nibble order, so the upload repacks every texel.
    const uint16_t argb[4] = {0xF800, 0x80F0, 0x400F, 0x1234};
    const TextureID id(107);
    textures->UploadTexture2D(id, kTexDim2D, reinterpret_cast<const uint8_t*>(argb), sizeof(argb), 2, 2,
        GetGraphicsFormat(kTexFormatARGB4444, kTexColorSpaceLinear), 1);
    ASSERT_NE(TexturesMetal::GetNativeTexture(id), nullptr);
    bool bound = false;
    // The nibbles of 0x1234 are alpha 1, red 2, green 3 and blue 4. Multiplied by 17 they become
    // the bytes 34, 51, 68, 17 in RGBA order, and 15 becomes 255.
    const std::vector<uint8_t> drawn = DrawSampled(id, &bound);

    // Computes the same expansion independently of the C++ code: the shifts 8, 4, 0 and 12 pick
    // red, green, blue and alpha, and the values are printed in the order in which the pixels are
    // read back.
    std::string script = "import numpy as np\n"
                         "w = np.array([0xF800, 0x80F0, 0x400F, 0x1234], dtype=np.uint16)\n"
                         "n = lambda s: ((w >> s) & 15).astype(np.uint32) * 17\n"
                         "rgba = np.stack([n(8), n(4), n(0), n(12)], 1).astype(np.uint8).ravel()\n"
                         "print(' '.join(str(v) for v in rgba))\n";
    std::istringstream expected(metaltest::Numpy(script));
    for (size_t i = 0; i < drawn.size(); ++i)
    {
        // No byte equals -1, so if the script prints too few numbers the remaining comparisons
        // fail.
        int value = -1;
        expected >> value;
        EXPECT_EQ(int(drawn[i]), value) << "byte " << i;
    }
}

TEST_F(TexturesMetalTest, EqualSamplingSharesOneSamplerState)
{
    const uint8_t pixel[4] = {1, 2, 3, 4};
    const GraphicsFormat rgba = GetGraphicsFormat(kTexFormatRGBA32, kTexColorSpaceLinear);
    for (uint32_t id = 100; id < 103; ++id)
        textures->UploadTexture2D(TextureID(id), kTexDim2D, pixel, 4, 1, 1, rgba, 1);
    // The braces zero every field, so the parameter sets differ only in what is assigned here.
    // Equal contents are what lets two textures share a sampler.
    GfxTextureSamplingParams params{};
    params.filter = 1;
    params.wrapU = 0;
    params.wrapV = 1;
    params.wrapW = 2;
    TexturesMetal::SetTextureSamplingParams(TextureID(100), params);
    TexturesMetal::SetTextureSamplingParams(TextureID(101), params);
    // The first two textures keep the earlier values; a difference in this one field is enough to
    // need another sampler.
    params.anisoLevel = 4;
    TexturesMetal::SetTextureSamplingParams(TextureID(102), params);

    // A texture's record holds a sampler value that GetSampler turns into the Metal object, so
    // sharing shows up as equal pointers.
    MTLSamplerState* a = textures->GetSampler(TexturesMetal::QueryRecord(TextureID(100))->sampler);
    MTLSamplerState* b = textures->GetSampler(TexturesMetal::QueryRecord(TextureID(101))->sampler);
    MTLSamplerState* c = textures->GetSampler(TexturesMetal::QueryRecord(TextureID(102))->sampler);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // The label spells out filter 1 and the wrap modes 0, 1 and 2. Three different modes also
    // reveal a wrong order of the axes.
    EXPECT_STREQ(a->label(), "Sampler_flt1_wrap012");
}

TEST_F(TexturesMetalTest, FailedCreationForgetsTheId)
{
    const uint8_t pixel[4] = {1, 2, 3, 4};
    const TextureID id(101);
    // A successful upload first, so that there is a record for the failing one to remove.
    // Otherwise the final check would pass on an id that was never registered.
    textures->UploadTexture2D(id, kTexDim2D, pixel, 4, 1, 1, GetGraphicsFormat(kTexFormatRGBA32, kTexColorSpaceLinear), 1);
    ASSERT_NE(TexturesMetal::GetNativeTexture(id), nullptr);
    // Float RGB has no Metal format and no decoder: nothing is made.
    const float rgb[3] = {1, 2, 3};
    textures->UploadTexture2D(id, kTexDim2D, reinterpret_cast<const uint8_t*>(rgb), sizeof(rgb), 1, 1,
        GetGraphicsFormat(kTexFormatRGBFloat, kTexColorSpaceLinear), 1);
    // The earlier texture must not stay behind the id, or draws would go on showing its old
    // contents.
    EXPECT_EQ(TexturesMetal::QueryRecord(id), nullptr);
}

TEST_F(TexturesMetalTest, ShortDataUploadsWhatItCoversOnly)
{
    // Two levels of a 4 x 4 RGBA texture need 80 bytes; 70 cover level 0.
    std::vector<uint8_t> data(70, 0x55);
    LogCapture log;
    const TextureID id(102);
    textures->UploadTexture2D(id, kTexDim2D, data.data(), (int)data.size(), 4, 4,
        GetGraphicsFormat(kTexFormatRGBA32, kTexColorSpaceLinear), 2);
    MTLTexture* texture = TexturesMetal::GetNativeTexture(id);
    ASSERT_NE(texture, nullptr);
    // The texture keeps the two levels asked for although the data ends 6 bytes into the second
    // one, which needs 16.
    EXPECT_EQ(texture->mipmapLevelCount(), 2u);
    std::vector<uint8_t> top(64);
    texture->getBytes(top.data(), 16, MTLRegionMake2D(0, 0, 4, 4), 0);
    EXPECT_EQ(top, std::vector<uint8_t>(64, 0x55));
    EXPECT_TRUE(log.Contains("texture data too short"));
}

TEST_F(TexturesMetalTest, SubDataGoesIntoTheLevelItNames)
{
    // Level 0 is 4 x 4 texels or 64 bytes and level 1 is 2 x 2 or 16 bytes, all zero so that any
    // patched byte stands out.
    std::vector<uint8_t> chain(64 + 16, 0);
    const GraphicsFormat rgba = GetGraphicsFormat(kTexFormatRGBA32, kTexColorSpaceLinear);
    const TextureID id(103);
    textures->UploadTexture2D(id, kTexDim2D, chain.data(), (int)chain.size(), 4, 4, rgba, 2);
    // Exactly fills level 1. The second call below starts at 1, 1 and would reach 3 in a level
    // only 2 wide.
    const std::vector<uint8_t> patch(16, 0xAB);
    textures->UploadTextureSubData2D(id, patch.data(), 16, 1, 0, 0, 2, 2, rgba);
    // Out of the level: refused.
    textures->UploadTextureSubData2D(id, patch.data(), 16, 1, 1, 1, 2, 2, rgba);

    MTLTexture* texture = TexturesMetal::GetNativeTexture(id);
    std::vector<uint8_t> level0(64), level1(16);
    texture->getBytes(level0.data(), 16, MTLRegionMake2D(0, 0, 4, 4), 0);
    texture->getBytes(level1.data(), 8, MTLRegionMake2D(0, 0, 2, 2), 1);
    // Level 0 must still be zero: a patch written to the wrong level would leave 0xAB here.
    EXPECT_EQ(level0, std::vector<uint8_t>(64, 0));
    EXPECT_EQ(level1, patch);
}
} // namespace
