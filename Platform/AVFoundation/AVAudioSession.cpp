/*
 * Keeps the activation flag and last route-change reason of one process-wide session, and posts
 * each route change through the default notification center.
 */
#include "Platform/AVFoundation/AVAudioSession.h"
#include "Platform/Foundation/NotificationCenter.h"

namespace avfoundation
{
const char* const AVAudioSessionRouteChangeNotification = "AVAudioSessionRouteChangeNotification";

AVAudioSession& AVAudioSession::sharedInstance()
{
    static AVAudioSession session;
    return session;
}

bool AVAudioSession::setActive(bool active, AVErrorRef*)
{
    m_Active = active;
    return true;
}

void AVAudioSession::ChangeRoute(AVAudioSessionRouteChangeReason reason)
{
    // Stored before the post, so an observer that reads lastRouteChangeReason sees this change's
    // reason.
    m_LastReason = reason;
    foundation::NotificationCenter::Default().Post(AVAudioSessionRouteChangeNotification, this);
}
} // namespace avfoundation
