#pragma once
// CPU images: ImageReference views pixels it does not own, Image owns them.
// Only the uncompressed storage formats carry pixels in a view; every
// operation on a view without pixels does nothing. Views and images belong
// to their caller; distinct images may be worked on from different threads.

#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"

#include <cstdint>

class ImageReference
{
public:
    enum BlitMode
    {
        BLIT_COPY = 0,
        BLIT_POINT_SCALE = 1,
        BLIT_BILINEAR_SCALE = 2,
        BLIT_HIGH_QUALITY_SCALE = 3,
    };
    // Bit 0 the colour channels, bit 1 alpha.
    enum ClearMode
    {
        CLEAR_COLOR = 1,
        CLEAR_ALPHA = 2,
        CLEAR_COLOR_ALPHA = 3,
    };
    enum ColorSpace
    {
        kColorSpaceLinear = 0,
        kColorSpaceSRGB = 1,
    };

    ImageReference() = default;
    // Keeps the pixels only for a positive size and a format that may carry them.
    ImageReference(int width, int height, int rowBytes, TextureFormat format, void* pixels);

    TextureFormat GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetImageData() const { return m_Image; }
    uint8_t* GetRowPtr(int y) const { return m_Image + int64_t(m_RowBytes) * y; }
    bool IsValid() const { return m_Image != nullptr; }

    // Fills this view from the source (modes 0 to 2 through Ferrow, 3 the
    // high-quality rescale).
    void BlitImage(const ImageReference& source, BlitMode mode = BLIT_COPY);
    // The source placed with its top-left corner at (x, y), clipped.
    void BlitImage(int x, int y, const ImageReference& source);
    void FlipImageY();
    void ClearImage(const ColorRGBA32& color, ClearMode mode = CLEAR_COLOR_ALPHA);
    // A view of a clamped part of this one; negative x or y moves the origin
    // to 0 without shortening the size asked for.
    ImageReference ClipImage(int x, int y, int width, int height) const;

    // Whether a view of this format may point at pixels.
    static bool FormatCarriesPixels(TextureFormat format);

protected:
    TextureFormat m_Format = kTexFormatNone;
    int m_Width = 0;
    int m_Height = 0;
    int m_RowBytes = 0;
    uint8_t* m_Image = nullptr;
};

class Image : public ImageReference
{
public:
    Image() = default;
    Image(int width, int height, TextureFormat format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Keeps the buffer when it is large enough (exactly as large with exact).
    void SetImage(int width, int height, TextureFormat format, bool exact);
    // Resized to the source and copied; nothing when the source is this image.
    void SetImage(const ImageReference& source, bool exact);

private:
    void Allocate();
    void Free();
    uint64_t m_BufferBytes = 0;
};

// Storage arithmetic, in bytes.
uint64_t CalculateImageSize(int width, int height, TextureFormat format);
int CalculateMipMapCount3D(int width, int height, int depth);
uint64_t CalculateMipMapOffset(int width, int height, TextureFormat format, int mip);
uint64_t CalculateImageSizeWithMipCount(int width, int height, TextureFormat format, int count);
uint64_t CalculateImageMipMapSize(int width, int height, TextureFormat format);
uint64_t CalculateImageMipLevelSize(int width, int height, TextureFormat format, int mip);

// Builds mip levels 1 onward in place behind level 0 (depth slices packed).
void CreateMipMap(uint8_t* buffer, int width, int height, int depth, TextureFormat format);
// Repeats the content rectangle's edge pixels over the rest of the image.
void PadImageBorder(ImageReference& image, int contentWidth, int contentHeight);
// Copies compressed block rows into a destination at least as large in blocks.
// CompressedBlockBytes is what it reads of a source, or writes of a destination, of that size.
uint64_t CompressedBlockBytes(TextureFormat format, int width, int height);
void BlitCopyCompressedImage(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination,
                             int destinationWidth, int destinationHeight, bool clearRest);
// The high-quality rescale of one image into another of the same format.
void BlitScaleStbImageImpl(const ImageReference& source, ImageReference& destination, ImageReference::ColorSpace colorSpace);

// The vector shaders decode samples of a texture usage mode with.
Vector4f GetTextureDecodeValues(int usageMode, int textureColorSpace);
Vector4f GetTextureDecodeValuesWithIntensity(int usageMode, int textureColorSpace, int activeColorSpace, float intensity);
