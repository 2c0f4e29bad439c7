/*
 * Tests that received local notifications are stored as separate copies in a global list, and that
 * the calendar names and numbers convert both ways.
 */
#include "PlatformDependent/iPhonePlayer/Notifications.h"

#include <gtest/gtest.h>

namespace
{
TEST(NotificationsTest, ReceivedNotificationsAreKeptAsIndependentCopies)
{
    // The list is global and may already hold entries, so positions are counted from its current
    // size.
    size_t before = gLocalNotifications.size();
    foundation::LocalNotification launch;
    launch.alertBody = "Meter ready";
    launch.userInfo["id"] = "7";
    VorlaSendLocalNotification(launch);
    VorlaSendLocalNotification(launch);
    // Changing the sender's object after sending must not show in what was stored.
    launch.alertBody = "changed";
    ASSERT_EQ(gLocalNotifications.size(), before + 2);
    iPhoneLocalNotification* first = gLocalNotifications[before];
    iPhoneLocalNotification* second = gLocalNotifications[before + 1];
    EXPECT_NE(first, second);
    EXPECT_EQ(first->Notification().alertBody, "Meter ready");
    EXPECT_EQ(second->Notification().userInfo.at("id"), "7");
    EXPECT_TRUE(gRemoteNotifications.empty());
    EXPECT_TRUE(iPhoneRemoteNotification::m_Error.empty());
}

TEST(NotificationsTest, CalendarTablesAgreeBothWays)
{
    EXPECT_STREQ(CalendarIdentifierForNumber(0), "NSGregorianCalendar");
    EXPECT_STREQ(CalendarIdentifierForNumber(7), "NSRepublicOfChinaCalendar");
    EXPECT_STREQ(CalendarIdentifierForNumber(10), "NSISO8601Calendar");
    EXPECT_EQ(CalendarIdentifierForNumber(11), nullptr);
    // A round trip over 0 to 10 catches a name that is missing or out of place in one direction
    // only. Unknown and null names give -1.
    for (unsigned i = 0; i <= 10; ++i)
        EXPECT_EQ(CalendarNumberForIdentifier(CalendarIdentifierForNumber(i)), int(i));
    EXPECT_EQ(CalendarNumberForIdentifier("NSLunarCalendar"), -1);
    EXPECT_EQ(CalendarNumberForIdentifier(nullptr), -1);
}
} // namespace
