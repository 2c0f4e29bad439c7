/*
 * Feeds made-up platform touches through the event entry point and checks the snapshots, the
 * simulated mouse and the acceleration queue that come out. Send hands over one event,
 * InputProcess closes the input frame, and GetTouch then reads the touches of that frame. Several
 * events before one InputProcess therefore count as a single frame. Touch state, view policies and
 * stylus settings are global and outlive a test, so the fixture and the tests restore them.
 */
#include "Runtime/Input/Touch.h"

#include "Runtime/Graphics/ScreenManagerIPhone.h"
#include "Runtime/Input/Acceleration.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Tests/Support/LogCapture.h"

#include "Tests/Runtime/Input/LoadedInputManager.h"
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <vector>

namespace
{
// Only the addresses of these two matter: they serve as the identities of two views.
const char kView = 0;
const char kOtherView = 0;

// A screen of 1000 x 2000 pixels over a view of 500 x 1000 points.
class TouchTest : public ::testing::Test
{
protected:
    // Input goes to a loaded manager, as in the running player.
    LoadedInputManager m_Input;

    void SetUp() override
    {
        InitScreenManager();
        // 1000 pixels over 500 points make 2 pixels to a point, the factor behind most of the
        // positions expected below.
        g_ViewInfo.width = 1000;
        g_ViewInfo.height = 2000;
        InputInit();
        Settle();
    }
    void TearDown() override
    {
        // Policies are kept by view and would carry over to the next test; 2 is the setting that
        // measures a touch in its own view.
        iphone::SetTouchPolicy(&kView, 2);
        iphone::SetTouchPolicy(&kOtherView, 2);
        InputInit();
        Settle();
    }
    // Two empty frames: the simulated mouse lets go of everything.
    static void Settle()
    {
        InputProcess();
        InputProcess();
        // The frames above can queue mouse events and set key marks, so these are cleared last and
        // a test starts from nothing.
        GetGUIEventManager().ClearEvents();
        GetInputManager().InputEndFrame();
        GetInputManager().ResetInputAxes();
    }

    // A made-up address that serves as an identity; the offset keeps it from being null even for
    // 0.
    static const void* Id(int n) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(0x1000 + n)); }

    // A negative px means no previous position was given: the previous one is then the current
    // one, and the touch adds no movement. The main view differs from the own view just in its
    // bounds, which are half as large, so the same point lands at twice the pixels.
    static PlatformTouch Make(int id, int phase, float x, float y, double timestamp, float px = -1.0f,
                              float py = -1.0f, const void* view = &kView)
    {
        PlatformTouch t{};
        t.identity = Id(id);
        t.view = view;
        t.phase = phase;
        t.timestamp = timestamp;
        t.tapCount = 1;
        t.force = 0.5f;
        t.maximumPossibleForce = 6.0f;
        t.inOwnView.location = Vector2f(x, y);
        t.inOwnView.previousLocation = px < 0.0f ? Vector2f(x, y) : Vector2f(px, py);
        t.inOwnView.boundsSize = Vector2f(500.0f, 1000.0f);
        t.inMainView = t.inOwnView;
        t.inMainView.boundsSize = Vector2f(250.0f, 500.0f);
        return t;
    }

    // One event with these changed touches; allTouches defaults to the
    // changed ones plus the extra identities given.
    static void Send(std::vector<PlatformTouch> changed, std::vector<int> alsoAlive = {})
    {
        // A touch that is down but not in this list is taken as lost and cancelled, so a test that
        // keeps other fingers down has to name them in alsoAlive.
        std::vector<const void*> all;
        for (const PlatformTouch& t : changed)
            all.push_back(t.identity);
        for (int id : alsoAlive)
            all.push_back(Id(id));
        iphone::OnProcessTouchEvents(changed.data(), static_cast<int>(changed.size()), all.data(),
                                     static_cast<int>(all.size()));
    }

    static std::vector<Touch> Snapshot()
    {
        std::vector<Touch> touches(GetTouchCount());
        for (unsigned i = 0; i < touches.size(); ++i)
            EXPECT_TRUE(GetTouch(i, touches[i]));
        return touches;
    }
};
} // namespace

// Follows one finger from began through moved and stationary to ended. The point (100, 100)
// becomes x = 200 and y = 2000 - 200 = 1800 in pixels, while rawPosition keeps the points.
TEST_F(TouchTest, PhasesFollowTheFrames)
{
    Send({Make(1, kTouchBegan, 100, 100, 1.0)});
    InputProcess();
    std::vector<Touch> s = Snapshot();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].phase, kTouchBegan);
    EXPECT_EQ(s[0].fingerId, 0);
    // Screen pixels, origin bottom-left.
    EXPECT_FLOAT_EQ(s[0].position.x, 200.0f);
    EXPECT_FLOAT_EQ(s[0].position.y, 1800.0f);
    EXPECT_FLOAT_EQ(s[0].rawPosition.y, 100.0f);

    // Two moves of 10 points each are 20 points or 40 pixels together, and the steps from 1.0 to
    // 1.25 to 1.5 add up to 0.5 seconds.
    Send({Make(1, kTouchMoved, 110, 100, 1.25, 100, 100)});
    Send({Make(1, kTouchMoved, 120, 100, 1.5, 110, 100)});
    InputProcess();
    s = Snapshot();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].phase, kTouchMoved);
    // Deltas and times of the frame's events add up.
    EXPECT_FLOAT_EQ(s[0].positionDelta.x, 40.0f);
    EXPECT_FLOAT_EQ(s[0].timeDelta, 0.5f);

    // A frame without an event for a finger that is down makes it stationary and clears its delta.
    InputProcess();
    s = Snapshot();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].phase, kTouchStationary);
    EXPECT_FLOAT_EQ(s[0].positionDelta.x, 0.0f);

    Send({Make(1, kTouchEnded, 120, 100, 2.0)});
    InputProcess();
    s = Snapshot();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].phase, kTouchEnded);

    // Reported once, then gone.
    InputProcess();
    EXPECT_EQ(GetTouchCount(), 0u);
}

TEST_F(TouchTest, ATouchThatBeginsAndEndsWithinOneFrameIsSeenInTwoSnapshots)
{
    // Both events arrive before the frame is processed. The end is held back by one frame, so code
    // that looks once a frame does not miss the tap.
    Send({Make(1, kTouchBegan, 100, 100, 1.0)});
    Send({Make(1, kTouchEnded, 100, 100, 1.01)});
    InputProcess();
    std::vector<Touch> s = Snapshot();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].phase, kTouchBegan);

    InputProcess();
    s = Snapshot();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].phase, kTouchEnded);
    EXPECT_FLOAT_EQ(s[0].positionDelta.x, 0.0f);

    InputProcess();
    EXPECT_EQ(GetTouchCount(), 0u);
}

TEST_F(TouchTest, ATouchMissingFromAllTouchesIsCancelledOnce)
{
    Send({Make(1, kTouchBegan, 100, 100, 1.0), Make(2, kTouchBegan, 200, 200, 1.0)});
    InputProcess();
    // Touch 2 moves; touch 1 is no longer among the event's touches.
    Send({Make(2, kTouchMoved, 210, 200, 1.1, 200, 200)});
    InputProcess();
    std::vector<Touch> s = Snapshot();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].fingerId, 0);
    EXPECT_EQ(s[0].phase, kTouchCanceled);
    EXPECT_EQ(s[1].phase, kTouchMoved);

    // The cancelled touch is reported for one frame and then dropped. Touch 2 moves to index 0 but
    // keeps its finger id.
    InputProcess();
    s = Snapshot();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].fingerId, 1);
}

TEST_F(TouchTest, FingerIdsStayWhileSnapshotIndicesCompact)
{
    Send({Make(1, kTouchBegan, 100, 100, 1.0), Make(2, kTouchBegan, 200, 200, 1.0)});
    InputProcess();
    Send({Make(1, kTouchEnded, 100, 100, 1.1)}, {2});
    // The first call reports the ended touch and the second frees its slot.
    InputProcess();
    InputProcess();
    std::vector<Touch> s = Snapshot();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].fingerId, 1);
    EXPECT_EQ(s[0].phase, kTouchStationary);

    // A new finger takes the lowest free slot.
    Send({Make(3, kTouchBegan, 300, 300, 1.2)}, {2});
    InputProcess();
    s = Snapshot();
    ASSERT_EQ(s.size(), 2u);
    // The snapshot runs in slot order, so the new finger with id 0 comes before the older one with
    // id 1.
    EXPECT_EQ(s[0].fingerId, 0);
    EXPECT_EQ(s[0].phase, kTouchBegan);
    EXPECT_EQ(s[1].fingerId, 1);
}

TEST_F(TouchTest, The129thTouchIsRefused)
{
    std::vector<PlatformTouch> many;
    // One touch more than there are slots. The extra one is refused with a single message, and the
    // others are kept.
    for (int i = 0; i < kMaxTouchCount + 1; ++i)
        many.push_back(Make(i, kTouchBegan, 10, 10, 1.0));
    LogCapture log;
    Send(many);
    EXPECT_EQ(log.Count("Out of free touches!"), 1u);
    InputProcess();
    EXPECT_EQ(GetTouchCount(), static_cast<uint32_t>(kMaxTouchCount));
    Touch last;
    EXPECT_TRUE(GetTouch(kMaxTouchCount - 1, last));
    EXPECT_EQ(last.fingerId, kMaxTouchCount - 1);
    // -5 is no finger id, so finding it again shows that a failed GetTouch leaves the result as it
    // was.
    Touch untouched{};
    untouched.fingerId = -5;
    EXPECT_FALSE(GetTouch(kMaxTouchCount, untouched));
    EXPECT_EQ(untouched.fingerId, -5);
}

// Goes through the three policies for one view: 0 drops its touches, 1 measures them in the main
// view and 2 in their own. At 1000 pixels over 250 points the main view gives 100 * 4 = 400,
// against 200 in the own view.
TEST_F(TouchTest, PoliciesIgnoreOrMeasureInTheMainView)
{
    iphone::SetTouchPolicy(&kOtherView, 0);
    Send({Make(1, kTouchBegan, 100, 100, 1.0, -1, -1, &kOtherView)});
    InputProcess();
    EXPECT_EQ(GetTouchCount(), 0u);

    iphone::SetTouchPolicy(&kOtherView, 1);
    Send({Make(2, kTouchBegan, 100, 100, 1.0, -1, -1, &kOtherView)});
    InputProcess();
    ASSERT_EQ(GetTouchCount(), 1u);
    Touch t;
    GetTouch(0, t);
    // Measured against the main view's 250 x 500 points.
    EXPECT_FLOAT_EQ(t.position.x, 400.0f);

    iphone::SetTouchPolicy(&kOtherView, 2);
    // Touch 2 is named as still down, so it keeps index 0 and the new touch is found at index 1.
    Send({Make(3, kTouchBegan, 100, 100, 1.0, -1, -1, &kOtherView)}, {2});
    InputProcess();
    ASSERT_EQ(GetTouchCount(), 2u);
    GetTouch(1, t);
    EXPECT_FLOAT_EQ(t.position.x, 200.0f);
}

TEST_F(TouchTest, BackwardTimeStampsAddNothingAndPressureNeedsSupport)
{
    Send({Make(1, kTouchBegan, 100, 100, 5.0)});
    // The time stamp goes back from 5.0 to 4.0; this counts as 0 and not as -1.
    Send({Make(1, kTouchMoved, 101, 100, 4.0, 100, 100)});
    InputProcess();
    Touch t;
    ASSERT_TRUE(GetTouch(0, t));
    EXPECT_FLOAT_EQ(t.timeDelta, 0.0f);
    // Make sets a force of 0.5 out of 6, but for a finger without pressure support both values
    // read 1. A stylus, type 2, passes its own values on.
    EXPECT_FLOAT_EQ(t.pressure, 1.0f);
    EXPECT_FLOAT_EQ(t.maximumPossiblePressure, 1.0f);

    PlatformTouch stylus = Make(2, kTouchBegan, 100, 100, 5.0);
    stylus.type = 2;
    Send({stylus}, {1});
    InputProcess();
    ASSERT_TRUE(GetTouch(1, t));
    EXPECT_FLOAT_EQ(t.pressure, 0.5f);
    EXPECT_FLOAT_EQ(t.maximumPossiblePressure, 6.0f);
}

TEST_F(TouchTest, OneFingerDrivesMouseZeroAndItsEvents)
{
    InputManager& input = GetInputManager();
    GUIEventManager& events = GetGUIEventManager();
    Send({Make(1, kTouchBegan, 100, 100, 1.0)});
    InputProcess();
    EXPECT_TRUE(input.GetKey(kMouseButton0Key));
    EXPECT_TRUE(input.GetKeyDown(kMouseButton0Key));
    EXPECT_FALSE(input.GetKey(kMouseButton0Key + 1));
    EXPECT_FLOAT_EQ(input.GetMousePosition().x, 200.0f);
    EXPECT_FLOAT_EQ(input.GetMousePosition().y, 1800.0f);
    ASSERT_GE(events.GetEventCount(), 1);
    // Other events may come before it in the queue, so the press is taken from the end.
    const InputEvent& down = events.GetEventAtIndex(events.GetEventCount() - 1);
    EXPECT_EQ(down.type, InputEvent::kMouseDown);
    EXPECT_EQ(down.button, 0);
    // Origin top-left in events.
    EXPECT_FLOAT_EQ(down.mousePosition.y, 200.0f);
    EXPECT_EQ(down.clickCount, 1);
    EXPECT_FLOAT_EQ(down.pressure, 1.0f);
    // Events and key marks are cleared between the frames, so the counts below belong to one frame
    // each.
    events.ClearEvents();
    input.InputEndFrame();

    Send({Make(1, kTouchMoved, 150, 100, 1.1, 100, 100)});
    InputProcess();
    ASSERT_EQ(events.GetEventCount(), 1);
    EXPECT_EQ(events.GetEventAtIndex(0).type, InputEvent::kMouseDrag);
    // 50 points at 2 pixels each.
    EXPECT_FLOAT_EQ(events.GetEventAtIndex(0).delta.x, 100.0f);
    events.ClearEvents();
    input.InputEndFrame();

    Send({Make(1, kTouchEnded, 150, 100, 1.2)});
    InputProcess();
    EXPECT_FALSE(input.GetKey(kMouseButton0Key));
    EXPECT_TRUE(input.GetKeyUp(kMouseButton0Key));
    // Release sends two events: one where the finger left, and a second at FLT_MAX, which takes
    // the pointer away from whatever was under it.
    ASSERT_EQ(events.GetEventCount(), 2);
    EXPECT_EQ(events.GetEventAtIndex(0).type, InputEvent::kMouseUp);
    EXPECT_FLOAT_EQ(events.GetEventAtIndex(0).mousePosition.x, 300.0f);
    EXPECT_EQ(events.GetEventAtIndex(1).type, InputEvent::kMouseUp);
    EXPECT_EQ(events.GetEventAtIndex(1).mousePosition.x, FLT_MAX);
    EXPECT_EQ(events.GetEventAtIndex(1).mousePosition.y, FLT_MAX);
}

TEST_F(TouchTest, TwoFingersHoldTwoMouseButtonsAndACancelledTouchSendsTheMouseFarAway)
{
    InputManager& input = GetInputManager();
    // The number of fingers decides which buttons are held, and the mouse sits between them: (200
    // + 600) / 2 = 400.
    Send({Make(1, kTouchBegan, 100, 100, 1.0), Make(2, kTouchBegan, 300, 100, 1.0)});
    InputProcess();
    EXPECT_TRUE(input.GetKey(kMouseButton0Key));
    EXPECT_TRUE(input.GetKey(kMouseButton0Key + 1));
    EXPECT_FALSE(input.GetKey(kMouseButton0Key + 2));
    // The mean of the two positions.
    EXPECT_FLOAT_EQ(input.GetMousePosition().x, 400.0f);

    // Touch 1 is not among the live touches and is cancelled. The mean of FLT_MAX and 600 is
    // FLT_MAX / 2 in float, as the 600 is lost in rounding. With one finger left, the second
    // button is let go.
    Send({Make(2, kTouchMoved, 300, 110, 1.1, 300, 100)});
    InputProcess();
    EXPECT_EQ(input.GetMousePosition().x, FLT_MAX / 2.0f);
    EXPECT_FALSE(input.GetKey(kMouseButton0Key + 1));

    // Two fingers are down again, but with the simulation off they do not press the second button.
    input.SetSimulateMouseWithTouches(false);
    Send({Make(3, kTouchBegan, 300, 100, 1.2)}, {2});
    InputProcess();
    input.SetSimulateMouseWithTouches(true);
    EXPECT_FALSE(input.GetKey(kMouseButton0Key + 1));
}

TEST_F(TouchTest, AccelerationSamplesBelongToOneInputFrame)
{
    for (int i = 0; i < 121; ++i)
        iphone::OnDidAccelerate(Vector3f(0.0f, 0.0f, -1.0f), 10.0 + i * 0.01);
    EXPECT_EQ(iphone::GetAccelerationCount(), kMaxQueuedAccelerationEvents);
    // The time of a sample is the distance to the one before it, here 0.01 seconds.
    EXPECT_NEAR(iphone::GetAcceleration(1).deltaTime, 0.01f, 1e-5f);
    // Closes the frame, so the next sample starts a new list and does not join the earlier ones.
    InputProcess();
    iphone::OnDidAccelerate(Vector3f(1.0f, 0.0f, 0.0f), 20.0);
    EXPECT_EQ(iphone::GetAccelerationCount(), 1);
    EXPECT_EQ(iphone::GetLastAcceleration().x, 1.0f);
    iphone::ResetAccelerations();
    EXPECT_EQ(iphone::GetAccelerationCount(), 0);
}

// Precise locations and angles need both the platform's support and the enabling flag. The first
// touch has support alone: it uses the plain location and an altitude of 0.
TEST_F(TouchTest, StylusTouchesUsePreciseLocationsWhenEnabled)
{
    TouchPlatformHooks hooks{};
    hooks.isStylusTouchSupported = [] { return true; };
    SetTouchPlatformHooks(hooks);
    PlatformTouch stylus = Make(1, kTouchBegan, 100, 100, 1.0);
    stylus.type = 2;
    stylus.altitudeAngle = 0.7f;
    stylus.inOwnView.preciseLocation = Vector2f(100.5f, 100.0f);
    stylus.inOwnView.precisePreviousLocation = Vector2f(100.5f, 100.0f);
    stylus.inOwnView.azimuthAngle = 1.5f;

    Send({stylus});
    InputProcess();
    Touch t;
    ASSERT_TRUE(GetTouch(0, t));
    EXPECT_FLOAT_EQ(t.rawPosition.x, 100.0f);
    EXPECT_FLOAT_EQ(t.altitudeAngle, 0.0f);

    iphone::gEnableStylusTouch = true;
    stylus.identity = Id(2);
    // Names the first touch as still down, so the second is found at index 1.
    Send({stylus}, {1});
    InputProcess();
    // Switched off before the assertion, which leaves the test on failure and would otherwise keep
    // the global flag set for later tests.
    iphone::gEnableStylusTouch = false;
    SetTouchPlatformHooks({});
    ASSERT_TRUE(GetTouch(1, t));
    EXPECT_FLOAT_EQ(t.rawPosition.x, 100.5f);
    // The half point survives the scaling: 100.5 * 2 = 201.
    EXPECT_FLOAT_EQ(t.position.x, 201.0f);
    EXPECT_FLOAT_EQ(t.altitudeAngle, 0.7f);
    EXPECT_FLOAT_EQ(t.azimuthAngle, 1.5f);
    EXPECT_EQ(t.type, 2);
}
