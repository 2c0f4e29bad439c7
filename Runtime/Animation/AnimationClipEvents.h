#pragma once
// Delivery of a clip's events to the script components of the animated game
// object, and the script-side records an event method may take. Main thread.

#include "Runtime/Animation/AnimatorStateInfo.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <cstddef>
#include <cstdint>

struct AnimationEvent;
struct AnimatorClipInfo;
class AnimationState;
namespace Vorla { class Component; }

// The script-side clip info: the clip's instance ID (0 when it does not
// resolve to an object) and its weight.
struct AnimatorClipInfoMono
{
    int32_t m_ClipInstanceID;
    float m_Weight;
};

// The field block of a VorlaEngine.AnimationEvent, after the object header.
struct AnimationEventMono
{
    float m_EventTime;
    ScriptingStringPtr m_MethodName;
    ScriptingStringPtr m_TextArgument;
    // Null when the object argument does not resolve.
    ScriptingObjectPtr m_ObjectArgument;
    float m_FloatArgument;
    int32_t m_IntArgument;
    int32_t m_MessageFlags;
    // 1 a legacy animation state fired it, else 2 with a clip info, else 0.
    int32_t m_Source;
    ScriptingObjectPtr m_StateSender;
    AnimatorStateInfo m_StateInfo;
    AnimatorClipInfoMono m_ClipInfo;
};
static_assert(offsetof(AnimationEventMono, m_MethodName) == 8 && offsetof(AnimationEventMono, m_StateSender) == 48 &&
              offsetof(AnimationEventMono, m_ClipInfo) == 92);

// Calls the event's method on every script component of the component's
// game object that has one; false when the game object is inactive.
bool FireEvent(AnimationEvent& event, Vorla::Component& component, AnimationState* state, const AnimatorStateInfo* stateInfo,
               const AnimatorClipInfo* clipInfo);

// The event with its delivery references as its script-side field block.
void AnimationEventToMono(const AnimationEvent& event, AnimationEventMono& out);
void AnimatorClipInfoToMono(const AnimatorClipInfo& info, AnimatorClipInfoMono& out);
