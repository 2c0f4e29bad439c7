#pragma once
// InputField: the text-entry widget. It owns a string, passes every typed or
// assigned character through its validation (a content preset's built-in
// rules or the user's callback) and a length limit, and shows the text
// through a separate Text component it drives. Main thread.

#include "Scripts/Engine/EventScripts.h"
#include "Scripts/Engine/GUIEventScripts.h"
#include "Scripts/Engine/InputScripts.h"
#include "Scripts/UI/Selectable.h"
#include "Scripts/UI/Events/BaseInput.h"
#include "Scripts/UI/Text.h"

#include <span>
#include <string_view>

namespace UIScripts
{
enum InputContentType : int32_t
{
    kContentStandard = 0,
    kContentAutocorrected = 1,
    kContentIntegerNumber = 2,
    kContentDecimalNumber = 3,
    kContentAlphanumeric = 4,
    kContentName = 5,
    kContentEmailAddress = 6,
    kContentPassword = 7,
    kContentPin = 8,
    kContentCustom = 9,
};

enum InputType : int32_t
{
    kInputStandard = 0,
    kInputAutoCorrect = 1,
    kInputPassword = 2,
};

enum InputLineType : int32_t
{
    kLineSingle = 0,
    kLineMultiSubmit = 1,
    kLineMultiNewline = 2,
};

enum CharacterValidation : int32_t
{
    kValidationNone = 0,
    kValidationInteger = 1,
    kValidationDecimal = 2,
    kValidationAlphanumeric = 3,
    kValidationName = 4,
    kValidationEmailAddress = 5,
};

struct InputFieldScript
{
    SelectableScript base;
    VorlaEngineScripts::TouchScreenKeyboardScript* m_TouchKeyboard;
    TextScript* m_TextComponent;
    GraphicScript* m_Placeholder;
    int32_t m_ContentType;
    int32_t m_InputType;
    char16_t m_AsteriskChar;
    int32_t m_KeyboardType;
    int32_t m_LineType;
    bool m_HideMobileInput;
    int32_t m_CharacterValidation;
    int32_t m_CharacterLimit;
    VorlaEngineScripts::VorlaEventScript* m_OnEndEdit;       // InputField/SubmitEvent
    VorlaEngineScripts::VorlaEventScript* m_OnValueChanged;  // InputField/OnChangeEvent
    DravikObject* m_OnValidateInput;                         // InputField/OnValidateInput, may be null
    VorlaEngineScripts::ColorScript m_CaretColor;
    bool m_CustomCaretColor;
    VorlaEngineScripts::ColorScript m_SelectionColor;
    DravikString* m_Text;
    float m_CaretBlinkRate;
    int32_t m_CaretWidth;
    bool m_ReadOnly;
    int32_t m_CaretPosition;
    int32_t m_CaretSelectPosition;
    DravikObject* m_CaretRectTransform;
    DravikArray* m_CaretVerts;
    DravikObject* m_InputTextGenerator;
    DravikObject* m_CaretRenderer;
    bool m_UpdatingLabel;
    DravikObject* m_CaretMesh;
    bool m_InputActive;
    bool m_ActivatePending;
    bool m_Dragging;
    bool m_DragOutside;
    bool m_CaretShown;
    DravikObject* m_BlinkRoutine;
    float m_BlinkStart;
    int32_t m_VisibleStart;
    int32_t m_VisibleEnd;
    DravikObject* m_DragRoutine;
    DravikString* m_TextOnActivate;
    bool m_Cancelled;
    bool m_FocusTransitionDone;
    DravikObject* m_KeyEvent;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.InputField";
};

// The text property: filtered, validated and limited, with its event.
void InputFieldSetText(InputFieldScript* self, DravikString* value);
void InputFieldSetContentType(InputFieldScript* self, int32_t value);
void InputFieldSetLineType(InputFieldScript* self, int32_t value);
void InputFieldSetInputType(InputFieldScript* self, int32_t value);
void InputFieldSetKeyboardType(InputFieldScript* self, int32_t value);
void InputFieldSetCharacterValidation(InputFieldScript* self, int32_t value);
void InputFieldSetCharacterLimit(InputFieldScript* self, int32_t value);
void InputFieldSetTextComponent(InputFieldScript* self, TextScript* value);
// The built-in rule of the field's validation; 0 refuses the character.
char16_t InputFieldValidate(InputFieldScript* self, DravikString* text, int32_t pos, char16_t ch);
// Typed text and single characters, through the overridable operations.
void InputFieldAppendString(InputFieldScript* self, DravikString* input);
void InputFieldAppendChar(InputFieldScript* self, char16_t ch);
void InputFieldInsert(InputFieldScript* self, char16_t ch);
// Removes the selection; the caret ends at its start.
void InputFieldDelete(InputFieldScript* self);
std::string InputFieldTextUtf8(InputFieldScript* self);

// Editing: a request activates in the next LateUpdate; the on-screen keyboard
// feeds the text each frame until it is done or cancelled.
void InputFieldActivateInputField(InputFieldScript* self);
void InputFieldDeactivateInputField(InputFieldScript* self);
void InputFieldLateUpdate(InputFieldScript* self);
void InputFieldOnPointerClick(InputFieldScript* self, PointerEventDataScript* eventData);
void InputFieldOnPointerDown(InputFieldScript* self, PointerEventDataScript* eventData);
void InputFieldOnSelect(InputFieldScript* self, BaseEventDataScript* eventData);
void InputFieldOnDeselect(InputFieldScript* self, BaseEventDataScript* eventData);
void InputFieldOnSubmit(InputFieldScript* self, BaseEventDataScript* eventData);
void InputFieldOnEnable(InputFieldScript* self);
void InputFieldOnDisable(InputFieldScript* self);
void InputFieldDoStateTransition(InputFieldScript* self, int32_t state, bool instant);

// Keys of an active field: the queued GUI events drained each frame.
void InputFieldOnUpdateSelected(InputFieldScript* self, BaseEventDataScript* eventData);
int32_t InputFieldKeyPressed(InputFieldScript* self, VorlaEngineScripts::EventScript* event);
void InputFieldProcessEvent(InputFieldScript* self, VorlaEngineScripts::EventScript* event);
void InputFieldSelectAll(InputFieldScript* self);
void InputFieldMoveTextStart(InputFieldScript* self, bool shift);
void InputFieldMoveTextEnd(InputFieldScript* self, bool shift);
void InputFieldBackspace(InputFieldScript* self);
void InputFieldForwardSpace(InputFieldScript* self);
DravikString* InputFieldGetSelectedString(InputFieldScript* self);
DravikString* InputFieldGetClipboard();
void InputFieldSetClipboard(DravikString* text);

// Shared by the field's sources.
void InputFieldSendOnValueChanged(InputFieldScript* self);
void InputFieldSendOnSubmit(InputFieldScript* self);
void InputFieldUpdateLabel(InputFieldScript* self);
void InputFieldMarkGeometryAsDirty(InputFieldScript* self);
bool InputFieldKeyboardSupported();
// The user's callback when set, else the built-in rule when one is chosen.
char16_t InputFieldValidateTyped(InputFieldScript* self, DravikString* text, int32_t pos, char16_t ch);

// Composition text of the input method, counted into the caret positions
// the editing code reads; the writers store what they are given, clamped.
std::u16string_view InputFieldCompositionString(InputFieldScript* self);
int32_t InputFieldCaretPositionInternal(InputFieldScript* self);
int32_t InputFieldCaretSelectPositionInternal(InputFieldScript* self);
void InputFieldSetCaretPositionInternal(InputFieldScript* self, int32_t value);
void InputFieldSetCaretSelectPositionInternal(InputFieldScript* self, int32_t value);
// The current input module's input source; null without one.
BaseInputScript* InputFieldInput();

// Line records of a generator: the line holding a position, and a line's
// first and last character.
int32_t InputFieldDetermineCharacterLine(int32_t position, VorlaEngineScripts::TextGeneratorScript* generator);
int32_t InputFieldGetLineStartPosition(VorlaEngineScripts::TextGeneratorScript* generator, int32_t line);
int32_t InputFieldGetLineEndPosition(VorlaEngineScripts::TextGeneratorScript* generator, int32_t line);

// Display: the label window, the caret object and its mesh, the blink.
VorlaEngineScripts::TextGeneratorScript* InputFieldCachedInputTextGenerator(InputFieldScript* self);
void InputFieldSetDrawRangeToContainCaretPosition(InputFieldScript* self, int32_t caretPos);
bool InputFieldIsSelectionVisible(InputFieldScript* self);
void InputFieldRebuild(InputFieldScript* self, int32_t update);
void InputFieldUpdateGeometry(InputFieldScript* self);
void InputFieldUpdateCaretMaterial(InputFieldScript* self);
void InputFieldAssignPositioningIfNeeded(InputFieldScript* self);
void InputFieldSetCaretActive(InputFieldScript* self);
void InputFieldSetCaretVisible(InputFieldScript* self);
// The text component's three callbacks: dirty vertices mark the caret and
// refresh the label, a dirty material gives the caret the text's material.
void InputFieldRegisterTextCallbacks(InputFieldScript* self, TextScript* text, bool add);
bool InputFieldShouldHideMobileInput(InputFieldScript* self);
VorlaEngineScripts::ColorScript InputFieldGetCaretColor(InputFieldScript* self);
float InputFieldPreferredWidth(InputFieldScript* self);
float InputFieldPreferredHeight(InputFieldScript* self);

// Pointer: the character under a point of the text's local space and the
// drag selection.
int32_t InputFieldGetCharacterIndexFromPosition(InputFieldScript* self, VorlaEngineScripts::Vector2Script point);
int32_t InputFieldGetUnclampedCharacterLineFromPosition(InputFieldScript* self, VorlaEngineScripts::Vector2Script point,
                                                        VorlaEngineScripts::TextGeneratorScript* generator);
VorlaEngineScripts::Vector2Script InputFieldScreenToLocal(InputFieldScript* self, VorlaEngineScripts::Vector2Script screen);
bool InputFieldMayDrag(InputFieldScript* self, PointerEventDataScript* eventData);
void InputFieldOnBeginDrag(InputFieldScript* self, PointerEventDataScript* eventData);
void InputFieldOnDrag(InputFieldScript* self, PointerEventDataScript* eventData);
void InputFieldOnEndDrag(InputFieldScript* self, PointerEventDataScript* eventData);
void InputFieldMoveLeft(InputFieldScript* self, bool shift, bool ctrl);
void InputFieldMoveRight(InputFieldScript* self, bool shift, bool ctrl);
void InputFieldMoveUp(InputFieldScript* self, bool shift, bool toStart);
void InputFieldMoveDown(InputFieldScript* self, bool shift, bool toEnd);

std::span<const DravikClassDefinition> GetInputFieldDisplayScriptClasses();
std::span<const DravikClassDefinition> GetInputFieldPointerScriptClasses();

// Tests stand in for the platform's answer to whether an on-screen keyboard
// takes the typing; -1 asks the platform.
void SetInputFieldKeyboardSupportedForTests(int32_t supported);
} // namespace UIScripts
