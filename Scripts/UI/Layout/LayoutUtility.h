#pragma once
// Size queries of a rect: every active layout element on it is asked, the
// highest priority with a non-negative answer wins, the largest answer among
// equal priorities. Main thread.

#include "Scripts/Engine/TransformScripts.h"

#include <functional>

namespace UIScripts
{
using VorlaEngineScripts::IsNullObject;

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
// The three answers above, the elements listed once.
LayoutSizes LayoutUtilityGetSizes(VorlaEngineScripts::RectTransformScript* rect, int32_t axis);

// While a rebuild runs, each rect's layout elements, controllers and
// ignorers are listed on first use and kept, with each element class's
// getters, until the outermost rebuild ends; whether a component is active
// is asked at each use. Adding or enabling a layout component marks its rect
// for rebuild, and any mark drops the lists (slices handed out before stay
// readable until the end). Sizes answered from element fields are kept per
// rect and axis while the same elements are active.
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
// The override a kept layout element or ignorer (an index of a kElement or
// kIgnorer slice) has of an interface method, resolved once per class.
DravikMethod* KeptElementOverride(uint32_t index, DravikMethod* method);
} // namespace UIScripts
