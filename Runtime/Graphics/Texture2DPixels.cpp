// CPU access to a 2D texture's storage: pixels, blocks, whole levels,
// read-back from the render target, raw loads, mip rebuilds and extraction.
#include "Runtime/Graphics/Texture2D.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureFormatSupport.h"
#include "Runtime/Graphics/ImagePixel.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Logging/RepeatingLogMessage.h"

#include <algorithm>
#include <cstring>

namespace
{
const uint32_t kLogAsError = 0x100;

// A temporary record of the decoded form; null when it does not decode.
SharedTextureData* DecodeCrunchedStorage(const SharedTextureData& source)
{
    // The new record carries one reference. On success it passes to the caller, who must release
    // it; on failure it is released here.
    SharedTextureData* decoded = SharedTextureData::Create(kMemTempAlloc);
    if (decoded->GetCrunchDecompressedTextureData(source))
        return decoded;
    decoded->Release();
    return nullptr;
}

// Images lie one image size apart, each with its own levels from the largest down. For 4 x 4
// images with 4 bytes per pixel and 3 levels, level 2 of image 1 starts at 84 + 64 + 16 = 164.
// Nothing is range-checked, so callers must validate both indices first.
const uint8_t* LevelBytes(const SharedTextureData& data, int image, int mip)
{
    return data.GetData() + size_t(image) * size_t(data.GetImageSize())
           + size_t(CalculateMipMapOffset(data.GetWidth(), data.GetHeight(), data.GetFormat(), mip));
}
} // namespace

// Common gate of the pixel accessors. It tells three failures apart: storage with a zero side, a
// readable texture without storage, and a texture that is not readable and has no CPU copy.
// Storage that is present passes whatever m_IsReadable says.
bool Texture2D::CheckHasPixelData() const
{
    if (m_TexData != nullptr && m_TexData->GetWidth() != 0 && m_TexData->GetHeight() != 0)
        return true;
    core::string message;
    if (m_TexData != nullptr)
        message = Format("Texture '%s' is degenerate (dimensions %dx%d)", GetName(), m_TexData->GetWidth(),
                         m_TexData->GetHeight());
    else if (m_IsReadable)
        message = Format("Texture '%s' has no data", GetName());
    else
        message = Format("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can "
                         "make the texture readable in the Texture Import Settings.",
                         GetName());
    LogRepeatingStringWithFlags(message, kLogAsError, GetInstanceID());
    return false;
}

// Samples level 0 only. Failures return opaque white, which a caller cannot tell from a white
// texel.
ColorRGBAf Texture2D::GetPixelBilinear(int image, float u, float v) const
{
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    if (!CheckHasPixelData())
        return white;
    if (image < 0 || image >= m_TexData->GetImageCount())
    {
        ErrorStringObject(Format("GetPixelBilinear called on an undefined image (valid values are 0 - %d",
                                 m_TexData->GetImageCount() - 1)
                              .c_str(),
                          GetInstanceID());
        return white;
    }
    // The texture's own wrap settings go along for each axis, so the result near and beyond the
    // edges depends on them.
    return GetImagePixelBilinear(LevelBytes(*m_TexData, image, 0), m_TexData->GetWidth(), m_TexData->GetHeight(),
                                 m_TexData->GetFormat(), TextureWrapMode(m_TextureSettings.m_WrapU),
                                 TextureWrapMode(m_TextureSettings.m_WrapV), u, v);
}

// Common body of both GetPixels overloads, which differ only in colour type. No buffer length is
// passed, so the caller must provide room for the whole block.
template<class Color>
bool Texture2D::GetPixelsImpl(int x, int y, int blockWidth, int blockHeight, int mip, Color* colors, int image) const
{
    // An empty block succeeds before any other check, even on a texture without storage.
    if (blockWidth == 0 || blockHeight == 0)
        return true;
    if (!CheckHasPixelData())
        return false;
    if (mip < 0 || mip >= m_MipCount)
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return false;
    }
    if (image < 0 || image >= m_TexData->GetImageCount())
    {
        ErrorStringObject(Format("GetPixels called on an undefined image (valid values are 0 - %d",
                                 m_TexData->GetImageCount() - 1)
                              .c_str(),
                          GetInstanceID());
        return false;
    }
    // Sides are halved per level and held at 1 or more: an 8 x 2 texture at level 2 is 2 x 1,
    // where the plain shift would give a height of 0.
    return GetImagePixelBlock(LevelBytes(*m_TexData, image, mip), std::max(m_TexData->GetWidth() >> mip, 1),
                              std::max(m_TexData->GetHeight() >> mip, 1), m_TexData->GetFormat(), x, y, blockWidth,
                              blockHeight, colors);
}

bool Texture2D::GetPixels(int x, int y, int blockWidth, int blockHeight, int mip, ColorRGBAf* colors, int image) const
{
    return GetPixelsImpl(x, y, blockWidth, blockHeight, mip, colors, image);
}

bool Texture2D::GetPixels(int x, int y, int blockWidth, int blockHeight, int mip, ColorRGBA32* colors, int image) const
{
    return GetPixelsImpl(x, y, blockWidth, blockHeight, mip, colors, image);
}

// Writes one level of the CPU copy. Smaller levels and the device texture keep their old contents
// until RebuildMipMap and an upload, for example through Apply.
void Texture2D::SetPixels(int x, int y, int blockWidth, int blockHeight, int pixelCount, const ColorRGBAf* colors,
                          int mip, int image)
{
    if (blockWidth == 0 || blockHeight == 0 || !CheckHasPixelData())
        return;
    if (mip < 0 || mip >= m_MipCount)
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return;
    }
    if (image < 0 || image >= m_TexData->GetImageCount())
    {
        ErrorStringObject(Format("SetPixels called on an undefined image (valid values are 0 - %d",
                                 m_TexData->GetImageCount() - 1)
                              .c_str(),
                          GetInstanceID());
        return;
    }
    // The storage may be shared with other holders, so this texture needs its own copy before
    // writing. The level pointer must be taken afterwards, because unsharing can replace
    // m_TexData; it is also what makes casting away const below acceptable.
    UnshareTextureData();
    SetImagePixelBlock(const_cast<uint8_t*>(LevelBytes(*m_TexData, image, mip)),
                       std::max(m_TexData->GetWidth() >> mip, 1), std::max(m_TexData->GetHeight() >> mip, 1),
                       m_TexData->GetFormat(), x, y, blockWidth, blockHeight, pixelCount, colors);
}

// Level and storage checks are left to GetWriteImageReference; when it fails, this method returns
// without a message of its own.
void Texture2D::SetPixels32(int mip, const ColorRGBA32* colors, int pixelCount)
{
    ImageReference level;
    if (!GetWriteImageReference(&level, 0, mip))
        return;
    // The count must match the level exactly, while GetPixels32 also accepts a larger buffer.
    if (pixelCount != level.GetWidth() * level.GetHeight())
    {
        ErrorStringObject("SetPixels32 called with invalid number of pixels in the array", GetInstanceID());
        return;
    }
    // Wraps the caller's array as an image with tightly packed rows, so the blit can convert to
    // the level's format. The const cast only satisfies the constructor; the array is the blit's
    // source.
    const ImageReference source(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4, kTexFormatRGBA32,
                                const_cast<ColorRGBA32*>(colors));
    level.BlitImage(source, ImageReference::BLIT_COPY);
}

// Uncompressed levels are converted by a blit. Compressed ones are decoded from blocks, and
// crunched storage is first unpacked into a temporary record. Missing storage returns false
// without a message.
bool Texture2D::GetPixels32(int mip, ColorRGBA32* colors, int pixelCount) const
{
    if (m_TexData == nullptr)
        return false;
    // A level the storage does not hold would be read from past its end.
    if (mip < 0 || mip >= m_TexData->GetMipCount())
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return false;
    }
    const int width = m_TexData->GetWidth();
    const int height = m_TexData->GetHeight();
    if (width == 0 || height == 0)
    {
        ErrorStringObject(Format("GetPixels32 called on a degenerate image (dimensions %dx%d)", width, height).c_str(),
                          GetInstanceID());
        return false;
    }
    // Returns false so that both paths can log and set their result in one expression.
    auto tooSmall = [&](int w, int h) {
        ErrorString(Format("GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d",
                           pixelCount, w, h).c_str());
        return false;
    };
    if (!IsAnyCompressedTextureFormat(m_TexData->GetFormat()))
    {
        ImageReference level;
        if (!m_TexData->GetImageReference(&level, 0, mip))
            return false;
        if (pixelCount < level.GetWidth() * level.GetHeight())
            return tooSmall(level.GetWidth(), level.GetHeight());
        ImageReference destination(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4, kTexFormatRGBA32, colors);
        destination.BlitImage(level, ImageReference::BLIT_COPY);
        return true;
    }

    const SharedTextureData* source = m_TexData;
    // Stays null unless a temporary record is made. It then holds the reference to release at the
    // end, while source merely points at whichever record is read.
    SharedTextureData* decoded = nullptr;
    if (IsCompressedCrunchTextureFormat(source->GetFormat()))
    {
        decoded = DecodeCrunchedStorage(*source);
        if (decoded == nullptr)
            return false;
        source = decoded;
    }
    const TextureFormat format = source->GetFormat();
    // Compressed levels are not treated as smaller than one block. A 16 x 16 texture with a
    // minimum size of 4 has a nominal 2 x 2 at level 3, but is decoded as 4 x 4, so the buffer
    // needs 16 pixels.
    const int block = GetMinimumTextureMipSizeForFormat(format);
    const int w = std::max(width >> mip, block);
    const int h = std::max(height >> mip, block);
    bool result;
    if (pixelCount < w * h)
        result = tooSmall(w, h);
    else
    {
        // This object has to stay alive while the level pointer obtained from it is in use.
        const CompressedLevelBytes blocks(*source, 0, mip);
        const uint32_t* level = blocks.Get();
        if (w % block == 0 && h % block == 0)
            result = DecompressNativeTextureFormatWithMipLevel(format, kTexFormatRGBA32, w, h, mip, level, w, h,
                                                               reinterpret_cast<uint32_t*>(colors));
        else
        {
            // Decoding produces whole blocks, which would not fit rows of another width. A 10 x 6
            // level with a block of 4 is decoded into a 12 x 8 temporary image, then 6 rows of 10
            // pixels are copied out.
            Image temporary((w + block - 1) / block * block, (h + block - 1) / block * block, kTexFormatRGBA32);
            result = DecompressNativeTextureFormatWithMipLevel(format, kTexFormatRGBA32, w, h, mip, level,
                                                               temporary.GetWidth(), temporary.GetHeight(),
                                                               reinterpret_cast<uint32_t*>(temporary.GetImageData()));
            if (result)
                for (int row = 0; row < h; ++row)
                    std::memcpy(colors + size_t(row) * size_t(w), temporary.GetRowPtr(row), size_t(w) * 4);
        }
    }
    // Released only after decoding, since the block bytes were read from this record. The size and
    // decode failures above fall through to here instead of returning, so the reference is not
    // leaked.
    if (decoded != nullptr)
        decoded->Release();
    return result;
}

// Checks the destination, image index and format before anything is read, then clips the
// rectangle, reads back into level 0 and optionally flips it and rebuilds the smaller levels.
void Texture2D::ReadPixels(int image, int x, int y, int width, int height, int destX, int destY, bool flip,
                           bool recalculateMipMaps)
{
    if (destX < 0 || destY < 0 || destX >= m_Width || destY >= m_Height)
    {
        ErrorStringObject("Trying to read pixels out of bounds", GetInstanceID());
        return;
    }
    if (width < 0 || height < 0)
    {
        ErrorStringObject("Negative read pixels rectangle width|height", GetInstanceID());
        return;
    }
    GfxDevice& device = GetGfxDevice();
    // This only logs; the read still goes ahead.
    if (!device.IsInsideFrame() && device.IsRenderingToBackBuffer())
        ErrorStringObject("ReadPixels was called to read pixels from system frame buffer, while not inside drawing "
                          "frame.",
                          GetInstanceID());
    if (image < 0 || image >= m_ImageCount)
    {
        ErrorStringObject(Format("ReadPixels called on undefined image %d (valid values are 0 - %d", image,
                                 m_ImageCount - 1)
                              .c_str(),
                          GetInstanceID());
        return;
    }
    // The format tested is that of the storage, because the device writes straight into it.
    if (!IsSupportedReadPixelsFormat(GetStorageFormat(), device.GetRenderer()))
    {
        ErrorStringObject("Unsupported texture format for ReadPixels - needs to be RGBA32, ARGB32, RGB24, RGBAFloat or "
                          "RGBAHalf",
                          GetInstanceID());
        return;
    }
    ImageReference level;
    if (!GetWriteImageReference(&level, image, 0))
    {
        ErrorStringObject("Unable to retrieve image reference", GetInstanceID());
        return;
    }
    // A negative start is cut off the size: x = -10 with width 64 becomes x = 0 with width 54.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    // Limits the rectangle to what remains right of and beyond the destination corner. In a 256
    // wide texture, destX = 200 leaves room for 56 columns, so a width of 100 becomes 56.
    width = std::min(width, m_Width - destX);
    height = std::min(height, m_Height - destY);
    // Clipping can leave nothing, which is not treated as an error.
    if (width <= 0 || height <= 0)
        return;
    device.ReadbackImage(level, x, y, width, height, destX, destY);
    if (flip)
    {
        // The clipped view limits the flip to the rows and columns just read; flipping the whole
        // level would move pixels outside the rectangle.
        ImageReference written = level.ClipImage(destX, destY, width, height);
        written.FlipImageY();
    }
    // Runs last so that the smaller levels are built from the flipped pixels.
    if (recalculateMipMaps && ((m_InitFlags & kMipmapMask) != 0 || HasMipMap()))
        RebuildMipMap();
}

void Texture2D::Apply(bool updateMipMaps, bool makeNoLongerReadable)
{
    // Both flags are set before the upload below, as it is during that upload that the CPU copy is
    // dropped. Later pixel access then fails in CheckHasPixelData with the not-readable message.
    if (makeNoLongerReadable)
    {
        m_IsReadable = false;
        m_Unreloadable = true;
    }
    // Compressed storage takes the path without a rebuild even when one was requested, because
    // RebuildMipMap would refuse it with an error.
    if (IsAnyCompressedTextureFormat(GetStorageFormat()) || !updateMipMaps)
        UpdateImageDataDontTouchMipmap();
    else
        UpdateImageData();
}

bool Texture2D::LoadRawTextureData(const void* data, size_t size)
{
    if (m_TexData == nullptr)
        return false;
    // The length of crunched data varies with its content, so the storage is created anew for the
    // given byte count as a single image.
    if (IsCompressedCrunchTextureFormat(m_TexData->GetFormat()))
        InitTextureInternal(m_Width, m_Height, m_TextureFormat, size, kNoMipmap, 1, m_MipCount);
    // Surplus bytes are accepted and ignored, since the copy below takes exactly one image's size.
    if (size < m_TexData->GetImageSize())
        return false;
    // Other holders of the same storage must not see the new bytes, so it is unshared before its
    // pointer is fetched.
    UnshareTextureData();
    std::memcpy(m_TexData->GetData(), data, size_t(m_TexData->GetImageSize()));
    return true;
}

// Does nothing unless the texture was created with mip maps or has them now. Works on the CPU copy
// alone, which UpdateImageData then uploads.
void Texture2D::RebuildMipMap()
{
    if ((m_InitFlags & kMipmapMask) == 0 && !HasMipMap())
        return;
    if (m_TexData == nullptr)
        return;
    if (IsAnyCompressedTextureFormat(m_TexData->GetFormat()))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    // Comes before any data pointer is taken, since the rebuild writes in place and unsharing can
    // replace the record.
    UnshareTextureData();
    const int width = m_TexData->GetWidth();
    const int height = m_TexData->GetHeight();
    const TextureFormat format = m_TexData->GetFormat();
    const size_t imageSize = size_t(m_TexData->GetImageSize());
    // The mip builder writes a full chain; storage holding fewer levels gets
    // them through a scratch chain instead of being written past.
    const size_t chainSize = size_t(CalculateImageMipMapSize(width, height, format));
    dynamic_array<uint8_t> scratch(kMemTempAlloc);
    if (chainSize > imageSize)
        scratch.resize_uninitialized(chainSize + size_t(GetBytesForOnePixel(format)), kExactResize);
    for (int image = 0; image < m_TexData->GetImageCount(); ++image)
    {
        uint8_t* bytes = m_TexData->GetData() + size_t(image) * imageSize;
        if (scratch.empty())
        {
            CreateMipMap(bytes, width, height, 1, format);
            continue;
        }
        // Only level 0 is needed as input; the builder derives the others from it.
        std::memcpy(scratch.data(), bytes, size_t(CalculateImageSize(width, height, format)));
        CreateMipMap(scratch.data(), width, height, 1, format);
        // Copies back the levels the storage holds. An 8 x 8 image with 4 bytes per pixel and 3
        // levels takes 256 + 64 + 16 = 336 bytes of the 340 byte chain, so the 1 x 1 level is left
        // out.
        std::memcpy(bytes, scratch.data(), imageSize);
    }
}

// Works from the CPU copy, so a texture whose copy went with its upload cannot be extracted.
bool Texture2D::ExtractImageImpl(ImageReference* destination, ImageReference::BlitMode mode, bool useMipMaps,
                                 int image) const
{
    if (m_TexData == nullptr)
    {
        ErrorStringObject("Texture is not accessible.", GetInstanceID());
        return false;
    }
    return TextureOp<SharedTextureData>::ExtractImage(*m_TexData, *destination, mode, useMipMaps, image);
}
