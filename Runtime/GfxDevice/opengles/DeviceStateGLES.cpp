/*
 * Keeps a record of what GL has bound so that repeated binds can be skipped. UseGLSLProgram and
 * SetTexture compare a request with that record or with the wrapper's and issue what differs. The
 * Invalidate functions overwrite the record with values no real bind matches, which forces the
 * next one through. The full Invalidate ends in InvalidatePipelineStates, which resets the wrapper
 * and then picks matching state objects.
 */
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GfxContextGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/RenderStateGLES.h"

DeviceStateGLES* g_DeviceStateGLES = nullptr;

namespace
{
const uint32_t kShaderCapsCompute = 1u << 14;
const uint32_t kShaderCapsTessellation = 3u << 16;
} // namespace

namespace gles
{
void UseGLSLProgram(DeviceStateGLES& state, GLuint program, bool hasTessellation, int patchVertices, uint32_t clipPlaneMask)
{
    ApiGLES& api = *state.api;
    if (api.GetBoundProgram() != program)
        api.BindProgram(program, hasTessellation);
    // The mask spans two bits, and either one is enough to pass.
    if (hasTessellation && (GetGraphicsCapsGLES().shaderCaps & kShaderCapsTessellation) != 0)
        api.SetPatchVertices(patchVertices);
    api.EnableClipPlanes(clipPlaneMask);
    state.vertexInputChanged = true;
}

void SetTexture(DeviceStateGLES& state, GLuint texture, GLenum target, int unit, uint32_t samplerKey)
{
    ApiGLES& api = *state.api;
    // A texture bind acts on the active unit, so the unit has to be switched before the bind
    // below.
    if (state.activeUnit != unit)
    {
        api.ActiveTextureUnit(unit);
        state.activeUnit = unit;
    }
    TextureUnitStateGLES& bound = state.textures[unit];
    if (bound.samplerKey != samplerKey && (GetGraphicsCapsGLES().shaderCaps & kShaderCapsCompute) != 0)
    {
        // Sampler 0 leaves the texture's own parameters in force.
        GLuint sampler = 0;
        if (samplerKey < DeviceStateGLES::kInlineSamplerCount)
        {
            GLuint& cached = state.samplers[samplerKey];
            // Made on first use and kept by key. Key 81 (binary 01010001) gives filter 1, wrap U
            // 0, wrap V 1 and wrap W 1.
            if (cached == 0)
                cached = api.CreateSampler(samplerKey & 3, (samplerKey >> 2) & 3, (samplerKey >> 4) & 3, (samplerKey >> 6) & 3, 0);
            sampler = cached;
        }
        api.BindSampler(unit, sampler);
        bound.samplerKey = samplerKey;
    }
    // unitsInUse is one past the highest unit bound since the last reset. A unit at or above it is
    // bound without comparing: with 2 in use, unit 5 raises the count to 6 and binds. Below it, an
    // equal texture returns early.
    if (static_cast<uint32_t>(unit) >= state.unitsInUse)
        state.unitsInUse = static_cast<uint32_t>(unit) + 1;
    else if (bound.texture == texture)
        return;
    api.BindTexture(texture, target);
    bound.texture = texture;
    bound.target = target;
}

void Invalidate(TextureUnitStateGLES& unit)
{
    unit.texture = gl::kInvalidName;
    unit.samplerKey = 0xFFFFFFFFu;
    unit.target = 0;
}

void Invalidate(GfxContextGLES& context, DeviceStateGLES& state)
{
    for (TextureUnitStateGLES& unit : state.textures)
        Invalidate(unit);
    state.unitsInUse = 0;
    // No unit is numbered -1, so the next SetTexture selects its unit again.
    state.activeUnit = -1;
    state.stencilReference = -1;
    state.vertexInputChanged = true;
    InvalidatePipelineStates(context, state);
}

void InvalidatePipelineStates(GfxContextGLES& context, DeviceStateGLES& state)
{
    state.api->Invalidate(context);
    GfxBlendState blend = {};
    for (GfxBlendState::RenderTarget& target : blend.renderTargets)
    {
        target.writeMask = 15;
        target.srcBlend = target.srcBlendAlpha = 1;
    }
    state.blendState = CreateBlendState(state, blend);
    GfxStencilState stencil = {};
    stencil.readMask = stencil.writeMask = 255;
    stencil.stencilFuncFront = stencil.stencilFuncBack = 8;
    state.stencilState = CreateStencilState(state, stencil);
    GfxRasterState raster = {};
    raster.cullMode = kCullBack;
    raster.depthClip = 1;
    state.rasterState = CreateRasterState(state, raster);
    // The wrapper leaves depth writes off and the test passing always: the
    // current depth object must say so, or a later state equal to the old
    // one would not be sent again.
    state.depthState = CreateDepthState(state, GfxDepthState{ 0, 0 });
}
} // namespace gles
