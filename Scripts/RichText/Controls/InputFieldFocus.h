#pragma once
// The input field's focus side: enabling and disabling, starting and ending
// an edit, selection and submit events, pointer presses and drags, and the
// touch keyboard whose text LateUpdate takes over once per frame. Where a
// touch keyboard is supported typing arrives only through it; elsewhere the
// field edits in place from key events. Main thread.

#include "Scripts/RichText/Controls/InputField.h"
#include "Scripts/UI/Events/EventData.h"

#include <span>

namespace Scrivo
{
// Its members of the class table, the drag coroutine's class and the event
// handler interfaces these members answer.
std::span<const DravikMethodDefinition> GetInputFieldFocusMethods();
std::span<const DravikClassDefinition> GetInputFieldFocusScriptClasses();
std::span<const char* const> GetInputFieldFocusInterfaces();

// True where no touch keyboard takes the typing (the UI framework's answer,
// which tests may set).
bool InputFieldInPlaceEditing();

void InputFieldOnEnable(InputFieldScript* self);
void InputFieldOnDisable(InputFieldScript* self);
// Asks for activation at the next LateUpdate; refused silently without a
// text component or font, or when inactive or not interactable.
void InputFieldActivateInputField(InputFieldScript* self);
void InputFieldDeactivateInputField(InputFieldScript* self);
// Select all when the field selects all on focus.
void InputFieldOnFocus(InputFieldScript* self);
void InputFieldOnSelect(InputFieldScript* self, UIScripts::BaseEventDataScript* eventData);
void InputFieldOnDeselect(InputFieldScript* self, UIScripts::BaseEventDataScript* eventData);
void InputFieldOnSubmit(InputFieldScript* self, UIScripts::BaseEventDataScript* eventData);
void InputFieldOnPointerClick(InputFieldScript* self, UIScripts::PointerEventDataScript* eventData);
void InputFieldOnPointerDown(InputFieldScript* self, UIScripts::PointerEventDataScript* eventData);
void InputFieldOnBeginDrag(InputFieldScript* self, UIScripts::PointerEventDataScript* eventData);
void InputFieldOnDrag(InputFieldScript* self, UIScripts::PointerEventDataScript* eventData);
void InputFieldOnEndDrag(InputFieldScript* self, UIScripts::PointerEventDataScript* eventData);
// Pointer work is for the left button of an active, interactable field
// with a text component and no touch keyboard held.
bool InputFieldMayDrag(InputFieldScript* self, UIScripts::PointerEventDataScript* eventData);
void InputFieldDoStateTransition(InputFieldScript* self, int32_t state, bool instant);
// Completes a pending activation, refreshes the scrollbar and takes the
// touch keyboard's text.
void InputFieldLateUpdate(InputFieldScript* self);
} // namespace Scrivo
