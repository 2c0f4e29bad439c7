#pragma once
// The GL device's texture records: one GLESTexture behind every TextureID
// that has a GL side, kept in the process-wide texture-ID map, and the
// uploads that fill them. Records are made and erased on the thread that
// owns the GL context only; other threads may look them up.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/GraphicsFormat.h"

#include <GLES3/gl32.h>

#include <cstddef>
#include <cstdint>

class ApiGLES;

struct GLESTexture
{
    // 0 until a name is generated for the record's target.
    GLuint texture = 0;
    // Barrier time of the last shader write into the texture.
    uint64_t writeTime = 0;
    GLenum target = GL_TEXTURE_2D;
    GraphicsFormat format = kFormatRGBA8_UNorm;
    int width = 1;
    int height = 1;
    // Slices of a 3D texture, layers of an array, 6 for a cube, 6 x layers
    // for a cube array.
    int depth = 1;
    int mipCount = 1;
    GLenum internalFormat = 0;
    // 0 when there is no image view.
    GLuint imageView = 0;
};
static_assert(sizeof(GLESTexture) == 48, "texture records are 48 bytes");

namespace gles
{
// Null when the id has no record.
GLESTexture* QueryTexture(TextureID id);
// The record of the id; a default record (no name, 2D, RGBA8, 1 x 1 x 1, one
// mip) when it had none.
GLESTexture* FindOrCreateTexture(TextureID id);
// FindOrCreateTexture, then a name for the target when the record has none.
GLESTexture* EnsureTexture(ApiGLES& api, TextureID id, GLenum target);
// A copy of the record under the id, replacing the id's own record (which
// is freed; its GL objects are kept).
GLESTexture* RegisterTextureCopy(TextureID id, const GLESTexture& record);
// The record leaves the map and is freed; its GL objects are kept.
void EraseTexture(TextureID id);
// Binds the record's texture on the unit through the device state.
void BindTexture(const GLESTexture& record, int unit);

// Uploads images of a mip chain into the record's texture: one for a 2D or
// 3D texture, six faces for a cube, depth elements for an array, image i at
// data + elementSize x i. Formats the GPU cannot sample are converted on the
// CPU. False, with an error and nothing uploaded, when dataSize is too small
// for what the arguments describe.
bool UploadTexture(ApiGLES& api, GLESTexture& record, GraphicsFormat format, const uint8_t* data, size_t dataSize,
                   size_t elementSize, int width, int height, int depth, int mipCount);
// One rectangle of one level of a 2D texture; the same conversion and size check.
bool UploadTexture2DSubData(ApiGLES& api, GLuint texture, GraphicsFormat format, const uint8_t* data, size_t dataSize,
                            int mipLevel, int x, int y, int width, int height);
} // namespace gles
