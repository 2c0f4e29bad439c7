#pragma once
// The rendering view: the one full-screen view the engine draws in. It keeps
// the drawing surface's size and the content's orientation, reports size,
// safe area and orientation to the engine's view information, decides when
// the main display's surface must be rebuilt, and hands every touch to touch
// processing. Main thread only.

#include "Classes/UI/DisplaySurface.h"
#include "Platform/UIKit/CAEAGLLayer.h"
#include "Platform/UIKit/UIView.h"
#include "Runtime/Graphics/ScreenManager.h"

namespace mtl
{
class CAMetalLayer;
}

class VorlaRenderingView : public uikit::UIView
{
public:
    using uikit::UIView::UIView;

    // Chooses the drawing layer for a rendering API (2, 3 OpenGL ES, 4
    // Metal), once at launch; other values leave none.
    static void InitializeForAPI(int api);
    // "CAEAGLLayer", "CAMetalLayer", or null before InitializeForAPI.
    static const char* layerClass();
};

// Subviews of the rendering view that want to hear of each of its layout
// passes.
class VorlaViewLayoutListener
{
public:
    virtual ~VorlaViewLayoutListener() = default;
    virtual void onVorlaUpdateViewLayout() = 0;
};

class VorlaView : public VorlaRenderingView
{
public:
    // The main screen's bounds at its scale; the first such view becomes the
    // main view.
    static VorlaView* initFromMainScreen();
    // The view made by initFromMainScreen while it lives, else null.
    static VorlaView* mainView();

    VorlaView(const uikit::CGRect& frame, double scaleFactor);
    explicit VorlaView(const uikit::CGRect& frame);
    ~VorlaView() override;

    // Records the size in points and reports the truncated pixel size, the
    // orientation and the safe area.
    void onUpdateSurfaceSize(uikit::CGSize size);
    // Every pass reports the size; a changed size also marks the surface for
    // rebuilding.
    void layoutSubviews() override;
    void safeAreaInsetsDidChange() override;

    // Rebuilds only when the size or the surface settings no longer match.
    void recreateRenderingSurfaceIfNeeded();
    void recreateRenderingSurface();
    void recreateGLESSurfaceIfNeeded() { recreateRenderingSurfaceIfNeeded(); }
    void recreateGLESSurface() { recreateRenderingSurface(); }

    ScreenOrientation contentOrientation() const { return m_CurOrientation; }
    bool shouldRecreateView() const { return m_ShouldRecreateView; }
    uikit::CGSize surfaceSize() const { return m_SurfaceSize; }

    // Interface orientations (1 .. 4, 0 unknown), new and old: the content
    // turns by the same angle as the interface.
    void willRotateToOrientation(int toOrientation, int fromOrientation);
    void didRotate();

    void touchesBegan(const uikit::UITouchSet& touches, const uikit::UIEvent& event) override;
    void touchesMoved(const uikit::UITouchSet& touches, const uikit::UIEvent& event) override;
    void touchesEnded(const uikit::UITouchSet& touches, const uikit::UIEvent& event) override;
    void touchesCancelled(const uikit::UITouchSet& touches, const uikit::UIEvent& event) override;

    // The layer OpenGL ES draws into: null unless the rendering API is an
    // OpenGL ES one. It follows the view's size and scale.
    uikit::CAEAGLLayer* eaglLayer();

    // The layer Metal draws into: null unless the rendering API is Metal.
    mtl::CAMetalLayer* metalLayer();

    // The Metal layer's settings, kept for the surface that draws into it.
    uikit::CGSize metalDrawableSize() const { return m_MetalDrawableSize; }
    bool metalFramebufferOnly() const { return m_MetalFramebufferOnly; }

private:
    void initImpl(const uikit::CGRect& frame, double scaleFactor);

    uikit::CGSize m_SurfaceSize;
    ScreenOrientation m_CurOrientation = kScreenOrientationUnknown;
    bool m_ShouldRecreateView = false;
    uikit::CGSize m_MetalDrawableSize;
    bool m_MetalFramebufferOnly = true;
    uikit::CAEAGLLayer m_EAGLLayer;
    mtl::CAMetalLayer* m_MetalLayer = nullptr;
};

// The safe area of a view in pixels, origin bottom-left.
uikit::CGRect ComputeSafeArea(const uikit::UIView* view);
void ReportSafeAreaChangeForView(const uikit::UIView* view);

// What the rendering view reads of the application and the engine; the
// application delegate, the render delegate and the settings install their
// members at start-up. Until then rendering is not initialised, the app is
// not ready and no render delegate listens.
struct RenderingViewHooks
{
    bool (*renderingInited)();
    bool (*appReady)();
    void (*setSkipPresent)(bool skip);
    int (*selectedRenderingAPI)();
    bool (*isPaused)();
    void (*repaint)();
    // The render delegate: may change the request before the rebuild.
    void (*onBeforeMainDisplaySurfaceRecreate)(RenderingSurfaceParams* params);
    void (*onAfterMainDisplaySurfaceRecreate)();
};
// Null members fall back to the defaults above.
void SetRenderingViewHooks(const RenderingViewHooks& hooks);
