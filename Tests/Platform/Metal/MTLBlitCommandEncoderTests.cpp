/*
 * Runs blit encoder commands on small textures and buffers and compares the bytes they leave with
 * expected values. Mipmaps are checked against averages that numpy works out from the same texels,
 * and copies and fills against values placed at known offsets. Each test records its commands in
 * one encoder, runs them through EndAndRun and only then reads back.
 */
#include "Tests/Platform/Metal/MetalTestKit.h"

namespace metaltest
{
using Blits = MetalFixture;

TEST_F(Blits, MipmapsAreBoxAveragesOfTheLevelAbove)
{
    MTLTextureDescriptor* d = MTLTextureDescriptor::New();
    d->setPixelFormat(MTLPixelFormatRGBA8Unorm);
    d->setWidth(4);
    d->setHeight(4);
    d->setMipmapLevelCount(3);
    d->setUsage(MTLTextureUsage(MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget));
    MTLTexture* texture = device->newTextureWithDescriptor(d);
    d->release();
    ASSERT_NE(nullptr, texture);
    uint8_t texels[64];
    for (int i = 0; i < 64; ++i)
        texels[i] = uint8_t((i * 53) % 256 & ~3); // multiples of 4: exact averages
    texture->replaceRegion(MTLRegionMake2D(0, 0, 4, 4), 0, texels, 16);
    MTLCommandBuffer* cb = queue->commandBuffer();
    MTLBlitCommandEncoder* blit = cb->blitCommandEncoder();
    blit->generateMipmapsForTexture(texture);
    EndAndRun(blit, cb);
    uint8_t level1[16], level2[4];
    texture->getBytes(level1, 8, MTLRegionMake2D(0, 0, 2, 2), 1);
    texture->getBytes(level2, 4, MTLRegionMake2D(0, 0, 1, 1), 2);

    // The reshape splits rows and columns into block number and place within the block, so the
    // mean over axes 1 and 3 leaves one average for each 2 x 2 block. The second mean reduces
    // those four to the single texel of level 2.
    std::string script = "import numpy as np\nt = np.array([";
    for (uint8_t v : texels)
        script += std::to_string(v) + ",";
    script += "], float).reshape(4, 4, 4)\n"
              "a = t.reshape(2, 2, 2, 2, 4).mean((1, 3))\nb = a.mean((0, 1))\n"
              "print(' '.join(str(int(round(x))) for x in list(a.ravel()) + list(b.ravel())))\n";
    std::istringstream in(Numpy(script));
    for (uint8_t v : level1)
    {
        int expected;
        in >> expected;
        EXPECT_NEAR(expected, v, 1);
    }
    // Level 1 values are whole, but the mean of four of them can end in a quarter or a half.
    // Python rounds halves to even and the blit may not, hence the tolerance of one step.
    for (uint8_t v : level2)
    {
        int expected;
        in >> expected;
        EXPECT_NEAR(expected, v, 1);
    }
    texture->release();
}

TEST_F(Blits, RegionsCopyBetweenTexturesAndBuffersInOrder)
{
    MTLTexture* source = NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4);
    MTLTexture* destination = NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4);
    // All four bytes of texel i equal i, so texel 5 is 0x05050505: each texel is distinct and
    // reads the same in either byte order.
    uint32_t texels[16];
    for (uint32_t i = 0; i < 16; ++i)
        texels[i] = 0x01010101u * i;
    source->replaceRegion(MTLRegionMake2D(0, 0, 4, 4), 0, texels, 16);
    MTLBuffer* bytes = device->newBufferWithLength(64, 0);
    MTLBuffer* copy = device->newBufferWithLength(64, 0);
    const uint32_t marker = 0xCAFEF00Du;
    memcpy(bytes->contents(), &marker, 4);

    MTLCommandBuffer* cb = queue->commandBuffer();
    MTLBlitCommandEncoder* blit = cb->blitCommandEncoder();
    // The 2 x 2 block at (1, 1) to (2, 0).
    blit->copyFromTexture(source, 0, 0, MTLOrigin{1, 1, 0}, MTLSize{2, 2, 1}, destination, 0, 0, MTLOrigin{2, 0, 0});
    // Bytes 4 to 11 are words 1 and 2. The marker copied next fills word 3, and word 0 is left as
    // allocated, which the test expects to be zero.
    blit->fillBuffer(copy, 4, 8, 0x5A);
    blit->copyFromBuffer(bytes, 0, copy, 12, 4);
    // The marker lands on texel (0, 3) of the destination.
    blit->copyFromBuffer(bytes, 0, 4, 4, MTLSize{1, 1, 1}, destination, 0, 0, MTLOrigin{0, 3, 0});
    EndAndRun(blit, cb);

    uint32_t result[16];
    destination->getBytes(result, 16, MTLRegionMake2D(0, 0, 4, 4), 0);
    // Indices are row * 4 + column, so source texel (1, 1), index 5, must turn up at index 2 of
    // the destination.
    EXPECT_EQ(texels[1 * 4 + 1], result[0 * 4 + 2]);
    EXPECT_EQ(texels[1 * 4 + 2], result[0 * 4 + 3]);
    EXPECT_EQ(texels[2 * 4 + 1], result[1 * 4 + 2]);
    EXPECT_EQ(texels[2 * 4 + 2], result[1 * 4 + 3]);
    EXPECT_EQ(0u, result[0]);
    EXPECT_EQ(marker, result[3 * 4 + 0]);
    const uint32_t* words = static_cast<const uint32_t*>(copy->contents());
    EXPECT_EQ(0u, words[0]);
    EXPECT_EQ(0x5A5A5A5Au, words[1]);
    EXPECT_EQ(0x5A5A5A5Au, words[2]);
    EXPECT_EQ(marker, words[3]);
    source->release();
    destination->release();
    bytes->release();
    copy->release();
}
} // namespace metaltest
