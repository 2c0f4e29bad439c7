/*
 * Holds the one shared device and keeps its count of orientation requests from going below zero.
 */
#include "Platform/UIKit/UIDevice.h"

namespace uikit
{
UIDevice& UIDevice::currentDevice()
{
    static UIDevice s_Device;
    return s_Device;
}

void UIDevice::endGeneratingDeviceOrientationNotifications()
{
    if (m_OrientationNotificationRequests > 0)
        --m_OrientationNotificationRequests;
}
} // namespace uikit
