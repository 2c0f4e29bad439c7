// Starting and ending an edit, and the on-screen keyboard that feeds the
// text while the platform takes typing through it.
#include "Scripts/UI/InputField.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/Events/EventSystem.h"
#include "Scripts/UI/Events/UIBehaviour.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <algorithm>
#include <string>

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

DravikClass* KeyboardClass()
{
    return dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), "VorlaEngine", "TouchScreenKeyboard");
}

DravikObject* KeyboardCall(TouchScreenKeyboardScript* keyboard, const char* method, void* argument = nullptr)
{
    DravikMethod* m = dravik_class_get_method_from_name(KeyboardClass(), method, argument != nullptr ? 1 : 0);
    void* arguments[] = {argument};
    return dravik_runtime_invoke(m, keyboard == nullptr ? nullptr : &keyboard->header, argument != nullptr ? arguments : nullptr, nullptr);
}

bool KeyboardFlag(TouchScreenKeyboardScript* keyboard, const char* getter)
{
    return UnboxBool(KeyboardCall(keyboard, getter));
}

DravikString* KeyboardText(TouchScreenKeyboardScript* keyboard)
{
    return reinterpret_cast<DravikString*>(KeyboardCall(keyboard, "get_text"));
}

void KeyboardSetText(TouchScreenKeyboardScript* keyboard, DravikString* text)
{
    KeyboardCall(keyboard, "set_text", text);
}

void KeyboardSetActive(TouchScreenKeyboardScript* keyboard, bool active)
{
    KeyboardCall(keyboard, "set_active", &active);
}

bool IsNull(void* object)
{
    return CompareBaseObjects(static_cast<ObjectScript*>(object), nullptr);
}

GameObjectScript* GameObjectOf(InputFieldScript* self)
{
    return GetGameObject(reinterpret_cast<ComponentScript*>(self));
}

bool Same(const DravikString* a, const DravikString* b)
{
    if (a == b)
        return true;
    return a != nullptr && b != nullptr && dravik_string_equal(a, b);
}

int32_t Length(DravikString* s)
{
    return s == nullptr ? 0 : s->length;
}

// The base class's own handler, whatever this class overrides.
void CallSelectableBase(const char* method, InputFieldScript* self, void* eventData)
{
    void* arguments[] = {eventData};
    dravik_runtime_invoke(UIMethod("Selectable", method, 1), reinterpret_cast<DravikObject*>(self), arguments, nullptr);
}

bool InPlaceEditing()
{
    return !InputFieldKeyboardSupported();
}

bool MultiLine(InputFieldScript* self)
{
    return self->m_LineType == kLineMultiSubmit || self->m_LineType == kLineMultiNewline;
}

bool Interactable(InputFieldScript* self)
{
    return SelectableIsInteractable(&self->base);
}

void ActivateInputFieldInternal(InputFieldScript* self)
{
    EventSystemScript* system = EventSystemCurrent();
    if (system == nullptr)
        return;
    if (EventSystemCurrentSelectedGameObject(system) != GameObjectOf(self))
        EventSystemSetSelectedGameObject(system, GameObjectOf(self));
    if (InputFieldKeyboardSupported())
    {
        if (EventSystemCurrentInputModule(system) != nullptr)
        {
            bool hide = self->m_HideMobileInput;
            KeyboardCall(nullptr, "set_hideInput", &hide);
        }
        const bool password = self->m_InputType == kInputPassword;
        self->m_TouchKeyboard = OpenTouchScreenKeyboard(self->m_Text, self->m_KeyboardType,
                                                        !password && self->m_InputType == kInputAutoCorrect, MultiLine(self), password,
                                                        false, dravik_string_empty());
        self->m_CaretPosition = self->m_CaretSelectPosition = Length(self->m_Text);
    }
    else
    {
        self->m_CaretPosition = Length(self->m_Text);
        self->m_CaretSelectPosition = 0;
    }
    self->m_InputActive = true;
    self->m_TextOnActivate = self->m_Text;
    self->m_Cancelled = false;
    InputFieldUpdateLabel(self);
}

// The keyboard's text, rebuilt through the field's validation.
void TakeKeyboardText(InputFieldScript* self, DravikString* typed)
{
    std::u16string rebuilt;
    self->m_Text = dravik_string_empty();
    const std::u16string copy(typed->chars, size_t(typed->length));
    for (char16_t c : copy)
    {
        if (c == u'\r' || c == 3)
            c = u'\n';
        c = InputFieldValidateTyped(self, self->m_Text, int32_t(rebuilt.size()), c);
        if (c == u'\n' && self->m_LineType == kLineMultiSubmit)
        {
            KeyboardSetText(self->m_TouchKeyboard, self->m_Text);
            InputFieldOnDeselect(self, nullptr);
            return;
        }
        if (c == 0)
            continue;
        rebuilt.push_back(c);
        self->m_Text = dravik_string_new_utf16(rebuilt.data(), rebuilt.size());
    }
    if (self->m_CharacterLimit > 0 && int32_t(rebuilt.size()) > self->m_CharacterLimit)
    {
        rebuilt.resize(size_t(self->m_CharacterLimit));
        self->m_Text = dravik_string_new_utf16(rebuilt.data(), rebuilt.size());
    }
    self->m_CaretSelectPosition = self->m_CaretPosition = Length(self->m_Text);
    if (!Same(self->m_Text, typed))
        KeyboardSetText(self->m_TouchKeyboard, self->m_Text);
    InputFieldSendOnValueChanged(self);
    InputFieldUpdateLabel(self);
}
} // namespace

void InputFieldActivateInputField(InputFieldScript* self)
{
    if (IsNull(self->m_TextComponent) || TextFont(self->m_TextComponent) == nullptr || !UIBehaviourIsActive(&self->base.base) ||
        !Interactable(self))
        return;
    if (self->m_InputActive && self->m_TouchKeyboard != nullptr && !KeyboardFlag(self->m_TouchKeyboard, "get_active"))
    {
        KeyboardSetActive(self->m_TouchKeyboard, true);
        KeyboardSetText(self->m_TouchKeyboard, self->m_Text);
    }
    self->m_ActivatePending = true;
}

void InputFieldDeactivateInputField(InputFieldScript* self)
{
    if (!self->m_InputActive)
        return;
    self->m_FocusTransitionDone = false;
    self->m_InputActive = false;
    if (!IsNull(self->m_Placeholder))
        SetEnabled(reinterpret_cast<BehaviourScript*>(self->m_Placeholder), Length(self->m_Text) == 0);
    if (!IsNull(self->m_TextComponent) && Interactable(self))
    {
        if (self->m_Cancelled)
            InputFieldSetText(self, self->m_TextOnActivate);
        if (self->m_TouchKeyboard != nullptr)
        {
            KeyboardSetActive(self->m_TouchKeyboard, false);
            self->m_TouchKeyboard = nullptr;
        }
        self->m_CaretPosition = self->m_CaretSelectPosition = 0;
        InputFieldSendOnSubmit(self);
    }
    InputFieldMarkGeometryAsDirty(self);
}

void InputFieldLateUpdate(InputFieldScript* self)
{
    if (self->m_ActivatePending)
    {
        self->m_ActivatePending = false;
        if (!self->m_InputActive)
        {
            ActivateInputFieldInternal(self);
            return;
        }
    }
    if (InPlaceEditing() || !self->m_InputActive)
        return;
    TouchScreenKeyboardScript* keyboard = self->m_TouchKeyboard;
    if (keyboard == nullptr || KeyboardFlag(keyboard, "get_done"))
    {
        if (keyboard != nullptr)
        {
            if (!self->m_ReadOnly)
                InputFieldSetText(self, KeyboardText(keyboard));
            if (KeyboardFlag(keyboard, "get_wasCanceled"))
                self->m_Cancelled = true;
        }
        InputFieldOnDeselect(self, nullptr);
        return;
    }
    DravikString* typed = KeyboardText(keyboard);
    if (typed == nullptr)
        typed = dravik_string_empty();
    if (!Same(typed, self->m_Text))
    {
        if (self->m_ReadOnly)
            KeyboardSetText(keyboard, self->m_Text);
        else
        {
            TakeKeyboardText(self, typed);
            if (!self->m_InputActive)
                return;
        }
    }
    if (self->m_TouchKeyboard != nullptr && KeyboardFlag(self->m_TouchKeyboard, "get_done"))
    {
        if (KeyboardFlag(self->m_TouchKeyboard, "get_wasCanceled"))
            self->m_Cancelled = true;
        InputFieldOnDeselect(self, nullptr);
    }
}

void InputFieldOnPointerClick(InputFieldScript* self, PointerEventDataScript* eventData)
{
    if (eventData->button != kInputButtonLeft)
        return;
    InputFieldActivateInputField(self);
}

void InputFieldOnPointerDown(InputFieldScript* self, PointerEventDataScript* eventData)
{
    if (!UIBehaviourIsActive(&self->base.base) || !Interactable(self) || eventData->button != kInputButtonLeft ||
        IsNull(self->m_TextComponent) || self->m_TouchKeyboard != nullptr)
        return;
    if (EventSystemScript* system = EventSystemCurrent())
        EventSystemSetSelectedGameObject(system, GameObjectOf(self), reinterpret_cast<BaseEventDataScript*>(eventData));
    CallSelectableBase("OnPointerDown", self, eventData);
    if (InputFieldKeyboardSupported())
    {
        InputFieldOnSelect(self, reinterpret_cast<BaseEventDataScript*>(eventData));
        return;
    }
    InputFieldUpdateLabel(self);
}

void InputFieldOnSelect(InputFieldScript* self, BaseEventDataScript* eventData)
{
    CallSelectableBase("OnSelect", self, eventData);
    InputFieldActivateInputField(self);
}

void InputFieldOnDeselect(InputFieldScript* self, BaseEventDataScript* eventData)
{
    InputFieldDeactivateInputField(self);
    CallSelectableBase("OnDeselect", self, eventData);
}

void InputFieldOnSubmit(InputFieldScript* self, BaseEventDataScript*)
{
    if (UIBehaviourIsActive(&self->base.base) && Interactable(self) && !self->m_InputActive)
        self->m_ActivatePending = true;
}

void InputFieldOnEnable(InputFieldScript* self)
{
    SelectableOnEnable(&self->base);
    if (self->m_Text == nullptr)
        self->m_Text = dravik_string_empty();
    self->m_VisibleStart = 0;
    self->m_VisibleEnd = Length(self->m_Text);
    InputFieldUpdateLabel(self);
}

void InputFieldOnDisable(InputFieldScript* self)
{
    self->m_BlinkRoutine = nullptr;
    InputFieldDeactivateInputField(self);
    UnRegisterCanvasElementForRebuild(reinterpret_cast<DravikObject*>(self));
    SelectableOnDisable(&self->base);
}

void InputFieldDoStateTransition(InputFieldScript* self, int32_t state, bool instant)
{
    if (self->m_FocusTransitionDone)
        state = kSelectionHighlighted;
    else if (state == kSelectionPressed)
        self->m_FocusTransitionDone = true;
    SelectableDoStateTransitionBody(&self->base, state, instant);
}
} // namespace UIScripts
