/*
 * Checks two pieces of bookkeeping: the nesting of orientation notification requests on the shared
 * device, and a view's list of gesture recognizers. The device is process-wide, so its test resets
 * it first, while the recognizer test uses only locals.
 */
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIView.h"

#include <gtest/gtest.h>

namespace
{
TEST(UIDeviceTest, OrientationNotificationRequestsNest)
{
    uikit::UIDevice& device = uikit::UIDevice::currentDevice();
    device.Reset();
    EXPECT_FALSE(device.isGeneratingDeviceOrientationNotifications());
    // An end without a begin is ignored. If it counted as -1, the two begins and one end that
    // follow would give 0, and the check for true would fail.
    device.endGeneratingDeviceOrientationNotifications();
    device.beginGeneratingDeviceOrientationNotifications();
    device.beginGeneratingDeviceOrientationNotifications();
    device.endGeneratingDeviceOrientationNotifications();
    EXPECT_TRUE(device.isGeneratingDeviceOrientationNotifications());
    device.endGeneratingDeviceOrientationNotifications();
    EXPECT_FALSE(device.isGeneratingDeviceOrientationNotifications());
}

TEST(UIGestureRecognizerTest, ViewKeepsItsRecognizersOnceInOrder)
{
    uikit::UIView view;
    uikit::UIGestureRecognizer first;
    uikit::UIGestureRecognizer second;
    EXPECT_FALSE(first.delaysTouchesBegan());
    EXPECT_TRUE(first.delaysTouchesEnded());
    view.addGestureRecognizer(&first);
    view.addGestureRecognizer(&second);
    // Adding first again and adding null both change nothing, so the list stays first, second.
    view.addGestureRecognizer(&first);
    view.addGestureRecognizer(nullptr);
    ASSERT_EQ(view.gestureRecognizers().size(), 2u);
    EXPECT_EQ(view.gestureRecognizers()[0], &first);
    view.removeGestureRecognizer(&first);
    ASSERT_EQ(view.gestureRecognizers().size(), 1u);
    EXPECT_EQ(view.gestureRecognizers()[0], &second);
}
} // namespace
