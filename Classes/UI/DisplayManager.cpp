/*
 * Keeps one DisplayConnection per screen, each with a surface record for the selected rendering
 * API. A record is made by initRendering, and recreateSurface then compares the wanted sizes and
 * options with the stored ones and rebuilds only the parts that DecideSurfaceRebuild names.
 * DisplayManager passes the frame calls (start, end, present) to the connections that have a
 * record, and tells the engine which screens exist. When the engine asks for a screen's size, the
 * hooks at the end of the file bring up its window and surface on demand.
 */
#include "Classes/UI/DisplayManager.h"

#include "Classes/UI/RenderSurfaces.h"
#include "Classes/UI/RenderingSurfaceGLES.h"
#include "Classes/UI/RenderingSurfaceMTL.h"
#include "Platform/Metal/Metal.h"
#include "Classes/UI/VorlaView.h"
#include "Classes/VorlaAppController.h"
#include "Classes/VorlaSettings.h"
#include "Platform/UIKit/CAEAGLLayer.h"
#include "Platform/EAGL/EAGLContext.h"
#include "Platform/Foundation/AssertionHandler.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIWindow.h"
#include "Runtime/Graphics/DisplayList.h"
#include "Runtime/Misc/PlayerDisplayManager.h"

#include <cmath>

namespace
{
// Made by Initialize or by the first Instance call. It is a plain pointer, so the manager lives
// until Destroy is called.
DisplayManager* s_Instance = nullptr;

// Halves away from zero, in single precision.
double RoundHalfAway(double value)
{
    // Narrowing comes first and can decide the result: 320.49999999 becomes 320.5 as a float and
    // rounds to 321.
    return std::round(static_cast<float>(value));
}

// The api field tells which concrete type a record has, so this test guards the casts to the GLES
// record.
bool IsGLES(const VorlaDisplaySurfaceBase& surface)
{
    return surface.api == apiOpenGLES2 || surface.api == apiOpenGLES3;
}

// Takes ownership of the record. The api value chosen in initRendering selects the concrete type,
// so it must not change during the record's life.
void DestroyRecord(VorlaDisplaySurfaceBase* surface)
{
    if (IsGLES(*surface))
    {
        auto* gles = static_cast<VorlaDisplaySurfaceGLES*>(surface);
        DestroySystemRenderingSurfaceGLES(gles);
        DestroyRenderingSurfaceGLES(gles);
        DestroySharedDepthbufferGLES(gles);
        DestroyVorlaRenderBuffersGLES(gles);
        // The engine must not keep rendering with a context that is gone.
        if (VorlaGetCurrentContextEAGL() == gles->context)
        {
            VorlaMakeCurrentContextEAGL(nullptr);
            VorlaOnSetCurrentGLContext(nullptr);
        }
        // Deleted last, after the GL objects that belong to it and after it has stopped being
        // current.
        delete gles->context;
        delete gles;
    }
    else if (surface->api == apiMetal)
    {
        auto* metal = static_cast<VorlaDisplaySurfaceMTL*>(surface);
        DestroySystemRenderingSurfaceMTL(metal);
        DestroyRenderingSurfaceMTL(metal);
        DestroySharedDepthbufferMTL(metal);
        DestroyVorlaRenderBuffersMTL(metal);
        ReleaseSurfaceObjectsMTL(metal);
        delete metal;
    }
    else
        delete surface;
}
} // namespace

DisplayConnection::DisplayConnection(uikit::UIScreen* screen) : m_Screen(screen)
{
    // The stand-in's screen has one mode, its preferred one, and no overscan.
    const uikit::CGRect native = screen->nativeBounds();
    // A starting value in pixels; createWithWindow and recreateSurface replace it once there is a
    // view.
    m_ScreenSize = native.size;
}

DisplayConnection::~DisplayConnection()
{
    // The connection owns its record, while m_Window and m_View may point at objects owned
    // elsewhere.
    if (m_Surface != nullptr)
    {
        DestroyRecord(m_Surface);
        m_Surface = nullptr;
    }
}

void DisplayConnection::createWithWindow(uikit::UIWindow* window, uikit::UIView* view)
{
    // Both pointers are stored without taking ownership. m_View must be set before eaglLayer is
    // called, because that reads it.
    m_Window = window;
    m_View = view;
    if (const uikit::CAEAGLLayer* layer = eaglLayer())
    {
        const double s = view->contentScaleFactor();
        // Points are rounded before scaling, so 320.5 points at scale 2 give 642 pixels, not 641.
        m_ScreenSize = uikit::CGSize{s * RoundHalfAway(layer->bounds().size.width),
                                     s * RoundHalfAway(layer->bounds().size.height)};
    }
    else if (view != nullptr)
    {
        const double s = view->contentScaleFactor();
        m_ScreenSize = uikit::CGSize{s * RoundHalfAway(view->bounds().size.width),
                                     s * RoundHalfAway(view->bounds().size.height)};
    }
}

void DisplayConnection::createView(bool useForRendering, bool showRightAway)
{
    if (m_Screen == &uikit::UIScreen::mainScreen())
        foundation::HandleAssertionFailure(
            "DisplayConnection for mainScreen should be created with createWithWindow:andView:");
    // A connection that already has a view keeps it, so repeated calls do not replace the window.
    if (m_View != nullptr)
        return;
    const uikit::CGRect bounds = m_Screen->bounds();
    m_OwnedWindow = std::make_unique<uikit::UIWindow>(bounds);
    // Only a VorlaView yields a layer to eaglLayer and metalLayer. With the plain view both return
    // null.
    if (useForRendering)
        m_OwnedView = std::make_unique<VorlaView>(bounds, VorlaScreenScaleFactor(*m_Screen));
    else
    {
        m_OwnedView = std::make_unique<uikit::UIView>(bounds);
        m_OwnedView->setContentScaleFactor(VorlaScreenScaleFactor(*m_Screen));
    }
    createWithWindow(m_OwnedWindow.get(), m_OwnedView.get());
    // When this is false the view is not yet in the window, and nothing appears on the screen.
    if (showRightAway)
    {
        m_OwnedWindow->addSubview(m_OwnedView.get());
        m_OwnedWindow->makeKeyAndVisible();
    }
}

void DisplayConnection::shouldShowWindow(bool show)
{
    if (m_Window != nullptr)
        m_Window->setHidden(!show);
}

uikit::CAEAGLLayer* DisplayConnection::eaglLayer() const
{
    // The cast gives null for a missing view as well as for a plain one, so callers have a single
    // case to test.
    auto* view = dynamic_cast<VorlaView*>(m_View);
    return view != nullptr ? view->eaglLayer() : nullptr;
}

VorlaDisplaySurfaceMTL* DisplayConnection::surfaceMTL() const
{
    // A missing record passes the check and comes back as null; only a record of another API is
    // reported.
    if (m_Surface != nullptr && m_Surface->api != apiMetal)
        foundation::HandleAssertionFailure("_surface->api == apiMetal");
    return static_cast<VorlaDisplaySurfaceMTL*>(m_Surface);
}

mtl::CAMetalLayer* DisplayConnection::metalLayer() const
{
    auto* view = dynamic_cast<VorlaView*>(m_View);
    return view != nullptr ? view->metalLayer() : nullptr;
}

VorlaDisplaySurfaceGLES* DisplayConnection::surfaceGLES() const
{
    // This rules out Metal alone. A plain base record must be excluded with IsGLES before the
    // result is used as a GLES record.
    if (m_Surface != nullptr && m_Surface->api == apiMetal)
        foundation::HandleAssertionFailure("_surface->api != apiMetal");
    return static_cast<VorlaDisplaySurfaceGLES*>(m_Surface);
}

void DisplayConnection::initRendering()
{
    // An existing record is kept, which lets recreateSurface call this each time.
    if (m_Surface != nullptr)
        return;
    const int api = VorlaSelectedRenderingAPI();
    if (api == apiOpenGLES2 || api == apiOpenGLES3)
    {
        auto* gles = new VorlaDisplaySurfaceGLES();
        gles->layer = eaglLayer();
        gles->context = VorlaCreateContextEAGL(VorlaGetDataContextGLES(), api);
        m_Surface = gles;
    }
    else if (api == apiMetal)
    {
        auto* metal = new VorlaDisplaySurfaceMTL();
        // The record holds its own references to the layer and the device.
        metal->layer = mtl::Retain(metalLayer());
        metal->device = mtl::Retain(static_cast<mtl::MTLDevice*>(VorlaGetMetalDevice()));
        // Without a device the record still exists, but has no command queues.
        if (metal->device != nullptr)
        {
            metal->commandQueue = metal->device->newCommandQueue();
            metal->drawableCommandQueue = metal->device->newCommandQueue();
        }
        m_Surface = metal;
    }
    else
        m_Surface = new VorlaDisplaySurfaceBase();
    // Set for each kind of record, including the plain base one used for other APIs. From here on
    // m_Surface is not null, and recreateSurface relies on that.
    m_Surface->api = api;
}

// Works on its arguments alone and changes nothing. With system and render size both 640 by 960, a
// request to render at 320 by 480 rebuilds rendering, depth and engine buffers but leaves the
// system surface.
SurfaceRebuild DecideSurfaceRebuild(const VorlaDisplaySurfaceBase& before, const RenderingSurfaceParams& params,
                                    uint32_t screenWidth, uint32_t screenHeight, bool supportsMSAA,
                                    bool systemSurfaceMissing)
{
    const bool systemChanged = before.systemWidth != screenWidth || before.systemHeight != screenHeight;
    // Without MSAA support the record stores 0 samples whatever was asked, so comparing the counts
    // would then report a change on each call.
    const bool msaaChanged = supportsMSAA && before.sampleCount != params.sampleCount;
    // A positive size is compared with the current one. Zero or less means "follow the system
    // size" and counts as a change only if the record was not following it: 320 rendered on a 640
    // system with a request of -1 is a change.
    const bool targetChanged =
        (params.renderWidth > 0 && static_cast<uint32_t>(params.renderWidth) != before.renderWidth) ||
        (params.renderHeight > 0 && static_cast<uint32_t>(params.renderHeight) != before.renderHeight) ||
        (params.renderWidth <= 0 && before.renderWidth != before.systemWidth) ||
        (params.renderHeight <= 0 && before.renderHeight != before.systemHeight);
    const bool cacheChanged = before.useVideoTextureCache != params.useVideoTextureCache;
    const bool depthChanged = before.depthStencilDisabled != params.depthStencilDisabled;

    SurfaceRebuild rebuild;
    rebuild.system = systemChanged || systemSurfaceMissing;
    rebuild.rendering = msaaChanged || cacheChanged || systemChanged || targetChanged;
    rebuild.depth = msaaChanged || depthChanged || systemChanged || targetChanged;
    // A new depth buffer needs new engine handles too, or the engine's depth
    // would still name the one just deleted.
    rebuild.engineBuffers = rebuild.rendering || rebuild.system || rebuild.depth;
    return rebuild;
}

SurfaceRebuild DisplayConnection::recreateSurface(RenderingSurfaceParams params)
{
    initRendering();
    VorlaDisplaySurfaceBase& s = *m_Surface;
    uikit::CGSize size = m_ScreenSize;
    if (m_View != nullptr)
    {
        // Here the points are not rounded and the product is truncated below: 375.5 points at
        // scale 3 give 1126.5 and then 1126 pixels.
        const double scale = static_cast<float>(m_View->contentScaleFactor());
        const uikit::CGSize bounds = m_View->bounds().size;
        size = uikit::CGSize{bounds.width * scale, bounds.height * scale};
    }
    m_ScreenSize = size;
    const uint32_t width = static_cast<uint32_t>(size.width);
    const uint32_t height = static_cast<uint32_t>(size.height);

    const bool gles = IsGLES(s);
    const bool metal = s.api == apiMetal;
    // Between frames a Metal record has no system colour texture.
    const bool systemMissing = gles ? surfaceGLES()->systemFramebuffer == 0
                                    : (metal ? surfaceMTL()->systemColorTexture == nullptr : true);
    if (metal)
        surfaceMTL()->framebufferOnly = params.framebufferOnly;
    // Must run before the stores below, since it compares the old values in the record with the
    // request.
    const SurfaceRebuild rebuild = DecideSurfaceRebuild(s, params, width, height, VorlaSupportsMSAA(), systemMissing);

    s.depthStencilDisabled = params.depthStencilDisabled;
    s.systemWidth = width;
    s.systemHeight = height;
    // Takes the fresh system size, so a display without an explicit render size follows a resized
    // view.
    s.renderWidth = params.renderWidth > 0 ? static_cast<uint32_t>(params.renderWidth) : s.systemWidth;
    s.renderHeight = params.renderHeight > 0 ? static_cast<uint32_t>(params.renderHeight) : s.systemHeight;
    s.sampleCount = VorlaSupportsMSAA() ? params.sampleCount : 0;
    s.srgbRequested = params.srgbRequested;
    s.wideColorRequested = params.wideColorRequested;
    s.useVideoTextureCache = params.useVideoTextureCache;

    // The record now holds the new sizes, which the creation calls receive through it. The
    // engine's buffers come last because they refer to the surfaces made before them.
    if (gles)
    {
        VorlaDisplaySurfaceGLES* record = surfaceGLES();
        if (rebuild.system)
            CreateSystemRenderingSurfaceGLES(record);
        if (rebuild.rendering)
            CreateRenderingSurfaceGLES(record);
        if (rebuild.depth)
            CreateSharedDepthbufferGLES(record);
        if (rebuild.engineBuffers)
            CreateVorlaRenderBuffersGLES(record);
    }
    else if (metal)
    {
        VorlaDisplaySurfaceMTL* record = surfaceMTL();
        if (rebuild.system)
            CreateSystemRenderingSurfaceMTL(record);
        if (rebuild.rendering)
            CreateRenderingSurfaceMTL(record);
        if (rebuild.depth)
            CreateSharedDepthbufferMTL(record);
        if (rebuild.engineBuffers)
            CreateVorlaRenderBuffersMTL(record);
    }

    // Done even when nothing was rebuilt, so cached display data is not kept across a call.
    VorlaInvalidateDisplayDataCache(m_Screen);
    return rebuild;
}

// Only notes the wish; present carries it out. If several requests arrive before then, the last
// one counts.
void DisplayConnection::requestRenderingResolution(uikit::CGSize size)
{
    m_RequestedRenderingSize = size;
    m_NeedRecreateSurface = true;
}

void DisplayConnection::present()
{
    if (m_Surface == nullptr)
        return;
    if (IsGLES(*m_Surface))
    {
        PreparePresentGLES(surfaceGLES());
        PresentGLES(surfaceGLES());
    }
    else if (m_Surface->api == apiMetal)
    {
        PreparePresentMTL(surfaceMTL());
        PresentMTL(surfaceMTL());
    }
    // The resize waits until the finished frame has been handed over, so that frame still uses the
    // surfaces it was drawn on.
    if (m_NeedRecreateSurface)
    {
        const VorlaDisplaySurfaceBase& s = *m_Surface;
        // Apart from the size, the settings mostly come from the record, so a resize keeps the
        // sample count, colour requests and depth choice. A requested size of zero or less falls
        // back to the system size.
        RenderingSurfaceParams params{s.sampleCount,
                                      static_cast<int32_t>(m_RequestedRenderingSize.width),
                                      static_cast<int32_t>(m_RequestedRenderingSize.height),
                                      s.srgbRequested,
                                      s.wideColorRequested,
                                      0,
                                      s.depthStencilDisabled,
                                      s.videoTextureCache != nullptr ? 1 : 0};
        recreateSurface(params);
        m_NeedRecreateSurface = false;
        // Replaces the wish with the size really used: a request of 0 by 0 on a 640 by 960 display
        // becomes 640 by 960.
        m_RequestedRenderingSize = uikit::CGSize{static_cast<double>(m_Surface->renderWidth),
                                                 static_cast<double>(m_Surface->renderHeight)};
    }
}

// Brings up whatever is still missing, so that surface() is not null afterwards. A secondary
// screen may get its window here; the main one must already have its view, as createView reports
// an error for it.
void DisplayConnection::ensureInitialised()
{
    if (m_View == nullptr)
        createView(true);
    if (m_Surface == nullptr || (IsGLES(*m_Surface) && surfaceGLES()->systemFramebuffer == 0) ||
        (m_Surface->api == apiMetal && surfaceMTL()->layer == nullptr))
    {
        // The two -1 values select the system size for rendering, and the sample count is 0.
        recreateSurface(RenderingSurfaceParams{0, -1, -1, 0, 0, 0, VorlaDisableDepthAndStencilBuffers(), 0});
        DisplayConnection* main = DisplayManager::Instance().mainDisplay();
        if (IsGLES(*m_Surface) && main != nullptr && main->surface() != nullptr)
        {
            // Building another display's GL surfaces can change the current context. The main
            // display's is put back, the engine is told, and frame rendering is started on it
            // again.
            VorlaMakeCurrentContextEAGL(main->surfaceGLES()->context);
            VorlaOnSetCurrentGLContext(main->surfaceGLES()->context);
            StartFrameRenderingGLES(main->surfaceGLES());
        }
    }
}

DisplayManager::DisplayManager()
{
    registerScreen(&uikit::UIScreen::mainScreen());
    // A borrowed pointer into m_Connections, which owns the connection.
    m_MainDisplay = display(&uikit::UIScreen::mainScreen());
}

void DisplayManager::Initialize()
{
    // Instance creates the manager on demand, so this has to come before the first Instance call
    // or it reports an error.
    if (s_Instance != nullptr)
    {
        foundation::HandleAssertionFailure("[DisplayManager Initialize] called after creating handler");
        return;
    }
    s_Instance = new DisplayManager();
}

DisplayManager& DisplayManager::Instance()
{
    if (s_Instance == nullptr)
        s_Instance = new DisplayManager();
    return *s_Instance;
}

void DisplayManager::Destroy()
{
    // Deleting null does nothing, so calling this without a manager is allowed. Clearing the
    // pointer lets a later Instance build a new one.
    delete s_Instance;
    s_Instance = nullptr;
}

DisplayConnection* DisplayManager::display(const uikit::UIScreen* screen) const
{
    for (const auto& entry : m_Connections)
        if (entry.first == screen)
            return entry.second.get();
    return nullptr;
}

void DisplayManager::registerScreen(uikit::UIScreen* screen)
{
    for (auto& entry : m_Connections)
        if (entry.first == screen)
        {
            // A known screen gets a new connection in the same position, and the old one is
            // destroyed with its surfaces. Pointers obtained from display for that screen end
            // here.
            entry.second = std::make_unique<DisplayConnection>(screen);
            return;
        }
    m_Connections.emplace_back(screen, std::make_unique<DisplayConnection>(screen));
}

// Connections without a record are skipped, so a block may use surface() without a null test. It
// must not add or remove screens, since the loop is still walking the list.
void DisplayManager::enumerateDisplays(const std::function<void(DisplayConnection&)>& block) const
{
    for (const auto& entry : m_Connections)
        if (entry.second->surface() != nullptr)
            block(*entry.second);
}

void DisplayManager::startFrameRendering()
{
    enumerateDisplays([](DisplayConnection& connection) {
        if (IsGLES(*connection.surface()))
            StartFrameRenderingGLES(connection.surfaceGLES());
        else if (connection.surface()->api == apiMetal)
            StartFrameRenderingMTL(connection.surfaceMTL());
    });
}

void DisplayManager::endFrameRendering()
{
    enumerateDisplays([](DisplayConnection& connection) {
        if (IsGLES(*connection.surface()))
            EndFrameRenderingGLES(connection.surfaceGLES());
        else if (connection.surface()->api == apiMetal)
            EndFrameRenderingMTL(connection.surfaceMTL());
    });
}

void DisplayManager::present()
{
    enumerateDisplays([](DisplayConnection& connection) { connection.present(); });
}

void DisplayManager::updateDisplayListInVorla()
{
    void* screens[kMaxDisplayDevices];
    uint32_t count = 0;
    uikit::UIScreen* main = &uikit::UIScreen::mainScreen();
    // The main screen goes first, which makes index 0 the primary display.
    screens[count++] = main;
    for (const auto& entry : m_Connections)
        if (entry.first != main && count < kMaxDisplayDevices)
            screens[count++] = entry.first;
    VorlaUpdateDisplayList(screens, count);
}

void DisplayManager::screenDidConnect(uikit::UIScreen* screen)
{
    registerScreen(screen);
    updateDisplayListInVorla();
}

void DisplayManager::screenDidDisconnect(uikit::UIScreen* screen)
{
    for (auto it = m_Connections.begin(); it != m_Connections.end(); ++it)
    {
        if (it->first != screen)
            continue;
        // The engine's buffers are disabled while the record still exists, because their handles
        // are read from it and the erase destroys it.
        if (const VorlaDisplaySurfaceBase* surface = it->second->surface())
            VorlaDisableRenderBuffers(surface->engineColorBuffer, surface->engineDepthBuffer);
        // The main display can therefore be null later, and users of mainDisplay have to test for
        // it.
        if (m_MainDisplay == it->second.get())
            m_MainDisplay = nullptr;
        m_Connections.erase(it);
        // The erase ends the use of the iterator, so the loop must not continue.
        break;
    }
    // Sent after the removal, so the engine's new list no longer takes the screen from
    // m_Connections.
    updateDisplayListInVorla();
}

// Null when there is no main display, and also before its surface has been created.
const VorlaDisplaySurfaceBase* MainDisplaySurface()
{
    const DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    return main != nullptr ? main->surface() : nullptr;
}

namespace
{
void DisplaySizes(void* screen, int32_t* width, int32_t* height, bool rendering)
{
    // For a null or unknown screen the outputs are left untouched, so the caller has to set them
    // beforehand.
    if (screen == nullptr)
        return;
    DisplayConnection* connection = DisplayManager::Instance().display(static_cast<uikit::UIScreen*>(screen));
    if (connection == nullptr)
        return;
    // A size query can create the window, view and surface. The dereference below depends on it.
    connection->ensureInitialised();
    const VorlaDisplaySurfaceBase& s = *connection->surface();
    *width = static_cast<int32_t>(rendering ? s.renderWidth : s.systemWidth);
    *height = static_cast<int32_t>(rendering ? s.renderHeight : s.systemHeight);
}

// Lets the engine's interface reach the shell's C functions; it holds no state of its own.
class ShellPlayerDisplayManager : public PlayerDisplayManager
{
public:
    bool Initialize() override { return VorlaDisplayManager_Initialize(); }
    int DisplayCount() override { return VorlaDisplayManager_DisplayCount(); }
    bool DisplayActiveAt(int index) override { return VorlaDisplayManager_DisplayActiveAt(index); }
};
// Static because InstallDisplayManager hands out its address for the rest of the run.
ShellPlayerDisplayManager s_PlayerDisplays;
} // namespace

extern "C" {
int VorlaDisplayManager_DisplayCount()
{
    return DisplayManager::Instance().displayCount();
}

int VorlaDisplayManager_PrimaryDisplayIndex()
{
    return 0;
}

void VorlaStartFrameRendering()
{
    DisplayManager::Instance().startFrameRendering();
}

void VorlaDestroyVorlaRenderSurfaces()
{
    // Removes only the engine's buffers. Records, contexts and system surfaces stay with their
    // connections.
    DisplayManager::Instance().enumerateDisplays([](DisplayConnection& connection) {
        if (IsGLES(*connection.surface()))
            DestroyVorlaRenderBuffersGLES(connection.surfaceGLES());
        else if (connection.surface()->api == apiMetal)
            DestroyVorlaRenderBuffersMTL(connection.surfaceMTL());
    });
}

}

float VorlaScreenScaleFactor(const uikit::UIScreen& screen)
{
    const double nativeScale = screen.nativeScale();
    // An unusable native scale becomes 1, so view sizes are not multiplied by zero or NaN.
    if (std::isnan(nativeScale) || nativeScale == 0.0)
        return 1.0f;
    const float target = VorlaCalculateScalingFactorFromTargetDPI(nativeScale);
    // A target of zero or less means no scaling by DPI, and the native scale is used.
    return target > 0.0f ? target : static_cast<float>(nativeScale);
}

void InstallDisplayManager()
{
    SetPlayerDisplayManager(&s_PlayerDisplays);
    DisplayListHooks hooks = GetDisplayListHooks();
    // The two hooks differ only in the last flag: a display rendering 320 by 480 on a 640 by 960
    // surface reports the first size here and the second below.
    hooks.displayRenderingResolution = [](void* screen, int32_t* w, int32_t* h) { DisplaySizes(screen, w, h, true); };
    hooks.displaySystemResolution = [](void* screen, int32_t* w, int32_t* h) { DisplaySizes(screen, w, h, false); };
    SetDisplayListHooks(hooks);
}
