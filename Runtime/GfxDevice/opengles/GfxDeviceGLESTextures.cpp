// The GL device's texture operations: uploads into the texture records,
// deletion, native textures, copies, plug-in updates, sparse textures and
// pixel read-back.

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxContextGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/ReadbackGLES.h"
#include "Runtime/GfxDevice/opengles/SparseTexturesGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/PluginInterface/IVorlaInterface.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>

namespace
{
// Size of a mip level, never below one: 256 at level 3 gives 32, while 4 at level 5 would shift to
// 0 and gives 1.
int Shifted(int size, int level)
{
    return std::max(1, size >> level);
}

// Shared gate of the three CopyTexture overloads. A missing record and a record whose GL name is 0
// are treated alike, with an error that names the side concerned. Only block sizes are compared,
// so two different formats with 4-byte blocks may be copied into each other; sizes, levels and
// rectangles are not looked at.
bool CheckCopyTextureArguments(ApiGLES& api, const GLESTexture* source, const GLESTexture* destination)
{
    if (source == nullptr || source->texture == 0)
    {
        ErrorString("Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture that is not "
                    "created yet?");
        return false;
    }
    if (destination == nullptr || destination->texture == 0)
    {
        ErrorString("Graphics.CopyTexture could not find destination GL texture object. Maybe it is a RenderTexture that is "
                    "not created yet?");
        return false;
    }
    const uint32_t sourceBlock = GetBlockSize(source->format);
    const uint32_t destinationBlock = GetBlockSize(destination->format);
    if (sourceBlock != destinationBlock)
    {
        ErrorString(Format("Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal formats: "
                           "src=%i, blockSize=%i ; dst=%i, blockSize=%i)",
                           static_cast<int>(api.translate.GetFormatDesc(source->format).internalFormat), sourceBlock,
                           static_cast<int>(api.translate.GetFormatDesc(destination->format).internalFormat),
                           destinationBlock).c_str());
        return false;
    }
    return true;
}
} // namespace

void GfxDeviceGLES::BeforeTextureUpload()
{
    // The finish stalls until the GPU is idle, so it runs only where the capability asks for it,
    // and not again while m_TextureUploadFinishDone is set.
    if (!GetGraphicsCapsGLES().requiresTextureUploadFinish || m_TextureUploadFinishDone)
        return;
    m_Api.Submit(gl::kSubmitFinish);
    m_TextureUploadFinishDone = true;
}

// Common first step of the upload methods. The record has to be there first, because its writeTime
// is handed to the barrier, and both the finish and the barrier must come before the GL upload
// that the caller issues next.
GLESTexture* GfxDeviceGLES::PrepareTextureUpload(TextureID id, GLenum target)
{
    GLESTexture* record = gles::EnsureTexture(m_Api, id, target);
    BeforeTextureUpload();
    // A shader write after the last texture-update barrier must land first.
    m_Compute.AddPendingBarrier(record->writeTime, gles::kBarrierTextureUpdate);
    return record;
}

void GfxDeviceGLES::UploadTexture2D(TextureID id, TextureDimension dim, const uint8_t* data, int dataSize, int width,
                                    int height, GraphicsFormat format, int mipCount, uint32_t)
{
    GLESTexture* record = PrepareTextureUpload(id, m_Api.translate.GetTextureTarget(dim, 0));
    // A negative dataSize is raised to 0 before the cast; -1 cast straight to size_t would turn
    // into a huge length.
    gles::UploadTexture(m_Api, *record, format, data, static_cast<size_t>(std::max(dataSize, 0)), 0, width, height, 1,
                        mipCount);
}

void GfxDeviceGLES::UploadTextureSubData2D(TextureID id, const uint8_t* data, int dataSize, int mipLevel, int x, int y,
                                           int width, int height, GraphicsFormat format)
{
    GLESTexture* record = PrepareTextureUpload(id, GL_TEXTURE_2D);
    gles::UploadTexture2DSubData(m_Api, record->texture, format, data, static_cast<size_t>(std::max(dataSize, 0)), mipLevel,
                                 x, y, width, height);
}

void GfxDeviceGLES::UploadTextureCube(TextureID id, const uint8_t* data, int dataSize, int faceDataSize, int size,
                                      GraphicsFormat format, int mipCount, uint32_t)
{
    GLESTexture* record = PrepareTextureUpload(id, GL_TEXTURE_CUBE_MAP);
    gles::UploadTexture(m_Api, *record, format, data, static_cast<size_t>(std::max(dataSize, 0)),
                        static_cast<size_t>(std::max(faceDataSize, 0)), size, size, 1, mipCount);
}

void GfxDeviceGLES::UploadTexture3D(TextureID id, const uint8_t* data, int dataSize, int width, int height, int depth,
                                    GraphicsFormat format, int mipCount, uint32_t)
{
    GLESTexture* record = PrepareTextureUpload(id, GL_TEXTURE_3D);
    gles::UploadTexture(m_Api, *record, format, data, static_cast<size_t>(std::max(dataSize, 0)), 0, width, height, depth,
                        mipCount);
}

void GfxDeviceGLES::UploadTexture2DArray(TextureID id, const uint8_t* data, size_t elementSize, int width, int height,
                                         int layers, GraphicsFormat format, int mipCount, uint32_t)
{
    GLESTexture* record = PrepareTextureUpload(id, GL_TEXTURE_2D_ARRAY);
    gles::UploadTexture(m_Api, *record, format, data, elementSize * static_cast<size_t>(std::max(layers, 0)), elementSize,
                        width, height, layers, mipCount);
}

void GfxDeviceGLES::UploadTextureCubeArray(TextureID id, const uint8_t* data, size_t elementSize, int width, int cubeCount,
                                           GraphicsFormat format, int mipCount, uint32_t)
{
    GLESTexture* record = PrepareTextureUpload(id, GL_TEXTURE_CUBE_MAP_ARRAY);
    // A cube array is addressed in faces, six to a cube, so 2 cubes become 12 layers and
    // elementSize counts the bytes of one face.
    const int layers = 6 * std::max(cubeCount, 0);
    gles::UploadTexture(m_Api, *record, format, data, elementSize * static_cast<size_t>(layers), elementSize, width, width,
                        layers, mipCount);
}

// Clears the device's own traces of the texture before GL can hand its name out again: the sparse
// bookkeeping, the cached unit bindings and the record, then the GL objects. An unknown id is
// ignored.
void GfxDeviceGLES::DeleteTexture(TextureID id)
{
    GLESTexture* record = gles::QueryTexture(id);
    if (record == nullptr)
        return;
    DeleteSparseTextureGLES(id);
    const int units = std::min(GetGraphicsCapsGLES().maxTextureUnits, static_cast<int>(DeviceStateGLES::kTextureUnitCount));
    // GL drops a deleted texture from its units and can reuse the name. A cached entry left in
    // place would make a later texture with the same name look bound already, and its bind could
    // be skipped.
    for (int unit = 0; unit < units; ++unit)
        if (m_State.textures[unit].texture == record->texture)
            gles::Invalidate(m_State.textures[unit]);
    // Both names are copied out first, since the record must not be read once EraseTexture has
    // run.
    GLuint texture = record->texture;
    GLuint view = record->imageView;
    gles::EraseTexture(id);
    m_Api.DeleteTexture(texture);
    m_Api.DeleteTexture(view);
}

void GfxDeviceGLES::RegisterNativeTexture(TextureID id, intptr_t nativeTexture, TextureDimension dim)
{
    GLESTexture* record = gles::FindOrCreateTexture(id);
    // The texture was made outside the device, so only its name is adopted. The name goes in
    // before the target, as GetTextureTarget is asked about that very texture.
    record->texture = static_cast<GLuint>(nativeTexture);
    record->target = m_Api.GetTextureTarget(dim, record->texture);
}

void GfxDeviceGLES::UnregisterNativeTexture(TextureID id)
{
    // Drops the record alone. Unlike DeleteTexture it leaves the GL object, which belongs to
    // whoever registered it.
    gles::EraseTexture(id);
}

intptr_t GfxDeviceGLES::GetNativeTexturePointer(TextureID id)
{
    const GLESTexture* record = gles::QueryTexture(id);
    return record != nullptr ? static_cast<intptr_t>(record->texture) : 0;
}

void GfxDeviceGLES::CopyTexture(TextureID sourceID, TextureID destinationID)
{
    const GLESTexture* source = gles::QueryTexture(sourceID);
    const GLESTexture* destination = gles::QueryTexture(destinationID);
    if (!CheckCopyTextureArguments(m_Api, source, destination))
        return;
    // A volume copies its depth as depth with one layer, other targets as layers with depth 1. An
    // array of 6 slices is thus copied as depth 1 and 6 layers, a volume of 6 slices as depth 6
    // and 1 layer.
    const bool volume = destination->target == GL_TEXTURE_3D;
    // Levels the destination lacks cannot take a copy.
    const int levels = std::min(source->mipCount, destination->mipCount);
    m_Api.CopyTextureImage(source->texture, source->target, destination->texture, destination->target, source->width,
                           source->height, volume ? source->depth : 1, volume ? 1 : source->depth, levels);
}

void GfxDeviceGLES::CopyTexture(TextureID sourceID, int sourceElement, int sourceMip, int, TextureID destinationID,
                                int destinationElement, int destinationMip, int)
{
    const GLESTexture* source = gles::QueryTexture(sourceID);
    const GLESTexture* destination = gles::QueryTexture(destinationID);
    if (!CheckCopyTextureArguments(m_Api, source, destination))
        return;
    // The copied area is the whole source level: a 512x256 source at mip 2 copies 128x64. The
    // destination level must be able to hold it.
    m_Api.CopyTextureImage(source->texture, source->target, sourceMip, 0, 0, sourceElement, destination->texture,
                           destination->target, destinationMip, 0, 0, destinationElement, Shifted(source->width, sourceMip),
                           Shifted(source->height, sourceMip), 1);
}

void GfxDeviceGLES::CopyTexture(TextureID sourceID, int sourceElement, int sourceMip, int, int sourceX, int sourceY,
                                int width, int height, TextureID destinationID, int destinationElement, int destinationMip,
                                int, int destinationX, int destinationY)
{
    const GLESTexture* source = gles::QueryTexture(sourceID);
    const GLESTexture* destination = gles::QueryTexture(destinationID);
    if (!CheckCopyTextureArguments(m_Api, source, destination))
        return;
    m_Api.CopyTextureImage(source->texture, source->target, sourceMip, sourceX, sourceY, sourceElement, destination->texture,
                           destination->target, destinationMip, destinationX, destinationY, destinationElement, width,
                           height, 1);
}

// Lets a plug-in fill a texture in two calls. The Begin event receives the texture's size and
// format and may set texData; if it does, the pixels are uploaded. The End event follows in both
// cases, so a plug-in can release there what it took in Begin.
void GfxDeviceGLES::InsertPluginTextureUpdateCallback(void (*callback)(int, void*), VorlaRenderingExtTextureUpdateParams& params)
{
    GLESTexture* record = gles::QueryTexture(TextureID(params.textureID));
    if (record == nullptr || callback == nullptr)
        return;
    const TextureFormat format = GetDesc(record->format).textureFormat;
    params.width = static_cast<uint32_t>(record->width);
    params.height = static_cast<uint32_t>(record->height);
    params.format = static_cast<uint32_t>(format);
    params.bpp = static_cast<uint32_t>(GetRowBytesFromWidthAndFormat(1, format));
    // Cleared so that a pointer left in params by the caller is not mistaken for data from this
    // callback.
    params.texData = nullptr;
    callback(kVorlaRenderingExtEventUpdateTextureBegin, &params);
    if (params.texData != nullptr)
    {
        // Size is read from params again because the callback may have changed it, and the byte
        // count follows from the new values. The format stays that of the record.
        const int width = static_cast<int>(params.width);
        const int height = static_cast<int>(params.height);
        m_Api.TextureImage(record->texture, record->target, 0, 0, record->format, width, height, 1,
                           ComputeMipmapSize(width, height, record->format), params.texData);
    }
    callback(kVorlaRenderingExtEventUpdateTextureEnd, &params);
}

void GfxDeviceGLES::CreateSparseTexture(TextureID id, int width, int height, GraphicsFormat format, int mipCount,
                                        int& tileWidth, int& tileHeight)
{
    CreateSparseTextureGLES(m_Api, id, width, height, format, mipCount, tileWidth, tileHeight);
}

void GfxDeviceGLES::UploadSparseTextureTile(TextureID id, int tileX, int tileY, int mip, const uint8_t* data, int rowBytes,
                                            int dataSize)
{
    UploadSparseTextureTileGLES(m_Api, id, tileX, tileY, mip, data, rowBytes, static_cast<size_t>(std::max(dataSize, 0)));
}

// Pending targets have to be bound before a read, or the pixels would come from the earlier
// target. Returns null when there is no context or no framebuffer, so the result must be tested
// before it is used.
GfxFramebufferGLES* GfxDeviceGLES::PrepareFramebufferForReading()
{
    GfxFramebufferGLES* framebuffer = m_Context != nullptr ? m_Context->GetFramebuffer() : nullptr;
    if (framebuffer != nullptr)
        framebuffer->Prepare();
    return framebuffer;
}

bool GfxDeviceGLES::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32)
{
    PrepareFramebufferForReading();
    // glReadPixels takes its pixels from the read framebuffer, so the draw framebuffer is bound
    // there as well. With RGBA at one byte per channel the caller's buffer needs width * height *
    // 4 bytes, 8294400 for 1920x1080.
    m_Api.BindFramebuffer(gl::kReadFramebuffer, m_Api.GetFramebufferBinding(gl::kDrawFramebuffer));
    m_Api.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    return true;
}

bool GfxDeviceGLES::ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    if (GfxFramebufferGLES* framebuffer = PrepareFramebufferForReading())
    {
        gles::ReadbackImage(*framebuffer, m_Api, *this, image, x, y, width, height, destX, destY);
        return true;
    }
    // Without a framebuffer object the read is done on the raw GL bindings. The read binding is
    // saved here and put back after the pixels are taken, so the caller's state survives.
    const gl::Handle read = m_Api.GetFramebufferBinding(gl::kReadFramebuffer);
    m_Api.BindFramebuffer(gl::kReadFramebuffer, m_Api.GetFramebufferBinding(gl::kDrawFramebuffer));
    gles::ReadPixelsIntoImage(m_Api, kFormatRGBA8_UNorm, image, x, y, width, height, destX, destY);
    m_Api.BindFramebuffer(gl::kReadFramebuffer, read);
    return true;
}

void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle, int x, int y, int width, int height)
{
    if (!color.IsValid() || color.object->backBuffer)
        return;
    if (GfxFramebufferGLES* framebuffer = PrepareFramebufferForReading())
        gles::GrabIntoRenderTexture(*framebuffer, m_GrabQuad, m_Api, *this, static_cast<RenderSurfaceGLES*>(color.object), x, y,
                                    width, height);
}
