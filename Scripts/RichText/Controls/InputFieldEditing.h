#pragma once
// The input field's keyboard side: the per-frame drain of the GUI event
// queue, the key table, typing, deletion, the copy buffer and every caret
// movement. String indices are what editing moves; the caret indices are
// moved too where vertical movement or the non-rich-text mode needs them.
// Every write is clamped. Main thread.

#include "Scripts/RichText/Controls/InputField.h"

#include <span>

namespace UIScripts
{
struct BaseEventDataScript;
}

namespace Scrivo
{
std::span<const DravikMethodDefinition> GetInputFieldEditingMethods();

// True where an on-screen keyboard takes the typing (then Append does
// nothing); the UI framework's test setting can report it unsupported.
bool InputFieldTouchKeyboardSupported();

// Drains the queued GUI events while focused, refreshes the label once when
// any was consumed, and marks the event data used (null is allowed).
void InputFieldOnUpdateSelected(InputFieldScript* self, UIScripts::BaseEventDataScript* eventData);
void InputFieldProcessEvent(InputFieldScript* self, VorlaEngineScripts::EventScript* event);
// One key-down event: an edit or a move; kEditStateFinish for Return (not in
// a new-line field) and Escape.
int32_t InputFieldKeyPressed(InputFieldScript* self, VorlaEngineScripts::EventScript* event);
// Tab and line feed, and whatever the font (fallbacks included) can show.
bool InputFieldIsValidChar(InputFieldScript* self, char16_t c);

// Typing: nothing when read-only or with a touch keyboard. Validation, then
// insertion over the selection within the character limit.
void InputFieldAppendString(InputFieldScript* self, DravikString* input);
void InputFieldAppend(InputFieldScript* self, char16_t input);
void InputFieldInsert(InputFieldScript* self, char16_t c);
// Removes the selection; sends nothing and leaves the label to the caller.
void InputFieldDelete(InputFieldScript* self);
void InputFieldBackspace(InputFieldScript* self);
void InputFieldForwardSpace(InputFieldScript* self);
// The raw text between the two string indices, markup included.
DravikString* InputFieldGetSelectedString(InputFieldScript* self);
void InputFieldSelectAll(InputFieldScript* self);
// The system copy buffer.
DravikString* InputFieldGetClipboard();
void InputFieldSetClipboard(DravikString* text);

// Caret movement; shift moves only the focus end.
void InputFieldMoveTextStart(InputFieldScript* self, bool shift);
void InputFieldMoveTextEnd(InputFieldScript* self, bool shift);
void InputFieldMoveToStartOfLine(InputFieldScript* self, bool shift, bool ctrl);
void InputFieldMoveToEndOfLine(InputFieldScript* self, bool shift, bool ctrl);
void InputFieldMoveLeft(InputFieldScript* self, bool shift, bool ctrl);
void InputFieldMoveRight(InputFieldScript* self, bool shift, bool ctrl);
void InputFieldMoveUp(InputFieldScript* self, bool shift, bool goToFirstChar = true);
void InputFieldMoveDown(InputFieldScript* self, bool shift, bool goToLastChar = true);
void InputFieldMovePageUp(InputFieldScript* self, bool shift, bool goToFirstChar = true);
void InputFieldMovePageDown(InputFieldScript* self, bool shift, bool goToLastChar = true);
// String indices of word starts around the focus end.
int32_t InputFieldFindtNextWordBegin(InputFieldScript* self);
int32_t InputFieldFindtPrevWordBegin(InputFieldScript* self);
// Caret indices of the character nearest the start character's x on the
// line (or page) above or below.
int32_t InputFieldLineUpCharacterPosition(InputFieldScript* self, int32_t originalPos, bool goToFirstChar);
int32_t InputFieldLineDownCharacterPosition(InputFieldScript* self, int32_t originalPos, bool goToLastChar);
int32_t InputFieldPageUpCharacterPosition(InputFieldScript* self, int32_t originalPos, bool goToFirstChar);
int32_t InputFieldPageDownCharacterPosition(InputFieldScript* self, int32_t originalPos, bool goToLastChar);
} // namespace Scrivo
