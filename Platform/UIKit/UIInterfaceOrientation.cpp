#include "Platform/UIKit/UIInterfaceOrientation.h"

#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UIScreen.h"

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
    g_StatusBarOrientation = orientation;
    // The system keyboard turns with the interface.
    const CGSize screen = UIScreen::mainScreen().bounds().size;
    if (IsLandscape(orientation))
        KeyboardRotateScreen(screen.height, screen.width);
    else
        KeyboardRotateScreen(screen.width, screen.height);
}
} // namespace uikit
