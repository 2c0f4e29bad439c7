// The input field's model: content presets, the text property's filtering,
// validation and limit, the built-in character rules and typing in place.
#include "Scripts/UI/InputField.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/UI/UITestSupport.h"
#include "Tests/Scripts/UI/WidgetTestSupport.h"
#include "Tests/Runtime/Input/LoadedInputManager.h"
#include "Tests/Support/LogCapture.h"

#include <array>
#include <string>

using namespace UITests;
using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
// Drives an input field with its label through the text property, typed characters, queued key
// events, a fake on-screen keyboard and pointer drags, then compares text, caret, events and
// meshes. A script-side listener receives the field's delegates and writes "value:" and "end:"
// entries into the shared Events() list. The fixtures build on each other: the plain field, then a
// fixed-width font that makes positions predictable, then the drawn caret, and on top of that the
// keyboard or the pointer. Much state is written straight into fields, so the order of setup,
// layout and action in a test matters.
struct FieldListener
{
    // Must stay first: the runtime treats a pointer to the object as a pointer to its header, and
    // the delegates below are bound to &listener->header.
    DravikObject header;
    int32_t examined;
};

// Null is written out as a word, so "value:null" and the empty text's "value:" cannot be confused.
void ListenerText(FieldListener*, DravikString* text)
{
    Events().push_back("value:" + (text == nullptr ? std::string("null") : dravik_string_to_utf8(text)));
}

// Goes into the same list as the change events, so the joined string also shows which of them came
// first.
void ListenerEnd(FieldListener*, DravikString* text)
{
    Events().push_back("end:" + (text == nullptr ? std::string("null") : dravik_string_to_utf8(text)));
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
// Delegates find these methods by name and parameter count: "Text" and "End" with 1, "Validate"
// with 3. A changed signature here needs the matching count in the lookups.
const DravikMethodDefinition kListenerMethods[] = {
    {"Text", "System.Void", "System.String", kDravikMethodPublic, DravikInstanceThunkFor<&ListenerText>},
    {"End", "System.Void", "System.String", kDravikMethodPublic, DravikInstanceThunkFor<&ListenerEnd>},
    {"Validate", "System.Char", "System.String,System.Int32,System.Char", kDravikMethodPublic, DravikInstanceThunkFor<&ListenerValidate>},
};
// The instance size comes from sizeof and the field offset from offsetof, so the native struct and
// the script class keep one layout.
const DravikClassDefinition kClasses[] = {
    {"UITests", "FieldListener", nullptr, kDravikClassPublic, sizeof(FieldListener), kListenerFields, kListenerMethods},
};

DravikClass* ListenerClass()
{
    // The static initializer runs once, on the first call, so the class is added to its image a
    // single time. The comma operator makes sure the UI classes exist before that.
    static const bool added = (EnsureUIClasses(), dravik_image_add_classes(dravik_image_register("ScriptingTests.dll"), kClasses));
    (void)added;
    return TestClass("FieldListener");
}

// The length is measured up to the first NUL, so a literal with a NUL inside is cut there. A test
// that needs one passes dravik_string_new_utf16 an explicit length.
DravikString* S(const char16_t* s)
{
    return dravik_string_new_utf16(s, std::char_traits<char16_t>::length(s));
}

struct InputFieldTest : WidgetTest
{
    LoadedInputManager input;   // the input method's composition text lives there
    InputFieldScript* field = nullptr;
    TextScript* label = nullptr;
    FieldListener* listener = nullptr;

    void SetUp() override
    {
        WidgetTest::SetUp();
        // The override is process-wide state. It is forced to 0 here so that typing goes in place,
        // and TearDown puts it back with -1 to keep it from reaching other tests.
        SetInputFieldKeyboardSupportedForTests(0);
        field = reinterpret_cast<InputFieldScript*>(NewWidget("InputField", "field"));
        // The label is a child of the field, so it shares the field's life and the caret object
        // can later be placed beside it.
        GameObject& textObject = NewUIObject("label", &ObjectOf(field));
        label = reinterpret_cast<TextScript*>(AddScript(textObject, UIClass("Text")));
        InputFieldSetTextComponent(field, label);
        listener = reinterpret_cast<FieldListener*>(dravik_object_new(ListenerClass()));
        // Closes the generic one-argument action over System.String, since a delegate needs a
        // concrete class. Its signature is then that of the listener's "Text" method.
        DravikClass* action = dravik_class_inflate(dravik_class_from_type(dravik_type_from_name("VorlaEngine.Events.VorlaAction`1", nullptr)),
                                                   std::array<DravikClass*, 1>{dravik_class_from_type(dravik_type_from_name("System.String", nullptr))});
        AddVorlaEventListener(field->m_OnValueChanged,
                              dravik_delegate_new(action, &listener->header, dravik_class_get_method_from_name(ListenerClass(), "Text", 1)));
        // Whatever the setup sent is dropped, so tests can compare the joined list from the start.
        Events().clear();
    }
    void TearDown() override
    {
        SetInputFieldKeyboardSupportedForTests(-1);
        WidgetTest::TearDown();
    }
    // Installs the listener as custom validator. It accepts everything, so a difference in the
    // result comes from the limit, and the examined counter tells how far the field read.
    void UseCountingValidator()
    {
        field->m_OnValidateInput = dravik_delegate_new(UIClass("InputField/OnValidateInput"), &listener->header,
                                                       dravik_class_get_method_from_name(ListenerClass(), "Validate", 3));
    }
    std::string Text() { return InputFieldTextUtf8(field); }
    // Characters typed one by one at the caret.
    void Type(const char16_t* typed) { InputFieldAppendString(field, S(typed)); }
    // 1 when the label runs on past its edge, as for single-line fields, and 0 when it wraps.
    int32_t Overflow() { return label->m_FontData->m_HorizontalOverflow; }
};

TEST_F(InputFieldTest, EachPresetSetsItsRowAndLeavesTheRest)
{
    struct Row
    {
        int32_t content, input, keyboard, line, validation;
    };
    // The first two rows expect kLineMultiNewline because those presets leave the line type alone
    // and the value set at the start of the round survives. The other presets force a single line.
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
    // The loop ended on the pin preset, so its password input and keyboard type 4 are what Custom
    // has to keep.
    InputFieldSetContentType(field, kContentCustom);
    EXPECT_EQ(field->m_InputType, kInputPassword) << "Custom keeps every setting";
    EXPECT_EQ(field->m_KeyboardType, 4);
}

TEST_F(InputFieldTest, ChangingOneSettingMakesThePresetCustomExceptLineTypeOnPlainText)
{
    InputFieldSetContentType(field, kContentIntegerNumber);
    // A preset is a promise about several settings together, so a change to one of them drops the
    // field to Custom but leaves the others as they were.
    InputFieldSetCharacterValidation(field, kValidationAlphanumeric);
    EXPECT_EQ(field->m_ContentType, kContentCustom);
    EXPECT_EQ(field->m_CharacterValidation, kValidationAlphanumeric);
    EXPECT_EQ(field->m_KeyboardType, 4) << "the rest stays as the preset left it";
    EXPECT_EQ(field->m_LineType, kLineSingle);

    InputFieldSetContentType(field, kContentStandard);
    // The standard preset does not fix the line type, so this change keeps it. The name preset
    // further down does fix it and becomes Custom.
    InputFieldSetLineType(field, kLineMultiNewline);
    EXPECT_EQ(field->m_ContentType, kContentStandard);
    EXPECT_EQ(Overflow(), 0) << "multi-line wraps";

    InputFieldSetContentType(field, kContentName);
    InputFieldSetLineType(field, kLineMultiSubmit);
    EXPECT_EQ(field->m_ContentType, kContentCustom);

    LogCapture log;
    InputFieldSetContentType(field, kContentStandard);
    // The value is reported in the log but not refused, so the field must be ready to carry it.
    InputFieldSetKeyboardType(field, 8);
    EXPECT_EQ(field->m_KeyboardType, 8) << "still stored";
    EXPECT_EQ(field->m_ContentType, kContentCustom);
    EXPECT_TRUE(log.Contains("Keyboard type 8")) << log.Text();
}

TEST_F(InputFieldTest, TheTextPropertySendsOnlyOnAChangeAndNullCountsAsOne)
{
    // A new field already holds the empty text, so this assignment returns without an event.
    InputFieldSetText(field, dravik_string_empty());
    EXPECT_EQ(JoinedEvents(), "") << "the same text";
    // Null is compared before it is replaced, so it counts as a change from the empty text even
    // though the field ends up storing an empty string again.
    InputFieldSetText(field, nullptr);
    EXPECT_EQ(JoinedEvents(), "value:") << "null on an empty text sends the empty text once";
    EXPECT_NE(field->m_Text, nullptr);

    Events().clear();
    // S measures up to the NUL, so the field receives five characters, a, newline, b, return and
    // c, and a single-line field keeps three of them.
    InputFieldSetText(field, S(u"a\nb\rc\0d"));
    EXPECT_EQ(Text(), "abc") << "single line drops line breaks; the text stops at the first NUL here";
    InputFieldSetLineType(field, kLineMultiNewline);
    // The explicit length of 5 carries the NUL into the field. The newline stays now that the
    // field is multi-line, while the NUL is dropped by the field itself.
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
    // Characters are judged one after another against the text kept so far. In "-12-3" the second
    // minus follows digits and goes; in "4a8.5.1" the letter and the second dot go, leaving 48.51.
    // In "aNNA  lee''" the first letter of a word is raised, later ones are lowered, and the
    // doubled space and apostrophe are reduced to one.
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
        // Emptied first, so that a case starts from the same state and its own assignment always
        // counts as a change.
        InputFieldSetText(field, dravik_string_empty());
        InputFieldSetText(field, S(c.assigned));
        EXPECT_EQ(Text(), c.stored) << dravik_string_to_utf8(S(c.assigned));
        // Comparing with the UTF-8 length works because the expected texts are plain ASCII, one
        // byte per character.
        EXPECT_EQ(field->m_CaretPosition, int32_t(Text().size())) << "the caret ends at the end";
    }

    field->m_CharacterValidation = kValidationNone;
    InputFieldSetCharacterLimit(field, 3);
    InputFieldSetText(field, S(u"abcdef"));
    EXPECT_EQ(Text(), "abc") << "without a validator the text is cut";
    UseCountingValidator();
    // Six characters are offered with a limit of 3. The count shows that the field stops asking
    // once it is full, so a validator does not see the characters beyond the limit.
    InputFieldSetText(field, S(u"uvwxyz"));
    EXPECT_EQ(listener->examined, 3) << "with one only the first three are examined";
    EXPECT_EQ(Text(), "uvw");
    // The limit applies when text comes in; lowering it leaves text that is already stored at its
    // old length.
    InputFieldSetCharacterLimit(field, 2);
    EXPECT_EQ(Text(), "uvw") << "a lower limit does not shorten the stored text";
}

TEST_F(InputFieldTest, TheCharacterRulesLookAtTheTextBeforeTheInsertion)
{
    field->m_CharacterValidation = kValidationInteger;
    // The rule reads the field's caret and selection as well as the position passed in, so both
    // are set up before a call. A result of 0 means the character is refused.
    field->m_CaretPosition = field->m_CaretSelectPosition = 2;
    EXPECT_EQ(InputFieldValidate(field, S(u"12"), 2, u'-'), 0) << "a minus after the digits";
    field->m_CaretPosition = field->m_CaretSelectPosition = 0;
    EXPECT_EQ(InputFieldValidate(field, S(u"12"), 0, u'-'), u'-');
    EXPECT_EQ(InputFieldValidate(field, S(u"-12"), 0, u'5'), 0) << "nothing before a leading minus";
    // The selection now covers index 0 to 1, which is the minus. Typing would replace it, so a
    // digit may go there.
    field->m_CaretSelectPosition = 1;
    EXPECT_EQ(InputFieldValidate(field, S(u"-12"), 0, u'5'), u'5') << "unless the minus is selected";

    field->m_CharacterValidation = kValidationEmailAddress;
    // Position 2 is past the end of "a.", so the last character is looked at instead, and that is
    // a dot.
    EXPECT_EQ(InputFieldValidate(field, S(u"a."), 2, u'.'), 0) << "a dot at the end after a dot";
    EXPECT_EQ(InputFieldValidate(field, S(u"a.b"), 0, u'.'), 0) << "the character after the insertion point is a dot";
    // The characters at indexes 2 and 3 are b and c, so the dot passes although index 1 holds one
    // too.
    EXPECT_EQ(InputFieldValidate(field, S(u"a.bc"), 2, u'.'), u'.') << "only the two after the insertion point count";
    EXPECT_EQ(InputFieldValidate(field, S(u""), 0, u'.'), u'.');
    EXPECT_EQ(InputFieldValidate(field, S(u"a@b"), 3, u'@'), 0) << "a second at sign";

    field->m_CharacterValidation = kValidationName;
    // The letter after an apostrophe is left as typed, so both O'Neil and o'neil can be entered.
    // Inside an ordinary word a capital is lowered, as the C after "ab" shows.
    EXPECT_EQ(InputFieldValidate(field, S(u"o'"), 2, u'N'), u'N') << "after an apostrophe the case is kept";
    EXPECT_EQ(InputFieldValidate(field, S(u"o'"), 2, u'n'), u'n');
    EXPECT_EQ(InputFieldValidate(field, S(u"ab"), 2, u'C'), u'c');
    EXPECT_EQ(InputFieldValidate(field, S(u"ab"), 1, u' '), u' ');
    // Index 1 of "a b" is the space itself, so a new one would stand right in front of it.
    EXPECT_EQ(InputFieldValidate(field, S(u"a b"), 1, u' '), 0) << "a space before a space";

    SetEnabled(reinterpret_cast<BehaviourScript*>(field), false);
    EXPECT_EQ(InputFieldValidate(field, S(u"a b"), 1, u' '), u' ') << "a disabled field validates nothing";
}

TEST_F(InputFieldTest, TypingInPlaceValidatesAtTheCaretAndReplacesTheSelection)
{
    InputFieldSetContentType(field, kContentDecimalNumber);
    // The letter, the second dot and the control character at the end are refused one by one.
    // Refused characters send no event, which leaves five events for five kept characters.
    Type(u"4a8.5.1\x01");
    EXPECT_EQ(Text(), "48.51");
    EXPECT_EQ(JoinedEvents(), "value:4,value:48,value:48.,value:48.5,value:48.51") << "one event per inserted character";

    // The selection from 1 to 3 covers "8." in "48.51". Deleting it and inserting 7 gives 4751
    // with the caret behind the new character.
    field->m_CaretPosition = 1;
    field->m_CaretSelectPosition = 3;
    Type(u"7");
    EXPECT_EQ(Text(), "4751") << "the selection goes, the character takes its place";
    EXPECT_EQ(field->m_CaretPosition, 2);
    EXPECT_EQ(field->m_CaretSelectPosition, 2);

    // The text is already four characters long. Deleting the selected 4 leaves 751, which fills
    // the limit of 3, so the 9 finds no room.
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
    // With a keyboard reported as supported, text has to come from that keyboard, so in-place
    // typing is turned away. TearDown resets this.
    SetInputFieldKeyboardSupportedForTests(1);
    Type(u"1");
    EXPECT_EQ(Text(), "751") << "the on-screen keyboard takes the typing then";
}

TEST_F(InputFieldTest, TypingStopsAtTheLongestText)
{
    // One character below the longest text of 16382, so the y still fits and the z does not.
    InputFieldSetText(field, dravik_string_new(std::string(16381, 'x').c_str()));
    field->m_CaretPosition = field->m_CaretSelectPosition = 16381;
    Type(u"yz");
    EXPECT_EQ(Text().size(), 16382u);
    EXPECT_EQ(Text().back(), 'y');
}

// The component's menu entry and the older name of SelectAll that scripts call.
TEST_F(InputFieldTest, TheClassOffersItsMenuEntryAndTheOlderSelectAll)
{
    // Repeats the layout of the attribute object so that its fields can be read directly. The
    // field order must match the script class, and the cast is made after the class name has been
    // checked.
    struct MenuView
    {
        DravikObject header;
        DravikString* path;
        int32_t order;
    };
    // The result may be null when a class has no attributes, which the loop condition covers.
    DravikArray* attributes = dravik_class_get_custom_attributes(UIClass("InputField"));
    const MenuView* menu = nullptr;
    for (uint32_t i = 0; attributes != nullptr && i < dravik_array_length(attributes); ++i)
        if (std::string(dravik_class_get_name(dravik_array_data<DravikObject*>(attributes)[i]->klass)) == "AddComponentMenu")
            menu = reinterpret_cast<const MenuView*>(dravik_array_data<DravikObject*>(attributes)[i]);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(dravik_string_to_utf8(menu->path), "UI/Input Field");
    EXPECT_EQ(menu->order, 31);

    InputFieldSetText(field, S(u"abc"));
    // A caret in the middle makes the effect visible. Selecting everything leaves the caret at the
    // end, 3, and the other end of the selection at 0.
    field->m_CaretPosition = field->m_CaretSelectPosition = 1;
    const Outcome outcome = Call(UIClass("InputField"), "OnFocus", field);
    EXPECT_EQ(outcome.exception, nullptr);
    EXPECT_EQ(field->m_CaretPosition, 3);
    EXPECT_EQ(field->m_CaretSelectPosition, 0);
}
} // namespace

// ---- keys ----
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/FontImpl.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Utilities/CopyPasteBuffer.h"

namespace
{
// Bit values, so they can be joined with |, as the control-alt case does.
constexpr int32_t kShift = 1, kControl = 2, kAlt = 4;

// A static font whose every printable character is 10 pixels wide: line
// spacing 18, ascent 12, size 16.
TextRendering::Font* NewFixedWidthFont()
{
    auto* font = static_cast<TextRendering::Font*>(
        Object::Produce(TypeOf<TextRendering::Font>(), TypeOf<TextRendering::Font>(), 0, kMemBaseObject, kCreateObjectDefault));
    font->Reset();
    font->SetName("fixed");
    font->SetFontSize(16);
    font->SetLineSpacing(18.0f);
    TextRenderingPrivate::FontImpl& impl = font->GetImpl();
    impl.m_Ascent = 12.0f;
    impl.m_Descent = -4.0f;
    // Covers the printable ASCII range 32 to 126. A character outside it, such as U+263A, has no
    // glyph, and one test depends on that.
    for (uint32_t c = 32; c < 127; ++c)
    {
        TextRenderingPrivate::FontImpl::CharacterInfo glyph;
        glyph.index = c;
        // One glyph box serves all characters. The advance is what sets the caret's steps, so
        // character n starts 10 * n units from the left edge.
        glyph.uv = Rectf(0.0f, 0.5f, 0.25f, -0.25f);
        glyph.vert = Rectf(1.0f, 11.0f, 8.0f, -12.0f);
        glyph.advance = 10.0f;
        impl.m_CharacterRects.push_back(glyph);
    }
    // Called after the last glyph is added, so that the cached data covers the whole set.
    impl.CacheRects();
    return font;
}

// An active field whose label uses that font at its own size (one unit is
// one pixel), left and top aligned in a 100 by 40 rectangle.
struct InputFieldKeysTest : InputFieldTest
{
    // Owned by the test. It is destroyed after the base TearDown, when the label that used it is
    // gone.
    TextRendering::Font* font = nullptr;

    void SetUp() override
    {
        InputFieldTest::SetUp();
        // The event queue belongs to the engine and outlives a test, so it is emptied at both
        // ends.
        GetGUIEventManager().ClearEvents();
        font = NewFixedWidthFont();
        TextSetFont(label, reinterpret_cast<FontScript*>(Scripting::ScriptingWrapperFor(font)));
        TextSetFontSize(label, 16);
        TextSetAlignment(label, 0);
        SizeLabel(100, 40);
        // Set by hand instead of going through activation, which keeps the on-screen keyboard and
        // the event system out of these tests.
        field->m_InputActive = true;
    }
    void TearDown() override
    {
        GetGUIEventManager().ClearEvents();
        InputFieldTest::TearDown();
        DestroySingleObject(font);
    }
    void SizeLabel(float w, float h)
    {
        ObjectOf(label).QueryComponent<UI::RectTransform>()->SetSizeDelta(Vector2f(w, h));
    }
    // The text laid out as the field shows it, so line moves have geometry.
    void Start(const char16_t* text, int32_t caret, int32_t select = -1)
    {
        // Written past the text property, so nothing is validated, cut or reported. A negative
        // select stands for no selection and puts both ends at the caret.
        field->m_Text = S(text);
        field->m_CaretPosition = caret;
        field->m_CaretSelectPosition = select < 0 ? caret : select;
        InputFieldUpdateLabel(field);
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
        // The field takes key events from the queue in its per-frame update, so without this call
        // the queued key would have no effect.
        InputFieldOnUpdateSelected(field, nullptr);
    }
    // The anchor comes first and the moving end second; equal values mean there is no selection.
    std::pair<int32_t, int32_t> Positions() { return {field->m_CaretPosition, field->m_CaretSelectPosition}; }
};

TEST_F(InputFieldKeysTest, DeletingAtTheEndsSendsNothing)
{
    // Code 8 deletes the character before the caret and 127 the one after it. At index 0 and at
    // the end there is nothing on that side, so the text stays and no event is sent.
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
    // The selection from 1 to 3 covers b and c. With a selection both keys remove exactly that, in
    // one event.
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
    // Codes 276 and 275 move left and right, 273 and 274 up and down, 278 and 279 to the start and
    // end. In "ab cd ef" the separator at index 5 puts the word start at 6. In "ab\ncd" index 4 is
    // column 1 of the second line, so up lands on index 1. Where there is no line to go to, the
    // caret moves to the start or the end of the text.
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
        {u"hello", 3, 3, 274, 0, kLineSingle, {5, 5}, "single-line down"},
        {u"ab\ncd", 3, 3, 274, 0, kLineMultiNewline, {5, 5}, "down on the last line to the end"},
        {u"ab\ncdef", 5, 5, 273, 0, kLineMultiNewline, {2, 2}, "up from beyond the line above stops at its end"},
        {u"hello", 2, 2, 97, kControl, kLineSingle, {5, 0}, "control-a selects all"},
    };
    for (const Case& c : cases)
    {
        // Set before Start, because the layout that up and down rely on depends on the line type.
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
    // Sets the selection again, so that the password case starts from the same state as the plain
    // one.
    Start(u"secret", 0, 6);
    Key(99, kControl);
    EXPECT_EQ(GetCopyBuffer(), "") << "copying a password copies nothing";
    // A known value goes in first, so the empty buffer afterwards shows that cutting a password
    // overwrote it.
    SetCopyBuffer("xyz");
    Key(120, kControl);
    EXPECT_EQ(GetCopyBuffer(), "");
    EXPECT_EQ(Text(), "") << "cut still deletes";
    // Pasting goes through the same per-character path as typing, which is why the control
    // character is lost.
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
    // 13 is return, 271 the keypad's enter and 27 escape. In a newline field return inserts a line
    // break, so the edit stays open.
    const Case cases[] = {
        {kLineSingle, 13, true}, {kLineMultiSubmit, 271, true}, {kLineMultiNewline, 13, false}, {kLineSingle, 27, true},
    };
    for (const Case& c : cases)
    {
        field->m_LineType = c.line;
        // Both flags are set again for every row, since the row before may have ended the edit or
        // cancelled it.
        field->m_InputActive = true;
        field->m_Cancelled = false;
        Start(u"", 0);
        // Return carries a newline character as a real key press does; the other two keys carry
        // none.
        Key(c.key, 0, c.key == 13 ? u'\n' : 0);
        EXPECT_EQ(field->m_InputActive, !c.ends) << c.line << " " << c.key;
        EXPECT_EQ(field->m_Cancelled, c.key == 27);
    }

    field->m_LineType = kLineSingle;
    field->m_InputActive = true;
    // Activation normally stores this text. The fixture skips activation, so the test provides the
    // text that escape returns to.
    field->m_TextOnActivate = S(u"before");
    Start(u"after", 5);
    Key(27);
    EXPECT_EQ(Text(), "before") << "escape restores the text the edit began with";
}

TEST_F(InputFieldKeysTest, CharactersOfKeyEventsAreTypedInPlace)
{
    field->m_LineType = kLineMultiNewline;
    Start(u"", 0);
    // A key code of 0 with a character stands for a pure text event, so the character filter is
    // tested without any key handling.
    Key(0, 0, u'\n');
    EXPECT_EQ(Text(), "\n") << "a newline in a newline field";
    field->m_LineType = kLineSingle;
    Start(u"", 0);
    Key(9, 0, u'\t');
    EXPECT_EQ(Text(), "") << "a single-line tab is ignored";
    Key(0, 0, u'\r');
    EXPECT_EQ(Text(), "") << "and so is a single-line return character";
    // Character 3 becomes a newline before it is inserted, and this holds even though the field is
    // single-line at this point.
    Key(0, 0, char16_t(3));
    EXPECT_EQ(Text(), "\n") << "end-of-text inserts a newline";
    Key(0, 0, char16_t(127));
    EXPECT_EQ(Text(), "\n") << "the delete character is not typed";
    // Select-all asks for control without alt. With both held the event counts as text, which
    // keyboards that form characters with that pair need.
    Key(97, kControl | kAlt, u'a');
    EXPECT_EQ(Text(), "\na") << "control-alt-a is no select-all: it types its 'a'";
    EXPECT_EQ(Positions(), std::make_pair(2, 2));
    // The field asks the label's font for the character, and the fixed-width font ends at 126.
    Key(0, 0, char16_t(0x263A));
    EXPECT_EQ(Text(), "\na") << "a character the font lacks is not typed";
}
} // namespace



// ---- display ----
#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Misc/TimeManager.h"
#include "Scripts/Engine/MeshScripts.h"
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/Layout/LayoutElement.h"

namespace
{
// Two opposite corners of a drawn quad. Exact comparison works because the font and the rectangle
// give whole-number coordinates.
struct Quad
{
    float left, bottom, right, top;
    bool operator==(const Quad&) const = default;
};
// Lets a failed comparison print the corners instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Quad& q)
{
    return out << "(" << q.left << ", " << q.bottom << ")-(" << q.right << ", " << q.top << ")";
}

// The label's rectangle is centred on its pivot: x from -50 to 50, y from
// -20 to 20; with the upper-left anchor the first line's top is at 20 and
// each line is 18 high, the characters 10 wide from x = -50.
struct InputFieldDisplayTest : InputFieldKeysTest
{
    TextScript* placeholder = nullptr;

    void SetUp() override
    {
        InputFieldKeysTest::SetUp();
        GameObject& placeholderObject = NewUIObject("placeholder", &ObjectOf(field));
        placeholder = reinterpret_cast<TextScript*>(AddScript(placeholderObject, UIClass("Text")));
        field->m_Placeholder = reinterpret_cast<GraphicScript*>(placeholder);
        field->m_HideMobileInput = true;   // this platform draws no caret of its own otherwise
        // A rate of 0 keeps the caret steady, so a mesh read at any moment contains it.
        field->m_CaretBlinkRate = 0.0f;
    }
    std::string Label() { return dravik_string_to_utf8(label->m_Text); }
    // The placeholder is hidden by disabling its component, so its game object stays active.
    bool PlaceholderShown() { return GetEnabled(reinterpret_cast<BehaviourScript*>(placeholder)); }
    // The caret and selection mesh as the rebuild pass builds it, after the
    // label has laid out its part of the text.
    std::vector<Quad> Drawn(Color32Script* colour = nullptr)
    {
        // The mesh is rebuilt in the canvas update, and just for graphics marked dirty, so both
        // calls are needed before it can be read.
        InputFieldMarkGeometryAsDirty(field);
        CanvasUpdateRegistryPerformUpdate(CanvasUpdateRegistryInstance());
        std::vector<Quad> quads;
        // The mesh is missing until a caret has been drawn once, and again after the field is
        // disabled; both count as nothing drawn.
        if (field->m_CaretMesh == nullptr)
            return quads;
        auto* mesh = reinterpret_cast<MeshScript*>(field->m_CaretMesh);
        DravikArray* vertices = MeshVertices(mesh);
        const Vector3Script* v = dravik_array_data<Vector3Script>(vertices);
        // Vertices 0 and 2 of a quad are opposite corners, which is enough for an upright
        // rectangle.
        for (uint32_t i = 0; i + 3 < dravik_array_length(vertices); i += 4)
            quads.push_back({v[i].x, v[i].y, v[i + 2].x, v[i + 2].y});
        DravikArray* colours = MeshColors32(mesh);
        // An empty mesh has no colours, and the caller's value is then left as it was.
        if (colour != nullptr && colours != nullptr && dravik_array_length(colours) > 0)
            *colour = dravik_array_data<Color32Script>(colours)[0];
        return quads;
    }
};

TEST_F(InputFieldDisplayTest, TheLabelShowsThePlaceholderForNothingAndMasksAPasswordWithItsComposition)
{
    field->m_InputActive = false;
    InputFieldUpdateLabel(field);
    EXPECT_TRUE(PlaceholderShown());
    EXPECT_EQ(Label(), "");
    EXPECT_TRUE(field->m_InputTextGenerator == nullptr ||
                !reinterpret_cast<TextGeneratorScript*>(field->m_InputTextGenerator)->m_HasGenerated)
        << "an empty text is not laid out";

    InputFieldSetText(field, S(u"abc"));
    EXPECT_FALSE(PlaceholderShown());
    EXPECT_EQ(Label(), "abc");

    field->m_CaretPosition = field->m_CaretSelectPosition = 1;
    // The two composed characters are shown but not stored: "abc" with the caret at 1 displays as
    // a, xy, bc, and the caret moves on from 1 to 1 + 2 = 3.
    input.Get().SetCompositionString("xy");
    InputFieldUpdateLabel(field);
    EXPECT_EQ(Label(), "axybc") << "the composition shows at the caret";
    EXPECT_EQ(InputFieldCaretPositionInternal(field), 3) << "and counts into the caret's position";
    InputFieldSetContentType(field, kContentPassword);
    InputFieldUpdateLabel(field);
    EXPECT_EQ(Label(), "*****") << "one mask per character, composition included";
    field->m_AsteriskChar = u'#';
    // The stored text is empty, but the two composed characters still count as content, so they
    // are masked and the placeholder stays hidden.
    InputFieldSetText(field, S(u""));
    EXPECT_EQ(Label(), "##") << "composing on an empty text";
    EXPECT_FALSE(PlaceholderShown());
    input.Get().SetCompositionString("");
}

TEST_F(InputFieldDisplayTest, ALongSingleLineScrollsItsWindowToTheCaretAndBack)
{
    // The label is 100 wide and a character 10, so ten of the twenty fit. With the caret at 20 the
    // window covers indexes 10 to 20.
    Start(u"abcdefghijklmnopqrst", 20);
    EXPECT_EQ(Label(), "klmnopqrst") << "the last ten that fit";
    Key(278);
    EXPECT_EQ(Label(), "abcdefghij");
    // Ten steps bring the caret to 10, the window's right end, which still counts as inside. The
    // eleventh pushes the window on by one character.
    for (int i = 0; i < 10; ++i)
        Key(275);
    EXPECT_EQ(Label(), "abcdefghij") << "a caret at the window's end stays in it";
    Key(275);
    EXPECT_EQ(Label(), "bcdefghijk");
    EXPECT_EQ(field->m_VisibleStart, 1);
    // The caret is ten characters into the window, x = -50 + 10 * 10 = 50, and one unit wide. The
    // line runs from 20 down to 2.
    EXPECT_EQ(Drawn(), (std::vector<Quad>{{50, 2, 51, 20}})) << "the caret after the window's last character";
}

TEST_F(InputFieldDisplayTest, AMultiLineWindowScrollsByWholeLines)
{
    field->m_LineType = kLineMultiNewline;
    Start(u"a\nb\nc\nd", 0);
    EXPECT_EQ(Label(), "a\nb") << "two lines of 18 fit in 40";
    Key(279);
    EXPECT_EQ(Label(), "c\nd") << "the caret's line is the last one shown";
    // The end key left the caret at index 7. Two moves up at column 1 pass 5 and reach 3, just
    // after the b, which is above the window and pulls it up by one line.
    Key(273);
    Key(273);
    EXPECT_EQ(field->m_CaretSelectPosition, 3);
    EXPECT_EQ(Label(), "b\nc") << "one line back up";
    EXPECT_EQ(Drawn(), (std::vector<Quad>{{-40, 2, -39, 20}})) << "after the b, on the window's first line";
}

TEST_F(InputFieldDisplayTest, TheCaretAndSelectionQuadsLieOnTheCharacters)
{
    struct Case
    {
        int32_t line;
        const char16_t* text;
        int32_t caret, select;
        std::vector<Quad> quads;
        const char* what;
    };
    // Index n lies at x = -50 + 10 * n. The selection 1 to 4 in "ab\ncd" covers the b on the first
    // line and the c on the second, so it makes two quads. Fifteen characters would end at x 100,
    // so the caret is held at the right edge, 50.
    const Case cases[] = {
        {kLineSingle, u"abcdef", 2, 2, {{-30, 2, -29, 20}}, "a caret one unit wide before the c"},
        {kLineSingle, u"abcdef", 4, 1, {{-40, 2, -10, 20}}, "b to d selected"},
        {kLineMultiNewline, u"ab\ncd", 1, 4, {{-40, 2, -30, 20}, {-50, -16, -40, 2}}, "one quad per line"},
        {kLineMultiNewline, u"abcdefghijklmno", 15, 15, {{50, 2, 51, 20}}, "a caret beyond the right edge is drawn at it"},
    };
    for (const Case& c : cases)
    {
        field->m_LineType = c.line;
        // Writing m_LineType directly does not update the label's overflow. It is set here so that
        // the fifteen letters stay on one line.
        label->m_FontData->m_HorizontalOverflow = 1;
        Start(c.text, c.caret, c.select);
        // As bytes this is 0.2 * 255 = 51, 0.4 * 255 = 102 and 0.6 * 255 = 153.
        reinterpret_cast<GraphicScript*>(label)->m_Color = {0.2f, 0.4f, 0.6f, 1.0f};
        Color32Script colour{};
        EXPECT_EQ(Drawn(&colour), c.quads) << c.what;
        // The caret takes the text's colour; the selection its own.
        const Color32Script expected = c.caret == c.select ? Color32Script{51, 102, 153, 255} : Color32Script{168, 206, 255, 192};
        EXPECT_EQ(std::vector<int>({colour.r, colour.g, colour.b, colour.a}), std::vector<int>({expected.r, expected.g, expected.b, expected.a}))
            << c.what;
    }
    field->m_CustomCaretColor = true;
    // The half is chosen for its rounding: 0.5 * 255 = 127.5, which becomes 127.
    field->m_CaretColor = {1.0f, 0.5f, 0.0f, 1.0f};
    Start(u"ab", 1);
    Color32Script colour{};
    Drawn(&colour);
    EXPECT_EQ(std::vector<int>({colour.r, colour.g, colour.b}), std::vector<int>({255, 127, 0})) << "a custom colour, truncated";

    InputFieldDeactivateInputField(field);
    EXPECT_EQ(Drawn(), std::vector<Quad>()) << "an inactive field's mesh is empty";
}

TEST_F(InputFieldDisplayTest, TheCaretObjectSitsFirstBesideTheTextAndCopiesItsPlacement)
{
    // Moved off the default position, so that equal placement of the caret object must come from
    // copying.
    ObjectOf(label).QueryComponent<UI::RectTransform>()->SetAnchoredPosition(Vector2f(7, -3));
    field->m_HideMobileInput = false;
    Start(u"ab", 1);
    EXPECT_EQ(Drawn(), std::vector<Quad>());
    EXPECT_EQ(field->m_CaretRenderer, nullptr) << "this platform draws no caret unless its input line is hidden";

    field->m_HideMobileInput = true;
    EXPECT_EQ(Drawn().size(), 1u);
    Transform& parent = *ObjectOf(field).QueryComponent<Transform>();
    // Caret, label and placeholder. As first child the caret is drawn before the text and so lies
    // beneath it.
    ASSERT_EQ(parent.GetChildrenCount(), 3);
    GameObject& caret = parent.GetChild(0).GetGameObject();
    EXPECT_EQ(std::string(caret.GetName()), "field Caret");
    EXPECT_EQ(int(caret.GetHideFlags()), 52);
    EXPECT_EQ(caret.GetLayer(), ObjectOf(field).GetLayer());
    auto* rect = caret.QueryComponent<UI::RectTransform>();
    EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(7, -3));
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(100, 40));
    auto* element = reinterpret_cast<LayoutElementScript*>(
        GetComponent<LayoutElementScript>(reinterpret_cast<GameObjectScript*>(Scripting::ScriptingWrapperFor(&caret))));
    ASSERT_NE(element, nullptr);
    // Keeps a layout group on the field from counting or moving the caret object.
    EXPECT_TRUE(element->m_IgnoreLayout);

    ObjectOf(label).QueryComponent<UI::RectTransform>()->SetSizeDelta(Vector2f(80, 30));
    // Called on its own to show that the placement follows the label without a redraw.
    InputFieldAssignPositioningIfNeeded(field);
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(80, 30));
    Drawn();
    EXPECT_EQ(parent.GetChildrenCount(), 3) << "made once";
}

TEST_F(InputFieldDisplayTest, TheBlinkFollowsUnscaledTimeAndARateOfZeroIsSteady)
{
    // A reference to the engine's own clock, so that the test can set the time and does not have
    // to wait.
    TimeManager::ClockState& clock = GetTimeManager().activeClock;
    clock.unscaledTime = 10.0;
    Start(u"ab", 1);
    EXPECT_TRUE(field->m_CaretShown);
    EXPECT_EQ(field->m_BlinkRoutine, nullptr) << "steady";

    float rate = 2.0f;
    // Goes through the script setter, because it is the setter that starts and stops the routine;
    // writing the field would change just the number.
    Call(UIClass("InputField"), "set_caretBlinkRate", field, {&rate});
    ASSERT_NE(field->m_BlinkRoutine, nullptr) << "starts blinking at once";
    std::string phases;
    // Two blinks a second make a period of 0.5 with 0.25 on and 0.25 off, counted from 10.0. So
    // 10.1 is on, 10.3 off, 10.55 is 0.05 into the second period and on, and 10.8 is 0.3 into it
    // and off.
    for (double t : {10.1, 10.3, 10.55, 10.8})
    {
        clock.unscaledTime = t;
        Frame();
        phases += field->m_CaretShown ? "on " : "off ";
    }
    EXPECT_EQ(phases, "on off on off ") << "half a period on, half off";
    EXPECT_EQ(Drawn(), std::vector<Quad>()) << "the hidden phase draws nothing";

    // The caret was in its hidden phase, so seeing it again shows that the move restarted the
    // cycle.
    Key(276);
    EXPECT_TRUE(field->m_CaretShown) << "a move restarts the cycle";
    rate = 0.0f;
    Call(UIClass("InputField"), "set_caretBlinkRate", field, {&rate});
    clock.unscaledTime = 11.3;
    Frame();
    EXPECT_TRUE(field->m_CaretShown) << "rate 0 stops the blink";
    EXPECT_EQ(field->m_BlinkRoutine, nullptr);
}

TEST_F(InputFieldDisplayTest, TheTextComponentsDirtyCallbacksFollowTheComponentAndTheFieldsLife)
{
    Start(u"abc", 3);
    // Puts a wrong text into the component and marks it dirty. A field that listens answers at
    // once by writing its own text back, so the returned string tells whether it was registered.
    auto dirty = [&](TextScript* text) {
        text->m_Text = S(u"zzz");
        GraphicSetVerticesDirty(reinterpret_cast<GraphicScript*>(text));
        return dravik_string_to_utf8(text->m_Text);
    };
    EXPECT_EQ(dirty(label), "abc") << "the label update answers its dirty vertices";
    SetEnabled(reinterpret_cast<BehaviourScript*>(field), false);
    EXPECT_EQ(dirty(label), "zzz") << "a disabled field listens no more";
    SetEnabled(reinterpret_cast<BehaviourScript*>(field), true);
    EXPECT_EQ(dirty(label), "abc");

    auto* other = reinterpret_cast<TextScript*>(AddScript(NewUIObject("other", &ObjectOf(field)), UIClass("Text")));
    // The new component has no font of its own yet, and the field needs one to lay out its text.
    TextSetFont(other, TextFont(label));
    InputFieldSetTextComponent(field, other);
    EXPECT_EQ(dirty(label), "zzz") << "the old component is let go";
    EXPECT_EQ(dirty(other), "abc");
}

TEST_F(InputFieldDisplayTest, TheLayoutValuesMeasureTheStoredText)
{
    InputFieldSetContentType(field, kContentPassword);
    InputFieldSetText(field, S(u"abcd"));
    // Calls the getter by name through the script class, as a layout system would, and unboxes the
    // float it returns.
    auto value = [&](const char* name) { return *static_cast<float*>(dravik_object_unbox(Call(UIClass("InputField"), name, field).result)); };
    // Four characters of 10. The height is 12 - (-4) = 16, so a single line is measured without
    // the line spacing of 18.
    EXPECT_EQ(value("get_preferredWidth"), 40.0f);
    EXPECT_EQ(value("get_preferredHeight"), 16.0f) << "ascent to descent";
    EXPECT_EQ(value("get_minWidth"), 0.0f);
    EXPECT_EQ(value("get_flexibleHeight"), -1.0f);
    EXPECT_EQ(*static_cast<int32_t*>(dravik_object_unbox(Call(UIClass("InputField"), "get_layoutPriority", field).result)), 1);
}
} // namespace

// ---- the on-screen keyboard ----
#include "Runtime/Input/OnScreenKeyboard.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace
{
// The shell's keyboard as the field sees it through the engine's hooks.
struct FakeKeyboard
{
    std::string text;
    bool active = false, done = false, canceled = false;
    int created = 0, hidden = 0;
    // Texts that the field pushed to the keyboard, in order. Text set by Typed is not recorded, so
    // the list shows the field's corrections alone.
    std::vector<std::string> written;
};
// The hooks are plain function pointers made from lambdas without captures, so they reach the
// fixture's keyboard through this pointer.
FakeKeyboard* s_Keyboard = nullptr;

struct InputFieldKeyboardTest : InputFieldDisplayTest
{
    FakeKeyboard keyboard;

    void SetUp() override
    {
        InputFieldDisplayTest::SetUp();
        // The base fixture made the field active by hand. Here it has to start inactive so that a
        // tap runs the real activation.
        field->m_InputActive = false;
        SetInputFieldKeyboardSupportedForTests(1);
        NewEventSystem();
        s_Keyboard = &keyboard;
        KeyboardOnScreenHooks hooks{};
        hooks.create = [](unsigned, int, int, int, int, const char* text, const char*) {
            s_Keyboard->text = text;
            s_Keyboard->active = true;
            ++s_Keyboard->created;
        };
        hooks.show = [] { s_Keyboard->active = true; };
        hooks.hide = [] {
            s_Keyboard->active = false;
            ++s_Keyboard->hidden;
        };
        hooks.setText = [](const char* text) {
            s_Keyboard->text = text;
            s_Keyboard->written.push_back(text);
        };
        // Returns a pointer into the string, which holds until the text is next changed.
        hooks.getText = [] { return s_Keyboard->text.c_str(); };
        hooks.isActive = [] { return int(s_Keyboard->active); };
        hooks.isDone = [] { return int(s_Keyboard->done); };
        hooks.wasCanceled = [] { return int(s_Keyboard->canceled); };
        SetKeyboardOnScreenHooks(hooks);
        DravikClass* action = dravik_class_inflate(dravik_class_from_type(dravik_type_from_name("VorlaEngine.Events.VorlaAction`1", nullptr)),
                                                   std::array<DravikClass*, 1>{dravik_class_from_type(dravik_type_from_name("System.String", nullptr))});
        // The end of an edit is listened to from this fixture on, so event lists in the earlier
        // tests contain changes alone.
        AddVorlaEventListener(field->m_OnEndEdit, dravik_delegate_new(action, &listener->header, dravik_class_get_method_from_name(ListenerClass(), "End", 1)));
    }
    void TearDown() override
    {
        // The hooks go before the pointer they dereference is cleared, and before the base
        // TearDown destroys a field that might still call them.
        SetKeyboardOnScreenHooks({});
        s_Keyboard = nullptr;
        InputFieldDisplayTest::TearDown();
    }
    // A tap, then the frame's late update that completes the activation.
    void Tap()
    {
        PointerEventDataScript* press = Pointer();
        InputFieldOnPointerDown(field, press);
        InputFieldOnPointerClick(field, press);
        InputFieldLateUpdate(field);
    }
    void Typed(const char* text)
    {
        // Changes the text as a user would, without passing setText. The field notices it by
        // polling in its late update.
        keyboard.text = text;
        InputFieldLateUpdate(field);
    }
};

TEST_F(InputFieldKeyboardTest, ATapOpensTheKeyboardOnceWithTheTextAndTheCaretAtTheEnd)
{
    InputFieldSetText(field, S(u"12"));
    Tap();
    EXPECT_TRUE(field->m_InputActive);
    EXPECT_EQ(keyboard.created, 1);
    EXPECT_EQ(keyboard.text, "12");
    EXPECT_EQ(Positions(), std::make_pair(2, 2));
    // The field is already active with a visible keyboard, so neither a new keyboard nor a text is
    // sent.
    Tap();
    EXPECT_EQ(keyboard.created, 1) << "a second tap while it is shown does nothing";
    EXPECT_TRUE(keyboard.written.empty());

    InputFieldDeactivateInputField(field);
    // Activation is just requested here and carried out in the late update, so both calls merge
    // into one. With the first tap that makes two keyboards in total.
    InputFieldActivateInputField(field);
    InputFieldActivateInputField(field);
    InputFieldLateUpdate(field);
    InputFieldLateUpdate(field);
    EXPECT_EQ(keyboard.created, 2) << "two requests in one frame activate once";
}

TEST_F(InputFieldKeyboardTest, TheKeyboardsTextIsValidatedWrittenBackAndStoredWhenDone)
{
    InputFieldSetContentType(field, kContentDecimalNumber);
    Tap();
    Events().clear();
    Typed("4a8.5.1");
    EXPECT_EQ(Text(), "48.51");
    // The raw text was "4a8.5.1". Because validation changed it, the result goes back, and the
    // keyboard and the field agree again.
    EXPECT_EQ(keyboard.written, std::vector<std::string>{"48.51"}) << "the keyboard shows what the field keeps";
    keyboard.done = true;
    InputFieldLateUpdate(field);
    EXPECT_FALSE(field->m_InputActive);
    EXPECT_EQ(JoinedEvents(), "value:48.51,end:48.51") << "one change, then one end of the edit with the text";
    EXPECT_EQ(keyboard.hidden, 1);
}

TEST_F(InputFieldKeyboardTest, DoneAndCancelledStoresThenRestoresThenEnds)
{
    InputFieldSetText(field, S(u"7"));
    Tap();
    Events().clear();
    keyboard.text = "9";
    // Both flags at once exercise the order of the steps: the 9 is stored and reported, then the 7
    // from before the edit replaces it, and the end event carries the 7.
    keyboard.done = keyboard.canceled = true;
    InputFieldLateUpdate(field);
    EXPECT_EQ(Text(), "7");
    EXPECT_EQ(JoinedEvents(), "value:9,value:7,end:7") << "stored, restored, then the end with the restored text";
}

TEST_F(InputFieldKeyboardTest, TheLimitCutsTheKeyboardsTextAndAReadOnlyFieldOverwritesIt)
{
    InputFieldSetCharacterLimit(field, 3);
    Tap();
    Typed("abcdef");
    EXPECT_EQ(Text(), "abc");
    EXPECT_EQ(keyboard.written.back(), "abc") << "written back";

    field->m_ReadOnly = true;
    // A read-only field answers on each update with its own text, even when that equals the text
    // it wrote before, which adds two entries to the one from the limit.
    Typed("xyz");
    Typed("xyzw");
    EXPECT_EQ(Text(), "abc");
    EXPECT_EQ(keyboard.written, (std::vector<std::string>{"abc", "abc", "abc"})) << "every frame";
    keyboard.text = "changed";
    keyboard.done = true;
    InputFieldLateUpdate(field);
    EXPECT_EQ(Text(), "abc") << "closing stores nothing";

    field->m_ReadOnly = false;
    // Reset before the next tap, since a keyboard that still reports done would end the new edit
    // at once. The limit of 0 then lifts the cut at three characters.
    keyboard.done = false;
    InputFieldSetCharacterLimit(field, 0);
    field->m_LineType = kLineMultiSubmit;
    Tap();
    Events().clear();
    // The line break is not stored in a submit field. It closes the edit, and what follows it is
    // dropped.
    Typed("ab\ncd");
    EXPECT_FALSE(field->m_InputActive) << "a newline submits";
    EXPECT_EQ(Text(), "ab");
    EXPECT_EQ(JoinedEvents(), "end:ab") << "the edit ends with the text before the newline";
}

TEST_F(InputFieldKeyboardTest, DisablingAnActiveFieldEndsTheEditHidesTheKeyboardAndEmptiesTheCaret)
{
    field->m_HideMobileInput = true;
    field->m_CaretBlinkRate = 0.0f;
    InputFieldSetText(field, S(u"ab"));
    Tap();
    // The caret object is made on the first rebuild, so one is run here to have a renderer to
    // check.
    InputFieldMarkGeometryAsDirty(field);
    CanvasUpdateRegistryPerformUpdate(CanvasUpdateRegistryInstance());
    ASSERT_NE(field->m_CaretRenderer, nullptr);
    // The native renderer is fetched while the field still holds it, because the test looks at it
    // again after the field has been disabled.
    auto* renderer = dynamic_cast<UI::CanvasRenderer*>(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(field->m_CaretRenderer)));
    ASSERT_NE(renderer, nullptr);
    EXPECT_NE(renderer->GetMeshData(), nullptr) << "the caret is drawn";
    Events().clear();
    // Disabling has to leave nothing running outside the field: the end event is sent, the
    // keyboard hidden and released, and the caret's mesh taken from its renderer.
    SetEnabled(reinterpret_cast<BehaviourScript*>(field), false);
    EXPECT_FALSE(field->m_InputActive);
    EXPECT_EQ(JoinedEvents(), "end:ab");
    EXPECT_EQ(keyboard.hidden, 1);
    EXPECT_EQ(field->m_TouchKeyboard, nullptr);
    EXPECT_EQ(renderer->GetMeshData(), nullptr) << "the caret renderer is cleared";
    EXPECT_EQ(field->m_CaretMesh, nullptr);
}
} // namespace

// ---- pointer ----
#include "Runtime/Misc/TimeManager.h"

namespace
{
// A hand-driven clock in seconds. Held drags are timed by it, so tests move it on together with
// each Frame.
double s_Now = 0.0;
double Now() { return s_Now; }

// The in-place path: presses place the caret, drags select.
struct InputFieldPointerTest : InputFieldDisplayTest
{
    void SetUp() override
    {
        InputFieldDisplayTest::SetUp();
        NewEventSystem();
        s_Now = 100.0;
        // Replaces the process-wide time source; TearDown passes null to remove it before anything
        // else is taken down.
        SetTimeSinceStartupFunction(&Now);
    }
    void TearDown() override
    {
        SetTimeSinceStartupFunction(nullptr);
        InputFieldDisplayTest::TearDown();
    }
    // An event at a point of the label's own space.
    PointerEventDataScript* At(float x, float y, int32_t button = 0)
    {
        PointerEventDataScript* data = Pointer(button);
        const Vector3f screen = ObjectOf(label).QueryComponent<UI::RectTransform>()->TransformPoint(Vector3f(x, y, 0));
        // The transformed point is used directly as the screen position, so tests can speak of the
        // label's own coordinates, x -50 to 50 and y -20 to 20.
        data->position = {screen.x, screen.y};
        return data;
    }
    // Changes the same event object, since a drag is one event whose position moves on and not a
    // row of new ones.
    void Move(PointerEventDataScript* data, float x, float y)
    {
        const Vector3f screen = ObjectOf(label).QueryComponent<UI::RectTransform>()->TransformPoint(Vector3f(x, y, 0));
        data->position = {screen.x, screen.y};
    }
};

TEST_F(InputFieldPointerTest, APointPicksTheCharacterWhoseNearerEdgeItIsBy)
{
    field->m_LineType = kLineMultiNewline;
    Start(u"ab\ncd", 0);
    // Makes sure the text is laid out, because the lookup works on the generated lines and
    // characters.
    Drawn();
    struct Case
    {
        float x, y;
        int32_t index;
        const char* what;
    };
    // The a spans -50 to -40 with its middle at -45, so -46 gives 0 and -44 gives 1. The second
    // line starts at index 3, so the right half of the c gives 4. Past the first line's end the
    // answer is 2, in front of the line break.
    const Case cases[] = {
        {-46, 10, 0, "the left half of a"},     {-44, 10, 1, "its right half places the caret after it"},
        {0, 30, 0, "above the first line"},     {0, -40, 5, "below the last line, the visible end"},
        {-44, -5, 4, "the second line"},        {40, 10, 2, "beyond a line's end, its end"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InputFieldGetCharacterIndexFromPosition(field, {c.x, c.y}), c.index) << c.what;
}

TEST_F(InputFieldPointerTest, APressOnAnActiveFieldPlacesTheCaretAndADragMovesOnlyTheSelectionEnd)
{
    Start(u"abcdef", 0);
    Drawn();
    // The c spans -30 to -20, and -24 is right of its middle, so the caret goes behind it to 3.
    // The later -6 is in the left half of the e, which starts at index 4.
    PointerEventDataScript* press = At(-24, 10);
    InputFieldOnPointerDown(field, press);
    EXPECT_EQ(Positions(), std::make_pair(3, 3)) << "after the c";
    InputFieldOnBeginDrag(field, press);
    Move(press, -6, 10);
    InputFieldOnDrag(field, press);
    EXPECT_EQ(Positions(), std::make_pair(3, 4)) << "the anchor stays";
    InputFieldOnEndDrag(field, press);
    EXPECT_FALSE(field->m_Dragging);

    PointerEventDataScript* right = At(-46, 10, 1);
    InputFieldOnPointerDown(field, right);
    InputFieldOnBeginDrag(field, right);
    InputFieldOnDrag(field, right);
    EXPECT_EQ(Positions(), std::make_pair(3, 4)) << "another button does nothing";

    // An empty keyboard object is enough: its presence alone makes the field leave presses and
    // drags to the keyboard.
    field->m_TouchKeyboard = reinterpret_cast<TouchScreenKeyboardScript*>(dravik_object_new(ScriptClassOf<TouchScreenKeyboardScript>()));
    InputFieldOnPointerDown(field, At(-46, 10));
    InputFieldOnDrag(field, At(-46, 10));
    EXPECT_EQ(Positions(), std::make_pair(3, 4)) << "nothing while a keyboard object is held";
    field->m_TouchKeyboard = nullptr;

    // The first press on an inactive field gives it focus, so its position must not disturb the
    // old selection.
    field->m_InputActive = false;
    InputFieldOnPointerDown(field, At(-46, 10));
    EXPECT_EQ(Positions(), std::make_pair(3, 4)) << "the press that focuses places nothing";
}

TEST_F(InputFieldPointerTest, ADragHeldRightOfTheTextExtendsOneCharacterEachTwentiethOfASecond)
{
    Start(u"abcdefghijklmnopqrstuvwxyz0123", 0);
    Drawn();
    PointerEventDataScript* drag = At(-46, 10);
    InputFieldOnPointerDown(field, drag);
    InputFieldOnBeginDrag(field, drag);
    // 80 lies beyond the right edge at 50. The drag first takes the visible end, index 10, and the
    // scrolling routine adds one step right away.
    Move(drag, 80, 10);
    InputFieldOnDrag(field, drag);
    EXPECT_EQ(Positions(), std::make_pair(0, 11)) << "the visible end, then one more at once";
    EXPECT_EQ(Label(), "bcdefghijk") << "the window scrolls with it";
    // Steps of a millisecond keep the clock and the frame time in agreement. Half a second holds
    // ten steps of 0.05, so 11 becomes 21, with one step of slack for rounding.
    for (int ms = 0; ms < 500; ++ms)
    {
        s_Now += 0.001;
        Frame(0.001f);
    }
    EXPECT_GE(field->m_CaretSelectPosition, 20);
    EXPECT_LE(field->m_CaretSelectPosition, 21) << "ten more in half a second";

    Move(drag, 0, 10);
    InputFieldOnDrag(field, drag);
    const int32_t inside = field->m_CaretSelectPosition;
    // A routine still running would make about four more steps in these 200 milliseconds.
    for (int ms = 0; ms < 200; ++ms)
    {
        s_Now += 0.001;
        Frame(0.001f);
    }
    EXPECT_EQ(field->m_CaretSelectPosition, inside) << "back inside it stops";
    EXPECT_EQ(field->m_DragRoutine, nullptr);
}

// Multi-line, a drag held below the text extends by a line each tenth of a
// second, and above it goes back up the same way.
TEST_F(InputFieldPointerTest, AMultiLineDragHeldBelowThenAboveMovesALineEachTenthOfASecond)
{
    field->m_LineType = kLineMultiNewline;
    std::u16string text;
    for (int line = 0; line < 30; ++line)
        text += u"x\n";
    // Removes the last line break, so the text has 30 lines and no empty one. A line takes two
    // characters, which is why the differences below are divided by 2.
    text.pop_back();
    Start(text.c_str(), 0);
    Drawn();
    PointerEventDataScript* drag = At(-46, 10);
    InputFieldOnPointerDown(field, drag);
    InputFieldOnBeginDrag(field, drag);
    // Far below the label, whose lower edge is at -20, so the drag starts scrolling downwards.
    Move(drag, -46, -200);
    InputFieldOnDrag(field, drag);
    const int32_t first = field->m_CaretSelectPosition;
    EXPECT_EQ(field->m_CaretPosition, 0) << "the anchor stays";
    EXPECT_NE(field->m_DragRoutine, nullptr);
    auto run = [&](int ms) {
        for (int i = 0; i < ms; ++i)
        {
            s_Now += 0.001;
            Frame(0.001f);
        }
    };
    run(500);
    // Half a second holds five steps of a tenth. Four are accepted as well, because the last one
    // may fall just past the end.
    const int32_t lines = (field->m_CaretSelectPosition - first) / 2;
    EXPECT_GE(lines, 4);
    EXPECT_LE(lines, 5) << "five lines more in half a second";
    EXPECT_EQ((field->m_CaretSelectPosition - first) % 2, 0) << "whole lines, same column";

    Move(drag, -46, 400);
    InputFieldOnDrag(field, drag);
    const int32_t above = field->m_CaretSelectPosition;
    // Three tenths of a second allow two or three lines up, at two characters a line, which gives
    // the range of 4 to 6.
    run(300);
    EXPECT_GE(above - field->m_CaretSelectPosition, 4) << "two or three lines back up";
    EXPECT_LE(above - field->m_CaretSelectPosition, 6);
    InputFieldOnEndDrag(field, drag);
    // Some frames pass after the drag's end, giving the routine the chance to notice it and
    // finish.
    run(200);
    EXPECT_EQ(field->m_DragRoutine, nullptr) << "the end of the drag ends the scrolling";
}
} // namespace
