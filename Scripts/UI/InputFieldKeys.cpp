// Key handling of an active field: the queued GUI key events become moves of
// the caret and selection, deletions, clipboard copies and typed characters.
#include "Scripts/UI/InputField.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/GUIEventScripts.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

// These characters end a word for the ctrl moves. Other punctuation, such as a hyphen, counts as
// part of the word, so "a-b" is crossed in one move while "a,b" takes two.
constexpr std::u16string_view kWordSeparators = u" .,\t\r\n";
constexpr const char* kSelectAllCommand = "SelectAll";

// The result of KeyPressed. kEditFinish makes InputFieldOnUpdateSelected deactivate the field. The
// enum is unscoped so that its values convert to the int32_t that the public functions return.
enum EditState : int32_t
{
    kEditContinue = 0,
    kEditFinish = 1,
};

// A null string reads as empty text. The view points into the managed string without copying it,
// so code that edits the text first builds its own std::u16string from the view.
std::u16string_view View(DravikString* s)
{
    return s == nullptr ? std::u16string_view() : std::u16string_view(s->chars, size_t(s->length));
}

int32_t Length(InputFieldScript* self)
{
    return self->m_Text == nullptr ? 0 : self->m_Text->length;
}

// Replaces the stored string and does nothing else. The caller must place the caret, send the
// change notification and refresh the label itself.
void SetText(InputFieldScript* self, const std::u16string& text)
{
    self->m_Text = dravik_string_new_utf16(text.data(), text.size());
}

// Caret is the fixed end of the selection and Select the end that moves. Nothing is selected when
// the two are equal, and either may be the smaller one, so code that needs a range orders them
// with min and max.
int32_t Caret(InputFieldScript* self) { return InputFieldCaretPositionInternal(self); }
int32_t Select(InputFieldScript* self) { return InputFieldCaretSelectPositionInternal(self); }
void SetCaret(InputFieldScript* self, int32_t p) { InputFieldSetCaretPositionInternal(self, p); }
void SetSelect(InputFieldScript* self, int32_t p) { InputFieldSetCaretSelectPositionInternal(self, p); }
bool HasSelection(InputFieldScript* self) { return Caret(self) != Select(self); }

void SetSelection(InputFieldScript* self, int32_t p)
{
    SetCaret(self, p);
    SetSelect(self, p);
}

// With shift the anchor stays put and the selection grows or shrinks. Without it both ends land on
// p, which clears the selection.
void MoveTo(InputFieldScript* self, int32_t p, bool shift)
{
    if (shift)
        SetSelect(self, p);
    else
        SetSelection(self, p);
}

// The anchor goes to the end and the moving end to 0, so a following shift move starts from the
// front of the text: shift with MoveRight then leaves the first character out.
void SelectAll(InputFieldScript* self)
{
    SetCaret(self, Length(self));
    SetSelect(self, 0);
}

// Without shift the moving end follows the anchor as read, composition
// text included.
void MoveTextStart(InputFieldScript* self, bool shift)
{
    if (shift)
        SetSelect(self, 0);
    else
    {
        SetCaret(self, 0);
        SetSelect(self, Caret(self));
    }
    InputFieldUpdateLabel(self);
}

void MoveTextEnd(InputFieldScript* self, bool shift)
{
    if (shift)
        SetSelect(self, Length(self));
    else
    {
        SetCaret(self, Length(self));
        SetSelect(self, Caret(self));
    }
    InputFieldUpdateLabel(self);
}

bool IsSeparator(char16_t c)
{
    return kWordSeparators.find(c) != std::u16string_view::npos;
}

// The search starts one past the moving end and stops just after the first separator found. In "ab
// cd" from 0, the space at 2 gives 3. Each separator of a run is a stop of its own: in "a, b" from
// 0 the result is 2, the space itself.
int32_t FindNextWordBegin(InputFieldScript* self)
{
    const std::u16string_view text = View(self->m_Text);
    const int32_t s = Select(self);
    if (s + 1 >= int32_t(text.size()))
        return int32_t(text.size());
    for (int32_t i = s + 1; i < int32_t(text.size()); ++i)
        if (IsSeparator(text[size_t(i)]))
            return i + 1;
    return int32_t(text.size());
}

// The search starts two back, so the separator right before the current word is skipped; otherwise
// the move would stay where it is. In "ab cd", 5 gives 3 (the space at 2, plus one), and 3 gives
// 0.
int32_t FindPrevWordBegin(InputFieldScript* self)
{
    const std::u16string_view text = View(self->m_Text);
    const int32_t s = Select(self);
    if (s - 2 < 0)
        return 0;
    // The start is capped at the last stored character, because the position can count composition
    // text that m_Text does not hold yet.
    for (int32_t i = std::min(s - 2, int32_t(text.size()) - 1); i >= 0; --i)
        if (IsSeparator(text[size_t(i)]))
            return i + 1;
    return 0;
}

// With a selection and no shift, the move just collapses it to its left edge, even when ctrl is
// held: a selection from 2 to 5 becomes a caret at 2, not 1. MoveRight mirrors this and ends at 5.
void MoveLeft(InputFieldScript* self, bool shift, bool ctrl)
{
    if (HasSelection(self) && !shift)
    {
        SetSelection(self, std::min(Caret(self), Select(self)));
        return;
    }
    MoveTo(self, ctrl ? FindPrevWordBegin(self) : Select(self) - 1, shift);
}

void MoveRight(InputFieldScript* self, bool shift, bool ctrl)
{
    if (HasSelection(self) && !shift)
    {
        SetSelection(self, std::max(Caret(self), Select(self)));
        return;
    }
    MoveTo(self, ctrl ? FindNextWordBegin(self) : Select(self) + 1, shift);
}

// Lines as the field's own generator laid the whole displayed text out.
template<class T>
std::span<T> ListItems(DravikObject* list)
{
    auto* l = reinterpret_cast<CorlibList*>(list);
    if (l == nullptr || l->items == nullptr || l->size <= 0)
        return {};
    // The length comes from the list's size and not from its array, which may have spare slots
    // past the last item.
    return {dravik_array_data<T>(l->items), size_t(l->size)};
}

// Calls a parameterless getter of the managed generator by name. The method is looked up on each
// call, so the name must match the managed one exactly.
DravikObject* GeneratorList(TextGeneratorScript* generator, const char* getter)
{
    return dravik_runtime_invoke(dravik_class_get_method_from_name(ScriptClassOf<TextGeneratorScript>(), getter, 0), &generator->header, nullptr,
                                 nullptr);
}

std::span<UILineInfoScript> LinesOf(TextGeneratorScript* generator)
{
    return ListItems<UILineInfoScript>(GeneratorList(generator, "get_lines"));
}

std::span<UICharInfoScript> CharactersOf(TextGeneratorScript* generator)
{
    return ListItems<UICharInfoScript>(GeneratorList(generator, "get_characters"));
}

// Finds the position on the line above that sits under the same horizontal offset: the first
// character whose cursor x is not left of the current one. With lines starting at 0 and 6, a caret
// at 8 searches 0 to 4 and falls back to 5 when the upper line is too short. On the first line
// toStart chooses between 0 and staying put. An index outside the laid out characters gives 0.
int32_t LineUpPosition(InputFieldScript* self, int32_t from, bool toStart)
{
    TextGeneratorScript* g = InputFieldCachedInputTextGenerator(self);
    const std::span<UICharInfoScript> characters = CharactersOf(g);
    if (from < 0 || from >= int32_t(characters.size()))
        return 0;
    const float x = characters[size_t(from)].cursorPos.x;
    const int32_t line = InputFieldDetermineCharacterLine(from, g);
    // InputFieldDetermineCharacterLine returns -1 when there are no lines, so this test also keeps
    // the indexing below from running on an empty span.
    if (line <= 0)
        return toStart ? 0 : from;
    const std::span<UILineInfoScript> lines = LinesOf(g);
    const int32_t end = lines[size_t(line)].startCharIdx - 1;
    for (int32_t i = lines[size_t(line - 1)].startCharIdx; i < end && i < int32_t(characters.size()); ++i)
        if (characters[size_t(i)].cursorPos.x >= x)
            return i;
    return end;
}

// The counterpart of LineUpPosition for the line below. A position at or past the generator's
// character count less one goes to the end of the text, and on the last line toEnd chooses between
// that end and staying put.
int32_t LineDownPosition(InputFieldScript* self, int32_t from, bool toEnd)
{
    TextGeneratorScript* g = InputFieldCachedInputTextGenerator(self);
    const std::span<UICharInfoScript> characters = CharactersOf(g);
    if (from < 0 || from >= TextGeneratorCharacterCount(g) - 1 || from >= int32_t(characters.size()))
        return Length(self);
    const float x = characters[size_t(from)].cursorPos.x;
    const int32_t line = InputFieldDetermineCharacterLine(from, g);
    const std::span<UILineInfoScript> lines = LinesOf(g);
    // With no lines at all, line is -1 and the span is empty, so this branch is taken as well and
    // lines is not indexed.
    if (line + 1 >= int32_t(lines.size()))
        return toEnd ? Length(self) : from;
    const int32_t end = InputFieldGetLineEndPosition(g, line + 1);
    for (int32_t i = lines[size_t(line + 1)].startCharIdx; i < end && i < int32_t(characters.size()); ++i)
        if (characters[size_t(i)].cursorPos.x >= x)
            return i;
    return end;
}

bool MultiLine(InputFieldScript* self)
{
    return self->m_LineType != kLineSingle;
}

// Unlike MoveLeft, a selection is collapsed first and the move still happens from its left edge. A
// single line field has no line above, so the caret goes to 0; MoveDown goes to the end of the
// text in the same case.
void MoveUp(InputFieldScript* self, bool shift, bool toStart)
{
    if (HasSelection(self) && !shift)
        SetSelection(self, std::min(Caret(self), Select(self)));
    MoveTo(self, MultiLine(self) ? LineUpPosition(self, Select(self), toStart) : 0, shift);
}

void MoveDown(InputFieldScript* self, bool shift, bool toEnd)
{
    if (HasSelection(self) && !shift)
        SetSelection(self, std::max(Caret(self), Select(self)));
    MoveTo(self, MultiLine(self) ? LineDownPosition(self, Select(self), toEnd) : Length(self), shift);
}

// Removes the selection, or else the character before the caret: "abc" with the caret at 2 becomes
// "ac" with the caret at 1. A read-only field, or a caret at 0 with nothing selected, returns
// early, so no change is announced.
void Backspace(InputFieldScript* self)
{
    if (self->m_ReadOnly)
        return;
    if (HasSelection(self))
        InputFieldDelete(self);
    else
    {
        if (Caret(self) <= 0)
            return;
        std::u16string text(View(self->m_Text));
        text.erase(size_t(Caret(self) - 1), 1);
        // The new position is worked out before SetText, while the caret still refers to the old
        // text.
        const int32_t p = Caret(self) - 1;
        SetText(self, text);
        SetSelection(self, p);
    }
    InputFieldSendOnValueChanged(self);
    InputFieldUpdateLabel(self);
}

// Removes the selection, or else the character after the caret. "abc" with the caret at 1 becomes
// "ac", and the caret needs no move because the text before it is unchanged.
void ForwardSpace(InputFieldScript* self)
{
    if (self->m_ReadOnly)
        return;
    if (HasSelection(self))
        InputFieldDelete(self);
    else
    {
        if (Caret(self) >= Length(self))
            return;
        std::u16string text(View(self->m_Text));
        text.erase(size_t(Caret(self)), 1);
        SetText(self, text);
    }
    InputFieldSendOnValueChanged(self);
    InputFieldUpdateLabel(self);
}

DravikString* GetSelectedString(InputFieldScript* self)
{
    if (!HasSelection(self))
        return dravik_string_empty();
    // The moving end may lie before the anchor, so the ends are ordered first: anchor 4 and moving
    // end 1 give three characters from index 1.
    const int32_t a = std::min(Caret(self), Select(self)), b = std::max(Caret(self), Select(self));
    const std::u16string_view text = View(self->m_Text).substr(size_t(a), size_t(b - a));
    return dravik_string_new_utf16(text.data(), text.size());
}

// A password field puts an empty string on the clipboard instead of its selection, which also
// replaces what was there. An empty selection has the same effect in other fields.
void CopyToClipboard(InputFieldScript* self)
{
    GUIUtilitySetSystemCopyBuffer(self->m_InputType == kInputPassword ? dravik_string_empty() : GetSelectedString(self));
}

// Tab and newline pass before the font is asked, since they need no glyph. Without a text
// component or a font, other characters are refused.
bool IsValidChar(InputFieldScript* self, char16_t c)
{
    if (c == u'\t' || c == u'\n')
        return true;
    if (c == 127)
        return false;
    FontScript* font = self->m_TextComponent != nullptr ? TextFont(self->m_TextComponent) : nullptr;
    if (font == nullptr)
        return false;
    static DravikMethod* const hasCharacter = dravik_class_get_method_from_name(ScriptClassOf<FontScript>(), "HasCharacter", 1);
    void* arguments[] = {&c};
    return UnboxBool(dravik_runtime_invoke(hasCharacter, reinterpret_cast<DravikObject*>(font), arguments, nullptr));
}

// Append is overloaded, so name and parameter count do not identify it; the parameter's type name
// picks the string or the character version. The result is null if none matches.
DravikMethod* AppendMethod(const char* parameterType)
{
    for (DravikMethod* m : dravik_class_get_methods(UIClass("InputField")))
        if (std::string(dravik_method_get_name(m)) == "Append" && dravik_method_get_param_count(m) == 1 &&
            dravik_type_get_name(dravik_method_get_param_type(m, 0)) == parameterType)
            return m;
    return nullptr;
}

// The virtual call lets a subclass that overrides Append receive pasted and typed text. A string
// argument is the object itself, while a character is passed by its address, as managed invocation
// expects for value types.
void AppendVirtual(InputFieldScript* self, DravikMethod* method, void* argument)
{
    void* arguments[] = {argument};
    CallVirtual(method, reinterpret_cast<DravikObject*>(self), arguments);
}

// Works in two stages. Key codes that stand for a command are handled in the switch and return, so
// they do not also type a character. A case that breaks, such as 97 without control alone, goes on
// to the character stage below, which cleans up the event's character and hands it to Append.
int32_t KeyPressed(InputFieldScript* self, EventScript* event)
{
    const int32_t modifiers = GUIEventModifiers(event);
    const bool shift = (modifiers & kGUIModifierShift) != 0;
    // This platform's family is never the one whose shortcuts use command.
    const bool control = (modifiers & kGUIModifierControl) != 0;
    const bool alt = (modifiers & kGUIModifierAlt) != 0;
    const bool controlOnly = control && !shift && !alt;
    switch (GUIEventKeyCode(event))
    {
    case 8: Backspace(self); return kEditContinue;
    case 127: ForwardSpace(self); return kEditContinue;
    case 278: MoveTextStart(self, shift); return kEditContinue;
    case 279: MoveTextEnd(self, shift); return kEditContinue;
    case 97:
        if (controlOnly)
        {
            SelectAll(self);
            return kEditContinue;
        }
        break;
    case 99:
        if (controlOnly)
        {
            CopyToClipboard(self);
            return kEditContinue;
        }
        break;
    case 118:
        if (controlOnly)
        {
            static DravikMethod* const appendString = AppendMethod("System.String");
            AppendVirtual(self, appendString, GUIUtilityGetSystemCopyBuffer());
            return kEditContinue;
        }
        break;
    case 120:
        if (controlOnly)
        {
            // The copy has to come before the deletion, which removes the selection that it reads.
            CopyToClipboard(self);
            InputFieldDelete(self);
            InputFieldSendOnValueChanged(self);
            InputFieldUpdateLabel(self);
            return kEditContinue;
        }
        break;
    case 276: MoveLeft(self, shift, control); return kEditContinue;
    case 275: MoveRight(self, shift, control); return kEditContinue;
    case 273: MoveUp(self, shift, true); return kEditContinue;
    case 274: MoveDown(self, shift, true); return kEditContinue;
    case 13:
    case 271:
        // In a kLineMultiNewline field the key goes on to the character stage, where a carriage
        // return becomes a newline. The other line types end editing here.
        if (self->m_LineType != kLineMultiNewline)
            return kEditFinish;
        break;
    case 27:
        // The flag is set before returning, so it is already in place when
        // InputFieldOnUpdateSelected deactivates the field.
        self->m_Cancelled = true;
        return kEditFinish;
    default: break;
    }
    char16_t c = GUIEventCharacter(event);
    if (self->m_LineType == kLineSingle)
    {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            return kEditContinue;
        if (c == 3)
            c = u'\n';
    }
    else if (c == u'\r' || c == 3)
        c = u'\n';
    if (IsValidChar(self, c))
    {
        static DravikMethod* const appendChar = AppendMethod("System.Char");
        AppendVirtual(self, appendChar, &c);
    }
    // An event without a character can still belong to composition text in progress, which is not
    // in m_Text yet, so the label is refreshed to show it.
    if (c == 0 && !InputFieldCompositionString(self).empty())
        InputFieldUpdateLabel(self);
    return kEditContinue;
}

} // namespace

int32_t InputFieldDetermineCharacterLine(int32_t position, TextGeneratorScript* generator)
{
    const std::span<UILineInfoScript> lines = LinesOf(generator);
    for (int32_t i = 0; i + 1 < int32_t(lines.size()); ++i)
        if (lines[size_t(i + 1)].startCharIdx > position)
            return i;
    return int32_t(lines.size()) - 1;
}

int32_t InputFieldGetLineStartPosition(TextGeneratorScript* generator, int32_t line)
{
    const std::span<UILineInfoScript> lines = LinesOf(generator);
    if (lines.empty())
        return 0;
    return lines[size_t(std::clamp(line, 0, int32_t(lines.size()) - 1))].startCharIdx;
}

int32_t InputFieldGetLineEndPosition(TextGeneratorScript* generator, int32_t line)
{
    line = std::max(line, 0);
    const std::span<UILineInfoScript> lines = LinesOf(generator);
    if (line + 1 < int32_t(lines.size()))
        return lines[size_t(line + 1)].startCharIdx - 1;
    return TextGeneratorCharacterCount(generator) - 1;
}

void InputFieldMoveLeft(InputFieldScript* self, bool shift, bool ctrl) { MoveLeft(self, shift, ctrl); }
void InputFieldMoveRight(InputFieldScript* self, bool shift, bool ctrl) { MoveRight(self, shift, ctrl); }
void InputFieldMoveUp(InputFieldScript* self, bool shift, bool toStart) { MoveUp(self, shift, toStart); }
void InputFieldMoveDown(InputFieldScript* self, bool shift, bool toEnd) { MoveDown(self, shift, toEnd); }
int32_t InputFieldKeyPressed(InputFieldScript* self, EventScript* event) { return KeyPressed(self, event); }
// Drops the KeyPressed result, so a finishing key does not deactivate the field on this path.
void InputFieldProcessEvent(InputFieldScript* self, EventScript* event) { KeyPressed(self, event); }
void InputFieldSelectAll(InputFieldScript* self) { SelectAll(self); }
void InputFieldMoveTextStart(InputFieldScript* self, bool shift) { MoveTextStart(self, shift); }
void InputFieldMoveTextEnd(InputFieldScript* self, bool shift) { MoveTextEnd(self, shift); }
void InputFieldBackspace(InputFieldScript* self) { Backspace(self); }
void InputFieldForwardSpace(InputFieldScript* self) { ForwardSpace(self); }
DravikString* InputFieldGetSelectedString(InputFieldScript* self) { return GetSelectedString(self); }
DravikString* InputFieldGetClipboard() { return GUIUtilityGetSystemCopyBuffer(); }
void InputFieldSetClipboard(DravikString* text) { GUIUtilitySetSystemCopyBuffer(text); }

// Drains the GUI event queue into one event object, created on first use and kept in m_KeyEvent.
void InputFieldOnUpdateSelected(InputFieldScript* self, BaseEventDataScript* eventData)
{
    if (!self->m_InputActive)
        return;
    if (self->m_KeyEvent == nullptr)
        self->m_KeyEvent = reinterpret_cast<DravikObject*>(NewGUIEvent());
    auto* event = reinterpret_cast<EventScript*>(self->m_KeyEvent);
    bool consumed = false;
    while (GUIEventPop(event))
    {
        if (GUIEventRawType(event) == kGUIEventKeyDown)
        {
            consumed = true;
            if (KeyPressed(self, event) == kEditFinish)
            {
                // Breaking out here leaves events queued after the finishing key unread by this
                // field.
                InputFieldDeactivateInputField(self);
                break;
            }
        }
        const int32_t type = GUIEventType(event);
        // Both the validate and the execute form of the command select everything. Getting both is
        // harmless, as SelectAll gives the same result each time.
        if ((type == kGUIEventValidateCommand || type == kGUIEventExecuteCommand) &&
            dravik_string_to_utf8(GUIEventCommandName(event)) == kSelectAllCommand)
        {
            SelectAll(self);
            consumed = true;
        }
    }
    // One refresh covers the whole batch. The left, right, up and down moves and SelectAll depend
    // on it, because they change positions without updating the label.
    if (consumed)
        InputFieldUpdateLabel(self);
    if (eventData != nullptr)
        EventDataUse(reinterpret_cast<AbstractEventDataScript*>(eventData));
}

} // namespace UIScripts
