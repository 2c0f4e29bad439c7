#pragma once
// Layout groups arrange the child rects of their own rect: the base gathers
// the children that take part, keeps padding, alignment and the computed
// totals, answers the size queries of its parent with those totals and
// places children; the horizontal and vertical groups share space along one
// axis by min, preferred and flexible sizes. Driven by the layout rebuild:
// totals bottom-up, placement top-down. Main thread.

#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/UI/Events/UIBehaviour.h"
#include "Scripts/UI/Utility/SetPropertyUtility.h"

namespace UIScripts
{
// The driven-rectangle tracker records nothing at run time; it only keeps its slot.
struct TrackerSlot
{
    bool m_Unused;
};

struct LayoutGroupScript
{
    UIBehaviourScript base;
    VorlaEngineScripts::RectOffsetScript* m_Padding;
    int32_t m_ChildAlignment;   // TextAnchor: 0..8 row by row from the upper left
    VorlaEngineScripts::RectTransformScript* m_RectTransform;
    TrackerSlot m_Tracker;
    VorlaEngineScripts::Vector2Script m_TotalMin;
    VorlaEngineScripts::Vector2Script m_TotalPreferred;
    VorlaEngineScripts::Vector2Script m_TotalFlexible;
    DravikObject* m_RectChildList;   // List<RectTransform>
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.LayoutGroup";
};

struct HorizontalOrVerticalLayoutGroupScript
{
    LayoutGroupScript base;
    float m_Spacing;
    bool m_ChildForceExpandWidth;
    bool m_ChildForceExpandHeight;
    bool m_ChildControlWidth;
    bool m_ChildControlHeight;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.HorizontalOrVerticalLayoutGroup";
};

// The base's pieces, for the groups built on it.
void LayoutGroupConstruct(LayoutGroupScript* self);
VorlaEngineScripts::RectTransformScript* LayoutGroupRect(LayoutGroupScript* self);
void LayoutGroupGatherChildren(LayoutGroupScript* self);
int32_t LayoutGroupChildCount(LayoutGroupScript* self);
VorlaEngineScripts::RectTransformScript* LayoutGroupChild(LayoutGroupScript* self, int32_t index);
void LayoutGroupSetLayoutInputForAxis(LayoutGroupScript* self, float totalMin, float totalPreferred, float totalFlexible, int32_t axis);
float LayoutGroupGetStartOffset(LayoutGroupScript* self, int32_t axis, float requiredSpaceWithoutPadding);
// The same within an available size the caller already read from the rect.
float LayoutGroupStartOffsetWithin(LayoutGroupScript* self, int32_t axis, float requiredSpaceWithoutPadding, float available);
float LayoutGroupAlignmentOnAxis(LayoutGroupScript* self, int32_t axis);
// left + right (axis 0) or top + bottom (axis 1).
float LayoutGroupPaddingOnAxis(LayoutGroupScript* self, int32_t axis);
// From the left (axis 0) or top (axis 1) edge at inset pos; the first keeps
// the child's size-delta component on the axis as its size. A null child is skipped.
void LayoutGroupSetChildAlongAxis(VorlaEngineScripts::RectTransformScript* child, int32_t axis, float pos);
void LayoutGroupSetChildAlongAxisSized(VorlaEngineScripts::RectTransformScript* child, int32_t axis, float pos, float size);
// Marks the group's rect, one frame later while the layout is being rebuilt.
void LayoutGroupSetDirty(LayoutGroupScript* self);
// The iterator of the one-frame-late mark, for tests.
DravikObject* NewDelayedSetDirty(VorlaEngineScripts::RectTransformScript* rect);

// Set-if-changed with SetDirty on a change; floats treat NaN as equal to NaN,
// vectors compare per component.
template<class T>
void LayoutGroupSetProperty(LayoutGroupScript* self, T& current, T value)
{
    if (SetStruct(current, value))
        LayoutGroupSetDirty(self);
}
void LayoutGroupSetProperty(LayoutGroupScript* self, VorlaEngineScripts::Vector2Script& current, VorlaEngineScripts::Vector2Script value);

std::span<const DravikClassDefinition> GetLayoutGroupScriptClasses();
} // namespace UIScripts
