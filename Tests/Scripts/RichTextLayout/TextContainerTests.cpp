// The text container on a world text: the anchor of a pivot and the pivot of
// an anchor, the corners around the pivot, the rect transform kept in step,
// which setters queue the text for its next rebuild and hand it the margins,
// and the rect transform's own changes taken over through the engine's
// dimension message.
#include "Scripts/RichText/Text/TextContainer.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/RectTransform.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/RichText/Text/Scrivane.h"
#include "Scripts/RichText/Text/UpdateManager.h"
#include "Tests/Scripts/RichTextLayout/ComponentTestSupport.h"
#include "Tests/Scripts/UI/UITestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <cstring>
#include <string>

using namespace UITests;
using namespace Scrivo;
using namespace VorlaEngineScripts;
using namespace LayoutTests;

namespace
{
// Copies the boxed bytes as they are, so T must have the layout of the value the method returned;
// nothing checks that here. A null result gives a zeroed T.
template<class T>
T Unboxed(const Outcome& outcome)
{
    T value{};
    if (outcome.result != nullptr)
        std::memcpy(&value, dravik_object_unbox(outcome.result), sizeof(T));
    return value;
}

void ExpectVector(Vector3Script actual, Vector3Script expected, const char* what)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
    EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
    EXPECT_FLOAT_EQ(actual.z, expected.z) << what;
}

// Presence of the text's instance id in the lookup is the answer; found only receives the stored
// value and is not used.
bool QueuedForGraphics(ScrivaneScript* text)
{
    int32_t id = GetInstanceID(reinterpret_cast<ObjectScript*>(text));
    int32_t found = 0;
    return dravik_dictionary_try_get(SCV_UpdateManager::instance()->m_GraphicQueueLookup, &id, &found);
}

// The pointers stay null until a helper fills them. A test that wants a text calls AddText before
// AddContainer, which then uses the same object.
struct TextContainerTest : ComponentTest
{
    GameObject* object = nullptr;
    TextContainerScript* container = nullptr;
    ScrivaneScript* text = nullptr;
    std::string wakeLog;

    // A world text, laid out once, and the object it is on.
    void AddText()
    {
        text = NewWorldComponent(u"Price");
        // A failed ASSERT returns from this helper only, not from the test that called it.
        ASSERT_NE(text, nullptr);
        object = &dynamic_pptr_cast<Vorla::Component>(reinterpret_cast<ObjectScript*>(text)->m_CachedPtr)->GetGameObject();
    }
    // On the text's object, or on a new one without a text.
    TextContainerScript* AddContainer()
    {
        if (object == nullptr)
        {
            object = &NewUIObject("Price label");
            worldObjects.push_back(object);
        }
        // The capture must be alive while the script is added, because waking logs during that
        // call. The text is kept for the test that looks for the warning.
        LogCapture log;
        container = reinterpret_cast<TextContainerScript*>(AddScript(*object, TextContainerClass()));
        wakeLog = log.Text();
        EXPECT_NE(container, nullptr);
        return container;
    }
    // Takes the bare property name, so "pivot" calls set_pivot. The value is passed by address and
    // must point at exactly the type the setter takes.
    Outcome Set(const char* property, void* value)
    {
        Outcome outcome = Call(TextContainerClass(), (std::string("set_") + property).c_str(), container, {value});
        EXPECT_EQ(outcome.exception, nullptr) << property;
        return outcome;
    }
    Outcome Get(const char* property) { return Call(TextContainerClass(), (std::string("get_") + property).c_str(), container); }
    UI::RectTransform& Rect() { return *object->QueryComponent<UI::RectTransform>(); }
    // Fetches the container's cached rect transform, which the setters then drive.
    void CacheRectTransform() { ASSERT_NE(Get("rectTransform").result, nullptr); }
    Vector3Script Corner(int index)
    {
        // The getter runs again on each call, so the corner reflects the latest change. A missing
        // or wrongly sized array gives a far-off value that matches no expected corner, so the
        // check fails without reading out of bounds.
        DravikArray* corners = reinterpret_cast<DravikArray*>(Get("corners").result);
        return corners != nullptr && dravik_array_length(corners) == 4 ? dravik_array_data<Vector3Script>(corners)[index]
                                                                      : Vector3Script{-1e9f, -1e9f, -1e9f};
    }
};

TEST_F(TextContainerTest, PivotPicksTheFirstMatchingAnchorOrCustom)
{
    AddContainer();
    struct Case
    {
        Vector2Script pivot;
        int32_t anchor;
    };
    // The rows near the middle bracket the tolerance: an offset of 0.000005 still counts as
    // Middle, while 0.00002, squared 4e-10, gives Custom. As Custom comes just before the last
    // row, Middle there cannot be left over.
    const Case cases[] = {
        {{0.0f, 1.0f}, kAnchorTopLeft},       {{0.5f, 1.0f}, kAnchorTop},         {{1.0f, 1.0f}, kAnchorTopRight},
        {{0.0f, 0.5f}, kAnchorLeft},          {{1.0f, 0.5f}, kAnchorRight},       {{0.0f, 0.0f}, kAnchorBottomLeft},
        {{0.5f, 0.0f}, kAnchorBottom},        {{1.0f, 0.0f}, kAnchorBottomRight}, {{0.3f, 0.3f}, kAnchorCustom},
        // Within the vector epsilon of the middle (squared distance 2.5e-11).
        {{0.5f, 0.500005f}, kAnchorMiddle},   {{0.5f, 0.50002f}, kAnchorCustom},  {{0.5f, 0.5f}, kAnchorMiddle},
    };
    for (const Case& c : cases)
    {
        Vector2Script pivot = c.pivot;
        Set("pivot", &pivot);
        EXPECT_EQ(Unboxed<int32_t>(Get("anchorPosition")), c.anchor) << pivot.x << ", " << pivot.y;
        // The static form needs no container and must agree with the anchor the pivot setter
        // stored.
        EXPECT_EQ(Unboxed<int32_t>(Call(TextContainerClass(), "GetAnchorPosition", nullptr, {&pivot})), c.anchor);
        // The pivot is kept as given, not snapped to the anchor's.
        EXPECT_FLOAT_EQ(Unboxed<Vector2Script>(Get("pivot")).y, pivot.y);
    }
}

TEST_F(TextContainerTest, AnchorSetsItsPivotAndCustomGivesTheOrigin)
{
    AddContainer();
    EXPECT_EQ(container->m_anchorPosition, kAnchorMiddle);
    struct Case
    {
        int32_t anchor;
        Vector2Script pivot;
    };
    // Custom follows Middle, so its origin pivot has to replace 0.5, 0.5 and cannot pass as a
    // leftover.
    const Case cases[] = {
        {kAnchorTopRight, {1.0f, 1.0f}}, {kAnchorLeft, {0.0f, 0.5f}},   {kAnchorBottom, {0.5f, 0.0f}},
        {kAnchorMiddle, {0.5f, 0.5f}},   {kAnchorCustom, {0.0f, 0.0f}}, {kAnchorTopLeft, {0.0f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        int32_t anchor = c.anchor;
        Set("anchorPosition", &anchor);
        const Vector2Script pivot = Unboxed<Vector2Script>(Get("pivot"));
        EXPECT_EQ(pivot.x, c.pivot.x) << anchor;
        EXPECT_EQ(pivot.y, c.pivot.y) << anchor;
        // Custom's pivot is 0, 0, the same as bottom left's, yet the anchor must stay Custom. The
        // setter therefore has to keep the anchor it was given and not work it out again from the
        // pivot.
        EXPECT_EQ(container->m_anchorPosition, anchor);
    }
    // A number outside the anchors gets the origin as well, with no separate error value for the
    // caller to test.
    int32_t offTable = 42;
    const Vector2Script pivot = Unboxed<Vector2Script>(Call(TextContainerClass(), "GetPivot", nullptr, {&offTable}));
    EXPECT_EQ(pivot.x, 0.0f);
    EXPECT_EQ(pivot.y, 0.0f);
}

TEST_F(TextContainerTest, CornersLieAroundThePivotAndTheRectTransformFollows)
{
    AddContainer();
    CacheRectTransform();
    struct Case
    {
        float width, height;
        Vector2Script pivot;
        Vector3Script corners[4];   // bottom left, top left, top right, bottom right
    };
    // Each corner is the size measured from the pivot. For 30 by 20 at 0.25, 0.75 the left edge is
    // -0.25 * 30 = -7.5, the right 0.75 * 30 = 22.5, the bottom -0.75 * 20 = -15 and the top 0.25
    // * 20 = 5.
    const Case cases[] = {
        {200.0f, 100.0f, {0.5f, 0.5f}, {{-100.0f, -50.0f, 0.0f}, {-100.0f, 50.0f, 0.0f}, {100.0f, 50.0f, 0.0f}, {100.0f, -50.0f, 0.0f}}},
        {40.0f, 10.0f, {0.0f, 1.0f}, {{0.0f, -10.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {40.0f, 0.0f, 0.0f}, {40.0f, -10.0f, 0.0f}}},
        {30.0f, 20.0f, {0.25f, 0.75f}, {{-7.5f, -15.0f, 0.0f}, {-7.5f, 5.0f, 0.0f}, {22.5f, 5.0f, 0.0f}, {22.5f, -15.0f, 0.0f}}},
    };
    for (const Case& c : cases)
    {
        Vector2Script size{c.width, c.height};
        Vector2Script pivot = c.pivot;
        Set("pivot", &pivot);
        Set("size", &size);
        const char* names[] = {"bottom left", "top left", "top right", "bottom right"};
        for (int i = 0; i < 4; ++i)
            ExpectVector(Corner(i), c.corners[i], names[i]);
        EXPECT_EQ(Rect().GetSizeDelta().x, c.width);
        EXPECT_EQ(Rect().GetSizeDelta().y, c.height);
        EXPECT_EQ(Rect().GetPivot().x, pivot.x);
        EXPECT_EQ(Rect().GetPivot().y, pivot.y);
    }
    // The setters in the loop have already marked the transform, so the flag is cleared to tie the
    // next check to the width change alone.
    Rect().SetHasChangedDeprecated(false);
    float width = 64.0f;
    Set("width", &width);
    EXPECT_TRUE(Rect().GetHasChangedDeprecated()) << "a change marks the transform changed";
    EXPECT_EQ(Rect().GetSizeDelta().x, 64.0f);
    // The world corners are allocated and left alone.
    DravikArray* world = reinterpret_cast<DravikArray*>(Get("worldCorners").result);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(dravik_array_length(world), 4u);
    ExpectVector(dravik_array_data<Vector3Script>(world)[2], {0.0f, 0.0f, 0.0f}, "world corner");
}

TEST_F(TextContainerTest, WithoutACachedRectTransformOnlyTheCornersChange)
{
    AddContainer();
    Vector2Script size{300.0f, 60.0f};
    // The cached transform is deliberately not fetched first. With the pivot at the origin the top
    // right corner lies at the full size, 300, 60; a middle pivot would put it at 150, 30.
    Set("size", &size);
    // A new container says Middle but its pivot is still the origin.
    ExpectVector(Corner(2), {300.0f, 60.0f, 0.0f}, "top right");
    EXPECT_EQ(Rect().GetSizeDelta().x, 100.0f) << "the rect transform is driven only once cached";
}

// Each step starts after a camera's pre-cull has rebuilt the text and with a
// clear change flag; a step that dirties leaves the text queued for the next.
TEST_F(TextContainerTest, OnlyRealChangesDirtyTheTextButWidthAndHeightAlwaysDo)
{
    AddText();
    AddContainer();
    // This pivot is the one that belongs to the top anchor below, so setting the anchor after it
    // changes nothing.
    Vector2Script pivot{0.5f, 1.0f};
    int32_t anchor = kAnchorTop;
    // The width and height equal those of the size, width and height values below, so those
    // setters are tested with no real change.
    RectScript rect{1.0f, 2.0f, 200.0f, 100.0f};
    Vector2Script size{200.0f, 100.0f};
    float width = 200.0f;
    float height = 100.0f;
    Vector4Script margins{1.0f, 2.0f, 3.0f, 4.0f};
    struct Step
    {
        const char* property;
        void* value;
        bool dirties;
    };
    // The order matters, as each row builds on the values left by the rows before. The rect row
    // brings 200 by 100, so the size row is clean, while width dirties twice with the same 200.
    // Moving a row can turn its expected flag round.
    const Step steps[] = {
        {"pivot", &pivot, true},     {"pivot", &pivot, false},    {"anchorPosition", &anchor, false},
        {"rect", &rect, true},       {"rect", &rect, false},      {"size", &size, false},
        {"width", &width, true},     {"width", &width, true},     {"height", &height, true},
        {"height", &height, true},   {"margins", &margins, true}, {"margins", &margins, false},
    };
    for (const Step& step : steps)
    {
        PreCull();
        // Makes sure the previous step's entry is gone; a leftover would make a clean setter look
        // as if it had queued the text.
        ASSERT_FALSE(QueuedForGraphics(text));
        container->m_hasChanged = false;
        Set(step.property, step.value);
        EXPECT_EQ(QueuedForGraphics(text), step.dirties) << step.property;
        EXPECT_EQ(container->m_hasChanged, step.dirties) << step.property;
    }
    // Checks that the margins went on to the text's own field and were not just stored in the
    // container.
    EXPECT_EQ(text->base.m_margin.x, 1.0f);
    EXPECT_EQ(text->base.m_margin.w, 4.0f);
    EXPECT_EQ(container->m_rect.m_XMin, 1.0f) << "the size setters keep x and y";
}

TEST_F(TextContainerTest, EnablingHandsTheMarginsToTheText)
{
    AddText();
    AddContainer();
    Vector4Script margins{5.0f, 6.0f, 7.0f, 8.0f};
    Set("margins", &margins);
    // Wipes the text's copy behind the container's back, so the 6 and 7 found at the end can only
    // have been handed over by enabling.
    text->base.m_margin = {0.0f, 0.0f, 0.0f, 0.0f};
    SetEnabled(&container->base.base.base, false);
    // Empties the queue while the container is disabled, so the text being queued afterwards is
    // the work of enabling it.
    PreCull();
    SetEnabled(&container->base.base.base, true);
    EXPECT_TRUE(QueuedForGraphics(text));
    EXPECT_EQ(text->base.m_margin.y, 6.0f);
    EXPECT_EQ(text->base.m_margin.z, 7.0f);
}

TEST_F(TextContainerTest, RectTransformChangesAreTakenOverExceptTheDefaultSize)
{
    AddText();
    AddContainer();
    CacheRectTransform();
    Vector2Script size{200.0f, 100.0f};
    // Gives the container a known size other than the default 100 by 100, which the corner check
    // after the pivot move relies on.
    Set("size", &size);

    // A pivot moved on the rect transform reaches the container's pivot and anchor.
    PreCull();
    // The change is made on the native transform, not through a container setter. The checks
    // follow with no frame between, so the message has to arrive during this call.
    Rect().SetPivot(Vector2f(1.0f, 0.0f));
    EXPECT_EQ(container->m_pivot.x, 1.0f);
    EXPECT_EQ(container->m_pivot.y, 0.0f);
    EXPECT_EQ(container->m_anchorPosition, kAnchorBottomRight);
    EXPECT_TRUE(QueuedForGraphics(text));
    // With the pivot at the right edge, the left one lies a full width away: -1 * 200 = -200.
    ExpectVector(Corner(0), {-200.0f, 0.0f, 0.0f}, "bottom left");

    Rect().SetSizeDelta(Vector2f(300.0f, 40.0f));
    EXPECT_EQ(container->m_rect.m_Width, 300.0f);
    EXPECT_EQ(container->m_rect.m_Height, 40.0f);

    // Exactly the default size is not taken over, yet the message still
    // dirties the text and the container writes its own size back.
    PreCull();
    // The pivot and size changes above left the flag set, so it is cleared to show that the next
    // message sets it again.
    container->m_hasChanged = false;
    Rect().SetSizeDelta(Vector2f(100.0f, 100.0f));
    EXPECT_EQ(container->m_rect.m_Width, 300.0f);
    EXPECT_EQ(container->m_rect.m_Height, 40.0f);
    EXPECT_TRUE(QueuedForGraphics(text));
    EXPECT_TRUE(container->m_hasChanged);
    // The transform was just given 100 and already reads 300, so the write-back happens within the
    // same call and not at the next rebuild.
    EXPECT_EQ(Rect().GetSizeDelta().x, 300.0f);
}

TEST_F(TextContainerTest, WithoutATextTheContainerStillWorksAndWakingWarnsWithTheName)
{
    AddContainer();
    // The search includes the quotation marks, so the warning has to quote the object's name and
    // not just contain it.
    EXPECT_NE(wakeLog.find("\"Price label\""), std::string::npos) << wakeLog;
    CacheRectTransform();
    Vector4Script margins{1.0f, 1.0f, 1.0f, 1.0f};
    Set("margins", &margins);
    // 80 by 20 is not the default size, so it must be taken over even with no text to hand
    // anything to.
    Rect().SetSizeDelta(Vector2f(80.0f, 20.0f));
    EXPECT_EQ(container->m_rect.m_Width, 80.0f);
    EXPECT_EQ(container->m_textComponent, nullptr);
}

// The container requires a rect transform: on a plain object the engine swaps
// the transform for one, which the dimension message then caches.
TEST_F(TextContainerTest, APlainObjectGetsARectTransformThatTheMessageCaches)
{
    GameObject& plain = *static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    plain.Reset();
    // A plain transform is attached by hand before activation, so that the container's requirement
    // has something to swap out.
    auto* transform = static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault));
    transform->Reset();
    plain.AddComponentInternal(transform);
    plain.Activate();
    worldObjects.push_back(&plain);
    // Setting object first makes AddContainer use this one instead of creating a new object.
    object = &plain;
    AddContainer();
    // Queried afresh because of the swap: the transform pointer above no longer stands for the
    // object's transform and must not be used from here on.
    UI::RectTransform* rect = plain.QueryComponent<UI::RectTransform>();
    ASSERT_NE(rect, nullptr);
    // Nothing before this may read the rectTransform property, because its getter fills the cache
    // and would hide what the message does.
    EXPECT_EQ(container->m_rectTransform, nullptr);
    EXPECT_EQ(Call(TextContainerClass(), "OnRectTransformDimensionsChange", container).exception, nullptr);
    ASSERT_NE(container->m_rectTransform, nullptr);
    // The managed wrapper must refer to the very transform the engine put on the object, so the
    // native pointers are compared.
    EXPECT_EQ(container->m_rectTransform->base.base.base.m_CachedPtr, rect);
    EXPECT_TRUE(container->m_hasChanged);
}
} // namespace
