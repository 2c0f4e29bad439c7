/*
 * Carries one clip from sampling to the finished contents of a node state. EvaluateClip fills the
 * clip output; once its samples have been spread into the state's value array, EvaluateValues or a
 * narrower variant reworks that array in place. EvaluateHuman builds the human pose straight from
 * the clip output instead. Root-motion removal and the human pose both read the state's motion
 * output, so that must be filled first.
 */
#include "Runtime/jorvel/animation/ClipMuscleEvaluation.h"

#include "Runtime/jorvel/AnimationNodeState.h"
#include "Runtime/jorvel/ValueArray.h"
#include "Runtime/jorvel/animation/Avatar.h"
#include "Runtime/jorvel/animation/Clip.h"
#include "Runtime/jorvel/animation/ClipBindings.h"
#include "Runtime/jorvel/animation/MotionOutput.h"
#include "Runtime/jorvel/human/SkeletonValues.h"

namespace jorvel
{
namespace animation
{
using math::trsX;

namespace
{
// The start, stop and reference arrays of one evaluation, freed on scope exit.
struct DeltaArrays
{
    // Nothing is made unless asked.
    DeltaArrays(const ValueArrayConstant& constant, bool make, memory::Allocator& allocator)
        : allocator(allocator)
        , start(make ? CreateValueArray(constant, allocator) : nullptr)
        , stop(make ? CreateValueArray(constant, allocator) : nullptr)
        , reference(make ? CreateValueArray(constant, allocator) : nullptr)
    {
    }
    ~DeltaArrays()
    {
        DestroyValueArray(start, allocator);
        DestroyValueArray(stop, allocator);
        DestroyValueArray(reference, allocator);
    }
    bool Valid() const { return start != nullptr && stop != nullptr && reference != nullptr; }

    memory::Allocator& allocator;
    ValueArray* start;
    ValueArray* stop;
    ValueArray* reference;
};

// The avatar's default pose wins and its skeleton pose stands in. The result can still be null,
// which AdjustPoseForMotion tests for.
const skeleton::SkeletonPose* DefaultPose(const AvatarConstant& avatar)
{
    return !avatar.m_DefaultPose.IsNull() ? avatar.m_DefaultPose.Get() : avatar.m_AvatarSkeletonPose.Get();
}

// The order matters: deltas are read first, root motion is then taken out of the values and of
// start and stop alike, and only then are the differences applied. The loop correction thus sees
// start and stop in the same frame as the values. The state's values and mask must exist.
template<bool FloatOnly>
void EvaluateValueDeltas(const ClipMuscleConstant& constant, const ValueArrayConstant& valuesConstant, const ClipBindings& bindings,
                         const AvatarConstant* avatar, const SkeletonTQSMap* map, AnimationNodeState& state, bool genericRootMotion,
                         float clipTime, bool additive, bool loopPose, memory::Allocator& allocator)
{
    ValueArray& values = *state.m_Values;
    const ValueArrayMask& mask = *state.m_Mask;
    const bool needsDeltas = additive || loopPose;
    DeltaArrays deltas(valuesConstant, needsDeltas, allocator);
    // When an array cannot be made, the values stay as extracted, root motion included.
    if (needsDeltas && !deltas.Valid())
        return;
    if (needsDeltas)
        DeltasFromClip<FloatOnly>(constant, bindings, mask, *deltas.start, *deltas.stop, *deltas.reference);
    // Additive evaluation leaves root motion in the values. Without a loop pose, start and stop
    // are null here and the values alone are adjusted.
    if (!FloatOnly && genericRootMotion && !additive && avatar != nullptr && avatar->m_RootMotionBoneIndex != -1 &&
        state.m_MotionOutput != nullptr)
        ComputeRootMotionValues(*avatar, map, *state.m_MotionOutput, values, deltas.start, deltas.stop, loopPose, allocator);
    if (additive)
        ValueArraySub<FloatOnly>(*deltas.reference, mask, values);
    if (loopPose)
        ValueArrayLoop<FloatOnly>(*deltas.start, *deltas.stop, mask, values, clipTime);
}
} // namespace

float EvaluateClip(const ClipMuscleConstant& constant, const ClipMuscleInput& input, ClipMemory& memory, ClipOutput& output)
{
    float normalizedTime = 0.0f;
    float cycle = 0.0f;
    ClipInput clipInput;
    // The sampler gets seconds, the caller the normalized time: in a clip from 2 to 4 seconds,
    // 0.25 played forwards samples at 2.5 and returns 0.25. The cycle count is dropped.
    clipInput.m_Time = ComputeClipTime(input.m_Time, constant.m_StartTime, constant.m_StopTime, constant.m_CycleOffset + input.m_CycleOffset,
                                       constant.m_LoopTime != 0, input.m_Speed, normalizedTime, cycle, input.m_Time < 0.0f);
    // Without clip data the output stays untouched, yet the time is still returned.
    if (const Clip* clip = constant.m_Clip.Get())
        EvaluateClip(*clip, clipInput, memory, output);
    return normalizedTime;
}

void EvaluateValues(const ClipMuscleConstant& constant, const ValueArrayConstant& valuesConstant, const ClipBindings& bindings,
                    const AvatarConstant* avatar, const SkeletonTQSMap* map, AnimationNodeState& state, bool genericRootMotion,
                    float clipTime, bool additive, bool loopPose, memory::Allocator& allocator)
{
    EvaluateValueDeltas<false>(constant, valuesConstant, bindings, avatar, map, state, genericRootMotion, clipTime, additive, loopPose,
                               allocator);
}

void EvaluateFloatValues(const ClipMuscleConstant& constant, const ValueArrayConstant& valuesConstant, const ClipBindings& bindings,
                         AnimationNodeState& state, float clipTime, bool additive, bool loopPose, memory::Allocator& allocator)
{
    EvaluateValueDeltas<true>(constant, valuesConstant, bindings, nullptr, nullptr, state, false, clipTime, additive, loopPose, allocator);
}

void EvaluateTransformValues(const ClipMuscleConstant& constant, const ClipBindings& bindings, int32_t positionIndex, int32_t rotationIndex,
                             int32_t scaleIndex, AnimationNodeState& state, float clipTime, bool additive, bool loopPose)
{
    if (!additive && !loopPose)
        return;
    // Parts with no curve or with a clear mask flag keep these identity defaults; the two calls
    // below are given no mask.
    trsX start, stop, reference;
    TransformDeltasFromClip(positionIndex, rotationIndex, scaleIndex, constant, bindings, *state.m_Mask, start, stop, reference);
    if (additive)
        TransformValueArraySub(positionIndex, rotationIndex, scaleIndex, reference, *state.m_Values);
    if (loopPose)
        TransformValueArrayLoop(positionIndex, rotationIndex, scaleIndex, start, stop, *state.m_Values, clipTime);
}

void ComputeRootMotionValues(const AvatarConstant& avatar, const SkeletonTQSMap* map, const MotionOutput& motion, ValueArray& values,
                             ValueArray* start, ValueArray* stop, bool loopPose, memory::Allocator& allocator)
{
    const skeleton::Skeleton* avatarSkeleton = avatar.m_AvatarSkeleton.Get();
    if (avatarSkeleton == nullptr)
        return;
    // One pair of scratch poses serves up to three adjustments. If either cannot be made, the
    // value arrays are left alone.
    skeleton::SkeletonPose* pose = skeleton::CreateSkeletonPose<trsX>(avatarSkeleton, allocator);
    skeleton::SkeletonPose* globalPose = skeleton::CreateSkeletonPose<trsX>(avatarSkeleton, allocator);
    if (pose != nullptr && globalPose != nullptr)
    {
        // Start and stop are each adjusted by the motion at their own moment, not by the current
        // one, so the loop correction compares poses freed of their own root motion.
        if (loopPose && start != nullptr && stop != nullptr)
        {
            AdjustPoseForMotion(avatar, map, motion.m_MotionStartX, *start, *pose, *globalPose);
            AdjustPoseForMotion(avatar, map, motion.m_MotionStopX, *stop, *pose, *globalPose);
        }
        AdjustPoseForMotion(avatar, map, motion.m_MotionX, values, *pose, *globalPose);
    }
    skeleton::DestroySkeletonPose(globalPose, allocator);
    skeleton::DestroySkeletonPose(pose, allocator);
}

void AdjustPoseForMotion(const AvatarConstant& avatar, const SkeletonTQSMap* map, const trsX& rootX, ValueArray& values,
                         skeleton::SkeletonPose& pose, skeleton::SkeletonPose& globalPose)
{
    const skeleton::Skeleton* avatarSkeleton = avatar.m_AvatarSkeleton.Get();
    const skeleton::SkeletonPose* defaultPose = DefaultPose(avatar);
    const int32_t bone = avatar.m_RootMotionBoneIndex;
    // Bone 0 is the root itself, with no chain above it to rework, and -1 means none. These cases,
    // a missing pose and scratch poses smaller than the skeleton all leave the values unchanged.
    if (avatarSkeleton == nullptr || defaultPose == nullptr || bone <= 0 || (uint32_t)bone >= avatarSkeleton->m_Count ||
        pose.m_Count < avatarSkeleton->m_Count || globalPose.m_Count < avatarSkeleton->m_Count)
        return;
    trsX* local = pose.m_X.Get();
    trsX* global = globalPose.m_X.Get();
    const skeleton::Node* nodes = avatarSkeleton->m_Node.Get();
    // A parent below the bone is also below the node count, so it can index the nodes and both
    // poses.
    const int32_t parent = nodes[bone].m_ParentId;
    if (parent < 0 || parent >= bone)
        return;

    // With the root at identity, the first global pass gives the bone's place as animated, before
    // any motion is split off.
    local[0] = trsX();
    SkeletonPoseFromValue(avatarSkeleton, defaultPose, values, map, &pose, nullptr, 1);
    skeleton::SkeletonPoseComputeGlobal(avatarSkeleton, &pose, &globalPose);

    // The root-motion bone keeps its place in the world while the root
    // takes the extracted motion and the bones between them their defaults.
    const trsX boneX = global[bone];
    local[0] = rootX;
    // Parents precede their children, so a chain that does not descend is damaged.
    for (int32_t node = parent; node > 0 && nodes[node].m_ParentId < node; node = nodes[node].m_ParentId)
        local[node] = defaultPose->m_X[node];
    // The root and the chain have new local transforms, so the globals must be refreshed before
    // global[parent] is read.
    skeleton::SkeletonPoseComputeGlobal(avatarSkeleton, &pose, &globalPose, parent, -1);
    // Solves parent times local = boneX for local. With the bone at x = 5, rootX at x = 3 and
    // identity defaults between, local becomes x = 2, and 3 + 2 is 5 again.
    local[bone] = math::invMul(global[parent], boneX);
    // The motion is already held in the motion output; leaving rootX here would count it twice
    // once the two are combined.
    local[0] = trsX();
    ValueFromSkeletonPose(avatarSkeleton, &pose, map, values);
}

void EvaluateHuman(const ClipMuscleConstant& constant, const ClipMuscleInput& input, const ClipOutput& output, AnimationNodeState& state,
                   bool additive)
{
    if (state.m_HumanPose == nullptr || state.m_MotionOutput == nullptr)
        return;
    const MotionOutput& motion = *state.m_MotionOutput;
    human::HumanPose& pose = *state.m_HumanPose;
    EvaluateHumanPose(constant, input, output.m_Values.Get(), motion, pose);
    if (additive)
    {
        human::HumanPose reference;
        if (constant.m_ValueArrayReferencePoseCount != 0)
            GetHumanPose(constant, constant.m_ValueArrayReferencePose.Get(), reference);
        else
            GetHumanPose(constant, constant.m_StartStopValues.Get(), reference);
        // The same rule EvaluateHumanPose applied to the pose; otherwise the subtraction would set
        // left against right.
        if ((constant.m_Mirror != 0) != (input.m_Mirror != 0))
            human::HumanPoseMirror(reference, reference);
        // Puts the reference root under the motion root the pose already carries. The reference
        // goals are not moved along, since the goal transforms are reset after the subtraction.
        reference.m_RootX = math::mul(motion.m_RootX, reference.m_RootX);
        human::HumanPoseSub(pose, pose, reference);
        for (human::HumanPoseGoal& goal : pose.m_Goals)
            goal.m_X = trsX();
    }
    // Copied last, so the second pose also holds the mirrored and additive result.
    if (state.m_SecondHumanPose != nullptr)
        human::HumanPoseCopy(*state.m_SecondHumanPose, pose);
}

} // namespace animation
} // namespace jorvel
