#pragma once
// What an animation output asks of the animator it targets, which installs
// itself at start-up. A null member: there is no animator side, so nothing
// binds, no topology change reaches it, every target counts as update mode 0
// (normal) and the output's stages carry no callback. Main thread.

#include "Runtime/Director/Core/PlayableOutput.h"
#include "Runtime/Utilities/Seam.h"

#include <cstdint>

class Animator;
class AnimationPlayableOutput;
class Playable;

struct AnimationOutputHooks
{
    // The output's source playable and its target are both set.
    void (*bind)(Animator* animator, AnimationPlayableOutput* output);
    void (*unbind)(Animator* animator, AnimationPlayableOutput* output);
    void (*topologyChanged)(Animator* animator, Playable* source, int sourcePort);
    // 0 normal, 1 animate physics, 2 unscaled time.
    int32_t (*getUpdateMode)(const Animator* animator);
    // The forward- and inverse-kinematics passes over every output of a stage.
    PlayableOutputCallback fkPass;
    PlayableOutputCallback ikPass;
};

void SetAnimationOutputHooks(const AnimationOutputHooks& hooks);
const AnimationOutputHooks& GetAnimationOutputHooks();
