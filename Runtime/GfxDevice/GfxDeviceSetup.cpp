/*
 * Holds the process-wide device pointers and threading mode, and builds and tears down the devices
 * behind them. InitializeGfxDevice chooses a mode, CreateGfxDevice adapts it to the renderer, and
 * CreateClientGfxDevice returns either the back end's device itself or a GfxDeviceClient in front
 * of it. In the direct modes the main and the real pointer therefore name one object; otherwise
 * the main device is the client and the real one sits behind it. The mode passes between these
 * steps through g_GfxThreadingMode, so their order matters.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PlayerGfxDeviceAdapter.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/SystemInfo.h"

#include <cstdlib>
#include <cstring>

namespace
{
GfxThreadingMode g_GfxThreadingMode = kGfxThreadingModeDirect;
GfxDevice* g_MainGfxDevice = nullptr;
GfxDevice* g_RealGfxDevice = nullptr;
// The thread that runs static initialisation: the main thread.
pthread_t g_RealGfxDeviceThreadId = pthread_self();
PlayerGfxDeviceAdapter* s_PlayerDevice = nullptr;

bool IsDirectMode(GfxThreadingMode mode)
{
    return mode == kGfxThreadingModeDirect || mode == kGfxThreadingModeDirectNoJobs;
}

bool IsGLESRenderer(GfxDeviceRenderer renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore;
}

// For tests: with VORLA_GLES_CLIENT=1 a requested client mode is kept on the
// OpenGL ES renderers, so the client and its worker draw the product's frames.
// The product never sets it and keeps the direct device there.
bool KeepsClientModeOnGLES(GfxThreadingMode mode, GfxDeviceRenderer renderer)
{
    const char* value = getenv("VORLA_GLES_CLIENT");
    return value != nullptr && strcmp(value, "1") == 0 && IsGLESRenderer(renderer) && !IsDirectMode(mode) &&
           mode != kGfxThreadingModeAutomatic;
}
} // namespace

// Dereferences without a check. Code that can run before creation or after destruction should ask
// GetUncheckedGfxDevice, which may return null.
GfxDevice& GetGfxDevice()
{
    return *g_MainGfxDevice;
}

GfxDevice* GetUncheckedGfxDevice()
{
    return g_MainGfxDevice;
}

void SetGfxDevice(GfxDevice* device)
{
    g_MainGfxDevice = device;
}

GfxDevice& GetRealGfxDevice()
{
    return *g_RealGfxDevice;
}

GfxDevice* GetUncheckedRealGfxDevice()
{
    return g_RealGfxDevice;
}

void SetRealGfxDevice(GfxDevice* device)
{
    g_RealGfxDevice = device;
}

void SetRealGfxDeviceThreadID(pthread_t thread)
{
    g_RealGfxDeviceThreadId = thread;
    if (g_RealGfxDevice != nullptr)
        g_RealGfxDevice->UpdateDeviceThreadID(thread);
}

bool IsRealGfxDeviceThread()
{
    // pthread_t is an opaque type, so handles are compared with pthread_equal and not with ==.
    return pthread_equal(pthread_self(), g_RealGfxDeviceThreadId) != 0;
}

GfxThreadingMode GetGfxThreadingMode()
{
    return g_GfxThreadingMode;
}

void SetGfxThreadingMode(GfxThreadingMode mode)
{
    g_GfxThreadingMode = mode;
}

GfxThreadingMode ChooseGfxThreadingMode(int requested, bool humanControlling, bool hasPlayerSettings,
                                        bool mtRenderingRuntime, int processorCount)
{
    // An explicit request skips the tests below and is cast as it stands, with no range check.
    if (requested != kGfxThreadingModeAutomatic)
        return static_cast<GfxThreadingMode>(requested);
    if (!humanControlling)
        return kGfxThreadingModeNonThreadedClient;
    // The setting counts only when settings exist. InitializeGfxDevice passes false for it when
    // there are none, and that alone must not force direct mode.
    if (hasPlayerSettings && !mtRenderingRuntime)
        return kGfxThreadingModeDirect;
    return processorCount > 1 ? kGfxThreadingModeThreaded : kGfxThreadingModeDirect;
}

// The three steps run in order, each on the result of the one before. Renderer 22 with mode 4
// becomes threaded and keeps that in the switch. Renderer 8 with mode 4 also becomes threaded, but
// is not listed in the switch and ends up direct. Renderer 16 with kGfxThreadingModeDirectNoJobs
// leaves as kGfxThreadingModeSplitJobs.
GfxThreadingMode AdjustThreadingModeForAPI(GfxThreadingMode mode, GfxDeviceRenderer renderer, GfxCreateDeviceFlags)
{
    const int r = renderer;
    if ((r == 8 || r == 11 || r == 22) && (mode == 3 || mode == 4 || mode == 5))
        mode = kGfxThreadingModeThreaded;
    if (mode == kGfxThreadingModeDirectNoJobs && !(r == 13 || r == 18 || r == 21 || r == 23))
        mode = kGfxThreadingModeSplitJobs;
    switch (r)
    {
        case 2: case 4: case 12: case 13: case 14: case 16: case 18: case 20: case 21: case 22: case 23:
            return mode;
        default:
            return kGfxThreadingModeDirect;
    }
}

GfxDeviceRenderer RendererForRenderingAPI(int api)
{
    switch (api)
    {
        case 2: return kGfxRendererOpenGLES20;
        case 3: return kGfxRendererOpenGLES3x;
        case 4: return kGfxRendererMetal;
        default: return kGfxRendererNull;
    }
}

GfxDevice* CreateRealGfxDevice(GfxDeviceRenderer renderer)
{
    SetRealGfxDeviceThreadID(pthread_self());
    const GfxDeviceBackendHooks& backends = GetGfxDeviceBackendHooks();
    if (IsGLESRenderer(renderer))
    {
        if (backends.createGLESDevice != nullptr)
            return backends.createGLESDevice(renderer);
        // With no back end hooked in, the OpenGL renderers fall back to a recording device. Metal
        // has no such fallback and yields null.
        return VORLA_NEW(GfxDeviceRecording, kMemGfxDevice)(renderer);
    }
    if (renderer == kGfxRendererMetal && backends.createMetalDevice != nullptr)
        return backends.createMetalDevice();
    return nullptr;
}

// Takes the mode from the global, so the adjusted mode must be stored before the call. It
// publishes the real device itself but leaves publishing the returned device to the caller.
GfxDevice* CreateClientGfxDevice(GfxDeviceRenderer renderer, GfxCreateDeviceFlags flags)
{
    const GfxThreadingMode mode = g_GfxThreadingMode;
    if (IsDirectMode(mode))
    {
        GfxDevice* real = CreateRealGfxDevice(renderer);
        SetRealGfxDevice(real);
        // CreateRealGfxDevice set this thread too, but before the new device was published. This
        // second call passes the handle on to it.
        SetRealGfxDeviceThreadID(pthread_self());
        return real;
    }
    // The remaining client modes also get a client, but its worker is not started.
    const bool threaded = mode == kGfxThreadingModeThreaded || mode == kGfxThreadingModeSplitJobs;
    printf_console("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    GfxDeviceClient* client =
        VORLA_NEW(GfxDeviceClient, kMemGfxDevice)(kMemGfxDevice, flags, GfxDeviceClient::kMainQueueSize);
    // The cast is unchecked: a back end used behind a client must derive from GfxThreadableDevice.
    // A null result stays null and is caught below.
    GfxThreadableDevice* real = static_cast<GfxThreadableDevice*>(CreateRealGfxDevice(renderer));
    if (real == nullptr)
    {
        VORLA_DELETE(client, kMemGfxDevice);
        return nullptr;
    }
    if (client->GetWorker() != nullptr)
        client->GetWorker()->SetRealDevice(real);
    client->SetRealDevice(real);
    SetRealGfxDevice(real);
    // The worker starts only after it, the client and the global all know the real device, so its
    // thread does not begin without one.
    if (threaded && client->GetWorker() != nullptr)
        client->GetWorker()->Startup();
    // This calls the real device directly from the creating thread while the worker may already be
    // running, hence the ownership taken around it.
    client->AcquireThreadOwnership();
    real->OnDeviceCreated(false);
    client->ReleaseThreadOwnership();
    return client;
}

GfxDevice* CreateGfxDevice(GfxDeviceRenderer renderer, GfxCreateDeviceFlags flags)
{
    const GfxThreadingMode saved = g_GfxThreadingMode;
    // On success the adjusted mode stays in the global, so GetGfxThreadingMode reports the mode in
    // use and not the one asked for.
    if (!KeepsClientModeOnGLES(saved, renderer))
        g_GfxThreadingMode = AdjustThreadingModeForAPI(saved, renderer, flags);
    GfxDevice* device = CreateClientGfxDevice(renderer, flags);
    if (device == nullptr)
        g_GfxThreadingMode = saved;
    return device;
}

GfxDevice* InitializeGfxDevice()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    g_GfxThreadingMode = ChooseGfxThreadingMode(GetRequestedGfxThreadingMode(), IsHumanControllingUs(),
                                                settings != nullptr,
                                                settings != nullptr && settings->GetMTRenderingRuntime(),
                                                systeminfo::GetProcessorCount());
    GlobalCallbacks::Get().graphicsDeviceInitialized.Invoke();
    TextureIdMap::Initialize();

    const GfxDeviceShellHooks& shell = GetGfxDeviceShellHooks();
    // Without the hook the API is 0, which maps to the null renderer. CreateRealGfxDevice has
    // nothing for that, so initialisation ends with null.
    const int api = shell.getSelectedRenderingAPI != nullptr ? shell.getSelectedRenderingAPI() : 0;
    GfxDevice* device = CreateGfxDevice(RendererForRenderingAPI(api), 0);
    if (device == nullptr)
        return nullptr;

    // Published before the steps below, since code reached from them through GetGfxDevice needs
    // the pointer.
    g_MainGfxDevice = device;
    s_PlayerDevice = VORLA_NEW(PlayerGfxDeviceAdapter, kMemGfxDevice)(*device);
    SetPlayerGfxDevice(s_PlayerDevice);
    if (g_GfxThreadingMode == kGfxThreadingModeDirect)
    {
        SetRealGfxDevice(device);
        SetRealGfxDeviceThreadID(pthread_self());
    }
    GetActiveColorSpace();
    GetGraphicsCaps().SharedCapsPostInitialize();
    const GfxDeviceTextureHooks& textures = GetGfxDeviceTextureHooks();
    // This hook and the fence hook are optional; DestroyGfxDevice calls their cleanup
    // counterparts.
    if (textures.initializeRenderTextureMap != nullptr)
        textures.initializeRenderTextureMap();
    const GPUFencePoolHooks& fences = GetGPUFencePoolHooks();
    if (fences.initialize != nullptr)
        fences.initialize();
    SetActiveRenderTexture(nullptr, 0, -1, 0, 0);
    gPlayerLoopCallbacks.PreLateUpdate.EndGraphicsJobsLate = &GfxDevice::EndGraphicsJobsLate;
    if (shell.gfxInitedCallback != nullptr)
        shell.gfxInitedCallback();
    return device;
}

void DestroyGfxDevice()
{
    if (g_MainGfxDevice == nullptr)
        return;
    // Teardown goes from the outside in: the player's pointer is cleared before the adapter is
    // deleted, and the adapter goes before the device it was built on.
    SetPlayerGfxDevice(nullptr);
    if (s_PlayerDevice != nullptr)
        VORLA_DELETE(s_PlayerDevice, kMemGfxDevice);
    // The player loop must not call into graphics jobs once the device is gone.
    gPlayerLoopCallbacks.PreLateUpdate.EndGraphicsJobsLate = nullptr;

    GfxDevice* device = g_MainGfxDevice;
    // Has to be compared before the delete. In the direct modes one object stands behind both
    // globals, so it is deleted once and both are cleared.
    const bool direct = g_RealGfxDevice == device;
    // The global still points to the device while its destructor runs, so code called from there
    // can use GetGfxDevice.
    VORLA_DELETE(device, kMemGfxDevice);
    g_MainGfxDevice = nullptr;
    if (direct)
        g_RealGfxDevice = nullptr;
    GraphicsCaps::CleanupGraphicsCapsMemory();
    TextureIdMap::Cleanup();
    const GfxDeviceTextureHooks& textures = GetGfxDeviceTextureHooks();
    if (textures.cleanupRenderTextureMap != nullptr)
        textures.cleanupRenderTextureMap();
    const GPUFencePoolHooks& fences = GetGPUFencePoolHooks();
    if (fences.cleanup != nullptr)
        fences.cleanup();
}

void DestroyRealGfxDevice()
{
    if (g_RealGfxDevice != nullptr)
        VORLA_DELETE(g_RealGfxDevice, kMemGfxDevice);
}

void GfxDeviceWaitForAllRenderJobsToComplete()
{
    // Without a device there are no jobs to wait for, so the call does nothing.
    if (g_MainGfxDevice != nullptr)
        g_MainGfxDevice->EndAsyncJobFrame();
}
