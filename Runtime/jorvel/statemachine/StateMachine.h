#pragma once
// One state machine of an animator controller, advanced one frame at a time:
// the current state's time, transitions chosen by conditions and exit times
// (with interruptions), entry and exit selectors, and the blend trees of the
// playing states. The results go straight into the state-machine mixers the
// controller playable made for this machine, one per motion set. The
// constant is a read-only relocatable block; memory persists per animator,
// the workspace is scratch and the output is rewritten every evaluation.
// Evaluation runs where the controller playable prepares its frame; selector
// messages are fired only for a controller playable that runs on the main
// thread. One animator's records are used by one thread at a time.

#include "Runtime/Serialize/OffsetPtr.h"
#include "Runtime/jorvel/Controller.h"

#include <cstdint>

class AnimationStateMachineMixerPlayable;
class StateMachineBehaviourPlayer;

namespace jorvel
{
struct ValueArray;
struct ValueArrayConstant;
namespace memory { class Allocator; }

namespace animation
{
struct AnimationSet;
struct BlendTreeConstant;
struct BlendTreeInput;
struct BlendTreeOutput;
struct BlendTreeWorkspace;
} // namespace animation

namespace statemachine
{
// Destinations from here on name a selector.
constexpr uint32_t kSelectorStateEncodeKey = 30000;

enum ConditionMode : uint32_t
{
    kConditionModeIf = 1,
    kConditionModeIfNot = 2,
    kConditionModeGreater = 3,
    kConditionModeLess = 4,
    kConditionModeEquals = 6,
    kConditionModeNotEqual = 7,
};

enum TransitionInterruptionSource : uint32_t
{
    kInterruptionSourceNone = 0,
    kInterruptionSourceSource = 1,
    kInterruptionSourceDestination = 2,
    kInterruptionSourceSourceThenDestination = 3,
    kInterruptionSourceDestinationThenSource = 4,
};

// Where the active transition's list came from.
enum TransitionSource : uint32_t
{
    kTransitionSourceAnyState = 0,
    kTransitionSourceCurrentState = 1,
    // The destination of the transition it interrupted.
    kTransitionSourceNextState = 2,
};

enum TransitionType : uint32_t
{
    kTransitionTypeState = 1,
    kTransitionTypeEntrySelector = 2,
    kTransitionTypeExitSelector = 4,
};

// The words the machine writes: enter, exit and update, each with move and IK.
constexpr uint32_t kStateMachineMessageNone = 128;
constexpr uint32_t kStateMachineMessageEnter = 1 | 8 | 16;
constexpr uint32_t kStateMachineMessageExit = 2 | 8 | 16;
constexpr uint32_t kStateMachineMessageUpdate = 4 | 8 | 16;
constexpr uint32_t kStateMachineMessageMachineEnter = 32;
constexpr uint32_t kStateMachineMessageMachineExit = 64;

struct ConditionConstant
{
    uint32_t m_Mode = 0;
    uint32_t m_ParameterKey = 0;
    float m_Threshold = 0.0f;
};

struct TransitionConstant
{
    uint32_t m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    // A state index, or kSelectorStateEncodeKey + a selector index.
    uint32_t m_Destination = 0;
    // Identification for tools; evaluation never reads them.
    uint32_t m_Keys[3] = {};
    float m_Duration = 0.0f;
    // Normalized start time in the destination.
    float m_Offset = 0.0f;
    float m_ExitTime = 0.0f;
    uint8_t m_UsesExitTime = 0;
    // The duration is in seconds, not normalized.
    uint8_t m_FixedDuration = 0;
    uint32_t m_InterruptionSource = kInterruptionSourceNone;
    uint8_t m_InterruptInOrder = 0;
    uint8_t m_AllowSelf = 0;
};

struct SelectorTransitionConstant
{
    uint32_t m_Destination = 0;
    uint32_t m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
};

struct SelectorNodeConstant
{
    uint32_t m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<SelectorTransitionConstant>> m_TransitionConstantArray;
    // The sub-state machine's key.
    uint32_t m_FullPathKey = 0;
    // Else an exit selector.
    uint8_t m_IsEntry = 0;
};

struct StateConstant
{
    uint32_t m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_TransitionConstantArray;
    // One per motion set; -1: no motion in that set.
    uint32_t m_BlendTreeConstantIndexCount = 0;
    OffsetPtr<int32_t> m_BlendTreeConstantIndexArray;
    uint32_t m_BlendTreeCount = 0;
    OffsetPtr<OffsetPtr<animation::BlendTreeConstant>> m_BlendTreeConstantArray;
    uint32_t m_NameKey = 0;
    uint32_t m_PathID = 0;
    uint32_t m_FullPathKey = 0;
    uint32_t m_TagKey = 0;
    // Parameter keys; 0: not driven.
    uint32_t m_SpeedParameterKey = 0;
    uint32_t m_MirrorParameterKey = 0;
    uint32_t m_CycleOffsetParameterKey = 0;
    uint32_t m_TimeParameterKey = 0;
    float m_StateSpeed = 1.0f;
    float m_StateCycleOffset = 0.0f;
    uint8_t m_FootIK = 0;
    uint8_t m_WriteDefaults = 0;
    uint8_t m_Looping = 0;
    uint8_t m_Mirrored = 0;

    // Registers the earlier field names of stored constants; main thread, at start-up.
    static void InitializeClass();
};

struct StateMachineConstant
{
    uint32_t m_StateConstantCount = 0;
    OffsetPtr<OffsetPtr<StateConstant>> m_StateConstantArray;
    uint32_t m_AnyStateTransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_AnyStateTransitionConstantArray;
    uint32_t m_SelectorStateConstantCount = 0;
    OffsetPtr<OffsetPtr<SelectorNodeConstant>> m_SelectorStateConstantArray;
    uint32_t m_DefaultState = 0;
    // The layers sharing this machine.
    uint32_t m_MotionSetCount = 0;
};

struct StateMachineInput
{
    float m_DeltaTime = 0.0f;
    const animation::AnimationSet* m_AnimationSet = nullptr;
    float m_Speed = 1.0f;
    ValueArray* m_Values = nullptr;
    // One per motion set.
    const float* m_MotionSetWeights = nullptr;
    GotoStateInfo* m_GotoStateInfo = nullptr;
    // 1 on the first evaluated frame.
    uint32_t m_FirstEvaluation = 0;
    StateMachineBehaviourPlayer* m_BehaviourPlayer = nullptr;
    uint32_t m_LayerIndex = 0;
};

struct StateMachineOutput
{
    // Current (or exit) state, next state, interrupted state.
    uint32_t m_CurrentMessage = kStateMachineMessageNone;
    uint32_t m_NextMessage = kStateMachineMessageNone;
    uint32_t m_InterruptedMessage = kStateMachineMessageNone;
    // The controller's mixers of this machine, one per motion set; may be null.
    AnimationStateMachineMixerPlayable** m_StateMixers = nullptr;
    bool m_IKOnFeet = false;
    // The last evaluated state shows the held pose.
    bool m_HoldsPose = false;
    bool m_Interrupted = false;
    bool m_TransitionCompleted = false;
};

struct StateWorkspace
{
    animation::BlendTreeInput** m_BlendTreeInputArray = nullptr;
    animation::BlendTreeOutput** m_BlendTreeOutputArray = nullptr;
    animation::BlendTreeWorkspace** m_BlendTreeWorkspaceArray = nullptr;
    uint32_t m_MotionSetCount = 0;
};

struct StateMachineWorkspace
{
    StateWorkspace* m_StateWorkspace = nullptr;
    const ValueArrayConstant* m_ValuesConstant = nullptr;
    // One flag per bool value: a transition read that trigger this frame.
    uint8_t* m_ReadTriggers = nullptr;
    uint32_t m_MaxLeafCount = 0;
};

struct TransitionInput
{
    const ValueArray* m_Values = nullptr;
    float m_CurrentTime = 0.0f;
    float m_PreviousTime = 0.0f;
};

struct TransitionOutput
{
    bool m_Passed = false;
    // Normalized time past the exit time.
    float m_Overshoot = 0.0f;
};

struct TransitionMemory
{
    const ValueArrayConstant* m_ValuesConstant = nullptr;
    bool m_InTransition = false;
};

// Create functions give null when an allocation fails; Destroy ignores null.
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator);
void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator);
StateWorkspace* CreateStateWorkspace(uint32_t motionSetCount, uint32_t leafCapacity, uint32_t nodeCapacity, memory::Allocator& allocator);
void DestroyStateWorkspace(StateWorkspace* workspace, memory::Allocator& allocator);
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t leafCapacity, memory::Allocator& allocator);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator);
StateMachineOutput* CreateStateMachineOutput(memory::Allocator& allocator);
void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator);
// Free the record with its transitions, conditions, selectors and arrays.
// States and blend trees have their own destroy functions: a state machine
// leaves its states, a state its blend trees, to whoever made them.
void DestroyStateConstant(StateConstant* state, memory::Allocator& allocator);
void DestroyStateMachineConstant(StateMachineConstant* constant, memory::Allocator& allocator);

// The most nodes of any blend tree of any state: what a state's tree output
// and workspace must hold.
uint32_t GetLargestBlendTreeNodeCount(const StateMachineConstant& constant);
// The first state whose full-path key, path id or name key is key; else -1.
int32_t GetStateIndex(const StateMachineConstant& constant, uint32_t key);
// Null when no transition is active.
const TransitionConstant* GetTransitionConstant(const StateMachineConstant& constant, const StateMachineMemory& memory);
// Which list (1 or 2, -1 none) an interruption source searches for a
// transition of the given kind.
int32_t GetTransitionSourceIndex(uint32_t interruptionSource, uint32_t transitionSource);
const animation::BlendTreeConstant* GetBlendTreeConstant(const StateConstant& state, uint32_t motionSetIndex);
uint32_t GetActiveChildCount(const StateMachineOutput& output, const StateMachineMemory& memory, uint32_t motionSetIndex, bool current);
// A behaviour callback destroyed or reset the animator.
bool IsDisabled(const StateMachineInput& input);

bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* valuesConstant, const ValueArray& values);
void EvaluateTransition(const TransitionConstant& transition, const TransitionInput& input, TransitionOutput& output,
                        const TransitionMemory& memory);
void ResetTriggerConditions(const OffsetPtr<ConditionConstant>* conditions, uint32_t count, const StateMachineWorkspace& workspace);
// Follows selectors from destination to a state index (0 when none passes).
int32_t EvaluateSelectors(int32_t destination, const StateMachineConstant& constant, const StateMachineInput& input,
                          StateMachineMemory& memory, const StateMachineWorkspace& workspace);

void SetStateMachineInInitialState(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                                   StateMachineMemory& memory, StateMachineWorkspace& workspace);
void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                          StateMachineMemory& memory, StateMachineWorkspace& workspace);

} // namespace statemachine
} // namespace jorvel
