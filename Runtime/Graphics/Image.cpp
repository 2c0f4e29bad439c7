/*
 * Copies, scales and clips images, works out the memory that textures and their mip chains take,
 * builds mip levels and supplies texture decode factors. An ImageReference borrows its pixels,
 * while an Image owns a buffer that SetImage keeps or replaces. Both hold pixels only for a fixed
 * set of formats, so operations on them test validity first. The size functions build on
 * CalculateImageSize, which handles one level; offsets and chain totals add up its results.
 * Block-compressed data is handled apart from the image classes, as rows of whole blocks.
 */
#include "Runtime/Graphics/Image.h"

#include "External/Ferrow/Ferrow.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/FloatToHalfConverter.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// This is the gate for pixel access: the reference constructor, Image's allocation and
// CreateMipMap all ask it. Formats outside these ranges, such as 10 to 12, get no pixel memory
// even when their dimensions are valid.
bool ImageReference::FormatCarriesPixels(TextureFormat format)
{
    return (format >= 1 && format <= 8) || (format >= 13 && format <= 23) || format == 62 || format == 63 || format == 1000 || format == 1002;
}

// The pointer is stored and not copied, so the caller's memory must outlive the reference. Size
// and format are kept even when the pixels are refused, so such a reference still reports them.
ImageReference::ImageReference(int width, int height, int rowBytes, TextureFormat format, void* pixels)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes)
{
    if (pixels != nullptr && width > 0 && height > 0 && format > 0 && FormatCarriesPixels(format))
        m_Image = static_cast<uint8_t*>(pixels);
}

void ImageReference::BlitImage(const ImageReference& source, BlitMode mode)
{
    if (!IsValid() || !source.IsValid())
        return;
    if (mode >= BLIT_COPY && mode <= BLIT_BILINEAR_SCALE)
        fwcore::BlitImage(source, *this, int(mode));
    else if (mode == BLIT_HIGH_QUALITY_SCALE)
    {
        // Working format: the first entry the source matches, or the
        // destination matches without losing the source's alpha.
        const TextureFormat src = source.GetFormat();
        const TextureFormat dst = GetFormat();
        // Filtering in the destination's format is acceptable only if it does not drop alpha the
        // source has. From RGBA32 to RGB24 this is false, so RGB24 is passed over and RGBA32 is
        // chosen as the source's own format.
        const bool alphaOk = !HasAlphaTextureFormat(src) || HasAlphaTextureFormat(dst);
        static const TextureFormat kWorking[] = { kTexFormatAlpha8, kTexFormatRGB24, kTexFormatBGR24, kTexFormatRGBA32, kTexFormatBGRA32,
                                                  kTexFormatARGB32, kTexFormatRGBFloat, kTexFormatARGBFloat, kTexFormatRGBAFloat };
        TextureFormat working = kTexFormatNone;
        // List order decides when both formats qualify. From RGB24 to RGBA32 the first hit is
        // RGB24, so the scaling runs on three channels and the conversion comes last.
        for (TextureFormat candidate : kWorking)
            if (candidate == src || (candidate == dst && alphaOk))
            {
                working = candidate;
                break;
            }
        // Packed 16-bit formats are widened for filtering. From ARGB4444 to RGB24 no entry above
        // fits, because the destination would lose alpha, so the work is done in ARGB32.
        if (working == kTexFormatNone)
        {
            if (src == kTexFormatARGB4444 || dst == kTexFormatARGB4444)
                working = kTexFormatARGB32;
            else if (src == kTexFormatRGBA4444 || dst == kTexFormatRGBA4444)
                working = kTexFormatRGBA32;
            else if (src == kTexFormatRGB565 || dst == kTexFormatRGB565)
                working = kTexFormatRGB24;
        }
        // Equal sizes need no filtering, so a converting copy is enough and no temporary image is
        // made.
        if (source.GetWidth() == GetWidth() && source.GetHeight() == GetHeight())
        {
            fwcore::BlitImage(source, *this, 0);
            return;
        }
        const ColorSpace linear = kColorSpaceLinear;
        // The scaler gets both images in the working format, so a temporary is made just for the
        // side that differs: the source is converted before scaling, the destination after it.
        // When both sides already match, the scaler runs directly between them. The temporaries
        // free their buffers on leaving their block.
        if (working != src && working != dst)
        {
            Image in(source.GetWidth(), source.GetHeight(), working);
            fwcore::BlitImage(source, in, 0);
            Image out(GetWidth(), GetHeight(), working);
            if (in.IsValid() && out.IsValid())
                BlitScaleStbImageImpl(in, out, linear);
            fwcore::BlitImage(out, *this, 0);
        }
        else if (working == src && working != dst)
        {
            Image out(GetWidth(), GetHeight(), working);
            if (out.IsValid())
                BlitScaleStbImageImpl(source, out, linear);
            fwcore::BlitImage(out, *this, 0);
        }
        else if (working == dst && working != src)
        {
            Image in(source.GetWidth(), source.GetHeight(), working);
            fwcore::BlitImage(source, in, 0);
            if (in.IsValid())
                BlitScaleStbImageImpl(in, *this, linear);
        }
        else
            BlitScaleStbImageImpl(source, *this, linear);
    }
}

void ImageReference::BlitImage(int x, int y, const ImageReference& source)
{
    if (!IsValid() || !source.IsValid())
        return;
    if (x != 0 || y != 0)
        fwcore::BlitImage(source, *this, x, y);
    else
        fwcore::BlitImage(source, *this, 0);
}

void ImageReference::FlipImageY()
{
    if (IsValid())
        fwcore::FlipImageY(*this);
}

void ImageReference::ClearImage(const ColorRGBA32& color, ClearMode mode)
{
    if (IsValid())
        fwcore::ClearImage(*this, color, int(mode));
}

ImageReference ImageReference::ClipImage(int x, int y, int width, int height) const
{
    if (!IsValid())
        return ImageReference(0, 0, 0, m_Format, nullptr);
    // The origin is moved into the image first, and the size is then cut at the far edge. In an
    // image 100 wide, x 90 with width 20 gives cx 90 and cw min(110, 100) - 90 = 10.
    const int cx = x < 0 ? 0 : std::min(x, m_Width);
    const int cy = y < 0 ? 0 : std::min(y, m_Height);
    // Each side on its own: a part outside one axis keeps the other's size.
    const int cw = std::max(0, std::min(width + cx, m_Width) - cx);
    const int ch = std::max(0, std::min(height + cy, m_Height) - cy);
    // The result points into this image's memory and keeps its row bytes, so stepping one row down
    // skips the pixels outside the clip. It must not be used after this image's buffer is freed. A
    // clip of zero width or height gets no pixels from the constructor.
    uint8_t* pixels = m_Image + size_t(cx) * GetBytesFromTextureFormat(m_Format) + int64_t(cy) * m_RowBytes;
    ImageReference clipped(cw, ch, m_RowBytes, m_Format, pixels);
    return clipped;
}

Image::Image(int width, int height, TextureFormat format)
{
    SetImage(width, height, format, true);
}

Image::~Image()
{
    Free();
}

void Image::Free()
{
    if (m_Image != nullptr)
        VORLA_FREE(kMemTexture, m_Image);
    m_Image = nullptr;
    m_BufferBytes = 0;
}

// Height x row bytes plus one whole pixel of zeroed padding for readers of
// the pixel past the last one.
void Image::Allocate()
{
    // Relies on Free having run just before, so that returning here leaves the image without a
    // buffer.
    if (m_Width <= 0 || m_Height <= 0 || !FormatCarriesPixels(m_Format))
        return;
    const uint64_t bytes = uint64_t(m_Height) * uint64_t(m_RowBytes);
    const int padding = GetMaxBytesPerPixel(m_Format);
    m_Image = static_cast<uint8_t*>(VORLA_MALLOC_ALIGNED(kMemTexture, size_t(bytes) + padding, 16));
    // Only the padding is cleared; the pixels are uninitialised until something writes them.
    std::memset(m_Image + bytes, 0, padding);
    // This sum has to match the one for needed in SetImage, or an exact request would not
    // recognise a buffer of the right size. For 4x4 RGBA32 it is 4 * 16 + 4 = 68.
    m_BufferBytes = bytes + GetBytesFromTextureFormat(m_Format);
}

void Image::SetImage(int width, int height, TextureFormat format, bool exact)
{
    // The fields are set before the buffer is looked at, because Allocate works from them.
    m_Width = width;
    m_Height = height;
    m_Format = format;
    m_RowBytes = width * GetBytesFromTextureFormat(format);
    const uint64_t needed = uint64_t(std::max(height, 0)) * uint64_t(std::max(m_RowBytes, 0)) + GetBytesFromTextureFormat(format);
    const bool carries = width > 0 && height > 0 && FormatCarriesPixels(format);
    // Reuse depends on bytes and not on shape: 8x2 and 4x4 in RGBA32 both need 68, so one can take
    // over the other's buffer, old contents included. Without exact a larger buffer will do, and
    // m_BufferBytes keeps the real capacity, so the image can shrink and grow again without
    // allocating.
    if (m_Image != nullptr && carries && (exact ? m_BufferBytes == needed : m_BufferBytes >= needed))
        return;
    Free();
    Allocate();
}

void Image::SetImage(const ImageReference& source, bool exact)
{
    // Resizing from itself could free the very pixels that are to be copied, as with exact set and
    // a buffer larger than needed.
    if (&source == this)
        return;
    SetImage(source.GetWidth(), source.GetHeight(), source.GetFormat(), exact);
    if (IsValid() && source.IsValid())
        fwcore::BlitImage(source, *this, 0);
}

namespace
{
// Division rounded up, so a partly filled block counts as whole: 5 pixels in blocks of 4 take 2.
// Size 0 gives 0.
uint64_t Blocks(uint64_t size, uint64_t block)
{
    return (size + block - 1) / block;
}

bool OneOf(int format, std::initializer_list<int> formats)
{
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

// Both format ranges share one table of block sides; format 56, for example, takes entry 2, which
// is 6. The result 0 means the format is in neither range, and callers use it as that test.
int ASTCBlockSide(int format)
{
    static const int kSides[6] = { 4, 5, 6, 8, 10, 12 };
    if (format >= 48 && format <= 53)
        return kSides[format - 48];
    if (format >= 54 && format <= 59)
        return kSides[format - 54];
    return 0;
}
} // namespace

uint64_t CalculateImageSize(int width, int height, TextureFormat format)
{
    if (width < 1 || height < 1)
        return 0;
    // Widened before multiplying, so large textures do not overflow 32-bit arithmetic.
    const uint64_t w = uint64_t(width), h = uint64_t(height);
    // Partial blocks are paid for in full: 5x5 in format 10 takes 2 * 2 blocks of 8 bytes, 32 in
    // all.
    if (OneOf(format, { 10, 26, 35 }))
        return Blocks(w, 4) * Blocks(h, 4) * 8;
    if (OneOf(format, { 11, 12, 24, 25, 27, 36 }))
        return Blocks(w, 4) * Blocks(h, 4) * 16;
    // This family has a smallest stored size, which the last mip levels fall under. A 1x1 level
    // counts as 16x8 at 2 bits per pixel, so it takes 32 bytes; the added 7 rounds bits up to
    // whole bytes.
    if (format == 30 || format == 31)
        return (std::max<uint64_t>(w, 16) * std::max<uint64_t>(h, 8) * 2 + 7) / 8;
    if (format == 32 || format == 33)
        return (std::max<uint64_t>(w, 8) * std::max<uint64_t>(h, 8) * 4 + 7) / 8;
    if (OneOf(format, { 34, 41, 42, 45, 46, 60 }))
        return (std::max<uint64_t>(w, 4) * std::max<uint64_t>(h, 4) * 4 + 7) / 8;
    if (OneOf(format, { 43, 44, 47, 61 }))
        return std::max<uint64_t>(w, 4) * std::max<uint64_t>(h, 4);
    if (const int side = ASTCBlockSide(format))
        return Blocks(w, side) * Blocks(h, side) * 16;
    if (format == kTexFormatYUY2)
        return w * h * 2;
    return h * uint64_t(GetRowBytesFromWidthAndFormat(width, format));
}

// Counts the halvings, rounded down, until the largest side is 1, plus the full-size level. A side
// of 5 goes 5, 2, 1 and gives 3; sizes of 1 or less give 1.
int CalculateMipMapCount3D(int width, int height, int depth)
{
    int largest = std::max(width, std::max(height, depth));
    int count = 1;
    while (largest > 1)
    {
        largest >>= 1;
        ++count;
    }
    return count;
}

uint64_t CalculateMipMapOffset(int width, int height, TextureFormat format, int mip)
{
    if (width == 0 || height == 0)
        return 0;
    // Levels lie one after another without gaps, and a side that reaches 1 stays there. For 4x4
    // RGBA32, level 2 starts at 64 + 16 = 80.
    uint64_t offset = 0;
    for (int i = 0; i < mip; ++i)
        offset += CalculateImageSize(std::max(1, width >> i), std::max(1, height >> i), format);
    return offset;
}

uint64_t CalculateImageSizeWithMipCount(int width, int height, TextureFormat format, int count)
{
    // The offset of the level after the last one is also the total size of the first count levels.
    return CalculateMipMapOffset(width, height, format, count);
}

uint64_t CalculateImageMipMapSize(int width, int height, TextureFormat format)
{
    return CalculateMipMapOffset(width, height, format, CalculateMipMapCount3D(width, height, 1));
}

uint64_t CalculateImageMipLevelSize(int width, int height, TextureFormat format, int mip)
{
    return CalculateImageSize(std::max(1, width >> mip), std::max(1, height >> mip), format);
}

namespace
{
// slice = average of slice and other, by the format's component kind.
void AverageSlices(uint8_t* slice, const uint8_t* other, size_t bytes, TextureFormat format)
{
    if (IsFloatTextureFormat(format))
    {
        // Values are moved with memcpy because a byte pointer promises no float alignment.
        for (size_t i = 0; i + 4 <= bytes; i += 4)
        {
            float a, b;
            std::memcpy(&a, slice + i, 4);
            std::memcpy(&b, other + i, 4);
            const float m = (a + b) * 0.5f;
            std::memcpy(slice + i, &m, 4);
        }
    }
    else if (IsHalfTextureFormat(format))
    {
        for (size_t i = 0; i + 2 <= bytes; i += 2)
        {
            uint16_t a, b;
            std::memcpy(&a, slice + i, 2);
            std::memcpy(&b, other + i, 2);
            const uint16_t m = FloatToHalfConverter::Convert((HalfToFloat(a) + HalfToFloat(b)) * 0.5f);
            std::memcpy(slice + i, &m, 2);
        }
    }
    else
    {
        // The sum is formed as int, so 255 and 255 give 510 and then 255 without wrapping. Odd
        // sums round down: 1 and 2 give 1.
        for (size_t i = 0; i < bytes; ++i)
            slice[i] = uint8_t((slice[i] + other[i]) >> 1);
    }
}
} // namespace

// The buffer must already have room for the whole chain, with level 0 filled in at its start. Each
// level is read to make the next, written directly behind it. In a volume, all slices of one level
// come before the next level.
void CreateMipMap(uint8_t* buffer, int width, int height, int depth, TextureFormat format)
{
    if (width == 0 || height == 0)
    {
        WarningString(Format("Invalid width (%d) or height (%d) used for creating mipmaps.", width, height).c_str());
        return;
    }
    const int levels = CalculateMipMapCount3D(width, height, depth);
    if (levels < 2 || !ImageReference::FormatCarriesPixels(format))
        return;
    const int bpp = GetBytesFromTextureFormat(format);
    uint8_t* scratch = nullptr;
    uint8_t* current = buffer;
    int w = width, h = height, d = std::max(depth, 1);
    for (int level = 0; level < levels - 1; ++level)
    {
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2), nd = std::max(1, d / 2);
        const size_t sliceBytes = size_t(w) * h * bpp;
        const size_t nextSliceBytes = size_t(nw) * nh * bpp;
        uint8_t* next = current + sliceBytes * d;
        // Once a volume is down to one slice, its remaining levels are made by this plain 2D step.
        if (d < 2)
        {
            ImageReference from(w, h, w * bpp, format, current);
            ImageReference to(nw, nh, nw * bpp, format, next);
            fwcore::BlitImage(from, to, 2);
        }
        else
        {
            // Allocated once, at the first volume level, and large enough for the later ones
            // because slices do not grow. The extra pixel gives the same room past the end that
            // Image's padding does.
            if (scratch == nullptr)
                scratch = static_cast<uint8_t*>(VORLA_MALLOC(kMemTempAlloc, bpp + nextSliceBytes));
            // Slices are scaled down in pairs and each pair is then averaged into one. A depth of
            // 4 makes two slices from 0/1 and 2/3; with an odd depth such as 5, slice 4 is not
            // read.
            for (int j = 0; j < nd; ++j)
            {
                ImageReference even(w, h, w * bpp, format, current + sliceBytes * (2 * j));
                ImageReference odd(w, h, w * bpp, format, current + sliceBytes * (2 * j + 1));
                ImageReference to(nw, nh, nw * bpp, format, next + nextSliceBytes * j);
                ImageReference temp(nw, nh, nw * bpp, format, scratch);
                fwcore::BlitImage(even, to, 2);
                fwcore::BlitImage(odd, temp, 2);
                AverageSlices(next + nextSliceBytes * j, scratch, nextSliceBytes, format);
            }
        }
        current = next;
        w = nw;
        h = nh;
        d = nd;
    }
    if (scratch != nullptr)
        VORLA_FREE(kMemTempAlloc, scratch);
}

// Fills the area right of and below the content by repeating its last column and row. The content
// must be at least one pixel each way, since cw - 1 and ch - 1 are used as positions, and no wider
// than the image. With content 3 wide in an image 5 wide, columns 3 and 4 copy column 2.
void PadImageBorder(ImageReference& image, int contentWidth, int contentHeight)
{
    if (!image.IsValid())
        return;
    const int bpp = GetBytesFromTextureFormat(image.GetFormat());
    const int width = image.GetWidth();
    const int cw = contentWidth, ch = contentHeight;
    auto repeatEdge = [&](uint8_t* row) {
        for (int x = cw; x < width; ++x)
            std::memcpy(row + size_t(x) * bpp, row + size_t(cw - 1) * bpp, bpp);
    };
    for (int y = 0; y < ch && y < image.GetHeight(); ++y)
        if (cw < width)
            repeatEdge(image.GetRowPtr(y));
    for (int y = ch; y < image.GetHeight(); ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        // Copies the content columns only and then extends the row itself, so the corner area
        // takes the last content pixel.
        std::memcpy(row, image.GetRowPtr(ch - 1), size_t(cw) * bpp);
        if (cw < width)
            repeatEdge(row);
    }
}

uint64_t CompressedBlockBytes(TextureFormat format, int width, int height)
{
    // BlitCopyCompressedImage holds the same list and the same side rule; a format added to one
    // must be added to the other. For format 50, side 6, a 10x10 image takes 2 * 2 * 16 = 64
    // bytes.
    const uint64_t blockBytes = OneOf(format, { 10, 26, 34, 35, 41, 42, 45, 46 }) ? 8 : 16;
    const int side = ASTCBlockSide(format) != 0 ? ASTCBlockSide(format) : 4;
    return Blocks(uint64_t(std::max(width, 0)), side) * Blocks(uint64_t(std::max(height, 0)), side) * blockBytes;
}

void BlitCopyCompressedImage(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination,
                             int destinationWidth, int destinationHeight, bool clearRest)
{
    const size_t blockBytes = OneOf(format, { 10, 26, 34, 35, 41, 42, 45, 46 }) ? 8 : 16;
    const int side = ASTCBlockSide(format) != 0 ? ASTCBlockSide(format) : 4;
    // The source is read as tightly packed block rows, while the destination advances by its own
    // width. The destination must be at least as large as the source in blocks, because neither
    // the copy nor the subtraction below checks it.
    const size_t sourceRow = Blocks(uint64_t(sourceWidth), side) * blockBytes;
    const size_t destinationRow = Blocks(uint64_t(destinationWidth), side) * blockBytes;
    const uint64_t blockRows = Blocks(uint64_t(sourceHeight), side);
    for (uint64_t row = 0; row < blockRows; ++row)
    {
        std::memcpy(destination, source, sourceRow);
        if (clearRest)
            std::memset(destination + sourceRow, 0, destinationRow - sourceRow);
        source += sourceRow;
        destination += destinationRow;
    }
    if (clearRest)
    {
        // The pointer now stands at the first block row after the copy. For format 10, an 8x8
        // source in a 16x16 destination leaves 2 rows of 32 bytes to clear here.
        const uint64_t destinationRows = Blocks(uint64_t(destinationHeight), side);
        if (destinationRows > blockRows)
            std::memset(destination, 0, size_t(destinationRows - blockRows) * destinationRow);
    }
}

namespace
{
float GammaToLinear(float v)
{
    if (v <= 0.04045f)
        return v / 12.92f;
    if (v < 1.0f)
        return std::pow((v + 0.055f) / 1.055f, 2.4f);
    // Exactly 1 is returned without going through pow, so an intensity of 1 scales by exactly 1.
    if (v == 1.0f)
        return 1.0f;
    return std::pow(v, 2.2f);
}

constexpr float kRGBMRange = 34.493244f;   // 5^2.2
constexpr float kDoubleLDRRange = 4.5947938f; // 2^2.2
} // namespace

Vector4f GetTextureDecodeValues(int usageMode, int textureColorSpace)
{
    switch (usageMode)
    {
        case 2: case 5: case 9:
            // Texture colour space 0 uses the plain range, and any other value uses the range
            // raised to the power 2.2: 5 becomes about 34.49.
            return textureColorSpace == 0 ? Vector4f(5, 1, 0, 1) : Vector4f(kRGBMRange, 2.2f, 0, 1);
        case 1: case 7:
            return textureColorSpace == 0 ? Vector4f(2, 1, 0, 0) : Vector4f(kDoubleLDRRange, 1, 0, 0);
        case 4:
            return Vector4f(2, 1, -1, 0);
        default:
            return Vector4f(1, 1, 0, 0);
    }
}

// At intensity 1 this gives the same factors as GetTextureDecodeValues, up to rounding. The active
// colour space decides how intensity is converted for usage 0 and for the ranged usages in texture
// colour space 0; in the other scaled cases the texture's colour space decides.
Vector4f GetTextureDecodeValuesWithIntensity(int usageMode, int textureColorSpace, int activeColorSpace, float intensity)
{
    const float linearIntensity = activeColorSpace == 1 ? GammaToLinear(intensity) : intensity;
    switch (usageMode)
    {
        case 0:
            return Vector4f(linearIntensity, 1, 0, 0);
        case 1: case 7:
        {
            // Intensity is doubled before the conversion, because the curve is not a pure power
            // below 1. At 0.5 this gives exactly 1, while converting first and scaling by
            // kDoubleLDRRange would give about 0.98.
            const float v = 2.0f * intensity;
            return Vector4f(textureColorSpace == 0 ? v : GammaToLinear(v), 1, 0, 0);
        }
        case 2: case 5: case 9:
            return textureColorSpace == 0 ? Vector4f(5.0f * linearIntensity, 1, 0, 1)
                                          : Vector4f(kRGBMRange * GammaToLinear(intensity), 2.2f, 0, 1);
        case 4:
            return Vector4f(2, 1, -1, 0);
        default:
            return Vector4f(1, 1, 0, 0);
    }
}
