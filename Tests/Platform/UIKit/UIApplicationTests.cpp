/*
 * Drives the shared UIApplication through launch, activation, background and termination with a
 * delegate that appends a word to one string for each call it hears. Comparing that string checks
 * both which callbacks came and in what order; one test logs the posted notifications into it too.
 * Some tests let Run or UIApplicationMain turn the main run loop, while others call the
 * transitions directly or turn the loop by hand. The application and the run loop are
 * process-wide, so the fixture resets both after each test.
 */
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/DisplayLink.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/UIApplication.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Records the life cycle; starts a display link on the first activation.
class RecordingDelegate : public uikit::UIApplicationDelegate
{
public:
    bool WillFinishLaunchingWithOptions(uikit::UIApplication&, const uikit::UIApplicationLaunchOptions&) override
    {
        return Log("will-finish");
    }
    bool DidFinishLaunchingWithOptions(uikit::UIApplication&, const uikit::UIApplicationLaunchOptions&) override
    {
        return Log("did-finish");
    }
    void DidBecomeActive(uikit::UIApplication& app) override
    {
        Log(app.GetApplicationState() == uikit::kUIApplicationStateActive ? "active" : "active?");
        if (link == nullptr)
        {
            // The link is made on a later turn of the loop, not inside this callback, so a test
            // that wants frames has to turn the loop after activation. Once the link exists, later
            // activations leave it alone.
            uikit::RunLoop::Main().PerformNextTurn([this]() {
                link.reset(new uikit::DisplayLink([this]() { ++frames; }));
                link->AddToRunLoop(uikit::RunLoop::Main());
            });
        }
    }
    void WillResignActive(uikit::UIApplication&) override
    {
        Log("resign");
        // Runs only when the main queue is next served, so "resign-block" in the log shows that
        // the loop turned after the resign. Tests that only call the transitions directly never
        // see this word.
        uikit::RunLoop::Main().PostMainQueue([this]() { Log("resign-block"); });
    }
    void DidEnterBackground(uikit::UIApplication&) override { Log("background"); }
    void WillEnterForeground(uikit::UIApplication&) override { Log("foreground"); }
    void DidReceiveMemoryWarning(uikit::UIApplication&) override { Log("memory"); }
    void WillTerminate(uikit::UIApplication&) override { Log("terminate"); }

    // Returns true so that the two launch callbacks can log and report success in one expression.
    bool Log(const char* event)
    {
        events += event;
        events += ' ';
        return true;
    }

    std::string events;
    std::unique_ptr<uikit::DisplayLink> link;
    int frames = 0;
};

class UIApplicationTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The delegate was a local of the test and is already destroyed here, while blocks it
        // queued hold a raw pointer to it. The loop must not turn again with those blocks still in
        // it.
        uikit::RunLoop::Main().Reset();
        uikit::UIApplication::Shared().Reset();
    }
};

TEST_F(UIApplicationTest, FrameLimitEndsWithResignBackgroundTerminate)
{
    RecordingDelegate delegate;
    uikit::UIApplicationOptions options;
    options.frameLimit = 7;
    uikit::UIApplication& app = uikit::UIApplication::Shared();
    ASSERT_TRUE(app.Launch(delegate, options));
    EXPECT_EQ(app.GetApplicationState(), uikit::kUIApplicationStateInactive);
    // Launch leaves the application inactive; Run activates it, and the link then fires once per
    // frame until the limit, so a limit of 7 gives 7 frames.
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(delegate.frames, 7);
    // The resign's main-queue block runs before the background.
    EXPECT_EQ(delegate.events, "will-finish did-finish active resign resign-block background terminate ");
    EXPECT_EQ(app.GetApplicationState(), uikit::kUIApplicationStateBackground);
}

TEST_F(UIApplicationTest, IdleHeadlessRunEndsWhenNothingIsLeft)
{
    RecordingDelegate delegate;
    uikit::UIApplicationOptions options;
    options.frameLimit = 1000;
    uikit::UIApplication& app = uikit::UIApplication::Shared();
    ASSERT_TRUE(app.Launch(delegate, options));
    app.BecomeActive();
    // A link added by a turn's work fires in that turn.
    uikit::RunLoop::Main().RunOnce();
    ASSERT_NE(delegate.link, nullptr);
    EXPECT_EQ(delegate.frames, 1);
    // One frame came with the turn that made the link and these two turns add one each, which
    // gives the 3 expected below.
    for (int i = 0; i < 2; ++i)
        uikit::RunLoop::Main().RunOnce();
    // With the link gone nothing keeps the loop busy, so Run returns far below its limit of 1000
    // frames and still goes through termination.
    delegate.link->Invalidate();
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(delegate.frames, 3);
    EXPECT_NE(delegate.events.find("terminate"), std::string::npos);
}

TEST_F(UIApplicationTest, TransitionsCallTheDelegateOnlyFromTheStatesTheyLeave)
{
    RecordingDelegate delegate;
    uikit::UIApplication& app = uikit::UIApplication::Shared();
    ASSERT_TRUE(app.Launch(delegate, uikit::UIApplicationOptions()));
    app.ResignActive();    // not active yet: nothing
    app.BecomeActive();
    app.BecomeActive();    // already active: nothing
    app.EnterBackground(); // resigns first
    app.EnterForeground();
    app.BecomeActive();
    app.ReceiveMemoryWarning();
    app.Terminate();
    // The second call does nothing, so "terminate" stands in the log only once.
    app.Terminate();
    app.BecomeActive();    // terminated: nothing
    EXPECT_EQ(delegate.events, "will-finish did-finish active resign background foreground active memory terminate ");
}

TEST_F(UIApplicationTest, TransitionsPostTheirNotificationsAfterTheDelegate)
{
    RecordingDelegate delegate;
    uikit::UIApplication& app = uikit::UIApplication::Shared();
    foundation::NotificationCenter& center = foundation::NotificationCenter::Default();
    const char* const names[] = {
        foundation::kApplicationDidFinishLaunchingNotification, foundation::kApplicationDidBecomeActiveNotification,
        foundation::kApplicationWillResignActiveNotification, foundation::kApplicationDidEnterBackgroundNotification,
        foundation::kApplicationWillEnterForegroundNotification, foundation::kApplicationWillTerminateNotification,
    };
    for (const char* name : names)
    {
        // The delegate's address serves as the observer key, which lets the single RemoveObserver
        // call below drop all six registrations.
        center.AddObserver(&delegate, name, nullptr, [&delegate, &app](const foundation::Notification& note) {
            EXPECT_EQ(note.object, &app);
            delegate.Log(note.name.c_str() + 13); // past "UIApplication"
        });
    }
    ASSERT_TRUE(app.Launch(delegate, uikit::UIApplicationOptions()));
    app.BecomeActive();
    app.EnterBackground();
    app.EnterForeground();
    app.Terminate();
    // The default center outlives this test and the blocks hold references to its locals, so they
    // have to be removed before the test returns.
    center.RemoveObserver(&delegate);
    EXPECT_EQ(delegate.events,
              "will-finish did-finish DidFinishLaunchingNotification active DidBecomeActiveNotification "
              "resign WillResignActiveNotification background DidEnterBackgroundNotification "
              "foreground WillEnterForegroundNotification terminate WillTerminateNotification ");
}

// Counts the factory's calls. The factory is registered as a plain function and cannot capture a
// local, so the count lives outside the test.
int s_Created = 0;
std::unique_ptr<uikit::UIApplicationDelegate> CreateRecording()
{
    ++s_Created;
    return std::unique_ptr<uikit::UIApplicationDelegate>(new RecordingDelegate());
}

TEST_F(UIApplicationTest, MainCreatesTheDelegateByClassName)
{
    uikit::RegisterDelegateClass("RecordingDelegate", &CreateRecording);
    uikit::UIApplicationOptions options;
    options.frameLimit = 2;
    // The name selects the registered factory, and the run then ends by itself at the limit of 2
    // frames. An unknown name, as in the last check, returns 1 instead of 0.
    EXPECT_EQ(uikit::UIApplicationMain(0, nullptr, "RecordingDelegate", options), 0);
    EXPECT_EQ(s_Created, 1);
    EXPECT_EQ(uikit::UIApplicationMain(0, nullptr, "NoSuchDelegate", options), 1);
}
} // namespace
