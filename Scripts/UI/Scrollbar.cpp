/*
 * Changes to the value all pass through ScrollbarSet, which clamps and stores the raw number,
 * moves the handle by its anchors and raises the value event; ScrollbarValue snaps that number to
 * the steps on each read. Drags reach it through UpdateDrag, and a press starts a coroutine object
 * that pages until the pointer handlers clear the shared m_IsPointerDownAndNotDragging.
 * UpdateCachedReferences has to run before UpdateVisuals, which does nothing without the cached
 * track. The tables at the end register these functions with the managed runtime and join in the
 * axis methods of AxisValueControl.
 */
#include "Scripts/UI/Scrollbar.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/RectTransformUtilityScripts.h"
#include "Scripts/Engine/UISystemProfilerApiScripts.h"
#include "Scripts/UI/Layout/LayoutRebuilder.h"
#include "Scripts/UI/Layout/LayoutRects.h"
#include "Scripts/UI/SliderAndScrollbar.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Scripts/UI/Utility/SetPropertyUtility.h"

#include <algorithm>
#include <cmath>

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;
using Bar = ScrollbarScript;

constexpr const char* kValueMarker = "Scrollbar.value";

// The press-and-hold paging: one step per frame while the press lasts.
struct ClickRepeatScript
{
    // The object header stays first: the struct is cast from the runtime's new object, and its
    // header's address is what the coroutine call receives.
    DravikObject header;
    Bar* scrollbar;
    PointerEventDataScript* eventData;
    DravikObject* current;
};

// Uses the engine's own object comparison with null instead of a plain pointer test.
bool IsNull(void* object)
{
    return CompareBaseObjects(static_cast<ObjectScript*>(object), nullptr);
}

int32_t AxisOfBar(Bar* self)
{
    return self->m_Direction == kScrollbarLeftToRight || self->m_Direction == kScrollbarRightToLeft ? 0 : 1;
}

bool ReverseValue(Bar* self)
{
    return self->m_Direction == kScrollbarRightToLeft || self->m_Direction == kScrollbarTopToBottom;
}

// The step count is the number of positions, so 5 steps have 4 gaps and a step of 0.25. A
// continuous bar moves by 0.1.
float StepSize(Bar* self)
{
    return self->m_NumberOfSteps > 1 ? 1.0f / static_cast<float>(self->m_NumberOfSteps - 1) : 0.1f;
}

// Declared early because ScrollbarOps forwards to it before its definition.
void SetDirectionProperty(Bar* self, int32_t value);

// The hooks through which the AxisValueControl template works on this control. Set raises the
// value event as a drag does.
struct ScrollbarOps
{
    using Control = Bar;
    static int32_t Axis(Bar* self) { return AxisOfBar(self); }
    static bool Reversed(Bar* self) { return ReverseValue(self); }
    static float Value(Bar* self) { return ScrollbarValue(self); }
    static float Step(Bar* self) { return StepSize(self); }
    static void Set(Bar* self, float value) { ScrollbarSet(self, value, true); }
    // The qualified name is needed: inside the struct the bare name would find this member and
    // call itself without end.
    static void SetDirectionProperty(Bar* self, int32_t value) { ::UIScripts::SetDirectionProperty(self, value); }
};
using Shared = AxisValueControl<ScrollbarOps>;

// Finds the track again from the handle's parent. The old track is dropped first, so a missing
// handle or a parent that is no RectTransform leaves none, and UpdateVisuals and the drag code
// then do nothing.
void UpdateCachedReferences(Bar* self)
{
    self->m_ContainerRect = nullptr;
    if (IsNull(self->m_HandleRect))
        return;
    TransformScript* parent = TransformGetParent(&self->m_HandleRect->base);
    if (parent != nullptr)
        self->m_ContainerRect = AsRectTransform(parent);
}

// Places the handle by anchors alone, as fractions of the track. Across the axis the anchors stay
// at 0 and 1, so the handle spans the track's full breadth there.
void UpdateVisuals(Bar* self)
{
    if (IsNull(self->m_ContainerRect) || IsNull(self->m_HandleRect))
        return;
    Vector2Script anchorMin{0.0f, 0.0f};
    Vector2Script anchorMax{1.0f, 1.0f};
    const int32_t axis = AxisOfBar(self);
    // The handle can only travel over the part of the track it does not cover. With value 0.5 and
    // size 0.2 the movement is 0.4 and the anchors run from 0.4 to 0.6.
    const float movement = ScrollbarValue(self) * (1.0f - self->m_Size);
    if (ReverseValue(self))
    {
        // Reversed bars measure the movement from the far end: value 0.25 and size 0.2 give a
        // movement of 0.2 and anchors from 0.6 to 0.8.
        AxisOf(anchorMin, axis) = 1.0f - movement - self->m_Size;
        AxisOf(anchorMax, axis) = 1.0f - movement;
    }
    else
    {
        AxisOf(anchorMin, axis) = movement;
        AxisOf(anchorMax, axis) = movement + self->m_Size;
    }
    RectSetAnchorMin(self->m_HandleRect, anchorMin);
    RectSetAnchorMax(self->m_HandleRect, anchorMax);
}

Vector2Script RectCentre(RectScript r)
{
    return {r.m_XMin + r.m_Width * 0.5f, r.m_YMin + r.m_Height * 0.5f};
}

// Turns the pointer's position into a value. For a track 200 wide, size 0.2, a handle 40 wide with
// no size delta and the pointer 60 from the left with no offset, the corner is at 40 and the free
// travel is 160. Left to right that gives 0.25, right to left 0.75.
void UpdateDrag(Bar* self, PointerEventDataScript* eventData)
{
    if (eventData->button != kInputButtonLeft || IsNull(self->m_ContainerRect))
        return;
    Vector2Script local{};
    if (!RectTransformUtilityScreenPointToLocalPointInRectangle(self->m_ContainerRect, eventData->position, PointerEventDataPressEventCamera(eventData),
                                                                local))
        return;
    const RectScript container = RectOfTransform(self->m_ContainerRect);
    const RectScript handle = RectOfTransform(self->m_HandleRect);
    const Vector2Script sizeDelta = RectTransformGetSizeDelta(self->m_HandleRect);
    // Taking off the grab offset gives where the handle's centre should be; taking off the track's
    // minimum measures it from the track's lower left corner.
    const Vector2Script centre{local.x - self->m_Offset.x - container.m_XMin, local.y - self->m_Offset.y - container.m_YMin};
    // The size delta is the handle's size beyond its anchors. It is left out here because the
    // value sets the anchors, so the corner wanted is that of the anchored span.
    const Vector2Script corner{centre.x - (handle.m_Width - sizeDelta.x) * 0.5f, centre.y - (handle.m_Height - sizeDelta.y) * 0.5f};
    const float parentSize = AxisOfBar(self) == 0 ? container.m_Width : container.m_Height;
    const float remaining = parentSize * (1.0f - self->m_Size);
    // A handle of size 1 fills the track: it has no travel, and the divisions below would be by
    // zero.
    if (remaining <= 0.0f)
        return;
    // A pointer beyond the track's ends gives a number outside 0..1, which ScrollbarSet clamps.
    switch (self->m_Direction)
    {
        case kScrollbarLeftToRight: ScrollbarSet(self, corner.x / remaining, true); break;
        case kScrollbarRightToLeft: ScrollbarSet(self, 1.0f - corner.x / remaining, true); break;
        case kScrollbarBottomToTop: ScrollbarSet(self, corner.y / remaining, true); break;
        case kScrollbarTopToBottom: ScrollbarSet(self, 1.0f - corner.y / remaining, true); break;
        default: break;
    }
}

// ---- the click repeat ----

DravikObject* NewWaitForEndOfFrame()
{
    // The class is looked up once and kept, while each step of the repeat gets a new wait object.
    static DravikClass* const klass = dravik_class_from_type(dravik_type_from_name("VorlaEngine.WaitForEndOfFrame", nullptr));
    return dravik_object_new(klass);
}

// One step of the coroutine. It returns false, which ends the repeat, once the press is over, a
// drag has begun or Dispose has dropped the bar; otherwise it pages if needed and waits for the
// end of the frame.
bool RepeatMoveNext(ClickRepeatScript* self)
{
    Bar* bar = self->scrollbar;
    self->current = nullptr;
    if (bar == nullptr || !bar->m_IsPointerDownAndNotDragging)
    {
        if (bar != nullptr)
            bar->m_PointerDownRepeat = nullptr;
        return false;
    }
    PointerEventDataScript* eventData = self->eventData;
    Vector2Script local{};
    // Paging pauses while the pointer is over the handle, but the coroutine goes on. The position
    // is read from the event data at each step, so a pointer that leaves the handle during the
    // same press starts the paging again.
    if (!IsNull(bar->m_HandleRect) &&
        !RectTransformUtilityRectangleContainsScreenPoint(bar->m_HandleRect, eventData->position, PointerEventDataEnterEventCamera(eventData)) &&
        RectTransformUtilityScreenPointToLocalPointInRectangle(bar->m_HandleRect, eventData->position, PointerEventDataPressEventCamera(eventData),
                                                               local))
    {
        // The point is in the handle's own space with its origin at the pivot, so a negative
        // number means the pointer lies on the low side. With value 0.5, size 0.2 and no reversal
        // that pages to 0.3.
        const float along = AxisOfBar(bar) == 0 ? local.x : local.y;
        const float value = ScrollbarValue(bar);
        const bool down = along < 0.0f;
        // Down the axis lowers the value unless the direction is reversed.
        if (down != ReverseValue(bar))
            ScrollbarSet(bar, value - bar->m_Size, true);
        else
            ScrollbarSet(bar, value + bar->m_Size, true);
    }
    self->current = NewWaitForEndOfFrame();
    return true;
}

DravikObject* RepeatCurrent(ClickRepeatScript* self)
{
    return self->current;
}

void RepeatReset(ClickRepeatScript*)
{
    dravik_raise_exception(dravik_get_exception_not_supported("The click repeat cannot be reset."));
}

// Dropping the bar is enough to stop: the next RepeatMoveNext finds null and returns false.
void RepeatDispose(ClickRepeatScript* self)
{
    self->scrollbar = nullptr;
}

// ---- managed members ----

void Construct(Bar* self)
{
    // The base part is set up first. The event object is allocated and then constructed in a
    // separate call, so listeners can be added as soon as the bar exists.
    SelectableConstruct(&self->base);
    self->m_Size = 0.2f;
    self->m_OnValueChanged = reinterpret_cast<VorlaEventScript*>(dravik_object_new(UIClass("Scrollbar/ScrollEvent")));
    ConstructVorlaEvent(self->m_OnValueChanged);
}

void ConstructEvent(VorlaEventScript* self)
{
    ConstructVorlaEvent(self);
}

RectTransformScript* GetHandleRect(Bar* self) { return self->m_HandleRect; }
// The track is looked up again before the redraw, because UpdateVisuals places the new handle only
// if its track is known.
void SetHandleRect(Bar* self, RectTransformScript* value)
{
    if (!SetClass(self->m_HandleRect, value))
        return;
    UpdateCachedReferences(self);
    UpdateVisuals(self);
}
int32_t GetDirection(Bar* self) { return self->m_Direction; }
void SetDirectionProperty(Bar* self, int32_t value)
{
    if (SetStruct(self->m_Direction, value))
        UpdateVisuals(self);
}
void SetValueProperty(Bar* self, float value) { ScrollbarSet(self, value, true); }
float GetSize(Bar* self) { return self->m_Size; }
int32_t GetNumberOfSteps(Bar* self) { return self->m_NumberOfSteps; }
// The new count is stored first, so that setting the same raw value again snaps it to the new
// steps. Raw 0.3 on a continuous bar given 3 steps becomes 0.5 and raises the event.
void SetNumberOfSteps(Bar* self, int32_t value)
{
    if (!SetStruct(self->m_NumberOfSteps, value))
        return;
    ScrollbarSet(self, self->m_Value, true);
    // ScrollbarSet may have returned early. Going from 3 steps to none with raw 0.3, it sees no
    // change, yet the handle still stands at 0.5 and has to move to 0.3.
    UpdateVisuals(self);
}
VorlaEventScript* GetOnValueChanged(Bar* self) { return self->m_OnValueChanged; }
void SetOnValueChanged(Bar* self, VorlaEventScript* value) { self->m_OnValueChanged = value; }
float GetStepSize(Bar* self) { return StepSize(self); }
void SetOne(Bar* self, float input) { ScrollbarSet(self, input, true); }

void OnBeginDrag(Bar* self, PointerEventDataScript* eventData)
{
    // Cleared before the checks, so the paging ends even when the drag itself is refused.
    self->m_IsPointerDownAndNotDragging = false;
    if (!Shared::MayDrag(self, eventData) || IsNull(self->m_ContainerRect))
        return;
    // Without a hit on the handle the offset stays zero, and the next OnDrag puts the handle's
    // centre under the pointer. With a hit, the grabbed spot stays under the pointer and the
    // handle does not jump.
    self->m_Offset = {0.0f, 0.0f};
    Vector2Script local{};
    if (RectTransformUtilityRectangleContainsScreenPoint(self->m_HandleRect, eventData->position, PointerEventDataEnterEventCamera(eventData)) &&
        RectTransformUtilityScreenPointToLocalPointInRectangle(self->m_HandleRect, eventData->position, PointerEventDataPressEventCamera(eventData),
                                                               local))
    {
        const Vector2Script centre = RectCentre(RectOfTransform(self->m_HandleRect));
        self->m_Offset = {local.x - centre.x, local.y - centre.y};
    }
}

void OnDrag(Bar* self, PointerEventDataScript* eventData)
{
    if (Shared::MayDrag(self, eventData) && !IsNull(self->m_ContainerRect))
        UpdateDrag(self, eventData);
}

void OnPointerDown(Bar* self, PointerEventDataScript* eventData)
{
    if (!Shared::MayDrag(self, eventData))
        return;
    Shared::CallSelectableBody("OnPointerDown", self, eventData);
    // Set before the coroutine starts, since RepeatMoveNext ends the repeat if it finds this
    // false.
    self->m_IsPointerDownAndNotDragging = true;
    static DravikClass* const repeatClass = dravik_class_from_name(dravik_image_loaded(kUIAssembly), kUINamespace, "Scrollbar/ClickRepeat");
    auto* repeat = reinterpret_cast<ClickRepeatScript*>(dravik_object_new(repeatClass));
    repeat->scrollbar = self;
    repeat->eventData = eventData;
    // Keeps a reference to the running repeat; RepeatMoveNext clears it when the press is over.
    self->m_PointerDownRepeat = &repeat->header;
    StartCoroutine(&self->base.base.base, &repeat->header);
}

// The coroutine is not stopped here: the cleared flag ends it at its next step.
void OnPointerUp(Bar* self, PointerEventDataScript* eventData)
{
    Shared::CallSelectableBody("OnPointerUp", self, eventData);
    self->m_IsPointerDownAndNotDragging = false;
}

// Finds the track, then passes the stored value through the clamp without telling listeners.
// UpdateVisuals is called as well because ScrollbarSet skips the redraw when the value has not
// changed.
void OnEnable(Bar* self)
{
    SelectableOnEnable(&self->base);
    UpdateCachedReferences(self);
    ScrollbarSet(self, self->m_Value, false);
    UpdateVisuals(self);
}

void OnDisable(Bar* self)
{
    SelectableOnDisable(&self->base);
}

void OnRectTransformDimensionsChange(Bar* self)
{
    // An inactive bar can skip this, as OnEnable places the handle again.
    if (IsActive(&self->base.base))
        UpdateVisuals(self);
}


constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kPrivateAccessor = kDravikMethodPrivate | kDravikMethodSpecialName;
// NewSlot opens a new virtual slot; the override sets further down leave it out so that the method
// replaces the one inherited from Selectable.
constexpr uint32_t kInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
constexpr uint32_t kFinalInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
constexpr uint32_t kPublicOverride = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kMessageOverride = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr const char* kBar = "VorlaEngine.UI.Scrollbar";
constexpr const char* kEvent = "VorlaEngine.UI.Scrollbar/ScrollEvent";
constexpr const char* kDirection = "VorlaEngine.UI.Scrollbar/Direction";
constexpr const char* kPointer = "VorlaEngine.UI.PointerEventData";
constexpr const char* kSelectable = "VorlaEngine.UI.Selectable";

const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};
// Fields marked kStored are saved with the object. The track, the grab offset and the press state
// belong to a running session, and OnEnable finds the track again.
const DravikFieldDefinition kFields[] = {
    {"m_HandleRect", "VorlaEngine.RectTransform", offsetof(Bar, m_HandleRect), kDravikFieldPrivate, kStored},
    {"m_Direction", kDirection, offsetof(Bar, m_Direction), kDravikFieldPrivate, kStored},
    {"m_Value", "System.Single", offsetof(Bar, m_Value), kDravikFieldPrivate, kStored},
    {"m_Size", "System.Single", offsetof(Bar, m_Size), kDravikFieldPrivate, kStored},
    {"m_NumberOfSteps", "System.Int32", offsetof(Bar, m_NumberOfSteps), kDravikFieldPrivate, kStored},
    {"m_OnValueChanged", kEvent, offsetof(Bar, m_OnValueChanged), kDravikFieldPrivate, kStored},
    {"m_ContainerRect", "VorlaEngine.RectTransform", offsetof(Bar, m_ContainerRect), kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"m_Offset", "VorlaEngine.Vector2", offsetof(Bar, m_Offset), kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"m_Tracker", "VorlaEngine.DrivenRectTransformTracker", offsetof(Bar, m_Tracker), kDravikFieldPrivate},
    {"m_PointerDownRepeat", "System.Collections.IEnumerator", offsetof(Bar, m_PointerDownRepeat), kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"isPointerDownAndNotDragging", "System.Boolean", offsetof(Bar, m_IsPointerDownAndNotDragging), kDravikFieldPrivate | kDravikFieldNotSerialized},
};
constexpr auto kOwnMethods = std::to_array<DravikMethodDefinition>({
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"get_handleRect", "VorlaEngine.RectTransform", "", kAccessor, DravikInstanceThunkFor<&GetHandleRect>},
    {"set_handleRect", "System.Void", "VorlaEngine.RectTransform", kAccessor, DravikInstanceThunkFor<&SetHandleRect>},
    {"get_direction", kDirection, "", kAccessor, DravikInstanceThunkFor<&GetDirection>},
    {"set_direction", "System.Void", kDirection, kAccessor, DravikInstanceThunkFor<&SetDirectionProperty>},
    {"get_value", "System.Single", "", kAccessor, DravikInstanceThunkFor<&ScrollbarValue>},
    {"set_value", "System.Void", "System.Single", kAccessor, DravikInstanceThunkFor<&SetValueProperty>},
    {"get_size", "System.Single", "", kAccessor, DravikInstanceThunkFor<&GetSize>},
    {"set_size", "System.Void", "System.Single", kAccessor, DravikInstanceThunkFor<&ScrollbarSetSize>},
    {"get_numberOfSteps", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&GetNumberOfSteps>},
    {"set_numberOfSteps", "System.Void", "System.Int32", kAccessor, DravikInstanceThunkFor<&SetNumberOfSteps>},
    {"get_onValueChanged", kEvent, "", kAccessor, DravikInstanceThunkFor<&GetOnValueChanged>},
    {"set_onValueChanged", "System.Void", kEvent, kAccessor, DravikInstanceThunkFor<&SetOnValueChanged>},
    {"get_stepSize", "System.Single", "", kPrivateAccessor, DravikInstanceThunkFor<&GetStepSize>},
    {"Set", "System.Void", "System.Single", kDravikMethodPrivate, DravikInstanceThunkFor<&SetOne>},
    {"Set", "System.Void", "System.Single,System.Boolean", kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodNewSlot,
     DravikInstanceThunkFor<&ScrollbarSet>},
    {"OnBeginDrag", "System.Void", kPointer, kInterfaceMember, DravikInstanceThunkFor<&OnBeginDrag>},
    {"OnDrag", "System.Void", kPointer, kInterfaceMember, DravikInstanceThunkFor<&OnDrag>},
    {"OnPointerDown", "System.Void", kPointer, kPublicOverride, DravikInstanceThunkFor<&OnPointerDown>},
    {"OnPointerUp", "System.Void", kPointer, kPublicOverride, DravikInstanceThunkFor<&OnPointerUp>},
    {"OnEnable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnEnable>},
    {"OnDisable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnDisable>},
    {"OnRectTransformDimensionsChange", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnRectTransformDimensionsChange>},
});
// The axis methods built by the shared template from ScrollbarOps are appended to the bar's own.
constexpr auto kMethods = JoinMethods(kOwnMethods, Shared::Methods("VorlaEngine.UI.Scrollbar/Direction,System.Boolean"));
const DravikMethodDefinition kEventMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&ConstructEvent>},
};
const DravikFieldDefinition kDirectionFields[] = {
    VORLA_ENUM_MEMBER(kDirection, "LeftToRight", kScrollbarLeftToRight),
    VORLA_ENUM_MEMBER(kDirection, "RightToLeft", kScrollbarRightToLeft),
    VORLA_ENUM_MEMBER(kDirection, "BottomToTop", kScrollbarBottomToTop),
    VORLA_ENUM_MEMBER(kDirection, "TopToBottom", kScrollbarTopToBottom),
};
const DravikFieldDefinition kRepeatFields[] = {
    {"scrollbar", kBar, offsetof(ClickRepeatScript, scrollbar), kDravikFieldPublic},
    {"eventData", kPointer, offsetof(ClickRepeatScript, eventData), kDravikFieldPublic},
    {"current", "System.Object", offsetof(ClickRepeatScript, current), kDravikFieldPrivate},
};
const DravikMethodDefinition kRepeatMethods[] = {
    {"MoveNext", "System.Boolean", "", kFinalInterfaceMember, DravikInstanceThunkFor<&RepeatMoveNext>},
    {"get_Current", "System.Object", "", kFinalInterfaceMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&RepeatCurrent>},
    {"Reset", "System.Void", "", kFinalInterfaceMember, DravikInstanceThunkFor<&RepeatReset>},
    {"Dispose", "System.Void", "", kFinalInterfaceMember, DravikInstanceThunkFor<&RepeatDispose>},
};
const char* const kInterfaces[] = {"VorlaEngine.UI.IBeginDragHandler", "VorlaEngine.UI.IDragHandler",
                                   "VorlaEngine.UI.IInitializePotentialDragHandler", "VorlaEngine.UI.ICanvasElement"};
const char* const kRepeatInterfaces[] = {"System.Collections.IEnumerator", "System.IDisposable"};
constexpr uint32_t kNested = kDravikClassNestedPublic | kDravikClassSerializable;

// Nested classes name the bar as their parent in the entry, and the enum gives its underlying
// integer type.
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "Scrollbar", kSelectable, kDravikClassPublic, sizeof(Bar), kFields, kMethods, {}, kInterfaces},
    {kUINamespace, "Direction", "System.Enum", kDravikClassNestedPublic | kDravikClassSealed, 0, kDirectionFields, {}, {}, {}, kBar, 0,
     "System.Int32"},
    {kUINamespace, "ScrollEvent", "VorlaEngine.Events.VorlaEvent`1<System.Single>", kNested, sizeof(VorlaEventScript), {}, kEventMethods, {}, {},
     kBar},
    {kUINamespace, "ClickRepeat", nullptr, kDravikClassNestedPrivate | kDravikClassSealed, sizeof(ClickRepeatScript), kRepeatFields,
     kRepeatMethods, {}, kRepeatInterfaces, kBar},
};
} // namespace

// The raw value stays stored and the snapping is done on each read. With 5 steps, raw 0.6 becomes
// 2.4 of 4 gaps, rounds to 2 and reads as 0.5.
float ScrollbarValue(ScrollbarScript* self)
{
    if (self->m_NumberOfSteps <= 1)
        return self->m_Value;
    const float steps = static_cast<float>(self->m_NumberOfSteps - 1);
    return std::nearbyint(self->m_Value * steps) / steps;   // halves to the even step
}

// Stores the clamped input, then stops if the snapped result equals the number stored before. With
// 3 steps, going from 0 to 0.2 still reads as 0, so the handle stays and no event is sent.
void ScrollbarSet(ScrollbarScript* self, float input, bool sendCallback)
{
    const float previous = self->m_Value;
    self->m_Value = std::clamp(input, 0.0f, 1.0f);
    if (previous == ScrollbarValue(self))
        return;
    // The handle moves before the event, so listeners find it already in place.
    UpdateVisuals(self);
    if (!sendCallback)
        return;
    UISystemProfilerApiAddMarker(dravik_string_new(kValueMarker), reinterpret_cast<ObjectScript*>(self));
    // The event takes pointers to its arguments, so the value listeners get, the snapped one,
    // needs a local that outlives the call.
    float value = ScrollbarValue(self);
    void* arguments[] = {&value};
    InvokeVorlaEvent(self->m_OnValueChanged, arguments);
}

// Changes the handle's share of the track without touching the value or raising the event. The
// movement depends on the size, so the handle is placed again.
void ScrollbarSetSize(ScrollbarScript* self, float value)
{
    if (SetStruct(self->m_Size, std::clamp(value, 0.0f, 1.0f)))
        UpdateVisuals(self);
}

std::span<const DravikClassDefinition> GetScrollbarScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
