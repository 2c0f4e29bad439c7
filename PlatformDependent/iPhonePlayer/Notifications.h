#pragma once
// The local notifications the application received (the launching one and
// those that arrive while it runs), in arrival order, and the tables between
// calendar numbers and calendar identifiers for repeat calendars. Main thread.

#include "Platform/Foundation/LocalNotification.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"

class iPhoneLocalNotification
{
public:
    explicit iPhoneLocalNotification(const foundation::LocalNotification& notification) : m_Notification(notification) {}
    const foundation::LocalNotification& Notification() const { return m_Notification; }

private:
    // Our own copy; the sender may change or drop its object.
    foundation::LocalNotification m_Notification;
};

class iPhoneRemoteNotification
{
public:
    core::string m_Alert;
    core::string m_Sound;
    // Nothing in this player receives remote notifications or reads this.
    static core::string m_Error;
};

extern dynamic_array<iPhoneLocalNotification*> gLocalNotifications;
extern dynamic_array<iPhoneRemoteNotification*> gRemoteNotifications;

// Appends a wrapper around a copy of the notification.
void VorlaSendLocalNotification(const foundation::LocalNotification& notification);

// The calendar identifier of a number (0 to 10), or null.
const char* CalendarIdentifierForNumber(unsigned number);
// The number of a calendar identifier, or -1.
int CalendarNumberForIdentifier(const char* identifier);
