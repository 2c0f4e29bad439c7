/*
 * Holds one process-wide record of function pointers for each neighbour of the device core and
 * hands it out by reference, so a reference taken early shows later installs. Setters overwrite
 * the whole record, and members left null in the argument are thereby uninstalled. The three
 * functions at the end call through these records after testing the member for null;
 * SetActiveRenderTexture alone has a fallback that does work, binding the back buffer itself.
 */
#include "Runtime/GfxDevice/GfxDeviceHooks.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
// The empty initialisers make every member null before any owner installs a record, so calls made
// that early take their defaults.
GfxDeviceShellHooks s_Shell = {};
GfxDeviceBackendHooks s_Backend = {};
GfxDeviceTextureHooks s_Texture = {};
GPUFencePoolHooks s_Fences = {};
GfxDeviceShaderHooks s_Shader = {};
GfxDeviceAsyncUploadHooks s_AsyncUpload = {};
GfxDeviceSharedDataHooks s_SharedData = {};
} // namespace

void SetGfxDeviceShellHooks(const GfxDeviceShellHooks& hooks) { s_Shell = hooks; }
const GfxDeviceShellHooks& GetGfxDeviceShellHooks() { return s_Shell; }
void SetGfxDeviceBackendHooks(const GfxDeviceBackendHooks& hooks) { s_Backend = hooks; }
const GfxDeviceBackendHooks& GetGfxDeviceBackendHooks() { return s_Backend; }
void SetGfxDeviceTextureHooks(const GfxDeviceTextureHooks& hooks) { s_Texture = hooks; }
const GfxDeviceTextureHooks& GetGfxDeviceTextureHooks() { return s_Texture; }
void SetGPUFencePoolHooks(const GPUFencePoolHooks& hooks) { s_Fences = hooks; }
const GPUFencePoolHooks& GetGPUFencePoolHooks() { return s_Fences; }
void SetGfxDeviceShaderHooks(const GfxDeviceShaderHooks& hooks) { s_Shader = hooks; }
const GfxDeviceShaderHooks& GetGfxDeviceShaderHooks() { return s_Shader; }
void SetGfxDeviceAsyncUploadHooks(const GfxDeviceAsyncUploadHooks& hooks) { s_AsyncUpload = hooks; }
const GfxDeviceAsyncUploadHooks& GetGfxDeviceAsyncUploadHooks() { return s_AsyncUpload; }
void SetGfxDeviceSharedDataHooks(const GfxDeviceSharedDataHooks& hooks) { s_SharedData = hooks; }
const GfxDeviceSharedDataHooks& GetGfxDeviceSharedDataHooks() { return s_SharedData; }

void SetActiveRenderTexture(RenderTexture* texture, int mipLevel, int cubeFace, int depthSlice, uint32_t flags)
{
    if (s_Texture.setActiveRenderTexture != nullptr)
    {
        s_Texture.setActiveRenderTexture(texture, mipLevel, cubeFace, depthSlice, flags);
        return;
    }
    // Without the hook a real texture cannot be turned into surfaces here, so the call is dropped
    // and the current targets stay bound. A null texture goes on to the back buffer.
    if (texture != nullptr || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceBase* color = device.GetBackBufferColorSurface();
    RenderSurfaceBase* depth = device.GetBackBufferDepthSurface();
    GfxRenderTargetSetup setup;
    setup.colorCount = color != nullptr ? 1 : 0;
    setup.color[0] = color;
    setup.depth = depth;
    setup.mipLevel = mipLevel;
    setup.cubemapFace = cubeFace;
    setup.depthSlice = depthSlice;
    setup.flags = flags;
    // Pending actions move into the binding and are reset on the surface.
    if (color != nullptr)
    {
        setup.colorLoadAction[0] = color->loadAction;
        setup.colorStoreAction[0] = color->storeAction;
        // With kSurfaceCreateKeepActions the surface holds its actions for later bindings too;
        // without it they count for this binding alone and are 0 afterwards.
        if ((color->flags & kSurfaceCreateKeepActions) == 0)
            color->loadAction = color->storeAction = 0;
    }
    if (depth != nullptr)
    {
        setup.depthLoadAction = depth->loadAction;
        setup.depthStoreAction = depth->storeAction;
        if ((depth->flags & kSurfaceCreateKeepActions) == 0)
            depth->loadAction = depth->storeAction = 0;
    }
    device.SetRenderTargets(setup);
}

void DeleteSubProgram(Lumaq::SubProgram* subProgram)
{
    if (subProgram != nullptr && s_Shader.destroySubProgram != nullptr)
        s_Shader.destroySubProgram(subProgram);
}

bool GPUFencePoolExists()
{
    // The null test runs first, so with no pool installed the answer is false and nothing is
    // called.
    return s_Fences.exists != nullptr && s_Fences.exists();
}
