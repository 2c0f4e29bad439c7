#pragma once
// A local notification as the application receives it: its texts, the time
// it fired, its repeat rule and the sender's user info. A plain value, so a
// copy is independent of the original.

#include <cstdint>
#include <map>
#include <string>

namespace foundation
{
struct LocalNotification
{
    std::string alertBody;
    std::string alertAction;
    std::string soundName;
    // Seconds since 1970; 0 = deliver now.
    double fireDate = 0.0;
    int applicationIconBadgeNumber = 0;
    // Calendar unit of the repeat; 0 = no repeat.
    uint32_t repeatInterval = 0;
    std::string repeatCalendarIdentifier;
    std::map<std::string, std::string> userInfo;
};
} // namespace foundation
