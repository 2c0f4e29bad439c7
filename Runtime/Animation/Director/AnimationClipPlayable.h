#pragma once
// A playable that samples one animation clip at its time into the node state
// it is given: root motion and root transform in the root-motion pass, the
// other bound values in the animation pass, the human pose for a humanoid
// avatar. It also reports the clip time that passed this frame for the
// animator's events. Driven by the state machine (time, speed, mirror, cycle
// offset, state information) or by a script-built graph (time only). Main
// thread, except the passes (animator job threads).

#include "Runtime/Animation/AnimatorStateInfo.h"
#include "Runtime/Animation/Director/AnimationPlayable.h"

#include <cstdint>

namespace jorvel
{
namespace animation
{
struct ClipBindings;
struct ClipMemory;
struct ClipMuscleConstant;
struct ClipMuscleInput;
struct ClipOutput;
struct MotionOutput;
} // namespace animation
namespace statemachine
{
struct StateMachineMemory;
}
} // namespace jorvel

struct AnimatorClipInfo
{
    int32_t m_ClipInstanceID = 0;
    float m_Weight = 0.0f;
};

// One per clip per frame, appended to the animator's list.
struct AnimationClipEventInfo
{
    AnimationClip* m_Clip = nullptr;
    // Seconds of clip time.
    float m_Time = 0.0f;
    float m_PreviousTime = 0.0f;
    AnimatorStateInfo m_StateInfo;
    AnimatorClipInfo m_ClipInfo;
    // State speed multiplier times playable speed.
    float m_Speed = 0.0f;
    // Clear when the window was cut at a loop boundary: events at time 0 of
    // the next loop must not fire.
    bool m_FireEvents = true;
};
static_assert(alignof(AnimationClipEventInfo) <= alignof(void*), "the event list is declared with pointer alignment");

class AnimationClipPlayable : public AnimationPlayable
{
public:
    static constexpr int32_t kKindTag = 1;

    AnimationClipPlayable();
    ~AnimationClipPlayable() override;

    ScriptingClassPtr GetType() const override;
    bool DerivesFrom(ScriptingClassPtr klass) const override;

    // A new clip asks for a binding rebuild.
    void SetClip(AnimationClip* clip);
    AnimationClip* GetClip() const { return m_Clip; }

    void SetTime(double time) override;
    void OnAdvanceTime(double delta) override;

    void AllocateBindings(const AnimationPlayableEvaluationConstant& constant) override;
    void DeallocateBindings() override;
    void ProcessRootMotion(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                           AnimationPlayableEvaluationOutput& output) override;
    void ProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                          AnimationPlayableEvaluationOutput& output) override;
    void GetAnimationClips(dynamic_array<AnimationClip*>& clips) override;
    void CollectAnimationClipPlayables(dynamic_array<AnimationClipPlayable*>& playables) override;
    void PrepareAnimationEvents(float weight, AnimationClipEventInfoArray& events) override;
    void SetInternalWeight(float weight) override { m_InternalWeight = weight; }

    // Set by the state machine.
    void SetPreviousTime(float seconds) { m_PreviousTime = seconds; }
    float GetPreviousTime() const { return m_PreviousTime; }
    void SetClipSpeed(float speed) { m_ClipSpeed = speed; }
    float GetClipSpeed() const { return m_ClipSpeed; }
    void SetMirror(bool mirror) { m_Mirror = mirror; }
    bool GetMirror() const { return m_Mirror; }
    void SetCycleOffset(float offset) { m_CycleOffset = offset; }
    float GetCycleOffset() const { return m_CycleOffset; }
    void SetWriteDefaults(bool writeDefaults) { m_WriteDefaults = writeDefaults; }
    bool GetWriteDefaults() const { return m_WriteDefaults; }
    // Normalized; previous -1 when the state has no time parameter.
    void SetParameterTimes(float previous, float current)
    {
        m_ParameterPreviousTime = previous;
        m_ParameterTime = current;
    }
    float GetParameterPreviousTime() const { return m_ParameterPreviousTime; }
    float GetParameterTime() const { return m_ParameterTime; }
    // Null outside controllers.
    void SetStateMachineMemory(const jorvel::statemachine::StateMachineMemory* memory) { m_StateMachineMemory = memory; }
    void SetStateInfo(const AnimatorStateInfo& info) { m_StateInfo = info; }
    const AnimatorStateInfo& GetStateInfo() const { return m_StateInfo; }
    void SetFootIK(bool footIK) { m_FootIK = footIK; }
    bool GetFootIK() const { return m_FootIK; }
    void SetRootOffsetFlag(bool flag) { m_RootOffsetFlag = flag; }

    // Normalized time within the cycle from the last root-motion pass.
    float GetClipTime() const { return m_ClipTime; }
    float GetInternalWeight() const { return m_InternalWeight; }
    bool HasHumanCurves() const { return m_HasHumanCurves; }
    bool HasRootMotionCurves() const { return m_HasRootMotionCurves; }
    // Null without bindings, root motion or a humanoid avatar.
    const jorvel::animation::MotionOutput* GetStoredMotionOutput() const { return m_StoredMotionOutput; }
    const jorvel::animation::ClipMuscleConstant* GetClipConstant() const { return m_ClipConstant; }

private:
    void RootMotionPass(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                        AnimationPlayableEvaluationOutput& output);
    void TargetMatchPass(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                         AnimationPlayableEvaluationOutput& output);
    void AnimationPass(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                       AnimationPlayableEvaluationOutput& output);
    void HumanPass(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                   AnimationPlayableEvaluationOutput& output);
    jorvel::animation::ClipMuscleInput BuildClipInput(const AnimationPlayableEvaluationConstant& constant) const;
    void FreeClipMemory();

    const jorvel::animation::ClipMuscleConstant* m_ClipConstant = nullptr;
    const jorvel::animation::ClipBindings* m_ClipBindings = nullptr;
    jorvel::animation::ClipMemory* m_ClipMemory = nullptr;
    jorvel::animation::ClipOutput* m_ClipOutput = nullptr;
    jorvel::animation::MotionOutput* m_StoredMotionOutput = nullptr;
    float m_ClipTime = 0.0f;
    bool m_RootMotionDone = false;
    float m_PreviousTime = 0.0f;
    float m_InternalWeight = 0.0f;
    float m_ClipSpeed = 1.0f;
    bool m_Mirror = false;
    float m_CycleOffset = 0.0f;
    bool m_WriteDefaults = true;
    float m_ParameterPreviousTime = -1.0f;
    float m_ParameterTime = -1.0f;
    const jorvel::statemachine::StateMachineMemory* m_StateMachineMemory = nullptr;
    AnimatorStateInfo m_StateInfo;
    AnimationClip* m_Clip = nullptr;
    bool m_FootIK = true;
    bool m_RootOffsetFlag = false;
    bool m_HasHumanCurves = false;
    bool m_HasRootMotionCurves = false;
};
