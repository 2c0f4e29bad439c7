/*
 * Tests how Texture2D moves pixels between its CPU copy, callers' buffers and a recording device.
 * Gradient textures carry their coordinates in the colours, red for x and green for y, so that a
 * single pixel shows whether the right place was read. Compressed textures are filled with one
 * known block instead. Refused calls are checked by their log message and often by data that must
 * stay untouched. Most tests make their textures with the helpers and destroy them at the end,
 * since the fixture is not told about them.
 */
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"

#include "Tests/Runtime/Graphics/Textures/TextureTestSupport.h"
#include "Tests/Support/GuardedBuffer.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace texturetests;

namespace
{
// The alias gives these tests their own suite name while they run on the shared fixture unchanged.
typedef TextureDeviceTest Texture2DPixelsTest;

// A differential ETC block of one colour: every channel 16 (expanded to
// 132), no deltas, table 0, all pixel indices 0 (+2): each pixel is 134.
const uint8_t kSolidETCBlock[8] = {0x80, 0x80, 0x80, 0x02, 0, 0, 0, 0};
const uint8_t kSolidETCValue = 134;

// Writes the solid block straight into the texture's storage, as many whole blocks as fit. A
// remainder below 8 bytes is left alone: 18 bytes take two blocks and keep 2 bytes as they were.
// The caller destroys the texture.
Texture2D* NewCompressedTexture(int width, int height, TextureFormat format)
{
    Texture2D* texture = NewTexture2D();
    EXPECT_TRUE(texture->InitTexture(width, height, format, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D));
    SharedTextureData* data = const_cast<SharedTextureData*>(texture->GetTextureData());
    for (size_t at = 0; at + 8 <= data->GetDataSize(); at += 8)
        std::memcpy(data->GetData() + at, kSolidETCBlock, 8);
    return texture;
}
} // namespace

TEST_F(Texture2DPixelsTest, CompressedLevelsReadWholeBlocksIntoBuffersOfTheBlockSize)
{
    // 2 x 2 ETC: a level of one block needs room for its 4 x 4 pixels.
    Texture2D* etc = NewCompressedTexture(2, 2, kTexFormatETC_RGB4);
    // Filled with a recognisable colour, so that the red value of 1 checked below proves the
    // refused read wrote nothing.
    std::vector<ColorRGBA32> pixels(16, ColorRGBA32(1, 2, 3, 4));
    {
        LogCapture log;
        EXPECT_FALSE(etc->GetPixels32(0, pixels.data(), 15));
        EXPECT_TRUE(log.Contains("GetPixels32 failed: insufficent pixel buffer size (15), must be at least 4 x 4"));
        EXPECT_EQ(pixels[0].r, 1);
    }
    ASSERT_TRUE(etc->GetPixels32(0, pixels.data(), 16));
    for (const ColorRGBA32& pixel : pixels)
    {
        EXPECT_EQ(pixel.r, kSolidETCValue);
        EXPECT_EQ(pixel.a, 255);
    }

    // 6 x 6 ETC2: decoded through an 8 x 8 image, 36 pixels written and no more.
    Texture2D* etc2 = NewCompressedTexture(6, 6, kTexFormatETC2_RGB);
    const std::vector<ColorRGBA32> zeros(36, ColorRGBA32(0, 0, 0, 0));
    // The buffer holds exactly 36 pixels while the decoded blocks cover 8 x 8, which is 64.
    // Decoding straight into it would run 28 pixels past its end.
    GuardedBuffer guarded(zeros.data(), 36 * sizeof(ColorRGBA32));
    ColorRGBA32* out = reinterpret_cast<ColorRGBA32*>(guarded.data());
    ASSERT_TRUE(etc2->GetPixels32(0, out, 36));
    // Its stored size (18 bytes) holds only the top two blocks; the rest is
    // decoded from zeros, not read from past the storage.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(out[y * 6 + x].r, kSolidETCValue) << x << "," << y;
    // The texture has one level, so level 1 does not exist.
    EXPECT_FALSE(etc2->GetPixels32(1, out, 36));
    DestroyTexture(etc);
    DestroyTexture(etc2);
}

TEST_F(Texture2DPixelsTest, WholeLevelReadsAndWritesCheckTheirCounts)
{
    Texture2D* texture = NewGradientTexture(4, 2, Texture2D::kMipmapMask, 2);
    std::vector<ColorRGBA32> pixels(8);
    ASSERT_TRUE(texture->GetPixels32(0, pixels.data(), 8));
    // Index 5 in rows of 4 is x 1, y 1, hence 1 in both red and green.
    EXPECT_EQ(pixels[5].r, 1);
    EXPECT_EQ(pixels[5].g, 1);
    LogCapture log;
    EXPECT_FALSE(texture->GetPixels32(0, pixels.data(), 7));
    EXPECT_TRUE(log.Contains("GetPixels32 failed: insufficent pixel buffer size (7), must be at least 4 x 2"));
    // Two levels were made, so 2 is the first invalid one, even though the buffer is large enough.
    EXPECT_FALSE(texture->GetPixels32(2, pixels.data(), 8));
    EXPECT_TRUE(log.Contains("Invalid mip level"));

    std::vector<ColorRGBA32> level1(2, ColorRGBA32(9, 8, 7, 6));
    // Level 1 of a 4 x 2 texture is 2 x 1, so exactly 2 pixels are expected. The array holds just
    // those 2, which means the count of 3 must be refused before anything is read.
    texture->SetPixels32(1, level1.data(), 3);
    EXPECT_TRUE(log.Contains("SetPixels32 called with invalid number of pixels in the array"));
    texture->SetPixels32(1, level1.data(), 2);
    ASSERT_TRUE(texture->GetPixels32(1, pixels.data(), 2));
    EXPECT_EQ(pixels[1].r, 9);
    EXPECT_EQ(pixels[1].a, 6);
    DestroyTexture(texture);
}

TEST_F(Texture2DPixelsTest, BlockAndBilinearReadsCheckLevelsAndImages)
{
    Texture2D* empty = NewTexture2D("empty");
    ColorRGBAf block[4];
    // A block of width 0 asks for nothing and succeeds even on a texture without data.
    EXPECT_TRUE(empty->GetPixels(0, 0, 0, 3, 0, block, 0));
    {
        LogCapture log;
        EXPECT_FALSE(empty->GetPixels(0, 0, 1, 1, 0, block, 0));
        EXPECT_FALSE(empty->GetPixels(0, 0, 1, 1, 0, block, 0));
        // Two failing reads leave a single message; the missing data is not reported again on the
        // second call.
        EXPECT_EQ(log.Count("Texture 'empty' has no data"), 1u);
        empty->SetIsReadable(false);
        EXPECT_FALSE(empty->GetPixels(0, 0, 1, 1, 0, block, 0));
        EXPECT_TRUE(log.Contains("Texture 'empty' is not readable, the texture memory can not be accessed from scripts."));
    }

    Texture2D* texture = NewGradientTexture(4, 4, Texture2D::kNoMipmap, 1, 2);
    LogCapture log;
    // Image 1 is read from x 1, y 2. The last entry of the 2 x 2 block is therefore x 2, y 3, and
    // blue is 40 plus the image index, which gives 41.
    ASSERT_TRUE(texture->GetPixels(1, 2, 2, 2, 0, block, 1));
    EXPECT_FLOAT_EQ(block[3].r, 2.0f / 255.0f);
    EXPECT_FLOAT_EQ(block[3].g, 3.0f / 255.0f);
    EXPECT_FLOAT_EQ(block[3].b, 41.0f / 255.0f);
    EXPECT_FALSE(texture->GetPixels(0, 0, 1, 1, 1, block, 0));
    EXPECT_TRUE(log.Contains("Invalid mip level"));
    EXPECT_FALSE(texture->GetPixels(0, 0, 1, 1, 0, block, 2));
    EXPECT_TRUE(log.Contains("GetPixels called on an undefined image (valid values are 0 - 1"));

    // This call returns a colour and no success flag, so an undefined image is answered with
    // opaque white besides the message.
    const ColorRGBAf white = texture->GetPixelBilinear(2, 0.5f, 0.5f);
    EXPECT_EQ(white.r, 1.0f);
    EXPECT_EQ(white.a, 1.0f);
    EXPECT_TRUE(log.Contains("GetPixelBilinear called on an undefined image (valid values are 0 - 1"));

    const ColorRGBAf written[1] = {ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f)};
    texture->SetPixels(3, 3, 1, 1, 1, written, 0, 1);
    ASSERT_TRUE(texture->GetPixels(3, 3, 1, 1, 0, block, 1));
    EXPECT_EQ(block[0].r, 1.0f);
    // The same position in image 0 must keep its gradient value of 3, which shows that the write
    // reached image 1 alone.
    ASSERT_TRUE(texture->GetPixels(3, 3, 1, 1, 0, block, 0));
    EXPECT_FLOAT_EQ(block[0].r, 3.0f / 255.0f);
    texture->SetPixels(0, 0, 1, 1, 1, written, 0, 5);
    EXPECT_TRUE(log.Contains("SetPixels called on an undefined image (valid values are 0 - 1"));
    DestroyTexture(empty);
    DestroyTexture(texture);
}

TEST_F(Texture2DPixelsTest, ReadPixelsClipsTheRectangleAndChecksItsTarget)
{
    Texture2D* texture = NewGradientTexture(128, 64);
    // The back buffer is read without complaint only inside a frame, and the log is expected to be
    // empty further down.
    Device().BeginFrame();
    LogCapture log;
    // Ten columns lie left of the source, so x becomes 0 and the width 90. The destination is not
    // shifted along and stays at 5.
    texture->ReadPixels(0, -10, 0, 100, 20, 5, 3, false, false);
    ASSERT_EQ(Device().readbacks.size(), 1u);
    const RecordedReadback& read = Device().readbacks[0];
    EXPECT_EQ(read.x, 0);
    EXPECT_EQ(read.y, 0);
    EXPECT_EQ(read.width, 90);
    EXPECT_EQ(read.height, 20);
    EXPECT_EQ(read.destX, 5);
    EXPECT_EQ(read.destY, 3);
    std::vector<ColorRGBA32> pixels(128 * 64);
    ASSERT_TRUE(texture->GetPixels32(0, pixels.data(), int(pixels.size())));
    // The readback writes 7 into blue. Ninety pixels from column 5 end at column 94, so column 95
    // still has the gradient's 40.
    EXPECT_EQ(pixels[3 * 128 + 5].b, 7);
    EXPECT_EQ(pixels[3 * 128 + 94].b, 7);
    EXPECT_EQ(pixels[3 * 128 + 95].b, 40);

    // The width is cut at the texture's edge; flipping turns the rows written.
    texture->ReadPixels(0, 0, 0, 100, 4, 100, 60, true, false);
    ASSERT_EQ(Device().readbacks.size(), 2u);
    EXPECT_EQ(Device().readbacks[1].width, 28);
    EXPECT_EQ(Device().readbacks[1].height, 4);
    ASSERT_TRUE(texture->GetPixels32(0, pixels.data(), int(pixels.size())));
    EXPECT_EQ(pixels[60 * 128 + 100].g, 3);
    EXPECT_EQ(pixels[63 * 128 + 100].g, 0);
    EXPECT_EQ(log.Text(), "");

    // Column 128 is one past the last column, so no part of the rectangle fits, and this is an
    // error rather than a clip.
    texture->ReadPixels(0, 0, 0, 10, 10, 128, 0, false, false);
    EXPECT_TRUE(log.Contains("Trying to read pixels out of bounds"));
    texture->ReadPixels(0, 0, 0, -1, 10, 0, 0, false, false);
    EXPECT_TRUE(log.Contains("Negative read pixels rectangle width|height"));
    texture->ReadPixels(1, 0, 0, 10, 10, 0, 0, false, false);
    EXPECT_TRUE(log.Contains("ReadPixels called on undefined image 1 (valid values are 0 - 0"));
    // None of the three refused calls may reach the device, so the count is still that of the two
    // valid reads.
    EXPECT_EQ(Device().readbacks.size(), 2u);
    Device().EndFrame();

    // Outside a frame the back buffer is read all the same, after the error.
    LogCapture outside;
    texture->ReadPixels(0, 0, 0, 4, 4, 0, 0, false, false);
    EXPECT_TRUE(outside.Contains(
        "ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame."));
    EXPECT_EQ(Device().readbacks.size(), 3u);

    Texture2D* alpha = NewTexture2D();
    ASSERT_TRUE(alpha->InitTexture(8, 8, kTexFormatRGB565, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D));
    alpha->ReadPixels(0, 0, 0, 4, 4, 0, 0, false, false);
    EXPECT_TRUE(outside.Contains("Unsupported texture format for ReadPixels - needs to be RGBA32, ARGB32, RGB24, "
                                 "RGBAFloat or RGBAHalf"));
    DestroyTexture(texture);
    DestroyTexture(alpha);
}

TEST_F(Texture2DPixelsTest, ApplyingAsNoLongerReadableDropsTheCPUCopyForGood)
{
    Texture2D* texture = NewGradientTexture(16, 16, Texture2D::kMipmapMask, -1);
    texture->Apply(true, true);
    ASSERT_EQ(Device().uploads.size(), 1u);
    EXPECT_EQ(Device().uploads[0].flags, 1u);
    EXPECT_FALSE(texture->GetIsReadable());
    EXPECT_FALSE(texture->HasStorage());
    EXPECT_TRUE(texture->IsUnreloadable());
    EXPECT_FALSE(texture->CanReuploadDataToGfxDevice());
    // The CPU copy is gone, so there is nothing to send and the upload count stays at 1.
    texture->UploadToGfxDevice();
    EXPECT_EQ(Device().uploads.size(), 1u);
    // Without the CPU copy the device holds the last copy of the pixels. A plain unload must
    // therefore keep it, and only the call with true deletes it.
    texture->UnloadFromGfxDevice(false);
    EXPECT_TRUE(Device().deleted.empty());
    texture->UnloadFromGfxDevice(true);
    EXPECT_EQ(Device().deleted.size(), 1u);
    DestroyTexture(texture);
}

TEST_F(Texture2DPixelsTest, ApplyRebuildsMipsOnlyWhenAskedAndNeverPastTheStorage)
{
    // Two of five levels: the mip builder's full chain must not land past them.
    Texture2D* texture = NewGradientTexture(16, 16, Texture2D::kMipmapMask, 2);
    const SharedTextureData* data = texture->GetTextureData();
    // Level 0 takes 1024 bytes, level 1 takes 256, and 4 extra bytes follow. The remaining levels
    // of a full chain need 64, 16 and 4 bytes, which do not fit.
    ASSERT_EQ(data->GetDataSize(), (16u * 16u + 8u * 8u) * 4u + 4u);
    texture->Apply(false, false);
    // The first byte of level 1 still has its fill value in the upload, so Apply without the mip
    // request sent the level as it was.
    EXPECT_EQ(Device().uploads.back().bytes[16 * 16 * 4], 0xCD);
    texture->Apply(true, false);
    data = texture->GetTextureData();
    // Red in level 0 equals x, so pixel x of level 1 averages 2x and 2x + 1. The tolerance of 0.6
    // accepts that half rounded either way.
    const uint8_t* level1 = data->GetData() + 16 * 16 * 4;
    for (int x = 0; x < 8; ++x)
        EXPECT_NEAR(level1[x * 4], 2 * x + 0.5, 0.6) << x;
    // The bytes behind level 1 must keep their fill value; a third level written in place would
    // have overwritten them.
    for (size_t i = data->GetDataSize() - 4; i < data->GetDataSize(); ++i)
        EXPECT_EQ(data->GetData()[i], 0xCD);
    EXPECT_EQ(Device().uploads.back().bytes[16 * 16 * 4 + 4], level1[4]);
    DestroyTexture(texture);
}

TEST_F(Texture2DPixelsTest, RawLoadsNeedOneWholeImage)
{
    Texture2D* texture = NewGradientTexture(4, 4);
    std::vector<uint8_t> bytes(4 * 4 * 4, 0x5A);
    EXPECT_FALSE(texture->LoadRawTextureData(bytes.data(), bytes.size() - 1));
    // The load was one byte short. Byte 4 is the red of the second pixel, and its gradient value
    // of 1 shows that no part was copied.
    EXPECT_EQ(texture->GetTextureData()->GetData()[4], 1);
    EXPECT_TRUE(texture->LoadRawTextureData(bytes.data(), bytes.size()));
    EXPECT_EQ(std::memcmp(texture->GetTextureData()->GetData(), bytes.data(), bytes.size()), 0);
    // Loading raw data changes the CPU copy and leaves the upload to a later call.
    EXPECT_TRUE(Device().uploads.empty());
    Texture2D* empty = NewTexture2D();
    EXPECT_FALSE(empty->LoadRawTextureData(bytes.data(), bytes.size()));
    DestroyTexture(texture);
    DestroyTexture(empty);
}

TEST_F(Texture2DPixelsTest, ExtractionScalesPadsAndDecodes)
{
    Texture2D* texture = NewGradientTexture(4, 4);
    Image padded(6, 5, kTexFormatRGBA32);
    // The target is larger than the 4 x 4 source. Its last pixel, x 5 and y 4, must hold 3 and 3,
    // the values of the source's last column and row.
    ASSERT_TRUE(texture->ExtractImageImpl(&padded, ImageReference::BLIT_COPY, false, 0));
    EXPECT_EQ(padded.GetRowPtr(4)[5 * 4 + 0], 3);
    EXPECT_EQ(padded.GetRowPtr(4)[5 * 4 + 1], 3);

    Texture2D* etc = NewCompressedTexture(8, 8, kTexFormatETC_RGB4);
    Image decoded(8, 8, kTexFormatRGBA32);
    ASSERT_TRUE(etc->ExtractImageImpl(&decoded, ImageReference::BLIT_COPY, true, 0));
    // The last pixel lies in the last of the four blocks, so the decoder has to get through the
    // whole level to set it.
    EXPECT_EQ(decoded.GetRowPtr(7)[7 * 4], kSolidETCValue);

    Texture2D* empty = NewTexture2D();
    LogCapture log;
    EXPECT_FALSE(empty->ExtractImageImpl(&decoded, ImageReference::BLIT_COPY, true, 0));
    EXPECT_TRUE(log.Contains("Texture is not accessible."));
    DestroyTexture(texture);
    DestroyTexture(etc);
    DestroyTexture(empty);
}
