// The rich-text input field's model on a canvas text: the per-character
// validation of every mode, the content presets and what switches them to
// Custom, the display text handed to the text component (mask, end marker,
// placeholder), the two index spaces and their conversions over a laid-out
// rich text, and the text setter's index rule and event.
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/RichText/Controls/ControlTexts.h"
#include "Scripts/RichText/Controls/ScrollbarEventHandler.h"
#include "Scripts/RichText/Controls/InputField.h"
#include "Scripts/RichText/Core/EventManager.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Runtime/Input/LoadedInputManager.h"
#include "Tests/Scripts/RichTextLayout/ComponentTestSupport.h"
#include "Tests/Scripts/UI/UITestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

using namespace Scrivo;
using namespace VorlaEngineScripts;
using namespace LayoutTests;

namespace
{
// Drives an input field script wired to a canvas text component, partly through native functions
// and partly by invoking managed methods by name, and checks the members it leaves behind. Small
// managed classes registered at run time serve as event listeners and character validators. What
// the listeners receive goes into these two file-level vectors, because the listener object has no
// fields of its own. The fixture empties the value changes before each test, while the selection
// test empties its own vector before it sends anything.
std::vector<std::u16string> s_ValueChanges;
std::vector<std::string> s_Selections;

void RecordSelection(DravikObject*, DravikString* text, int32_t anchor, int32_t focus)
{
    // Joins the three values into one string, so anchor 4 and focus 1 on "hello" give "hello 4 1".
    // The order is anchor then focus, not smaller then larger.
    s_Selections.push_back(dravik_string_to_utf8(text) + " " + std::to_string(anchor) + " " + std::to_string(focus));
}

void RecordValue(DravikObject*, DravikString* text)
{
    // Copies the characters out, so the entry does not depend on how long the managed string
    // lives. The text is read without a null check, so the event has to deliver an empty string
    // rather than null.
    s_ValueChanges.emplace_back(text->chars, size_t(text->length));
}

// Writes the character upper-cased at pos itself and moves pos past it.
char16_t UpperInserting(DravikObject*, DravikString*& text, int32_t& pos, char16_t ch)
{
    // A managed string is not edited in place: the change is made on a copy, and a new string is
    // stored through the reference parameter.
    std::u16string s(text->chars, size_t(text->length));
    // Subtracting 32 turns a to z into A to Z, such as 'x' (120) into 'X' (88); other characters
    // go in as typed.
    s.insert(size_t(pos), 1, char16_t(ch >= u'a' && ch <= u'z' ? ch - 32 : ch));
    text = dravik_string_new_utf16(s.data(), s.size());
    pos += 1;
    // Returns the typed character, not the upper-cased one it inserted, so a test can tell the
    // return value from what was written into the text.
    return ch;
}

// Hands back no text at all.
char16_t Nulling(DravikObject*, DravikString*& text, int32_t& pos, char16_t ch)
{
    text = nullptr;
    // Position 7 lies outside the empty text that a null becomes, so the field has to clamp it as
    // well as replace the null.
    pos = 7;
    return ch;
}

// Validate has to be virtual here so that the field's call on its validator reaches these methods;
// the listener methods are reached through delegates and need no such flag.
constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig;
const DravikMethodDefinition kListenerMethods[] = {
    {"Value", "System.Void", "System.String", kDravikMethodPublic, DravikInstanceThunkFor<&RecordValue>},
    {"Selection", "System.Void", "System.String,System.Int32,System.Int32", kDravikMethodPublic, DravikInstanceThunkFor<&RecordSelection>},
};
// The & in the signature marks the text and the position as passed by reference, matching the
// reference parameters of the C++ functions. That is how a validator replaces the text and moves
// the caret.
const DravikMethodDefinition kValidatorMethods[] = {
    {"Validate", "System.Char", "System.String&,System.Int32&,System.Char", kOverride, DravikInstanceThunkFor<&UpperInserting>},
};
const DravikMethodDefinition kNullingMethods[] = {
    {"Validate", "System.Char", "System.String&,System.Int32&,System.Char", kOverride, DravikInstanceThunkFor<&Nulling>},
};
// None of the classes adds a field: the validators have the size of the base validator's struct,
// and the listener that of a bare object. A field added to one of them would need a larger
// instance size too.
const DravikClassDefinition kClasses[] = {
    {"InputFieldModelTests", "NullingValidator", "Scrivo.SCV_InputValidator", kDravikClassPublic, sizeof(InputValidatorScript), {},
     kNullingMethods},
    {"InputFieldModelTests", "Listener", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kListenerMethods},
    {"InputFieldModelTests", "UpperValidator", "Scrivo.SCV_InputValidator", kDravikClassPublic, sizeof(InputValidatorScript), {},
     kValidatorMethods},
};

DravikClass* TestClass(const char* name)
{
    // The static initializer registers the classes once, on the first call, and later calls only
    // look up a name. If the image is not loaded or the classes cannot be added, the null is kept
    // and every later lookup returns null.
    static DravikImage* const image = [] {
        DravikImage* loaded = dravik_image_loaded("RichTextLayoutTests.dll");
        return loaded != nullptr && dravik_image_add_classes(loaded, kClasses) ? loaded : nullptr;
    }();
    return image != nullptr ? dravik_class_from_name(image, "InputFieldModelTests", name) : nullptr;
}

DravikString* Str(std::u16string_view s)
{
    return dravik_string_new_utf16(s.data(), s.size());
}

std::u16string View(DravikString* s)
{
    // Null and the empty string both come back empty, so a test that cares about the difference
    // has to check the pointer itself.
    return s == nullptr ? std::u16string() : std::u16string(s->chars, size_t(s->length));
}

struct InputFieldModel : ComponentTest
{
    InputFieldScript* field = nullptr;
    ScrivaneUGUIScript* text = nullptr;

    void SetUp() override
    {
        ComponentTest::SetUp();
        countCalls = false;
        text = NewComponent(u"");
        GameObject& object = UITests::NewUIObject("field", canvasObject);
        field = reinterpret_cast<InputFieldScript*>(UITests::AddScript(object, InputFieldClass()));
        ASSERT_NE(field, nullptr);
        // The link is a plain member write made after the script was added, so no property setter
        // of the field has touched the text when a test starts.
        field->m_TextComponent = &text->base;
        // The vector outlives the fixture, so entries of an earlier test would otherwise be
        // counted in this one.
        s_ValueChanges.clear();
    }

    // The argument follows the runtime's invoke convention: a pointer to the value for a bool,
    // number or character, and the object itself for a reference such as a scrollbar. An exception
    // is a test failure here, so a test that expects one uses UITests::Call directly.
    void Call(const char* name, void* argument)
    {
        const UITests::Outcome outcome = UITests::Call(InputFieldClass(), name, field, {argument});
        EXPECT_EQ(outcome.exception, nullptr) << name << ": " << outcome.ExceptionClass();
    }
    void SetText(std::u16string_view value) { InputFieldSetText(field, Str(value)); }
    float TextPreferredHeightOf()
    {
        // The getter's float comes back boxed. A missing result reads as 0, which the scrolling
        // test then rejects through its check that the height exceeds 20.
        const UITests::Outcome outcome = UITests::Call(TextClass(), "get_preferredHeight", &text->base);
        return outcome.result != nullptr ? *static_cast<float*>(dravik_object_unbox(outcome.result)) : 0.0f;
    }
    // This is the string held by the text component, with masks and end marker, as opposed to the
    // field's own m_Text.
    std::u16string Shown() const { return View(text->base.m_text); }
    void ListenToValueChanges()
    {
        // The event takes a one-argument action, so the open generic type is first closed over
        // System.String; the delegate is then bound to a fresh listener's Value method, found by
        // name and parameter count.
        DravikClass* action = dravik_class_inflate(dravik_class_from_type(dravik_type_from_name("VorlaEngine.Events.VorlaAction`1", nullptr)),
                                                   std::array<DravikClass*, 1>{dravik_class_from_type(dravik_type_from_name("System.String", nullptr))});
        DravikObject* listener = dravik_object_new(TestClass("Listener"));
        AddVorlaEventListener(field->m_OnValueChanged, dravik_delegate_new(action, listener, dravik_class_get_method_from_name(TestClass("Listener"), "Value", 1)));
    }
};

// The result has three forms: the typed character, a changed one, or 0 for refused. In person-name
// mode 'B' typed after "Jo" comes back as 'b', while '7' gives 0.
TEST_F(InputFieldModel, EachValidationModeAcceptsChangesOrRefusesTheTypedCharacter)
{
    struct Case
    {
        int32_t mode;
        const char16_t* text;
        int32_t pos;
        char16_t typed;
        char16_t expected;   // 0: refused
        int32_t anchor = -1; // a string anchor at this index (the focus at the text end)
    };
    const Case cases[] = {
        {kValidateInteger, u"12", 0, u'-', u'-'},
        {kValidateInteger, u"-12", 0, u'5', 0},          // before the minus
        {kValidateInteger, u"-12", 0, u'-', 0},
        {kValidateInteger, u"12", 1, u'-', 0},
        {kValidateInteger, u"12", 1, u'-', u'-', 0},     // one end of the selection at 0
        {kValidateInteger, u"12", 2, u'7', u'7'},
        {kValidateInteger, u"12", 2, u'.', 0},
        {kValidateInteger, u"12", 2, u'a', 0},
        {kValidateDecimal, u"1.5", 3, u'.', 0},
        {kValidateDecimal, u"15", 1, u'.', u'.'},
        {kValidateDigit, u"", 0, u'5', u'5'},
        {kValidateDigit, u"", 0, u'-', 0},
        {kValidateAlphanumeric, u"", 0, u'z', u'z'},
        {kValidateAlphanumeric, u"", 0, u'Q', u'Q'},
        {kValidateAlphanumeric, u"", 0, u'_', 0},
        {kValidateAlphanumeric, u"", 0, u'\u00E9', 0},
        {kValidatePersonName, u"", 0, u'a', u'A'},
        {kValidatePersonName, u"Jo", 2, u'B', u'b'},
        {kValidatePersonName, u"Jo ", 3, u'b', u'B'},
        {kValidatePersonName, u"", 0, u'\u00E9', u'\u00C9'},   // a letter beyond ASCII
        {kValidatePersonName, u"O'", 2, u'N', u'N'},           // upper after an apostrophe stays
        {kValidatePersonName, u"Jo", 2, u' ', u' '},
        {kValidatePersonName, u"Jo ", 3, u' ', 0},             // two spaces in a row
        {kValidatePersonName, u"a b", 0, u' ', 0},             // the character after the caret is a space
        {kValidatePersonName, u"O'Ne", 4, u'\'', 0},           // a second apostrophe
        {kValidatePersonName, u"Jo", 2, u'\'', u'\''},
        {kValidatePersonName, u"Jo", 2, u'7', 0},
        {kValidateEmail, u"a@b", 3, u'@', 0},
        {kValidateEmail, u"ab", 2, u'@', u'@'},
        {kValidateEmail, u"a.", 2, u'.', 0},
        {kValidateEmail, u"a.b", 1, u'.', 0},                  // a '.' at the caret
        {kValidateEmail, u"a.b", 0, u'.', 0},                  // a '.' after it
        {kValidateEmail, u"ab", 2, u'.', u'.'},
        {kValidateEmail, u"ab", 2, u'#', u'#'},
        {kValidateEmail, u"ab", 2, u'~', u'~'},
        {kValidateEmail, u"ab", 2, u'(', 0},
        {kValidateNone, u"", 0, u'\u2603', u'\u2603'},
        {kValidateCustomValidator, u"ab", 1, u'x', 0},         // no validator
        {99, u"", 0, u'a', 0},
    };
    for (const Case& c : cases)
    {
        field->m_CharacterValidation = c.mode;
        field->m_Text = Str(c.text);
        // Without an anchor both ends sit at pos, which is an empty selection. With anchor 0 on
        // "12" the ends are 0 and 2, so a minus typed at position 1 is accepted, although the same
        // minus is refused when both ends are at 1.
        field->m_StringAnchorIndex = c.anchor >= 0 ? c.anchor : c.pos;
        field->m_StringFocusIndex = c.anchor >= 0 ? field->m_Text->length : c.pos;
        // Compared as integers so that a failure prints character codes. The message narrows the
        // text one unit at a time, which suits the ASCII texts in the table.
        EXPECT_EQ(int(InputFieldValidate(field, field->m_Text, c.pos, c.typed)), int(c.expected))
            << "mode " << c.mode << " text '" << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) << "' pos " << c.pos
            << " char " << int(c.typed);
    }
}

// Python's own character database decides what a letter is: in an empty
// name field exactly the letters are taken (a space or an apostrophe cannot
// open a name).
TEST_F(InputFieldModel, PersonNameTakesExactlyTheLettersOfTheBasicMultilingualPlane)
{
    // Prints one digit for each code from 0 to 65535, so a digit's index is its code. Surrogates
    // are not in an L category and count as refused.
    const char* script = "python3 -c \"import unicodedata as u; print(''.join('1' if u.category(chr(c))[0] == 'L' else '0' for c in range(65536)))\"";
    FILE* pipe = popen(script, "r");
    ASSERT_NE(pipe, nullptr);
    std::string letters;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof(buffer), pipe))
        letters.append(buffer, n);
    // The exit status is checked before the data, so a missing or failing python3 ends the test
    // here instead of showing up as thousands of mismatches.
    ASSERT_EQ(pclose(pipe), 0);
    // At least, not exactly, 65536 characters, since print adds a line end after the digits.
    ASSERT_GE(letters.size(), 65536u);

    field->m_CharacterValidation = kValidatePersonName;
    DravikString* empty = Str(u"");
    std::string wrong;
    int32_t mismatches = 0;
    // The counter is wider than a character on purpose: a char16_t would wrap from 65535 to 0 and
    // the loop would not end.
    for (int32_t c = 0; c < 65536; ++c)
    {
        // Any nonzero result counts as taken, because a lower-case letter comes back as its
        // capital here.
        const bool taken = InputFieldValidate(field, empty, 0, char16_t(c)) != 0;
        // The counter rises only on a mismatch, thanks to the order of the && operands. The
        // message stops after eight codes while the count goes on.
        if (taken != (letters[size_t(c)] == '1') && ++mismatches <= 8)
            wrong += " U+" + std::to_string(c);
    }
    EXPECT_EQ(mismatches, 0) << "first codes (decimal):" << wrong;
}

TEST_F(InputFieldModel, ADisabledFieldValidatesNothing)
{
    // Digit mode refuses characters that are not digits, so getting 'x' back shows that the mode
    // was not applied.
    field->m_CharacterValidation = kValidateDigit;
    bool enabled = false;
    // The setter is looked up on Behaviour, the class that declares it, and invoked on the field.
    UITests::Call(dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), "VorlaEngine", "Behaviour"), "set_enabled", field,
                  {&enabled});
    EXPECT_EQ(InputFieldValidate(field, Str(u""), 0, u'x'), u'x');
}

TEST_F(InputFieldModel, RegexModeSearchesThePatternAndABadPatternRaisesTheArgumentException)
{
    field->m_CharacterValidation = kValidateRegex;
    struct Case
    {
        const char16_t* pattern;
        char16_t typed;
        bool accepted;
    };
    // The empty pattern accepts 'q' because an empty match is found in any input. An accepted
    // character is expected back unchanged.
    const Case cases[] = {{u"[0-9a-f]", u'c', true}, {u"[0-9a-f]", u'g', false}, {u"x|y", u'y', true}, {u"", u'q', true}, {u"^[A-Z]$", u'a', false}};
    for (const Case& c : cases)
    {
        field->m_RegexValue = Str(c.pattern);
        EXPECT_EQ(InputFieldValidate(field, Str(u""), 0, c.typed), c.accepted ? c.typed : u'\0') << int(c.typed);
    }

    // The character set is never closed, so the pattern cannot be parsed.
    field->m_RegexValue = Str(u"[a-");
    DravikString* empty = Str(u"");
    int32_t pos = 0;
    char16_t ch = u'a';
    // Goes through the managed Validate method so that the exception arrives in the outcome, where
    // its class can be read. The string is passed as an object, the position and the character by
    // address.
    const UITests::Outcome outcome = UITests::Call(InputFieldClass(), "Validate", field, {empty, &pos, &ch});
    EXPECT_EQ(outcome.ExceptionClass(), "System.ArgumentException");
}

TEST_F(InputFieldModel, CustomValidatorWritesTheTextAndMovesBothStringIndices)
{
    auto* validator = reinterpret_cast<InputValidatorScript*>(CreateScriptableObjectInstance(dravik_class_get_type_object(TestClass("UpperValidator"))));
    ASSERT_NE(validator, nullptr);
    field->m_CharacterValidation = kValidateCustomValidator;
    field->m_InputValidator = validator;
    field->m_Text = Str(u"ab");
    // With "ab" and position 1 the validator writes "aXb" and moves the position to 2; the field
    // stores that text and sets both string indices to 2. The returned 'x' shows that the
    // validator's return value is passed on.
    EXPECT_EQ(InputFieldValidate(field, field->m_Text, 1, u'x'), u'x');
    EXPECT_EQ(View(field->m_Text), u"aXb");
    EXPECT_EQ(field->m_StringAnchorIndex, 2);
    EXPECT_EQ(field->m_StringFocusIndex, 2);

    field->m_InputValidator =
        reinterpret_cast<InputValidatorScript*>(CreateScriptableObjectInstance(dravik_class_get_type_object(TestClass("NullingValidator"))));
    EXPECT_EQ(InputFieldValidate(field, field->m_Text, 1, u'x'), u'x');
    // Checked on the pointer first, since View would turn a null into the same empty string.
    ASSERT_NE(field->m_Text, nullptr) << "the text is never null";
    EXPECT_EQ(View(field->m_Text), u"");
    EXPECT_EQ(field->m_StringAnchorIndex, 0) << "the position clamped into the text";
}

TEST_F(InputFieldModel, IntegerPresetMakesItSingleLineWithoutWrappingThenKeyboardTypeMakesItCustom)
{
    int32_t multi = kLineTypeMultiLineNewline;
    Call("set_lineType", &multi);
    // The line type reaches the text component at once: wrapping is on as soon as the setter
    // returns, which gives the integer preset below something to turn off.
    EXPECT_TRUE(text->base.m_enableWordWrapping);
    EXPECT_EQ(field->m_ContentType, kInputContentPlain) << "a Plain field keeps its type when the line type changes";

    int32_t integer = kInputContentInteger;
    Call("set_contentType", &integer);
    EXPECT_EQ(field->m_LineType, kLineTypeSingleLine);
    EXPECT_FALSE(text->base.m_enableWordWrapping);
    EXPECT_EQ(field->m_KeyboardType, 4);
    EXPECT_EQ(field->m_CharacterValidation, kValidateInteger);
    EXPECT_EQ(field->m_InputType, kInputTypeStandard);

    // The e-mail preset also writes keyboard 7, yet validation stays on integer: choosing a
    // keyboard changes that one setting and does not pull in the preset that uses it.
    int32_t email = 7;
    Call("set_keyboardType", &email);
    EXPECT_EQ(field->m_ContentType, kInputContentCustom);
    EXPECT_EQ(field->m_KeyboardType, 7);
    EXPECT_EQ(field->m_CharacterValidation, kValidateInteger) << "the other settings stay";
    EXPECT_EQ(field->m_LineType, kLineTypeSingleLine);
}

TEST_F(InputFieldModel, EachPresetWritesItsSettingsAndChangingOneOfThemMakesTheFieldCustom)
{
    struct Case
    {
        int32_t content, inputType, keyboard, validation, lineType;
    };
    constexpr int32_t kMulti = kLineTypeMultiLineSubmit;
    // The start is a multi-line type, so the presets that force a single line can be told from
    // AutoCorrect and Plain, which keep the line type they find.
    const Case cases[] = {
        {kInputContentAutoCorrect, kInputTypeAutoCorrect, 0, kValidateNone, kMulti},
        {kInputContentDecimal, kInputTypeStandard, 2, kValidateDecimal, kLineTypeSingleLine},
        {kInputContentAlphanumeric, kInputTypeStandard, 1, kValidateAlphanumeric, kLineTypeSingleLine},
        {kInputContentPersonName, kInputTypeStandard, 0, kValidatePersonName, kLineTypeSingleLine},
        {kInputContentEmail, kInputTypeStandard, 7, kValidateEmail, kLineTypeSingleLine},
        {kInputContentPassword, kInputTypePassword, 0, kValidateNone, kLineTypeSingleLine},
        {kInputContentPinCode, kInputTypePassword, 4, kValidateDigit, kLineTypeSingleLine},
        {kInputContentPlain, kInputTypeStandard, 0, kValidateNone, kMulti},
    };
    for (const Case& c : cases)
    {
        // Custom is no row of the table, so each call really changes the content type. The 5
        // written below is a leftover to be replaced; no row expects it as its keyboard.
        field->m_ContentType = kInputContentCustom;
        field->m_LineType = kMulti;
        field->m_InputType = field->m_KeyboardType = field->m_CharacterValidation = 5;
        int32_t content = c.content;
        Call("set_contentType", &content);
        EXPECT_EQ(field->m_InputType, c.inputType) << c.content;
        EXPECT_EQ(field->m_KeyboardType, c.keyboard) << c.content;
        EXPECT_EQ(field->m_CharacterValidation, c.validation) << c.content;
        EXPECT_EQ(field->m_LineType, c.lineType) << c.content;
        EXPECT_EQ(field->m_ContentType, c.content) << "a preset never turns itself into Custom";
    }

    struct Setter
    {
        const char* name;
        int32_t value;
    };
    // The line type makes it Custom even when it stays the same.
    const Setter setters[] = {{"set_inputType", 1}, {"set_characterValidation", 1}, {"set_lineType", 1}, {"set_lineType", 0}};
    for (const Setter& setter : setters)
    {
        // A preset other than Plain is needed here, because a Plain field keeps its type when the
        // line type changes.
        field->m_ContentType = kInputContentEmail;
        field->m_InputType = field->m_CharacterValidation = field->m_LineType = 0;
        int32_t value = setter.value;
        Call(setter.name, &value);
        EXPECT_EQ(field->m_ContentType, kInputContentCustom) << setter.name << " " << setter.value;
    }
}

TEST_F(InputFieldModel, APasswordShowsOneMaskPerCharacterAndTheMarkerAndHidesThePlaceholder)
{
    ScrivaneUGUIScript* placeholder = NewComponent(u"Enter text...");
    field->m_Placeholder = reinterpret_cast<UIScripts::GraphicScript*>(placeholder);
    int32_t password = kInputContentPassword;
    Call("set_contentType", &password);

    SetText(u"abc");
    // Three characters give three masks plus the marker. The marker is appended after masking and
    // stays unmasked.
    EXPECT_EQ(Shown(), std::u16string(u"***") + kInputFieldEndOfTextMarker);
    EXPECT_FALSE(GetEnabled(reinterpret_cast<BehaviourScript*>(placeholder)));

    char16_t dot = u'\u2022';
    // A new mask character redraws the label at once, with no change of the text.
    Call("set_asteriskChar", &dot);
    EXPECT_EQ(Shown(), u"\u2022\u2022\u2022\u200B");

    SetText(u"");
    // An empty text still hands the marker to the text component, so the placeholder's visibility
    // cannot be judged from whether the label string is empty.
    EXPECT_EQ(Shown(), u"\u200B");
    EXPECT_TRUE(GetEnabled(reinterpret_cast<BehaviourScript*>(placeholder)));
}

TEST_F(InputFieldModel, WithoutAFontTheLabelIsLeftAlone)
{
    // Without a font the new text is still stored in the field; only the hand-over to the text
    // component is skipped.
    text->base.m_fontAsset = nullptr;
    const std::u16string before = Shown();
    SetText(u"abc");
    EXPECT_EQ(View(field->m_Text), u"abc");
    EXPECT_EQ(Shown(), before);
}

TEST_F(InputFieldModel, ATaggedLetterRunsStringIndicesOverTheTagsAndCaretIndicesOverTheCharacters)
{
    SetText(u"<b>a</b>");
    // The conversions read the character records of a finished layout, so the text has to be laid
    // out before they are called.
    Settle();
    ASSERT_EQ(TextStateOf(&text->base)->textInfo.characterCount, 2) << "the letter and the end marker";

    // String index to caret: the first record at or after it ('a' came from 3, the marker from 8).
    const int32_t expectedCaret[] = {0, 0, 0, 0, 1, 1, 1, 1, 1, 2};
    // Indices 0 to 3 lead to 'a' (caret 0) and 4 to 8 to the marker (caret 1). Index 9 has no
    // record at or after it and gives the character count, 2.
    for (int32_t s = 0; s <= 9; ++s)
        EXPECT_EQ(InputFieldGetCaretPositionFromStringIndex(field, s), expectedCaret[s]) << s;
    // Caret to string index, clamped into the records.
    const int32_t caretCases[][2] = {{-1, 3}, {0, 3}, {1, 8}, {2, 8}, {7, 8}};
    // Caret 2 is past the last record, so it is clamped to record 1 and gives 8, the marker's
    // place at the end of the string.
    for (const auto& c : caretCases)
        EXPECT_EQ(InputFieldGetStringIndexFromCaretPosition(field, c[0]), c[1]) << c[0];

    // The upper limit is the text's length, 8. Index 5 lies inside the closing tag and is kept, so
    // this setter does not snap to a visible character.
    const int32_t stringClamps[][2] = {{-4, 0}, {5, 5}, {8, 8}, {20, 8}};
    for (const auto& c : stringClamps)
    {
        int32_t value = c[0];
        Call("set_stringPosition", &value);
        EXPECT_EQ(field->m_StringAnchorIndex, c[1]) << c[0];
        EXPECT_EQ(field->m_StringFocusIndex, c[1]) << c[0];
    }
    // The upper limit is the last record, character count 2 minus 1, so 9 becomes 1.
    const int32_t caretClamps[][2] = {{-4, 0}, {1, 1}, {9, 1}};
    for (const auto& c : caretClamps)
    {
        // Cleared before each call to show that each one sets it, even the last, which leaves the
        // caret at the 1 it already had.
        field->m_CaretSetByCode = false;
        int32_t value = c[0];
        Call("set_caretPosition", &value);
        EXPECT_EQ(field->m_CaretAnchorIndex, c[1]) << c[0];
        EXPECT_EQ(field->m_CaretFocusIndex, c[1]) << c[0];
        EXPECT_TRUE(field->m_CaretSetByCode);
    }
}

// Playing for the test's length.
struct Playing
{
    Playing() { SetIsWorldPlaying(true); }
    // Done in the destructor so that the global playing state is reset even when a failed
    // assertion leaves the test early.
    ~Playing() { SetIsWorldPlaying(false); }
};

TEST_F(InputFieldModel, AFinishedLayoutOfItsOwnTextMovesTheCaretIndicesToTheStringIndices)
{
    Playing playing;
    FastActionScript* textChanged = Scrivo_EventManager::Events().textChangedEvent;
    // The delegate has to be of the event's own action type, which is read from the first generic
    // argument of its lookup, the key type, rather than built by name.
    DravikClass* type = dravik_class_get_generic_arguments(dravik_object_get_class(textChanged->lookup))[0];
    DravikObject* listener = dravik_delegate_new(type, reinterpret_cast<DravikObject*>(field),
                                                 dravik_class_get_method_from_name(InputFieldClass(), "ON_TEXT_CHANGED", 1));
    FastActionAdd(textChanged, listener);

    SetText(u"<b>a</b>b");
    // In "<b>a</b>b" the 'a' comes from index 3 and the 'b' from 8. Anchor 8 therefore becomes
    // caret 1 and focus 3 becomes caret 0 once the layout is finished.
    field->m_StringAnchorIndex = 8;
    field->m_StringFocusIndex = 3;
    Settle();
    EXPECT_EQ(field->m_CaretAnchorIndex, 1);
    EXPECT_EQ(field->m_CaretFocusIndex, 0);

    ScrivaneUGUIScript* other = NewComponent(u"x");
    // Index 9 is the end marker's and would convert to caret 2, so a caret still at 1 proves that
    // the event was ignored. The same indices serve the check outside play below.
    field->m_StringAnchorIndex = field->m_StringFocusIndex = 9;
    Scrivo_EventManager::ON_TEXT_CHANGED(reinterpret_cast<ObjectScript*>(other));
    EXPECT_EQ(field->m_CaretAnchorIndex, 1) << "another text's layout changes nothing";

    SetIsWorldPlaying(false);
    Scrivo_EventManager::ON_TEXT_CHANGED(reinterpret_cast<ObjectScript*>(text));
    EXPECT_EQ(field->m_CaretAnchorIndex, 1) << "only while playing";

    // The event is shared state that outlives the test, so the delegate bound to this field has to
    // be removed by hand.
    FastActionRemove(textChanged, listener);
}

TEST_F(InputFieldModel, TheTextSetterSendsOneValueChangeAndMovesTheIndicesOnlyWhenTheAnchorIsPastTheEnd)
{
    ListenToValueChanges();
    SetText(u"hello");
    SetText(u"hello");
    ASSERT_EQ(s_ValueChanges.size(), 1u) << "the same text is no change";
    EXPECT_EQ(s_ValueChanges[0], u"hello");

    // Only the anchor is compared with the new length. Anchor 2 fits into "hey", so focus 5 stays
    // although it lies past the end at 3.
    field->m_StringAnchorIndex = 2;
    field->m_StringFocusIndex = 5;
    SetText(u"hey");
    EXPECT_EQ(field->m_StringAnchorIndex, 2) << "the anchor still fits";
    EXPECT_EQ(field->m_StringFocusIndex, 5);

    // Anchor 3 is past the end of "x", so both indices move to its length, 1, and a view
    // adjustment is left pending.
    field->m_StringAnchorIndex = 3;
    field->m_StringFocusIndex = 1;
    SetText(u"x");
    EXPECT_EQ(field->m_StringAnchorIndex, 1);
    EXPECT_EQ(field->m_StringFocusIndex, 1);
    EXPECT_TRUE(field->m_ViewAdjustPending);

    InputFieldSetText(field, nullptr);
    EXPECT_EQ(View(field->m_Text), u"");
    // Four entries: "hello", "hey", "x" and the empty text. Setting null counts as a change
    // because the text before it was not empty.
    ASSERT_EQ(s_ValueChanges.size(), 4u);
    EXPECT_EQ(s_ValueChanges[3], u"") << "null is the empty text";
}

TEST_F(InputFieldModel, NegativeLimitsAndSizesBecomeZeroAndThePointSizeReachesTheText)
{
    int32_t limit = -5;
    Call("set_characterLimit", &limit);
    EXPECT_EQ(field->m_CharacterLimit, 0);
    // Set while the limit is 0, which lets the six characters through. The limit of 3 that follows
    // is not applied to text already there.
    SetText(u"abcdef");
    limit = 3;
    Call("set_characterLimit", &limit);
    EXPECT_EQ(View(field->m_Text), u"abcdef") << "a longer text is not cut";
    EXPECT_EQ(Shown(), u"abcdef\u200B");
    float size = 22.0f;
    Call("set_pointSize", &size);
    EXPECT_EQ(text->base.m_fontSize, 22.0f);
    size = -3.0f;
    Call("set_pointSize", &size);
    // The clamped size has to show in both places, in the field's own setting and on the text
    // component, so neither keeps the negative value.
    EXPECT_EQ(field->m_GlobalPointSize, 0.0f);
    EXPECT_EQ(text->base.m_fontSize, 0.0f);

    bool rich = false;
    Call("set_richText", &rich);
    EXPECT_FALSE(text->base.m_isRichText);
}

TEST_F(InputFieldModel, TheScrollbarItListensToScrollsTheTextAndItsOwnEchoIsSkippedOnce)
{
    GameObject& viewport = UITests::NewUIObject("viewport", canvasObject);
    // The viewport's height of 20 is what the text is measured against; the scrollable distance is
    // the preferred height minus 20.
    UIScripts::RectTransformSetSizeDeltaTo(UITests::RectOf(viewport), {200.0f, 20.0f});
    field->m_TextViewport = UITests::RectOf(viewport);
    auto* first = reinterpret_cast<UIScripts::ScrollbarScript*>(UITests::AddScript(UITests::NewUIObject("bar1", canvasObject), UIScripts::UIClass("Scrollbar")));
    auto* second = reinterpret_cast<UIScripts::ScrollbarScript*>(UITests::AddScript(UITests::NewUIObject("bar2", canvasObject), UIScripts::UIClass("Scrollbar")));
    SetText(u"a\nb\nc\nd");
    Settle();
    Call("set_verticalScrollbar", first);
    const float preferred = TextPreferredHeightOf();
    // Four lines have to be taller than the viewport, otherwise the distance is not positive and
    // the position checks mean nothing.
    ASSERT_GT(preferred, 20.0f);

    // Fires the scrollbar's event directly without changing the bar's own value, so the checks
    // depend on the subscription alone. The temporary array lives until the end of the call
    // expression, as long as the pointer is needed.
    auto move = [](UIScripts::ScrollbarScript* bar, float value) { InvokeVorlaEvent(bar->m_OnValueChanged, std::array<void*, 1>{&value}.data()); };
    auto textY = [&] { return RectTransformGetAnchoredPosition(TextRectTransform(&text->base)).y; };
    move(first, 0.5f);
    EXPECT_EQ(field->m_ScrollValue, 0.5f);
    // With a preferred height of 80, for example, a value of 0.5 puts the text at (80 - 20) * 0.5
    // = 30.
    EXPECT_FLOAT_EQ(textY(), (preferred - 20.0f) * 0.5f);

    // With this flag set the next event is taken as the echo of the field's own write: it is
    // dropped and clears the flag, so the event after it counts again.
    field->m_ScrollbarSyncing = true;
    move(first, 0.25f);
    EXPECT_EQ(field->m_ScrollValue, 0.5f) << "the echo of the field's own write";
    EXPECT_FALSE(field->m_ScrollbarSyncing);
    // A value outside the range is ignored, not clamped: clamping would have left 1.
    move(first, 1.5f);
    EXPECT_EQ(field->m_ScrollValue, 0.5f) << "outside 0..1";

    // Replacing the scrollbar has to detach the field from the first one as well as attach it to
    // the second; otherwise both would move the text.
    Call("set_verticalScrollbar", second);
    move(first, 0.75f);
    EXPECT_EQ(field->m_ScrollValue, 0.5f) << "the old scrollbar no longer reaches the field";
    move(second, 1.0f);
    EXPECT_EQ(field->m_ScrollValue, 1.0f);
    EXPECT_FLOAT_EQ(textY(), preferred - 20.0f);
}

TEST_F(InputFieldModel, ACompositionShowsAtTheAnchorCountsIntoThePositionsAndHoldsThePublicSetters)
{
    LoadedInputManager input;
    ScrivaneUGUIScript* placeholder = NewComponent(u"Enter text...");
    field->m_Placeholder = reinterpret_cast<UIScripts::GraphicScript*>(placeholder);
    SetText(u"abc");
    field->m_StringAnchorIndex = field->m_StringFocusIndex = 1;
    input.Get().SetCompositionString("xy");
    // The composition goes in at the anchor: "a", then "xy", then "bc". The field's stored text
    // stays "abc".
    InputFieldUpdateLabel(field);
    EXPECT_EQ(Shown(), u"axybc\u200B");
    // The position is the stored index 1 plus the two composed characters; the index itself does
    // not move.
    EXPECT_EQ(InputFieldStringPositionInternal(field), 3);
    EXPECT_EQ(InputFieldStringSelectPositionInternal(field), 3);

    int32_t zero = 0;
    Call("set_selectionStringAnchorPosition", &zero);
    Call("set_stringPosition", &zero);
    EXPECT_EQ(field->m_StringAnchorIndex, 1) << "held while composing";
    EXPECT_EQ(field->m_StringFocusIndex, 1);

    // Written straight to the member, so the label has to be updated by hand. Three characters and
    // two composed ones then give five masks.
    field->m_InputType = kInputTypePassword;
    InputFieldUpdateLabel(field);
    EXPECT_EQ(Shown(), u"*****\u200B") << "one mask per character, composition included";

    SetText(u"");
    EXPECT_EQ(Shown(), u"**\u200B");
    EXPECT_FALSE(GetEnabled(reinterpret_cast<BehaviourScript*>(placeholder))) << "the composition is text";
    input.Get().SetCompositionString("");
}

TEST_F(InputFieldModel, AnEndOfSelectionIsSentOnlyAfterASelectionWasReported)
{
    DravikClass* action = dravik_class_inflate(
        dravik_class_from_type(dravik_type_from_name("VorlaEngine.Events.VorlaAction`3", nullptr)),
        std::array<DravikClass*, 3>{dravik_class_from_type(dravik_type_from_name("System.String", nullptr)),
                                    dravik_class_from_type(dravik_type_from_name("System.Int32", nullptr)),
                                    dravik_class_from_type(dravik_type_from_name("System.Int32", nullptr))});
    DravikObject* listener = dravik_object_new(TestClass("Listener"));
    DravikMethod* method = dravik_class_get_method_from_name(TestClass("Listener"), "Selection", 3);
    // The same method listens to both events, so entries are told apart by their count and order,
    // not by their content.
    AddVorlaEventListener(field->m_OnTextSelection, dravik_delegate_new(action, listener, method));
    AddVorlaEventListener(field->m_OnEndTextSelection, dravik_delegate_new(action, listener, method));
    s_Selections.clear();

    // Assigned directly, so no setter runs that could update the label or move the indices set
    // below.
    field->m_Text = Str(u"hello");
    field->m_StringAnchorIndex = 4;
    field->m_StringFocusIndex = 1;
    InputFieldSendOnEndTextSelection(field);
    EXPECT_TRUE(s_Selections.empty()) << "nothing was reported";
    InputFieldSendOnTextSelection(field);
    InputFieldSendOnEndTextSelection(field);
    // The first end message uses up the report, so the second sends nothing. The two entries are
    // one report and one end.
    InputFieldSendOnEndTextSelection(field);
    ASSERT_EQ(s_Selections.size(), 2u);
    EXPECT_EQ(s_Selections[0], "hello 4 1");
    EXPECT_EQ(s_Selections[1], "hello 4 1");

    // The flag records that a selection was reported, not that an event object received it, so it
    // is set without one too.
    field->m_OnTextSelection = nullptr;
    InputFieldSendOnTextSelection(field);
    EXPECT_TRUE(field->m_SelectionReported) << "reported even without an event object";
}

TEST_F(InputFieldModel, WhileFocusedANonEmptyLabelShowsTheCaretSteadyAtRateZeroAndBlinkingOtherwise)
{
    field->m_CaretBlinkRate = 0.0f;
    SetText(u"a");
    EXPECT_FALSE(field->m_CaretShown) << "not focused";

    // Focus is set by hand without activating the field. The next text has to differ from "a",
    // since the setter treats the same text as no change.
    field->m_HasFocus = true;
    SetText(u"ab");
    EXPECT_TRUE(field->m_CaretShown);
    EXPECT_EQ(field->m_BlinkRoutine, nullptr) << "a steady caret needs no blink";

    float rate = 0.85f;
    // Changing the rate on a focused field starts the blink routine at once, without waiting for
    // the next text.
    Call("set_caretBlinkRate", &rate);
    EXPECT_NE(field->m_BlinkRoutine, nullptr);
    // Cleared by hand as it was set by hand, so that the fixture is not torn down with a field
    // that still counts as focused.
    field->m_HasFocus = false;
}

TEST_F(InputFieldModel, ANewFieldHasTheDefaultsAndTheWordSeparators)
{
    EXPECT_EQ(field->m_ScrollSensitivity, 1.0f);
    EXPECT_EQ(field->m_AsteriskChar, u'*');
    EXPECT_EQ(field->m_GlobalPointSize, 14.0f);
    EXPECT_EQ(field->m_CaretBlinkRate, 0.85f);
    EXPECT_EQ(field->m_CaretWidth, 1);
    EXPECT_TRUE(field->m_RichText && field->m_OnFocusSelectAll && field->m_ResetOnDeActivation && field->m_RestoreOriginalTextOnEscape &&
                field->m_isRichTextEditingAllowed);
    EXPECT_EQ(field->m_DoubleClickWindow, 0.5f);
    EXPECT_EQ(field->m_SelectionColor.b, 1.0f);
    EXPECT_FLOAT_EQ(field->m_SelectionColor.a, 192.0f / 255.0f);
    EXPECT_NE(field->m_Text, nullptr);
    // The event objects exist from the start, which is why the tests above can add listeners
    // without creating them first.
    for (VorlaEventScript* event : {field->m_OnEndEdit, field->m_OnSubmit, field->m_OnSelect, field->m_OnDeselect, field->m_OnTextSelection,
                                    field->m_OnEndTextSelection, field->m_OnValueChanged})
        EXPECT_NE(event, nullptr);
    EXPECT_NE(field->m_KeyEvent, nullptr);
    DravikArray* separators = InputFieldStaticsOf().s_WordSeparators;
    ASSERT_NE(separators, nullptr);
    // A managed array has no terminating zero, so the string is built from its first element's
    // address and its length. The comparison fixes the order of the six separators as well as the
    // set.
    EXPECT_EQ(std::u16string(static_cast<char16_t*>(dravik_array_addr(separators, sizeof(char16_t), 0)), dravik_array_length(separators)),
              u" .,\t\r\n");
}
TEST_F(InputFieldModel, TheScrollbarHandlerLogsEachEventAndTracksItsSelection)
{
    auto* handler = reinterpret_cast<ScrollbarEventHandlerScript*>(
        UITests::AddScript(UITests::NewUIObject("handler", canvasObject), RichTextClass("SCV_ScrollbarEventHandler")));
    ASSERT_NE(handler, nullptr);
    DravikClass* klass = RichTextClass("SCV_ScrollbarEventHandler");
    // The capture has to exist before the handler is called, or the messages would be missed.
    LogCapture log;
    UITests::Call(klass, "OnSelect", handler, {nullptr});
    EXPECT_TRUE(handler->selected);
    // A click is logged but leaves the selection as it was, here still set by OnSelect.
    UITests::Call(klass, "OnPointerClick", handler, {nullptr});
    EXPECT_TRUE(handler->selected);
    UITests::Call(klass, "OnDeselect", handler, {nullptr});
    EXPECT_FALSE(handler->selected);
    const std::string text = log.Text();
    const size_t select = text.find(kScrollbarHandlerSelectMessage), click = text.find(kScrollbarHandlerClickMessage),
                 deselect = text.find(kScrollbarHandlerDeselectMessage);
    // Each message has to be found before the order is compared: npos is the largest value, so a
    // missing deselect message would pass the last comparison.
    ASSERT_NE(select, std::string::npos) << text;
    ASSERT_NE(click, std::string::npos) << text;
    ASSERT_NE(deselect, std::string::npos) << text;
    EXPECT_LT(select, click);
    EXPECT_LT(click, deselect);
}
} // namespace
