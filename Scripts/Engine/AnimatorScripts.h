#pragma once
// Script side of the animator and of the values that travel between script
// and native animation code, in the animation module's assembly.
// VorlaEngine.Animator wraps the native component; its trigger calls reach
// the controller playables through internal calls. Main thread.

#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/MathScripts.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace VorlaEngineScripts
{
struct AnimatorScript
{
    BehaviourScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.Animator";
};

// Both set or reset the trigger named so on every controller playable of the
// animator; a name that is no trigger changes nothing and raises nothing. A
// null or destroyed animator raises System.NullReferenceException.
void AnimatorSetTrigger(AnimatorScript* self, DravikString* name);
void AnimatorResetTrigger(AnimatorScript* self, DravikString* name);
bool AnimatorHasBoundPlayables(AnimatorScript* self);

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

struct AnimatorClipInfoScript
{
    int32_t m_ClipInstanceID;
    float m_Weight;
    static constexpr const char* kScriptClassName = "VorlaEngine.AnimatorClipInfo";
};
static_assert(sizeof(AnimatorClipInfoScript) == 8);

// The legacy animation's state: a tracked native record, no engine object.
struct AnimationStateScript
{
    TrackedReferenceScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.AnimationState";
};

// What an animation event hands a method that takes one. m_Source is 0 for
// none, 1 for a legacy state, 2 for an animator.
struct AnimationEventScript
{
    DravikObject header;
    float m_Time;
    DravikString* m_FunctionName;
    DravikString* m_StringParameter;
    ObjectScript* m_ObjectReferenceParameter;
    float m_FloatParameter;
    int32_t m_IntParameter;
    int32_t m_MessageOptions;
    int32_t m_Source;
    AnimationStateScript* m_StateSender;
    AnimatorStateInfoScript m_AnimatorStateInfo;
    AnimatorClipInfoScript m_AnimatorClipInfo;
    static constexpr const char* kScriptClassName = "VorlaEngine.AnimationEvent";
};
static_assert(offsetof(AnimationEventScript, m_Time) == 16 && offsetof(AnimationEventScript, m_FunctionName) == 24 &&
              offsetof(AnimationEventScript, m_ObjectReferenceParameter) == 40 && offsetof(AnimationEventScript, m_StateSender) == 64 &&
              offsetof(AnimationEventScript, m_AnimatorStateInfo) == 72 && offsetof(AnimationEventScript, m_AnimatorClipInfo) == 108);

// In script memory the two flags are one byte each; natively each is widened
// to 32 bits at the same offset.
struct AnimatorTransitionInfoScript
{
    int32_t m_FullPath;
    int32_t m_UserName;
    int32_t m_Name;
    bool m_HasFixedDuration;
    float m_Duration;
    float m_NormalizedTime;
    bool m_AnyState;
    int32_t m_TransitionType;
    static constexpr const char* kScriptClassName = "VorlaEngine.AnimatorTransitionInfo";
};
static_assert(sizeof(AnimatorTransitionInfoScript) == 32 && offsetof(AnimatorTransitionInfoScript, m_HasFixedDuration) == 12 &&
              offsetof(AnimatorTransitionInfoScript, m_AnyState) == 24);

struct AnimatorTransitionInfoNative
{
    int32_t m_FullPath;
    int32_t m_UserName;
    int32_t m_Name;
    int32_t m_HasFixedDuration;
    float m_Duration;
    float m_NormalizedTime;
    int32_t m_AnyState;
    int32_t m_TransitionType;
};
static_assert(sizeof(AnimatorTransitionInfoNative) == 32 && offsetof(AnimatorTransitionInfoNative, m_AnyState) == 24);

struct HumanLimitScript
{
    Vector3Script m_Min;
    Vector3Script m_Max;
    Vector3Script m_Center;
    float m_AxisLength;
    int32_t m_UseDefaultValues;
    static constexpr const char* kScriptClassName = "VorlaEngine.HumanLimit";
};
static_assert(sizeof(HumanLimitScript) == 44);

struct HumanBoneScript
{
    DravikString* m_BoneName;
    DravikString* m_HumanName;
    HumanLimitScript limit;
    static constexpr const char* kScriptClassName = "VorlaEngine.HumanBone";
};
static_assert(offsetof(HumanBoneScript, limit) == 16);

struct SkeletonBoneScript
{
    DravikString* name;
    DravikString* parentName;
    Vector3Script position;
    QuaternionScript rotation;
    Vector3Script scale;
    static constexpr const char* kScriptClassName = "VorlaEngine.SkeletonBone";
};
static_assert(offsetof(SkeletonBoneScript, position) == 16 && offsetof(SkeletonBoneScript, scale) == 44);

// The native forms of the two bones: UTF-8 copies of the strings, owned by
// the form until MarshalCleanup frees them; null stays null.
struct HumanBoneNative
{
    char* m_BoneName;
    char* m_HumanName;
    HumanLimitScript limit;
};

struct SkeletonBoneNative
{
    char* name;
    char* parentName;
    Vector3Script position;
    QuaternionScript rotation;
    Vector3Script scale;
};

// An animation event holds a reference-type field and has no native form:
// both directions raise System.Runtime.InteropServices.MarshalDirectiveException.
// Called only from managed code.
struct AnimationEventNative;
[[noreturn]] void MarshalToNative(const AnimationEventScript& value, AnimationEventNative& native);
[[noreturn]] void MarshalFromNative(const AnimationEventNative& native, AnimationEventScript& value);

void MarshalToNative(const AnimatorTransitionInfoScript& value, AnimatorTransitionInfoNative& native);
void MarshalFromNative(const AnimatorTransitionInfoNative& native, AnimatorTransitionInfoScript& value);

void MarshalToNative(const HumanBoneScript& value, HumanBoneNative& native);
void MarshalFromNative(const HumanBoneNative& native, HumanBoneScript& value);
void MarshalCleanup(HumanBoneNative& native);

void MarshalToNative(const SkeletonBoneScript& value, SkeletonBoneNative& native);
void MarshalFromNative(const SkeletonBoneNative& native, SkeletonBoneScript& value);
void MarshalCleanup(SkeletonBoneNative& native);

std::span<const DravikClassDefinition> GetAnimatorScriptClasses();
} // namespace VorlaEngineScripts
