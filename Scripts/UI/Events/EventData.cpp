/*
 * Implements the event objects handed to UI handlers and the raycast record they carry, and
 * describes them to the managed runtime. Axis and pointer events build on the base event, which
 * holds the event system and forwards selection and input module queries to it. Managed code
 * reaches the same native functions through the thunks in the tables, so both sides share one set
 * of fields and rules. Those tables take their offsets and sizes from the native structs, while
 * the type names beside them are plain strings that must be kept in step by hand. A pointer event
 * holds two raycast records, current and press, and finds its cameras through the raycaster stored
 * in each.
 */
#include "Scripts/UI/Events/EventData.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/Utilities/Word.h"
#include "Scripts/Engine/RenderingScripts.h"
#include "Scripts/UI/Events/BaseRaycaster.h"
#include "Scripts/UI/Events/EventSystem.h"
#include "Scripts/UI/UIScriptClasses.h"

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

constexpr const char* kGameObject = "VorlaEngine.GameObject";
constexpr const char* kVector2 = "VorlaEngine.Vector2";
constexpr const char* kVector3 = "VorlaEngine.Vector3";
constexpr const char* kResult = "VorlaEngine.UI.RaycastResult";

// Accepts any script object, so it serves raycasters as well as game objects. The null test has to
// come before the name is read.
core::string NameOf(const void* object)
{
    if (IsNullObject(object))
        return "null";
    return dravik_string_to_utf8(GetName(static_cast<ObjectScript*>(const_cast<void*>(object)))).c_str();
}

// One decimal is kept, so a delta of (0.04, 0) prints as (0.0, 0.0) although
// PointerEventDataIsPointerMoving returns true for it.
core::string VectorText(Vector2Script v)
{
    return Format("(%.1f, %.1f)", v.x, v.y);
}

core::string VectorText(Vector3Script v)
{
    return Format("(%.1f, %.1f, %.1f)", v.x, v.y, v.z);
}

// ---- AbstractEventData, BaseEventData, AxisEventData ----

void ConstructAbstract(AbstractEventDataScript*) {}

// Also the first step of the axis and pointer constructors. It sets only the event system and does
// not write m_Used.
void ConstructBase(BaseEventDataScript* self, EventSystemScript* eventSystem)
{
    self->m_EventSystem = eventSystem;
}


// Nothing is cached in the event: the event system is asked on each call, so a kept event follows
// a change of module.
BaseInputModuleScript* CurrentInputModule(BaseEventDataScript* self)
{
    return EventSystemCurrentInputModule(self->m_EventSystem);
}

// Starts with a zero vector and the matching direction, None, so an event that nobody has filled
// in asks for no move.
void ConstructAxis(AxisEventDataScript* self, EventSystemScript* eventSystem)
{
    ConstructBase(&self->base, eventSystem);
    self->moveVector = {0.0f, 0.0f};
    self->moveDir = kMoveNone;
}

Vector2Script GetMoveVector(AxisEventDataScript* self) { return self->moveVector; }
// Storing a vector does not recompute moveDir. Whoever fills the event must set both, or handlers
// see a direction that belongs to an older vector.
void SetMoveVector(AxisEventDataScript* self, Vector2Script value) { self->moveVector = value; }
int32_t GetMoveDir(AxisEventDataScript* self) { return self->moveDir; }
void SetMoveDir(AxisEventDataScript* self, int32_t value) { self->moveDir = value; }

// ---- PointerEventData ----

void ConstructPointer(PointerEventDataScript* self, EventSystemScript* eventSystem)
{
    ConstructBase(&self->base, eventSystem);
    // Each event gets its own list, made here so that code using hovered finds an empty list and
    // not null.
    self->hovered = dravik_list_new(ScriptClassOf<GameObjectScript>(), 0);
    self->eligibleForClick = false;
    // The id, the button and the drag threshold flag are starting values that hold until a setter
    // replaces them.
    self->pointerId = -1;
    self->useDragThreshold = true;
    self->dragging = false;
    self->button = kInputButtonLeft;
}

// The member pointer is a template argument, so each property gets a separate function whose
// address can go in the method table.
template<auto Member>
auto Get(PointerEventDataScript* self)
{
    return self->*Member;
}

// The property macro names V explicitly as the member's own type, which fixes the function's
// signature when its address is taken. This is a plain store; a property whose setter does more,
// such as pointerPress, needs its own function.
template<auto Member, class V>
void Set(PointerEventDataScript* self, V value)
{
    self->*Member = value;
}

GameObjectScript* GetPointerPress(PointerEventDataScript* self)
{
    return self->m_PointerPress;
}

// Builds the text as rich-text lines, with each raycast under its heading. A raycast that is not
// valid adds no text, so its heading is followed by an empty line or by the end of the string.
DravikString* PointerToString(PointerEventDataScript* self)
{
    core::string text;
    text += "<b>Position</b>: " + VectorText(self->position) + "\n";
    text += "<b>delta</b>: " + VectorText(self->delta) + "\n";
    text += Format("<b>eligibleForClick</b>: %s\n", self->eligibleForClick ? "True" : "False");
    text += "<b>pointerEnter</b>: " + NameOf(self->pointerEnter) + "\n";
    text += "<b>pointerPress</b>: " + NameOf(self->m_PointerPress) + "\n";
    text += "<b>lastPointerPress</b>: " + NameOf(self->lastPress) + "\n";
    text += "<b>pointerDrag</b>: " + NameOf(self->pointerDrag) + "\n";
    text += Format("<b>Use Drag Threshold</b>: %s\n", self->useDragThreshold ? "True" : "False");
    text += "<b>Current Raycast:</b>\n";
    text += dravik_string_to_utf8(RaycastResultToString(self->pointerCurrentRaycast)).c_str();
    // The raycast text ends without a line break, so the next heading brings its own.
    text += "\n<b>Press Raycast:</b>\n";
    text += dravik_string_to_utf8(RaycastResultToString(self->pointerPressRaycast)).c_str();
    return dravik_string_new(text.c_str());
}

// ---- RaycastResult ----

GameObjectScript* ResultGameObject(RaycastResultScript* self) { return self->m_GameObject; }
void ResultSetGameObject(RaycastResultScript* self, GameObjectScript* value) { self->m_GameObject = value; }
bool ResultIsValid(RaycastResultScript* self) { return RaycastResultIsValid(*self); }
// RaycastResult is a value type, so self points at the record itself. Clear and the gameObject
// setter change it in place.
void ResultClear(RaycastResultScript* self) { RaycastResultClear(*self); }
DravikString* ResultToString(RaycastResultScript* self) { return RaycastResultToString(*self); }

constexpr uint32_t kCtor = kDravikMethodPublic | kDravikMethodSpecialName;
// NewSlot opens a new virtual slot, as Reset, Use and get_used need. kOverride leaves it out, so
// ToString replaces the inherited one.
constexpr uint32_t kVirtual = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
constexpr uint32_t kVirtualAccessor = kVirtual | kDravikMethodSpecialName;
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kBacking = kDravikFieldPrivate;

const DravikFieldDefinition kAbstractFields[] = {
    {"m_Used", "System.Boolean", offsetof(AbstractEventDataScript, m_Used), kDravikFieldFamily},
};
const DravikMethodDefinition kAbstractMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&ConstructAbstract>},
    {"Reset", "System.Void", "", kVirtual, DravikInstanceThunkFor<&EventDataReset>},
    {"Use", "System.Void", "", kVirtual, DravikInstanceThunkFor<&EventDataUse>},
    {"get_used", "System.Boolean", "", kVirtualAccessor, DravikInstanceThunkFor<&EventDataUsed>},
};

// InitOnly marks the field as readonly for managed code: an event stays with the event system
// given to its constructor.
const DravikFieldDefinition kBaseFields[] = {
    {"m_EventSystem", "VorlaEngine.UI.EventSystem", offsetof(BaseEventDataScript, m_EventSystem), kDravikFieldPrivate | kDravikFieldInitOnly},
};
const DravikMethodDefinition kBaseMethods[] = {
    {".ctor", "System.Void", "VorlaEngine.UI.EventSystem", kCtor, DravikInstanceThunkFor<&ConstructBase>},
    {"get_currentInputModule", "VorlaEngine.UI.BaseInputModule", "", kAccessor, DravikInstanceThunkFor<&CurrentInputModule>},
    {"get_selectedObject", kGameObject, "", kAccessor, DravikInstanceThunkFor<&BaseEventDataSelectedObject>},
    {"set_selectedObject", "System.Void", kGameObject, kAccessor, DravikInstanceThunkFor<&BaseEventDataSetSelectedObject>},
};

const DravikFieldDefinition kAxisFields[] = {
    {"<moveVector>k__BackingField", kVector2, offsetof(AxisEventDataScript, moveVector), kBacking},
    {"<moveDir>k__BackingField", "VorlaEngine.UI.MoveDirection", offsetof(AxisEventDataScript, moveDir), kBacking},
};
const DravikMethodDefinition kAxisMethods[] = {
    {".ctor", "System.Void", "VorlaEngine.UI.EventSystem", kCtor, DravikInstanceThunkFor<&ConstructAxis>},
    {"get_moveVector", kVector2, "", kAccessor, DravikInstanceThunkFor<&GetMoveVector>},
    {"set_moveVector", "System.Void", kVector2, kAccessor, DravikInstanceThunkFor<&SetMoveVector>},
    {"get_moveDir", "VorlaEngine.UI.MoveDirection", "", kAccessor, DravikInstanceThunkFor<&GetMoveDir>},
    {"set_moveDir", "System.Void", "VorlaEngine.UI.MoveDirection", kAccessor, DravikInstanceThunkFor<&SetMoveDir>},
};

using P = PointerEventDataScript;
// Builds the field name in the C# pattern for auto-property storage: pointerId becomes
// <pointerId>k__BackingField. The member name is used for the offset as well, so renaming a struct
// member also renames the managed field.
#define VORLA_POINTER_FIELD(name, type) {"<" #name ">k__BackingField", type, offsetof(P, name), kBacking}
// Two rows are written by hand. m_PointerPress sits behind a setter with logic and keeps its own
// name, and hovered is a public field with no accessors.
const DravikFieldDefinition kPointerFields[] = {
    VORLA_POINTER_FIELD(pointerEnter, kGameObject),
    {"m_PointerPress", kGameObject, offsetof(P, m_PointerPress), kDravikFieldPrivate},
    VORLA_POINTER_FIELD(lastPress, kGameObject),
    VORLA_POINTER_FIELD(rawPointerPress, kGameObject),
    VORLA_POINTER_FIELD(pointerDrag, kGameObject),
    VORLA_POINTER_FIELD(pointerCurrentRaycast, kResult),
    VORLA_POINTER_FIELD(pointerPressRaycast, kResult),
    {"hovered", "System.Collections.Generic.List`1<VorlaEngine.GameObject>", offsetof(P, hovered), kDravikFieldPublic},
    VORLA_POINTER_FIELD(eligibleForClick, "System.Boolean"),
    VORLA_POINTER_FIELD(pointerId, "System.Int32"),
    VORLA_POINTER_FIELD(position, kVector2),
    VORLA_POINTER_FIELD(delta, kVector2),
    VORLA_POINTER_FIELD(pressPosition, kVector2),
    VORLA_POINTER_FIELD(worldPosition, kVector3),
    VORLA_POINTER_FIELD(worldNormal, kVector3),
    VORLA_POINTER_FIELD(clickTime, "System.Single"),
    VORLA_POINTER_FIELD(clickCount, "System.Int32"),
    VORLA_POINTER_FIELD(scrollDelta, kVector2),
    VORLA_POINTER_FIELD(useDragThreshold, "System.Boolean"),
    VORLA_POINTER_FIELD(dragging, "System.Boolean"),
    VORLA_POINTER_FIELD(button, "VorlaEngine.UI.InputButton"),
};
#undef VORLA_POINTER_FIELD

// One use gives two rows: clickCount yields get_clickCount and set_clickCount. The type string
// must describe the same type as the C++ member, because only the member's type reaches the thunk.
#define VORLA_POINTER_PROPERTY(name, type)                                                                                                  \
    {"get_" #name, type, "", kAccessor, DravikInstanceThunkFor<&Get<&P::name>>},                                                              \
    {                                                                                                                                         \
        "set_" #name, "System.Void", type, kAccessor, DravikInstanceThunkFor<&Set<&P::name, decltype(P::name)>>                              \
    }
// set_pointerPress is bound to PointerEventDataSetPointerPress and not to the generic setter, so
// an assignment from managed code updates lastPress too.
const DravikMethodDefinition kPointerMethods[] = {
    {".ctor", "System.Void", "VorlaEngine.UI.EventSystem", kCtor, DravikInstanceThunkFor<&ConstructPointer>},
    VORLA_POINTER_PROPERTY(pointerEnter, kGameObject),
    {"get_pointerPress", kGameObject, "", kAccessor, DravikInstanceThunkFor<&GetPointerPress>},
    {"set_pointerPress", "System.Void", kGameObject, kAccessor, DravikInstanceThunkFor<&PointerEventDataSetPointerPress>},
    VORLA_POINTER_PROPERTY(lastPress, kGameObject),
    VORLA_POINTER_PROPERTY(rawPointerPress, kGameObject),
    VORLA_POINTER_PROPERTY(pointerDrag, kGameObject),
    VORLA_POINTER_PROPERTY(pointerCurrentRaycast, kResult),
    VORLA_POINTER_PROPERTY(pointerPressRaycast, kResult),
    VORLA_POINTER_PROPERTY(eligibleForClick, "System.Boolean"),
    VORLA_POINTER_PROPERTY(pointerId, "System.Int32"),
    VORLA_POINTER_PROPERTY(position, kVector2),
    VORLA_POINTER_PROPERTY(delta, kVector2),
    VORLA_POINTER_PROPERTY(pressPosition, kVector2),
    VORLA_POINTER_PROPERTY(worldPosition, kVector3),
    VORLA_POINTER_PROPERTY(worldNormal, kVector3),
    VORLA_POINTER_PROPERTY(clickTime, "System.Single"),
    VORLA_POINTER_PROPERTY(clickCount, "System.Int32"),
    VORLA_POINTER_PROPERTY(scrollDelta, kVector2),
    VORLA_POINTER_PROPERTY(useDragThreshold, "System.Boolean"),
    VORLA_POINTER_PROPERTY(dragging, "System.Boolean"),
    VORLA_POINTER_PROPERTY(button, "VorlaEngine.UI.InputButton"),
    {"get_enterEventCamera", "VorlaEngine.Camera", "", kAccessor, DravikInstanceThunkFor<&PointerEventDataEnterEventCamera>},
    {"get_pressEventCamera", "VorlaEngine.Camera", "", kAccessor, DravikInstanceThunkFor<&PointerEventDataPressEventCamera>},
    {"IsPointerMoving", "System.Boolean", "", kDravikMethodPublic, DravikInstanceThunkFor<&PointerEventDataIsPointerMoving>},
    {"IsScrolling", "System.Boolean", "", kDravikMethodPublic, DravikInstanceThunkFor<&PointerEventDataIsScrolling>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&PointerToString>},
};
#undef VORLA_POINTER_PROPERTY

using R = RaycastResultScript;
// The offsets are those of the native record, which PointerEventData embeds twice by value. Adding
// or moving a member changes the layout of both types.
const DravikFieldDefinition kResultFields[] = {
    {"m_GameObject", kGameObject, offsetof(R, m_GameObject), kDravikFieldPrivate},
    {"module", "VorlaEngine.UI.BaseRaycaster", offsetof(R, module)},
    {"distance", "System.Single", offsetof(R, distance)},
    {"index", "System.Single", offsetof(R, index)},
    {"depth", "System.Int32", offsetof(R, depth)},
    {"sortingLayer", "System.Int32", offsetof(R, sortingLayer)},
    {"sortingOrder", "System.Int32", offsetof(R, sortingOrder)},
    {"worldPosition", kVector3, offsetof(R, worldPosition)},
    {"worldNormal", kVector3, offsetof(R, worldNormal)},
    {"screenPosition", kVector2, offsetof(R, screenPosition)},
};
const DravikMethodDefinition kResultMethods[] = {
    {"get_gameObject", kGameObject, "", kAccessor, DravikInstanceThunkFor<&ResultGameObject>},
    {"set_gameObject", "System.Void", kGameObject, kAccessor, DravikInstanceThunkFor<&ResultSetGameObject>},
    {"get_isValid", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&ResultIsValid>},
    {"Clear", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&ResultClear>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&ResultToString>},
};

// Values come from the native constants, so the managed enums and the native code cannot disagree
// on a number.
const DravikFieldDefinition kMoveDirectionFields[] = {
    VORLA_ENUM_MEMBER("VorlaEngine.UI.MoveDirection", "Left", kMoveLeft),
    VORLA_ENUM_MEMBER("VorlaEngine.UI.MoveDirection", "Up", kMoveUp),
    VORLA_ENUM_MEMBER("VorlaEngine.UI.MoveDirection", "Right", kMoveRight),
    VORLA_ENUM_MEMBER("VorlaEngine.UI.MoveDirection", "Down", kMoveDown),
    VORLA_ENUM_MEMBER("VorlaEngine.UI.MoveDirection", "None", kMoveNone),
};
const DravikFieldDefinition kInputButtonFields[] = {
    VORLA_ENUM_MEMBER("VorlaEngine.UI.InputButton", "Left", kInputButtonLeft),
    VORLA_ENUM_MEMBER("VorlaEngine.UI.InputButton", "Right", kInputButtonRight),
    VORLA_ENUM_MEMBER("VorlaEngine.UI.InputButton", "Middle", kInputButtonMiddle),
};
const DravikFieldDefinition kFramePressStateFields[] = {
    VORLA_ENUM_MEMBER("VorlaEngine.UI.FramePressState", "Pressed", kFramePressed),
    VORLA_ENUM_MEMBER("VorlaEngine.UI.FramePressState", "Released", kFrameReleased),
    VORLA_ENUM_MEMBER("VorlaEngine.UI.FramePressState", "PressedAndReleased", kFramePressedAndReleased),
    VORLA_ENUM_MEMBER("VorlaEngine.UI.FramePressState", "NotChanged", kFrameNotChanged),
};

constexpr uint32_t kClass = kDravikClassPublic;
constexpr uint32_t kEnum = kDravikClassPublic | kDravikClassSealed;
// The enums give no size but name System.Int32 as their underlying type, matching the int32_t that
// the native accessors pass. RaycastResult derives from System.ValueType and takes the native
// struct's size, since it is copied as a whole in and out of pointer events.
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "MoveDirection", "System.Enum", kEnum, 0, kMoveDirectionFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {kUINamespace, "InputButton", "System.Enum", kEnum, 0, kInputButtonFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {kUINamespace, "FramePressState", "System.Enum", kEnum, 0, kFramePressStateFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {kUINamespace, "AbstractEventData", nullptr, kClass | kDravikClassAbstract, sizeof(AbstractEventDataScript), kAbstractFields,
     kAbstractMethods},
    {kUINamespace, "BaseEventData", "VorlaEngine.UI.AbstractEventData", kClass, sizeof(BaseEventDataScript), kBaseFields, kBaseMethods},
    {kUINamespace, "AxisEventData", "VorlaEngine.UI.BaseEventData", kClass, sizeof(AxisEventDataScript), kAxisFields, kAxisMethods},
    {kUINamespace, "PointerEventData", "VorlaEngine.UI.BaseEventData", kClass, sizeof(PointerEventDataScript), kPointerFields,
     kPointerMethods},
    {kUINamespace, "RaycastResult", "System.ValueType", kClass | kDravikClassSequentialLayout | kDravikClassSealed, sizeof(RaycastResultScript),
     kResultFields, kResultMethods},
};
} // namespace

// Only the used flag goes back. No event class here overrides Reset, so a reused event keeps its
// other values, such as position or moveDir, until the caller overwrites them.
void EventDataReset(AbstractEventDataScript* data)
{
    data->m_Used = false;
}

// Marks the event and does nothing else; code that should respect the mark has to ask
// EventDataUsed. Native calls come straight here, while managed calls go through a virtual method
// that a subclass may override.
void EventDataUse(AbstractEventDataScript* data)
{
    data->m_Used = true;
}

bool EventDataUsed(AbstractEventDataScript* data)
{
    return data->m_Used;
}

// Allocation and construction are separate steps. The function called here is the one behind the
// managed constructor, so an event starts in the same state whichever side creates it.
BaseEventDataScript* NewBaseEventData(EventSystemScript* eventSystem)
{
    auto* data = reinterpret_cast<BaseEventDataScript*>(dravik_object_new(UIClass("BaseEventData")));
    ConstructBase(data, eventSystem);
    return data;
}

AxisEventDataScript* NewAxisEventData(EventSystemScript* eventSystem)
{
    auto* data = reinterpret_cast<AxisEventDataScript*>(dravik_object_new(UIClass("AxisEventData")));
    ConstructAxis(data, eventSystem);
    return data;
}

// Going through ConstructPointer matters, because it creates the hovered list and sets the
// defaults that are not zero, such as pointerId -1.
PointerEventDataScript* NewPointerEventData(EventSystemScript* eventSystem)
{
    auto* data = reinterpret_cast<PointerEventDataScript*>(dravik_object_new(UIClass("PointerEventData")));
    ConstructPointer(data, eventSystem);
    return data;
}

// The selection belongs to the event system, not the event, so two events of one system give the
// same answer.
GameObjectScript* BaseEventDataSelectedObject(BaseEventDataScript* data)
{
    return EventSystemCurrentSelectedGameObject(data->m_EventSystem);
}

void BaseEventDataSetSelectedObject(BaseEventDataScript* data, GameObjectScript* selected)
{
    // The event passes itself along as the data for the selection change, so its contents should
    // be filled in before this call.
    EventSystemSetSelectedGameObject(data->m_EventSystem, selected, data);
}

// Remembers the previous press whenever the press changes. Setting A and then B leaves lastPress A
// and the press B; setting null after that leaves lastPress B.
void PointerEventDataSetPointerPress(PointerEventDataScript* data, GameObjectScript* press)
{
    // Setting the same object again must not touch lastPress: without this return, a second B
    // would overwrite A with B.
    if (CompareBaseObjects(reinterpret_cast<ObjectScript*>(data->m_PointerPress), reinterpret_cast<ObjectScript*>(press)))
        return;
    // The old press has to be saved before the next line replaces it.
    data->lastPress = data->m_PointerPress;
    data->m_PointerPress = press;
}

// The camera is that of the raycaster behind the current hit, so it can change as the pointer
// moves to an object found by another raycaster. With no raycaster the result is null, which
// callers must expect.
CameraScript* PointerEventDataEnterEventCamera(PointerEventDataScript* data)
{
    BaseRaycasterScript* module = data->pointerCurrentRaycast.module;
    return IsNullObject(module) ? nullptr : BaseRaycasterEventCamera(module);
}

CameraScript* PointerEventDataPressEventCamera(PointerEventDataScript* data)
{
    // Uses the record stored for the press, so a drag can keep working with the camera it began
    // with even when the current hit has another.
    BaseRaycasterScript* module = data->pointerPressRaycast.module;
    return IsNullObject(module) ? nullptr : BaseRaycasterEventCamera(module);
}

bool PointerEventDataIsPointerMoving(PointerEventDataScript* data)
{
    // The squared length is enough for a test against zero and saves a square root. A delta of (3,
    // -4) gives 9 + 16 = 25 and counts as moving; squaring also keeps opposite signs from
    // cancelling.
    return data->delta.x * data->delta.x + data->delta.y * data->delta.y > 0.0f;
}

bool PointerEventDataIsScrolling(PointerEventDataScript* data)
{
    // Either axis counts, in either direction: (0, -1) gives 1, so the result is true.
    return data->scrollDelta.x * data->scrollDelta.x + data->scrollDelta.y * data->scrollDelta.y > 0.0f;
}

// Both halves are needed: the object that was hit and the raycaster that found it. If either is
// null, the record counts as no hit.
bool RaycastResultIsValid(const RaycastResultScript& result)
{
    return !IsNullObject(result.module) && !IsNullObject(result.m_GameObject);
}

void RaycastResultClear(RaycastResultScript& result)
{
    result = RaycastResultScript{};
    // Set after the reset, which would otherwise overwrite it. A cleared record has a normal
    // pointing up, not a zero vector.
    result.worldNormal = {0.0f, 1.0f, 0.0f};
}

DravikString* RaycastResultToString(const RaycastResultScript& result)
{
    // This check must stay ahead of the priority calls below, which dispatch on result.module and
    // need a raycaster there.
    if (!RaycastResultIsValid(result))
        return dravik_string_new("");
    core::string text;
    text += "Name: " + NameOf(result.m_GameObject) + "\n";
    text += "module: " + NameOf(result.module) + "\n";
    // Distance and index are floats and print without trailing zeros: 12.5 gives 12.5 and 3 gives
    // 3. Depth is an integer and needs %d.
    text += Format("distance: %g\nindex: %g\ndepth: %d\n", result.distance, result.index, result.depth);
    text += "worldNormal: " + VectorText(result.worldNormal) + "\n";
    text += "worldPosition: " + VectorText(result.worldPosition) + "\n";
    text += "screenPosition: " + VectorText(result.screenPosition) + "\n";
    // The two priorities are asked of the raycaster now and may differ from those at the time of
    // the cast. The sorting layer and order are the values stored in the record.
    text += Format("module.sortOrderPriority: %d\nmodule.renderOrderPriority: %d\nsortingLayer: %d\nsortingOrder: %d",
                   BaseRaycasterSortOrderPriority(result.module), BaseRaycasterRenderOrderPriority(result.module), result.sortingLayer,
                   result.sortingOrder);
    return dravik_string_new(text.c_str());
}

std::span<const DravikClassDefinition> GetEventDataScriptClasses()
{
    // The span refers to a constant array with static lifetime, so the caller may keep it.
    return kClasses;
}
} // namespace UIScripts
