/*
 * Runs a state machine for one frame and manages the memory blocks it works on.
 * EvaluateStateMachine binds its arguments into an Evaluation and calls Run, which advances the
 * current state, looks for a goto or a passing transition, then advances the next state and sets
 * the blend between the two sides. StateMachineMemory carries indices, times and transition
 * progress from frame to frame, while StateMachineOutput holds the mixers and the messages of the
 * frame. The constants are only read during evaluation. Each block has to go back to the allocator
 * it was made with.
 */
#include "Runtime/jorvel/statemachine/StateMachine.h"

#include "Runtime/Animation/StateMachineBehaviourPlayer.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/jorvel/AnimationSet.h"
#include "Runtime/jorvel/ValueArray.h"
#include "Runtime/jorvel/animation/BlendTree.h"
#include "Runtime/jorvel/memory/Allocator.h"
#include "Runtime/jorvel/statemachine/StateMachineMemory.h"
#include "Runtime/jorvel/statemachine/StateMachinePlayables.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace jorvel
{
namespace statemachine
{
// Registers a name conversion between m_ID and m_PathID for this type. The names are strings, so
// renaming the class or the field means changing them here too.
void StateConstant::InitializeClass() { SafeBinaryRead::RegisterAllowNameConversion("StateConstant", "m_ID", "m_PathID"); }

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Accepts null so that the Destroy functions can release optional arrays without testing each one.
void Free(void* block, memory::Allocator& allocator)
{
    if (block != nullptr)
        allocator.Deallocate(block);
}

// The parameter's entry when it exists with that kind.
const ValueConstant* FindParameter(const ValueArrayConstant* constant, uint32_t key, uint32_t type)
{
    // Key 0 means that the state names no parameter, so it is turned away before the lookup.
    if (key == 0)
        return nullptr;
    const int32_t index = FindValueIndex(constant, key);
    if (index < 0)
        return nullptr;
    const ValueConstant& value = constant->m_ValueArray[index];
    return value.m_Type == type ? &value : nullptr;
}

// Leaves result untouched when it returns false, so callers can load it with their default first.
// m_Index is the slot in the array of the parameter's own type, not its position in m_ValueArray,
// hence the separate range check.
bool FloatParameter(const ValueArrayConstant* constant, const ValueArray* values, uint32_t key, float& result)
{
    const ValueConstant* entry = FindParameter(constant, key, kFloatType);
    if (entry == nullptr || values == nullptr || entry->m_Index >= values->m_FloatCount)
        return false;
    result = values->m_FloatValues[entry->m_Index];
    return true;
}

// Follows the same contract as FloatParameter. Triggers also live in m_BoolValues but have a type
// of their own, so a trigger's key is not accepted here.
bool BoolParameter(const ValueArrayConstant* constant, const ValueArray* values, uint32_t key, bool& result)
{
    const ValueConstant* entry = FindParameter(constant, key, kBoolType);
    if (entry == nullptr || values == nullptr || entry->m_Index >= values->m_BoolCount)
        return false;
    result = values->m_BoolValues[entry->m_Index] != 0;
    return true;
}

// An index out of range gives null, which also covers a -1 cast to unsigned.
const StateConstant* State(const StateMachineConstant& constant, uint32_t index)
{
    return index < constant.m_StateConstantCount ? constant.m_StateConstantArray[index].Get() : nullptr;
}

AnimationStateMachineMixerPlayable* Mixer(const StateMachineOutput& output, uint32_t motionSet)
{
    // The index is not checked: m_StateMixers must have an entry for every motion set asked for.
    // Single entries may be null, and callers test for that.
    return output.m_StateMixers != nullptr ? output.m_StateMixers[motionSet] : nullptr;
}

// An empty list passes; whether a transition without conditions may be taken is decided by the
// callers. Entries are dereferenced unchecked, so none below count may be null.
bool AllConditionsPass(const OffsetPtr<ConditionConstant>* conditions, uint32_t count, const ValueArrayConstant* valuesConstant,
                       const ValueArray& values)
{
    for (uint32_t i = 0; i < count; ++i)
        if (!EvaluateCondition(*conditions[i], valuesConstant, values))
            return false;
    return true;
}

// A stopped state lasts forever, and dividing by its infinite duration then adds no time. The sign
// of the speed is dropped: a base of 4 at speed -2 lasts 2.
float Duration(float baseDuration, float speed) { return speed == 0.0f ? kInfinity : baseDuration / std::fabs(speed); }

// One frame's evaluation: the records every step reads.
struct Evaluation
{
    // These are references only, so an Evaluation must not outlive the call that builds it.
    const StateMachineConstant& constant;
    const StateMachineInput& input;
    StateMachineOutput& output;
    StateMachineMemory& memory;
    StateMachineWorkspace& workspace;

    // The weight array in memory was sized when the memory was created; taking the smaller count
    // keeps every loop inside both the constant and that array.
    uint32_t MotionSetCount() const { return std::min(constant.m_MotionSetCount, memory.m_MotionSetCount); }
    uint32_t SideIndex(bool current) const { return current ? memory.m_CurrentStateIndex : memory.m_NextStateIndex; }

    uint32_t ActiveInputs(uint32_t motionSet, bool current) const
    {
        return GetActiveChildCount(output, memory, motionSet, current);
    }

    // Records the multiplier for the side as well as returning the speed, because the clip times
    // and the fields kept for finished or interrupted states read it later.
    float ComputeStateSpeed(const StateConstant& state, bool current)
    {
        float multiplier = 1.0f;
        if (!FloatParameter(workspace.m_ValuesConstant, input.m_Values, state.m_SpeedParameterKey, multiplier))
            multiplier = 1.0f;
        (current ? memory.m_CurrentStateSpeedModifier : memory.m_NextStateSpeedModifier) = multiplier;
        // The state's clock uses the size of m_StateSpeed only; its sign reaches the clips through
        // StateClipInfo::m_Speed. Playing a state backwards therefore does not by itself make its
        // clock run backwards.
        return input.m_Speed * multiplier * std::fabs(state.m_StateSpeed);
    }

    // Evaluates the state's tree for each motion set, hands the weighted leaves to that set's
    // mixer and returns the blended duration. The result is 0 when no tree could be evaluated,
    // which EvaluateState replaces.
    float DoBlendTreeEvaluation(const StateConstant& state, bool current)
    {
        bool mirror = state.m_Mirrored != 0;
        BoolParameter(workspace.m_ValuesConstant, input.m_Values, state.m_MirrorParameterKey, mirror);
        float cycleOffset = state.m_StateCycleOffset;
        FloatParameter(workspace.m_ValuesConstant, input.m_Values, state.m_CycleOffsetParameterKey, cycleOffset);
        cycleOffset = std::clamp(cycleOffset, 0.0f, 1.0f);
        // A mirrored state starts its clips half a cycle later, on top of the state's and the
        // leaf's own offsets.
        const float mirrorOffset = mirror ? 0.5f : 0.0f;

        float baseDuration = 0.0f;
        const StateWorkspace* stateWorkspace = workspace.m_StateWorkspace;
        const uint32_t motionSets = MotionSetCount();
        for (uint32_t i = 0; i < motionSets; ++i)
        {
            AnimationStateMachineMixerPlayable* mixer = Mixer(output, i);
            // Done before the checks that skip a motion set, so that weights from an earlier frame
            // do not survive on a side that has no tree now.
            if (mixer != nullptr)
                ClearStateMixerWeights(*mixer, current);
            const animation::BlendTreeConstant* tree = GetBlendTreeConstant(state, i);
            if (tree == nullptr || stateWorkspace == nullptr || i >= stateWorkspace->m_MotionSetCount || input.m_AnimationSet == nullptr)
                continue;
            animation::BlendTreeInput* treeInput = stateWorkspace->m_BlendTreeInputArray[i];
            animation::BlendTreeOutput* treeOutput = stateWorkspace->m_BlendTreeOutputArray[i];
            treeInput->m_ValuesConstant = workspace.m_ValuesConstant;
            treeInput->m_Values = input.m_Values;
            animation::EvaluateBlendTree(*tree, *treeInput, *treeOutput, *stateWorkspace->m_BlendTreeWorkspaceArray[i], *input.m_AnimationSet);
            for (uint32_t leaf = 0; mixer != nullptr && leaf < treeOutput->m_MaxBlendCount; ++leaf)
            {
                const animation::BlendTreeNodeOutput& entry = treeOutput->m_OutputBlendArray[leaf];
                // An ID of -1 ends the used part of the array; later entries are not meaningful.
                if (entry.m_ID == -1)
                    break;
                StateClipInfo info;
                info.m_Speed = state.m_StateSpeed * entry.m_Speed;
                // Two mirrors cancel out: a mirrored leaf in a mirrored state plays unmirrored.
                info.m_Mirror = (entry.m_LeafFlags[animation::kLeafMirrorFlag] != 0) != mirror;
                info.m_CycleOffset = mirrorOffset + cycleOffset + entry.m_CycleOffset;
                info.m_NameKey = state.m_NameKey;
                info.m_PathID = state.m_PathID;
                info.m_FullPathKey = state.m_FullPathKey;
                info.m_TagKey = state.m_TagKey;
                info.m_Looping = state.m_Looping != 0;
                SetStateMixerLeaf(*mixer, current, entry.m_LeafIndex, entry.m_BlendValue, info);
            }

            // Higher motion sets cover lower ones by their weights.
            float cover = 1.0f;
            // Only higher sets that have a tree in this state cover the lower ones. With weights 1
            // and 0.25 and durations 2 and 4, set 0 adds 0.75 * 1 * 2 and set 1 adds 0.25 * 4, so
            // the result is 2.5.
            for (uint32_t k = i + 1; k < motionSets; ++k)
                if (GetBlendTreeConstant(state, k) != nullptr)
                    cover *= 1.0f - MotionSetWeight(k);
            baseDuration += cover * MotionSetWeight(i) * treeOutput->m_Duration;
        }
        return baseDuration;
    }

    float MotionSetWeight(uint32_t motionSet) const
    {
        // Without a weight array each motion set counts fully.
        return input.m_MotionSetWeights != nullptr ? input.m_MotionSetWeights[motionSet] : 1.0f;
    }

    // Whether the tree of that motion set left a clip of positive weight.
    bool TreeHasWeightedClip(uint32_t motionSet) const
    {
        // The tree outputs are shared by the current and the next side, and each
        // DoBlendTreeEvaluation overwrites them. The answer is therefore right only between that
        // call for a state and the same call for another one.
        const StateWorkspace* stateWorkspace = workspace.m_StateWorkspace;
        if (stateWorkspace == nullptr || motionSet >= stateWorkspace->m_MotionSetCount || input.m_AnimationSet == nullptr)
            return false;
        const animation::BlendTreeOutput& treeOutput = *stateWorkspace->m_BlendTreeOutputArray[motionSet];
        for (uint32_t leaf = 0; leaf < treeOutput.m_MaxBlendCount; ++leaf)
        {
            const animation::BlendTreeNodeOutput& entry = treeOutput.m_OutputBlendArray[leaf];
            if (entry.m_ID == -1)
                break;
            if (entry.m_BlendValue > 0.0f)
                return true;
        }
        return false;
    }

    void HoldPose(AnimationStateMachineMixerPlayable* mixer, bool current, bool hold)
    {
        if (mixer != nullptr)
            SetStateMixerHoldsPose(*mixer, current, hold);
        output.m_HoldsPose = hold;
    }

    // Advances one side of the machine by a frame. The trees are evaluated first because their
    // blended duration sets how much normalised time the frame covers; then the new time is
    // chosen, given to the mixers and stored for the next frame.
    void EvaluateState(const StateConstant& state, bool current, bool fromDynamicTransition)
    {
        float baseDuration = DoBlendTreeEvaluation(state, current);
        // A state with no clips has duration 0; using 1 keeps the divisions below finite and lets
        // its clock run in seconds.
        if (baseDuration == 0.0f)
            baseDuration = 1.0f;
        if (!current)
            memory.m_NextStateBaseDuration = baseDuration;
        const float speed = ComputeStateSpeed(state, current);
        const float duration = Duration(baseDuration, speed);
        (current ? memory.m_CurrentStateDuration : memory.m_NextStateDuration) = duration;
        // Normalised time for this frame: at speed 2, a delta time of 0.1 and a base duration of 4
        // it is 0.05.
        const float delta = speed * input.m_DeltaTime / baseDuration;

        float& sideTime = current ? memory.m_CurrentStatePreviousTime : memory.m_NextStatePreviousTime;
        GotoStateInfo* request = input.m_GotoStateInfo;
        float previousTime = sideTime;
        float time;
        // A request with state ID 0 sets the time of the side being evaluated rather than naming a
        // state; EvaluateTransitions leaves one for the next side. With normalised time 0.25,
        // fixed time 0.5 and duration 2 the side lands on 0.5. Clearing the flag and the fixed
        // time makes sure it is applied once.
        if (memory.m_ActiveGotoState && request != nullptr && request->m_StateID == 0)
        {
            time = request->m_NormalizedTime + request->m_FixedTime / duration;
            // Placed one delta before the new time, so the step the clips see is a normal frame
            // and not the jump from the old time.
            previousTime = time - delta;
            memory.m_ActiveGotoState = 0;
            request->m_FixedTime = 0.0f;
        }
        else if (fromDynamicTransition && request != nullptr)
        {
            time = memory.m_NextStatePreviousTime + request->m_FixedTime / duration;
            previousTime = time - delta;
            request->m_FixedTime = 0.0f;
        }
        else
        {
            time = previousTime + delta;
        }

        float parameterTime = 0.0f;
        // A time parameter replaces only the time the clips are sampled at; -1 tells the mixer
        // that there is none. The state's own clock goes on in m_NormalizedTime.
        const bool timeDriven = FloatParameter(workspace.m_ValuesConstant, input.m_Values, state.m_TimeParameterKey, parameterTime);
        for (uint32_t i = 0; i < MotionSetCount(); ++i)
        {
            AnimationStateMachineMixerPlayable* mixer = Mixer(output, i);
            // With no tree there is nothing to sample, so the mixer is told to hold the pose
            // unless the state writes defaults.
            if (GetBlendTreeConstant(state, i) == nullptr)
            {
                HoldPose(mixer, current, state.m_WriteDefaults == 0);
                continue;
            }
            bool weighted = TreeHasWeightedClip(i);
            if (mixer != nullptr)
            {
                StateTimeInfo info;
                info.m_FootIK = state.m_FootIK != 0;
                info.m_ParameterTime = timeDriven ? parameterTime : -1.0f;
                info.m_Time = timeDriven ? parameterTime : time;
                info.m_PreviousTime = previousTime;
                info.m_NormalizedTime = time;
                info.m_Memory = &memory;
                info.m_WriteDefaults = state.m_WriteDefaults != 0;
                info.m_Duration = duration;
                info.m_StateSpeed = state.m_StateSpeed;
                info.m_SpeedModifier = current ? memory.m_CurrentStateSpeedModifier : memory.m_NextStateSpeedModifier;
                // The mixer's own answer replaces the one derived from the tree, which stands only
                // when there is no mixer.
                weighted = SetStateMixerClipTimes(*mixer, current, info);
            }
            HoldPose(mixer, current, !weighted && state.m_WriteDefaults == 0);
        }

        uint32_t& message = current ? output.m_CurrentMessage : output.m_NextMessage;
        // A message set earlier in the frame is kept. A transition or goto that has just begun has
        // already set the next side to enter, and that must not turn into an update.
        if (message == kStateMachineMessageNone)
            message = input.m_FirstEvaluation == 1 ? kStateMachineMessageEnter : kStateMachineMessageUpdate;
        // The clock is stored, not the parameter's value, so exit times are measured against the
        // clock even when a parameter drives the clips.
        sideTime = time;
        output.m_IKOnFeet = output.m_IKOnFeet || state.m_FootIK != 0;
    }

    // Assigns the clips of the side's state to the mixers. Weights and times are not set here, so
    // EvaluateState has to follow for the same side.
    void StartState(bool current)
    {
        const StateConstant* state = State(constant, SideIndex(current));
        if (state == nullptr)
            return;
        for (uint32_t i = 0; i < MotionSetCount(); ++i)
        {
            AnimationStateMachineMixerPlayable* mixer = Mixer(output, i);
            const animation::BlendTreeConstant* tree = GetBlendTreeConstant(*state, i);
            if (mixer == nullptr || tree == nullptr)
                continue;
            AssignStateMixerClips(*mixer, current, *tree, input.m_AnimationSet);
        }
    }

    // Run calls this at the start of the frame after a transition completed, not on completion, so
    // the mixers keep both sides for the frame that shows the end of the blend.
    void EndTransition()
    {
        for (uint32_t i = 0; i < MotionSetCount(); ++i)
            if (AnimationStateMachineMixerPlayable* mixer = Mixer(output, i))
                statemachine::EndTransition(*mixer);
        memory.m_CleanAfterTransition = 0;
        memory.m_InInterruptedTransition = 0;
    }

    void SetAutoWeights()
    {
        // The starting value outside a blend: 1 for a set whose current side plays something, else
        // 0. The transition part of Run overwrites it where only one side has inputs.
        for (uint32_t i = 0; i < MotionSetCount(); ++i)
            memory.m_MotionSetAutoWeightArray[i] = ActiveInputs(i, true) > 0 ? 1.0f : 0.0f;
    }

    // One list of transitions; true when one was taken. A disabled behaviour
    // player stops the search through disabled.
    bool EvaluateTransitions(const OffsetPtr<TransitionConstant>* list, uint32_t count, int32_t source, float currentTime,
                             float previousTime, TransitionOutput& last, bool& disabled)
    {
        TransitionInput transitionInput{input.m_Values, currentTime, previousTime};
        // Built once for the whole list, before a taken transition changes m_InTransition.
        TransitionMemory transitionMemory{workspace.m_ValuesConstant, memory.m_InTransition != 0};
        for (uint32_t i = 0; i < count; ++i)
        {
            const TransitionConstant& transition = *list[i];
            EvaluateTransition(transition, transitionInput, last, transitionMemory);
            if (!last.m_Passed)
                continue;
            // Outside a transition, one that leads back to the current state needs m_AllowSelf.
            // m_Passed is cleared because Run reads it afterwards as a sign that a transition was
            // taken.
            if (!transition.m_AllowSelf && !memory.m_InTransition && transition.m_Destination == memory.m_CurrentStateIndex)
            {
                last.m_Passed = false;
                continue;
            }
            // Triggers are marked as read once the transition is certain to be taken, so a
            // rejected one does not use them up.
            ResetTriggerConditions(transition.m_ConditionConstantArray.Get(), transition.m_ConditionConstantCount, workspace);

            memory.m_InTransition = 1;
            memory.m_TransitionType = kTransitionTypeState;
            // The destination may name a selector rather than a state; this resolves it to a state
            // index. m_TransitionType is set first because the selectors add their own bits to it.
            const int32_t next = EvaluateSelectors(int32_t(transition.m_Destination), constant, input, memory, workspace);
            // A selector's behaviour may have reset the animator and freed this memory.
            if (IsDisabled(input))
            {
                disabled = true;
                return false;
            }
            memory.m_NextStateIndex = uint32_t(next);
            // Index and source together identify the transition: source -1 means the any-state
            // list, another value the list of that state. GetTransitionConstant depends on this
            // pair.
            memory.m_TransitionIndex = int32_t(i);
            memory.m_TransitionSourceStateIndex = source;
            memory.m_TransitionTime = 0.0f;
            memory.m_TransitionDuration = transition.m_Duration;
            memory.m_TransitionOffset = transition.m_Offset;
            memory.m_TransitionStartTime = transition.m_UsesExitTime ? transition.m_ExitTime : currentTime;
            memory.m_ActiveGotoState = 1;
            memory.m_FixedTransition = transition.m_FixedDuration;
            if (GotoStateInfo* request = input.m_GotoStateInfo)
            {
                // Passes the start time to EvaluateState as a request with state ID 0, paired with
                // m_ActiveGotoState above. The overshoot is in normalised time, so it is turned
                // into seconds: 0.05 of a state lasting 2 gives 0.1. An infinite duration would
                // spoil the product, so it gives 0.
                request->m_StateID = 0;
                request->m_NormalizedTime = memory.m_TransitionOffset;
                request->m_FixedTime = std::isinf(memory.m_CurrentStateDuration) ? 0.0f : last.m_Overshoot * memory.m_CurrentStateDuration;
            }
            output.m_NextMessage = kStateMachineMessageEnter;
            return true;
        }
        return false;
    }

    // The transition search of one frame; false when the behaviour player
    // became disabled.
    bool SearchTransitions(float currentPreviousTime, TransitionOutput& last, bool& taken)
    {
        const TransitionConstant* active = memory.m_InTransition ? GetTransitionConstant(constant, memory) : nullptr;
        enum List { kAny, kSource, kDestination };
        // Any-state transitions come first, in every search. Outside a transition only the current
        // state's own list follows; the third entry is used when an interruption source asks for
        // both.
        List lists[3] = {kAny, kSource, kDestination};
        uint32_t listCount = 2;
        int32_t holding = -1;
        if (memory.m_InTransition)
        {
            const uint32_t interruption = active != nullptr ? active->m_InterruptionSource : kInterruptionSourceNone;
            switch (interruption)
            {
                case kInterruptionSourceSource: listCount = 2; break;
                case kInterruptionSourceDestination: listCount = 2; lists[1] = kDestination; break;
                case kInterruptionSourceSourceThenDestination: listCount = 3; break;
                case kInterruptionSourceDestinationThenSource: listCount = 3; lists[1] = kDestination; lists[2] = kSource; break;
                // A transition that allows no interruption leaves no list to search, and neither
                // does one whose record was not found.
                default: listCount = 0; break;
            }
            if (active != nullptr && active->m_InterruptInOrder)
            {
                const int32_t source = memory.m_TransitionSourceStateIndex;
                const uint32_t kind = source == -1 ? kTransitionSourceAnyState
                    : uint32_t(source) == memory.m_CurrentStateIndex ? kTransitionSourceCurrentState : kTransitionSourceNextState;
                // Position, in the search order, of the list that holds the active transition.
                // With ordered interruption only transitions ahead of it may interrupt. If it is
                // number 2 in the source list and the order is source then destination, the search
                // covers the whole any-state list and source transitions 0 and 1, and stops before
                // the destination list. A result of -1 sets no such bound.
                holding = GetTransitionSourceIndex(active->m_InterruptionSource, kind);
            }
        }

        // Kept because EvaluateTransitions sets m_InTransition as soon as it takes one; the flag
        // alone could no longer tell an interruption from a new transition.
        const bool wasInTransition = memory.m_InTransition != 0;
        for (uint32_t l = 0; l < listCount; ++l)
        {
            if (holding >= 0 && int32_t(l) > holding)
                break;
            const OffsetPtr<TransitionConstant>* list = nullptr;
            uint32_t count = 0;
            int32_t source = -1;
            float currentTime = memory.m_CurrentStatePreviousTime;
            float previousTime = currentPreviousTime;
            if (lists[l] == kAny)
            {
                list = constant.m_AnyStateTransitionConstantArray.Get();
                count = constant.m_AnyStateTransitionConstantCount;
            }
            else
            {
                const bool destination = lists[l] == kDestination && wasInTransition;
                source = int32_t(destination ? memory.m_NextStateIndex : memory.m_CurrentStateIndex);
                const StateConstant* state = State(constant, uint32_t(source));
                if (state == nullptr)
                    continue;
                list = state->m_TransitionConstantArray.Get();
                count = state->m_TransitionConstantCount;
                if (destination)
                {
                    // The next side has not been advanced yet in this frame, unlike the current
                    // one, so its stored time ends the interval and the start is worked out
                    // backwards from it.
                    currentTime = memory.m_NextStatePreviousTime;
                    previousTime = currentTime - input.m_DeltaTime * input.m_Speed / memory.m_NextStateDuration;
                }
            }
            // Cuts the holding list just before the active transition, so that it cannot interrupt
            // itself or give way to a later one.
            if (holding >= 0 && int32_t(l) == holding && lists[l] != kDestination)
                count = std::min<uint32_t>(count, uint32_t(std::max(memory.m_TransitionIndex, 0)));
            bool disabled = false;
            taken = EvaluateTransitions(list, count, source, currentTime, previousTime, last, disabled);
            if (disabled)
                return false;
            if (taken)
                break;
        }
        output.m_Interrupted = taken && wasInTransition;
        return true;
    }

    // One frame in a fixed order: clean up after a finished transition, advance the current state,
    // accept a goto or search for transitions, freeze the pose on an interruption, then advance
    // the transition and the next state. The current state goes first because transitions are
    // tested against the time span it has just covered.
    void Run()
    {
        output.m_Interrupted = false;
        if (constant.m_StateConstantCount == 0)
        {
            // A machine without states contributes nothing, so all its motion set weights go to 0.
            for (uint32_t i = 0; i < memory.m_MotionSetCount; ++i)
                memory.m_MotionSetAutoWeightArray[i] = 0.0f;
            return;
        }
        output.m_TransitionCompleted = false;
        output.m_CurrentMessage = output.m_NextMessage = output.m_InterruptedMessage = kStateMachineMessageNone;
        if (memory.m_CleanAfterTransition)
            EndTransition();
        // Assigns the clips again when motion set 0 has none on its current side or when the graph
        // was reset. A frozen side is left alone: ActiveInputs reports 1 for it, and the reset is
        // ignored.
        if (MotionSetCount() > 0 && (ActiveInputs(0, true) == 0 || (memory.m_ResetPlayableGraph && !memory.m_InInterruptedTransition)))
            StartState(true);
        for (uint32_t i = 0; i < MotionSetCount(); ++i)
            if (AnimationStateMachineMixerPlayable* mixer = Mixer(output, i))
                SetStateMachineMixerWeights(*mixer, 1.0f, 0.0f);

        // Saved before EvaluateState overwrites it: exit times are crossed between this value and
        // the new one.
        const float currentPreviousTime = memory.m_CurrentStatePreviousTime;
        const StateConstant* current = State(constant, memory.m_CurrentStateIndex);
        if (current == nullptr)
            return;
        if (!memory.m_InInterruptedTransition)
        {
            EvaluateState(*current, true, false);
        }
        else
        {
            // The current side is frozen in the pose: only its duration follows the speed.
            float speed = input.m_Speed * memory.m_CurrentStateSpeedModifier * std::fabs(current->m_StateSpeed);
            memory.m_CurrentStateDuration = Duration(memory.m_NextStateBaseDuration, speed);
            output.m_CurrentMessage = kStateMachineMessageUpdate;
        }

        if (memory.m_InTransition)
        {
            // Copied before the search or a goto may replace the next state, so the state that was
            // being entered can still be described after an interruption.
            memory.m_InterruptedStateIndex = memory.m_NextStateIndex;
            memory.m_InterruptedStatePreviousTime = memory.m_NextStatePreviousTime;
            memory.m_InterruptedStateDuration = memory.m_NextStateDuration;
            memory.m_InterruptedStateSpeedModifier = memory.m_NextStateSpeedModifier;
        }
        SetAutoWeights();

        bool gotoStarted = false;
        GotoStateInfo* request = input.m_GotoStateInfo;
        // Requests with a real state ID are handled here; those with ID 0 were left for
        // EvaluateState. An unknown ID changes nothing, and the normal search goes on.
        if (memory.m_ActiveGotoState && request != nullptr && request->m_StateID != 0)
        {
            const int32_t target = GetStateIndex(constant, request->m_StateID);
            if (target >= 0)
            {
                output.m_Interrupted = memory.m_InTransition != 0;
                memory.m_ActiveGotoState = 0;
                memory.m_InTransition = 1;
                memory.m_InDynamicTransition = 1;
                memory.m_NextStateIndex = uint32_t(target);
                // A goto has no transition record. Index -1 makes GetTransitionConstant return
                // null, so the duration settings come from the request through memory.
                memory.m_TransitionIndex = -1;
                memory.m_TransitionSourceStateIndex = -1;
                memory.m_TransitionDuration = request->m_TransitionDuration;
                memory.m_TransitionOffset = request->m_NormalizedTime;
                memory.m_TransitionTime = request->m_TransitionTime;
                memory.m_TransitionStartTime = currentPreviousTime;
                memory.m_FixedTransition = request->m_FixedDuration;
                memory.m_NextStatePreviousTime = request->m_NormalizedTime;
                output.m_NextMessage = kStateMachineMessageEnter;
                gotoStarted = true;
            }
        }

        // Without a behaviour player the frame ends here: transitions are neither searched for nor
        // advanced.
        if (input.m_BehaviourPlayer == nullptr)
            return;

        TransitionOutput last;
        bool taken = false;
        // During a goto no transitions are searched, so it runs to its end unless another goto
        // replaces it.
        if (!gotoStarted && !memory.m_InDynamicTransition)
        {
            if (!SearchTransitions(currentPreviousTime, last, taken))
                return;
        }

        if (output.m_Interrupted)
        {
            output.m_InterruptedMessage = kStateMachineMessageExit;
            // The mixers are switched to a frozen current side once. Further interruptions of the
            // same blend only capture the pose again, which is why the capture stands outside this
            // test.
            if (!memory.m_InInterruptedTransition)
            {
                for (uint32_t i = 0; i < MotionSetCount(); ++i)
                    if (AnimationStateMachineMixerPlayable* mixer = Mixer(output, i))
                        StartInterruptedTransition(*mixer, output.m_IKOnFeet, ActiveInputs(i, true) == 0);
                memory.m_InInterruptedTransition = 1;
            }
            for (uint32_t i = 0; i < MotionSetCount(); ++i)
                if (AnimationStateMachineMixerPlayable* mixer = Mixer(output, i))
                    CaptureInterruptedPose(*mixer);
        }

        if (!memory.m_InTransition)
            return;
        // A goto changes the next state as a taken transition does: its
        // clips must reach the next side too.
        if (taken || gotoStarted || memory.m_ResetPlayableGraph)
            StartState(false);
        // Null for a goto, where m_FixedTransition alone tells how to read the duration.
        const TransitionConstant* active = GetTransitionConstant(constant, memory);
        const bool fixed = memory.m_FixedTransition || (active != nullptr && active->m_FixedDuration);
        const float currentDuration = memory.m_CurrentStateDuration;
        // A fixed transition counts in seconds, others in parts of the current state's duration.
        // At speed 1, with delta time 0.1, current duration 2 and transition duration 0.25, the
        // step is 0.05 and progress grows by 0.2, so the blend takes 0.5 seconds. In the frame
        // that takes the transition the step is 0 and only the overshoot past the exit time
        // counts.
        const float step = last.m_Passed ? 0.0f
            : input.m_DeltaTime * input.m_Speed / (fixed ? 1.0f : (currentDuration == 0.0f ? 1.0f : currentDuration));
        // Brings the overshoot, which is in normalised time, into the unit of the transition's
        // duration.
        const float scale = fixed ? (std::isinf(currentDuration) ? 1.0f : currentDuration) : 1.0f;
        // A duration of 0 completes the transition in this same frame and avoids the division.
        if (memory.m_TransitionDuration != 0.0f)
            memory.m_TransitionTime += (step + last.m_Overshoot * scale) / memory.m_TransitionDuration;
        else
            memory.m_TransitionTime += 1.0f;

        if (const StateConstant* next = State(constant, memory.m_NextStateIndex))
            EvaluateState(*next, false, last.m_Passed && memory.m_InDynamicTransition);

        // m_TransitionTime may pass 1 on the last frame; the weights must not.
        const float w = std::clamp(memory.m_TransitionTime, 0.0f, 1.0f);
        for (uint32_t i = 0; i < MotionSetCount(); ++i)
        {
            AnimationStateMachineMixerPlayable* mixer = Mixer(output, i);
            const uint32_t a = ActiveInputs(i, false);
            const uint32_t b = mixer != nullptr && IsCurrentSideEmpty(*mixer) ? 0 : ActiveInputs(i, true);
            float mix = w;
            // When only one side of a motion set plays something, that side gets the full mixer
            // weight and the set as a whole fades instead. At w 0.3, a set with only next clips
            // has auto weight 0.3 and mix 1; one with only current clips has 0.7 and mix 0. With
            // clips on both sides the auto weight stays as SetAutoWeights left it and the mixer
            // blends.
            float& autoWeight = memory.m_MotionSetAutoWeightArray[i];
            if (a >= 1 && b == 0)
            {
                autoWeight = w;
                mix = 1.0f;
            }
            else if (a == 0 && b > 0)
            {
                autoWeight = 1.0f - w;
                mix = 0.0f;
            }
            else if (a == 0 && b == 0)
            {
                autoWeight = 0.0f;
            }
            if (mixer != nullptr)
                SetStateMachineMixerWeights(*mixer, 1.0f - mix, mix);
        }

        if (memory.m_TransitionTime >= 1.0f)
        {
            output.m_TransitionCompleted = true;
            // The state being left is recorded first, because the lines below overwrite the
            // current fields with those of the next state.
            memory.m_ExitStateIndex = memory.m_CurrentStateIndex;
            memory.m_ExitStatePreviousTime = memory.m_CurrentStatePreviousTime;
            memory.m_ExitStateDuration = memory.m_CurrentStateDuration;
            memory.m_ExitStateSpeedModifier = memory.m_CurrentStateSpeedModifier;
            output.m_CurrentMessage = kStateMachineMessageExit;
            memory.m_InTransition = 0;
            memory.m_TransitionTime = 0.0f;
            memory.m_TransitionIndex = -1;
            memory.m_TransitionSourceStateIndex = -1;
            memory.m_TransitionOffset = 0.0f;
            memory.m_InDynamicTransition = 0;
            // The next state becomes the current one with its time, duration and speed, so the
            // next frame continues it without a jump. The mixers are changed over later, through
            // m_CleanAfterTransition.
            memory.m_CurrentStateIndex = memory.m_NextStateIndex;
            memory.m_CurrentStatePreviousTime = memory.m_NextStatePreviousTime;
            memory.m_CurrentStateDuration = memory.m_NextStateDuration;
            memory.m_CurrentStateSpeedModifier = memory.m_NextStateSpeedModifier;
            memory.m_CleanAfterTransition = 1;
        }
    }
};


// Frees the conditions before the array, since the pointers to them are stored in it. A null array
// is accepted.
void DestroyConditions(OffsetPtr<ConditionConstant>* conditions, uint32_t count, memory::Allocator& allocator)
{
    for (uint32_t i = 0; conditions != nullptr && i < count; ++i)
        Free(conditions[i].Get(), allocator);
    Free(conditions, allocator);
}

void DestroyTransition(TransitionConstant* transition, memory::Allocator& allocator)
{
    if (transition == nullptr)
        return;
    DestroyConditions(transition->m_ConditionConstantArray.Get(), transition->m_ConditionConstantCount, allocator);
    allocator.Deallocate(transition);
}

// Takes ownership of the array, of each transition in it and, through those, of their conditions.
void DestroyTransitions(OffsetPtr<TransitionConstant>* transitions, uint32_t count, memory::Allocator& allocator)
{
    for (uint32_t i = 0; transitions != nullptr && i < count; ++i)
        DestroyTransition(transitions[i].Get(), allocator);
    Free(transitions, allocator);
}
} // namespace

// Gives the node capacity that lets one tree workspace serve every state in turn. Null states and
// trees are skipped, and a machine without trees gives 0.
uint32_t GetLargestBlendTreeNodeCount(const StateMachineConstant& constant)
{
    uint32_t largest = 0;
    for (uint32_t s = 0; s < constant.m_StateConstantCount; ++s)
    {
        const StateConstant* state = constant.m_StateConstantArray[s].Get();
        for (uint32_t t = 0; state != nullptr && t < state->m_BlendTreeCount; ++t)
            if (const animation::BlendTreeConstant* tree = state->m_BlendTreeConstantArray[t].Get())
                largest = std::max(largest, tree->m_NodeCount);
    }
    return largest;
}

// Starts in the default state with all motion set weights at 0. When the weight array cannot be
// allocated the whole block is given back and null returned, so callers never see half-built
// memory.
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator)
{
    StateMachineMemory* memory = allocator.Construct<StateMachineMemory>();
    if (memory == nullptr)
        return nullptr;
    if (constant.m_MotionSetCount > 0)
    {
        float* weights = allocator.Construct<float>(constant.m_MotionSetCount);
        if (weights == nullptr)
        {
            allocator.Deallocate(memory);
            return nullptr;
        }
        std::fill(weights, weights + constant.m_MotionSetCount, 0.0f);
        memory->m_MotionSetAutoWeightArray.Set(weights);
    }
    memory->m_MotionSetCount = constant.m_MotionSetCount;
    memory->m_CurrentStateIndex = constant.m_DefaultState;
    return memory;
}

void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    // The weight array goes first, because its pointer lives inside the memory block.
    Free(memory->m_MotionSetAutoWeightArray.Get(), allocator);
    allocator.Deallocate(memory);
}

// Makes one input, output and workspace per motion set. Zero motion sets give an empty workspace,
// not a failure, while null means that an allocation failed.
StateWorkspace* CreateStateWorkspace(uint32_t motionSetCount, uint32_t leafCapacity, uint32_t nodeCapacity, memory::Allocator& allocator)
{
    StateWorkspace* workspace = allocator.Construct<StateWorkspace>();
    if (workspace == nullptr || motionSetCount == 0)
        return workspace;
    workspace->m_BlendTreeInputArray = allocator.Construct<animation::BlendTreeInput*>(motionSetCount);
    workspace->m_BlendTreeOutputArray = allocator.Construct<animation::BlendTreeOutput*>(motionSetCount);
    workspace->m_BlendTreeWorkspaceArray = allocator.Construct<animation::BlendTreeWorkspace*>(motionSetCount);
    // The loop fills these arrays, so it starts only when all three exist.
    bool complete = workspace->m_BlendTreeInputArray != nullptr && workspace->m_BlendTreeOutputArray != nullptr &&
        workspace->m_BlendTreeWorkspaceArray != nullptr;
    for (uint32_t i = 0; complete && i < motionSetCount; ++i)
    {
        workspace->m_BlendTreeInputArray[i] = animation::CreateBlendTreeInput(allocator);
        workspace->m_BlendTreeOutputArray[i] = animation::CreateBlendTreeOutput(leafCapacity, allocator);
        workspace->m_BlendTreeWorkspaceArray[i] = animation::CreateBlendTreeWorkspace(nodeCapacity, allocator);
        // Counted as made so that a failure frees what was.
        workspace->m_MotionSetCount = i + 1;
        complete = workspace->m_BlendTreeInputArray[i] != nullptr && workspace->m_BlendTreeOutputArray[i] != nullptr &&
            workspace->m_BlendTreeWorkspaceArray[i] != nullptr;
    }
    if (!complete)
    {
        DestroyStateWorkspace(workspace, allocator);
        return nullptr;
    }
    return workspace;
}

void DestroyStateWorkspace(StateWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    // Walks only the entries counted in m_MotionSetCount, which is what lets CreateStateWorkspace
    // call this for a partly filled workspace.
    for (uint32_t i = workspace->m_MotionSetCount; i-- > 0;)
    {
        animation::DestroyBlendTreeWorkspace(workspace->m_BlendTreeWorkspaceArray[i], allocator);
        animation::DestroyBlendTreeOutput(workspace->m_BlendTreeOutputArray[i], allocator);
        animation::DestroyBlendTreeInput(workspace->m_BlendTreeInputArray[i], allocator);
    }
    Free(workspace->m_BlendTreeWorkspaceArray, allocator);
    Free(workspace->m_BlendTreeOutputArray, allocator);
    Free(workspace->m_BlendTreeInputArray, allocator);
    allocator.Deallocate(workspace);
}

StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t leafCapacity, memory::Allocator& allocator)
{
    StateMachineWorkspace* workspace = allocator.Construct<StateMachineWorkspace>();
    if (workspace == nullptr)
        return nullptr;
    // A single StateWorkspace serves all states of the machine, so it is sized for the largest
    // tree.
    workspace->m_StateWorkspace = CreateStateWorkspace(constant.m_MotionSetCount, leafCapacity, GetLargestBlendTreeNodeCount(constant), allocator);
    if (workspace->m_StateWorkspace == nullptr)
    {
        allocator.Deallocate(workspace);
        return nullptr;
    }
    workspace->m_MaxLeafCount = leafCapacity;
    return workspace;
}

void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    DestroyStateWorkspace(workspace->m_StateWorkspace, allocator);
    allocator.Deallocate(workspace);
}

StateMachineOutput* CreateStateMachineOutput(memory::Allocator& allocator) { return allocator.Construct<StateMachineOutput>(); }

void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator) { Free(output, allocator); }

// Frees the pointer and index arrays of the trees but not the trees themselves, which remain their
// owner's to free. Transitions belong to the state and are freed with it.
void DestroyStateConstant(StateConstant* state, memory::Allocator& allocator)
{
    if (state == nullptr)
        return;
    Free(state->m_BlendTreeConstantArray.Get(), allocator);
    Free(state->m_BlendTreeConstantIndexArray.Get(), allocator);
    DestroyTransitions(state->m_TransitionConstantArray.Get(), state->m_TransitionConstantCount, allocator);
    allocator.Deallocate(state);
}

// Frees selectors, with their transitions and conditions, and the any-state transitions from the
// inside out, so that no pointer is read after its block has gone.
void DestroyStateMachineConstant(StateMachineConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    OffsetPtr<SelectorNodeConstant>* selectors = constant->m_SelectorStateConstantArray.Get();
    for (uint32_t i = constant->m_SelectorStateConstantCount; selectors != nullptr && i-- > 0;)
    {
        SelectorNodeConstant* selector = selectors[i].Get();
        if (selector == nullptr)
            continue;
        OffsetPtr<SelectorTransitionConstant>* transitions = selector->m_TransitionConstantArray.Get();
        for (uint32_t t = selector->m_TransitionConstantCount; transitions != nullptr && t-- > 0;)
        {
            SelectorTransitionConstant* transition = transitions[t].Get();
            if (transition == nullptr)
                continue;
            DestroyConditions(transition->m_ConditionConstantArray.Get(), transition->m_ConditionConstantCount, allocator);
            allocator.Deallocate(transition);
        }
        Free(transitions, allocator);
        allocator.Deallocate(selector);
    }
    Free(selectors, allocator);
    DestroyTransitions(constant->m_AnyStateTransitionConstantArray.Get(), constant->m_AnyStateTransitionConstantCount, allocator);
    // Only the array of pointers is freed. The states are released one by one with
    // DestroyStateConstant, and this has to happen before the array that leads to them is gone.
    Free(constant->m_StateConstantArray.Get(), allocator);
    allocator.Deallocate(constant);
}

// The key may be a state's full path, path ID or name. The first state that matches in any of the
// three wins, so a name shared by several states finds the lowest index.
int32_t GetStateIndex(const StateMachineConstant& constant, uint32_t key)
{
    for (uint32_t i = 0; i < constant.m_StateConstantCount; ++i)
    {
        const StateConstant* state = constant.m_StateConstantArray[i].Get();
        if (state != nullptr && (state->m_FullPathKey == key || state->m_PathID == key || state->m_NameKey == key))
            return int32_t(i);
    }
    return -1;
}

// Resolves the index and source pair written when a transition is taken. A goto (index -1) or a
// pair out of range gives null, so callers must handle a transition without a record.
const TransitionConstant* GetTransitionConstant(const StateMachineConstant& constant, const StateMachineMemory& memory)
{
    if (memory.m_TransitionIndex < 0)
        return nullptr;
    const uint32_t index = uint32_t(memory.m_TransitionIndex);
    if (memory.m_TransitionSourceStateIndex == -1)
        return index < constant.m_AnyStateTransitionConstantCount ? constant.m_AnyStateTransitionConstantArray[index].Get() : nullptr;
    const StateConstant* state = State(constant, uint32_t(memory.m_TransitionSourceStateIndex));
    if (state == nullptr || index >= state->m_TransitionConstantCount)
        return nullptr;
    return state->m_TransitionConstantArray[index].Get();
}

// Must follow the list order built in SearchTransitions, since the result is compared with
// positions there. For destination then source, a transition from the current state gives 2. A
// result of -1 means that its list is not among those searched.
int32_t GetTransitionSourceIndex(uint32_t interruptionSource, uint32_t transitionSource)
{
    if (transitionSource == kTransitionSourceAnyState)
        return 0;
    const bool fromCurrent = transitionSource == kTransitionSourceCurrentState;
    const bool fromNext = transitionSource == kTransitionSourceNextState;
    switch (interruptionSource)
    {
        case kInterruptionSourceSource: return fromCurrent ? 1 : -1;
        case kInterruptionSourceDestination: return fromNext ? 1 : -1;
        case kInterruptionSourceSourceThenDestination: return fromCurrent ? 1 : fromNext ? 2 : -1;
        case kInterruptionSourceDestinationThenSource: return fromNext ? 1 : fromCurrent ? 2 : -1;
        default: return -1;
    }
}

// Goes through an index array, so motion sets and trees need not line up: with indices {0, -1} set
// 1 has no tree. Null is the normal answer for a set that the state leaves empty.
const animation::BlendTreeConstant* GetBlendTreeConstant(const StateConstant& state, uint32_t motionSetIndex)
{
    if (motionSetIndex >= state.m_BlendTreeConstantIndexCount)
        return nullptr;
    const int32_t index = state.m_BlendTreeConstantIndexArray[motionSetIndex];
    if (index < 0 || uint32_t(index) >= state.m_BlendTreeCount)
        return nullptr;
    return state.m_BlendTreeConstantArray[index].Get();
}

uint32_t GetActiveChildCount(const StateMachineOutput& output, const StateMachineMemory& memory, uint32_t motionSetIndex, bool current)
{
    // The frozen pose of an interrupted transition counts as one input, whatever the mixer
    // reports; this also keeps Run from assigning clips to that side.
    if (current && memory.m_InInterruptedTransition)
        return 1;
    AnimationStateMachineMixerPlayable* mixer = Mixer(output, motionSetIndex);
    return mixer != nullptr ? GetStateMixerActiveInputCount(*mixer, current) : 0;
}

// Without a behaviour player the machine counts as enabled.
bool IsDisabled(const StateMachineInput& input) { return input.m_BehaviourPlayer != nullptr && !input.m_BehaviourPlayer->IsSenderEnabled(); }

// The parameter's type decides which modes are valid; a mode that does not fit, an unknown key or
// a slot out of range makes the condition fail. Triggers are read like bools and are not cleared
// here.
bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* valuesConstant, const ValueArray& values)
{
    const int32_t index = FindValueIndex(valuesConstant, condition.m_ParameterKey);
    if (index < 0)
        return false;
    const ValueConstant& parameter = valuesConstant->m_ValueArray[index];
    const uint32_t slot = parameter.m_Index;
    switch (parameter.m_Type)
    {
        case kInt32Type:
        {
            if (slot >= values.m_IntCount)
                return false;
            // Compared as float, which represents whole numbers exactly up to 16777216.
            const float value = float(values.m_IntValues[slot]);
            switch (condition.m_Mode)
            {
                case kConditionModeEquals: return value == condition.m_Threshold;
                case kConditionModeNotEqual: return value != condition.m_Threshold;
                case kConditionModeGreater: return value > condition.m_Threshold;
                case kConditionModeLess: return value < condition.m_Threshold;
                default: return false;
            }
        }
        case kFloatType:
        {
            if (slot >= values.m_FloatCount)
                return false;
            const float value = values.m_FloatValues[slot];
            switch (condition.m_Mode)
            {
                case kConditionModeGreater: return value > condition.m_Threshold;
                case kConditionModeLess: return value < condition.m_Threshold;
                default: return false;
            }
        }
        case kBoolType:
        case kTriggerType:
        {
            if (slot >= values.m_BoolCount)
                return false;
            const bool value = values.m_BoolValues[slot] != 0;
            switch (condition.m_Mode)
            {
                case kConditionModeIf: return value;
                case kConditionModeIfNot: return !value;
                default: return false;
            }
        }
        default: return false;
    }
}

// Tests the exit time first, if there is one, then the conditions. Each call resets the output, so
// the caller can pass the same record for a whole list.
void EvaluateTransition(const TransitionConstant& transition, const TransitionInput& input, TransitionOutput& output,
                        const TransitionMemory& memory)
{
    // A transition with neither conditions nor an exit time never passes. With an exit time this
    // value is replaced by whether the time was crossed.
    output.m_Passed = transition.m_ConditionConstantCount > 0;
    output.m_Overshoot = 0.0f;
    if (transition.m_UsesExitTime)
    {
        const float exitTime = transition.m_ExitTime;
        const float previous = input.m_PreviousTime;
        const float current = input.m_CurrentTime;
        bool crossed = false;
        if (exitTime <= 1.0f)
        {
            // Exit times up to 1 repeat in each loop, so they are compared within the loop of the
            // previous time: exit 0.9, from 2.85 to 2.95, gives 0.85 < 0.9 <= 0.95 and an
            // overshoot of 0.05.
            float base = std::trunc(previous);
            crossed = previous - base < exitTime && exitTime <= current - base;
            if (!crossed && std::trunc(current) != base)
            {
                // When the frame enters a new loop, the test is repeated relative to it: exit 0.1,
                // from 2.95 to 3.15, gives -0.05 < 0.1 <= 0.15. The first test misses this because
                // 0.95 is already past 0.1.
                base = std::trunc(current);
                crossed = previous - base < exitTime && exitTime <= current - base;
            }
            if (crossed)
                output.m_Overshoot = (current - base) - exitTime;
        }
        else
        {
            // Exit times above 1 are measured from the start of the state and can be crossed only
            // once while time runs forward. The open start and closed end mean that two adjoining
            // frames cannot both count the same crossing.
            crossed = previous < exitTime && exitTime <= current;
            if (crossed)
                output.m_Overshoot = current - exitTime;
        }
        output.m_Passed = crossed;
    }
    if (!output.m_Passed || input.m_Values == nullptr)
    {
        // Without parameter values, a transition that has conditions cannot pass.
        output.m_Passed = output.m_Passed && transition.m_ConditionConstantCount == 0;
        return;
    }
    output.m_Passed = AllConditionsPass(transition.m_ConditionConstantArray.Get(), transition.m_ConditionConstantCount,
                                        memory.m_ValuesConstant, *input.m_Values);
}

void ResetTriggerConditions(const OffsetPtr<ConditionConstant>* conditions, uint32_t count, const StateMachineWorkspace& workspace)
{
    for (uint32_t i = 0; conditions != nullptr && i < count; ++i)
    {
        const ConditionConstant& condition = *conditions[i];
        if (condition.m_Mode != kConditionModeIf)
            continue;
        const ValueConstant* trigger = FindParameter(workspace.m_ValuesConstant, condition.m_ParameterKey, kTriggerType);
        // Marks the trigger in m_ReadTriggers and leaves its value as it is, so later conditions
        // in the same frame still read it as set. Only triggers tested with the If mode are
        // marked; keys of other parameter types are not found and are left out.
        if (trigger != nullptr && workspace.m_ReadTriggers != nullptr)
            workspace.m_ReadTriggers[trigger->m_Index] = 1;
    }
}

// Follows selectors until it reaches a state and returns that state's index. Every path that leads
// nowhere ends in state 0: no destination, an unknown selector, no passing transition, a disabled
// player or a ring. The result is therefore never negative.
int32_t EvaluateSelectors(int32_t destination, const StateMachineConstant& constant, const StateMachineInput& input,
                          StateMachineMemory& memory, const StateMachineWorkspace& workspace)
{
    // Selectors can name each other in a ring: no path needs more steps than there are selectors.
    for (uint32_t steps = 0; steps <= constant.m_SelectorStateConstantCount; ++steps)
    {
        if (destination == -1 || IsDisabled(input))
            return 0;
        // Values below the encode key are plain state indices; those from it upwards name a
        // selector by their distance from it.
        if (uint32_t(destination) < kSelectorStateEncodeKey)
            return destination;
        const uint32_t index = uint32_t(destination) - kSelectorStateEncodeKey;
        const SelectorNodeConstant* selector =
            index < constant.m_SelectorStateConstantCount ? constant.m_SelectorStateConstantArray[index].Get() : nullptr;
        if (selector == nullptr)
            return 0;
        // Adds a bit for each kind of selector passed, so after a chain the type shows both an
        // entry and an exit.
        memory.m_TransitionType |= selector->m_IsEntry ? kTransitionTypeEntrySelector : kTransitionTypeExitSelector;
        StateMachineBehaviourPlayer* player = input.m_BehaviourPlayer;
        // A multithreaded controller playable reports these messages itself, later.
        if (player != nullptr && player->m_Sender != nullptr && player->m_Sender->HasStateMachineBehaviour() &&
            (player->m_Playable == nullptr || !player->m_Playable->IsMultithreadable()))
        {
            player->FireStateMachineBehaviour(selector->m_FullPathKey, int(input.m_LayerIndex),
                                              selector->m_IsEntry ? kStateMachineMessageMachineEnter : kStateMachineMessageMachineExit);
            // The message runs behaviours that may disable the sender; the search then stops at
            // once.
            if (IsDisabled(input))
                return 0;
        }
        const SelectorTransitionConstant* passing = nullptr;
        for (uint32_t t = 0; t < selector->m_TransitionConstantCount && passing == nullptr; ++t)
        {
            const SelectorTransitionConstant& transition = *selector->m_TransitionConstantArray[t];
            // Unlike a state's transition, a selector's without conditions always passes, so it
            // can serve as the default. The first one that passes is taken, so a default has to
            // stand after the conditional ones.
            const bool passes = transition.m_ConditionConstantCount == 0 ||
                (input.m_Values != nullptr && AllConditionsPass(transition.m_ConditionConstantArray.Get(), transition.m_ConditionConstantCount,
                                                                workspace.m_ValuesConstant, *input.m_Values));
            if (passes)
                passing = &transition;
        }
        if (passing == nullptr)
            return 0;
        ResetTriggerConditions(passing->m_ConditionConstantArray.Get(), passing->m_ConditionConstantCount, workspace);
        // The new destination may be another selector, which the next pass resolves. The loop
        // allows one pass more than there are selectors, to return the state found at the end of
        // the longest chain.
        destination = int32_t(passing->m_Destination);
    }
    return 0;
}

// Assigns the clips of the current state and evaluates it once. No transition is searched and no
// goto to a named state is taken, so the current state index in memory stays as it was.
void SetStateMachineInInitialState(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                                   StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    if (constant.m_StateConstantCount == 0)
        return;
    Evaluation evaluation{constant, input, output, memory, workspace};
    evaluation.StartState(true);
    if (const StateConstant* state = State(constant, memory.m_CurrentStateIndex))
        evaluation.EvaluateState(*state, true, false);
    // Comes after EvaluateState and StartState because the weights depend on which inputs the
    // mixers have by then.
    evaluation.SetAutoWeights();
}

void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                          StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    Evaluation{constant, input, output, memory, workspace}.Run();
}

} // namespace statemachine
} // namespace jorvel
