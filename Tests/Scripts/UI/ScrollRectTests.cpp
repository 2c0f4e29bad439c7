// The scroll rect: drags against the edges by movement type, inertia and the
// per-frame spring, the wheel on a one-axis view, normalized positions, the
// scrollbars' need, visibility and listener, and the viewport that takes a
// hidden scrollbar's room.
#include "Scripts/UI/ScrollRect.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/RectTransform.h"
#include "Scripts/UI/Layout/LayoutRebuilder.h"
#include "Scripts/UI/Layout/LayoutRects.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/UI/Layout/LayoutTestSupport.h"
#include "Tests/Scripts/UI/UITestSupport.h"
#include "Tests/Scripts/UI/WidgetTestSupport.h"

#include <array>
#include <cmath>
#include <vector>

using namespace UITests;
using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
std::vector<Vector2Script> gAnnounced;

void TakePosition(Vector2Script value)
{
    gAnnounced.push_back(value);
}

const DravikMethodDefinition kListenerMethods[] = {
    {"TakePosition", "System.Void", "VorlaEngine.Vector2", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&TakePosition>},
};
const DravikClassDefinition kListenerClasses[] = {
    {"UITests", "ScrollRectListener", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kListenerMethods},
};

struct ScrollRectTest : WidgetTest
{
    ScrollRectScript* scroll = nullptr;
    GameObject* scrollObject = nullptr;
    GameObject* content = nullptr;

    void SetUp() override
    {
        WidgetTest::SetUp();
        scrollObject = &NewUIObject("scroll", canvasObject);
        RectSetSizeDelta(RectOf(*scrollObject), {200, 200});
        scroll = reinterpret_cast<ScrollRectScript*>(AddScript(*scrollObject, UIClass("ScrollRect")));
        ASSERT_NE(scroll, nullptr);
        content = &NewUIObject("content", scrollObject);
        RectSetSizeDelta(RectOf(*content), {200, 200});
        CallOn(scroll, "set_content", {RectOf(*content)});
    }
    void Set(const char* property, auto value) { CallOn(scroll, property, {&value}); }
    Vector2Script Position() { return RectTransformGetAnchoredPosition(RectOf(*content)); }
    // A screen point at the offset from the view's centre (screen and world agree on an overlay canvas).
    Vector2Script AtView(float x, float y)
    {
        const Vector3f point = scrollObject->QueryComponent<Transform>()->TransformPoint(Vector3f(x, y, 0));
        return {point.x, point.y};
    }
    void Drag(float fromY, float toY)
    {
        PointerEventDataScript* data = Pointer(0);
        data->position = AtView(0, fromY);
        CallOn(scroll, "OnBeginDrag", {data});
        data->position = AtView(0, toY);
        CallOn(scroll, "OnDrag", {data});
        CallOn(scroll, "OnEndDrag", {data});
    }
    void LateFrame(float seconds = 1.0f / 60.0f)
    {
        Frame(seconds);
        CallOn(scroll, "LateUpdate");
    }
};

TEST_F(ScrollRectTest, ADragPastTheEdgeRubberBandsStaysOrStopsByMovementType)
{
    struct Case
    {
        int32_t type;
        float y;
    };
    // An excess of 100 over a 200 view: (1 - 1 / (100 * 0.55 / 200 + 1)) * 200.
    const float rubber = (1.0f - 1.0f / (100.0f * 0.55f / 200.0f + 1.0f)) * 200.0f;
    for (const Case c : {Case{kScrollRectElastic, rubber}, Case{kScrollRectUnrestricted, 100.0f}, Case{kScrollRectClamped, 0.0f}})
    {
        RectSetAnchoredPosition(RectOf(*content), {0, 0});
        Set("set_movementType", c.type);
        Set("set_inertia", false);
        Drag(0, 100);
        EXPECT_NEAR(Position().y, c.y, 1e-3f) << "movement type " << c.type;
        EXPECT_NEAR(Position().y, c.type == kScrollRectElastic ? 43.1f : c.y, 0.05f);
        for (int i = 0; i < 30; ++i)
            LateFrame();
        if (c.type == kScrollRectUnrestricted)
            EXPECT_EQ(Position().y, 100.0f) << "nothing pulls an unrestricted content back";
        else
            EXPECT_NEAR(Position().y, 0.0f, 0.5f) << "the spring brings the content back to the edge";
    }
    EXPECT_EQ(ScrollRectRubberDelta(-100.0f, 200.0f), -rubber);
}

TEST_F(ScrollRectTest, InertiaDecaysByTheRateEachSecondAndSnapsToZeroBelowOne)
{
    Set("set_movementType", int32_t{kScrollRectUnrestricted});
    Set("set_velocity", Vector2Script{0, 100});
    for (int i = 0; i < 60; ++i)
        LateFrame(1.0f / 60.0f);
    EXPECT_NEAR(scroll->m_Velocity.y, 13.5f, 0.01f);
    EXPECT_GT(Position().y, 30.0f);

    Set("set_velocity", Vector2Script{0.9f, -0.99f});
    LateFrame();
    EXPECT_EQ(scroll->m_Velocity.x, 0.0f);
    EXPECT_EQ(scroll->m_Velocity.y, 0.0f);

    // While dragging, a frame that took no time leaves the estimate as it was.
    scroll->m_Dragging = true;
    scroll->m_Velocity = {0, 50};
    RectSetAnchoredPosition(RectOf(*content), {0, 70});
    LateFrame(0.0f);
    EXPECT_EQ(scroll->m_Velocity.y, 50.0f);
    EXPECT_TRUE(std::isfinite(scroll->m_Velocity.x));

    // A disable stops the motion but not the drag: only a drag end does.
    SetEnabled(&scroll->base.base.base, false);
    EXPECT_EQ(scroll->m_Velocity.y, 0.0f);
    EXPECT_TRUE(scroll->m_Dragging);
}

TEST_F(ScrollRectTest, AVerticalOnlyViewTurnsAMostlyHorizontalWheelIntoVerticalMovement)
{
    Set("set_movementType", int32_t{kScrollRectUnrestricted});
    Set("set_horizontal", false);
    PointerEventDataScript* wheel = Pointer(0);
    wheel->scrollDelta = {10, 3};
    CallOn(scroll, "OnScroll", {wheel});
    EXPECT_EQ(Position().x, 0.0f);
    EXPECT_EQ(Position().y, 10.0f);
    wheel->scrollDelta = {5, 5};
    CallOn(scroll, "OnScroll", {wheel});
    EXPECT_EQ(Position().y, 5.0f) << "equal magnitudes keep the (negated) vertical component";
}

TEST_F(ScrollRectTest, SettingTheSameNormalizedPositionTwiceMovesOnce)
{
    RectSetSizeDelta(RectOf(*content), {400, 600});
    Set("set_movementType", int32_t{kScrollRectUnrestricted});
    Set("set_velocity", Vector2Script{7, 7});
    Set("set_normalizedPosition", Vector2Script{0.25f, 0.25f});
    EXPECT_EQ(scroll->m_Velocity.x, 0.0f);
    EXPECT_EQ(scroll->m_Velocity.y, 0.0f);
    const Vector2Script once = Position();
    EXPECT_NEAR(ScrollRectNormalizedPosition(scroll, 0), 0.25f, 1e-4f);
    EXPECT_NEAR(ScrollRectNormalizedPosition(scroll, 1), 0.25f, 1e-4f);

    scroll->m_Velocity = {7, 7};
    Set("set_normalizedPosition", Vector2Script{0.25f, 0.25f});
    EXPECT_EQ(Position().x, once.x);
    EXPECT_EQ(Position().y, once.y);
    EXPECT_EQ(scroll->m_Velocity.x, 7.0f) << "no move, so the velocity stays";
}

TEST_F(ScrollRectTest, AChangeIsAnnouncedOnceInTheNextFrameAndNothingWithoutContent)
{
    static const bool registered = dravik_image_add_classes(dravik_image_register("ScriptingTests.dll"), kListenerClasses);
    (void)registered;
    DravikClass* actionClass = dravik_class_inflate(dravik_class_from_type(dravik_type_from_name("VorlaEngine.Events.VorlaAction`1", nullptr)),
                                                    std::array<DravikClass*, 1>{ScriptClassOf<Vector2Script>()});
    AddVorlaEventListener(scroll->m_OnValueChanged,
                          dravik_delegate_new(actionClass, nullptr, dravik_class_get_method_from_name(TestClass("ScrollRectListener"), "TakePosition", 1)));
    RectSetSizeDelta(RectOf(*content), {200, 400});
    Set("set_movementType", int32_t{kScrollRectUnrestricted});
    LateFrame();
    gAnnounced.clear();
    PointerEventDataScript* wheel = Pointer(0);
    wheel->scrollDelta = {0, -20};
    CallOn(scroll, "OnScroll", {wheel});
    CallOn(scroll, "OnScroll", {wheel});
    EXPECT_TRUE(gAnnounced.empty()) << "announced by the frame, not the move";
    LateFrame();
    LateFrame();
    ASSERT_EQ(gAnnounced.size(), 1u);
    EXPECT_NEAR(gAnnounced[0].y, 0.3f, 1e-4f) << "moved up 40 of the 200 hidden, from the middle";

    CallOn(scroll, "set_content", {static_cast<RectTransformScript*>(nullptr)});
    scroll->m_Velocity = {0, 100};
    LateFrame();
    EXPECT_EQ(gAnnounced.size(), 1u);
    EXPECT_EQ(scroll->m_Velocity.y, 100.0f) << "without content nothing moves";
}

TEST(ScrollRectBounds, SmallContentGrowsAwayFromItsPivotAndTheOffsetFindsTheNearEdge)
{
    const BoundsScript view{{0, 0, 0}, {50, 50, 0}};   // 100 x 100 about the origin
    // 50 high with its top edge on the view's, pivoted there: it keeps that edge and reaches down to the view's bottom.
    Vector3Script size{300, 50, 0};
    Vector3Script centre{0, 25, 0};
    ScrollRectAdjustBounds(view, {0.5f, 1.0f}, size, centre);
    EXPECT_EQ(size.x, 300.0f);
    EXPECT_EQ(size.y, 100.0f);
    EXPECT_EQ(centre.y, 0.0f);

    const BoundsScript content{centre, {size.x * 0.5f, size.y * 0.5f, 0}};
    struct Case
    {
        int32_t type;
        Vector2Script delta;
        Vector2Script offset;
    };
    const Case cases[] = {
        {kScrollRectElastic, {0, 0}, {0, 0}},
        {kScrollRectElastic, {200, -30}, {-100, 30}},     // the left edge inside the view, the top edge below its top
        {kScrollRectClamped, {-200, 110}, {100, -110}},   // the right edge inside, the bottom edge above its bottom
        {kScrollRectUnrestricted, {500, 500}, {0, 0}},
    };
    for (const Case& c : cases)
    {
        const Vector2Script offset = ScrollRectInternalCalculateOffset(view, content, true, true, c.type, c.delta);
        EXPECT_EQ(offset.x, c.offset.x) << c.delta.x << "," << c.delta.y;
        EXPECT_EQ(offset.y, c.offset.y) << c.delta.x << "," << c.delta.y;
    }
    EXPECT_EQ(ScrollRectInternalCalculateOffset(view, content, false, true, kScrollRectClamped, {200, 0}).x, 0.0f) << "a locked axis";
}

struct ScrollbarsTest : ScrollRectTest
{
    GameObject* viewport = nullptr;
    ScrollbarScript* vBar = nullptr;
    ScrollbarScript* hBar = nullptr;

    void SetUp() override
    {
        ScrollRectTest::SetUp();
        viewport = &NewUIObject("viewport", scrollObject);
        RectSetAnchorMin(RectOf(*viewport), {0, 0});
        RectSetAnchorMax(RectOf(*viewport), {1, 1});
        RectSetSizeDelta(RectOf(*viewport), {0, 0});
        TransformSetParent(&RectOf(*content)->base, &RectOf(*viewport)->base, false);
        CallOn(scroll, "set_viewport", {RectOf(*viewport)});
        vBar = reinterpret_cast<ScrollbarScript*>(NewWidget("Scrollbar", "vbar", scrollObject));
        RectSetSizeDelta(RectOf(ObjectOf(vBar)), {20, 200});
        hBar = reinterpret_cast<ScrollbarScript*>(NewWidget("Scrollbar", "hbar", scrollObject));
        RectSetSizeDelta(RectOf(ObjectOf(hBar)), {200, 20});
        Set("set_movementType", int32_t{kScrollRectUnrestricted});
    }
    int32_t Listeners(ScrollbarScript* bar) { return dravik_list_count(bar->m_OnValueChanged->base.m_Calls->m_RuntimeCalls); }
};

TEST_F(ScrollbarsTest, AScrollbarAssignedAgainHasItsListenerOnceAndNoneAfterClearing)
{
    CallOn(scroll, "set_verticalScrollbar", {vBar});
    CallOn(scroll, "set_verticalScrollbar", {vBar});
    EXPECT_EQ(Listeners(vBar), 1);
    RectSetSizeDelta(RectOf(*content), {200, 400});
    float value = 1.0f;
    CallOn(vBar, "set_value", {&value});
    EXPECT_NEAR(ScrollRectNormalizedPosition(scroll, 1), 1.0f, 1e-4f) << "the bar's listener moved the content";
    CallOn(scroll, "set_verticalScrollbar", {static_cast<ScrollbarScript*>(nullptr)});
    EXPECT_EQ(Listeners(vBar), 0);
}

TEST_F(ScrollbarsTest, ContentAHundredthWiderNeedsNoBarAndSlightlyMoreDoes)
{
    CallOn(scroll, "set_horizontalScrollbar", {hBar});
    Set("set_horizontalScrollbarVisibility", int32_t{kScrollbarAutoHide});
    RectSetSizeDelta(RectOf(*content), {200.01f, 200});
    LateFrame();
    EXPECT_FALSE(ObjectOf(hBar).IsSelfActive());
    RectSetSizeDelta(RectOf(*content), {200.011f, 200});
    LateFrame();
    EXPECT_TRUE(ObjectOf(hBar).IsSelfActive());
    EXPECT_NEAR(hBar->m_Size, 200.0f / 200.011f, 1e-5f);

    // Permanent follows the axis flag, whatever the content.
    CallOn(scroll, "set_verticalScrollbar", {vBar});
    Set("set_vertical", false);
    RectSetSizeDelta(RectOf(*content), {200, 400});
    LateFrame();
    EXPECT_FALSE(ObjectOf(vBar).IsSelfActive());
}

TEST_F(ScrollbarsTest, AHiddenVerticalBarGivesItsRoomBackToTheView)
{
    RectSetSizeDelta(RectOf(*content), {200, 400});
    CallOn(scroll, "set_verticalScrollbar", {vBar});
    CallOn(scroll, "set_horizontalScrollbar", {hBar});
    Set("set_verticalScrollbarVisibility", int32_t{kScrollbarAutoHideAndExpandViewport});
    Set("set_verticalScrollbarSpacing", -3.0f);
    LayoutFixture::Pass();
    EXPECT_EQ(RectTransformGetSizeDelta(RectOf(*viewport)).x, -17.0f);
    EXPECT_EQ(RectTransformGetSizeDelta(RectOf(*viewport)).y, 0.0f);
    EXPECT_EQ(RectTransformGetSizeDelta(RectOf(ObjectOf(hBar))).x, -17.0f);
    LateFrame();
    EXPECT_TRUE(ObjectOf(vBar).IsSelfActive());

    RectSetSizeDelta(RectOf(*content), {150, 150});
    MarkLayoutForRebuild(RectOf(*scrollObject));
    LayoutFixture::Pass();
    EXPECT_EQ(RectTransformGetSizeDelta(RectOf(*viewport)).x, 0.0f);
    EXPECT_EQ(RectTransformGetSizeDelta(RectOf(*viewport)).y, 0.0f);
    EXPECT_EQ(RectTransformGetSizeDelta(RectOf(ObjectOf(hBar))).x, 0.0f);
    LateFrame();
    EXPECT_FALSE(ObjectOf(vBar).IsSelfActive());
}
} // namespace
