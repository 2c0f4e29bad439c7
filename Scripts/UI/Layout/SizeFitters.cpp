/*
 * Sizes a component's own rect, either from the rect's layout answers or from a width-to-height
 * ratio. The content fitter resizes only in its two layout steps; its setters and messages merely
 * mark the rect for rebuild. The aspect fitter resizes directly from its setters and dimension
 * messages, puts off the resize after enabling to its next Update through a flag, and has empty
 * layout steps. Both find their rect through OwnRect, which keeps it in the component. The tables
 * at the end bind the functions and field offsets to managed names.
 */
#include "Scripts/UI/Layout/SizeFitters.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Engine/AttributeScripts.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Scripts/UI/Layout/LayoutRebuilder.h"
#include "Scripts/UI/Layout/LayoutRects.h"
#include "Scripts/UI/Layout/LayoutUtility.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <cmath>

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;
using Content = ContentSizeFitterScript;
using Aspect = AspectRatioFitterScript;

// The cast goes through void*, so the argument must be an object that begins with its ObjectScript
// part. The engine's own object comparison decides what counts as null, not a bare pointer test.
bool IsNull(void* object)
{
    return CompareBaseObjects(static_cast<ObjectScript*>(object), nullptr);
}

// Looks the rect up on first use and again whenever the kept one compares as null. The result can
// still be null, since AsRectTransform gives null for a plain transform. Fitter needs an m_Rect
// and the same four-level base chain.
template<class Fitter>
RectTransformScript* OwnRect(Fitter* self)
{
    if (IsNull(self->m_Rect))
        self->m_Rect = AsRectTransform(GetTransform(&self->base.base.base.base));
    return self->m_Rect;
}

// ---- ContentSizeFitter ----

void ContentConstruct(Content*) {}

// Changes no size itself: it asks for a rebuild, and the new size is set when SetLayoutHorizontal
// and SetLayoutVertical run. An inactive component asks for nothing.
void ContentSetDirty(Content* self)
{
    if (!IsActive(&self->base))
        return;
    MarkLayoutForRebuild(OwnRect(self));
}

template<auto Field>
int32_t ContentGet(Content* self)
{
    return self->*Field;
}

// The field is a template argument, so one body serves both fit properties. A rebuild is asked for
// only when SetStruct returns true.
template<auto Field>
void ContentSet(Content* self, int32_t value)
{
    if (SetStruct(self->*Field, value))
        ContentSetDirty(self);
}

// Fit 0 leaves the axis alone, so a size set by hand or by another component stays. Fit 1 takes
// the min size and every other value the preferred size: with a min of 40 and a preferred of 90,
// fit 1 sets 40 and fit 2 sets 90.
void FitAlongAxis(Content* self, int32_t axis)
{
    const int32_t fit = axis == 0 ? self->m_HorizontalFit : self->m_VerticalFit;
    if (fit == 0)
        return;
    RectTransformScript* rect = OwnRect(self);
    const float size = fit == 1 ? LayoutUtilityGetMinSize(rect, axis) : LayoutUtilityGetPreferredSize(rect, axis);
    RectTransformSetSizeWithCurrentAnchors(rect, axis, size);
}

void ContentSetLayoutHorizontal(Content* self)
{
    FitAlongAxis(self, 0);
}

// A step of its own, so that when the horizontal step has run first, a height that depends on the
// width is asked for with the new width in place.
void ContentSetLayoutVertical(Content* self)
{
    FitAlongAxis(self, 1);
}

// Marks without the active check of ContentSetDirty, so the request is not lost if the component
// already counts as inactive here.
void ContentOnDisable(Content* self)
{
    MarkLayoutForRebuild(OwnRect(self));
}

// ---- AspectRatioFitter ----

void AspectConstruct(Aspect* self)
{
    // Starts as a square; a ratio of 0 would be turned away by UsableRatio.
    self->m_AspectRatio = 1.0f;
}

// A ratio of 0 or less, or NaN, would divide by zero or size by NaN.
bool UsableRatio(float ratio)
{
    // NaN already fails the comparison; isfinite is there to turn away infinity.
    return ratio > 0.0f && std::isfinite(ratio);
}

// A rect's size is the parent's size times the anchor span, plus the size delta; this solves for
// the delta. With a parent width of 800, anchors 0 to 1 and a wanted width of 600, it gives 600 -
// 800 * 1 = -200. The anchors are read from the rect, so they must be set before the call.
float SizeDeltaToProduceSize(RectTransformScript* rect, Vector2Script parentSize, float size, int32_t axis)
{
    Vector2Script anchorMin = RectAnchorMin(rect);
    Vector2Script anchorMax = RectAnchorMax(rect);
    return size - AxisOf(parentSize, axis) * (AxisOf(anchorMax, axis) - AxisOf(anchorMin, axis));
}

// Applies the ratio at once, without a rebuild. It is also the OnRectTransformDimensionsChange
// handler, so the ratio is applied again after the rect's dimensions change.
void UpdateRect(Aspect* self)
{
    if (!IsActive(&self->base))
        return;
    RectTransformScript* rect = OwnRect(self);
    const float ratio = self->m_AspectRatio;
    // A plain transform gives no rect, and there is nothing to size.
    if (rect == nullptr)
        return;
    switch (self->m_AspectMode)
    {
        // Width is kept and height follows: a width of 200 at ratio 2 gives a height of 100.
        case 1:
            if (UsableRatio(ratio))
                RectTransformSetSizeWithCurrentAnchors(rect, 1, RectSize(rect, 0) / ratio);
            break;
        case 2:
            RectTransformSetSizeWithCurrentAnchors(rect, 0, RectSize(rect, 1) * ratio);
            break;
        case 3:
        case 4:
        {
            if (!UsableRatio(ratio))
                break;
            // Stretching the anchors over the whole parent comes first: SizeDeltaToProduceSize
            // reads them back, and the axis whose delta stays 0 then spans the parent exactly.
            RectSetAnchorMin(rect, {0.0f, 0.0f});
            RectSetAnchorMax(rect, {1.0f, 1.0f});
            RectSetAnchoredPosition(rect, {0.0f, 0.0f});
            const Vector2Script parent = RectTransformGetParentSize(rect);
            Vector2Script sizeDelta{0.0f, 0.0f};
            // The comparison asks whether a rect of full parent height is narrower than the
            // parent. For a parent of 800 by 600 at ratio 1, 600 < 800 holds. Mode 3 then keeps
            // the height and sets the width delta to 600 - 800 = -200, a 600 by 600 rect inside
            // the parent. Mode 4 keeps the width and sets the height delta to 800 - 600 = 200, an
            // 800 by 800 rect covering it.
            if ((parent.y * ratio < parent.x) != (self->m_AspectMode == 3))
                sizeDelta.y = SizeDeltaToProduceSize(rect, parent, parent.x / ratio, 1);
            else
                sizeDelta.x = SizeDeltaToProduceSize(rect, parent, parent.y * ratio, 0);
            RectSetSizeDelta(rect, sizeDelta);
            break;
        }
        default:
            break;
    }
}

int32_t AspectGetMode(Aspect* self)
{
    return self->m_AspectMode;
}

void AspectSetMode(Aspect* self, int32_t value)
{
    if (SetStruct(self->m_AspectMode, value))
        UpdateRect(self);
}

float AspectGetRatio(Aspect* self)
{
    return self->m_AspectRatio;
}

void AspectSetRatio(Aspect* self, float value)
{
    if (SetStruct(self->m_AspectRatio, value))
        UpdateRect(self);
}

// Only sets the flag; the next AspectUpdate does the resize. A setter or dimension message in
// between may resize earlier, and the flag still stands.
void AspectOnEnable(Aspect* self)
{
    self->m_DelayedSetDirty = true;
}

void AspectUpdate(Aspect* self)
{
    if (!self->m_DelayedSetDirty)
        return;
    // Cleared before the call, so a flag set again while UpdateRect runs is kept for the next
    // Update.
    self->m_DelayedSetDirty = false;
    UpdateRect(self);
}

void AspectOnDisable(Aspect* self)
{
    MarkLayoutForRebuild(OwnRect(self));
}

// Stands in for both layout steps, which the interface requires; the ratio is applied by
// UpdateRect instead.
void AspectNothing(Aspect*) {}

constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot;
// Without the new-slot flag the method overrides the base class's virtual of that name instead of
// hiding it.
constexpr uint32_t kMessageOverride = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kProtected = kDravikMethodFamily;
constexpr uint32_t kCtor = kDravikMethodFamily | kDravikMethodSpecialName;

const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};
// Named arrays, because a string literal cannot be a template argument.
constexpr char kRectTransformName[] = "VorlaEngine.RectTransform";
constexpr char kContentMenu[] = "Layout/Content Size Fitter";
constexpr char kAspectMenu[] = "Layout/Aspect Ratio Fitter";
const DravikAttributeDefinition kContentAttributes[] = {
    {"VorlaEngine.RequireComponent", &InitRequireComponent<kRectTransformName>},
    {"VorlaEngine.AddComponentMenu", &InitAddComponentMenu<kContentMenu, 141>},
};
const DravikAttributeDefinition kAspectAttributes[] = {
    {"VorlaEngine.RequireComponent", &InitRequireComponent<kRectTransformName>},
    {"VorlaEngine.AddComponentMenu", &InitAddComponentMenu<kAspectMenu, 142>},
    {"VorlaEngine.DisallowMultipleComponent"},
};

// Managed names are tied to members by offset alone and may differ, as m_RectTransform and m_Rect
// do. The rect is looked up at run time, so it is not serialized.
const DravikFieldDefinition kContentFields[] = {
    {"m_HorizontalFit", "VorlaEngine.UI.ContentSizeFitter/FitMode", offsetof(Content, m_HorizontalFit), kDravikFieldFamily, kStored},
    {"m_VerticalFit", "VorlaEngine.UI.ContentSizeFitter/FitMode", offsetof(Content, m_VerticalFit), kDravikFieldFamily, kStored},
    {"m_RectTransform", "VorlaEngine.RectTransform", offsetof(Content, m_Rect), kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"m_Tracker", "VorlaEngine.DrivenRectTransformTracker", offsetof(Content, m_Tracker), kDravikFieldPrivate},
};
// Type and parameter strings must agree with the bound function's signature. SetDirty, OnEnable
// and the dimension message share one function.
const DravikMethodDefinition kContentMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&ContentConstruct>},
    {"get_horizontalFit", "VorlaEngine.UI.ContentSizeFitter/FitMode", "", kAccessor, DravikInstanceThunkFor<&ContentGet<&Content::m_HorizontalFit>>},
    {"set_horizontalFit", "System.Void", "VorlaEngine.UI.ContentSizeFitter/FitMode", kAccessor,
     DravikInstanceThunkFor<&ContentSet<&Content::m_HorizontalFit>>},
    {"get_verticalFit", "VorlaEngine.UI.ContentSizeFitter/FitMode", "", kAccessor, DravikInstanceThunkFor<&ContentGet<&Content::m_VerticalFit>>},
    {"set_verticalFit", "System.Void", "VorlaEngine.UI.ContentSizeFitter/FitMode", kAccessor,
     DravikInstanceThunkFor<&ContentSet<&Content::m_VerticalFit>>},
    {"SetLayoutHorizontal", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&ContentSetLayoutHorizontal>},
    {"SetLayoutVertical", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&ContentSetLayoutVertical>},
    {"SetDirty", "System.Void", "", kProtected, DravikInstanceThunkFor<&ContentSetDirty>},
    {"OnEnable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&ContentSetDirty>},
    {"OnDisable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&ContentOnDisable>},
    {"OnRectTransformDimensionsChange", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&ContentSetDirty>},
};
// These values are the ones FitAlongAxis tests; change both together.
const DravikFieldDefinition kFitModeFields[] = {
    VORLA_ENUM_MEMBER("VorlaEngine.UI.ContentSizeFitter/FitMode", "Unconstrained", 0),
    VORLA_ENUM_MEMBER("VorlaEngine.UI.ContentSizeFitter/FitMode", "MinSize", 1),
    VORLA_ENUM_MEMBER("VorlaEngine.UI.ContentSizeFitter/FitMode", "PreferredSize", 2),
};

const DravikFieldDefinition kAspectFields[] = {
    {"m_AspectMode", "VorlaEngine.UI.AspectRatioFitter/AspectMode", offsetof(Aspect, m_AspectMode), kDravikFieldPrivate, kStored},
    {"m_AspectRatio", "System.Single", offsetof(Aspect, m_AspectRatio), kDravikFieldPrivate, kStored},
    {"m_RectTransform", "VorlaEngine.RectTransform", offsetof(Aspect, m_Rect), kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"m_PendingUpdate", "System.Boolean", offsetof(Aspect, m_DelayedSetDirty), kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"m_Tracker", "VorlaEngine.DrivenRectTransformTracker", offsetof(Aspect, m_Tracker), kDravikFieldPrivate},
};
const DravikMethodDefinition kAspectMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&AspectConstruct>},
    {"get_aspectMode", "VorlaEngine.UI.AspectRatioFitter/AspectMode", "", kAccessor, DravikInstanceThunkFor<&AspectGetMode>},
    {"set_aspectMode", "System.Void", "VorlaEngine.UI.AspectRatioFitter/AspectMode", kAccessor, DravikInstanceThunkFor<&AspectSetMode>},
    {"get_aspectRatio", "System.Single", "", kAccessor, DravikInstanceThunkFor<&AspectGetRatio>},
    {"set_aspectRatio", "System.Void", "System.Single", kAccessor, DravikInstanceThunkFor<&AspectSetRatio>},
    {"SetLayoutHorizontal", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&AspectNothing>},
    {"SetLayoutVertical", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&AspectNothing>},
    {"SetDirty", "System.Void", "", kProtected, DravikInstanceThunkFor<&UpdateRect>},
    {"UpdateRect", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&UpdateRect>},
    {"OnEnable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&AspectOnEnable>},
    {"Update", "System.Void", "", kProtected | kDravikMethodVirtual | kDravikMethodNewSlot, DravikInstanceThunkFor<&AspectUpdate>},
    {"OnDisable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&AspectOnDisable>},
    {"OnRectTransformDimensionsChange", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&UpdateRect>},
};
// These values are the case labels in UpdateRect; 0 has no case and leaves the rect as it is.
const DravikFieldDefinition kAspectModeFields[] = {
    VORLA_ENUM_MEMBER("VorlaEngine.UI.AspectRatioFitter/AspectMode", "None", 0),
    VORLA_ENUM_MEMBER("VorlaEngine.UI.AspectRatioFitter/AspectMode", "WidthControlsHeight", 1),
    VORLA_ENUM_MEMBER("VorlaEngine.UI.AspectRatioFitter/AspectMode", "HeightControlsWidth", 2),
    VORLA_ENUM_MEMBER("VorlaEngine.UI.AspectRatioFitter/AspectMode", "FitInParent", 3),
    VORLA_ENUM_MEMBER("VorlaEngine.UI.AspectRatioFitter/AspectMode", "EnvelopeParent", 4),
};

const char* const kSelfController[] = {"VorlaEngine.UI.ILayoutSelfController"};
constexpr uint32_t kNestedEnum = kDravikClassNestedPublic | kDravikClassSealed;

// Each enum names its enclosing class by string, and its System.Int32 storage matches the int32_t
// fields and accessors.
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "ContentSizeFitter", "VorlaEngine.UI.UIBehaviour", kDravikClassPublic, sizeof(Content), kContentFields, kContentMethods,
     kContentAttributes, kSelfController},
    {kUINamespace, "FitMode", "System.Enum", kNestedEnum, 0, kFitModeFields, {}, {}, {}, "VorlaEngine.UI.ContentSizeFitter", 0, "System.Int32"},
    {kUINamespace, "AspectRatioFitter", "VorlaEngine.UI.UIBehaviour", kDravikClassPublic, sizeof(Aspect), kAspectFields, kAspectMethods,
     kAspectAttributes, kSelfController},
    {kUINamespace, "AspectMode", "System.Enum", kNestedEnum, 0, kAspectModeFields, {}, {}, {}, "VorlaEngine.UI.AspectRatioFitter", 0,
     "System.Int32"},
};
} // namespace

// The span views a static array, so it stays valid for the whole run and the caller frees nothing.
std::span<const DravikClassDefinition> GetSizeFitterScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
