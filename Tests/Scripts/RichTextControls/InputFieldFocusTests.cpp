// The rich-text input field's focus side on a laid-out canvas text: press
// timing on the frame clock, the touch keyboard's text through validation,
// limit, read-only and submit rules, done and cancel, the selection events,
// and what enabling and disabling register and tear down.
#include "Scripts/RichText/Controls/InputFieldFocus.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/OnScreenKeyboard.h"
#include "Runtime/Misc/TimeManager.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/RichText/Controls/InputFieldEditing.h"
#include "Scripts/RichText/Core/EventManager.h"
#include "Scripts/UI/Events/EventSystem.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Scripts/UI/InputField.h"
#include "Tests/Scripts/RichTextControls/InputFieldTestSupport.h"
#include "Tests/Runtime/Input/LoadedInputManager.h"
#include "Tests/Scripts/UI/UITestSupport.h"

#include <array>
#include <string>
#include <vector>

using namespace ControlsTests;
using namespace Scrivo;
using namespace VorlaEngineScripts;

namespace
{
std::vector<std::string> s_Events;

template<const char* Tag>
void Record(DravikObject*, DravikString* text)
{
    s_Events.push_back(std::string(Tag) + ":" + (text != nullptr ? dravik_string_to_utf8(text) : "(null)"));
}

constexpr char kSelect[] = "select";
constexpr char kDeselect[] = "deselect";
constexpr char kEnd[] = "end";
constexpr char kSubmit[] = "submit";
constexpr char kValue[] = "value";

const DravikMethodDefinition kListenerMethods[] = {
    {"Select", "System.Void", "System.String", kDravikMethodPublic, DravikInstanceThunkFor<&Record<kSelect>>},
    {"Deselect", "System.Void", "System.String", kDravikMethodPublic, DravikInstanceThunkFor<&Record<kDeselect>>},
    {"End", "System.Void", "System.String", kDravikMethodPublic, DravikInstanceThunkFor<&Record<kEnd>>},
    {"Submit", "System.Void", "System.String", kDravikMethodPublic, DravikInstanceThunkFor<&Record<kSubmit>>},
    {"Value", "System.Void", "System.String", kDravikMethodPublic, DravikInstanceThunkFor<&Record<kValue>>},
};
// Writes the character upper-cased at pos itself and moves pos past it.
char16_t UpperInserting(DravikObject*, DravikString*& text, int32_t& pos, char16_t ch)
{
    std::u16string s(text->chars, size_t(text->length));
    s.insert(size_t(pos), 1, char16_t(ch >= u'a' && ch <= u'z' ? ch - 32 : ch));
    text = dravik_string_new_utf16(s.data(), s.size());
    pos += 1;
    return ch;
}
const DravikMethodDefinition kValidatorMethods[] = {
    {"Validate", "System.Char", "System.String&,System.Int32&,System.Char", kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig,
     DravikInstanceThunkFor<&UpperInserting>},
};
const DravikClassDefinition kClasses[] = {
    {"RichTextControlsTests", "FocusListener", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kListenerMethods},
    {"RichTextControlsTests", "FocusUpperValidator", "Scrivo.SCV_InputValidator", kDravikClassPublic, sizeof(InputValidatorScript), {},
     kValidatorMethods},
};

// The shell's keyboard as the field sees it through the engine's hooks.
struct FakeKeyboard
{
    std::string text;
    bool active = false, done = false, canceled = false;
    int created = 0;
    unsigned type = 0;
    int autocorrection = 0, multiline = 0, secure = 0;
    std::vector<std::string> written;
};
FakeKeyboard* s_Keyboard = nullptr;

std::string Utf8(DravikString* s)
{
    return s != nullptr ? dravik_string_to_utf8(s) : "(null)";
}

std::string Joined()
{
    std::string out;
    for (const std::string& e : s_Events)
        out += (out.empty() ? "" : ",") + e;
    return out;
}

struct FocusTest : InputFieldTest
{
    FakeKeyboard keyboard;

    void SetUp() override
    {
        InputFieldTest::SetUp();
        EnsureControlClasses(kClasses);
        NewEventSystem();
        s_Events.clear();
        s_Keyboard = &keyboard;
        KeyboardOnScreenHooks hooks{};
        hooks.create = [](unsigned type, int autocorrection, int multiline, int secure, int, const char* text, const char*) {
            s_Keyboard->type = type;
            s_Keyboard->autocorrection = autocorrection;
            s_Keyboard->multiline = multiline;
            s_Keyboard->secure = secure;
            s_Keyboard->text = text;
            s_Keyboard->active = true;
            ++s_Keyboard->created;
        };
        hooks.show = [] { s_Keyboard->active = true; };
        hooks.hide = [] { s_Keyboard->active = false; };
        hooks.setText = [](const char* text) {
            s_Keyboard->text = text;
            s_Keyboard->written.push_back(text);
        };
        hooks.getText = [] { return s_Keyboard->text.c_str(); };
        hooks.isActive = [] { return int(s_Keyboard->active); };
        hooks.isDone = [] { return int(s_Keyboard->done); };
        hooks.wasCanceled = [] { return int(s_Keyboard->canceled); };
        SetKeyboardOnScreenHooks(hooks);
    }
    void TearDown() override
    {
        SetKeyboardOnScreenHooks({});
        UIScripts::SetInputFieldKeyboardSupportedForTests(-1);
        s_Keyboard = nullptr;
        InputFieldTest::TearDown();
    }

    // The field built, then enabled again now that it has its text, so its
    // enabling registers with the text component.
    void BuildField(std::u16string_view content, bool touchKeyboard, int32_t lineType = kLineTypeSingleLine)
    {
        UIScripts::SetInputFieldKeyboardSupportedForTests(touchKeyboard ? 1 : 0);
        Build(content, 200.0f, 24.0f, lineType);
        Reenable();
        Listen(field->m_OnSelect, "Select");
        Listen(field->m_OnDeselect, "Deselect");
        Listen(field->m_OnEndEdit, "End");
        Listen(field->m_OnSubmit, "Submit");
        Listen(field->m_OnValueChanged, "Value");
    }
    void Reenable()
    {
        SetEnabled(reinterpret_cast<BehaviourScript*>(field), false);
        SetEnabled(reinterpret_cast<BehaviourScript*>(field), true);
    }
    void Listen(VorlaEventScript* event, const char* method)
    {
        DravikClass* action = dravik_class_inflate(dravik_class_from_type(dravik_type_from_name("VorlaEngine.Events.VorlaAction`1", nullptr)),
                                                   std::array<DravikClass*, 1>{dravik_class_from_type(dravik_type_from_name("System.String", nullptr))});
        DravikClass* klass = ControlTestClass("FocusListener");
        AddVorlaEventListener(event, dravik_delegate_new(action, dravik_object_new(klass), dravik_class_get_method_from_name(klass, method, 1)));
    }
    // A managed call, as the engine makes it: an exception is logged, not thrown through.
    void Message(const char* name, std::vector<void*> arguments = {})
    {
        const UITests::Outcome outcome = UITests::Call(InputFieldClass(), name, field, arguments);
        EXPECT_EQ(outcome.exception, nullptr) << name << ": " << outcome.ExceptionClass();
    }
    void LateUpdate() { Message("LateUpdate"); }
    // The screen point over the left quarter of the character.
    Vector2Script OverCharacter(int32_t index)
    {
        const SCV_CharacterInfo& c = Info().characterInfo[size_t(index)];
        Vector3Script local{c.bottomLeft.x + (c.topRight.x - c.bottomLeft.x) * 0.25f, (c.bottomLeft.y + c.topRight.y) * 0.5f, 0.0f};
        Vector3Script world{};
        VORLA_INTERNAL_CALL(void, "VorlaEngine.Transform::INTERNAL_CALL_TransformPoint(VorlaEngine.Transform,VorlaEngine.Vector3&,VorlaEngine.Vector3&)",
                            reinterpret_cast<DravikObject*>(TextRectTransform(text)), &local, &world);
        return {world.x, world.y};
    }
    // A press through the event system's pointer handler, then the frame's late update.
    void Press(Vector2Script at)
    {
        UIScripts::PointerEventDataScript* press = Pointer();
        press->position = at;
        Message("OnPointerDown", {press});
        Message("OnPointerClick", {press});
        LateUpdate();
        Settle();
    }
    void Tap() { Press(OverCharacter(0)); }
    void Typed(const char* typed)
    {
        keyboard.text = typed;
        LateUpdate();
    }
    std::string Text() const { return Utf8(field->m_Text); }
    std::pair<int32_t, int32_t> StringPositions() const { return {field->m_StringAnchorIndex, field->m_StringFocusIndex}; }
};

TEST_F(FocusTest, PressesWithinTheDoubleClickWindowSelectTheWordAndLaterOnesOnlyPlaceTheCaret)
{
    const struct
    {
        int frames;   // of 1/60 s between the presses
        std::pair<int32_t, int32_t> positions;
    } cases[] = {
        {24, {6, 11}},   // 0.4 s: "world"
        {36, {8, 8}},    // 0.6 s: before the 'r'
    };
    for (const auto& c : cases)
    {
        BuildField(u"hello world", false);
        const Vector2Script overR = OverCharacter(8);
        Press(overR);   // activates; everything selected on focus
        ASSERT_TRUE(field->m_HasFocus);
        EXPECT_EQ(StringPositions(), std::make_pair(11, 0));
        for (int i = 0; i < c.frames; ++i)
            Step();
        Press(overR);
        EXPECT_EQ(StringPositions(), c.positions) << c.frames << " frames apart";
        UITests::DestroyNow(*fieldObject);
    }
}

TEST_F(FocusTest, WithoutSelectAllOnFocusTheFirstPressPlacesTheCaretEvenInTheFirstHalfSecond)
{
    TimeManager& time = GetTimeManager();
    const double started = time.activeClock.unscaledTime;
    time.activeClock.unscaledTime = 0.1;   // a player's first frames
    BuildField(u"hello world", false);
    field->m_OnFocusSelectAll = false;
    Press(OverCharacter(8));
    time.activeClock.unscaledTime = started;
    EXPECT_TRUE(field->m_HasFocus);
    EXPECT_EQ(StringPositions(), std::make_pair(8, 8)) << "not the word: there was no press before";
    EXPECT_EQ(field->m_CaretAnchorIndex, 8);
}

TEST_F(FocusTest, DraggingRightOfASingleLineFieldExtendsTheSelectionOneCharacterAStepUntilTheDragEnds)
{
    BuildField(u"abcdefghijklmnopqrstuvwxyz0123456789", false);
    field->m_OnFocusSelectAll = false;
    Press(OverCharacter(2));
    ASSERT_EQ(StringPositions(), std::make_pair(2, 2));
    UIScripts::PointerEventDataScript* drag = Pointer();
    drag->position = OverCharacter(21);   // beyond the viewport's right edge
    drag->position.x += 5.0f;            // its right half
    Message("OnBeginDrag", {drag});
    Message("OnDrag", {drag});
    EXPECT_TRUE(field->m_DragOutside);
    EXPECT_EQ(StringPositions(), std::make_pair(2, 23)) << "after the hit character, and the first step at once";
    for (int32_t frame = 1; frame <= 3; ++frame)
    {
        Step(0.05f, 0.05f);
        EXPECT_EQ(field->m_StringFocusIndex, 23 + frame) << "one character each 0.05 s";
    }
    Message("OnEndDrag", {drag});
    Step(0.05f, 0.05f);
    Step(0.05f, 0.05f);
    EXPECT_EQ(field->m_StringFocusIndex, 26) << "the drag's end stops the stepping";
    EXPECT_EQ(field->m_DragRoutine, nullptr);
}

TEST_F(FocusTest, ADoublePressOutsideAnyWordSelectsTheOneCharacterAfterThePress)
{
    BuildField(u"hello world", false);
    Press(OverCharacter(5));   // activates
    for (int i = 0; i < 6; ++i)
        Step();
    Press(OverCharacter(5));
    EXPECT_EQ(StringPositions(), std::make_pair(5, 6)) << "the space";
    EXPECT_EQ(field->m_CaretFocusIndex, 6);
}

TEST_F(FocusTest, TheKeyboardOpensWithTheTextTheLayoutAndTheEntryModeOfTheField)
{
    const struct
    {
        int32_t contentType;
        int32_t lineType;
        unsigned type;
        int autocorrection, multiline, secure;
    } cases[] = {
        {kInputContentPlain, kLineTypeMultiLineNewline, 0, 0, 1, 0},
        {kInputContentAutoCorrect, kLineTypeSingleLine, 0, 1, 0, 0},
        {kInputContentDecimal, kLineTypeSingleLine, 2, 0, 0, 0},
        {kInputContentPassword, kLineTypeSingleLine, 0, 0, 0, 1},
        {kInputContentPinCode, kLineTypeSingleLine, 4, 0, 0, 1},
        {kInputContentEmail, kLineTypeSingleLine, 7, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        BuildField(u"12", true, c.lineType);
        InputFieldSetContentType(field, c.contentType);
        Tap();
        EXPECT_EQ(keyboard.text, "12");
        EXPECT_EQ(keyboard.type, c.type) << "content type " << c.contentType;
        EXPECT_EQ(keyboard.autocorrection, c.autocorrection) << "content type " << c.contentType;
        EXPECT_EQ(keyboard.multiline, c.multiline) << "content type " << c.contentType;
        EXPECT_EQ(keyboard.secure, c.secure) << "content type " << c.contentType;
        EXPECT_EQ(StringPositions(), std::make_pair(2, 2)) << "the caret at the end";
        keyboard = FakeKeyboard{};
        UITests::DestroyNow(*fieldObject);
    }
}

TEST_F(FocusTest, SubmitOnAnIdleFieldSendsTheSubmitAndActivatesItAtTheNextLateUpdate)
{
    BuildField(u"ab", false);
    Message("OnSubmit", {static_cast<void*>(nullptr)});
    EXPECT_TRUE(field->m_ActivatePending);
    EXPECT_FALSE(field->m_HasFocus);
    LateUpdate();
    EXPECT_TRUE(field->m_HasFocus);
    EXPECT_EQ(Joined(), "submit:ab,select:ab");
}

TEST_F(FocusTest, TheKeyboardsTextIsValidatedCutToTheLimitAndWrittenBack)
{
    BuildField(u"", true);
    InputFieldSetContentType(field, kInputContentDecimal);
    Tap();
    ASSERT_TRUE(field->m_HasFocus);
    ASSERT_EQ(keyboard.created, 1);
    Typed("4a8.5.1");
    EXPECT_EQ(Text(), "48.51");
    EXPECT_EQ(keyboard.written, std::vector<std::string>{"48.51"});
    EXPECT_EQ(StringPositions(), std::make_pair(5, 5));

    InputFieldSetCharacterLimit(field, 3);
    keyboard.written.clear();
    Typed("123456");
    EXPECT_EQ(Text(), "123");
    EXPECT_EQ(keyboard.written, std::vector<std::string>{"123"}) << "the cut text goes back to the keyboard";
    Typed("123");
    EXPECT_EQ(keyboard.written.size(), 1u) << "a text within the limit is not written back";

    field->m_ReadOnly = true;
    Typed("999");
    EXPECT_EQ(Text(), "123");
    EXPECT_EQ(keyboard.written.back(), "123") << "a read-only field puts its text back";
}

TEST_F(FocusTest, ACustomValidatorWritesEachKeyboardCharacterOnce)
{
    BuildField(u"", true);
    InputFieldSetInputValidator(field, reinterpret_cast<InputValidatorScript*>(
                                           CreateScriptableObjectInstance(dravik_class_get_type_object(ControlTestClass("FocusUpperValidator")))));
    InputFieldSetCharacterValidation(field, kValidateCustomValidator);
    Tap();
    Typed("ab");
    EXPECT_EQ(Text(), "AB");
    Typed("ABc");
    EXPECT_EQ(Text(), "ABC") << "the earlier characters are not doubled either";
    EXPECT_EQ(keyboard.written.back(), "ABC");

    // The line feed it takes in a submitting field still submits.
    BuildField(u"", true, kLineTypeMultiLineSubmit);
    InputFieldSetInputValidator(field, reinterpret_cast<InputValidatorScript*>(
                                           CreateScriptableObjectInstance(dravik_class_get_type_object(ControlTestClass("FocusUpperValidator")))));
    InputFieldSetCharacterValidation(field, kValidateCustomValidator);
    Tap();
    s_Events.clear();
    Typed("ab\ncd");
    EXPECT_FALSE(field->m_HasFocus);
    EXPECT_EQ(Text(), "AB");
    EXPECT_EQ(Joined(), "submit:AB,end:AB,deselect:AB");
}

TEST_F(FocusTest, ALineFeedFromTheKeyboardSubmitsAMultiLineSubmitFieldWithTheTextBeforeIt)
{
    // A carriage return and an end-of-text arrive as line feeds.
    for (const char* typed : {"ab\ncd", "ab\rcd", "ab\x03" "cd"})
    {
        BuildField(u"", true, kLineTypeMultiLineSubmit);
        Tap();
        s_Events.clear();
        Typed(typed);
        EXPECT_FALSE(field->m_HasFocus) << int(typed[2]);
        EXPECT_EQ(Text(), "ab") << int(typed[2]);
        EXPECT_EQ(Joined(), "submit:ab,end:ab,deselect:ab") << int(typed[2]);
        keyboard = FakeKeyboard{};
        UITests::DestroyNow(*fieldObject);
    }
}

TEST_F(FocusTest, TheKeyboardsTextLeavesTheFieldsTextAndPositionsInRangeWhenItsRebuildStopsEarly)
{
    // A bad pattern: the argument exception ends the frame's update.
    BuildField(u"hello", true);
    InputFieldSetCharacterValidation(field, kValidateRegex);
    field->m_RegexValue = dravik_string_new("(");
    Tap();
    ASSERT_EQ(StringPositions(), std::make_pair(5, 5));
    keyboard.text = "hellox";
    const UITests::Outcome outcome = UITests::Call(InputFieldClass(), "LateUpdate", field);
    EXPECT_EQ(outcome.ExceptionClass(), "System.ArgumentException");
    EXPECT_EQ(Text(), "hello") << "the field keeps its text";
    EXPECT_EQ(StringPositions(), std::make_pair(5, 5));

    // A submitting line feed in a field that keeps its positions after the edit.
    BuildField(u"abcdef", true, kLineTypeMultiLineSubmit);
    field->m_ResetOnDeActivation = false;
    Tap();
    ASSERT_EQ(StringPositions(), std::make_pair(6, 6));
    Typed("ab\ncd");
    EXPECT_EQ(Text(), "ab");
    EXPECT_EQ(StringPositions(), std::make_pair(2, 2)) << "inside the submitted text";
}

TEST_F(FocusTest, DoneEndsTheEditOnceAndCancelRestoresOnlyWhenAsked)
{
    const struct
    {
        bool canceled, restore;
        const char* text;
        const char* events;
        bool closed = false;   // the keyboard already gone in that frame
    } cases[] = {
        {false, true, "9", "value:9,end:9,deselect:9"},
        {true, true, "7", "value:9,value:7,end:7,deselect:7"},
        {true, false, "9", "value:9,end:9,deselect:9"},
        {true, true, "7", "value:9,submit:9,value:7,end:7,deselect:7", true},
        {false, true, "9", "value:9,submit:9,end:9,deselect:9", true},
    };
    for (const auto& c : cases)
    {
        BuildField(u"7", true);
        field->m_RestoreOriginalTextOnEscape = c.restore;
        Tap();
        s_Events.clear();
        keyboard.text = "9";
        keyboard.done = true;
        keyboard.canceled = c.canceled;
        keyboard.active = !c.closed;
        LateUpdate();
        EXPECT_FALSE(field->m_HasFocus);
        EXPECT_EQ(field->m_SoftKeyboard, nullptr);
        EXPECT_EQ(Text(), c.text) << "canceled " << c.canceled << " restore " << c.restore;
        EXPECT_EQ(Joined(), c.events) << "canceled " << c.canceled << " restore " << c.restore;
        LateUpdate();
        EXPECT_EQ(Joined(), c.events) << "nothing more the next frame";
        keyboard = FakeKeyboard{};
        UITests::DestroyNow(*fieldObject);
    }
}

TEST_F(FocusTest, TextTypedInTheFrameTheKeyboardClosesStillGoesThroughValidation)
{
    BuildField(u"", true);
    InputFieldSetContentType(field, kInputContentDecimal);
    Tap();
    s_Events.clear();
    keyboard.text = "4a8.5.1";
    keyboard.active = false;
    keyboard.done = true;
    LateUpdate();
    EXPECT_EQ(Text(), "48.51");
    EXPECT_EQ(Joined(), "value:48.51,submit:48.51,end:48.51,deselect:48.51");
}

TEST_F(FocusTest, SelectingAndDeselectingSendFocusAndBlurOnceAndDisablingEndsTheEdit)
{
    BuildField(u"ab", false);
    UIScripts::EventSystemScript* system = UIScripts::EventSystemCurrent();
    UIScripts::EventSystemSetSelectedGameObject(system, GetGameObject(reinterpret_cast<ComponentScript*>(field)));
    LateUpdate();
    EXPECT_TRUE(field->m_HasFocus);
    UIScripts::EventSystemSetSelectedGameObject(system, nullptr);
    EXPECT_FALSE(field->m_HasFocus);
    EXPECT_EQ(Joined(), "select:ab,end:ab,deselect:ab");

    s_Events.clear();
    InputFieldActivateInputField(field);
    LateUpdate();
    ASSERT_TRUE(field->m_HasFocus);
    InputFieldMarkGeometryAsDirty(field);
    Settle();
    ASSERT_NE(field->m_CaretMesh, nullptr);
    SetEnabled(reinterpret_cast<BehaviourScript*>(field), false);
    EXPECT_FALSE(field->m_HasFocus);
    EXPECT_EQ(field->m_CaretMesh, nullptr) << "the caret geometry goes with the disable";
    EXPECT_EQ(Joined(), "select:ab,end:ab") << "activation selects the field, then the disable ends the edit";
}

TEST_F(FocusTest, EnablingRegistersTheTextChangedCallbackOnceAndDisablingRemovesIt)
{
    BuildField(u"<b>a</b>b", false);
    SetIsWorldPlaying(true);
    ListenerListScript* listeners = Scrivo_EventManager::Events().textChangedEvent->delegates;
    const int32_t enabled = listeners->count;
    field->m_StringAnchorIndex = field->m_StringFocusIndex = 8;
    Scrivo_EventManager::ON_TEXT_CHANGED(reinterpret_cast<ObjectScript*>(text));
    EXPECT_EQ(field->m_CaretAnchorIndex, 1) << "registered: the caret follows the string index";

    SetEnabled(reinterpret_cast<BehaviourScript*>(field), false);
    EXPECT_EQ(listeners->count, enabled - 1);
    field->m_StringAnchorIndex = field->m_StringFocusIndex = 0;
    Scrivo_EventManager::ON_TEXT_CHANGED(reinterpret_cast<ObjectScript*>(text));
    EXPECT_EQ(field->m_CaretAnchorIndex, 1) << "gone once disabled";

    SetEnabled(reinterpret_cast<BehaviourScript*>(field), true);
    EXPECT_EQ(listeners->count, enabled);
    SetIsWorldPlaying(false);
}

TEST_F(FocusTest, AShiftPressMovesOnlyTheSelectionsFocus)
{
    for (int32_t shiftKey : {304, 303})
    {
        LoadedInputManager input;   // a key let go still counts within its frame
        BuildField(u"hello world", false);
        field->m_OnFocusSelectAll = false;
        Press(OverCharacter(2));
        ASSERT_EQ(StringPositions(), std::make_pair(2, 2));
        for (int i = 0; i < 36; ++i)   // past the double-click window
            Step();
        input.Get().SetKeyState(shiftKey, true);
        Press(OverCharacter(8));
        input.Get().SetKeyState(shiftKey, false);
        EXPECT_EQ(StringPositions(), std::make_pair(2, 8)) << "key " << shiftKey;
        EXPECT_EQ(std::make_pair(field->m_CaretAnchorIndex, field->m_CaretFocusIndex), std::make_pair(2, 8)) << "the layout shows the selection";
        UITests::DestroyNow(*fieldObject);
    }
}

TEST_F(FocusTest, DraggingBeyondTheViewportStepsTheSelectionTowardThePointerAtTheLinesPace)
{
    // The 24-high viewport shows two 12-high lines; the single line 20 characters.
    const struct
    {
        const char16_t* content;
        int32_t lineType;
        int32_t pressed, dragged;
        float interval;
        std::array<int32_t, 4> focus;   // at once, then after each interval
    } cases[] = {
        // Pressed at the end, the text scrolled left: 'i' lies left of the viewport.
        {u"abcdefghijklmnopqrstuvwxyz0123456789", kLineTypeSingleLine, 30, 8, 0.05f, {7, 6, 5, 4}},
        // Line 2 lies below the viewport; down from the last line is its end.
        {u"l0\nl1\nl2\nl3\nl4\nl5", kLineTypeMultiLineNewline, 0, 7, 0.1f, {10, 13, 16, 17}},
        // Pressed at the end, the text scrolled up: line 3 lies above.
        {u"l0\nl1\nl2\nl3\nl4\nl5", kLineTypeMultiLineNewline, 16, 10, 0.1f, {7, 4, 1, 0}},
    };
    for (const auto& c : cases)
    {
        BuildField(c.content, false, c.lineType);
        field->m_OnFocusSelectAll = false;
        Press(OverCharacter(c.pressed));
        ASSERT_EQ(StringPositions(), std::make_pair(c.pressed, c.pressed));
        Step();
        UIScripts::PointerEventDataScript* drag = Pointer();
        drag->position = OverCharacter(c.dragged);
        Message("OnBeginDrag", {drag});
        Message("OnDrag", {drag});
        ASSERT_TRUE(field->m_DragOutside) << "dragged over " << c.dragged;
        EXPECT_EQ(field->m_StringFocusIndex, c.focus[0]) << "the first step at once, dragged over " << c.dragged;
        for (size_t step = 1; step < c.focus.size(); ++step)
        {
            Step(c.interval / 2.0f, c.interval / 2.0f);
            EXPECT_EQ(field->m_StringFocusIndex, c.focus[step - 1]) << "half an interval, dragged over " << c.dragged;
            Step(c.interval / 2.0f, c.interval / 2.0f);
            EXPECT_EQ(field->m_StringFocusIndex, c.focus[step]) << "step " << step << ", dragged over " << c.dragged;
        }
        EXPECT_EQ(field->m_StringAnchorIndex, c.pressed);
        Message("OnEndDrag", {drag});
        Step(c.interval, c.interval);
        UITests::DestroyNow(*fieldObject);
    }
}

TEST_F(FocusTest, PointerWorkAndActivationAreRefusedOutsideTheirConditions)
{
    enum Setting
    {
        kRightButton,
        kNotInteractable,
        kDisabled,
        kNoFont,
        kKeyboardHeld,
    };
    for (Setting setting : {kRightButton, kNotInteractable, kDisabled, kNoFont, kKeyboardHeld})
    {
        BuildField(u"hello world", setting == kKeyboardHeld);
        field->m_OnFocusSelectAll = false;
        int32_t button = 0;
        if (setting == kKeyboardHeld)
        {
            Tap();
            ASSERT_NE(field->m_SoftKeyboard, nullptr);
            ASSERT_EQ(StringPositions(), std::make_pair(11, 11));
        }
        else if (setting == kRightButton)
            button = 1;
        else if (setting == kNotInteractable)
            UIScripts::SelectableSetInteractable(&field->base, false);
        else if (setting == kDisabled)
            SetEnabled(reinterpret_cast<BehaviourScript*>(field), false);
        else
            text->m_fontAsset = nullptr;
        // Pointer work needs no font.
        if (setting != kNoFont)
        {
            UIScripts::PointerEventDataScript* press = Pointer(button);
            press->position = OverCharacter(2);
            Message("OnPointerDown", {press});
            Message("OnPointerClick", {press});
            Message("OnBeginDrag", {press});
            press->position = OverCharacter(5);
            Message("OnDrag", {press});
            EXPECT_FALSE(field->m_DragActive) << setting;
            EXPECT_EQ(StringPositions(), setting == kKeyboardHeld ? std::make_pair(11, 11) : std::make_pair(0, 0)) << setting;
        }
        if (setting != kKeyboardHeld)
        {
            EXPECT_FALSE(field->m_ActivatePending) << setting;
            InputFieldActivateInputField(field);
            EXPECT_EQ(field->m_ActivatePending, setting == kRightButton) << setting;
        }
        UITests::DestroyNow(*fieldObject);
        keyboard = FakeKeyboard{};
    }
}

TEST_F(FocusTest, ALeftClickOnASelectedIdleFieldActivatesIt)
{
    // The press selected the field; a wheel scroll left it idle.
    BuildField(u"ab", false);
    Tap();
    ASSERT_TRUE(field->m_HasFocus);
    field->m_HasFocus = false;
    Message("OnPointerClick", {Pointer(1)});
    EXPECT_FALSE(field->m_ActivatePending);
    Message("OnPointerClick", {Pointer(0)});
    EXPECT_TRUE(field->m_ActivatePending);
    LateUpdate();
    EXPECT_TRUE(field->m_HasFocus);
}

TEST_F(FocusTest, EndingTheEditPutsPositionsAndTextBackShowsThePlaceholderForNoTextAndTheImeAuto)
{
    LoadedInputManager input;
    const struct
    {
        bool reset;
        std::u16string_view typedOver;   // the text the edit leaves
        std::pair<int32_t, int32_t> positions;
        bool placeholder;
    } cases[] = {
        {true, u"abcdefghijklmnopqrstuvwxyz0123456789", {0, 0}, false},
        {true, u"", {0, 0}, true},
        {false, u"abcdefghijklmnopqrstuvwxyz0123456789", {30, 30}, false},
    };
    for (const auto& c : cases)
    {
        BuildField(u"abcdefghijklmnopqrstuvwxyz0123456789", false);
        auto* placeholder = reinterpret_cast<BehaviourScript*>(
            UITests::AddScript(UITests::NewUIObject("placeholder", fieldObject), UITests::TestClass("TestGraphic")));
        field->m_Placeholder = reinterpret_cast<UIScripts::GraphicScript*>(placeholder);
        field->m_ResetOnDeActivation = c.reset;
        field->m_OnFocusSelectAll = false;
        const float rest = TextPosition().x;
        Press(OverCharacter(30));
        ASSERT_EQ(input.Get().GetIMECompositionMode(), 1);
        ASSERT_LT(TextPosition().x, rest) << "scrolled to show the caret";
        if (c.typedOver.empty())
        {
            SetText(c.typedOver);
            ASSERT_EQ(StringPositions(), std::make_pair(0, 0));
        }
        UIScripts::EventSystemSetSelectedGameObject(UIScripts::EventSystemCurrent(), nullptr);
        ASSERT_FALSE(field->m_HasFocus);
        EXPECT_EQ(StringPositions(), c.positions) << "reset " << c.reset;
        EXPECT_EQ(std::make_pair(field->m_CaretAnchorIndex, field->m_CaretFocusIndex), c.positions) << "reset " << c.reset;
        if (c.reset)
        {
            EXPECT_EQ(TextPosition().x, rest);
        }
        EXPECT_EQ(GetEnabled(placeholder), c.placeholder);
        EXPECT_EQ(input.Get().GetIMECompositionMode(), 0);
        UITests::DestroyNow(*fieldObject);
    }
}

TEST_F(FocusTest, ActivatingAFocusedFieldShowsItsHiddenKeyboardAgainWithTheFieldsText)
{
    BuildField(u"ab", true);
    Tap();
    ASSERT_TRUE(field->m_HasFocus);
    keyboard.active = false;
    keyboard.text = "zz";
    InputFieldActivateInputField(field);
    EXPECT_TRUE(keyboard.active);
    EXPECT_EQ(keyboard.text, "ab");
    LateUpdate();
    EXPECT_TRUE(field->m_HasFocus) << "the keyboard is up again";
    EXPECT_EQ(keyboard.created, 1);
}

TEST_F(FocusTest, WhileEditingAfterItsFirstPressTheFieldKeepsTheHighlightedLook)
{
    BuildField(u"ab", false);
    field->base.m_TargetGraphic =
        reinterpret_cast<UIScripts::GraphicScript*>(UITests::AddScript(*fieldObject, UITests::TestClass("TestGraphic")));
    const UIScripts::ColorBlockScript colors = field->base.m_Colors;
    auto transition = [&](int32_t state) {
        bool instant = true;
        Message("DoStateTransition", {&state, &instant});
        return UITests::Channels(Tint(&field->base));
    };
    EXPECT_EQ(transition(UIScripts::kSelectionNormal), UITests::Channels(colors.m_NormalColor));
    Message("OnPointerEnter", {Pointer()});   // a press inside looks pressed
    Tap();
    ASSERT_TRUE(field->m_HasFocus);
    EXPECT_TRUE(field->m_FocusTransitionDone) << "the press";
    EXPECT_EQ(transition(UIScripts::kSelectionNormal), UITests::Channels(colors.m_HighlightedColor));
    EXPECT_EQ(transition(UIScripts::kSelectionPressed), UITests::Channels(colors.m_HighlightedColor));
    Message("OnPointerUp", {Pointer()});
    Message("OnPointerExit", {Pointer()});
    UIScripts::EventSystemSetSelectedGameObject(UIScripts::EventSystemCurrent(), nullptr);
    EXPECT_EQ(transition(UIScripts::kSelectionNormal), UITests::Channels(colors.m_NormalColor)) << "the edit's end";
}

TEST_F(FocusTest, ADragCutShortByDeactivatingTheFieldLeavesTheNextDragItsStepping)
{
    BuildField(u"abcdefghijklmnopqrstuvwxyz0123456789", false);
    field->m_OnFocusSelectAll = false;
    Press(OverCharacter(30));
    Step();
    UIScripts::PointerEventDataScript* drag = Pointer();
    drag->position = OverCharacter(8);   // left of the viewport
    Message("OnBeginDrag", {drag});
    Message("OnDrag", {drag});
    ASSERT_NE(field->m_DragRoutine, nullptr);
    GameObjectScript* object = GetGameObject(reinterpret_cast<ComponentScript*>(field));
    SetActive(object, false);   // stops the field's coroutines
    SetActive(object, true);
    Step();
    Press(OverCharacter(30));
    Step();
    drag->position = OverCharacter(8);
    Message("OnBeginDrag", {drag});
    Message("OnDrag", {drag});
    EXPECT_EQ(field->m_StringFocusIndex, 7) << "the first step at once";
    EXPECT_NE(field->m_DragRoutine, nullptr);
    Message("OnEndDrag", {drag});
}
} // namespace
