#include "Classes/UI/VorlaView.h"

#include "Platform/Metal/CAMetalLayer.h"

#include "Classes/ProcessEntry.h"
#include "Classes/UI/DisplayManager.h"
#include "Classes/UI/RenderSurfaces.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/VorlaForwarding.h"
#include "Platform/UIKit/UIScreen.h"
#include "Runtime/Graphics/ScreenManagerIPhone.h"

#include <string>

namespace
{
enum
{
    kApiOpenGLES2 = 2,
    kApiOpenGLES3 = 3,
    kApiMetal = 4,
};

const char* s_LayerClass = nullptr;
VorlaView* s_MainView = nullptr;

bool No() { return false; }
void NoSkip(bool) {}
int NoApi() { return 0; }
void Nothing() {}
void NoBefore(RenderingSurfaceParams*) {}

RenderingViewHooks s_Hooks = {No, No, NoSkip, NoApi, No, Nothing, NoBefore, Nothing};

template <typename F>
void Install(F& slot, F value, F fallback)
{
    slot = value ? value : fallback;
}
} // namespace

void SetRenderingViewHooks(const RenderingViewHooks& hooks)
{
    Install(s_Hooks.renderingInited, hooks.renderingInited, &No);
    Install(s_Hooks.appReady, hooks.appReady, &No);
    Install(s_Hooks.setSkipPresent, hooks.setSkipPresent, &NoSkip);
    Install(s_Hooks.selectedRenderingAPI, hooks.selectedRenderingAPI, &NoApi);
    Install(s_Hooks.isPaused, hooks.isPaused, &No);
    Install(s_Hooks.repaint, hooks.repaint, &Nothing);
    Install(s_Hooks.onBeforeMainDisplaySurfaceRecreate, hooks.onBeforeMainDisplaySurfaceRecreate, &NoBefore);
    Install(s_Hooks.onAfterMainDisplaySurfaceRecreate, hooks.onAfterMainDisplaySurfaceRecreate, &Nothing);
}

void VorlaRenderingView::InitializeForAPI(int api)
{
    if (api == kApiOpenGLES2 || api == kApiOpenGLES3)
        s_LayerClass = "CAEAGLLayer";
    else if (api == kApiMetal)
        s_LayerClass = "CAMetalLayer";
}

const char* VorlaRenderingView::layerClass()
{
    return s_LayerClass;
}

VorlaView* VorlaView::initFromMainScreen()
{
    const uikit::UIScreen& screen = uikit::UIScreen::mainScreen();
    VorlaView* view = new VorlaView(screen.bounds(), VorlaScreenScaleFactor(screen));
    if (!s_MainView)
        s_MainView = view;
    return view;
}

VorlaView* VorlaView::mainView()
{
    return s_MainView;
}

VorlaView::VorlaView(const uikit::CGRect& frame, double scaleFactor) : VorlaRenderingView(frame)
{
    initImpl(frame, scaleFactor);
}

VorlaView::VorlaView(const uikit::CGRect& frame) : VorlaRenderingView(frame)
{
    initImpl(frame, 1.0);
}

VorlaView::~VorlaView()
{
    mtl::Release(m_MetalLayer);
    if (s_MainView == this)
        s_MainView = nullptr;
}

void VorlaView::initImpl(const uikit::CGRect& frame, double scaleFactor)
{
    setMultipleTouchEnabled(true);
    setExclusiveTouch(true);
    setContentScaleFactor(scaleFactor);
    // Direct touches reach the content while a screen reader runs.
    setIsAccessibilityElement(true);
    setAccessibilityTraits(uikit::UIAccessibilityTraitAllowsDirectInteraction);
    onUpdateSurfaceSize(frame.size);
    if (s_Hooks.selectedRenderingAPI() == kApiMetal)
        m_MetalFramebufferOnly = false;
}

void VorlaView::onUpdateSurfaceSize(uikit::CGSize size)
{
    m_SurfaceSize = size;
    const double scale = contentScaleFactor();
    const unsigned width = ViewPointsToPixels(size.width, scale);
    const unsigned height = ViewPointsToPixels(size.height, scale);
    m_CurOrientation = VorlaReportResizeView(width, height, m_CurOrientation);
    ReportSafeAreaChangeForView(this);
    if (s_Hooks.selectedRenderingAPI() == kApiMetal)
        m_MetalDrawableSize = uikit::CGSize{size.width * scale, size.height * scale};
    m_EAGLLayer.setBounds(uikit::CGRect{uikit::CGPoint{0.0, 0.0}, size});
    m_EAGLLayer.setContentsScale(scale);
}

uikit::CAEAGLLayer* VorlaView::eaglLayer()
{
    return s_LayerClass != nullptr && std::string(s_LayerClass) == "CAEAGLLayer" ? &m_EAGLLayer : nullptr;
}

mtl::CAMetalLayer* VorlaView::metalLayer()
{
    if (s_LayerClass == nullptr || std::string(s_LayerClass) != "CAMetalLayer")
        return nullptr;
    if (m_MetalLayer == nullptr)
        m_MetalLayer = mtl::CAMetalLayer::New();
    return m_MetalLayer;
}

void VorlaView::layoutSubviews()
{
    const uikit::CGSize boundsSize = bounds().size;
    if (m_SurfaceSize.width != boundsSize.width || m_SurfaceSize.height != boundsSize.height)
        m_ShouldRecreateView = true;
    onUpdateSurfaceSize(boundsSize);
    // A listener may rearrange the subviews: walk a copy.
    const std::vector<uikit::UIView*> children = subviews();
    for (uikit::UIView* child : children)
        if (auto* listener = dynamic_cast<VorlaViewLayoutListener*>(child))
            listener->onVorlaUpdateViewLayout();
    VorlaRenderingView::layoutSubviews();
}

void VorlaView::safeAreaInsetsDidChange()
{
    ReportSafeAreaChangeForView(this);
}

void VorlaView::recreateRenderingSurfaceIfNeeded()
{
    unsigned width = 0, height = 0;
    ViewInfo_GetRenderingResolution(width, height);
    const int sampleCount = VorlaGetDesiredMSAASampleCount(0);
    const int srgb = VorlaGetSRGBRequested();
    const int wideColor = VorlaGetWideColorRequested();

    // Without a surface there is nothing to keep.
    const VorlaDisplaySurfaceBase* surface = MainDisplaySurface();
    const bool keep = surface && !m_ShouldRecreateView && surface->renderWidth == width &&
                      surface->renderHeight == height &&
                      surface->depthStencilDisabled == VorlaDisableDepthAndStencilBuffers() &&
                      (!VorlaSupportsMSAA() || surface->sampleCount == sampleCount) &&
                      surface->srgbRequested == srgb && surface->wideColorRequested == wideColor;
    if (!keep)
        recreateRenderingSurface();
}

void VorlaView::recreateRenderingSurface()
{
    if (s_Hooks.renderingInited())
    {
        unsigned width = 0, height = 0;
        ViewInfo_GetRenderingResolution(width, height);
        RenderingSurfaceParams params{};
        params.sampleCount = VorlaGetDesiredMSAASampleCount(0);
        params.renderWidth = static_cast<int32_t>(width);
        params.renderHeight = static_cast<int32_t>(height);
        params.srgbRequested = VorlaGetSRGBRequested();
        params.wideColorRequested = VorlaGetWideColorRequested();
        params.framebufferOnly = VorlaMetalFramebufferOnly();
        params.depthStencilDisabled = VorlaDisableDepthAndStencilBuffers();
        params.useVideoTextureCache = 0;

        s_Hooks.onBeforeMainDisplaySurfaceRecreate(&params);
        if (DisplayConnection* main = DisplayManager::Instance().mainDisplay())
            main->recreateSurface(params);
        const VorlaDisplaySurfaceBase* surface = MainDisplaySurface();
        VorlaReportBackbufferChange(surface ? surface->engineColorBuffer : nullptr,
                                    surface ? surface->engineDepthBuffer : nullptr);
        s_Hooks.onAfterMainDisplaySurfaceRecreate();

        // One frame into the new surface at once, not presented.
        if (surface != nullptr && s_Hooks.appReady())
        {
            s_Hooks.setSkipPresent(true);
            if (!s_Hooks.isPaused())
                s_Hooks.repaint();
            s_Hooks.setSkipPresent(false);
        }
    }
    m_ShouldRecreateView = false;
}

void VorlaView::willRotateToOrientation(int toOrientation, int fromOrientation)
{
    using namespace uikit;
    const ScreenOrientation to = ConvertToVorlaScreenOrientation(static_cast<UIInterfaceOrientation>(toOrientation));
    const ScreenOrientation from =
        ConvertToVorlaScreenOrientation(static_cast<UIInterfaceOrientation>(fromOrientation));
    if (from == kScreenOrientationUnknown)
        m_CurOrientation = to;
    else
        m_CurOrientation = OrientationAfterTransform(m_CurOrientation, TransformBetweenOrientations(from, to));
}

void VorlaView::didRotate()
{
    if (!m_ShouldRecreateView)
        return;
    recreateRenderingSurface();
    if (s_Hooks.appReady() && !s_Hooks.isPaused())
        s_Hooks.repaint();
}

void VorlaView::touchesBegan(const uikit::UITouchSet& touches, const uikit::UIEvent& event)
{
    VorlaSendTouchesBegin(touches, event);
}

void VorlaView::touchesMoved(const uikit::UITouchSet& touches, const uikit::UIEvent& event)
{
    VorlaSendTouchesMoved(touches, event);
}

void VorlaView::touchesEnded(const uikit::UITouchSet& touches, const uikit::UIEvent& event)
{
    VorlaSendTouchesEnded(touches, event);
}

void VorlaView::touchesCancelled(const uikit::UITouchSet& touches, const uikit::UIEvent& event)
{
    VorlaSendTouchesCancelled(touches, event);
}

uikit::CGRect ComputeSafeArea(const uikit::UIView* view)
{
    // Systems before 11 have no safe area: the whole view is safe.
    const uikit::UIEdgeInsets insets = _ios110orNewer ? view->safeAreaInsets() : uikit::UIEdgeInsets{};
    const double s = static_cast<float>(view->contentScaleFactor());
    const uikit::CGSize size = view->bounds().size;
    return uikit::CGRect{uikit::CGPoint{insets.left * s, insets.bottom * s},
                         uikit::CGSize{(size.width - insets.left - insets.right) * s,
                                       (size.height - insets.top - insets.bottom) * s}};
}

void ReportSafeAreaChangeForView(const uikit::UIView* view)
{
    const uikit::CGRect area = ComputeSafeArea(view);
    VorlaReportSafeAreaChange(static_cast<float>(area.origin.x), static_cast<float>(area.origin.y),
                              static_cast<float>(area.size.width), static_cast<float>(area.size.height));
}
