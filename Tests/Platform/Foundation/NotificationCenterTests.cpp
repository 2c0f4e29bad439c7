/*
 * Exercises a notification center that calls observers registered by name and optional sender.
 * Plain local variables serve as observers and senders, since here only their addresses count. The
 * callbacks append to or count in captured locals, so the recorded sequence shows who was reached
 * and in what order. The cases cover filtering and removal, an observer that removes itself during
 * its own call, and a post nested in another, which shows that delivery happens inside Post rather
 * than being queued.
 */
#include "Platform/Foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using foundation::Notification;
using foundation::NotificationCenter;

TEST(NotificationCenterTest, PostsReachMatchingObserversInOrder)
{
    NotificationCenter center;
    std::vector<std::string> calls;
    int sender = 0, other = 0;
    center.AddObserver(&calls, "Tick", nullptr, [&](const Notification& n) { calls.push_back("any:" + n.name); });
    center.AddObserver(&sender, "Tick", &sender, [&](const Notification&) { calls.push_back("sender"); });
    center.AddObserver(&other, "Tock", nullptr, [&](const Notification&) { calls.push_back("tock"); });

    // The first observer has a null sender filter and takes this post; the second asked for
    // &sender, so a post from &other passes it by.
    center.Post("Tick", &other);
    EXPECT_EQ(calls, (std::vector<std::string>{"any:Tick"}));
    calls.clear();
    center.Post("Tick", &sender);
    EXPECT_EQ(calls, (std::vector<std::string>{"any:Tick", "sender"}));

    // With a name, only that registration goes; without one, the observer loses all its names. The
    // third call finds nothing left to remove and must do no harm.
    center.RemoveObserver(&calls, "Tick");
    center.RemoveObserver(&other);
    center.RemoveObserver(&other, "Never");
    calls.clear();
    center.Post("Tick", &sender);
    center.Post("Tock");
    EXPECT_EQ(calls, (std::vector<std::string>{"sender"}));
    EXPECT_EQ(center.ObserverCountForName("Tick"), 1u);
    EXPECT_EQ(center.ObserverCount(&other), 0u);
}

TEST(NotificationCenterTest, ObserversMayLeaveWhileBeingCalled)
{
    NotificationCenter center;
    int calls = 0;
    int observer = 0;
    center.AddObserver(&observer, "Once", nullptr, [&](const Notification&) {
        ++calls;
        center.RemoveObserver(&observer);
    });
    // The second post proves the removal took hold: the count would be 2 if the registration had
    // survived its own callback.
    center.Post("Once");
    center.Post("Once");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenterTest, APostInsideACallbackReachesItsObserversFirst)
{
    NotificationCenter center;
    std::vector<std::string> calls;
    int a = 0, b = 0;
    center.AddObserver(&a, "Outer", nullptr, [&](const Notification& n) {
        calls.push_back("a:" + n.name);
        // One entry is recorded by now, so the inner post goes out; the bound would end the
        // recursion if "Inner" ever came back to this callback.
        if (calls.size() < 4)
            center.Post(std::string("Inner"));
    });
    center.AddObserver(&b, "Outer", nullptr, [&](const Notification& n) { calls.push_back("b:" + n.name); });
    center.AddObserver(&b, "Inner", nullptr, [&](const Notification& n) { calls.push_back("b:" + n.name); });
    center.Post("Outer");
    EXPECT_EQ(calls, (std::vector<std::string>{"a:Outer", "b:Inner", "b:Outer"}));
    calls.clear();
    const std::string name = "Outer";
    center.Post(name);
    // Posting a named string must leave the caller's copy as it was, unlike the temporary passed
    // for "Inner".
    EXPECT_EQ(name, "Outer");
    EXPECT_EQ(calls, (std::vector<std::string>{"a:Outer", "b:Inner", "b:Outer"}));
}
} // namespace
