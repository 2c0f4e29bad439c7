// The rich-text input field's keys on a laid-out canvas text: the frame's
// event drain and the key table, typing through validation, the font and
// the character limit, deletion with and without rich-text editing, the
// copy buffer, word and line searches, page moves with their scrolling,
// and the touch-keyboard switch.
#include "Scripts/RichText/Controls/InputFieldEditing.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/CopyPasteBuffer.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/RichText/Controls/ControlTexts.h"
#include "Scripts/RichText/Layout/TextSizeQueries.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Scripts/UI/Events/ExecuteEvents.h"
#include "Scripts/UI/InputField.h"
#include "Tests/Runtime/Input/LoadedInputManager.h"
#include "Tests/Scripts/RichTextControls/InputFieldTestSupport.h"
#include "Tests/Scripts/UI/UITestSupport.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

using namespace ControlsTests;
using namespace Scrivo;
using namespace VorlaEngineScripts;

namespace
{
// Every recorder callback appends here, so the order of entries is the order of delivery. The list
// is shared by the whole file; SetUp and Open empty it, and tests clear it again where only later
// events count.
std::vector<std::string> s_Events;

// The three recorders ignore their receiver, the first parameter, so it does not matter which
// recorder object a listener is bound to.
void RecordValue(DravikObject*, DravikString* text) { s_Events.push_back("value:" + dravik_string_to_utf8(text)); }
void RecordSubmit(DravikObject*, DravikString* text) { s_Events.push_back("submit:" + dravik_string_to_utf8(text)); }
void RecordEnd(DravikObject*, DravikString* text) { s_Events.push_back("end:" + dravik_string_to_utf8(text)); }
// Letters upper-cased, everything else refused.
char16_t UpperLettersOnly(DravikObject*, DravikString*, int32_t, char16_t ch)
{
    // A zero return means refusal: 'b' gives 'B', 'B' stays as it is, '1' gives zero.
    if (ch >= u'a' && ch <= u'z')
        return char16_t(ch - u'a' + u'A');
    return ch >= u'A' && ch <= u'Z' ? ch : u'\0';
}

// Writes the character upper-cased at pos itself and moves pos past it;
// refuses digits.
char16_t UpperInserting(DravikObject*, DravikString*& text, int32_t& pos, char16_t ch)
{
    // The refusal comes before any change, so a refused digit leaves both the text and the
    // position as they were.
    if (ch >= u'0' && ch <= u'9')
        return 0;
    // The edit is made on a copy and handed back as a new string through the reference parameter.
    // The length is passed because the characters are taken by count, not up to a terminator.
    std::u16string s(text->chars, size_t(text->length));
    // Subtracting 32 turns 'a' (97) into 'A' (65). With text "A" and pos 1, typing 'b' gives "AB"
    // and pos 2.
    s.insert(size_t(pos), 1, char16_t(ch >= u'a' && ch <= u'z' ? ch - 32 : ch));
    text = dravik_string_new_utf16(s.data(), s.size());
    pos += 1;
    // The character comes back as typed, not upper-cased. A non-zero result reports acceptance;
    // the text already holds the upper-cased letter, so a second insertion by the field would show
    // up as "Aa".
    return ch;
}
// The '&' in the parameter list corresponds to the reference parameters of UpperInserting, through
// which the new text and position travel back. The method is virtual so that it can stand in for
// the base validator's Validate.
const DravikMethodDefinition kValidatorMethods[] = {
    {"Validate", "System.Char", "System.String&,System.Int32&,System.Char", kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig,
     DravikInstanceThunkFor<&UpperInserting>},
};

// The platform code the player reports, settable by the tests: the shortcut
// modifier depends on it. Registered under the callers' full signature,
// which the runtime prefers to the engine's plain name.
int32_t s_Platform = 8;
int32_t ReportedPlatform()
{
    return s_Platform;
}
void RegisterReportedPlatform()
{
    scripting_add_internal_call<&ReportedPlatform>("VorlaEngine.Application::get_platform()");
}
// The comma expression exists for its side effect: initialising this constant at program start
// queues the registration, and the value true is never read.
const bool s_PlatformAdded = (AddInternalCallRegistration(&RegisterReportedPlatform), true);

// Tests find these methods by name and parameter count: Listen asks for one parameter, the
// validation callback test asks for "Upper" with three.
const DravikMethodDefinition kRecorderMethods[] = {
    {"Value", "System.Void", "System.String", kDravikMethodPublic, DravikInstanceThunkFor<&RecordValue>},
    {"Submit", "System.Void", "System.String", kDravikMethodPublic, DravikInstanceThunkFor<&RecordSubmit>},
    {"End", "System.Void", "System.String", kDravikMethodPublic, DravikInstanceThunkFor<&RecordEnd>},
    {"Upper", "System.Char", "System.String,System.Int32,System.Char", kDravikMethodPublic, DravikInstanceThunkFor<&UpperLettersOnly>},
};
// The recorder adds no fields, so it is the size of a bare object. The validator derives from the
// script validator class and therefore takes the size of that class's layout.
const DravikClassDefinition kRecorderClasses[] = {
    {"RichTextControlsTests", "InputFieldKeysRecorder", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kRecorderMethods},
    {"RichTextControlsTests", "InputFieldKeysUpperValidator", "Scrivo.SCV_InputValidator", kDravikClassPublic, sizeof(InputValidatorScript), {},
     kValidatorMethods},
};

// The modifiers are single bits and combine with |, so control with shift is 3 and control with
// alt is 6.
constexpr int32_t kShift = 1;
constexpr int32_t kControl = 2;
constexpr int32_t kAlt = 4;
constexpr int32_t kCommand = 8;

std::u16string U16(DravikString* s)
{
    // A null string reads as empty, so expectations cannot tell a null text from an empty one.
    return s == nullptr ? std::u16string() : std::u16string(s->chars, size_t(s->length));
}

// A focused field editing in place while playing, so the text-changed
// notification keeps its caret indices in step with the layout.
struct InputFieldKeys : InputFieldTest
{
    void SetUp() override
    {
        InputFieldTest::SetUp();
        // The classes have to be registered before Listen or a validator test looks them up by
        // name.
        EnsureControlClasses(kRecorderClasses);
        // 0 forces the answer "no touch keyboard", under which typing and pasting work. The
        // touch-keyboard test switches it to 1.
        UIScripts::SetInputFieldKeyboardSupportedForTests(0);
        // The event queue and the copy buffer are global, so whatever an earlier test left in them
        // would otherwise be handled or pasted here.
        GetGUIEventManager().ClearEvents();
        SetCopyBuffer("");
        SetIsWorldPlaying(true);
        s_Events.clear();
    }
    void TearDown() override
    {
        // Some tests end with events still queued, such as the key that follows an escape; they
        // must not reach the next test.
        GetGUIEventManager().ClearEvents();
        SetIsWorldPlaying(false);
        UIScripts::SetInputFieldKeyboardSupportedForTests(-1);
        // The platform code is a file-level variable that outlives the fixture, so a test that
        // changes it relies on this reset.
        s_Platform = 8;
        InputFieldTest::TearDown();
    }

    // Table tests call this once per row, so each row starts from a newly built field with its own
    // text, flags and listeners. Options such as the character limit or the rich-text flag must
    // therefore be set after this call.
    void Open(std::u16string_view content, int32_t lineType = kLineTypeSingleLine, float width = 100.0f, float height = 24.0f)
    {
        Build(content, width, height, lineType);
        // Focus is set directly instead of through an activation. Without it the field would
        // ignore the queued keys.
        field->m_HasFocus = true;
        // This is the text an escape brings back.
        field->m_TextBeforeEdit = field->m_Text;
        Listen(field->m_OnValueChanged, "Value");
        Listen(field->m_OnSubmit, "Submit");
        Listen(field->m_OnEndEdit, "End");
        // Cleared last, so nothing reported while the field is being set up counts towards a
        // test's expectations.
        s_Events.clear();
    }
    void Listen(VorlaEventScript* event, const char* method)
    {
        // The delegate type is the one-argument generic action closed over System.String, which
        // fits the recorder methods' single text parameter.
        DravikClass* action = dravik_class_inflate(dravik_class_from_type(dravik_type_from_name("VorlaEngine.Events.VorlaAction`1", nullptr)),
                                                   std::array<DravikClass*, 1>{dravik_class_from_type(dravik_type_from_name("System.String", nullptr))});
        DravikClass* recorder = ControlTestClass("InputFieldKeysRecorder");
        // The method is looked up with exactly one parameter, so a name given here must belong to
        // a one-argument method of the recorder.
        AddVorlaEventListener(event, dravik_delegate_new(action, dravik_object_new(recorder), dravik_class_get_method_from_name(recorder, method, 1)));
    }
    // The selection from string anchor to string focus, caret indices from them.
    void Place(int32_t anchor, int32_t focus)
    {
        // The string indices lead and the caret indices are derived through the current layout.
        // The text must therefore be laid out already, which is why this follows Open or a Frame.
        field->m_StringAnchorIndex = anchor;
        field->m_StringFocusIndex = focus;
        field->m_CaretAnchorIndex = InputFieldGetCaretPositionFromStringIndex(field, anchor);
        field->m_CaretFocusIndex = InputFieldGetCaretPositionFromStringIndex(field, focus);
        // A select-all from an earlier step would otherwise still be marked and affect the next
        // key.
        field->m_AllSelected = false;
    }
    void PlaceCarets(int32_t anchor, int32_t focus)
    {
        // The reverse of Place: the caret indices lead. In "<b>a</b>bc" carets 0, 1 and 2 stand
        // before 'a', 'b' and 'c', which gives string indices 3, 8 and 9. The select-all mark is
        // left alone.
        field->m_CaretAnchorIndex = anchor;
        field->m_CaretFocusIndex = focus;
        field->m_StringAnchorIndex = InputFieldGetStringIndexFromCaretPosition(field, anchor);
        field->m_StringFocusIndex = InputFieldGetStringIndexFromCaretPosition(field, focus);
    }
    // Nothing is handled here; the event waits until a Frame drains the queue or a test pops it.
    // Typed characters use key code 0, and special keys such as 276 mostly carry no character.
    static void Queue(int32_t keyCode, int32_t modifiers, char16_t character)
    {
        InputEvent event;
        event.type = kGUIEventKeyDown;
        event.keyCode = uint16_t(keyCode);
        event.modifiers = modifiers;
        event.character = character;
        GetGUIEventManager().QueueEvent(event);
    }
    // One frame: the queued events drained, then the canvas rebuild.
    void Frame()
    {
        // The drain handles all waiting events before any layout runs. Settling afterwards
        // rebuilds the label, so the next call can convert between caret and string indices again.
        InputFieldOnUpdateSelected(field, nullptr);
        Settle();
    }
    void Key(int32_t keyCode, int32_t modifiers = 0, char16_t character = 0)
    {
        Queue(keyCode, modifiers, character);
        Frame();
    }
    void Type(std::u16string_view typed)
    {
        // All characters are queued before a single Frame, so each one is validated and inserted
        // on top of the previous ones without a layout in between.
        for (char16_t c : typed)
            Queue(0, 0, c);
        Frame();
    }
    std::u16string Text() const { return U16(field->m_Text); }
    std::pair<int32_t, int32_t> Strings() const { return {field->m_StringAnchorIndex, field->m_StringFocusIndex}; }
    std::pair<int32_t, int32_t> Carets() const { return {field->m_CaretAnchorIndex, field->m_CaretFocusIndex}; }
    static std::string Joined()
    {
        // Entries are joined by one space, so a test compares both their number and their order in
        // one string; no events gives "".
        std::string all;
        for (const std::string& e : s_Events)
            all += (all.empty() ? "" : " ") + e;
        return all;
    }
};

TEST_F(InputFieldKeys, EscapeSubmitsTheEditedTextThenRestoresItAndEndsWithTheRestoredOne)
{
    Open(u"abc");
    Place(3, 3);
    // All three events are queued before the one Frame, so the drain itself has to stop at the
    // escape.
    Queue(0, 0, u'd');
    Queue(27, 0, 0);
    Queue(0, 0, u'e');   // after the finish: left in the queue
    Frame();
    // The typed 'd' gives the first value. The escape then submits the edited text, puts "abc"
    // back, which counts as another value change, and ends the edit with the restored text.
    EXPECT_EQ(Joined(), "value:abcd submit:abcd value:abc end:abc");
    EXPECT_EQ(Text(), u"abc");
    EXPECT_TRUE(field->m_Cancelled);
    EXPECT_FALSE(field->m_HasFocus);
}

TEST_F(InputFieldKeys, TheKeyTableEditsMovesOrFinishes)
{
    // anchor and focus are string indices before the key, and strings holds the same pair
    // afterwards. A key of 0 means a bare character.
    struct Case
    {
        const char16_t* text;
        int32_t lineType, anchor, focus, key, modifiers;
        char16_t character;
        const char16_t* after;
        std::pair<int32_t, int32_t> strings;
        int32_t result;
        const char* what;
    };
    constexpr int32_t kSingle = kLineTypeSingleLine, kSubmit = kLineTypeMultiLineSubmit, kNewline = kLineTypeMultiLineNewline;
    constexpr int32_t kGo = kEditStateContinue, kEnd = kEditStateFinish;
    // Two rows traced: backspace at 3 in "abc" removes index 2 and leaves the caret there. In
    // "ab\ncd" the end key goes from 1 to 2, where the line feed stands, while control-end goes to
    // 5, the length.
    const Case cases[] = {
        {u"abc", kSingle, 3, 3, 8, 0, 0, u"ab", {2, 2}, kGo, "backspace"},
        {u"abc", kSingle, 0, 0, 127, 0, 0, u"bc", {0, 0}, kGo, "delete"},
        {u"abc", kSingle, 2, 2, 278, 0, 0, u"abc", {0, 0}, kGo, "home"},
        {u"abc", kSingle, 2, 2, 278, kShift, 0, u"abc", {2, 0}, kGo, "shift-home"},
        {u"abc", kSingle, 1, 1, 279, 0, 0, u"abc", {3, 3}, kGo, "end"},
        {u"ab\ncd", kNewline, 1, 1, 279, 0, 0, u"ab\ncd", {2, 2}, kGo, "end of the first line stops before its line feed"},
        {u"ab\ncd", kNewline, 1, 1, 279, kControl, 0, u"ab\ncd", {5, 5}, kGo, "control-end goes to the text's end"},
        {u"ab\ncd", kNewline, 4, 4, 278, 0, 0, u"ab\ncd", {3, 3}, kGo, "home of the second line"},
        {u"abc", kSingle, 1, 1, 97, kControl, u'a', u"abc", {3, 0}, kGo, "control-a selects all"},
        {u"abc", kSingle, 1, 1, 97, kControl | kShift, u'A', u"aAbc", {2, 2}, kGo, "control-shift-a types the letter"},
        {u"abc", kSingle, 1, 1, 120, kControl | kAlt, u'x', u"axbc", {2, 2}, kGo, "control-alt-x types the letter"},
        {u"abc", kSingle, 2, 2, 276, 0, 0, u"abc", {1, 1}, kGo, "left"},
        {u"abc", kSingle, 2, 2, 276, kShift, 0, u"abc", {2, 1}, kGo, "shift-left moves the focus only"},
        {u"ab cd", kSingle, 5, 5, 276, kControl, 0, u"ab cd", {3, 3}, kGo, "control-left to the word's start"},
        {u"abc", kSingle, 1, 1, 275, 0, 0, u"abc", {2, 2}, kGo, "right"},
        {u"ab cd", kSingle, 0, 0, 275, kControl, 0, u"ab cd", {3, 3}, kGo, "control-right to the next word"},
        {u"abc", kSingle, 1, 3, 276, 0, 0, u"abc", {1, 1}, kGo, "left collapses a selection to its start"},
        {u"abc", kSingle, 3, 1, 275, kControl, 0, u"abc", {3, 3}, kGo, "right collapses to its end, control or not"},
        {u"abc", kSingle, 2, 2, 273, 0, 0, u"abc", {0, 0}, kGo, "up in a single line goes to the start"},
        {u"abc", kSingle, 1, 1, 274, 0, 0, u"abc", {3, 3}, kGo, "down in a single line goes to the end"},
        {u"abc", kSingle, 2, 2, 280, 0, 0, u"abc", {0, 0}, kGo, "page up in a single line"},
        {u"abc", kSingle, 1, 1, 281, 0, 0, u"abc", {3, 3}, kGo, "page down in a single line"},
        {u"abc", kSingle, 3, 3, 13, 0, u'\r', u"abc", {3, 3}, kEnd, "return finishes a single line"},
        {u"abc", kSubmit, 3, 3, 271, 0, u'\n', u"abc", {3, 3}, kEnd, "keypad enter finishes a submitting field"},
        {u"abc", kNewline, 3, 3, 13, 0, u'\r', u"abc\n", {4, 4}, kGo, "return in a new-line field types a line feed"},
        {u"abc", kSingle, 1, 1, 27, 0, 0, u"abc", {1, 1}, kEnd, "escape"},
        {u"abc", kSingle, 3, 3, 9, 0, u'\t', u"abc", {3, 3}, kGo, "a tab is dropped in a single line"},
        {u"abc", kNewline, 3, 3, 9, 0, u'\t', u"abc\t", {4, 4}, kGo, "and typed in a multi-line field"},
        {u"abc", kSingle, 3, 3, 0, 0, u'\n', u"abc", {3, 3}, kGo, "a line feed is dropped in a single line"},
        {u"abc", kSingle, 3, 3, 0, 0, u'\x03', u"abc\n", {4, 4}, kGo, "end-of-text becomes a line feed, in a single line too"},
        {u"abc", kSubmit, 3, 3, 0, 0, u'\x03', u"abc\n", {4, 4}, kGo, "and in a multi-line field"},
        {u"abc", kSubmit, 3, 3, 0, 0, u'\r', u"abc\n", {4, 4}, kGo, "a carriage return typed into a multi-line field"},
        {u"abc", kSingle, 3, 3, 0, 0, u'\u00E9', u"abc", {3, 3}, kGo, "a character the font lacks is refused"},
        {u"abc", kSingle, 0, 3, 0, 0, u'z', u"z", {1, 1}, kGo, "typing replaces the selection"},
        {u"abcd", kSingle, 1, 3, 8, 0, 0, u"ad", {1, 1}, kGo, "backspace removes a selection"},
        {u"abcd", kSingle, 3, 1, 127, 0, 0, u"ad", {1, 1}, kGo, "delete removes a selection made leftwards"},
    };
    for (const Case& c : cases)
    {
        Open(c.text, c.lineType);
        Place(c.anchor, c.focus);
        Queue(c.key, c.modifiers, c.character);
        // The event is popped by hand and passed straight to the key handler, because a Frame
        // would hide the returned edit state and also carry out the finish.
        ASSERT_TRUE(GUIEventPop(field->m_KeyEvent));
        EXPECT_EQ(InputFieldKeyPressed(field, field->m_KeyEvent), c.result) << c.what;
        EXPECT_EQ(Text(), c.after) << c.what;
        // Select-all leaves the anchor at the end and the focus at 0, hence {3, 0}. A removed
        // selection leaves both at its lower end, whichever way it was made: 3 to 1 and 1 to 3
        // both give {1, 1}.
        EXPECT_EQ(Strings(), c.strings) << c.what;
        EXPECT_EQ(field->m_Cancelled, c.key == 27) << c.what;
        // A backspace that removes a selection does not count: the row from 1 to 3 expects false,
        // the one at 3 expects true.
        EXPECT_EQ(field->m_BackspaceLast, c.key == 8 && c.anchor == c.focus) << c.what << ": the view re-centres after a backspace";
    }
}

TEST_F(InputFieldKeys, ReturnOnTheLoopSubmitsOnceAndTheSelectAllCommandSelectsEverything)
{
    Open(u"hello");
    Place(2, 2);
    // A command event carries a name instead of a key code, and the drain has to recognise it
    // among the key events.
    InputEvent command;
    command.type = kGUIEventExecuteCommand;
    command.SetCommandName(kInputFieldSelectAllCommand);
    GetGUIEventManager().QueueEvent(command);
    Frame();
    EXPECT_EQ(Strings(), std::make_pair(5, 0));
    EXPECT_TRUE(field->m_AllSelected);

    Type(u"x");
    // The typed letter has the selection from 5 to 0 to replace, so nothing of "hello" is left.
    EXPECT_EQ(Text(), u"x") << "the whole text replaced";
    EXPECT_FALSE(field->m_AllSelected);
    EXPECT_EQ(U16(text->m_text).substr(0, 2), (std::u16string{u'x', kInputFieldEndOfTextMarker})) << "the label refreshed after the loop";
    // Typing has just reported a value; clearing it leaves the return key's own events for the
    // check below.
    s_Events.clear();
    // Delivered as the event system does, through the update-selected handler.
    Queue(13, 0, u'\r');
    UIScripts::BaseEventDataScript* data = UIScripts::NewBaseEventData(nullptr);
    EXPECT_TRUE(UIScripts::ExecuteEvent(GetGameObject(reinterpret_cast<ComponentScript*>(field)), data, UIScripts::kEventUpdateSelected));
    // The handler marks the event data as used once it has consumed an event.
    EXPECT_TRUE(UIScripts::EventDataUsed(&data->base));
    // No value entry appears, because return in a single-line field leaves the text unchanged.
    EXPECT_EQ(Joined(), "submit:x end:x");
    EXPECT_FALSE(field->m_HasFocus);
    // The finish has dropped the focus, so the next frame must leave this key without effect.
    Key(0, 0, u'y');
    EXPECT_EQ(Text(), u"x") << "an unfocused field takes no keys";
}

TEST_F(InputFieldKeys, TypingGoesThroughValidationAndStopsAtTheCharacterLimit)
{
    Open(u"");
    field->m_CharacterValidation = kValidateDecimal;
    // The 'a' is refused as no part of a number and the second '.' because one is already there,
    // which leaves 4, 8, '.', 5 and 1.
    Type(u"4a8.5.1");
    EXPECT_EQ(Text(), u"48.51");

    Open(u"");
    field->m_CharacterLimit = 3;
    Type(u"abcdef");
    EXPECT_EQ(Text(), u"abc") << "past the limit nothing more is appended";
    EXPECT_EQ(Joined(), "value:a value:ab value:abc");
    // The selected 'b' goes first, which brings the length from 3 down to 2, so there is room for
    // the 'x'.
    Place(1, 2);
    Type(u"x");
    EXPECT_EQ(Text(), u"axc") << "a selection at the limit is replaced";

    // The setter does not cut: over the limit the selection goes and nothing comes.
    SetText(u"abcdef");
    // The text is now six long against a limit of 3. Removing 'b' leaves five characters, still
    // over the limit, so the 'y' has no room.
    Place(1, 2);
    s_Events.clear();
    Type(u"y");
    EXPECT_EQ(Text(), u"acdef");
    EXPECT_EQ(Joined(), "") << "and no value change is sent";
}

TEST_F(InputFieldKeys, BackspaceAndDeleteWorkOnStringsOrSkipWholeTagsWithoutRichTextEditing)
{
    struct Case
    {
        const char16_t* text;
        bool richEditing;
        int32_t at;   // a string index with rich-text editing, else a caret index
        int32_t key;
        const char16_t* after;
        std::pair<int32_t, int32_t> strings;
        const char* events;
        const char* what;
    };
    // In "<b>a</b>" caret 1 is the end marker. Backspace there removes the character before it,
    // 'a' at string index 3, and the strings settle at 3. With rich-text editing, backspace at
    // string index 8 removes the raw '>' at 7 instead.
    const Case cases[] = {
        {u"<b>a</b>", true, 8, 8, u"<b>a</b", {7, 7}, "value:<b>a</b", "backspace removes the tag's last character"},
        {u"<b>a</b>", false, 1, 8, u"<b></b>", {3, 3}, "value:<b></b>", "the letter goes, the empty pair stays"},
        {u"<b>a</b>b", false, 0, 127, u"<b></b>b", {3, 3}, "value:<b></b>b", "delete removes the tagged letter"},
        {u"<b>a</b>b", true, 0, 127, u"b>a</b>b", {0, 0}, "value:b>a</b>b", "delete removes the '<'"},
        {u"ab", true, 0, 8, u"ab", {0, 0}, "", "backspace at the start"},
        {u"ab", false, 0, 8, u"ab", {0, 0}, "value:ab", "in caret mode it still reports a change"},
        {u"ab", true, 2, 127, u"ab", {2, 2}, "", "delete at the end"},
        {u"ab", false, 2, 127, u"ab", {2, 2}, "", "delete on the end marker"},
    };
    for (const Case& c : cases)
    {
        Open(c.text);
        // The flag must be set after Open, which builds a new field, and before the key, whose
        // handling depends on it.
        field->m_isRichTextEditingAllowed = c.richEditing;
        if (c.richEditing)
            Place(c.at, c.at);
        else
            PlaceCarets(c.at, c.at);
        // The key goes through a whole Frame, so the events column covers what the listeners
        // receive, including the change reported for an untouched text.
        Key(c.key);
        EXPECT_EQ(Text(), c.after) << c.what;
        EXPECT_EQ(Strings(), c.strings) << c.what;
        EXPECT_EQ(Joined(), c.events) << c.what;
    }
}

TEST_F(InputFieldKeys, WithoutRichTextEditingTheArrowsStepOverTagsAndASelectionCutsAtCharacterEdges)
{
    Open(u"<b>a</b>bc");
    field->m_isRichTextEditingAllowed = false;
    PlaceCarets(0, 0);
    // Caret 0 lies before 'a' at string index 3. One step right is caret 1, before 'b' at 8, so
    // the closing tag is crossed in a single move.
    Key(275);
    EXPECT_EQ(Strings(), std::make_pair(8, 8)) << "from before the letter to before 'b'";
    EXPECT_EQ(Carets(), std::make_pair(1, 1));
    Key(276);
    EXPECT_EQ(Strings(), std::make_pair(3, 3));

    PlaceCarets(2, 0);   // 'a' and 'b', anchor right of the focus
    // The carets 2 and 0 stand for string indices 9 and 3. Everything from 3 up to 9 goes, so the
    // closing tag disappears along with the letters.
    Key(127);
    EXPECT_EQ(Text(), u"<b>c") << "the raw text between the two characters' string indices";
    EXPECT_EQ(Strings(), std::make_pair(3, 3));

    // The deletion above changed the text, so the comparison with rich-text editing needs a fresh
    // field.
    Open(u"<b>a</b>bc");
    field->m_isRichTextEditingAllowed = true;
    Place(0, 0);
    Key(275);
    EXPECT_EQ(Strings(), std::make_pair(1, 1)) << "rich-text editing steps into the tag";
}

TEST_F(InputFieldKeys, CopyCutAndPasteGoThroughTheCopyBuffer)
{
    Open(u"hello world");
    Place(0, 5);
    Key(99, kControl);
    EXPECT_EQ(GetCopyBuffer(), "hello");
    EXPECT_EQ(Text(), u"hello world");

    // The selection is made leftwards, from 11 back to 5; the copy still has to come out in text
    // order.
    Place(11, 5);
    Key(120, kControl);
    EXPECT_EQ(GetCopyBuffer(), " world");
    EXPECT_EQ(Text(), u"hello");
    EXPECT_EQ(Joined(), "value:hello");

    // Six characters are offered and the \x01 is dropped, so five go in and the caret ends at 5.
    SetCopyBuffer("<i>\x01\r!");
    Place(0, 0);
    Key(118, kControl);
    EXPECT_EQ(Text(), u"<i>\r!hello") << "control characters but carriage return dropped, markup kept";
    EXPECT_EQ(Strings(), std::make_pair(5, 5));

    field->m_InputType = kInputTypePassword;
    Place(0, 3);
    // The buffer is filled first so that the check can tell "overwritten with nothing" from "left
    // alone".
    SetCopyBuffer("kept");
    Key(99, kControl);
    EXPECT_EQ(GetCopyBuffer(), "") << "a password copies nothing";

    field->m_InputType = kInputTypeStandard;
    field->m_ReadOnly = true;
    // The first three characters are the pasted tag, so the cut still has to put "<i>" into the
    // buffer.
    Place(0, 3);
    s_Events.clear();
    Key(120, kControl);
    EXPECT_EQ(GetCopyBuffer(), "<i>");
    EXPECT_EQ(Text(), u"<i>\r!hello") << "a read-only cut removes nothing";
    EXPECT_EQ(Joined(), "value:<i>\r!hello") << "but still reports a change";
    // The selection from 0 to 3 is still there, so the paste and the backspace both try to replace
    // or remove it. The keys after Place(5, 5) try the same with a bare caret.
    Key(118, kControl);
    Key(8);
    EXPECT_EQ(Text(), u"<i>\r!hello");
    Place(5, 5);
    Key(8);
    Key(127);
    // This bypasses the key handler, so the insertion itself has to respect the read-only flag.
    InputFieldInsert(field, u'z');
    EXPECT_EQ(Text(), u"<i>\r!hello") << "nor does any other edit";
}

TEST_F(InputFieldKeys, ShiftExtendsTheSelectionFromTheAnchor)
{
    Open(u"hello world");
    Place(1, 1);
    // The anchor stays at 1 throughout. The focus goes 2, 3, then 6 at the start of "world", 11 at
    // the end and finally 0, where the selection runs from 0 to 1.
    Key(275, kShift);
    Key(275, kShift);
    EXPECT_EQ(Strings(), std::make_pair(1, 3));
    EXPECT_EQ(Carets(), std::make_pair(1, 3));
    EXPECT_EQ(U16(InputFieldGetSelectedString(field)), u"el");
    Key(275, kShift | kControl);
    EXPECT_EQ(Strings(), std::make_pair(1, 6)) << "to the next word";
    Key(279, kShift);
    EXPECT_EQ(U16(InputFieldGetSelectedString(field)), u"ello world");
    Key(278, kShift);
    EXPECT_EQ(Strings(), std::make_pair(1, 0)) << "the focus passes the anchor";
    EXPECT_EQ(U16(InputFieldGetSelectedString(field)), u"h");
    // Without shift the left key collapses the selection to its lower end, 0, instead of moving
    // one step from the focus.
    Key(276);
    EXPECT_EQ(Strings(), std::make_pair(0, 0));
}

TEST_F(InputFieldKeys, WordStartsAroundTheFocus)
{
    struct Case
    {
        const char16_t* text;
        int32_t focus, previous, next;
    };
    // A separator directly before the focus is skipped: in "a.b,c" the focus 4 follows the ',' at
    // 3, so the previous word starts at 2, after the '.'. Where no further separator is found, the
    // answer is 0 backwards and the text's length forwards.
    const Case cases[] = {
        {u"ab cd", 1, 0, 3},  {u"ab cd", 0, 0, 3},    {u"ab cd", 4, 3, 5},   {u"ab cd", 5, 3, 5},
        {u"a.b,c", 4, 2, 5},  {u"one\ttwo", 7, 4, 7}, {u"x", 1, 0, 1},      {u"", 0, 0, 0},
        {u"ab cd", 2, 0, 5},  // on the separator: the search starts after it
    };
    for (const Case& c : cases)
    {
        Open(c.text);
        Place(c.focus, c.focus);
        EXPECT_EQ(InputFieldFindtPrevWordBegin(field), c.previous) << c.focus;
        EXPECT_EQ(InputFieldFindtNextWordBegin(field), c.next) << c.focus;
    }
}

// Three lines of 10-unit characters: a0 b1 c2 \n3 / d4 e5 f6 \n7 / g8 h9,
// then the end marker at 10.
TEST_F(InputFieldKeys, UpAndDownKeepTheColumnAndStopAtTheFirstAndLastLine)
{
    Open(u"abc\ndef\ngh", kLineTypeMultiLineNewline);
    // The record numbers in the table hold for exactly this layout, so the test stops if the text
    // wraps differently.
    ASSERT_EQ(Info().lineCount, 3);
    struct Case
    {
        int32_t from, key, modifiers;
        std::pair<int32_t, int32_t> carets;
        const char* what;
    };
    // Record 6 is 'f' in the third column. "gh" has two letters, so its place after the last
    // letter is the end marker 10. From 10 the way back leads up to 6.
    const Case cases[] = {
        {1, 273, 0, {0, 0}, "up on the first line goes to 0"},
        {9, 274, 0, {10, 10}, "down on the last line goes to the end marker"},
        {5, 273, 0, {1, 1}, "up keeps the column"},
        {1, 274, 0, {5, 5}, "down keeps the column"},
        {6, 274, 0, {10, 10}, "a column past the shorter line's end lands after its last letter"},
        {10, 273, 0, {6, 6}, "up from the end marker"},
        {5, 273, kShift, {5, 1}, "shift-up moves the focus"},
    };
    for (const Case& c : cases)
    {
        // These moves do not change the text, so one field serves all rows once the carets are put
        // back.
        PlaceCarets(c.from, c.from);
        Key(c.key, c.modifiers);
        EXPECT_EQ(Carets(), c.carets) << c.what;
        // A vertical move is worked out on caret indices; the string focus has to follow, or the
        // next edit would act elsewhere.
        EXPECT_EQ(field->m_StringFocusIndex, InputFieldGetStringIndexFromCaretPosition(field, c.carets.second)) << c.what;
    }
    // The last argument chooses what happens when there is no further line: true goes to the first
    // or last place, false returns the position given.
    EXPECT_EQ(InputFieldLineUpCharacterPosition(field, 1, false), 1) << "without going to the first character";
    EXPECT_EQ(InputFieldLineDownCharacterPosition(field, 9, false), 9);
    // 42 lies beyond the last record and is answered with the end marker.
    EXPECT_EQ(InputFieldLineDownCharacterPosition(field, 42, true), 10);

    // Up starts from the lower end, 1, which is on the first line and so goes to 0. Starting from
    // 8 it would have reached 4.
    PlaceCarets(8, 1);   // a selection collapses toward the move
    Key(273);
    EXPECT_EQ(Carets(), std::make_pair(0, 0));
}

// Records a0 \n1 / b2 c3 d4 \n5 / \n6 / e7, then the end marker at 8: a
// column past the target line's end lands after its last letter, and an
// empty line's only place is its start.
TEST_F(InputFieldKeys, LineSearchesLandAfterAShorterLineAndOnAnEmptyOne)
{
    Open(u"a\nbcd\n\ne", kLineTypeMultiLineNewline);
    ASSERT_EQ(Info().lineCount, 4);
    struct Case
    {
        int32_t from;
        bool up;
        int32_t to;
        const char* what;
    };
    // Record 4 is 'd' in the third column. The line above holds a single letter, so the search
    // stops at 1, after 'a', and does not run on past the line feed.
    const Case cases[] = {
        {4, true, 1, "up from the far column: after 'a', before its line feed"},
        {5, true, 1, "up from the line feed"},
        {4, false, 6, "down onto the empty line"},
        {7, true, 6, "up onto the empty line"},
        {6, false, 7, "down from the empty line"},
        {0, false, 2, "down keeps the first column"},
    };
    // The searches are called directly and return a position, so neither the carets nor the
    // selection change between rows.
    for (const Case& c : cases)
        EXPECT_EQ(c.up ? InputFieldLineUpCharacterPosition(field, c.from, true) : InputFieldLineDownCharacterPosition(field, c.from, true), c.to)
            << c.what;
}

// Several keys in one frame: each move starts where the previous one left
// the carets, before any layout re-derives them.
TEST_F(InputFieldKeys, KeysOfOneFrameStartWhereThePreviousLeftTheCarets)
{
    struct Case
    {
        const char16_t* text;
        int32_t anchor, focus;
        std::pair<int32_t, int32_t> first, second;   // key code, modifiers
        std::pair<int32_t, int32_t> carets;
        const char* what;
    };
    // In "abc\ndef" the left key collapses 1 to 3 down to 1, and down from the second column then
    // gives 5. In "ab\ncd" the shifted pair moves the focus from 0 to 1 to 4 while the anchor
    // stays at 0.
    const Case cases[] = {
        {u"abc\ndef", 1, 3, {276, 0}, {274, 0}, {5, 5}, "left collapses, then down from its start"},
        {u"ab\ncd", 0, 0, {275, kShift}, {274, kShift}, {0, 4}, "shift-right, then shift-down from the new focus"},
        {u"ab\ncd", 0, 0, {275, 0}, {274, 0}, {4, 4}, "right, then down"},
    };
    for (const Case& c : cases)
    {
        Open(c.text, kLineTypeMultiLineNewline);
        Place(c.anchor, c.focus);
        // Both keys are queued before the one Frame, so no layout falls between them that could
        // correct the carets.
        Queue(c.first.first, c.first.second, 0);
        Queue(c.second.first, c.second.second, 0);
        Frame();
        EXPECT_EQ(Carets(), c.carets) << c.what;
    }
}

// Ten lines "l0" .. "l9" (three records each with the line feed) in a
// viewport two lines high: a page is the lines whose baseline lies within
// the viewport's height of the start line.
TEST_F(InputFieldKeys, PageMovesJumpByTheViewportAndScrollTheTextToItsEdges)
{
    std::u16string lines;
    // The line feed goes before each line except the first, so the text does not end in an empty
    // eleventh line.
    for (char16_t d = u'0'; d <= u'9'; ++d)
        lines += std::u16string(d == u'0' ? u"" : u"\n") + u"l" + d;
    Open(lines, kLineTypeMultiLineNewline, 100.0f, 24.0f);
    field->m_HideMobileInput = false;   // no caret drawn, so no caret-follow moves the text as well
    ASSERT_EQ(Info().lineCount, 10);
    // Twenty letters and digits, nine line feeds and the end marker make 30, so the marker is
    // record 29.
    ASSERT_EQ(Info().characterCount, 30);
    RectTransformScript* textRect = TextRectTransform(text);
    const RectScript viewport = UIScripts::RectTransformRect(field->m_TextViewport);
    // Each edge is the label's position plus the centre of its bounds, minus or plus half their
    // height. The lambdas read the values afresh because every page move changes the position.
    auto textBottom = [&] { return TextPosition().y + TextGetTextBounds(text).m_Center.y - TextGetTextBounds(text).m_Extents.y; };
    auto textTop = [&] { return TextPosition().y + TextGetTextBounds(text).m_Center.y + TextGetTextBounds(text).m_Extents.y; };
    ASSERT_NE(textRect, nullptr);

    PlaceCarets(0, 0);
    // Each page advances three lines of three records: 0, 9, 18, 27. Record 27 starts the last
    // line, so the next page goes to the end marker, and one more stays there.
    const int32_t expectedCarets[] = {9, 18, 27, 29, 29};
    std::vector<float> ys;
    for (int32_t expected : expectedCarets)
    {
        Key(281);
        EXPECT_EQ(Carets(), std::make_pair(expected, expected));
        ys.push_back(TextPosition().y);
    }
    EXPECT_FLOAT_EQ(ys[0], 24.0f) << "far from the end a page is the viewport's height";
    EXPECT_FLOAT_EQ(ys[1], 48.0f);
    EXPECT_FLOAT_EQ(textBottom(), viewport.m_YMin) << "the last page puts the text's bottom on the viewport's";
    EXPECT_FLOAT_EQ(ys[4], ys[3]) << "then it stays";

    Key(280);
    EXPECT_EQ(Carets(), std::make_pair(20, 20)) << "a page up from the end marker: the end of line 6";
    EXPECT_FLOAT_EQ(textTop(), viewport.m_YMin + viewport.m_Height) << "the text's top meets the viewport's";

    Key(280, kShift);
    EXPECT_EQ(Carets(), std::make_pair(20, 11)) << "shift moves the focus a page, to the end of line 3";
    // The flag is cleared first because an earlier page move may have set it already.
    field->m_ScrollbarRefreshPending = false;
    InputFieldMovePageUp(field, false);
    EXPECT_TRUE(field->m_ScrollbarRefreshPending) << "the scrollbar follows the scrolled text";

    Open(u"abc", kLineTypeSingleLine, 100.0f, 24.0f);
    field->m_HideMobileInput = false;
    const float y = TextPosition().y;
    for (bool down : {true, false})
    {
        // Cleared on every pass, so each direction is checked by itself.
        field->m_ScrollbarRefreshPending = false;
        if (down)
            InputFieldMovePageDown(field, false);
        else
            InputFieldMovePageUp(field, false);
        EXPECT_FLOAT_EQ(TextPosition().y, y) << down << ": a single line never scrolls by pages";
        EXPECT_FALSE(field->m_ScrollbarRefreshPending) << down;
    }
}

TEST_F(InputFieldKeys, WithATouchKeyboardTypingAndPastingDoNothingButTheOtherKeysWork)
{
    Open(u"abc");
    UIScripts::SetInputFieldKeyboardSupportedForTests(1);
    Place(3, 3);
    // The insertion is what the touch keyboard switches off; the deletion, copy and arrow keys
    // below still act on the field.
    Type(u"xy");
    SetCopyBuffer("pasted");
    Key(118, kControl);
    EXPECT_EQ(Text(), u"abc");
    Key(8);
    EXPECT_EQ(Text(), u"ab");
    Place(0, 2);
    Key(99, kControl);
    EXPECT_EQ(GetCopyBuffer(), "ab");
    Key(276);
    EXPECT_EQ(Strings(), std::make_pair(0, 0));
}

TEST_F(InputFieldKeys, AValidateInputCallbackReplacesTheBuiltInRules)
{
    Open(u"");
    // The built-in rule would accept the '1' alone. Getting "AB" shows that the callback decides
    // by itself: it refuses the digit and supplies the upper-cased letters.
    field->m_CharacterValidation = kValidateDigit;
    DravikClass* recorder = ControlTestClass("InputFieldKeysRecorder");
    field->m_OnValidateInput = dravik_delegate_new(RichTextClass("SCV_InputField/OnValidateInput"), dravik_object_new(recorder),
                                                   dravik_class_get_method_from_name(recorder, "Upper", 3));
    Type(u"a1b");
    EXPECT_EQ(Text(), u"AB");
}

TEST_F(InputFieldKeys, ACustomValidatorTypingInPlaceWritesEachCharacterOnceAndReportsIt)
{
    Open(u"");
    // The validator is created as an instance of the test class, whose Validate is UpperInserting.
    InputFieldSetInputValidator(field, reinterpret_cast<InputValidatorScript*>(CreateScriptableObjectInstance(
                                           dravik_class_get_type_object(ControlTestClass("InputFieldKeysUpperValidator")))));
    InputFieldSetCharacterValidation(field, kValidateCustomValidator);
    s_Events.clear();
    // For 'a' the validator writes 'A' at 0 and moves the position to 1, for 'b' it writes 'B' at
    // 1. The '1' is refused in between and changes nothing.
    Type(u"a1b");
    EXPECT_EQ(Text(), u"AB");
    EXPECT_EQ(Strings(), std::make_pair(2, 2));
    EXPECT_EQ(Joined(), "value:A value:AB") << "a refused character reports nothing";
}

// The command key on platform codes 0 and 1, control on every other.
TEST_F(InputFieldKeys, TheShortcutModifierFollowsThePlatform)
{
    struct Case
    {
        int32_t platform, modifiers;
        bool selectsAll;
    };
    // The modifiers must match exactly: command with shift on platform 0 types the letter. A row
    // without select-all inserts 'a' at 1, which gives "aabc" with the caret at 2.
    const Case cases[] = {
        {0, kCommand, true}, {1, kCommand, true},  {0, kControl, false}, {1, kControl, false},
        {8, kControl, true}, {8, kCommand, false}, {2, kControl, true},  {0, kCommand | kShift, false},
    };
    for (const Case& c : cases)
    {
        // The platform has to be in place before the key is handled, since it decides which
        // modifier counts as the shortcut.
        s_Platform = c.platform;
        Open(u"abc");
        Place(1, 1);
        Key(97, c.modifiers, u'a');
        EXPECT_EQ(Text(), c.selectsAll ? u"abc" : u"aabc") << c.platform << " " << c.modifiers;
        EXPECT_EQ(Strings(), c.selectsAll ? std::make_pair(3, 0) : std::make_pair(2, 2)) << c.platform << " " << c.modifiers;
    }
    s_Platform = 0;
    Open(u"ab cd");
    Place(5, 5);
    Key(276, kCommand);
    EXPECT_EQ(Strings(), std::make_pair(3, 3)) << "command-left goes by word there";
    // The shift keeps the anchor at 3, where the word move left it, while the focus goes to 5.
    Key(279, kCommand | kShift);
    EXPECT_EQ(Strings(), std::make_pair(3, 5)) << "and command-end to the text's end";
}

// Tab and line feed always; the delete character never; anything else when
// the font or one of its fallbacks has it.
TEST_F(InputFieldKeys, TheCharacterFilterAsksTheFontAndItsFallbacks)
{
    Open(u"");
    auto fallback = std::make_unique<SCV_FontAsset>();
    FaceInfo face;
    face.pointSize = 10;
    face.scale = 1;
    fallback->AddFaceInfo(face);
    dynamic_array<SCV_Glyph> glyphs(kMemTempAlloc);
    // The fallback gets a glyph for the delete character on purpose, so its refusal cannot be put
    // down to a missing glyph.
    for (int32_t code : {0x00E9, 127})
    {
        SCV_Glyph g;
        g.id = code;
        g.xAdvance = 10;
        g.scale = 1;
        glyphs.push_back(g);
    }
    fallback->AddGlyphInfo(glyphs.data(), glyphs.size());
    fallback->ReadFontDefinition();

    struct Case
    {
        char16_t c;
        bool plain, withFallback;
    };
    // The accented 'é' is accepted once the fallback is attached. The 'ü' is in neither font and
    // stays refused.
    const Case cases[] = {
        {u'a', true, true}, {u'\t', true, true}, {u'\n', true, true}, {u'\u00E9', false, true}, {u'\u00FC', false, false}, {127, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InputFieldIsValidChar(field, c.c), c.plain) << int(c.c);
    InputTestFont().fallbackFontAssets.push_back(fallback.get());
    for (const Case& c : cases)
        EXPECT_EQ(InputFieldIsValidChar(field, c.c), c.withFallback) << int(c.c) << " with the fallback";
    // The list holds a raw pointer, so the entry must go before the unique_ptr destroys the asset
    // at the end of the test. A fatal assertion added between the push and this line would return
    // without removing it.
    InputTestFont().fallbackFontAssets.pop_back();
}

TEST_F(InputFieldKeys, AnEmptyCharacterWhileComposingShowsTheComposition)
{
    LoadedInputManager input;
    Open(u"ab");
    Place(2, 2);
    input.Get().SetCompositionString("xy");
    // The event has neither a key code nor a character, and nothing may be inserted for it.
    Queue(0, 0, 0);
    ASSERT_TRUE(GUIEventPop(field->m_KeyEvent));
    EXPECT_EQ(InputFieldKeyPressed(field, field->m_KeyEvent), kEditStateContinue);
    EXPECT_EQ(U16(text->m_text).substr(0, 4), u"abxy") << "the label shows the composition at once";
    // The composition is shown in the label and does not enter the field's own text.
    EXPECT_EQ(Text(), u"ab");
    input.Get().SetCompositionString("");
}

// Carets set by code, before the next layout: without rich-text editing the
// deletions take their string indices from the carets.
TEST_F(InputFieldKeys, WithoutRichTextEditingDeletionsFollowCaretsSetByCode)
{
    Open(u"<b>a</b>bc");
    field->m_isRichTextEditingAllowed = false;
    // The string indices span the whole text of ten characters. The setters below then move the
    // carets to 2 and 0, so a deletion that trusted the old string indices would empty the field.
    Place(0, 10);
    InputFieldSetSelectionAnchorPosition(field, 2);
    InputFieldSetSelectionFocusPosition(field, 0);
    Key(127);
    EXPECT_EQ(Text(), u"<b>c") << "the selection between the carets' characters";

    Open(u"<b>a</b>b");
    field->m_isRichTextEditingAllowed = false;
    Place(0, 0);
    // Caret 1 stands before the second letter, at string index 8, although the string indices were
    // placed at 0.
    InputFieldSetCaretPosition(field, 1);
    Key(127);
    EXPECT_EQ(Text(), u"<b>a</b>") << "the character at the caret";
}

TEST_F(InputFieldKeys, TypingWhileComposingGoesInAtTheRawAnchor)
{
    LoadedInputManager input;
    Open(u"abcd");
    Place(1, 1);
    input.Get().SetCompositionString("xy");
    // The raw anchor is 1. Counting the two composed characters as well would put the 'z' at 3 and
    // give "abczd".
    Type(u"z");
    EXPECT_EQ(Text(), u"azbcd");
    input.Get().SetCompositionString("");
}

TEST_F(InputFieldKeys, TextStartAndEndGoByStringOrByCharacterRecord)
{
    struct Case
    {
        bool richEditing, end, shift;
        std::pair<int32_t, int32_t> strings;
        const char* what;
    };
    // In "<b>ab</b>c" 'a' is at 3, 'b' at 4 and 'c' at 9, and the length is 10. The start is 0 by
    // raw string but 3 by character record.
    const Case cases[] = {
        {true, true, false, {10, 10}, "the raw end, past the closing tag"},
        {true, false, true, {4, 0}, "shift keeps the anchor"},
        {false, true, false, {10, 10}, "the end marker's index"},
        {false, false, false, {3, 3}, "the first character's index, after the opening tag"},
        {false, true, true, {4, 10}, "shift keeps the anchor"},
    };
    for (const Case& c : cases)
    {
        Open(u"<b>ab</b>c");
        field->m_isRichTextEditingAllowed = c.richEditing;
        Place(4, 4);
        if (c.end)
            InputFieldMoveTextEnd(field, c.shift);
        else
            InputFieldMoveTextStart(field, c.shift);
        EXPECT_EQ(Strings(), c.strings) << c.what;
    }
}

// The input method's composition counts into every internal index, which
// then lies past the raw text: editing stays inside the text.
TEST_F(InputFieldKeys, WhileComposingTheEditsStayInsideTheText)
{
    LoadedInputManager input;
    Open(u"ab");
    Place(2, 2);
    input.Get().SetCompositionString("xyz");
    // The raw index 2 plus the three composed characters gives 5, past the end of a two-character
    // text; the keys below all start from such an index.
    ASSERT_EQ(InputFieldStringPositionInternal(field), 5);
    Key(8);
    Key(127);
    EXPECT_EQ(Text(), u"ab");
    // These word moves would search from beyond the text, so what matters afterwards is that
    // reading the selection stays within the two characters.
    Key(276, kControl);
    Key(275, kControl | kShift);
    EXPECT_LE(U16(InputFieldGetSelectedString(field)).size(), 2u) << "a selection read inside the text";
    Key(279);
    Type(u"c");
    EXPECT_EQ(Text(), u"abc") << "typed at the raw anchor";
    // The text is three characters long after the insertion, so both raw indices have to lie
    // between 0 and 3.
    for (int32_t index : {field->m_StringAnchorIndex, field->m_StringFocusIndex})
    {
        EXPECT_GE(index, 0);
        EXPECT_LE(index, 3);
    }
    input.Get().SetCompositionString("");
}
} // namespace
