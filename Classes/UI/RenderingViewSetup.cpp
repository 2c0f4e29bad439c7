/*
 * Fills three hook tables at start-up, so that the application delegate, the rendering view and
 * touch input reach one another through callbacks. The delegate's and the touch table are read,
 * changed in a few entries and stored back, while the view's is built from scratch. Callbacks that
 * need the main view or the delegate look it up when they run and do nothing, or answer false,
 * while it is null.
 */
#include "Classes/UI/RenderingViewSetup.h"

#include "Classes/EngineEntryPoints.h"
#include "Classes/UI/HardwareKeys.h"
#include "Classes/UI/VorlaView.h"
#include "Classes/VorlaAppController.h"
#include "Platform/UIKit/EventSource.h"
#include "PlatformDependent/iPhonePlayer/PluginListeners.h"
#include "Runtime/Input/Touch.h"

namespace
{
void CreateVorlaView(VorlaAppController&)
{
    // A repeated call keeps the existing view and leaves the event root as it is.
    if (VorlaView::mainView())
        return;
    VorlaView* view = VorlaView::initFromMainScreen();
    // Until a key window takes over, touches land in the view itself.
    if (!uikit::GetEventRootView())
        uikit::SetEventRootView(view);
}

void RecreateIfNeeded()
{
    if (VorlaView* view = VorlaView::mainView())
        view->recreateRenderingSurfaceIfNeeded();
}

void Recreate()
{
    if (VorlaView* view = VorlaView::mainView())
        view->recreateRenderingSurface();
}

// The application delegate's render delegate, when it implements the call.
RenderPluginDelegate* RenderDelegateFor(uint32_t method)
{
    // A delegate without the method's bit counts as no delegate, so callers have one null test to
    // make before the call.
    RenderPluginDelegate* delegate = _VorlaAppController != nullptr ? _VorlaAppController->renderDelegate : nullptr;
    return delegate != nullptr && (delegate->ImplementedMethods() & method) != 0 ? delegate : nullptr;
}
} // namespace

void InstallRenderingView()
{
    // Starting from the current hooks keeps the entries that are not assigned here.
    VorlaAppControllerHooks app = GetVorlaAppControllerHooks();
    app.initializeRenderingViewForAPI = &VorlaRenderingView::InitializeForAPI;
    app.createVorlaView = &CreateVorlaView;
    app.recreateRenderingSurfaceIfNeeded = &RecreateIfNeeded;
    app.recreateRenderingSurface = &Recreate;
    SetVorlaAppControllerHooks(app);

    // Unlike the other two tables this one does not start from the current hooks, so an entry left
    // out below is stored at its default.
    RenderingViewHooks view{};
    view.renderingInited = [] { return _VorlaAppController != nullptr && _VorlaAppController->renderingInited(); };
    view.appReady = [] { return VorlaAppReady(); };
    view.setSkipPresent = [](bool skip) {
        if (_VorlaAppController != nullptr)
            _VorlaAppController->setSkipPresent(skip);
    };
    view.selectedRenderingAPI = [] { return VorlaSelectedRenderingAPI(); };
    view.isPaused = [] { return VorlaIsPaused() != 0; };
    view.repaint = [] { VorlaRepaint(); };
    view.onBeforeMainDisplaySurfaceRecreate = [](RenderingSurfaceParams* params) {
        if (RenderPluginDelegate* delegate = RenderDelegateFor(RenderPluginDelegate::kOnBeforeMainDisplaySurfaceRecreate))
            delegate->onBeforeMainDisplaySurfaceRecreate(params);
    };
    view.onAfterMainDisplaySurfaceRecreate = [] {
        if (RenderPluginDelegate* delegate = RenderDelegateFor(RenderPluginDelegate::kOnAfterMainDisplaySurfaceRecreate))
            delegate->onAfterMainDisplaySurfaceRecreate();
    };
    SetRenderingViewHooks(view);

    TouchPlatformHooks touch = GetTouchPlatformHooks();
    touch.isMultiTouchEnabled = []
    {
        // Before the view exists the answer is no multi-touch.
        const VorlaView* view = VorlaView::mainView();
        return view != nullptr && view->isMultipleTouchEnabled();
    };
    SetTouchPlatformHooks(touch);

    InstallHardwareKeyHandler();
}
