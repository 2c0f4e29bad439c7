#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GfxContextGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

DeviceStateGLES g_DeviceStateGLES;

namespace
{
DeviceStateGLESHooks s_Hooks = {};
const uint32_t kShaderCapsTessellation = 3u << 16;
} // namespace

void SetDeviceStateGLESHooks(const DeviceStateGLESHooks& hooks)
{
    s_Hooks = hooks;
}

namespace gles
{
void UseGLSLProgram(DeviceStateGLES& state, GLuint program, bool hasTessellation, int patchVertices, uint32_t clipPlaneMask)
{
    ApiGLES& api = *state.api;
    if (api.GetBoundProgram() != program)
        api.BindProgram(program, hasTessellation);
    if (hasTessellation && (GetGraphicsCapsGLES().shaderCaps & kShaderCapsTessellation) != 0)
        api.SetPatchVertices(patchVertices);
    api.EnableClipPlanes(clipPlaneMask);
    state.vertexInputChanged = true;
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
    state.activeUnit = -1;
    if (s_Hooks.invalidateMarkers != nullptr)
        s_Hooks.invalidateMarkers(state);
    InvalidatePipelineStates(context, state);
}

void InvalidatePipelineStates(GfxContextGLES& context, DeviceStateGLES& state)
{
    state.api->Invalidate(context);
    if (s_Hooks.resetPipelineStates != nullptr)
        s_Hooks.resetPipelineStates(state);
}
} // namespace gles
