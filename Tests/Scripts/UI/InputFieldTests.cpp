// The input field's model: content presets, the text property's filtering,
// validation and limit, the built-in character rules and typing in place.
#include "Scripts/UI/InputField.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/UI/UITestSupport.h"
#include "Tests/Scripts/UI/WidgetTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <array>
#include <string>

using namespace UITests;
using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
struct FieldListener
{
    DravikObject header;
    int32_t examined;
};

void ListenerText(FieldListener*, DravikString* text)
{
    Events().push_back("value:" + (text == nullptr ? std::string("null") : dravik_string_to_utf8(text)));
}

// A validator that counts what it is asked and keeps every character.
char16_t ListenerValidate(FieldListener* self, DravikString*, int32_t, char16_t ch)
{
    ++self->examined;
    return ch;
}

const DravikFieldDefinition kListenerFields[] = {
    {"examined", "System.Int32", offsetof(FieldListener, examined)},
};
const DravikMethodDefinition kListenerMethods[] = {
    {"Text", "System.Void", "System.String", kDravikMethodPublic, DravikInstanceThunkFor<&ListenerText>},
    {"Validate", "System.Char", "System.String,System.Int32,System.Char", kDravikMethodPublic, DravikInstanceThunkFor<&ListenerValidate>},
};
const DravikClassDefinition kClasses[] = {
    {"UITests", "FieldListener", nullptr, kDravikClassPublic, sizeof(FieldListener), kListenerFields, kListenerMethods},
};

DravikClass* ListenerClass()
{
    static const bool added = (EnsureUIClasses(), dravik_image_add_classes(dravik_image_register("ScriptingTests.dll"), kClasses));
    (void)added;
    return TestClass("FieldListener");
}

DravikString* S(const char16_t* s)
{
    return dravik_string_new_utf16(s, std::char_traits<char16_t>::length(s));
}

struct InputFieldTest : WidgetTest
{
    InputFieldScript* field = nullptr;
    TextScript* label = nullptr;
    FieldListener* listener = nullptr;

    void SetUp() override
    {
        WidgetTest::SetUp();
        SetInputFieldKeyboardSupportedForTests(0);
        field = reinterpret_cast<InputFieldScript*>(NewWidget("InputField", "field"));
        GameObject& textObject = NewUIObject("label", &ObjectOf(field));
        label = reinterpret_cast<TextScript*>(AddScript(textObject, UIClass("Text")));
        InputFieldSetTextComponent(field, label);
        listener = reinterpret_cast<FieldListener*>(dravik_object_new(ListenerClass()));
        DravikClass* action = dravik_class_inflate(dravik_class_from_type(dravik_type_from_name("VorlaEngine.Events.VorlaAction`1", nullptr)),
                                                   std::array<DravikClass*, 1>{dravik_class_from_type(dravik_type_from_name("System.String", nullptr))});
        AddVorlaEventListener(field->m_OnValueChanged,
                              dravik_delegate_new(action, &listener->header, dravik_class_get_method_from_name(ListenerClass(), "Text", 1)));
        Events().clear();
    }
    void TearDown() override
    {
        SetInputFieldKeyboardSupportedForTests(-1);
        WidgetTest::TearDown();
    }
    void UseCountingValidator()
    {
        field->m_OnValidateInput = dravik_delegate_new(UIClass("InputField/OnValidateInput"), &listener->header,
                                                       dravik_class_get_method_from_name(ListenerClass(), "Validate", 3));
    }
    std::string Text() { return InputFieldTextUtf8(field); }
    // Characters typed one by one at the caret.
    void Type(const char16_t* typed) { InputFieldAppendString(field, S(typed)); }
    int32_t Overflow() { return label->m_FontData->m_HorizontalOverflow; }
};

TEST_F(InputFieldTest, EachPresetSetsItsRowAndLeavesTheRest)
{
    struct Row
    {
        int32_t content, input, keyboard, line, validation;
    };
    const Row rows[] = {
        {kContentStandard, kInputStandard, 0, kLineMultiNewline, kValidationNone},
        {kContentAutocorrected, kInputAutoCorrect, 0, kLineMultiNewline, kValidationNone},
        {kContentIntegerNumber, kInputStandard, 4, kLineSingle, kValidationInteger},
        {kContentDecimalNumber, kInputStandard, 2, kLineSingle, kValidationDecimal},
        {kContentAlphanumeric, kInputStandard, 1, kLineSingle, kValidationAlphanumeric},
        {kContentName, kInputStandard, 6, kLineSingle, kValidationName},
        {kContentEmailAddress, kInputStandard, 7, kLineSingle, kValidationEmailAddress},
        {kContentPassword, kInputPassword, 0, kLineSingle, kValidationNone},
        {kContentPin, kInputPassword, 4, kLineSingle, kValidationInteger},
    };
    for (const Row& row : rows)
    {
        // Start each row from a Custom field with settings no preset uses.
        field->m_ContentType = kContentCustom;
        field->m_InputType = kInputPassword;
        field->m_KeyboardType = 3;
        field->m_LineType = kLineMultiNewline;
        field->m_CharacterValidation = kValidationEmailAddress;
        InputFieldSetContentType(field, row.content);
        EXPECT_EQ(field->m_ContentType, row.content);
        EXPECT_EQ(field->m_InputType, row.input) << row.content;
        EXPECT_EQ(field->m_KeyboardType, row.keyboard) << row.content;
        EXPECT_EQ(field->m_LineType, row.line) << row.content;
        EXPECT_EQ(field->m_CharacterValidation, row.validation) << row.content;
        EXPECT_EQ(Overflow(), row.line == kLineSingle ? 1 : 0) << row.content;
    }
    InputFieldSetContentType(field, kContentCustom);
    EXPECT_EQ(field->m_InputType, kInputPassword) << "Custom keeps every setting";
    EXPECT_EQ(field->m_KeyboardType, 4);
}

TEST_F(InputFieldTest, ChangingOneSettingMakesThePresetCustomExceptLineTypeOnPlainText)
{
    InputFieldSetContentType(field, kContentIntegerNumber);
    InputFieldSetCharacterValidation(field, kValidationAlphanumeric);
    EXPECT_EQ(field->m_ContentType, kContentCustom);
    EXPECT_EQ(field->m_CharacterValidation, kValidationAlphanumeric);
    EXPECT_EQ(field->m_KeyboardType, 4) << "the rest stays as the preset left it";
    EXPECT_EQ(field->m_LineType, kLineSingle);

    InputFieldSetContentType(field, kContentStandard);
    InputFieldSetLineType(field, kLineMultiNewline);
    EXPECT_EQ(field->m_ContentType, kContentStandard);
    EXPECT_EQ(Overflow(), 0) << "multi-line wraps";

    InputFieldSetContentType(field, kContentName);
    InputFieldSetLineType(field, kLineMultiSubmit);
    EXPECT_EQ(field->m_ContentType, kContentCustom);

    LogCapture log;
    InputFieldSetContentType(field, kContentStandard);
    InputFieldSetKeyboardType(field, 8);
    EXPECT_EQ(field->m_KeyboardType, 8) << "still stored";
    EXPECT_EQ(field->m_ContentType, kContentCustom);
    EXPECT_TRUE(log.Contains("Keyboard type 8")) << log.Text();
}

TEST_F(InputFieldTest, TheTextPropertySendsOnlyOnAChangeAndNullCountsAsOne)
{
    InputFieldSetText(field, dravik_string_empty());
    EXPECT_EQ(JoinedEvents(), "") << "the same text";
    InputFieldSetText(field, nullptr);
    EXPECT_EQ(JoinedEvents(), "value:") << "null on an empty text sends the empty text once";
    EXPECT_NE(field->m_Text, nullptr);

    Events().clear();
    InputFieldSetText(field, S(u"a\nb\rc\0d"));
    EXPECT_EQ(Text(), "abc") << "single line drops line breaks; the text stops at the first NUL here";
    InputFieldSetLineType(field, kLineMultiNewline);
    InputFieldSetText(field, dravik_string_new_utf16(u"a\nb\0c", 5));
    EXPECT_EQ(Text(), "a\nbc");
    EXPECT_EQ(JoinedEvents(), "value:abc,value:a\nbc");
}

TEST_F(InputFieldTest, AssignedTextPassesTheValidationAndTheLimit)
{
    struct Case
    {
        int32_t validation;
        const char16_t* assigned;
        const char* stored;
    };
    const Case cases[] = {
        {kValidationInteger, u"-12-3", "-123"},
        {kValidationInteger, u"1.5", "15"},
        {kValidationDecimal, u"4a8.5.1", "48.51"},
        {kValidationDecimal, u"-.5-", "-.5"},
        {kValidationAlphanumeric, u"a-b C9!", "abC9"},
        {kValidationName, u"mary o'neil", "Mary O'neil"},
        {kValidationName, u"aNNA  lee''", "Anna Lee'"},
        {kValidationEmailAddress, u"a..b@c@d.e.", "a.b@cd.e."},
    };
    for (const Case& c : cases)
    {
        field->m_CharacterValidation = c.validation;
        InputFieldSetText(field, dravik_string_empty());
        InputFieldSetText(field, S(c.assigned));
        EXPECT_EQ(Text(), c.stored) << dravik_string_to_utf8(S(c.assigned));
        EXPECT_EQ(field->m_CaretPosition, int32_t(Text().size())) << "the caret ends at the end";
    }

    field->m_CharacterValidation = kValidationNone;
    InputFieldSetCharacterLimit(field, 3);
    InputFieldSetText(field, S(u"abcdef"));
    EXPECT_EQ(Text(), "abc") << "without a validator the text is cut";
    UseCountingValidator();
    InputFieldSetText(field, S(u"uvwxyz"));
    EXPECT_EQ(listener->examined, 3) << "with one only the first three are examined";
    EXPECT_EQ(Text(), "uvw");
    InputFieldSetCharacterLimit(field, 2);
    EXPECT_EQ(Text(), "uvw") << "a lower limit does not shorten the stored text";
}

TEST_F(InputFieldTest, TheCharacterRulesLookAtTheTextBeforeTheInsertion)
{
    field->m_CharacterValidation = kValidationInteger;
    field->m_CaretPosition = field->m_CaretSelectPosition = 2;
    EXPECT_EQ(InputFieldValidate(field, S(u"12"), 2, u'-'), 0) << "a minus after the digits";
    field->m_CaretPosition = field->m_CaretSelectPosition = 0;
    EXPECT_EQ(InputFieldValidate(field, S(u"12"), 0, u'-'), u'-');
    EXPECT_EQ(InputFieldValidate(field, S(u"-12"), 0, u'5'), 0) << "nothing before a leading minus";
    field->m_CaretSelectPosition = 1;
    EXPECT_EQ(InputFieldValidate(field, S(u"-12"), 0, u'5'), u'5') << "unless the minus is selected";

    field->m_CharacterValidation = kValidationEmailAddress;
    EXPECT_EQ(InputFieldValidate(field, S(u"a."), 2, u'.'), 0) << "a dot at the end after a dot";
    EXPECT_EQ(InputFieldValidate(field, S(u"a.b"), 0, u'.'), 0) << "the character after the insertion point is a dot";
    EXPECT_EQ(InputFieldValidate(field, S(u"a.bc"), 2, u'.'), u'.') << "only the two after the insertion point count";
    EXPECT_EQ(InputFieldValidate(field, S(u""), 0, u'.'), u'.');
    EXPECT_EQ(InputFieldValidate(field, S(u"a@b"), 3, u'@'), 0) << "a second at sign";

    field->m_CharacterValidation = kValidationName;
    EXPECT_EQ(InputFieldValidate(field, S(u"o'"), 2, u'N'), u'N') << "after an apostrophe the case is kept";
    EXPECT_EQ(InputFieldValidate(field, S(u"o'"), 2, u'n'), u'n');
    EXPECT_EQ(InputFieldValidate(field, S(u"ab"), 2, u'C'), u'c');
    EXPECT_EQ(InputFieldValidate(field, S(u"ab"), 1, u' '), u' ');
    EXPECT_EQ(InputFieldValidate(field, S(u"a b"), 1, u' '), 0) << "a space before a space";

    SetEnabled(reinterpret_cast<BehaviourScript*>(field), false);
    EXPECT_EQ(InputFieldValidate(field, S(u"a b"), 1, u' '), u' ') << "a disabled field validates nothing";
}

TEST_F(InputFieldTest, TypingInPlaceValidatesAtTheCaretAndReplacesTheSelection)
{
    InputFieldSetContentType(field, kContentDecimalNumber);
    Type(u"4a8.5.1\x01");
    EXPECT_EQ(Text(), "48.51");
    EXPECT_EQ(JoinedEvents(), "value:4,value:48,value:48.,value:48.5,value:48.51") << "one event per inserted character";

    field->m_CaretPosition = 1;
    field->m_CaretSelectPosition = 3;
    Type(u"7");
    EXPECT_EQ(Text(), "4751") << "the selection goes, the character takes its place";
    EXPECT_EQ(field->m_CaretPosition, 2);
    EXPECT_EQ(field->m_CaretSelectPosition, 2);

    InputFieldSetCharacterLimit(field, 3);
    field->m_CaretPosition = 0;
    field->m_CaretSelectPosition = 1;
    Events().clear();
    Type(u"9");
    EXPECT_EQ(Text(), "751") << "at the limit a selection is still deleted";
    EXPECT_EQ(JoinedEvents(), "") << "and nothing is sent";

    field->m_ReadOnly = true;
    Type(u"1");
    EXPECT_EQ(Text(), "751");
    field->m_ReadOnly = false;
    SetInputFieldKeyboardSupportedForTests(1);
    Type(u"1");
    EXPECT_EQ(Text(), "751") << "the on-screen keyboard takes the typing then";
}

TEST_F(InputFieldTest, TypingStopsAtTheLongestText)
{
    InputFieldSetText(field, dravik_string_new(std::string(16381, 'x').c_str()));
    field->m_CaretPosition = field->m_CaretSelectPosition = 16381;
    Type(u"yz");
    EXPECT_EQ(Text().size(), 16382u);
    EXPECT_EQ(Text().back(), 'y');
}
} // namespace

// ---- keys ----
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Utilities/CopyPasteBuffer.h"

namespace
{
constexpr int32_t kShift = 1, kControl = 2, kAlt = 4;

struct InputFieldKeysTest : InputFieldTest
{
    void SetUp() override
    {
        InputFieldTest::SetUp();
        GetGUIEventManager().ClearEvents();
        field->m_InputActive = true;
    }
    void TearDown() override
    {
        GetGUIEventManager().ClearEvents();
        InputFieldTest::TearDown();
    }
    void Start(const char16_t* text, int32_t caret, int32_t select = -1)
    {
        field->m_Text = S(text);
        field->m_CaretPosition = caret;
        field->m_CaretSelectPosition = select < 0 ? caret : select;
        Events().clear();
    }
    // One key-down event per call, then the frame's drain.
    void Key(int32_t keyCode, int32_t modifiers = 0, char16_t character = 0)
    {
        InputEvent event;
        event.type = 4;
        event.keyCode = uint16_t(keyCode);
        event.modifiers = modifiers;
        event.character = character;
        GetGUIEventManager().QueueEvent(event);
        InputFieldOnUpdateSelected(field, nullptr);
    }
    std::pair<int32_t, int32_t> Positions() { return {field->m_CaretPosition, field->m_CaretSelectPosition}; }
};

TEST_F(InputFieldKeysTest, DeletingAtTheEndsSendsNothing)
{
    Start(u"abc", 0);
    Key(8);
    EXPECT_EQ(Text(), "abc");
    Start(u"abc", 3);
    Key(127);
    EXPECT_EQ(Text(), "abc");
    EXPECT_EQ(JoinedEvents(), "");
    Key(8);
    EXPECT_EQ(Text(), "ab");
    EXPECT_EQ(Positions(), std::make_pair(2, 2));
    Start(u"abcd", 1, 3);
    Key(127);
    EXPECT_EQ(Text(), "ad") << "a selection goes whichever way";
    EXPECT_EQ(JoinedEvents(), "value:ad");
}

TEST_F(InputFieldKeysTest, MovesByCharacterWordLineAndEnd)
{
    struct Case
    {
        const char16_t* text;
        int32_t caret, select, key, modifiers, line;
        std::pair<int32_t, int32_t> after;
        const char* what;
    };
    const Case cases[] = {
        {u"hello world", 2, 7, 276, 0, kLineSingle, {2, 2}, "left with a selection collapses to its start"},
        {u"hello world", 7, 2, 275, 0, kLineSingle, {7, 7}, "right collapses to its end"},
        {u"hello world", 1, 1, 276, kControl, kLineSingle, {0, 0}, "control-left at 1"},
        {u"hello world", 0, 0, 276, kControl, kLineSingle, {0, 0}, "control-left at 0"},
        {u"hello world", 6, 6, 276, kControl, kLineSingle, {0, 0}, "the separator just before the caret is passed"},
        {u"ab cd ef", 8, 8, 276, kControl, kLineSingle, {6, 6}, "to the previous word's start"},
        {u"ab cd ef", 0, 0, 275, kControl, kLineSingle, {3, 3}, "control-right to the next word"},
        {u"hello", 2, 2, 275, kShift, kLineSingle, {2, 3}, "shift extends the moving end"},
        {u"hello", 3, 3, 278, 0, kLineSingle, {0, 0}, "home"},
        {u"hello", 1, 1, 279, kShift, kLineSingle, {1, 5}, "shift-end"},
        {u"ab\ncd", 1, 1, 273, 0, kLineMultiNewline, {0, 0}, "up on the first line goes to 0"},
        {u"ab\ncd", 4, 4, 274, 0, kLineMultiNewline, {5, 5}, "down on the last line goes to the end"},
        {u"ab\ncd", 4, 4, 273, 0, kLineMultiNewline, {1, 1}, "up keeps the column"},
        {u"hello", 3, 3, 273, 0, kLineSingle, {0, 0}, "single-line up"},
        {u"hello", 2, 2, 97, kControl, kLineSingle, {5, 0}, "control-a selects all"},
    };
    for (const Case& c : cases)
    {
        field->m_LineType = c.line;
        Start(c.text, c.caret, c.select);
        Key(c.key, c.modifiers);
        EXPECT_EQ(Positions(), c.after) << c.what;
    }
}

TEST_F(InputFieldKeysTest, ClipboardKeysHidePasswords)
{
    Start(u"secret", 0, 6);
    Key(99, kControl);
    EXPECT_EQ(GetCopyBuffer(), "secret");
    InputFieldSetContentType(field, kContentPassword);
    Start(u"secret", 0, 6);
    Key(99, kControl);
    EXPECT_EQ(GetCopyBuffer(), "") << "copying a password copies nothing";
    SetCopyBuffer("xyz");
    Key(120, kControl);
    EXPECT_EQ(GetCopyBuffer(), "");
    EXPECT_EQ(Text(), "") << "cut still deletes";
    SetCopyBuffer("pasted\x01");
    Key(118, kControl);
    EXPECT_EQ(Text(), "pasted") << "paste types the buffer in place, control characters dropped";
}

TEST_F(InputFieldKeysTest, ReturnAndEscapeEndTheEdit)
{
    struct Case
    {
        int32_t line, key;
        bool ends;
    };
    const Case cases[] = {
        {kLineSingle, 13, true}, {kLineMultiSubmit, 271, true}, {kLineMultiNewline, 13, false}, {kLineSingle, 27, true},
    };
    for (const Case& c : cases)
    {
        field->m_LineType = c.line;
        field->m_InputActive = true;
        field->m_Cancelled = false;
        Start(u"", 0);
        Key(c.key, 0, c.key == 13 ? u'\n' : 0);
        EXPECT_EQ(field->m_InputActive, !c.ends) << c.line << " " << c.key;
        EXPECT_EQ(field->m_Cancelled, c.key == 27);
    }

    field->m_LineType = kLineSingle;
    field->m_InputActive = true;
    field->m_TextOnActivate = S(u"before");
    Start(u"after", 5);
    Key(27);
    EXPECT_EQ(Text(), "before") << "escape restores the text the edit began with";
}

TEST_F(InputFieldKeysTest, CharactersOfKeyEventsAreTypedInPlace)
{
    field->m_LineType = kLineMultiNewline;
    Start(u"", 0);
    Key(0, 0, u'\n');
    EXPECT_EQ(Text(), "\n") << "a newline in a newline field";
    field->m_LineType = kLineSingle;
    Start(u"", 0);
    Key(9, 0, u'\t');
    EXPECT_EQ(Text(), "") << "a single-line tab is ignored";
    Key(0, 0, u'\r');
    EXPECT_EQ(Text(), "") << "and so is a single-line return character";
    Key(0, 0, char16_t(3));
    EXPECT_EQ(Text(), "\n") << "end-of-text inserts a newline";
    Key(0, 0, char16_t(127));
    EXPECT_EQ(Text(), "\n") << "the delete character is not typed";
    Key(97, kControl | kAlt, u'a');
    EXPECT_EQ(Text(), "\n") << "control-alt-a is no select-all; its 'a' needs a font that has it, and this label has none";
    EXPECT_EQ(Positions(), std::make_pair(1, 1));
}
} // namespace
