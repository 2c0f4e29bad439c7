#pragma once
// The current device as the application object sees it: here only whether
// it generates orientation notifications. Begin and end calls nest, as the
// platform's do. Main thread only.

namespace uikit
{
class UIDevice
{
public:
    static UIDevice& currentDevice();

    bool isGeneratingDeviceOrientationNotifications() const { return m_OrientationNotificationRequests > 0; }
    void beginGeneratingDeviceOrientationNotifications() { ++m_OrientationNotificationRequests; }
    // An end without a matching begin changes nothing.
    void endGeneratingDeviceOrientationNotifications();

    // Forgets every request (tests).
    void Reset() { m_OrientationNotificationRequests = 0; }

private:
    int m_OrientationNotificationRequests = 0;
};
} // namespace uikit
