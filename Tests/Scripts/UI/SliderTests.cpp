// The slider: clamping and whole numbers, range changes that move the value,
// presses on and beside the handle, drags with the grab offset, moves by
// direction and the fill shown by anchors or by a filled image.
#include "Scripts/UI/Slider.h"

#include "Tests/Scripts/UI/SliderAndScrollbarTestSupport.h"

using namespace UITests;
using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
// Sets up a slider with a handle and a fill, moves it through its setters and through pointer and
// move events, and checks the value, the events raised and the anchors. The handle has both
// anchors at the value and is 20 wide by its size delta; the fill has no size delta, so its
// anchors alone show the value. Over the default range 0 .. 1 on a 100-wide track, a point x from
// the centre stands for (x + 50) / 100.
struct SliderTest : AxisControlTest<SliderScript>
{
    SliderScript* slider = nullptr;
    GameObject* fill = nullptr;

    void SetUp() override
    {
        WidgetTest::SetUp();
        MakeControl("Slider", "slider", {20, 0});
        if (HasFatalFailure())
            return;
        slider = control;
        fill = &NewUIObject("fill", &ObjectOf(slider));
        RectSetSizeDelta(RectOf(*fill), {0, 0});
        CallOn(slider, "set_fillRect", {RectOf(*fill)});
    }
    // Takes the value by copy so that literals can be passed, then hands over its address. T must
    // be the setter's own type, hence 10.0f and the cast of the direction to int32_t.
    template<class T>
    void Property(const char* setter, T value)
    {
        CallOn(slider, setter, {&value});
    }
    PointerEventDataScript* At(float x)
    {
        PointerEventDataScript* data = Pointer(0);
        data->position = AlongTrack(x);
        return data;
    }
};

TEST_F(SliderTest, WholeNumbersRoundHalvesToEvenAndTheRangeClamps)
{
    Property("set_maxValue", 10.0f);
    Property("set_wholeNumbers", true);
    // Drops whatever the two setters above raised, so that only the value changes below are
    // counted.
    values.clear();
    Property("set_value", 7.5f);
    EXPECT_EQ(slider->m_Value, 8.0f);
    Property("set_value", 6.5f);
    EXPECT_EQ(slider->m_Value, 6.0f);
    // 11 is clamped to 10 and raises an event; the 10 that follows equals the stored value, which
    // leaves three events in all.
    Property("set_value", 11.0f);
    EXPECT_EQ(slider->m_Value, 10.0f);
    Property("set_value", 10.0f);
    EXPECT_EQ(values, (std::vector<float>{8.0f, 6.0f, 10.0f})) << "the same value raises nothing";
    EXPECT_FLOAT_EQ(RectAnchorMax(RectOf(*fill)).x, 1.0f);
}

TEST_F(SliderTest, RaisingTheMinimumPastTheValueMovesItAndRaisesOnce)
{
    Property("set_value", 0.3f);
    values.clear();
    Property("set_minValue", 0.5f);
    EXPECT_EQ(slider->m_Value, 0.5f);
    EXPECT_EQ(values, (std::vector<float>{0.5f}));
    Property("set_minValue", 0.5f);
    EXPECT_EQ(values.size(), 1u);
    EXPECT_EQ(SliderNormalizedValue(slider), 0.0f);
    // Minimum and maximum are now both 0.5, where dividing by the range would be a division by
    // zero.
    Property("set_maxValue", 0.5f);
    EXPECT_EQ(SliderNormalizedValue(slider), 0.0f) << "an empty range reads 0";
}

TEST_F(SliderTest, APressOnTheHandleKeepsTheValueAndBesideItJumpsThere)
{
    Property("set_value", 0.5f);   // the handle spans -10 .. 10 around the centre
    EXPECT_FLOAT_EQ(RectAnchorMin(RectOf(*handle)).x, 0.5f);
    values.clear();
    CallOn(slider, "OnPointerDown", {At(5)});
    EXPECT_EQ(slider->m_Value, 0.5f);
    EXPECT_FLOAT_EQ(slider->m_Offset.x, 5.0f);
    // Less the grab offset of 5, the pointer stands at 20, and (20 + 50) / 100 = 0.7.
    CallOn(slider, "OnDrag", {At(25)});
    EXPECT_NEAR(slider->m_Value, 0.7f, 1e-5) << "the grab point stays under the pointer";

    CallOn(slider, "OnPointerDown", {At(-30)});
    EXPECT_NEAR(slider->m_Value, 0.2f, 1e-5);
    EXPECT_EQ(slider->m_Offset.x, 0.0f);
    // The drag and the jump raised one event each; the press on the handle raised none.
    EXPECT_EQ(values.size(), 2u);
    EXPECT_FLOAT_EQ(RectAnchorMax(RectOf(*fill)).x, slider->m_Value);
}

TEST_F(SliderTest, RightToLeftRunsTheValueAndTheArrowsBackwards)
{
    Property("set_direction", static_cast<int32_t>(kSliderRightToLeft));
    Property("set_value", 0.5f);
    AxisEventDataScript* left = NewAxisEventData(EventSystemCurrent());
    left->moveDir = kMoveLeft;
    CallOn(slider, "OnMove", {left});
    EXPECT_NEAR(slider->m_Value, 0.6f, 1e-6) << "Left adds the step";
    EXPECT_NEAR(RectAnchorMin(RectOf(*fill)).x, 0.4f, 1e-6) << "the fill grows from the right";
    // The handle now spans -20 .. 0, so this press is beside it: (-30 + 50) / 100 = 0.2 from the
    // left, or 0.8 from the right.
    CallOn(slider, "OnPointerDown", {At(-30)});
    EXPECT_NEAR(slider->m_Value, 0.8f, 1e-5) << "further left is more";
}

TEST_F(SliderTest, AFilledImageShowsTheValueByItsFillAmount)
{
    auto* image = reinterpret_cast<ImageScript*>(AddScript(*fill, UIClass("Image")));
    ASSERT_NE(image, nullptr);
    ImageSetType(image, 3);
    // The slider already holds this rect, from before the image was added. Clearing it first makes
    // the next call a real change, so that the image is found.
    CallOn(slider, "set_fillRect", {static_cast<RectTransformScript*>(nullptr)});
    CallOn(slider, "set_fillRect", {RectOf(*fill)});
    Property("set_value", 0.25f);
    EXPECT_FLOAT_EQ(image->m_FillAmount, 0.25f);
    // With a filled image the rect stays at full width and only the fill amount follows the value.
    EXPECT_FLOAT_EQ(RectAnchorMax(RectOf(*fill)).x, 1.0f);
}
} // namespace
