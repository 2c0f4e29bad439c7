// The input field's focus side: set-up and tear-down, the edit's start and
// end, selection, submit, pointer presses and drags, and the touch keyboard
// whose text LateUpdate takes over once per frame.
#include "Scripts/RichText/Controls/InputFieldFocus.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/CoroutineScripts.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/Engine/RectTransformUtilityScripts.h"
#include "Scripts/RichText/Controls/InputFieldEditing.h"
#include "Scripts/RichText/Controls/InputFieldView.h"
#include "Scripts/RichText/Core/EventManager.h"
#include "Scripts/RichText/Core/TextHitTesting.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/Events/EventSystem.h"
#include "Scripts/UI/Events/UIBehaviour.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <string>
#include <string_view>

namespace Scrivo
{
namespace
{
using namespace VorlaEngineScripts;
using UIScripts::BaseEventDataScript;
using UIScripts::PointerEventDataScript;
using Self = InputFieldScript;

constexpr int32_t kLeftButton = 0;
constexpr int32_t kLeftShift = 304;
constexpr int32_t kRightShift = 303;
constexpr int32_t kImeAuto = 0;
constexpr int32_t kImeOn = 1;
// Seconds between drag-outside steps: 0.05 allows up to about 20 characters per second on a single
// line, and 0.1 about 10 lines per second in a multi-line field.
constexpr float kSingleLineDragInterval = 0.05f;
constexpr float kMultiLineDragInterval = 0.1f;

// Goes through the engine's own object comparison, not a raw pointer test. Use it for engine
// objects such as components, transforms and meshes; the keyboard, delegates and routines in this
// code are compared with nullptr directly.
bool IsNull(void* object)
{
    return CompareBaseObjects(static_cast<ObjectScript*>(object), nullptr);
}

DravikObject* AsObject(void* object)
{
    return static_cast<DravikObject*>(object);
}

std::u16string_view View(DravikString* s)
{
    return s == nullptr ? std::u16string_view() : std::u16string_view(s->chars, size_t(s->length));
}

int32_t Length(DravikString* s)
{
    return s == nullptr ? 0 : s->length;
}

// Compares contents, not references, and a null string equals an empty one because View maps both
// to an empty view.
bool Same(DravikString* a, DravikString* b)
{
    return View(a) == View(b);
}

// Unscaled, so the double-click window keeps its length when the game's time scale is changed or
// set to zero.
float UnscaledTime()
{
    return VORLA_INTERNAL_CALL(float, "VorlaEngine.Time::get_unscaledTime()");
}

bool Playing()
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Application::get_isPlaying()");
}

void SetImeCompositionMode(int32_t mode)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Input::set_imeCompositionMode(VorlaEngine.IMECompositionMode)", mode);
}

// Gate shared by activation, submit and MayDrag, so a disabled or non-interactable field ignores
// all three.
bool ActiveAndInteractable(Self* self)
{
    return UIScripts::UIBehaviourIsActive(&self->base.base) && UIScripts::SelectableIsInteractable(&self->base);
}

GameObjectScript* GameObjectOf(Self* self)
{
    return GetGameObject(reinterpret_cast<ComponentScript*>(self));
}

// ---- the touch keyboard ----

DravikObject* KeyboardCall(TouchScreenKeyboardScript* keyboard, const char* method, void* argument = nullptr)
{
    // The argument decides which overload is looked up: null means a method without parameters,
    // anything else one with a single parameter. A setter must therefore never be given null, or
    // the lookup asks for a parameterless setter. A null keyboard is used for static members such
    // as set_hideInput.
    DravikMethod* m = dravik_class_get_method_from_name(ScriptClassOf<TouchScreenKeyboardScript>(), method, argument != nullptr ? 1 : 0);
    // Follows the runtime's invoke convention: reference types are passed as the object itself,
    // value types as the address of the value. That is why KeyboardSetText passes the string and
    // KeyboardSetActive passes &active.
    void* arguments[] = {argument};
    return dravik_runtime_invoke(m, AsObject(keyboard), argument != nullptr ? arguments : nullptr, nullptr);
}

bool KeyboardFlag(TouchScreenKeyboardScript* keyboard, const char* getter)
{
    return UIScripts::UnboxBool(KeyboardCall(keyboard, getter));
}

DravikString* KeyboardText(TouchScreenKeyboardScript* keyboard)
{
    // A null text becomes the empty string, so what is returned can be compared, copied and handed
    // to the field without further tests.
    DravikString* text = reinterpret_cast<DravikString*>(KeyboardCall(keyboard, "get_text"));
    return text != nullptr ? text : dravik_string_empty();
}

// The text must be non-null, since KeyboardCall reads a null argument as no argument. OnEnable
// replaces a null m_Text with the empty string, which keeps later calls within this rule.
void KeyboardSetText(TouchScreenKeyboardScript* keyboard, DravikString* text)
{
    KeyboardCall(keyboard, "set_text", text);
}

void KeyboardSetActive(TouchScreenKeyboardScript* keyboard, bool active)
{
    KeyboardCall(keyboard, "set_active", &active);
}

// The caret at the end of the text the field now holds.
void CaretToTextEnd(Self* self)
{
    // Both ends are set to the same index, so the selection collapses. The caret indices are not
    // touched here.
    InputFieldSetStringPositionInternal(self, Length(self->m_Text));
    InputFieldSetStringSelectPositionInternal(self, Length(self->m_Text));
}

// The keyboard's text, rebuilt character by character through the field's
// validation, which sees the text rebuilt so far. It replaces m_Text only
// when whole, so a validation that throws (a bad pattern) leaves the field's
// text and positions as they were. A line feed in a submitting multi-line
// field submits and deselects with the text before it: false, the update
// stops.
bool TakeKeyboardText(Self* self, DravikString* typed)
{
    // The loop runs over a native copy, and c is a copy of each character, so both the
    // normalisation and the validators can change c freely. Example with a validator that rejects
    // digits: typed "a1b" gives "a"; '1' comes back as 0 and is dropped; 'b' is then validated at
    // index 1 against "a". The result "ab" differs from the typed text and is written back to the
    // keyboard.
    const std::u16string copy(View(typed));
    std::u16string rebuilt;
    DravikString* current = dravik_string_empty();
    for (char16_t c : copy)
    {
        // Carriage return and code 3 become a line feed before validation, so validators and the
        // submit test below meet one form of line break.
        if (c == u'\r' || c == 3)
            c = u'\n';
        // The delegate takes precedence: when it is set, m_CharacterValidation is not consulted at
        // all.
        if (self->m_OnValidateInput != nullptr)
        {
            int32_t at = Length(current);
            // The position and the character are value types, so their addresses are passed. The
            // position is the end of the text accepted so far, not the index in the typed text;
            // the two part as soon as one character is rejected.
            void* arguments[] = {current, &at, &c};
            static DravikMethod* const invoke =
                dravik_class_get_method_from_name(RichTextClass("SCV_InputField/OnValidateInput"), "Invoke", 3);
            DravikObject* result = dravik_runtime_invoke(invoke, self->m_OnValidateInput, arguments, nullptr);
            // The delegate's answer is a boxed character. A null result counts as 0, which the
            // test below drops.
            c = result != nullptr ? *static_cast<char16_t*>(dravik_object_unbox(result)) : char16_t(0);
        }
        else if (self->m_CharacterValidation == kValidateCustomValidator)
        {
            // The validator writes the character into m_Text itself, as when
            // typing in place; appending it again would double the text at
            // every keystroke.
            self->m_Text = current;
            // Here the returned character is ignored and current is read back from m_Text, because
            // the validator may have added several characters, changed earlier ones or added
            // nothing. In this branch current alone carries the result, and rebuilt is not used.
            InputFieldValidate(self, self->m_Text, Length(self->m_Text), c);
            current = self->m_Text;
            continue;
        }
        else if (self->m_CharacterValidation != kValidateNone)
            c = InputFieldValidate(self, current, Length(current), c);
        // Tested after validation, so a validator can still turn a line feed into something else
        // or reject it.
        if (c == u'\n' && self->m_LineType == kLineTypeMultiLineSubmit)
        {
            self->m_Text = current;
            CaretToTextEnd(self);
            KeyboardSetText(self->m_SoftKeyboard, self->m_Text);
            // Submit must come before deselect: InputFieldOnSubmit requests a new activation when
            // the field has no focus, so the opposite order would open the field again in the next
            // LateUpdate.
            InputFieldOnSubmit(self, nullptr);
            InputFieldOnDeselect(self, nullptr);
            return false;
        }
        // Zero means rejected. The character is skipped and the rest of the typed text is still
        // processed.
        if (c == 0)
            continue;
        rebuilt.push_back(c);
        current = dravik_string_new_utf16(rebuilt.data(), rebuilt.size());
    }
    // The limit is applied once to the finished text, after rejected characters are gone, and
    // counts UTF-16 units. With a limit of 5, "abcdefg" becomes "abcde". Zero or a negative limit
    // means no limit.
    if (self->m_CharacterLimit > 0 && Length(current) > self->m_CharacterLimit)
        current = dravik_string_new_utf16(current->chars, size_t(self->m_CharacterLimit));
    self->m_Text = current;
    CaretToTextEnd(self);
    // The keyboard must end up with the same text as the field. LateUpdate compares the two each
    // frame, so a difference left here would run the whole rebuild and send the value change again
    // on the next frame.
    if (!Same(self->m_Text, typed))
        KeyboardSetText(self->m_SoftKeyboard, self->m_Text);
    // Sent once per takeover, not per character, and only after text and caret are in place, so
    // listeners see the finished state.
    InputFieldSendOnValueChanged(self);
    InputFieldUpdateLabel(self);
    return true;
}

// ---- text component callbacks ----

DravikObject* FieldAction(Self* self, const char* method)
{
    // The delegate class is looked up once, but a new delegate is made on each call. The name must
    // belong to a method without parameters registered on the input field's class.
    static DravikClass* const action = dravik_class_from_type(dravik_type_from_name("VorlaEngine.Events.VorlaAction", nullptr));
    return dravik_delegate_new(action, AsObject(self), dravik_class_get_method_from_name(InputFieldClass(), method, 0));
}

// Adding and removing share one list of names so that the two stay symmetrical. Removal passes
// newly made delegates, so it relies on delegates with the same target and method comparing equal.
void DirtyVerticesCallbacks(Self* self, bool add)
{
    for (const char* method : {"MarkGeometryAsDirty", "UpdateLabel"})
    {
        void* arguments[] = {FieldAction(self, method)};
        DravikMethod* m = UIScripts::UIMethod("Graphic", add ? "RegisterDirtyVerticesCallback" : "UnregisterDirtyVerticesCallback", 1);
        dravik_runtime_invoke(m, AsObject(self->m_TextComponent), arguments, nullptr);
    }
}

DravikObject* TextChangedListener(Self* self)
{
    FastActionScript* event = Scrivo_EventManager::Events().textChangedEvent;
    // The delegate type is taken from the first generic argument of the event's lookup, so it fits
    // whatever the event was declared with and is not spelled out here.
    DravikClass* type = dravik_class_get_generic_arguments(dravik_object_get_class(event->lookup))[0];
    return dravik_delegate_new(type, AsObject(self), dravik_class_get_method_from_name(InputFieldClass(), "ON_TEXT_CHANGED", 1));
}

// The base class's own handler, whatever this class overrides.
void CallSelectableBase(const char* method, Self* self, void* eventData)
{
    // The method is looked up on Selectable by name. Looking it up on the object's own class would
    // find the override that is calling this helper and recurse without end.
    void* arguments[] = {eventData};
    dravik_runtime_invoke(UIScripts::UIMethod("Selectable", method, 1), AsObject(self), arguments, nullptr);
}

// ---- pointer hit tests ----

struct Hit
{
    int32_t index;
    int32_t side;
};

// Asks the text utilities for the character under the pointer, using the camera of the press. The
// index is a caret index, so callers convert it before moving string indices; side tells them
// whether to add one.
Hit HitTest(Self* self, PointerEventDataScript* eventData)
{
    static DravikMethod* const cursor = dravik_class_get_method_from_name(RichTextClass("SCV_TextUtilities"), "GetCursorIndexFromPosition", 4);
    Vector3Script position{eventData->position.x, eventData->position.y, 0.0f};
    int32_t side = 0;
    // The method reports the side through the address in the last argument, while the index comes
    // back as the boxed result.
    void* arguments[] = {self->m_TextComponent, &position, UIScripts::PointerEventDataPressEventCamera(eventData), &side};
    DravikObject* index = dravik_runtime_invoke(cursor, nullptr, arguments, nullptr);
    return {index != nullptr ? *static_cast<int32_t*>(dravik_object_unbox(index)) : 0, side};
}

int32_t WordUnder(Self* self, PointerEventDataScript* eventData)
{
    static DravikMethod* const find = dravik_class_get_method_from_name(RichTextClass("SCV_TextUtilities"), "FindIntersectingWord", 3);
    Vector3Script position{eventData->position.x, eventData->position.y, 0.0f};
    void* arguments[] = {self->m_TextComponent, &position, UIScripts::PointerEventDataPressEventCamera(eventData)};
    DravikObject* index = dravik_runtime_invoke(find, nullptr, arguments, nullptr);
    // A null result becomes -1, the value OnPointerDown takes as no word under the pointer.
    return index != nullptr ? *static_cast<int32_t*>(dravik_object_unbox(index)) : -1;
}

// Fallback for a double click that hits no word: selects the one character after the press. In
// plain text with the string position at 4, the string selection becomes 4 to 5, and the caret
// ends are derived from those indices. The last call sets the caret's focus end from the string
// index because markup can make the two kinds of index differ.
void SelectCharacterAfterPress(Self* self)
{
    InputFieldSetCaretPositionInternal(self, InputFieldGetCaretPositionFromStringIndex(self, InputFieldStringPositionInternal(self)));
    InputFieldSetStringSelectPositionInternal(self, InputFieldStringSelectPositionInternal(self) + 1);
    InputFieldSetCaretSelectPositionInternal(self, InputFieldCaretPositionInternal(self) + 1);
    InputFieldSetCaretSelectPositionInternal(self, InputFieldGetCaretPositionFromStringIndex(self, InputFieldStringSelectPositionInternal(self)));
}

void SelectWord(Self* self, int32_t word)
{
    // Word data comes from the last layout, so a missing state or an index beyond the word list
    // leaves the selection as it was. Callers must filter out -1 first, because the size_t
    // conversion below expects a non-negative index.
    const SCV_TextState* state = TextStateOf(self->m_TextComponent);
    if (state == nullptr || word >= int32_t(state->textInfo.wordInfo.size()))
        return;
    const auto& info = state->textInfo.wordInfo[size_t(word)];
    InputFieldSetCaretPositionInternal(self, info.firstCharacterIndex);
    // The end of a selection lies after its last character, hence the added one: a word on
    // characters 6 to 10 gives caret ends 6 and 11.
    InputFieldSetCaretSelectPositionInternal(self, info.lastCharacterIndex + 1);
    // The reverse of the usual direction: the word is known in caret indices, so the string
    // indices are derived from them. The stored fields are read back rather than the word's
    // numbers, so any clamping by the setters carries over.
    InputFieldSetStringPositionInternal(self, InputFieldGetStringIndexFromCaretPosition(self, self->m_CaretAnchorIndex));
    InputFieldSetStringSelectPositionInternal(self, InputFieldGetStringIndexFromCaretPosition(self, self->m_CaretFocusIndex));
}

// ---- the drag-outside coroutine ----

struct DragOutsideScript
{
    DravikObject header;
    Self* field;
    PointerEventDataScript* eventData;
    DravikObject* current;
};

// Each step extends the selection one line or character toward the pointer
// and waits; the first step runs as the coroutine starts.
bool DragOutsideMoveNext(DragOutsideScript* self)
{
    Self* field = self->field;
    if (field == nullptr)
        return false;
    // The stop conditions are set elsewhere: OnEndDrag clears m_DragActive, and each OnDrag
    // recomputes m_DragOutside. Clearing m_DragRoutine lets a later OnDrag start a new routine;
    // without it, leaving the viewport a second time would not scroll.
    if (!field->m_DragActive || !field->m_DragOutside || IsNull(field->m_TextViewport))
    {
        field->m_DragRoutine = nullptr;
        self->field = nullptr;
        return false;
    }
    Vector2Script point{};
    // The position is read again at every step from the event data object kept since the start, so
    // a change of its position takes effect at the next step.
    RectTransformUtilityScreenPointToLocalPointInRectangle(field->m_TextViewport, self->eventData->position,
                                                           UIScripts::PointerEventDataPressEventCamera(self->eventData), point);
    const RectScript rect = UIScripts::RectTransformRect(field->m_TextViewport);
    const bool multiLine = InputFieldMultiLine(field);
    // Multi-line fields react to the vertical position only, single-line fields to the horizontal
    // one only. With m_YMin -50 and height 100 the top edge is 50: y 60 moves up, y -60 moves
    // down, and y 20 moves nothing but still waits for the next step. Each move passes shift as
    // true, so only the focus end travels and the drag's anchor stays.
    if (multiLine)
    {
        if (point.y > rect.m_YMin + rect.m_Height)
            InputFieldMoveUp(field, true, true);
        else if (point.y < rect.m_YMin)
            InputFieldMoveDown(field, true, true);
    }
    else
    {
        if (point.x < rect.m_XMin)
            InputFieldMoveLeft(field, true, false);
        else if (point.x > rect.m_XMin + rect.m_Width)
            InputFieldMoveRight(field, true, false);
    }
    InputFieldUpdateLabel(field);
    // The wait object is published through get_Current, which the coroutine scheduler reads after
    // MoveNext returns true.
    self->current = AsObject(NewWaitForSeconds(multiLine ? kMultiLineDragInterval : kSingleLineDragInterval));
    return true;
}

DravikObject* DragOutsideCurrent(DragOutsideScript* self) { return self->current; }
void DragOutsideReset(DragOutsideScript*) { dravik_raise_exception(dravik_get_exception_not_supported("The drag scroll cannot be reset.")); }
// Dropping the field makes every later MoveNext return false at its first test.
void DragOutsideDispose(DragOutsideScript* self) { self->field = nullptr; }

// Only builds the iterator; no step runs until the object is handed to StartCoroutine.
DravikObject* MouseDragOutsideRect(Self* self, PointerEventDataScript* eventData)
{
    static DravikClass* const dragClass = RichTextClass("SCV_InputField/MouseDragOutsideRect");
    auto* routine = reinterpret_cast<DragOutsideScript*>(dravik_object_new(dragClass));
    routine->field = self;
    routine->eventData = eventData;
    return &routine->header;
}

void StartDragOutside(Self* self, PointerEventDataScript* eventData)
{
    DravikObject* routine = MouseDragOutsideRect(self, eventData);
    // Stored before the start because the first step runs inside StartCoroutine and may clear
    // m_DragRoutine. If it is still set afterwards, it is replaced by the coroutine handle; if it
    // was cleared, writing the handle would leave a finished routine recorded and block later
    // ones.
    self->m_DragRoutine = routine;
    CoroutineScript* started = StartCoroutine(reinterpret_cast<MonoBehaviourScript*>(self), routine);
    // The first step may already have ended the loop.
    if (self->m_DragRoutine != nullptr)
        self->m_DragRoutine = AsObject(started);
}

// The real start of an edit, run from LateUpdate once ActivateInputField has set the pending flag.
// Without an event system it does nothing, and since LateUpdate has already cleared the flag, the
// request is not repeated.
void ActivateInputFieldInternal(Self* self)
{
    UIScripts::EventSystemScript* system = UIScripts::EventSystemCurrent();
    if (system == nullptr)
        return;
    if (UIScripts::EventSystemCurrentSelectedGameObject(system) != GameObjectOf(self))
        UIScripts::EventSystemSetSelectedGameObject(system, GameObjectOf(self));
    if (!InputFieldInPlaceEditing())
    {
        if (VORLA_INTERNAL_CALL(bool, "VorlaEngine.Input::get_touchSupported()"))
        {
            bool hide = InputFieldShouldHideMobileInput(self);
            KeyboardCall(nullptr, "set_hideInput", &hide);
        }
        const bool password = self->m_InputType == kInputTypePassword;
        // Auto-correction is asked for only by its own input type, and the password type switches
        // on secure entry instead. The text passed in is what LateUpdate later compares the
        // keyboard's text with.
        self->m_SoftKeyboard = OpenTouchScreenKeyboard(self->m_Text, self->m_KeyboardType, !password && self->m_InputType == kInputTypeAutoCorrect,
                                                       InputFieldMultiLine(self), password, false, dravik_string_empty());
        InputFieldMoveTextEnd(self, false);
    }
    else
    {
        // Composition is switched on for the length of the edit; InputFieldDeactivateInputField
        // sets it back to automatic.
        SetImeCompositionMode(kImeOn);
        InputFieldOnFocus(self);
    }
    self->m_HasFocus = true;
    // Kept for a cancelled edit: InputFieldDeactivateInputField puts this text back when
    // m_Cancelled and m_RestoreOriginalTextOnEscape are both set. Clearing m_Cancelled here keeps
    // an earlier cancel from undoing the new edit.
    self->m_TextBeforeEdit = self->m_Text;
    self->m_Cancelled = false;
    InputFieldSetCaretVisible(self);
    InputFieldUpdateLabel(self);
}

// ---- the class table ----

constexpr uint32_t kInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
// For the iterator's interface methods: virtual with a new slot, as an interface needs, and final
// because the class is sealed.
constexpr uint32_t kFinalInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
// The two override sets leave out kDravikMethodNewSlot on purpose. With it, the method would get a
// slot of its own, and a virtual call made through the base class would no longer reach it.
constexpr uint32_t kMessageOverride = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kSelectableOverride = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kPrivate = kDravikMethodPrivate | kDravikMethodHideBySig;
constexpr const char* kPointer = "VorlaEngine.UI.PointerEventData";
constexpr const char* kBase = "VorlaEngine.UI.BaseEventData";

// Body of OnControlClick, which is virtual with a new slot so that a derived class can override
// it; here it has no effect.
void DoNothing(Self*) {}
void ActivateInternal(Self* self) { ActivateInputFieldInternal(self); }

// Binds managed names to the native functions. The parameter type strings have to agree with the
// native signature, since each thunk is generated from the function itself. Names matter too: the
// runtime, the delegates and the interfaces find these methods by name.
const DravikMethodDefinition kMethods[] = {
    {"OnEnable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&InputFieldOnEnable>},
    {"OnDisable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&InputFieldOnDisable>},
    {"LateUpdate", "System.Void", "", kPrivate, DravikInstanceThunkFor<&InputFieldLateUpdate>},
    {"ActivateInputField", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&InputFieldActivateInputField>},
    {"ActivateInputFieldInternal", "System.Void", "", kPrivate, DravikInstanceThunkFor<&ActivateInternal>},
    {"DeactivateInputField", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&InputFieldDeactivateInputField>},
    {"OnFocus", "System.Void", "", kDravikMethodFamily | kDravikMethodHideBySig, DravikInstanceThunkFor<&InputFieldOnFocus>},
    {"OnSelect", "System.Void", kBase, kSelectableOverride, DravikInstanceThunkFor<&InputFieldOnSelect>},
    {"OnDeselect", "System.Void", kBase, kSelectableOverride, DravikInstanceThunkFor<&InputFieldOnDeselect>},
    {"OnSubmit", "System.Void", kBase, kInterfaceMember, DravikInstanceThunkFor<&InputFieldOnSubmit>},
    {"OnPointerClick", "System.Void", kPointer, kInterfaceMember, DravikInstanceThunkFor<&InputFieldOnPointerClick>},
    {"OnPointerDown", "System.Void", kPointer, kSelectableOverride, DravikInstanceThunkFor<&InputFieldOnPointerDown>},
    {"OnBeginDrag", "System.Void", kPointer, kInterfaceMember, DravikInstanceThunkFor<&InputFieldOnBeginDrag>},
    {"OnDrag", "System.Void", kPointer, kInterfaceMember, DravikInstanceThunkFor<&InputFieldOnDrag>},
    {"OnEndDrag", "System.Void", kPointer, kInterfaceMember, DravikInstanceThunkFor<&InputFieldOnEndDrag>},
    {"MayDrag", "System.Boolean", kPointer, kPrivate, DravikInstanceThunkFor<&InputFieldMayDrag>},
    {"DoStateTransition", "System.Void", "VorlaEngine.UI.Selectable/SelectionState,System.Boolean", kMessageOverride,
     DravikInstanceThunkFor<&InputFieldDoStateTransition>},
    {"OnControlClick", "System.Void", "", kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodNewSlot, DravikInstanceThunkFor<&DoNothing>},
    {"MouseDragOutsideRect", "System.Collections.IEnumerator", kPointer, kPrivate, DravikInstanceThunkFor<&MouseDragOutsideRect>},
};

// Describes the instance's references to the runtime at their real offsets, so a member added to
// DragOutsideScript needs an entry here as well.
const DravikFieldDefinition kDragFields[] = {
    {"field", "Scrivo.SCV_InputField", offsetof(DragOutsideScript, field), kDravikFieldPublic},
    {"eventData", kPointer, offsetof(DragOutsideScript, eventData), kDravikFieldPublic},
    {"current", "System.Object", offsetof(DragOutsideScript, current), kDravikFieldPrivate},
};
const DravikMethodDefinition kDragMethods[] = {
    {"MoveNext", "System.Boolean", "", kFinalInterfaceMember, DravikInstanceThunkFor<&DragOutsideMoveNext>},
    {"get_Current", "System.Object", "", kFinalInterfaceMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&DragOutsideCurrent>},
    {"Reset", "System.Void", "", kFinalInterfaceMember, DravikInstanceThunkFor<&DragOutsideReset>},
    {"Dispose", "System.Void", "", kFinalInterfaceMember, DravikInstanceThunkFor<&DragOutsideDispose>},
};
const char* const kIteratorInterfaces[] = {"System.Collections.IEnumerator", "System.IDisposable"};
// Registered as a class nested in SCV_InputField, which is why MouseDragOutsideRect looks it up
// with a slash between the two names.
const DravikClassDefinition kClasses[] = {
    {kRichTextNamespace, "MouseDragOutsideRect", nullptr, kDravikClassNestedPrivate | kDravikClassSealed, sizeof(DragOutsideScript), kDragFields,
     kDragMethods, {}, kIteratorInterfaces, "Scrivo.SCV_InputField"},
};
// Each interface named here is backed by an entry in kMethods: the three drag handlers,
// OnPointerClick and OnSubmit. Removing one of those entries means removing its interface too.
const char* const kInterfaces[] = {"VorlaEngine.UI.IBeginDragHandler", "VorlaEngine.UI.IDragHandler", "VorlaEngine.UI.IEndDragHandler",
                                   "VorlaEngine.UI.IPointerClickHandler", "VorlaEngine.UI.ISubmitHandler"};
} // namespace

// This and the two getters below return views of constant tables with static lifetime, so callers
// may keep the spans.
std::span<const DravikMethodDefinition> GetInputFieldFocusMethods()
{
    return kMethods;
}

std::span<const DravikClassDefinition> GetInputFieldFocusScriptClasses()
{
    return kClasses;
}

std::span<const char* const> GetInputFieldFocusInterfaces()
{
    return kInterfaces;
}

bool InputFieldInPlaceEditing()
{
    return !InputFieldTouchKeyboardSupported();
}

// ---- enable and disable ----

void InputFieldOnEnable(Self* self)
{
    UIScripts::SelectableOnEnable(&self->base);
    // Done before anything else reads the text, since later calls pass m_Text on as an object and
    // expect it to be non-null.
    if (self->m_Text == nullptr)
        self->m_Text = dravik_string_empty();
    // The caret object is made only while playing, and only if none exists yet, so enabling the
    // field again reuses the first one.
    if (Playing() && IsNull(self->m_CaretRenderer) && !IsNull(self->m_TextComponent))
        InputFieldCreateCaretObject(self);
    if (!IsNull(self->m_CaretRenderer))
        InputFieldSetCaretMaterial(self);
    if (!IsNull(self->m_TextComponent))
    {
        DirtyVerticesCallbacks(self, true);
        if (!self->m_TextComponent->m_ignoreRectMaskCulling)
        {
            self->m_TextComponent->m_ignoreRectMaskCulling = true;
            bool changed = true;
            TextSetProperty(self->m_TextComponent, "set_havePropertiesChanged", &changed);
        }
        // The resting place is recorded at each enable. InputFieldDeactivateInputField moves the
        // text back to it when m_ResetOnDeActivation is set; only x and y are kept, and z is
        // written back as 0.
        const Vector3Script rest = TransformGetLocalPosition(&TextRectTransform(self->m_TextComponent)->base);
        self->m_TextRestPosition = {rest.x, rest.y};
        InputFieldListenToScrollbar(self, self->m_VerticalScrollbar, true);
        InputFieldUpdateLabel(self);
    }
    FastActionAdd(Scrivo_EventManager::Events().textChangedEvent, TextChangedListener(self));
}

void InputFieldOnDisable(Self* self)
{
    self->m_BlinkRoutine = nullptr;
    // Ends a running edit while the text component's callbacks are still registered, and before
    // the canvas rebuild is withdrawn further down, because deactivation itself marks the geometry
    // dirty.
    InputFieldDeactivateInputField(self);
    if (!IsNull(self->m_TextComponent))
    {
        DirtyVerticesCallbacks(self, false);
        InputFieldListenToScrollbar(self, self->m_VerticalScrollbar, false);
    }
    UIScripts::UnRegisterCanvasElementForRebuild(AsObject(self));
    if (!IsNull(self->m_CaretRenderer))
        dravik_runtime_invoke(dravik_class_get_method_from_name(dravik_object_get_class(AsObject(self->m_CaretRenderer)), "Clear", 0),
                              AsObject(self->m_CaretRenderer), nullptr, nullptr);
    if (!IsNull(self->m_CaretMesh))
        DestroyImmediate(self->m_CaretMesh);
    // Cleared after the destruction so that no later code holds on to the destroyed mesh.
    self->m_CaretMesh = nullptr;
    FastActionRemove(Scrivo_EventManager::Events().textChangedEvent, TextChangedListener(self));
    UIScripts::SelectableOnDisable(&self->base);
}

// ---- the edit's start and end ----

void InputFieldActivateInputField(Self* self)
{
    if (IsNull(self->m_TextComponent) || IsNull(self->m_TextComponent->m_fontAsset) || !ActiveAndInteractable(self))
        return;
    // The field still has focus but its keyboard was closed: the same keyboard is shown again and
    // given the field's current text. The request set below is then simply cleared by LateUpdate,
    // as focus is already held.
    if (self->m_HasFocus && self->m_SoftKeyboard != nullptr && !KeyboardFlag(self->m_SoftKeyboard, "get_active"))
    {
        KeyboardSetActive(self->m_SoftKeyboard, true);
        KeyboardSetText(self->m_SoftKeyboard, self->m_Text);
    }
    self->m_ActivatePending = true;
}

void InputFieldDeactivateInputField(Self* self)
{
    if (!self->m_HasFocus)
        return;
    self->m_FocusTransitionDone = false;
    // Cleared before any listener or setter runs. If one of them deactivates the field again, that
    // call returns at the test above, so the end-of-edit events are not sent twice.
    self->m_HasFocus = false;
    if (!IsNull(self->m_Placeholder))
        SetEnabled(reinterpret_cast<BehaviourScript*>(self->m_Placeholder), Length(self->m_Text) == 0);
    if (!IsNull(self->m_TextComponent) && UIScripts::SelectableIsInteractable(&self->base))
    {
        // Restoring the text comes before the end-edit event, so its listeners receive the
        // restored text and not the abandoned one.
        if (self->m_Cancelled && self->m_RestoreOriginalTextOnEscape)
            InputFieldSetText(self, self->m_TextBeforeEdit);
        if (self->m_SoftKeyboard != nullptr)
        {
            KeyboardSetActive(self->m_SoftKeyboard, false);
            self->m_SoftKeyboard = nullptr;
        }
        if (self->m_ResetOnDeActivation)
        {
            // All four indices go to zero together, since a string index and a caret index that
            // disagree would select the wrong text. The text and the caret then return to their
            // unscrolled places.
            self->m_StringAnchorIndex = self->m_StringFocusIndex = 0;
            self->m_CaretAnchorIndex = self->m_CaretFocusIndex = 0;
            TransformSetLocalPosition(&TextRectTransform(self->m_TextComponent)->base,
                                      Vector3Script{self->m_TextRestPosition.x, self->m_TextRestPosition.y, 0.0f});
            if (!IsNull(self->m_CaretRect))
                TransformSetLocalPosition(&self->m_CaretRect->base, Vector3Script{});
        }
        InputFieldSendOnEndEdit(self);
        InputFieldSendOnEndTextSelection(self);
        SetImeCompositionMode(kImeAuto);
    }
    InputFieldMarkGeometryAsDirty(self);
    // The scrollbar is refreshed by the next LateUpdate, not at once.
    self->m_ScrollbarRefreshPending = true;
}

void InputFieldOnFocus(Self* self)
{
    if (self->m_OnFocusSelectAll)
        InputFieldSelectAll(self);
}

// ---- selection and submit ----

void InputFieldOnSelect(Self* self, BaseEventDataScript* eventData)
{
    CallSelectableBase("OnSelect", self, eventData);
    InputFieldSendOnFocus(self);
    InputFieldActivateInputField(self);
}

void InputFieldOnDeselect(Self* self, BaseEventDataScript* eventData)
{
    // Deactivation comes first because it clears m_FocusTransitionDone; a state transition
    // triggered by the base handler would otherwise still be turned into the highlighted state.
    InputFieldDeactivateInputField(self);
    CallSelectableBase("OnDeselect", self, eventData);
    InputFieldSendOnFocusLost(self);
}

// The event data is not used, which is why the touch keyboard paths can pass null. Submitting a
// field without focus also requests its activation.
void InputFieldOnSubmit(Self* self, BaseEventDataScript*)
{
    if (!ActiveAndInteractable(self))
        return;
    if (!self->m_HasFocus)
        self->m_ActivatePending = true;
    InputFieldSendOnSubmit(self);
}

void InputFieldDoStateTransition(Self* self, int32_t state, bool instant)
{
    // Keeps a pressed field highlighted during the edit. The first pressed state goes through
    // unchanged and sets the flag; from then on any state, normal for example, is replaced by
    // highlighted until InputFieldDeactivateInputField clears the flag.
    if (self->m_FocusTransitionDone)
        state = UIScripts::kSelectionHighlighted;
    else if (state == UIScripts::kSelectionPressed)
        self->m_FocusTransitionDone = true;
    UIScripts::SelectableDoStateTransitionBody(&self->base, state, instant);
}

// ---- the frame ----

void InputFieldLateUpdate(Self* self)
{
    if (self->m_ActivatePending)
    {
        self->m_ActivatePending = false;
        if (!self->m_HasFocus)
        {
            ActivateInputFieldInternal(self);
            // The rest of the frame's work waits for the next LateUpdate, so a keyboard opened
            // just now is not polled in the same frame.
            return;
        }
    }
    if (self->m_ScrollbarRefreshPending)
    {
        InputFieldUpdateScrollbar(self);
        self->m_ScrollbarRefreshPending = false;
    }
    // Everything below serves the touch keyboard. With in-place editing the typed characters come
    // from the GUI event queue instead.
    if (InputFieldInPlaceEditing() || !self->m_HasFocus)
        return;
    InputFieldAssignPositioningIfNeeded(self);

    // Held in a local because listeners called during the takeover can deactivate the field and
    // clear m_SoftKeyboard, while the flags below must still be read from this keyboard.
    TouchScreenKeyboardScript* keyboard = self->m_SoftKeyboard;
    if (keyboard == nullptr || !KeyboardFlag(keyboard, "get_active"))
    {
        if (keyboard != nullptr)
        {
            // Text typed in the frame the keyboard closed still goes through
            // the validation and the limit.
            DravikString* typed = KeyboardText(keyboard);
            // When the takeover returns false, it has already submitted and deselected, so
            // continuing would send both a second time.
            if (!self->m_ReadOnly && !Same(typed, self->m_Text) && !TakeKeyboardText(self, typed))
                return;
            // Must be recorded before InputFieldOnDeselect, which reads m_Cancelled to decide
            // whether the old text comes back.
            if (KeyboardFlag(keyboard, "get_wasCanceled"))
                self->m_Cancelled = true;
            // Submits while focus is still held; after the deselect, the submit would request a
            // new activation.
            if (KeyboardFlag(keyboard, "get_done"))
                InputFieldOnSubmit(self, nullptr);
        }
        InputFieldOnDeselect(self, nullptr);
        return;
    }

    DravikString* typed = KeyboardText(keyboard);
    if (!Same(typed, self->m_Text))
    {
        // A read-only field does not take the typed text: the keyboard is set back to the field's
        // own text.
        if (self->m_ReadOnly)
            KeyboardSetText(keyboard, self->m_Text);
        else if (!TakeKeyboardText(self, typed))
            return;
    }
    if (KeyboardFlag(keyboard, "get_done"))
    {
        if (KeyboardFlag(keyboard, "get_wasCanceled"))
            self->m_Cancelled = true;
        InputFieldOnDeselect(self, nullptr);
    }
}

// ---- pointer ----

bool InputFieldMayDrag(Self* self, PointerEventDataScript* eventData)
{
    return ActiveAndInteractable(self) && eventData != nullptr && eventData->button == kLeftButton && !IsNull(self->m_TextComponent) &&
           self->m_SoftKeyboard == nullptr;
}

void InputFieldOnPointerClick(Self* self, PointerEventDataScript* eventData)
{
    if (eventData != nullptr && eventData->button == kLeftButton)
        InputFieldActivateInputField(self);
}

void InputFieldOnPointerDown(Self* self, PointerEventDataScript* eventData)
{
    if (!InputFieldMayDrag(self, eventData))
        return;
    // Selecting can run OnSelect at once, but that only requests activation. m_HasFocus changes in
    // LateUpdate, so hadFocus below still tells whether the field was being edited before this
    // press.
    if (UIScripts::EventSystemScript* system = UIScripts::EventSystemCurrent())
        UIScripts::EventSystemSetSelectedGameObject(system, GameObjectOf(self), &eventData->base);
    const bool hadFocus = self->m_HasFocus;
    CallSelectableBase("OnPointerDown", self, eventData);
    // With a touch keyboard, the press only selects the field and requests activation; no hit test
    // or word selection follows.
    if (!InputFieldInPlaceEditing() && (self->m_SoftKeyboard == nullptr || !KeyboardFlag(self->m_SoftKeyboard, "get_active")))
    {
        InputFieldOnSelect(self, &eventData->base);
        return;
    }
    const bool shift = VORLA_INTERNAL_CALL(bool, "VorlaEngine.Input::GetKeyInt(System.Int32)", kLeftShift) ||
                       VORLA_INTERNAL_CALL(bool, "VorlaEngine.Input::GetKeyInt(System.Int32)", kRightShift);
    const float now = UnscaledTime();
    // The window runs from the previous press: with a last press at 10.0 and a window of 0.5, a
    // press at 10.3 counts as a double click and one at 10.6 does not. Every press restarts the
    // window, so a quick third press counts as well.
    const bool doubleClick = self->m_LastPressTime + self->m_DoubleClickWindow > now;
    self->m_LastPressTime = now;
    // On the press that brings focus, a field with m_OnFocusSelectAll skips caret placement, since
    // the activation in LateUpdate selects the whole text and would overwrite it.
    if (hadFocus || !self->m_OnFocusSelectAll)
    {
        const Hit hit = HitTest(self, eventData);
        if (hit.side != kCaretNone)
        {
            // The hit is converted to a string index, and the right half of a character places the
            // caret after it. In plain text, a hit on character 3 gives 3 on its left side and 4
            // on its right.
            const int32_t s = InputFieldGetStringIndexFromCaretPosition(self, hit.index) + (hit.side == kCaretRight ? 1 : 0);
            // Shift leaves the anchor where it was, so the press extends the string selection to
            // the new focus end.
            if (!shift)
                InputFieldSetStringPositionInternal(self, s);
            InputFieldSetStringSelectPositionInternal(self, s);
        }
        if (doubleClick)
        {
            const int32_t word = WordUnder(self, eventData);
            if (word == -1)
                SelectCharacterAfterPress(self);
            else
                SelectWord(self, word);
        }
        else
        {
            const int32_t caret = InputFieldGetCaretPositionFromStringIndex(self, InputFieldStringPositionInternal(self));
            InputFieldSetCaretPositionInternal(self, caret);
            InputFieldSetCaretSelectPositionInternal(self, caret);
        }
    }
    InputFieldUpdateLabel(self);
    UIScripts::EventDataUse(reinterpret_cast<UIScripts::AbstractEventDataScript*>(eventData));
}

void InputFieldOnBeginDrag(Self* self, PointerEventDataScript* eventData)
{
    if (InputFieldMayDrag(self, eventData))
        self->m_DragActive = true;
}

void InputFieldOnDrag(Self* self, PointerEventDataScript* eventData)
{
    if (!InputFieldMayDrag(self, eventData))
        return;
    const Hit hit = HitTest(self, eventData);
    // When nothing was hit, the string focus stays put, and the caret index below is derived from
    // the unchanged position.
    if (hit.side != kCaretNone)
        InputFieldSetStringSelectPositionInternal(self,
                                                  InputFieldGetStringIndexFromCaretPosition(self, hit.index) + (hit.side == kCaretRight ? 1 : 0));
    InputFieldSetCaretSelectPositionInternal(self, InputFieldGetCaretPositionFromStringIndex(self, InputFieldStringSelectPositionInternal(self)));
    InputFieldMarkGeometryAsDirty(self);
    // Computed anew on each drag event, which is how a running drag-outside routine learns that
    // the pointer has come back and stops at its next step.
    self->m_DragOutside = !IsNull(self->m_TextViewport) &&
                          !RectTransformUtilityRectangleContainsScreenPoint(self->m_TextViewport, eventData->position,
                                                                            UIScripts::PointerEventDataPressEventCamera(eventData));
    // The null test keeps a single routine running however many drag events arrive while the
    // pointer is outside.
    if (self->m_DragOutside && self->m_DragRoutine == nullptr)
        StartDragOutside(self, eventData);
    UIScripts::EventDataUse(reinterpret_cast<UIScripts::AbstractEventDataScript*>(eventData));
}

void InputFieldOnEndDrag(Self* self, PointerEventDataScript* eventData)
{
    // Clearing the flag is all it takes to stop a drag-outside routine, which tests it at the
    // start of its next step.
    if (InputFieldMayDrag(self, eventData))
        self->m_DragActive = false;
}
} // namespace Scrivo
