/*
 * Holds the key window in one global pointer and passes appearance and layout steps to the root
 * controller. Appearance calls depend on m_Visible, which the first makeKeyAndVisible sets, so a
 * controller set earlier hears them only then.
 */
#include "Platform/UIKit/UIWindow.h"

#include "Platform/UIKit/UIInterfaceOrientation.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIViewController.h"

namespace uikit
{
namespace
{
UIWindow* g_KeyWindow = nullptr;
} // namespace

UIWindow::UIWindow(const CGRect& frame) : UIView(frame) {}

UIWindow::~UIWindow()
{
    // Without this keyWindow() would go on returning a deleted window.
    if (g_KeyWindow == this)
        g_KeyWindow = nullptr;
}

void UIWindow::setRootViewController(UIViewController* controller)
{
    UIViewController* previous = m_RootViewController;
    if (previous == controller)
        return;
    if (previous != nullptr && m_Visible)
        previous->viewWillDisappear(false);
    // The change falls between the two calls: rootViewController() still gives the leaving
    // controller in viewWillDisappear, and the new one in viewDidDisappear.
    m_RootViewController = controller;
    if (previous != nullptr && m_Visible)
        previous->viewDidDisappear(false);
    if (controller == nullptr)
        return;
    if (controller->view() != nullptr && controller->view()->superview() != this)
        addSubview(controller->view());
    if (m_Visible)
    {
        controller->viewWillAppear(false);
        controller->viewDidAppear(false);
    }
}

void UIWindow::makeKeyAndVisible()
{
    // Repeated calls move the key status between windows but do not send the appearance calls
    // again.
    g_KeyWindow = this;
    if (m_Visible)
        return;
    m_Visible = true;
    // A window over the whole screen has the device's safe insets.
    if (frame() == InterfaceOrientedScreenBounds())
        setWindowSafeAreaInsets(FixedDeviceSafeAreaInsets(static_cast<int>(GetStatusBarOrientation())));
    if (m_RootViewController != nullptr)
    {
        m_RootViewController->viewWillAppear(false);
        m_RootViewController->viewDidAppear(false);
    }
}

bool UIWindow::isKeyWindow() const
{
    return g_KeyWindow == this;
}

UIWindow* UIWindow::keyWindow()
{
    return g_KeyWindow;
}

void UIWindow::bringSubviewToFront(UIView* view)
{
    // The check keeps a view of another parent from being taken over by addSubview.
    if (view != nullptr && view->superview() == this)
        addSubview(view);
}

void UIWindow::layoutSubviews()
{
    if (m_RootViewController != nullptr)
        m_RootViewController->viewWillLayoutSubviews();
    // The root controller's view fills the window.
    UIView* rootView = m_RootViewController != nullptr ? m_RootViewController->view() : nullptr;
    // The frame is set before viewDidLayoutSubviews, so the controller finds its view at the
    // window's size there. A view that now sits in another parent is left alone.
    if (rootView != nullptr && rootView->superview() == this)
        rootView->setFrame(bounds());
    UIView::layoutSubviews();
    if (m_RootViewController != nullptr)
        m_RootViewController->viewDidLayoutSubviews();
}
} // namespace uikit
