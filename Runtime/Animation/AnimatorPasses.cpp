// The animators' two update passes. The first advances the graphs and the
// root motion, fires events and behaviour messages and applies the motion;
// the second evaluates the poses, retargets and solves IK for humanoids and
// writes the values into the bound properties. The heavy steps run as job
// batches, one entry per animator (one per transform hierarchy for writes);
// everything that may call scripts runs on the main thread in between, and
// checks again that the animator is still initialized.
#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationPropertyWriters.h"
#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Animation/AnimatorPassScopes.h"
#include "Runtime/Animation/AnimatorPlayableGraphEvaluation.h"
#include "Runtime/Animation/AvatarBindingConstant.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/PlayableOutput.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/jorvel/AnimationNodeState.h"
#include "Runtime/jorvel/Controller.h"
#include "Runtime/jorvel/ValueArray.h"
#include "Runtime/jorvel/animation/Avatar.h"
#include "Runtime/jorvel/animation/ControllerBindingConstant.h"
#include "Runtime/jorvel/animation/MotionOutput.h"
#include "Runtime/jorvel/human/Human.h"
#include "Runtime/jorvel/human/HumanPose.h"
#include "Runtime/jorvel/human/SkeletonValues.h"
#include "Runtime/jorvel/statemachine/StateMachine.h"

#include <algorithm>

using namespace jorvel;
using jorvel::animation::AnimationNodeState;
using VorlaEngine::Animation::AnimatorGenericBindingConstant;

namespace
{
// Behaviour message bits of the state-machine outputs.
constexpr uint32_t kBehaviourEnterExitUpdate = 1 | 2 | 4;
// This bit lies outside the mask above (7 & 16 is 0), so the first pass's call of FireBehaviours
// and the IK call pick different messages out of the same state-machine records.
constexpr uint32_t kBehaviourIK = 16;

// Without a time manager the frame counts as having taken no time, so callers need no null test.
float UnscaledFrameDeltaTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->frameClock.unscaledDeltaTime : 0.0f;
}

// The delta of the graph the first output belongs to, as it was last prepared.
float GraphDeltaTime(const dynamic_array<PlayableOutput*>& outputs)
{
    // An empty list, a null first entry or an output without a graph gives a delta of 0. The other
    // outputs are not looked at, so a caller has to pass outputs that share one graph.
    if (outputs.empty() || outputs[0] == nullptr || outputs[0]->GetGraph() == nullptr)
        return 0.0f;
    return static_cast<float>(outputs[0]->GetGraph()->GetLastDeltaTime());
}

// Adapts a typed job function to the untyped signature the scheduler takes. The function is a
// template argument, so the job data pointer can carry the job array itself and no wrapper object
// has to stay alive.
template<class Job, void (*Function)(Job*, unsigned)>
void JobEntry(void* jobs, unsigned index)
{
    Function(static_cast<Job*>(jobs), index);
}

// One entry per element, waited for before returning.
template<class Job, void (*Function)(Job*, unsigned)>
void RunJobs(Job* jobs, size_t count)
{
    if (count == 0)
        return;
    // The fence is local and completed here, so callers may keep the job array on their own stack
    // and read the results as soon as this returns.
    JobFence fence;
    ScheduleJobForEachInternal(fence, &JobEntry<Job, Function>, jobs, static_cast<int>(count), nullptr);
    CompleteFenceInternal(fence);
}

// Rebuilds, depth first, the bindings of every playable of the branch that
// asks for it or has none, and clears the dirty flag on all of them.
void RebuildBindingsWhenNeeded(AnimationPlayable& playable, const AnimationPlayableEvaluationConstant& constant)
{
    // The test covers this node alone. The recursion below goes on even when nothing had to be
    // rebuilt here, because a clean parent can still have a descendant that asked for new
    // bindings.
    if (playable.GetBindingsRequested() || !playable.GetBindingsAllocated())
    {
        playable.DeallocateBindings();
        playable.AllocateBindings(constant);
    }
    // Cleared on the way down, before the inputs are visited. ProcessPlayableGraph reads this flag
    // on the root of the branch to decide whether the walk is needed at all.
    playable.SetSubtreeBindingsDirty(false);
    for (int i = 0; i < playable.GetInputCount(); ++i)
        if (AnimationPlayable* child = playable.GetNextCompatibleDescendant(i))
            RebuildBindingsWhenNeeded(*child, constant);
}

// The values no playable wrote (within the input's mask) take their
// defaults; the state's mask becomes the input's.
void FillUnwrittenWithDefaults(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                               AnimationNodeState& state)
{
    if (constant.m_DefaultValues == nullptr || input.m_Mask == nullptr)
        return;
    // Worked on three values: with a written mask of 1,0,0 and an input mask of 1,1,0, the
    // inversion gives 0,1,1 and the AND leaves 0,1,0. The second value alone takes its default,
    // and the state ends with the mask 1,1,0. The third was not asked for and stays untouched.
    InvertValueMask(*state.m_Mask);
    AndValueMask(*input.m_Mask, *state.m_Mask);
    ValueArrayCopy<false>(*constant.m_DefaultValues, *state.m_Values, *state.m_Mask);
    CopyValueMask<false>(*input.m_Mask, *state.m_Mask);
}

// Picks the values a layer is blended over: the input's own base if it has one, else the defaults.
// The defaults are dereferenced without a test, so both mix callbacks check m_DefaultValues before
// they call this.
const ValueArray& MixBase(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input)
{
    return input.m_BaseValues != nullptr ? *input.m_BaseValues : *constant.m_DefaultValues;
}

// Shared by RootMotionBegin and RootMotionEnd, which have to agree. The end step treats unset mask
// bits as unwritten values, which holds only if the begin step cleared the mask under the same
// condition.
bool RootValuesMasked(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input)
{
    return constant.m_HasRootTransformValues || input.m_PassesExtraValues;
}

// Runs per playable before the evaluation, and only for playables that ask for it. The pose pass
// has an empty counterpart.
void RootMotionPreProcess(AnimationPlayable& playable, const AnimationPlayableEvaluationConstant& constant)
{
    if (playable.GetNeedsPreProcess())
        playable.PreProcessAnimation(constant, nullptr);
}

// The motion output is reset for each evaluation, while the value mask is cleared only if this
// pass handles values at all. Bits left over from an earlier evaluation would make RootMotionEnd
// take old values for freshly written ones and withhold their defaults.
void RootMotionBegin(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input, AnimationNodeState& state)
{
    animation::ClearMotionOutput(state);
    if (RootValuesMasked(constant, input))
        SetValueMask<false>(*state.m_Mask, false);
}

// Blends one playable's result into the final state: first the motion output, then the root
// transform, then the remaining values. Motion is mixed even when there are no default values; the
// value part needs them as its base and is left out without them.
void RootMotionMix(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input, AnimationNodeState& state,
                   AnimationNodeState& final, float weight)
{
    if (final.m_MotionOutput != nullptr && state.m_MotionOutput != nullptr)
        animation::MotionAddOverrideLayer(*final.m_MotionOutput, *state.m_MotionOutput, weight, constant.m_GenericRootMotion, constant.m_IsHuman,
                                          human::FullBodyMask());
    // One contributing playable with root motion is enough to mark the final state as having it.
    final.m_HasRootMotion |= state.m_HasRootMotion;
    if (constant.m_DefaultValues == nullptr)
        return;
    const ValueArray& base = MixBase(constant, input);
    if (constant.m_HasRootTransformValues)
    {
        ValueArrayMask& mask = *state.m_Mask;
        // Switches the root's position, rotation and scale on in the playable's mask, so that the
        // add below takes them whether or not the playable wrote them. RootMotionEnd has by then
        // filled unwritten values that the input mask covers.
        SetTransformValueMask(constant.m_RootPositionIndex, constant.m_RootRotationIndex, constant.m_RootScaleIndex, mask, true);
        TransformValueArrayAdd(constant.m_RootPositionIndex, constant.m_RootRotationIndex, constant.m_RootScaleIndex, base, *state.m_Values, mask,
                               weight, false, *final.m_Values, *final.m_Mask);
    }
    // The transforms went through the transform family above.
    if (input.m_PassesExtraValues)
        ValueArrayAdd<true>(base, *state.m_Values, *state.m_Mask, weight, false, *final.m_Values, *final.m_Mask);
}

void RootMotionEnd(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input, AnimationNodeState& state)
{
    if (RootValuesMasked(constant, input))
        FillUnwrittenWithDefaults(constant, input, state);
}

// Does nothing, but has to exist: ProcessPlayableGraph calls the preProcess entry without testing
// it for null.
void PosePreProcess(AnimationPlayable&, const AnimationPlayableEvaluationConstant&) {}

// Unlike in the root-motion pass, the mask is cleared unconditionally, because PoseEnd fills in
// defaults unconditionally too and relies on the mask showing just what this evaluation wrote.
void PoseBegin(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput&, AnimationNodeState& state)
{
    SetValueMask<false>(*state.m_Mask, false);
    if (constant.m_IsHuman)
        animation::ClearHumanPoses(state);
}

// Human poses are mixed only if the playable delivered one; the values are mixed whenever defaults
// exist. A generic clip in a humanoid's graph therefore adds its values without pulling the body
// pose towards an empty pose.
void PoseMix(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input, AnimationNodeState& state,
             AnimationNodeState& final, float weight)
{
    if (constant.m_IsHuman && state.m_HasHumanPose && state.m_HumanPose != nullptr && final.m_HumanPose != nullptr)
    {
        const human::HumanPoseMask mask = human::FullBodyMask();
        human::HumanPoseAddOverrideLayer(*final.m_HumanPose, *state.m_HumanPose, weight, mask);
        if (final.m_SecondHumanPose != nullptr && state.m_SecondHumanPose != nullptr)
            human::HumanPoseAddOverrideLayer(*final.m_SecondHumanPose, *state.m_SecondHumanPose, weight, mask);
        // Marks the final state as holding a pose, since at least one playable has now contributed
        // to it.
        final.m_HasHumanPose = 1;
    }
    if (constant.m_DefaultValues != nullptr)
        ValueArrayAdd<false>(MixBase(constant, input), *state.m_Values, *state.m_Mask, weight, false, *final.m_Values, *final.m_Mask);
}

void PoseEnd(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input, AnimationNodeState& state)
{
    FillUnwrittenWithDefaults(constant, input, state);
}

// The mask of the values a pass evaluates: all but the root transform's and
// the optional root-motion value, which the input is then marked for.
ValueArrayMask* CreatePassMask(const AnimationPlayableEvaluationConstant& constant, AnimationPlayableEvaluationInput& input,
                               memory::Allocator& allocator)
{
    // The caller owns the mask and has to destroy it with the same allocator. Null means the
    // allocation failed; the input is then left unmarked.
    ValueArrayMask* mask = CreateValueArrayMask(*constant.m_ValuesConstant, allocator);
    if (mask == nullptr)
        return nullptr;
    // Everything is switched on first and the exceptions are then switched off, so values added to
    // the constant later take part by default.
    SetValueMask<false>(*mask, true);
    SetTransformValueMask(constant.m_RootPositionIndex, constant.m_RootRotationIndex, constant.m_RootScaleIndex, *mask, false);
    const int32_t rootMotionValue = constant.m_GravityWeightIndex;
    // A negative index stands for a value that is not bound. The upper bound is checked as well,
    // after the cast to unsigned, because the index comes from a different table than the mask's
    // float count.
    if (rootMotionValue >= 0 && static_cast<uint32_t>(rootMotionValue) < mask->m_FloatCount)
    {
        mask->m_FloatValues[rootMotionValue] = 0;
        input.m_PassesExtraValues = true;
    }
    return mask;
}

// Combines the setting over the bound playables with a logical AND, counting only outputs with a
// weight above zero. With weights 1 and 0 the second playable has no say; with 1 and 0.2 both must
// agree. If nothing has weight, the result is true.
bool ComputeApplyMotionX(const dynamic_array<BoundPlayable>& bound)
{
    bool apply = true;
    for (const BoundPlayable& entry : bound)
    {
        AnimationPlayableOutput* output = entry.GetPlayableOutput();
        AnimationPlayable* playable = entry.GetAnimationPlayable();
        if (output != nullptr && playable != nullptr && output->GetOutputWeight() > 0.0f)
            apply = apply && playable->GetApplyMotionX();
    }
    return apply;
}
} // namespace

// The entries are positional: preProcess, begin, mix, end. That is not the call order, since
// ProcessPlayableGraph runs end before mix so that defaults are in place before a playable is
// blended.
const AnimatorEvaluationCallbacks kAnimatorRootMotionCallbacks = {&RootMotionPreProcess, &RootMotionBegin, &RootMotionMix, &RootMotionEnd};
const AnimatorEvaluationCallbacks kAnimatorPoseCallbacks = {&PosePreProcess, &PoseBegin, &PoseMix, &PoseEnd};

// Wraps the avatar's own output buffers as a node state, so a graph can be evaluated straight into
// them. Nothing is copied or allocated, and the state must not outlive the avatar output or be
// passed to DestroyAnimationNodeState.
AnimationNodeState AvatarOutputNodeState(const AnimationPlayableEvaluationConstant& constant, animation::AvatarOutput& avatarOutput)
{
    AnimationNodeState state;
    state.m_Values = avatarOutput.m_DynamicValuesOutput;
    state.m_Mask = avatarOutput.m_DynamicValuesMask;
    state.m_MotionOutput = avatarOutput.m_MotionOutput;
    state.m_HasRootMotion = avatarOutput.m_MotionOutput != nullptr;
    if (constant.m_IsHuman)
    {
        // One pose: the retarget works from the target pose alone.
        if (constant.m_SingleHumanPose)
            state.m_HumanPose = avatarOutput.m_HumanPoseOutput;
        else
        {
            // With two poses the first slot is the base output and the second is the target,
            // whereas with a single pose the target takes the first slot. PoseMix blends the slots
            // pairwise, so the temporary state has to be created with the same m_SingleHumanPose
            // setting.
            state.m_HumanPose = avatarOutput.m_HumanPoseBaseOutput;
            state.m_SecondHumanPose = avatarOutput.m_HumanPoseOutput;
        }
        state.m_HasHumanPose = state.m_HumanPose != nullptr;
    }
    return state;
}

// Evaluates the job's playables with one pass's operation and leaves the result in the output's
// node state. A lone playable at full weight writes there directly. Otherwise each is evaluated
// into a temporary state and blended into the final one in list order, so later entries are
// layered over earlier ones.
void ProcessPlayableGraph(Animator::AnimatorJob& job, const AnimationPlayableEvaluationConstant& constant, AnimationPlayableEvaluationInput& input,
                          AnimationPlayableEvaluationOutput& output, const AnimatorEvaluationCallbacks& callbacks,
                          AnimationPlayableOperation operation)
{
    if (constant.m_ValuesConstant == nullptr || output.m_NodeState == nullptr)
        return;
    // The comparison with 1.0f is exact on purpose: a single playable at 0.5 must still go through
    // the temporary state to be blended with the defaults. An empty list is not direct either, and
    // leaves the final state as the begin callback set it.
    const bool direct = job.m_Playables.size() == 1 && job.m_Playables[0].weight == 1.0f;
    JorvelAllocator allocator(kMemTempJobAlloc);
    AnimationNodeState* temporary = nullptr;
    if (!direct)
    {
        temporary = animation::CreateAnimationNodeState(*constant.m_ValuesConstant, constant.m_GenericRootMotion, constant.m_IsHuman,
                                                        constant.m_SingleHumanPose, allocator);
        if (temporary == nullptr)
            return;
        // Several playables accumulate into the final state from nothing.
        callbacks.begin(constant, input, *output.m_NodeState);
    }
    AnimationNodeState& final = *output.m_NodeState;
    for (const WeightedPlayable& weighted : job.m_Playables)
    {
        AnimationPlayable* playable = weighted.GetPlayable();
        if (playable == nullptr)
            continue;
        // The dirty flag covers playables further down the branch, whose own requests are not
        // visible on the root. Bindings have to be current before the operation runs, since it
        // writes through them.
        if (playable->GetBindingsRequested() || !playable->GetBindingsAllocated() || playable->GetSubtreeBindingsDirty())
            RebuildBindingsWhenNeeded(*playable, constant);
        // In the direct case this is the final state itself, so the begin and end callbacks in the
        // loop serve it and no separate begin is needed before the loop.
        AnimationPlayableEvaluationOutput current{temporary != nullptr ? temporary : &final, false};
        callbacks.preProcess(*playable, constant);
        callbacks.begin(constant, input, *current.m_NodeState);
        (playable->*operation)(constant, input, current);
        callbacks.end(constant, input, *current.m_NodeState);
        // Accumulated with OR, so one playable asking for the IK pass is enough, whatever its
        // weight.
        output.m_HumanIKPass |= current.m_HumanIKPass;
        // Mixed over the default values, not over what the output held last
        // frame: a blend below full weight must not drift from frame to frame.
        if (temporary != nullptr)
            callbacks.mix(constant, input, *temporary, final, weighted.weight);
    }
    animation::DestroyAnimationNodeState(temporary, allocator);
}

// Jobs

Animator::AnimatorJob::AnimatorJob()
    : m_TransformAccess{nullptr, 0}, m_Playables(kMemTempJobAlloc), m_AnimationEvents(kMemTempJobAlloc)
{
}

// Stores a handle and not the pointer, so that GetPlayable can be asked again when the job runs.
// m_Animator has to be set before the first call, because it is used to recognize the internal
// controller.
void Animator::AnimatorJob::AddPlayable(AnimationPlayable* playable, float weight)
{
    WeightedPlayable entry;
    entry.weight = weight;
    entry.playable = playable != nullptr ? playable->Handle() : HPlayable::Null();
    const AnimationPlayable* internal = m_Animator != nullptr ? m_Animator->GetInternalControllerPlayable() : nullptr;
    // The internal controller's playable goes to the front whatever the order of the outputs.
    // ProcessPlayableGraph mixes in list order, so the controller forms the bottom layer and the
    // other playables are blended over it.
    if (playable != nullptr && playable == internal)
        m_Playables.insert(m_Playables.begin(), entry);
    else
        m_Playables.push_back(entry);
}

// First pass alone. Its results stay in the animators' data sets, not in the jobs, and the later
// IK pass builds its own job list. Disabled animators are left out, as force is false.
void Animator::BatchedFKPass(const dynamic_array<PlayableOutput*>& outputs)
{
    UpdateAvatars(outputs, true, false, false);
}

void Animator::BatchedIKPass(const dynamic_array<PlayableOutput*>& outputs)
{
    UpdateAvatars(outputs, false, true, false);
}

// Turns the outputs into jobs, one per animator, and skips those that have nothing to do in this
// pass. With humanoidJobs given, the second pass also gets a separate list of the human animators
// for retargeting, IK and their earlier writes.
void Animator::BuildJobs(const dynamic_array<PlayableOutput*>& outputs, AnimatorJobs& jobs, AnimatorJobs* humanoidJobs, bool firstPass, bool force)
{
    for (PlayableOutput* base : outputs)
    {
        if (base == nullptr || base->GetPlayerType() != kAnimationPlayerType)
            continue;
        AnimationPlayableOutput* output = static_cast<AnimationPlayableOutput*>(base);
        Animator* animator = output->GetTargetAnimator();
        Playable* source = output->GetSourcePlayable();
        if (animator == nullptr || source == nullptr)
            continue;
        // Force overrides the enabled state alone; the visibility tests below still apply.
        if (!animator->GetEnabled() && !force)
            continue;
        if (!animator->Prepare())
            continue;
        const bool invisible = !animator->m_Visible;
        // An invisible animator that is culled completely still runs the first pass as long as its
        // avatar memory carries the first-evaluation flag. With other culling modes the first pass
        // runs regardless of visibility, so the graph and root motion keep advancing.
        if (firstPass && invisible && animator->m_CullingMode == kCullingCullCompletely &&
            !(animator->m_AvatarDataSet.m_AvatarMemory != nullptr && animator->m_AvatarDataSet.m_AvatarMemory->m_FirstEval))
            continue;
        // Poses are not evaluated for invisible animators in any culling mode. UpdateAvatars makes
        // up for this in the first pass by updating their first-evaluation flag there.
        if (!firstPass && invisible)
            continue;
        AnimationPlayable* playable = FindAnimationPlayable(source, output->GetSourceInputPort());
        if (playable == nullptr)
            continue;

        // An animator with several outputs must end up in one job, because two jobs would write
        // the same avatar output in parallel. The linear search is spared for animators with fewer
        // than two bound playables, which cannot have a job yet from another one.
        if (animator->m_BoundPlayables.size() >= 2)
        {
            auto existing = std::find_if(jobs.begin(), jobs.end(), [&](const AnimatorJob& job) { return job.m_Animator == animator; });
            if (existing != jobs.end())
            {
                existing->AddPlayable(playable, output->GetOutputWeight());
                continue;
            }
        }

        AnimatorJob& job = jobs.emplace_back();
        job.m_Animator = animator;
        job.m_TransformAccess = animator->GetGameObject().QueryComponent<Transform>()->GetTransformAccess();
        TransformChangeDispatch* dispatch = TransformChangeDispatch::gTransformChangeDispatch;
        // Only animators updated with physics name a change mask; the others, or a missing
        // dispatcher, give 0. WriteStep hands the mask on to the transform writers.
        job.m_ChangeMask = animator->m_UpdateMode == kUpdateAnimatePhysics && dispatch != nullptr
                               ? dispatch->GetChangeMaskForInterest(TransformChangeDispatch::kInterestedInAnimation)
                               : 0;
        job.AddPlayable(playable, output->GetOutputWeight());

        if (!firstPass && humanoidJobs != nullptr && animator->IsHuman())
        {
            // This is a copy taken with the first playable only; playables added later go to the
            // job in the main list. That is enough, because the retarget and IK steps ignore their
            // job and WriteStep reads just the transform access from it.
            humanoidJobs->push_back(job);
            if (animation::AvatarWorkspace* workspace = animator->m_AvatarDataSet.m_AvatarWorkspace)
            {
                // Arms the workspace for the first solve, which runs with hints. The layer loop in
                // UpdateAvatars overwrites both flags before each further solve.
                workspace->m_IKHints = 1;
                workspace->m_IKPass = 1;
            }
        }
    }
}

// Compares hierarchy addresses and nothing else. The order has no meaning beyond bringing jobs of
// one hierarchy next to each other.
bool Animator::JobSort(const AnimatorJob& a, const AnimatorJob& b)
{
    return a.m_TransformAccess.hierarchy < b.m_TransformAccess.hierarchy;
}

// Groups the jobs by transform hierarchy so that no two parallel write entries touch the same one.
// Jobs on hierarchies A, B, A become one group with both A jobs and one with B. The groups hold
// pointers into the job array, which must not grow or move while they are in use.
void Animator::SortJobsBasedOnHierarchy(AnimatorJobs& jobs, AnimatorJobGroups& groups)
{
    dynamic_array<AnimatorJob*> sorted(kMemTempAlloc);
    sorted.reserve(jobs.size());
    for (AnimatorJob& job : jobs)
        sorted.push_back(&job);
    // The sort is not stable, so the order of jobs within a group is not defined and writes must
    // not depend on it.
    std::sort(sorted.begin(), sorted.end(), [](const AnimatorJob* a, const AnimatorJob* b) { return JobSort(*a, *b); });
    for (size_t i = 0; i < sorted.size(); ++i)
    {
        if (i == 0 || sorted[i]->m_TransformAccess.hierarchy != sorted[i - 1]->m_TransformAccess.hierarchy)
            groups.emplace_back(kMemTempAlloc);
        groups.back().push_back(sorted[i]);
    }
}

// Runs on a worker thread, so events are only collected here into the job's own list. The main
// thread fires them after the whole batch has finished.
void Animator::ProcessRootMotionJob(AnimatorJob* jobs, unsigned index)
{
    AnimatorJob& job = jobs[index];
    Animator& animator = *job.m_Animator;
    if (!animator.IsInitialized() || animator.m_AvatarDataSet.m_AvatarMemory == nullptr)
        return;
    VorlaEngine::Animation::GlobalXToTRS(job.m_TransformAccess, animator.m_AvatarDataSet.m_AvatarMemory->m_AvatarX);
    animator.ProcessRootMotionStep(job);
    // Comes after the root-motion step, and needs the playables in the job to be the ones that
    // step worked on.
    animator.PrepareAnimationEvents(job);
}

void Animator::ProcessAnimationsJob(AnimatorJob* jobs, unsigned index)
{
    AnimatorJob& job = jobs[index];
    Animator& animator = *job.m_Animator;
    if (!animator.IsInitialized() || animator.m_AvatarDataSet.m_AvatarMemory == nullptr)
        return;
    VorlaEngine::Animation::GlobalXToTRS(job.m_TransformAccess, animator.m_AvatarDataSet.m_AvatarMemory->m_AvatarX);
    animator.ProcessAnimationsStep(job);
}

void Animator::RetargeterJob(AnimatorJob* jobs, unsigned index)
{
    AnimatorJob& job = jobs[index];
    if (job.m_Animator->IsInitialized())
        job.m_Animator->RetargetStep(job);
}

// Runs several times per frame for a humanoid: once after the retarget and once per layer round.
// IKStep returns early when the workspace does not ask for a solve.
void Animator::IKJob(AnimatorJob* jobs, unsigned index)
{
    AnimatorJob& job = jobs[index];
    Animator& animator = *job.m_Animator;
    if (!animator.IsInitialized() || animator.m_AvatarDataSet.m_AvatarMemory == nullptr)
        return;
    VorlaEngine::Animation::GlobalXToTRS(job.m_TransformAccess, animator.m_AvatarDataSet.m_AvatarMemory->m_AvatarX);
    animator.IKStep(job);
}

// Here the index selects a group, not a job. WriteJob expects an array and an index, so each job
// pointer is passed as an array of one with index 0.
void Animator::WriteJobs(dynamic_array<AnimatorJob*>* groups, unsigned index)
{
    for (AnimatorJob* job : groups[index])
        WriteJob(job, 0);
}

void Animator::WriteJob(AnimatorJob* jobs, unsigned index)
{
    AnimatorJob& job = jobs[index];
    if (job.m_Animator->IsInitialized())
        job.m_Animator->WriteStep(job, job.m_ChangeMask);
}

namespace
{
// Every group in parallel, the jobs of one group one after another.
void WriteLoop(Animator::AnimatorJobGroups& groups)
{
    RunJobs<dynamic_array<Animator::AnimatorJob*>, &Animator::WriteJobs>(groups.data(), groups.size());
}
} // namespace

// Runs one or both passes on the calling thread, which waits for each job batch before going on.
// The passes communicate through the animators' data sets. In the second pass m_WritePending
// decides who writes: it is armed before a write round and consumed by WriteStep, so the same pose
// is not written twice.
void Animator::UpdateAvatars(const dynamic_array<PlayableOutput*>& outputs, bool firstPass, bool secondPass, bool force)
{
    const float delta = GraphDeltaTime(outputs);
    const float unscaledDelta = UnscaledFrameDeltaTime();
    const bool playing = IsWorldPlaying();

    if (firstPass)
    {
        for (PlayableOutput* base : outputs)
        {
            if (base == nullptr || base->GetPlayerType() != kAnimationPlayerType)
                continue;
            AnimationPlayableOutput* output = static_cast<AnimationPlayableOutput*>(base);
            // An output without a source playable gets no job from BuildJobs, so its animator
            // would otherwise not be prepared at all.
            if (output->GetTargetAnimator() != nullptr && output->GetSourcePlayable() == nullptr)
                output->GetTargetAnimator()->Prepare();
        }

        AnimatorJobs jobs(kMemTempAlloc);
        jobs.reserve(outputs.size());
        BuildJobs(outputs, jobs, nullptr, true, force);

        for (AnimatorJob& job : jobs)
        {
            Animator& animator = *job.m_Animator;
            // Unscaled time applies only while the world is playing; outside play mode such an
            // animator follows the graph's delta like the others.
            animator.InitStep(animator.m_UpdateMode == kUpdateUnscaledTime && playing ? unscaledDelta : delta);
            CompleteFenceInternal(animator.m_Fence);
            // Marks the skeleton pose of the previous frame as outdated. WriteStep sets the flag
            // again once it has computed a new one.
            if (animator.m_AvatarDataSet.m_AvatarMemory != nullptr)
                animator.m_AvatarDataSet.m_AvatarMemory->m_SkeletonPoseOutputReady = 0;
            // The same condition as in InitStep, which has just moved the pending delta into the
            // input. The controller is advanced here by that delta, before the root-motion jobs
            // read its state.
            if ((animator.m_RecorderMode == 1 || (animator.m_RecorderMode == 2 && animator.m_Speed < 0.0f)) &&
                animator.m_AvatarDataSet.m_AvatarInput != nullptr)
                animator.EvaluateController(animator.m_AvatarDataSet.m_AvatarInput->m_DeltaTime);
        }

        RunJobs<AnimatorJob, &ProcessRootMotionJob>(jobs.data(), jobs.size());

        {
            // The restriction covers events and behaviours and ends with this block, before the
            // motion is applied below.
            AnimatorScopedExecutionRestriction restriction;
            for (AnimatorJob& job : jobs)
            {
                Animator& animator = *job.m_Animator;
                if (!animator.IsInitialized())
                    continue;
                animator.FireAnimationEvents(job);
                // Tested again because an event handler that has just run may have torn the
                // animator down.
                if (animator.IsInitialized())
                    animator.FireBehaviours(kBehaviourEnterExitUpdate);
            }
        }

        // A loop of its own, so the events and behaviours of all animators in the batch have run
        // before the first motion is applied.
        for (AnimatorJob& job : jobs)
        {
            Animator& animator = *job.m_Animator;
            // Done before the initialization test, so the flags of cached controllers are cleared
            // even if the animator is no longer initialized.
            animator.ClearFirstEvaluationFlag();
            if (!animator.IsInitialized())
                continue;
            animator.ApplyOnAnimatorMove(job);
            // Visible animators get this update at the end of WriteProperties. Invisible ones have
            // no job in the second pass, so it has to happen here.
            if (!animator.m_Visible && animator.m_AvatarDataSet.m_AvatarMemory != nullptr)
                animation::UpdateAvatarMemoryFirstEvalFlag(*animator.m_AvatarDataSet.m_AvatarMemory, delta);
        }
    }

    if (!secondPass)
        return;

    AnimatorJobs jobs(kMemTempAlloc);
    AnimatorJobs humanoidJobs(kMemTempAlloc);
    jobs.reserve(outputs.size());
    humanoidJobs.reserve(outputs.size());
    BuildJobs(outputs, jobs, &humanoidJobs, false, force);

    int32_t layerCount = 0;
    for (AnimatorJob& job : jobs)
    {
        layerCount = std::max(layerCount, job.m_Animator->m_MaxLayerCount);
        // Set for humanoids and the others alike. Humanoids use it up in the first humanoid write,
        // so the last write over all groups finds it cleared for them and handles the rest.
        if (animation::AvatarWorkspace* workspace = job.m_Animator->m_AvatarDataSet.m_AvatarWorkspace)
            workspace->m_WritePending = 1;
    }

    AnimatorJobGroups groups(kMemTempAlloc);
    AnimatorJobGroups humanoidGroups(kMemTempAlloc);
    // Done after BuildJobs has finished with both lists, since the groups point into them.
    SortJobsBasedOnHierarchy(jobs, groups);
    SortJobsBasedOnHierarchy(humanoidJobs, humanoidGroups);

    RunJobs<AnimatorJob, &ProcessAnimationsJob>(jobs.data(), jobs.size());
    if (!humanoidJobs.empty())
    {
        RunJobs<AnimatorJob, &RetargeterJob>(humanoidJobs.data(), humanoidJobs.size());
        RunJobs<AnimatorJob, &IKJob>(humanoidJobs.data(), humanoidJobs.size());
    }
    // Humanoids are written before any IK callback runs, so scripts see the retargeted and solved
    // pose in the transforms.
    WriteLoop(humanoidGroups);

    // Repeats callback, solve and write once per layer, up to the highest layer count among the
    // jobs. With animators of 1 and 3 layers there are three rounds; in the last two the first
    // animator has no IK layer, so its flags are 0 and its jobs return at once.
    for (int32_t layer = 0; layer < layerCount && !humanoidJobs.empty(); ++layer)
    {
        for (AnimatorJob& job : humanoidJobs)
        {
            Animator& animator = *job.m_Animator;
            if (!animator.IsInitialized())
                continue;
            bool layerHasIK = false;
            for (AnimatorControllerPlayable* controller : animator.m_ControllerPlayableCache)
            {
                if (controller == nullptr || !controller->IsInitialized() || controller->GetLayerCount() <= layer)
                    continue;
                const animation::ControllerConstant* constant = controller->GetControllerConstant();
                if (constant != nullptr && static_cast<uint32_t>(layer) < constant->m_LayerCount && constant->m_LayerArray[layer]->m_IKPass)
                    layerHasIK = true;
            }
            if (layerHasIK)
                animator.ApplyOnAnimatorIK(layer);
            // Read after the callback and not before, because a script may have rebuilt or
            // released the animator's data.
            animation::AvatarWorkspace* workspace = animator.m_AvatarDataSet.m_AvatarWorkspace;
            if (!animator.IsInitialized() || workspace == nullptr)
                continue;
            // Overwritten in each round: the solve now runs without hints, and animators without
            // IK on this layer neither solve nor write, so a setting from the previous round
            // cannot leak into this one.
            workspace->m_IKHints = 0;
            workspace->m_IKPass = layerHasIK;
            workspace->m_WritePending = layerHasIK;
        }
        RunJobs<AnimatorJob, &IKJob>(humanoidJobs.data(), humanoidJobs.size());
        WriteLoop(humanoidGroups);
    }

    // Covers the animators that are not human. It comes last, after the rounds of the humanoids.
    WriteLoop(groups);

    // Stays in force until the function returns, so it covers the property writes below, which run
    // on this thread and not in jobs.
    AnimatorScopedExecutionRestriction restriction;
    for (AnimatorJob& job : jobs)
        job.m_Animator->WriteProperties(delta, unscaledDelta);
}

// Steps

void Animator::InitStep(float deltaTime)
{
    animation::AvatarInput* input = m_AvatarDataSet.m_AvatarInput;
    // Instead of taking the frame delta directly, this mode moves the playback time on from the
    // cursor. The input's delta is then set from m_PendingDelta below.
    if (m_RecorderMode == 2 && m_Speed < 0.0f)
        SetPlaybackTimeInternal(m_AvatarPlayback.CursorTime() + deltaTime);
    else if (input != nullptr)
        input->m_DeltaTime = deltaTime;
    if (input == nullptr)
        return;
    // The pending delta replaces the frame delta and is consumed. With 0.1 pending and a frame
    // delta of 0.02, the input gets 0.1, and a second call with nothing new pending would give 0.
    if (m_RecorderMode == 1 || (m_RecorderMode == 2 && m_Speed < 0.0f))
    {
        input->m_DeltaTime = m_PendingDelta;
        m_PendingDelta = 0.0f;
    }
    input->m_LinearVelocityBlending = m_LinearVelocityBlending;
}

void Animator::EvaluateController(float deltaTime)
{
    if (m_ControllerPlayable == nullptr || !m_ControllerPlayable->IsInitialized())
        return;
    animation::ControllerMemory* memory = m_ControllerPlayable->GetControllerMemory();
    // A zero delta on an enabled animator leaves the flag at 0, and FireBehaviours passes over
    // controllers in that state. Any other delta, or a disabled animator, sets it before the graph
    // is updated.
    if (memory != nullptr && memory->m_FirstEval == 0 && (deltaTime != 0.0f || !GetEnabled()))
        memory->m_FirstEval = 1;
    m_ControllerPlayable->UpdateGraph(deltaTime);
}

void Animator::PrepareAnimationEvents(AnimatorJob& job)
{
    // While events are being fired, a nested update collects none. FireAnimationEvents returns on
    // the same bit, so the two stay in step.
    if ((m_BusyBits & kFiringEventsBusy) != 0)
        return;
    for (const WeightedPlayable& weighted : job.m_Playables)
        if (AnimationPlayable* playable = weighted.GetPlayable())
            playable->PrepareAnimationEvents(1.0f, job.m_AnimationEvents);
}

// Evaluates the pose pass into the avatar output. The root transform is masked out of the input,
// so this pass does not fill the root's values with defaults either.
void Animator::ProcessAnimationsStep(AnimatorJob& job)
{
    const AnimatorGenericBindingConstant* bindings = m_BindingsDataSet.m_GenericBindingConstant;
    animation::AvatarOutput* avatarOutput = m_AvatarDataSet.m_AvatarOutput;
    if (bindings == nullptr || avatarOutput == nullptr || m_EvaluationConstant.m_ValuesConstant == nullptr ||
        avatarOutput->m_DynamicValuesOutput == nullptr || avatarOutput->m_DynamicValuesMask == nullptr)
        return;

    JorvelAllocator allocator(kMemTempAlloc);
    AnimationPlayableEvaluationInput input;
    ValueArrayMask* mask = CreatePassMask(m_EvaluationConstant, input, allocator);
    if (mask == nullptr)
        return;
    human::HumanPoseMask bodyMask = human::FullBodyMask();
    input.m_Mask = mask;
    input.m_AvatarInput = m_AvatarDataSet.m_AvatarInput;
    input.m_HumanMask = &bodyMask;

    AnimationNodeState state = AvatarOutputNodeState(m_EvaluationConstant, *avatarOutput);
    AnimationPlayableEvaluationOutput output{&state, false};

    // Has to be set before the graph is processed, because the playables receive this constant
    // during the evaluation.
    m_EvaluationConstant.m_ApplyMotionX = ComputeApplyMotionX(m_BoundPlayables);
    ProcessPlayableGraph(job, m_EvaluationConstant, input, output, kAnimatorPoseCallbacks, &AnimationPlayable::ProcessAnimation);
    DestroyValueArrayMask(mask, allocator);
    if (m_EvaluationConstant.m_IsHuman && input.m_AvatarInput != nullptr)
        input.m_AvatarInput->m_IKOnFeet = output.m_HumanIKPass;
}

// True if there is at least one bound playable and all of them are controllers with at most one
// layer. Two controllers with one layer each qualify; one with two layers, any other kind of
// playable, or an empty list does not.
bool Animator::HasOnlySingleLayeredController() const
{
    int controllers = 0;
    for (const BoundPlayable& entry : m_BoundPlayables)
    {
        AnimatorControllerPlayable* controller = dynamic_cast<AnimatorControllerPlayable*>(entry.GetAnimationPlayable());
        if (controller == nullptr || controller->GetLayerCount() > 1)
            return false;
        ++controllers;
    }
    return controllers > 0;
}

void Animator::RetargetStep(AnimatorJob&)
{
    AvatarDataSet& set = m_AvatarDataSet;
    if (set.m_AvatarInput == nullptr || set.m_AvatarOutput == nullptr || set.m_AvatarMemory == nullptr || set.m_AvatarWorkspace == nullptr)
        return;
    // A retarget pose requested in the input forces the single-layer path whatever is bound.
    const bool singleLayer = set.m_AvatarInput->m_RetargetPose != 0 || HasOnlySingleLayeredController();
    animation::EvaluateAvatarRetarget(set.m_AvatarConstant, set.m_AvatarInput, set.m_AvatarOutput, set.m_AvatarMemory, set.m_AvatarWorkspace,
                                      singleLayer);
}

void Animator::IKStep(AnimatorJob&)
{
    AvatarDataSet& set = m_AvatarDataSet;
    if (set.m_AvatarWorkspace == nullptr || set.m_AvatarOutput == nullptr || set.m_AvatarMemory == nullptr || !set.m_AvatarWorkspace->m_IKPass)
        return;
    // The end step always follows the solve, because WriteStep reads the avatar output that the
    // two of them leave behind.
    animation::EvaluateAvatarIK(set.m_AvatarConstant, set.m_AvatarInput, set.m_AvatarOutput, set.m_AvatarMemory, set.m_AvatarWorkspace,
                                set.m_AvatarWorkspace->m_IKHints != 0);
    animation::EvaluateAvatarEnd(set.m_AvatarConstant, set.m_AvatarInput, set.m_AvatarOutput, set.m_AvatarMemory, set.m_AvatarWorkspace);
}

// Writes the evaluated pose into transforms, in one of two ways. With a transform hierarchy the
// human pose and the generic values go to their bound transforms. Without one, the skeleton pose
// is first rebuilt from the values, and only the exposed transforms are written.
void Animator::WriteStep(AnimatorJob& job, uint64_t changeMask)
{
    AvatarDataSet& set = m_AvatarDataSet;
    if (set.m_AvatarWorkspace == nullptr || set.m_AvatarOutput == nullptr || !set.m_AvatarWorkspace->m_WritePending)
        return;
    // Cleared before the work, so later write rounds of this pass skip the animator unless the
    // layer loop arms it again.
    set.m_AvatarWorkspace->m_WritePending = 0;

    const AnimatorGenericBindingConstant& bindings = *m_BindingsDataSet.m_GenericBindingConstant;
    animation::AvatarOutput& output = *set.m_AvatarOutput;
    const VorlaEngine::Animation::AvatarBindingConstant* avatarBinding = set.m_AvatarBindingConstant;
    // The avatar set's own constant: a write job must not look the avatar
    // asset up in the object table.
    const bool human = set.m_AvatarConstant != nullptr && set.m_AvatarConstant->IsHuman();
    if (m_HasTransformHierarchy)
    {
        if (human && avatarBinding != nullptr && output.m_SkeletonPoseOutput != nullptr)
            VorlaEngine::Animation::SetHumanTransformPropertyValues(*avatarBinding, *output.m_SkeletonPoseOutput, 1, changeMask);
        if (output.m_DynamicValuesOutput != nullptr)
        {
            const Transform* own = job.m_TransformAccess.hierarchy != nullptr ? job.m_TransformAccess.hierarchy->transforms[job.m_TransformAccess.index]
                                                                                : nullptr;
            VorlaEngine::Animation::SetGenericTransformPropertyValues(bindings, *output.m_DynamicValuesOutput, own, changeMask);
        }
        return;
    }

    const animation::AvatarConstant* avatar = set.m_AvatarConstant;
    const skeleton::Skeleton* skeleton = avatar != nullptr ? avatar->m_AvatarSkeleton.Get() : nullptr;
    skeleton::SkeletonPose* pose = output.m_SkeletonPoseOutput;
    skeleton::SkeletonPoseAffine* global = output.m_SkeletonPoseGlobalOutput;
    if (skeleton == nullptr || skeleton->m_Count == 0 || pose == nullptr || global == nullptr || output.m_DynamicValuesOutput == nullptr ||
        bindings.controllerBindingConstant == nullptr || set.m_AvatarMemory == nullptr)
        return;
    animation::SkeletonPoseFromValue(skeleton, avatar->m_DefaultPose.Get(), *output.m_DynamicValuesOutput,
                                     bindings.controllerBindingConstant->m_SkeletonTQSMap, pose,
                                     human ? avatar->m_HumanSkeletonReverseIndexArray.Get() : nullptr, 0);
    // The values carry no root placement for a non-human avatar, so the root entry is taken from
    // the avatar's current placement in memory.
    if (!human)
        pose->m_X[0] = set.m_AvatarMemory->m_AvatarX;
    // The local pose is copied and then converted in place, so that both forms exist afterwards.
    // The transform writer below is given the two of them.
    skeleton::SkeletonPoseCopy(pose, global);
    skeleton::SkeletonPoseComputeGlobal(skeleton, global, global);
    if (avatarBinding != nullptr)
        VorlaEngine::Animation::SetExposedSkeletonTransforms(*avatar, bindings, *pose, *global, *avatarBinding, changeMask);
    // Only this path fills the skeleton poses from the values, so with a transform hierarchy the
    // flag stays as the first pass left it, at 0.
    set.m_AvatarMemory->m_SkeletonPoseOutputReady = 1;
}

void Animator::FireAnimationEvents(AnimatorJob& job)
{
    if ((m_BusyBits & kFiringEventsBusy) != 0)
        return;
    {
        // Held while handlers run, so an update started from inside an event neither collects nor
        // fires events again.
        AnimatorScopedBusyBit busy(m_BusyBits, kFiringEventsBusy);
        if (m_FireEvents)
        {
            for (const AnimationClipEventInfo& info : job.m_AnimationEvents)
            {
                // Checked before each event, since the previous handler may have released the
                // animator. The remaining events are then dropped.
                if (!IsInitialized())
                    break;
                if (info.m_Clip != nullptr)
                    info.m_Clip->FireAnimationEvents(info, *this);
            }
        }
    }
    // Also reached when m_FireEvents is off: events collected in the meantime are discarded, not
    // kept for later.
    job.m_AnimationEvents.clear();
}

// Delivers the state-machine messages selected by the mask to the behaviours of the cached
// controllers. Returns true if at least one behaviour call reported the message as handled.
bool Animator::FireBehaviours(uint32_t messageMask)
{
    if (!m_HasStateMachineBehaviours)
        return false;
    bool handled = false;
    // Scripts may rebuild the cache while messages are delivered.
    dynamic_array<AnimatorControllerPlayable*> controllers(m_ControllerPlayableCache, kMemTempAlloc);
    for (AnimatorControllerPlayable* controller : controllers)
    {
        const animation::ControllerConstant* constant = controller->GetControllerConstant();
        const animation::ControllerMemory* memory = controller->GetControllerMemory();
        const animation::ControllerWorkspace* workspace = controller->GetControllerWorkspace();
        if (constant == nullptr || !controller->HasStateMachineBehaviour() || memory == nullptr || memory->m_FirstEval == 0 || workspace == nullptr)
            continue;
        const HPlayable handle = controller->Handle();
        // Ordered by state machine first and layer second. With layers using machines 1, 0, 1,
        // layer 1 is visited first, then layers 0 and 2, which share a machine and so read the
        // same record.
        for (uint32_t s = 0; s < constant->m_StateMachineCount; ++s)
        {
            for (uint32_t l = 0; l < constant->m_LayerCount; ++l)
            {
                if (constant->m_LayerArray[l]->m_StateMachineIndex != s)
                    continue;
                if (!IsInitialized() || m_BindingsDataSet.m_GenericBindingConstant == nullptr || !handle.IsValid())
                    break;
                const statemachine::StateMachineOutput& record = *workspace->m_StateMachineOutput[s];
                // A transition that finished this frame has already made its
                // next state the current one: the current word's messages
                // belong to the state it left (the exit state), the next
                // word's to the new current state.
                const bool inTransition = record.m_TransitionCompleted;
                // Strips the bits this caller did not ask for. A word of 17 yields 1 under the
                // first-pass mask and 16 under the IK mask; if nothing remains, the state info is
                // not even looked up.
                auto fire = [&](uint32_t messages, StateInfoIndex which) {
                    messages &= messageMask;
                    if (messages == 0)
                        return;
                    AnimatorStateInfo info;
                    if (controller->GetAnimatorStateInfo(static_cast<int>(l), which, info) &&
                        controller->GetStateMachineBehaviourPlayer().FireStateBehaviour(info, static_cast<int>(l), messages))
                        handled = true;
                };
                fire(record.m_CurrentMessage, inTransition ? kExitState : kCurrentState);
                fire(record.m_InterruptedMessage, kInterruptedState);
                fire(record.m_NextMessage, inTransition ? kCurrentState : kNextState);
            }
        }
    }
    return handled;
}

void Animator::ApplyOnAnimatorIK(int layer)
{
    {
        // Marks the animator as inside its IK callback for both the message and the behaviours.
        AnimatorScopedBusyBit busy(m_BusyBits, kOnAnimatorIKBusy);
        GameObject& gameObject = GetGameObject();
        if (gameObject.WillHandleMessage(kAnimatorIK))
        {
            MessageData data;
            data.SetData(layer, TypeOf<int>());
            gameObject.SendMessageAny(kAnimatorIK, data);
        }
        // Starts after the message to the game object, so only the behaviours run under the
        // restriction.
        AnimatorScopedExecutionRestriction restriction;
        FireBehaviours(kBehaviourIK);
    }
}

// The main-thread end of the second pass: writes the values that are not transforms, publishes the
// transform changes made by the jobs, then records the frame. An inactive game object gets none of
// this.
void Animator::WriteProperties(float deltaTime, float unscaledDeltaTime)
{
    if (!IsGameObjectActive())
        return;
    AnimatorScopedBusyBit busy(m_BusyBits, kWritingPropertiesBusy);
    const AnimatorGenericBindingConstant* bindings = m_BindingsDataSet.m_GenericBindingConstant;
    const animation::AvatarOutput* output = m_AvatarDataSet.m_AvatarOutput;
    if (bindings == nullptr || output == nullptr || output->m_DynamicValuesOutput == nullptr)
        return;
    VorlaEngine::Animation::SetGenericFloatPropertyValues(*bindings, *output->m_DynamicValuesOutput);
    // Float writes can reach code that releases the animator. The bindings and output pointers
    // were taken before that, so they are used again only if it is still initialized.
    if (IsInitialized())
    {
        VorlaEngine::Animation::SetGenericPPtrPropertyValues(*bindings, *output->m_DynamicValuesOutput);
        VorlaEngine::Animation::SetGenericIntPropertyValues(*bindings, *output->m_DynamicValuesOutput);
    }
    // The write jobs may have changed transforms in either case, with a hierarchy or through
    // exposed transforms, so the changes are queued here on the main thread.
    if (m_HasTransformHierarchy || m_AvatarDataSet.m_AvatarConstant != nullptr)
        GetGameObject().QueryComponent<Transform>()->QueueChanges();
    // Picks the delta by the same rule as the first pass, so recorded time matches the time the
    // animator was advanced by.
    Record(m_UpdateMode == kUpdateUnscaledTime && IsWorldPlaying() ? unscaledDeltaTime : deltaTime);
    if (m_AvatarDataSet.m_AvatarMemory != nullptr)
        animation::UpdateAvatarMemoryFirstEvalFlag(*m_AvatarDataSet.m_AvatarMemory, deltaTime);
}

void Animator::ClearFirstEvaluationFlag()
{
    for (AnimatorControllerPlayable* controller : m_ControllerPlayableCache)
        if (controller != nullptr)
            controller->ClearFirstEvaluationFlag();
}
