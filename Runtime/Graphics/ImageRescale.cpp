// The high-quality rescale through the stb resizer; its working memory comes
// from temporary memory through StbAlloc and StbFree.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageResampler.h"
#include "Runtime/Graphics/TextureFormatInfo.h"

#include <cstddef>

namespace
{
// Supplies the resizer's working memory at 16-byte alignment; the context argument is ignored, and
// blocks go back through StbFree under the same label.
void* StbAlloc(size_t size, void*)
{
    return VORLA_MALLOC_ALIGNED(kMemTempAlloc, size, 16);
}

void StbFree(void* pointer, void*)
{
    // A null pointer is skipped here, before the allocator sees it.
    if (pointer != nullptr)
        VORLA_FREE(kMemTempAlloc, pointer);
}
} // namespace

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
// The library's implementation picks these macros up when its header is included, so both must be
// defined above that include and stay a matching pair.
#define STBIR_MALLOC(size, context) StbAlloc((size), (context))
#define STBIR_FREE(pointer, context) StbFree((pointer), (context))
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

namespace
{
// How the resizer should read a pixel: interleaved channels, the index of alpha among them, and
// the component type. A channel count of 0 marks a format it can't handle.
struct StbLayout
{
    int channels;
    int alphaChannel;
    stbir_datatype type;
};

// RGB and BGR orders share an entry because the colour channels are filtered alike; only the
// position of alpha matters, as it is kept out of the sRGB conversion.
StbLayout LayoutOf(TextureFormat format)
{
    switch (format)
    {
        case kTexFormatAlpha8: return { 1, 0, STBIR_TYPE_UINT8 };
        case kTexFormatRGB24:
        case kTexFormatBGR24: return { 3, STBIR_ALPHA_CHANNEL_NONE, STBIR_TYPE_UINT8 };
        case kTexFormatRGBA32:
        case kTexFormatBGRA32: return { 4, 3, STBIR_TYPE_UINT8 };
        case kTexFormatARGB32: return { 4, 0, STBIR_TYPE_UINT8 };
        case kTexFormatARGBFloat: return { 4, 0, STBIR_TYPE_FLOAT };
        case kTexFormatRGBAFloat: return { 4, 3, STBIR_TYPE_FLOAT };
        case kTexFormatRGBFloat: return { 3, STBIR_ALPHA_CHANNEL_NONE, STBIR_TYPE_FLOAT };
        // The library refuses a channel count of 0 without writing.
        default: return { 0, STBIR_ALPHA_CHANNEL_NONE, STBIR_TYPE_UINT8 };
    }
}
} // namespace

// The layout comes from the source format alone and is applied to both images, so the destination
// must have the same format.
void BlitScaleStbImageImpl(const ImageReference& source, ImageReference& destination, ImageReference::ColorSpace colorSpace)
{
    const TextureFormat format = source.GetFormat();
    const StbLayout layout = LayoutOf(format);
    // An unchanged size counts as not shrinking: 256x256 to 128x256 uses the shrinking kernel
    // across and the B-spline down.
    const bool shrinkX = destination.GetWidth() < source.GetWidth();
    const bool shrinkY = destination.GetHeight() < source.GetHeight();
    const bool hdr = IsHDRFormat(format);
    if (hdr && (shrinkX || shrinkY) && layout.channels > 0 && layout.type == STBIR_TYPE_FLOAT)
    {
        // The library has no kernel without negative lobes: HDR values that
        // shrink would ring below zero under the plain Mitchell filter.
        using namespace imageresize;
        imageresize::ResampleFloat(reinterpret_cast<const float*>(source.GetImageData()), source.GetWidth(), source.GetHeight(),
                                   source.GetRowBytes(), reinterpret_cast<float*>(destination.GetImageData()), destination.GetWidth(),
                                   destination.GetHeight(), destination.GetRowBytes(), layout.channels, layout.alphaChannel,
                                   shrinkX ? kFilterPositiveMitchell : kFilterCubicBSpline, shrinkY ? kFilterPositiveMitchell : kFilterCubicBSpline,
                                   colorSpace != ImageReference::kColorSpaceLinear);
        return;
    }
    const stbir_filter horizontal = shrinkX ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE;
    const stbir_filter vertical = shrinkY ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE;
    // Colours are declared premultiplied, so the library doesn't weight them by alpha. A colour
    // space other than linear is taken as sRGB, as in the float path above.
    stbir_resize(source.GetImageData(), source.GetWidth(), source.GetHeight(), source.GetRowBytes(), destination.GetImageData(),
                 destination.GetWidth(), destination.GetHeight(), destination.GetRowBytes(), layout.type, layout.channels, layout.alphaChannel,
                 STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, horizontal, vertical,
                 colorSpace == ImageReference::kColorSpaceLinear ? STBIR_COLORSPACE_LINEAR : STBIR_COLORSPACE_SRGB, nullptr);
}
