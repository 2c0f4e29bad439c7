#pragma once
// Script side of state-machine behaviours: the base class whose seven
// messages a behaviour overrides, and the state info value they receive.
// The animator calls them on the main thread.

#include "Scripts/Engine/AnimationPlayableScripts.h"
#include "Scripts/Engine/AnimatorScripts.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace VorlaEngineScripts
{
struct AnimatorStateInfoScript
{
    int32_t m_Name;
    int32_t m_Path;
    int32_t m_FullPath;
    float m_NormalizedTime;
    float m_Length;
    float m_Speed;
    float m_SpeedMultiplier;
    int32_t m_Tag;
    int32_t m_Loop;
    static constexpr const char* kScriptClassName = "VorlaEngine.AnimatorStateInfo";
};
static_assert(sizeof(AnimatorStateInfoScript) == 36 && offsetof(AnimatorStateInfoScript, m_FullPath) == 8);

struct StateMachineBehaviourScript
{
    ScriptableObjectScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.StateMachineBehaviour";
};

std::span<const DravikClassDefinition> GetStateMachineBehaviourScriptClasses();
} // namespace VorlaEngineScripts
