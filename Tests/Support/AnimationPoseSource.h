#pragma once
// A value layout of floats and transforms with its evaluation constant and
// output node state, and an animation playable that writes a fixed pose, for
// exercising the playables that combine poses.

#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayableEvaluation.h"
#include "Runtime/jorvel/AnimationNodeState.h"
#include "Runtime/jorvel/ValueArray.h"
#include "Runtime/jorvel/animation/MotionOutput.h"

#include <cstdint>

// Floats first, then per transform its position, rotation and scale; value
// IDs are 1-based entry numbers unless set.
class AnimationPoseLayout
{
public:
    AnimationPoseLayout(uint32_t floats, uint32_t transforms, bool rootMotion = false, bool human = false) : m_Allocator(kMemTempAlloc)
    {
        const uint32_t count = floats + 3 * transforms;
        m_Constant = jorvel::CreateValueArrayConstant(jorvel::kFloatType, count, m_Allocator);
        jorvel::ValueConstant* entries = m_Constant->m_ValueArray.Get();
        for (uint32_t i = 0; i < count; ++i)
            entries[i].m_ID = i + 1;
        for (uint32_t t = 0; t < transforms; ++t)
            for (uint32_t k = 0; k < 3; ++k)
                entries[floats + 3 * t + k] = {floats + 3 * t + k + 1, k == 0 ? jorvel::kPositionType : k == 1 ? jorvel::kQuaternionType : jorvel::kScaleType, t};
        m_Defaults = jorvel::CreateValueArray(*m_Constant, m_Allocator);
        constant.m_ValuesConstant = m_Constant;
        constant.m_DefaultValues = m_Defaults;
        constant.m_GenericRootMotion = rootMotion;
        constant.m_IsHuman = human;
        constant.m_SingleHumanPose = true;
        output.m_NodeState = NewState();
    }
    ~AnimationPoseLayout()
    {
        for (jorvel::animation::AnimationNodeState* state : m_States)
            jorvel::animation::DestroyAnimationNodeState(state, m_Allocator);
        jorvel::DestroyValueArray(m_Defaults, m_Allocator);
        jorvel::DestroyValueArrayConstant(m_Constant, m_Allocator);
    }
    AnimationPoseLayout(const AnimationPoseLayout&) = delete;
    AnimationPoseLayout& operator=(const AnimationPoseLayout&) = delete;

    // Freed with the layout.
    jorvel::animation::AnimationNodeState* NewState()
    {
        jorvel::animation::AnimationNodeState* state = jorvel::animation::CreateAnimationNodeState(
            *m_Constant, constant.m_GenericRootMotion, constant.m_IsHuman, true, m_Allocator);
        m_States.push_back(state);
        return state;
    }
    jorvel::ValueConstant& Entry(uint32_t i) { return m_Constant->m_ValueArray.Get()[i]; }
    jorvel::ValueArray& Defaults() { return *m_Defaults; }
    jorvel::ValueArray& Out() { return *output.m_NodeState->m_Values; }
    jorvel::ValueArrayMask& OutMask() { return *output.m_NodeState->m_Mask; }

    AnimationPlayableEvaluationConstant constant;
    AnimationPlayableEvaluationInput input;
    AnimationPlayableEvaluationOutput output;

private:
    JorvelAllocator m_Allocator;
    jorvel::ValueArrayConstant* m_Constant = nullptr;
    jorvel::ValueArray* m_Defaults = nullptr;
    dynamic_array<jorvel::animation::AnimationNodeState*> m_States{kMemTempAlloc};
};

// Writes its pose (every value flagged, and its human pose where both sides
// have one) in the animation pass and its root velocity in the root-motion
// pass; counts both.
class PoseSourcePlayable : public AnimationPlayable
{
public:
    // The pose is the layout's, alive as long as the playable plays.
    void SetPose(jorvel::animation::AnimationNodeState* pose) { m_Pose = pose; }
    jorvel::ValueArray& Values() { return *m_Pose->m_Values; }
    // Null unless the layout is humanoid.
    jorvel::human::HumanPose* HumanPose() { return m_Pose->m_HumanPose; }

    void ProcessRootMotion(const AnimationPlayableEvaluationConstant&, const AnimationPlayableEvaluationInput&,
                           AnimationPlayableEvaluationOutput& output) override
    {
        ++rootMotionPasses;
        if (output.m_NodeState->m_MotionOutput != nullptr)
            output.m_NodeState->m_MotionOutput->m_Velocity = math::float4(velocity, 0.0f, 0.0f, 0.0f);
        output.m_NodeState->m_HasRootMotion = 1;
    }
    void ProcessAnimation(const AnimationPlayableEvaluationConstant&, const AnimationPlayableEvaluationInput& input,
                          AnimationPlayableEvaluationOutput& output) override
    {
        ++animationPasses;
        lastAdditive = input.m_Additive;
        jorvel::ValueArrayCopy<false>(*m_Pose->m_Values, *output.m_NodeState->m_Values);
        jorvel::SetValueMask<false>(*output.m_NodeState->m_Mask, true);
        if (m_Pose->m_HumanPose != nullptr && output.m_NodeState->m_HumanPose != nullptr)
        {
            jorvel::human::HumanPoseCopy(*output.m_NodeState->m_HumanPose, *m_Pose->m_HumanPose);
            output.m_NodeState->m_HasHumanPose = 1;
            output.m_HumanIKPass = humanIKPass;
        }
    }

    float velocity = 0.0f;
    int rootMotionPasses = 0;
    int animationPasses = 0;
    bool lastAdditive = false;
    bool humanIKPass = false;

private:
    jorvel::animation::AnimationNodeState* m_Pose = nullptr;
};
