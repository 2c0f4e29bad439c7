/*
 * Keeps one table of function pointers to platform methods and nulls the slots that a chosen
 * system version lacks. The table starts full, and each SetSystemVersion call refills it in place
 * before removing slots, so fallbacks have to be filled in after that call.
 */
#include "Platform/UIKit/SystemMethods.h"

#include "Platform/UIKit/DisplayLink.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIView.h"

#include <cstdio>

namespace uikit
{
namespace
{
SystemMethods AllMethods()
{
    SystemMethods methods;
    methods.displayLinkSetPreferredFramesPerSecond = &DisplayLink::SystemSetPreferredFramesPerSecond;
    methods.screenNativeScale = &UIScreen::SystemNativeScale;
    methods.screenMaximumFramesPerSecond = &UIScreen::SystemMaximumFramesPerSecond;
    methods.viewSafeAreaInsets = &UIView::SystemSafeAreaInsets;
    return methods;
}

SystemMethods s_Methods = AllMethods();
} // namespace

SystemMethods& GetSystemMethods()
{
    return s_Methods;
}

void SetSystemVersion(const char* version)
{
    s_Methods = AllMethods();
    int major = 0, minor = 0;
    if (version == nullptr || std::sscanf(version, "%d.%d", &major, &minor) < 1)
        return;
    // "10.3" gives 1003 and "9.3.5" gives 903, which keeps only screenNativeScale; a lone "11"
    // leaves minor at 0 and gives 1100.
    const int number = major * 100 + minor;
    if (number < 800)
        s_Methods.screenNativeScale = nullptr;
    if (number < 1000)
        s_Methods.displayLinkSetPreferredFramesPerSecond = nullptr;
    if (number < 1003)
        s_Methods.screenMaximumFramesPerSecond = nullptr;
    if (number < 1100)
        s_Methods.viewSafeAreaInsets = nullptr;
}
} // namespace uikit
