#include "Classes/UI/RenderingViewSetup.h"

#include "Classes/UI/VorlaView.h"
#include "Classes/VorlaAppController.h"
#include "Platform/UIKit/EventSource.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyNames.h"
#include "Runtime/Input/Touch.h"

#include <gtest/gtest.h>

TEST(RenderingViewSetup, DelegateCreatesTheMainViewAndChecksItsSurface)
{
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
        uikit::SetEventRootView(nullptr);
        delete view;
    }
    SetVorlaAppControllerHooks(saved);
    SetTouchPlatformHooks(savedTouch);
    SetRenderingViewHooks(RenderingViewHooks{});
    uikit::SetKeyPressHandler(nullptr);
}
