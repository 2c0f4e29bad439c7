#include "Runtime/GfxDevice/opengles/ReadbackGLES.h"

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/Graphics/Image.h"

#include <algorithm>

namespace gles
{
void ReadPixelsIntoImage(ApiGLES& api, GraphicsFormat sourceFormat, ImageReference& image, int x, int y, int width,
                         int height, int destX, int destY)
{
    if (sourceFormat == kFormatNone)
        sourceFormat = kFormatRGBA8_UNorm;
    // GL writes whole rows: a rectangle past the image's edges would write
    // past its pixels.
    if (destX < 0)
    {
        x -= destX;
        width += destX;
        destX = 0;
    }
    if (destY < 0)
    {
        y -= destY;
        height += destY;
        destY = 0;
    }
    width = std::min(width, image.GetWidth() - destX);
    height = std::min(height, image.GetHeight() - destY);
    if (!image.IsValid() || width <= 0 || height <= 0)
        return;

    const GraphicsFormat imageFormat = GetGraphicsFormat(image.GetFormat(), kTexColorSpaceLinear);
    uint8_t* destination = image.GetRowPtr(destY) + static_cast<size_t>(GetBlockSize(imageFormat)) * destX;
    const bool fourComponents = GetColorComponentCount(imageFormat) + GetAlphaComponentCount(imageFormat) == 4;
    const bool sameFormat = fourComponents && imageFormat == sourceFormat;
    // Half-float targets read as 32-bit floats; GL only promises that for RGBA.
    const bool floatFromHalf = fourComponents && IsFloatFormat(imageFormat) && IsHalfFormat(sourceFormat) &&
                               GetColorComponentCount(sourceFormat) + GetAlphaComponentCount(sourceFormat) == 4;
    const int rowPixels = image.GetRowBytes() / static_cast<int>(GetBlockSize(imageFormat));
    // Rows of the image further apart than the rectangle's need a row length,
    // which OpenGL ES 2 lacks.
    const bool packedRows = rowPixels == width || !IsGfxLevelES2(GetGraphicsCapsGLES().featureLevel);
    if ((sameFormat || floatFromHalf) && packedRows && image.GetRowBytes() % 4 == 0)
    {
        const gl::FormatDesc& desc = api.translate.GetFormatDesc(sourceFormat);
        if (rowPixels != width)
            api.glPixelStorei(GL_PACK_ROW_LENGTH, rowPixels);
        api.glReadPixels(x, y, width, height, desc.externalFormat, floatFromHalf ? GL_FLOAT : desc.type, destination);
        if (rowPixels != width)
            api.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        return;
    }
    const GraphicsFormat readFormat = IsIEEE754Format(sourceFormat) ? kFormatRGBA32_SFloat : kFormatRGBA8_UNorm;
    const gl::FormatDesc& desc = api.translate.GetFormatDesc(readFormat);
    dynamic_array<uint8_t> pixels(kMemTempAlloc);
    pixels.resize_uninitialized(ComputeMipmapSize(width, height, readFormat));
    api.glReadPixels(x, y, width, height, desc.externalFormat, desc.type, pixels.data());
    ConvertMipmap(readFormat, pixels.data(), imageFormat, destination, image.GetRowBytes(), width, height, 1);
}
} // namespace gles
