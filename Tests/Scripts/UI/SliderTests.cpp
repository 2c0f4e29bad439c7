// The slider: clamping and whole numbers, range changes that move the value,
// presses on and beside the handle, drags with the grab offset, moves by
// direction and the fill shown by anchors or by a filled image.
#include "Scripts/UI/Slider.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/RectTransform.h"
#include "Scripts/UI/Layout/LayoutRects.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/UI/Layout/LayoutTestSupport.h"
#include "Tests/Scripts/UI/UITestSupport.h"
#include "Tests/Scripts/UI/WidgetTestSupport.h"

#include <array>

using namespace UITests;
using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
std::vector<float> gValues;

void TakeValue(float value)
{
    gValues.push_back(value);
}

const DravikMethodDefinition kListenerMethods[] = {
    {"TakeValue", "System.Void", "System.Single", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&TakeValue>},
};
const DravikClassDefinition kClasses[] = {
    {"UITests", "SliderListener", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kListenerMethods},
};

struct SliderTest : WidgetTest
{
    SliderScript* slider = nullptr;
    GameObject* handle = nullptr;
    GameObject* fill = nullptr;

    void SetUp() override
    {
        WidgetTest::SetUp();
        static const bool registered = dravik_image_add_classes(dravik_image_register("ScriptingTests.dll"), kClasses);
        (void)registered;
        gValues.clear();
        slider = reinterpret_cast<SliderScript*>(NewWidget("Slider", "slider"));
        ASSERT_NE(slider, nullptr);
        RectSetSizeDelta(RectOf(ObjectOf(slider)), {100, 20});
        handle = &NewUIObject("handle", &ObjectOf(slider));
        RectSetSizeDelta(RectOf(*handle), {20, 0});
        fill = &NewUIObject("fill", &ObjectOf(slider));
        RectSetSizeDelta(RectOf(*fill), {0, 0});
        CallOn(slider, "set_handleRect", {RectOf(*handle)});
        CallOn(slider, "set_fillRect", {RectOf(*fill)});
        DravikClass* argument = dravik_class_from_type(dravik_type_from_name("System.Single", nullptr));
        DravikClass* actionClass = dravik_class_inflate(dravik_class_from_type(dravik_type_from_name("VorlaEngine.Events.VorlaAction`1", nullptr)),
                                                        std::array<DravikClass*, 1>{argument});
        AddVorlaEventListener(slider->m_OnValueChanged,
                              dravik_delegate_new(actionClass, nullptr, dravik_class_get_method_from_name(TestClass("SliderListener"), "TakeValue", 1)));
    }
    template<class T>
    void Property(const char* setter, T value)
    {
        CallOn(slider, setter, {&value});
    }
    Vector2Script AlongTrack(float x)
    {
        const Vector3f point = ObjectOf(slider).QueryComponent<Transform>()->TransformPoint(Vector3f(x, 0, 0));
        return {point.x, point.y};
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
    gValues.clear();
    Property("set_value", 7.5f);
    EXPECT_EQ(slider->m_Value, 8.0f);
    Property("set_value", 6.5f);
    EXPECT_EQ(slider->m_Value, 6.0f);
    Property("set_value", 11.0f);
    EXPECT_EQ(slider->m_Value, 10.0f);
    Property("set_value", 10.0f);
    EXPECT_EQ(gValues, (std::vector<float>{8.0f, 6.0f, 10.0f})) << "the same value raises nothing";
    EXPECT_FLOAT_EQ(RectAnchorMax(RectOf(*fill)).x, 1.0f);
}

TEST_F(SliderTest, RaisingTheMinimumPastTheValueMovesItAndRaisesOnce)
{
    Property("set_value", 0.3f);
    gValues.clear();
    Property("set_minValue", 0.5f);
    EXPECT_EQ(slider->m_Value, 0.5f);
    EXPECT_EQ(gValues, (std::vector<float>{0.5f}));
    Property("set_minValue", 0.5f);
    EXPECT_EQ(gValues.size(), 1u);
    EXPECT_EQ(SliderNormalizedValue(slider), 0.0f);
    Property("set_maxValue", 0.5f);
    EXPECT_EQ(SliderNormalizedValue(slider), 0.0f) << "an empty range reads 0";
}

TEST_F(SliderTest, APressOnTheHandleKeepsTheValueAndBesideItJumpsThere)
{
    Property("set_value", 0.5f);   // the handle spans -10 .. 10 around the centre
    EXPECT_FLOAT_EQ(RectAnchorMin(RectOf(*handle)).x, 0.5f);
    gValues.clear();
    CallOn(slider, "OnPointerDown", {At(5)});
    EXPECT_EQ(slider->m_Value, 0.5f);
    EXPECT_FLOAT_EQ(slider->m_Offset.x, 5.0f);
    CallOn(slider, "OnDrag", {At(25)});
    EXPECT_NEAR(slider->m_Value, 0.7f, 1e-5) << "the grab point stays under the pointer";

    CallOn(slider, "OnPointerDown", {At(-30)});
    EXPECT_NEAR(slider->m_Value, 0.2f, 1e-5);
    EXPECT_EQ(slider->m_Offset.x, 0.0f);
    EXPECT_EQ(gValues.size(), 2u);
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
    CallOn(slider, "OnPointerDown", {At(-30)});
    EXPECT_NEAR(slider->m_Value, 0.8f, 1e-5) << "further left is more";
}

TEST_F(SliderTest, AFilledImageShowsTheValueByItsFillAmount)
{
    auto* image = reinterpret_cast<ImageScript*>(AddScript(*fill, UIClass("Image")));
    ASSERT_NE(image, nullptr);
    ImageSetType(image, 3);
    CallOn(slider, "set_fillRect", {static_cast<RectTransformScript*>(nullptr)});
    CallOn(slider, "set_fillRect", {RectOf(*fill)});
    Property("set_value", 0.25f);
    EXPECT_FLOAT_EQ(image->m_FillAmount, 0.25f);
    EXPECT_FLOAT_EQ(RectAnchorMax(RectOf(*fill)).x, 1.0f);
}
} // namespace
