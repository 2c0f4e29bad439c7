#include "Runtime/VorlaConnect/AppRunningEvent.h"

#include "Runtime/VorlaConnect/CoreEventMembers.h"

namespace VorlaEngine
{
namespace Connect
{
    AppRunningEvent::AppRunningEvent(uint32_t duration, uint32_t focusDuration, uint32_t playDuration, uint32_t userDuration)
        : CloudServiceEvent("appRunning", CloudWebService::kCloudEventFlagsNone)
        , m_Duration(duration)
        , m_FocusDuration(focusDuration)
        , m_PlayDuration(playDuration)
        , m_UserDuration(userDuration)
    {
    }

    void AppRunningEvent::ToJsonString(JSONWrite& writer)
    {
        CloudServiceEvent::ToJsonString(writer);
        writer.Transfer(m_Duration, "duration");
        CoreEventMembers::WriteIfNotZero(writer, m_FocusDuration, "focus_duration");
        CoreEventMembers::WriteIfNotZero(writer, m_PlayDuration, "play_duration");
        CoreEventMembers::WriteIfNotZero(writer, m_UserDuration, "user_duration");
        writer.Transfer(m_LocalTimeOffset, "local_time_offset");
    }
}
}
