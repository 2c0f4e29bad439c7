#pragma once
// The window of the view stand-in: the top-most view, with a root view
// controller and the key-window state. Appearance steps reach the
// controllers as the platform sends them: a root controller that comes onto
// a visible window hears will/did appear (after the one leaving heard
// will/did disappear), and the first makeKeyAndVisible lets the root
// controller appear. A window over the whole screen has the device's safe
// insets; the key window turns with the interface (see
// SetStatusBarOrientation), and its root controller's view fills it at each
// layout. The window owns neither its root controller nor its views. Main
// thread only.

#include "Platform/UIKit/UIView.h"

namespace uikit
{
class UIViewController;

class UIWindow : public UIView
{
public:
    explicit UIWindow(const CGRect& frame = CGRect());
    ~UIWindow() override;

    UIViewController* rootViewController() const { return m_RootViewController; }
    // The controller's view, when it has one, becomes a subview.
    void setRootViewController(UIViewController* controller);

    // Makes this the key window and shows it.
    void makeKeyAndVisible();
    bool isKeyWindow() const;
    bool isVisible() const { return m_Visible; }
    // The key window or null.
    static UIWindow* keyWindow();

    // A subview moves to the end of the subviews (drawn on top).
    void bringSubviewToFront(UIView* view);

    // The root controller hears will and did lay out around the window's
    // own layout.
    void layoutSubviews() override;

private:
    UIViewController* m_RootViewController = nullptr;
    bool m_Visible = false;
};
} // namespace uikit
