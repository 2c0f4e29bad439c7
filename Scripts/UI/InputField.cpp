/*
 * Keeps and edits the text of the input field, filters and validates characters, tracks the two
 * selection ends, and registers the component with the script runtime. Assigned text goes through
 * InputFieldSetText; typed text goes through the two Append functions into InputFieldInsert. On
 * both paths a script validator, when set, takes the place of the built-in rules. The string and
 * the two stored caret indices are shared by these paths, and the caret setters clamp to the
 * current string, so an edit stores its new string before calling them. The tables in the middle
 * bind script names to these functions.
 */
#include "Scripts/UI/InputField.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/LoggingScripts.h"
#include "Scripts/Engine/UISystemProfilerApiScripts.h"
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/Events/BaseInputModule.h"
#include "Scripts/UI/Events/EventSystem.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

constexpr const char* kValueChangedMarker = "InputField.value";
constexpr const char* kSubmitMarker = "InputField.onSubmit";
// Cap on typed text, tested in InputFieldAppendChar before a character is accepted.
// InputFieldSetText does not apply it, so an assigned string may be longer.
constexpr int32_t kMaxTypedLength = 16382;
// Removed from every assigned text; the line breaks go in single-line mode.
constexpr char16_t kRemovedText = u'\0';
constexpr char16_t kLineFeed = u'\n';
constexpr char16_t kCarriageReturn = u'\r';
constexpr char16_t kDecimalPoint = u'.';
constexpr char16_t kApostrophe = u'\'';
// Punctuation accepted at any position of an address. The dot and the at sign are left out because
// ValidateEmail puts conditions on them.
constexpr std::u16string_view kEmailSpecials = u"!#$%&'*+-/=?^_`{|}~";

// Negative means ask the engine. From 0 up the value forces the answer of KeyboardSupported: 0 for
// no, anything higher for yes.
int32_t s_KeyboardSupportedForTests = -1;

// Looks at the characters inside the script string without copying them, so the view is usable
// only as long as that string lives. Null reads as empty.
std::u16string_view View(DravikString* s)
{
    return s == nullptr ? std::u16string_view() : std::u16string_view(s->chars, size_t(s->length));
}

DravikString* NewString(std::u16string_view s)
{
    return dravik_string_new_utf16(s.data(), s.size());
}

int32_t Length(DravikString* s)
{
    return s == nullptr ? 0 : s->length;
}

// The method lookup runs once, on the first call that gets past the test value. The engine is
// asked again on each later call, so the answer itself is not cached.
bool KeyboardSupported()
{
    if (s_KeyboardSupportedForTests >= 0)
        return s_KeyboardSupportedForTests != 0;
    static DravikMethod* const isSupported = dravik_class_get_method_from_name(
        dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), "VorlaEngine", "TouchScreenKeyboard"), "get_isSupported", 0);
    return UnboxBool(dravik_runtime_invoke(isSupported, nullptr, nullptr, nullptr));
}

// Leaves the decision to the engine's object comparison instead of testing the pointer here.
bool IsNull(void* object)
{
    return CompareBaseObjects(static_cast<ObjectScript*>(object), nullptr);
}

// Sets the profiler marker even when there is no event object, then hands the current m_Text to
// the listeners. Callers must have stored the new string first, or the listeners would receive the
// previous one.
void SendOnValueChanged(InputFieldScript* self)
{
    UISystemProfilerApiAddMarker(dravik_string_new(kValueChangedMarker), reinterpret_cast<ObjectScript*>(self));
    if (self->m_OnValueChanged == nullptr)
        return;
    // The argument array takes object pointers for reference types, so the string goes in as it
    // is. Value types go in by address, as in CallValidator.
    void* arguments[] = {self->m_Text};
    InvokeVorlaEvent(self->m_OnValueChanged, arguments);
}

// The event raised here is m_OnEndEdit, although the function and its profiler marker are named
// for submit.
void SendOnSubmit(InputFieldScript* self)
{
    UISystemProfilerApiAddMarker(dravik_string_new(kSubmitMarker), reinterpret_cast<ObjectScript*>(self));
    if (self->m_OnEndEdit == nullptr)
        return;
    void* arguments[] = {self->m_Text};
    InvokeVorlaEvent(self->m_OnEndEdit, arguments);
}

void UpdateLabel(InputFieldScript* self)
{
    InputFieldUpdateLabel(self);
}

// Listeners run before the label is refreshed, so a change that a listener makes to the text is
// already in place when the label is updated.
void SendOnValueChangedAndUpdateLabel(InputFieldScript* self)
{
    SendOnValueChanged(self);
    UpdateLabel(self);
}

// Only queues the component for a graphic rebuild. The caret and selection setters that call it
// change a stored value and leave the drawing to that pass.
void MarkGeometryAsDirty(InputFieldScript* self)
{
    TryRegisterCanvasElementForGraphicRebuild(reinterpret_cast<DravikObject*>(self));
}

// A single-line field sets the overflow to 1, the other line types to 0. The result depends on
// both the line type and the text component, so this must run again whenever either changes.
void EnforceTextHOverflow(InputFieldScript* self)
{
    if (IsNull(self->m_TextComponent))
        return;
    int32_t overflow = self->m_LineType == kLineSingle ? 1 : 0;
    static DravikMethod* const setOverflow = UIMethod("Text", "set_horizontalOverflow", 1);
    void* arguments[] = {&overflow};
    CallVirtual(setOverflow, reinterpret_cast<DravikObject*>(self->m_TextComponent), arguments);
}

// Copies the preset of the current content type into the settings it governs. It writes the fields
// directly: the setters for input type, keyboard type and validation call SetToCustom, which would
// turn the content type just chosen into custom.
void EnforceContentType(InputFieldScript* self)
{
    struct Preset
    {
        int32_t inputType, keyboardType, lineType, validation;
    };
    // Marks a preset that leaves the line type alone, so the first two rows suit single-line and
    // multi-line fields alike.
    constexpr int32_t kKeep = -1;
    // Indexed by content type, so the rows must follow the order of the content type values, with
    // one row for each value below kContentCustom. Index 3, for instance, gives standard input,
    // keyboard type 2, a single line and decimal validation.
    static constexpr Preset kPresets[] = {
        {kInputStandard, 0, kKeep, kValidationNone},
        {kInputAutoCorrect, 0, kKeep, kValidationNone},
        {kInputStandard, 4, kLineSingle, kValidationInteger},
        {kInputStandard, 2, kLineSingle, kValidationDecimal},
        {kInputStandard, 1, kLineSingle, kValidationAlphanumeric},
        {kInputStandard, 6, kLineSingle, kValidationName},
        {kInputStandard, 7, kLineSingle, kValidationEmailAddress},
        {kInputPassword, 0, kLineSingle, kValidationNone},
        {kInputPassword, 4, kLineSingle, kValidationInteger},
    };
    // Custom and out-of-range values skip the table and keep the present settings. The lower bound
    // matters because the value can come from a script and is used as an array index.
    if (self->m_ContentType >= 0 && self->m_ContentType < kContentCustom)
    {
        const Preset& p = kPresets[self->m_ContentType];
        self->m_InputType = p.inputType;
        self->m_KeyboardType = p.keyboardType;
        if (p.lineType != kKeep)
            self->m_LineType = p.lineType;
        self->m_CharacterValidation = p.validation;
    }
    EnforceTextHOverflow(self);
}

// Switches the field to custom unless its content type is in the list. An empty list matches
// nothing, which is what SetToCustom relies on. EnforceContentType has no preset for custom, so
// the setting the caller has just stored survives the switch.
void SetToCustomIfContentTypeIsNot(InputFieldScript* self, std::initializer_list<int32_t> allowed)
{
    if (self->m_ContentType == kContentCustom)
        return;
    for (int32_t type : allowed)
        if (self->m_ContentType == type)
            return;
    InputFieldSetContentType(self, kContentCustom);
}

void SetToCustom(InputFieldScript* self)
{
    SetToCustomIfContentTypeIsNot(self, {});
}

// The length itself is a legal position, since the caret may stand after the last character: a
// text of 5 allows 0 to 5. With a null text the result is 0.
int32_t ClampPosition(InputFieldScript* self, int32_t pos)
{
    return std::clamp(pos, 0, Length(self->m_Text));
}

int32_t CaretPositionInternal(InputFieldScript* self) { return InputFieldCaretPositionInternal(self); }
int32_t CaretSelectPositionInternal(InputFieldScript* self) { return InputFieldCaretSelectPositionInternal(self); }
void SetCaretPositionInternal(InputFieldScript* self, int32_t value) { InputFieldSetCaretPositionInternal(self, value); }
void SetCaretSelectPositionInternal(InputFieldScript* self, int32_t value) { InputFieldSetCaretSelectPositionInternal(self, value); }
bool CompositionEmpty(InputFieldScript* self) { return InputFieldCompositionString(self).empty(); }
// Counted in UTF-16 units, like the caret indices it is added to.
int32_t CompositionLength(InputFieldScript* self) { return int32_t(InputFieldCompositionString(self).size()); }
// The public selection ends: ignored while the input method composes.
int32_t GetSelectionAnchorPosition(InputFieldScript* self) { return self->m_CaretPosition + CompositionLength(self); }
// Refused while a composition is under way, because the getter adds its length to the stored
// index. With 3 stored and 2 characters composed the getter returns 5, and writing that back could
// move the stored index.
void SetSelectionAnchorPosition(InputFieldScript* self, int32_t value)
{
    if (CompositionEmpty(self))
        SetCaretPositionInternal(self, value);
}
int32_t GetSelectionFocusPosition(InputFieldScript* self) { return self->m_CaretSelectPosition + CompositionLength(self); }
void SetSelectionFocusPosition(InputFieldScript* self, int32_t value)
{
    if (CompositionEmpty(self))
        SetCaretSelectPositionInternal(self, value);
}
// Reading gives the focus end of the selection. Writing moves both ends and so collapses the
// selection.
int32_t GetCaretPosition(InputFieldScript* self) { return self->m_CaretSelectPosition + CompositionLength(self); }
void SetCaretPosition(InputFieldScript* self, int32_t value)
{
    SetSelectionAnchorPosition(self, value);
    SetSelectionFocusPosition(self, value);
}

// Runs the script validator. The result comes back boxed and is unwrapped here; a null result
// counts as 0, which callers take as a rejected character.
char16_t CallValidator(InputFieldScript* self, DravikString* text, int32_t pos, char16_t ch)
{
    void* arguments[] = {text, &pos, &ch};
    DravikObject* result = dravik_delegate_invoke(self->m_OnValidateInput, arguments, nullptr);
    return result == nullptr ? char16_t(0) : *static_cast<char16_t*>(dravik_object_unbox(result));
}

bool ValidatorSet(InputFieldScript* self)
{
    return self->m_OnValidateInput != nullptr;
}

// Accepts digits, a decimal point under decimal validation, and a minus at the start; 0 rejects.
// Typed input replaces the selection, so the answer depends on the live selection ends as well as
// on text and pos.
char16_t ValidateNumber(InputFieldScript* self, std::u16string_view text, int32_t pos, char16_t ch)
{
    const int32_t caret = CaretPositionInternal(self), select = CaretSelectPositionInternal(self);
    const bool leadingMinus = !text.empty() && text[0] == u'-';
    const bool beforeMinus = pos == 0 && leadingMinus;
    // True when one selection end is at 0 and the other past it, so the leading minus is about to
    // be replaced. For "-5" with ends 0 and 2, typing 7 at position 0 is accepted. With both ends
    // at 0 it is refused, as "7-5" is not a number.
    const bool minusSelected = leadingMinus && ((caret == 0 && select > 0) || (select == 0 && caret > 0));
    if (beforeMinus && !minusSelected)
        return 0;
    if (ch >= u'0' && ch <= u'9')
        return ch;
    // Refused once the text holds a point: for "1.5" another one returns 0. Integer validation
    // refuses it in any case.
    if (ch == u'.')
        return self->m_CharacterValidation == kValidationDecimal && text.find(kDecimalPoint) == std::u16string_view::npos ? ch : 0;
    // Besides position 0, a selection end at 0 is enough. InputFieldSetText puts both ends after
    // the filtered input, so assigning "5-3" stores "53": the minus arrives at position 1 and is
    // dropped.
    if (ch == u'-')
        return pos == 0 || caret == 0 || select == 0 ? ch : 0;
    return 0;
}

bool IsSpaceOrApostrophe(char16_t c)
{
    return c == u' ' || c == kApostrophe;
}

// Case mapping and the letter test follow the runtime's fixed culture.
char16_t ValidateName(std::u16string_view text, int32_t pos, char16_t ch)
{
    const int32_t length = int32_t(text.size());
    if (std::iswalpha(wint_t(ch)))
    {
        // Letters are recased, not refused. A lower-case one becomes a capital at the start or
        // after a space, so "ann lee" is stored as "Ann Lee".
        if (std::iswlower(wint_t(ch)) && (pos == 0 || text[pos - 1] == u' '))
            return char16_t(std::towupper(wint_t(ch)));
        // A capital inside a word is lowered unless a space or apostrophe stands before it: "ANN"
        // becomes "Ann", while the B of "O'Brien" stays. A lower-case letter after an apostrophe
        // is left as typed.
        if (std::iswupper(wint_t(ch)) && pos > 0 && !IsSpaceOrApostrophe(text[pos - 1]))
            return char16_t(std::towlower(wint_t(ch)));
        return ch;
    }
    // A name holds at most one typed apostrophe. This is tested before the neighbour rules, so it
    // applies wherever the second one is entered.
    if (ch == kApostrophe && text.find(kApostrophe) != std::u16string_view::npos)
        return 0;
    // A separator may not touch another one on either side. With the text "O'" and position 2, a
    // space finds the apostrophe before it and returns 0. At the end of the text there is no right
    // neighbour, hence the test against length.
    if (ch == u' ' || ch == kApostrophe)
    {
        if (pos > 0 && IsSpaceOrApostrophe(text[pos - 1]))
            return 0;
        if (pos < length && IsSpaceOrApostrophe(text[pos]))
            return 0;
        return ch;
    }
    // Whatever is neither a letter nor a separator, digits included, is refused.
    return 0;
}

// Compares with the ASCII ranges directly, so the result does not depend on the locale as the
// wide-character tests in ValidateName do. Accented letters fail here.
bool IsAsciiLetterOrDigit(char16_t ch)
{
    return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') || (ch >= u'0' && ch <= u'9');
}

// Judges one character at a time and not the address as a whole, since the text is incomplete
// while it is being typed. A second at sign is refused.
char16_t ValidateEmail(std::u16string_view text, int32_t pos, char16_t ch)
{
    if (IsAsciiLetterOrDigit(ch))
        return ch;
    if (ch == u'@' && text.find(u'@') == std::u16string_view::npos)
        return ch;
    if (kEmailSpecials.find(ch) != std::u16string_view::npos)
        return ch;
    if (ch == u'.')
    {
        // A dot is checked against the characters at pos and pos + 1, both clamped to the last
        // index. At the end of "ab." position 3 clamps both to index 2, the existing dot, and the
        // result is 0. At the end of "ab" both read b and the dot is accepted. An empty text has
        // no index to read, hence the early return.
        const int32_t last = int32_t(text.size()) - 1;
        if (last < 0)
            return ch;
        const char16_t at = text[std::clamp(pos, 0, last)];
        const char16_t next = text[std::clamp(pos + 1, 0, last)];
        return at != u'.' && next != u'.' ? ch : 0;
    }
    return 0;
}

// ---- script-facing members ----

void Construct(InputFieldScript* self)
{
    // The field defaults go in before the base constructor runs, the order C# gives to field
    // initialisers, so base construction already finds the events and a non-null text in place.
    self->m_AsteriskChar = u'*';
    self->m_OnEndEdit = reinterpret_cast<VorlaEventScript*>(dravik_object_new(UIClass("InputField/SubmitEvent")));
    ConstructVorlaEvent(self->m_OnEndEdit);
    self->m_OnValueChanged = reinterpret_cast<VorlaEventScript*>(dravik_object_new(UIClass("InputField/OnChangeEvent")));
    ConstructVorlaEvent(self->m_OnValueChanged);
    // Byte colours scaled to the range 0 to 1: 50 / 255 is about 0.196. The selection's alpha of
    // 192 / 255, about 0.753, makes it partly transparent.
    self->m_CaretColor = {50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f};
    self->m_SelectionColor = {168.0f / 255.0f, 206.0f / 255.0f, 1.0f, 192.0f / 255.0f};
    self->m_Text = dravik_string_empty();
    self->m_CaretBlinkRate = 0.85f;
    self->m_CaretWidth = 1;
    self->m_TextOnActivate = dravik_string_empty();
    SelectableConstruct(&self->base);
    EnforceTextHOverflow(self);
}

void ConstructEvent(VorlaEventScript* self)
{
    ConstructVorlaEvent(self);
}

// Accessor bodies for the method table. The setters that do no more than store, such as those for
// the placeholder and the read-only flag, refresh nothing by themselves.
DravikString* GetText(InputFieldScript* self) { return self->m_Text; }
TextScript* GetTextComponent(InputFieldScript* self) { return self->m_TextComponent; }
GraphicScript* GetPlaceholder(InputFieldScript* self) { return self->m_Placeholder; }
void SetPlaceholder(InputFieldScript* self, GraphicScript* value) { self->m_Placeholder = value; }
int32_t GetContentType(InputFieldScript* self) { return self->m_ContentType; }
int32_t GetLineType(InputFieldScript* self) { return self->m_LineType; }
int32_t GetInputType(InputFieldScript* self) { return self->m_InputType; }
int32_t GetKeyboardType(InputFieldScript* self) { return self->m_KeyboardType; }
int32_t GetCharacterValidation(InputFieldScript* self) { return self->m_CharacterValidation; }
int32_t GetCharacterLimit(InputFieldScript* self) { return self->m_CharacterLimit; }
char16_t GetAsteriskChar(InputFieldScript* self) { return self->m_AsteriskChar; }
// The text does not change, so no value event is sent; the label alone is refreshed.
void SetAsteriskChar(InputFieldScript* self, char16_t value)
{
    if (self->m_AsteriskChar == value)
        return;
    self->m_AsteriskChar = value;
    UpdateLabel(self);
}
bool GetReadOnly(InputFieldScript* self) { return self->m_ReadOnly; }
void SetReadOnly(InputFieldScript* self, bool value) { self->m_ReadOnly = value; }
bool GetMultiLine(InputFieldScript* self) { return self->m_LineType == kLineMultiSubmit || self->m_LineType == kLineMultiNewline; }
ColorScript GetCaretColor(InputFieldScript* self)
{
    return InputFieldGetCaretColor(self);
}
// The caret takes the text component's colour unless the custom flag is on or there is no text
// component. With a component set and the flag off, a colour stored by SetCaretColor is therefore
// kept but not used.
ColorScript CaretColorOf(InputFieldScript* self)
{
    if (self->m_CustomCaretColor || IsNull(self->m_TextComponent))
        return self->m_CaretColor;
    return reinterpret_cast<GraphicScript*>(self->m_TextComponent)->m_Color;
}
// Exact comparison without a tolerance. It serves to skip a rebuild when the same colour is
// assigned again.
bool SameColor(const ColorScript& a, const ColorScript& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
void SetCaretColor(InputFieldScript* self, ColorScript value)
{
    if (SameColor(self->m_CaretColor, value))
        return;
    self->m_CaretColor = value;
    MarkGeometryAsDirty(self);
}
bool GetCustomCaretColor(InputFieldScript* self) { return self->m_CustomCaretColor; }
void SetCustomCaretColor(InputFieldScript* self, bool value)
{
    if (self->m_CustomCaretColor == value)
        return;
    self->m_CustomCaretColor = value;
    MarkGeometryAsDirty(self);
}
ColorScript GetSelectionColor(InputFieldScript* self) { return self->m_SelectionColor; }
void SetSelectionColor(InputFieldScript* self, ColorScript value)
{
    if (SameColor(self->m_SelectionColor, value))
        return;
    self->m_SelectionColor = value;
    MarkGeometryAsDirty(self);
}
float GetCaretBlinkRate(InputFieldScript* self) { return self->m_CaretBlinkRate; }
void SetCaretBlinkRate(InputFieldScript* self, float value)
{
    if (self->m_CaretBlinkRate == value)
        return;
    self->m_CaretBlinkRate = value;
    // Without focus, storing the rate is enough. A focused field has its caret set active again
    // under the new rate.
    if (self->m_InputActive)
        InputFieldSetCaretActive(self);
}
int32_t GetCaretWidth(InputFieldScript* self) { return self->m_CaretWidth; }
void SetCaretWidth(InputFieldScript* self, int32_t value)
{
    if (self->m_CaretWidth == value)
        return;
    self->m_CaretWidth = value;
    MarkGeometryAsDirty(self);
}
VorlaEventScript* GetOnEndEdit(InputFieldScript* self) { return self->m_OnEndEdit; }
void SetOnEndEdit(InputFieldScript* self, VorlaEventScript* value) { self->m_OnEndEdit = value; }
VorlaEventScript* GetOnValueChanged(InputFieldScript* self) { return self->m_OnValueChanged; }
void SetOnValueChanged(InputFieldScript* self, VorlaEventScript* value) { self->m_OnValueChanged = value; }
DravikObject* GetOnValidateInput(InputFieldScript* self) { return self->m_OnValidateInput; }
void SetOnValidateInput(InputFieldScript* self, DravikObject* value) { self->m_OnValidateInput = value; }
bool GetHideMobileInput(InputFieldScript* self) { return self->m_HideMobileInput; }
void SetHideMobileInput(InputFieldScript* self, bool value) { self->m_HideMobileInput = value; }
bool GetIsFocused(InputFieldScript* self) { return self->m_InputActive; }
bool GetWasCanceled(InputFieldScript* self) { return self->m_Cancelled; }
int32_t ValidateManaged(InputFieldScript* self, DravikString* text, int32_t pos, char16_t ch)
{
    return InputFieldValidate(self, text, pos, ch);
}
void AppendCharManaged(InputFieldScript* self, char16_t ch) { InputFieldAppendChar(self, ch); }
void InsertManaged(InputFieldScript* self, char16_t ch) { InputFieldInsert(self, ch); }
// Shared bodies for interface members with a fixed answer: nothing to do for the layout and
// completion callbacks, 0 for the minimum sizes, -1 for the flexible sizes and 1 for the layout
// priority.
void Nothing(InputFieldScript*) {}
float Zero(InputFieldScript*) { return 0.0f; }
float MinusOne(InputFieldScript*) { return -1.0f; }
int32_t One(InputFieldScript*) { return 1; }
// The chain of base members climbs from the input field's struct to the embedded struct that
// GetTransform takes. Adding or removing a level in the class hierarchy changes its length, here
// and in IsDestroyedBody.
TransformScript* ElementTransform(InputFieldScript* self) { return GetTransform(&self->base.base.base.base.base); }
bool IsDestroyedBody(InputFieldScript* self) { return UIBehaviourIsDestroyed(&self->base.base); }

// Body of the callback type's Invoke. The target is the delegate object itself, and the arguments
// pass through untouched.
DravikObject* ValidateInvoke(const DravikMethod*, void* target, void** arguments)
{
    return dravik_delegate_invoke(static_cast<DravikObject*>(target), arguments, nullptr);
}

// Flag sets for the method table. kInterfaceMember and kOverridable open a new virtual slot.
// kMessageOverride and kSelectableOverride lack that flag, so their methods take over the
// inherited slot; mixing the two up would stop calls made through the base class from arriving
// here.
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
constexpr uint32_t kFinalInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
constexpr uint32_t kMessageOverride = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kOverridable = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
constexpr uint32_t kPrivate = kDravikMethodPrivate | kDravikMethodHideBySig;
constexpr uint32_t kSelectableOverride = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig;
// Type names as the tables spell them in signatures, with a slash between a class and its nested
// type.
constexpr const char* kField = "VorlaEngine.UI.InputField";
constexpr const char* kSubmitEvent = "VorlaEngine.UI.InputField/SubmitEvent";
constexpr const char* kChangeEvent = "VorlaEngine.UI.InputField/OnChangeEvent";
constexpr const char* kValidateCallback = "VorlaEngine.UI.InputField/OnValidateInput";
constexpr const char* kContent = "VorlaEngine.UI.InputField/ContentType";
constexpr const char* kInput = "VorlaEngine.UI.InputField/InputType";
constexpr const char* kLine = "VorlaEngine.UI.InputField/LineType";
constexpr const char* kValidation = "VorlaEngine.UI.InputField/CharacterValidation";
constexpr const char* kEditState = "VorlaEngine.UI.InputField/EditState";
constexpr const char* kKeyboardTypeName = "VorlaEngine.TouchScreenKeyboardType";

// Defines the attributes of a stored field with one former name: the name to accept from older
// data, and the serialize mark. The text gets an array of its own because a string literal cannot
// be a template argument, while a named constant array can.
#define VORLA_FORMER(id, ...)                                                                                                    \
    constexpr char id##Text[] = __VA_ARGS__;                                                                                     \
    const DravikAttributeDefinition id[] = {{"VorlaEngine.Serialization.FormerlySerializedAsAttribute", &InitFormerName<id##Text>}, \
                                            {"VorlaEngine.SerializeField"}};
VORLA_FORMER(kFormerText, "text")
VORLA_FORMER(kFormerInputType, "inputType")
VORLA_FORMER(kFormerAsterisk, "asteriskChar")
VORLA_FORMER(kFormerKeyboard, "keyboardType")
VORLA_FORMER(kFormerHide, "hideMobileInput")
VORLA_FORMER(kFormerValidation, "validation")
VORLA_FORMER(kFormerLimit, "characterLimit")
VORLA_FORMER(kFormerValidate, "onValidateInput")
VORLA_FORMER(kFormerSelection, "selectionColor")
VORLA_FORMER(kFormerValue, "mValue")
#undef VORLA_FORMER
// Stored data under each of the former names of the two events reads into them.
constexpr char kFormerSubmit1[] = "onSubmit";
constexpr char kFormerSubmit2[] = "m_OnSubmit";
constexpr char kFormerSubmit3[] = "m_EndEdit";
// Three former names are more than the macro handles, so the list is written out. The serialize
// mark is needed as well, since the field is private.
const DravikAttributeDefinition kFormerEndEdit[] = {
    {"VorlaEngine.Serialization.FormerlySerializedAsAttribute", &InitFormerName<kFormerSubmit1>},
    {"VorlaEngine.Serialization.FormerlySerializedAsAttribute", &InitFormerName<kFormerSubmit2>},
    {"VorlaEngine.Serialization.FormerlySerializedAsAttribute", &InitFormerName<kFormerSubmit3>},
    {"VorlaEngine.SerializeField"}};
constexpr char kFormerChange1[] = "onValueChange";
constexpr char kFormerChange2[] = "m_OnValueChange";
const DravikAttributeDefinition kFormerValueChanged[] = {
    {"VorlaEngine.Serialization.FormerlySerializedAsAttribute", &InitFormerName<kFormerChange1>},
    {"VorlaEngine.Serialization.FormerlySerializedAsAttribute", &InitFormerName<kFormerChange2>},
    {"VorlaEngine.SerializeField"}};
// For stored fields with no former name to accept.
const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};
// For run-time state such as the caret, the drag and the focus, which is kept out of stored data.
constexpr uint32_t kTransient = kDravikFieldPrivate | kDravikFieldNotSerialized;

using F = InputFieldScript;
// Ties each script field to its member through offsetof, so reordering the struct needs no edit
// here, while adding, renaming or retyping a member does. Stored fields carry an attribute list in
// the last place; the others use kTransient.
const DravikFieldDefinition kFields[] = {
    {"m_TouchKeyboard", "VorlaEngine.TouchScreenKeyboard", offsetof(F, m_TouchKeyboard), kTransient},
    {"m_TextComponent", "VorlaEngine.UI.Text", offsetof(F, m_TextComponent), kDravikFieldFamily, kFormerText},
    {"m_Placeholder", "VorlaEngine.UI.Graphic", offsetof(F, m_Placeholder), kDravikFieldFamily, kStored},
    {"m_ContentType", kContent, offsetof(F, m_ContentType), kDravikFieldPrivate, kStored},
    {"m_InputType", kInput, offsetof(F, m_InputType), kDravikFieldPrivate, kFormerInputType},
    {"m_AsteriskChar", "System.Char", offsetof(F, m_AsteriskChar), kDravikFieldPrivate, kFormerAsterisk},
    {"m_KeyboardType", kKeyboardTypeName, offsetof(F, m_KeyboardType), kDravikFieldPrivate, kFormerKeyboard},
    {"m_LineType", kLine, offsetof(F, m_LineType), kDravikFieldPrivate, kStored},
    {"m_HideMobileInput", "System.Boolean", offsetof(F, m_HideMobileInput), kDravikFieldPrivate, kFormerHide},
    {"m_CharacterValidation", kValidation, offsetof(F, m_CharacterValidation), kDravikFieldPrivate, kFormerValidation},
    {"m_CharacterLimit", "System.Int32", offsetof(F, m_CharacterLimit), kDravikFieldPrivate, kFormerLimit},
    {"m_OnEndEdit", kSubmitEvent, offsetof(F, m_OnEndEdit), kDravikFieldPrivate, kFormerEndEdit},
    {"m_OnValueChanged", kChangeEvent, offsetof(F, m_OnValueChanged), kDravikFieldPrivate, kFormerValueChanged},
    {"m_OnValidateInput", kValidateCallback, offsetof(F, m_OnValidateInput), kDravikFieldPrivate, kFormerValidate},
    {"m_CaretColor", "VorlaEngine.Color", offsetof(F, m_CaretColor), kDravikFieldPrivate, kStored},
    {"m_CustomCaretColor", "System.Boolean", offsetof(F, m_CustomCaretColor), kDravikFieldPrivate, kStored},
    {"m_SelectionColor", "VorlaEngine.Color", offsetof(F, m_SelectionColor), kDravikFieldPrivate, kFormerSelection},
    {"m_Text", "System.String", offsetof(F, m_Text), kDravikFieldFamily, kFormerValue},
    {"m_CaretBlinkRate", "System.Single", offsetof(F, m_CaretBlinkRate), kDravikFieldPrivate, kStored},
    {"m_CaretWidth", "System.Int32", offsetof(F, m_CaretWidth), kDravikFieldPrivate, kStored},
    {"m_ReadOnly", "System.Boolean", offsetof(F, m_ReadOnly), kDravikFieldPrivate, kStored},
    {"m_CaretPosition", "System.Int32", offsetof(F, m_CaretPosition), kTransient},
    {"m_CaretSelectPosition", "System.Int32", offsetof(F, m_CaretSelectPosition), kTransient},
    {"m_CaretRectTransform", "VorlaEngine.RectTransform", offsetof(F, m_CaretRectTransform), kTransient},
    {"m_CaretVerts", "VorlaEngine.UIVertex[]", offsetof(F, m_CaretVerts), kTransient},
    {"m_InputTextGenerator", "VorlaEngine.TextGenerator", offsetof(F, m_InputTextGenerator), kTransient},
    {"m_CaretRenderer", "VorlaEngine.CanvasRenderer", offsetof(F, m_CaretRenderer), kTransient},
    {"m_UpdatingLabel", "System.Boolean", offsetof(F, m_UpdatingLabel), kTransient},
    {"m_CaretMesh", "VorlaEngine.Mesh", offsetof(F, m_CaretMesh), kTransient},
    {"m_InputActive", "System.Boolean", offsetof(F, m_InputActive), kTransient},
    {"m_ActivatePending", "System.Boolean", offsetof(F, m_ActivatePending), kTransient},
    {"m_Dragging", "System.Boolean", offsetof(F, m_Dragging), kTransient},
    {"m_DragOutside", "System.Boolean", offsetof(F, m_DragOutside), kTransient},
    {"m_CaretShown", "System.Boolean", offsetof(F, m_CaretShown), kTransient},
    {"m_BlinkRoutine", "VorlaEngine.Coroutine", offsetof(F, m_BlinkRoutine), kTransient},
    {"m_BlinkStart", "System.Single", offsetof(F, m_BlinkStart), kTransient},
    {"m_VisibleStart", "System.Int32", offsetof(F, m_VisibleStart), kTransient},
    {"m_VisibleEnd", "System.Int32", offsetof(F, m_VisibleEnd), kTransient},
    {"m_DragRoutine", "VorlaEngine.Coroutine", offsetof(F, m_DragRoutine), kTransient},
    {"m_TextOnActivate", "System.String", offsetof(F, m_TextOnActivate), kTransient},
    {"m_Cancelled", "System.Boolean", offsetof(F, m_Cancelled), kTransient},
    {"m_FocusTransitionDone", "System.Boolean", offsetof(F, m_FocusTransitionDone), kTransient},
    {"m_KeyEvent", "VorlaEngine.Event", offsetof(F, m_KeyEvent), kTransient},
};
// Each row holds a script name, return type, parameter types, flags and the native body. The types
// are plain strings that the compiler does not compare with the C++ signature, so change both
// together. Append appears twice, and InputFieldAppendString tells the rows apart by parameter
// type. The accessors named onValueChange share their bodies with those of onValueChanged, so both
// names reach one event.
const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"get_text", "System.String", "", kAccessor, DravikInstanceThunkFor<&GetText>},
    {"set_text", "System.Void", "System.String", kAccessor, DravikInstanceThunkFor<&InputFieldSetText>},
    {"get_textComponent", "VorlaEngine.UI.Text", "", kAccessor, DravikInstanceThunkFor<&GetTextComponent>},
    {"set_textComponent", "System.Void", "VorlaEngine.UI.Text", kAccessor, DravikInstanceThunkFor<&InputFieldSetTextComponent>},
    {"get_placeholder", "VorlaEngine.UI.Graphic", "", kAccessor, DravikInstanceThunkFor<&GetPlaceholder>},
    {"set_placeholder", "System.Void", "VorlaEngine.UI.Graphic", kAccessor, DravikInstanceThunkFor<&SetPlaceholder>},
    {"get_contentType", kContent, "", kAccessor, DravikInstanceThunkFor<&GetContentType>},
    {"set_contentType", "System.Void", kContent, kAccessor, DravikInstanceThunkFor<&InputFieldSetContentType>},
    {"get_lineType", kLine, "", kAccessor, DravikInstanceThunkFor<&GetLineType>},
    {"set_lineType", "System.Void", kLine, kAccessor, DravikInstanceThunkFor<&InputFieldSetLineType>},
    {"get_inputType", kInput, "", kAccessor, DravikInstanceThunkFor<&GetInputType>},
    {"set_inputType", "System.Void", kInput, kAccessor, DravikInstanceThunkFor<&InputFieldSetInputType>},
    {"get_keyboardType", kKeyboardTypeName, "", kAccessor, DravikInstanceThunkFor<&GetKeyboardType>},
    {"set_keyboardType", "System.Void", kKeyboardTypeName, kAccessor, DravikInstanceThunkFor<&InputFieldSetKeyboardType>},
    {"get_characterValidation", kValidation, "", kAccessor, DravikInstanceThunkFor<&GetCharacterValidation>},
    {"set_characterValidation", "System.Void", kValidation, kAccessor, DravikInstanceThunkFor<&InputFieldSetCharacterValidation>},
    {"get_characterLimit", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&GetCharacterLimit>},
    {"set_characterLimit", "System.Void", "System.Int32", kAccessor, DravikInstanceThunkFor<&InputFieldSetCharacterLimit>},
    {"get_asteriskChar", "System.Char", "", kAccessor, DravikInstanceThunkFor<&GetAsteriskChar>},
    {"set_asteriskChar", "System.Void", "System.Char", kAccessor, DravikInstanceThunkFor<&SetAsteriskChar>},
    {"get_readOnly", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&GetReadOnly>},
    {"set_readOnly", "System.Void", "System.Boolean", kAccessor, DravikInstanceThunkFor<&SetReadOnly>},
    {"get_multiLine", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&GetMultiLine>},
    {"get_caretColor", "VorlaEngine.Color", "", kAccessor, DravikInstanceThunkFor<&GetCaretColor>},
    {"set_caretColor", "System.Void", "VorlaEngine.Color", kAccessor, DravikInstanceThunkFor<&SetCaretColor>},
    {"get_customCaretColor", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&GetCustomCaretColor>},
    {"set_customCaretColor", "System.Void", "System.Boolean", kAccessor, DravikInstanceThunkFor<&SetCustomCaretColor>},
    {"get_selectionColor", "VorlaEngine.Color", "", kAccessor, DravikInstanceThunkFor<&GetSelectionColor>},
    {"set_selectionColor", "System.Void", "VorlaEngine.Color", kAccessor, DravikInstanceThunkFor<&SetSelectionColor>},
    {"get_caretBlinkRate", "System.Single", "", kAccessor, DravikInstanceThunkFor<&GetCaretBlinkRate>},
    {"set_caretBlinkRate", "System.Void", "System.Single", kAccessor, DravikInstanceThunkFor<&SetCaretBlinkRate>},
    {"get_caretWidth", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&GetCaretWidth>},
    {"set_caretWidth", "System.Void", "System.Int32", kAccessor, DravikInstanceThunkFor<&SetCaretWidth>},
    {"get_onEndEdit", kSubmitEvent, "", kAccessor, DravikInstanceThunkFor<&GetOnEndEdit>},
    {"set_onEndEdit", "System.Void", kSubmitEvent, kAccessor, DravikInstanceThunkFor<&SetOnEndEdit>},
    {"get_onValueChanged", kChangeEvent, "", kAccessor, DravikInstanceThunkFor<&GetOnValueChanged>},
    {"set_onValueChanged", "System.Void", kChangeEvent, kAccessor, DravikInstanceThunkFor<&SetOnValueChanged>},
    {"get_onValueChange", kChangeEvent, "", kAccessor, DravikInstanceThunkFor<&GetOnValueChanged>},
    {"set_onValueChange", "System.Void", kChangeEvent, kAccessor, DravikInstanceThunkFor<&SetOnValueChanged>},
    {"get_onValidateInput", kValidateCallback, "", kAccessor, DravikInstanceThunkFor<&GetOnValidateInput>},
    {"set_onValidateInput", "System.Void", kValidateCallback, kAccessor, DravikInstanceThunkFor<&SetOnValidateInput>},
    {"get_shouldHideMobileInput", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&GetHideMobileInput>},
    {"set_shouldHideMobileInput", "System.Void", "System.Boolean", kAccessor, DravikInstanceThunkFor<&SetHideMobileInput>},
    {"get_isFocused", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&GetIsFocused>},
    {"get_wasCanceled", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&GetWasCanceled>},
    {"Validate", "System.Char", "System.String,System.Int32,System.Char", kOverridable, DravikInstanceThunkFor<&ValidateManaged>},
    {"Append", "System.Void", "System.String", kOverridable, DravikInstanceThunkFor<&InputFieldAppendString>},
    {"Append", "System.Void", "System.Char", kOverridable, DravikInstanceThunkFor<&AppendCharManaged>},
    {"Insert", "System.Void", "System.Char", kPrivate, DravikInstanceThunkFor<&InsertManaged>},
    {"SendOnValueChanged", "System.Void", "", kPrivate, DravikInstanceThunkFor<&SendOnValueChanged>},
    {"SendOnSubmit", "System.Void", "", kDravikMethodFamily, DravikInstanceThunkFor<&SendOnSubmit>},
    {"SendOnValueChangedAndUpdateLabel", "System.Void", "", kPrivate, DravikInstanceThunkFor<&SendOnValueChangedAndUpdateLabel>},
    {"UpdateLabel", "System.Void", "", kDravikMethodFamily, DravikInstanceThunkFor<&UpdateLabel>},
    {"Rebuild", "System.Void", "VorlaEngine.UI.CanvasUpdate", kInterfaceMember, DravikInstanceThunkFor<&InputFieldRebuild>},
    {"MarkGeometryAsDirty", "System.Void", "", kPrivate, DravikInstanceThunkFor<&InputFieldMarkGeometryAsDirty>},
    {"UpdateCaretMaterial", "System.Void", "", kPrivate, DravikInstanceThunkFor<&InputFieldUpdateCaretMaterial>},
    {"ForceLabelUpdate", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&UpdateLabel>},
    {"UpdateGeometry", "System.Void", "", kPrivate, DravikInstanceThunkFor<&InputFieldUpdateGeometry>},
    {"SetCaretVisible", "System.Void", "", kPrivate, DravikInstanceThunkFor<&InputFieldSetCaretVisible>},
    {"SetCaretActive", "System.Void", "", kPrivate, DravikInstanceThunkFor<&InputFieldSetCaretActive>},
    {"AssignPositioningIfNeeded", "System.Void", "", kPrivate, DravikInstanceThunkFor<&InputFieldAssignPositioningIfNeeded>},
    {"CalculateLayoutInputHorizontal", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&Nothing>},
    {"CalculateLayoutInputVertical", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&Nothing>},
    {"get_minWidth", "System.Single", "", kInterfaceMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&Zero>},
    {"get_preferredWidth", "System.Single", "", kInterfaceMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&InputFieldPreferredWidth>},
    {"get_flexibleWidth", "System.Single", "", kInterfaceMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&MinusOne>},
    {"get_minHeight", "System.Single", "", kInterfaceMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&Zero>},
    {"get_preferredHeight", "System.Single", "", kInterfaceMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&InputFieldPreferredHeight>},
    {"get_flexibleHeight", "System.Single", "", kInterfaceMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&MinusOne>},
    {"get_layoutPriority", "System.Int32", "", kInterfaceMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&One>},
    {"get_caretPosition", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&GetCaretPosition>},
    {"set_caretPosition", "System.Void", "System.Int32", kAccessor, DravikInstanceThunkFor<&SetCaretPosition>},
    {"get_selectionAnchorPosition", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&GetSelectionAnchorPosition>},
    {"set_selectionAnchorPosition", "System.Void", "System.Int32", kAccessor, DravikInstanceThunkFor<&SetSelectionAnchorPosition>},
    {"get_selectionFocusPosition", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&GetSelectionFocusPosition>},
    {"set_selectionFocusPosition", "System.Void", "System.Int32", kAccessor, DravikInstanceThunkFor<&SetSelectionFocusPosition>},
    {"OnBeginDrag", "System.Void", "VorlaEngine.UI.PointerEventData", kInterfaceMember, DravikInstanceThunkFor<&InputFieldOnBeginDrag>},
    {"OnDrag", "System.Void", "VorlaEngine.UI.PointerEventData", kInterfaceMember, DravikInstanceThunkFor<&InputFieldOnDrag>},
    {"OnEndDrag", "System.Void", "VorlaEngine.UI.PointerEventData", kInterfaceMember, DravikInstanceThunkFor<&InputFieldOnEndDrag>},
    {"ScreenToLocal", "VorlaEngine.Vector2", "VorlaEngine.Vector2", kDravikMethodPublic, DravikInstanceThunkFor<&InputFieldScreenToLocal>},
    {"GetCharacterIndexFromPosition", "System.Int32", "VorlaEngine.Vector2", kDravikMethodFamily,
     DravikInstanceThunkFor<&InputFieldGetCharacterIndexFromPosition>},
    {"LayoutComplete", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&Nothing>},
    {"GraphicUpdateComplete", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&Nothing>},
    {"get_transform", "VorlaEngine.Transform", "", kFinalInterfaceMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&ElementTransform>},
    {"IsDestroyed", "System.Boolean", "", kDravikMethodPublic | kDravikMethodVirtual, DravikInstanceThunkFor<&IsDestroyedBody>},
    {"KeyPressed", "VorlaEngine.UI.InputField/EditState", "VorlaEngine.Event", kDravikMethodFamily, DravikInstanceThunkFor<&InputFieldKeyPressed>},
    {"ProcessEvent", "System.Void", "VorlaEngine.Event", kDravikMethodPublic, DravikInstanceThunkFor<&InputFieldProcessEvent>},
    {"OnUpdateSelected", "System.Void", "VorlaEngine.UI.BaseEventData", kInterfaceMember, DravikInstanceThunkFor<&InputFieldOnUpdateSelected>},
    {"SelectAll", "System.Void", "", kDravikMethodFamily, DravikInstanceThunkFor<&InputFieldSelectAll>},
    // The older name of SelectAll, kept for scripts that still call it.
    {"OnFocus", "System.Void", "", kDravikMethodPublic | kDravikMethodHideBySig, DravikInstanceThunkFor<&InputFieldSelectAll>},
    {"MoveTextStart", "System.Void", "System.Boolean", kDravikMethodPublic, DravikInstanceThunkFor<&InputFieldMoveTextStart>},
    {"MoveTextEnd", "System.Void", "System.Boolean", kDravikMethodPublic, DravikInstanceThunkFor<&InputFieldMoveTextEnd>},
    {"Backspace", "System.Void", "", kPrivate, DravikInstanceThunkFor<&InputFieldBackspace>},
    {"ForwardSpace", "System.Void", "", kPrivate, DravikInstanceThunkFor<&InputFieldForwardSpace>},
    {"GetSelectedString", "System.String", "", kPrivate, DravikInstanceThunkFor<&InputFieldGetSelectedString>},
    {"get_clipboard", "System.String", "", kDravikMethodFamily | kDravikMethodStatic | kDravikMethodSpecialName, DravikThunkFor<&InputFieldGetClipboard>},
    {"set_clipboard", "System.Void", "System.String", kDravikMethodFamily | kDravikMethodStatic | kDravikMethodSpecialName,
     DravikThunkFor<&InputFieldSetClipboard>},
    {"OnEnable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&InputFieldOnEnable>},
    {"OnDisable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&InputFieldOnDisable>},
    {"LateUpdate", "System.Void", "", kPrivate, DravikInstanceThunkFor<&InputFieldLateUpdate>},
    {"ActivateInputField", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&InputFieldActivateInputField>},
    {"DeactivateInputField", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&InputFieldDeactivateInputField>},
    {"OnPointerClick", "System.Void", "VorlaEngine.UI.PointerEventData", kInterfaceMember, DravikInstanceThunkFor<&InputFieldOnPointerClick>},
    {"OnPointerDown", "System.Void", "VorlaEngine.UI.PointerEventData", kSelectableOverride, DravikInstanceThunkFor<&InputFieldOnPointerDown>},
    {"OnSelect", "System.Void", "VorlaEngine.UI.BaseEventData", kSelectableOverride, DravikInstanceThunkFor<&InputFieldOnSelect>},
    {"OnDeselect", "System.Void", "VorlaEngine.UI.BaseEventData", kSelectableOverride, DravikInstanceThunkFor<&InputFieldOnDeselect>},
    {"OnSubmit", "System.Void", "VorlaEngine.UI.BaseEventData", kInterfaceMember, DravikInstanceThunkFor<&InputFieldOnSubmit>},
    {"DoStateTransition", "System.Void", "VorlaEngine.UI.Selectable/SelectionState,System.Boolean", kMessageOverride,
     DravikInstanceThunkFor<&InputFieldDoStateTransition>},
};
// One constructor serves both SubmitEvent and OnChangeEvent, which are separate script types over
// the same native struct.
const DravikMethodDefinition kEventMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&ConstructEvent>},
};
constexpr uint32_t kInvoke = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot;
// The parameters of Invoke are the ones CallValidator fills in, in the same order: text, position,
// character. The asynchronous pair goes straight to the runtime's general delegate functions.
const DravikMethodDefinition kValidateMethods[] = {
    {"Invoke", "System.Char", "System.String,System.Int32,System.Char", kInvoke, &ValidateInvoke},
    {"BeginInvoke", "System.IAsyncResult", "System.String,System.Int32,System.Char,System.AsyncCallback,System.Object", kInvoke,
     &dravik_delegate_begin_invoke},
    {"EndInvoke", "System.Char", "System.IAsyncResult", kInvoke, &dravik_delegate_end_invoke},
};
// Taking the values from the C++ constants keeps scripts and native code equal. Components store
// the number, so renumbering an existing member would change the meaning of saved data.
const DravikFieldDefinition kContentFields[] = {
    VORLA_ENUM_MEMBER(kContent, "Standard", kContentStandard),
    VORLA_ENUM_MEMBER(kContent, "Autocorrected", kContentAutocorrected),
    VORLA_ENUM_MEMBER(kContent, "IntegerNumber", kContentIntegerNumber),
    VORLA_ENUM_MEMBER(kContent, "DecimalNumber", kContentDecimalNumber),
    VORLA_ENUM_MEMBER(kContent, "Alphanumeric", kContentAlphanumeric),
    VORLA_ENUM_MEMBER(kContent, "Name", kContentName),
    VORLA_ENUM_MEMBER(kContent, "EmailAddress", kContentEmailAddress),
    VORLA_ENUM_MEMBER(kContent, "Password", kContentPassword),
    VORLA_ENUM_MEMBER(kContent, "Pin", kContentPin),
    VORLA_ENUM_MEMBER(kContent, "Custom", kContentCustom),
};
const DravikFieldDefinition kInputFields[] = {
    VORLA_ENUM_MEMBER(kInput, "Standard", kInputStandard),
    VORLA_ENUM_MEMBER(kInput, "AutoCorrect", kInputAutoCorrect),
    VORLA_ENUM_MEMBER(kInput, "Password", kInputPassword),
};
const DravikFieldDefinition kLineFields[] = {
    VORLA_ENUM_MEMBER(kLine, "SingleLine", kLineSingle),
    VORLA_ENUM_MEMBER(kLine, "MultiLineSubmit", kLineMultiSubmit),
    VORLA_ENUM_MEMBER(kLine, "MultiLineNewline", kLineMultiNewline),
};
const DravikFieldDefinition kValidationFields[] = {
    VORLA_ENUM_MEMBER(kValidation, "None", kValidationNone),
    VORLA_ENUM_MEMBER(kValidation, "Integer", kValidationInteger),
    VORLA_ENUM_MEMBER(kValidation, "Decimal", kValidationDecimal),
    VORLA_ENUM_MEMBER(kValidation, "Alphanumeric", kValidationAlphanumeric),
    VORLA_ENUM_MEMBER(kValidation, "Name", kValidationName),
    VORLA_ENUM_MEMBER(kValidation, "EmailAddress", kValidationEmailAddress),
};
// The return type of KeyPressed in the method table. The values are literals here, so they have to
// be kept equal to what InputFieldKeyPressed returns.
const DravikFieldDefinition kEditStateFields[] = {
    VORLA_ENUM_MEMBER(kEditState, "Continue", 0),
    VORLA_ENUM_MEMBER(kEditState, "Finish", 1),
};
// Each interface named here needs its members in kMethods: the update, drag, click and submit
// handlers, the rebuild members of the canvas element and the size getters of the layout element.
const char* const kInterfaces[] = {"VorlaEngine.UI.IUpdateSelectedHandler", "VorlaEngine.UI.IBeginDragHandler", "VorlaEngine.UI.IDragHandler",
                                   "VorlaEngine.UI.IEndDragHandler", "VorlaEngine.UI.IPointerClickHandler", "VorlaEngine.UI.ISubmitHandler",
                                   "VorlaEngine.UI.ICanvasElement", "VorlaEngine.UI.ILayoutElement"};
constexpr uint32_t kNested = kDravikClassNestedPublic | kDravikClassSerializable;
// Used for the OnValidateInput delegate as well as for the enums: the flags say nested, public and
// sealed, which suits both.
constexpr uint32_t kNestedEnum = kDravikClassNestedPublic | kDravikClassSealed;
constexpr char kMenu[] = "UI/Input Field";
const DravikAttributeDefinition kClassAttributes[] = {{"VorlaEngine.AddComponentMenu", &InitAddComponentMenu<kMenu, 31>}};
// The nested types name kField as their declaring class. The enums have size 0 and no methods, and
// their underlying System.Int32 matches the int32_t that the accessors pass.
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "InputField", "VorlaEngine.UI.Selectable", kDravikClassPublic, sizeof(InputFieldScript), kFields, kMethods, kClassAttributes,
     kInterfaces},
    {kUINamespace, "SubmitEvent", "VorlaEngine.Events.VorlaEvent`1<System.String>", kNested, sizeof(VorlaEventScript), {}, kEventMethods, {}, {},
     kField},
    {kUINamespace, "OnChangeEvent", "VorlaEngine.Events.VorlaEvent`1<System.String>", kNested, sizeof(VorlaEventScript), {}, kEventMethods, {},
     {}, kField},
    {kUINamespace, "OnValidateInput", "System.MulticastDelegate", kNestedEnum, sizeof(CorlibDelegate), {}, kValidateMethods, {}, {}, kField},
    {kUINamespace, "ContentType", "System.Enum", kNestedEnum, 0, kContentFields, {}, {}, {}, kField, 0, "System.Int32"},
    {kUINamespace, "InputType", "System.Enum", kNestedEnum, 0, kInputFields, {}, {}, {}, kField, 0, "System.Int32"},
    {kUINamespace, "LineType", "System.Enum", kNestedEnum, 0, kLineFields, {}, {}, {}, kField, 0, "System.Int32"},
    {kUINamespace, "CharacterValidation", "System.Enum", kNestedEnum, 0, kValidationFields, {}, {}, {}, kField, 0, "System.Int32"},
    {kUINamespace, "EditState", "System.Enum", kNestedEnum, 0, kEditStateFields, {}, {}, {}, kField, 0, "System.Int32"},
};
} // namespace

// Filters, validates and shortens the assigned text, stores it, passes it to the touch keyboard,
// corrects the carets and then notifies. An equal string returns at once without an event, which
// also ends the recursion when a listener assigns back the text it was given.
void InputFieldSetText(InputFieldScript* self, DravikString* value)
{
    if (self->m_Text == value || (self->m_Text != nullptr && value != nullptr && dravik_string_equal(self->m_Text, value)))
        return;
    std::u16string filtered;
    for (char16_t c : View(value))
    {
        if (c == kRemovedText)
            continue;
        // The letter a, a carriage return, a line feed and the letter b are thus stored as "ab" in
        // a single-line field, while multi-line types keep both breaks.
        if (self->m_LineType == kLineSingle && (c == kLineFeed || c == kCarriageReturn))
            continue;
        filtered.push_back(c);
    }
    const bool useCallback = ValidatorSet(self);
    if (!useCallback && self->m_CharacterValidation == kValidationNone)
    {
        // With no validation the string is cut and stored in one go. A limit of 0 means no limit.
        if (self->m_CharacterLimit > 0 && int32_t(filtered.size()) > self->m_CharacterLimit)
            filtered.resize(size_t(self->m_CharacterLimit));
        self->m_Text = NewString(filtered);
    }
    else
    {
        // Validators are shown the text accepted so far, so it starts out empty. The carets go to
        // the end of the filtered input beforehand because ValidateNumber reads them: left at 0,
        // they would let a minus through in the middle of a number.
        self->m_Text = dravik_string_empty();
        self->m_CaretPosition = self->m_CaretSelectPosition = int32_t(filtered.size());
        // The limit counts input characters before validation drops some. With a limit of 3 and
        // integer rules, "1a23" is read up to the 2 and stored as "12".
        size_t n = filtered.size();
        if (self->m_CharacterLimit > 0)
            n = std::min(n, size_t(self->m_CharacterLimit));
        std::u16string built;
        for (size_t i = 0; i < n; ++i)
        {
            // The position is the length built so far and not i, since rejected characters leave
            // no gap. The validator may return a different character from the one it was given,
            // and that one is stored.
            const char16_t ch = useCallback ? CallValidator(self, self->m_Text, int32_t(built.size()), filtered[i])
                                            : InputFieldValidate(self, self->m_Text, int32_t(built.size()), filtered[i]);
            if (ch == 0)
                continue;
            built.push_back(ch);
            // Stored inside the loop so that the next character is judged against those already
            // accepted. The rule of a single decimal point needs this: under decimal validation
            // "1.2.3" becomes "1.23".
            self->m_Text = NewString(built);
        }
    }
    // The keyboard receives the filtered and validated text, not the value that was passed in.
    if (self->m_TouchKeyboard != nullptr)
    {
        static DravikMethod* const setKeyboardText =
            dravik_class_get_method_from_name(dravik_object_get_class(&self->m_TouchKeyboard->header), "set_text", 1);
        void* arguments[] = {self->m_Text};
        dravik_runtime_invoke(setKeyboardText, &self->m_TouchKeyboard->header, arguments, nullptr);
    }
    // Brings the carets back inside the new text. If the caret is past the end both go to the end;
    // otherwise the selection end alone is corrected, so ends 1 and 5 with a new length of 3
    // become 1 and 3. After the validating branch both stand at the end of the accepted text.
    const int32_t length = Length(self->m_Text);
    if (self->m_CaretPosition > length)
        self->m_CaretPosition = self->m_CaretSelectPosition = length;
    else if (self->m_CaretSelectPosition > length)
        self->m_CaretSelectPosition = length;
    // Comes last, so that listeners find the text, the keyboard and the carets already in step.
    SendOnValueChangedAndUpdateLabel(self);
}

void InputFieldSetContentType(InputFieldScript* self, int32_t value)
{
    if (self->m_ContentType == value)
        return;
    // Stored before the preset is applied, because EnforceContentType reads the field.
    self->m_ContentType = value;
    EnforceContentType(self);
}

void InputFieldSetLineType(InputFieldScript* self, int32_t value)
{
    if (self->m_LineType == value)
        return;
    self->m_LineType = value;
    // The two listed types leave the line type open and so survive the change. Any other type
    // becomes custom: an integer field made multi-line, for example, turns custom but keeps its
    // integer validation.
    SetToCustomIfContentTypeIsNot(self, {kContentStandard, kContentAutocorrected});
    // Needed when the content type stayed as it was, since EnforceContentType has not run then.
    EnforceTextHOverflow(self);
}

void InputFieldSetInputType(InputFieldScript* self, int32_t value)
{
    if (self->m_InputType == value)
        return;
    self->m_InputType = value;
    SetToCustom(self);
}

void InputFieldSetKeyboardType(InputFieldScript* self, int32_t value)
{
    // Stands before the equality test, so each call with 8 logs the warning, even when 8 is
    // already stored. The value is stored all the same.
    if (value == 8)
        DebugLogText(kScriptLogWarning, "Keyboard type 8 is not available on this platform; the default layout opens in its place.");
    if (self->m_KeyboardType == value)
        return;
    self->m_KeyboardType = value;
    SetToCustom(self);
}

void InputFieldSetCharacterValidation(InputFieldScript* self, int32_t value)
{
    if (self->m_CharacterValidation == value)
        return;
    self->m_CharacterValidation = value;
    SetToCustom(self);
}

void InputFieldSetCharacterLimit(InputFieldScript* self, int32_t value)
{
    // Negative limits become 0, which InputFieldInsert and InputFieldSetText treat as unlimited. A
    // lower limit does not shorten the stored text here; it counts at the next insert or
    // assignment.
    value = std::max(0, value);
    if (self->m_CharacterLimit == value)
        return;
    self->m_CharacterLimit = value;
    UpdateLabel(self);
}

void InputFieldSetTextComponent(InputFieldScript* self, TextScript* value)
{
    if (self->m_TextComponent == value)
        return;
    // The callbacks come off the old component while the field still points to it, and go onto the
    // new one after the swap. Without the first call the old text would stay registered with this
    // field.
    InputFieldRegisterTextCallbacks(self, self->m_TextComponent, false);
    self->m_TextComponent = value;
    EnforceTextHOverflow(self);
    InputFieldRegisterTextCallbacks(self, self->m_TextComponent, true);
}

// Applies the built-in rule and returns the character to store, possibly recased, or 0 to refuse
// it. It does not consult the script validator; InputFieldSetText, InputFieldAppendChar and
// InputFieldValidateTyped look for that one first.
char16_t InputFieldValidate(InputFieldScript* self, DravikString* text, int32_t pos, char16_t ch)
{
    // A disabled component does not validate, so the character comes back unchanged.
    if (self->m_CharacterValidation == kValidationNone || !GetEnabled(reinterpret_cast<BehaviourScript*>(self)))
        return ch;
    const std::u16string_view t = View(text);
    // ValidateName reads text[pos - 1] and text[pos] and depends on this clamp, since a script can
    // call Validate with any position.
    pos = std::clamp(pos, 0, int32_t(t.size()));
    switch (self->m_CharacterValidation)
    {
    case kValidationInteger:
    case kValidationDecimal:
        return ValidateNumber(self, t, pos, ch);
    case kValidationAlphanumeric:
        return IsAsciiLetterOrDigit(ch) ? ch : 0;
    case kValidationName:
        return ValidateName(t, pos, ch);
    case kValidationEmailAddress:
        return ValidateEmail(t, pos, ch);
    default:
        return ch;
    }
}

// Feeds the string in one character at a time through the script-level Append, so a subclass that
// overrides the character version sees each one. Does nothing for a read-only field or where a
// touch keyboard is supported.
void InputFieldAppendString(InputFieldScript* self, DravikString* input)
{
    if (self->m_ReadOnly || KeyboardSupported())
        return;
    // Copied because each pass of the loop can run script code through the virtual call; the loop
    // then no longer depends on the script string.
    const std::u16string copy(View(input));
    // Both Append methods take one argument, so name and count cannot tell them apart; the
    // parameter type picks the character version. The search runs once and its result is kept.
    static DravikMethod* const appendChar = [] {
        for (DravikMethod* m : dravik_class_get_methods(UIClass("InputField")))
            if (std::string(dravik_method_get_name(m)) == "Append" && dravik_method_get_param_count(m) == 1 &&
                dravik_type_get_name(dravik_method_get_param_type(m, 0)) == "System.Char")
                return m;
        return static_cast<DravikMethod*>(nullptr);
    }();
    for (char16_t c : copy)
    {
        // Control characters below the space are dropped, except tab, line feed and carriage
        // return.
        if (c < u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            continue;
        void* arguments[] = {&c};
        CallVirtual(appendChar, reinterpret_cast<DravikObject*>(self), arguments);
    }
}

void InputFieldAppendChar(InputFieldScript* self, char16_t ch)
{
    if (self->m_ReadOnly || Length(self->m_Text) >= kMaxTypedLength || KeyboardSupported())
        return;
    // The character replaces the selection, so it lands at the lower end: with the anchor at 5 and
    // the focus at 2, the validator is given position 2.
    const int32_t insertAt = std::min(GetSelectionFocusPosition(self), GetSelectionAnchorPosition(self));
    // A script validator replaces the built-in rules; they do not run after it. Either one may
    // change the character or return 0 to drop it.
    if (ValidatorSet(self))
        ch = CallValidator(self, self->m_Text, insertAt, ch);
    else if (self->m_CharacterValidation != kValidationNone)
        ch = InputFieldValidate(self, self->m_Text, insertAt, ch);
    if (ch == 0)
        return;
    InputFieldInsert(self, ch);
}

// Replaces the selection with one character and reports the change. It does no validation of its
// own; InputFieldAppendChar has done that before it calls here.
void InputFieldInsert(InputFieldScript* self, char16_t ch)
{
    if (self->m_ReadOnly)
        return;
    // Deleting before the limit is tested makes room: a full text of 5 with 2 characters selected
    // drops to 3 and can take the new one.
    InputFieldDelete(self);
    if (self->m_CharacterLimit > 0 && Length(self->m_Text) >= self->m_CharacterLimit)
        return;
    std::u16string text(View(self->m_Text));
    // The clamp matters because insert throws when the index lies past the end of the string.
    text.insert(size_t(std::clamp(self->m_CaretPosition, 0, int32_t(text.size()))), 1, ch);
    self->m_Text = NewString(text);
    // Follows the new string because the setters clamp to its length. With nothing composed,
    // adding to the end of "ab" moves the caret from 2 to 3, which the old length would have cut
    // back to 2.
    const int32_t p = CaretPositionInternal(self) + 1;
    SetCaretPositionInternal(self, p);
    SetCaretSelectPositionInternal(self, p);
    // Only the value event goes out; unlike InputFieldSetText, this function does not refresh the
    // label.
    SendOnValueChanged(self);
}

// Removes the selected characters without sending an event, so a caller that wants listeners told
// must do it, as InputFieldInsert does. Equal ends mean that nothing is selected.
void InputFieldDelete(InputFieldScript* self)
{
    if (self->m_ReadOnly || CaretPositionInternal(self) == CaretSelectPositionInternal(self))
        return;
    std::u16string text(View(self->m_Text));
    // The selection can run in either direction, so the ends are sorted first. Ends 4 and 1 in
    // "hello" give a = 1 and b = 4; erasing those 3 characters leaves "ho".
    const int32_t a = std::clamp(std::min(CaretPositionInternal(self), CaretSelectPositionInternal(self)), 0, int32_t(text.size()));
    const int32_t b = std::clamp(std::max(CaretPositionInternal(self), CaretSelectPositionInternal(self)), 0, int32_t(text.size()));
    // Decided before the text changes. The lower end stays where it is and the other is moved onto
    // it, which collapses the selection at the place of the cut.
    const bool anchorFirst = CaretPositionInternal(self) < CaretSelectPositionInternal(self);
    text.erase(size_t(a), size_t(b - a));
    self->m_Text = NewString(text);
    if (anchorFirst)
        SetCaretSelectPositionInternal(self, CaretPositionInternal(self));
    else
        SetCaretPositionInternal(self, CaretSelectPositionInternal(self));
}

std::string InputFieldTextUtf8(InputFieldScript* self)
{
    return self->m_Text == nullptr ? std::string() : dravik_string_to_utf8(self->m_Text);
}

// Exported entry points to helpers that sit in the anonymous namespace and so cannot be named
// outside this translation unit.
void InputFieldSendOnValueChanged(InputFieldScript* self) { SendOnValueChanged(self); }
void InputFieldSendOnSubmit(InputFieldScript* self) { SendOnSubmit(self); }
void InputFieldMarkGeometryAsDirty(InputFieldScript* self) { MarkGeometryAsDirty(self); }
bool InputFieldKeyboardSupported() { return KeyboardSupported(); }

// Makes the same choice as InputFieldAppendChar without inserting anything: the script validator
// first, then the built-in rule, else the character as it is.
char16_t InputFieldValidateTyped(InputFieldScript* self, DravikString* text, int32_t pos, char16_t ch)
{
    if (ValidatorSet(self))
        return CallValidator(self, text, pos, ch);
    if (self->m_CharacterValidation != kValidationNone)
        return InputFieldValidate(self, text, pos, ch);
    return ch;
}

// The setting stays until it is changed, so a test that forces an answer should pass a negative
// value afterwards to let the engine decide again.
void SetInputFieldKeyboardSupportedForTests(int32_t supported)
{
    s_KeyboardSupportedForTests = supported;
}

ColorScript InputFieldGetCaretColor(InputFieldScript* self)
{
    return CaretColorOf(self);
}

// Asks the input module's own input object when there is one, through a virtual call so that an
// override can supply the composition, and otherwise the engine. The view points into the script
// string, so use it at once and do not store it. It is empty when there is no string.
std::u16string_view InputFieldCompositionString(InputFieldScript* self)
{
    (void)self;
    DravikString* composition = nullptr;
    if (BaseInputScript* input = InputFieldInput())
    {
        static DravikMethod* const get = UIMethod("BaseInput", "get_compositionString", 0);
        composition = reinterpret_cast<DravikString*>(CallVirtual(get, reinterpret_cast<DravikObject*>(input)));
    }
    else
        composition = VORLA_INTERNAL_CALL(DravikString*, "VorlaEngine.Input::get_compositionString()");
    return View(composition);
}

// The stored index plus the length of the text being composed, so the result may lie past the end
// of m_Text. InputFieldDelete clamps both ends before it erases.
int32_t InputFieldCaretPositionInternal(InputFieldScript* self) { return self->m_CaretPosition + CompositionLength(self); }
int32_t InputFieldCaretSelectPositionInternal(InputFieldScript* self) { return self->m_CaretSelectPosition + CompositionLength(self); }
void InputFieldSetCaretPositionInternal(InputFieldScript* self, int32_t value) { self->m_CaretPosition = ClampPosition(self, value); }
void InputFieldSetCaretSelectPositionInternal(InputFieldScript* self, int32_t value) { self->m_CaretSelectPosition = ClampPosition(self, value); }

// Null when there is no current event system or it has no current module, so callers must test the
// result.
BaseInputScript* InputFieldInput()
{
    EventSystemScript* system = EventSystemCurrent();
    if (system == nullptr)
        return nullptr;
    BaseInputModuleScript* module = EventSystemCurrentInputModule(system);
    return module != nullptr ? ModuleInput(module) : nullptr;
}

// Joins this table with the display and pointer classes on the first call. The vector is static
// because the returned span only refers to its elements and has to stay valid after the call.
std::span<const DravikClassDefinition> GetInputFieldScriptClasses()
{
    static const std::vector<DravikClassDefinition> all = [] {
        std::vector<DravikClassDefinition> classes(std::begin(kClasses), std::end(kClasses));
        for (auto more : {GetInputFieldDisplayScriptClasses(), GetInputFieldPointerScriptClasses()})
            classes.insert(classes.end(), more.begin(), more.end());
        return classes;
    }();
    return all;
}
} // namespace UIScripts
