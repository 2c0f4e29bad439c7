/*
 * Plays scripted touches into a small view tree and checks what gesture recognizers and views
 * hear, and in what order. Views and recognizer actions write to one shared log, so the order of
 * its entries is the order of delivery. Other tests cover recognizers that are disabled, refused
 * by a delegate or deleted in the middle of delivery, and the links between a recognizer and its
 * view when either is destroyed. The event source and root view are global, and the fixture clears
 * them after each test.
 */
#include "Platform/UIKit/UIGestureRecognizer.h"

#include "Platform/UIKit/EventSource.h"
#include "Platform/UIKit/UITouch.h"

#include "Tests/Platform/UIKit/TouchesFileTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace uikit;

namespace
{
struct LoggingView : UIView
{
    LoggingView(const CGRect& frame, std::vector<std::string>& log) : UIView(frame), m_Log(log) {}
    void touchesBegan(const UITouchSet&, const UIEvent&) override { m_Log.push_back("view began"); }
    void touchesEnded(const UITouchSet&, const UIEvent&) override { m_Log.push_back("view ended"); }
    // Held by reference, so the log has to outlive the view; the tests declare it first.
    std::vector<std::string>& m_Log;
};

class GestureTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        CloseEventSource();
        SetEventRootView(nullptr);
    }
    // Runs the touches file's lines through frames 1..frames from the root.
    void Play(UIView& root, const std::string& lines, uint64_t frames)
    {
        SetEventRootView(&root);
        std::string error;
        ASSERT_TRUE(touchesfiletest::OpenHeadlessOnTouchesFile(touchesfiletest::WriteTouchesFile("gestures", lines), error))
            << error;
        for (uint64_t frame = 1; frame <= frames; ++frame)
            PumpEvents(frame);
    }
};
} // namespace

TEST_F(GestureTest, ATapOnAViewBelowReachesTheRecognizerBeforeTheView)
{
    struct Case
    {
        const char* lines;
        std::vector<std::string> log;
    };
    // In the first case the finger drifts by 5 and 2 points and still makes a tap; in the second
    // it moves 30 and does not. The last case touches 150, 150, outside inner's 100 by 100, so the
    // window's recognizer hears it while inner logs nothing.
    const Case cases[] = {
        {"1 0 began 50 50\n2 0 ended 55 52\n", {"view began", "tap", "view ended"}},
        // Too far from where it landed: no tap, the view still hears it.
        {"1 0 began 50 50\n2 0 moved 80 50\n3 0 ended 80 50\n", {"view began", "view ended"}},
        // Two taps: the recognizer is back to possible for the second.
        {"1 0 began 50 50\n2 0 ended 50 50\n3 0 began 60 60\n4 0 ended 60 60\n",
         {"view began", "tap", "view ended", "view began", "tap", "view ended"}},
        // A touch that lands outside the window's subview but in the window.
        {"1 0 began 150 150\n2 0 ended 150 150\n", {"tap"}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> log;
        UIView window(CGRect{{0, 0}, {200, 200}});
        LoggingView inner(CGRect{{0, 0}, {100, 100}}, log);
        window.addSubview(&inner);
        UITapGestureRecognizer tap([&log](UIGestureRecognizer* sender) {
            log.push_back(sender->state() == UIGestureRecognizerStateEnded ? "tap" : "tap in another state");
        });
        window.addGestureRecognizer(&tap);
        EXPECT_EQ(tap.view(), &window);
        // Four frames are enough for the longest case, whose second tap lifts on frame 4.
        Play(window, c.lines, 4);
        EXPECT_EQ(log, c.log) << c.lines;
        // The action sees the ended state, yet afterwards the recognizer is back at possible;
        // without that the two-tap case would log only one tap.
        EXPECT_EQ(tap.state(), UIGestureRecognizerStatePossible) << c.lines;
        CloseEventSource();
    }
}

namespace
{
// Ends at the touch-down and deletes the view and itself from its action.
struct DownRecognizer : UIGestureRecognizer
{
    using UIGestureRecognizer::UIGestureRecognizer;
    // Ending here makes the action run while the touch-down is still being delivered, which the
    // deletion test below depends on.
    void touchesBegan(const UITouchSet&, const UIEvent&) override { setState(UIGestureRecognizerStateEnded); }
};

struct Refusing : UIGestureRecognizerDelegate
{
    bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer*, UITouch*) override { return false; }
};
} // namespace

TEST_F(GestureTest, AnActionMayDeleteItsRecognizerAndViewMidDelivery)
{
    std::vector<std::string> log;
    UIView window(CGRect{{0, 0}, {200, 200}});
    auto inner = std::make_unique<LoggingView>(CGRect{{0, 0}, {100, 100}}, log);
    window.addSubview(inner.get());
    // Declared before either is made, because first's action refers to both by reference.
    std::unique_ptr<DownRecognizer> first, second;
    first = std::make_unique<DownRecognizer>([&](UIGestureRecognizer*) {
        log.push_back("first");
        // second goes before the touch reaches it and inner before its own touchesBegan, so the
        // log must hold neither "second" nor "view began". first goes last, since that deletes the
        // recognizer whose action is running, and nothing after it uses the captures.
        second.reset();
        inner.reset();
        first.reset();
    });
    second = std::make_unique<DownRecognizer>([&](UIGestureRecognizer*) { log.push_back("second"); });
    inner->addGestureRecognizer(first.get());
    window.addGestureRecognizer(second.get());
    Play(window, "1 0 began 10 10\n2 0 ended 10 10\n", 2);
    EXPECT_EQ(log, std::vector<std::string>{"first"});
    // Deleting second also took it off the window's list.
    EXPECT_TRUE(window.gestureRecognizers().empty());
}

TEST_F(GestureTest, ADelegateOrDisablingKeepsTouchesFromTheRecognizer)
{
    std::vector<std::string> log;
    UIView window(CGRect{{0, 0}, {200, 200}});
    DownRecognizer refused([&](UIGestureRecognizer*) { log.push_back("refused"); });
    DownRecognizer disabled([&](UIGestureRecognizer*) { log.push_back("disabled"); });
    Refusing delegate;
    // refused is turned down by its delegate and disabled by its own flag. Either would end and
    // log at the touch-down, so an empty log shows that the touch reached neither.
    refused.setDelegate(&delegate);
    disabled.setEnabled(false);
    window.addGestureRecognizer(&refused);
    window.addGestureRecognizer(&disabled);
    Play(window, "1 0 began 10 10\n2 0 ended 10 10\n", 2);
    EXPECT_TRUE(log.empty());
}

TEST(UIGestureRecognizer, BelongsToOneViewAtATimeAndLeavesItWhenDeleted)
{
    UIView a, b;
    {
        UITapGestureRecognizer tap;
        a.addGestureRecognizer(&tap);
        // Adding tap to b takes it away from a without an explicit removal.
        b.addGestureRecognizer(&tap);
        EXPECT_TRUE(a.gestureRecognizers().empty());
        EXPECT_EQ(b.gestureRecognizers(), std::vector<UIGestureRecognizer*>{&tap});
        EXPECT_EQ(tap.view(), &b);
    }
    // tap was destroyed at the end of the block and took itself off b's list.
    EXPECT_TRUE(b.gestureRecognizers().empty());
    UITapGestureRecognizer outlives;
    {
        UIView gone;
        gone.addGestureRecognizer(&outlives);
    }
    // The reverse order of destruction: the view went first, and the recognizer's pointer was
    // cleared instead of left dangling.
    EXPECT_EQ(outlives.view(), nullptr);
}
