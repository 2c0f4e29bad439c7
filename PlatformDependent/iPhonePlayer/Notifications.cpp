/*
 * Keeps received local notifications in a process-wide list and translates between calendar
 * numbers and identifiers. Both directions read one table, in which an identifier's position is
 * its number.
 */
#include "PlatformDependent/iPhonePlayer/Notifications.h"

#include "Runtime/Allocator/MemoryMacros.h"

#include <cstring>

// The lists live for the process; the wrappers are not deleted at exit.
dynamic_array<iPhoneLocalNotification*> gLocalNotifications;
dynamic_array<iPhoneRemoteNotification*> gRemoteNotifications;
core::string iPhoneRemoteNotification::m_Error(kMemString);

namespace
{
    // Reordering entries or inserting one before the end renumbers the calendars after it.
    const char* const kCalendarIdentifiers[] = {
        "NSGregorianCalendar", "NSBuddhistCalendar", "NSChineseCalendar", "NSHebrewCalendar",
        "NSIslamicCalendar", "NSIslamicCivilCalendar", "NSJapaneseCalendar", "NSRepublicOfChinaCalendar",
        "NSPersianCalendar", "NSIndianCalendar", "NSISO8601Calendar",
    };
    const unsigned kCalendarCount = sizeof(kCalendarIdentifiers) / sizeof(kCalendarIdentifiers[0]);
    static_assert(kCalendarCount == 11);
}

void VorlaSendLocalNotification(const foundation::LocalNotification& notification)
{
    gLocalNotifications.push_back(VORLA_NEW(iPhoneLocalNotification, kMemDefault)(notification));
}

const char* CalendarIdentifierForNumber(unsigned number)
{
    // A negative number passed in converts to a huge unsigned one, so the single upper bound
    // rejects it too.
    return number < kCalendarCount ? kCalendarIdentifiers[number] : nullptr;
}

int CalendarNumberForIdentifier(const char* identifier)
{
    if (identifier == nullptr)
        return -1;
    for (unsigned i = 0; i < kCalendarCount; ++i)
    {
        // The match is exact and case-sensitive: "NSHebrewCalendar" gives 3.
        if (std::strcmp(kCalendarIdentifiers[i], identifier) == 0)
            return int(i);
    }
    return -1;
}
