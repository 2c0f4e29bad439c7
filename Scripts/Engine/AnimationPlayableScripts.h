#pragma once
// Script side of the animation playables: value types holding one playable
// handle each, and the animation output holding its output handle. The
// typed constructors refuse a live handle of another playable type
// (System.InvalidCastException); an invalid handle is stored unchecked.
// Main thread.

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

struct AnimationPlayableOutputScript
{
    PlayableOutputHandleScript m_Handle;
    static constexpr const char* kScriptClassName = "VorlaEngine.Animations.AnimationPlayableOutput";
};

// The constructor from a handle, as script code calls it.
AnimatorControllerPlayableScript NewAnimatorControllerPlayable(PlayableHandleScript handle);
// Raises System.InvalidOperationException when the playable already holds a
// valid handle.
void AnimatorControllerPlayableSetHandle(AnimatorControllerPlayableScript* self, PlayableHandleScript handle);

std::span<const DravikClassDefinition> GetAnimationPlayableScriptClasses();
} // namespace VorlaEngineScripts
