#pragma once
// Size queries of a rect: every active layout element on it is asked, the
// highest priority with a non-negative answer wins, the largest answer among
// equal priorities. Main thread.

#include "Scripts/Engine/TransformScripts.h"

#include <functional>

namespace UIScripts
{
// The getter asks one ILayoutElement; source receives the element that gave
// the value (null when the default was kept). A null or destroyed rect gives 0.
float LayoutUtilityGetLayoutProperty(VorlaEngineScripts::RectTransformScript* rect, const std::function<float(DravikObject*)>& getter,
                                     float defaultValue, DravikObject** source = nullptr);
float LayoutUtilityGetMinSize(VorlaEngineScripts::RectTransformScript* rect, int32_t axis);
// At least the min size.
float LayoutUtilityGetPreferredSize(VorlaEngineScripts::RectTransformScript* rect, int32_t axis);
float LayoutUtilityGetFlexibleSize(VorlaEngineScripts::RectTransformScript* rect, int32_t axis);
} // namespace UIScripts
