/*
 * Answers for the single main screen, taking the native scale and frame rate from the system's
 * method table, where a null entry means the method is lacking.
 */
#include "Platform/UIKit/UIScreen.h"

#include "Platform/UIKit/SystemMethods.h"

namespace uikit
{
UIScreen& UIScreen::mainScreen()
{
    static UIScreen screen;
    return screen;
}

double UIScreen::nativeScale() const
{
    const SystemMethods& methods = GetSystemMethods();
    return methods.screenNativeScale != nullptr ? methods.screenNativeScale(*this) : 0.0;
}

int UIScreen::maximumFramesPerSecond() const
{
    const SystemMethods& methods = GetSystemMethods();
    return methods.screenMaximumFramesPerSecond != nullptr ? methods.screenMaximumFramesPerSecond(*this) : 0;
}

UIEdgeInsets FixedDeviceSafeAreaInsets(int interfaceOrientation)
{
    switch (interfaceOrientation)
    {
        // Upside down swaps portrait's top and bottom insets; both landscapes share one set
        // because their side insets are equal.
        case 2:
            return UIEdgeInsets{34.0, 0.0, 44.0, 0.0};
        case 3:
        case 4:
            return UIEdgeInsets{0.0, 44.0, 21.0, 44.0};
        default:
            return UIEdgeInsets{44.0, 0.0, 34.0, 0.0};
    }
}
} // namespace uikit
