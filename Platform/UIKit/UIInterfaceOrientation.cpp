#include "Platform/UIKit/UIInterfaceOrientation.h"

namespace uikit
{
namespace
{
UIInterfaceOrientation g_StatusBarOrientation = UIInterfaceOrientationPortrait;
} // namespace

UIInterfaceOrientation GetStatusBarOrientation()
{
    return g_StatusBarOrientation;
}

void SetStatusBarOrientation(UIInterfaceOrientation orientation)
{
    g_StatusBarOrientation = orientation;
}
} // namespace uikit
