#pragma once
// The input field's caret side as the model uses it: its members of the
// class table, the canvas rebuild entry and the caret object's placement.
// Main thread.

#include "Scripts/RichText/Controls/InputField.h"

#include <span>

namespace Scrivo
{
std::span<const DravikMethodDefinition> GetInputFieldViewMethods();
// The caret blink's iterator class, nested in SCV_InputField.
std::span<const DravikClassDefinition> GetInputFieldViewScriptClasses();

// The caret mesh rebuild of the late pre-render phase; nothing while the
// caret is hidden on a touch platform or the caret object is missing.
void InputFieldUpdateGeometry(InputFieldScript* self);
// Copies the text rectangle's placement to the caret rectangle when they differ.
void InputFieldAssignPositioningIfNeeded(InputFieldScript* self);
// The scrollbar moved: a value in [0, 1] scrolls the text.
void InputFieldOnScrollbarValueChange(InputFieldScript* self, float value);
// Adds or removes OnScrollbarValueChange on the scrollbar's value event; null does nothing.
void InputFieldListenToScrollbar(InputFieldScript* self, UIScripts::ScrollbarScript* scrollbar, bool listen);
} // namespace Scrivo
