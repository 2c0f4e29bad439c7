#pragma once
// The app's audio session: activation and route changes. A route change
// (headphones in or out) posts AVAudioSessionRouteChangeNotification with
// the session as the sender. Main thread only.

#include "Platform/AVFoundation/AVError.h"

namespace avfoundation
{
extern const char* const AVAudioSessionRouteChangeNotification;

enum AVAudioSessionRouteChangeReason
{
    AVAudioSessionRouteChangeReasonUnknown = 0,
    AVAudioSessionRouteChangeReasonNewDeviceAvailable = 1,
    AVAudioSessionRouteChangeReasonOldDeviceUnavailable = 2,
};

class AVAudioSession
{
public:
    static AVAudioSession& sharedInstance();

    bool setActive(bool active, AVErrorRef* error);
    bool isActive() const { return m_Active; }

    // What the stand-in's route does: a device came or went.
    void ChangeRoute(AVAudioSessionRouteChangeReason reason);
    AVAudioSessionRouteChangeReason lastRouteChangeReason() const { return m_LastReason; }

private:
    bool m_Active = false;
    AVAudioSessionRouteChangeReason m_LastReason = AVAudioSessionRouteChangeReasonUnknown;
};
} // namespace avfoundation
