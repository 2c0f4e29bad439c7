// Starting and ending an edit, and the on-screen keyboard that feeds the
// text while the platform takes typing through it.
#include "Scripts/UI/InputField.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/Engine/RectTransformUtilityScripts.h"
#include "Scripts/UI/Core/Graphic.h"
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

// A null argument selects the overload without parameters, so the argument's presence decides
// which method is looked up. Value arguments are passed as a pointer to the value and object
// arguments as the object itself. A null keyboard makes the call static, as set_hideInput needs.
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

// The engine's own object comparison gives the answer, not a plain pointer test, so engine objects
// held by the field are checked through this.
bool IsNull(void* object)
{
    return CompareBaseObjects(static_cast<ObjectScript*>(object), nullptr);
}

GameObjectScript* GameObjectOf(InputFieldScript* self)
{
    return GetGameObject(reinterpret_cast<ComponentScript*>(self));
}

// Compares contents, and null matches only null. A null and an empty string therefore differ,
// which is why the late update turns a null keyboard text into an empty one before comparing.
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

// Called through the virtual slot so that an input class with its own setter gets the call. A
// missing input is ignored.
void SetImeCompositionMode(BaseInputScript* input, int32_t mode)
{
    if (input == nullptr)
        return;
    static DravikMethod* const set = UIMethod("BaseInput", "set_imeCompositionMode", 1);
    void* arguments[] = {&mode};
    CallVirtual(set, reinterpret_cast<DravikObject*>(input), arguments);
}

// The keyboard's selection becomes the field's; a change restarts the blink.
void UpdateCaretFromKeyboard(InputFieldScript* self)
{
    DravikObject* boxed = KeyboardCall(self->m_TouchKeyboard, "get_selection");
    // The keyboard gives a start and a length while the field keeps two positions: start 2 and
    // length 3 put the caret at 2 and the selection end at 5. A null result counts as start 0,
    // length 0.
    const RangeIntScript selection = boxed != nullptr ? *static_cast<RangeIntScript*>(dravik_object_unbox(boxed)) : RangeIntScript{};
    bool changed = false;
    if (InputFieldCaretPositionInternal(self) != selection.start)
    {
        InputFieldSetCaretPositionInternal(self, selection.start);
        changed = true;
    }
    if (InputFieldCaretSelectPositionInternal(self) != selection.start + selection.length)
    {
        InputFieldSetCaretSelectPositionInternal(self, selection.start + selection.length);
        changed = true;
    }
    if (changed)
    {
        // Moving the blink's origin to now puts the caret at the start of its shown half.
        self->m_BlinkStart = VORLA_INTERNAL_CALL(float, "VorlaEngine.Time::get_unscaledTime()");
        InputFieldUpdateLabel(self);
    }
}

bool CanGetSelection(TouchScreenKeyboardScript* keyboard)
{
    return KeyboardFlag(keyboard, "get_canGetSelection");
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

// The real start of an edit, run from the late update once a request is pending. Without a current
// event system nothing happens, and the request has already been cleared by then.
void ActivateInputFieldInternal(InputFieldScript* self)
{
    EventSystemScript* system = EventSystemCurrent();
    if (system == nullptr)
        return;
    // The field must be the selected object while it is edited. Selecting it again when it already
    // is would be a needless selection change, hence the test.
    if (EventSystemCurrentSelectedGameObject(system) != GameObjectOf(self))
        EventSystemSetSelectedGameObject(system, GameObjectOf(self));
    BaseInputScript* input = InputFieldInput();
    if (InputFieldKeyboardSupported())
    {
        if (input != nullptr && InputTouchSupported(input))
        {
            bool hide = InputFieldShouldHideMobileInput(self);
            KeyboardCall(nullptr, "set_hideInput", &hide);
        }
        const bool password = self->m_InputType == kInputPassword;
        // The keyboard starts with the field's present text and the caret goes to the end. In the
        // other branch, typing goes straight into the field and the whole text starts out
        // selected.
        self->m_TouchKeyboard = OpenTouchScreenKeyboard(self->m_Text, self->m_KeyboardType,
                                                        !password && self->m_InputType == kInputAutoCorrect, MultiLine(self), password,
                                                        false, dravik_string_empty());
        InputFieldMoveTextEnd(self, false);
    }
    else
    {
        SetImeCompositionMode(input, 1);
        InputFieldSelectAll(self);
    }
    // This has to be set before the caret call below, because InputFieldSetCaretVisible returns at
    // once for an inactive field and no blink would start.
    self->m_InputActive = true;
    // The text to go back to if the edit is cancelled; InputFieldDeactivateInputField restores it
    // when m_Cancelled is set.
    self->m_TextOnActivate = self->m_Text;
    self->m_Cancelled = false;
    InputFieldSetCaretVisible(self);
    InputFieldUpdateLabel(self);
}

// The keyboard's text, rebuilt through the field's validation.
void TakeKeyboardText(InputFieldScript* self, DravikString* typed)
{
    std::u16string rebuilt;
    // The text starts empty and grows with each accepted character, so the validator sees just
    // what was accepted before the character it is judging.
    self->m_Text = dravik_string_empty();
    const std::u16string copy(typed->chars, size_t(typed->length));
    for (char16_t c : copy)
    {
        // Carriage return and character 3 both count as a line break from here on.
        if (c == u'\r' || c == 3)
            c = u'\n';
        c = InputFieldValidateTyped(self, self->m_Text, int32_t(rebuilt.size()), c);
        // Tested after validation, so a line break the validator turned into 0 does not submit. An
        // accepted one ends the edit here: the keyboard gets the text before the break, the field
        // is deselected, and the value-changed call at the end is skipped. The late update checks
        // m_InputActive afterwards for this reason.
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
    // A limit of 0 or less means no limit. With a limit of 5, seven accepted characters are cut to
    // the first five.
    if (self->m_CharacterLimit > 0 && int32_t(rebuilt.size()) > self->m_CharacterLimit)
    {
        rebuilt.resize(size_t(self->m_CharacterLimit));
        self->m_Text = dravik_string_new_utf16(rebuilt.data(), rebuilt.size());
    }
    // The caret is settled before the label update below, since the label picks its visible window
    // around the caret. A keyboard that can't report a selection leaves the caret at the end of
    // the text.
    if (CanGetSelection(self->m_TouchKeyboard))
        UpdateCaretFromKeyboard(self);
    else
    {
        InputFieldSetCaretSelectPositionInternal(self, Length(self->m_Text));
        InputFieldSetCaretPositionInternal(self, Length(self->m_Text));
    }
    // Written back just when validation or the limit changed something. For example, if "12a"
    // became "12", the keyboard is told "12"; otherwise the next late update would find the same
    // difference again.
    if (!Same(self->m_Text, typed))
        KeyboardSetText(self->m_TouchKeyboard, self->m_Text);
    InputFieldSendOnValueChanged(self);
    InputFieldUpdateLabel(self);
}
} // namespace

// Only asks for an edit; the late update starts it. The request is ignored without a text
// component that has a font, or when the field is inactive or not interactable.
void InputFieldActivateInputField(InputFieldScript* self)
{
    if (IsNull(self->m_TextComponent) || TextFont(self->m_TextComponent) == nullptr || !UIBehaviourIsActive(&self->base.base) ||
        !Interactable(self))
        return;
    // The field is still being edited but its keyboard has gone inactive, so the same keyboard is
    // brought back with the current text. The late update then merely clears the pending flag,
    // because the edit is already running.
    if (self->m_InputActive && self->m_TouchKeyboard != nullptr && !KeyboardFlag(self->m_TouchKeyboard, "get_active"))
    {
        KeyboardSetActive(self->m_TouchKeyboard, true);
        KeyboardSetText(self->m_TouchKeyboard, self->m_Text);
    }
    self->m_ActivatePending = true;
}

void InputFieldDeactivateInputField(InputFieldScript* self)
{
    // Together with clearing m_InputActive below, this means that however many paths end the edit
    // (deselect, disable, keyboard done), the submit call goes out at most once for it.
    if (!self->m_InputActive)
        return;
    // Lets InputFieldDoStateTransition show the requested states again instead of holding the
    // highlight.
    self->m_FocusTransitionDone = false;
    self->m_InputActive = false;
    if (!IsNull(self->m_Placeholder))
        SetEnabled(reinterpret_cast<BehaviourScript*>(self->m_Placeholder), Length(self->m_Text) == 0);
    if (!IsNull(self->m_TextComponent) && Interactable(self))
    {
        // The old text is put back before the submit call below, so a cancelled edit submits the
        // text it started with.
        if (self->m_Cancelled)
            InputFieldSetText(self, self->m_TextOnActivate);
        if (self->m_TouchKeyboard != nullptr)
        {
            KeyboardSetActive(self->m_TouchKeyboard, false);
            self->m_TouchKeyboard = nullptr;
        }
        // Both positions return to 0, which leaves no selection behind.
        self->m_CaretPosition = self->m_CaretSelectPosition = 0;
        InputFieldSendOnSubmit(self);
        SetImeCompositionMode(InputFieldInput(), 0);
    }
    InputFieldMarkGeometryAsDirty(self);
}

void InputFieldLateUpdate(InputFieldScript* self)
{
    // Requests are picked up here, outside the event handlers that made them. One that arrives
    // during a running edit is dropped and the keyboard is polled as usual. After a fresh start
    // the method returns, so polling begins with the next late update.
    if (self->m_ActivatePending)
    {
        self->m_ActivatePending = false;
        if (!self->m_InputActive)
        {
            ActivateInputFieldInternal(self);
            return;
        }
    }
    // The rest polls the on-screen keyboard, which has no part in editing in place.
    if (InPlaceEditing() || !self->m_InputActive)
        return;
    InputFieldAssignPositioningIfNeeded(self);
    TouchScreenKeyboardScript* keyboard = self->m_TouchKeyboard;
    // A missing keyboard ends the edit just as a finished one does. The final text is taken first,
    // unless the field is read-only, and the cancel flag must be set before the deselect, which
    // acts on it.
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
    // TakeKeyboardText reads the string's characters without a null check.
    if (typed == nullptr)
        typed = dravik_string_empty();
    if (!Same(typed, self->m_Text))
    {
        // A read-only field pushes its own text back over whatever was typed.
        if (self->m_ReadOnly)
            KeyboardSetText(keyboard, self->m_Text);
        else
        {
            TakeKeyboardText(self, typed);
            // A submitted line has already ended the edit inside TakeKeyboardText.
            if (!self->m_InputActive)
                return;
        }
    }
    else if (CanGetSelection(keyboard))
        UpdateCaretFromKeyboard(self);
    // The field's keyboard is read afresh, since the calls above may have changed it, and it may
    // have finished in the meantime.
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
    if (!InputFieldMayDrag(self, eventData))
        return;
    if (EventSystemScript* system = EventSystemCurrent())
        EventSystemSetSelectedGameObject(system, GameObjectOf(self), reinterpret_cast<BaseEventDataScript*>(eventData));
    // Taken before the base handler runs. The caret moves to the pointer just for a field that was
    // already being edited.
    const bool hadFocus = self->m_InputActive;
    CallSelectableBase("OnPointerDown", self, eventData);
    // With no keyboard showing, the press goes to the select handler to ask for one. It returns
    // before the caret is placed and without using up the event.
    if (InputFieldKeyboardSupported() && (self->m_TouchKeyboard == nullptr || !KeyboardFlag(self->m_TouchKeyboard, "get_active")))
    {
        InputFieldOnSelect(self, reinterpret_cast<BaseEventDataScript*>(eventData));
        return;
    }
    if (hadFocus)
    {
        Vector2Script point{};
        RectTransformUtilityScreenPointToLocalPointInRectangle(GraphicRectTransform(reinterpret_cast<GraphicScript*>(self->m_TextComponent)),
                                                               eventData->position, PointerEventDataPressEventCamera(eventData), point);
        // The index found is relative to the shown part of the text. A press on shown character 3
        // with the window starting at 10 puts the caret at 13.
        const int32_t at = InputFieldGetCharacterIndexFromPosition(self, point) + self->m_VisibleStart;
        InputFieldSetCaretPositionInternal(self, at);
        InputFieldSetCaretSelectPositionInternal(self, at);
    }
    InputFieldUpdateLabel(self);
    EventDataUse(reinterpret_cast<AbstractEventDataScript*>(eventData));
}

void InputFieldOnSelect(InputFieldScript* self, BaseEventDataScript* eventData)
{
    CallSelectableBase("OnSelect", self, eventData);
    // On platform value 31 selection alone does not ask for an edit; a click or a submit still
    // does.
    const bool activateOnSelect = VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Application::get_platform()") != 31;
    if (activateOnSelect)
        InputFieldActivateInputField(self);
}

// The event may be null, as it is when the late update ends an edit. The edit is closed before the
// base class handles the deselect.
void InputFieldOnDeselect(InputFieldScript* self, BaseEventDataScript* eventData)
{
    InputFieldDeactivateInputField(self);
    CallSelectableBase("OnDeselect", self, eventData);
}

// Sets the same pending flag as a click does, and leaves a running edit alone.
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
    // The window starts out covering the whole text; the label update narrows it to what fits.
    self->m_VisibleStart = 0;
    self->m_VisibleEnd = Length(self->m_Text);
    InputFieldUpdateCaretMaterial(self);
    if (!IsNull(self->m_TextComponent))
    {
        InputFieldRegisterTextCallbacks(self, self->m_TextComponent, true);
        InputFieldUpdateLabel(self);
    }
}

void InputFieldOnDisable(InputFieldScript* self)
{
    // InputFieldSetCaretActive starts a blink only while this is null, so a stale value would keep
    // the caret from blinking after the next enable.
    self->m_BlinkRoutine = nullptr;
    InputFieldDeactivateInputField(self);
    // Undoes the registration made when the field was enabled.
    InputFieldRegisterTextCallbacks(self, self->m_TextComponent, false);
    UnRegisterCanvasElementForRebuild(reinterpret_cast<DravikObject*>(self));
    if (!IsNull(self->m_CaretRenderer))
        dravik_runtime_invoke(dravik_class_get_method_from_name(dravik_object_get_class(self->m_CaretRenderer), "Clear", 0), self->m_CaretRenderer,
                              nullptr, nullptr);
    if (!IsNull(self->m_CaretMesh))
        DestroyImmediate(reinterpret_cast<ObjectScript*>(self->m_CaretMesh));
    // The field owns this mesh. CaretMesh makes a new one on the next draw, while the caret object
    // and its renderer are kept and just cleared.
    self->m_CaretMesh = nullptr;
    SelectableOnDisable(&self->base);
}

void InputFieldDoStateTransition(InputFieldScript* self, int32_t state, bool instant)
{
    // The first press goes through as pressed and sets the flag. From then until the edit is
    // deactivated, whatever state is asked for, the field shows as highlighted.
    if (self->m_FocusTransitionDone)
        state = kSelectionHighlighted;
    else if (state == kSelectionPressed)
        self->m_FocusTransitionDone = true;
    SelectableDoStateTransitionBody(&self->base, state, instant);
}
} // namespace UIScripts
