/*
 * Turns the bytes of a PNG or JPEG file into the contents of a texture, or into a small built-in
 * error image if they cannot be read. The first byte picks the decoder, whose header gives the
 * size; that size is checked, the storage prepared and the pixels decoded into it. Uncompressed
 * loads decode straight into the texture, while compressed ones decode into a temporary buffer
 * owned by the outermost load function. The upload to the graphics device comes last and only
 * after the load has reported success.
 */
#include "Modules/ImageConversion/ImageConversion.h"

#include "Modules/ImageConversion/ImageDecoder.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>

namespace
{
// 8 x 8 RGB24, bottom row first: W white, R red.
constexpr char kErrorImageRows[8][9] = {
    "WWWRRWWW", "WWWRRWWW", "WWWWWWWW", "WWWRRWWW", "WWWWRRWW", "WRRWWRRW", "WRRWWRRW", "WWRRRRWW",
};

struct DummyErrorImage
{
    // 8 rows of 8 pixels at 3 bytes each, without padding between rows.
    uint8_t bytes[192];
    DummyErrorImage()
    {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                // Pixel x 2, y 1 starts at byte (8 + 2) * 3 = 30.
                uint8_t* pixel = bytes + (y * 8 + x) * 3;
                const bool red = kErrorImageRows[y][x] == 'R';
                pixel[0] = 255;
                pixel[1] = red ? 0 : 255;
                pixel[2] = red ? 0 : 255;
            }
    }
};
const DummyErrorImage kDummyErrorImage;

bool IsDXTFormat(TextureFormat format)
{
    // Relies on the enum order; every format between the two ends counts as DXT.
    return format >= kTexFormatDXT1 && format <= kTexFormatDXT5;
}

// A header of a few hundred bytes can declare gigabytes of pixels, so the
// declared size is checked before anything is allocated. A side covers the
// largest texture the device reports; the bytes are the top level as decoded.
bool WithinLoadLimits(uint32_t width, uint32_t height, TextureFormat decoded)
{
    // Widened before multiplying: 65536 x 65536 pixels at 4 bytes come to 2^34, which would wrap
    // to 0 in 32 bits.
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * uint64_t(GetBytesFromTextureFormat(decoded));
    if (width <= kMaxLoadedImageSide && height <= kMaxLoadedImageSide && bytes <= kMaxLoadedImageBytes)
        return true;
    ErrorString(Format("LoadImage: the image declares %u x %u pixels (%llu bytes decoded), more than the loader takes "
                       "(%u pixels a side, %llu MiB)",
                       width, height, static_cast<unsigned long long>(bytes), kMaxLoadedImageSide,
                       static_cast<unsigned long long>(kMaxLoadedImageBytes >> 20))
                    .c_str());
    return false;
}

// Prepares storage of the given size and format and returns in view the place to decode to. With
// compress, that is temporary, so the caller must not resize or clear it while the view is in use.
bool InitializeTextureImageLoad(Texture2D& texture, TextureFormat format, uint32_t width, uint32_t height,
                                bool compress, ImageReference* view, dynamic_array<uint8_t>& temporary)
{
    // Read before InitTexture replaces the storage, so that a texture with mipmaps still has them
    // after the load.
    const bool mips = (texture.GetInitFlags() & Texture2D::kMipmapMask) != 0 || texture.HasMipMap();
    const SharedTextureData* data = texture.GetTextureData();
    // Storage that already fits is kept and overwritten, which avoids an allocation when images of
    // one size are loaded repeatedly.
    const bool matches = data != nullptr && uint32_t(data->GetWidth()) == width &&
                         uint32_t(data->GetHeight()) == height && data->GetFormat() == format;
    if (!matches)
    {
        // New storage is left unfilled because the decoder is about to write it. Until then its
        // contents must not be shown.
        const Texture2D::EInitFlags flags =
            Texture2D::EInitFlags((mips ? Texture2D::kMipmapMask : 0) | Texture2D::kDontFillNewStorage);
        if (!texture.InitTexture(int(width), int(height), format, flags, 1, -1, 0, kTexDim2D))
            return false;
    }
    if (!compress)
        return texture.GetWriteImageReference(view, 0, 0);

    // The decoded pixels wait in RGBA32 for a compressor.
    if (width > 4294967292u || height > 4294967292u)
        return false;
    // Rejects sizes whose RGBA32 bytes do not fit in 32 bits: 32768 x 32768 x 4 is exactly 2^32
    // and fails.
    uint32_t product = 0;
    if (__builtin_mul_overflow(width, height, &product) || __builtin_mul_overflow(product, 4u, &product))
        return false;
    uint64_t size = 0;
    if (mips)
    {
        // Adds up the whole chain to catch overflow; the total itself is not used further. An 8 x
        // 4 image has levels 8x4, 4x2, 2x1 and 1x1, where max keeps the shorter side from reaching
        // 0.
        const int levels = CalculateMipMapCount3D(int(width), int(height), 1);
        uint32_t total = 0;
        for (int i = 0; i < levels; ++i)
        {
            const uint64_t level = CalculateImageSize(std::max(1, int(width >> i)), std::max(1, int(height >> i)),
                                                      kTexFormatRGBA32);
            if (level > UINT32_MAX || __builtin_add_overflow(total, uint32_t(level), &total))
                return false;
        }
        size = CalculateImageMipMapSize(int(width), int(height), kTexFormatRGBA32);
    }
    else
        size = CalculateImageSize(int(width), int(height), kTexFormatRGBA32);
    temporary.resize_uninitialized(size_t(size));
    *view = ImageReference(int(width), int(height), int(width) * 4, kTexFormatRGBA32, temporary.data());
    return true;
}

// Runs one load with a decoder that lives only for this call. A failure during decoding may leave
// the texture resized and partly written, so the caller has to replace its contents.
template<class Decoder>
bool LoadImageIntoTextureImpl(Texture2D& texture, const void* data, size_t length, bool compress,
                              TextureFormat format, dynamic_array<uint8_t>& temporary)
{
    Decoder decoder;
    if (data != nullptr)
        decoder.SetMemorySource(data, uint32_t(std::min<size_t>(length, UINT32_MAX)));
    else
        decoder.SetError();
    // A file whose header did not read leaves the texture alone.
    if (decoder.HasError())
        return false;
    // Tested before the texture is touched, with the format the pixels are decoded to: RGBA32 for
    // a compressed load, otherwise the requested one.
    if (!WithinLoadLimits(decoder.GetWidth(), decoder.GetHeight(), compress ? kTexFormatRGBA32 : format))
        return false;
    ImageReference view;
    if (!InitializeTextureImageLoad(texture, compress ? kTexFormatDXT5 : format, decoder.GetWidth(),
                                    decoder.GetHeight(), compress, &view, temporary))
        return false;
    if (!view.IsValid())
        return false;
    // Flips the rows, as files start at the top and textures at the bottom. The view supplies the
    // row size and format, so the same call serves both destinations.
    decoder.DecodePixelsImpl(view.GetImageData(), view.GetRowBytes(), true, view.GetFormat());
    if (decoder.HasError())
    {
        temporary.clear();
        return false;
    }
    return true;
}
} // namespace

// The 192 bytes have static storage: they stay valid for the whole run and must not be freed.
const uint8_t* GetDummyErrorImage()
{
    return kDummyErrorImage.bytes;
}

bool LoadMemoryBufferIntoTextureInternal(Texture2D& texture, const void* data, size_t length,
                                         LoadImageCompression compression, bool markNonReadable)
{
    const bool compress = compression != kLoadImageUncompressed && GetGraphicsCaps().supportsTextureFormat[kTexFormatDXT5];
    texture.UnshareTextureData();
    dynamic_array<uint8_t> temporary(kMemTempAlloc);
    bool loaded = false;
    if (data != nullptr && length != 0)
    {
        // A JPEG file starts with 0xFF and a PNG signature with 0x89, so at most one decoder is
        // tried. JPEG has no alpha and gets RGB24, while PNG gets ARGB32.
        const uint8_t first = *static_cast<const uint8_t*>(data);
        if (first == 0xFF)
            loaded = LoadImageIntoTextureImpl<JpegDecoder>(texture, data, length, compress, kTexFormatRGB24, temporary);
        if (!loaded && first == 0x89)
            loaded = LoadImageIntoTextureImpl<PngDecoder>(texture, data, length, compress, kTexFormatARGB32, temporary);
    }
    // Covers null or empty data, an unknown first byte and any decoder failure. The texture
    // becomes 8 x 8 RGB24 without mipmaps, whatever it was before.
    if (!loaded)
    {
        if (!texture.InitTexture(8, 8, kTexFormatRGB24, Texture2D::kNoMipmap, 1, -1, 0, kTexDim2D))
            return false;
        texture.UnshareTextureData();
        ImageReference pixels;
        // Copied row by row, 8 pixels of 3 bytes each, because the texture's rows may be spaced
        // wider than 24 bytes.
        if (texture.GetWriteImageReference(&pixels, 0, 0) && pixels.IsValid())
            for (int y = 0; y < 8; ++y)
                std::memcpy(pixels.GetRowPtr(y), GetDummyErrorImage() + y * 24, 24);
    }
    // No compressor fills DXT5 storage from the decoded pixels.
    if (IsDXTFormat(texture.GetDataFormat()))
        return false;
    temporary.clear();
    // Applies to the error image as well, since both outcomes reach this point.
    if (markNonReadable)
    {
        texture.SetIsReadable(false);
        texture.SetIsUnreloadable(true);
    }
    return true;
}

bool LoadMemoryBufferIntoTexture(Texture2D& texture, const void* data, size_t length,
                                 LoadImageCompression compression, bool markNonReadable)
{
    // On false nothing is uploaded. A file that could not be read still gives true once the error
    // image has taken its place.
    if (!LoadMemoryBufferIntoTextureInternal(texture, data, length, compression, markNonReadable))
        return false;
    if (IsDXTFormat(texture.GetDataFormat()))
        texture.UpdateImageDataDontTouchMipmap();
    else
        texture.UpdateImageData();
    return true;
}
