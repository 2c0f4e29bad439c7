/*
 * Holds the interface orientation for the process and, when it changes, resizes the key window,
 * updates its safe area and turns the keyboard.
 */
#include "Platform/UIKit/UIInterfaceOrientation.h"

#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIWindow.h"

namespace uikit
{
namespace
{
UIInterfaceOrientation g_StatusBarOrientation = UIInterfaceOrientationPortrait;

bool IsLandscape(UIInterfaceOrientation o)
{
    return o == UIInterfaceOrientationLandscapeLeft || o == UIInterfaceOrientationLandscapeRight;
}
} // namespace

UIInterfaceOrientation GetStatusBarOrientation()
{
    return g_StatusBarOrientation;
}

void SetStatusBarOrientation(UIInterfaceOrientation orientation)
{
    if (orientation == g_StatusBarOrientation)
        return;
    // Stored before the bounds are asked for, because InterfaceOrientedScreenBounds reads it; the
    // other order would give the window the old shape.
    g_StatusBarOrientation = orientation;
    const CGRect bounds = InterfaceOrientedScreenBounds();
    // Without a key window, the orientation and keyboard still change.
    if (UIWindow* window = UIWindow::keyWindow())
    {
        window->setFrame(bounds);
        window->setWindowSafeAreaInsets(FixedDeviceSafeAreaInsets(static_cast<int>(orientation)));
        window->setNeedsLayout();
    }
    // The system keyboard turns with the interface.
    KeyboardRotateScreen(bounds.size.width, bounds.size.height);
}

CGRect InterfaceOrientedScreenBounds()
{
    const CGRect screen = UIScreen::mainScreen().bounds();
    // Landscape swaps the sides: a 320 by 568 screen becomes 568 by 320. Upside-down portrait
    // keeps them.
    if (IsLandscape(g_StatusBarOrientation))
        return CGRectMake(0.0, 0.0, screen.size.height, screen.size.width);
    return screen;
}
} // namespace uikit
