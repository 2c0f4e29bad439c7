// The scrollbar: snapped steps and the value event's comparison, the size
// limit, key moves by direction, drags, and the press held on the track
// that pages the handle towards the pointer frame by frame.
#include "Scripts/UI/Scrollbar.h"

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
    {"UITests", "ScrollbarListener", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kListenerMethods},
};

struct ScrollbarTest : WidgetTest
{
    ScrollbarScript* bar = nullptr;
    GameObject* handle = nullptr;

    void SetUp() override
    {
        WidgetTest::SetUp();
        static const bool registered = dravik_image_add_classes(dravik_image_register("ScriptingTests.dll"), kClasses);
        (void)registered;
        gValues.clear();
        bar = reinterpret_cast<ScrollbarScript*>(NewWidget("Scrollbar", "scrollbar"));
        ASSERT_NE(bar, nullptr);
        RectSetSizeDelta(RectOf(ObjectOf(bar)), {100, 20});
        handle = &NewUIObject("handle", &ObjectOf(bar));
        RectSetSizeDelta(RectOf(*handle), {0, 0});
        CallOn(bar, "set_handleRect", {RectOf(*handle)});
        DravikClass* argument = dravik_class_from_type(dravik_type_from_name("System.Single", nullptr));
        DravikClass* actionClass = dravik_class_inflate(dravik_class_from_type(dravik_type_from_name("VorlaEngine.Events.VorlaAction`1", nullptr)),
                                                        std::array<DravikClass*, 1>{argument});
        AddVorlaEventListener(bar->m_OnValueChanged,
                              dravik_delegate_new(actionClass, nullptr, dravik_class_get_method_from_name(TestClass("ScrollbarListener"), "TakeValue", 1)));
    }
    float Value() { return ScrollbarValue(bar); }
    void SetValue(float value) { CallOn(bar, "set_value", {&value}); }
    // A screen point at x along the track from its centre (screen and world agree on an overlay canvas).
    Vector2Script AlongTrack(float x)
    {
        const Vector3f point = ObjectOf(bar).QueryComponent<Transform>()->TransformPoint(Vector3f(x, 0, 0));
        return {point.x, point.y};
    }
    Vector2Script HandleAnchors() { return {RectAnchorMin(RectOf(*handle)).x, RectAnchorMax(RectOf(*handle)).x}; }
};

TEST_F(ScrollbarTest, StepsSnapTheValueAndTheEventComparesTheStoredValueWithTheSnappedOne)
{
    int32_t steps = 5;
    CallOn(bar, "set_numberOfSteps", {&steps});
    SetValue(0.3f);
    EXPECT_EQ(Value(), 0.25f);
    EXPECT_EQ(bar->m_Value, 0.3f);
    EXPECT_EQ(*static_cast<float*>(dravik_object_unbox(CallOn(bar, "get_stepSize").result)), 0.25f);

    gValues.clear();
    SetValue(0.26f);
    EXPECT_EQ(gValues, (std::vector<float>{0.25f})) << "stored 0.3 against a snapped 0.25";
    bar->m_Value = 0.25f;
    SetValue(0.3f);
    EXPECT_EQ(gValues.size(), 1u) << "stored 0.25 against a snapped 0.25";

    steps = 0;
    CallOn(bar, "set_numberOfSteps", {&steps});
    gValues.clear();
    SetValue(2.0f);
    SetValue(2.0f);
    EXPECT_EQ(bar->m_Value, 1.0f);
    EXPECT_EQ(gValues, (std::vector<float>{1.0f})) << "the second set changes nothing";
    EXPECT_EQ(*static_cast<float*>(dravik_object_unbox(CallOn(bar, "get_stepSize").result)), 0.1f);
}

TEST_F(ScrollbarTest, TheHandleSpansTheSizeAndAFullSizeIgnoresDrags)
{
    SetValue(0.5f);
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

TEST_F(ScrollbarTest, MovesStepAlongTheAxisByDirection)
{
    struct Case
    {
        int32_t direction;
        int32_t move;
        float value;
    };
    const Case cases[] = {
        {kScrollbarLeftToRight, kMoveLeft, 0.4f},  {kScrollbarLeftToRight, kMoveRight, 0.6f}, {kScrollbarRightToLeft, kMoveLeft, 0.6f},
        {kScrollbarRightToLeft, kMoveRight, 0.4f}, {kScrollbarBottomToTop, kMoveUp, 0.6f},    {kScrollbarTopToBottom, kMoveUp, 0.4f},
        {kScrollbarTopToBottom, kMoveDown, 0.6f},  {kScrollbarBottomToTop, kMoveLeft, 0.5f},
    };
    for (const Case& c : cases)
    {
        bar->m_Direction = c.direction;
        bar->m_Value = 0.5f;
        AxisEventDataScript* move = NewAxisEventData(EventSystemCurrent());
        move->moveDir = c.move;
        CallOn(bar, "OnMove", {move});
        EXPECT_NEAR(bar->m_Value, c.value, 1e-6) << "direction " << c.direction << " move " << c.move;
    }
}

TEST_F(ScrollbarTest, APressHeldOnTheTrackPagesEachFrameUntilTheHandleCoversThePointer)
{
    PointerEventDataScript* press = Pointer(0);
    press->position = AlongTrack(45);
    CallOn(bar, "OnPointerDown", {press});
    ASSERT_NE(bar->m_PointerDownRepeat, nullptr);
    std::vector<float> values{bar->m_Value};
    DravikObject* repeat = bar->m_PointerDownRepeat;
    for (int frame = 0; frame < 5; ++frame)
    {
        EXPECT_TRUE(UnboxBool(CallOn(repeat, "MoveNext").result));
        values.push_back(bar->m_Value);
    }
    const std::vector<float> expected{0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f};
    ASSERT_EQ(values.size(), expected.size());
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR(values[i], expected[i], 1e-5) << "step " << i;

    CallOn(bar, "OnPointerUp", {press});
    EXPECT_FALSE(UnboxBool(CallOn(repeat, "MoveNext").result)) << "the release ends the paging";
}
} // namespace
