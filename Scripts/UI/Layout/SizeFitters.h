#pragma once
// Components that size their own rect: the content size fitter sets width
// and/or height to the min or preferred size of the layout elements on the
// same object during the layout pass; the aspect ratio fitter keeps a
// width-to-height ratio, applied at once when a property or the rect changes.
// Main thread.

#include "Scripts/UI/Layout/LayoutGroup.h"

namespace UIScripts
{
struct ContentSizeFitterScript
{
    UIBehaviourScript base;
    int32_t m_HorizontalFit;   // 0 unconstrained, 1 min size, 2 preferred size
    int32_t m_VerticalFit;
    VorlaEngineScripts::RectTransformScript* m_Rect;
    TrackerSlot m_Tracker;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.ContentSizeFitter";
};

struct AspectRatioFitterScript
{
    UIBehaviourScript base;
    int32_t m_AspectMode;   // 0 none, 1 width controls height, 2 height controls width, 3 fit in parent, 4 envelope parent
    float m_AspectRatio;    // width / height
    VorlaEngineScripts::RectTransformScript* m_Rect;
    bool m_DelayedSetDirty;   // set on enable, consumed by the next frame update
    TrackerSlot m_Tracker;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.AspectRatioFitter";
};

std::span<const DravikClassDefinition> GetSizeFitterScriptClasses();
} // namespace UIScripts
