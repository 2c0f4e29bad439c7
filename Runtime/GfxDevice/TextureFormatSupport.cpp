/*
 * Answers two separate format questions: one from the active device's capability record, the other
 * from a fixed list in which the renderer argument decides a single format.
 */
#include "Runtime/GfxDevice/TextureFormatSupport.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/TextureFormatInfo.h"

bool NeedToDecompressTextureFormat(TextureFormat format)
{
    // Uncompressed formats leave here without a capability lookup, so false does not prove the
    // device supports the format.
    if (!IsAnyCompressedTextureFormat(format))
        return false;
    return !GetGraphicsCaps().supportsTextureFormat[format];
}

bool IsSupportedReadPixelsFormat(TextureFormat format, GfxDeviceRenderer renderer)
{
    switch (format)
    {
        case kTexFormatRGB24:
        case kTexFormatRGBA32:
        case kTexFormatARGB32:
        case kTexFormatARGBFloat:
        case kTexFormatRGBAHalf:
        case kTexFormatRGBAFloat:
            return true;
        case kTexFormatAlpha8:
            return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererMetal;
        default:
            return false;
    }
}
