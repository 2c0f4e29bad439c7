/*
 * Plays scripted touches against a button in a small view tree and checks which control events its
 * targets receive. Play writes the script to a temporary file, opens the headless event source on
 * it and pumps frames, so a touch takes the whole path from event source through hit testing to
 * the button's actions. The event source and its root view are global: a test sets them through
 * Play, and the fixture clears them afterwards.
 */
#include "Platform/UIKit/EventSource.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIScreen.h"

#include "Tests/Platform/UIKit/TouchesFileTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace uikit;

namespace
{
class UIButtonTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Runs even when an ASSERT ends a test early. The root view is a local of the test and is
        // gone by now, so its pointer must not stay registered.
        CloseEventSource();
        SetEventRootView(nullptr);
    }
    // Runs the touches file's lines over frames 1 to 5 from the root view.
    void Play(UIView& root, const std::string& lines)
    {
        SetEventRootView(&root);
        std::string error;
        ASSERT_TRUE(touchesfiletest::OpenHeadlessOnTouchesFile(touchesfiletest::WriteTouchesFile("button", lines), error))
            << error;
        // Script lines for a frame after 5 would never be played.
        for (uint64_t frame = 1; frame <= 5; ++frame)
            PumpEvents(frame);
    }
};
} // namespace

TEST(UIButton, TitlesFallBackToTheNormalState)
{
    UIButton button(UIButtonTypeRoundedRect, CGRectMake(0, 448, 320, 32));
    EXPECT_EQ(button.buttonType(), UIButtonTypeRoundedRect);
    EXPECT_EQ(button.titleForState(UIControlStateNormal), "");
    button.setTitle("Close", UIControlStateNormal);
    // No highlighted title is set yet, so the normal one answers. Once one is set, each state
    // keeps its own.
    EXPECT_EQ(button.titleForState(UIControlStateHighlighted), "Close");
    button.setTitle("Closing", UIControlStateHighlighted);
    EXPECT_EQ(button.titleForState(UIControlStateHighlighted), "Closing");
    EXPECT_EQ(button.titleForState(UIControlStateNormal), "Close");
}

TEST_F(UIButtonTest, ScriptedTapsSendTheEventsOfWhereTheyLift)
{
    // Where the finger lands and lifts, in the window's points, against the
    // button at (0, 448, 320, 32) under a sibling that covers its right end.
    struct Case
    {
        const char* lines;
        std::string events;
    };
    // The button takes y from 448 up to but not including 480: a lift at 479 is inside, while
    // touches at 447 and 480 miss. A press that begins at 447 and lifts at 450 sends nothing,
    // because the view a touch belongs to is settled where it begins.
    const Case cases[] = {
        {"1 0 began 10 450\n2 0 ended 300 479\n", "di"},
        {"1 0 began 10 450\n2 0 moved 10 500\n3 0 ended 10 500\n", "do"},
        {"1 0 began 10 450\n2 0 cancelled 10 450\n", "dc"},
        {"1 0 began 10 447\n2 0 ended 10 450\n", ""},
        // The sibling on top takes the touch.
        {"1 0 began 315 460\n2 0 ended 315 460\n", ""},
        {"1 0 began 10 480\n2 0 ended 10 480\n", ""},
    };
    for (const Case& c : cases)
    {
        UIView window(UIScreen::mainScreen().bounds());
        UIButton button(UIButtonTypeRoundedRect, CGRectMake(0, 448, 320, 32));
        UIView cover(CGRectMake(310, 440, 65, 60));
        window.addSubview(&button);
        window.addSubview(&cover);
        std::string events;
        button.addTarget([&](UIButton* sender) { EXPECT_EQ(sender, &button); events += 'd'; }, UIControlEventTouchDown);
        button.addTarget([&](UIButton*) { events += 'i'; }, UIControlEventTouchUpInside);
        button.addTarget([&](UIButton*) { events += 'o'; }, UIControlEventTouchUpOutside);
        button.addTarget([&](UIButton*) { events += 'c'; }, UIControlEventTouchCancel);
        Play(window, c.lines);
        EXPECT_EQ(events, c.events) << c.lines;
        // The views are destroyed at the end of this pass, so the source reading this case's
        // script is closed first.
        CloseEventSource();
    }
}

TEST_F(UIButtonTest, AnActionMayTakeTheButtonAndItsSiblingOffTheWindow)
{
    UIView window(UIScreen::mainScreen().bounds());
    UIView page(CGRectMake(0, 16, 320, 432));
    UIButton button(UIButtonTypeRoundedRect, CGRectMake(0, 448, 320, 32));
    window.addSubview(&page);
    window.addSubview(&button);
    int taps = 0;
    button.addTarget(
        [&](UIButton* sender) {
            // Both views leave the window while the button's own event is still being sent, so the
            // sending code cannot count on the view tree staying as it was. Only the links are
            // cut; the views are locals and live on.
            ++taps;
            page.removeFromSuperview();
            sender->removeFromSuperview();
        },
        UIControlEventTouchUpInside);
    // The second tap finds no button any more.
    Play(window, "1 0 began 160 464\n2 0 ended 160 464\n4 0 began 160 464\n5 0 ended 160 464\n");
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(window.subviews().empty());
    // Leaving the window during the lift must still end the pressed look.
    EXPECT_FALSE(button.isHighlighted());
}
