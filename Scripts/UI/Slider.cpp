#include "Scripts/UI/Slider.h"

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

constexpr const char* kValueMarker = "Slider.value";
constexpr int32_t kImageTypeFilled = 3;

bool IsNull(void* object)
{
    return CompareBaseObjects(static_cast<ObjectScript*>(object), nullptr);
}

int32_t AxisOfSlider(SliderScript* self)
{
    return self->m_Direction == kSliderLeftToRight || self->m_Direction == kSliderRightToLeft ? 0 : 1;
}

bool ReverseValue(SliderScript* self)
{
    return self->m_Direction == kSliderRightToLeft || self->m_Direction == kSliderTopToBottom;
}

float StepSize(SliderScript* self)
{
    return self->m_WholeNumbers ? 1.0f : (self->m_MaxValue - self->m_MinValue) * 0.1f;
}

bool Approximately(float a, float b)
{
    return std::fabs(b - a) < std::max(0.000001f * std::max(std::fabs(a), std::fabs(b)), 1.17549435e-38f * 8.0f);
}

float ClampValue(SliderScript* self, float input)
{
    float value = input < self->m_MinValue ? self->m_MinValue : (input > self->m_MaxValue ? self->m_MaxValue : input);
    if (self->m_WholeNumbers)
        value = std::nearbyint(value);   // halves to the even number
    return value;
}

void SetNormalizedValue(SliderScript* self, float normalized)
{
    const float t = std::clamp(normalized, 0.0f, 1.0f);
    SliderSet(self, self->m_MinValue + (self->m_MaxValue - self->m_MinValue) * t, true);
}

void SetDirectionProperty(SliderScript* self, int32_t value);
void SetOne(SliderScript* self, float input);

struct SliderOps
{
    using Control = SliderScript;
    static int32_t Axis(SliderScript* self) { return AxisOfSlider(self); }
    static bool Reversed(SliderScript* self) { return ReverseValue(self); }
    static float Value(SliderScript* self) { return SliderValue(self); }
    static float Step(SliderScript* self) { return StepSize(self); }
    static void Set(SliderScript* self, float value) { SetOne(self, value); }
    static void SetDirectionProperty(SliderScript* self, int32_t value) { ::UIScripts::SetDirectionProperty(self, value); }
};
using Shared = AxisValueControl<SliderOps>;

TransformScript* OwnTransform(SliderScript* self)
{
    return Shared::OwnTransform(self);
}

void UpdateCachedReferences(SliderScript* self)
{
    if (!IsNull(self->m_FillRect) && &self->m_FillRect->base != OwnTransform(self))
    {
        self->m_FillTransform = &self->m_FillRect->base;
        self->m_FillImage = reinterpret_cast<ImageScript*>(
            GetComponent(GetGameObject(&self->m_FillRect->base.base), ScriptTypeOf<ImageScript>()));
        TransformScript* parent = TransformGetParent(self->m_FillTransform);
        self->m_FillContainerRect = parent != nullptr ? AsRectTransform(parent) : nullptr;
    }
    else
    {
        self->m_FillRect = nullptr;
        self->m_FillContainerRect = nullptr;
        self->m_FillImage = nullptr;
    }
    if (!IsNull(self->m_HandleRect) && &self->m_HandleRect->base != OwnTransform(self))
    {
        self->m_HandleTransform = &self->m_HandleRect->base;
        TransformScript* parent = TransformGetParent(self->m_HandleTransform);
        self->m_HandleContainerRect = parent != nullptr ? AsRectTransform(parent) : nullptr;
    }
    else
    {
        self->m_HandleRect = nullptr;
        self->m_HandleContainerRect = nullptr;
    }
}

bool FilledImage(SliderScript* self)
{
    return !IsNull(self->m_FillImage) && self->m_FillImage->m_Type == kImageTypeFilled;
}

void UpdateVisuals(SliderScript* self)
{
    const float n = SliderNormalizedValue(self);
    const int32_t axis = AxisOfSlider(self);
    const bool reversed = ReverseValue(self);
    if (!IsNull(self->m_FillContainerRect) && !IsNull(self->m_FillRect))
    {
        Vector2Script anchorMin{0.0f, 0.0f};
        Vector2Script anchorMax{1.0f, 1.0f};
        if (FilledImage(self))
            ImageSetFillAmount(self->m_FillImage, n);
        else if (reversed)
            AxisOf(anchorMin, axis) = 1.0f - n;
        else
            AxisOf(anchorMax, axis) = n;
        RectSetAnchorMin(self->m_FillRect, anchorMin);
        RectSetAnchorMax(self->m_FillRect, anchorMax);
    }
    if (!IsNull(self->m_HandleContainerRect) && !IsNull(self->m_HandleRect))
    {
        Vector2Script anchorMin{0.0f, 0.0f};
        Vector2Script anchorMax{1.0f, 1.0f};
        AxisOf(anchorMin, axis) = AxisOf(anchorMax, axis) = reversed ? 1.0f - n : n;
        RectSetAnchorMin(self->m_HandleRect, anchorMin);
        RectSetAnchorMax(self->m_HandleRect, anchorMax);
    }
}

void UpdateDrag(SliderScript* self, PointerEventDataScript* eventData, CameraScript* camera)
{
    RectTransformScript* clickRect = self->m_HandleContainerRect != nullptr ? self->m_HandleContainerRect : self->m_FillContainerRect;
    if (IsNull(clickRect))
        return;
    const int32_t axis = AxisOfSlider(self);
    const RectScript rect = RectOfTransform(clickRect);
    const float extent = axis == 0 ? rect.m_Width : rect.m_Height;
    if (!(extent > 0.0f))
        return;
    Vector2Script local{};
    if (!RectTransformUtilityScreenPointToLocalPointInRectangle(clickRect, eventData->position, camera, local))
        return;
    local = {local.x - rect.m_XMin - self->m_Offset.x, local.y - rect.m_YMin - self->m_Offset.y};
    const float t = std::clamp(AxisOf(local, axis) / extent, 0.0f, 1.0f);
    SetNormalizedValue(self, ReverseValue(self) ? 1.0f - t : t);
}

// ---- managed members ----

void Construct(SliderScript* self)
{
    SelectableConstruct(&self->base);
    self->m_MaxValue = 1.0f;
    self->m_OnValueChanged = reinterpret_cast<VorlaEventScript*>(dravik_object_new(UIClass("Slider/SliderEvent")));
    ConstructVorlaEvent(self->m_OnValueChanged);
}

void ConstructEvent(VorlaEventScript* self)
{
    ConstructVorlaEvent(self);
}

template<auto Field>
auto Get(SliderScript* self)
{
    return self->*Field;
}

template<auto Field>
void SetRect(SliderScript* self, RectTransformScript* value)
{
    if (!SetClass(self->*Field, value))
        return;
    UpdateCachedReferences(self);
    UpdateVisuals(self);
}

void SetDirectionProperty(SliderScript* self, int32_t value)
{
    if (SetStruct(self->m_Direction, value))
        UpdateVisuals(self);
}

// The range settings re-clamp the value, raising the event when it moves.
template<auto Field, class T>
void SetRange(SliderScript* self, T value)
{
    if (!SetStruct(self->*Field, value))
        return;
    SliderSet(self, self->m_Value, true);
    UpdateVisuals(self);
}

void SetValueProperty(SliderScript* self, float value)
{
    SliderSet(self, value, true);
}

void SetNormalizedValueProperty(SliderScript* self, float value)
{
    SetNormalizedValue(self, value);
}

VorlaEventScript* GetOnValueChanged(SliderScript* self) { return self->m_OnValueChanged; }
void SetOnValueChanged(SliderScript* self, VorlaEventScript* value) { self->m_OnValueChanged = value; }
float GetStepSize(SliderScript* self) { return StepSize(self); }
void SetOne(SliderScript* self, float input) { SliderSet(self, input, true); }

void OnPointerDown(SliderScript* self, PointerEventDataScript* eventData)
{
    if (!Shared::MayDrag(self, eventData))
        return;
    Shared::CallSelectableBody("OnPointerDown", self, eventData);
    self->m_Offset = {0.0f, 0.0f};
    if (!IsNull(self->m_HandleContainerRect) &&
        RectTransformUtilityRectangleContainsScreenPoint(self->m_HandleRect, eventData->position, PointerEventDataEnterEventCamera(eventData)))
    {
        Vector2Script local{};
        if (RectTransformUtilityScreenPointToLocalPointInRectangle(self->m_HandleRect, eventData->position,
                                                                   PointerEventDataPressEventCamera(eventData), local))
            self->m_Offset = local;
        return;
    }
    UpdateDrag(self, eventData, PointerEventDataPressEventCamera(eventData));
}

void OnDrag(SliderScript* self, PointerEventDataScript* eventData)
{
    if (Shared::MayDrag(self, eventData))
        UpdateDrag(self, eventData, PointerEventDataPressEventCamera(eventData));
}

void OnEnable(SliderScript* self)
{
    SelectableOnEnable(&self->base);
    UpdateCachedReferences(self);
    SliderSet(self, self->m_Value, false);
    UpdateVisuals(self);
}

void OnDisable(SliderScript* self)
{
    SelectableOnDisable(&self->base);
}

void OnRectTransformDimensionsChange(SliderScript* self)
{
    if (IsActive(&self->base.base))
        UpdateVisuals(self);
}

void OnDidApplyAnimationProperties(SliderScript* self)
{
    self->m_Value = ClampValue(self, self->m_Value);
    const int32_t axis = AxisOfSlider(self);
    const bool reversed = ReverseValue(self);
    float old = SliderNormalizedValue(self);
    if (!IsNull(self->m_FillContainerRect) && !IsNull(self->m_FillRect))
    {
        if (FilledImage(self))
            old = self->m_FillImage->m_FillAmount;
        else
        {
            Vector2Script anchorMin = RectAnchorMin(self->m_FillRect);
            Vector2Script anchorMax = RectAnchorMax(self->m_FillRect);
            old = reversed ? 1.0f - AxisOf(anchorMin, axis) : AxisOf(anchorMax, axis);
        }
    }
    else if (!IsNull(self->m_HandleContainerRect) && !IsNull(self->m_HandleRect))
    {
        Vector2Script anchorMin = RectAnchorMin(self->m_HandleRect);
        old = reversed ? 1.0f - AxisOf(anchorMin, axis) : AxisOf(anchorMin, axis);
    }
    UpdateVisuals(self);
    if (old != SliderNormalizedValue(self))
    {
        UISystemProfilerApiAddMarker(dravik_string_new(kValueMarker), reinterpret_cast<ObjectScript*>(self));
        float value = self->m_Value;
        void* arguments[] = {&value};
        InvokeVorlaEvent(self->m_OnValueChanged, arguments);
    }
}


constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kVirtualAccessor = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodSpecialName;
constexpr uint32_t kPrivateAccessor = kDravikMethodPrivate | kDravikMethodSpecialName;
constexpr uint32_t kInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
constexpr uint32_t kPublicOverride = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kMessageOverride = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr const char* kSlider = "VorlaEngine.UI.Slider";
constexpr const char* kEvent = "VorlaEngine.UI.Slider/SliderEvent";
constexpr const char* kDirection = "VorlaEngine.UI.Slider/Direction";
constexpr const char* kPointer = "VorlaEngine.UI.PointerEventData";
constexpr const char* kSelectable = "VorlaEngine.UI.Selectable";
constexpr const char* kRect = "VorlaEngine.RectTransform";
using S = SliderScript;

const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};
constexpr uint32_t kCached = kDravikFieldPrivate | kDravikFieldNotSerialized;
const DravikFieldDefinition kFields[] = {
    {"m_FillRect", kRect, offsetof(S, m_FillRect), kDravikFieldPrivate, kStored},
    {"m_HandleRect", kRect, offsetof(S, m_HandleRect), kDravikFieldPrivate, kStored},
    {"m_Direction", kDirection, offsetof(S, m_Direction), kDravikFieldPrivate, kStored},
    {"m_MinValue", "System.Single", offsetof(S, m_MinValue), kDravikFieldPrivate, kStored},
    {"m_MaxValue", "System.Single", offsetof(S, m_MaxValue), kDravikFieldPrivate, kStored},
    {"m_WholeNumbers", "System.Boolean", offsetof(S, m_WholeNumbers), kDravikFieldPrivate, kStored},
    {"m_Value", "System.Single", offsetof(S, m_Value), kDravikFieldFamily, kStored},
    {"m_OnValueChanged", kEvent, offsetof(S, m_OnValueChanged), kDravikFieldPrivate, kStored},
    {"m_FillImage", "VorlaEngine.UI.Image", offsetof(S, m_FillImage), kCached},
    {"m_FillTransform", "VorlaEngine.Transform", offsetof(S, m_FillTransform), kCached},
    {"m_FillContainerRect", kRect, offsetof(S, m_FillContainerRect), kCached},
    {"m_HandleTransform", "VorlaEngine.Transform", offsetof(S, m_HandleTransform), kCached},
    {"m_HandleContainerRect", kRect, offsetof(S, m_HandleContainerRect), kCached},
    {"m_Offset", "VorlaEngine.Vector2", offsetof(S, m_Offset), kCached},
    {"m_Tracker", "VorlaEngine.DrivenRectTransformTracker", offsetof(S, m_Tracker), kDravikFieldPrivate},
};
constexpr auto kOwnMethods = std::to_array<DravikMethodDefinition>({
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"get_fillRect", kRect, "", kAccessor, DravikInstanceThunkFor<&Get<&S::m_FillRect>>},
    {"set_fillRect", "System.Void", kRect, kAccessor, DravikInstanceThunkFor<&SetRect<&S::m_FillRect>>},
    {"get_handleRect", kRect, "", kAccessor, DravikInstanceThunkFor<&Get<&S::m_HandleRect>>},
    {"set_handleRect", "System.Void", kRect, kAccessor, DravikInstanceThunkFor<&SetRect<&S::m_HandleRect>>},
    {"get_direction", kDirection, "", kAccessor, DravikInstanceThunkFor<&Get<&S::m_Direction>>},
    {"set_direction", "System.Void", kDirection, kAccessor, DravikInstanceThunkFor<&SetDirectionProperty>},
    {"get_minValue", "System.Single", "", kAccessor, DravikInstanceThunkFor<&Get<&S::m_MinValue>>},
    {"set_minValue", "System.Void", "System.Single", kAccessor, DravikInstanceThunkFor<&SetRange<&S::m_MinValue, float>>},
    {"get_maxValue", "System.Single", "", kAccessor, DravikInstanceThunkFor<&Get<&S::m_MaxValue>>},
    {"set_maxValue", "System.Void", "System.Single", kAccessor, DravikInstanceThunkFor<&SetRange<&S::m_MaxValue, float>>},
    {"get_wholeNumbers", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&Get<&S::m_WholeNumbers>>},
    {"set_wholeNumbers", "System.Void", "System.Boolean", kAccessor, DravikInstanceThunkFor<&SetRange<&S::m_WholeNumbers, bool>>},
    {"get_value", "System.Single", "", kVirtualAccessor, DravikInstanceThunkFor<&SliderValue>},
    {"set_value", "System.Void", "System.Single", kVirtualAccessor, DravikInstanceThunkFor<&SetValueProperty>},
    {"get_normalizedValue", "System.Single", "", kAccessor, DravikInstanceThunkFor<&SliderNormalizedValue>},
    {"set_normalizedValue", "System.Void", "System.Single", kAccessor, DravikInstanceThunkFor<&SetNormalizedValueProperty>},
    {"get_onValueChanged", kEvent, "", kAccessor, DravikInstanceThunkFor<&GetOnValueChanged>},
    {"set_onValueChanged", "System.Void", kEvent, kAccessor, DravikInstanceThunkFor<&SetOnValueChanged>},
    {"get_stepSize", "System.Single", "", kPrivateAccessor, DravikInstanceThunkFor<&GetStepSize>},
    {"Set", "System.Void", "System.Single", kDravikMethodPrivate, DravikInstanceThunkFor<&SetOne>},
    {"Set", "System.Void", "System.Single,System.Boolean", kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodNewSlot,
     DravikInstanceThunkFor<&SliderSet>},
    {"OnPointerDown", "System.Void", kPointer, kPublicOverride, DravikInstanceThunkFor<&OnPointerDown>},
    {"OnDrag", "System.Void", kPointer, kInterfaceMember, DravikInstanceThunkFor<&OnDrag>},
    {"OnEnable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnEnable>},
    {"OnDisable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnDisable>},
    {"OnRectTransformDimensionsChange", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnRectTransformDimensionsChange>},
    {"OnDidApplyAnimationProperties", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnDidApplyAnimationProperties>},
});
constexpr auto kMethods = JoinMethods(kOwnMethods, Shared::Methods("VorlaEngine.UI.Slider/Direction,System.Boolean"));
const DravikMethodDefinition kEventMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&ConstructEvent>},
};
const DravikFieldDefinition kDirectionFields[] = {
    VORLA_ENUM_MEMBER(kDirection, "LeftToRight", kSliderLeftToRight),
    VORLA_ENUM_MEMBER(kDirection, "RightToLeft", kSliderRightToLeft),
    VORLA_ENUM_MEMBER(kDirection, "BottomToTop", kSliderBottomToTop),
    VORLA_ENUM_MEMBER(kDirection, "TopToBottom", kSliderTopToBottom),
};
const char* const kInterfaces[] = {"VorlaEngine.UI.IDragHandler", "VorlaEngine.UI.IInitializePotentialDragHandler",
                                   "VorlaEngine.UI.ICanvasElement"};
constexpr uint32_t kNested = kDravikClassNestedPublic | kDravikClassSerializable;

const DravikClassDefinition kClasses[] = {
    {kUINamespace, "Slider", kSelectable, kDravikClassPublic, sizeof(S), kFields, kMethods, {}, kInterfaces},
    {kUINamespace, "Direction", "System.Enum", kDravikClassNestedPublic | kDravikClassSealed, 0, kDirectionFields, {}, {}, {}, kSlider, 0,
     "System.Int32"},
    {kUINamespace, "SliderEvent", "VorlaEngine.Events.VorlaEvent`1<System.Single>", kNested, sizeof(VorlaEventScript), {}, kEventMethods, {}, {},
     kSlider},
};
} // namespace

float SliderValue(SliderScript* self)
{
    return self->m_WholeNumbers ? std::nearbyint(self->m_Value) : self->m_Value;
}

float SliderNormalizedValue(SliderScript* self)
{
    if (Approximately(self->m_MinValue, self->m_MaxValue))
        return 0.0f;
    return std::clamp((SliderValue(self) - self->m_MinValue) / (self->m_MaxValue - self->m_MinValue), 0.0f, 1.0f);
}

void SliderSet(SliderScript* self, float input, bool sendCallback)
{
    const float newValue = ClampValue(self, input);
    if (self->m_Value == newValue)
        return;
    self->m_Value = newValue;
    UpdateVisuals(self);
    if (!sendCallback)
        return;
    UISystemProfilerApiAddMarker(dravik_string_new(kValueMarker), reinterpret_cast<ObjectScript*>(self));
    float value = newValue;
    void* arguments[] = {&value};
    InvokeVorlaEvent(self->m_OnValueChanged, arguments);
}

std::span<const DravikClassDefinition> GetSliderScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
