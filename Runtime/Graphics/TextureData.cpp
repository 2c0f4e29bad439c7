/*
 * Copies single mip levels between texture descriptions, either as whole compressed blocks or as
 * pixels. ExtractMipLevel picks the route: ExtractCompressedImage moves blocks without decoding
 * them, while ExtractImage first decodes crunched or compressed data and then blits. Both choose
 * the source level through SourceMip and test it with LevelInside before reading it. Decoded
 * pixels live in temporary memory that is gone when the call returns.
 */
#include "Runtime/Graphics/TextureData.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/CrunchDecompression.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Runtime/Logging/LogAssert.h"

#include <algorithm>

namespace
{
uint8_t* LevelData(const TextureData& data, int image, int mip)
{
    // Only computes an address: images are imageSize bytes apart and the level offset is counted
    // from the start of its image. LevelInside is the separate range test.
    return static_cast<uint8_t*>(data.data) + data.imageSize * uint64_t(image) + CalculateMipMapOffset(data.width, data.height, data.format, mip);
}

// The source level for a destination size: SourceMipLevelForBlit capped at
// the last level.
int SourceMip(const TextureData& source, int width, int height)
{
    const int mip = SourceMipLevelForBlit(source.width, source.height, width, height);
    // The outer max covers a mipCount of 0, where mipCount - 1 is -1 and level 0 is used.
    return std::max(0, std::min(mip, source.mipCount - 1));
}

bool IsCrunched(TextureFormat format)
{
    // IsCompressedTextureFormat is false for these four, so ExtractImage has to test for them
    // first.
    return format == kTexFormatDXT1Crunched || format == kTexFormatDXT5Crunched || format == kTexFormatETC_RGB4Crunched ||
           format == kTexFormatETC2_RGBA8Crunched;
}

// Whether a level of an image lies inside the described bytes.
bool LevelInside(const TextureData& data, int image, int mip)
{
    // An imageCount of 0 counts as one image. The level's end is compared with the span of one
    // image, so it cannot reach into the next.
    return data.data != nullptr && image >= 0 && image < std::max(1, data.imageCount) && mip >= 0 &&
           CalculateMipMapOffset(data.width, data.height, data.format, mip) + CalculateImageMipLevelSize(data.width, data.height, data.format, mip) <=
               data.imageSize;
}
} // namespace

ImageReference TextureData::GetImageReference(int image, int mip) const
{
    const int w = std::max(1, width >> mip), h = std::max(1, height >> mip);
    // Row bytes are 0 for compressed formats, whose byte size per pixel is 0.
    return ImageReference(w, h, GetRowBytesFromWidthAndFormat(w, format), format, LevelData(*this, image, mip));
}

void TextureOp<TextureData>::ExtractMipLevel(const TextureData& source, TextureData& destination, int image, int mip, bool compressedCopy,
                                             bool scale)
{
    if (source.width == 0 || source.height == 0)
        return;
    if (compressedCopy && IsCompressedTextureFormat(destination.format))
    {
        // ExtractCompressedImage gets a bare pointer and can only check the source, so the
        // destination level is checked here.
        if (!LevelInside(destination, image, mip))
            return;
        ExtractCompressedImage(source, LevelData(destination, image, mip), std::max(1, destination.width >> mip),
                               std::max(1, destination.height >> mip), image);
        return;
    }
    ImageReference level = destination.GetImageReference(image, mip);
    ExtractImage(source, level, scale ? ImageReference::BLIT_BILINEAR_SCALE : ImageReference::BLIT_COPY, true, image);
}

void TextureOp<TextureData>::ExtractCompressedImage(const TextureData& source, uint8_t* destination, int width, int height, int image)
{
    const int mip = SourceMip(source, width, height);
    // Sizes are compared in 4 x 4 blocks, rounded up: a level 5 pixels wide has 2 blocks and fits
    // a width of 5 or 8, but not 4.
    const int w = std::max(1, source.width >> mip), h = std::max(1, source.height >> mip);
    // The copy keeps whole source rows: a level larger than the destination
    // would be written past it.
    if (!LevelInside(source, image, mip) || (w + 3) / 4 > (width + 3) / 4 || (h + 3) / 4 > (height + 3) / 4)
        return;
    BlitCopyCompressedImage(source.format, LevelData(source, image, mip), w, h, destination, width, height, true);
}

bool TextureOp<TextureData>::ExtractImage(const TextureData& source, ImageReference& destination, ImageReference::BlitMode mode,
                                          bool chooseSourceMip, int image)
{
    if (IsCrunched(source.format))
    {
        // size and format go in describing the crunched data and are read back below as those of
        // the decoded data.
        uint32_t size = uint32_t(std::min<uint64_t>(source.imageSize, 0xFFFFFFFFu));
        TextureFormat format = source.format;
        uint8_t* decoded =
            DecompressCrunch(source.data, size, format, source.mipCount, source.width, source.height, std::max(1, source.imageCount), kMemTempAlloc);
        if (!decoded)
        {
            ErrorString("Decrunching failed.");
            return false;
        }
        TextureData plain = source;
        plain.data = decoded;
        plain.format = format;
        // The decoded buffer holds all images, so its size is divided to get the bytes of one.
        plain.imageSize = size / uint32_t(std::max(1, source.imageCount));
        // The second call takes the plain path. A format that is still crunched would enter this
        // branch again, so it counts as failure.
        const bool result = !IsCrunched(format) && ExtractImage(plain, destination, mode, chooseSourceMip, image);
        VORLA_FREE(kMemTempAlloc, decoded);
        return result;
    }

    const int mip = chooseSourceMip ? SourceMip(source, destination.GetWidth(), destination.GetHeight()) : 0;
    if (!LevelInside(source, image, mip))
        return false;
    const int w = std::max(1, source.width >> mip), h = std::max(1, source.height >> mip);
    Image decoded;
    ImageReference level;
    if (IsCompressedTextureFormat(source.format))
    {
        const TextureFormat plainFormat =
            source.format == kTexFormatBC6H && GetGraphicsCaps().supportsTextureFormat[kTexFormatRGBAHalf] ? kTexFormatRGBAHalf : kTexFormatRGBA32;
        // Decoding gets room for whole 4 x 4 blocks, so 5 x 3 becomes 8 x 4; ClipImage then cuts
        // the level back to its real size.
        decoded.SetImage((w + 3) & ~3, (h + 3) & ~3, plainFormat, false);
        if (!DecompressNativeTextureFormatWithMipLevel(source.format, plainFormat, w, h, mip,
                                                       reinterpret_cast<const uint32_t*>(LevelData(source, image, mip)), decoded.GetWidth(),
                                                       decoded.GetHeight(), reinterpret_cast<uint32_t*>(decoded.GetImageData())))
            return false;
        level = decoded.ClipImage(0, 0, w, h);
    }
    else
        level = ImageReference(w, h, GetRowBytesFromWidthAndFormat(w, source.format), source.format, LevelData(source, image, mip));

    if (mode == ImageReference::BLIT_COPY)
    {
        destination.BlitImage(level, ImageReference::BLIT_COPY);
        // A plain copy does not scale, so the border starts where the copied part ends: a 5 x 3
        // level in an 8 x 8 view passes 5 and 3.
        PadImageBorder(destination, std::min(w, destination.GetWidth()), std::min(h, destination.GetHeight()));
    }
    else
        destination.BlitImage(level, mode);
    return true;
}
