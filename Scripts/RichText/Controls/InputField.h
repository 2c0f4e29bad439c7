#pragma once
// SCV_InputField: the package's text-entry widget, a Selectable that shows
// its string through a child rich-text component inside a clipping viewport.
// Positions live in two index spaces: string indices into m_Text (markup
// included), which editing works on, and caret indices into the text
// component's laid-out character records, which drawing and vertical
// movement work on; each side is re-derived from the other as described at
// the conversion functions. Main thread.

#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Scripts/Engine/EventScripts.h"
#include "Scripts/Engine/GUIEventScripts.h"
#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/Engine/InputScripts.h"
#include "Scripts/Engine/MathScripts.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/RichText/Controls/InputValidator.h"
#include "Scripts/RichText/Controls/ScrollbarEventHandler.h"
#include "Scripts/RichText/Text/Text.h"
#include "Scripts/UI/Scrollbar.h"
#include "Scripts/UI/Selectable.h"

#include <cstddef>
#include <initializer_list>
#include <span>

namespace Scrivo
{
enum InputFieldContentType : int32_t
{
    kInputContentPlain = 0,
    kInputContentAutoCorrect = 1,
    kInputContentInteger = 2,
    kInputContentDecimal = 3,
    kInputContentAlphanumeric = 4,
    kInputContentPersonName = 5,
    kInputContentEmail = 6,
    kInputContentPassword = 7,
    kInputContentPinCode = 8,
    kInputContentCustom = 9,
};

enum InputFieldInputType : int32_t
{
    kInputTypeStandard = 0,
    kInputTypeAutoCorrect = 1,
    kInputTypePassword = 2,
};

enum InputFieldCharacterValidation : int32_t
{
    kValidateNone = 0,
    kValidateDigit = 1,
    kValidateInteger = 2,
    kValidateDecimal = 3,
    kValidateAlphanumeric = 4,
    kValidatePersonName = 5,
    kValidateRegex = 6,
    kValidateEmail = 7,
    kValidateCustomValidator = 8,
};

enum InputFieldLineType : int32_t
{
    kLineTypeSingleLine = 0,
    kLineTypeMultiLineSubmit = 1,
    kLineTypeMultiLineNewline = 2,
};

enum InputFieldEditState : int32_t
{
    kEditStateContinue = 0,
    kEditStateFinish = 1,
};

struct InputFieldScript
{
    UIScripts::SelectableScript base;
    // The stored form, in this order.
    VorlaEngineScripts::RectTransformScript* m_TextViewport;
    TextScript* m_TextComponent;
    UIScripts::GraphicScript* m_Placeholder;
    UIScripts::ScrollbarScript* m_VerticalScrollbar;
    ScrollbarEventHandlerScript* m_VerticalScrollbarEventHandler;
    float m_ScrollSensitivity;
    int32_t m_ContentType;
    int32_t m_InputType;
    char16_t m_AsteriskChar;
    int32_t m_KeyboardType;
    int32_t m_LineType;
    bool m_HideMobileInput;
    int32_t m_CharacterValidation;
    DravikString* m_RegexValue;
    float m_GlobalPointSize;
    int32_t m_CharacterLimit;
    VorlaEngineScripts::VorlaEventScript* m_OnEndEdit;            // SubmitEvent
    VorlaEngineScripts::VorlaEventScript* m_OnSubmit;             // SubmitEvent
    VorlaEngineScripts::VorlaEventScript* m_OnSelect;             // SelectionEvent
    VorlaEngineScripts::VorlaEventScript* m_OnDeselect;           // SelectionEvent
    VorlaEngineScripts::VorlaEventScript* m_OnTextSelection;      // TextSelectionEvent
    VorlaEngineScripts::VorlaEventScript* m_OnEndTextSelection;   // TextSelectionEvent
    VorlaEngineScripts::VorlaEventScript* m_OnValueChanged;       // OnChangeEvent
    DravikObject* m_OnValidateInput;                              // OnValidateInput delegate, may be null
    VorlaEngineScripts::ColorScript m_CaretColor;
    bool m_CustomCaretColor;
    VorlaEngineScripts::ColorScript m_SelectionColor;
    DravikString* m_Text;   // never null
    float m_CaretBlinkRate;
    int32_t m_CaretWidth;
    bool m_ReadOnly;
    bool m_RichText;
    FontAssetScript* m_GlobalFontAsset;
    bool m_OnFocusSelectAll;
    bool m_ResetOnDeActivation;
    bool m_RestoreOriginalTextOnEscape;
    bool m_isRichTextEditingAllowed;
    InputValidatorScript* m_InputValidator;

    // Run-time state.
    VorlaEngineScripts::TouchScreenKeyboardScript* m_SoftKeyboard;
    float m_ScrollValue;
    int32_t m_StringAnchorIndex;
    int32_t m_StringFocusIndex;
    int32_t m_CaretAnchorIndex;
    int32_t m_CaretFocusIndex;
    VorlaEngineScripts::RectTransformScript* m_CaretRect;
    VorlaEngineScripts::ComponentScript* m_CaretRenderer;   // CanvasRenderer
    DravikArray* m_CaretQuad;                               // UIVertex[4], made on first use
    VorlaEngineScripts::Vector2Script m_TextRestPosition;
    VorlaEngineScripts::Vector2Script m_LastCaretOrigin;
    VorlaEngineScripts::ObjectScript* m_CaretMesh;          // Mesh, made on first use
    bool m_HasFocus;
    bool m_ActivatePending;
    bool m_DragActive;
    bool m_DragOutside;
    bool m_CaretShown;
    DravikObject* m_BlinkRoutine;   // Coroutine
    DravikObject* m_DragRoutine;    // Coroutine
    float m_BlinkStart;
    DravikString* m_TextBeforeEdit;
    bool m_Cancelled;
    bool m_FocusTransitionDone;
    bool m_ScrollbarRefreshPending;
    bool m_ScrollbarSyncing;
    bool m_BackspaceLast;
    float m_LastPressTime;
    float m_DoubleClickWindow;
    bool m_AllSelected;
    bool m_SelectionReported;
    bool m_CaretSetByCode;
    bool m_ViewAdjustPending;
    VorlaEngineScripts::EventScript* m_KeyEvent;

    static constexpr const char* kScriptClassName = "Scrivo.SCV_InputField";
};

static_assert(offsetof(InputFieldScript, m_TextViewport) == sizeof(UIScripts::SelectableScript));

// The class's static storage.
struct InputFieldStatics
{
    DravikArray* s_WordSeparators;   // char[]
};

std::span<const DravikClassDefinition> GetInputFieldScriptClasses();
DravikClass* InputFieldClass();
InputFieldStatics& InputFieldStaticsOf();

// Properties with their side effects.
void InputFieldSetText(InputFieldScript* self, DravikString* value);
// Moves the field's scroll listener from the old scrollbar to the new one.
void InputFieldSetVerticalScrollbar(InputFieldScript* self, UIScripts::ScrollbarScript* value);
void InputFieldSetContentType(InputFieldScript* self, int32_t value);
void InputFieldSetLineType(InputFieldScript* self, int32_t value);
void InputFieldSetInputType(InputFieldScript* self, int32_t value);
void InputFieldSetKeyboardType(InputFieldScript* self, int32_t value);
void InputFieldSetCharacterValidation(InputFieldScript* self, int32_t value);
void InputFieldSetInputValidator(InputFieldScript* self, InputValidatorScript* value);
void InputFieldSetCharacterLimit(InputFieldScript* self, int32_t value);
void InputFieldSetPointSize(InputFieldScript* self, float value);
void InputFieldSetFontAsset(InputFieldScript* self, FontAssetScript* value);
void InputFieldSetRichText(InputFieldScript* self, bool value);
void InputFieldSetAsteriskChar(InputFieldScript* self, char16_t value);
bool InputFieldMultiLine(InputFieldScript* self);
bool InputFieldShouldHideMobileInput(InputFieldScript* self);
VorlaEngineScripts::ColorScript InputFieldCaretColor(InputFieldScript* self);

// The length of the input method's composition string, which the internal
// position getters add to every index.
int32_t InputFieldCompositionLength();
int32_t InputFieldCaretPositionInternal(InputFieldScript* self);
int32_t InputFieldCaretSelectPositionInternal(InputFieldScript* self);
int32_t InputFieldStringPositionInternal(InputFieldScript* self);
int32_t InputFieldStringSelectPositionInternal(InputFieldScript* self);
void InputFieldSetCaretPositionInternal(InputFieldScript* self, int32_t value);
void InputFieldSetCaretSelectPositionInternal(InputFieldScript* self, int32_t value);
void InputFieldSetStringPositionInternal(InputFieldScript* self, int32_t value);
void InputFieldSetStringSelectPositionInternal(InputFieldScript* self, int32_t value);
bool InputFieldHasSelection(InputFieldScript* self);
// The public ends: ignored while the input method composes; the caret setters
// flag the string indices for re-derivation at the next geometry build.
void InputFieldSetCaretPosition(InputFieldScript* self, int32_t value);
void InputFieldSetSelectionAnchorPosition(InputFieldScript* self, int32_t value);
void InputFieldSetSelectionFocusPosition(InputFieldScript* self, int32_t value);
void InputFieldSetStringPosition(InputFieldScript* self, int32_t value);
void InputFieldSetSelectionStringAnchorPosition(InputFieldScript* self, int32_t value);
void InputFieldSetSelectionStringFocusPosition(InputFieldScript* self, int32_t value);

// String index to [0, text length]; caret index to [0, characterCount - 1]
// of the text component's last layout.
void InputFieldClampStringPos(InputFieldScript* self, int32_t& pos);
void InputFieldClampCaretPos(InputFieldScript* self, int32_t& pos);
// The first character record whose source index is at or after the string
// index; characterCount when none is.
int32_t InputFieldGetCaretPositionFromStringIndex(InputFieldScript* self, int32_t stringIndex);
// The source index of the (clamped) character record.
int32_t InputFieldGetStringIndexFromCaretPosition(InputFieldScript* self, int32_t caretIndex);
// The text-changed callback: re-derives both caret indices after a layout of
// this field's own text component.
void InputFieldOnTextChanged(InputFieldScript* self, VorlaEngineScripts::ObjectScript* text);

// Display text: the (masked) text plus the end marker into the component.
void InputFieldUpdateLabel(InputFieldScript* self);
void InputFieldSendOnValueChangedAndUpdateLabel(InputFieldScript* self);
void InputFieldEnforceContentType(InputFieldScript* self);
void InputFieldSetToCustomIfContentTypeIsNot(InputFieldScript* self, std::initializer_list<int32_t> allowed);
void InputFieldSetToCustom(InputFieldScript* self);
void InputFieldSetTextComponentWrapMode(InputFieldScript* self);
void InputFieldSetTextComponentRichTextMode(InputFieldScript* self);
void InputFieldSetGlobalPointSize(InputFieldScript* self, float size);
void InputFieldSetGlobalFontAsset(InputFieldScript* self, FontAssetScript* font);

// The character to insert at pos of text, possibly changed; 0 refuses it.
// CustomValidator mode lets the validator rewrite m_Text and the indices.
// Regex mode raises the runtime's argument exception for a bad pattern.
char16_t InputFieldValidate(InputFieldScript* self, DravikString* text, int32_t pos, char16_t ch);

// Event senders; each does nothing when its event object is null.
void InputFieldSendOnValueChanged(InputFieldScript* self);
void InputFieldSendOnEndEdit(InputFieldScript* self);
void InputFieldSendOnSubmit(InputFieldScript* self);
void InputFieldSendOnFocus(InputFieldScript* self);
void InputFieldSendOnFocusLost(InputFieldScript* self);
void InputFieldSendOnTextSelection(InputFieldScript* self);
void InputFieldSendOnEndTextSelection(InputFieldScript* self);

// The caret side the model calls: the geometry rebuild request, the caret's
// blink restart and the vertical scroll position.
void InputFieldMarkGeometryAsDirty(InputFieldScript* self);
void InputFieldSetCaretVisible(InputFieldScript* self);
void InputFieldSetCaretActive(InputFieldScript* self);
void InputFieldAdjustTextPositionRelativeToViewport(InputFieldScript* self, float relativePosition);
} // namespace Scrivo
