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
#include "Scripts/UI/InputField.h"
#include "Tests/Scripts/RichTextControls/InputFieldTestSupport.h"
#include "Tests/Scripts/UI/UITestSupport.h"

#include <array>
#include <string>
#include <vector>

using namespace ControlsTests;
using namespace Scrivo;
using namespace VorlaEngineScripts;

namespace
{
// One list for all five events, so their order relative to one another can be checked. It outlives
// a test, which is why SetUp clears it.
std::vector<std::string> s_Events;

// The managed listener methods carry nothing but the text, so the event's name is a template
// argument and each event gets a function of its own. A null text is recorded as "(null)", apart
// from an empty one.
template<const char* Tag>
void Record(DravikObject*, DravikString* text)
{
    s_Events.push_back(std::string(Tag) + ":" + (text != nullptr ? dravik_string_to_utf8(text) : "(null)"));
}

// Named arrays, because a string literal cannot be a template argument.
constexpr char kSelect[] = "select";
constexpr char kDeselect[] = "deselect";
constexpr char kEnd[] = "end";
constexpr char kSubmit[] = "submit";
constexpr char kValue[] = "value";

// Listen finds these by name with one parameter, so the names must match the strings BuildField
// passes.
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
    // The text is copied and a new managed string is stored through the reference, leaving the old
    // string as it was. From "A" at position 1 with 'b', the caller gets "AB" and position 2.
    std::u16string s(text->chars, size_t(text->length));
    s.insert(size_t(pos), 1, char16_t(ch >= u'a' && ch <= u'z' ? ch - 32 : ch));
    text = dravik_string_new_utf16(s.data(), s.size());
    pos += 1;
    // The character is returned as it came in, not upper-cased. It is already in the text, so a
    // caller that inserted it again would double it.
    return ch;
}
// The & on the first two parameters matches the references in UpperInserting, through which text
// and position travel back.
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
    // Shared by both sides: a test sets it as the user's typing, and the create and setText hooks
    // set it on behalf of the field.
    std::string text;
    bool active = false, done = false, canceled = false;
    int created = 0;
    unsigned type = 0;
    int autocorrection = 0, multiline = 0, secure = 0;
    // Just the texts written back through setText. The text the keyboard opens with is not listed,
    // so an empty list means the field accepted the typing as it was.
    std::vector<std::string> written;
};
// The hooks capture nothing and reach the running test's keyboard through this pointer.
FakeKeyboard* s_Keyboard = nullptr;

std::string Utf8(DravikString* s)
{
    return s != nullptr ? dravik_string_to_utf8(s) : "(null)";
}

// Joins the events in the order they came, such as "submit:ab,select:ab"; no events give an empty
// string.
std::string Joined()
{
    std::string out;
    for (const std::string& e : s_Events)
        out += (out.empty() ? "" : ",") + e;
    return out;
}

// Fixture joining the input field to a fake on-screen keyboard and to recorders for its events.
// Tests act on the field through managed messages, and LateUpdate stands for the part of a frame
// in which the field takes focus and reads the keyboard.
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
        // Opening stores what was asked for and makes the keyboard active. It leaves done and
        // canceled alone, so a test that reuses the keyboard has to replace it.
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
        // The written text also becomes the keyboard's text, so the next LateUpdate reads back
        // what the field put there.
        hooks.setText = [](const char* text) {
            s_Keyboard->text = text;
            s_Keyboard->written.push_back(text);
        };
        // The pointer belongs to the fake's string and holds until that text next changes.
        hooks.getText = [] { return s_Keyboard->text.c_str(); };
        hooks.isActive = [] { return int(s_Keyboard->active); };
        hooks.isDone = [] { return int(s_Keyboard->done); };
        hooks.wasCanceled = [] { return int(s_Keyboard->canceled); };
        SetKeyboardOnScreenHooks(hooks);
    }
    void TearDown() override
    {
        // The hooks go before the pointer is cleared. A hook called later, while the base class
        // tears down, would otherwise go through a null pointer.
        SetKeyboardOnScreenHooks({});
        UIScripts::SetInputFieldKeyboardSupportedForTests(-1);
        s_Keyboard = nullptr;
        InputFieldTest::TearDown();
    }

    // The field built, then enabled again now that it has its text, so its
    // enabling registers with the text component.
    void BuildField(std::u16string_view content, bool touchKeyboard, int32_t lineType = kLineTypeSingleLine)
    {
        // Set before the field is built, so the choice between touch keyboard and direct typing is
        // in place from its first enabling.
        UIScripts::SetInputFieldKeyboardSupportedForTests(touchKeyboard ? 1 : 0);
        Build(content, 200.0f, 24.0f, lineType);
        Reenable();
        // The listeners come after building and enabling, so events from those are not recorded.
        // Earlier events are not cleared here; tests that compare the whole sequence do that
        // themselves.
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
        // The listener object has no fields, since Record writes to the static list, so a new one
        // per event serves as well as a shared one.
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
        // A quarter of the width in from the left stays in the character's left half, where a
        // press puts the caret before it: a press over character 8 gives position 8.
        Vector3Script local{c.bottomLeft.x + (c.topRight.x - c.bottomLeft.x) * 0.25f, (c.bottomLeft.y + c.topRight.y) * 0.5f, 0.0f};
        Vector3Script world{};
        // The corners are in the text's local space, while pointer events carry screen points. The
        // world x and y are used directly as that screen point.
        VORLA_INTERNAL_CALL(void, "VorlaEngine.Transform::INTERNAL_CALL_TransformPoint(VorlaEngine.Transform,VorlaEngine.Vector3&,VorlaEngine.Vector3&)",
                            reinterpret_cast<DravikObject*>(TextRectTransform(text)), &local, &world);
        return {world.x, world.y};
    }
    // A press through the event system's pointer handler, then the frame's late update.
    void Press(Vector2Script at)
    {
        UIScripts::PointerEventDataScript* press = Pointer();
        press->position = at;
        // Down and click only ask for focus or place the caret; LateUpdate carries out the
        // activation, so the order has to stay as it is.
        Message("OnPointerDown", {press});
        Message("OnPointerClick", {press});
        LateUpdate();
        Settle();
    }
    void Tap() { Press(OverCharacter(0)); }
    // Replaces the keyboard's whole text and does not append: to add a c after "AB", a test passes
    // "ABc".
    void Typed(const char* typed)
    {
        keyboard.text = typed;
        LateUpdate();
    }
    std::string Text() const { return Utf8(field->m_Text); }
    // Anchor first, focus second. A selection can run backwards, as (11, 0) does, and equal
    // numbers mean a bare caret.
    std::pair<int32_t, int32_t> StringPositions() const { return {field->m_StringAnchorIndex, field->m_StringFocusIndex}; }
};

TEST_F(FocusTest, PressesWithinTheDoubleClickWindowSelectTheWordAndLaterOnesOnlyPlaceTheCaret)
{
    // In "hello world" the w is character 6 and the text ends at 11, so the word is (6, 11). 24
    // frames of 1/60 s are 0.4 s and 36 are 0.6 s, on either side of the double-click window.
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
        // The next round builds a new field and replaces the fixture's pointer, so this one is
        // removed first.
        UITests::DestroyNow(*fieldObject);
    }
}

TEST_F(FocusTest, WithoutSelectAllOnFocusTheFirstPressPlacesTheCaretEvenInTheFirstHalfSecond)
{
    TimeManager& time = GetTimeManager();
    // The clock is shared, so its time is kept here and put back right after the press.
    const double started = time.activeClock.unscaledTime;
    time.activeClock.unscaledTime = 0.1;   // a player's first frames
    BuildField(u"hello world", false);
    // With select-all left on, the activating press would give (11, 0) and hide where the caret
    // was placed.
    field->m_OnFocusSelectAll = false;
    // At 0.1 s on the clock, a last-press time that merely starts at 0 would look like a press 0.1
    // s ago. The field would take this for a double press and select "world" (6, 11).
    Press(OverCharacter(8));
    time.activeClock.unscaledTime = started;
    EXPECT_TRUE(field->m_HasFocus);
    EXPECT_EQ(StringPositions(), std::make_pair(8, 8)) << "not the word: there was no press before";
    EXPECT_EQ(field->m_CaretAnchorIndex, 8);
}

TEST_F(FocusTest, DraggingRightOfASingleLineFieldExtendsTheSelectionOneCharacterAStepUntilTheDragEnds)
{
    // 36 characters are more than the 200-wide field shows, so there is text beyond its right edge
    // to drag towards.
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
    // The right half of character 21 gives position 22, and the step made at once makes it 23. The
    // anchor stays at 2, where the press was.
    EXPECT_EQ(StringPositions(), std::make_pair(2, 23)) << "after the hit character, and the first step at once";
    for (int32_t frame = 1; frame <= 3; ++frame)
    {
        // Each step of 0.05 s moves the focus on by one: 24, 25, 26.
        Step(0.05f, 0.05f);
        EXPECT_EQ(field->m_StringFocusIndex, 23 + frame) << "one character each 0.05 s";
    }
    Message("OnEndDrag", {drag});
    // Two more periods pass after the drag's end; a routine still running would have reached 28.
    Step(0.05f, 0.05f);
    Step(0.05f, 0.05f);
    EXPECT_EQ(field->m_StringFocusIndex, 26) << "the drag's end stops the stepping";
    EXPECT_EQ(field->m_DragRoutine, nullptr);
}

TEST_F(FocusTest, ADoublePressOutsideAnyWordSelectsTheOneCharacterAfterThePress)
{
    BuildField(u"hello world", false);
    Press(OverCharacter(5));   // activates
    // 6 frames are 0.1 s, well inside the double-click window. The first press selected
    // everything, so (5, 6) has to come from the second.
    for (int i = 0; i < 6; ++i)
        Step();
    Press(OverCharacter(5));
    EXPECT_EQ(StringPositions(), std::make_pair(5, 6)) << "the space";
    EXPECT_EQ(field->m_CaretFocusIndex, 6);
}

TEST_F(FocusTest, TheKeyboardOpensWithTheTextTheLayoutAndTheEntryModeOfTheField)
{
    // Each row sets a content type and a line type and lists what the keyboard must be opened
    // with. Only the multi-line row asks for a multi-line keyboard, and the password and PIN rows
    // are the secure ones.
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
        // With the touch keyboard the caret goes behind the two characters, whereas the field
        // typed into directly selects all its text on focus.
        EXPECT_EQ(StringPositions(), std::make_pair(2, 2)) << "the caret at the end";
        // Assigned into the same object, so the pointer the hooks use stays valid while the
        // recorded state starts afresh.
        keyboard = FakeKeyboard{};
        UITests::DestroyNow(*fieldObject);
    }
}

TEST_F(FocusTest, SubmitOnAnIdleFieldSendsTheSubmitAndActivatesItAtTheNextLateUpdate)
{
    BuildField(u"ab", false);
    // The submit event is sent at once, but activation is just marked as pending. Focus and the
    // select event follow in LateUpdate, which gives the order "submit, select".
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
    // The decimal rule drops the a and the second point: 4, 8, ., 5, 1 remain. The result differs
    // from what was typed, so it is written back once, and the caret lands at its end, 5.
    Typed("4a8.5.1");
    EXPECT_EQ(Text(), "48.51");
    EXPECT_EQ(keyboard.written, std::vector<std::string>{"48.51"});
    EXPECT_EQ(StringPositions(), std::make_pair(5, 5));

    InputFieldSetCharacterLimit(field, 3);
    // Cleared so that the list shows what the limit alone causes.
    keyboard.written.clear();
    Typed("123456");
    EXPECT_EQ(Text(), "123");
    EXPECT_EQ(keyboard.written, std::vector<std::string>{"123"}) << "the cut text goes back to the keyboard";
    // This equals the text the field holds already, so the list stays at the one entry from the
    // cut.
    Typed("123");
    EXPECT_EQ(keyboard.written.size(), 1u) << "a text within the limit is not written back";

    // The typed text is not taken over, and the keyboard gets "123" again so that both sides show
    // the same.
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
    // Giving the field a validator object is one step and choosing custom validation is another;
    // the test sets both.
    InputFieldSetCharacterValidation(field, kValidateCustomValidator);
    Tap();
    // The validator inserts each character itself: "A" at 0, then "B" at 1. A field that also
    // inserted the returned character would end up with more than two.
    Typed("ab");
    EXPECT_EQ(Text(), "AB");
    // The whole keyboard text passes through the validator again, not just the new c. A and B lie
    // outside a to z and stay as they are.
    Typed("ABc");
    EXPECT_EQ(Text(), "ABC") << "the earlier characters are not doubled either";
    EXPECT_EQ(keyboard.written.back(), "ABC");
}

TEST_F(FocusTest, ALineFeedFromTheKeyboardSubmitsAMultiLineSubmitFieldWithTheTextBeforeIt)
{
    BuildField(u"", true, kLineTypeMultiLineSubmit);
    Tap();
    // Removes the select event of the activation, so the sequence below is that of the submit
    // alone.
    s_Events.clear();
    // Reading stops at the line feed, so "cd" is dropped. The edit ends in the same LateUpdate
    // with submit, end and deselect, and no value event is expected here.
    Typed("ab\ncd");
    EXPECT_FALSE(field->m_HasFocus);
    EXPECT_EQ(Text(), "ab");
    EXPECT_EQ(Joined(), "submit:ab,end:ab,deselect:ab");
}

TEST_F(FocusTest, TheKeyboardsTextLeavesTheFieldsTextAndPositionsInRangeWhenItsRebuildStopsEarly)
{
    // A bad pattern: the argument exception ends the frame's update.
    BuildField(u"hello", true);
    InputFieldSetCharacterValidation(field, kValidateRegex);
    // The group is left open, so building the regular expression throws an argument exception
    // while the field is checking the keyboard's text.
    field->m_RegexValue = dravik_string_new("(");
    Tap();
    ASSERT_EQ(StringPositions(), std::make_pair(5, 5));
    keyboard.text = "hellox";
    // Called directly and not through LateUpdate(), whose Message would report the expected
    // exception as a failure.
    const UITests::Outcome outcome = UITests::Call(InputFieldClass(), "LateUpdate", field);
    EXPECT_EQ(outcome.ExceptionClass(), "System.ArgumentException");
    EXPECT_EQ(Text(), "hello") << "the field keeps its text";
    // The position 5 still fits the five characters of "hello"; a position for the longer "hellox"
    // would lie beyond the text.
    EXPECT_EQ(StringPositions(), std::make_pair(5, 5));

    // A submitting line feed in a field that keeps its positions after the edit.
    BuildField(u"abcdef", true, kLineTypeMultiLineSubmit);
    // Without the reset on deactivation the old positions survive the edit, so they have to be
    // fitted to the shorter text: 6 becomes 2 when "abcdef" turns into "ab".
    field->m_ResetOnDeActivation = false;
    Tap();
    ASSERT_EQ(StringPositions(), std::make_pair(6, 6));
    Typed("ab\ncd");
    EXPECT_EQ(Text(), "ab");
    EXPECT_EQ(StringPositions(), std::make_pair(2, 2)) << "inside the submitted text";
}

TEST_F(FocusTest, DoneEndsTheEditOnceAndCancelRestoresOnlyWhenAsked)
{
    // The field starts with "7" and the keyboard ends with "9". The typed 9 is taken over in all
    // three rows; just the row with both canceled and restore goes back to 7, which adds a second
    // value event.
    const struct
    {
        bool canceled, restore;
        const char* text;
        const char* events;
    } cases[] = {
        {false, true, "9", "value:9,end:9,deselect:9"},
        {true, true, "7", "value:9,value:7,end:7,deselect:7"},
        {true, false, "9", "value:9,end:9,deselect:9"},
    };
    for (const auto& c : cases)
    {
        BuildField(u"7", true);
        field->m_RestoreOriginalTextOnEscape = c.restore;
        Tap();
        s_Events.clear();
        keyboard.text = "9";
        // The keyboard reports done while it is still active, unlike in the next test, and no
        // submit event is expected.
        keyboard.done = true;
        keyboard.canceled = c.canceled;
        LateUpdate();
        EXPECT_FALSE(field->m_HasFocus);
        EXPECT_EQ(field->m_SoftKeyboard, nullptr);
        EXPECT_EQ(Text(), c.text) << "canceled " << c.canceled << " restore " << c.restore;
        EXPECT_EQ(Joined(), c.events) << "canceled " << c.canceled << " restore " << c.restore;
        // A second update finds the edit closed and the keyboard released, so end and deselect
        // must not be sent again.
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
    // The text, the closing and the done flag arrive in the same frame. The field has to read and
    // validate the text before it ends the edit, and here a submit event comes between value and
    // end.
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
    // Selecting in the event system requests the focus, which LateUpdate then grants. Clearing the
    // selection below takes it away at once, without another update.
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
    // Makes the field build its caret geometry, so that finding it null after the disable proves
    // that it was removed.
    InputFieldMarkGeometryAsDirty(field);
    Settle();
    ASSERT_NE(field->m_CaretMesh, nullptr);
    // Disabling ends the edit, but the expected sequence has no deselect event, unlike the blur
    // above.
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
    // Counted while the field is registered, so one less after disabling and the same number after
    // enabling again show a single registration.
    const int32_t enabled = listeners->count;
    // String indices count the tags: <b> takes 0 to 2, a is 3, </b> takes 4 to 7 and b is 8. One
    // visible character lies before index 8, so the caret index is 1.
    field->m_StringAnchorIndex = field->m_StringFocusIndex = 8;
    Scrivo_EventManager::ON_TEXT_CHANGED(reinterpret_cast<ObjectScript*>(text));
    EXPECT_EQ(field->m_CaretAnchorIndex, 1) << "registered: the caret follows the string index";

    SetEnabled(reinterpret_cast<BehaviourScript*>(field), false);
    EXPECT_EQ(listeners->count, enabled - 1);
    // A callback still registered would turn string index 0 into caret index 0, so a caret that
    // stays at 1 shows that nothing ran.
    field->m_StringAnchorIndex = field->m_StringFocusIndex = 0;
    Scrivo_EventManager::ON_TEXT_CHANGED(reinterpret_cast<ObjectScript*>(text));
    EXPECT_EQ(field->m_CaretAnchorIndex, 1) << "gone once disabled";

    SetEnabled(reinterpret_cast<BehaviourScript*>(field), true);
    EXPECT_EQ(listeners->count, enabled);
    SetIsWorldPlaying(false);
}
} // namespace
