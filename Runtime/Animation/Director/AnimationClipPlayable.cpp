/*
 * Plays one clip as a leaf of the animation graph. AllocateBindings sets up the clip's cursor,
 * output and stored motion; the root motion pass then samples the clip at the previous and current
 * time, and the target, animation and human passes reuse that sample. ProcessRootMotion and
 * ProcessAnimation share the work through m_RootMotionDone, so the root passes run once per frame
 * whichever way they are reached. A null m_ClipConstant means playing no clip, and each pass
 * handles that first. PrepareAnimationEvents separately turns the frame's time step into a window
 * of clip seconds.
 */
#include "Runtime/Animation/Director/AnimationClipPlayable.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Director/AnimationPlayableEvaluation.h"
#include "Runtime/jorvel/AnimationNodeState.h"
#include "Runtime/jorvel/ValueArray.h"
#include "Runtime/jorvel/animation/Avatar.h"
#include "Runtime/jorvel/animation/Clip.h"
#include "Runtime/jorvel/animation/ClipBindings.h"
#include "Runtime/jorvel/animation/ClipMuscleEvaluation.h"
#include "Runtime/jorvel/animation/MotionOutput.h"
#include "Runtime/jorvel/animation/RootMotion.h"
#include "Runtime/jorvel/statemachine/StateMachineMemory.h"

#include <cmath>
#include <new>

using namespace jorvel;
using namespace jorvel::animation;

namespace
{
// The pass's scratch memory: made and freed within the pass.
JorvelAllocator& TempAllocator()
{
    // One allocator per thread, so passes on different job threads don't share scratch memory.
    static thread_local JorvelAllocator allocator(kMemTempJobAlloc);
    return allocator;
}

const ValueArray& DefaultsOr(const ValueArray* values, const AnimationPlayableEvaluationConstant& constant)
{
    // The constant's default values must exist whenever values is null.
    return values != nullptr ? *values : *constant.m_DefaultValues;
}

// Decides both whether AllocateBindings makes a stored motion output and whether the passes
// compute root motion; the two have to agree.
bool HasRootMotion(const AnimationPlayableEvaluationConstant& constant)
{
    return constant.m_GenericRootMotion || constant.m_IsHuman;
}

// When this is false the root motion pass leaves the node's values and mask untouched.
bool PassesRootValues(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input)
{
    return constant.m_HasRootTransformValues || input.m_PassesExtraValues;
}

bool LoopPose(const ClipMuscleConstant& constant)
{
    // Pose blending over the loop makes sense for a clip that loops, so both flags are needed.
    return constant.m_LoopTime != 0 && constant.m_LoopBlend != 0;
}

// A clip output and, when asked, a cursor of its own, freed on scope exit.
struct TempSample
{
    // Nothing is made without a clip.
    TempSample(const Clip* clip, const ClipMemory* cloneFrom, memory::Allocator& allocator)
        : allocator(allocator)
        , output(clip != nullptr ? CreateClipOutput(*clip, allocator) : nullptr)
        , memory(cloneFrom != nullptr ? CloneClipMemory(*cloneFrom, allocator) : nullptr)
    {
    }
    ~TempSample()
    {
        DestroyClipOutput(output, allocator);
        DestroyClipMemory(memory, allocator);
    }

    // Borrowed: both blocks go back to this allocator, which must outlive the sample.
    memory::Allocator& allocator;
    ClipOutput* output;
    ClipMemory* memory;
};

// Clip seconds of a normalized time with the whole cycles it passed.
float ClipSeconds(const ClipMuscleConstant& constant, float normalizedTime, float cycleOffset, float speed, bool negativeTime, float& cycle)
{
    // Filled by the call and dropped; callers need the returned seconds and the cycle. The clip's
    // own offset and the playable's add up, so 0.25 and 0.5 shift by 0.75 of a cycle.
    float within = 0.0f;
    return ComputeClipTime(normalizedTime, constant.m_StartTime, constant.m_StopTime, constant.m_CycleOffset + cycleOffset,
                           constant.m_LoopTime != 0, speed, within, cycle, negativeTime);
}
} // namespace

AnimationClipPlayable::AnimationClipPlayable()
{
    SetTag(kKindTag);
}

AnimationClipPlayable::~AnimationClipPlayable()
{
    FreeClipMemory();
}

void AnimationClipPlayable::SetClip(AnimationClip* clip)
{
    // Setting the same clip again keeps its cursor and bindings.
    if (clip == m_Clip)
        return;
    m_Clip = clip;
    // The cursor, output and m_ClipConstant belong to the earlier clip, so they have to be rebuilt
    // before the new one can play.
    RequestAllocateBindings();
}

void AnimationClipPlayable::SetTime(double time)
{
    // Must be read before the base class overwrites the time; root motion and events span from
    // this value to the new one.
    m_PreviousTime = (float)GetTime();
    Playable::SetTime(time);
}

void AnimationClipPlayable::OnAdvanceTime(double delta)
{
    // With the flag up the previous time is kept. After a SetTime from 1.0 to 3.0, reading the
    // time here would give 3.0 and the step between the two would be lost.
    if (!HasFlag(kTimeSet))
        m_PreviousTime = (float)GetTime();
    Playable::OnAdvanceTime(delta);
}

void AnimationClipPlayable::GetAnimationClips(dynamic_array<AnimationClip*>& clips)
{
    if (m_Clip != nullptr)
        clips.push_back(m_Clip);
    AnimationPlayable::GetAnimationClips(clips);
}

void AnimationClipPlayable::CollectAnimationClipPlayables(dynamic_array<AnimationClipPlayable*>& playables)
{
    // Added even without a clip, so the list can hold playables whose clip is null.
    playables.push_back(this);
    AnimationPlayable::CollectAnimationClipPlayables(playables);
}

void AnimationClipPlayable::AllocateBindings(const AnimationPlayableEvaluationConstant& constant)
{
    // Reset before the early return, so even a playable that is already bound starts with its root
    // passes due.
    m_RootMotionDone = false;
    if (GetBindingsAllocated())
        return;
    const AnimationClipBindingEntry* entry = nullptr;
    // The first table entry for the clip ends the search; without a clip the loop does not run.
    for (uint32_t i = 0; m_Clip != nullptr && i < constant.m_ClipBindingCount && entry == nullptr; ++i)
        if (constant.m_ClipBindingTable[i].clip == m_Clip)
            entry = &constant.m_ClipBindingTable[i];
    const ClipMuscleConstant* clipConstant = m_Clip != nullptr ? m_Clip->GetRuntimeAsset() : nullptr;
    const Clip* clip = clipConstant != nullptr ? clipConstant->m_Clip.Get() : nullptr;
    // If one of these is missing the playable stays without a clip constant, and the passes treat
    // it as having no clip.
    if (entry != nullptr && entry->bindings != nullptr && m_Clip->IsJorvelDataValid() && clip != nullptr)
    {
        JorvelAllocator& allocator = GetAllocator();
        // The next positive weight then counts as a start for the events.
        m_InternalWeight = 0.0f;
        // Both curve flags are only added to here, not cleared.
        m_HasRootMotionCurves |= HasMotionCurves(*clipConstant) || HasRootCurves(*clipConstant);
        m_HasHumanCurves |= jorvel::animation::HasHumanCurves(*clipConstant);
        const uint32_t curveCount = constant.m_UseTableCurveCount ? entry->curveCount : GetClipCurveCount(*clipConstant);
        m_ClipMemory = CreateClipMemory(*clip, curveCount, allocator);
        m_ClipOutput = CreateClipOutput(*clip, allocator);
        if (HasRootMotion(constant))
        {
            // Raw memory from the playable's allocator, hence the placement new below and the
            // explicit destructor call in FreeClipMemory.
            void* block = allocator.Allocate(sizeof(MotionOutput), alignof(MotionOutput));
            if (block != nullptr)
            {
                m_StoredMotionOutput = new (block) MotionOutput;
                MotionOutputClear(*m_StoredMotionOutput);
            }
        }
        // Without its memory the clip plays as no clip rather than half bound.
        if (m_ClipMemory == nullptr || m_ClipOutput == nullptr || (HasRootMotion(constant) && m_StoredMotionOutput == nullptr))
            FreeClipMemory();
        else
        {
            // Set last, once everything else exists. The passes test this one pointer and then use
            // the cursor, output and bindings without further checks.
            m_ClipConstant = clipConstant;
            m_ClipBindings = entry->bindings;
        }
    }
    // Also set when the setup failed or there was no clip, so the attempt is not repeated until
    // the bindings are deallocated.
    SetBindingsAllocated(true);
}

void AnimationClipPlayable::DeallocateBindings()
{
    if (!GetBindingsAllocated())
        return;
    FreeClipMemory();
    AnimationPlayable::DeallocateBindings();
}

void AnimationClipPlayable::FreeClipMemory()
{
    JorvelAllocator& allocator = GetAllocator();
    DestroyClipMemory(m_ClipMemory, allocator);
    DestroyClipOutput(m_ClipOutput, allocator);
    if (m_StoredMotionOutput != nullptr)
    {
        // Destroyed by hand before the block is returned, matching the placement new.
        m_StoredMotionOutput->~MotionOutput();
        allocator.Deallocate(m_StoredMotionOutput);
    }
    // Nulling the pointers makes a second call harmless, as when the destructor runs after
    // DeallocateBindings.
    m_ClipMemory = nullptr;
    m_ClipOutput = nullptr;
    m_StoredMotionOutput = nullptr;
    m_ClipConstant = nullptr;
    m_ClipBindings = nullptr;
}

// Converts the playable's seconds into the normalized times the clip evaluation takes: 3 seconds
// into a clip of length 2 is 1.5, the middle of the second cycle. Whole cycles are kept, not
// wrapped.
ClipMuscleInput AnimationClipPlayable::BuildClipInput(const AnimationPlayableEvaluationConstant& constant) const
{
    ClipMuscleInput input;
    const float length = m_Clip != nullptr ? m_Clip->GetLength() : 0.0f;
    // A clip of length 0 has a single pose, at its start.
    input.m_Time = length != 0.0f ? float(GetTime()) / length : 0.0f;
    input.m_PreviousTime = length != 0.0f ? m_PreviousTime / length : 0.0f;
    input.m_Speed = m_ClipSpeed;
    input.m_Mirror = m_Mirror;
    input.m_CycleOffset = m_CycleOffset;
    input.m_AccumulateCycles = constant.m_ApplyMotionX;
    input.m_MotionRelativeToStart = m_RootOffsetFlag;
    return input;
}

void AnimationClipPlayable::ProcessRootMotion(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                                              AnimationPlayableEvaluationOutput& output)
{
    RootMotionPass(constant, input, output);
    TargetMatchPass(constant, input, output);
    // Tells ProcessAnimation that the sample and stored motion of this frame are ready.
    m_RootMotionDone = true;
}

void AnimationClipPlayable::ProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                                             AnimationPlayableEvaluationOutput& output)
{
    // Taken when ProcessRootMotion was not called first. The animation and human passes read
    // m_ClipOutput, m_ClipTime and the stored motion, so the root passes have to come before them.
    if (!m_RootMotionDone)
    {
        RootMotionPass(constant, input, output);
        TargetMatchPass(constant, input, output);
    }
    AnimationPass(constant, input, output);
    if (constant.m_IsHuman)
        HumanPass(constant, input, output);
    // Cleared for the next frame, which must sample the clip anew.
    m_RootMotionDone = false;
}

// Samples the clip, then fills the root values and the motion of the node. The order matters:
// values first, because the gravity weight can come from them, then motion, then the additive and
// loop adjustment, and last the copy for the later passes.
void AnimationClipPlayable::RootMotionPass(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                                           AnimationPlayableEvaluationOutput& output)
{
    AnimationNodeState& state = *output.m_NodeState;
    const int32_t p = constant.m_RootPositionIndex, r = constant.m_RootRotationIndex, s = constant.m_RootScaleIndex;
    state.m_HasRootMotion |= m_HasRootMotionCurves;

    if (m_ClipConstant == nullptr)
    {
        ClearMotionOutput(state);
        if (!PassesRootValues(constant, input))
            return;
        // Without a clip, writing defaults leaves the root values masked out. Otherwise the root
        // position, rotation and scale are masked in and copied from the reference values, so the
        // playable holds what was there.
        SetValueMask<false>(*state.m_Mask, false);
        SetTransformValueMask(p, r, s, *state.m_Mask, !m_WriteDefaults);
        if (m_WriteDefaults)
            return;
        const ValueArray& reference = DefaultsOr(input.m_ReferenceValues, constant);
        TransformValueArrayCopy(p, r, s, reference, *state.m_Values);
        if (input.m_PassesExtraValues && input.m_Mask != nullptr)
        {
            CopyValueMask<true>(*input.m_Mask, *state.m_Mask);
            ValueArrayCopy<true>(reference, *state.m_Values, *state.m_Mask);
        }
        return;
    }

    memory::Allocator& temp = TempAllocator();
    const ClipMuscleConstant& clipConstant = *m_ClipConstant;
    const Clip& clip = *clipConstant.m_Clip.Get();
    const ClipMuscleInput clipInput = BuildClipInput(constant);
    const bool rootMotion = HasRootMotion(constant) && state.m_MotionOutput != nullptr;

    // Without root motion no previous sample is needed, so none is allocated.
    TempSample previous(rootMotion ? &clip : nullptr, nullptr, temp);
    if (rootMotion && previous.output != nullptr)
    {
        ClipMuscleInput previousInput = clipInput;
        previousInput.m_Time = clipInput.m_PreviousTime;
        // Runs before the current time's evaluation. Both use the cursor in m_ClipMemory, which
        // thereby ends at the current time.
        EvaluateClip(clipConstant, previousInput, *m_ClipMemory, *previous.output);
    }
    m_ClipTime = EvaluateClip(clipConstant, clipInput, *m_ClipMemory, *m_ClipOutput);

    if (PassesRootValues(constant, input))
    {
        const ValueArray& base = DefaultsOr(input.m_BaseValues, constant);
        // The reference values are the source when the playable neither adds nor writes defaults
        // and has them; in the other cases it is the base values, or the constant's defaults
        // without any.
        const ValueArray& source = input.m_Additive || m_WriteDefaults || input.m_ReferenceValues == nullptr ? base : *input.m_ReferenceValues;
        SetValueMask<false>(*state.m_Mask, false);
        // The last argument follows m_WriteDefaults, as in the case without a clip.
        TransformValuesFromClip(p, r, s, source, *m_ClipOutput, *m_ClipBindings, *state.m_Values, *state.m_Mask, !m_WriteDefaults);
        if (input.m_PassesExtraValues && input.m_Mask != nullptr)
            ValuesFromClip<true>(source, *m_ClipOutput, *m_ClipBindings, constant.m_ObjectCurveStride, *state.m_Values, *state.m_Mask,
                                 !m_WriteDefaults, input.m_Mask);
    }

    if (rootMotion && previous.output != nullptr)
    {
        MotionOutput& motion = *state.m_MotionOutput;
        EvaluateRootMotion(clipConstant, clipInput, previous.output->m_Values.Get(), m_ClipOutput->m_Values.Get(), motion, constant.m_IsHuman);
        // Unless velocities are blended linearly, they are scaled by the motion's delta time: 2
        // with a delta of 0.5 becomes 1.
        if (input.m_AvatarInput == nullptr || input.m_AvatarInput->m_LinearVelocityBlending == 0)
        {
            motion.m_Velocity *= math::float4(motion.m_DeltaTime);
            motion.m_AngularVelocity *= math::float4(motion.m_DeltaTime);
        }
        const int32_t gravity = constant.m_GravityWeightIndex;
        const ValueArrayMask& mask = *state.m_Mask;
        // A gravity curve wins when this pass has just written it, which the mask shows; the index
        // is checked against both arrays. Next comes the clip's flag, for humans and avatars with
        // a root motion bone, and otherwise the weight is 1.
        if (gravity >= 0 && input.m_PassesExtraValues && (uint32_t)gravity < mask.m_FloatCount && mask.m_FloatValues[gravity] != 0 &&
            (uint32_t)gravity < state.m_Values->m_FloatCount)
            motion.m_GravityWeight = state.m_Values->m_FloatValues[gravity];
        else if (constant.m_IsHuman || (constant.m_AvatarConstant != nullptr && constant.m_AvatarConstant->m_RootMotionBoneIndex != -1))
            // The clip's gravity flag is the constant's reserved flag.
            motion.m_GravityWeight = clipConstant.m_ReservedFlag != 0 ? 1.0f : 0.0f;
        else
            motion.m_GravityWeight = 1.0f;
        // Done after the weight is set, so the clearing sees the finished motion.
        if (input.m_Additive)
            MotionOutputClearAdditiveLayer(motion);
    }

    if (PassesRootValues(constant, input))
    {
        // Follows the motion block, so the gravity weight was read before these adjustments.
        EvaluateTransformValues(clipConstant, *m_ClipBindings, p, r, s, state, m_ClipTime, input.m_Additive, LoopPose(clipConstant));
        if (input.m_PassesExtraValues && constant.m_ValuesConstant != nullptr)
            EvaluateFloatValues(clipConstant, *constant.m_ValuesConstant, *m_ClipBindings, state, m_ClipTime, input.m_Additive,
                                LoopPose(clipConstant), temp);
    }

    // ProcessAnimation may come later with another output, so the motion is kept in the playable.
    // The animation pass takes the generic part back, the human pass the human part.
    if (rootMotion && m_StoredMotionOutput != nullptr)
        MotionOutputCopy(*m_StoredMotionOutput, *state.m_MotionOutput, constant.m_GenericRootMotion, constant.m_IsHuman,
                         human::FullBodyMask());
}

// Finds where the clip will be at the target time, relative to where it is now. Needs the
// m_MotionX that the root motion pass has just written. A target index of -1 means no target.
void AnimationClipPlayable::TargetMatchPass(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                                            AnimationPlayableEvaluationOutput& output)
{
    AnimationNodeState& state = *output.m_NodeState;
    if (m_ClipConstant == nullptr || input.m_AvatarInput == nullptr || input.m_AvatarInput->m_TargetIndex == -1 || !HasRootMotion(constant) ||
        state.m_MotionOutput == nullptr)
        return;
    const ClipMuscleConstant& clipConstant = *m_ClipConstant;
    memory::Allocator& temp = TempAllocator();
    // A clone of the cursor is moved to the target time, so m_ClipMemory stays at the current one.
    TempSample sample(clipConstant.m_Clip.Get(), m_ClipMemory, temp);
    if (sample.output == nullptr || sample.memory == nullptr)
        return;
    ClipMuscleInput clipInput = BuildClipInput(constant);
    // Equal times make the previous and current sample the same one, so a single evaluation serves
    // for both.
    clipInput.m_Time = clipInput.m_PreviousTime = input.m_AvatarInput->m_TargetTime;
    EvaluateClip(clipConstant, clipInput, *sample.memory, *sample.output);

    MotionOutput motion;
    MotionOutputClear(motion);
    const float* values = sample.output->m_Values.Get();
    EvaluateRootMotion(clipConstant, clipInput, values, values, motion, constant.m_IsHuman);
    math::trsX target = motion.m_MotionX;
    const int32_t index = input.m_AvatarInput->m_TargetIndex;
    // Indices outside 1 to 5, and avatars that aren't human, use the motion transform itself.
    // Index 3 takes m_Goals[1].
    if (constant.m_IsHuman && index >= 1 && index <= 5)
    {
        human::HumanPose pose;
        EvaluateHumanPose(clipConstant, clipInput, values, motion, pose);
        // 1 is the body, 2 to 5 the goals in their order.
        target = math::mul(target, index == 1 ? pose.m_RootX : pose.m_Goals[index - 2].m_X);
    }
    // Expressed in the space of the current motion: unrotated, with the motion at x = 1 and the
    // target at x = 4, the result is x = 3.
    state.m_MotionOutput->m_TargetX = math::invMul(state.m_MotionOutput->m_MotionX, target);
}

void AnimationClipPlayable::AnimationPass(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                                          AnimationPlayableEvaluationOutput& output)
{
    AnimationNodeState& state = *output.m_NodeState;
    if (m_ClipConstant == nullptr)
    {
        if (m_WriteDefaults)
        {
            // Nothing is marked as written, so this playable contributes no values.
            SetValueMask<false>(*state.m_Mask, false);
            return;
        }
        // Holds what lies below: the values as they were before this playable.
        SetValueMask<false>(*state.m_Mask, true);
        SetTransformValueMask(constant.m_RootPositionIndex, constant.m_RootRotationIndex, constant.m_RootScaleIndex, *state.m_Mask, false);
        if (input.m_Mask != nullptr)
            OrValueMask<true>(*input.m_Mask, *state.m_Mask);
        // Comes last, as it copies under the mask the lines above have built.
        ValueArrayCopy<false>(DefaultsOr(input.m_ReferenceValues, constant), *state.m_Values, *state.m_Mask);
        return;
    }

    const ClipMuscleConstant& clipConstant = *m_ClipConstant;
    // Restores the generic part of the motion the root motion pass stored; the human part is left
    // to the human pass.
    if (constant.m_GenericRootMotion && state.m_MotionOutput != nullptr && m_StoredMotionOutput != nullptr)
        MotionOutputCopy(*state.m_MotionOutput, *m_StoredMotionOutput, true, false, human::FullBodyMask());
    // Same choice as in the root motion pass, except that the fallback is the constant's defaults
    // and not the base values.
    const ValueArray& source =
        !m_WriteDefaults && !input.m_Additive && input.m_ReferenceValues != nullptr ? *input.m_ReferenceValues : *constant.m_DefaultValues;
    ValuesFromClip<false>(source, *m_ClipOutput, *m_ClipBindings, constant.m_ObjectCurveStride, *state.m_Values, *state.m_Mask,
                          !m_WriteDefaults, input.m_Mask);
    // Adjusts the values just written, so it has to follow ValuesFromClip.
    if (constant.m_ValuesConstant != nullptr)
        EvaluateValues(clipConstant, *constant.m_ValuesConstant, *m_ClipBindings, constant.m_AvatarConstant, constant.m_TQSMap, state,
                       constant.m_GenericRootMotion, m_ClipTime, input.m_Additive, LoopPose(clipConstant), TempAllocator());
}

void AnimationClipPlayable::HumanPass(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                                      AnimationPlayableEvaluationOutput& output)
{
    AnimationNodeState& state = *output.m_NodeState;
    // Both flags are OR-ed in, so what another playable has set in the same output survives.
    output.m_HumanIKPass |= m_FootIK;
    state.m_HasHumanPose |= m_HasHumanCurves;
    if (m_ClipConstant == nullptr)
    {
        // Without a clip, motion and poses are cleared so that nothing stale in the node is taken
        // for this playable's result.
        ClearMotionOutput(state);
        ClearHumanPoses(state);
        return;
    }
    if (state.m_MotionOutput != nullptr && m_StoredMotionOutput != nullptr)
        MotionOutputCopy(*state.m_MotionOutput, *m_StoredMotionOutput, false, true, human::FullBodyMask());
    // Reuses the output sampled by the root motion pass; the clip is not evaluated again.
    EvaluateHuman(*m_ClipConstant, BuildClipInput(constant), *m_ClipOutput, state, input.m_Additive);
}

void AnimationClipPlayable::PrepareAnimationEvents(float weight, AnimationClipEventInfoArray& events)
{
    if (m_Clip != nullptr && m_ClipConstant != nullptr && m_Clip->HasEvents())
    {
        // Compared with the weight of the last call: 0 to 0.5 is a start, 0.5 to 0 a stop. A stop
        // still adds an entry, so the events of the last stretch are not lost.
        const bool started = weight > 0.0f && m_InternalWeight == 0.0f;
        const bool stopped = weight == 0.0f && m_InternalWeight > 0.0f;
        // Stored after both comparisons, which need the old weight.
        m_InternalWeight = weight;
        // A weight that was 0 and stays 0 adds no entry.
        if (weight > 0.0f || started || stopped)
        {
            const ClipMuscleConstant& clipConstant = *m_ClipConstant;
            const float length = m_Clip->GetLength();
            AnimationClipEventInfo& info = events.emplace_back();
            info.m_Clip = m_Clip;
            info.m_StateInfo = m_StateInfo;
            info.m_ClipInfo.m_ClipInstanceID = m_Clip->GetInstanceID();
            info.m_ClipInfo.m_Weight = weight;
            // The state's multiplier counts only when a state machine drives the playable.
            info.m_Speed = (m_StateMachineMemory != nullptr ? m_StateInfo.m_SpeedMultiplier : 1.0f) * m_ClipSpeed;
            info.m_FireEvents = true;

            float previous, current;
            // A negative parameter time means the playable's own times apply. The parameter times
            // are used as they are, already normalized.
            if (m_ParameterPreviousTime >= 0.0f)
            {
                previous = m_ParameterPreviousTime;
                current = m_ParameterTime;
            }
            else
            {
                // A clip of length 0 divides by 1 instead.
                const float divisor = length != 0.0f ? length : 1.0f;
                previous = m_PreviousTime / divisor;
                current = float(GetTime()) / divisor;
            }

            // Both times take the current one's sign so that the window
            // stays one stretch when the previous time lies below 0.
            const bool negative = current < 0.0f;
            float previousCycle = 0.0f, currentCycle = 0.0f;
            float previousSeconds = ClipSeconds(clipConstant, previous, m_CycleOffset, m_ClipSpeed, negative, previousCycle);
            float currentSeconds = ClipSeconds(clipConstant, current, m_CycleOffset, m_ClipSpeed, negative, currentCycle);
            // Each whole cycle passed moves the clip seconds by one length, up
            // for a forward clip, down for a reversed one, whichever way the
            // time ran: a window that runs backwards across the loop boundary
            // then reaches below the start instead of spanning the whole clip.
            const float loops = currentCycle - previousCycle;
            // With a length of 2 and a start of 0, a step from 0.9 to 1.1 cycles gives 1.8 and 0.2
            // seconds and one loop, so the window becomes 1.8 to 2.2. The same step backwards
            // gives 0.2 to -0.2.
            if (m_ClipSpeed > 0.0f)
                currentSeconds += length * loops;
            else if (m_ClipSpeed < 0.0f)
                currentSeconds -= length * loops;
            // An event at the very start fires on the first frame.
            if (started)
                previousSeconds += m_ClipSpeed < 0.0f ? 0.000001f : -0.000001f;

            // A looping state that has just faded out may have run past the end of its transition.
            // The window is cut there, so events after the transition do not count.
            if (stopped && clipConstant.m_LoopTime != 0 && m_StateMachineMemory != nullptr && length > 0.0f)
            {
                const statemachine::StateMachineMemory& memory = *m_StateMachineMemory;
                float endCycle = 0.0f;
                float end = ClipSeconds(clipConstant, memory.m_TransitionStartTime, m_CycleOffset, m_ClipSpeed,
                                        memory.m_TransitionStartTime < 0.0f, endCycle);
                // A transition that starts exactly on a loop boundary wraps to the start time.
                // With a length of 2 and a start of 0, a start at 1.0 cycles comes back as 0 and
                // is moved to 2.
                if (end == clipConstant.m_StartTime && endCycle >= 1.0f)
                    end += length;
                // A fixed duration is in seconds, otherwise it is a fraction of the clip: 0.25 of
                // a length of 2 adds 0.5.
                end += memory.m_FixedTransition ? memory.m_TransitionDuration : memory.m_TransitionDuration * length;
                // Snaps away rounding, so the whole-length test below can compare exactly.
                if (std::fabs(end - clipConstant.m_StopTime) <= 0.000001f)
                    end = clipConstant.m_StopTime;
                if (currentSeconds >= end)
                {
                    currentSeconds = end;
                    // A cut exactly on a loop boundary suppresses the events. From a start of 0
                    // with length 2, an end of 2 is 1 length and fires none; an end of 2.5 is 1.25
                    // and still fires.
                    const float lengths = (end - clipConstant.m_StartTime) / length;
                    if (lengths == std::floor(lengths))
                        info.m_FireEvents = false;
                    // The previous time may lie beyond the cut too; the window is then empty and
                    // not reversed.
                    previousSeconds = std::fmin(previousSeconds, currentSeconds);
                }
            }
            info.m_PreviousTime = previousSeconds;
            info.m_Time = currentSeconds;
        }
    }
    // Called whether or not an entry was added, with the weight as it came in.
    AnimationPlayable::PrepareAnimationEvents(weight, events);
}
