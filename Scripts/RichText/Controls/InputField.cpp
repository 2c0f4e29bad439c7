/*
 * Holds the core of an editable text field and describes it to the managed runtime with its nested
 * enums, events and validation delegate. One pair of string indices marks the selection in m_Text,
 * and a pair of caret indices marks it among the laid-out characters. A new text goes from the
 * setter into m_Text, out through the change event and then into the label, with any input
 * composition spliced in and passwords masked. When the text component reports a change, the caret
 * indices are worked out again from the string indices. Content types are presets over the line,
 * input, keyboard and validation settings.
 */
#include "Scripts/RichText/Controls/InputField.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibChar.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/ApplicationScripts.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/GUIEventScripts.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/RichText/Controls/ControlTexts.h"
#include "Scripts/RichText/Controls/InputFieldFocus.h"
#include "Scripts/RichText/Controls/InputFieldView.h"
#include "Scripts/RichText/Controls/InputFieldEditing.h"
#include "Scripts/RichText/Layout/TextCharacterClasses.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/UI/Core/Graphic.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Scripts/UI/Utility/SetPropertyUtility.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace Scrivo
{
namespace
{
using namespace VorlaEngineScripts;
using Self = InputFieldScript;

// The view borrows the string's own characters and neither copies them nor keeps the string alive,
// so use it only while the string is still referenced. Null gives an empty view, which lets
// callers skip a null test.
std::u16string_view View(DravikString* s)
{
    return s == nullptr ? std::u16string_view() : std::u16string_view(s->chars, size_t(s->length));
}

DravikString* NewString(std::u16string_view s)
{
    return dravik_string_new_utf16(s.data(), s.size());
}

// Counts UTF-16 codes, the unit that the string indices use as well, so a surrogate pair counts as
// 2. Null counts as 0.
int32_t Length(DravikString* s)
{
    return s == nullptr ? 0 : s->length;
}

// For engine objects only, since the pointer is cast to ObjectScript and handed to the engine's
// own comparison. Strings, events and the soft keyboard are tested with a plain nullptr check
// instead.
bool IsNull(void* object)
{
    return CompareBaseObjects(static_cast<ObjectScript*>(object), nullptr);
}

DravikObject* AsObject(void* p)
{
    return static_cast<DravikObject*>(p);
}

// The last layout of the text component; null without one.
const SCV_TextInfo* LaidOut(Self* self)
{
    if (IsNull(self->m_TextComponent))
        return nullptr;
    // The result points into the text component's own state rather than to a copy, so fetch it
    // again after anything that may lay the text out anew.
    const SCV_TextState* state = TextStateOf(self->m_TextComponent);
    return state != nullptr ? &state->textInfo : nullptr;
}

// 0 stands both for a missing layout and for a layout without characters; InputFieldClampCaretPos
// relies on this to fall back to position 0.
int32_t CharacterCount(Self* self)
{
    const SCV_TextInfo* info = LaidOut(self);
    return info != nullptr ? info->characterCount : 0;
}

DravikString* CompositionString()
{
    return VORLA_INTERNAL_CALL(DravikString*, "VorlaEngine.Input::get_compositionString()");
}

// The public position setters ask this first and leave the indices alone while an input method is
// composing, because the composed codes are on the label but not yet in m_Text.
bool CompositionEmpty()
{
    return InputFieldCompositionLength() == 0;
}

// Arguments follow the runtime's invoke convention: an object is passed as its pointer, a value
// such as an int as the address of the value. A null event is skipped.
void InvokeEvent(VorlaEventScript* event, std::initializer_list<void*> arguments)
{
    if (event == nullptr)
        return;
    // Room for three arguments, the most that an event here takes (text, anchor, focus). The copy
    // has no bounds check, so an event with a fourth argument needs a larger array. Unused places
    // stay null.
    void* list[3] = {};
    std::copy(arguments.begin(), arguments.end(), list);
    InvokeVorlaEvent(event, list);
}

// The two positions are copied into locals because the event takes their addresses; the locals
// outlive the call. Both include the length of a running composition, as the internal positions
// do.
void SendSelectionEvent(Self* self, VorlaEventScript* event)
{
    int32_t anchor = InputFieldStringPositionInternal(self);
    int32_t focus = InputFieldStringSelectPositionInternal(self);
    InvokeEvent(event, {self->m_Text, &anchor, &focus});
}

// ---- validation ----

bool IsAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool IsAsciiLetterOrDigit(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || IsAsciiDigit(c);
}

// The first code of every run of ten decimal digits (category Nd) in the
// Basic Multilingual Plane; a letter is a letter-or-digit outside them.
constexpr char16_t kDecimalDigitZeros[] = {
    0x0030, 0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66, 0x0BE6, 0x0C66, 0x0CE6, 0x0D66, 0x0DE6, 0x0E50, 0x0ED0,
    0x0F20, 0x1040, 0x1090, 0x17E0, 0x1810, 0x1946, 0x19D0, 0x1A80, 0x1A90, 0x1B50, 0x1BB0, 0x1C40, 0x1C50, 0xA620, 0xA8D0, 0xA900,
    0xA9D0, 0xA9F0, 0xAA50, 0xABF0, 0xFF10,
};

bool IsDecimalDigit(char16_t c)
{
    // The sum zero + 10 is computed as int, so it can't wrap even for the last run. Example:
    // U+0663 lies between 0x0660 and 0x0669 and is a digit.
    for (char16_t zero : kDecimalDigitZeros)
        if (c >= zero && c < zero + 10)
            return true;
    return false;
}

// Taking the digits out of letter-or-digit leaves the letters. U+0663 is therefore refused here
// although it isn't an ASCII digit, which the name rule depends on.
bool IsLetter(char16_t c)
{
    return CharacterIsLetterOrDigit(c) && !IsDecimalDigit(c);
}

// The characters at pos and pos + 1, clamped into the text; a space and a
// line feed for an empty text.
struct Neighbours
{
    char16_t previous;
    char16_t next;
};

// Typing at the end gives pos equal to the length, and the clamp then makes both neighbours the
// last character. For "Ann" at pos 3, both indices become 2 and the result is n and n. The space
// returned for an empty text makes the name rule treat its first letter as the start of a word.
Neighbours NeighboursAt(std::u16string_view text, int32_t pos)
{
    if (text.empty())
        return {u' ', u'\n'};
    const int32_t last = int32_t(text.size()) - 1;
    return {text[size_t(std::clamp(pos, 0, last))], text[size_t(std::clamp(pos + 1, 0, last))]};
}

bool Contains(std::u16string_view text, char16_t c)
{
    return text.find(c) != std::u16string_view::npos;
}

// Returns the character to insert, or 0 to refuse it, as the other validators do. Serves Integer
// and Decimal, which differ only in the decimal point.
char16_t ValidateNumber(Self* self, std::u16string_view text, int32_t pos, char16_t ch)
{
    // Nothing may go in front of a leading minus sign: with "-5" and pos 0, even the digit 3 is
    // refused. This test has to precede the digit test, which would accept it.
    if (pos == 0 && !text.empty() && text[0] == u'-')
        return 0;
    if (IsAsciiDigit(ch))
        return ch;
    // A minus is taken at the very start, or when either end of the selection stands at string
    // index 0. With "12" and the selection at its end, a minus at pos 2 is refused.
    if (ch == u'-')
        return pos == 0 || InputFieldStringPositionInternal(self) == 0 || InputFieldStringSelectPositionInternal(self) == 0 ? ch : 0;
    // One point at most, and only for Decimal: "1.5" refuses a second one, and Integer refuses the
    // first.
    if (ch == u'.')
        return self->m_CharacterValidation == kValidateDecimal && !Contains(text, u'.') ? ch : 0;
    return 0;
}

bool IsSpaceOrApostrophe(char16_t c)
{
    return c == u' ' || c == u'\'';
}

// Corrects the case of letters instead of refusing them, so the result can differ from ch. In an
// empty text a becomes A; after "Ann" the letter B becomes b; after "Ann " the letter l becomes L.
char16_t ValidatePersonName(std::u16string_view text, int32_t pos, char16_t ch)
{
    const Neighbours n = NeighboursAt(text, pos);
    if (IsLetter(ch))
    {
        if (CharIsLower(ch) && n.previous == u' ')
            return char16_t(CharToUpper(ch));
        // An apostrophe counts like a space here, so a capital after it is kept: "O'" followed by
        // N stays N. A small letter after an apostrophe is kept as well, because the raising above
        // asks for a space.
        if (CharIsUpper(ch) && !IsSpaceOrApostrophe(n.previous))
            return char16_t(CharToLower(ch));
        return ch;
    }
    // Refuses a space next to another space or an apostrophe. An empty text reports a space as its
    // previous character, so a name can't begin with one.
    if (ch == u' ')
        return !IsSpaceOrApostrophe(n.previous) && !IsSpaceOrApostrophe(n.next) ? ch : 0;
    // One apostrophe in the whole text, and not after a space or another apostrophe. For the same
    // reason as with the space, it can't be the first character of an empty text.
    if (ch == u'\'')
        return !IsSpaceOrApostrophe(n.previous) && n.next != u'\'' && !Contains(text, u'\'') ? ch : 0;
    return 0;
}

// Checks one character against the text around it, not the address as a whole, so an unfinished
// address passes while it is typed. Letters and digits are ASCII only.
char16_t ValidateEmail(std::u16string_view text, int32_t pos, char16_t ch)
{
    if (IsAsciiLetterOrDigit(ch))
        return ch;
    if (ch == u'@')
        return Contains(text, u'@') ? 0 : ch;
    // The order matters: a character found in this list is accepted without a look at its
    // neighbours. The dot rule below works only as long as the list has no dot, and the single @
    // is enforced because it is tested above.
    if (Contains(kInputFieldEmailSpecialCharacters, ch))
        return ch;
    if (ch == u'.')
    {
        // Refuses a dot beside another dot. For "a." at pos 2 both neighbours clamp to the last
        // character, a dot, so a second one is refused.
        const Neighbours n = NeighboursAt(text, pos);
        return n.previous != u'.' && n.next != u'.' ? ch : 0;
    }
    return 0;
}

// The class library's Regex, so a bad pattern raises its argument exception
// into the managed caller.
char16_t ValidateRegex(Self* self, char16_t ch)
{
    static DravikMethod* const isMatch = dravik_class_get_method_from_name(
        dravik_class_from_type(dravik_type_from_name("System.Text.RegularExpressions.Regex", nullptr)), "IsMatch", 2);
    // The pattern is matched against the one typed character, not the whole text, so it can say
    // which characters are allowed but not how many or in what order.
    void* arguments[] = {NewString(std::u16string_view(&ch, 1)), self->m_RegexValue};
    return dravik_runtime_invoke_result<bool>(isMatch, nullptr, arguments) ? ch : 0;
}

// Unlike the other validators, this one writes to the field: what text and pos hold after the
// validator ran becomes the content and the position. Without a validator object each character is
// refused.
char16_t ValidateCustom(Self* self, DravikString* text, int32_t pos, char16_t ch)
{
    if (IsNull(self->m_InputValidator))
        return 0;
    const char16_t result = InputValidatorValidate(self->m_InputValidator, text, pos, ch);
    // The text has to be stored before the positions, because their setters clamp against the
    // length of m_Text. If the text grew from 3 to 5 codes and pos is 5, the other order would
    // pull the position back to 3. Both ends get the same position, so a selection collapses.
    self->m_Text = text != nullptr ? text : dravik_string_empty();
    InputFieldSetStringPositionInternal(self, pos);
    InputFieldSetStringSelectPositionInternal(self, pos);
    return result;
}

// ---- script-facing members ----

VorlaEventScript* NewEvent(const char* nestedName)
{
    // dravik_object_new only makes the object; the event is ready for use after
    // ConstructVorlaEvent has run, so the two steps belong together.
    auto* event = reinterpret_cast<VorlaEventScript*>(dravik_object_new(RichTextClass(nestedName)));
    ConstructVorlaEvent(event);
    return event;
}

// Body of the managed constructor. The base part is built first, then the defaults. Strings start
// as the empty string and the events as real objects, so code can use them on a field that nobody
// has configured.
void Construct(Self* self)
{
    UIScripts::SelectableConstruct(&self->base);
    self->m_ScrollSensitivity = 1.0f;
    self->m_AsteriskChar = u'*';
    self->m_RegexValue = dravik_string_empty();
    self->m_GlobalPointSize = 14.0f;
    self->m_OnEndEdit = NewEvent("SCV_InputField/SubmitEvent");
    self->m_OnSubmit = NewEvent("SCV_InputField/SubmitEvent");
    self->m_OnSelect = NewEvent("SCV_InputField/SelectionEvent");
    self->m_OnDeselect = NewEvent("SCV_InputField/SelectionEvent");
    self->m_OnTextSelection = NewEvent("SCV_InputField/TextSelectionEvent");
    self->m_OnEndTextSelection = NewEvent("SCV_InputField/TextSelectionEvent");
    self->m_OnValueChanged = NewEvent("SCV_InputField/OnChangeEvent");
    // Colour channels are byte values over 255: 50 gives about 0.196, and the 192 in the
    // selection's alpha about 0.75, so the highlight is partly see-through.
    self->m_CaretColor = {50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f};
    self->m_SelectionColor = {168.0f / 255.0f, 206.0f / 255.0f, 255.0f / 255.0f, 192.0f / 255.0f};
    self->m_Text = dravik_string_empty();
    self->m_CaretBlinkRate = 0.85f;
    self->m_CaretWidth = 1;
    self->m_RichText = true;
    self->m_OnFocusSelectAll = true;
    self->m_ResetOnDeActivation = true;
    self->m_RestoreOriginalTextOnEscape = true;
    self->m_isRichTextEditingAllowed = true;
    self->m_DoubleClickWindow = 0.5f;
    // No press yet: the first one, however early, is never the second of a double click.
    self->m_LastPressTime = std::numeric_limits<float>::lowest();
    self->m_TextBeforeEdit = dravik_string_empty();
    self->m_KeyEvent = NewGUIEvent();
}

// Body of the class's static constructor. It builds a managed char array from the native separator
// list; chars hold no references, so copying them straight into the array's storage is enough. The
// static field then keeps the array referenced.
void ClassConstructor()
{
    static DravikClass* const charClass = dravik_class_from_type(dravik_type_from_name("System.Char", nullptr));
    DravikArray* separators = dravik_array_new(charClass, uint32_t(kInputFieldWordSeparators.size()));
    std::copy(kInputFieldWordSeparators.begin(), kInputFieldWordSeparators.end(),
              static_cast<char16_t*>(dravik_array_addr(separators, sizeof(char16_t), 0)));
    InputFieldStaticsOf().s_WordSeparators = separators;
}

void ConstructEvent(VorlaEventScript* self)
{
    ConstructVorlaEvent(self);
}

// Body of the delegate's Invoke. The target is the delegate object itself, so target and arguments
// go on to the runtime's delegate call unchanged.
DravikObject* ValidateInvoke(const DravikMethod*, void* target, void** arguments)
{
    return dravik_delegate_invoke(static_cast<DravikObject*>(target), arguments, nullptr);
}

// The member is a template argument, so each property gets a plain function of its own, which the
// thunk templates in the method table need. The value is returned by copy.
template<auto Member>
auto Get(Self* self)
{
    return self->*Member;
}

// Set if changed, then the follow-up.
template<auto Member, void (*After)(Self*) = nullptr>
void SetValue(Self* self, std::remove_reference_t<decltype(std::declval<Self>().*Member)> value)
{
    // SetStruct stores the value and reports whether it differed, so assigning the present value
    // costs no follow-up. After may be left out for a member that needs none.
    if (UIScripts::SetStruct(self->*Member, value) && After != nullptr)
        After(self);
}

// For references whose change needs no follow-up; the result of SetClass is dropped on purpose.
// Members that do need one, such as the font asset or the scrollbar, have setters of their own.
template<auto Member>
void SetReference(Self* self, std::remove_reference_t<decltype(std::declval<Self>().*Member)> value)
{
    UIScripts::SetClass(self->*Member, value);
}

// Writes without comparing, for flags where a change triggers nothing at once.
template<auto Member>
void Store(Self* self, std::remove_reference_t<decltype(std::declval<Self>().*Member)> value)
{
    self->*Member = value;
}

void SetColorMember(Self* self, ColorScript& member, ColorScript value)
{
    if (UIScripts::SetColor(member, value))
        InputFieldMarkGeometryAsDirty(self);
}

void SetCaretColor(Self* self, ColorScript value) { SetColorMember(self, self->m_CaretColor, value); }
void SetSelectionColor(Self* self, ColorScript value) { SetColorMember(self, self->m_SelectionColor, value); }

// Switches InputFieldCaretColor between the field's own colour and the text's font colour, so the
// caret has to be drawn again even though m_CaretColor stays the same.
void SetCustomCaretColor(Self* self, bool value)
{
    if (self->m_CustomCaretColor == value)
        return;
    self->m_CustomCaretColor = value;
    InputFieldMarkGeometryAsDirty(self);
}

// The rate is stored in either case, but the caret is set going with it only in a focused field.
void SetCaretBlinkRate(Self* self, float value)
{
    if (UIScripts::SetStruct(self->m_CaretBlinkRate, value) && self->m_HasFocus)
        InputFieldSetCaretActive(self);
}

// Stores the wish only. InputFieldShouldHideMobileInput answers true on platforms outside its
// list, so reading the property there gives true even after false was set.
void SetShouldHideMobileInput(Self* self, bool value)
{
    UIScripts::SetStruct(self->m_HideMobileInput, value);
}

// These forwarders give the method table and the setter templates functions to point at.
// UpdateLabel stands behind both the managed UpdateLabel and ForceLabelUpdate, and
// MarkGeometryAsDirty is the follow-up of SetValue for the caret width and the scroll sensitivity.
void UpdateLabel(Self* self) { InputFieldUpdateLabel(self); }
void MarkGeometryAsDirty(Self* self) { InputFieldMarkGeometryAsDirty(self); }
void SendOnValueChangedAndUpdateLabel(Self* self) { InputFieldSendOnValueChangedAndUpdateLabel(self); }
void SetToCustom(Self* self) { InputFieldSetToCustom(self); }
// The parameter is ignored; it exists to match the managed overload that takes a content type.
void SetToCustomFrom(Self* self, int32_t) { InputFieldSetToCustom(self); }
// Managed counterpart of InputFieldSetToCustomIfContentTypeIsNot, with the allowed types in an
// array. A null or empty array allows none, so the field becomes Custom. The elements can be read
// as int32 because the ContentType enum is declared over System.Int32.
void SetToCustomIfContentTypeIsNot(Self* self, DravikArray* allowed)
{
    if (self->m_ContentType == kInputContentCustom)
        return;
    const int32_t count = allowed != nullptr ? int32_t(dravik_array_length(allowed)) : 0;
    const auto* values = count > 0 ? static_cast<const int32_t*>(dravik_array_addr(allowed, sizeof(int32_t), 0)) : nullptr;
    for (int32_t i = 0; i < count; ++i)
        if (values[i] == self->m_ContentType)
            return;
    InputFieldSetContentType(self, kInputContentCustom);
}

void ClampStringPos(Self* self, int32_t& pos) { InputFieldClampStringPos(self, pos); }
void ClampCaretPos(Self* self, int32_t& pos) { InputFieldClampCaretPos(self, pos); }
char16_t ValidateChar(Self* self, DravikString* text, int32_t pos, char16_t ch) { return InputFieldValidate(self, text, pos, ch); }
DravikString* GetClipboard() { return GUIUtilityGetSystemCopyBuffer(); }
void SetClipboard(DravikString* value) { GUIUtilitySetSystemCopyBuffer(value); }

// A run-time mesh: hidden and never saved, like the text's own.
ObjectScript* GetMesh(Self* self)
{
    // The mesh is made on the first read and returned again on later ones, so a field whose mesh
    // is never asked for creates none. It is initialised and flagged before it is stored in
    // m_CaretMesh.
    if (IsNull(self->m_CaretMesh))
    {
        static DravikClass* const meshClass = dravik_class_from_type(dravik_type_from_name("VorlaEngine.Mesh", nullptr));
        auto* mesh = reinterpret_cast<ObjectScript*>(dravik_object_new(meshClass));
        dravik_runtime_object_init(AsObject(mesh), nullptr);
        VORLA_INTERNAL_CALL(void, "VorlaEngine.Object::set_hideFlags(VorlaEngine.HideFlags)", AsObject(mesh), 61);
        self->m_CaretMesh = mesh;
    }
    return self->m_CaretMesh;
}

// Caret and string positions each have an anchor form and a Select form, which is the focus end.
// The managed caretPosition and stringPosition read the focus end, while their setters move both
// ends.
int32_t CaretPositionInternal(Self* self) { return InputFieldCaretPositionInternal(self); }
int32_t CaretSelectPositionInternal(Self* self) { return InputFieldCaretSelectPositionInternal(self); }
int32_t StringPositionInternal(Self* self) { return InputFieldStringPositionInternal(self); }
int32_t StringSelectPositionInternal(Self* self) { return InputFieldStringSelectPositionInternal(self); }
bool HasSelection(Self* self) { return InputFieldHasSelection(self); }
void SetPointSizeManaged(Self* self, float value) { InputFieldSetPointSize(self, value); }

constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kStaticAccessor = kDravikMethodPublic | kDravikMethodStatic | kDravikMethodSpecialName;
constexpr uint32_t kFamily = kDravikMethodFamily | kDravikMethodHideBySig;
constexpr uint32_t kPrivate = kDravikMethodPrivate | kDravikMethodHideBySig;
// NewSlot together with Virtual opens a fresh virtual slot, so a managed subclass can override the
// method without clashing with a base method of the same name.
constexpr uint32_t kOverridable = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
constexpr uint32_t kTransient = kDravikFieldPrivate | kDravikFieldNotSerialized;
const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};

constexpr const char* kField = "Scrivo.SCV_InputField";
constexpr const char* kContent = "Scrivo.SCV_InputField/ContentType";
constexpr const char* kInput = "Scrivo.SCV_InputField/InputType";
constexpr const char* kValidation = "Scrivo.SCV_InputField/CharacterValidation";
constexpr const char* kLine = "Scrivo.SCV_InputField/LineType";
constexpr const char* kEditState = "Scrivo.SCV_InputField/EditState";
constexpr const char* kSubmitEvent = "Scrivo.SCV_InputField/SubmitEvent";
constexpr const char* kSelectionEvent = "Scrivo.SCV_InputField/SelectionEvent";
constexpr const char* kTextSelectionEvent = "Scrivo.SCV_InputField/TextSelectionEvent";
constexpr const char* kChangeEvent = "Scrivo.SCV_InputField/OnChangeEvent";
constexpr const char* kValidateCallback = "Scrivo.SCV_InputField/OnValidateInput";
constexpr const char* kKeyboardType = "VorlaEngine.TouchScreenKeyboardType";

// Both macros take the managed field name and the offset from the C++ member, so renaming a member
// renames the managed field too. STORED adds the SerializeField attribute, TRANSIENT the
// NotSerialized flag.
#define STORED(name, type) {#name, type, offsetof(Self, name), kDravikFieldFamily, kStored}
#define TRANSIENT(name, type) {#name, type, offsetof(Self, name), kTransient}
// The managed type beside each member must have the size and kind of the C++ member, since managed
// code reads the same memory through these offsets. The last entry is static: its offset counts
// from InputFieldStatics, not from the instance.
const DravikFieldDefinition kFields[] = {
    STORED(m_TextViewport, "VorlaEngine.RectTransform"),
    STORED(m_TextComponent, "Scrivo.SCV_Text"),
    STORED(m_Placeholder, "VorlaEngine.UI.Graphic"),
    STORED(m_VerticalScrollbar, "VorlaEngine.UI.Scrollbar"),
    STORED(m_VerticalScrollbarEventHandler, "Scrivo.SCV_ScrollbarEventHandler"),
    STORED(m_ScrollSensitivity, "System.Single"),
    STORED(m_ContentType, kContent),
    STORED(m_InputType, kInput),
    STORED(m_AsteriskChar, "System.Char"),
    STORED(m_KeyboardType, kKeyboardType),
    STORED(m_LineType, kLine),
    STORED(m_HideMobileInput, "System.Boolean"),
    STORED(m_CharacterValidation, kValidation),
    STORED(m_RegexValue, "System.String"),
    STORED(m_GlobalPointSize, "System.Single"),
    STORED(m_CharacterLimit, "System.Int32"),
    STORED(m_OnEndEdit, kSubmitEvent),
    STORED(m_OnSubmit, kSubmitEvent),
    STORED(m_OnSelect, kSelectionEvent),
    STORED(m_OnDeselect, kSelectionEvent),
    STORED(m_OnTextSelection, kTextSelectionEvent),
    STORED(m_OnEndTextSelection, kTextSelectionEvent),
    STORED(m_OnValueChanged, kChangeEvent),
    STORED(m_OnValidateInput, kValidateCallback),
    STORED(m_CaretColor, "VorlaEngine.Color"),
    STORED(m_CustomCaretColor, "System.Boolean"),
    STORED(m_SelectionColor, "VorlaEngine.Color"),
    STORED(m_Text, "System.String"),
    STORED(m_CaretBlinkRate, "System.Single"),
    STORED(m_CaretWidth, "System.Int32"),
    STORED(m_ReadOnly, "System.Boolean"),
    STORED(m_RichText, "System.Boolean"),
    STORED(m_GlobalFontAsset, "Scrivo.SCV_FontAsset"),
    STORED(m_OnFocusSelectAll, "System.Boolean"),
    STORED(m_ResetOnDeActivation, "System.Boolean"),
    STORED(m_RestoreOriginalTextOnEscape, "System.Boolean"),
    STORED(m_isRichTextEditingAllowed, "System.Boolean"),
    STORED(m_InputValidator, "Scrivo.SCV_InputValidator"),
    TRANSIENT(m_SoftKeyboard, "VorlaEngine.TouchScreenKeyboard"),
    TRANSIENT(m_ScrollValue, "System.Single"),
    TRANSIENT(m_StringAnchorIndex, "System.Int32"),
    TRANSIENT(m_StringFocusIndex, "System.Int32"),
    TRANSIENT(m_CaretAnchorIndex, "System.Int32"),
    TRANSIENT(m_CaretFocusIndex, "System.Int32"),
    TRANSIENT(m_CaretRect, "VorlaEngine.RectTransform"),
    TRANSIENT(m_CaretRenderer, "VorlaEngine.CanvasRenderer"),
    TRANSIENT(m_CaretQuad, "VorlaEngine.UIVertex[]"),
    TRANSIENT(m_TextRestPosition, "VorlaEngine.Vector2"),
    TRANSIENT(m_LastCaretOrigin, "VorlaEngine.Vector2"),
    TRANSIENT(m_CaretMesh, "VorlaEngine.Mesh"),
    TRANSIENT(m_HasFocus, "System.Boolean"),
    TRANSIENT(m_ActivatePending, "System.Boolean"),
    TRANSIENT(m_DragActive, "System.Boolean"),
    TRANSIENT(m_DragOutside, "System.Boolean"),
    TRANSIENT(m_CaretShown, "System.Boolean"),
    TRANSIENT(m_BlinkRoutine, "VorlaEngine.Coroutine"),
    TRANSIENT(m_DragRoutine, "VorlaEngine.Coroutine"),
    TRANSIENT(m_BlinkStart, "System.Single"),
    TRANSIENT(m_TextBeforeEdit, "System.String"),
    TRANSIENT(m_Cancelled, "System.Boolean"),
    TRANSIENT(m_FocusTransitionDone, "System.Boolean"),
    TRANSIENT(m_ScrollbarRefreshPending, "System.Boolean"),
    TRANSIENT(m_ScrollbarSyncing, "System.Boolean"),
    TRANSIENT(m_BackspaceLast, "System.Boolean"),
    TRANSIENT(m_LastPressTime, "System.Single"),
    TRANSIENT(m_DoubleClickWindow, "System.Single"),
    TRANSIENT(m_AllSelected, "System.Boolean"),
    TRANSIENT(m_SelectionReported, "System.Boolean"),
    TRANSIENT(m_CaretSetByCode, "System.Boolean"),
    TRANSIENT(m_ViewAdjustPending, "System.Boolean"),
    TRANSIENT(m_KeyEvent, "VorlaEngine.Event"),
    {"s_WordSeparators", "System.Char[]", offsetof(InputFieldStatics, s_WordSeparators), kDravikFieldPrivate | kDravikFieldStatic},
};
#undef STORED
#undef TRANSIENT

// A property: getter and setter of one type.
#define PROPERTY(name, type, getter, setter)                                                          \
    {"get_" name, type, "", kAccessor, DravikInstanceThunkFor<getter>},                              \
    {                                                                                                \
        "set_" name, "System.Void", type, kAccessor, DravikInstanceThunkFor<setter>                  \
    }
// For properties that managed code may read but not set, such as isFocused, wasCanceled and
// hasSelection.
#define GETTER(name, type, getter) {"get_" name, type, "", kAccessor, DravikInstanceThunkFor<getter>}
// Links managed names and signatures to native functions. The signature strings have to agree with
// the C++ parameters: a type ending in & is an int32_t& here, and an enum is passed as int32_t.
// Validate is the entry in this table that a managed subclass can override.
const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {".cctor", "System.Void", "", kDravikMethodPrivate | kDravikMethodStatic | kDravikMethodSpecialName, DravikThunkFor<&ClassConstructor>},
    PROPERTY("text", "System.String", &Get<&Self::m_Text>, &InputFieldSetText),
    GETTER("isFocused", "System.Boolean", &Get<&Self::m_HasFocus>),
    PROPERTY("textViewport", "VorlaEngine.RectTransform", &Get<&Self::m_TextViewport>, &SetReference<&Self::m_TextViewport>),
    PROPERTY("textComponent", "Scrivo.SCV_Text", &Get<&Self::m_TextComponent>, &SetReference<&Self::m_TextComponent>),
    PROPERTY("placeholder", "VorlaEngine.UI.Graphic", &Get<&Self::m_Placeholder>, &SetReference<&Self::m_Placeholder>),
    PROPERTY("verticalScrollbar", "VorlaEngine.UI.Scrollbar", &Get<&Self::m_VerticalScrollbar>, &InputFieldSetVerticalScrollbar),
    PROPERTY("scrollSensitivity", "System.Single", &Get<&Self::m_ScrollSensitivity>, (&SetValue<&Self::m_ScrollSensitivity, &MarkGeometryAsDirty>)),
    PROPERTY("caretBlinkRate", "System.Single", &Get<&Self::m_CaretBlinkRate>, &SetCaretBlinkRate),
    PROPERTY("caretWidth", "System.Int32", &Get<&Self::m_CaretWidth>, (&SetValue<&Self::m_CaretWidth, &MarkGeometryAsDirty>)),
    PROPERTY("caretColor", "VorlaEngine.Color", &InputFieldCaretColor, &SetCaretColor),
    PROPERTY("customCaretColor", "System.Boolean", &Get<&Self::m_CustomCaretColor>, &SetCustomCaretColor),
    PROPERTY("selectionColor", "VorlaEngine.Color", &Get<&Self::m_SelectionColor>, &SetSelectionColor),
    PROPERTY("onEndEdit", kSubmitEvent, &Get<&Self::m_OnEndEdit>, &SetReference<&Self::m_OnEndEdit>),
    PROPERTY("onSubmit", kSubmitEvent, &Get<&Self::m_OnSubmit>, &SetReference<&Self::m_OnSubmit>),
    PROPERTY("onSelect", kSelectionEvent, &Get<&Self::m_OnSelect>, &SetReference<&Self::m_OnSelect>),
    PROPERTY("onDeselect", kSelectionEvent, &Get<&Self::m_OnDeselect>, &SetReference<&Self::m_OnDeselect>),
    PROPERTY("onTextSelection", kTextSelectionEvent, &Get<&Self::m_OnTextSelection>, &SetReference<&Self::m_OnTextSelection>),
    PROPERTY("onEndTextSelection", kTextSelectionEvent, &Get<&Self::m_OnEndTextSelection>, &SetReference<&Self::m_OnEndTextSelection>),
    PROPERTY("onValueChanged", kChangeEvent, &Get<&Self::m_OnValueChanged>, &SetReference<&Self::m_OnValueChanged>),
    PROPERTY("onValidateInput", kValidateCallback, &Get<&Self::m_OnValidateInput>, &SetReference<&Self::m_OnValidateInput>),
    PROPERTY("characterLimit", "System.Int32", &Get<&Self::m_CharacterLimit>, &InputFieldSetCharacterLimit),
    PROPERTY("pointSize", "System.Single", &Get<&Self::m_GlobalPointSize>, &SetPointSizeManaged),
    PROPERTY("fontAsset", "Scrivo.SCV_FontAsset", &Get<&Self::m_GlobalFontAsset>, &InputFieldSetFontAsset),
    PROPERTY("onFocusSelectAll", "System.Boolean", &Get<&Self::m_OnFocusSelectAll>, &Store<&Self::m_OnFocusSelectAll>),
    PROPERTY("resetOnDeActivation", "System.Boolean", &Get<&Self::m_ResetOnDeActivation>, &Store<&Self::m_ResetOnDeActivation>),
    PROPERTY("restoreOriginalTextOnEscape", "System.Boolean", &Get<&Self::m_RestoreOriginalTextOnEscape>,
             &Store<&Self::m_RestoreOriginalTextOnEscape>),
    PROPERTY("isRichTextEditingAllowed", "System.Boolean", &Get<&Self::m_isRichTextEditingAllowed>, &Store<&Self::m_isRichTextEditingAllowed>),
    PROPERTY("readOnly", "System.Boolean", &Get<&Self::m_ReadOnly>, &Store<&Self::m_ReadOnly>),
    PROPERTY("richText", "System.Boolean", &Get<&Self::m_RichText>, &InputFieldSetRichText),
    PROPERTY("contentType", kContent, &Get<&Self::m_ContentType>, &InputFieldSetContentType),
    PROPERTY("lineType", kLine, &Get<&Self::m_LineType>, &InputFieldSetLineType),
    PROPERTY("inputType", kInput, &Get<&Self::m_InputType>, &InputFieldSetInputType),
    PROPERTY("keyboardType", kKeyboardType, &Get<&Self::m_KeyboardType>, &InputFieldSetKeyboardType),
    PROPERTY("characterValidation", kValidation, &Get<&Self::m_CharacterValidation>, &InputFieldSetCharacterValidation),
    PROPERTY("inputValidator", "Scrivo.SCV_InputValidator", &Get<&Self::m_InputValidator>, &InputFieldSetInputValidator),
    GETTER("multiLine", "System.Boolean", &InputFieldMultiLine),
    PROPERTY("asteriskChar", "System.Char", &Get<&Self::m_AsteriskChar>, &InputFieldSetAsteriskChar),
    GETTER("wasCanceled", "System.Boolean", &Get<&Self::m_Cancelled>),
    PROPERTY("shouldHideMobileInput", "System.Boolean", &InputFieldShouldHideMobileInput, &SetShouldHideMobileInput),
    GETTER("mesh", "VorlaEngine.Mesh", &GetMesh),
    {"get_clipboard", "System.String", "", kStaticAccessor, DravikThunkFor<&GetClipboard>},
    {"set_clipboard", "System.Void", "System.String", kStaticAccessor, DravikThunkFor<&SetClipboard>},
    {"get_caretPositionInternal", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&CaretPositionInternal>},
    {"set_caretPositionInternal", "System.Void", "System.Int32", kAccessor, DravikInstanceThunkFor<&InputFieldSetCaretPositionInternal>},
    {"get_caretSelectPositionInternal", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&CaretSelectPositionInternal>},
    {"set_caretSelectPositionInternal", "System.Void", "System.Int32", kAccessor,
     DravikInstanceThunkFor<&InputFieldSetCaretSelectPositionInternal>},
    {"get_stringPositionInternal", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&StringPositionInternal>},
    {"set_stringPositionInternal", "System.Void", "System.Int32", kAccessor, DravikInstanceThunkFor<&InputFieldSetStringPositionInternal>},
    {"get_stringSelectPositionInternal", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&StringSelectPositionInternal>},
    {"set_stringSelectPositionInternal", "System.Void", "System.Int32", kAccessor,
     DravikInstanceThunkFor<&InputFieldSetStringSelectPositionInternal>},
    GETTER("hasSelection", "System.Boolean", &HasSelection),
    PROPERTY("caretPosition", "System.Int32", &CaretSelectPositionInternal, &InputFieldSetCaretPosition),
    PROPERTY("selectionAnchorPosition", "System.Int32", &CaretPositionInternal, &InputFieldSetSelectionAnchorPosition),
    PROPERTY("selectionFocusPosition", "System.Int32", &CaretSelectPositionInternal, &InputFieldSetSelectionFocusPosition),
    PROPERTY("stringPosition", "System.Int32", &StringSelectPositionInternal, &InputFieldSetStringPosition),
    PROPERTY("selectionStringAnchorPosition", "System.Int32", &StringPositionInternal, &InputFieldSetSelectionStringAnchorPosition),
    PROPERTY("selectionStringFocusPosition", "System.Int32", &StringSelectPositionInternal, &InputFieldSetSelectionStringFocusPosition),
    {"ClampStringPos", "System.Void", "System.Int32&", kFamily, DravikInstanceThunkFor<&ClampStringPos>},
    {"ClampCaretPos", "System.Void", "System.Int32&", kFamily, DravikInstanceThunkFor<&ClampCaretPos>},
    {"GetCaretPositionFromStringIndex", "System.Int32", "System.Int32", kPrivate, DravikInstanceThunkFor<&InputFieldGetCaretPositionFromStringIndex>},
    {"GetStringIndexFromCaretPosition", "System.Int32", "System.Int32", kPrivate, DravikInstanceThunkFor<&InputFieldGetStringIndexFromCaretPosition>},
    {"ON_TEXT_CHANGED", "System.Void", "VorlaEngine.Object", kPrivate, DravikInstanceThunkFor<&InputFieldOnTextChanged>},
    {"UpdateLabel", "System.Void", "", kFamily, DravikInstanceThunkFor<&UpdateLabel>},
    {"ForceLabelUpdate", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&UpdateLabel>},
    {"SendOnValueChangedAndUpdateLabel", "System.Void", "", kPrivate, DravikInstanceThunkFor<&SendOnValueChangedAndUpdateLabel>},
    {"EnforceContentType", "System.Void", "", kPrivate, DravikInstanceThunkFor<&InputFieldEnforceContentType>},
    {"SetToCustomIfContentTypeIsNot", "System.Void", "Scrivo.SCV_InputField/ContentType[]", kPrivate,
     DravikInstanceThunkFor<&SetToCustomIfContentTypeIsNot>},
    {"SetToCustom", "System.Void", "", kPrivate, DravikInstanceThunkFor<&SetToCustom>},
    {"SetToCustom", "System.Void", kContent, kPrivate, DravikInstanceThunkFor<&SetToCustomFrom>},
    {"SetTextComponentWrapMode", "System.Void", "", kPrivate, DravikInstanceThunkFor<&InputFieldSetTextComponentWrapMode>},
    {"SetTextComponentRichTextMode", "System.Void", "", kPrivate, DravikInstanceThunkFor<&InputFieldSetTextComponentRichTextMode>},
    {"SetGlobalPointSize", "System.Void", "System.Single", kPrivate, DravikInstanceThunkFor<&InputFieldSetGlobalPointSize>},
    {"SetGlobalFontAsset", "System.Void", "Scrivo.SCV_FontAsset", kPrivate, DravikInstanceThunkFor<&InputFieldSetGlobalFontAsset>},
    {"Validate", "System.Char", "System.String,System.Int32,System.Char", kOverridable, DravikInstanceThunkFor<&ValidateChar>},
    {"SendOnValueChanged", "System.Void", "", kPrivate, DravikInstanceThunkFor<&InputFieldSendOnValueChanged>},
    {"SendOnEndEdit", "System.Void", "", kFamily, DravikInstanceThunkFor<&InputFieldSendOnEndEdit>},
    {"SendOnSubmit", "System.Void", "", kFamily, DravikInstanceThunkFor<&InputFieldSendOnSubmit>},
    {"SendOnFocus", "System.Void", "", kFamily, DravikInstanceThunkFor<&InputFieldSendOnFocus>},
    {"SendOnFocusLost", "System.Void", "", kFamily, DravikInstanceThunkFor<&InputFieldSendOnFocusLost>},
    {"SendOnTextSelection", "System.Void", "", kFamily, DravikInstanceThunkFor<&InputFieldSendOnTextSelection>},
    {"SendOnEndTextSelection", "System.Void", "", kFamily, DravikInstanceThunkFor<&InputFieldSendOnEndTextSelection>},
};
#undef PROPERTY
#undef GETTER

// One constructor shared by the four event classes. Managed code that creates an event comes
// through here; NewEvent calls the same ConstructVorlaEvent directly.
const DravikMethodDefinition kEventMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&ConstructEvent>},
};
constexpr uint32_t kInvoke = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot;
// The three methods that a .NET delegate type carries. BeginInvoke takes Invoke's parameters plus
// a callback and a state object, and EndInvoke has Invoke's return type, so a change to the
// signature must be made in all three.
const DravikMethodDefinition kValidateMethods[] = {
    {"Invoke", "System.Char", "System.String,System.Int32,System.Char", kInvoke, &ValidateInvoke},
    {"BeginInvoke", "System.IAsyncResult", "System.String,System.Int32,System.Char,System.AsyncCallback,System.Object", kInvoke,
     &dravik_delegate_begin_invoke},
    {"EndInvoke", "System.Char", "System.IAsyncResult", kInvoke, &dravik_delegate_end_invoke},
};
// The enum tables take their values from the constants that the native code compares with, so the
// two sides can't drift apart. A new content type also needs a row in kPresets, at the index equal
// to its value, unless it is to act like Custom.
const DravikFieldDefinition kContentFields[] = {
    VORLA_ENUM_MEMBER(kContent, "Plain", kInputContentPlain),
    VORLA_ENUM_MEMBER(kContent, "AutoCorrect", kInputContentAutoCorrect),
    VORLA_ENUM_MEMBER(kContent, "Integer", kInputContentInteger),
    VORLA_ENUM_MEMBER(kContent, "Decimal", kInputContentDecimal),
    VORLA_ENUM_MEMBER(kContent, "Alphanumeric", kInputContentAlphanumeric),
    VORLA_ENUM_MEMBER(kContent, "PersonName", kInputContentPersonName),
    VORLA_ENUM_MEMBER(kContent, "Email", kInputContentEmail),
    VORLA_ENUM_MEMBER(kContent, "Password", kInputContentPassword),
    VORLA_ENUM_MEMBER(kContent, "PinCode", kInputContentPinCode),
    VORLA_ENUM_MEMBER(kContent, "Custom", kInputContentCustom),
};
const DravikFieldDefinition kInputFields[] = {
    VORLA_ENUM_MEMBER(kInput, "Standard", kInputTypeStandard),
    VORLA_ENUM_MEMBER(kInput, "AutoCorrect", kInputTypeAutoCorrect),
    VORLA_ENUM_MEMBER(kInput, "Password", kInputTypePassword),
};
const DravikFieldDefinition kValidationFields[] = {
    VORLA_ENUM_MEMBER(kValidation, "None", kValidateNone),
    VORLA_ENUM_MEMBER(kValidation, "Digit", kValidateDigit),
    VORLA_ENUM_MEMBER(kValidation, "Integer", kValidateInteger),
    VORLA_ENUM_MEMBER(kValidation, "Decimal", kValidateDecimal),
    VORLA_ENUM_MEMBER(kValidation, "Alphanumeric", kValidateAlphanumeric),
    VORLA_ENUM_MEMBER(kValidation, "PersonName", kValidatePersonName),
    VORLA_ENUM_MEMBER(kValidation, "Regex", kValidateRegex),
    VORLA_ENUM_MEMBER(kValidation, "Email", kValidateEmail),
    VORLA_ENUM_MEMBER(kValidation, "CustomValidator", kValidateCustomValidator),
};
const DravikFieldDefinition kLineFields[] = {
    VORLA_ENUM_MEMBER(kLine, "SingleLine", kLineTypeSingleLine),
    VORLA_ENUM_MEMBER(kLine, "MultiLineSubmit", kLineTypeMultiLineSubmit),
    VORLA_ENUM_MEMBER(kLine, "MultiLineNewline", kLineTypeMultiLineNewline),
};
const DravikFieldDefinition kEditStateFields[] = {
    VORLA_ENUM_MEMBER(kEditState, "Continue", kEditStateContinue),
    VORLA_ENUM_MEMBER(kEditState, "Finish", kEditStateFinish),
};
const char* const kInterfaces[] = {
    "VorlaEngine.UI.ICanvasElement",
    "VorlaEngine.UI.IScrollHandler",
    "VorlaEngine.UI.IUpdateSelectedHandler",
};
constexpr uint32_t kNested = kDravikClassNestedPublic | kDravikClassSerializable;
constexpr uint32_t kNestedSealed = kDravikClassNestedPublic | kDravikClassSealed;
const DravikClassDefinition kNestedClasses[] = {
    {kRichTextNamespace, "ContentType", "System.Enum", kNestedSealed, 0, kContentFields, {}, {}, {}, kField, 0, "System.Int32"},
    {kRichTextNamespace, "InputType", "System.Enum", kNestedSealed, 0, kInputFields, {}, {}, {}, kField, 0, "System.Int32"},
    {kRichTextNamespace, "CharacterValidation", "System.Enum", kNestedSealed, 0, kValidationFields, {}, {}, {}, kField, 0, "System.Int32"},
    {kRichTextNamespace, "LineType", "System.Enum", kNestedSealed, 0, kLineFields, {}, {}, {}, kField, 0, "System.Int32"},
    {kRichTextNamespace, "EditState", "System.Enum", kNestedSealed, 0, kEditStateFields, {}, {}, {}, kField, 0, "System.Int32"},
    {kRichTextNamespace, "SubmitEvent", "VorlaEngine.Events.VorlaEvent`1<System.String>", kNested, sizeof(VorlaEventScript), {}, kEventMethods,
     {}, {}, kField},
    {kRichTextNamespace, "SelectionEvent", "VorlaEngine.Events.VorlaEvent`1<System.String>", kNested, sizeof(VorlaEventScript), {},
     kEventMethods, {}, {}, kField},
    {kRichTextNamespace, "TextSelectionEvent", "VorlaEngine.Events.VorlaEvent`3<System.String,System.Int32,System.Int32>", kNested,
     sizeof(VorlaEventScript), {}, kEventMethods, {}, {}, kField},
    {kRichTextNamespace, "OnChangeEvent", "VorlaEngine.Events.VorlaEvent`1<System.String>", kNested, sizeof(VorlaEventScript), {}, kEventMethods,
     {}, {}, kField},
    {kRichTextNamespace, "OnValidateInput", "System.MulticastDelegate", kNestedSealed, sizeof(CorlibDelegate), {}, kValidateMethods, {}, {},
     kField},
};
} // namespace

// Joins this table with the methods, interfaces and classes that the view, editing and focus parts
// supply, so that one managed class carries them all.
std::span<const DravikClassDefinition> GetInputFieldScriptClasses()
{
    // Built once, on the first call. The class definition below refers to this vector and to the
    // interfaces, so both come first and are static: they must live as long as the returned span
    // and must not be changed later.
    static const std::vector<DravikMethodDefinition> methods = [] {
        std::vector<DravikMethodDefinition> all(std::begin(kMethods), std::end(kMethods));
        for (const std::span<const DravikMethodDefinition> more :
             {GetInputFieldViewMethods(), GetInputFieldEditingMethods(), GetInputFieldFocusMethods()})
            all.insert(all.end(), more.begin(), more.end());
        return all;
    }();
    static const std::vector<const char*> interfaces = [] {
        std::vector<const char*> all(std::begin(kInterfaces), std::end(kInterfaces));
        for (const std::span<const char* const> more : {GetInputFieldFocusInterfaces()})
            all.insert(all.end(), more.begin(), more.end());
        return all;
    }();
    static const std::vector<DravikClassDefinition> classes = [] {
        std::vector<DravikClassDefinition> all = {{kRichTextNamespace, "SCV_InputField", "VorlaEngine.UI.Selectable", kDravikClassPublic,
                                                   sizeof(Self), kFields, methods, {}, interfaces, nullptr, sizeof(InputFieldStatics)}};
        all.insert(all.end(), std::begin(kNestedClasses), std::end(kNestedClasses));
        for (const std::span<const DravikClassDefinition> more : {GetInputFieldViewScriptClasses(), GetInputFieldFocusScriptClasses()})
            all.insert(all.end(), more.begin(), more.end());
        return all;
    }();
    return classes;
}

// The first lookup is kept for good, so the first call has to come when the runtime can already
// find the class.
DravikClass* InputFieldClass()
{
    static DravikClass* const klass = RichTextClass("SCV_InputField");
    return klass;
}

// The runtime reserves this block with the size given in the class definition,
// sizeof(InputFieldStatics), so a new static member needs no other size change.
InputFieldStatics& InputFieldStaticsOf()
{
    return *static_cast<InputFieldStatics*>(dravik_class_get_static_data(InputFieldClass()));
}

// ---- properties ----

void InputFieldSetText(Self* self, DravikString* value)
{
    // Same object or same content: nothing happens and no event is sent. This also ends the
    // recursion when a listener of the change event sets the same text again. A null value is
    // stored as the empty string.
    if (self->m_Text == value || (self->m_Text != nullptr && value != nullptr && dravik_string_equal(self->m_Text, value)))
        return;
    self->m_Text = value != nullptr ? value : dravik_string_empty();
    // The soft keyboard keeps a text of its own, so it gets the new one through its managed
    // setter; otherwise it would go on editing the old text.
    if (self->m_SoftKeyboard != nullptr)
    {
        static DravikMethod* const setKeyboardText =
            dravik_class_get_method_from_name(ScriptClassOf<TouchScreenKeyboardScript>(), "set_text", 1);
        void* arguments[] = {self->m_Text};
        dravik_runtime_invoke(setKeyboardText, self->m_SoftKeyboard, arguments, nullptr);
    }
    // With the anchor at 5 and a new text "hi", the length is 2 and both ends move to 2, which
    // also drops the selection.
    const int32_t length = Length(self->m_Text);
    if (self->m_StringAnchorIndex > length)
        self->m_StringAnchorIndex = self->m_StringFocusIndex = length;
    InputFieldAdjustTextPositionRelativeToViewport(self, 0.0f);
    self->m_ViewAdjustPending = true;
    // The event goes out before the label is filled, so a listener that changes the text again is
    // taken into account: the label shows what m_Text holds after the listeners have run.
    InputFieldSendOnValueChanged(self);
    InputFieldUpdateLabel(self);
}

// The listener has to come off the old scrollbar before the member is replaced, as afterwards the
// old one can't be reached from here. Setting the same scrollbar again removes and adds the
// listener once, so it isn't doubled.
void InputFieldSetVerticalScrollbar(Self* self, UIScripts::ScrollbarScript* value)
{
    InputFieldListenToScrollbar(self, self->m_VerticalScrollbar, false);
    UIScripts::SetClass(self->m_VerticalScrollbar, value);
    InputFieldListenToScrollbar(self, self->m_VerticalScrollbar, true);
}

// The value is stored first because InputFieldEnforceContentType reads the preset from
// m_ContentType.
void InputFieldSetContentType(Self* self, int32_t value)
{
    if (UIScripts::SetStruct(self->m_ContentType, value))
        InputFieldEnforceContentType(self);
}

// Plain and AutoCorrect leave the line type open, so they survive this call; other presets become
// Custom, even when the line type was already the given one. Example: Integer set to
// MultiLineNewline turns wrapping on and becomes Custom, and since Custom has no preset row, the
// new line type stays.
void InputFieldSetLineType(Self* self, int32_t value)
{
    if (UIScripts::SetStruct(self->m_LineType, value))
        InputFieldSetTextComponentWrapMode(self);
    InputFieldSetToCustomIfContentTypeIsNot(self, {kInputContentPlain, kInputContentAutoCorrect});
}

namespace
{
// The settings a preset leaves alone make the preset Custom when changed.
void SetAndMakeCustom(Self* self, int32_t& member, int32_t value)
{
    // Store first, then leave the preset. Going to Custom writes none of the settings, so the new
    // value and the rest of the old preset remain: a Password field given another keyboard still
    // masks its text.
    if (UIScripts::SetStruct(member, value))
        InputFieldSetToCustom(self);
}
} // namespace

void InputFieldSetInputType(Self* self, int32_t value) { SetAndMakeCustom(self, self->m_InputType, value); }
void InputFieldSetKeyboardType(Self* self, int32_t value) { SetAndMakeCustom(self, self->m_KeyboardType, value); }
void InputFieldSetCharacterValidation(Self* self, int32_t value) { SetAndMakeCustom(self, self->m_CharacterValidation, value); }

// Setting a validator doesn't switch it on: it is asked only while m_CharacterValidation is
// kValidateCustomValidator, which has to be set separately.
void InputFieldSetInputValidator(Self* self, InputValidatorScript* value)
{
    if (UIScripts::SetClass(self->m_InputValidator, value))
        InputFieldSetToCustom(self);
}

// Negative limits become 0 before the comparison, so -5 on a field whose limit is 0 changes
// nothing. The present text isn't shortened here; only the label is filled again.
void InputFieldSetCharacterLimit(Self* self, int32_t value)
{
    if (UIScripts::SetStruct(self->m_CharacterLimit, std::max(0, value)))
        InputFieldUpdateLabel(self);
}

// Negative sizes become 0. The size then goes to the text and, if it is a text too, to the
// placeholder, before the label is filled again.
void InputFieldSetPointSize(Self* self, float value)
{
    if (!UIScripts::SetStruct(self->m_GlobalPointSize, std::max(0.0f, value)))
        return;
    InputFieldSetGlobalPointSize(self, self->m_GlobalPointSize);
    InputFieldUpdateLabel(self);
}

void InputFieldSetFontAsset(Self* self, FontAssetScript* value)
{
    if (!UIScripts::SetClass(self->m_GlobalFontAsset, value))
        return;
    InputFieldSetGlobalFontAsset(self, self->m_GlobalFontAsset);
    InputFieldUpdateLabel(self);
}

// Doesn't compare first: the mode is handed to the text component even when the flag was already
// set, which brings a component that was changed elsewhere back in line.
void InputFieldSetRichText(Self* self, bool value)
{
    self->m_RichText = value;
    InputFieldSetTextComponentRichTextMode(self);
}

void InputFieldSetAsteriskChar(Self* self, char16_t value)
{
    if (UIScripts::SetStruct(self->m_AsteriskChar, value))
        InputFieldUpdateLabel(self);
}

bool InputFieldMultiLine(Self* self)
{
    return self->m_LineType == kLineTypeMultiLineSubmit || self->m_LineType == kLineTypeMultiLineNewline;
}

// On the touch platforms the field hides its own caret only when asked to.
bool InputFieldShouldHideMobileInput(Self* self)
{
    const int32_t platform = ApplicationPlatform();
    if (platform == 8 || platform == 11 || platform == 23 || platform == 31)
        return self->m_HideMobileInput;
    return true;
}

// m_CaretColor counts when the custom flag is on, or when there is no text component to take a
// colour from. Otherwise the caret follows the font colour, so setting caretColor alone changes
// nothing visible.
ColorScript InputFieldCaretColor(Self* self)
{
    if (self->m_CustomCaretColor || IsNull(self->m_TextComponent))
        return self->m_CaretColor;
    return self->m_TextComponent->m_fontColor;
}

// ---- positions ----

int32_t InputFieldCompositionLength()
{
    return Length(CompositionString());
}

// The stored indices count in m_Text, which doesn't contain the composition, while these positions
// count in the label, which does. With anchor 3 and two composed codes the result is 5. The
// setters below store their value as given and don't take the length off again.
int32_t InputFieldCaretPositionInternal(Self* self) { return self->m_CaretAnchorIndex + InputFieldCompositionLength(); }
int32_t InputFieldCaretSelectPositionInternal(Self* self) { return self->m_CaretFocusIndex + InputFieldCompositionLength(); }
int32_t InputFieldStringPositionInternal(Self* self) { return self->m_StringAnchorIndex + InputFieldCompositionLength(); }
int32_t InputFieldStringSelectPositionInternal(Self* self) { return self->m_StringFocusIndex + InputFieldCompositionLength(); }

// Stores first and then clamps the member in place through a reference. The other three internal
// setters do the same, the string ones against the text length and the caret ones against the
// layout.
void InputFieldSetCaretPositionInternal(Self* self, int32_t value)
{
    self->m_CaretAnchorIndex = value;
    InputFieldClampCaretPos(self, self->m_CaretAnchorIndex);
}

void InputFieldSetCaretSelectPositionInternal(Self* self, int32_t value)
{
    self->m_CaretFocusIndex = value;
    InputFieldClampCaretPos(self, self->m_CaretFocusIndex);
}

void InputFieldSetStringPositionInternal(Self* self, int32_t value)
{
    self->m_StringAnchorIndex = value;
    InputFieldClampStringPos(self, self->m_StringAnchorIndex);
}

void InputFieldSetStringSelectPositionInternal(Self* self, int32_t value)
{
    self->m_StringFocusIndex = value;
    InputFieldClampStringPos(self, self->m_StringFocusIndex);
}

// Both sides contain the same composition length, so this really compares the stored string
// indices. The caret indices play no part.
bool InputFieldHasSelection(Self* self)
{
    return InputFieldStringPositionInternal(self) != InputFieldStringSelectPositionInternal(self);
}

// Moving both ends to one place leaves no selection among the caret indices. The string indices
// aren't touched; m_CaretSetByCode records that the caret side was the one set, and the setters
// for string positions don't raise it.
void InputFieldSetCaretPosition(Self* self, int32_t value)
{
    InputFieldSetSelectionAnchorPosition(self, value);
    InputFieldSetSelectionFocusPosition(self, value);
    self->m_CaretSetByCode = true;
}

void InputFieldSetSelectionAnchorPosition(Self* self, int32_t value)
{
    if (!CompositionEmpty())
        return;
    InputFieldSetCaretPositionInternal(self, value);
    self->m_CaretSetByCode = true;
}

void InputFieldSetSelectionFocusPosition(Self* self, int32_t value)
{
    if (!CompositionEmpty())
        return;
    InputFieldSetCaretSelectPositionInternal(self, value);
    self->m_CaretSetByCode = true;
}

// The string counterpart of InputFieldSetCaretPosition. The caret indices aren't updated here;
// InputFieldOnTextChanged derives them from the string indices.
void InputFieldSetStringPosition(Self* self, int32_t value)
{
    InputFieldSetSelectionStringAnchorPosition(self, value);
    InputFieldSetSelectionStringFocusPosition(self, value);
}

void InputFieldSetSelectionStringAnchorPosition(Self* self, int32_t value)
{
    if (CompositionEmpty())
        InputFieldSetStringPositionInternal(self, value);
}

void InputFieldSetSelectionStringFocusPosition(Self* self, int32_t value)
{
    if (CompositionEmpty())
        InputFieldSetStringSelectPositionInternal(self, value);
}

// The length itself is allowed, since the caret may stand behind the last code: "abc" permits 0 to
// 3.
void InputFieldClampStringPos(Self* self, int32_t& pos)
{
    pos = std::clamp(pos, 0, Length(self->m_Text));
}

// Without a layout there is no record to stand on: 0.
void InputFieldClampCaretPos(Self* self, int32_t& pos)
{
    // With 5 characters, 9 becomes 4; with none, the upper bound is -1 and the outer max lifts it
    // to 0. The order of max and min matters for that case, and std::clamp would not do, as it
    // requires the low bound not to exceed the high one.
    pos = std::max(0, std::min(pos, CharacterCount(self) - 1));
}

// Finds the first laid-out character whose source index is at or after stringIndex. If the
// characters come from indices 0, 4 and 5, string index 2 gives caret 1, so a position among codes
// without a character moves on to the next one. The search relies on the indices rising.
int32_t InputFieldGetCaretPositionFromStringIndex(Self* self, int32_t stringIndex)
{
    const SCV_TextInfo* info = LaidOut(self);
    if (info == nullptr)
        return 0;
    // Guards against a character count larger than the number of records. An index behind the last
    // record falls through to characterCount, which the caret setters then clamp to the last
    // character.
    const int32_t count = std::min(info->characterCount, int32_t(info->characterInfo.size()));
    for (int32_t i = 0; i < count; ++i)
        if (info->characterInfo[i].index >= stringIndex)
            return i;
    return info->characterCount;
}

// The way back, by reading the record at the caret. With indices 0, 4 and 5, caret 1 gives 4;
// since string index 2 also maps to caret 1, a round trip needn't end where it began. The clamp
// changes only the local copy.
int32_t InputFieldGetStringIndexFromCaretPosition(Self* self, int32_t caretIndex)
{
    InputFieldClampCaretPos(self, caretIndex);
    const SCV_TextInfo* info = LaidOut(self);
    if (info == nullptr || caretIndex >= int32_t(info->characterInfo.size()))
        return 0;
    return info->characterInfo[caretIndex].index;
}

// The sender may be another text, so anything but the field's own component is ignored. The string
// indices lead and the caret indices follow: both ends are looked up again in the present layout.
// The positions include the composition because the label does.
void InputFieldOnTextChanged(Self* self, ObjectScript* text)
{
    if (IsNull(self->m_TextComponent) || text != reinterpret_cast<ObjectScript*>(self->m_TextComponent))
        return;
    if (!VORLA_INTERNAL_CALL(bool, "VorlaEngine.Application::get_isPlaying()"))
        return;
    InputFieldSetCaretPositionInternal(self, InputFieldGetCaretPositionFromStringIndex(self, InputFieldStringPositionInternal(self)));
    InputFieldSetCaretSelectPositionInternal(self, InputFieldGetCaretPositionFromStringIndex(self, InputFieldStringSelectPositionInternal(self)));
}

// ---- display ----

void InputFieldUpdateLabel(Self* self)
{
    // Without a text component or a font nothing is done at all, so the placeholder keeps its
    // state too.
    if (IsNull(self->m_TextComponent) || IsNull(self->m_TextComponent->m_fontAsset))
        return;
    const std::u16string_view text = View(self->m_Text);
    const std::u16string_view composition = View(CompositionString());
    std::u16string full;
    if (!composition.empty())
    {
        // The composition is shown at the anchor without entering m_Text: "abcd" with anchor 2 and
        // "xy" being composed gives "abxycd". The clamp is needed because substr throws when its
        // start lies beyond the end.
        const size_t at = size_t(std::clamp(self->m_StringAnchorIndex, 0, int32_t(text.size())));
        full.append(text.substr(0, at)).append(composition).append(text.substr(at));
    }
    else
        full = text;

    // One mask character per UTF-16 code, so that string indices mean the same place in the masked
    // label as in the text. Composed codes are masked too.
    std::u16string shown = self->m_InputType == kInputTypePassword ? std::u16string(full.size(), self->m_AsteriskChar) : full;
    // Taken before the marker is added, since after that the shown string is never empty. The
    // placeholder shows only when there is neither text nor composition.
    const bool empty = full.empty();
    if (!IsNull(self->m_Placeholder))
        SetEnabled(reinterpret_cast<BehaviourScript*>(self->m_Placeholder), empty);
    if (!empty)
        InputFieldSetCaretVisible(self);

    // Added after masking, so the marker itself isn't replaced by the mask character. It also
    // gives an empty field one code to lay out.
    shown.push_back(kInputFieldEndOfTextMarker);
    TextSetText(self->m_TextComponent, NewString(shown));
    InputFieldMarkGeometryAsDirty(self);
    self->m_ScrollbarRefreshPending = true;
}

void InputFieldSendOnValueChangedAndUpdateLabel(Self* self)
{
    InputFieldSendOnValueChanged(self);
    InputFieldUpdateLabel(self);
}

// Writes the members directly instead of through their setters, which would turn the preset into
// Custom while it is being applied.
void InputFieldEnforceContentType(Self* self)
{
    struct Preset
    {
        int32_t lineType, inputType, keyboardType, validation;
    };
    constexpr int32_t kKeep = -1;
    // Indexed by m_ContentType, so the rows must stay in the order of the enum values named beside
    // them.
    static constexpr Preset kPresets[] = {
        {kKeep, kInputTypeStandard, 0, kValidateNone},                             // Plain
        {kKeep, kInputTypeAutoCorrect, 0, kValidateNone},                          // AutoCorrect
        {kLineTypeSingleLine, kInputTypeStandard, 4, kValidateInteger},            // Integer
        {kLineTypeSingleLine, kInputTypeStandard, 2, kValidateDecimal},            // Decimal
        {kLineTypeSingleLine, kInputTypeStandard, 1, kValidateAlphanumeric},       // Alphanumeric
        {kLineTypeSingleLine, kInputTypeStandard, 0, kValidatePersonName},         // PersonName
        {kLineTypeSingleLine, kInputTypeStandard, 7, kValidateEmail},              // Email
        {kLineTypeSingleLine, kInputTypePassword, 0, kValidateNone},               // Password
        {kLineTypeSingleLine, kInputTypePassword, 4, kValidateDigit},              // PinCode
    };
    // Custom has no row and returns here with the settings untouched. The setters that switch to
    // Custom depend on this to keep the value they have just stored.
    if (self->m_ContentType < 0 || self->m_ContentType >= int32_t(std::size(kPresets)))
        return;
    const Preset& p = kPresets[self->m_ContentType];
    self->m_InputType = p.inputType;
    self->m_KeyboardType = p.keyboardType;
    self->m_CharacterValidation = p.validation;
    // Plain and AutoCorrect stop here and keep the user's line type. The same two types are the
    // allowed ones in InputFieldSetLineType, so the two places have to be changed together.
    if (p.lineType == kKeep)
        return;
    self->m_LineType = p.lineType;
    if (!IsNull(self->m_TextComponent))
    {
        // The rows that set a line type all set SingleLine, so wrapping is switched off without a
        // look at the line type. A multi-line preset would need InputFieldSetTextComponentWrapMode
        // here.
        bool wrap = false;
        TextSetProperty(self->m_TextComponent, "set_enableWordWrapping", &wrap);
    }
}

// Custom passes in any case, so callers list only the presets that are compatible with their
// change.
void InputFieldSetToCustomIfContentTypeIsNot(Self* self, std::initializer_list<int32_t> allowed)
{
    if (self->m_ContentType == kInputContentCustom || std::find(allowed.begin(), allowed.end(), self->m_ContentType) != allowed.end())
        return;
    InputFieldSetContentType(self, kInputContentCustom);
}

void InputFieldSetToCustom(Self* self)
{
    if (self->m_ContentType != kInputContentCustom)
        InputFieldSetContentType(self, kInputContentCustom);
}

// Both multi-line types wrap; they differ in other respects, not here. Without a text component
// the line type is merely stored.
void InputFieldSetTextComponentWrapMode(Self* self)
{
    if (IsNull(self->m_TextComponent))
        return;
    bool wrap = self->m_LineType != kLineTypeSingleLine;
    TextSetProperty(self->m_TextComponent, "set_enableWordWrapping", &wrap);
}

void InputFieldSetTextComponentRichTextMode(Self* self)
{
    if (IsNull(self->m_TextComponent))
        return;
    bool rich = self->m_RichText;
    TextSetProperty(self->m_TextComponent, "set_richText", &rich);
}

namespace
{
TextScript* PlaceholderText(Self* self)
{
    if (IsNull(self->m_Placeholder))
        return nullptr;
    // The placeholder can be any Graphic. The type check gives null for one that isn't a rich
    // text, such as an image, and the font and size setters then skip it.
    return reinterpret_cast<TextScript*>(dravik_object_isinst(AsObject(self->m_Placeholder), TextClass()));
}
} // namespace

// Passes the address of the parameter because the property takes a value type, whereas the font
// asset below is an object and is passed as its pointer. m_GlobalPointSize isn't written here;
// InputFieldSetPointSize does that first.
void InputFieldSetGlobalPointSize(Self* self, float size)
{
    if (TextScript* placeholder = PlaceholderText(self))
        TextSetProperty(placeholder, "set_fontSize", &size);
    if (!IsNull(self->m_TextComponent))
        TextSetProperty(self->m_TextComponent, "set_fontSize", &size);
}

void InputFieldSetGlobalFontAsset(Self* self, FontAssetScript* font)
{
    if (TextScript* placeholder = PlaceholderText(self))
        TextSetProperty(placeholder, "set_font", font);
    if (!IsNull(self->m_TextComponent))
        TextSetProperty(self->m_TextComponent, "set_font", font);
}

// ---- validation ----

char16_t InputFieldValidate(Self* self, DravikString* text, int32_t pos, char16_t ch)
{
    // A disabled field lets each character through unchanged, whatever its validation setting,
    // just as kValidateNone does. The text to check against is the argument, which needn't be
    // m_Text.
    if (self->m_CharacterValidation == kValidateNone || !GetEnabled(reinterpret_cast<BehaviourScript*>(self)))
        return ch;
    const std::u16string_view t = View(text);
    // The result is the character to insert, possibly with its case changed, or 0 for a refused
    // one. Custom gets the managed string rather than the view because that string may end up in
    // m_Text.
    switch (self->m_CharacterValidation)
    {
    case kValidateDigit:
        return IsAsciiDigit(ch) ? ch : 0;
    case kValidateInteger:
    case kValidateDecimal:
        return ValidateNumber(self, t, pos, ch);
    case kValidateAlphanumeric:
        return IsAsciiLetterOrDigit(ch) ? ch : 0;
    case kValidatePersonName:
        return ValidatePersonName(t, pos, ch);
    case kValidateRegex:
        return ValidateRegex(self, ch);
    case kValidateEmail:
        return ValidateEmail(t, pos, ch);
    case kValidateCustomValidator:
        return ValidateCustom(self, text, pos, ch);
    // A value outside the known kinds refuses everything.
    default:
        return 0;
    }
}

// ---- events ----

void InputFieldSendOnValueChanged(Self* self) { InvokeEvent(self->m_OnValueChanged, {self->m_Text}); }
// These events carry the text as it stands at the moment of sending. Focus and focus loss go out
// through m_OnSelect and m_OnDeselect, which aren't the text-selection events below.
void InputFieldSendOnEndEdit(Self* self) { InvokeEvent(self->m_OnEndEdit, {self->m_Text}); }
void InputFieldSendOnSubmit(Self* self) { InvokeEvent(self->m_OnSubmit, {self->m_Text}); }
void InputFieldSendOnFocus(Self* self) { InvokeEvent(self->m_OnSelect, {self->m_Text}); }
void InputFieldSendOnFocusLost(Self* self) { InvokeEvent(self->m_OnDeselect, {self->m_Text}); }

// The flag is raised before the event, so a listener that ends the selection from inside the event
// still gets its end event.
void InputFieldSendOnTextSelection(Self* self)
{
    self->m_SelectionReported = true;
    SendSelectionEvent(self, self->m_OnTextSelection);
}

// Sends an end only after a reported selection, so a second call in a row returns at once. The
// flag is cleared after the listeners have run, and the positions sent are those at the end, not
// those last reported.
void InputFieldSendOnEndTextSelection(Self* self)
{
    if (!self->m_SelectionReported)
        return;
    SendSelectionEvent(self, self->m_OnEndTextSelection);
    self->m_SelectionReported = false;
}
} // namespace Scrivo
