#pragma once
// The display manager: one connection per screen, each with the screen's
// window, the view that carries the drawing layer and the display surface
// record of every buffer drawn for that screen; the per-frame fan-out over
// all displays; and the functions through which the engine asks for display
// counts and sizes. The rendering thread and screen notifications use it;
// callers serialise those uses.

#include "Classes/UI/DisplaySurface.h"
#include "Platform/UIKit/UIGeometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace uikit
{
class UIScreen;
class UIView;
class UIWindow;
class CAEAGLLayer;
} // namespace uikit
namespace mtl
{
class CAMetalLayer;
}
struct VorlaDisplaySurfaceMTL;

// Which buffers a surface rebuild makes again, from the record as it was,
// the request, the new screen size and whether the API multisamples.
struct SurfaceRebuild
{
    bool system = false;
    bool rendering = false;
    bool depth = false;
    bool engineBuffers = false;
};
// systemSurfaceMissing: the record has no system framebuffer (OpenGL ES) or
// no current system colour texture (Metal).
SurfaceRebuild DecideSurfaceRebuild(const VorlaDisplaySurfaceBase& before, const RenderingSurfaceParams& params,
                                    uint32_t screenWidth, uint32_t screenHeight, bool supportsMSAA,
                                    bool systemSurfaceMissing);

class DisplayConnection
{
public:
    explicit DisplayConnection(uikit::UIScreen* screen);
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    // The main display: the screen size follows the view's layer.
    void createWithWindow(uikit::UIWindow* window, uikit::UIView* view);
    // An external display's own window and view (owned by the connection).
    void createView(bool useForRendering, bool showRightAway = true);
    void shouldShowWindow(bool show);

    // Allocates the record when there is none.
    void initRendering();
    // Stores the request and rebuilds the buffers it changes; what was
    // rebuilt is returned.
    SurfaceRebuild recreateSurface(RenderingSurfaceParams params);
    // Applied after the next present.
    void requestRenderingResolution(uikit::CGSize size);
    void present();

    uikit::UIScreen* screen() const { return m_Screen; }
    uikit::UIWindow* window() const { return m_Window; }
    uikit::UIView* view() const { return m_View; }
    uikit::CGSize screenSize() const { return m_ScreenSize; }
    // Null until rendering is initialised.
    VorlaDisplaySurfaceBase* surface() const { return m_Surface; }
    VorlaDisplaySurfaceGLES* surfaceGLES() const;
    VorlaDisplaySurfaceMTL* surfaceMTL() const;
    bool needRecreateSurface() const { return m_NeedRecreateSurface; }
    uikit::CGSize requestedRenderingSize() const { return m_RequestedRenderingSize; }

    // Builds the view and the record before a size is read from them.
    void ensureInitialised();

private:
    uikit::CAEAGLLayer* eaglLayer() const;
    mtl::CAMetalLayer* metalLayer() const;

    uikit::UIScreen* m_Screen;
    uikit::UIWindow* m_Window = nullptr;
    uikit::UIView* m_View = nullptr;
    std::unique_ptr<uikit::UIWindow> m_OwnedWindow;
    std::unique_ptr<uikit::UIView> m_OwnedView;
    uikit::CGSize m_ScreenSize;
    VorlaDisplaySurfaceBase* m_Surface = nullptr;
    bool m_NeedRecreateSurface = false;
    uikit::CGSize m_RequestedRenderingSize{-1.0, -1.0};
};

class DisplayManager
{
public:
    // Makes the single instance, once at launch.
    static void Initialize();
    // Makes it when absent.
    static DisplayManager& Instance();
    // Drops the instance and its connections (clean-up and tests).
    static void Destroy();

    DisplayConnection* mainDisplay() const { return m_MainDisplay; }
    int displayCount() const { return static_cast<int>(m_Connections.size()); }
    // Null for a screen without a connection.
    DisplayConnection* display(const uikit::UIScreen* screen) const;
    bool displayAvailable(const uikit::UIScreen* screen) const { return display(screen) != nullptr; }

    void registerScreen(uikit::UIScreen* screen);
    // Every connection that has a record, in registration order.
    void enumerateDisplays(const std::function<void(DisplayConnection&)>& block) const;

    void startFrameRendering();
    void endFrameRendering();
    void present();
    // Reports at most 8 screens to the engine, the main screen first.
    void updateDisplayListInVorla();

    void screenDidConnect(uikit::UIScreen* screen);
    void screenDidDisconnect(uikit::UIScreen* screen);

private:
    DisplayManager();

    std::vector<std::pair<uikit::UIScreen*, std::unique_ptr<DisplayConnection>>> m_Connections;
    DisplayConnection* m_MainDisplay = nullptr;
};

// The main display's record; null before rendering is initialised.
const VorlaDisplaySurfaceBase* MainDisplaySurface();

extern "C" {
int VorlaDisplayManager_DisplayCount();
int VorlaDisplayManager_PrimaryDisplayIndex();
void VorlaStartFrameRendering();
// The engine's handles of every display's buffers go (at engine clean-up,
// while the device exists).
void VorlaDestroyVorlaRenderSurfaces();
}

// The content scale for views on a screen: the target DPI's when it asks
// for one, else the native scale; 1 where the native scale is unknown.
float VorlaScreenScaleFactor(const uikit::UIScreen& screen);

// The engine's side of the displays over this manager: counts, activity and
// the display list's size queries. Installed once at start-up.
void InstallDisplayManager();
