#pragma once
// The session is still running: its elapsed seconds and the local clock's
// offset from UTC. The focus, play and user times are written only when set.

#include "Runtime/CloudWebServices/CloudServiceEvent.h"

#include <cstdint>

namespace VorlaEngine
{
namespace Connect
{
    class AppRunningEvent : public CloudWebService::CloudServiceEvent
    {
    public:
        // Seconds each; the local-time offset starts at 0.
        AppRunningEvent(uint32_t duration, uint32_t focusDuration, uint32_t playDuration, uint32_t userDuration);

        using CloudServiceEvent::ToJsonString;
        void ToJsonString(JSONWrite& writer) override;

        // Milliseconds, negative east of UTC.
        void SetLocalTimeOffset(int32_t milliseconds) { m_LocalTimeOffset = milliseconds; }
        int32_t GetLocalTimeOffset() const { return m_LocalTimeOffset; }
        uint32_t GetDuration() const { return m_Duration; }

    private:
        uint32_t m_Duration;
        uint32_t m_FocusDuration;
        uint32_t m_PlayDuration;
        uint32_t m_UserDuration;
        int32_t m_LocalTimeOffset = 0;
    };
}
}
