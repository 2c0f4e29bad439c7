/*
 * Runs the hooks that InstallRenderingView puts into the app controller: first the creation of the
 * main view and its surface check without a graphics device, then a graphics start with a
 * plug-in's render delegate attached. The hook tables, the main view and the event root are
 * process-wide, so the first test puts back what it changed. The delegate cases end their process
 * instead and are judged by the text they print.
 */
#include "Classes/UI/RenderingViewSetup.h"

#include "Classes/UI/VorlaView.h"
#include "Classes/VorlaAppController.h"
#include "Platform/UIKit/EventSource.h"
#include "PlatformDependent/iPhonePlayer/PluginListeners.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyNames.h"
#include "Runtime/Input/Touch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

TEST(RenderingViewSetup, DelegateCreatesTheMainViewAndChecksItsSurface)
{
    // Both tables are copied before InstallRenderingView runs, so the end of the test can hand the
    // same values back to later tests.
    const VorlaAppControllerHooks saved = GetVorlaAppControllerHooks();
    const TouchPlatformHooks savedTouch = GetTouchPlatformHooks();
    InstallRenderingView();
    EXPECT_FALSE(IsMultiTouchEnabled());
    const VorlaAppControllerHooks& hooks = GetVorlaAppControllerHooks();
    ASSERT_NE(hooks.createVorlaView, nullptr);
    ASSERT_NE(hooks.initializeRenderingViewForAPI, nullptr);
    hooks.initializeRenderingViewForAPI(2);
    EXPECT_STREQ(VorlaRenderingView::layerClass(), "CAEAGLLayer");

    {
        // The controller has its own scope, so it is gone before the hooks are restored below.
        VorlaAppController controller;
        hooks.createVorlaView(controller);
        VorlaView* view = VorlaView::mainView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(uikit::GetEventRootView(), view);
        EXPECT_TRUE(IsMultiTouchEnabled());
        // A second call keeps the view.
        hooks.createVorlaView(controller);
        EXPECT_EQ(VorlaView::mainView(), view);
        view->setFrame(uikit::CGRectMake(0, 0, 812, 375));
        view->layoutIfNeeded();
        EXPECT_TRUE(view->shouldRecreateView());
        // Before the graphics device exists the check only clears the flag.
        hooks.recreateRenderingSurfaceIfNeeded();
        EXPECT_FALSE(view->shouldRecreateView());
        // The event source still points at the view, so it has to let go before the view is
        // deleted.
        uikit::SetEventRootView(nullptr);
        delete view;
    }
    SetVorlaAppControllerHooks(saved);
    SetTouchPlatformHooks(savedTouch);
    SetRenderingViewHooks(RenderingViewHooks{});
    uikit::SetKeyPressHandler(nullptr);
}

namespace
{
// A plug-in's render delegate that implements the given surface calls.
class SurfaceRenderDelegate : public RenderPluginDelegate
{
public:
    // A bit mask of the optional calls, handed back unchanged, so a test can leave out a call that
    // the class does define.
    explicit SurfaceRenderDelegate(uint32_t methods) : m_Methods(methods) {}
    uint32_t ImplementedMethods() const override { return m_Methods; }
    void mainDisplayInited(VorlaDisplaySurfaceBase* surface) override
    {
        events += "inited ";
        RenderPluginDelegate::mainDisplayInited(surface);
    }
    void onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override
    {
        events += "before " + std::to_string(params->renderWidth) + "x" + std::to_string(params->renderHeight) + " ";
    }
    void onAfterMainDisplaySurfaceRecreate() override { events += "after "; }
    std::string events;

private:
    uint32_t m_Methods;
};

class RenderDelegateController : public VorlaAppController
{
public:
    explicit RenderDelegateController(uint32_t methods) : render(methods) {}
    void shouldAttachRenderDelegate() override { renderDelegate = &render; }
    SurfaceRenderDelegate render;
};

// Graphics come up: the delegate is attached, told of the display, then the
// main view rebuilds its surface around the delegate's calls.
void GraphicsUpWithDelegate(uint32_t methods)
{
    InstallRenderingView();
    _renderingAPI = apiOpenGLES3;
    RenderDelegateController controller(methods);
    GetVorlaAppControllerHooks().createVorlaView(controller);
    controller.callbackGfxInited();
    std::fprintf(stderr, "events: %s\n", controller.render.events.c_str());
    // Exits without unwinding, so the controller's destructor is not run; the line on stderr is
    // what the parent matches.
    std::exit(0);
}

TEST(RenderingViewSetupDeathTest, RenderDelegateHearsTheSurfaceRebuildOnlyForWhatItImplements)
{
    const uint32_t both =
        RenderPluginDelegate::kOnBeforeMainDisplaySurfaceRecreate | RenderPluginDelegate::kOnAfterMainDisplaySurfaceRecreate;
    // Each of these statements runs in a child process, so the installed hooks and _renderingAPI
    // do not leak into other tests.
    EXPECT_EXIT(GraphicsUpWithDelegate(both), ::testing::ExitedWithCode(0), "events: inited before [0-9]+x[0-9]+ after \n");
    EXPECT_EXIT(GraphicsUpWithDelegate(RenderPluginDelegate::kOnAfterMainDisplaySurfaceRecreate),
                ::testing::ExitedWithCode(0), "events: inited after \n");
    // With an empty mask mainDisplayInited is still called: the mask governs the two surface
    // calls. The newline directly after the last event rules out further ones.
    EXPECT_EXIT(GraphicsUpWithDelegate(0), ::testing::ExitedWithCode(0), "events: inited \n");
}
} // namespace
