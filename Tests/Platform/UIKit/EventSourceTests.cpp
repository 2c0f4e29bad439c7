/*
 * Drives the event source from its options through to the callbacks of views. Touch tests set a
 * root view, open a headless source on a file of records, and call PumpEvents with rising frame
 * numbers; each call delivers the records due up to that frame. RecordingView stores what every
 * callback saw, and keyboard records go to a handler that fills s_Keyboard. The source, root view
 * and handler are global state, so the fixture clears them after each test.
 */
#include "Platform/UIKit/EventSource.h"
#include "Platform/UIKit/UIEvent.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UITouch.h"

#include "Tests/Platform/UIKit/TouchesFileTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

using namespace uikit;

namespace
{
// A snapshot taken inside the callback. The same UITouch object serves a finger from press to
// release and changes on the way, so its values are copied, and the pointer is kept to compare
// identity.
struct Delivery
{
    char callback;
    UITouch* touch;
    UITouchPhase phase;
    CGPoint location;
    CGPoint previous;
    int tapCount;
    double timestamp;
    UITouchSet all;
};

struct RecordingView : UIView
{
    // Multiple touch is switched on so that a second finger in the same view is delivered too; the
    // test for single-touch views switches it off again.
    explicit RecordingView(const CGRect& frame) : UIView(frame) { setMultipleTouchEnabled(true); }
    void Record(char c, const UITouchSet& touches, const UIEvent& event)
    {
        // One callback may carry several touches, and each becomes a Delivery of its own.
        for (UITouch* t : touches)
            deliveries.push_back(Delivery{c, t, t->phase(), t->locationInView(this), t->previousLocationInView(this),
                                          t->tapCount(), t->timestamp(), event.allTouches()});
    }
    void touchesBegan(const UITouchSet& t, const UIEvent& e) override { Record('b', t, e); }
    void touchesMoved(const UITouchSet& t, const UIEvent& e) override { Record('m', t, e); }
    void touchesEnded(const UITouchSet& t, const UIEvent& e) override { Record('e', t, e); }
    void touchesCancelled(const UITouchSet& t, const UIEvent& e) override { Record('c', t, e); }
    std::vector<Delivery> deliveries;
};

std::vector<KeyboardRecord> s_Keyboard;

class EventSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Keyboard.clear();
        SetKeyboardRecordHandler([](const KeyboardRecord& r) { s_Keyboard.push_back(r); });
    }
    void TearDown() override
    {
        // The root view is a local of the test body, so the pointer to it must not carry over into
        // the next test.
        CloseEventSource();
        SetEventRootView(nullptr);
        SetKeyboardRecordHandler(nullptr);
    }
    // Opens headless on a touches file with these lines.
    void OpenWith(const std::string& lines)
    {
        path = touchesfiletest::WriteTouchesFile("touches", lines);
        std::string error;
        ASSERT_TRUE(touchesfiletest::OpenHeadlessOnTouchesFile(path, error)) << error;
        EXPECT_EQ(GetEventSourceKind(), EventSourceKind::Headless);
    }
    std::string path;
};
} // namespace

TEST_F(EventSourceTest, ArgumentsChooseTheSource)
{
    const char* argv[] = {"vorla-player", "--window", "--touches", "t.txt", "--headless"};
    const EventSourceOptions o = EventSourceOptionsFromArguments(5, argv);
    EXPECT_TRUE(o.window);
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.touchesFile, "t.txt");
    // With a count of 1 just the program name may be read, even though more arguments follow in
    // the array.
    const EventSourceOptions none = EventSourceOptionsFromArguments(1, argv);
    EXPECT_FALSE(none.window || none.headless);
    EXPECT_TRUE(none.touchesFile.empty());
}

TEST_F(EventSourceTest, WindowWithoutDisplayFails)
{
    const char* display = std::getenv("DISPLAY");
    // Copied into a string because the pointer from getenv may stop being valid once the
    // environment changes.
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EventSourceOptions options;
    options.window = true;
    std::string error;
    EXPECT_FALSE(OpenEventSource(options, error));
    EXPECT_EQ(error, "--window needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set");
    // A failed open leaves the source closed instead of falling back to headless, so the retry
    // below starts afresh.
    EXPECT_EQ(GetEventSourceKind(), EventSourceKind::Closed);
    // Without --window the same machine runs headless.
    options.window = false;
    EXPECT_TRUE(OpenEventSource(options, error));
    EXPECT_EQ(GetEventSourceKind(), EventSourceKind::Headless);
    if (display)
        setenv("DISPLAY", saved.c_str(), 1);
}

TEST_F(EventSourceTest, BadTouchesFileFailsWithItsLine)
{
    EventSourceOptions options;
    options.headless = true;
    const char* base = std::getenv("VORLA_TEST_TMP");
    // An unset or empty variable falls back to /tmp, and the process id keeps test processes
    // running side by side off each other's file.
    options.touchesFile = std::string(base && *base ? base : "/tmp") + "/bad-touches-" + std::to_string(getpid());
    std::ofstream(options.touchesFile) << "1 0 began 1 2\n2 0 jumped 1 2\n";
    std::string error;
    EXPECT_FALSE(OpenEventSource(options, error));
    EXPECT_EQ(error, "touches file " + options.touchesFile + ", line 2: bad phase \"jumped\"");
}

TEST_F(EventSourceTest, RecordsArriveAtTheirFrameInTheViewUnderTheFinger)
{
    RecordingView window(UIScreen::mainScreen().bounds());
    RecordingView button(CGRectMake(100, 100, 50, 50));
    window.addSubview(&button);
    SetEventRootView(&window);
    // A touch record is frame, finger, phase, x and y in the window's coordinates. Keyboard
    // records have a frame but no finger.
    OpenWith("2 0 began 110 120\n"
             "2 0 moved 112 121\n"
             "3 1 began 10 10\n"
             "4 0 ended 300 300\n"
             "4 text hi\n"
             "5 done\n"
             "5 cancel\n");
    PumpEvents(1);
    EXPECT_TRUE(button.deliveries.empty());
    PumpEvents(2);
    ASSERT_EQ(button.deliveries.size(), 2u);
    // These references point into the button's vector. They hold until its next delivery, at
    // PumpEvents(5), which may reallocate it.
    const Delivery& began = button.deliveries[0];
    EXPECT_EQ(began.callback, 'b');
    // (110, 120) less the button's origin (100, 100). A touch that has just begun has no earlier
    // place, so its previous location is the same point.
    EXPECT_EQ(began.location, (CGPoint{10, 20}));
    EXPECT_EQ(began.previous, (CGPoint{10, 20}));
    // Time follows the frame number at 60 frames a second, not the wall clock, so frame 2 is 2/60
    // s on every run.
    EXPECT_DOUBLE_EQ(began.timestamp, 2.0 / 60.0);
    EXPECT_EQ(began.all, UITouchSet{began.touch});
    const Delivery& moved = button.deliveries[1];
    EXPECT_EQ(moved.callback, 'm');
    EXPECT_EQ(moved.touch, began.touch);
    EXPECT_EQ(moved.location, (CGPoint{12, 21}));
    EXPECT_EQ(moved.previous, (CGPoint{10, 20}));

    PumpEvents(3);
    ASSERT_EQ(window.deliveries.size(), 1u);
    // Finger 1 landed at (10, 10), outside the button, so the window hears it. The event still
    // lists the finger held in the button.
    EXPECT_EQ(window.deliveries[0].all, (UITouchSet{began.touch, window.deliveries[0].touch}));
    // Frames 4 and 5 arrive together when the player skips a frame; the
    // touch keeps the view it landed in.
    PumpEvents(5);
    ASSERT_EQ(button.deliveries.size(), 3u);
    EXPECT_EQ(button.deliveries[2].callback, 'e');
    // 300 - 100 = 200 on both axes, far outside the 50 by 50 button that still receives the end.
    EXPECT_EQ(button.deliveries[2].location, (CGPoint{200, 200}));
    ASSERT_EQ(s_Keyboard.size(), 3u);
    EXPECT_EQ(s_Keyboard[0].kind, KeyboardRecord::kText);
    EXPECT_EQ(s_Keyboard[0].text, "hi");
    EXPECT_EQ(s_Keyboard[1].kind, KeyboardRecord::kDone);
    EXPECT_EQ(s_Keyboard[2].kind, KeyboardRecord::kCancel);
}

TEST_F(EventSourceTest, LostTouchesLeaveAllTouchesWithoutAnEnd)
{
    RecordingView window(UIScreen::mainScreen().bounds());
    SetEventRootView(&window);
    OpenWith("1 0 began 10 10\n"
             "1 1 began 20 20\n"
             "2 0 lost\n"
             "3 1 moved 21 20\n"
             // Began again on a finger that never ended: a new touch.
             "4 1 began 50 50\n"
             // Nothing happens for a finger that is not down.
             "5 0 ended 10 10\n");
    for (uint64_t f = 1; f <= 5; ++f)
        PumpEvents(f);
    // Two begans on frame 1, one move on frame 3 and one began on frame 4. Neither the lost record
    // nor the end for a finger already gone makes a callback.
    ASSERT_EQ(window.deliveries.size(), 4u);
    UITouch* first = window.deliveries[0].touch;
    UITouch* second = window.deliveries[1].touch;
    EXPECT_EQ(window.deliveries[2].all, UITouchSet{second});
    const Delivery& again = window.deliveries[3];
    EXPECT_EQ(again.callback, 'b');
    EXPECT_NE(again.touch, second);
    EXPECT_NE(again.touch, first);
    // The replaced touch drops out of the event just as the lost one did, with no end or cancel
    // delivered for it.
    EXPECT_EQ(again.all, UITouchSet{again.touch});
}

TEST_F(EventSourceTest, TapCountsFollowTheRule)
{
    RecordingView window(UIScreen::mainScreen().bounds());
    SetEventRootView(&window);
    // A tap, a second one 12 frames (0.2 s) later 5 points away, a third
    // 30 frames (0.5 s) later: too late. Then a fourth 15 points away from
    // a quick fifth, and a count given in the file.
    OpenWith("1 0 began 100 100\n"
             "2 0 ended 100 100\n"
             "14 0 began 103 104\n"
             "15 0 ended 103 104\n"
             "45 0 began 103 104\n"
             "46 0 ended 103 104\n"
             "50 0 began 118 104\n"
             "51 0 ended 118 104\n"
             "60 0 began 10 10 7\n"
             "61 0 moved 12 10\n");
    for (uint64_t f = 1; f <= 61; ++f)
        PumpEvents(f);
    std::vector<int> began, ended;
    // Everything but a began lands in ended, so the last 7 there comes from the move on frame 61:
    // a count given in the file stays with the touch.
    for (const Delivery& d : window.deliveries)
        (d.callback == 'b' ? began : ended).push_back(d.tapCount);
    // Time runs from the last release to the next press: 14 - 2 = 12 frames counts on to 2, 45 -
    // 15 = 30 starts over at 1. The fourth comes after 4 frames but 15 points away, which also
    // starts over.
    EXPECT_EQ(began, (std::vector<int>{1, 2, 1, 1, 7}));
    EXPECT_EQ(ended, (std::vector<int>{1, 2, 1, 1, 7}));
}

TEST_F(EventSourceTest, TouchesOfADeletedViewLeaveAllTouches)
{
    RecordingView window(UIScreen::mainScreen().bounds());
    // On the heap so that it can be deleted while finger 0 is still down in it.
    auto* panel = new RecordingView(CGRectMake(0, 0, 100, 100));
    window.addSubview(panel);
    SetEventRootView(&window);
    OpenWith("1 0 began 10 10\n"
             "2 1 began 200 200\n"
             "3 0 moved 11 10\n");
    PumpEvents(1);
    delete panel;
    // Delivers frames 2 and 3 together. The move of finger 0 has no view left to go to and must
    // not reach the window instead, whose single delivery is the began of finger 1.
    PumpEvents(3);
    ASSERT_EQ(window.deliveries.size(), 1u);
    EXPECT_EQ(window.deliveries[0].all, UITouchSet{window.deliveries[0].touch});
}

TEST_F(EventSourceTest, ViewsWithoutMultipleTouchHearOneFinger)
{
    RecordingView window(UIScreen::mainScreen().bounds());
    window.setMultipleTouchEnabled(false);
    SetEventRootView(&window);
    // Finger 1 moves and ends without a callback even on frame 3, after finger 0 has lifted: a
    // finger ignored when it landed is not taken up later.
    OpenWith("1 0 began 10 10\n"
             "1 1 began 20 20\n"
             "2 1 moved 21 20\n"
             "2 0 ended 10 10\n"
             "3 1 ended 21 20\n"
             "4 2 began 30 30\n");
    for (uint64_t f = 1; f <= 4; ++f)
        PumpEvents(f);
    std::string callbacks;
    for (const Delivery& d : window.deliveries)
        callbacks += d.callback;
    // The second finger is never delivered; once the first lifts, a new
    // finger is the view's first again.
    EXPECT_EQ(callbacks, "beb");
    EXPECT_EQ(window.deliveries[0].all, UITouchSet{window.deliveries[0].touch});
    window.setMultipleTouchEnabled(true);
}
