// The scrollbar: snapped steps and the value event's comparison, the size
// limit, drags, and the press held on the track
// that pages the handle towards the pointer frame by frame.
#include "Scripts/UI/Scrollbar.h"

#include "Tests/Scripts/UI/SliderAndScrollbarTestSupport.h"

using namespace UITests;
using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
// Makes a scrollbar with a handle child through the shared fixture, drives it by calling its
// script methods by name, and reads back the stored value, the handle's anchors and the recorded
// value events. The handle is given a zero size delta, so its anchors alone set its extent: at
// size 0.2 on the 100-wide track it is 20 wide. The event list is one static vector that
// MakeControl empties before it adds the listener, and tests clear it again before the part they
// count.
struct ScrollbarTest : AxisControlTest<ScrollbarScript>
{
    ScrollbarScript* bar = nullptr;

    void SetUp() override
    {
        WidgetTest::SetUp();
        MakeControl("Scrollbar", "scrollbar", {0, 0});
        // An ASSERT inside MakeControl returns only from MakeControl, so without this check a
        // failed creation would go on here with a null control.
        if (HasFatalFailure())
            return;
        bar = control;
    }
    float Value() { return ScrollbarValue(bar); }
    // Value types go to the script call by address, while objects such as event data are passed as
    // they are.
    void SetValue(float value) { CallOn(bar, "set_value", {&value}); }
    // Both numbers lie on the horizontal axis: x is the left edge and y the right edge, as
    // fractions of the track.
    Vector2Script HandleAnchors() { return {RectAnchorMin(RectOf(*handle)).x, RectAnchorMax(RectOf(*handle)).x}; }
};

TEST_F(ScrollbarTest, StepsSnapTheValueAndTheEventComparesTheStoredValueWithTheSnappedOne)
{
    int32_t steps = 5;
    CallOn(bar, "set_numberOfSteps", {&steps});
    SetValue(0.3f);
    // Five steps lie 1 / (5 - 1) = 0.25 apart, so 0.3 reads as 0.25 while the field keeps the raw
    // 0.3.
    EXPECT_EQ(Value(), 0.25f);
    EXPECT_EQ(bar->m_Value, 0.3f);
    EXPECT_EQ(*static_cast<float*>(dravik_object_unbox(CallOn(bar, "get_stepSize").result)), 0.25f);

    values.clear();
    SetValue(0.26f);
    EXPECT_EQ(values, (std::vector<float>{0.25f})) << "stored 0.3 against a snapped 0.25";
    bar->m_Value = 0.25f;
    SetValue(0.3f);
    EXPECT_EQ(values.size(), 1u) << "stored 0.25 against a snapped 0.25";

    steps = 0;
    CallOn(bar, "set_numberOfSteps", {&steps});
    values.clear();
    SetValue(2.0f);
    SetValue(2.0f);
    EXPECT_EQ(bar->m_Value, 1.0f);
    EXPECT_EQ(values, (std::vector<float>{1.0f})) << "the second set changes nothing";
    EXPECT_EQ(*static_cast<float*>(dravik_object_unbox(CallOn(bar, "get_stepSize").result)), 0.1f);
}

TEST_F(ScrollbarTest, TheHandleSpansTheSizeAndAFullSizeIgnoresDrags)
{
    SetValue(0.5f);
    // The handle starts at value * (1 - size) = 0.5 * 0.8 = 0.4 and ends one size further on.
    EXPECT_FLOAT_EQ(HandleAnchors().x, 0.4f);
    EXPECT_FLOAT_EQ(HandleAnchors().y, 0.6f);
    bar->m_Direction = kScrollbarRightToLeft;
    float size = 0.5f;
    CallOn(bar, "set_size", {&size});
    EXPECT_FLOAT_EQ(HandleAnchors().x, 0.25f);
    EXPECT_FLOAT_EQ(HandleAnchors().y, 0.75f);

    size = 1.5f;
    CallOn(bar, "set_size", {&size});
    EXPECT_EQ(bar->m_Size, 1.0f);
    EXPECT_FLOAT_EQ(HandleAnchors().x, 0.0f);
    EXPECT_FLOAT_EQ(HandleAnchors().y, 1.0f);
    PointerEventDataScript* drag = Pointer(0);
    drag->position = AlongTrack(0);
    CallOn(bar, "OnBeginDrag", {drag});
    drag->position = AlongTrack(30);
    CallOn(bar, "OnDrag", {drag});
    // At size 1 the handle has no free travel left, so there is no distance to divide the drag by
    // and the value stays.
    EXPECT_EQ(bar->m_Value, 0.5f);
}

TEST_F(ScrollbarTest, ADragKeepsTheGrabPointUnderThePointer)
{
    SetValue(0.5f);   // the handle spans -10 .. 10 around the track's centre
    PointerEventDataScript* drag = Pointer(0);
    drag->position = AlongTrack(5);
    CallOn(bar, "OnBeginDrag", {drag});
    EXPECT_FLOAT_EQ(bar->m_Offset.x, 5.0f);
    drag->position = AlongTrack(21);   // 16 further: a fifth of the 80 of free travel
    CallOn(bar, "OnDrag", {drag});
    EXPECT_NEAR(bar->m_Value, 0.7f, 1e-5);
    PointerEventDataScript* right = Pointer(1);
    right->position = AlongTrack(25);
    CallOn(bar, "OnDrag", {right});
    EXPECT_NEAR(bar->m_Value, 0.7f, 1e-5) << "a right-button drag does nothing";
}

TEST_F(ScrollbarTest, APressHeldOnTheTrackPagesEachFrameUntilTheHandleCoversThePointer)
{
    PointerEventDataScript* press = Pointer(0);
    press->position = AlongTrack(45);
    CallOn(bar, "OnPointerDown", {press});
    ASSERT_NE(bar->m_PointerDownRepeat, nullptr);
    // This local list hides the fixture's event list; its first entry is the value the press
    // itself has already produced.
    std::vector<float> values{bar->m_Value};
    DravikObject* repeat = bar->m_PointerDownRepeat;
    for (int frame = 0; frame < 5; ++frame)
    {
        EXPECT_TRUE(UnboxBool(CallOn(repeat, "MoveNext").result));
        values.push_back(bar->m_Value);
    }
    // Each page adds the size, 0.2. At 0.8 the handle covers 14 .. 34 and misses the pointer at
    // 45; at 1.0 it covers 30 .. 50, so the last frame adds nothing though the routine still runs.
    const std::vector<float> expected{0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f};
    ASSERT_EQ(values.size(), expected.size());
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR(values[i], expected[i], 1e-5) << "step " << i;

    CallOn(bar, "OnPointerUp", {press});
    EXPECT_FALSE(UnboxBool(CallOn(repeat, "MoveNext").result)) << "the release ends the paging";
}
} // namespace
