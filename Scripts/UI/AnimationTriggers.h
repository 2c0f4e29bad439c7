#pragma once
// AnimationTriggers: the animator trigger names of a selectable's four
// states. A stored plain object. Main thread.

#include "Platform/ManagedRuntime/DravikObject.h"

namespace UIScripts
{
struct AnimationTriggersScript
{
    DravikObject header;
    DravikString* m_NormalTrigger;
    DravikString* m_HighlightedTrigger;
    DravikString* m_PressedTrigger;
    DravikString* m_DisabledTrigger;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.AnimationTriggers";
};

// A new instance with the default names "Normal", "Highlighted", "Pressed" and "Disabled".
AnimationTriggersScript* NewAnimationTriggers();
} // namespace UIScripts
