/*
 * Keeps one event data object per pointer id and refreshes it from touches or the mouse, then
 * drives hover, drag and selection from it. Each refresh finds or creates the entry, works out the
 * movement since the last position, and raycasts to find what lies under the pointer; the move and
 * drag steps then read that result. The mouse uses three entries, where the left one is computed
 * and the other two copy its position and hit. The Module functions dispatch virtually, while the
 * Body functions hold the default behaviour bound in the managed method table.
 */
#include "Scripts/UI/Events/PointerInputModule.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/Utilities/Word.h"
#include "Scripts/UI/Events/EventLists.h"
#include "Scripts/UI/Events/EventSystem.h"
#include "Scripts/UI/Events/ExecuteEvents.h"
#include "Scripts/UI/Events/CachedMethod.h"
#include "Scripts/UI/UIScriptClasses.h"

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

// Just the phases that begin or finish a press are named; a touch in another phase counts as
// neither pressed nor released, unless its pointer is new.
constexpr int32_t kPhaseBegan = 0;
constexpr int32_t kPhaseEnded = 3;
constexpr int32_t kPhaseCanceled = 4;

DravikClass* ModuleClass()
{
    static DravikClass* const klass = UIClass("PointerInputModule");
    return klass;
}

// The parameter count is part of the lookup because GetMousePointerEventData exists with none and
// with one.
template<MethodName Name, int Parameters>
DravikObject* Invoke(PointerInputModuleScript* module, void** arguments)
{
    return CallVirtual(CachedMethod<&ModuleClass, Name, Parameters>(), reinterpret_cast<DravikObject*>(module), arguments);
}

BaseInputScript* Input(PointerInputModuleScript* self)
{
    return ModuleInput(&self->base);
}

// Borrows the base module's result list for one cast. The first hit has to be taken before the
// list is cleared, and clearing it keeps old results from lingering between casts.
void CastInto(PointerInputModuleScript* self, PointerEventDataScript* data)
{
    DravikObject* cache = self->base.m_RaycastResultCache;
    EventSystemRaycastAll(self->base.m_EventSystem, data, cache);
    data->pointerCurrentRaycast = FindFirstRaycast(cache);
    dravik_list_clear(cache);
}

// ---- MouseButtonEventData, ButtonState, MouseState ----

void ConstructMouseButton(MouseButtonEventDataScript*) {}

void ConstructButtonState(ButtonStateScript* self)
{
    self->m_Button = kInputButtonLeft;
}

int32_t GetButton(ButtonStateScript* self) { return self->m_Button; }
void SetButton(ButtonStateScript* self, int32_t value) { self->m_Button = value; }
MouseButtonEventDataScript* GetEventData(ButtonStateScript* self) { return self->m_EventData; }
void SetEventData(ButtonStateScript* self, MouseButtonEventDataScript* value) { self->m_EventData = value; }

void ConstructMouseState(MouseStateScript* self)
{
    self->m_TrackedButtons = dravik_list_new(UIClass("ButtonState"), 0);
}

// Reads the event data of each tracked button without a null check, so a state in the list must
// have it; MouseStateGetButtonState creates the two together.
bool AnyPresses(MouseStateScript* self)
{
    for (int32_t i = 0; i < dravik_list_count(self->m_TrackedButtons); ++i)
        if (MouseButtonPressedThisFrame(reinterpret_cast<ButtonStateScript*>(ReferenceAt(self->m_TrackedButtons, i))->m_EventData))
            return true;
    return false;
}

bool AnyReleases(MouseStateScript* self)
{
    for (int32_t i = 0; i < dravik_list_count(self->m_TrackedButtons); ++i)
        if (MouseButtonReleasedThisFrame(reinterpret_cast<ButtonStateScript*>(ReferenceAt(self->m_TrackedButtons, i))->m_EventData))
            return true;
    return false;
}

// Writes into the button's existing objects instead of replacing them, so a caller that keeps the
// mouse state from an earlier update sees the new values in it.
void SetButtonState(MouseStateScript* self, int32_t button, int32_t stateForMouseButton, PointerEventDataScript* data)
{
    ButtonStateScript* state = MouseStateGetButtonState(self, button);
    state->m_EventData->buttonState = stateForMouseButton;
    state->m_EventData->buttonData = data;
}

// ---- PointerInputModule ----

MouseStateScript* GetMouseBody(PointerInputModuleScript* self, int32_t)
{
    // The id argument is ignored here, so the default behaviour handles a single mouse. An
    // override can make use of it.
    PointerEventDataScript* left = nullptr;
    const bool created = GetPointerData(self, kMouseLeftId, left, true);
    EventDataReset(&left->base.base);
    BaseInputScript* input = Input(self);
    // A new entry starts at the current mouse position, so its first delta is zero. Without this,
    // a mouse first seen at (400, 300) would not start with a zero delta.
    if (created)
        left->position = InputMousePosition(input);
    const Vector2Script position = InputMousePosition(input);
    if (CursorLocked())
    {
        // A locked cursor points at nothing on screen, so it gets a position outside a view that
        // starts at 0 and no movement.
        left->position = {-1.0f, -1.0f};
        left->delta = {0.0f, 0.0f};
    }
    else
    {
        // The delta must be taken before the position is overwritten: from (100, 50) to (112, 45)
        // it is (12, -5).
        left->delta = {position.x - left->position.x, position.y - left->position.y};
        left->position = position;
    }
    left->scrollDelta = InputMouseScrollDelta(input);
    left->button = kInputButtonLeft;
    // One cast serves all three buttons, since they share a position; the right and middle entries
    // receive the hit through CopyFromTo.
    CastInto(self, left);

    PointerEventDataScript* right = nullptr;
    GetPointerData(self, kMouseRightId, right, true);
    CopyFromTo(left, right);
    right->button = kInputButtonRight;
    PointerEventDataScript* middle = nullptr;
    GetPointerData(self, kMouseMiddleId, middle, true);
    CopyFromTo(left, middle);
    middle->button = kInputButtonMiddle;

    // The numbers 0, 1 and 2 are what the input is asked for, whereas the pointer table is keyed
    // by the negative mouse ids. Mixing them up would read the wrong button or entry.
    SetButtonState(self->m_MouseState, kInputButtonLeft, StateForMouseButton(self, 0), left);
    SetButtonState(self->m_MouseState, kInputButtonRight, StateForMouseButton(self, 1), right);
    SetButtonState(self->m_MouseState, kInputButtonMiddle, StateForMouseButton(self, 2), middle);
    return self->m_MouseState;
}

MouseStateScript* GetMouseNoId(PointerInputModuleScript* self)
{
    // Goes through the virtual call, so a class that overrides just the version with an id is
    // reached from here too.
    return ModuleGetMousePointerEventData(self, 0);
}

void ProcessMoveBody(PointerInputModuleScript* self, PointerEventDataScript* data)
{
    // With the cursor locked the target is null, so the pointer is treated as being over no
    // object, whatever the last cast found.
    GameObjectScript* target = CursorLocked() ? nullptr : data->pointerCurrentRaycast.m_GameObject;
    HandlePointerExitAndEnter(&self->base, data, target);
}

// Runs the drag in order: start it once the threshold is passed, withdraw a press held by another
// object, then send the drag event. The event that starts a drag is therefore followed by a first
// drag event in the same call.
void ProcessDragBody(PointerInputModuleScript* self, PointerEventDataScript* data)
{
    if (!PointerEventDataIsPointerMoving(data) || CursorLocked() || IsNullObject(data->pointerDrag))
        return;
    if (!data->dragging)
    {
        if (!ShouldStartDrag(data->pressPosition, data->position, static_cast<float>(self->base.m_EventSystem->m_DragThreshold),
                             data->useDragThreshold))
            return;
        ExecuteEvent(data->pointerDrag, &data->base, kEventBeginDrag);
        data->dragging = true;
    }
    // A press and a drag can belong to different objects, such as a button inside a scrolling
    // list. Once the list is dragged, the button gets its pointer-up and loses the click. The
    // event must be sent before the press is cleared, because the pressed object is its target.
    if (!CompareBaseObjects(reinterpret_cast<ObjectScript*>(data->m_PointerPress), reinterpret_cast<ObjectScript*>(data->pointerDrag)))
    {
        ExecuteEvent(data->m_PointerPress, &data->base, kEventPointerUp);
        data->eligibleForClick = false;
        PointerEventDataSetPointerPress(data, nullptr);
        data->rawPointerPress = nullptr;
    }
    ExecuteEvent(data->pointerDrag, &data->base, kEventDrag);
}

bool IsPointerOverBody(PointerInputModuleScript* self, int32_t pointerId)
{
    // Only looks the pointer up, so asking about an unknown id adds no entry and answers false.
    PointerEventDataScript* last = GetLastPointerEventData(self, pointerId);
    return last != nullptr && !IsNullObject(last->pointerEnter);
}

DravikString* ToString(PointerInputModuleScript* self)
{
    core::string text = Format("<b>Pointer Input Module of type: </b>%s\n",
                               dravik_class_get_full_name(dravik_object_get_class(&self->base.base.base.base.base.base.header)).c_str());
    void* key = nullptr;
    void* value = nullptr;
    // The cursor starts at 0 and a negative value ends the walk. Key and value come back as
    // addresses inside the table, hence the extra dereference below.
    for (int32_t cursor = dravik_dictionary_next(self->m_PointerData, 0, &key, &value); cursor >= 0;
         cursor = dravik_dictionary_next(self->m_PointerData, cursor, &key, &value))
    {
        auto* data = *static_cast<PointerEventDataScript**>(value);
        if (data == nullptr)
            continue;
        static DravikMethod* const toString = dravik_class_get_method_from_name(UIClass("PointerEventData"), "ToString", 0);
        text += Format("<B>Pointer:</b> %d\n", *static_cast<int32_t*>(key));
        // Dispatches on the entry's own class, so a derived event data type prints its own text.
        text += dravik_string_to_utf8(reinterpret_cast<DravikString*>(CallVirtual(toString, &data->base.base.header))).c_str();
        text += "\n";
    }
    return dravik_string_new(text.c_str());
}

bool GetPointerDataManaged(PointerInputModuleScript* self, int32_t id, PointerEventDataScript*& data, bool create)
{
    return GetPointerData(self, id, data, create);
}

// Takes the touch by value to match the managed signature, while the native function takes a const
// reference.
PointerEventDataScript* GetTouchManaged(PointerInputModuleScript* self, TouchScript input, bool& pressed, bool& released)
{
    return GetTouchPointerEventData(self, input, pressed, released);
}

bool ShouldStartDragManaged(Vector2Script pressPos, Vector2Script currentPos, float threshold, bool useDragThreshold)
{
    return ShouldStartDrag(pressPos, currentPos, threshold, useDragThreshold);
}

void DeselectManaged(PointerInputModuleScript* self, GameObjectScript* currentOverGo, BaseEventDataScript* pointerEvent)
{
    DeselectIfSelectionChanged(self, currentOverGo, pointerEvent);
}

constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kPublic = kDravikMethodPublic;
constexpr uint32_t kProtected = kDravikMethodFamily;
// A new slot introduces the virtual method at this class; kOverride lacks that flag because its
// methods replace ones inherited from a base.
constexpr uint32_t kProtectedVirtual = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kCtor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr const char* kPointerData = "VorlaEngine.UI.PointerEventData";

const DravikFieldDefinition kMouseButtonFields[] = {
    {"buttonState", "VorlaEngine.UI.FramePressState", offsetof(MouseButtonEventDataScript, buttonState)},
    {"buttonData", kPointerData, offsetof(MouseButtonEventDataScript, buttonData)},
};
const DravikMethodDefinition kMouseButtonMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&ConstructMouseButton>},
    {"PressedThisFrame", "System.Boolean", "", kPublic, DravikInstanceThunkFor<&MouseButtonPressedThisFrame>},
    {"ReleasedThisFrame", "System.Boolean", "", kPublic, DravikInstanceThunkFor<&MouseButtonReleasedThisFrame>},
};

const DravikFieldDefinition kButtonStateFields[] = {
    {"m_Button", "VorlaEngine.UI.InputButton", offsetof(ButtonStateScript, m_Button), kDravikFieldPrivate},
    {"m_EventData", "VorlaEngine.UI.MouseButtonEventData", offsetof(ButtonStateScript, m_EventData), kDravikFieldPrivate},
};
const DravikMethodDefinition kButtonStateMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&ConstructButtonState>},
    {"get_button", "VorlaEngine.UI.InputButton", "", kAccessor, DravikInstanceThunkFor<&GetButton>},
    {"set_button", "System.Void", "VorlaEngine.UI.InputButton", kAccessor, DravikInstanceThunkFor<&SetButton>},
    {"get_eventData", "VorlaEngine.UI.MouseButtonEventData", "", kAccessor, DravikInstanceThunkFor<&GetEventData>},
    {"set_eventData", "System.Void", "VorlaEngine.UI.MouseButtonEventData", kAccessor, DravikInstanceThunkFor<&SetEventData>},
};

const DravikFieldDefinition kMouseStateFields[] = {
    {"m_TrackedButtons", "System.Collections.Generic.List`1<VorlaEngine.UI.ButtonState>", offsetof(MouseStateScript, m_TrackedButtons),
     kDravikFieldPrivate},
};
const DravikMethodDefinition kMouseStateMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&ConstructMouseState>},
    {"AnyPressesThisFrame", "System.Boolean", "", kPublic, DravikInstanceThunkFor<&AnyPresses>},
    {"AnyReleasesThisFrame", "System.Boolean", "", kPublic, DravikInstanceThunkFor<&AnyReleases>},
    {"GetButtonState", "VorlaEngine.UI.ButtonState", "VorlaEngine.UI.InputButton", kPublic, DravikInstanceThunkFor<&MouseStateGetButtonState>},
    {"SetButtonState", "System.Void", "VorlaEngine.UI.InputButton,VorlaEngine.UI.FramePressState,VorlaEngine.UI.PointerEventData", kPublic,
     DravikInstanceThunkFor<&SetButtonState>},
};

// The mouse ids are exposed from the same constants the native code uses as table keys, so managed
// subclasses see matching values.
const DravikFieldDefinition kModuleFields[] = {
    {"m_PointerData", "System.Collections.Generic.Dictionary`2<System.Int32,VorlaEngine.UI.PointerEventData>",
     offsetof(PointerInputModuleScript, m_PointerData), kDravikFieldFamily | kDravikFieldNotSerialized},
    {"m_MouseState", "VorlaEngine.UI.MouseState", offsetof(PointerInputModuleScript, m_MouseState),
     kDravikFieldPrivate | kDravikFieldInitOnly | kDravikFieldNotSerialized},
    VORLA_ENUM_MEMBER("System.Int32", "kMouseLeftId", kMouseLeftId),
    VORLA_ENUM_MEMBER("System.Int32", "kMouseRightId", kMouseRightId),
    VORLA_ENUM_MEMBER("System.Int32", "kMouseMiddleId", kMouseMiddleId),
    VORLA_ENUM_MEMBER("System.Int32", "kFakeTouchesId", -4),
};
// Overloads are told apart by their parameter strings, as with the two GetMousePointerEventData
// entries. The virtual entries must name the Body functions or GetMouseNoId: binding a Module
// dispatcher here would make it invoke itself.
const DravikMethodDefinition kModuleMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&ConstructPointerInputModule>},
    {"GetMousePointerEventData", "VorlaEngine.UI.MouseState", "", kProtectedVirtual, DravikInstanceThunkFor<&GetMouseNoId>},
    {"GetMousePointerEventData", "VorlaEngine.UI.MouseState", "System.Int32", kProtectedVirtual, DravikInstanceThunkFor<&GetMouseBody>},
    {"ProcessMove", "System.Void", kPointerData, kProtectedVirtual, DravikInstanceThunkFor<&ProcessMoveBody>},
    {"ProcessDrag", "System.Void", kPointerData, kProtectedVirtual, DravikInstanceThunkFor<&ProcessDragBody>},
    {"IsPointerOverGameObject", "System.Boolean", "System.Int32", kOverride, DravikInstanceThunkFor<&IsPointerOverBody>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&ToString>},
    {"GetPointerData", "System.Boolean", "System.Int32,VorlaEngine.UI.PointerEventData&,System.Boolean", kProtected,
     DravikInstanceThunkFor<&GetPointerDataManaged>},
    {"RemovePointerData", "System.Void", kPointerData, kProtected, DravikInstanceThunkFor<&RemovePointerData>},
    {"GetLastPointerEventData", kPointerData, "System.Int32", kProtected, DravikInstanceThunkFor<&GetLastPointerEventData>},
    {"GetTouchPointerEventData", kPointerData, "VorlaEngine.Touch,System.Boolean&,System.Boolean&", kProtected,
     DravikInstanceThunkFor<&GetTouchManaged>},
    {"CopyFromTo", "System.Void", "VorlaEngine.UI.PointerEventData,VorlaEngine.UI.PointerEventData", kProtected | kDravikMethodStatic,
     DravikThunkFor<&CopyFromTo>},
    {"StateForMouseButton", "VorlaEngine.UI.FramePressState", "System.Int32", kProtected, DravikInstanceThunkFor<&StateForMouseButton>},
    {"ShouldStartDrag", "System.Boolean", "VorlaEngine.Vector2,VorlaEngine.Vector2,System.Single,System.Boolean",
     kDravikMethodPrivate | kDravikMethodStatic, DravikThunkFor<&ShouldStartDragManaged>},
    {"ClearSelection", "System.Void", "", kProtected, DravikInstanceThunkFor<&ClearSelection>},
    {"DeselectIfSelectionChanged", "System.Void", "VorlaEngine.GameObject,VorlaEngine.UI.BaseEventData", kProtected,
     DravikInstanceThunkFor<&DeselectManaged>},
};

// The names here are the ones that UIClass is asked for elsewhere in this code, so renaming a
// class means changing both places.
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "MouseButtonEventData", nullptr, kDravikClassPublic, sizeof(MouseButtonEventDataScript), kMouseButtonFields,
     kMouseButtonMethods},
    {kUINamespace, "ButtonState", nullptr, kDravikClassPublic, sizeof(ButtonStateScript), kButtonStateFields, kButtonStateMethods},
    {kUINamespace, "MouseState", nullptr, kDravikClassPublic, sizeof(MouseStateScript), kMouseStateFields, kMouseStateMethods},
    {kUINamespace, "PointerInputModule", "VorlaEngine.UI.BaseInputModule", kDravikClassPublic | kDravikClassAbstract,
     sizeof(PointerInputModuleScript), kModuleFields, kModuleMethods},
};
} // namespace

bool MouseButtonPressedThisFrame(MouseButtonEventDataScript* data)
{
    // A button that went down and up within one frame counts as pressed here and as released
    // below, so neither event is lost.
    return data->buttonState == kFramePressed || data->buttonState == kFramePressedAndReleased;
}

bool MouseButtonReleasedThisFrame(MouseButtonEventDataScript* data)
{
    return data->buttonState == kFrameReleased || data->buttonState == kFramePressedAndReleased;
}

// Returns the state for a button, creating it on first request, so the result is not null for a
// button seen for the first time. The list holds one state per distinct button and is short enough
// for a linear search.
ButtonStateScript* MouseStateGetButtonState(MouseStateScript* state, int32_t button)
{
    for (int32_t i = 0; i < dravik_list_count(state->m_TrackedButtons); ++i)
    {
        auto* tracked = reinterpret_cast<ButtonStateScript*>(ReferenceAt(state->m_TrackedButtons, i));
        if (tracked->m_Button == button)
            return tracked;
    }
    auto* added = reinterpret_cast<ButtonStateScript*>(dravik_object_new(UIClass("ButtonState")));
    // Both objects are filled in by hand, and the event data is attached before the state joins
    // the list, because the press and release scans dereference it.
    added->m_Button = button;
    added->m_EventData = reinterpret_cast<MouseButtonEventDataScript*>(dravik_object_new(UIClass("MouseButtonEventData")));
    dravik_list_add(state->m_TrackedButtons, added);
    return added;
}

void ConstructPointerInputModule(PointerInputModuleScript* self)
{
    // The base part is set up first. The mouse state's constructor is then called explicitly,
    // since its button list has to exist before the first lookup.
    ConstructBaseInputModule(&self->base);
    self->m_PointerData = dravik_dictionary_new(dravik_class_from_name(dravik_get_corlib(), "System", "Int32"), UIClass("PointerEventData"));
    self->m_MouseState = reinterpret_cast<MouseStateScript*>(dravik_object_new(UIClass("MouseState")));
    ConstructMouseState(self->m_MouseState);
}

// The result tells whether an entry was made, not whether one was found. With create set, the
// first call for id -1 returns true and the next returns false with the same data; without create,
// an unknown id returns false and null data.
bool GetPointerData(PointerInputModuleScript* self, int32_t id, PointerEventDataScript*& data, bool create)
{
    data = nullptr;
    if (dravik_dictionary_try_get(self->m_PointerData, &id, &data) || !create)
        return false;
    data = NewPointerEventData(self->base.m_EventSystem);
    data->pointerId = id;
    // The key is passed by address because it is a plain int, while the value is passed as the
    // object reference itself.
    dravik_dictionary_set(self->m_PointerData, &id, data);
    return true;
}

// Removes by the id stored in the data, not by object identity. The next request for that id with
// create set makes a fresh entry and reports it as new.
void RemovePointerData(PointerInputModuleScript* self, PointerEventDataScript* data)
{
    int32_t id = data->pointerId;
    dravik_dictionary_remove(self->m_PointerData, &id);
}

PointerEventDataScript* GetLastPointerEventData(PointerInputModuleScript* self, int32_t id)
{
    PointerEventDataScript* data = nullptr;
    GetPointerData(self, id, data, false);
    return data;
}

// Refreshes a touch's entry, keyed by its finger id, and reports press and release. Both flags can
// be true at once, for a touch first seen in its ended phase.
PointerEventDataScript* GetTouchPointerEventData(PointerInputModuleScript* self, const TouchScript& touch, bool& pressed, bool& released)
{
    PointerEventDataScript* data = nullptr;
    const bool created = GetPointerData(self, touch.m_FingerId, data, true);
    EventDataReset(&data->base.base);
    // A touch that appears without its began phase still counts as a press, because its entry is
    // new.
    pressed = created || touch.m_Phase == kPhaseBegan;
    released = touch.m_Phase == kPhaseCanceled || touch.m_Phase == kPhaseEnded;
    if (created)
        data->position = touch.m_Position;
    // A press has no earlier position to measure from, so its delta is zero. Otherwise a move from
    // (200, 100) to (206, 98) gives (6, -2), which needs the old position and so comes before the
    // assignment below.
    data->delta = pressed ? Vector2Script{0.0f, 0.0f}
                          : Vector2Script{touch.m_Position.x - data->position.x, touch.m_Position.y - data->position.y};
    data->position = touch.m_Position;
    data->button = kInputButtonLeft;
    // A cancelled touch skips the cast and gets an empty result, so no object counts as being
    // under it when it is released.
    if (touch.m_Phase == kPhaseCanceled)
        data->pointerCurrentRaycast = RaycastResultScript{};
    else
        CastInto(self, data);
    return data;
}

// Copies what the mouse buttons share and leaves out the pointer id, button, press and drag
// fields, so each button keeps its own press and drag in progress.
void CopyFromTo(PointerEventDataScript* from, PointerEventDataScript* to)
{
    to->position = from->position;
    to->delta = from->delta;
    to->scrollDelta = from->scrollDelta;
    to->pointerCurrentRaycast = from->pointerCurrentRaycast;
    to->pointerEnter = from->pointerEnter;
}

int32_t StateForMouseButton(PointerInputModuleScript* self, int32_t buttonId)
{
    BaseInputScript* input = Input(self);
    const bool pressed = InputGetMouseButtonDown(input, buttonId);
    const bool released = InputGetMouseButtonUp(input, buttonId);
    // The combined case has to be tested first, or a click completed within one frame would be
    // reported as a press alone.
    if (pressed && released)
        return kFramePressedAndReleased;
    if (pressed)
        return kFramePressed;
    if (released)
        return kFrameReleased;
    return kFrameNotChanged;
}

bool ShouldStartDrag(Vector2Script pressPosition, Vector2Script currentPosition, float threshold, bool useDragThreshold)
{
    if (!useDragThreshold)
        return true;
    const float dx = pressPosition.x - currentPosition.x;
    const float dy = pressPosition.y - currentPosition.y;
    // Compares squares to avoid a square root, and reaching the threshold exactly is enough: with
    // threshold 10, an offset of (6, 8) gives 100 and starts the drag, while (7, 7) gives 98 and
    // doesn't.
    return dx * dx + dy * dy >= threshold * threshold;
}

// Takes every pointer off the object it is over, empties the table, and then drops the selection.
// The exits come first because they need the entries, and clearing after the walk keeps the table
// from changing under the cursor.
void ClearSelection(PointerInputModuleScript* self)
{
    BaseEventDataScript* baseEventData = ModuleGetBaseEventData(&self->base);
    void* key = nullptr;
    void* value = nullptr;
    for (int32_t cursor = dravik_dictionary_next(self->m_PointerData, 0, &key, &value); cursor >= 0;
         cursor = dravik_dictionary_next(self->m_PointerData, cursor, &key, &value))
        HandlePointerExitAndEnter(&self->base, *static_cast<PointerEventDataScript**>(value), nullptr);
    static DravikMethod* const clear = dravik_class_get_method_from_name(dravik_object_get_class(self->m_PointerData), "Clear", 0);
    dravik_runtime_invoke(clear, self->m_PointerData, nullptr, nullptr);
    EventSystemSetSelectedGameObject(self->base.m_EventSystem, nullptr, baseEventData);
}

void DeselectIfSelectionChanged(PointerInputModuleScript* self, GameObjectScript* currentOverGo, BaseEventDataScript* pointerEvent)
{
    GameObjectScript* selectHandler = GetEventHandler(currentOverGo, kEventSelect);
    // Pressing the object that is already selected, or something whose select handler is that
    // object, keeps the selection. If nothing under the pointer handles selection, the handler is
    // null and an existing selection is dropped.
    if (!CompareBaseObjects(reinterpret_cast<ObjectScript*>(selectHandler),
                            reinterpret_cast<ObjectScript*>(EventSystemCurrentSelectedGameObject(self->base.m_EventSystem))))
        EventSystemSetSelectedGameObject(self->base.m_EventSystem, nullptr, pointerEvent);
}

bool CursorLocked()
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Cursor::get_lockState()") == 1;
}

MouseStateScript* ModuleGetMousePointerEventData(PointerInputModuleScript* module, int32_t id)
{
    // An int argument is passed as the address of its value, unlike the object arguments in the
    // two functions below, which are passed as the reference itself.
    void* arguments[] = {&id};
    return reinterpret_cast<MouseStateScript*>(Invoke<"GetMousePointerEventData", 1>(module, arguments));
}

void ModuleProcessMove(PointerInputModuleScript* module, PointerEventDataScript* pointerEvent)
{
    void* arguments[] = {pointerEvent};
    Invoke<"ProcessMove", 1>(module, arguments);
}

void ModuleProcessDrag(PointerInputModuleScript* module, PointerEventDataScript* pointerEvent)
{
    void* arguments[] = {pointerEvent};
    Invoke<"ProcessDrag", 1>(module, arguments);
}

std::span<const DravikClassDefinition> GetPointerInputModuleScriptClasses()
{
    // The span refers to a table with static storage, so it stays valid after the call returns.
    return kClasses;
}
} // namespace UIScripts
