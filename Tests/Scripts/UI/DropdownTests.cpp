// Dropdowns: the value and the caption, the list built from a template (its
// order, toggles, navigation, sorting, size and the blocker under it),
// choosing, closing and a malformed template.
#include "Scripts/UI/Dropdown.h"

#include "Scripts/UI/Button.h"
#include "Scripts/UI/Events/EventSystem.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Scripting/Scripting.h"
#include "Scripts/UI/Core/CanvasCalls.h"
#include "Scripts/UI/Layout/LayoutRects.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/UI/UITestSupport.h"
#include "Tests/Scripts/UI/WidgetTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <array>
#include <string>
#include <vector>

using namespace UITests;
using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
// Allocated by the managed runtime and read directly by the tests, so the object header must stay
// the first member. A new field the runtime should know about also needs an entry in
// kRecordFields.
struct ChosenRecord
{
    DravikObject header;
    int32_t last;
    int32_t count;
};

// The last value is overwritten while the count accumulates, so a test can tell "no event" from
// "an event with the same value again".
void RecordChosen(ChosenRecord* self, int32_t value)
{
    self->last = value;
    ++self->count;
}

// The parameter and return types written here must match RecordChosen and the Int32 action that
// Build binds to "Chosen".
const DravikMethodDefinition kRecordMethods[] = {
    {"Chosen", "System.Void", "System.Int32", kDravikMethodPublic, DravikInstanceThunkFor<&RecordChosen>},
};
const DravikFieldDefinition kRecordFields[] = {
    {"last", "System.Int32", offsetof(ChosenRecord, last)},
    {"count", "System.Int32", offsetof(ChosenRecord, count)},
};
// A dropdown whose CreateItem makes nothing for the second option it is asked for.
int32_t gItemsAskedFor = 0;
// The counter goes up before the comparison: call 1 clones the template, call 2 returns null, call
// 3 clones again. It is a global that nothing here resets, so a test must zero it before opening
// the list.
DropdownItemScript* CreateEveryItemButTheSecond(DropdownScript*, DropdownItemScript* itemTemplate)
{
    return ++gItemsAskedFor == 2 ? nullptr : Instantiate(itemTemplate);
}
// Name, parameter type and virtual flag together make this an override, so a Show run by the base
// class reaches it through virtual dispatch.
const DravikMethodDefinition kPickyMethods[] = {
    {"CreateItem", "VorlaEngine.UI.Dropdown/DropdownItem", "VorlaEngine.UI.Dropdown/DropdownItem",
     kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig, DravikInstanceThunkFor<&CreateEveryItemButTheSecond>},
};
// PickyDropdown adds no fields and keeps the size of DropdownScript, which is what lets Build
// treat either class as a DropdownScript pointer.
const DravikClassDefinition kRecordClasses[] = {
    {"UITests", "DropdownChosenRecord", nullptr, kDravikClassPublic, sizeof(ChosenRecord), kRecordFields, kRecordMethods},
    {"UITests", "PickyDropdown", "VorlaEngine.UI.Dropdown", kDravikClassPublic, sizeof(DropdownScript), {}, kPickyMethods},
};

// Real time as the frames count it, so the list's real-time close waits on frames.
double gRealSeconds = 0.0;
double FrameRealTime()
{
    return gRealSeconds;
}

// The function-local static registers the classes once per process, however many tests call Build.
// Inside the initialiser the comma operator runs EnsureUIClasses first, because PickyDropdown
// names the UI dropdown as its parent.
DravikClass* RecordClass()
{
    static const bool added = (EnsureUIClasses(), dravik_image_add_classes(dravik_image_register("ScriptingTests.dll"), kRecordClasses));
    (void)added;
    return TestClass("DropdownChosenRecord");
}

// The pointers below stay null until Build runs, so each test calls it before anything else.
struct DropdownTest : WidgetTest
{
    DropdownScript* dropdown = nullptr;
    ChosenRecord* chosen = nullptr;
    TextScript* caption = nullptr;

    void SetUp() override
    {
        // Installed before the base set-up, and removed after the base tear-down, so that both run
        // on the test clock.
        SetTimeSinceStartupFunction(&FrameRealTime);
        WidgetTest::SetUp();
    }
    void TearDown() override
    {
        WidgetTest::TearDown();
        SetTimeSinceStartupFunction(nullptr);
    }

    // A dropdown with a 150-high template whose content holds one 20-high item with a label.
    void Build(float templateHeight = 150.0f, const char* dropdownClass = "Dropdown")
    {
        // Must come before NewWidget, which may be asked for "PickyDropdown", a class that exists
        // only once this has run.
        RecordClass();
        NewEventSystem();
        dropdown = reinterpret_cast<DropdownScript*>(NewWidget(dropdownClass, "dropdown"));
        RectSetSizeDelta(RectOf(ObjectOf(dropdown)), {160, 30});
        GameObject& captionObject = NewUIObject("caption", &ObjectOf(dropdown));
        caption = reinterpret_cast<TextScript*>(AddScript(captionObject, UIClass("Text")));
        GameObject& templateObject = NewUIObject("template", &ObjectOf(dropdown));
        RectSetSizeDelta(RectOf(templateObject), {160, templateHeight});
        GameObject& content = NewUIObject("content", &templateObject);
        // The content is 8 higher than its one item, and that margin stays when the list grows:
        // three items give 3 * 20 + 8 = 68, the height the opening test expects.
        RectSetSizeDelta(RectOf(content), {160, 28});
        auto* item = NewWidget("Toggle", "item", &content);
        RectSetSizeDelta(RectOf(ObjectOf(item)), {160, 20});
        // The label sits below the item on purpose: an item text outside the item makes the
        // template invalid, as the malformed template test shows.
        GameObject& label = NewUIObject("label", &ObjectOf(item));
        auto* itemText = AddScript(label, UIClass("Text"));
        CallOn("set_template", {RectOf(templateObject)});
        CallOn("set_captionText", {caption});
        CallOn("set_itemText", {itemText});

        chosen = reinterpret_cast<ChosenRecord*>(dravik_object_new(RecordClass()));
        // The generic action is closed over Int32 before a delegate can be made from it; the
        // result matches the signature of "Chosen".
        DravikClass* action =
            dravik_class_inflate(dravik_class_from_type(dravik_type_from_name("VorlaEngine.Events.VorlaAction`1", nullptr)),
                                 std::array<DravikClass*, 1>{dravik_class_from_type(dravik_type_from_name("System.Int32", nullptr))});
        // The record is the delegate's target, so each value change arrives in RecordChosen with
        // this object as self.
        AddVorlaEventListener(dropdown->m_OnValueChanged,
                              dravik_delegate_new(action, &chosen->header, dravik_class_get_method_from_name(RecordClass(), "Chosen", 1)));
    }
    // The method is looked up on the base Dropdown class even when the object is a PickyDropdown.
    // ASSERT_EQ leaves only this helper, so after an exception the test is marked failed but its
    // remaining lines still run.
    void CallOn(const char* name, std::vector<void*> arguments = {})
    {
        Outcome outcome = Call(UIClass("Dropdown"), name, dropdown, arguments);
        ASSERT_EQ(outcome.exception, nullptr) << name << ": " << outcome.ExceptionClass();
    }
    void AddTexts(std::initializer_list<const char*> texts)
    {
        for (const char* t : texts)
            DropdownAddTextOption(dropdown, t);
    }
    // A caption without a string becomes "(none)", so a comparison fails readably instead of
    // converting a null string.
    std::string Caption() { return caption->m_Text != nullptr ? dravik_string_to_utf8(caption->m_Text) : "(none)"; }
    // The list stores pointers, so the element address is dereferenced once. Valid only while the
    // list is open and for an index below its count; items from an earlier opening must not be
    // reused.
    DropdownItemScript* Item(int32_t i) { return *static_cast<DropdownItemScript**>(dravik_list_element_addr(dropdown->m_ItemList, i)); }
    // The order comes back as a boxed integer. A call that returns nothing gives -1, which matches
    // neither order the tests expect.
    static int32_t SortingOrder(GameObjectScript* gameObject)
    {
        ComponentScript* canvas = GetComponent(gameObject, CanvasType());
        Outcome outcome = Call(CanvasModuleClass("Canvas"), "get_sortingOrder", canvas);
        return outcome.result != nullptr ? *static_cast<int32_t*>(dravik_object_unbox(outcome.result)) : -1;
    }
    // Frames of 1/60 s, real time included, until the list's real-time
    // delayed destruction has run (bounded); how many it took.
    int FramesUntilListGone()
    {
        // Stops after 60 frames even if the list is still there, so callers check m_ListInstance
        // as well as the count.
        int frames = 0;
        for (; frames < 60 && dropdown->m_ListInstance != nullptr; ++frames)
        {
            // The clock moves before the frame runs, so that the frame already sees the new time.
            gRealSeconds += 1.0 / 60.0;
            Frame();
        }
        return frames;
    }
};

TEST_F(DropdownTest, TheValueClampsToTheOptionsAndTheCaptionFollowsIt)
{
    Build();
    // Checked before any option is added; the first one added then becomes the caption without a
    // selection being made.
    EXPECT_EQ(Caption(), kDropdownPlaceholderText) << "no options";

    AddTexts({"red", "green", "blue"});
    EXPECT_EQ(Caption(), "red");
    DropdownSetValue(dropdown, 10);
    EXPECT_EQ(dropdown->m_Value, 2);
    EXPECT_EQ(Caption(), "blue");
    // One event so far: adding the three options raised none, and the request for 10 raised one,
    // carrying the clamped 2.
    EXPECT_EQ(chosen->count, 1);
    EXPECT_EQ(chosen->last, 2) << "a value past the last option selects the last and fires";
    DropdownSetValue(dropdown, -3);
    EXPECT_EQ(dropdown->m_Value, 0);
    EXPECT_EQ(chosen->last, 0);

    DropdownSetValue(dropdown, 1);
    // The option without a text becomes index 3, behind the three colours, and is selected by that
    // index below.
    DropdownAddOption(dropdown, NewOptionData(nullptr, nullptr));
    EXPECT_EQ(dropdown->m_Value, 1) << "adding options keeps the index";
    EXPECT_EQ(Caption(), "green");
    DropdownSetValue(dropdown, 3);
    EXPECT_EQ(Caption(), kDropdownPlaceholderText) << "an option without a text";

    DropdownClearOptions(dropdown);
    EXPECT_EQ(Caption(), kDropdownPlaceholderText);
}

TEST_F(DropdownTest, OpeningListsTheOptionsTopToBottomAboveABlocker)
{
    Build();
    AddTexts({"red", "green", "blue"});
    DropdownSetValue(dropdown, 1);
    // Selecting "green" raised an event of its own, so the count restarts here and later checks
    // see only what opening and choosing cause.
    chosen->count = 0;
    CallOn("OnPointerClick", {Pointer(1)});
    ASSERT_NE(dropdown->m_ListInstance, nullptr) << "any button opens";
    ASSERT_NE(dropdown->m_BlockerInstance, nullptr);
    EXPECT_EQ(SortingOrder(dropdown->m_ListInstance), 30000);
    // One below the list, so the blocker covers what lies under the list but not the list itself.
    EXPECT_EQ(SortingOrder(dropdown->m_BlockerInstance), 29999);
    EXPECT_FALSE(GetActiveSelf(GetGameObject(&dropdown->m_Template->base.base))) << "the template goes back to sleep";

    ASSERT_EQ(dravik_list_count(dropdown->m_ItemList), 3);
    // The last item's centre is 4 + 20 / 2 = 14, and each earlier option lies 20 higher, which
    // puts option 0 at the top with 54.
    const float expectedY[] = {54, 34, 14};   // item offset 4 from the content's bottom, 20 high, pivot 0.5
    const char* names[] = {"Item 0: red", "Item 1: green", "Item 2: blue"};
    for (int32_t i = 0; i < 3; ++i)
    {
        DropdownItemScript* item = Item(i);
        EXPECT_FLOAT_EQ(RectTransformGetAnchoredPosition(item->m_RectTransform).y, expectedY[i]) << i;
        EXPECT_EQ(item->m_Toggle->m_IsOn, i == 1) << i;
        EXPECT_EQ(dravik_string_to_utf8(GetName(reinterpret_cast<ObjectScript*>(item))), names[i]);
        // Skips the eight characters of "Item 0: ", leaving the bare option text.
        EXPECT_EQ(dravik_string_to_utf8(item->m_Text->m_Text), names[i] + 8);
    }
    // Copies of the navigation settings. Down and right both lead to the next item, up and left
    // both to the previous one.
    const NavigationScript first = Item(0)->m_Toggle->base.m_Navigation;
    const NavigationScript middle = Item(1)->m_Toggle->base.m_Navigation;
    EXPECT_EQ(first.m_Mode, kNavigationExplicit);
    EXPECT_EQ(first.m_SelectOnDown, &Item(1)->m_Toggle->base);
    EXPECT_EQ(first.m_SelectOnRight, &Item(1)->m_Toggle->base);
    EXPECT_EQ(middle.m_SelectOnUp, &Item(0)->m_Toggle->base);
    EXPECT_EQ(middle.m_SelectOnLeft, &Item(0)->m_Toggle->base);
    EXPECT_EQ(middle.m_SelectOnDown, &Item(2)->m_Toggle->base);
    EXPECT_EQ(EventSystemCurrentSelectedGameObject(EventSystemCurrent()), GetGameObject(&Item(1)->m_Toggle->base.base.base.base.base))
        << "the chosen item is selected";
    RectTransformScript* list = reinterpret_cast<RectTransformScript*>(GetTransform(dropdown->m_ListInstance));
    EXPECT_FLOAT_EQ(RectSize(list, 1), 68.0f) << "a template taller than its items shrinks";
    EXPECT_EQ(chosen->count, 0);

    // The chosen item again: closed, no event; the list waits for its fade.
    ToggleOnPointerClick(Item(1)->m_Toggle, Pointer(0));
    // Closing has two stages: the blocker goes at once, while the list object stays until its
    // delayed destruction.
    EXPECT_EQ(dropdown->m_BlockerInstance, nullptr);
    EXPECT_EQ(chosen->count, 0);
    ASSERT_NE(dropdown->m_ListInstance, nullptr);
    CallOn("Show");
    EXPECT_EQ(dropdown->m_BlockerInstance, nullptr) << "Show while fading out does nothing";
    const int frames = FramesUntilListGone();
    EXPECT_EQ(dropdown->m_ListInstance, nullptr);
    // At 60 frames a second 0.15 s is 9 frames; the tenth is allowed because the summed clock
    // steps may fall just short of the limit.
    EXPECT_GE(frames, 9) << "not before 0.15 s";
    EXPECT_LE(frames, 10);
    EXPECT_EQ(dravik_list_count(dropdown->m_ItemList), 0);

    // Another item: the value and its event, then closed.
    CallOn("OnSubmit", {Pointer(0)});
    // A second opening with newly made items. The value is still 1, so picking item 2 is a real
    // change and raises one event.
    ASSERT_NE(dropdown->m_ListInstance, nullptr);
    ToggleOnPointerClick(Item(2)->m_Toggle, Pointer(0));
    EXPECT_EQ(dropdown->m_Value, 2);
    EXPECT_EQ(chosen->count, 1);
    EXPECT_EQ(chosen->last, 2);
    EXPECT_EQ(Caption(), "blue");
    EXPECT_EQ(dropdown->m_BlockerInstance, nullptr);
}

TEST_F(DropdownTest, TheBlockerClosesTheListAndSelectsTheDropdown)
{
    // 40 is less than the 68 that three items need, so here the template's own height is kept.
    Build(40.0f);
    AddTexts({"red", "green", "blue"});
    CallOn("Show");
    ASSERT_NE(dropdown->m_BlockerInstance, nullptr);
    RectTransformScript* list = reinterpret_cast<RectTransformScript*>(GetTransform(dropdown->m_ListInstance));
    EXPECT_FLOAT_EQ(RectSize(list, 1), 40.0f) << "a shorter template keeps its height";
    auto* button = reinterpret_cast<ButtonScript*>(GetComponent(dropdown->m_BlockerInstance, ScriptTypeOf<ButtonScript>()));
    ASSERT_NE(button, nullptr);
    // The blocker closes the list through its own button, so the click goes there and not to the
    // dropdown. Value and event count stay untouched, and selection returns to the dropdown.
    ButtonOnPointerClick(button, Pointer(0));
    EXPECT_EQ(dropdown->m_BlockerInstance, nullptr);
    EXPECT_EQ(dropdown->m_Value, 0);
    EXPECT_EQ(chosen->count, 0);
    EXPECT_EQ(EventSystemCurrentSelectedGameObject(EventSystemCurrent()), GetGameObject(&dropdown->base.base.base.base.base));
}

TEST_F(DropdownTest, AMalformedTemplateLogsAndStaysClosed)
{
    Build();
    AddTexts({"red"});
    // The text is parented to the canvas and so lies outside the template's item.
    GameObject& stray = NewUIObject("stray", canvasObject);
    CallOn("set_itemText", {AddScript(stray, UIClass("Text"))});
    {
        // The inner scope ends this capture before the second one starts, so each check reads only
        // the messages of its own Show.
        LogCapture log;
        CallOn("Show");
        EXPECT_NE(log.Text().find("Item Text"), std::string::npos) << log.Text();
    }
    EXPECT_EQ(dropdown->m_ListInstance, nullptr);
    EXPECT_FALSE(dropdown->m_TemplateValid);
    EXPECT_FALSE(GetActiveSelf(GetGameObject(&dropdown->m_Template->base.base)));

    // Passes one argument that is null, as opposed to an empty argument list.
    CallOn("set_template", {static_cast<void*>(nullptr)});
    LogCapture log;
    CallOn("Show");
    EXPECT_NE(log.Text().find("template is not assigned"), std::string::npos) << log.Text();
    EXPECT_EQ(dropdown->m_ListInstance, nullptr);
}

TEST_F(DropdownTest, AListLeavingTheCanvasFlipsOnThatAxisOnly)
{
    Build();
    AddTexts({"red", "green", "blue"});
    // A canvas 400 high and wide, centred on zero, has its edges at -200 and 200 on both axes.
    RectSetSizeDelta(RectOf(*canvasObject), {400, 400});
    RectSetAnchoredPosition(RectOf(ObjectOf(dropdown)), {0, -150});
    // Set on the template before Show, since the list takes its position from it.
    RectSetAnchoredPosition(dropdown->m_Template, {50, -100});   // 68 high once shrunk: y -284..-216, below the edge at -200
    CallOn("Show");
    ASSERT_NE(dropdown->m_ListInstance, nullptr);
    RectTransformScript* list = reinterpret_cast<RectTransformScript*>(GetTransform(dropdown->m_ListInstance));
    const Vector2Script position = RectTransformGetAnchoredPosition(list);
    // Flipped from -100 to 100, the list's centre moves from -250 to -50, so it spans -84 to -16
    // and fits. Across, 160 wide around 50 spans -30 to 130, already inside, so x keeps its sign.
    EXPECT_FLOAT_EQ(position.y, 100.0f) << "mirrored once below the dropdown's centre";
    EXPECT_FLOAT_EQ(position.x, 50.0f) << "inside on the other axis";
}

TEST_F(DropdownTest, HidingAnInactiveDropdownLeavesItsList)
{
    Build();
    AddTexts({"red", "green"});
    CallOn("Show");
    ASSERT_NE(dropdown->m_ListInstance, nullptr);
    // Kept to compare afterwards, so the test proves that the same list object is still held.
    GameObjectScript* list = dropdown->m_ListInstance;
    // Deactivated before Hide, because the delayed destruction depends on the dropdown being
    // active at that moment.
    SetActive(GetGameObject(&dropdown->base.base.base.base.base), false);
    CallOn("Hide");
    EXPECT_EQ(dropdown->m_BlockerInstance, nullptr);
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_EQ(dropdown->m_ListInstance, list) << "no delayed destruction runs on an inactive dropdown";
}
} // namespace

// GetOrAddComponent<T> as script code calls it: instantiated for Image, it
// adds one to a bare object, then hands back that same one.
TEST_F(DropdownTest, GetOrAddComponentAddsTheInstantiationsTypeOnce)
{
    Build();
    GameObject& bare = NewUIObject("bare");
    // This finds the open generic definition by name and its one parameter; it has to be inflated
    // with a concrete class before it can be invoked.
    DravikMethod* definition = dravik_class_get_method_from_name(UIClass("Dropdown"), "GetOrAddComponent", 1);
    ASSERT_NE(definition, nullptr);
    DravikMethod* ofImage = dravik_method_inflate(definition, std::array<DravikClass*, 1>{UIClass("Image")});
    ASSERT_NE(ofImage, nullptr);
    // The type argument must also reach the return type, not just the method body.
    EXPECT_EQ(dravik_type_get_class(dravik_method_get_return_type(ofImage)), UIClass("Image"));
    DravikObject* exception = nullptr;
    auto* bareScript = reinterpret_cast<GameObjectScript*>(Scripting::ScriptingWrapperFor(&bare));
    void* arguments[] = {bareScript};
    // The method is static, so the instance is null and the game object is the sole argument.
    DravikObject* added = dravik_runtime_invoke(ofImage, nullptr, arguments, &exception);
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(dravik_object_get_class(added), UIClass("Image"));
    // The same pointer, not merely the same class, shows that the second call found the first
    // component instead of adding another.
    EXPECT_EQ(dravik_runtime_invoke(ofImage, nullptr, arguments, &exception), added);
    EXPECT_EQ(reinterpret_cast<DravikObject*>(GetComponent(bareScript, dravik_class_get_type_object(UIClass("Image")))), added);
}

// An item that an override of CreateItem does not make is left out; the
// others are numbered by the items made and chained to each other.
TEST_F(DropdownTest, AnItemThatCannotBeMadeIsSkipped)
{
    // Left over from an earlier run, the counter would no longer reach 2 on the second option.
    gItemsAskedFor = 0;
    Build(150.0f, "PickyDropdown");
    AddTexts({"red", "green", "blue"});
    CallOn("Show");
    ASSERT_NE(dropdown->m_ListInstance, nullptr);
    // Three options ask for an item and the second gets none, so two are listed.
    ASSERT_EQ(dravik_list_count(dropdown->m_ItemList), 2);
    EXPECT_EQ(dravik_string_to_utf8(GetName(reinterpret_cast<ObjectScript*>(Item(0)))), "Item 0: red");
    // "blue" is option 2 but the second item made, so it is named with index 1.
    EXPECT_EQ(dravik_string_to_utf8(GetName(reinterpret_cast<ObjectScript*>(Item(1)))), "Item 1: blue");
    // The chain links the items on either side of the gap directly, with no null link between
    // them.
    EXPECT_EQ(Item(0)->m_Toggle->base.m_Navigation.m_SelectOnDown, &Item(1)->m_Toggle->base);
    EXPECT_NE(dropdown->m_BlockerInstance, nullptr);
}
