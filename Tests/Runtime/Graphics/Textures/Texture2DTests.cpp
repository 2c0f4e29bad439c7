/*
 * Drives 2D textures through creation, upload, pixel access and teardown, and compares the results
 * with what a recording test device received. A typical test sets the device capabilities, creates
 * a texture, calls AwakeFromLoad or UploadTexture and then reads Device().uploads. Capabilities
 * have to be set before the call that depends on them, because both InitTexture and the upload
 * consult them. The device's records pile up across textures, so tests that count uploads either
 * start from an empty record or clear it first. Expected log messages are caught by a LogCapture
 * that must exist before the call that logs.
 */
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureDecompression.h"

#include "Tests/Runtime/Graphics/Textures/TextureTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/CrnWriter/CrnWriter.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace texturetests;

namespace
{
// TEST_F takes the fixture's name as the suite name, so the alias makes these tests run as
// Texture2DTest while using the shared fixture unchanged.
typedef TextureDeviceTest Texture2DTest;

// Returns the first record with this id, or null when nothing was uploaded under it. The pointer
// leads into the vector, so it is valid only until another upload is recorded or the records are
// cleared.
const RecordedUpload* UploadOf(const std::vector<RecordedUpload>& uploads, TextureID id)
{
    for (const RecordedUpload& upload : uploads)
        if (upload.id == id.m_ID)
            return &upload;
    return nullptr;
}

// Assumes four bytes per pixel and rows without padding, and does not check the range. With width
// 8, pixel (5, 3) starts at byte (3 * 8 + 5) * 4 = 116.
const uint8_t* PixelOf(const std::vector<uint8_t>& bytes, int width, int x, int y)
{
    return bytes.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
}
} // namespace

// Refusals come in two kinds: bad sizes and formats log a message, while a byte count that is too
// large or a negative image count fails silently. Four RGBA32 images of 16384 x 16384 need 2^28 *
// 4 * 4 = 2^32 bytes, and one ARGBFloat image at 16 bytes a pixel needs the same, one more than 32
// bits can hold. The last case shows that 16384 itself is still allowed.
TEST_F(Texture2DTest, InitialisationRefusesBadSizesAndFormats)
{
    // One half-float format is switched off and another on, so the two cases using them differ in
    // device support and do not depend on the fixture's defaults.
    GetGraphicsCaps().supportsTextureFormat[kTexFormatRGBAHalf] = false;
    GetGraphicsCaps().supportsTextureFormat[kTexFormatRHalf] = true;
    struct Case
    {
        int width, height;
        TextureFormat format;
        int imageCount;
        bool succeeds;
        const char* message;
    };
    const Case cases[] = {
        {20000, 10, kTexFormatRGBA32, 1, false, "Texture has out of range width / height"},
        {10, 16385, kTexFormatRGBA32, 1, false, "Texture has out of range width / height"},
        {-1, 10, kTexFormatRGBA32, 1, false, "Texture has out of range width / height"},
        {16, 16, TextureFormat(0), 1, false, "TextureFormat is invalid!"},
        {16, 16, TextureFormat(37), 1, false, "TextureFormat is invalid!"},
        {16, 16, kTexFormatRGBAHalf, 1, false, "TextureFormat 17 is not supported on this platform"},
        {16, 16, kTexFormatRHalf, 1, true, nullptr},
        {16384, 16384, kTexFormatRGBA32, 4, false, nullptr},
        {16384, 16384, kTexFormatARGBFloat, 1, false, nullptr},
        {16, 16, kTexFormatRGBA32, -1, false, nullptr},
        {16384, 16, kTexFormatRGBA32, 1, true, nullptr},
    };
    for (const Case& c : cases)
    {
        Texture2D* texture = NewTexture2D();
        LogCapture log;
        EXPECT_EQ(texture->InitTexture(c.width, c.height, c.format, Texture2D::kNoMipmap, c.imageCount, 1, 0, kTexDim2D),
                  c.succeeds)
            << c.width << "x" << c.height << " format " << int(c.format);
        if (c.message != nullptr)
            EXPECT_TRUE(log.Contains(c.message)) << log.Text();
        else
            EXPECT_EQ(log.Text(), "");
        // A refused InitTexture must leave no storage behind, whichever check refused it.
        EXPECT_EQ(texture->HasStorage(), c.succeeds);
        DestroyTexture(texture);
    }
}

// A request of -1 means the full chain, and one longer than the chain falls back to a single
// level: 256 x 256 has 9 levels, so 9 is granted but 20 gives 1. Without full NPOT support the
// chain is that of the next power of two: 100 x 60 has 7 levels by itself, but 8 when counted as
// 128 x 64.
TEST_F(Texture2DTest, MipCountsFollowTheRequestAndTheChainOfTheAllowedSize)
{
    struct Case
    {
        int width, height;
        Texture2D::EInitFlags flags;
        int requested, mipCount;
        int npotSupport;
    };
    const Case cases[] = {
        {256, 256, Texture2D::kMipmapMask, 20, 1, 2},
        {256, 256, Texture2D::kMipmapMask, 9, 9, 2},
        {256, 256, Texture2D::kMipmapMask, -1, 9, 2},
        {256, 256, Texture2D::kNoMipmap, -1, 1, 2},
        {100, 60, Texture2D::kMipmapMask, -1, 7, 2},
        {100, 60, Texture2D::kMipmapMask, -1, 8, 1},
        {256, 64, Texture2D::kMipmapMask, 0, 1, 2},
    };
    for (const Case& c : cases)
    {
        // Set before InitTexture, which settles the level count from it.
        GetGraphicsCaps().npotTextureSupport = c.npotSupport;
        Texture2D* texture = NewTexture2D();
        ASSERT_TRUE(texture->InitTexture(c.width, c.height, kTexFormatRGBA32, c.flags, 1, c.requested, 0, kTexDim2D));
        EXPECT_EQ(texture->GetMipmapCount(), c.mipCount) << c.width << "x" << c.height << " " << c.requested;
        DestroyTexture(texture);
    }
}

TEST_F(Texture2DTest, NewStorageIsFilledUnlessAskedNotTo)
{
    Texture2D* texture = NewTexture2D();
    ASSERT_TRUE(texture->InitTexture(3, 2, kTexFormatRGB24, Texture2D::kNoMipmap, 2, 1, 0, kTexDim2D));
    // A 3 x 2 RGB24 image takes 18 bytes, with no padding of its 9-byte rows. The fill check below
    // runs over all 39 bytes, so it covers the slack after the second image too.
    const SharedTextureData* data = texture->GetTextureData();
    EXPECT_EQ(data->GetImageSize(), 3u * 2u * 3u);
    // Two images and one pixel of slack.
    ASSERT_EQ(data->GetDataSize(), 2u * 18u + 3u);
    for (size_t i = 0; i < data->GetDataSize(); ++i)
        ASSERT_EQ(data->GetData()[i], 0xCD) << i;
    EXPECT_EQ(texture->GetTexelSize(), Vector2f(1.0f / 3.0f, 0.5f));
    EXPECT_FALSE(texture->IsPowerOfTwo());
    DestroyTexture(texture);
}

TEST_F(Texture2DTest, UploadSharesTheStorageAndReadableTexturesKeepIt)
{
    Texture2D* texture = NewGradientTexture(8, 4);
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    ASSERT_EQ(Device().uploads.size(), 1u);
    // The reference points into the record vector and may dangle once another upload is added.
    // That is why the checks on it come before the second texture uploads, which is then read
    // through back().
    const RecordedUpload& upload = Device().uploads[0];
    EXPECT_EQ(upload.id, texture->GetTextureID().m_ID);
    EXPECT_EQ(upload.width, 8);
    EXPECT_EQ(upload.height, 4);
    EXPECT_EQ(upload.mipCount, 1);
    EXPECT_EQ(upload.format, GetGraphicsFormat(kTexFormatRGBA32, kTexColorSpaceLinear));
    // Compare with the unreadable texture below, which uploads with 1: bit 1 is set only for the
    // one that keeps its storage.
    EXPECT_EQ(upload.flags, 3u);
    ASSERT_EQ(upload.bytes.size(), 8u * 4u * 4u);
    EXPECT_EQ(PixelOf(upload.bytes, 8, 5, 3)[0], 5);
    EXPECT_EQ(PixelOf(upload.bytes, 8, 5, 3)[1], 3);
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_FALSE(texture->IsUnscaledUploaded());
    EXPECT_EQ(texture->GetUnscaledTextureID(), texture->GetTextureID());
    // Only the texture's own reference is left after the upload, so a later writer need not copy
    // the storage.
    EXPECT_EQ(texture->GetTextureData()->GetRefCount(), 1);
    ASSERT_FALSE(Device().names.empty());
    EXPECT_EQ(Device().names.back(), std::to_string(texture->GetTextureID().m_ID) + " tex");

    Texture2D* unreadable = NewGradientTexture(8, 4);
    unreadable->SetIsReadable(false);
    unreadable->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    EXPECT_EQ(Device().uploads.back().flags, 1u);
    EXPECT_FALSE(unreadable->HasStorage());
    EXPECT_FALSE(unreadable->CanReuploadDataToGfxDevice());
    LogCapture log;
    // With the storage gone there is nothing to send again, so a second upload has to end in a
    // message instead of reading freed pixels.
    unreadable->UploadTexture(0);
    EXPECT_TRUE(log.Contains("No texture data available to upload"));
    DestroyTexture(texture);
    DestroyTexture(unreadable);
}

// Full support sends 100 x 60 unchanged under one id. With support 0 the device gets two 128 x 64
// textures under different ids, one stretched and one padded, and GetNpotTexelSize still reports
// 1/100 x 1/60 while GetTexelSize follows the enlarged size.
TEST_F(Texture2DTest, NPOTUploadsAsIsWithFullSupportElseScaledPlusPadded)
{
    Texture2D* full = NewGradientTexture(100, 60);
    full->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    ASSERT_EQ(Device().uploads.size(), 1u);
    EXPECT_EQ(Device().uploads[0].width, 100);
    EXPECT_EQ(Device().uploads[0].height, 60);
    EXPECT_FALSE(full->IsUnscaledUploaded());
    EXPECT_EQ(full->GetNpotTexelSize(), Vector2f(1.0f / 100, 1.0f / 60));
    DestroyTexture(full);
    // Drops the first texture's upload, so that the two records expected below belong to the
    // second texture alone.
    Device().ClearTextureRecords();

    GetGraphicsCaps().npotTextureSupport = 0;
    Texture2D* none = NewGradientTexture(100, 60);
    none->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    EXPECT_EQ(none->GetGPUWidth(), 128);
    EXPECT_EQ(none->GetGPUHeight(), 64);
    ASSERT_EQ(Device().uploads.size(), 2u);
    const RecordedUpload* scaled = UploadOf(Device().uploads, none->GetTextureID());
    const RecordedUpload* padded = UploadOf(Device().uploads, none->GetUnscaledTextureID());
    ASSERT_NE(scaled, nullptr);
    ASSERT_NE(padded, nullptr);
    // Different ids must lead to different records; if both ids were the same, the lookups would
    // return one record twice and the pixel checks below would contradict each other.
    ASSERT_NE(scaled, padded);
    EXPECT_TRUE(none->IsUnscaledUploaded());
    EXPECT_EQ(none->GetNpotTexelSize(), Vector2f(1.0f / 100, 1.0f / 60));
    EXPECT_EQ(none->GetTexelSize(), Vector2f(1.0f / 128, 1.0f / 64));
    for (const RecordedUpload* upload : {scaled, padded})
    {
        EXPECT_EQ(upload->width, 128);
        EXPECT_EQ(upload->height, 64);
        ASSERT_EQ(upload->bytes.size(), 128u * 64u * 4u);
    }
    // The padded copy: the data at its corner, the last column and row repeated.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
        {
            // The gradient stores x in red and y in green, so a pixel names the source position it
            // came from. At (120, 63) the padded copy must hold (99, 59), the last column and row.
            const uint8_t* pixel = PixelOf(padded->bytes, 128, x, y);
            ASSERT_EQ(pixel[0], std::min(x, 99)) << x << "," << y;
            ASSERT_EQ(pixel[1], std::min(y, 59)) << x << "," << y;
        }
    // The scaled copy stretches the data over the whole texture.
    EXPECT_EQ(PixelOf(scaled->bytes, 128, 0, 0)[0], 0);
    // Filtering may round, hence the tolerance of 1. Column 64 of 128 maps to 64 * 100 / 128 = 50
    // in the source.
    EXPECT_NEAR(PixelOf(scaled->bytes, 128, 127, 63)[0], 99, 1);
    EXPECT_NEAR(PixelOf(scaled->bytes, 128, 127, 63)[1], 59, 1);
    EXPECT_NEAR(PixelOf(scaled->bytes, 128, 64, 32)[0], 50, 1);
    // Both sample with clamp: their sizes are powers of two, the data's is not.
    for (const RecordedSampling& s : Device().sampling)
        EXPECT_EQ(s.params.wrapU, kTexWrapRepeat);
    // ApplySettings handles the unscaled texture last, so back() is its record. That record has
    // clamp, whereas the ones made up to this point carry repeat.
    none->ApplySettings();
    EXPECT_EQ(Device().sampling.back().params.wrapU, kTexWrapClamp);
    EXPECT_EQ(Device().sampling.back().id, none->GetUnscaledTextureID().m_ID);

    // Unloading has to delete both device textures. Afterwards the unscaled id falls back to the
    // main one, as for a texture that never had a second copy.
    none->UnloadFromGfxDevice(false);
    EXPECT_EQ(Device().deleted.size(), 2u);
    EXPECT_FALSE(none->IsUnscaledUploaded());
    EXPECT_EQ(none->GetUnscaledTextureID(), none->GetTextureID());
    DestroyTexture(none);
}

// In this usage mode the padded copy takes the main id and no stretched one is made. Column 120
// tells them apart: padding gives 99, while stretching would give about 120 * 100 / 128 = 94.
TEST_F(Texture2DTest, AlwaysPaddedUsageUploadsOnlyThePaddedCopy)
{
    GetGraphicsCaps().npotTextureSupport = 0;
    Texture2D* texture = NewGradientTexture(100, 60);
    texture->SetUsageMode(kTexUsageAlwaysPadded);
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    ASSERT_EQ(Device().uploads.size(), 1u);
    EXPECT_EQ(Device().uploads[0].id, texture->GetTextureID().m_ID);
    EXPECT_EQ(Device().uploads[0].width, 128);
    EXPECT_EQ(PixelOf(Device().uploads[0].bytes, 128, 120, 63)[0], 99);
    EXPECT_FALSE(texture->IsUnscaledUploaded());
    EXPECT_EQ(texture->GetTexelSize(), Vector2f(1.0f / 128, 1.0f / 64));
    DestroyTexture(texture);
}

// Each skipped level halves the size, and skipping stops at 8. With limit 2, 1024 becomes 256 and
// keeps 11 - 2 = 9 levels; 16 would become 4, so only one level is dropped and 4 of its 5 remain.
// A texture that is already 8 wide loses nothing, even with limit 3.
TEST_F(Texture2DTest, MasterLimitSkipsTopLevelsButNeverBelowEightPixels)
{
    struct Case
    {
        int size, limit;
        int uploadedSize, uploadedMips;
    };
    const Case cases[] = {
        {1024, 2, 256, 9},
        {32, 2, 8, 4},
        {16, 2, 8, 4},
        {8, 3, 8, 4},
        {1024, 0, 1024, 11},
    };
    for (const Case& c : cases)
    {
        // The limit belongs to the Texture class and not to one texture, so it outlives the case
        // that set it. Each case sets its own before uploading, and the last one leaves it at 0.
        Texture::SetMasterTextureLimit(c.limit, false);
        Texture2D* texture = NewTexture2D();
        ASSERT_TRUE(texture->InitTexture(c.size, c.size, kTexFormatRGBA32, Texture2D::kMipmapMask, 1, -1, 0, kTexDim2D));
        const int mips = texture->GetMipmapCount();
        Device().ClearTextureRecords();
        texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        ASSERT_EQ(Device().uploads.size(), 1u);
        const RecordedUpload& upload = Device().uploads[0];
        EXPECT_EQ(upload.width, c.uploadedSize) << c.size << " limit " << c.limit;
        EXPECT_EQ(upload.height, c.uploadedSize);
        EXPECT_EQ(upload.mipCount, c.uploadedMips);
        EXPECT_EQ(mips - upload.mipCount, CalculateMipMapCount3D(c.size, c.size, 1) - c.uploadedMips);
        // What is left to upload: the chain from the new top down.
        EXPECT_EQ(uint64_t(upload.dataSize), CalculateImageMipMapSize(c.uploadedSize, c.uploadedSize, kTexFormatRGBA32));
        DestroyTexture(texture);
    }
}

TEST_F(Texture2DTest, TexturesLargerThanTheDeviceUploadTheDummyPixel)
{
    GetGraphicsCaps().maxTextureSize = 64;
    Texture2D* single = NewGradientTexture(128, 16);
    single->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    ASSERT_EQ(Device().uploads.size(), 1u);
    const RecordedUpload& dummy = Device().uploads[0];
    EXPECT_EQ(dummy.width, 1);
    EXPECT_EQ(dummy.height, 1);
    EXPECT_EQ(dummy.mipCount, 1);
    EXPECT_EQ(dummy.format, GetGraphicsFormat(kTexFormatARGB32, kTexColorSpaceLinear));
    EXPECT_EQ(dummy.bytes, (std::vector<uint8_t>{0xFF, 0x80, 0x80, 0xFF}));

    // With levels to spare the top ones are dropped until the rest fits.
    Texture2D* chain = NewGradientTexture(256, 256, Texture2D::kMipmapMask, -1);
    chain->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    ASSERT_EQ(Device().uploads.size(), 2u);
    EXPECT_EQ(Device().uploads[1].width, 64);
    EXPECT_EQ(Device().uploads[1].mipCount, 7);
    DestroyTexture(single);
    DestroyTexture(chain);
}

TEST_F(Texture2DTest, SkippingWalksAFileOffsetLikeAPointer)
{
    // Skipping one level halves both sides and moves the offset past the level left out: 100 +
    // 1024 * 512 * 4 = 2097252. The count starts at -1 so that an untouched output would fail the
    // check.
    int width = 1024, height = 512, skipped = -1;
    uint64_t offset = 100;
    EXPECT_TRUE(SkipMipLevelsForTextureUpload(2, kTexFormatRGBA32, 11, &offset, &width, &height, &skipped, true));
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(width, 512);
    EXPECT_EQ(height, 256);
    EXPECT_EQ(offset, 100u + 1024u * 512u * 4u);
}

TEST_F(Texture2DTest, GLRenderersWithoutImmutableStorageUploadTheFullChain)
{
    // Here a texture with 3 of its 7 levels is declared to the device with all 7, from 64 down to
    // 1. One with a single level stays at 1, so the rule applies only to textures with mips.
    GetGraphicsCaps().usesImmutableTextureStorage = false;
    Texture2D* mipped = NewGradientTexture(64, 64, Texture2D::kMipmapMask, 3);
    mipped->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    Texture2D* plain = NewGradientTexture(64, 64);
    plain->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    ASSERT_EQ(Device().uploads.size(), 2u);
    EXPECT_EQ(Device().uploads[0].mipCount, 7);
    EXPECT_EQ(Device().uploads[1].mipCount, 1);
    DestroyTexture(mipped);
    DestroyTexture(plain);
}

// GetWriteImageReference must not change bytes another owner still reads. The extra reference
// raises the count to 2, the call gives the texture a copy of its own, and each block is then left
// with one owner.
TEST_F(Texture2DTest, WritersCopySharedStorageFirst)
{
    Texture2D* texture = NewGradientTexture(4, 4);
    SharedTextureData* held = const_cast<SharedTextureData*>(texture->GetTextureData());
    held->AddRef();
    ImageReference view;
    ASSERT_TRUE(texture->GetWriteImageReference(&view, 0, 0));
    EXPECT_NE(texture->GetTextureData(), held);
    EXPECT_EQ(held->GetRefCount(), 1);
    EXPECT_EQ(texture->GetTextureData()->GetRefCount(), 1);
    view.GetImageData()[0] = 200;
    EXPECT_EQ(held->GetData()[0], 0);
    // Byte 0 was just overwritten in the copy, so the comparison covers the other 63 of the 64
    // bytes.
    EXPECT_EQ(std::memcmp(held->GetData() + 1, texture->GetTextureData()->GetData() + 1, 63), 0);
    // This drops the last reference to the old block, so it has to follow the final read through
    // held.
    held->Release();
    // Views of levels the storage does not hold are refused.
    EXPECT_FALSE(texture->GetWriteImageReference(&view, 0, 1));
    EXPECT_FALSE(texture->GetWriteImageReference(&view, 1, 0));
    DestroyTexture(texture);
}

TEST_F(Texture2DTest, NativeTexturesHaveNoStorageAndWarnOnUpload)
{
    Texture2D* texture = NewTexture2D();
    // The nonzero 1234 is the external texture: InitTexture succeeds without making storage, so a
    // later upload has no pixels to send and only warns.
    ASSERT_TRUE(texture->InitTexture(16, 16, kTexFormatRGBA32, Texture2D::kNoMipmap, 1, 1, 1234, kTexDim2D));
    EXPECT_FALSE(texture->HasStorage());
    EXPECT_FALSE(texture->CanReuploadDataToGfxDevice());
    LogCapture log;
    texture->UploadTexture(0);
    EXPECT_TRUE(log.Contains("You are trying to upload data for texture created with external texture pointer"));
    EXPECT_TRUE(Device().uploads.empty());
    DestroyTexture(texture);
}

namespace
{
// An 8 x 8 texture of four blocks in the CRN writer's terms, with the plain
// blocks the writer says a decoder must produce.
std::vector<uint8_t> CrunchedFile(uint32_t crnFormat, const std::vector<crnwriter::CrnBlock>& blocks,
                                  std::vector<uint8_t>* plain)
{
    crnwriter::CrnTexture crn;
    crn.format = crnFormat;
    crn.width = 8;
    crn.height = 8;
    crn.levels = 1;
    crn.blocks.push_back(blocks);
    for (const crnwriter::CrnBlock& block : blocks)
    {
        // Big enough for either block size; just the first CrnBlockBytes of it are kept. The
        // blocks are appended to plain, so callers pass an empty vector.
        uint8_t bytes[16] = {};
        crnwriter::CrnBlockToBytes(crnFormat, block, bytes);
        plain->insert(plain->end(), bytes, bytes + crnwriter::CrnBlockBytes(crnFormat));
    }
    return crnwriter::WriteCrn(crn);
}

// Dimensions alone do not tell how long crunched data is, so InitTexture leaves the image size at
// 0 and LoadRawTextureData brings the bytes in. The checks are EXPECT because the ASSERT macros
// need a function that returns void.
Texture2D* NewCrunchedTexture(TextureFormat format, const std::vector<uint8_t>& file)
{
    Texture2D* texture = NewTexture2D();
    EXPECT_TRUE(texture->InitTexture(8, 8, format, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D));
    EXPECT_EQ(texture->GetCompleteImageSize(), 0u);
    EXPECT_TRUE(texture->LoadRawTextureData(file.data(), file.size()));
    return texture;
}
} // namespace

TEST_F(Texture2DTest, CrunchedDataUploadsDecodedWithTheDeviceCopyingIt)
{
    std::vector<crnwriter::CrnBlock> blocks;
    for (uint8_t b = 0; b < 4; ++b)
    {
        // The bytes depend on b, so blocks that were decoded in the wrong order or mixed up would
        // not match plain.
        const uint8_t dxt[8] = {uint8_t(0x1F * b), 0xF8, 0x00, uint8_t(0x07 + b), 0xE4, 0xE4, 0x1B, uint8_t(0x1B * b)};
        blocks.push_back(crnwriter::CrnBlockFromDxt(0, dxt));
    }
    std::vector<uint8_t> plain;
    const std::vector<uint8_t> file = CrunchedFile(0, blocks, &plain);
    ASSERT_FALSE(file.empty());
    Texture2D* texture = NewCrunchedTexture(kTexFormatDXT1Crunched, file);
    texture->UploadTexture(0);
    ASSERT_EQ(Device().uploads.size(), 1u);
    const RecordedUpload& upload = Device().uploads[0];
    // The decoded bytes are freed after the call: bit 0 (keep the bytes) is cleared.
    EXPECT_EQ(upload.flags, 2u);
    EXPECT_EQ(upload.format, GetGraphicsFormat(kTexFormatDXT1, kTexColorSpaceLinear));
    // The decoder's buffer holds a whole chain; the level uploaded comes first.
    EXPECT_EQ(upload.mipCount, 1);
    ASSERT_GE(upload.bytes.size(), plain.size());
    EXPECT_EQ(std::vector<uint8_t>(upload.bytes.begin(), upload.bytes.begin() + plain.size()), plain);

    std::vector<uint8_t> broken(file);
    // Damages the start of the file. LoadRawTextureData still accepts it, since decoding waits
    // until the upload, which then logs the failure and leaves the record count at 1.
    broken[0] ^= 0xFF;
    ASSERT_TRUE(texture->LoadRawTextureData(broken.data(), broken.size()));
    LogCapture log;
    texture->UploadTexture(0);
    EXPECT_TRUE(log.Contains("Failed to decompress Crunch texture data (size 8x8 format 28 mips 1)"));
    EXPECT_EQ(Device().uploads.size(), 1u);
    DestroyTexture(texture);
}

TEST_F(Texture2DTest, CrunchedLevelsReadAsTheirDecodedPixels)
{
    std::vector<crnwriter::CrnBlock> blocks(4);
    for (int b = 0; b < 4; ++b)
    {
        // Packs four values, one to a byte. For b = 1 they are 10, 17, 9 and 1, giving 0x0109110A;
        // the selector below is 0x1B1B1B1B * 2 = 0x36363636. No byte overflows into the next for b
        // up to 3.
        blocks[b].colorEndpoint = uint32_t(4 + 6 * b) | uint32_t(20 - 3 * b) << 8 | 9u << 16 | uint32_t(b) << 24;
        blocks[b].colorSelector = 0x1B1B1B1Bu * uint32_t(b + 1);
    }
    std::vector<uint8_t> plain;
    const std::vector<uint8_t> file = CrunchedFile(10, blocks, &plain);
    ASSERT_FALSE(file.empty());
    Texture2D* texture = NewCrunchedTexture(kTexFormatETC_RGB4Crunched, file);
    std::vector<ColorRGBA32> pixels(64);
    ASSERT_TRUE(texture->GetPixels32(0, pixels.data(), 64));
    // The writer's plain ETC blocks decoded by the software decoder.
    std::vector<uint32_t> expected(64);
    // The expected pixels come by a second route that never touches the crunched file, so an error
    // in the decrunching cannot hide in both.
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC_RGB4, kTexFormatRGBA32, 8, 8,
                                              reinterpret_cast<const uint32_t*>(plain.data()), 8, 8, expected.data()));
    EXPECT_EQ(std::memcmp(pixels.data(), expected.data(), 64 * 4), 0);

    std::vector<uint8_t> broken(file);
    broken[0] ^= 0xFF;
    ASSERT_TRUE(texture->LoadRawTextureData(broken.data(), broken.size()));
    LogCapture log;
    // Reading pixels decodes on demand, so the damage shows only here, and the call has to report
    // failure instead of returning pixels.
    EXPECT_FALSE(texture->GetPixels32(0, pixels.data(), 64));
    EXPECT_TRUE(log.Contains("Decrunching failed."));
    DestroyTexture(texture);
}
