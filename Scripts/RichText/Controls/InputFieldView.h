#pragma once
// The input field's caret side: its members of the class table, the canvas
// rebuild entry, the caret object and its mesh (caret quad or selection
// highlight), the caret-follow view adjustment and the vertical scrolling
// by wheel and scrollbar. Main thread.

#include "Scripts/RichText/Controls/InputField.h"
#include "Scripts/UI/Events/EventData.h"

#include <span>

namespace Scrivo
{
std::span<const DravikMethodDefinition> GetInputFieldViewMethods();
// The caret blink's iterator class, nested in SCV_InputField.
std::span<const DravikClassDefinition> GetInputFieldViewScriptClasses();

// The caret object: a sibling placed first under the text component's
// parent, with an SCV_SelectionCaret and its CanvasRenderer; made once,
// from OnEnable while playing. Nothing without a text component.
void InputFieldCreateCaretObject(InputFieldScript* self);
// The caret renderer's material: the default UI material with the white
// texture. Nothing without a caret renderer.
void InputFieldSetCaretMaterial(InputFieldScript* self);

// The caret mesh rebuild of the late pre-render phase; nothing while the
// caret is hidden on a touch platform or the caret object is missing.
void InputFieldUpdateGeometry(InputFieldScript* self);
// Fills the mesh with the caret quad or the selection rectangles; empty for
// an unfocused field that resets on deactivation.
void InputFieldOnFillVBO(InputFieldScript* self, VorlaEngineScripts::ObjectScript* mesh);
// Copies the text rectangle's placement to the caret rectangle when they differ.
void InputFieldAssignPositioningIfNeeded(InputFieldScript* self);
// Moves the text rectangle so the caret (start in the text's local units,
// height of its character) lies inside the viewport.
void InputFieldAdjustRectTransformRelativeToViewport(InputFieldScript* self, VorlaEngineScripts::Vector2Script startPosition, float height,
                                                     bool isCharVisible);
// Scrollbar size and value from the text's position; a text exactly as tall
// as the viewport, or of no height, gives value 0 and size 1. LateUpdate
// calls it while m_ScrollbarRefreshPending is set.
void InputFieldUpdateScrollbar(InputFieldScript* self);
// Wheel scrolling in steps of one line's share of the text (none laid out:
// value 0, size 1); it takes the focus away without an end-edit event.
void InputFieldOnScroll(InputFieldScript* self, UIScripts::PointerEventDataScript* eventData);
// The scrollbar moved: a value in [0, 1] scrolls the text.
void InputFieldOnScrollbarValueChange(InputFieldScript* self, float value);
// Adds or removes OnScrollbarValueChange on the scrollbar's value event; null does nothing.
void InputFieldListenToScrollbar(InputFieldScript* self, UIScripts::ScrollbarScript* scrollbar, bool listen);
} // namespace Scrivo
