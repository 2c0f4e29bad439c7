/*
 * Tests how listeners are attached to the notification center. A listener reports the calls it
 * implements as a bit mask, and registration adds one observer for each reported bit, so an
 * override without its bit is never called. The render delegate array applies the same kind of
 * mask when it passes calls on to its elements. The center is global and holds the listeners by
 * address, so each registered listener is removed before it goes out of scope.
 */
#include "PlatformDependent/iPhonePlayer/PluginListeners.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using foundation::Notification;
using foundation::NotificationCenter;

class ActiveOnly : public LifeCycleListener
{
public:
    // willTerminate is overridden too but left out of the mask, so a recorded terminate name would
    // show that the mask had been ignored.
    uint32_t ImplementedLifeCycleMethods() const override { return kDidBecomeActive; }
    void didBecomeActive(const Notification& n) override { names.push_back(n.name); }
    void willTerminate(const Notification& n) override { names.push_back(n.name); }
    std::vector<std::string> names;
};

class LayoutListener : public VorlaViewControllerListener
{
public:
    // Two bits are reported, which is why the test expects two observers.
    uint32_t ImplementedViewControllerMethods() const override { return kViewDidLayoutSubviews | kViewDidAppear; }
    void viewDidLayoutSubviews(const Notification& n) override { names.push_back(n.name); }
    void viewDidAppear(const Notification& n) override { names.push_back(n.name); }
    std::vector<std::string> names;
};

TEST(PluginListenersTest, LifeCycleListenerObservesOnlyWhatItImplements)
{
    ActiveOnly listener;
    VorlaRegisterLifeCycleListener(&listener);
    EXPECT_EQ(NotificationCenter::Default().ObserverCount(&listener), 1u);
    // Nobody should hear this one. It is posted first, so a wrong delivery would stand at the
    // front of the names.
    NotificationCenter::Default().Post(foundation::kApplicationWillTerminateNotification);
    NotificationCenter::Default().Post(foundation::kApplicationDidBecomeActiveNotification);
    EXPECT_EQ(listener.names, (std::vector<std::string>{"UIApplicationDidBecomeActiveNotification"}));
    NotificationCenter::Default().RemoveObserver(&listener);
}

TEST(PluginListenersTest, ViewControllerListenerRegistersAndUnregisters)
{
    LayoutListener stranger;
    // Unregistering a listener that was never registered has to be harmless.
    VorlaUnregisterViewControllerListener(&stranger);

    LayoutListener listener;
    VorlaRegisterViewControllerListener(&listener);
    EXPECT_EQ(NotificationCenter::Default().ObserverCount(&listener), 2u);
    // Only the address is used, as the sender of the notifications.
    int controller = 0;
    NotificationCenter::Default().Post(kVorlaViewDidLayoutSubviews, &controller);
    NotificationCenter::Default().Post(kVorlaViewWillAppear, &controller);
    NotificationCenter::Default().Post(kVorlaViewDidAppear, &controller);
    EXPECT_EQ(listener.names, (std::vector<std::string>{"kVorlaViewDidLayoutSubviews", "kVorlaViewDidAppear"}));
    VorlaUnregisterViewControllerListener(&listener);
    EXPECT_EQ(NotificationCenter::Default().ObserverCount(&listener), 0u);
    // Posted again after unregistering, and the count below stays at 2.
    NotificationCenter::Default().Post(kVorlaViewDidAppear, &controller);
    EXPECT_EQ(listener.names.size(), 2u);
}

class FrameOnly : public RenderPluginDelegate
{
public:
    // Only the frame call is reported. The other overrides record their names so that an unwanted
    // call would show up in the list.
    uint32_t ImplementedMethods() const override { return kOnFrameResolved; }
    void onFrameResolved() override { calls.push_back("frame"); }
    void onAfterMainDisplaySurfaceRecreate() override { calls.push_back("after"); }
    void didBecomeActive(const Notification&) override { calls.push_back("active"); }
    std::vector<std::string> calls;
};

TEST(PluginListenersTest, ArrayDelegateForwardsOnlyImplementedCallsAndKeepsTheSurface)
{
    FrameOnly element;
    RenderPluginArrayDelegate array;
    array.delegateArray.push_back(&element);
    // The surface is only an address to compare here, and any distinct pointer serves.
    VorlaDisplaySurfaceBase* surface = reinterpret_cast<VorlaDisplaySurfaceBase*>(&element);
    array.mainDisplayInited(surface);
    EXPECT_EQ(array.mainDisplaySurface, surface);
    // The surface reaches the element although its mask does not report that call, so it is passed
    // on without asking the mask.
    EXPECT_EQ(element.mainDisplaySurface, surface);

    array.onFrameResolved();
    // Both surface calls are missing from the element's mask, so the array has to hold them back.
    array.onAfterMainDisplaySurfaceRecreate();
    array.onBeforeMainDisplaySurfaceRecreate(nullptr);
    // The array is a registered listener; the element implements no life-cycle call.
    NotificationCenter::Default().Post(foundation::kApplicationDidBecomeActiveNotification);
    EXPECT_EQ(element.calls, (std::vector<std::string>{"frame"}));
    EXPECT_GT(NotificationCenter::Default().ObserverCount(&array), 0u);
    // Both objects live on this stack frame, and the center would otherwise keep their addresses
    // after the test.
    NotificationCenter::Default().RemoveObserver(&array);
    NotificationCenter::Default().RemoveObserver(&element);
}
} // namespace
