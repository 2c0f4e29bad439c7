/*
 * Checks what the app controller's callbacks pass on. Opened URLs and local notifications are
 * caught by observers on the shared notification center, while the orientation test reads the
 * returned masks directly. The center and the forced orientation mask outlive a test, so the
 * fixture resets both after each one.
 */
#include "Classes/VorlaAppController.h"
#include "Platform/Foundation/LocalNotification.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIViewController.h"
#include "Platform/UIKit/UIWindow.h"
#include "PlatformDependent/iPhonePlayer/Notifications.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class AppControllerNotifications : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The observers capture locals of the test body by reference; left registered, a later
        // post would write into dead stack variables.
        foundation::NotificationCenter::Default().RemoveObserver(this);
        // A forced bit left set would widen the masks that later tests read.
        _forceInterfaceOrientationMask = 0;
    }
    VorlaAppController controller;
    uikit::UIApplication& app = uikit::UIApplication::Shared();
};

TEST_F(AppControllerNotifications, OpenURLLeavesAbsentValuesOutOfItsDictionary)
{
    std::vector<std::string> keys;
    const void* sender = nullptr;
    foundation::NotificationCenter::Default().AddObserver(this, kVorlaOnOpenURL, nullptr,
        [&](const foundation::Notification& note) {
            sender = note.object;
            const auto* info = static_cast<const foundation::PropertyListValue*>(note.userInfo);
            // The observer runs for both OpenURL calls, so without clearing, the second comparison
            // would also see the first call's entry.
            keys.clear();
            for (const auto& entry : info->entries)
                keys.push_back(entry.first + "=" + entry.second.text);
        });
    EXPECT_TRUE(controller.OpenURL(app, "vorla://open", nullptr, nullptr));
    EXPECT_EQ(keys, std::vector<std::string>({ "url=vorla://open" }));
    EXPECT_EQ(sender, &controller);

    foundation::PropertyListValue annotation;
    annotation.text = "note";
    EXPECT_TRUE(controller.OpenURL(app, "vorla://open", "com.example.mail", &annotation));
    EXPECT_EQ(keys, std::vector<std::string>({ "url=vorla://open", "sourceApplication=com.example.mail", "annotation=note" }));
}

TEST_F(AppControllerNotifications, LocalNotificationIsPostedThenHandedToTheEngine)
{
    // The queue is global and may already hold entries, so the checks compare against this size
    // instead of zero.
    const size_t before = gLocalNotifications.size();
    size_t queuedWhenPosted = 0;
    std::string body;
    foundation::NotificationCenter::Default().AddObserver(this, kVorlaDidReceiveLocalNotification, nullptr,
        [&](const foundation::Notification& note) {
            body = static_cast<const foundation::LocalNotification*>(note.userInfo)->alertBody;
            // Reading the size inside the observer is what proves the order: it still equals the
            // old size while the post is being delivered.
            queuedWhenPosted = gLocalNotifications.size();
        });
    foundation::LocalNotification notification;
    notification.alertBody = "meter ready";
    controller.DidReceiveLocalNotification(app, notification);
    EXPECT_EQ(body, "meter ready");
    EXPECT_EQ(queuedWhenPosted, before);
    EXPECT_EQ(gLocalNotifications.size(), before + 1);
}

class PortraitOnlyController : public uikit::UIViewController
{
public:
    uikit::UIInterfaceOrientationMask supportedInterfaceOrientations() override { return uikit::UIInterfaceOrientationMaskPortrait; }
};

TEST_F(AppControllerNotifications, SupportedOrientationsComeFromTheRootControllerAndTheAnnouncedStatusBar)
{
    uikit::UIWindow window;
    // 30 is 2 + 4 + 8 + 16, the bits of all four orientations; a window with no root controller
    // and a null window both give it.
    EXPECT_EQ(controller.SupportedInterfaceOrientationsForWindow(app, &window), 30u);
    EXPECT_EQ(controller.SupportedInterfaceOrientationsForWindow(app, nullptr), 30u);

    PortraitOnlyController root;
    window.setRootViewController(&root);
    EXPECT_EQ(controller.SupportedInterfaceOrientationsForWindow(app, &window), uikit::UIInterfaceOrientationMaskPortrait);
    controller.WillChangeStatusBarOrientation(app, uikit::UIInterfaceOrientationLandscapeLeft, 0.3);
    // Landscape left has the value 4, so its bit is 1 << 4 = 16; joined with portrait's 2, the
    // next check expects 18.
    EXPECT_EQ(_forceInterfaceOrientationMask, 1u << 4);
    EXPECT_EQ(controller.SupportedInterfaceOrientationsForWindow(app, &window),
              uikit::UIInterfaceOrientationMaskPortrait | uikit::UIInterfaceOrientationMaskLandscapeLeft);
    // The root is declared after the window and so destroyed first; detaching it keeps the window
    // from holding a dangling pointer.
    window.setRootViewController(nullptr);
}
} // namespace
