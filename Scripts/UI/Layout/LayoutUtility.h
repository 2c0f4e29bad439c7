#pragma once
// Size queries of a rect: every active layout element on it is asked, the
// highest priority with a non-negative answer wins, the largest answer among
// equal priorities. Main thread.

#include "Runtime/BaseClasses/HierarchyVersion.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/UI/Layout/LayoutRebuilder.h"

#include <functional>
#include <span>

namespace UIScripts
{
using VorlaEngineScripts::IsNullObject;
struct LayoutElementScript;

// The getter asks one ILayoutElement; source receives the element that gave
// the value (null when the default was kept). A null or destroyed rect gives 0.
float LayoutUtilityGetLayoutProperty(VorlaEngineScripts::RectTransformScript* rect, const std::function<float(DravikObject*)>& getter,
                                     float defaultValue, DravikObject** source = nullptr);
float LayoutUtilityGetMinSize(VorlaEngineScripts::RectTransformScript* rect, int32_t axis);
// At least the min size.
float LayoutUtilityGetPreferredSize(VorlaEngineScripts::RectTransformScript* rect, int32_t axis);
float LayoutUtilityGetFlexibleSize(VorlaEngineScripts::RectTransformScript* rect, int32_t axis);
struct LayoutSizes
{
    float min, preferred, flexible;
};
// The three answers above, the elements listed once, written into sizes
// field by field: three floats returned by value are packed through memory
// written in pieces, which stalls the read.
void LayoutUtilityGetSizes(VorlaEngineScripts::RectTransformScript* rect, int32_t axis, LayoutSizes& sizes);

// While a rebuild runs, each rect's layout elements, controllers and
// ignorers are listed on first use and kept, with each element class's
// getters; whether a component is active is asked again whenever the
// hierarchy version moved. Adding or enabling a layout component marks its
// rect for rebuild, and a mark during a rebuild drops the lists (slices
// handed out before stay readable until the end). Sizes answered from
// element fields are kept per rect and axis while the same elements are
// active, within one rebuild. The lists outlive the rebuild: the next one
// uses them while the hierarchy version is the one they were listed at and
// nothing dropped them, and lists afresh otherwise.
class LayoutElementCacheScope
{
public:
    LayoutElementCacheScope();
    ~LayoutElementCacheScope();
    LayoutElementCacheScope(const LayoutElementCacheScope&) = delete;
    LayoutElementCacheScope& operator=(const LayoutElementCacheScope&) = delete;
};
void DropLayoutElementCache();
bool IsLayoutElementCacheActive();
// How many times a rect's components were listed, for tests.
uint64_t LayoutElementCacheListings();

enum class KeptInterface
{
    kElement,
    kController,
    kIgnorer,
};
inline constexpr int kKeptInterfaceCount = 3;

// The rect's kept components of the interface, as indices for KeptComponent;
// empty for a null or destroyed rect. Within a rebuild only.
struct LayoutElementSlice
{
    uint32_t first = 0;
    uint32_t count = 0;
};
LayoutElementSlice KeptComponents(VorlaEngineScripts::RectTransformScript* rect, KeptInterface kind);
// Null for a component destroyed now.
DravikObject* KeptComponent(uint32_t index);
// Null as well for a behaviour not active and enabled now.
DravikObject* KeptActiveComponent(uint32_t index);
// The rect's children as rects (null for a plain transform), listed at
// listedAt: they are the transform's children while the hierarchy version
// is listedAt. Empty for a null or destroyed rect. Within a rebuild only.
struct KeptChildren
{
    uint32_t first = 0;
    uint32_t count = 0;
    uint64_t listedAt = ~uint64_t(0);
};
KeptChildren KeptChildRects(VorlaEngineScripts::RectTransformScript* rect);
VorlaEngineScripts::RectTransformScript* KeptChildRect(uint32_t index);
// Whether the kept child (not null) is active in the hierarchy, asked again
// once the hierarchy version moved.
bool KeptChildActiveInHierarchy(uint32_t index);
inline constexpr uint32_t kNotKeptChild = ~uint32_t(0);

// Whether a visit of the rebuild's walks (slot 0..kQuietSlots-1, numbered
// by the rebuilder) was found to call nothing at the current hierarchy
// version; KeepQuiet records that one did, at the version it started at.
// Within a rebuild only; the rect is neither null nor destroyed.
inline constexpr int kQuietSlots = 8;
bool IsKeptQuiet(VorlaEngineScripts::RectTransformScript* rect, int slot);
void KeepQuiet(VorlaEngineScripts::RectTransformScript* rect, int slot, uint64_t at);

// A group's gather kept at a hierarchy version: the kept children that are
// rects active in the hierarchy, each with its ignorers not destroyed, every
// one a layout element answering from its field, which is read again at each
// gather. Recorded by a gather that called nothing and saw the version stay.
struct KeptGatherChild
{
    VorlaEngineScripts::RectTransformScript* rect;
    uint32_t firstIgnorer;   // index for KeptGatherIgnorer
    uint32_t ignorerCount;
};
struct KeptGather
{
    const KeptGatherChild* children = nullptr;
    uint32_t count = 0;
};
// The rect's gather when one is kept at the current version. Within a
// rebuild only; the rect is neither null nor destroyed.
bool FindKeptGather(VorlaEngineScripts::RectTransformScript* rect, KeptGather& gather);
const LayoutElementScript* KeptGatherIgnorer(uint32_t index);
// Keeps the gather made at version at; each child's firstIgnorer indexes ignorers.
void KeepGather(VorlaEngineScripts::RectTransformScript* rect, uint64_t at, std::span<const KeptGatherChild> children,
                std::span<const LayoutElementScript* const> ignorers);

// Calls each(child, index) for the rect's children in order, child as
// AsRectTransform gives it and index its kept index (kNotKeptChild when read
// from the transform): the kept list while it is current, the transform
// otherwise, so a step that changes the hierarchy is seen at once. The rect
// is neither null nor destroyed when the walk starts.
template<class Each>
void ForEachChildRect(VorlaEngineScripts::RectTransformScript* rect, Each each)
{
    VorlaEngineScripts::TransformScript* transform = &rect->base;
    const KeptChildren kept = IsLayoutElementCacheActive() ? KeptChildRects(rect) : KeptChildren{};
    for (uint32_t i = 0;; ++i)
    {
        if (HierarchyVersion::Current() == kept.listedAt)
        {
            if (i >= kept.count)
                return;
            each(KeptChildRect(kept.first + i), kept.first + i);
            continue;
        }
        if (static_cast<int32_t>(i) >= VorlaEngineScripts::TransformChildCount(transform))
            return;
        each(AsRectTransform(VorlaEngineScripts::TransformGetChild(transform, static_cast<int32_t>(i))), kNotKeptChild);
    }
}

// The override a kept layout element or ignorer (an index of a kElement or
// kIgnorer slice) has of an interface method, resolved once per class.
DravikMethod* KeptElementOverride(uint32_t index, DravikMethod* method);
} // namespace UIScripts
