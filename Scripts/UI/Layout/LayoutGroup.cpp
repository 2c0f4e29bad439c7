/*
 * Lays children out in a row or a column and holds the shared base that other layout groups build
 * on. A pass starts with the horizontal calculation, which gathers the children that take part
 * into m_RectChildList. The calculate steps add up minimum, preferred and flexible totals per
 * axis, and the set steps read those totals and the same list to place each child, so an axis must
 * be calculated before it is set. Property changes and messages lead to a rebuild mark, which
 * LayoutGroupSetDirty puts off through a small iterator when a rebuild is already running. The
 * tables register all of this with the managed runtime.
 */
#include "Scripts/UI/Layout/LayoutGroup.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Scripts/Engine/AttributeScripts.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/Layout/LayoutElement.h"
#include "Scripts/UI/Layout/LayoutInterfaces.h"
#include "Scripts/UI/Layout/LayoutRebuilder.h"
#include "Scripts/UI/Layout/LayoutRects.h"
#include "Scripts/UI/Layout/LayoutUtility.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Scripts/UI/Utility/ObjectPool.h"

#include <algorithm>

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

using G = LayoutGroupScript;
using HV = HorizontalOrVerticalLayoutGroupScript;

// The one-frame-late mark: yields once, then marks; disposing before the
// second step drops the mark.
struct DelayedSetDirtyScript
{
    // Must stay the first member: the iterator is allocated as a managed object and handed out
    // through the address of this header.
    DravikObject header;
    // Listed in kDelayedFields, so the runtime knows about the reference while the iterator waits.
    RectTransformScript* rect;
    int32_t state;   // 0 before the first step, 1 waiting, 2 done
};


bool IsNull(void* object)
{
    return IsNullObject(object);
}

// The first call moves 0 to 1 and returns true, which is the one yield. The second moves 1 to 2,
// marks and returns false. Later calls return false and mark nothing.
bool DelayedMoveNext(DelayedSetDirtyScript* self)
{
    if (self->state == 0)
    {
        self->state = 1;
        return true;
    }
    if (self->state == 1)
    {
        // Set before the mark, so a call that comes back in while marking finds the iterator done
        // and does not mark twice.
        self->state = 2;
        MarkLayoutForRebuild(self->rect);
    }
    return false;
}

// The yielded value is null, which a coroutine takes as a wait until the next frame.
DravikObject* DelayedCurrent(DelayedSetDirtyScript*)
{
    return nullptr;
}

void DelayedReset(DelayedSetDirtyScript*)
{
    dravik_raise_exception(dravik_get_exception_not_supported("The delayed layout mark cannot be reset."));
}

// Works from either earlier state: with 2 stored, the next step falls through both tests and ends.
void DelayedDispose(DelayedSetDirtyScript* self)
{
    self->state = 2;
}

DravikObject* DelayedSetDirtyManaged(RectTransformScript* rect)
{
    return NewDelayedSetDirty(rect);
}

// ---- LayoutGroup ----

void Construct(G* self)
{
    LayoutGroupConstruct(self);
}

RectOffsetScript* GetPadding(G* self)
{
    return self->m_Padding;
}

// Compares references, not the four sides. Assigning the same RectOffset after editing it in place
// therefore causes no mark.
void SetPadding(G* self, RectOffsetScript* value)
{
    if (self->m_Padding == value)
        return;
    self->m_Padding = value;
    LayoutGroupSetDirty(self);
}

int32_t GetChildAlignment(G* self)
{
    return self->m_ChildAlignment;
}

void SetChildAlignment(G* self, int32_t value)
{
    LayoutGroupSetProperty(self, self->m_ChildAlignment, value);
}

RectTransformScript* GetRectTransformManaged(G* self)
{
    return LayoutGroupRect(self);
}

// Hands out the live list, not a copy. The next gather clears and refills this same object, so a
// caller must not hold on to its contents across passes.
DravikObject* GetRectChildren(G* self)
{
    return self->m_RectChildList;
}

// The base step only gathers. A derived group that overrides it has to gather too before it
// measures, as CalculateHorizontal does.
void CalculateHorizontalBase(G* self)
{
    LayoutGroupGatherChildren(self);
}

// Total picks the vector and Axis its component at compile time, so one template serves six
// getters: m_TotalMin with axis 1 answers minHeight. The answers are those of the last calculate
// step for that axis.
template<auto Total, int32_t Axis>
float TotalOf(G* self)
{
    const Vector2Script& v = self->*Total;
    return Axis == 0 ? v.x : v.y;
}

int32_t LayoutPriority(G*)
{
    return 0;
}

// Axis 0 reads the width; any other value reads the height.
float GetTotalMinSize(G* self, int32_t axis)
{
    return axis == 0 ? self->m_TotalMin.x : self->m_TotalMin.y;
}

float GetTotalPreferredSize(G* self, int32_t axis)
{
    return axis == 0 ? self->m_TotalPreferred.x : self->m_TotalPreferred.y;
}

float GetTotalFlexibleSize(G* self, int32_t axis)
{
    return axis == 0 ? self->m_TotalFlexible.x : self->m_TotalFlexible.y;
}

void SetLayoutInputForAxisManaged(G* self, float totalMin, float totalPreferred, float totalFlexible, int32_t axis)
{
    LayoutGroupSetLayoutInputForAxis(self, totalMin, totalPreferred, totalFlexible, axis);
}

float GetAlignmentOnAxis(G* self, int32_t axis)
{
    return LayoutGroupAlignmentOnAxis(self, axis);
}

float GetStartOffset(G* self, int32_t axis, float required)
{
    return LayoutGroupGetStartOffset(self, axis, required);
}

// This and the next function are two overloads of SetChildAlongAxis on the managed side. They need
// different names here because a thunk takes a function's address, which would be ambiguous for an
// overloaded name. Neither uses the group.
void SetChildAlongAxisKeepingSize(G*, RectTransformScript* child, int32_t axis, float pos)
{
    LayoutGroupSetChildAlongAxis(child, axis, pos);
}

void SetChildAlongAxisWithSize(G*, RectTransformScript* child, int32_t axis, float pos, float size)
{
    LayoutGroupSetChildAlongAxisSized(child, axis, pos, size);
}

// A group is a root when it has no parent, or when no component on its direct parent is a layout
// group. Groups further up do not count.
bool IsRootLayoutGroup(G* self)
{
    TransformScript* parent = TransformGetParent(GetTransform(&self->base.base.base.base));
    if (parent == nullptr)
        return true;
    return GetComponent(GetGameObject(&parent->base), ScriptTypeOf<ILayoutGroupTag>()) == nullptr;
}

void SetDirtyManaged(G* self)
{
    LayoutGroupSetDirty(self);
}

void OnEnable(G* self)
{
    LayoutGroupSetDirty(self);
}

// Goes straight to the mark. LayoutGroupSetDirty would drop it for a group that no longer counts
// as active, and its delayed path needs a coroutine on this component.
void OnDisable(G* self)
{
    MarkLayoutForRebuild(LayoutGroupRect(self));
}

void OnRectTransformDimensionsChange(G* self)
{
    // The size of a nested group is set by the group above it, so marking on that change would ask
    // for another rebuild for each placement. Only a root reacts to its own size.
    if (IsRootLayoutGroup(self))
        LayoutGroupSetDirty(self);
}

// ---- HorizontalOrVerticalLayoutGroup ----

void ConstructLinear(HV* self)
{
    // The base comes first, so the padding and the child list exist before anything else uses the
    // group.
    LayoutGroupConstruct(&self->base);
    self->m_Spacing = 0.0f;
    self->m_ChildForceExpandWidth = self->m_ChildForceExpandHeight = true;
    self->m_ChildControlWidth = self->m_ChildControlHeight = true;
}

template<auto Field>
auto GetLinear(HV* self)
{
    return self->*Field;
}

template<auto Field, class T>
void SetLinear(HV* self, T value)
{
    // Passes the field by reference, so the shared helper does the comparing, storing and marking.
    LayoutGroupSetProperty(&self->base, self->*Field, value);
}

using ChildSizes = LayoutSizes;

// Into sizes, as LayoutUtilityGetSizes does.
[[gnu::always_inline]] inline void GetChildSizes(RectTransformScript* child, int32_t axis, bool controlSize, bool forceExpand, ChildSizes& sizes)
{
    // With control on, the child's own layout values decide. With it off, the child keeps its
    // present size, reported as both minimum and preferred, so the interpolation in
    // SetChildrenAlongAxis has no range to work in.
    if (controlSize)
        LayoutUtilityGetSizes(child, axis, sizes);
    else
    {
        Vector2Script sizeDelta = RectTransformGetSizeDelta(child);
        sizes.min = sizes.preferred = AxisOf(sizeDelta, axis);
        sizes.flexible = 0.0f;
    }
    // Raises the weight to at least 1 and never lowers it: 0 becomes 1, while 3 stays 3. This also
    // applies to a child whose size is not controlled; it then gets a wider cell, not a wider
    // rect.
    if (forceExpand)
        sizes.flexible = std::max(sizes.flexible, 1.0f);
}

bool ControlsSize(HV* self, int32_t axis)
{
    return axis == 0 ? self->m_ChildControlWidth : self->m_ChildControlHeight;
}

bool ForcesExpand(HV* self, int32_t axis)
{
    return axis == 0 ? self->m_ChildForceExpandWidth : self->m_ChildForceExpandHeight;
}

// Measures one axis from the gathered children and stores the three totals. Along the group's
// direction the sizes add up; across it the largest child decides.
void CalcAlongAxis(HV* self, int32_t axis, bool isVertical)
{
    LayoutGroupScript* group = &self->base;
    const float padding = LayoutGroupPaddingOnAxis(group, axis);
    const bool controlSize = ControlsSize(self, axis);
    const bool forceExpand = ForcesExpand(self, axis);
    // Both totals start at the padding, so a group without children still reports that much.
    float totalMin = padding;
    float totalPreferred = padding;
    float totalFlexible = 0.0f;
    // True when the axis measured is not the one the children run along. A vertical group gives
    // true for axis 0 and false for axis 1; a horizontal group the reverse.
    const bool alongOtherAxis = isVertical ^ (axis == 1);
    const int32_t count = LayoutGroupChildCount(group);
    for (int32_t i = 0; i < count; ++i)
    {
        ChildSizes sizes;
        GetChildSizes(LayoutGroupChild(group, i), axis, controlSize, forceExpand, sizes);
        if (alongOtherAxis)
        {
            // Padding is added to each child before comparing, since the total already contains
            // it. Minimums of 30 and 50 with padding 10 give 60.
            totalMin = std::max(sizes.min + padding, totalMin);
            totalPreferred = std::max(sizes.preferred + padding, totalPreferred);
            totalFlexible = std::max(sizes.flexible, totalFlexible);
        }
        else
        {
            // Adds one gap after each child, the last included; the surplus gap comes off after
            // the loop. Three children of 20 with spacing 5 and padding 10 reach 85 here and end
            // at 80.
            totalMin += sizes.min + self->m_Spacing;
            totalPreferred += sizes.preferred + self->m_Spacing;
            totalFlexible += sizes.flexible;
        }
    }
    // Without the count test, an empty group would report its padding less one gap that was never
    // added.
    if (!alongOtherAxis && count > 0)
    {
        totalMin -= self->m_Spacing;
        totalPreferred -= self->m_Spacing;
    }
    // Keeps preferred from falling below minimum, so the range that SetChildrenAlongAxis divides
    // by is never negative.
    totalPreferred = std::max(totalMin, totalPreferred);
    LayoutGroupSetLayoutInputForAxis(group, totalMin, totalPreferred, totalFlexible, axis);
}

// Here size is the cell, not always the child. A controlled child fills it. Any other child keeps
// its own size and is aligned inside: a child of 40 in a cell of 100 with alignment 0.5 starts 30
// after pos.
void PlaceChild(HV* self, RectTransformScript* child, int32_t axis, float pos, float size, float alignment)
{
    if (ControlsSize(self, axis))
    {
        LayoutGroupSetChildAlongAxisSized(child, axis, pos, size);
        return;
    }
    Vector2Script sizeDelta = RectTransformGetSizeDelta(child);
    LayoutGroupSetChildAlongAxis(child, axis, pos + (size - AxisOf(sizeDelta, axis)) * alignment);
}

// Places the children along one axis. It relies on the list from the last gather and, along the
// group's direction, on the totals CalcAlongAxis stored for the same axis; it does not recompute
// either.
void SetChildrenAlongAxis(HV* self, int32_t axis, bool isVertical)
{
    LayoutGroupScript* group = &self->base;
    const float size = RectSize(LayoutGroupRect(group), axis);
    const bool controlSize = ControlsSize(self, axis);
    const bool forceExpand = ForcesExpand(self, axis);
    const float alignment = LayoutGroupAlignmentOnAxis(group, axis);
    const float padding = LayoutGroupPaddingOnAxis(group, axis);
    const bool alongOtherAxis = isVertical ^ (axis == 1);
    const int32_t count = LayoutGroupChildCount(group);
    if (alongOtherAxis)
    {
        // Across the group's direction each child is placed on its own, with no spacing and no
        // share of the others' space.
        const float inner = size - padding;
        for (int32_t i = 0; i < count; ++i)
        {
            RectTransformScript* child = LayoutGroupChild(group, i);
            ChildSizes sizes;
            GetChildSizes(child, axis, controlSize, forceExpand, sizes);
            // A flexible child may grow to the inner size, any other stops at its preferred size.
            // In a group of 100 with padding 10, a flexible child with minimum 20 gets 90, and an
            // inflexible one with preferred 60 gets 60.
            const float required = std::clamp(inner, sizes.min, sizes.flexible > 0.0f ? size : sizes.preferred);
            // Placing children leaves the group's own rect as it is, so its size
            // is read once rather than per child.
            PlaceChild(self, child, axis, LayoutGroupStartOffsetWithin(group, axis, required, size), required, alignment);
        }
        return;
    }
    const float totalMin = axis == 0 ? group->m_TotalMin.x : group->m_TotalMin.y;
    const float totalPreferred = axis == 0 ? group->m_TotalPreferred.x : group->m_TotalPreferred.y;
    const float totalFlexible = axis == 0 ? group->m_TotalFlexible.x : group->m_TotalFlexible.y;
    // The first child starts after the leading padding, left or top.
    float pos = static_cast<float>(RectOffsetSide(group->m_Padding, axis == 0 ? 0 : 2));
    // With no flexible child to take up the spare room, alignment shifts the whole run. The stored
    // total includes padding and the helper adds padding again, hence the subtraction. With size
    // 200, preferred 120, padding 10 on each side and alignment 0.5, the surplus is 80 and the run
    // starts at 10 + 40 = 50.
    if (totalFlexible == 0.0f && totalPreferred < size)
        pos = LayoutGroupStartOffsetWithin(group, axis, totalPreferred - padding, size);
    // How far the children get from minimum towards preferred: totals of 100 and 200 in a size of
    // 150 give 0.5. Equal totals keep 0, which avoids dividing by zero.
    float minMaxLerp = 0.0f;
    if (totalMin != totalPreferred)
        minMaxLerp = std::clamp((size - totalMin) / (totalPreferred - totalMin), 0.0f, 1.0f);
    // Room beyond the preferred total, per unit of flexible weight. With 100 to spare and weights
    // 3 and 1, a unit is worth 25, so the children gain 75 and 25.
    float itemFlexibleMultiplier = 0.0f;
    if (size > totalPreferred && totalFlexible > 0.0f)
        itemFlexibleMultiplier = (size - totalPreferred) / totalFlexible;
    for (int32_t i = 0; i < count; ++i)
    {
        RectTransformScript* child = LayoutGroupChild(group, i);
        ChildSizes sizes;
        // Read again with the same flags as in CalcAlongAxis; other flags would give sizes that do
        // not fit the stored totals.
        GetChildSizes(child, axis, controlSize, forceExpand, sizes);
        const float childSize = sizes.min + (sizes.preferred - sizes.min) * minMaxLerp + sizes.flexible * itemFlexibleMultiplier;
        PlaceChild(self, child, axis, pos, childSize, alignment);
        // Advances by the cell, not by the child's rect, so a child that keeps its own size still
        // takes up its whole share.
        pos += childSize + self->m_Spacing;
    }
}

void CalcAlongAxisManaged(HV* self, int32_t axis, bool isVertical)
{
    CalcAlongAxis(self, axis, isVertical);
}

void SetChildrenAlongAxisManaged(HV* self, int32_t axis, bool isVertical)
{
    SetChildrenAlongAxis(self, axis, isVertical);
}

// ---- the two orientations ----

template<bool Vertical>
void CalculateHorizontal(HV* self)
{
    // The only gather in a pass of these groups. The vertical calculation and both set steps reuse
    // the list, so this step has to run first.
    LayoutGroupGatherChildren(&self->base);
    CalcAlongAxis(self, 0, Vertical);
}

template<bool Vertical>
void CalculateVertical(HV* self)
{
    CalcAlongAxis(self, 1, Vertical);
}

template<bool Vertical>
void SetHorizontal(HV* self)
{
    SetChildrenAlongAxis(self, 0, Vertical);
}

template<bool Vertical>
void SetVertical(HV* self)
{
    SetChildrenAlongAxis(self, 1, Vertical);
}

// The abstract classes get a protected constructor, the two concrete groups the public one below.
constexpr uint32_t kCtor = kDravikMethodFamily | kDravikMethodSpecialName;
constexpr uint32_t kPublicCtor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kProtectedAccessor = kDravikMethodFamily | kDravikMethodSpecialName;
constexpr uint32_t kInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot;
constexpr uint32_t kInterfaceGetter = kInterfaceMember | kDravikMethodSpecialName;
constexpr uint32_t kAbstract = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodAbstract | kDravikMethodNewSlot;
// Without the new-slot flag these replace the slots LayoutGroup declared, which is how a call
// through the base reaches the row or column version.
constexpr uint32_t kPublicOverride = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kMessageOverride = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig;
// Opens a new slot where kMessageOverride takes over one from the base class.
// OnTransformChildrenChanged is the one message here that uses it.
constexpr uint32_t kMessageFirstSlot = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
constexpr uint32_t kProtected = kDravikMethodFamily;
// For the iterator, whose interface methods no derived class may replace.
constexpr uint32_t kInterfaceFinal = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;

constexpr char kAlignmentFormerName[] = "m_Alignment";
// Writes the old name straight into the attribute object at byte 16, so it depends on that
// object's field layout. With it, data saved under m_Alignment loads into m_ChildAlignment.
void FormerAlignmentName(DravikObject* attribute)
{
    *reinterpret_cast<DravikString**>(reinterpret_cast<char*>(attribute) + 16) = dravik_string_new(kAlignmentFormerName);
}
const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};
const DravikAttributeDefinition kStoredAlignment[] = {
    {"VorlaEngine.Serialization.FormerlySerializedAsAttribute", &FormerAlignmentName},
    {"VorlaEngine.SerializeField"},
};
constexpr char kRectTransformName[] = "VorlaEngine.RectTransform";
const DravikAttributeDefinition kGroupAttributes[] = {
    {"VorlaEngine.RequireComponent", &InitRequireComponent<kRectTransformName>},
    {"VorlaEngine.DisallowMultipleComponent"},
};

// Padding and alignment are stored with the component. The cached rect, the totals and the child
// list are marked as not serialized, because lookups and layout passes fill them again.
const DravikFieldDefinition kGroupFields[] = {
    {"m_Padding", "VorlaEngine.RectOffset", offsetof(G, m_Padding), kDravikFieldFamily, kStored},
    {"m_ChildAlignment", "VorlaEngine.TextAnchor", offsetof(G, m_ChildAlignment), kDravikFieldFamily, kStoredAlignment},
    {"m_RectTransform", "VorlaEngine.RectTransform", offsetof(G, m_RectTransform), kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"m_Tracker", "VorlaEngine.DrivenRectTransformTracker", offsetof(G, m_Tracker), kDravikFieldFamily},
    {"m_TotalMin", "VorlaEngine.Vector2", offsetof(G, m_TotalMin), kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"m_TotalPreferred", "VorlaEngine.Vector2", offsetof(G, m_TotalPreferred), kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"m_TotalFlexible", "VorlaEngine.Vector2", offsetof(G, m_TotalFlexible), kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"m_RectChildList", "System.Collections.Generic.List`1<VorlaEngine.RectTransform>", offsetof(G, m_RectChildList),
     kDravikFieldPrivate | kDravikFieldNotSerialized},
};

// Three rows have no body: the vertical calculation and both set steps are left to derived groups.
// The horizontal calculation does have one, since gathering is the same for every group.
const DravikMethodDefinition kGroupMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&Construct>},
    {"get_padding", "VorlaEngine.RectOffset", "", kAccessor, DravikInstanceThunkFor<&GetPadding>},
    {"set_padding", "System.Void", "VorlaEngine.RectOffset", kAccessor, DravikInstanceThunkFor<&SetPadding>},
    {"get_childAlignment", "VorlaEngine.TextAnchor", "", kAccessor, DravikInstanceThunkFor<&GetChildAlignment>},
    {"set_childAlignment", "System.Void", "VorlaEngine.TextAnchor", kAccessor, DravikInstanceThunkFor<&SetChildAlignment>},
    {"get_rectTransform", "VorlaEngine.RectTransform", "", kProtectedAccessor, DravikInstanceThunkFor<&GetRectTransformManaged>},
    {"get_rectChildren", "System.Collections.Generic.List`1<VorlaEngine.RectTransform>", "", kProtectedAccessor,
     DravikInstanceThunkFor<&GetRectChildren>},
    {"CalculateLayoutInputHorizontal", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&CalculateHorizontalBase>},
    {"CalculateLayoutInputVertical", "System.Void", "", kAbstract, nullptr},
    {"get_minWidth", "System.Single", "", kInterfaceGetter, DravikInstanceThunkFor<&TotalOf<&G::m_TotalMin, 0>>},
    {"get_preferredWidth", "System.Single", "", kInterfaceGetter, DravikInstanceThunkFor<&TotalOf<&G::m_TotalPreferred, 0>>},
    {"get_flexibleWidth", "System.Single", "", kInterfaceGetter, DravikInstanceThunkFor<&TotalOf<&G::m_TotalFlexible, 0>>},
    {"get_minHeight", "System.Single", "", kInterfaceGetter, DravikInstanceThunkFor<&TotalOf<&G::m_TotalMin, 1>>},
    {"get_preferredHeight", "System.Single", "", kInterfaceGetter, DravikInstanceThunkFor<&TotalOf<&G::m_TotalPreferred, 1>>},
    {"get_flexibleHeight", "System.Single", "", kInterfaceGetter, DravikInstanceThunkFor<&TotalOf<&G::m_TotalFlexible, 1>>},
    {"get_layoutPriority", "System.Int32", "", kInterfaceGetter, DravikInstanceThunkFor<&LayoutPriority>},
    {"SetLayoutHorizontal", "System.Void", "", kAbstract, nullptr},
    {"SetLayoutVertical", "System.Void", "", kAbstract, nullptr},
    {"GetTotalMinSize", "System.Single", "System.Int32", kProtected, DravikInstanceThunkFor<&GetTotalMinSize>},
    {"GetTotalPreferredSize", "System.Single", "System.Int32", kProtected, DravikInstanceThunkFor<&GetTotalPreferredSize>},
    {"GetTotalFlexibleSize", "System.Single", "System.Int32", kProtected, DravikInstanceThunkFor<&GetTotalFlexibleSize>},
    {"GetStartOffset", "System.Single", "System.Int32,System.Single", kProtected, DravikInstanceThunkFor<&GetStartOffset>},
    {"GetAlignmentOnAxis", "System.Single", "System.Int32", kProtected, DravikInstanceThunkFor<&GetAlignmentOnAxis>},
    {"SetLayoutInputForAxis", "System.Void", "System.Single,System.Single,System.Single,System.Int32", kProtected,
     DravikInstanceThunkFor<&SetLayoutInputForAxisManaged>},
    {"SetChildAlongAxis", "System.Void", "VorlaEngine.RectTransform,System.Int32,System.Single", kProtected,
     DravikInstanceThunkFor<&SetChildAlongAxisKeepingSize>},
    {"SetChildAlongAxis", "System.Void", "VorlaEngine.RectTransform,System.Int32,System.Single,System.Single", kProtected,
     DravikInstanceThunkFor<&SetChildAlongAxisWithSize>},
    {"get_isRootLayoutGroup", "System.Boolean", "", kDravikMethodPrivate | kDravikMethodSpecialName, DravikInstanceThunkFor<&IsRootLayoutGroup>},
    {"OnEnable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnEnable>},
    {"OnDisable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnDisable>},
    {"OnDidApplyAnimationProperties", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&SetDirtyManaged>},
    {"OnRectTransformDimensionsChange", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnRectTransformDimensionsChange>},
    {"OnTransformChildrenChanged", "System.Void", "", kMessageFirstSlot, DravikInstanceThunkFor<&SetDirtyManaged>},
    {"SetDirty", "System.Void", "", kProtected, DravikInstanceThunkFor<&SetDirtyManaged>},
    {"DelayedSetDirty", "System.Collections.IEnumerator", "VorlaEngine.RectTransform", kDravikMethodPrivate | kDravikMethodStatic,
     DravikThunkFor<&DelayedSetDirtyManaged>},
};

const DravikFieldDefinition kDelayedFields[] = {
    {"rectTransform", "VorlaEngine.RectTransform", offsetof(DelayedSetDirtyScript, rect), kDravikFieldPublic},
    {"state", "System.Int32", offsetof(DelayedSetDirtyScript, state), kDravikFieldPrivate},
};
// The rows cover both interfaces in kDelayedInterfaces: the enumerator's three members and
// Dispose.
const DravikMethodDefinition kDelayedMethods[] = {
    {"MoveNext", "System.Boolean", "", kInterfaceFinal, DravikInstanceThunkFor<&DelayedMoveNext>},
    {"get_Current", "System.Object", "", kInterfaceFinal | kDravikMethodSpecialName, DravikInstanceThunkFor<&DelayedCurrent>},
    {"Reset", "System.Void", "", kInterfaceFinal, DravikInstanceThunkFor<&DelayedReset>},
    {"Dispose", "System.Void", "", kInterfaceFinal, DravikInstanceThunkFor<&DelayedDispose>},
};

const DravikFieldDefinition kLinearFields[] = {
    {"m_Spacing", "System.Single", offsetof(HV, m_Spacing), kDravikFieldFamily, kStored},
    {"m_ChildForceExpandWidth", "System.Boolean", offsetof(HV, m_ChildForceExpandWidth), kDravikFieldFamily, kStored},
    {"m_ChildForceExpandHeight", "System.Boolean", offsetof(HV, m_ChildForceExpandHeight), kDravikFieldFamily, kStored},
    {"m_ChildControlWidth", "System.Boolean", offsetof(HV, m_ChildControlWidth), kDravikFieldFamily, kStored},
    {"m_ChildControlHeight", "System.Boolean", offsetof(HV, m_ChildControlHeight), kDravikFieldFamily, kStored},
};

// Unlike the properties of LayoutElement, these accessors are not virtual, so the layout code can
// read the fields directly and still agree with them.
#define VORLA_LINEAR_PROPERTY(name, type, Type, field)                                                      \
    {"get_" name, type, "", kAccessor, DravikInstanceThunkFor<&GetLinear<&HV::field>>},                     \
    {                                                                                                       \
        "set_" name, "System.Void", type, kAccessor, DravikInstanceThunkFor<&SetLinear<&HV::field, Type>>   \
    }
const DravikMethodDefinition kLinearMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&ConstructLinear>},
    VORLA_LINEAR_PROPERTY("spacing", "System.Single", float, m_Spacing),
    VORLA_LINEAR_PROPERTY("childForceExpandWidth", "System.Boolean", bool, m_ChildForceExpandWidth),
    VORLA_LINEAR_PROPERTY("childForceExpandHeight", "System.Boolean", bool, m_ChildForceExpandHeight),
    VORLA_LINEAR_PROPERTY("childControlWidth", "System.Boolean", bool, m_ChildControlWidth),
    VORLA_LINEAR_PROPERTY("childControlHeight", "System.Boolean", bool, m_ChildControlHeight),
    {"CalcAlongAxis", "System.Void", "System.Int32,System.Boolean", kProtected, DravikInstanceThunkFor<&CalcAlongAxisManaged>},
    {"SetChildrenAlongAxis", "System.Void", "System.Int32,System.Boolean", kProtected, DravikInstanceThunkFor<&SetChildrenAlongAxisManaged>},
};
#undef VORLA_LINEAR_PROPERTY

// Fills a whole method table for one orientation. The flag becomes the isVertical argument of the
// shared axis functions, the only thing in which the rows of the two tables differ.
#define VORLA_ORIENTATION_METHODS(Vertical)                                                                                \
    {".ctor", "System.Void", "", kPublicCtor, DravikInstanceThunkFor<&ConstructLinear>},                                   \
        {"CalculateLayoutInputHorizontal", "System.Void", "", kPublicOverride, DravikInstanceThunkFor<&CalculateHorizontal<Vertical>>}, \
        {"CalculateLayoutInputVertical", "System.Void", "", kPublicOverride, DravikInstanceThunkFor<&CalculateVertical<Vertical>>},     \
        {"SetLayoutHorizontal", "System.Void", "", kPublicOverride, DravikInstanceThunkFor<&SetHorizontal<Vertical>>},                  \
    {                                                                                                                      \
        "SetLayoutVertical", "System.Void", "", kPublicOverride, DravikInstanceThunkFor<&SetVertical<Vertical>>            \
    }
const DravikMethodDefinition kHorizontalMethods[] = {VORLA_ORIENTATION_METHODS(false)};
const DravikMethodDefinition kVerticalMethods[] = {VORLA_ORIENTATION_METHODS(true)};
#undef VORLA_ORIENTATION_METHODS

// Carrying ILayoutGroup is what makes a parent count in IsRootLayoutGroup.
const char* const kGroupInterfaces[] = {"VorlaEngine.UI.ILayoutElement", "VorlaEngine.UI.ILayoutGroup"};
const char* const kDelayedInterfaces[] = {"System.Collections.IEnumerator", "System.IDisposable"};

constexpr char kHorizontalMenu[] = "Layout/Horizontal Layout Group";
constexpr char kVerticalMenu[] = "Layout/Vertical Layout Group";
// The numbers 150 and 151 are menu order values, which put the horizontal group just before the
// vertical one.
const DravikAttributeDefinition kHorizontalAttributes[] = {{"VorlaEngine.AddComponentMenu", &InitAddComponentMenu<kHorizontalMenu, 150>}};
const DravikAttributeDefinition kVerticalAttributes[] = {{"VorlaEngine.AddComponentMenu", &InitAddComponentMenu<kVerticalMenu, 151>}};

// The two concrete groups add no fields and so reuse the size of their base. The iterator is
// nested in LayoutGroup, and NewDelayedSetDirty finds it by that combined name, so renaming either
// class means changing the lookup as well.
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "LayoutGroup", "VorlaEngine.UI.UIBehaviour", kDravikClassPublic | kDravikClassAbstract, sizeof(G), kGroupFields,
     kGroupMethods, kGroupAttributes, kGroupInterfaces},
    {kUINamespace, "DelayedSetDirtyIterator", nullptr, kDravikClassNestedPrivate | kDravikClassSealed, sizeof(DelayedSetDirtyScript),
     kDelayedFields, kDelayedMethods, {}, kDelayedInterfaces, "VorlaEngine.UI.LayoutGroup"},
    {kUINamespace, "HorizontalOrVerticalLayoutGroup", "VorlaEngine.UI.LayoutGroup", kDravikClassPublic | kDravikClassAbstract, sizeof(HV),
     kLinearFields, kLinearMethods},
    {kUINamespace, "HorizontalLayoutGroup", "VorlaEngine.UI.HorizontalOrVerticalLayoutGroup", kDravikClassPublic, sizeof(HV), {},
     kHorizontalMethods, kHorizontalAttributes},
    {kUINamespace, "VerticalLayoutGroup", "VorlaEngine.UI.HorizontalOrVerticalLayoutGroup", kDravikClassPublic, sizeof(HV), {},
     kVerticalMethods, kVerticalAttributes},
};
} // namespace

// Fills in only what is missing, so a padding or list already present is kept.
void LayoutGroupConstruct(LayoutGroupScript* self)
{
    if (self->m_Padding == nullptr)
        self->m_Padding = NewRectOffset();
    if (self->m_RectChildList == nullptr)
        self->m_RectChildList = dravik_list_new(ScriptClassOf<RectTransformScript>(), 0);
}

RectTransformScript* LayoutGroupRect(LayoutGroupScript* self)
{
    // The lookup runs again whenever the kept reference counts as null, so callers need no setup
    // step before asking for the rect.
    if (IsNull(self->m_RectTransform))
        self->m_RectTransform = AsRectTransform(GetTransform(&self->base.base.base.base));
    return self->m_RectTransform;
}

namespace
{
// A gather kept at this version reads only the layout elements' ignore fields.
void AddKeptGather(DravikObject* list, const KeptGather& gather)
{
    for (uint32_t i = 0; i < gather.count; ++i)
    {
        const KeptGatherChild& child = gather.children[i];
        // A child without ignorers takes part. With some, it takes part as soon as one of them
        // says false: answers of true then false let it in, and true alone keeps it out. The flag
        // is read live, so toggling ignoreLayout needs no new kept gather.
        bool takesPart = child.ignorerCount == 0;
        for (uint32_t j = 0; j < child.ignorerCount && !takesPart; ++j)
            takesPart = !KeptGatherIgnorer(child.firstIgnorer + j)->m_IgnoreLayout;
        if (takesPart)
            dravik_list_add(list, child.rect);
    }
}
} // namespace

// Refills the child list with the active children that take part in layout, in child order. There
// are three ways: replay a kept gather, walk the children with the element cache, or ask each
// child's components when the cache is off. All of them follow the rule in AddKeptGather.
void LayoutGroupGatherChildren(LayoutGroupScript* self)
{
    if (self->m_RectChildList == nullptr)
        self->m_RectChildList = dravik_list_new(ScriptClassOf<RectTransformScript>(), 0);
    // Cleared before the rect is checked, so a group without one ends up with an empty list rather
    // than the children of the last pass.
    dravik_list_clear(self->m_RectChildList);
    RectTransformScript* rect = LayoutGroupRect(self);
    if (IsNull(rect))
        return;
    const bool cached = IsLayoutElementCacheActive();
    if (KeptGather gather; cached && FindKeptGather(rect, gather))
    {
        AddKeptGather(self->m_RectChildList, gather);
        return;
    }
    // Looked up once, on first use, and kept for the life of the program.
    static DravikMethod* const ignoreLayout = UIMethod("ILayoutIgnorer", "get_ignoreLayout", 0);
    // The layout element's own answer is its field.
    static DravikMethod* const stockIgnoreLayout = UIMethod("LayoutElement", "get_ignoreLayout", 0);
    // Borrowed from the pool and given back after the loop; a return added in between would have
    // to release it too.
    DravikObject* list = ListPool<ComponentScript>::Get();
    TransformScript* transform = &rect->base;
    // The kept children while the hierarchy is as they were listed, the
    // transform's otherwise: an ignorer's getter may change it.
    const KeptChildren kept = cached ? KeptChildRects(rect) : KeptChildren{};
    const int32_t count = HierarchyVersion::Current() == kept.listedAt ? static_cast<int32_t>(kept.count) : TransformChildCount(transform);
    // What a later gather at this version can read again, while this one calls nothing.
    const uint64_t startedAt = HierarchyVersion::Current();
    // A result may be kept only if the cache is on and the child list belongs to the version the
    // walk starts from. An overridden getter ends this further down.
    bool keepable = cached && startedAt == kept.listedAt;
    dynamic_array<KeptGatherChild> gathered(kMemTempAlloc);
    // One flat array for all children; each record holds its first index and a count. If the first
    // child has two ignorers and the second has one, the records hold 0 and 2, then 2 and 1.
    dynamic_array<const LayoutElementScript*> gatheredIgnorers(kMemTempAlloc);
    for (int32_t i = 0; i < count; ++i)
    {
        // Checked again for each child. Once a getter has changed the hierarchy, the kept indices
        // no longer apply and the rest come from the transform.
        const bool fromKept = HierarchyVersion::Current() == kept.listedAt;
        const uint32_t index = kept.first + static_cast<uint32_t>(i);
        RectTransformScript* child = fromKept ? KeptChildRect(index) : AsRectTransform(TransformGetChild(transform, i));
        if (child == nullptr || !(fromKept ? KeptChildActiveInHierarchy(index) : GetActiveInHierarchy(GetGameObject(&child->base.base))))
            continue;
        bool takesPart = true;
        if (cached)
        {
            // Added before the ignorers are read, so that back() below is this child's record and
            // its first index is the current end of the flat array.
            if (keepable)
                gathered.push_back(KeptGatherChild{child, static_cast<uint32_t>(gatheredIgnorers.size()), 0});
            // Every ignorer counts, enabled or not.
            const LayoutElementSlice kept = KeptComponents(child, KeptInterface::kIgnorer);
            // Two flags are needed to tell a child without ignorers, which takes part, from one
            // whose ignorers all say true, which does not.
            bool anyIgnorer = false;
            bool oneSaysFalse = false;
            // Past the first that says false only to list the rest for keeping.
            for (uint32_t j = 0; j < kept.count && (!oneSaysFalse || keepable); ++j)
                if (DravikObject* ignorer = KeptComponent(kept.first + j))
                {
                    // Finds the getter this object really runs. The stock one only returns its
                    // field, so the field is read without a managed call. An override can answer
                    // differently next time with no change of version, so it rules out keeping the
                    // gather.
                    DravikMethod* resolved = KeptElementOverride(kept.first + j, ignoreLayout);
                    if (resolved != stockIgnoreLayout)
                        keepable = false;
                    else if (keepable)
                    {
                        gatheredIgnorers.push_back(reinterpret_cast<LayoutElementScript*>(ignorer));
                        ++gathered.back().ignorerCount;
                    }
                    // Already decided: the remaining ignorers are only listed, and no further
                    // getter is called for this child.
                    if (oneSaysFalse)
                        continue;
                    anyIgnorer = true;
                    bool ignores = false;
                    if (resolved == stockIgnoreLayout)
                        ignores = reinterpret_cast<LayoutElementScript*>(ignorer)->m_IgnoreLayout;
                    else
                        dravik_runtime_invoke_value(resolved, ignorer, nullptr, &ignores, sizeof(ignores), nullptr);
                    oneSaysFalse = !ignores;
                }
            takesPart = !anyIgnorer || oneSaysFalse;
        }
        else
        {
            // The same list serves each child in turn, so the count below must cover this child's
            // components only.
            GetComponentsOfType(GetGameObject(&child->base.base), ScriptTypeOf<ILayoutIgnorerTag>(), list);
            takesPart = dravik_list_count(list) == 0;
            for (int32_t j = 0; !takesPart && j < dravik_list_count(list); ++j)
                takesPart = !UnboxBool(CallVirtual(ignoreLayout, *static_cast<DravikObject**>(dravik_list_element_addr(list, j))));
        }
        if (takesPart)
            dravik_list_add(self->m_RectChildList, child);
    }
    ListPool<ComponentScript>::Release(list);
    // The version is compared once more, because a walk during which the hierarchy changed
    // describes no single state of it.
    if (keepable && HierarchyVersion::Current() == startedAt)
        KeepGather(rect, startedAt, gathered, gatheredIgnorers);
}

// Zero before the first gather if no list exists yet, so the layout loops simply do nothing.
int32_t LayoutGroupChildCount(LayoutGroupScript* self)
{
    return self->m_RectChildList != nullptr ? dravik_list_count(self->m_RectChildList) : 0;
}

RectTransformScript* LayoutGroupChild(LayoutGroupScript* self, int32_t index)
{
    // A list of references: the slot is read in place, out of range as the list answers.
    auto* list = reinterpret_cast<CorlibList*>(self->m_RectChildList);
    if (index < 0 || index >= list->size)
        return *static_cast<RectTransformScript**>(dravik_list_element_addr(self->m_RectChildList, index));
    // The index was tested against the list's size, not the array's length: the backing array can
    // have spare slots past the last element.
    return dravik_array_data<RectTransformScript*>(list->items)[index];
}

void LayoutGroupSetLayoutInputForAxis(LayoutGroupScript* self, float totalMin, float totalPreferred, float totalFlexible, int32_t axis)
{
    AxisOf(self->m_TotalMin, axis) = totalMin;
    AxisOf(self->m_TotalPreferred, axis) = totalPreferred;
    AxisOf(self->m_TotalFlexible, axis) = totalFlexible;
}

float LayoutGroupPaddingOnAxis(LayoutGroupScript* self, int32_t axis)
{
    // Both sides of the axis together, left plus right or top plus bottom; RectOffsetSide gives a
    // single side.
    return static_cast<float>(RectOffsetAlongAxis(self->m_Padding, axis));
}

// The nine anchors form a grid of three by three, numbered row by row. The remainder gives the
// column and the quotient the row, each scaled to 0, 0.5 or 1. Anchor 5 gives 2 * 0.5 = 1 across
// and 1 * 0.5 = 0.5 down, which is middle right.
float LayoutGroupAlignmentOnAxis(LayoutGroupScript* self, int32_t axis)
{
    return axis == 0 ? static_cast<float>(self->m_ChildAlignment % 3) * 0.5f : static_cast<float>(self->m_ChildAlignment / 3) * 0.5f;
}

float LayoutGroupGetStartOffset(LayoutGroupScript* self, int32_t axis, float requiredSpaceWithoutPadding)
{
    // Reads the group's size on each call; loops over children use the variant below with a size
    // read once.
    return LayoutGroupStartOffsetWithin(self, axis, requiredSpaceWithoutPadding, RectSize(LayoutGroupRect(self), axis));
}

// The required space must come without padding, which is added here. The surplus may be negative:
// 100 required plus padding 20 in 80 leaves -40, so with alignment 0.5 and a leading side of 10
// the content starts at -10 and overflows evenly around the padded area.
float LayoutGroupStartOffsetWithin(LayoutGroupScript* self, int32_t axis, float requiredSpaceWithoutPadding, float available)
{
    const float required = requiredSpaceWithoutPadding + LayoutGroupPaddingOnAxis(self, axis);
    const float surplus = available - required;
    const float start = static_cast<float>(RectOffsetSide(self->m_Padding, axis == 0 ? 0 : 2));
    return start + surplus * LayoutGroupAlignmentOnAxis(self, axis);
}

void LayoutGroupSetChildAlongAxis(RectTransformScript* child, int32_t axis, float pos)
{
    if (child == nullptr)
        return;
    Vector2Script sizeDelta = RectTransformGetSizeDelta(child);
    // Edges 0 and 2 are left and top, so positions grow to the right and downwards. The child's
    // present size is passed back in, so only its position changes.
    RectTransformSetInsetAndSizeFromParentEdge(child, axis == 0 ? 0 : 2, pos, AxisOf(sizeDelta, axis));
}

void LayoutGroupSetChildAlongAxisSized(RectTransformScript* child, int32_t axis, float pos, float size)
{
    if (child == nullptr)
        return;
    RectTransformSetInsetAndSizeFromParentEdge(child, axis == 0 ? 0 : 2, pos, size);
}

void LayoutGroupSetDirty(LayoutGroupScript* self)
{
    // An inactive group is not marked, and this also keeps StartCoroutine below from being reached
    // for it; OnEnable marks later.
    if (!IsActive(&self->base))
        return;
    RectTransformScript* rect = LayoutGroupRect(self);
    // The mark comes later during a rebuild, but an enabled group is a new element now.
    DropLayoutElementCache();
    // While a rebuild is running the mark is handed to a coroutine and made a frame later, outside
    // the pass in progress.
    if (IsRebuildingLayout())
        StartCoroutine(&self->base.base, NewDelayedSetDirty(rect));
    else
        MarkLayoutForRebuild(rect);
}

void LayoutGroupSetProperty(LayoutGroupScript* self, Vector2Script& current, Vector2Script value)
{
    // Both components must match for the write to be skipped; a change in one is enough to store
    // and mark.
    if (FloatEquals(current.x, value.x) && FloatEquals(current.y, value.y))
        return;
    current = value;
    LayoutGroupSetDirty(self);
}

// Leaves state unwritten, relying on a new managed object being zeroed, so the iterator begins
// before its first step.
DravikObject* NewDelayedSetDirty(RectTransformScript* rect)
{
    // The slash names a nested class. The result is static, so the lookup happens only on the
    // first call.
    static DravikClass* const klass = dravik_class_from_name(dravik_image_loaded(kUIAssembly), kUINamespace, "LayoutGroup/DelayedSetDirtyIterator");
    auto* iterator = reinterpret_cast<DelayedSetDirtyScript*>(dravik_object_new(klass));
    iterator->rect = rect;
    return &iterator->header;
}

std::span<const DravikClassDefinition> GetLayoutGroupScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
