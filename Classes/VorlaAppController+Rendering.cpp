/*
 * Chooses the rendering API at launch, drives frames from the display link and answers the
 * engine's C calls about the main display. Selection tries the configured APIs in order and keeps
 * the first whose Metal device or GLES context can be made, leaving the result in _renderingAPI
 * and in _MetalDevice or _GlesContext. After that a display link tick passes through
 * repaintDisplayLink and repaint to VorlaRepaint, which runs the player loop, and the engine comes
 * back through callbackPresent to show the result. Buffer and command queue getters look up the
 * main surface at call time and return null while there is none.
 */
#include "Classes/VorlaAppController.h"

#include "Classes/EngineEntryPoints.h"
#include "Classes/ProcessEntry.h"
#include "Classes/UI/DisplayManager.h"
#include "Classes/UI/RenderSurfaces.h"
#include "Classes/UI/RenderingSurfaceGLES.h"
#include "Classes/UI/RenderingSurfaceMTL.h"
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetalShell.h"
#include "Classes/VorlaSettings.h"
#include "Platform/EAGL/EAGLContext.h"
#include "Platform/UIKit/DisplayLink.h"
#include "Platform/UIKit/EventSource.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/UIScreen.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/PluginListeners.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Input/PlatformEvents.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerGfxDevice.h"

#include <algorithm>
#include <optional>

// Zero means no API has been chosen; selectRenderingAPI and renderingAPI both test for it.
int _renderingAPI = 0;
eagl::EAGLContext* _GlesContext = nullptr;
void* _MetalDevice = nullptr;
void* _MetalBundle = nullptr;

namespace
{
// Empty until SetMetalFrameworkHooks runs. With loadBundle null, CreateMetalDevice fails and
// selection moves on to the next API.
MetalFrameworkHooks s_Metal = {};

// The stand-in framework: its bundle is always there; the device is the
// Vulkan one.
bool LoadStandInBundle(const char*)
{
    _MetalBundle = mtl::MTLBundle::FrameworkBundle();
    return _MetalBundle != nullptr;
}
void UnloadStandInBundle()
{
    _MetalBundle = nullptr;
}
void* CreateStandInDevice()
{
    return mtl::MTLCreateSystemDefaultDevice();
}

// The api check is what makes the downcast valid. A GLES surface gives null, and so do the two
// command queue getters built on this.
const VorlaDisplaySurfaceMTL* MainSurfaceMTL()
{
    const VorlaDisplaySurfaceBase* surface = MainDisplaySurface();
    return surface != nullptr && surface->api == apiMetal ? static_cast<const VorlaDisplaySurfaceMTL*>(surface)
                                                          : nullptr;
}

const char kMetalFrameworkPath[] = "/System/Library/Frameworks/Metal.framework";

bool CreateMetalDevice()
{
    if (!_ios80orNewer || s_Metal.loadBundle == nullptr || !s_Metal.loadBundle(kMetalFrameworkPath))
        return false;
    _MetalDevice = s_Metal.createSystemDefaultDevice != nullptr ? s_Metal.createSystemDefaultDevice() : nullptr;
    if (_MetalDevice != nullptr)
        return true;
    if (s_Metal.unloadBundle != nullptr)
        s_Metal.unloadBundle();
    return false;
}

bool CreateGlesContext(eagl::EAGLRenderingAPI api)
{
    // Every context lives on the display of the window it will show in; the
    // first context fixes it, and headless it is the surfaceless one.
    if (void* x11 = uikit::GetWindowX11Display())
        eagl::SelectDisplay(x11);
    // Drops the context of an earlier attempt first; deleting null does nothing. A failed creation
    // leaves _GlesContext null, so a stale context is not mistaken for a usable one.
    delete _GlesContext;
    _GlesContext = eagl::EAGLContext::InitWithAPI(api);
    return _GlesContext != nullptr;
}

} // namespace

void SetMetalFrameworkHooks(const MetalFrameworkHooks& hooks)
{
    s_Metal = hooks;
}

void InstallMetalShell()
{
    SetMetalFrameworkHooks(MetalFrameworkHooks{&LoadStandInBundle, &UnloadStandInBundle, &CreateStandInDevice});
    // Starts from the hooks already installed, so a field not assigned below keeps its value.
    MetalShellHooks hooks = GetMetalShellHooks();
    // The getters read the globals when called, so this can run before CreateMetalDevice has made
    // a device.
    hooks.getMetalDevice = [] { return static_cast<mtl::MTLDevice*>(VorlaGetMetalDevice()); };
    hooks.getMetalBundle = [] { return static_cast<mtl::MTLBundle*>(VorlaGetMetalBundle()); };
    hooks.getMetalCommandQueue = &VorlaGetMetalCommandQueue;
    hooks.initMainScreenRenderingCallback = &VorlaInitMainScreenRenderingCallback;
    hooks.addNewMetalAPIImplIfNeeded = &VorlaAddNewMetalAPIImplIfNeeded;
    hooks.backbufferColor = &VorlaBackbufferColor;
    hooks.backbufferDepth = &VorlaBackbufferDepth;
    hooks.acquireDrawable = &AcquireDrawableMTL;
    hooks.presentContextCallback = &VorlaPresentContextCallback;
    hooks.endFrameRendering = &DisplayManagerEndFrameRendering;
    hooks.startFrameRendering = &VorlaStartFrameRendering;
    hooks.prepareScreenshot = &VorlaPrepareScreenshot;
    hooks.getWideColorRequested = [] { return VorlaGetWideColorRequested() != 0; };
    hooks.getOperatingSystemNumeric = &systeminfo::GetOperatingSystemNumeric;
    SetMetalShellHooks(hooks);
    metal::InstallMetalGfxDevice();
}

// Translates engine API numbers to the shell's own, keeping their order and dropping unknown ones.
// The list 16, 99, 8 with room for three becomes apiMetal, apiOpenGLES2 and returns 2. The loop
// bound limits the entries read, and at most one is written per entry, so apis is not written past
// maxCount.
int VorlaRenderingAPIsFromEngineList(const int* engineApis, int engineCount, int maxCount, int* apis)
{
    int count = 0;
    for (int i = 0; i < std::min(engineCount, maxCount); ++i)
    {
        switch (engineApis[i])
        {
            case 16: apis[count++] = apiMetal; break;
            case 11: apis[count++] = apiOpenGLES3; break;
            case 8: apis[count++] = apiOpenGLES2; break;
            default: break;
        }
    }
    // An empty or wholly unknown list falls back to OpenGL ES 2. With maxCount 0 nothing is
    // written and the result is 0.
    if (count == 0 && maxCount > 0)
    {
        apis[0] = apiOpenGLES2;
        count = 1;
    }
    return count;
}

// A request below 1 stands for the engine's target rate, and the result is capped at the screen's
// maximum. On a 60 Hz screen a request of 120 gives 60, while -1 with a target of 30 gives 30.
int VorlaDisplayLinkRate(int requestedFramesPerSecond, int screenMaximum)
{
    const int requested = requestedFramesPerSecond < 1 ? VorlaGetTargetFPS() : requestedFramesPerSecond;
    return std::min(requested, screenMaximum);
}

// Order is preference: the first entry whose device or context can be created wins, and later ones
// are not tried. Success also leaves that object in _MetalDevice or _GlesContext. Returns 0 when
// no entry works.
int VorlaChooseRenderingAPI(const int* apis, int count)
{
    for (int i = 0; i < count; ++i)
    {
        switch (apis[i])
        {
            case apiMetal:
                if (CreateMetalDevice())
                    return apiMetal;
                break;
            case apiOpenGLES3:
                if (CreateGlesContext(eagl::kEAGLRenderingAPIOpenGLES3))
                    return apiOpenGLES3;
                break;
            case apiOpenGLES2:
                if (CreateGlesContext(eagl::kEAGLRenderingAPIOpenGLES2))
                    return apiOpenGLES2;
                break;
            default:
                break;
        }
    }
    return 0;
}

void VorlaAppController::selectRenderingAPI()
{
    if (_renderingAPI != 0)
        VorlaShellAssertionFailure("[VorlaAppController selectRenderingApi] called twice");
    // The array size and the 3 passed below must stay equal, since that argument is the limit on
    // what is written here.
    int apis[3];
    const int count = VorlaGetRenderingAPIs(3, apis);
    _renderingAPI = VorlaChooseRenderingAPI(apis, count);
}

int VorlaAppController::renderingAPI() const
{
    if (_renderingAPI == 0)
        VorlaShellAssertionFailure("[VorlaAppController renderingAPI] called before [VorlaAppController selectRenderingApi]");
    return _renderingAPI;
}

void VorlaAppController::createDisplayLink()
{
    // The callback holds a bare pointer to the controller, so the link must not outlive it; the
    // destructor calls destroyDisplayLink for that reason.
    m_DisplayLink = new uikit::DisplayLink([this]() { repaintDisplayLink(); });
    // -1 selects the engine's target rate. This has to follow the assignment above, because the
    // rate is applied only when m_DisplayLink is set.
    callbackFramerateChange(-1);
    m_DisplayLink->AddToRunLoop(uikit::RunLoop::Main());
}

void VorlaAppController::destroyDisplayLink()
{
    // Makes repeated calls harmless: the engine can ask for this through VorlaDestroyDisplayLink
    // before the destructor does.
    if (m_DisplayLink == nullptr)
        return;
    m_DisplayLink->Invalidate();
    delete m_DisplayLink;
    m_DisplayLink = nullptr;
}

void VorlaAppController::callbackFramerateChange(int framesPerSecond)
{
    const int screenMaximum = uikit::UIScreen::mainScreen().maximumFramesPerSecond();
    const int requested = framesPerSecond < 1 ? VorlaGetTargetFPS() : framesPerSecond;
    // Compares the uncapped request, so 60 or 120 on a 60 Hz screen turns extra input passes on
    // and 30 leaves them off. A single CPU also leaves them off. processTouchEvents reads the
    // result after a frame.
    m_EnableRunLoopAcceptInput = requested >= screenMaximum && VorlaDeviceCPUCount() > 1;
    if (m_DisplayLink != nullptr)
        m_DisplayLink->SetPreferredFramesPerSecond(VorlaDisplayLinkRate(framesPerSecond, screenMaximum));
}

void VorlaAppController::repaintDisplayLink()
{
    // What a frame autoreleases goes with the frame, as each pass of the run
    // loop drains its pool.
    mtl::MTLAutoreleasePool pool;
    // The link may be destroyed by the frame (a quit): keep no pointer across it.
    if (m_DisplayLink != nullptr)
        m_DisplayLink->SetPaused(true);
    // While the app is inactive, or once a quit was requested, a tick neither draws nor takes
    // input. The link keeps running, so drawing resumes when DidBecomeActive clears the flag.
    if (!_didResignActive)
    {
        repaint();
        processTouchEvents();
    }
    if (m_DisplayLink != nullptr)
        m_DisplayLink->SetPaused(false);
}

// Also called outside the display link, by drawFirstFrames and WillResignActive. Orientation and
// surface changes are handled before the player loop so that the frame is drawn into the current
// surface. UI events are delivered even while the engine is paused; only the player loop is
// skipped then.
void VorlaAppController::repaint()
{
    checkOrientationRequest();
    const VorlaAppControllerHooks& hooks = GetVorlaAppControllerHooks();
    if (hooks.recreateRenderingSurfaceIfNeeded != nullptr)
        hooks.recreateRenderingSurfaceIfNeeded();
    VorlaDeliverUIEvents();
    if (!VorlaIsPaused())
        VorlaRepaint();
}

void VorlaAppController::processTouchEvents()
{
    if (uikit::UIApplication::Shared().IsIgnoringInteractionEvents() || !m_EnableRunLoopAcceptInput)
        return;
    uikit::RunLoop::Main().AcceptInput();
}

void VorlaAppController::callbackGfxInited()
{
    if (_renderingAPI == apiMetal)
        InitRenderingMTL();
    else
        InitRenderingGLES();
    m_RenderingInited = true;
    // Runs before renderDelegate is read, so a delegate attached by this call is told about the
    // display too.
    shouldAttachRenderDelegate();
    if (renderDelegate != nullptr)
        renderDelegate->mainDisplayInited(const_cast<VorlaDisplaySurfaceBase*>(MainDisplaySurface()));
    const VorlaAppControllerHooks& hooks = GetVorlaAppControllerHooks();
    if (hooks.recreateRenderingSurface != nullptr)
        hooks.recreateRenderingSurface();
    // Looked up after the recreate hook, so the mark lands on the surface that is current
    // afterwards.
    if (DisplayConnection* main = DisplayManager::Instance().mainDisplay(); main != nullptr && main->surface() != nullptr)
        main->surface()->screenshotAllowed = 1;
}

void VorlaAppController::callbackPresent(const void*)
{
    // drawFirstFrames sets m_SkipPresent to keep its first frame off the screen. Skipped presents
    // are not counted in m_PresentCount.
    if (m_SkipPresent || _didResignActive)
        return;
    ++m_PresentCount;
    DisplayManager::Instance().present();
}

extern "C" {
void VorlaRepaint()
{
    // A render thread keeps the context: the frame is only recorded here.
    std::optional<EAGLContextSetCurrentAutoRestore> context;
    if (!RenderThreadOwnsContextGLES())
        context.emplace(MainDisplaySurface());
    // Input is processed first so that this frame's player loop can see it. The optional above
    // stays alive until return and so covers both calls.
    VorlaInputProcess();
    VorlaPlayerLoop();
}

void VorlaGfxInitedCallback()
{
    if (_VorlaAppController != nullptr)
        _VorlaAppController->callbackGfxInited();
}

void VorlaPresentContextCallback(const void* context)
{
    if (_VorlaAppController != nullptr)
        _VorlaAppController->callbackPresent(context);
}

RenderSurfaceBase* VorlaBackbufferColor()
{
    const VorlaDisplaySurfaceBase* surface = MainDisplaySurface();
    return surface != nullptr ? surface->engineColorBuffer : nullptr;
}

RenderSurfaceBase* VorlaBackbufferDepth()
{
    const VorlaDisplaySurfaceBase* surface = MainDisplaySurface();
    return surface != nullptr ? surface->engineDepthBuffer : nullptr;
}

void* VorlaGetMetalDevice()
{
    return _MetalDevice;
}

void* VorlaGetMetalBundle()
{
    return _MetalBundle;
}

mtl::MTLCommandQueue* VorlaGetMetalCommandQueue()
{
    const VorlaDisplaySurfaceMTL* surface = MainSurfaceMTL();
    return surface != nullptr ? surface->commandQueue : nullptr;
}

mtl::MTLCommandQueue* VorlaGetMetalDrawableCommandQueue()
{
    const VorlaDisplaySurfaceMTL* surface = MainSurfaceMTL();
    return surface != nullptr ? surface->drawableCommandQueue : nullptr;
}

eagl::EAGLContext* VorlaGetDataContextEAGL()
{
    return _GlesContext;
}

// Unlike renderingAPI(), this raises no assertion before selection and simply returns 0.
int VorlaSelectedRenderingAPI()
{
    return _renderingAPI;
}

int VorlaGetSelectedRenderingAPI()
{
    return _renderingAPI;
}

int VorlaGetSelectedGLESVersion()
{
    return _renderingAPI;
}

int VorlaGetRenderingAPIs(int maxCount, int* apis)
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    // Without build settings an empty list is passed, which yields OpenGL ES 2 when maxCount is
    // above zero.
    if (settings == nullptr)
        return VorlaRenderingAPIsFromEngineList(nullptr, 0, maxCount, apis);
    return VorlaRenderingAPIsFromEngineList(settings->m_GraphicsAPIs.data(),
        static_cast<int>(settings->m_GraphicsAPIs.size()), maxCount, apis);
}

void VorlaFinishRendering()
{
    if (IsGfxDevice())
        GetPlayerGfxDevice().FinishRendering();
}

void VorlaInitMainScreenRenderingCallback()
{
    if (DisplayConnection* main = DisplayManager::Instance().mainDisplay())
        main->initRendering();
}

// The context of the main display's surface, null until that surface exists.
// VorlaGetDataContextEAGL instead returns the context made during API selection.
eagl::EAGLContext* VorlaGetMainScreenContextGLES()
{
    const DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    const VorlaDisplaySurfaceGLES* surface = main != nullptr ? main->surfaceGLES() : nullptr;
    return surface != nullptr ? surface->context : nullptr;
}

eagl::EAGLContext* VorlaGetContextEAGL()
{
    return VorlaGetMainScreenContextGLES();
}

void DisplayManagerEndFrameRendering()
{
    DisplayManager::Instance().endFrameRendering();
}

bool VorlaHasRenderingAPIExtension(const char* name)
{
    return gGL != nullptr && gGL->QueryExtension(name);
}

void VorlaBindFramebuffer(int target, uint32_t framebuffer)
{
    if (gGL == nullptr)
        return;
    // Target 1 binds for reading and any other value for drawing. Framebuffer objects are not
    // shared between GL contexts, so the handle pairs the name with the current context.
    gGL->BindFramebuffer(target == 1 ? gl::kReadFramebuffer : gl::kDrawFramebuffer,
                         gl::Handle{ framebuffer, gGL->GetContext() });
}

// Registers a framebuffer created elsewhere with the current framebuffer cache, under the setup
// built from its color and depth surfaces. Without a cache the call does nothing.
void VorlaRegisterFBO(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer)
{
    GfxFramebufferGLES* cache = VorlaCurrentFramebufferGLES();
    if (cache == nullptr)
        return;
    GfxRenderTargetSetup setup;
    gles::FillRenderTargetSetup(setup, color, depth);
    cache->RegisterExternalFBO(setup, gl::Handle{ framebuffer, gGL->GetContext() });
}

void VorlaPrepareScreenshot()
{
    VorlaSetRenderTarget(VorlaBackbufferColor(), VorlaBackbufferDepth());
}

void VorlaOnSetCurrentGLContext(eagl::EAGLContext* context)
{
    // The context's address serves as its handle, so distinct live contexts get distinct handles.
    // Null becomes kNoContext, telling the GL layer that nothing is current.
    if (gGL != nullptr)
        gGL->ActivateContext(context != nullptr ? reinterpret_cast<gl::ContextHandle>(context) : gl::kNoContext);
}
}
