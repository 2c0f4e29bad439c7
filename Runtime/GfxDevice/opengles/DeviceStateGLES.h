#pragma once
// The GL device's own shadow state that the context layer resets and the
// texture and program binds keep: texture units with their inline sampler
// keys, the inline samplers made so far, the vertex-input flag and the
// current render-state objects with their sets. The GL context's owner only.

#include <GLES3/gl32.h>

#include <cstdint>

class ApiGLES;
struct DeviceBlendStateGLES;
struct DeviceDepthStateGLES;
struct DeviceStencilStateGLES;
struct DeviceRasterState;
struct RenderStateSetsGLES;

struct TextureUnitStateGLES
{
    // 0xFFFFFFFF: not known, the next bind is issued.
    GLuint texture = 0xFFFFFFFFu;
    uint32_t samplerKey = 0xFFFFFFFFu;
    GLenum target = 0;
};

struct DeviceStateGLES
{
    static constexpr int kTextureUnitCount = 64;
    static constexpr int kInlineSamplerCount = 512;

    ApiGLES* api = nullptr;
    TextureUnitStateGLES textures[kTextureUnitCount];
    uint32_t unitsInUse = 0;
    int activeUnit = -1;
    // By inline sampler key; 0 = not made yet.
    GLuint samplers[kInlineSamplerCount] = {};
    // The program or the index buffer changed: the vertex input must be set again.
    bool vertexInputChanged = false;
    // The current render-state objects (RenderStateGLES.h) and stencil
    // reference (-1: not known).
    const DeviceBlendStateGLES* blendState = nullptr;
    const DeviceDepthStateGLES* depthState = nullptr;
    const DeviceStencilStateGLES* stencilState = nullptr;
    const DeviceRasterState* rasterState = nullptr;
    int stencilReference = -1;
    // Made by InitCommonState: no depth write and no test; no colour written.
    const DeviceDepthStateGLES* defaultDepthState = nullptr;
    const DeviceBlendStateGLES* noColorBlendState = nullptr;
    // Every interned state object; made at the first creation.
    RenderStateSetsGLES* renderStates = nullptr;
};

class GfxContextGLES;

namespace gles
{
// Binds the program when it is not the bound one; a tessellated program on
// a device with tessellation sets its patch size; sets the clip planes and
// flags the vertex input for the next draw.
void UseGLSLProgram(DeviceStateGLES& state, GLuint program, bool hasTessellation, int patchVertices, uint32_t clipPlaneMask);
// Binds a texture on a unit with the inline sampler of its key (bits 0-1
// filter, 2-3 wrap U, 4-5 wrap V, 6-7 wrap W; a key of 512 or more takes
// sampler 0). Samplers are only bound where compute exists.
void SetTexture(DeviceStateGLES& state, GLuint texture, GLenum target, int unit, uint32_t samplerKey);
// Forgets what one texture unit holds.
void Invalidate(TextureUnitStateGLES& unit);
// After a context switch: forgets the texture units, the stencil reference
// and the vertex input, then resets the wrapper's cache and the pipeline
// states.
void Invalidate(GfxContextGLES& context, DeviceStateGLES& state);
// Resets the wrapper's cache; the current blend, depth, stencil and raster
// objects become the defaults that match the GL state it leaves.
void InvalidatePipelineStates(GfxContextGLES& context, DeviceStateGLES& state);
} // namespace gles
