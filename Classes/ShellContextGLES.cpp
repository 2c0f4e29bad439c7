/*
 * Gives the GL device its context callbacks. Create picks the rendering context and keeps it in a
 * file-level pointer, which Acquire makes current again after Release has left the calling thread
 * without one.
 */
#include "Classes/ShellContextGLES.h"

#include "Classes/UI/DisplayManager.h"
#include "Classes/UI/RenderSurfaces.h"
#include "Classes/VorlaAppController.h"
#include "Platform/EAGL/EAGLContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/ContextGLES.h"

namespace
{
eagl::EAGLContext* s_DataContextEAGL = nullptr;
eagl::EAGLContext* s_ContextEAGL = nullptr;

bool Create(int)
{
    s_DataContextEAGL = VorlaGetDataContextEAGL();
    VorlaInitMainScreenRenderingCallback();
    // Asked for only after the rendering callback, which sets up the main display; the general
    // context is the fallback.
    s_ContextEAGL = VorlaGetMainScreenContextGLES();
    if (s_ContextEAGL == nullptr)
        s_ContextEAGL = VorlaGetContextEAGL();
    VorlaMakeCurrentContextEAGL(s_ContextEAGL);
    // Success depends on the data context alone.
    return s_DataContextEAGL != nullptr;
}

void Acquire()
{
    // Covers an Acquire that finds no context stored yet.
    if (s_ContextEAGL == nullptr)
        s_ContextEAGL = VorlaGetContextEAGL();
    VorlaMakeCurrentContextEAGL(s_ContextEAGL);
}

void Release()
{
    VorlaMakeCurrentContextEAGL(nullptr);
}

void Present()
{
    GfxDevice* device = GetUncheckedRealGfxDevice();
    // Without a device the frame is still presented, with null statistics.
    VorlaPresentContextCallback(device != nullptr ? &device->GetFrameStats() : nullptr);
}
} // namespace

void InstallContextGLES()
{
    ContextGLESHooks hooks = GetContextGLESHooks();
    hooks.create = &Create;
    hooks.acquire = &Acquire;
    hooks.release = &Release;
    hooks.present = &Present;
    SetContextGLESHooks(hooks);
}
