/*
 * Checks where texture uploads, clears, reads, views and blits land in the storage, and which
 * requests are refused without touching it. Most tests upload known bytes with replaceRegion, run
 * a pass or blit through a command buffer, wait for it to finish and read back with getBytes. That
 * order matters, as the results of a pass or blit can be read only once the command buffer has
 * completed. The refusal cases start from zeroed or marked memory, so a stray write shows up as a
 * changed byte.
 */
#include "Tests/Platform/Metal/MetalTestKit.h"

namespace metaltest
{
using Textures = MetalFixture;

TEST_F(Textures, SlicesFacesAndPlanesHoldTheirOwnBytesAndRenderTargetsPickThem)
{
    // Slice and plane name the part that the pass clears; the upload goes elsewhere. The cube
    // uploads face 0 and clears face 3, the array uploads slice 0 and clears slice 2, and the 3D
    // texture uploads plane 2 and clears plane 1.
    struct Case
    {
        MTLTextureType type;
        uint64_t depth, arrayLength, slice, plane;
    } cases[] = {
        {MTLTextureTypeCube, 1, 1, 3, 0},
        {MTLTextureType2DArray, 1, 4, 2, 0},
        {MTLTextureType3D, 4, 1, 0, 1},
    };
    for (const Case& c : cases)
    {
        // No pixel format is set, so Metal's default of RGBA8Unorm applies. A 4 x 4 slice then has
        // rows of 16 bytes and 64 bytes in all, the sizes used for upload and reading.
        MTLTextureDescriptor* d = MTLTextureDescriptor::New();
        d->setTextureType(c.type);
        d->setWidth(4);
        d->setHeight(4);
        d->setDepth(c.depth);
        d->setArrayLength(c.arrayLength);
        d->setUsage(MTLTextureUsage(MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget));
        MTLTexture* texture = device->newTextureWithDescriptor(d);
        // The texture does not need the descriptor after creation, so it can go before the
        // assertion that may leave the test.
        d->release();
        ASSERT_NE(nullptr, texture) << c.type;
        // Uploads into one slice or plane, then a pass clears another.
        std::vector<uint8_t> bytes(64, 0x33), back(64, 0);
        MTLRegion region = MTLRegionMake2D(0, 0, 4, 4);
        region.origin.z = c.type == MTLTextureType3D ? 2 : 0;
        const uint64_t uploadSlice = c.type == MTLTextureType3D ? 0 : 0;
        texture->replaceRegion(region, 0, uploadSlice, bytes.data(), 16, 64);

        MTLRenderPassDescriptor* pass = ColorPass(texture, MTLLoadActionClear, {1, 0, 0, 1});
        // Slice picks a cube face or array layer and depth plane picks a layer of a 3D texture.
        // Each case leaves the one that does not apply at 0.
        pass->colorAttachments()->objectAtIndexedSubscript(0)->setSlice(c.slice);
        pass->colorAttachments()->objectAtIndexedSubscript(0)->setDepthPlane(c.plane);
        MTLCommandBuffer* cb = queue->commandBuffer();
        MTLRenderCommandEncoder* encoder = cb->renderCommandEncoderWithDescriptor(pass);
        ASSERT_NE(nullptr, encoder);
        EndAndRun(encoder, cb);

        MTLRegion cleared = MTLRegionMake2D(0, 0, 4, 4);
        // Reading names a 3D plane by the region's z origin, while faces and array layers go by
        // the slice argument.
        cleared.origin.z = c.plane;
        texture->getBytes(back.data(), 16, 64, cleared, 0, c.slice);
        EXPECT_EQ(255, back[0]) << c.type;
        EXPECT_EQ(0, back[1]) << c.type;
        // Read after the pass on purpose: 0x33 here proves that the clear stayed within its own
        // slice or plane.
        texture->getBytes(back.data(), 16, 64, region, 0, uploadSlice);
        EXPECT_EQ(0x33, back[0]) << c.type;
        texture->release();
    }
}

TEST_F(Textures, FourBitChannelsReadBackAndSampleAsTheyWereWritten)
{
    // The driver has no 4444 format: the stand-in widens to RGBA8 and back.
    MTLTexture* texture = NewTexture(MTLPixelFormatABGR4Unorm, 4, 1);
    ASSERT_NE(nullptr, texture);
    // The nibbles differ within a texel, so swapped channels would show. Widening loses nothing,
    // because n / 15 equals 17n / 255: nibble 0xA becomes 0xAA and comes back as 0xA.
    const uint16_t texels[4] = {0x1234, 0xF00F, 0x0FF0, 0xA5C3};
    texture->replaceRegion(MTLRegionMake2D(0, 0, 4, 1), 0, texels, 8);
    uint16_t back[4] = {};
    texture->getBytes(back, 8, MTLRegionMake2D(0, 0, 4, 1), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(texels[i], back[i]) << i;

    // Drawn into: a clear to (1/3, 2/3, 1, 0) reads back as nibbles 5, 10, 15, 0.
    MTLCommandBuffer* cb = queue->commandBuffer();
    cb->renderCommandEncoderWithDescriptor(ColorPass(texture, MTLLoadActionClear, {1.0 / 3, 2.0 / 3, 1.0, 0.0}))
        ->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();
    texture->getBytes(back, 8, MTLRegionMake2D(0, 0, 4, 1), 0);
    // Red lands in the highest nibble and alpha in the lowest: 1/3 of 15 is 5, 2/3 is 0xA, 1 is
    // 0xF and 0 stays 0.
    EXPECT_EQ(0x5AF0, back[0]);
    texture->release();

    MTLTextureDescriptor* chain = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatR8Unorm, 512,
        300, true);
    // The larger side sets the length of the chain: 512 halves down to 1 in ten levels, counting
    // the first. Without mipmaps there is just the one.
    EXPECT_EQ(10u, chain->mipmapLevelCount());
    EXPECT_EQ(MTLTextureType2D, chain->textureType());
    EXPECT_EQ(1u, MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatR8Unorm, 512, 300, false)
                      ->mipmapLevelCount());

    EXPECT_TRUE(PixelFormatIsSampleable(device, MTLPixelFormatABGR4Unorm));
    EXPECT_TRUE(PixelFormatIsSampleable(device, MTLPixelFormatRGBA8Unorm));
    EXPECT_FALSE(PixelFormatIsSampleable(device, MTLPixelFormatPVRTC_RGBA_4BPP));
    // Such a texture holds bytes (see below) but never renders.
    MTLTexture* blocks = NewTexture(MTLPixelFormatPVRTC_RGBA_4BPP, 8, 8, 1,
                                    MTLTextureUsage(MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget));
    ASSERT_NE(nullptr, blocks);
    // A refused encoder must not spoil its command buffer, which is still committed and waited for
    // with nothing in it.
    MTLCommandBuffer* refused = queue->commandBuffer();
    EXPECT_EQ(nullptr, refused->renderCommandEncoderWithDescriptor(ColorPass(blocks, MTLLoadActionClear, {})));
    refused->commit();
    refused->waitUntilCompleted();
    blocks->release();
}
} // namespace metaltest

namespace metaltest
{
TEST_F(Textures, AShadowConstantSamplerComparesTheReferenceWithEachTexel)
{
    MTLLibrary* library = Compile(R"(
#pragma entry vertex quad
#pragma entry fragment shadow
#pragma sampler depthMap filter=nearest address=clamp compare=less
#ifdef quad
layout(location = 0) out vec2 uv;
void main()
{
    vec2 corner = vec2(gl_VertexIndex & 1, gl_VertexIndex >> 1);
    uv = vec2(corner.x, 1.0 - corner.y);
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
#endif
#ifdef shadow
layout(location = 0) in vec2 uv;
layout(binding = 0) uniform sampler2DShadow depthMap;
layout(location = 0) out vec4 c;
void main() { c = vec4(texture(depthMap, vec3(uv, 0.5))); }
#endif
)");
    ASSERT_NE(nullptr, library);
    MTLTexture* depth = NewTexture(MTLPixelFormatDepth32Float, 4, 1, 1, MTLTextureUsageShaderRead);
    const float texels[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    // Four 32-bit floats make a row of 16 bytes.
    depth->replaceRegion(MTLRegionMake2D(0, 0, 4, 1), 0, texels, 16);
    // The target is as wide as the depth texture, so with nearest filtering each pixel tests
    // exactly one texel.
    MTLTexture* target = NewTexture(MTLPixelFormatRGBA8Unorm, 4, 1);
    // No vertex descriptor is passed, as the vertex function takes no attributes.
    MTLRenderPipelineState* pipeline = Pipeline(library, "quad", "shadow", MTLPixelFormatRGBA8Unorm);
    ASSERT_NE(nullptr, pipeline);
    MTLCommandBuffer* cb = queue->commandBuffer();
    // The sub-encoder of a parallel encoder records into its pass.
    MTLParallelRenderCommandEncoder* parallel =
        cb->parallelRenderCommandEncoderWithDescriptor(ColorPass(target, MTLLoadActionClear));
    MTLRenderCommandEncoder* encoder = parallel->renderCommandEncoder();
    encoder->setRenderPipelineState(pipeline);
    encoder->setFragmentTexture(depth, 0);
    encoder->drawPrimitives(MTLPrimitiveTypeTriangleStrip, 0, 4);
    // The sub-encoder has to end before its parallel parent does; EndAndRun then ends the parent
    // and runs the buffer.
    encoder->endEncoding();
    EndAndRun(parallel, cb);
    const std::vector<uint8_t> pixels = ReadRGBA8(target);
    // Passes where 0.5 < texel.
    EXPECT_EQ(0, pixels[0]);
    // Texels 0.2 and 0.4 fail the comparison and give 0, while 0.6 and 0.8 pass and give 255.
    EXPECT_EQ(0, pixels[4]);
    EXPECT_EQ(255, pixels[8]);
    EXPECT_EQ(255, pixels[12]);
    pipeline->release();
    target->release();
    depth->release();
    library->release();
}
} // namespace metaltest

namespace metaltest
{
TEST_F(Textures, ViewsCoverTheirLevelsAndSlicesOfTheParentsStorage)
{
    // Three slices with two levels each: enough for a view to skip a level and slices and for
    // errors in either direction to show.
    MTLTextureDescriptor* d = MTLTextureDescriptor::New();
    d->setTextureType(MTLTextureType2DArray);
    d->setWidth(4);
    d->setHeight(4);
    d->setArrayLength(3);
    d->setMipmapLevelCount(2);
    d->setUsage(MTLTextureUsage(MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget | MTLTextureUsagePixelFormatView));
    MTLTexture* parent = device->newTextureWithDescriptor(d);
    d->release();
    ASSERT_NE(nullptr, parent);
    for (uint8_t slice = 0; slice < 3; ++slice)
    {
        // Level 0 of the slices is filled with 10, 20 and 30. Level 1 is never uploaded and stays
        // 0, so a later value there can only come from the pass.
        std::vector<uint8_t> bytes(64, uint8_t(10 * (slice + 1)));
        parent->replaceRegion(MTLRegionMake2D(0, 0, 4, 4), 0, slice, bytes.data(), 16, 0);
    }
    // Each NSRange is a start and a length: one level from level 1 and one slice from slice 2.
    // Within the view they become level 0 and slice 0.
    MTLTexture* sliceView = parent->newTextureViewWithPixelFormat(MTLPixelFormatRGBA8Unorm_sRGB, MTLTextureType2D,
        NSRange{1, 1}, NSRange{2, 1});
    ASSERT_NE(nullptr, sliceView);
    EXPECT_EQ(parent, sliceView->parentTexture());
    // Level 1 of a texture 4 wide is 2 wide, and the view reports the size of its own first level.
    EXPECT_EQ(2u, sliceView->width());
    EXPECT_EQ(1u, sliceView->mipmapLevelCount());

    // A pass into the view lands in level 1 of slice 2 only.
    MTLCommandBuffer* cb = queue->commandBuffer();
    // White is stored as 255 with or without sRGB encoding, so the view's format does not alter
    // the bytes expected in the parent.
    cb->renderCommandEncoderWithDescriptor(ColorPass(sliceView, MTLLoadActionClear, {1, 1, 1, 1}))->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();
    uint8_t level1[16] = {}, level0[64] = {};
    parent->getBytes(level1, 8, 0, MTLRegionMake2D(0, 0, 2, 2), 1, 2);
    parent->getBytes(level0, 16, 0, MTLRegionMake2D(0, 0, 4, 4), 0, 2);
    EXPECT_EQ(255, level1[0]);
    // Slice 2 still has its upload of 30 in level 0, so the pass did not reach the level above the
    // view.
    EXPECT_EQ(30, level0[0]);
    // Slice 1 has the same level but lies outside the view, so it must still be 0.
    parent->getBytes(level1, 8, 0, MTLRegionMake2D(0, 0, 2, 2), 1, 1);
    EXPECT_EQ(0, level1[0]);

    // Refused: another texel size, ranges past the storage, a cube of
    // non-cube storage.
    EXPECT_EQ(nullptr, parent->newTextureViewWithPixelFormat(MTLPixelFormatRG8Unorm));
    // Three levels are asked for where the parent has two; the slice range by itself would fit.
    EXPECT_EQ(nullptr, parent->newTextureViewWithPixelFormat(MTLPixelFormatRGBA8Unorm, MTLTextureType2DArray,
                           NSRange{0, 3}, NSRange{0, 3}));
    EXPECT_EQ(nullptr, parent->newTextureViewWithPixelFormat(MTLPixelFormatRGBA8Unorm, MTLTextureTypeCube,
                           NSRange{0, 1}, NSRange{0, 3}));
    // With the selector removed (the no-view path) there are no views.
    parent->getClass()->removeSelector("newTextureViewWithPixelFormat:textureType:levels:slices:");
    EXPECT_EQ(nullptr, parent->newTextureViewWithPixelFormat(MTLPixelFormatRGBA8Unorm, MTLTextureType2D,
                           NSRange{0, 1}, NSRange{0, 1}));
    // ... but the whole texture in another format, which such a runtime has.
    MTLTexture* whole = parent->newTextureViewWithPixelFormat(MTLPixelFormatRGBA8Unorm_sRGB);
    ASSERT_NE(nullptr, whole);
    EXPECT_EQ(3u, whole->arrayLength());
    EXPECT_EQ(2u, whole->mipmapLevelCount());
    whole->release();
    // Removal applies to the class and not just to this texture, so it is undone before other
    // tests ask for views.
    parent->getClass()->resetSelectors();
    sliceView->release();
    parent->release();
}
} // namespace metaltest

namespace metaltest
{
// Regions, offsets and counts from outside are checked before they reach
// the driver: what does not fit is refused and nothing is written.
TEST_F(Textures, OutOfBoundsRegionsAndRangesAreRefusedAndWriteNothing)
{
    MTLTexture* texture = NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4);
    // The source holds 256 bytes, more than any case would read, and 0x77 would stand out in the
    // zeroed texture.
    std::vector<uint8_t> bytes(4 * 4 * 4 * 4, 0x77);
    // The last case tests overflow: UINT64_MAX - 1 plus a width of 4 wraps to 2, which a plain
    // check of origin plus size against the width would let through.
    struct Case
    {
        MTLRegion region;
        uint64_t level, slice, bytesPerRow;
    } cases[] = {
        {MTLRegionMake2D(2, 0, 3, 1), 0, 0, 16},  // past the right edge
        {MTLRegionMake2D(0, 4, 1, 1), 0, 0, 16},  // below the last row
        {MTLRegionMake2D(0, 0, 1, 1), 1, 0, 16},  // no level 1
        {MTLRegionMake2D(0, 0, 1, 1), 0, 1, 16},  // no slice 1
        {MTLRegionMake2D(0, 0, 4, 1), 0, 0, 8},   // rows shorter than the region
        {MTLRegionMake2D(UINT64_MAX - 1, 0, 4, 1), 0, 0, 16},
    };
    for (const Case& c : cases)
        texture->replaceRegion(c.region, c.level, c.slice, bytes.data(), c.bytesPerRow, 0);
    std::vector<uint8_t> back(64, 0xEE);
    texture->getBytes(back.data(), 16, MTLRegionMake2D(0, 0, 4, 4), 0);
    // The bytes are 0 and not 0xEE, so this valid read did happen, and not 0x77, so none of the
    // uploads did.
    for (uint8_t v : back)
        ASSERT_EQ(0, v);
    std::vector<uint8_t> untouched(64, 0xEE);
    // The same bad regions are used for reading, where a refusal must leave the caller's memory as
    // it was.
    for (const Case& c : cases)
        texture->getBytes(untouched.data(), c.bytesPerRow, 0, c.region, c.level, c.slice);
    for (uint8_t v : untouched)
        ASSERT_EQ(0xEE, v);

    MTLBuffer* small = device->newBufferWithLength(16, 0);
    MTLCommandBuffer* cb = queue->commandBuffer();
    MTLBlitCommandEncoder* blit = cb->blitCommandEncoder();
    // Source columns 3 and 4 are asked for, but the texture ends at column 3.
    blit->copyFromTexture(texture, 0, 0, MTLOrigin{3, 0, 0}, MTLSize{2, 1, 1}, texture, 0, 0, MTLOrigin{0, 0, 0});
    blit->copyFromBuffer(small, 0, 16, 0, MTLSize{4, 4, 1}, texture, 0, 0, MTLOrigin{0, 0, 0}); // needs 64 bytes
    // Twelve bytes in plus 8 makes 20, past the end of the 16-byte buffer.
    blit->copyFromBuffer(small, 12, small, 0, 8);
    // The end of this range wraps: UINT64_MAX - 3 plus 8 comes to 4, which looks as if it fits. A
    // fill that ran would leave bytes of 1.
    blit->fillBuffer(small, UINT64_MAX - 3, 8, 1);
    blit->endEncoding();
    // A pass on a level the texture lacks is not opened.
    MTLRenderPassDescriptor* pass = ColorPass(texture, MTLLoadActionClear);
    pass->colorAttachments()->objectAtIndexedSubscript(0)->setLevel(3);
    // The refusal affects only this pass; the command buffer with the blits is still committed
    // below.
    EXPECT_EQ(nullptr, cb->renderCommandEncoderWithDescriptor(pass));
    cb->commit();
    cb->waitUntilCompleted();
    texture->getBytes(back.data(), 16, MTLRegionMake2D(0, 0, 4, 4), 0);
    for (uint8_t v : back)
        ASSERT_EQ(0, v);
    // Zeros show that neither the buffer copy nor the fill wrote anything.
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(0, static_cast<uint8_t*>(small->contents())[i]);
    small->release();
    texture->release();
}
} // namespace metaltest

namespace metaltest
{
// Block formats the driver cannot sample (PVRTC everywhere, ETC2 and ASTC on
// lavapipe) still hold their bytes: every level and block-aligned region is
// written and read back as given, and blit copies move whole blocks.
TEST_F(Textures, BlocksTheDriverCannotSampleKeepTheirBytes)
{
    const MTLPixelFormat formats[] = {MTLPixelFormatPVRTC_RGBA_4BPP, MTLPixelFormatPVRTC_RGB_2BPP,
                                      MTLPixelFormatETC2_RGB8, MTLPixelFormatASTC_4x4_LDR};
    for (MTLPixelFormat format : formats)
    {
        SCOPED_TRACE(int(format));
        EXPECT_FALSE(PixelFormatIsSampleable(device, format));
        // Sizes come from the format, because blocks here are 4 x 4 or 8 x 4 texels and the
        // arithmetic below has to hold for both.
        const uint32_t bw = PixelFormatBlockWidth(format), bh = PixelFormatBlockHeight(format);
        const uint32_t blockBytes = PixelFormatBytesPerBlock(format);
        // Source and destination are made alike, 32 x 32 with four levels of 32, 16, 8 and 4
        // texels, so a level of one can be compared with the same level of the other.
        auto make = [&] {
            MTLTextureDescriptor* d = MTLTextureDescriptor::New();
            d->setPixelFormat(format);
            d->setWidth(32);
            d->setHeight(32);
            d->setMipmapLevelCount(4);
            MTLTexture* t = device->newTextureWithDescriptor(d);
            d->release();
            return t;
        };
        MTLTexture* source = make();
        MTLTexture* destination = make();
        ASSERT_NE(nullptr, source);
        ASSERT_NE(nullptr, destination);
        // Even a view in the texture's own format is refused for these block formats.
        EXPECT_EQ(nullptr, source->newTextureViewWithPixelFormat(format));

        std::vector<std::vector<uint8_t>> levels;
        for (uint32_t level = 0; level < 4; ++level)
        {
            const uint32_t size = 32 >> level;
            // Partial blocks count as whole ones: level 3 is 4 texels wide, and with blocks 8 wide
            // (4 + 7) / 8 still gives 1.
            const uint32_t wide = (size + bw - 1) / bw, high = (size + bh - 1) / bh;
            std::vector<uint8_t> bytes(wide * high * blockBytes);
            // The pattern starts at 1, 32, 63 and 94 for the four levels, so bytes taken from the
            // wrong level do not match.
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = uint8_t(i * 7 + level * 31 + 1);
            source->replaceRegion(MTLRegionMake2D(0, 0, size, size), level, 0, bytes.data(), wide * blockBytes, 0);
            std::vector<uint8_t> back(bytes.size(), 0);
            source->getBytes(back.data(), wide * blockBytes, 0, MTLRegionMake2D(0, 0, size, size), level, 0);
            EXPECT_EQ(bytes, back) << "level " << level;
            // Kept as the expected values for the blits further down.
            levels.push_back(bytes);
        }

        // The second row and column of blocks of level 1 onto the origin of
        // level 1, then the whole of level 3 (smaller than one block high
        // for the 8 x 4 blocks).
        MTLCommandBuffer* cb = queue->commandBuffer();
        MTLBlitCommandEncoder* blit = cb->blitCommandEncoder();
        blit->copyFromTexture(source, 0, 1, MTLOrigin{bw, bh, 0}, MTLSize{bw, bh, 1}, destination, 0, 1,
                              MTLOrigin{0, 0, 0});
        // With blocks 8 wide this size reaches past the 4 texels of the level; a copy of one whole
        // block must be accepted all the same.
        blit->copyFromTexture(source, 0, 3, MTLOrigin{0, 0, 0}, MTLSize{bw, bh, 1}, destination, 0, 3,
                              MTLOrigin{0, 0, 0});
        EndAndRun(blit, cb);
        const uint32_t wide1 = 16 / bw;
        std::vector<uint8_t> block(blockBytes, 0);
        destination->getBytes(block.data(), blockBytes, 0, MTLRegionMake2D(0, 0, bw, bh), 1, 0);
        // Byte position of the block in row 1, column 1 of level 1. Blocks 4 wide make four to a
        // row, so it is block 5; blocks 8 wide make two, so it is block 3.
        const size_t at = (size_t(1) * wide1 + 1) * blockBytes;
        EXPECT_EQ(std::vector<uint8_t>(levels[1].begin() + long(at), levels[1].begin() + long(at + blockBytes)), block);
        std::vector<uint8_t> smallest(levels[3].size(), 0);
        destination->getBytes(smallest.data(), uint64_t((4 + bw - 1) / bw) * blockBytes, 0, MTLRegionMake2D(0, 0, 4, 4),
                              3, 0);
        EXPECT_EQ(levels[3], smallest);
        if (format == MTLPixelFormatPVRTC_RGBA_4BPP || format == MTLPixelFormatPVRTC_RGB_2BPP)
        {
            // A PVRTC copy of a small level may name PVRTC's smallest level
            // size (16 x 16 for both): clipped to the level.
            std::vector<uint8_t> zeros(levels[3].size(), 0);
            const uint64_t row3 = uint64_t((4 + bw - 1) / bw) * blockBytes;
            // Level 3 already holds the right bytes from the first blit. It is zeroed and checked,
            // so that the match below can only come from the second copy.
            destination->replaceRegion(MTLRegionMake2D(0, 0, 4, 4), 3, 0, zeros.data(), row3, 0);
            destination->getBytes(smallest.data(), row3, 0, MTLRegionMake2D(0, 0, 4, 4), 3, 0);
            ASSERT_EQ(zeros, smallest);
            // The first command buffer has been committed and takes no more work, so the second
            // copy needs a new one.
            cb = queue->commandBuffer();
            blit = cb->blitCommandEncoder();
            // Asks for 16 x 16 texels of a 4 x 4 level; the copy must be cut down to the level and
            // not refused.
            blit->copyFromTexture(source, 0, 3, MTLOrigin{0, 0, 0}, MTLSize{16, 16, 1}, destination, 0, 3,
                                  MTLOrigin{0, 0, 0});
            EndAndRun(blit, cb);
            destination->getBytes(smallest.data(), row3, 0, MTLRegionMake2D(0, 0, 4, 4), 3, 0);
            EXPECT_EQ(levels[3], smallest);
        }
        source->release();
        destination->release();
    }
}
} // namespace metaltest
