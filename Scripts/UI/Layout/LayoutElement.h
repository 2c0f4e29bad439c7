#pragma once
// LayoutElement: sizes set by hand for the layout queries, with a priority;
// -1 gives no opinion. Every change marks the layout around it. Main thread.

#include "Scripts/UI/Events/UIBehaviour.h"

namespace UIScripts
{
struct LayoutElementScript
{
    UIBehaviourScript base;
    bool m_IgnoreLayout;
    float m_MinWidth;
    float m_MinHeight;
    float m_PreferredWidth;
    float m_PreferredHeight;
    float m_FlexibleWidth;
    float m_FlexibleHeight;
    int32_t m_LayoutPriority;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.LayoutElement";
};
static_assert(offsetof(LayoutElementScript, m_MinWidth) == 28);
static_assert(offsetof(LayoutElementScript, m_LayoutPriority) == 52);

// Marks the layout when the component is active.
void LayoutElementSetDirty(LayoutElementScript* self);
} // namespace UIScripts
