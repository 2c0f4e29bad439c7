#pragma once
// Script side of the animation playables: value types holding one playable
// handle each. Incomplete: only the handle, so that the types exist for the
// playables' script type; their members come with the animation module.

#include "Scripts/Engine/PlayableScripts.h"

#include <span>

namespace VorlaEngineScripts
{
struct AnimationClipPlayableScript
{
    PlayableHandleScript m_Handle;
    static constexpr const char* kScriptClassName = "VorlaEngine.Animations.AnimationClipPlayable";
};
struct AnimationLayerMixerPlayableScript
{
    PlayableHandleScript m_Handle;
    static constexpr const char* kScriptClassName = "VorlaEngine.Animations.AnimationLayerMixerPlayable";
};
struct AnimationMixerPlayableScript
{
    PlayableHandleScript m_Handle;
    static constexpr const char* kScriptClassName = "VorlaEngine.Animations.AnimationMixerPlayable";
};
struct AnimationMotionXToDeltaPlayableScript
{
    PlayableHandleScript m_Handle;
    static constexpr const char* kScriptClassName = "VorlaEngine.Animations.AnimationMotionXToDeltaPlayable";
};
struct AnimationOffsetPlayableScript
{
    PlayableHandleScript m_Handle;
    static constexpr const char* kScriptClassName = "VorlaEngine.Animations.AnimationOffsetPlayable";
};
struct AnimatorControllerPlayableScript
{
    PlayableHandleScript m_Handle;
    static constexpr const char* kScriptClassName = "VorlaEngine.Animations.AnimatorControllerPlayable";
};
static_assert(sizeof(AnimatorControllerPlayableScript) == 16);

std::span<const DravikClassDefinition> GetAnimationPlayableScriptClasses();
} // namespace VorlaEngineScripts
