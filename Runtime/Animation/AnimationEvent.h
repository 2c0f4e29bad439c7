#pragma once
// One event of a clip: at eventTime a script method of the animated game
// object is called, with at most one of the arguments below.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/String.h"

#include <cstdint>

class AnimationState;
struct AnimatorStateInfo;
struct AnimatorClipInfo;

struct AnimationEvent
{
    // Seconds in the clip.
    float eventTime = 0.0f;
    core::string methodName{kMemAnimation};
    core::string textArgument{kMemAnimation};
    PPtr<Object> objectArgument;
    float floatArgument = 0.0f;
    int32_t intArgument = 0;
    // Passed through to scripts.
    int32_t messageFlags = 0;
    // Set only while the event is being delivered, null otherwise.
    AnimationState* stateSender = nullptr;
    const AnimatorStateInfo* animatorStateInfo = nullptr;
    const AnimatorClipInfo* animatorClipInfo = nullptr;
};
