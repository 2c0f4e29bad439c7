/*
 * Polled mouse, touch, axis and button state becomes UI events here, for two modules whose classes
 * the tables at the end describe to the managed runtime. The update step samples the mouse
 * position, the activation check compares the two latest samples, and the process step sends
 * pointer events to what the raycast hit; the standalone module also sends navigation events to
 * the selected object. Presses and releases of both modules end in HandlePointerPress and
 * HandlePointerRelease, which keep click, drag and hover state in the pointer's event data. The
 * data handled last stays in m_InputPointerEvent, so the update step can end an open drag when
 * focus is lost.
 */
#include "Scripts/UI/Events/StandaloneInputModule.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Engine/AttributeScripts.h"
#include "Scripts/UI/Events/EventSystem.h"
#include "Scripts/UI/Events/ExecuteEvents.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <algorithm>
#include <cmath>

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;
using S = StandaloneInputModuleScript;

// ProcessTouches skips touches whose m_Type has this value.
constexpr int32_t kTouchIndirect = 1;

BaseInputScript* Input(S* self)
{
    return ModuleInput(&self->base.base);
}

EventSystemScript* System(S* self)
{
    return self->base.base.m_EventSystem;
}

// Compares through the engine's object comparison, not by raw pointer, so the result follows the
// engine's idea of equality, as IsNullObject does for null.
bool Same(void* a, void* b)
{
    return CompareBaseObjects(static_cast<ObjectScript*>(a), static_cast<ObjectScript*>(b));
}

// Families 1 to 3 stop reading input without focus; 0 and values above 3 go on reading it.
bool ShouldIgnoreEventsOnNoFocus()
{
    const int32_t family = VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.SystemInfo::get_operatingSystemFamily()");
    return family >= 1 && family <= 3;
}

// The focus flag is tested first, so the system family is queried only while focus is missing.
bool IgnoringInput(S* self)
{
    return !System(self)->m_HasFocus && ShouldIgnoreEventsOnNoFocus();
}

// The base part is constructed first, then the defaults are set. 10 actions per second means 0.1 s
// between repeated moves, and the delay of 0.5 s applies just once, between the first move and the
// second.
void Construct(S* self)
{
    ConstructPointerInputModule(&self->base);
    self->m_HorizontalAxis = dravik_string_new("Horizontal");
    self->m_VerticalAxis = dravik_string_new("Vertical");
    self->m_SubmitButton = dravik_string_new("Submit");
    self->m_CancelButton = dravik_string_new("Cancel");
    self->m_InputActionsPerSecond = 10.0f;
    self->m_RepeatDelay = 0.5f;
}

void UpdateModule(S* self)
{
    // Without focus no release may arrive, so a running drag is ended here. Clearing the pointer
    // makes this happen once, not on each later update. The return also leaves both mouse samples
    // as they were.
    if (IgnoringInput(self))
    {
        PointerEventDataScript* last = self->m_InputPointerEvent;
        if (last != nullptr && !IsNullObject(last->pointerDrag) && last->dragging)
            ExecuteEvent(last->pointerDrag, &last->base, kEventEndDrag);
        self->m_InputPointerEvent = nullptr;
        return;
    }
    // The old sample must be saved before the new one overwrites it; ShouldActivateModule takes
    // the difference of the two as mouse movement.
    self->m_LastMousePosition = self->m_MousePosition;
    self->m_MousePosition = InputMousePosition(Input(self));
}

bool IsModuleSupported(S* self)
{
    BaseInputScript* input = Input(self);
    return self->m_ForceModuleActive || InputMousePresent(input) || InputTouchSupported(input);
}

// Wants activation when forced, or on a submit or cancel press, a deflected axis, mouse movement,
// a left button press or a touch. The base module's own check comes first and can veto all of
// these.
bool ShouldActivateModule(S* self)
{
    if (!BaseInputModuleShouldActivate(&self->base.base))
        return false;
    BaseInputScript* input = Input(self);
    bool activate = self->m_ForceModuleActive;
    // The |= operator doesn't short-circuit, so all of the input queries run even once the answer
    // is true.
    activate |= InputGetButtonDown(input, self->m_SubmitButton);
    activate |= InputGetButtonDown(input, self->m_CancelButton);
    activate |= !ApproximatelyZero(InputGetAxisRaw(input, self->m_HorizontalAxis));
    activate |= !ApproximatelyZero(InputGetAxisRaw(input, self->m_VerticalAxis));
    const float dx = self->m_MousePosition.x - self->m_LastMousePosition.x;
    const float dy = self->m_MousePosition.y - self->m_LastMousePosition.y;
    // The squared distance is enough, since only zero or not matters: from (100, 50) to (103, 54)
    // it is 9 + 16 = 25, which activates. The result depends on UpdateModule having taken both
    // samples.
    activate |= dx * dx + dy * dy > 0.0f;
    activate |= InputGetMouseButtonDown(input, 0);
    activate |= InputTouchCount(input) > 0;
    return activate;
}

void ActivateModule(S* self)
{
    if (IgnoringInput(self))
        return;
    const Vector2Script position = InputMousePosition(Input(self));
    // Both samples get the same position, so the movement measured right after activation is zero.
    self->m_MousePosition = position;
    self->m_LastMousePosition = position;
    EventSystemScript* system = System(self);
    GameObjectScript* toSelect = system->m_CurrentSelected;
    // An existing selection is kept; the event system's first choice is used only when nothing is
    // selected. If that is null too, null is passed on.
    if (IsNullObject(toSelect))
        toSelect = system->m_FirstSelected;
    EventSystemSetSelectedGameObject(system, toSelect, ModuleGetBaseEventData(&self->base.base));
}

void DeactivateModule(S* self)
{
    ClearSelection(&self->base);
}

// The result tells whether a handler marked the event as used. Process then skips move and submit
// for this frame, so a selected object can keep the keys to itself.
bool SendUpdateEventToSelectedObject(S* self)
{
    GameObjectScript* selected = System(self)->m_CurrentSelected;
    if (IsNullObject(selected))
        return false;
    BaseEventDataScript* data = ModuleGetBaseEventData(&self->base.base);
    ExecuteEvent(selected, data, kEventUpdateSelected);
    return data->base.m_Used;
}

// On the frame an axis button goes down, its value is snapped to -1, 0 or 1, so a partial reading
// such as 0.2 counts as a full step at once. On other frames the raw value passes through. The
// axis name doubles as the button name, so both must exist in the input setup under that one
// string.
Vector2Script GetRawMoveVector(S* self)
{
    BaseInputScript* input = Input(self);
    Vector2Script move{InputGetAxisRaw(input, self->m_HorizontalAxis), InputGetAxisRaw(input, self->m_VerticalAxis)};
    auto snap = [](float v) { return v < 0.0f ? -1.0f : (v > 0.0f ? 1.0f : 0.0f); };
    if (InputGetButtonDown(input, self->m_HorizontalAxis))
        move.x = snap(move.x);
    if (InputGetButtonDown(input, self->m_VerticalAxis))
        move.y = snap(move.y);
    return move;
}

// Sends at most one move per call and limits the rate while an axis is held. With the defaults, a
// first move at 2.0 s allows the next after 2.5 s; if that one goes out at 2.51 s, the third may
// follow after 2.61 s. A fresh button press passes at once. A false result lets Process go on to
// submit and cancel.
bool SendMoveEventToSelectedObject(S* self)
{
    const float time = UnscaledTime();
    const Vector2Script movement = GetRawMoveVector(self);
    if (ApproximatelyZero(movement.x) && ApproximatelyZero(movement.y))
    {
        // A centred axis ends the run of repeats, so the next move counts as the first again. The
        // last vector and time stay, so the rate limit still holds across a short release.
        self->m_ConsecutiveMoveCount = 0;
        return false;
    }
    BaseInputScript* input = Input(self);
    bool allow = InputGetButtonDown(input, self->m_HorizontalAxis) || InputGetButtonDown(input, self->m_VerticalAxis);
    // A positive dot product means less than 90 degrees between this move and the last. From (1,
    // 0) to (0, 1) it is 0, which is a new direction; from (1, 0) to (0.5, 0.5) it is 0.5, which
    // is the same run.
    const bool similar = movement.x * self->m_LastMoveVector.x + movement.y * self->m_LastMoveVector.y > 0.0f;
    if (!allow)
    {
        // Only the second move of a run waits for the longer repeat delay. Later repeats, and a
        // change of direction without a fresh press, wait for the rate interval. With a rate of
        // zero that interval never ends, so allow stays false.
        if (similar && self->m_ConsecutiveMoveCount == 1)
            allow = time > self->m_PrevActionTime + self->m_RepeatDelay;
        else if (self->m_InputActionsPerSecond != 0.0f)   // zero is an endless interval
            allow = time > self->m_PrevActionTime + 1.0f / self->m_InputActionsPerSecond;
    }
    if (!allow)
        return false;

    AxisEventDataScript* data = ModuleGetAxisEventData(&self->base.base, movement.x, movement.y, kDefaultDeadZone);
    // Input that the dead zone reduces to no direction sends nothing and ends the run, but leaves
    // the time and vector of the last real move alone.
    if (data->moveDir != kMoveNone)
    {
        ExecuteEvent(System(self)->m_CurrentSelected, &data->base, kEventMove);
        // The reset comes before the increment, so a new direction starts its run at 1 and its
        // next repeat gets the long delay again.
        if (!similar)
            self->m_ConsecutiveMoveCount = 0;
        ++self->m_ConsecutiveMoveCount;
        self->m_PrevActionTime = time;
        self->m_LastMoveVector = movement;
    }
    else
    {
        self->m_ConsecutiveMoveCount = 0;
    }
    return data->base.base.m_Used;
}

// Submit and cancel share one event data object, and both are sent if both buttons went down this
// frame. The result is true if that data was marked as used, whichever handler did it.
bool SendSubmitEventToSelectedObject(S* self)
{
    GameObjectScript* selected = System(self)->m_CurrentSelected;
    if (IsNullObject(selected))
        return false;
    BaseEventDataScript* data = ModuleGetBaseEventData(&self->base.base);
    BaseInputScript* input = Input(self);
    if (InputGetButtonDown(input, self->m_SubmitButton))
        ExecuteEvent(selected, data, kEventSubmit);
    if (InputGetButtonDown(input, self->m_CancelButton))
        ExecuteEvent(selected, data, kEventCancel);
    return data->base.m_Used;
}

// A touch that began and ended within one frame has both flags set, so the press must be handled
// before the release.
void ProcessTouchPress(S* self, PointerEventDataScript* data, bool pressed, bool released)
{
    if (pressed)
        HandlePointerPress(&self->base, data, true, self->m_InputPointerEvent);
    if (released)
        HandlePointerRelease(&self->base, data, true, self->m_InputPointerEvent);
}

bool ProcessTouchEvents(S* self)
{
    return ProcessTouches(&self->base, self->m_InputPointerEvent);
}

// The mouse counterpart of ProcessTouchPress: it passes false for touch, which leaves the hover to
// ModuleProcessMove.
void ProcessMousePress(S* self, MouseButtonEventDataScript* data)
{
    PointerEventDataScript* pointer = data->buttonData;
    if (MouseButtonPressedThisFrame(data))
        HandlePointerPress(&self->base, pointer, false, self->m_InputPointerEvent);
    if (MouseButtonReleasedThisFrame(data))
        HandlePointerRelease(&self->base, pointer, false, self->m_InputPointerEvent);
}

// One state snapshot serves all three buttons. The left button's data also carries the hover, the
// focused object and the scroll, so the right and middle buttons get press and drag handling but
// no move.
void ProcessMouseEvent(S* self, int32_t id)
{
    MouseStateScript* state = ModuleGetMousePointerEventData(&self->base, id);
    MouseButtonEventDataScript* left = MouseStateGetButtonState(state, kInputButtonLeft)->m_EventData;
    self->m_CurrentFocusedGameObject = left->buttonData->pointerCurrentRaycast.m_GameObject;
    // The press comes before move and drag, because HandlePointerPress chooses the drag target and
    // resets the drag state that ModuleProcessDrag then works on.
    ProcessMousePress(self, left);
    ModuleProcessMove(&self->base, left->buttonData);
    ModuleProcessDrag(&self->base, left->buttonData);
    for (int32_t button : {kInputButtonRight, kInputButtonMiddle})
    {
        MouseButtonEventDataScript* other = MouseStateGetButtonState(state, button)->m_EventData;
        ProcessMousePress(self, other);
        ModuleProcessDrag(&self->base, other->buttonData);
    }
    const Vector2Script scroll = left->buttonData->scrollDelta;
    // The squared length is tested, so scroll in either direction and on either axis counts. The
    // event goes to the scroll handler found from the object under the pointer, which may not be
    // that object itself.
    if (!ApproximatelyZero(scroll.x * scroll.x + scroll.y * scroll.y))
    {
        GameObjectScript* scrollHandler = GetEventHandler(left->buttonData->pointerCurrentRaycast.m_GameObject, kEventScroll);
        ExecuteHierarchy(scrollHandler, &left->buttonData->base, kEventScroll);
    }
}

void ProcessMouseEventNoId(S* self)
{
    ProcessMouseEvent(self, 0);
}

// The order sets the priority: the update event first, then move, then submit and cancel, each
// reached only if no earlier event was used. Pointer input is handled regardless of that, and also
// when navigation events are turned off.
void Process(S* self)
{
    if (IgnoringInput(self))
        return;
    bool used = SendUpdateEventToSelectedObject(self);
    if (System(self)->m_sendNavigationEvents)
    {
        if (!used)
            used = SendMoveEventToSelectedObject(self);
        if (!used)
            SendSubmitEventToSelectedObject(self);
    }
    // Touches are tried first, and the mouse is read only in frames without a touch, so one frame
    // never feeds both into the pointer events.
    if (!ProcessTouchEvents(self) && InputMousePresent(Input(self)))
        ProcessMouseEvent(self, 0);
}

GameObjectScript* GetCurrentFocusedGameObject(S* self)
{
    return self->m_CurrentFocusedGameObject;
}

int32_t InputMode(S*)
{
    return 0;
}

// The default answer is no; the method table gives it a virtual slot of its own, so a derived
// class can change it.
bool ForceAutoSelect(S*)
{
    return false;
}

// The member pointer is a template argument, so each field yields a separate function whose
// address the method table can bind.
template<auto Member>
auto Get(S* self)
{
    return self->*Member;
}

template<auto Member, class V>
void Set(S* self, V value)
{
    self->*Member = value;
}

// ---- TouchInputModule ----

using T = TouchInputModuleScript;

// Faking depends only on whether touch is supported, not on whether a finger is down, and it is
// asked anew at each call.
bool UseFakeInput(T* self)
{
    return !InputTouchSupported(ModuleInput(&self->base.base));
}

void ConstructTouch(T* self)
{
    ConstructPointerInputModule(&self->base);
}

// Unlike UpdateModule, this goes on to sample the mouse after a loss of focus and doesn't ask for
// the system family. Clearing the pointer again keeps the end of the drag from being sent twice.
void TouchUpdateModule(T* self)
{
    if (!self->base.base.m_EventSystem->m_HasFocus)
    {
        PointerEventDataScript* last = self->m_InputPointerEvent;
        if (last != nullptr && !IsNullObject(last->pointerDrag) && last->dragging)
            ExecuteEvent(last->pointerDrag, &last->base, kEventEndDrag);
        self->m_InputPointerEvent = nullptr;
    }
    self->m_LastMousePosition = self->m_MousePosition;
    self->m_MousePosition = InputMousePosition(ModuleInput(&self->base.base));
}

bool TouchIsModuleSupported(T* self)
{
    return self->m_ForceModuleActive || InputTouchSupported(ModuleInput(&self->base.base));
}

// Force wins once the base check has passed. After that, a device without touch activates on a
// left press or mouse movement, and one with touch only while at least one touch exists.
bool TouchShouldActivateModule(T* self)
{
    if (!BaseInputModuleShouldActivate(&self->base.base))
        return false;
    if (self->m_ForceModuleActive)
        return true;
    BaseInputScript* input = ModuleInput(&self->base.base);
    if (UseFakeInput(self))
    {
        const bool down = InputGetMouseButtonDown(input, 0);
        const float dx = self->m_MousePosition.x - self->m_LastMousePosition.x;
        const float dy = self->m_MousePosition.y - self->m_LastMousePosition.y;
        return down || dx * dx + dy * dy > 0.0f;
    }
    return InputTouchCount(input) > 0;
}

void TouchProcessTouchPress(T* self, PointerEventDataScript* data, bool pressed, bool released)
{
    if (pressed)
        HandlePointerPress(&self->base, data, true, self->m_InputPointerEvent);
    if (released)
        HandlePointerRelease(&self->base, data, true, self->m_InputPointerEvent);
}

// Plays the left mouse button as a finger: press and release use the touch form, and move and drag
// run only while the button is held. On the release frame they are skipped, so the hover cleared
// by HandlePointerRelease isn't set up again.
void FakeTouches(T* self)
{
    MouseStateScript* state = ModuleGetMousePointerEventData(&self->base, 0);
    MouseButtonEventDataScript* left = MouseStateGetButtonState(state, kInputButtonLeft)->m_EventData;
    if (MouseButtonPressedThisFrame(left))
        left->buttonData->delta = {0.0f, 0.0f};
    TouchProcessTouchPress(self, left->buttonData, MouseButtonPressedThisFrame(left), MouseButtonReleasedThisFrame(left));
    if (InputGetMouseButton(ModuleInput(&self->base.base), 0))
    {
        ModuleProcessMove(&self->base, left->buttonData);
        ModuleProcessDrag(&self->base, left->buttonData);
    }
}

bool TouchProcessTouchEvents(T* self)
{
    return ProcessTouches(&self->base, self->m_InputPointerEvent);
}

void TouchProcess(T* self)
{
    if (UseFakeInput(self))
        FakeTouches(self);
    else
        TouchProcessTouchEvents(self);
}

void TouchDeactivateModule(T* self)
{
    ClearSelection(&self->base);
}

// Builds a text with the mode on the first line and one line for each pointer: the left mouse data
// when faked, if there is any, or all entries of the pointer map.
DravikString* TouchToString(T* self)
{
    static DravikMethod* const dataToString = dravik_class_get_method_from_name(UIClass("PointerEventData"), "ToString", 0);
    std::string text = UseFakeInput(self) ? "Input: Faked" : "Input: Touch";
    if (UseFakeInput(self))
    {
        PointerEventDataScript* left = GetLastPointerEventData(&self->base, kMouseLeftId);
        if (left != nullptr)
            text += "\n" + dravik_string_to_utf8(reinterpret_cast<DravikString*>(CallVirtual(dataToString, &left->base.base.header)));
    }
    else
    {
        void* key = nullptr;
        void* value = nullptr;
        DravikObject* map = self->base.m_PointerData;
        // The cursor starts at 0 and each call returns the one for the next step; a negative
        // cursor ends the walk, so an empty map adds nothing. The value comes back as the address
        // of the entry's slot, hence the extra dereference below.
        for (int32_t cursor = dravik_dictionary_next(map, 0, &key, &value); cursor >= 0; cursor = dravik_dictionary_next(map, cursor, &key, &value))
            text += "\n" + dravik_string_to_utf8(reinterpret_cast<DravikString*>(
                               CallVirtual(dataToString, &(*static_cast<PointerEventDataScript**>(value))->base.base.header)));
    }
    return dravik_string_new(text.c_str());
}

bool TouchGetForce(T* self) { return self->m_ForceModuleActive; }
void TouchSetForce(T* self, bool value) { self->m_ForceModuleActive = value; }

// ---- class tables ----

constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
// Has no new-slot flag, so these methods replace the base class's virtual ones, while
// kProtectedVirtual opens a new slot.
constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kProtected = kDravikMethodFamily;
constexpr uint32_t kProtectedVirtual = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
constexpr uint32_t kCtor = kDravikMethodFamily | kDravikMethodSpecialName;
// For runtime state such as timers and the last pointer, which must not be saved with the object.
constexpr uint32_t kTransient = kDravikFieldPrivate | kDravikFieldNotSerialized;
constexpr const char* kPointerData = "VorlaEngine.UI.PointerEventData";

// Fills in the attribute by writing the string reference 16 bytes into the object. That fixed
// offset must match the attribute's layout. The name is a template argument so that each instance
// is a plain function without parameters for it.
template<const char* Name>
void FormerName(DravikObject* attribute)
{
    *reinterpret_cast<DravikString**>(reinterpret_cast<char*>(attribute) + 16) = dravik_string_new(Name);
}
// These are named arrays because a string literal can't be a template argument for a pointer.
constexpr char kFormerMobileText[] = "m_AllowActivationOnMobileDevice";
constexpr char kFormerStandaloneText[] = "m_AllowActivationOnStandalone";
const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};
const DravikAttributeDefinition kStoredFormerMobile[] = {
    {"VorlaEngine.SerializeField"}, {"VorlaEngine.Serialization.FormerlySerializedAsAttribute", &FormerName<kFormerMobileText>}};
const DravikAttributeDefinition kStoredFormerStandalone[] = {
    {"VorlaEngine.SerializeField"}, {"VorlaEngine.Serialization.FormerlySerializedAsAttribute", &FormerName<kFormerStandaloneText>}};

// Each row gives name, managed type, offset, flags and attributes. The offsets come from the
// struct itself, so they follow a reordering there, but the type strings must be kept in step by
// hand.
const DravikFieldDefinition kFields[] = {
    {"m_PrevActionTime", "System.Single", offsetof(S, m_PrevActionTime), kTransient},
    {"m_LastMoveVector", "VorlaEngine.Vector2", offsetof(S, m_LastMoveVector), kTransient},
    {"m_ConsecutiveMoveCount", "System.Int32", offsetof(S, m_ConsecutiveMoveCount), kTransient},
    {"m_LastMousePosition", "VorlaEngine.Vector2", offsetof(S, m_LastMousePosition), kTransient},
    {"m_MousePosition", "VorlaEngine.Vector2", offsetof(S, m_MousePosition), kTransient},
    {"m_CurrentFocusedGameObject", "VorlaEngine.GameObject", offsetof(S, m_CurrentFocusedGameObject), kTransient},
    {"m_InputPointerEvent", kPointerData, offsetof(S, m_InputPointerEvent), kTransient},
    {"m_HorizontalAxis", "System.String", offsetof(S, m_HorizontalAxis), kDravikFieldPrivate, kStored},
    {"m_VerticalAxis", "System.String", offsetof(S, m_VerticalAxis), kDravikFieldPrivate, kStored},
    {"m_SubmitButton", "System.String", offsetof(S, m_SubmitButton), kDravikFieldPrivate, kStored},
    {"m_CancelButton", "System.String", offsetof(S, m_CancelButton), kDravikFieldPrivate, kStored},
    {"m_InputActionsPerSecond", "System.Single", offsetof(S, m_InputActionsPerSecond), kDravikFieldPrivate, kStored},
    {"m_RepeatDelay", "System.Single", offsetof(S, m_RepeatDelay), kDravikFieldPrivate, kStored},
    {"m_ForceModuleActive", "System.Boolean", offsetof(S, m_ForceModuleActive), kDravikFieldPrivate, kStoredFormerMobile},
};

// Expands to two rows, a getter and a setter, both bound to the same struct member. The setter's
// parameter type is taken from that member, while the managed type is a string the caller must
// match to it.
#define VORLA_PROPERTY(name, member, type)                                                                                              \
    {"get_" name, type, "", kAccessor, DravikInstanceThunkFor<&Get<&S::member>>},                                                          \
    {                                                                                                                                       \
        "set_" name, "System.Void", type, kAccessor, DravikInstanceThunkFor<&Set<&S::member, decltype(S::member)>>                          \
    }
// The parameter string tells overloads apart: ProcessMouseEvent without arguments leads to
// ProcessMouseEventNoId, which passes 0. The properties forceModuleActive and
// allowActivationOnMobileDevice share one field, so setting either changes both.
const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&Construct>},
    {"UpdateModule", "System.Void", "", kOverride, DravikInstanceThunkFor<&UpdateModule>},
    {"IsModuleSupported", "System.Boolean", "", kOverride, DravikInstanceThunkFor<&IsModuleSupported>},
    {"ShouldActivateModule", "System.Boolean", "", kOverride, DravikInstanceThunkFor<&ShouldActivateModule>},
    {"ActivateModule", "System.Void", "", kOverride, DravikInstanceThunkFor<&ActivateModule>},
    {"DeactivateModule", "System.Void", "", kOverride, DravikInstanceThunkFor<&DeactivateModule>},
    {"Process", "System.Void", "", kOverride, DravikInstanceThunkFor<&Process>},
    {"ProcessMouseEvent", "System.Void", "", kProtected, DravikInstanceThunkFor<&ProcessMouseEventNoId>},
    {"ProcessMouseEvent", "System.Void", "System.Int32", kProtected, DravikInstanceThunkFor<&ProcessMouseEvent>},
    {"ProcessTouchEvents", "System.Boolean", "", kDravikMethodPrivate, DravikInstanceThunkFor<&ProcessTouchEvents>},
    {"ProcessTouchPress", "System.Void", "VorlaEngine.UI.PointerEventData,System.Boolean,System.Boolean", kProtected,
     DravikInstanceThunkFor<&ProcessTouchPress>},
    {"ProcessMousePress", "System.Void", "VorlaEngine.UI.MouseButtonEventData", kProtected, DravikInstanceThunkFor<&ProcessMousePress>},
    {"SendUpdateEventToSelectedObject", "System.Boolean", "", kProtected, DravikInstanceThunkFor<&SendUpdateEventToSelectedObject>},
    {"SendMoveEventToSelectedObject", "System.Boolean", "", kProtected, DravikInstanceThunkFor<&SendMoveEventToSelectedObject>},
    {"SendSubmitEventToSelectedObject", "System.Boolean", "", kProtected, DravikInstanceThunkFor<&SendSubmitEventToSelectedObject>},
    {"GetRawMoveVector", "VorlaEngine.Vector2", "", kDravikMethodPrivate, DravikInstanceThunkFor<&GetRawMoveVector>},
    {"GetCurrentFocusedGameObject", "VorlaEngine.GameObject", "", kProtected, DravikInstanceThunkFor<&GetCurrentFocusedGameObject>},
    {"ForceAutoSelect", "System.Boolean", "", kProtectedVirtual, DravikInstanceThunkFor<&ForceAutoSelect>},
    {"get_inputMode", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&InputMode>},
    VORLA_PROPERTY("horizontalAxis", m_HorizontalAxis, "System.String"),
    VORLA_PROPERTY("verticalAxis", m_VerticalAxis, "System.String"),
    VORLA_PROPERTY("submitButton", m_SubmitButton, "System.String"),
    VORLA_PROPERTY("cancelButton", m_CancelButton, "System.String"),
    VORLA_PROPERTY("inputActionsPerSecond", m_InputActionsPerSecond, "System.Single"),
    VORLA_PROPERTY("repeatDelay", m_RepeatDelay, "System.Single"),
    VORLA_PROPERTY("forceModuleActive", m_ForceModuleActive, "System.Boolean"),
    VORLA_PROPERTY("allowActivationOnMobileDevice", m_ForceModuleActive, "System.Boolean"),
};
#undef VORLA_PROPERTY

// Only the force flag is stored, and it carries its former name as an attribute; the rest is
// runtime state.
const DravikFieldDefinition kTouchFields[] = {
    {"m_LastMousePosition", "VorlaEngine.Vector2", offsetof(T, m_LastMousePosition), kTransient},
    {"m_MousePosition", "VorlaEngine.Vector2", offsetof(T, m_MousePosition), kTransient},
    {"m_InputPointerEvent", kPointerData, offsetof(T, m_InputPointerEvent), kTransient},
    {"m_ForceModuleActive", "System.Boolean", offsetof(T, m_ForceModuleActive), kDravikFieldPrivate, kStoredFormerStandalone},
};
// As in the table above, two property names lead to one flag, here through TouchGetForce and
// TouchSetForce.
const DravikMethodDefinition kTouchMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&ConstructTouch>},
    {"UpdateModule", "System.Void", "", kOverride, DravikInstanceThunkFor<&TouchUpdateModule>},
    {"IsModuleSupported", "System.Boolean", "", kOverride, DravikInstanceThunkFor<&TouchIsModuleSupported>},
    {"ShouldActivateModule", "System.Boolean", "", kOverride, DravikInstanceThunkFor<&TouchShouldActivateModule>},
    {"Process", "System.Void", "", kOverride, DravikInstanceThunkFor<&TouchProcess>},
    {"DeactivateModule", "System.Void", "", kOverride, DravikInstanceThunkFor<&TouchDeactivateModule>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&TouchToString>},
    {"UseFakeInput", "System.Boolean", "", kDravikMethodPrivate, DravikInstanceThunkFor<&UseFakeInput>},
    {"FakeTouches", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&FakeTouches>},
    {"ProcessTouchEvents", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&TouchProcessTouchEvents>},
    {"ProcessTouchPress", "System.Void", "VorlaEngine.UI.PointerEventData,System.Boolean,System.Boolean", kProtected,
     DravikInstanceThunkFor<&TouchProcessTouchPress>},
    {"get_forceModuleActive", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&TouchGetForce>},
    {"set_forceModuleActive", "System.Void", "System.Boolean", kAccessor, DravikInstanceThunkFor<&TouchSetForce>},
    {"get_allowActivationOnStandalone", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&TouchGetForce>},
    {"set_allowActivationOnStandalone", "System.Void", "System.Boolean", kAccessor, DravikInstanceThunkFor<&TouchSetForce>},
};

// The instance size is that of the native struct, whose first member is the base module, so one
// pointer serves as both the derived and the base object.
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "StandaloneInputModule", "VorlaEngine.UI.PointerInputModule", kDravikClassPublic, sizeof(S), kFields, kMethods},
    {kUINamespace, "TouchInputModule", "VorlaEngine.UI.PointerInputModule", kDravikClassPublic, sizeof(T), kTouchFields, kTouchMethods},
};
} // namespace

float UnscaledTime()
{
    return VORLA_INTERNAL_CALL(float, "VorlaEngine.Time::get_unscaledTime()");
}

// The relative term is a millionth of the value and can't exceed the value itself, so the fixed
// term decides: only magnitudes below about 9.4e-38 count as zero. An axis reading of 0.0001 is
// therefore movement, and dead zones must be applied elsewhere.
bool ApproximatelyZero(float value)
{
    constexpr float kEpsilon = 1.17549435e-38f;
    return std::fabs(value) < std::max(0.000001f * std::fabs(value), kEpsilon * 8.0f);
}

// Starts a new press: it resets the click and drag state, updates the selection, sends pointer
// down and picks the object that later receives up, click and drag.
void HandlePointerPress(PointerInputModuleScript* module, PointerEventDataScript* data, bool touch, PointerEventDataScript*& inputPointerEvent)
{
    GameObjectScript* current = data->pointerCurrentRaycast.m_GameObject;
    data->eligibleForClick = true;
    data->delta = {0.0f, 0.0f};
    data->dragging = false;
    data->useDragThreshold = true;
    data->pressPosition = data->position;
    data->pointerPressRaycast = data->pointerCurrentRaycast;
    DeselectIfSelectionChanged(module, current, &data->base);
    // A finger has no hover before it lands, so enter events are sent here, ahead of pointer down.
    // For the mouse, ModuleProcessMove does this.
    if (touch && !Same(data->pointerEnter, current))
    {
        HandlePointerExitAndEnter(&module->base, data, current);
        data->pointerEnter = current;
    }
    GameObjectScript* pressed = ExecuteHierarchy(current, &data->base, kEventPointerDown);
    // If nothing takes pointer down, the click handler becomes the pressed object, so an object
    // that handles only clicks can still be clicked.
    if (IsNullObject(pressed))
        pressed = GetEventHandler(current, kEventPointerClick);
    const float time = UnscaledTime();
    // Presses on the same object less than 0.3 s apart add up: at 1.0 s the count is 1, at 1.2 s
    // it is 2, and at 1.6 s it is 1 again, since 0.4 s have passed. The time compared is that of
    // the last press, not of the release.
    if (Same(pressed, data->lastPress))
        data->clickCount = time - data->clickTime < 0.3f ? data->clickCount + 1 : 1;
    else
        data->clickCount = 1;
    // Stored only after the click count is settled, since the count compares with lastPress from
    // before this press.
    PointerEventDataSetPointerPress(data, pressed);
    data->rawPointerPress = current;
    data->clickTime = time;
    data->pointerDrag = GetEventHandler(current, kEventDrag);
    // The drag target is told in advance, while dragging is still false; the drag itself may never
    // begin.
    if (!IsNullObject(data->pointerDrag))
        ExecuteEvent(data->pointerDrag, &data->base, kEventInitializePotentialDrag);
    inputPointerEvent = data;
}

// Sends pointer up, then a click or a drop, then the end of the drag, and clears the press state
// between and after them. Each event needs fields that are cleared further down, so the order
// matters.
void HandlePointerRelease(PointerInputModuleScript* module, PointerEventDataScript* data, bool touch,
                          PointerEventDataScript*& inputPointerEvent)
{
    GameObjectScript* current = data->pointerCurrentRaycast.m_GameObject;
    ExecuteEvent(data->m_PointerPress, &data->base, kEventPointerUp);
    GameObjectScript* clickHandler = GetEventHandler(current, kEventPointerClick);
    // A click needs the pointer to be over the same handler as at the press and still eligible.
    // Otherwise, a running drag is dropped on the object now under the pointer.
    if (Same(data->m_PointerPress, clickHandler) && data->eligibleForClick)
        ExecuteEvent(data->m_PointerPress, &data->base, kEventPointerClick);
    else if (!IsNullObject(data->pointerDrag) && data->dragging)
        ExecuteHierarchy(current, &data->base, kEventDrop);
    data->eligibleForClick = false;
    PointerEventDataSetPointerPress(data, nullptr);
    data->rawPointerPress = nullptr;
    // Comes after the drop, so the drop target hears of it before the dragged object gets its end
    // event. The flag and target may be cleared only after this.
    if (!IsNullObject(data->pointerDrag) && data->dragging)
        ExecuteEvent(data->pointerDrag, &data->base, kEventEndDrag);
    data->dragging = false;
    data->pointerDrag = nullptr;
    // A lifted finger hovers over nothing, so its hover ends here. The mouse stays on screen, so
    // if it is now over another object, the hover is first cleared fully and then rebuilt for that
    // object.
    if (touch)
    {
        ExecuteHierarchy(data->pointerEnter, &data->base, kEventPointerExit);
        data->pointerEnter = nullptr;
    }
    else if (!Same(current, data->pointerEnter))
    {
        HandlePointerExitAndEnter(&module->base, data, nullptr);
        HandlePointerExitAndEnter(&module->base, data, current);
    }
    inputPointerEvent = data;
}

// Runs each touch through press, release, move and drag. The result rests on the total count, so
// skipped touches also make it true and keep Process from reading the mouse.
bool ProcessTouches(PointerInputModuleScript* module, PointerEventDataScript*& inputPointerEvent)
{
    BaseInputScript* input = ModuleInput(&module->base);
    const int32_t count = InputTouchCount(input);
    for (int32_t i = 0; i < count; ++i)
    {
        const TouchScript touch = InputGetTouch(input, i);
        if (touch.m_Type == kTouchIndirect)
            continue;
        bool pressed = false;
        bool released = false;
        PointerEventDataScript* data = GetTouchPointerEventData(module, touch, pressed, released);
        if (pressed)
            HandlePointerPress(module, data, true, inputPointerEvent);
        if (released)
            HandlePointerRelease(module, data, true, inputPointerEvent);
        // A finished touch gets no move or drag; its data is removed after the release events,
        // which still need it.
        if (!released)
        {
            ModuleProcessMove(module, data);
            ModuleProcessDrag(module, data);
        }
        else
        {
            RemovePointerData(module, data);
        }
    }
    return count > 0;
}

// The span points at a constant static array, so it stays valid for the whole run and the caller
// owns nothing.
std::span<const DravikClassDefinition> GetInputModuleScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
