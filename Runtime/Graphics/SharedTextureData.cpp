/*
 * Allocates, clones, decodes and reads the pixel bytes of 2D textures. A level's address is the
 * image index times the image size plus the mip offset, and views, block copies and uncompressed
 * blits compare that offset with the storage size before they touch bytes. The extract functions
 * choose a source level near the wanted size and then blit pixels or copy blocks. Crunched data is
 * first decoded into a temporary record that takes the same path, and other compressed levels
 * reach their decoder through CompressedLevelBytes.
 */
#include "Runtime/Graphics/SharedTextureData.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/CrunchDecompression.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Runtime/Logging/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <new>

// The count starts at 1: that reference belongs to whoever called Create and is given back with
// Release.
SharedTextureData::SharedTextureData(MemLabelId label)
    : m_Label(label), m_RefCount(1), m_Data(label), m_Width(0), m_Height(0), m_Format(kTexFormatNone), m_ImageSize(0),
      m_ImageCount(0), m_MipCount(0)
{
}

SharedTextureData* SharedTextureData::Create(MemLabelId label)
{
    // The record is built in place in memory from the label's allocator, so it has to end through
    // Release, which runs the destructor and frees under the same label.
    void* memory = VORLA_MALLOC_ALIGNED(label, sizeof(SharedTextureData), alignof(SharedTextureData));
    return new (memory) SharedTextureData(label);
}

SharedTextureData* SharedTextureData::Create(MemLabelId label, int width, int height, TextureFormat format,
                                             uint64_t imageSize, int imageCount, int mipCount, bool allocate, bool fill)
{
    SharedTextureData* data = Create(label);
    data->m_Width = width;
    data->m_Height = height;
    data->m_Format = format;
    data->m_ImageSize = imageSize;
    data->m_ImageCount = imageCount;
    data->m_MipCount = mipCount;
    if (allocate)
    {
        // The extra pixel exists because filtering reads one pixel past a level. A single 4 x 4
        // image with 4 bytes per pixel takes 64 + 4 = 68 bytes, just what ExtractImage demands
        // before it reads. Without allocate the sizes are set but HasData stays false.
        const size_t bytes = size_t(imageSize) * size_t(imageCount) + size_t(GetBytesForOnePixel(format));
        data->m_Data.resize_uninitialized(bytes, kExactResize);
        if (fill && bytes != 0)
            std::memset(data->m_Data.data(), 0xCD, bytes);
    }
    return data;
}

SharedTextureData* SharedTextureData::Clone() const
{
    // The clone takes the label but not the reference count, so holders of the source have no
    // claim on it.
    SharedTextureData* copy = Create(m_Label);
    copy->m_Data = m_Data;
    copy->m_Width = m_Width;
    copy->m_Height = m_Height;
    copy->m_Format = m_Format;
    copy->m_ImageSize = m_ImageSize;
    copy->m_ImageCount = m_ImageCount;
    copy->m_MipCount = m_MipCount;
    return copy;
}

void SharedTextureData::Release() const
{
    // fetch_sub returns the value before the subtraction, so 1 means this was the last reference.
    // The acquire-release order makes what other holders wrote before their own release visible
    // before the record is destroyed.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Read out first, because the label is a member of the record that is about to be destroyed.
    const MemLabelId label = m_Label;
    SharedTextureData* self = const_cast<SharedTextureData*>(this);
    self->~SharedTextureData();
    VORLA_FREE(label, self);
}

bool SharedTextureData::GetCrunchDecompressedTextureData(const SharedTextureData& source)
{
    // These values are set before decoding because the decoder takes them as arguments. When
    // decoding fails they stay set, while the bytes and the image size remain as they were.
    m_Format = source.m_Format;
    m_Width = source.m_Width;
    m_Height = source.m_Height;
    m_MipCount = source.m_MipCount;
    m_ImageCount = source.m_ImageCount;
    // Goes in as the crunched byte count, capped to 32 bits, and holds the decoded byte count
    // afterwards; format likewise becomes the decoded format.
    uint32_t size = uint32_t(std::min<size_t>(source.GetDataSize(), UINT32_MAX));
    TextureFormat format = m_Format;
    uint8_t* decoded = DecompressCrunch(source.GetData(), size, format, m_MipCount, m_Width, m_Height, m_ImageCount,
                                        kMemTempAlloc);
    if (decoded == nullptr)
    {
        ErrorString("Decrunching failed.");
        return false;
    }
    m_Format = format;
    // The decoded bytes are shared out evenly: 2048 bytes for 2 images give an image size of 1024.
    // A count of 0 gives 0 instead of a division by zero.
    m_ImageSize = m_ImageCount > 0 ? size / uint32_t(m_ImageCount) : 0;
    m_Data.assign(decoded, decoded + size);
    VORLA_FREE(kMemTempAlloc, decoded);
    return true;
}

// The view points into the storage and can be written through although the method is const;
// ExtractMipLevel fills its destination that way. It must not outlive the bytes.
bool SharedTextureData::GetImageReference(ImageReference* view, int image, int mip) const
{
    if (m_Data.empty() || IsAnyCompressedTextureFormat(m_Format))
        return false;
    // Each side halves per level but stops at 1: a 5 x 3 image is 2 x 1 at level 1 and 1 x 1 at
    // level 2.
    const int width = std::max(m_Width >> mip, 1);
    const int height = std::max(m_Height >> mip, 1);
    const size_t offset = size_t(image) * size_t(m_ImageSize) + size_t(CalculateMipMapOffset(m_Width, m_Height, m_Format, mip));
    // A level that does not lie inside the storage (sizes from a damaged file) has no view.
    const size_t bytes = size_t(GetRowBytesFromWidthAndFormat(width, m_Format)) * size_t(height);
    // The offset is compared first, so the subtraction that follows cannot wrap below zero. An
    // image count of 0 is treated as one image here.
    if (image < 0 || mip < 0 || image >= std::max(m_ImageCount, 1) || offset > m_Data.size()
        || bytes > m_Data.size() - offset)
        return false;
    *view = ImageReference(width, height, GetRowBytesFromWidthAndFormat(width, m_Format), m_Format,
                           const_cast<uint8_t*>(m_Data.data()) + offset);
    return true;
}

namespace
{
int ChooseSourceLevel(const SharedTextureData& source, int width, int height)
{
    const int level = SourceMipLevelForBlit(source.GetWidth(), source.GetHeight(), width, height);
    // The lower bound is applied last, so a mip count of 0 yields level 0 and not -1. With 3
    // levels, a wish for level 5 becomes level 2.
    return std::max(std::min(level, source.GetMipCount() - 1), 0);
}

// Pure address arithmetic that takes image and level as given; a caller that reads or writes there
// has to compare with the storage size itself.
const uint8_t* LevelData(const SharedTextureData& source, int image, int level)
{
    return source.GetData() + size_t(image) * size_t(source.GetImageSize())
           + size_t(CalculateMipMapOffset(source.GetWidth(), source.GetHeight(), source.GetFormat(), level));
}
} // namespace

CompressedLevelBytes::CompressedLevelBytes(const SharedTextureData& data, int image, int mip)
    : m_Bytes(LevelData(data, image, mip)), m_Copy(nullptr)
{
    const TextureFormat format = data.GetFormat();
    const int block = std::max(GetMinimumTextureMipSizeForFormat(format), 1);
    const int width = std::max(data.GetWidth() >> mip, 1);
    const int height = std::max(data.GetHeight() >> mip, 1);
    // Both sides are rounded up to whole blocks: with a block of 4, a 10 x 6 level counts as 12 x
    // 8.
    const size_t needed = size_t(CalculateImageSize((width + block - 1) / block * block,
                                                    (height + block - 1) / block * block, format));
    const size_t offset = size_t(m_Bytes - data.GetData());
    // An offset at or past the end gives 0 instead of a wrapped difference.
    const size_t available = offset < data.GetDataSize() ? data.GetDataSize() - offset : 0;
    if (needed <= available)
        return;
    // If 96 bytes are needed and 80 are there, 80 are copied and 16 zeros follow. m_Copy stays set
    // as the owner for the destructor, while Get reads m_Bytes. In the unpadded case the record
    // must outlive this object.
    m_Copy = static_cast<uint8_t*>(VORLA_MALLOC(kMemTempAlloc, needed));
    std::memcpy(m_Copy, m_Bytes, available);
    std::memset(m_Copy + available, 0, needed - available);
    m_Bytes = m_Copy;
}

CompressedLevelBytes::~CompressedLevelBytes()
{
    if (m_Copy != nullptr)
        VORLA_FREE(kMemTempAlloc, m_Copy);
}

bool TextureOp<SharedTextureData>::ExtractImage(const SharedTextureData& source, ImageReference& destination,
                                                ImageReference::BlitMode mode, bool useMipMaps, int image)
{
    if (IsCompressedCrunchTextureFormat(source.GetFormat()))
    {
        SharedTextureData* decoded = SharedTextureData::Create(kMemTempAlloc);
        const bool result = decoded->GetCrunchDecompressedTextureData(source)
                            && ExtractImage(*decoded, destination, mode, useMipMaps, image);
        // Reached on success and on failure; the count is 1, so this frees the temporary record.
        // The blit has already finished by then.
        decoded->Release();
        return result;
    }
    const int level = useMipMaps ? ChooseSourceLevel(source, destination.GetWidth(), destination.GetHeight()) : 0;
    const int width = std::max(source.GetWidth() >> level, 1);
    const int height = std::max(source.GetHeight() >> level, 1);
    const TextureFormat format = source.GetFormat();
    const uint8_t* data = LevelData(source, image, level);
    // Declared outside the branch because the view may refer to its pixels, which must last until
    // the blit.
    Image decoded;
    ImageReference view;
    if (IsAnyCompressedTextureFormat(format))
    {
        // BC6H holds half-float colours, so it is decoded to half floats where the device supports
        // them; in RGBA32 values above 1 cannot be kept.
        const TextureFormat target = format == kTexFormatBC6H && GetGraphicsCaps().supportsTextureFormat[kTexFormatRGBAHalf]
                                         ? kTexFormatRGBAHalf
                                         : kTexFormatRGBA32;
        // Rounded up to make room for whole 4 x 4 blocks: 10 x 6 becomes 12 x 8. The clip below
        // cuts the view back to 10 x 6, so the filler is not blitted.
        decoded.SetImage((width + 3) / 4 * 4, (height + 3) / 4 * 4, target, false);
        const CompressedLevelBytes blocks(source, image, level);
        if (!DecompressNativeTextureFormatWithMipLevel(format, target, width, height, level, blocks.Get(), decoded.GetWidth(),
                                                       decoded.GetHeight(),
                                                       reinterpret_cast<uint32_t*>(decoded.GetImageData())))
            return false;
        view = decoded.ClipImage(0, 0, width, height);
    }
    else
    {
        // Filtering reads one pixel past the level: storage that does not hold both (no
        // images, or an image size below the level's) is not read.
        const size_t offset = size_t(std::max(image, 0)) * size_t(source.GetImageSize())
                              + size_t(CalculateMipMapOffset(source.GetWidth(), source.GetHeight(), format, level));
        const size_t needed = size_t(GetRowBytesFromWidthAndFormat(width, format)) * size_t(height)
                              + size_t(GetBytesForOnePixel(format));
        // Compares what is needed with what remains after the offset, which cannot overflow as a
        // sum could. A negative image was counted as 0 in the offset and is turned away here.
        if (image < 0 || image >= std::max(source.GetImageCount(), 0) || offset > source.GetDataSize()
            || needed > source.GetDataSize() - offset)
            return false;
        view = ImageReference(width, height, GetRowBytesFromWidthAndFormat(width, format), format,
                              const_cast<uint8_t*>(data));
    }
    destination.BlitImage(view, mode);
    // A copy covers width x height at most, so a 3 x 3 level in a 4 x 4 destination leaves a row
    // and a column for the padding. Scaling fills the whole destination and needs none.
    if (mode == ImageReference::BLIT_COPY)
        PadImageBorder(destination, width, height);
    return true;
}

void TextureOp<SharedTextureData>::ExtractCompressedImage(const SharedTextureData& source, uint8_t* destination,
                                                          size_t destinationBytes, int width, int height, int image)
{
    const TextureFormat format = source.GetFormat();
    const int level = ChooseSourceLevel(source, width, height);
    const int sourceWidth = std::max(source.GetWidth() >> level, 1);
    const int sourceHeight = std::max(source.GetHeight() >> level, 1);
    // Whole source block rows are copied into whole destination rows: both levels must lie
    // inside their storage, and the source may not be wider or taller in blocks.
    const uint64_t offset = uint64_t(std::max(image, 0)) * source.GetImageSize()
                            + uint64_t(CalculateMipMapOffset(source.GetWidth(), source.GetHeight(), format, level));
    // On a refusal the destination stays untouched. A height of 1 measures one row of blocks: with
    // 4 x 4 blocks of 8 bytes, a source 10 wide has 3 blocks or 24 bytes, too many for a
    // destination 8 wide with 2 blocks or 16 bytes.
    if (image < 0 || image >= source.GetImageCount() || offset > source.GetDataSize()
        || CompressedBlockBytes(format, sourceWidth, sourceHeight) > source.GetDataSize() - offset
        || CompressedBlockBytes(format, width, height) > destinationBytes
        || CompressedBlockBytes(format, sourceWidth, 1) > CompressedBlockBytes(format, width, 1)
        || CompressedBlockBytes(format, 1, sourceHeight) > CompressedBlockBytes(format, 1, height))
        return;
    BlitCopyCompressedImage(format, LevelData(source, image, level), sourceWidth, sourceHeight, destination, width, height,
                            true);
}

void TextureOp<SharedTextureData>::ExtractMipLevel(const SharedTextureData& source, SharedTextureData& destination,
                                                   int image, int mip, bool copyCompressed, bool scale)
{
    if (source.GetWidth() == 0 || source.GetHeight() == 0)
        return;
    // The destination's format decides. A compressed source with an uncompressed destination falls
    // through to ExtractImage, which decodes it.
    if (copyCompressed && IsAnyCompressedTextureFormat(destination.GetFormat()))
    {
        // Blocks copy only between equal formats; crunched data is no grid of blocks.
        if (IsCompressedCrunchTextureFormat(source.GetFormat()) || source.GetFormat() != destination.GetFormat()
            || destination.GetData() == nullptr || destination.GetDataSize() == 0)
            return;
        const uint64_t offset = uint64_t(std::max(image, 0)) * destination.GetImageSize()
                                + uint64_t(CalculateMipMapOffset(destination.GetWidth(), destination.GetHeight(),
                                                                 destination.GetFormat(), mip));
        if (image < 0 || image >= destination.GetImageCount() || offset >= destination.GetDataSize())
            return;
        uint8_t* level = const_cast<uint8_t*>(LevelData(destination, image, mip));
        // The bound passed on is what remains of the storage, not the size of this level: at
        // offset 640 in 1000 bytes it is 360.
        ExtractCompressedImage(source, level, destination.GetDataSize() - size_t(offset), std::max(destination.GetWidth() >> mip, 1),
                               std::max(destination.GetHeight() >> mip, 1), image);
        return;
    }
    ImageReference view;
    // Also fails for a compressed destination, which is thus left unchanged unless copyCompressed
    // is set.
    if (!destination.GetImageReference(&view, image, mip))
        return;
    // Mip selection is on, so a 64-wide level made from a 256-wide source with a full mip chain
    // starts from source level 2 and not from the full image.
    ExtractImage(source, view, scale ? ImageReference::BLIT_BILINEAR_SCALE : ImageReference::BLIT_COPY, true, image);
}
