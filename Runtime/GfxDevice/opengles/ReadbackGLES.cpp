/*
 * Copies a rectangle of the current framebuffer either into a CPU image or into a render texture.
 * Both entry points take the first colour surface of the current draw framebuffer, point the read
 * binding at it, and resolve it into a temporary surface when that is needed. ReadbackImage then
 * hands over to ReadPixelsIntoImage, while GrabIntoRenderTexture tries its GPU paths in turn and
 * falls back to a CPU round trip. The read binding carries the source between these steps, so it
 * is saved before the work and put back at the end.
 */
#include "Runtime/GfxDevice/opengles/ReadbackGLES.h"

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/BlitFramebufferGLES.h"
#include "Runtime/GfxDevice/opengles/ComputeGLES.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Math/Rect.h"

#include <algorithm>

namespace
{
// Colour and alpha component counts; depth and stencil formats have none.
struct ComponentDetails
{
    uint32_t color;
    uint32_t alpha;
    bool Any() const { return color + alpha != 0; }
    // Compares colour and alpha separately: {3, 1} covers {3, 0}, but {1, 0} does not. {0, 0} is
    // covered even by another {0, 0}, so callers also ask Any() of both sides to keep depth and
    // stencil formats out.
    bool Covers(const ComponentDetails& other) const { return color >= other.color && alpha >= other.alpha; }
};

ComponentDetails DetailsOf(GraphicsFormat format)
{
    if (IsDepthFormat(format) || IsStencilFormat(format))
        return ComponentDetails{ 0, 0 };
    return ComponentDetails{ GetColorComponentCount(format), GetAlphaComponentCount(format) };
}

// The destination texture is bound on the active unit.
bool IsImmutable(ApiGLES& api, const GLESTexture& texture)
{
    // Without texture storage no texture can be immutable, and GL would not know the parameter
    // queried below.
    if (!GetGraphicsCapsGLES().hasTextureStorage)
        return false;
    GLint immutable = GL_FALSE;
    api.glGetTexParameteriv(texture.target, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
    return immutable == GL_TRUE;
}

// Shader writes into the destination become visible to the next kind of access.
void Barrier(const GLESTexture& destination, gles::BarrierKind kind)
{
    if (ComputeGLES* compute = GetComputeGLES())
        compute->MemoryBarrierImmediate(destination.writeTime, kind);
}

// Accepts null for the case where no resolve took place. The framebuffer goes first, since
// releasing it still needs the surface pointer.
void ReleaseResolveSurface(GfxFramebufferGLES& framebuffer, GfxDevice& device, RenderSurfaceGLES* surface)
{
    if (surface == nullptr)
        return;
    framebuffer.ReleaseFramebuffer(surface, nullptr);
    device.DeallocRenderSurface(surface);
}
} // namespace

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
        // Moves the source start by the amount cut off on the left: destX -3, x 5 and width 10
        // become destX 0, x 8 and width 7, so the remaining pixels keep their place.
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
    // Distance between image rows in pixels, the unit GL_PACK_ROW_LENGTH counts in: 1024 row bytes
    // at 4 bytes a pixel give 256.
    const int rowPixels = image.GetRowBytes() / static_cast<int>(GetBlockSize(imageFormat));
    // Rows of the image further apart than the rectangle's need a row length,
    // which OpenGL ES 2 lacks.
    const bool packedRows = rowPixels == width || !IsGfxLevelES2(GetGraphicsCapsGLES().featureLevel);
    // Reads straight into the image when GL can lay out the rows itself. The default pack
    // alignment pads each row to a multiple of 4 bytes, so the image's row size has to be one too,
    // or later rows would drift.
    if ((sameFormat || floatFromHalf) && packedRows && image.GetRowBytes() % 4 == 0)
    {
        const gl::FormatDesc& desc = api.translate.GetFormatDesc(sourceFormat);
        if (rowPixels != width)
            api.glPixelStorei(GL_PACK_ROW_LENGTH, rowPixels);
        api.glReadPixels(x, y, width, height, desc.externalFormat, floatFromHalf ? GL_FLOAT : desc.type, destination);
        // Pack state stays set in the context, and the other reads here expect tightly packed
        // rows.
        if (rowPixels != width)
            api.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        return;
    }
    // Otherwise a four-component staging copy is read and converted. Float sources are staged as
    // 32-bit floats, because 8-bit normalized values would clamp them to 0..1.
    const GraphicsFormat readFormat = IsIEEE754Format(sourceFormat) ? kFormatRGBA32_SFloat : kFormatRGBA8_UNorm;
    const gl::FormatDesc& desc = api.translate.GetFormatDesc(readFormat);
    dynamic_array<uint8_t> pixels(kMemTempAlloc);
    pixels.resize_uninitialized(ComputeMipmapSize(width, height, readFormat));
    api.glReadPixels(x, y, width, height, desc.externalFormat, desc.type, pixels.data());
    ConvertMipmap(readFormat, pixels.data(), imageFormat, destination, image.GetRowBytes(), width, height, 1);
}
} // namespace gles

namespace gles
{
void ReadbackImage(GfxFramebufferGLES& framebuffer, ApiGLES& api, GfxDevice& device, ImageReference& image, int x, int y,
                   int width, int height, int destX, int destY)
{
    const gl::Handle read = api.GetFramebufferBinding(gl::kReadFramebuffer);
    api.BindFramebuffer(gl::kReadFramebuffer, api.GetFramebufferBinding(gl::kDrawFramebuffer));
    RenderSurfaceGLES* source = framebuffer.GetCurrentColorSurface(0);
    GraphicsFormat format = source != nullptr ? GetSurfaceFormat(*source) : kFormatRGBA8_UNorm;
    if (format == kFormatNone)
        format = kFormatRGBA8_UNorm;
    RenderSurfaceGLES* resolved = nullptr;
    if (source != nullptr && NeedsResolve(api, *source, GetGraphicsFormat(image.GetFormat(), kTexColorSpaceLinear)))
    {
        // ReadPixelsIntoImage reads whatever the read binding holds, so this relies on
        // CreateResolveSurface leaving the resolved surface bound there. The format has to follow
        // it, as it picks the read path.
        resolved = framebuffer.CreateResolveSurface(source, nullptr);
        format = resolved->format;
    }
    ReadPixelsIntoImage(api, format, image, x, y, width, height, destX, destY);
    ReleaseResolveSurface(framebuffer, device, resolved);
    api.BindFramebuffer(gl::kReadFramebuffer, read);
}

void GrabIntoRenderTexture(GfxFramebufferGLES& framebuffer, BlitFramebufferDrawQuad& quad, ApiGLES& api, GfxDevice& device,
                           RenderSurfaceGLES* destination, int x, int y, int width, int height)
{
    RenderSurfaceGLES* source = framebuffer.GetCurrentColorSurface(0);
    GLESTexture* target = QueryTexture(destination->textureID);
    // Returns before any binding is touched, so nothing needs restoring. The destination itself
    // was already dereferenced and must not be null.
    if (source == nullptr || target == nullptr || target->texture == 0)
        return;
    const GraphicsCapsGLES& caps = GetGraphicsCapsGLES();
    const gl::Handle draw = api.GetFramebufferBinding(gl::kDrawFramebuffer);
    const gl::Handle read = api.GetFramebufferBinding(gl::kReadFramebuffer);
    api.BindFramebuffer(gl::kReadFramebuffer, draw);
    const GraphicsFormat destinationFormat = GetSurfaceFormat(*destination);
    GraphicsFormat sourceFormat = GetSurfaceFormat(*source);

    RenderSurfaceGLES* resolved = nullptr;
    if (NeedsResolve(api, *source, destinationFormat))
    {
        Barrier(*target, kBarrierFramebuffer);
        // A direct resolve is used only for the entire surface; a smaller or shifted rectangle
        // goes through a temporary one.
        const bool whole = x == 0 && y == 0 && width == source->width && height == source->height;
        const ComponentDetails from = DetailsOf(sourceFormat), to = DetailsOf(destinationFormat);
        // Equal formats pass at once. Otherwise both need colour or alpha components and the
        // source must have at least the destination's, as with RGBA into RGB.
        if (whole && (sourceFormat == destinationFormat || (from.Any() && to.Any() && from.Covers(to))))
        {
            framebuffer.ReadbackResolveMSAA(destination, source);
            api.BindFramebuffer(gl::kDrawFramebuffer, draw);
            api.BindFramebuffer(gl::kReadFramebuffer, read);
            return;
        }
        resolved = framebuffer.CreateResolveSurface(source, destination);
        // From here on the resolved copy stands in for the source, so the choices below test its
        // texture and format, not those of the multisampled surface.
        source = resolved;
        sourceFormat = GetSurfaceFormat(*source);
    }

    BindTexture(*target, 0);
    Barrier(*target, kBarrierTextureUpdate);
    const GLESTexture* sourceTexture = QueryTexture(source->textureID);
    // A draw needs a source it can sample. Integer formats are left out because a floating-point
    // sampler cannot read them, and a failed quad setup also falls through to the copies.
    if (sourceTexture != nullptr && sourceTexture->texture != 0 && !IsIntegerFormat(sourceFormat) &&
        InitializeBlitFramebuffer(quad, kBlitFramebufferAlphaFromTexture, kBlitFramebufferColorSpaceNone))
    {
        const gl::Handle into = framebuffer.GetFramebufferNameFromColorAttachment(destination);
        api.BindFramebuffer(gl::kDrawFramebuffer, into);
        api.BindFramebuffer(gl::kReadFramebuffer, into);
        BlitFramebuffer(quad, device, source->width, source->height, source->textureID, x, y, width, height,
                        0, 0, width, height);
        api.BindFramebuffer(gl::kDrawFramebuffer, draw);
    }
    else
    {
        const ComponentDetails from = DetailsOf(sourceFormat), to = DetailsOf(destinationFormat);
        const bool sameIntegerness = IsIntegerFormat(sourceFormat) == IsIntegerFormat(destinationFormat);
        // Decides whether glCopyTexSubImage2D is used for the pair. Integer and non-integer
        // formats do not mix. Desktop core GL takes the rest, while ES also wants a non-float
        // source with enough components: RGBA8 into RGB8 is copied, R8 into RGBA8 is not.
        const bool copies = sourceFormat == destinationFormat ||
                            (sameIntegerness && (IsGfxLevelCore(caps.featureLevel) ||
                                                 (!IsIEEE754Format(sourceFormat) && from.Any() && to.Any() && from.Covers(to))));
        if (copies)
            api.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
        else if (caps.hasBlitFramebuffer && sameIntegerness)
        {
            // A GL blit converts between normalized and float formats but refuses to mix them with
            // integer ones, hence the sameIntegerness test.
            const gl::Handle into = framebuffer.GetFramebufferNameFromColorAttachment(destination);
            api.BlitFramebuffer(api.GetFramebufferBinding(gl::kReadFramebuffer), 0, into, gl::Handle{},
                                RectT<int>(x, y, width, height), RectT<int>(0, 0, width, height), gl::kFramebufferTypeColor);
        }
        else
        {
            Barrier(*target, kBarrierPixelBuffer);
            dynamic_array<uint8_t> pixels(kMemTempAlloc);
            // Four bytes a pixel, so each row already meets the 4-byte pack alignment and gets no
            // padding. The cast comes first to keep the product out of int arithmetic.
            pixels.resize_uninitialized(static_cast<size_t>(width) * height * 4);
            api.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            // Immutable storage keeps its format: the bytes are converted to
            // it instead of re-specifying the level as RGBA8.
            if (target->format != kFormatRGBA8_UNorm && IsImmutable(api, *target))
            {
                dynamic_array<uint8_t> converted(kMemTempAlloc);
                converted.resize_uninitialized(ComputeMipmapSize(width, height, target->format));
                ConvertMipmap(kFormatRGBA8_UNorm, pixels.data(), target->format, converted.data(), width, height, 1);
                // Writes only the width by height corner at (0, 0), whereas the other branch
                // defines level 0 anew with exactly that size.
                api.TextureSubImage(target->texture, GL_TEXTURE_2D, 0, 0, target->format, 0, 0, 0, width, height, 1,
                                    converted.size(), converted.data());
            }
            else
                api.TextureImage(target->texture, GL_TEXTURE_2D, 0, 0, kFormatRGBA8_UNorm, width, height, 1, pixels.size(),
                                 pixels.data());
        }
    }
    api.BindFramebuffer(gl::kReadFramebuffer, read);
    ReleaseResolveSurface(framebuffer, device, resolved);
}
} // namespace gles
