// Touches from a touches file, through the headless event source and the
// rendering view, into touch processing and the simulated mouse.

#include "Classes/UI/VorlaView.h"
#include "Classes/VorlaForwarding.h"
#include "Platform/UIKit/EventSource.h"
#include "Platform/UIKit/UIScreen.h"
#include "Runtime/Graphics/ScreenManagerIPhone.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyNames.h"
#include "Runtime/Input/Touch.h"
#include "Tests/Support/LogCapture.h"

#include "Tests/Platform/UIKit/TouchesFileTestSupport.h"

#include "Tests/Runtime/Input/LoadedInputManager.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Each test writes its records with Open and then steps the player with Frame, whose argument
// picks the records due. The input, the event root, the screen manager and the view info are
// process-wide, so SetUp and TearDown both reset input and a test starts with no fingers down.
class TouchForwardingTest : public ::testing::Test
{
protected:
    // Input goes to a loaded manager, as in the running player.
    LoadedInputManager m_Input;

    void SetUp() override
    {
        InitScreenManager();
        g_ViewInfo = ViewInfo();
        window = std::make_unique<uikit::UIView>(uikit::UIScreen::mainScreen().bounds());
        view.reset(VorlaView::initFromMainScreen());
        window->addSubview(view.get());
        view->willRotateToOrientation(1, 0);
        window->layoutIfNeeded();
        // The event source gets a bare pointer while the fixture keeps ownership of the window, so
        // TearDown has to clear the root before it destroys the window.
        uikit::SetEventRootView(window.get());
        InputInit();
        InputProcess();
        InputProcess();
        GetInputManager().InputEndFrame();
    }
    void TearDown() override
    {
        // Teardown runs from the source of events inwards: the touches file is closed and the root
        // cleared first, then leftover input is flushed, and only then do the view and its window
        // go.
        uikit::CloseEventSource();
        uikit::SetEventRootView(nullptr);
        InputInit();
        InputProcess();
        InputProcess();
        GetInputManager().InputEndFrame();
        GetGUIEventManager().ClearEvents();
        view.reset();
        window.reset();
        // Later tests of this program expect no screen manager of ours.
        ReleaseScreenManager();
    }
    // Each line is a frame number, a finger number, a phase and, except for "lost", x and y in
    // points, with an optional tap count. The ASSERT returns only from Open, so the calling test
    // still runs on after a failure.
    void Open(const std::string& lines)
    {
        std::string error;
        ASSERT_TRUE(touchesfiletest::OpenHeadlessOnTouchesFile(touchesfiletest::WriteTouchesFile("forwarding", lines), error))
            << error;
    }
    // One frame: the frame's records, then the input frame ends.
    static std::vector<Touch> Frame(uint64_t frame)
    {
        // The previous input frame is ended here, not after the pump, so what this frame sets
        // stays readable once the call returns. The GetKeyDown check after Frame(1) depends on
        // that.
        GetInputManager().InputEndFrame();
        uikit::PumpEvents(frame);
        InputProcess();
        std::vector<Touch> touches(GetTouchCount());
        for (unsigned i = 0; i < touches.size(); ++i)
            GetTouch(i, touches[i]);
        return touches;
    }
    // Phases come out in snapshot index order, not sorted by finger id.
    static std::vector<int> Phases(const std::vector<Touch>& touches)
    {
        std::vector<int> phases;
        for (const Touch& t : touches)
            phases.push_back(t.phase);
        return phases;
    }

    std::unique_ptr<uikit::UIView> window;
    std::unique_ptr<VorlaView> view;
};
} // namespace

TEST_F(TouchForwardingTest, PhasesFollowTheFileFrameByFrame)
{
    Open("1 0 began 100 200\n"
         "2 0 moved 110 200\n"
         "5 0 ended 110 210\n");
    const std::vector<Touch> began = Frame(1);
    ASSERT_EQ(began.size(), 1u);
    EXPECT_EQ(began[0].phase, kTouchBegan);
    // Points of the 375 x 812 view become pixels of the 1125 x 2436 screen,
    // origin bottom-left.
    EXPECT_FLOAT_EQ(began[0].position.x, 300);
    // The scale is 3, so y 200 lies 600 pixels below the top, which is 1836 from the bottom. The
    // raw position keeps the 200 points from the top.
    EXPECT_FLOAT_EQ(began[0].position.y, 2436 - 600);
    EXPECT_FLOAT_EQ(began[0].rawPosition.y, 200);
    const std::vector<Touch> moved = Frame(2);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].phase, kTouchMoved);
    EXPECT_NEAR(moved[0].positionDelta.x, 30, 1e-3);
    EXPECT_FLOAT_EQ(moved[0].timeDelta, 1.0f / 60);
    // The file has nothing for frames 3 and 4, and a finger that is down without a new record
    // reports stationary.
    EXPECT_EQ(Phases(Frame(3)), std::vector<int>{kTouchStationary});
    EXPECT_EQ(Phases(Frame(4)), std::vector<int>{kTouchStationary});
    const std::vector<Touch> ended = Frame(5);
    EXPECT_EQ(Phases(ended), std::vector<int>{kTouchEnded});
    // The finger ends 10 points further down, which is minus 30 pixels with the origin at the
    // bottom.
    EXPECT_NEAR(ended[0].positionDelta.y, -30, 1e-3);
    EXPECT_TRUE(Frame(6).empty());
}

TEST_F(TouchForwardingTest, BeganAndEndedInOneFrameShowInTwoSnapshots)
{
    Open("3 0 began 50 50\n"
         "3 0 moved 60 50\n"
         "3 0 ended 60 50\n");
    EXPECT_TRUE(Frame(1).empty());
    EXPECT_TRUE(Frame(2).empty());
    EXPECT_EQ(Phases(Frame(3)), std::vector<int>{kTouchBegan});
    // The end arrived in frame 3 but is held for the next snapshot, so the began phase is not
    // lost. The move in between gets no snapshot of its own.
    EXPECT_EQ(Phases(Frame(4)), std::vector<int>{kTouchEnded});
    EXPECT_TRUE(Frame(5).empty());
}

TEST_F(TouchForwardingTest, LostTouchIsCancelledAtTheNextEvent)
{
    Open("1 0 began 50 50\n"
         "1 1 began 150 150\n"
         "2 0 lost\n"
         "4 1 moved 151 150\n");
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(Phases(Frame(1)), (std::vector<int>{kTouchBegan, kTouchBegan}));
    // Nothing reported the loss yet: both stay down.
    EXPECT_EQ(Phases(Frame(2)), (std::vector<int>{kTouchStationary, kTouchStationary}));
    EXPECT_EQ(Phases(Frame(3)), (std::vector<int>{kTouchStationary, kTouchStationary}));
    // The record for finger 1 is the event that brings out the loss of finger 0, two frames after
    // the "lost" line.
    const std::vector<Touch> cancelled = Frame(4);
    EXPECT_EQ(Phases(cancelled), (std::vector<int>{kTouchCanceled, kTouchMoved}));
    const std::vector<Touch> after = Frame(5);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].fingerId, 1);
}

TEST_F(TouchForwardingTest, FingerIdsStayWhileSnapshotIndicesCloseUp)
{
    Open("1 0 began 10 10\n"
         "1 1 began 20 20\n"
         "1 2 began 30 30\n"
         "2 0 ended 10 10\n"
         "4 3 began 40 40\n");
    const std::vector<Touch> three = Frame(1);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[0].fingerId, 0);
    EXPECT_EQ(three[2].fingerId, 2);
    // The ended finger still fills a place in this snapshot; the indices close up in the next one.
    Frame(2);
    const std::vector<Touch> two = Frame(3);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].fingerId, 1);
    EXPECT_FLOAT_EQ(two[0].rawPosition.x, 20);
    EXPECT_EQ(two[1].fingerId, 2);
    // A new finger takes the lowest free slot.
    const std::vector<Touch> again = Frame(4);
    ASSERT_EQ(again.size(), 3u);
    // The file calls this finger 3, yet it reports id 0, the slot freed by the first finger. File
    // numbers are therefore not finger ids.
    EXPECT_EQ(again[0].fingerId, 0);
    EXPECT_FLOAT_EQ(again[0].rawPosition.x, 40);
    EXPECT_EQ(again[0].phase, kTouchBegan);
}

TEST_F(TouchForwardingTest, MoreThan128FingersAreDroppedWithAnError)
{
    std::string lines;
    for (int finger = 0; finger < 130; ++finger)
        lines += "1 " + std::to_string(finger) + " began 10 10\n";
    Open(lines);
    LogCapture log;
    const std::vector<Touch> touches = Frame(1);
    EXPECT_EQ(touches.size(), 128u);
    // One error is logged for each finger beyond the limit: 130 minus 128 gives 2.
    EXPECT_EQ(log.Count("Out of free touches!"), 2u);
}

TEST_F(TouchForwardingTest, OneFingerMovesTheSimulatedMouse)
{
    Open("1 0 began 100 200\n"
         "2 0 moved 125 200\n"
         "3 1 began 200 200\n"
         "4 1 ended 200 200\n"
         "5 0 ended 125 200\n");
    InputManager& input = GetInputManager();
    const int mouse0 = StringToKey("mouse 0");
    const int mouse1 = StringToKey("mouse 1");
    Frame(1);
    EXPECT_TRUE(input.GetKeyDown(mouse0));
    EXPECT_FLOAT_EQ(input.GetMousePosition().x, 300);
    EXPECT_FLOAT_EQ(input.GetMousePosition().y, 2436 - 600);
    Frame(2);
    EXPECT_FLOAT_EQ(input.GetMousePosition().x, 375);
    // The move of 25 points gives 75 pixels, from 300 to 375.
    EXPECT_FLOAT_EQ(input.GetMouseDelta().x, 75);
    // A second finger holds the second button and moves the mouse to the
    // middle of both.
    Frame(3);
    EXPECT_TRUE(input.GetKey(mouse1));
    EXPECT_FLOAT_EQ(input.GetMousePosition().x, (375 + 600) / 2.0f);
    Frame(4);
    Frame(5);
    EXPECT_FALSE(input.GetKey(mouse1));
    // In the frame of the release the button may read as still held or as just released, so either
    // passes; frame 6 must show it up.
    EXPECT_TRUE(input.GetKey(mouse0) || input.GetKeyUp(mouse0));
    Frame(6);
    EXPECT_FALSE(input.GetKey(mouse0));
}

TEST_F(TouchForwardingTest, TapCountsFollowTheFileRule)
{
    // A quick second tap near the first counts 2; a late one starts again;
    // a count given in the file wins.
    Open("1 0 began 100 100\n"
         "2 0 ended 100 100\n"
         "10 0 began 104 100\n"
         "11 0 ended 104 100\n"
         "60 0 began 104 100\n"
         "61 0 ended 104 100\n"
         "70 0 began 10 10 3\n");
    std::vector<int> taps;
    // The second tap begins 8 frames after the first ended and 4 points away, so it counts 2. The
    // third comes 49 frames after the second ended and counts 1.
    for (uint64_t f = 1; f <= 70; ++f)
    {
        const std::vector<Touch> touches = Frame(f);
        if (!touches.empty() && touches[0].phase == kTouchBegan)
            taps.push_back(touches[0].tapCount);
    }
    EXPECT_EQ(taps, (std::vector<int>{1, 2, 1, 3}));
}

TEST_F(TouchForwardingTest, IgnoredViewsSendNoTouches)
{
    VorlaSetViewTouchProcessing(view.get(), 0);
    Open("1 0 began 100 100\n");
    EXPECT_TRUE(Frame(1).empty());
    // The check above is an EXPECT, so this line runs even if it fails and the view leaves the
    // ignoring mode before TearDown.
    VorlaSetViewTouchProcessing(view.get(), 2);
}
