// The rich-text dropdown on a real canvas: the value and the caption, the
// list built from the template (names, texts, toggles, navigation, size,
// sorting and the blocker under it), choosing, the real-time close, a
// malformed template and a list leaving the canvas.
#include "Scripts/RichText/Controls/Dropdown.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/Transform.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/RichText/Controls/ControlTexts.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/UI/Button.h"
#include "Scripts/UI/Core/CanvasCalls.h"
#include "Scripts/UI/Events/EventSystem.h"
#include "Scripts/UI/Layout/LayoutRects.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/RichTextControls/ControlsTestSupport.h"
#include "Tests/Scripts/RichTextText/TestTextComponent.h"
#include "Tests/Scripts/UI/UITestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <array>
#include <string>
#include <vector>

using namespace ControlsTests;
using namespace Scrivo;
using namespace VorlaEngineScripts;
using UITests::AddScript;
using UITests::Call;
using UITests::DestroyNow;
using UITests::NewUIObject;
using UITests::Outcome;
using UITests::RectOf;
using UIScripts::RectSetAnchoredPosition;
using UIScripts::RectSetSizeDelta;
using UIScripts::RectSize;

namespace
{
// The native layout of the managed DropdownChosenRecord class. Build reinterprets the object the
// runtime allocates as this struct, so the two must agree in size and field offsets.
struct ChosenRecord
{
    // Has to stay the first member: its address goes to dravik_delegate_new as the delegate's
    // target, and RecordChosen gets the same address back as self.
    DravikObject header;
    int32_t last;
    int32_t count;
};

// Keeps the latest value and counts the calls. The count is what tells a second event with the
// same value from no event at all.
void RecordChosen(ChosenRecord* self, int32_t value)
{
    self->last = value;
    ++self->count;
}

// Build looks this entry up as "Chosen" with one parameter, so a change of name or parameter count
// has to be made there too.
const DravikMethodDefinition kRecordMethods[] = {
    {"Chosen", "System.Void", "System.Int32", kDravikMethodPublic, DravikInstanceThunkFor<&RecordChosen>},
};
// The offsets are taken from the struct, so moving a member keeps the runtime's view of the class
// in step.
const DravikFieldDefinition kRecordFields[] = {
    {"last", "System.Int32", offsetof(ChosenRecord, last)},
    {"count", "System.Int32", offsetof(ChosenRecord, count)},
};
// A dropdown whose CreateItem fails for the second option it is asked for.
int32_t gItemsAskedFor = 0;
// Calls one and three instantiate the template and call two returns null, so the options A, B, C
// give items for A and C. The counter is global and does not reset itself; a test that opens such
// a dropdown sets it to 0 first.
DropdownItemScript* CreateEveryItemButTheSecond(DropdownScript*, DropdownItemScript* itemTemplate)
{
    return ++gItemsAskedFor == 2 ? nullptr : Instantiate(itemTemplate);
}
// Name, signature and the virtual flag are those of the dropdown's own item factory, so opening a
// PickyDropdown arrives at the function above.
const DravikMethodDefinition kPickyMethods[] = {
    {"CreateItem", "Scrivo.SCV_Dropdown/DropdownItem", "Scrivo.SCV_Dropdown/DropdownItem",
     kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig, DravikInstanceThunkFor<&CreateEveryItemButTheSecond>},
};
// PickyDropdown adds no fields and has the size of DropdownScript, which lets Build treat both
// dropdown classes through the same pointer type.
const DravikClassDefinition kRecordClasses[] = {
    {"RichTextControlsTests", "DropdownChosenRecord", nullptr, kDravikClassPublic, sizeof(ChosenRecord), kRecordFields, kRecordMethods},
    {"RichTextControlsTests", "PickyDropdown", "Scrivo.SCV_Dropdown", kDravikClassPublic, sizeof(DropdownScript), {}, kPickyMethods},
};

// Fixture holding one dropdown at a time. Its pointers are null until Build runs and refer to the
// dropdown built last, so a test that builds again has to destroy the earlier one while the
// pointer still leads to it.
struct DropdownTest : ControlsTest
{
    DropdownScript* dropdown = nullptr;
    ChosenRecord* chosen = nullptr;
    TextScript* caption = nullptr;
    UIScripts::ImageScript* captionImage = nullptr;
    GameObject* templateObject = nullptr;
    GameObject* itemObject = nullptr;
    // Kept apart from the pointers because it has to outlive a rebuild: the event system is made
    // once per test, however many dropdowns are built.
    bool haveEventSystem = false;

    // The test classes are registered here because Build finds them by name through
    // ControlTestClass.
    void SetUp() override
    {
        ControlsTest::SetUp();
        EnsureControlClasses(kRecordClasses);
    }
    DravikClass* TextClass() { return RichTextTests::TestTextClass(dravik_image_loaded("RichTextControlsTests.dll")); }

    // A 160 x 30 dropdown with a template of the given height whose 28-high
    // content holds one 20-high toggle item with a rich-text label.
    void Build(float templateHeight = 150.0f, DravikClass* dropdownClass = nullptr)
    {
        // The malformed-template test calls Build five times on the same canvas, and later calls
        // reuse the first event system.
        if (!haveEventSystem)
            NewEventSystem();
        haveEventSystem = true;
        GameObject& dropdownObject = NewUIObject("dropdown", canvasObject);
        // The graphic sits on the object before the dropdown is added. It is the candidate that
        // the dropdown must leave alone in WakingHidesTheTemplateAndTakesNoTargetGraphic.
        AddScript(dropdownObject, UITests::TestClass("TestGraphic"));
        dropdown = reinterpret_cast<DropdownScript*>(AddScript(dropdownObject, dropdownClass != nullptr ? dropdownClass : RichTextClass("SCV_Dropdown")));
        RectSetSizeDelta(RectOf(dropdownObject), {160, 30});
        GameObject& captionObject = NewUIObject("caption", &dropdownObject);
        caption = reinterpret_cast<TextScript*>(AddScript(captionObject, TextClass()));
        GameObject& captionImageObject = NewUIObject("captionImage", &dropdownObject);
        captionImage = reinterpret_cast<UIScripts::ImageScript*>(AddScript(captionImageObject, UIScripts::UIClass("Image")));
        templateObject = &NewUIObject("template", &dropdownObject);
        RectSetSizeDelta(RectOf(*templateObject), {160, templateHeight});
        GameObject& content = NewUIObject("content", templateObject);
        // The 28-high content exceeds the 20-high item by 8, 4 at each end. That margin reappears
        // in the item positions and in the list height of 3 x 20 + 8 = 68.
        RectSetSizeDelta(RectOf(content), {160, 28});
        auto* item = NewWidget("Toggle", "item", &content);
        itemObject = &ObjectOf(item);
        RectSetSizeDelta(RectOf(*itemObject), {160, 20});
        GameObject& label = NewUIObject("label", itemObject);
        auto* itemText = AddScript(label, TextClass());
        // The references go in through the managed property setters, and CallOn checks each call
        // for an exception.
        CallOn("set_template", {RectOf(*templateObject)});
        CallOn("set_captionText", {caption});
        CallOn("set_captionImage", {captionImage});
        CallOn("set_itemText", {itemText});

        chosen = reinterpret_cast<ChosenRecord*>(dravik_object_new(ControlTestClass("DropdownChosenRecord")));
        // VorlaAction`1 is an open generic type, and a delegate needs a closed one. It is inflated
        // with System.Int32 to match the parameter of Chosen.
        DravikClass* action =
            dravik_class_inflate(dravik_class_from_type(dravik_type_from_name("VorlaEngine.Events.VorlaAction`1", nullptr)),
                                 std::array<DravikClass*, 1>{dravik_class_from_type(dravik_type_from_name("System.Int32", nullptr))});
        // The listener is attached last, so an event raised while the dropdown is being put
        // together does not reach the record and count starts at 0.
        AddVorlaEventListener(dropdown->m_OnValueChanged,
                              dravik_delegate_new(action, &chosen->header,
                                                  dravik_class_get_method_from_name(ControlTestClass("DropdownChosenRecord"), "Chosen", 1)));
    }
    // Looks the method up on SCV_Dropdown, also when the object is a PickyDropdown. A failed
    // ASSERT leaves this helper but not the calling test, which runs on with the failure recorded.
    void CallOn(const char* name, std::vector<void*> arguments = {})
    {
        Outcome outcome = Call(RichTextClass("SCV_Dropdown"), name, dropdown, arguments);
        ASSERT_EQ(outcome.exception, nullptr) << name << ": " << outcome.ExceptionClass();
    }
    void AddTexts(std::vector<const char*> texts) { DropdownAddTextOptions(dropdown, texts); }
    // A missing string reads as "(none)", so a check for the empty caption "" does not pass on a
    // text that was not set.
    static std::string TextOf(TextScript* text) { return text->m_text != nullptr ? dravik_string_to_utf8(text->m_text) : "(none)"; }
    std::string Caption() { return TextOf(caption); }
    // The list holds references, so the element's address points at the item pointer and is read
    // through once. The index has to be below the list's count.
    DropdownItemScript* Item(int32_t i) { return *static_cast<DropdownItemScript**>(dravik_list_element_addr(dropdown->m_Items, i)); }
    static ComponentScript* CanvasOf(GameObjectScript* gameObject) { return GetComponent(gameObject, UIScripts::CanvasType()); }
    // Gives -1 when the getter returns nothing, which cannot be mistaken for the sorting orders
    // 30000 and 29999 the tests expect.
    static int32_t CanvasInt(GameObjectScript* gameObject, const char* getter)
    {
        Outcome outcome = Call(UIScripts::CanvasModuleClass("Canvas"), getter, CanvasOf(gameObject));
        return outcome.result != nullptr ? *static_cast<int32_t*>(dravik_object_unbox(outcome.result)) : -1;
    }
    // Needs an open list, as it reads the group on m_Dropdown. The -1 for a missing result lies
    // outside the alpha range and so fails both the near and the greater-than-zero checks.
    float ListAlpha()
    {
        ComponentScript* group =
            GetComponent(dropdown->m_Dropdown, dravik_class_get_type_object(UIScripts::CanvasModuleClass("CanvasGroup")));
        Outcome alpha = Call(UIScripts::CanvasModuleClass("CanvasGroup"), "get_alpha", group);
        return alpha.result != nullptr ? *static_cast<float*>(dravik_object_unbox(alpha.result)) : -1.0f;
    }
    GameObjectScript* SelectedObject() { return UIScripts::EventSystemCurrentSelectedGameObject(UIScripts::EventSystemCurrent()); }
    static GameObjectScript* GameObjectOf(void* component) { return GetGameObject(static_cast<ComponentScript*>(component)); }
};

TEST_F(DropdownTest, OpeningListsTheOptionsNumberedTopToBottomAboveABlocker)
{
    Build();
    AddTexts({"A", "B", "C"});
    DropdownSetValue(dropdown, 1);
    // Setting the value to 1 has raised an event already. Zeroing the count here lets the check
    // near the end show that opening raises none, although it turns a toggle on.
    chosen->count = 0;
    CallOn("OnPointerClick", {Pointer(0)});
    ASSERT_TRUE(DropdownIsExpanded(dropdown));
    ASSERT_NE(dropdown->m_Blocker, nullptr);

    ASSERT_EQ(dravik_list_count(dropdown->m_Items), 3);
    // Geometry of the fixture: the item lies 4 above the content's bottom
    // (28 - 20) / 2, so items stack at 4 + 20 k + 10 from the bottom.
    struct Expected
    {
        const char* name;
        const char* text;
        float y;
    };
    // The rows run from the top item down while k counts from the bottom: item 0 has k = 2 and
    // lies at 4 + 40 + 10 = 54, item 1 at 34, and item 2 at 14.
    const Expected expected[] = {{"Item 0: A", "A", 54}, {"Item 1: B", "B", 34}, {"Item 2: C", "C", 14}};
    for (int32_t i = 0; i < 3; ++i)
    {
        DropdownItemScript* item = Item(i);
        EXPECT_EQ(dravik_string_to_utf8(GetName(reinterpret_cast<ObjectScript*>(item))), expected[i].name);
        EXPECT_EQ(TextOf(item->m_Text), expected[i].text);
        EXPECT_FLOAT_EQ(RectTransformGetAnchoredPosition(item->m_RectTransform).y, expected[i].y) << i;
        // Just the item at the dropdown's value, 1, may be on.
        EXPECT_EQ(item->m_Toggle->m_IsOn, i == 1) << i;
    }
    EXPECT_EQ(SelectedObject(), GameObjectOf(Item(1))) << "the chosen item is selected";
    // The links point at the selectable part of a toggle, so they are compared with the address of
    // base and not with the toggle pointer itself.
    const UIScripts::NavigationScript first = Item(0)->m_Toggle->base.m_Navigation;
    const UIScripts::NavigationScript middle = Item(1)->m_Toggle->base.m_Navigation;
    EXPECT_EQ(first.m_Mode, UIScripts::kNavigationExplicit);
    EXPECT_EQ(first.m_SelectOnDown, &Item(1)->m_Toggle->base) << "down from the first reaches the second";
    EXPECT_EQ(first.m_SelectOnRight, &Item(1)->m_Toggle->base);
    EXPECT_EQ(middle.m_SelectOnUp, &Item(0)->m_Toggle->base);
    EXPECT_EQ(middle.m_SelectOnLeft, &Item(0)->m_Toggle->base);
    EXPECT_EQ(middle.m_SelectOnDown, &Item(2)->m_Toggle->base);

    // 3 x 20 + offsetMin.y (4) - offsetMax.y (-4); the taller template shrinks to it.
    auto* content = reinterpret_cast<RectTransformScript*>(TransformGetParent(&Item(0)->m_RectTransform->base));
    EXPECT_FLOAT_EQ(RectSize(content, 1), 68.0f);
    // The list is what became of the 150-high template; it has to end at the content's 68 and not
    // keep the template's height.
    auto* list = reinterpret_cast<RectTransformScript*>(GetTransform(dropdown->m_Dropdown));
    EXPECT_FLOAT_EQ(RectSize(list, 1), 68.0f);
    EXPECT_EQ(dravik_string_to_utf8(GetName(reinterpret_cast<ObjectScript*>(dropdown->m_Dropdown))), kDropdownListName);

    EXPECT_EQ(CanvasInt(dropdown->m_Dropdown, "get_sortingOrder"), 30000);
    EXPECT_EQ(CanvasInt(dropdown->m_Blocker, "get_sortingOrder"), 29999) << "the blocker lies just under the list";
    // Sorting orders compare two canvases within one layer, so the 29999 above means "under the
    // list" only if both share the layer.
    EXPECT_EQ(CanvasInt(dropdown->m_Blocker, "get_sortingLayerID"), CanvasInt(dropdown->m_Dropdown, "get_sortingLayerID"));
    EXPECT_FALSE(GetActiveSelf(GameObjectOf(dropdown->m_Template))) << "the template goes back to sleep";
    EXPECT_EQ(chosen->count, 0);

    // The pointer is kept because a second list would replace m_Dropdown, which a mere check for
    // an open list would miss.
    GameObjectScript* opened = dropdown->m_Dropdown;
    CallOn("Show");
    EXPECT_EQ(dropdown->m_Dropdown, opened) << "a second Show opens nothing more";
}

TEST_F(DropdownTest, ChoosingAnItemSetsTheValueOnceAndTheListGoesAfterItsRealTimeFade)
{
    Build();
    AddTexts({"A", "B", "C"});
    DropdownSetValue(dropdown, 1);
    chosen->count = 0;
    Step();
    // Opens by submit where the test above opens by click, so both ways in are covered.
    CallOn("OnSubmit", {Pointer(0)});
    ASSERT_TRUE(DropdownIsExpanded(dropdown));

    // The value goes from 1 to 2, so one event with 2 is due. The value, caption, blocker and
    // selection are checked before a frame passes: they change within the click itself, and just
    // the list waits.
    UIScripts::ToggleOnPointerClick(Item(2)->m_Toggle, Pointer(0));
    EXPECT_EQ(dropdown->m_Value, 2);
    EXPECT_EQ(chosen->count, 1);
    EXPECT_EQ(chosen->last, 2);
    EXPECT_EQ(Caption(), "C");
    EXPECT_EQ(dropdown->m_Blocker, nullptr) << "the blocker goes at once";
    EXPECT_EQ(SelectedObject(), GameObjectOf(dropdown)) << "the dropdown selects itself";

    // 0.15 s of real time: 1/60 s per frame with the time scale at 0, so
    // only real time moves; the list is still there after 8 frames.
    const auto paused = [] { Step(1.0f / 60.0f, 0.0f); };
    // 8 frames are 8/60 = 0.133 s, still short of 0.15 s.
    for (int i = 0; i < 8; ++i)
        paused();
    EXPECT_TRUE(DropdownIsExpanded(dropdown)) << "closing still counts as expanded";
    CallOn("Show");
    EXPECT_EQ(dropdown->m_Blocker, nullptr) << "Show within 0.15 s after Hide does nothing";
    // The ninth frame lands on 9/60 = 0.15 s exactly, where rounding can fall either way. Up to
    // three frames are allowed, 11/60 = 0.183 s at most, and the loop stops as soon as the list is
    // gone.
    for (int i = 0; i < 3 && DropdownIsExpanded(dropdown); ++i)
        paused();
    EXPECT_FALSE(DropdownIsExpanded(dropdown)) << "gone 0.15 s after the close began";
    EXPECT_EQ(dravik_list_count(dropdown->m_Items), 0);
    EXPECT_EQ(chosen->count, 1);

    // The item of the current value: closes without an event.
    CallOn("Show");
    ASSERT_TRUE(DropdownIsExpanded(dropdown));
    // One frame of 1/60 s in a fade of 0.15 s is (1/60) / 0.15 = 1/9, about 0.111.
    const float opening = ListAlpha();
    EXPECT_NEAR(opening, 1.0f / 9.0f, 1e-4f) << "the fade-in's first step already counts one unscaled frame";
    EXPECT_TRUE(Item(2)->m_Toggle->m_IsOn);
    // The click lands on the toggle that is already on. The value stays 2, so no event comes, yet
    // the list still closes.
    UIScripts::ToggleOnPointerClick(Item(2)->m_Toggle, Pointer(0));
    EXPECT_EQ(chosen->count, 1);
    EXPECT_EQ(dropdown->m_Blocker, nullptr);

    // The list fades out from its current alpha while closing, on unscaled time.
    paused();
    // A fade-out starting from full alpha would stand near 8/9 after one frame and fail the first
    // check; a jump straight to zero would fail the second.
    EXPECT_LT(ListAlpha(), opening);
    EXPECT_GT(ListAlpha(), 0.0f);
}

TEST_F(DropdownTest, TheValueClampsToTheOptionsAndTheCaptionFollowsIt)
{
    Build();
    EXPECT_EQ(Caption(), "") << "no options: the empty caption";
    // With an empty list there is no index to clamp to, so the value stays at 0 and no event is
    // raised.
    DropdownSetValue(dropdown, 2);
    EXPECT_EQ(dropdown->m_Value, 0) << "no options: the value cannot change";
    EXPECT_EQ(chosen->count, 0);

    // Adding options raises no event either: the first row below expects a running count of 1,
    // which its own change uses up.
    AddTexts({"A", "B", "C"});
    struct Case
    {
        int32_t set;
        int32_t value;
        const char* caption;
        int32_t events;
    };
    // The rows run on one dropdown and events is a running total. 7 clamps to the last index 2
    // (one event), -3 clamps to 0 (two), 0 is no change (still two), and 1 makes three. On the
    // unchanged row, last still holds 0 from the event before.
    for (const Case& c : {Case{7, 2, "C", 1}, Case{-3, 0, "A", 2}, Case{0, 0, "A", 2}, Case{1, 1, "B", 3}})
    {
        DropdownSetValue(dropdown, c.set);
        EXPECT_EQ(dropdown->m_Value, c.value) << c.set;
        EXPECT_EQ(Caption(), c.caption) << c.set;
        EXPECT_EQ(chosen->count, c.events) << c.set;
        EXPECT_EQ(chosen->last, c.value) << c.set;
    }
    // AddTexts makes options from texts alone, so the caption image has nothing to show and is
    // disabled.
    EXPECT_FALSE(GetEnabled(reinterpret_cast<BehaviourScript*>(captionImage))) << "an option without an image";

    // The value may lie outside the options afterwards: it stays 1 with none left, and the caption
    // turns empty instead of keeping "B".
    DropdownClearOptions(dropdown);
    EXPECT_EQ(dropdown->m_Value, 1) << "clearing keeps the value";
    EXPECT_EQ(Caption(), "");
    EXPECT_FALSE(GetEnabled(reinterpret_cast<BehaviourScript*>(captionImage)));
}

TEST_F(DropdownTest, EachMalformedTemplateLogsItsOwnErrorAndStaysClosed)
{
    // The text in what picks the branch that spoils the template and also labels the failures;
    // error is the message that branch must log.
    struct Case
    {
        const char* what;
        const char* error;
    };
    for (const Case& c : {Case{"no template", kDropdownNoTemplateError}, Case{"toggle on the template", kDropdownNoItemToggleError},
                          Case{"plain parent", kDropdownItemParentError}, Case{"text outside", kDropdownItemTextError},
                          Case{"image outside", kDropdownItemImageError}})
    {
        // Each round starts from a well-formed dropdown and spoils one thing, so the error logged
        // belongs to that fault.
        Build();
        AddTexts({"A"});
        const std::string what = c.what;
        if (what == "no template")
            CallOn("set_template", {static_cast<void*>(nullptr)});
        else if (what == "toggle on the template")
        {
            // With the item gone, the one toggle left sits on the template itself, and that one
            // does not count as an item.
            DestroyNow(*itemObject);
            AddScript(*templateObject, UIScripts::UIClass("Toggle"));
        }
        else if (what == "plain parent")
        {
            // The item under an object with a plain transform.
            GameObject& plain =
                *static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
            // NewUIObject gives objects a rect transform, as RectOf relies on, so this object is
            // assembled by hand: reset, given a plain Transform, parented and then activated.
            plain.Reset();
            auto* transform = static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault));
            transform->Reset();
            plain.AddComponentInternal(transform);
            // The plain object goes between the template and the item. The item is still inside
            // the template and its toggle can be found, but its direct parent is no rect
            // transform.
            transform->SetParent(templateObject->QueryComponent<Transform>(), Transform::kSetParentKeepLocalPose);
            plain.Activate();
            itemObject->QueryComponent<Transform>()->SetParent(transform, Transform::kSetParentKeepLocalPose);
        }
        else if (what == "text outside")
            CallOn("set_itemText", {AddScript(NewUIObject("stray", canvasObject), TextClass())});
        else
            CallOn("set_itemImage", {AddScript(NewUIObject("stray", canvasObject), UIScripts::UIClass("Image"))});
        // The error must come on both attempts, so a failed setup is tried again on the next Show.
        // A fresh capture per attempt keeps the first message from passing for the second.
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            LogCapture log;
            CallOn("Show");
            EXPECT_TRUE(log.Contains(c.error)) << what << ": " << log.Text();
        }
        EXPECT_FALSE(DropdownIsExpanded(dropdown)) << what;
        EXPECT_FALSE(dropdown->m_ValidTemplate) << what;
        // In the "no template" round the reference is null and there is no object whose active
        // state could be read.
        if (dropdown->m_Template != nullptr)
        {
            EXPECT_FALSE(GetActiveSelf(GameObjectOf(dropdown->m_Template))) << what;
        }
        // The next Build overwrites the fixture's pointers, so this dropdown is removed while it
        // can still be reached.
        DestroyNow(ObjectOf(dropdown));
    }
}

TEST_F(DropdownTest, AListLeavingTheCanvasFlipsOnThatAxisOnly)
{
    Build();
    AddTexts({"A", "B", "C"});
    // A 400 x 400 canvas reaches from -200 to 200 on both axes around its centre.
    RectSetSizeDelta(RectOf(*canvasObject), {400, 400});
    RectSetAnchoredPosition(RectOf(ObjectOf(dropdown)), {0, -150});
    RectSetAnchoredPosition(dropdown->m_Template, {50, -100});   // 68 high once shrunk: y -284..-216, below the edge at -200
    CallOn("Show");
    ASSERT_TRUE(DropdownIsExpanded(dropdown));
    auto* list = reinterpret_cast<RectTransformScript*>(GetTransform(dropdown->m_Dropdown));
    // Flipping y from -100 to 100 puts the list's centre at -150 + 100 = -50, so it covers -84 to
    // -16 and fits. On x it covers 50 - 80 = -30 to 130, inside the canvas, and stays at 50.
    const Vector2Script position = RectTransformGetAnchoredPosition(list);
    EXPECT_FLOAT_EQ(position.y, 100.0f) << "mirrored below the dropdown's centre";
    EXPECT_FLOAT_EQ(position.x, 50.0f) << "inside on the other axis";
}

TEST_F(DropdownTest, ItemsSelectThemselvesOnEnterAndCancelClosesTheirDropdown)
{
    Build();
    AddTexts({"A", "B"});
    CallOn("Show");
    ASSERT_TRUE(DropdownIsExpanded(dropdown));
    DravikClass* itemClass = RichTextClass("SCV_Dropdown/DropdownItem");
    // The value is 0, so opening selected the first item. Entering the second one has to move the
    // selection for the next check to hold.
    ASSERT_EQ(Call(itemClass, "OnPointerEnter", Item(1), {Pointer(0)}).exception, nullptr);
    EXPECT_EQ(SelectedObject(), GameObjectOf(Item(1)));
    ASSERT_EQ(Call(itemClass, "OnCancel", Item(1), {Pointer(0)}).exception, nullptr);
    EXPECT_EQ(dropdown->m_Blocker, nullptr);
    EXPECT_EQ(SelectedObject(), GameObjectOf(dropdown));

    // Hidden while inactive: no delayed destruction, the list stays.
    CallOn("Show");
    // The Show just before falls within 0.15 s of the cancel and opens nothing. Twelve frames of
    // 1/60 s are 0.2 s, long enough for the old list to go, so the next Show opens a new one.
    for (int i = 0; i < 12; ++i)
        Step();
    CallOn("Show");
    ASSERT_NE(dropdown->m_Blocker, nullptr);
    GameObjectScript* list = dropdown->m_Dropdown;
    // The order matters: the object is inactive first and hidden second, so Hide has no active
    // object to run its delayed destruction on.
    SetActive(GameObjectOf(dropdown), false);
    {
        LogCapture log;
        CallOn("Hide");
        EXPECT_EQ(log.Text(), "") << "no coroutine is tried on the inactive object";
    }
    // 20 frames are 0.33 s, more than twice the closing time, so a destruction that was still
    // scheduled would have happened by now.
    for (int i = 0; i < 20; ++i)
        Step();
    EXPECT_EQ(dropdown->m_Dropdown, list) << "an inactive dropdown stays expanded";
}

// Waking up hides the template and shows the caption image only with a
// sprite; unlike a selectable it takes no target graphic of its own.
TEST_F(DropdownTest, WakingHidesTheTemplateAndTakesNoTargetGraphic)
{
    Build();
    EXPECT_EQ(dropdown->base.m_TargetGraphic, nullptr);
    // The template and the caption image are put in the states Awake has to undo; otherwise the
    // checks below could pass on what Build left behind.
    SetActive(GameObjectOf(dropdown->m_Template), true);
    SetEnabled(reinterpret_cast<BehaviourScript*>(captionImage), true);
    CallOn("Awake");
    EXPECT_FALSE(GetActiveSelf(GameObjectOf(dropdown->m_Template)));
    EXPECT_FALSE(GetEnabled(reinterpret_cast<BehaviourScript*>(captionImage))) << "no sprite";
    EXPECT_EQ(dropdown->base.m_TargetGraphic, nullptr);
}

// The script-facing surface: options added from a list of texts, the value
// and IsExpanded properties, a null list refused, and GetOrAddComponent<T>
// adding the instantiation's type once.
TEST_F(DropdownTest, ScriptsReachOptionsValueAndComponentsThroughTheClass)
{
    Build();
    DravikClass* klass = RichTextClass("SCV_Dropdown");
    DravikObject* texts = dravik_list_new(dravik_class_from_type(dravik_type_from_name("System.String", nullptr)), 0);
    for (const char* t : {"A", "B", "C"})
        dravik_list_add(texts, dravik_string_new(t));
    // AddOptions is overloaded, so a lookup by name and parameter count could return another
    // overload. The one taking a list of strings is recognised by its parameter's type name.
    DravikMethod* addTexts = nullptr;
    for (DravikMethod* m : dravik_class_get_methods(klass))
    {
        // The name is compared first, so the parameter type is asked for on AddOptions overloads
        // alone and not on methods without parameters.
        if (std::string(dravik_method_get_name(m)) == "AddOptions" &&
            dravik_type_get_name(dravik_method_get_param_type(m, 0)).find("System.String") != std::string::npos)
            addTexts = m;
    }
    ASSERT_NE(addTexts, nullptr);
    void* arguments[] = {texts};
    DravikObject* exception = nullptr;
    dravik_runtime_invoke(addTexts, reinterpret_cast<DravikObject*>(dropdown), arguments, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(DropdownOptionCount(dropdown), 3);
    EXPECT_EQ(Caption(), "A");

    // A value type is passed to the runtime by address, while the list above is passed as the
    // object pointer itself. 7 clamps to 2, a change from 0, hence the single event.
    int32_t seven = 7;
    CallOn("set_value", {&seven});
    Outcome value = Call(klass, "get_value", dropdown);
    ASSERT_NE(value.result, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(dravik_object_unbox(value.result)), 2);
    EXPECT_EQ(chosen->count, 1);
    Outcome expanded = Call(klass, "get_IsExpanded", dropdown);
    EXPECT_FALSE(UIScripts::UnboxBool(expanded.result));
    CallOn("Show");
    EXPECT_TRUE(UIScripts::UnboxBool(Call(klass, "get_IsExpanded", dropdown).result));

    // exception is known to be null here from the assertion after the first invoke, so what is
    // found afterwards comes from this call. The count of 3 shows that the refusal left the
    // options alone.
    void* none[] = {nullptr};
    dravik_runtime_invoke(addTexts, reinterpret_cast<DravikObject*>(dropdown), none, &exception);
    EXPECT_NE(exception, nullptr) << "a null list is the runtime's null reference";
    EXPECT_EQ(DropdownOptionCount(dropdown), 3);

    GameObject& bare = NewUIObject("bare");
    DravikMethod* definition = dravik_class_get_method_from_name(klass, "GetOrAddComponent", 1);
    ASSERT_NE(definition, nullptr);
    // The method found by name is the generic definition and has to be inflated with a component
    // type before it can be invoked.
    DravikMethod* ofImage = dravik_method_inflate(definition, std::array<DravikClass*, 1>{UIScripts::UIClass("Image")});
    ASSERT_NE(ofImage, nullptr);
    auto* bareScript = reinterpret_cast<GameObjectScript*>(Scripting::ScriptingWrapperFor(&bare));
    void* target[] = {bareScript};
    // Drops the exception of the null list, so the check below speaks for this invoke alone.
    exception = nullptr;
    // The instance argument is null because the method is static; the game object is its one
    // parameter.
    DravikObject* added = dravik_runtime_invoke(ofImage, nullptr, target, &exception);
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(dravik_object_get_class(added), UIScripts::UIClass("Image"));
    EXPECT_EQ(dravik_runtime_invoke(ofImage, nullptr, target, &exception), added) << "the same one the second time";
    DestroyNow(bare);
}

TEST_F(DropdownTest, AnItemThatCannotBeMadeIsSkipped)
{
    // The counter is global, so a count left from earlier use would make a different item fail.
    gItemsAskedFor = 0;
    Build(150.0f, ControlTestClass("PickyDropdown"));
    AddTexts({"A", "B", "C"});
    CallOn("Show");
    ASSERT_TRUE(DropdownIsExpanded(dropdown));
    // The factory answers item, null, item for A, B, C. The list gets two entries and no null
    // placeholder, so list index and option index part ways after the first.
    ASSERT_EQ(dravik_list_count(dropdown->m_Items), 2);
    EXPECT_EQ(dravik_string_to_utf8(GetName(reinterpret_cast<ObjectScript*>(Item(0)))), "Item 0: A");
    EXPECT_EQ(dravik_string_to_utf8(GetName(reinterpret_cast<ObjectScript*>(Item(1)))), "Item 1: C") << "numbered by the items made";
    // Navigation joins the items that exist: down from A leads to C across the missing B.
    EXPECT_EQ(Item(0)->m_Toggle->base.m_Navigation.m_SelectOnDown, &Item(1)->m_Toggle->base);
    auto* content = reinterpret_cast<RectTransformScript*>(TransformGetParent(&Item(0)->m_RectTransform->base));
    EXPECT_FLOAT_EQ(RectSize(content, 1), 48.0f) << "2 x 20 + 4 + 4";
}
} // namespace
