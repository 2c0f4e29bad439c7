/*
 * Runs an animator controller as a branch of a playable graph. Setting a controller allocates its
 * memory, then builds a layer mixer with a state-machine mixer per valid layer, over clip and pose
 * playables. PrepareFrame evaluates the state machines against that memory, which drives the
 * mixers, and the base's passes then sample the branch. Parameters live in the same memory; those
 * bound to animation curves are refused to setters and refilled by the root-motion pass. The graph
 * and the bindings are laid out for one controller, so a new controller rebuilds both.
 */
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"

#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayableEvaluation.h"
#include "Runtime/Animation/Director/AnimationPosePlayable.h"
#include "Runtime/Animation/Director/AnimationStateMachineMixerPlayable.h"
#include "Runtime/Animation/GenericBinding.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/PlayableTraverser.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/CloneObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/jorvel/AnimationNodeState.h"
#include "Runtime/jorvel/Controller.h"
#include "Runtime/jorvel/ValueArray.h"
#include "Runtime/jorvel/animation/Avatar.h"
#include "Runtime/jorvel/memory/MemoryBlob.h"
#include "Runtime/jorvel/statemachine/StateMachine.h"
#include "Runtime/jorvel/statemachine/StateMachineMemory.h"
#include "Runtime/jorvel/statemachine/StateMachinePlayables.h"

#include <cstring>

using namespace jorvel;
using namespace jorvel::animation;
using namespace jorvel::statemachine;

namespace
{
// Clones of state-machine behaviours stay hidden and are never saved.
constexpr Object::HideFlags kCloneHideFlags = static_cast<Object::HideFlags>(61);
// Bits of the message a state machine leaves for each side of a transition. PrepareAnimationEvents
// reads them: either bit lets a clip report events although its weight came out as 0, and the exit
// bit also forces the reported weight to 0.
constexpr uint32_t kEnterBit = 1;
constexpr uint32_t kExitBit = 2;

// Null for an index past the count, a missing array or an empty entry. The two lookups below
// follow the same pattern, so callers can pass indices taken straight from the controller's data
// and test one pointer.
const LayerConstant* Layer(const ControllerConstant& constant, uint32_t index)
{
    return index < constant.m_LayerCount && !constant.m_LayerArray.IsNull() ? constant.m_LayerArray[index].Get() : nullptr;
}

const StateMachineConstant* Machine(const ControllerConstant& constant, uint32_t index)
{
    return index < constant.m_StateMachineCount && !constant.m_StateMachineArray.IsNull() ? constant.m_StateMachineArray[index].Get()
                                                                                            : nullptr;
}

StateMachineMemory* MachineMemory(const ControllerMemory& memory, uint32_t index)
{
    return index < memory.m_StateMachineCount && !memory.m_StateMachineMemory.IsNull() ? memory.m_StateMachineMemory[index].Get()
                                                                                        : nullptr;
}

// Where a layer's memory keeps each state it reports, by StateInfoIndex.
struct LayerStateFields
{
    uint32_t StateMachineMemory::*index;
    float StateMachineMemory::*time;
    float StateMachineMemory::*duration;
    float StateMachineMemory::*modifier;
};
// GetAnimatorStateInfo indexes this table with a StateInfoIndex, so the rows must stay in that
// enum's order: current, next, exit, interrupted. A row moved out of place would report the times
// of one state under the name of another.
constexpr LayerStateFields kLayerStateFields[] = {
    {&StateMachineMemory::m_CurrentStateIndex, &StateMachineMemory::m_CurrentStatePreviousTime, &StateMachineMemory::m_CurrentStateDuration,
     &StateMachineMemory::m_CurrentStateSpeedModifier},
    {&StateMachineMemory::m_NextStateIndex, &StateMachineMemory::m_NextStatePreviousTime, &StateMachineMemory::m_NextStateDuration,
     &StateMachineMemory::m_NextStateSpeedModifier},
    {&StateMachineMemory::m_ExitStateIndex, &StateMachineMemory::m_ExitStatePreviousTime, &StateMachineMemory::m_ExitStateDuration,
     &StateMachineMemory::m_ExitStateSpeedModifier},
    {&StateMachineMemory::m_InterruptedStateIndex, &StateMachineMemory::m_InterruptedStatePreviousTime,
     &StateMachineMemory::m_InterruptedStateDuration, &StateMachineMemory::m_InterruptedStateSpeedModifier},
};

// Null without a controller.
const ValueArrayConstant* Parameters(const ControllerConstant* constant)
{
    return constant != nullptr ? constant->m_Values.Get() : nullptr;
}

// A behaviour with a class that is not shared between animators gets a
// per-animator clone.
bool IsClonedBehaviour(const MonoBehaviour* behaviour)
{
    // A behaviour without a class is treated as shared and kept by reference. When the attribute
    // class itself is not found, a behaviour that has a class is cloned. Setup and cleanup both
    // ask this function, so its answer decides what gets destroyed as well as what gets copied.
    if (behaviour == nullptr || behaviour->GetClass() == nullptr)
        return false;
    const AnimationScriptingClasses* classes = GetAnimationScriptingClassesPtr();
    const ScriptingClassPtr shared = classes != nullptr ? classes->sharedBetweenAnimatorsAttribute : nullptr;
    return shared == nullptr || !scripting_class_has_attribute(behaviour->GetClass(), shared);
}

// A value of any numeric kind of the array, as a float; 0 outside it.
float ReadAsFloat(const ValueArray& values, uint32_t type, uint32_t slot)
{
    // The conversions let a parameter of one type be driven by a value of another: an int 3 reads
    // as 3.0f, a set bool or trigger as 1.0f and a clear one as 0.0f.
    switch (type)
    {
        case kFloatType: return slot < values.m_FloatCount ? values.m_FloatValues[slot] : 0.0f;
        case kInt32Type: return slot < values.m_IntCount ? float(values.m_IntValues[slot]) : 0.0f;
        case kBoolType:
        case kTriggerType: return slot < values.m_BoolCount && values.m_BoolValues[slot] != 0 ? 1.0f : 0.0f;
        default: return 0.0f;
    }
}

// The reverse of ReadAsFloat, with loss where the target is narrower. The int cast drops the
// fraction, so 2.7 is stored as 2 and -2.7 as -2, and a bool becomes 1 for a value other than
// zero, so 0.3 sets it. A slot outside the array is ignored.
void WriteFromFloat(ValueArray& values, uint32_t type, uint32_t slot, float value)
{
    switch (type)
    {
        case kFloatType:
            if (slot < values.m_FloatCount)
                values.m_FloatValues[slot] = value;
            break;
        case kInt32Type:
            if (slot < values.m_IntCount)
                values.m_IntValues[slot] = int32_t(value);
            break;
        case kBoolType:
        case kTriggerType:
            if (slot < values.m_BoolCount)
                values.m_BoolValues[slot] = value != 0.0f ? 1 : 0;
            break;
        default: break;
    }
}
} // namespace

AnimatorControllerPlayable::AnimatorControllerPlayable()
    : m_Controller(nullptr)
    , m_StateMachineBehaviours(kMemDynamicArray)
    , m_BehaviourPlayer(this)
    , m_CurveBoundParameters(nullptr)
    , m_ControllerValues(nullptr)
    , m_LayerMixer(nullptr)
    , m_LayerMixerHandle(HPlayable::Null())
    , m_MixerTable(nullptr)
    , m_MixerTableLength(0)
    , m_IsMultithreadable(true)
{
    m_BehaviourPlayer.m_Playable = this;
    SetTag(kKindTag);
}

AnimatorControllerPlayable::~AnimatorControllerPlayable()
{
    // Frees the memory this object allocated itself. The playables named in the mixer table are
    // left alone here, since they belong to the graph; ClearPlayable is the call that schedules
    // their destruction.
    FreeMixerTable();
    ResetMemory();
    DeallocateCurveBindings();
}

bool AnimatorControllerPlayable::IsInitialized() const
{
    // The memory pointer stands for the whole record. AllocateMemory keeps the constant, input,
    // memory and workspace together or drops them all, so once this returns true the other three
    // can be used without further tests.
    return m_ControllerMemory.memory != nullptr;
}

const StateMachineBehaviourVectorDescription& AnimatorControllerPlayable::GetStateMachineBehaviourVectorDescription() const
{
    // A shared empty description, so that the returned reference stays valid when there is no
    // controller.
    static const StateMachineBehaviourVectorDescription kNone;
    return m_Controller != nullptr ? m_Controller->GetStateMachineBehaviourVectorDescription() : kNone;
}

void AnimatorControllerPlayable::SetAnimatorController(RuntimeAnimatorController* controller)
{
    if (controller == m_Controller)
        return;
    // What the former controller's memory, behaviours and curve map hold
    // does not fit the new one.
    CleanupStateMachineBehaviours();
    ResetMemory();
    DeallocateCurveBindings();
    // From here the order matters. The memory is sized from the new controller, the graph is built
    // from that memory, and the behaviours come after the graph, so the initial states are entered
    // while the behaviour list is still empty. The binding request is last because the new branch
    // needs its curves bound afresh.
    m_Controller = controller;
    AllocateMemory();
    GenerateGraph();
    SetupStateMachineBehaviours();
    RequestAllocateBindings();
    // A null controller counts as not multithreadable. The graph is told only when the answer
    // changes, so swapping between two controllers with the same answer leaves its threading
    // decision as it was.
    const bool multithreadable = controller != nullptr && controller->IsMultithreadable();
    if (multithreadable != m_IsMultithreadable)
    {
        m_IsMultithreadable = multithreadable;
        if (PlayableGraph* graph = GetGraph())
            graph->InvalidateMultithread();
    }
}

void AnimatorControllerPlayable::AllocateMemory()
{
    if (m_Controller == nullptr)
        return;
    const ControllerConstant* constant = m_Controller->GetAsset();
    if (constant == nullptr)
    {
        WarningStringObject(
            Format("The Animator Controller (%s) you have used is not valid. Animations will not play", m_Controller->GetName()).c_str(),
            m_Controller->GetInstanceID());
        return;
    }
    JorvelAllocator& allocator = GetAllocator();
    m_ControllerMemory.constant = constant;
    m_ControllerMemory.input = CreateControllerInput(*constant, allocator);
    m_ControllerMemory.memory = CreateControllerMemory(*constant, allocator);
    m_ControllerMemory.workspace = CreateControllerWorkspace(*constant, allocator);
    // Zero marks a memory built by CreateControllerMemory, which DestroyControllerMemory must
    // release. A nonzero size marks a single block made for playback, which one Deallocate
    // releases.
    m_ControllerMemory.blobSize = 0;
    // All or nothing: if one of the three allocations fails, the others are released and
    // IsInitialized stays false.
    if (m_ControllerMemory.input == nullptr || m_ControllerMemory.memory == nullptr || m_ControllerMemory.workspace == nullptr)
        ResetMemory();
}

void AnimatorControllerPlayable::ResetMemory()
{
    JorvelAllocator& allocator = GetAllocator();
    DestroyControllerInput(m_ControllerMemory.input, allocator);
    DestroyControllerWorkspace(m_ControllerMemory.workspace, allocator);
    // blobSize tells which of the two release paths fits. Taking the wrong one would either leak
    // the nested allocations or try to free addresses inside a single block.
    if (m_ControllerMemory.blobSize != 0)
    {
        if (m_ControllerMemory.memory != nullptr)
            allocator.Deallocate(m_ControllerMemory.memory);
    }
    else
        DestroyControllerMemory(m_ControllerMemory.memory, allocator);
    // Resets the constant and the size along with the pointers, so a second call finds nothing to
    // release and IsInitialized turns false.
    m_ControllerMemory = ControllerMemoryRecord();
}

int AnimatorControllerPlayable::GetLayerCount() const
{
    return IsInitialized() ? int(m_ControllerMemory.constant->m_LayerCount) : 0;
}

bool AnimatorControllerPlayable::ValidateLayerIndex(int layer) const
{
    if (layer >= 0 && layer < GetLayerCount())
        return true;
    // The warning is kept for a wrong index on a live controller; without memory the answer is a
    // silent false, since no index could be valid then.
    if (IsInitialized())
        WarningStringObject(Format("Invalid Layer Index '%d'", layer).c_str(), m_Controller != nullptr ? m_Controller->GetInstanceID() : 0);
    return false;
}

const StateMachineConstant* AnimatorControllerPlayable::GetStateMachineConstant(int layer) const
{
    if (layer < 0 || layer >= GetLayerCount())
        return nullptr;
    const LayerConstant* record = Layer(*m_ControllerMemory.constant, uint32_t(layer));
    // Goes from the layer to the state machine it names. Layers can name the same machine with
    // different motion sets, so two layer indices may return the same record here, and the same
    // holds for the memory lookup below.
    return record != nullptr ? Machine(*m_ControllerMemory.constant, record->m_StateMachineIndex) : nullptr;
}

StateMachineMemory* AnimatorControllerPlayable::GetStateMachineMemory(int layer) const
{
    if (layer < 0 || layer >= GetLayerCount())
        return nullptr;
    const LayerConstant* record = Layer(*m_ControllerMemory.constant, uint32_t(layer));
    return record != nullptr ? MachineMemory(*m_ControllerMemory.memory, record->m_StateMachineIndex) : nullptr;
}

bool AnimatorControllerPlayable::IsInTransitionInternal(int layer) const
{
    const StateMachineMemory* memory = GetStateMachineMemory(layer);
    return memory != nullptr && memory->m_InTransition != 0;
}

bool AnimatorControllerPlayable::GetAnimatorStateInfo(int layer, StateInfoIndex which, AnimatorStateInfo& info) const
{
    if (!ValidateLayerIndex(layer))
        return false;
    const StateMachineConstant* machine = GetStateMachineConstant(layer);
    const StateMachineMemory* memory = GetStateMachineMemory(layer);
    if (machine == nullptr || memory == nullptr)
        return false;
    if (which < kCurrentState || which > kInterruptedState)
        return false;
    // The next state's fields mean something only during a transition. The exit and interrupted
    // entries are not tested this way; they are rejected below if their index is out of range. On
    // a false return info is left unwritten.
    if (which == kNextState && !memory->m_InTransition)
        return false;
    // The row supplies member pointers, so one piece of code reads four sets of fields. For
    // kCurrentState the index comes from m_CurrentStateIndex and the normalized time from
    // m_CurrentStatePreviousTime.
    const LayerStateFields& fields = kLayerStateFields[which];
    const uint32_t index = memory->*fields.index;
    const float time = memory->*fields.time;
    const float duration = memory->*fields.duration;
    const float modifier = memory->*fields.modifier;
    const StateConstant* state = index < machine->m_StateConstantCount ? machine->m_StateConstantArray[index].Get() : nullptr;
    if (state == nullptr)
        return false;
    info.m_Name = state->m_NameKey;
    info.m_Path = state->m_PathID;
    info.m_FullPath = state->m_FullPathKey;
    info.m_NormalizedTime = time;
    info.m_Length = duration;
    info.m_Speed = state->m_StateSpeed;
    info.m_SpeedMultiplier = modifier;
    info.m_Tag = state->m_TagKey;
    info.m_Loop = state->m_Looping != 0 ? 1 : 0;
    return true;
}

GetSetValueResult AnimatorControllerPlayable::FindParameter(uint32_t key, bool setting, uint32_t& type, uint32_t& slot) const
{
    if (!IsInitialized())
        return kAnimatorNotInitialized;
    const ValueArrayConstant* parameters = Parameters(m_ControllerMemory.constant);
    const int32_t index = FindValueIndex(parameters, key);
    if (index < 0)
        return kParameterDoesNotExist;
    // Only writes are refused. A written value would be replaced by the curve's at the next
    // root-motion pass, while a read returns what that pass last stored. Type and slot are set
    // only when the result is kParameterIsOk.
    if (setting && m_CurveBoundParameters != nullptr && m_CurveBoundParameters[index] != -1)
        return kParameterIsControlledByCurve;
    type = parameters->m_ValueArray[uint32_t(index)].m_Type;
    slot = parameters->m_ValueArray[uint32_t(index)].m_Index;
    return kParameterIsOk;
}

namespace
{
// Where values of each parameter type live in the controller values; bools
// and triggers share the bool slots.
template<typename Stored> struct ParameterSlots;
// Accepts decides which declared types a C++ type may touch, and nothing is converted: SetFloat on
// an int parameter returns kParameterMismatchType instead of writing a rounded value.
template<> struct ParameterSlots<float>
{
    static bool Accepts(uint32_t type) { return type == kFloatType; }
    static uint32_t Count(const ValueArray& values) { return values.m_FloatCount; }
    static float* Slot(ValueArray& values, uint32_t slot) { return &values.m_FloatValues[slot]; }
};
template<> struct ParameterSlots<int32_t>
{
    static bool Accepts(uint32_t type) { return type == kInt32Type; }
    static uint32_t Count(const ValueArray& values) { return values.m_IntCount; }
    static int32_t* Slot(ValueArray& values, uint32_t slot) { return &values.m_IntValues[slot]; }
};
template<> struct ParameterSlots<uint8_t>
{
    static bool Accepts(uint32_t type) { return type == kBoolType || type == kTriggerType; }
    static uint32_t Count(const ValueArray& values) { return values.m_BoolCount; }
    static uint8_t* Slot(ValueArray& values, uint32_t slot) { return &values.m_BoolValues[slot]; }
};
} // namespace

// On success stored points into the live controller memory, so it must be used at once:
// ResetMemory, PrepareForPlayback and SetRecorderData can all replace that block. On failure it is
// null.
template<typename Stored>
GetSetValueResult AnimatorControllerPlayable::FindParameterSlot(uint32_t key, bool setting, Stored*& stored) const
{
    stored = nullptr;
    uint32_t type = 0, slot = 0;
    const GetSetValueResult result = FindParameter(key, setting, type, slot);
    if (result != kParameterIsOk)
        return result;
    ValueArray& values = *m_ControllerMemory.memory->m_Values;
    // Both tests are needed: the type picks the right array, and the slot must lie within the
    // array that is actually there. The two failures share one result code.
    if (!ParameterSlots<Stored>::Accepts(type) || slot >= ParameterSlots<Stored>::Count(values))
        return kParameterMismatchType;
    stored = ParameterSlots<Stored>::Slot(values, slot);
    return kParameterIsOk;
}

template<typename Stored, typename Value>
GetSetValueResult AnimatorControllerPlayable::WriteParameter(uint32_t key, Value value)
{
    Stored* stored = nullptr;
    const GetSetValueResult result = FindParameterSlot(key, true, stored);
    if (result == kParameterIsOk)
        *stored = static_cast<Stored>(value);
    return result;
}

template<typename Stored, typename Value>
GetSetValueResult AnimatorControllerPlayable::ReadParameter(uint32_t key, Value& value) const
{
    // Set before the lookup, so a failed read gives 0 or false rather than whatever the caller's
    // variable held.
    value = Value();
    Stored* stored = nullptr;
    const GetSetValueResult result = FindParameterSlot(key, false, stored);
    if (result == kParameterIsOk)
        value = static_cast<Value>(*stored);
    return result;
}

GetSetValueResult AnimatorControllerPlayable::SetFloat(uint32_t key, float value)
{
    return WriteParameter<float>(key, value);
}

GetSetValueResult AnimatorControllerPlayable::SetInteger(uint32_t key, int32_t value)
{
    return WriteParameter<int32_t>(key, value);
}

GetSetValueResult AnimatorControllerPlayable::SetBool(uint32_t key, bool value)
{
    // Also how a trigger is set, since triggers share the bool slots. A trigger set to true stays
    // set until UpdateGraph finds that a state machine has read it and clears the slot.
    return WriteParameter<uint8_t>(key, value);
}

GetSetValueResult AnimatorControllerPlayable::GetFloat(uint32_t key, float& value) const
{
    return ReadParameter<float>(key, value);
}

GetSetValueResult AnimatorControllerPlayable::GetInteger(uint32_t key, int32_t& value) const
{
    return ReadParameter<int32_t>(key, value);
}

GetSetValueResult AnimatorControllerPlayable::GetBool(uint32_t key, bool& value) const
{
    return ReadParameter<uint8_t>(key, value);
}

AnimationLayerMixerPlayable* AnimatorControllerPlayable::GetLayerMixer() const
{
    // The raw pointer may be stale, because the graph can free the mixer on its own. The handle is
    // resolved first and must still give the same address before the pointer is handed out, so
    // other methods go through here rather than use m_LayerMixer directly.
    return m_LayerMixer != nullptr && m_LayerMixerHandle.Get() == m_LayerMixer ? m_LayerMixer : nullptr;
}

void AnimatorControllerPlayable::ClearPlayable()
{
    // A graph that destroys this playable's branch may have freed the mixer first.
    if (AnimationLayerMixerPlayable* mixer = GetLayerMixer())
        if (PlayableGraph* graph = mixer->GetGraph())
            graph->ScheduleSubgraphDestruction(m_LayerMixerHandle);
    // Dropped straight away although the destruction is only scheduled, so that no later call
    // reaches the old branch. The table goes too, since its mixers hang below this layer mixer.
    m_LayerMixer = nullptr;
    m_LayerMixerHandle = HPlayable::Null();
    FreeMixerTable();
}

void AnimatorControllerPlayable::FreeMixerTable()
{
    JorvelAllocator& allocator = GetAllocator();
    // Releases the arrays of pointers, not the playables they point to. With a null table the loop
    // does not run, which makes a repeated call harmless.
    for (uint32_t s = 0; m_MixerTable != nullptr && s < m_MixerTableLength; ++s)
        if (m_MixerTable[s].mixers != nullptr)
            allocator.Deallocate(m_MixerTable[s].mixers);
    if (m_MixerTable != nullptr)
        allocator.Deallocate(m_MixerTable);
    m_MixerTable = nullptr;
    m_MixerTableLength = 0;
}

AnimationStateMachineMixerPlayable* AnimatorControllerPlayable::GetStateMachineMixer(uint32_t stateMachine, uint32_t motionSet) const
{
    // Indexed first by state machine, then by motion set. The length is 0 while the table is null,
    // so the first test returns before the table is read. Callers also test the returned entry
    // itself for null.
    if (stateMachine >= m_MixerTableLength || motionSet >= m_MixerTable[stateMachine].motionSetCount)
        return nullptr;
    return m_MixerTable[stateMachine].mixers[motionSet];
}

void AnimatorControllerPlayable::ClearReadTriggers()
{
    const ControllerWorkspace* workspace = m_ControllerMemory.workspace;
    // The array has one flag per bool slot, marking the triggers the state machines looked at. It
    // is separate from the trigger values, which stay untouched here.
    if (workspace->m_ReadTriggers != nullptr)
        std::memset(workspace->m_ReadTriggers, 0, workspace->m_ReadTriggerCount);
}

void AnimatorControllerPlayable::BuildStateMachineInput(uint32_t stateMachine, float deltaTime, float speed, StateMachineInput& input)
{
    const ControllerConstant& constant = *m_ControllerMemory.constant;
    ControllerMemory& memory = *m_ControllerMemory.memory;
    ControllerWorkspace& workspace = *m_ControllerMemory.workspace;
    input.m_DeltaTime = deltaTime;
    input.m_AnimationSet = m_Controller != nullptr ? m_Controller->GetAnimationSet() : nullptr;
    input.m_Speed = speed;
    input.m_Values = memory.m_Values.Get();
    // The slots hold floats.
    float* weights = reinterpret_cast<float*>(workspace.m_MotionSetTimingWeightArray);
    // One weight array in the workspace serves all the state machines, so it is wiped here and an
    // input's weights hold only until the next call of this method.
    for (uint32_t m = 0; weights != nullptr && m < workspace.m_MotionSetCount; ++m)
        weights[m] = 0.0f;
    input.m_MotionSetWeights = weights;
    input.m_GotoStateInfo = nullptr;
    input.m_LayerIndex = 0;
    for (uint32_t j = 0; j < constant.m_LayerCount; ++j)
    {
        const LayerConstant* layer = Layer(constant, j);
        if (layer == nullptr || layer->m_StateMachineIndex != stateMachine)
            continue;
        const uint32_t motionSet = layer->m_StateMachineMotionSetIndex;
        // Motion set 0 belongs to the layer that owns the machine and counts fully. The other sets
        // belong to synced layers, which influence the timing only if flagged to. With a flagged
        // layer on set 1 at weight 0.5 the weights are 1 and 0.5; without the flag they are 1 and
        // 0.
        if (weights != nullptr && motionSet < workspace.m_MotionSetCount)
            weights[motionSet] = motionSet == 0                        ? 1.0f
                                 : layer->m_SyncedLayerAffectsTiming != 0 ? memory.m_LayerWeights[j]
                                                                           : 0.0f;
        // Requests to go to a state, and the layer index reported to the machine, come from the
        // layer with motion set 0. A request stored for a synced layer is not passed to the
        // machine.
        if (motionSet == 0)
        {
            ControllerInput* controllerInput = m_ControllerMemory.input;
            input.m_GotoStateInfo = j < controllerInput->m_LayerCount ? &controllerInput->m_GotoStateInfos[j] : nullptr;
            input.m_LayerIndex = j;
        }
    }
    input.m_FirstEvaluation = uint32_t(memory.m_FirstEval);
    input.m_BehaviourPlayer = &m_BehaviourPlayer;
}

void AnimatorControllerPlayable::GenerateGraph()
{
    // The old branch is always dropped first, so returning early just below leaves the playable
    // without a graph rather than with one built for another controller.
    ClearPlayable();
    PlayableGraph* graph = GetGraph();
    if (m_Controller == nullptr || !IsInitialized() || graph == nullptr)
        return;
    const ControllerConstant& constant = *m_ControllerMemory.constant;
    ControllerMemory& memory = *m_ControllerMemory.memory;
    ControllerWorkspace& workspace = *m_ControllerMemory.workspace;
    JorvelAllocator& allocator = GetAllocator();

    m_LayerMixer = graph->ConstructPlayable<AnimationLayerMixerPlayable>();
    m_LayerMixerHandle = m_LayerMixer->Handle();
    m_LayerMixer->SetTag(kInternalTag);
    // Port -1 appends an input. That is done on the first build, while a rebuild reuses input 0,
    // so the layer mixer is found at input 0 in both cases, where SetLayerAutoWeight expects it.
    ConnectNoTopologyChange(m_LayerMixer, this, 0, GetInputCount() == 0 ? -1 : 0);

    if (constant.m_StateMachineCount > 0)
    {
        m_MixerTable = allocator.Construct<StateMachineMixers>(constant.m_StateMachineCount);
        m_MixerTableLength = m_MixerTable != nullptr ? constant.m_StateMachineCount : 0;
    }
    for (uint32_t s = 0; s < m_MixerTableLength; ++s)
    {
        const StateMachineConstant* machine = Machine(constant, s);
        const uint32_t motionSets = machine != nullptr ? machine->m_MotionSetCount : 0;
        m_MixerTable[s].mixers = allocator.Construct<AnimationStateMachineMixerPlayable*>(motionSets);
        // The count follows the allocation: if the array could not be made it is 0, and the range
        // tests elsewhere then skip this machine instead of reading a null array.
        m_MixerTable[s].motionSetCount = m_MixerTable[s].mixers != nullptr ? motionSets : 0;
    }

    // Input i of the layer mixer must stand for layer i, because weights, masks and node states
    // are later addressed by layer index. That is why an unusable layer still gets an empty input
    // below.
    for (uint32_t i = 0; i < constant.m_LayerCount; ++i)
    {
        const LayerConstant* layer = Layer(constant, i);
        const uint32_t s = layer != nullptr ? layer->m_StateMachineIndex : 0;
        const uint32_t m = layer != nullptr ? layer->m_StateMachineMotionSetIndex : 0;
        StateMachineMemory* machineMemory = MachineMemory(memory, s);
        if (layer == nullptr || s >= m_MixerTableLength || m >= m_MixerTable[s].motionSetCount || machineMemory == nullptr ||
            workspace.m_StateMachineWorkspace[s] == nullptr)
        {
            // A layer that names nothing keeps its place with an empty input.
            ConnectNoTopologyChange(nullptr, m_LayerMixer, 0, -1);
            continue;
        }
        // The new mixer starts in its normal arrangement, with the pose at input 2. A flag left
        // over from an interrupted transition would contradict that.
        machineMemory->m_InInterruptedTransition = 0;
        AnimationStateMachineMixerPlayable* machineMixer = graph->ConstructPlayable<AnimationStateMachineMixerPlayable>();
        ConnectNoTopologyChange(machineMixer, m_LayerMixer, 0, -1);
        m_LayerMixer->SetInputWeight(int(i), i == 0 ? 1.0f : memory.m_LayerWeights[i]);

        // The order of connection fixes the meaning of the inputs: the two sides are appended
        // first as 0 for current and 1 for next, then the interrupted pose as 2.
        // AnimationStateMachineMixerPlayable relies on these positions.
        AnimationPlayable* sides[2] = {graph->ConstructPlayable<AnimationMixerPlayable>(), graph->ConstructPlayable<AnimationMixerPlayable>()};
        AnimationPosePlayable* interrupted = graph->ConstructPlayable<AnimationPosePlayable>();
        for (AnimationPlayable* side : sides)
        {
            side->SetTag(kInternalTag);
            ConnectNoTopologyChange(side, machineMixer, 0, -1);
        }
        interrupted->SetTag(kInternalTag);
        ConnectNoTopologyChange(interrupted, machineMixer, 0, -1);
        machineMixer->SetInputWeight(0, 1.0f);
        machineMixer->SetInputWeight(1, 0.0f);
        machineMixer->SetInputWeight(2, 0.0f);

        // Clip playables are made once for the largest blend tree of the machine and are given
        // other clips as states change, so a state change needs no new playables. With 3 leaves a
        // side has clips at inputs 0 to 2 and its held pose at 3; loops over the clips therefore
        // stop one short of the input count.
        const uint32_t leaves = workspace.m_StateMachineWorkspace[s]->m_MaxLeafCount;
        for (AnimationPlayable* side : sides)
        {
            for (uint32_t k = 0; k < leaves; ++k)
            {
                AnimationClipPlayable* clip = graph->ConstructPlayable<AnimationClipPlayable>();
                clip->SetTag(kInternalTag);
                ConnectNoTopologyChange(clip, side, 0, -1);
                side->SetInputWeight(int(k), 0.0f);
            }
            AnimationPosePlayable* held = graph->ConstructPlayable<AnimationPosePlayable>();
            held->SetTag(kInternalTag);
            ConnectNoTopologyChange(held, side, 0, -1);
            side->SetInputWeight(int(leaves), 0.0f);
        }
        // Building the branch is not an edit that should ask for bindings; SetAnimatorController
        // makes that request once, after the whole graph stands.
        machineMixer->SetConnectionChanged(false);
        machineMixer->SetTag(kInternalTag);
        m_MixerTable[s].mixers[m] = machineMixer;
    }

    const ValueArrayConstant* parameters = Parameters(&constant);
    for (uint32_t s = 0; s < constant.m_StateMachineCount; ++s)
    {
        const StateMachineConstant* machine = Machine(constant, s);
        StateMachineMemory* machineMemory = MachineMemory(memory, s);
        StateMachineWorkspace* machineWorkspace = workspace.m_StateMachineWorkspace[s];
        StateMachineOutput* output = workspace.m_StateMachineOutput[s];
        if (machine == nullptr || machineMemory == nullptr || machineWorkspace == nullptr || output == nullptr)
            continue;
        // Cleared for each machine, and the flags are not turned into consumed triggers here.
        // Entering the initial states thus leaves a trigger set for the first real update.
        ClearReadTriggers();
        StateMachineInput input;
        BuildStateMachineInput(s, 0.0f, 1.0f, input);
        machineWorkspace->m_ValuesConstant = parameters;
        machineWorkspace->m_ReadTriggers = workspace.m_ReadTriggers;
        output->m_StateMixers = s < m_MixerTableLength ? m_MixerTable[s].mixers : nullptr;
        // Uses a time step of 0 and speed 1, so the machine enters its initial state without
        // advancing. The workspace and output pointers assigned above must be in place before this
        // call.
        SetStateMachineInInitialState(*machine, input, *output, *machineMemory, *machineWorkspace);
        if (IsDisabled(input))
            return;
    }
    SetLayerAutoWeight();
}

void AnimatorControllerPlayable::SetLayerAutoWeight()
{
    AnimationLayerMixerPlayable* mixer = GetLayerMixer();
    // Skips the work when input 0 no longer holds this controller's own mixer, for then the
    // weights would be written to a mixer that is not being played.
    if (!IsInitialized() || mixer == nullptr || GetInputCount() == 0 || GetInput(0).playable != mixer)
        return;
    const ControllerConstant& constant = *m_ControllerMemory.constant;
    const ControllerMemory& memory = *m_ControllerMemory.memory;
    for (uint32_t i = 0; i < constant.m_LayerCount; ++i)
    {
        const LayerConstant* layer = Layer(constant, i);
        if (layer == nullptr)
            continue;
        const float w = memory.m_LayerWeights[i];
        float autoWeight = 0.0f;
        if (const StateMachineMemory* machineMemory = MachineMemory(memory, layer->m_StateMachineIndex))
            if (layer->m_StateMachineMotionSetIndex < machineMemory->m_MotionSetCount)
                autoWeight = machineMemory->m_MotionSetAutoWeightArray[layer->m_StateMachineMotionSetIndex];
        // The input weight includes the motion set's automatic weight, the layer weight does not.
        // For a layer above 0 with weight 0.5 and automatic weight 0.8 the input gets 0.4 and the
        // layer 0.5. Layer 0 gets 1 in both, whatever its stored weight. A motion set outside the
        // machine's range leaves the automatic weight at 0.
        mixer->SetInputWeight(int(i), i == 0 ? 1.0f : w * autoWeight);
        mixer->SetLayerWeight(int(i), i == 0 ? 1.0f : w);
        mixer->SetLayerAdditive(int(i), layer->m_LayerBlendingMode == kLayerBlendingModeAdditive);
    }
}

void AnimatorControllerPlayable::PrepareFrame(const DirectorVisitorInfo& info)
{
    PrepareFrame(*info.frameData, info.playable, false);
}

void AnimatorControllerPlayable::PrepareFrame(const FrameData& frame, Playable*, bool forced)
{
    if (!IsInitialized() || GetInputCount() == 0 || GetInput(0).playable == nullptr)
        return;
    // During playback the memory comes from a recording, and evaluating the state machines would
    // advance it past the recorded frame. A forced call evaluates regardless.
    if (m_ControllerMemory.memory->m_InPlayback != 0 && !forced)
        return;
    const float deltaTime = float(frame.deltaTime);
    // Moves from 0 to 1 on the first frame that has a time step; ClearFirstEvaluationFlag later
    // moves it from 1 to 2. A frame with a step of 0 therefore does not use up the first
    // evaluation.
    if (deltaTime != 0.0f && m_ControllerMemory.memory->m_FirstEval == 0)
        m_ControllerMemory.memory->m_FirstEval = 1;
    UpdateGraph(deltaTime);
    Playable* root = PlayableTraverser::RootByType(this, kAnimationPlayerType);
    if (root == nullptr)
        return;
    AnimationPlayable* animationRoot = static_cast<AnimationPlayable*>(root);
    // The flags are raised on the root of the animation branch and not lowered here, so a request
    // that another playable made on the same root survives. Both tests must come after
    // UpdateGraph, which recomputes the pre-process flag.
    if (GetBindingsRequested() || !GetBindingsAllocated() || GetSubtreeBindingsDirty())
        animationRoot->SetSubtreeBindingsDirty(true);
    if (GetNeedsPreProcess())
        animationRoot->SetNeedsPreProcess(true);
}

void AnimatorControllerPlayable::UpdateGraph(float deltaTime)
{
    SetNeedsPreProcess(false);
    if (!IsInitialized())
        return;
    // Cleared once for the whole update, not per machine, so the flags gather the reads of all
    // machines before triggers are consumed at the end.
    ClearReadTriggers();
    const uint32_t machines = m_ControllerMemory.constant->m_StateMachineCount;
    bool needsPreProcess = false;
    for (uint32_t s = 0; s < machines; ++s)
    {
        const ControllerConstant& constant = *m_ControllerMemory.constant;
        ControllerWorkspace& workspace = *m_ControllerMemory.workspace;
        const StateMachineConstant* machine = Machine(constant, s);
        StateMachineMemory* machineMemory = MachineMemory(*m_ControllerMemory.memory, s);
        StateMachineWorkspace* machineWorkspace = workspace.m_StateMachineWorkspace[s];
        StateMachineOutput* output = workspace.m_StateMachineOutput[s];
        if (machine == nullptr || machineMemory == nullptr || machineWorkspace == nullptr || output == nullptr)
            continue;
        StateMachineInput input;
        BuildStateMachineInput(s, deltaTime, m_ControllerMemory.input->m_Speed, input);
        machineWorkspace->m_ValuesConstant = Parameters(&constant);
        machineWorkspace->m_ReadTriggers = workspace.m_ReadTriggers;
        output->m_StateMixers = s < m_MixerTableLength ? m_MixerTable[s].mixers : nullptr;
        EvaluateStateMachine(*machine, input, *output, *machineMemory, *machineWorkspace);
        // A behaviour callback may have reset or destroyed the animator, and
        // with it every record read below: stop before touching them.
        if (IsDisabled(input))
            return;
        // One machine with an interrupted transition or a held pose is enough to need the walk.
        // The flag is stored on each turn, so if a later machine's evaluation ends the method
        // early, what is known so far is already set.
        needsPreProcess = needsPreProcess || machineMemory->m_InInterruptedTransition != 0 || output->m_HoldsPose;
        SetNeedsPreProcess(needsPreProcess);
        machineMemory->m_ResetPlayableGraph = 0;
    }
    const ControllerWorkspace& workspace = *m_ControllerMemory.workspace;
    ValueArray& values = *m_ControllerMemory.memory->m_Values;
    // Triggers are consumed after the last machine has run. If machines 0 and 1 both test the
    // trigger in bool slot 3, both see it set in this frame, and only then does the slot go back
    // to 0. A trigger that no machine read stays set for later frames.
    for (uint32_t b = 0; workspace.m_ReadTriggers != nullptr && b < workspace.m_ReadTriggerCount && b < values.m_BoolCount; ++b)
        if (workspace.m_ReadTriggers[b] != 0)
            values.m_BoolValues[b] = 0;
    SetLayerAutoWeight();
}

void AnimatorControllerPlayable::ClearFirstEvaluationFlag()
{
    // Only the step from 1 to 2 is made; a state of 0 stays, since no frame with a time step has
    // been seen yet.
    if (IsInitialized() && m_ControllerMemory.memory->m_FirstEval == 1)
        m_ControllerMemory.memory->m_FirstEval = 2;
}

// The blocks come from the playable's own allocator, whatever the caller
// names: they must outlive any allocator the caller may drop.
void AnimatorControllerPlayable::PrepareForPlayback(memory::Allocator&)
{
    // A nonzero size means the memory is already a single block, so a repeated call costs nothing.
    if (m_ControllerMemory.memory == nullptr || m_ControllerMemory.blobSize != 0)
        return;
    size_t size = 0;
    ControllerMemory* copy = CopyBlob(*m_ControllerMemory.memory, GetAllocator(), size);
    if (copy == nullptr)
        return;
    // The old memory goes only after the copy has succeeded, so a failed copy leaves the
    // controller running on what it had. The size must be stored with the pointer, because
    // ResetMemory uses it to choose how to free the block.
    DestroyControllerMemory(m_ControllerMemory.memory, GetAllocator());
    m_ControllerMemory.memory = copy;
    m_ControllerMemory.blobSize = size;
}

void AnimatorControllerPlayable::SetRecorderData(const ControllerMemory& recorded, memory::Allocator&)
{
    if (!IsInitialized())
        return;
    const ControllerConstant& constant = *m_ControllerMemory.constant;
    // A memory recorded for another controller would be read with this one's layout.
    if (recorded.m_StateMachineCount != constant.m_StateMachineCount || recorded.m_LayerCount != constant.m_LayerCount)
        return;
    // The recording is first packed into a temporary block, which yields its size and leaves the
    // live memory alone until a destination is certain.
    JorvelAllocator scratch(kMemTempAlloc);
    size_t size = 0;
    ControllerMemory* copy = CopyBlob(recorded, scratch, size);
    if (copy == nullptr)
        return;
    // The block is reused when it is large enough, and blobSize keeps its capacity: a record of
    // 3000 bytes put in a block of 4096 leaves it at 4096, so a later record of 4000 still fits.
    // Memory that was not made for playback has size 0 and goes to the other branch.
    if (m_ControllerMemory.blobSize >= size)
    {
        // The block is relocatable: its offsets point within itself.
        std::memcpy(static_cast<void*>(m_ControllerMemory.memory), copy, size);
        scratch.Deallocate(copy);
    }
    else
    {
        // Allocated before the old memory is released, so running out of memory leaves the present
        // state intact.
        void* block = GetAllocator().Allocate(size, 16);
        if (block == nullptr)
        {
            scratch.Deallocate(copy);
            return;
        }
        std::memcpy(block, copy, size);
        scratch.Deallocate(copy);
        if (m_ControllerMemory.blobSize != 0)
            GetAllocator().Deallocate(m_ControllerMemory.memory);
        else
            DestroyControllerMemory(m_ControllerMemory.memory, GetAllocator());
        m_ControllerMemory.memory = static_cast<ControllerMemory*>(block);
        m_ControllerMemory.blobSize = size;
    }
    ControllerMemory& memory = *m_ControllerMemory.memory;
    // Set after the copy, which would otherwise overwrite it with the recorded value. From now on
    // an ordinary PrepareFrame returns early.
    memory.m_InPlayback = 1;
    for (uint32_t s = 0; s < m_MixerTableLength; ++s)
    {
        const StateMachineMemory* machineMemory = MachineMemory(memory, s);
        const StateMachineOutput* output = m_ControllerMemory.workspace->m_StateMachineOutput[s];
        if (machineMemory == nullptr || output == nullptr)
            continue;
        // No state machine runs here to move the playables, so the mixers are brought into line
        // with the restored flag by hand. If the recorded frame lies in an interrupted transition
        // and the mixer is in normal order, the pose moves to input 0; in the opposite case the
        // transition is ended.
        for (uint32_t m = 0; m < m_MixerTable[s].motionSetCount; ++m)
            if (AnimationStateMachineMixerPlayable* mixer = m_MixerTable[s].mixers[m])
                mixer->ArrangePlayables(machineMemory->m_InInterruptedTransition != 0, output->m_IKOnFeet);
    }
}

void AnimatorControllerPlayable::OverrideClipPlayables()
{
    if (!IsInitialized() || m_Controller == nullptr)
        return;
    const ControllerConstant& constant = *m_ControllerMemory.constant;
    const AnimationSet* clips = m_Controller->GetAnimationSet();
    for (uint32_t s = 0; s < m_MixerTableLength; ++s)
    {
        const StateMachineConstant* machine = Machine(constant, s);
        const StateMachineMemory* machineMemory = MachineMemory(*m_ControllerMemory.memory, s);
        if (machine == nullptr || machineMemory == nullptr)
            continue;
        for (uint32_t m = 0; m < m_MixerTable[s].motionSetCount; ++m)
        {
            AnimationStateMachineMixerPlayable* mixer = m_MixerTable[s].mixers[m];
            if (mixer == nullptr)
                continue;
            // Assigns clips from the blend tree that a state has for motion set m. A state index
            // out of range or a state without a tree leaves the clips of that side as they are.
            auto assign = [&](bool current, uint32_t stateIndex) {
                if (stateIndex >= machine->m_StateConstantCount)
                    return;
                const StateConstant* state = machine->m_StateConstantArray[stateIndex].Get();
                const BlendTreeConstant* tree = state != nullptr ? GetBlendTreeConstant(*state, m) : nullptr;
                if (tree != nullptr)
                    AssignStateMixerClips(*mixer, current, *tree, clips);
            };
            assign(false, machineMemory->m_NextStateIndex);
            // While interrupted, input 0 is the pose playable, which has no clip inputs to assign,
            // so only the next side is refreshed.
            if (mixer->GetInterruptedInputIndex() != 0)
                assign(true, machineMemory->m_CurrentStateIndex);
        }
    }
}

void AnimatorControllerPlayable::GetAnimationClips(dynamic_array<AnimationClip*>& clips)
{
    if (!IsInitialized() || m_Controller == nullptr)
        return;
    // Lists the controller's clips rather than those now sitting in the clip playables, so clips
    // of states not yet entered are included. Null entries are skipped, and repeated ones are
    // passed on as they come.
    for (AnimationClip* clip : m_Controller->GetAnimationClips())
        if (clip != nullptr)
            clips.push_back(clip);
}

Object* AnimatorControllerPlayable::GetAsset() const
{
    return m_Controller;
}

void AnimatorControllerPlayable::AddObjectUser(UserList& users)
{
    // The user is added to the controller first; the base call then lets the playables below add
    // it to their own assets.
    if (m_Controller != nullptr)
        m_Controller->GetUserList().AddUser(users);
    AnimationPlayable::AddObjectUser(users);
}

void AnimatorControllerPlayable::CollectAnimatorControllerPlayables(dynamic_array<AnimatorControllerPlayable*>& playables)
{
    // Adds itself and does not search its inputs, unlike the base, which passes the call on to
    // them.
    playables.push_back(this);
}

void AnimatorControllerPlayable::PreProcessAnimation(const AnimationPlayableEvaluationConstant& constant, AnimationNodeState*)
{
    if (!IsInitialized() || GetInputCount() == 0)
        return;
    // The node state handed in is ignored, and each layer gets its own from the layer mixer. A
    // pose playable below a layer thus captures that layer's pose and not the blend of all layers.
    if (AnimationLayerMixerPlayable* mixer = GetLayerMixer())
        for (int i = 0; i < mixer->GetInputCount(); ++i)
            if (AnimationPlayable* layer = mixer->GetNextCompatibleDescendant(i))
                layer->PreProcessAnimation(constant, mixer->GetLayerNodeState(i));
    SetNeedsPreProcess(false);
}

void AnimatorControllerPlayable::PrepareAnimationEvents(float weight, AnimationClipEventInfoArray& events)
{
    AnimationLayerMixerPlayable* layerMixer = GetLayerMixer();
    if (!IsInitialized() || layerMixer == nullptr)
        return;
    const ControllerConstant& constant = *m_ControllerMemory.constant;
    for (uint32_t i = 0; i < constant.m_LayerCount; ++i)
    {
        // The plain layer weight is used here, not the input weight, so the motion set's automatic
        // weight does not lower the weight of events. A layer at 0 sends none.
        const float c = layerMixer->GetLayerWeight(int(i));
        const LayerConstant* layer = Layer(constant, i);
        if (c == 0.0f || layer == nullptr)
            continue;
        AnimationStateMachineMixerPlayable* mixer = GetStateMachineMixer(layer->m_StateMachineIndex, layer->m_StateMachineMotionSetIndex);
        const StateMachineOutput* output = layer->m_StateMachineIndex < m_ControllerMemory.workspace->m_StateMachineCount
                                               ? m_ControllerMemory.workspace->m_StateMachineOutput[layer->m_StateMachineIndex]
                                               : nullptr;
        if (mixer == nullptr || output == nullptr)
            continue;
        for (int side = 0; side < 2; ++side)
        {
            const bool current = side == 0;
            // Input 0 holds the frozen pose during an interruption, and it has no clips to report
            // events.
            if (current && mixer->GetInterruptedInputIndex() == 0)
                continue;
            // Weight of this side of the transition. With layer weight 0.5, incoming weight 1 and
            // mixer input 0.8 it is 0.4, and a clip at 0.5 within the state then reports its
            // events at 0.2.
            const float u = c * weight * mixer->GetInputWeight(side);
            const uint32_t message = current ? output->m_CurrentMessage : output->m_NextMessage;
            AnimationPlayable* state = mixer->GetStateMixerPlayable(current);
            if (state == nullptr)
                continue;
            // The last input is the held pose.
            for (int k = 0; k + 1 < state->GetInputCount(); ++k)
            {
                auto* clip = dynamic_cast<AnimationClipPlayable*>(state->GetInput(k).playable);
                if (clip == nullptr)
                    continue;
                const float v = state->GetInputWeight(k);
                // A clip at weight 0 inside a side that does contribute is given the side's weight
                // as its internal weight; the next test then keeps it from reporting events.
                if (v == 0.0f && u > 0.0f)
                    clip->SetInternalWeight(u);
                // A clip must have weight in its state. Normally the product must also be nonzero,
                // but a state being entered or left reports even when the layer or transition
                // share is 0. On exit the weight is passed as 0 whatever the product is.
                if (v != 0.0f && ((message & (kEnterBit | kExitBit)) != 0 || u * v != 0.0f))
                    clip->PrepareAnimationEvents((message & kExitBit) != 0 ? 0.0f : u * v, events);
            }
        }
    }
}

void AnimatorControllerPlayable::BindAdditionalCurves(const AnimationPlayableEvaluationConstant& constant)
{
    const ValueArrayConstant* parameters = Parameters(m_ControllerMemory.constant);
    if (!IsInitialized() || parameters == nullptr || parameters->m_Count == 0)
        return;
    if (m_CurveBoundParameters == nullptr)
        m_CurveBoundParameters = GetAllocator().Construct<int32_t>(parameters->m_Count);
    if (m_CurveBoundParameters == nullptr)
        return;
    // Reset on each call, because the array is kept when bindings are built again and may hold
    // indices into the former list. -1 means that no curve drives the parameter.
    for (uint32_t p = 0; p < parameters->m_Count; ++p)
        m_CurveBoundParameters[p] = -1;
    for (uint64_t i = 0; constant.m_GenericBindings != nullptr && i < constant.m_GenericBindingCount; ++i)
    {
        // Muscles and other custom bindings on the animator name no parameter.
        const VorlaEngine::Animation::GenericBinding& binding = constant.m_GenericBindings[i];
        if (binding.persistentTypeID != VorlaEngine::Animation::kAnimatorPersistentTypeID || binding.customBindingType != 0)
            continue;
        const int32_t p = FindValueIndex(parameters, binding.attribute);
        // Stores the position of the binding. Since the bindings are in value order, the same
        // number later finds the animator value that the curve writes. If two bindings name one
        // parameter, the later one wins.
        if (p >= 0)
            m_CurveBoundParameters[p] = int32_t(i);
    }
}

void AnimatorControllerPlayable::AllocateBindings(const AnimationPlayableEvaluationConstant& constant)
{
    if (GetBindingsAllocated())
        return;
    if (m_Controller != nullptr && IsInitialized())
    {
        // Must come before WriteParameterDefaults further down, which finds its values through the
        // map filled here.
        BindAdditionalCurves(constant);
        // The animator is an Object by single inheritance: same address.
        m_BehaviourPlayer.m_Animator = reinterpret_cast<Object*>(constant.m_Animator);
        const ControllerConstant& controller = *m_ControllerMemory.constant;
        // Masks are written to the layer mixer by layer index, so a null layer is skipped without
        // shifting those after it.
        if (AnimationLayerMixerPlayable* mixer = GetLayerMixer())
            for (uint32_t i = 0; i < controller.m_LayerCount; ++i)
                if (const LayerConstant* layer = Layer(controller, i))
                    mixer->SetLayerMaskCopy(int(i), layer->m_BodyMask, layer->m_SkeletonMask.Get());
        // A private copy of the animator's defaults, which the passes use as base values. The
        // animator's defaults are copied first, then the controller's own parameter defaults are
        // laid over the curve-driven entries; the other order would lose them.
        if (constant.m_ValuesConstant != nullptr && m_ControllerValues == nullptr)
        {
            m_ControllerValues = CreateValueArray(*constant.m_ValuesConstant, GetAllocator());
            if (m_ControllerValues != nullptr)
            {
                if (constant.m_DefaultValues != nullptr)
                    ValueArrayCopy<false>(*constant.m_DefaultValues, *m_ControllerValues);
                WriteParameterDefaults(constant, *m_ControllerValues);
            }
        }
    }
    // Called also without a controller, so the playables below still get their bindings and this
    // one is not left half done.
    AnimationPlayable::AllocateBindings(constant);
}

void AnimatorControllerPlayable::DeallocateCurveBindings()
{
    if (m_CurveBoundParameters != nullptr)
        GetAllocator().Deallocate(m_CurveBoundParameters);
    // Both pointers are cleared because the destructor, a change of controller and the release of
    // bindings all come through here, at times one after another.
    m_CurveBoundParameters = nullptr;
    DestroyValueArray(m_ControllerValues, GetAllocator());
    m_ControllerValues = nullptr;
}

void AnimatorControllerPlayable::DeallocateBindings()
{
    DeallocateCurveBindings();
    AnimationPlayable::DeallocateBindings();
}

// Calls visit with the parameter's record and the animator value its curve writes. The three
// methods below differ only in what they do with such a pair. Without a map, parameters or
// animator values there is nothing to visit.
template<typename Visit>
void AnimatorControllerPlayable::VisitCurveDrivenParameters(const AnimationPlayableEvaluationConstant& constant, Visit&& visit) const
{
    const ValueArrayConstant* parameters = Parameters(m_ControllerMemory.constant);
    if (m_CurveBoundParameters == nullptr || parameters == nullptr || constant.m_ValuesConstant == nullptr)
        return;
    const ValueArrayConstant& animatorValues = *constant.m_ValuesConstant;
    for (uint32_t p = 0; p < parameters->m_Count; ++p)
    {
        const int32_t binding = m_CurveBoundParameters[p];
        // Leaves out parameters with no curve, stored as -1, and indices beyond the animator's
        // values.
        if (binding < 0 || uint32_t(binding) >= animatorValues.m_Count)
            continue;
        visit(parameters->m_ValueArray[p], animatorValues.m_ValueArray[uint32_t(binding)]);
    }
}

void AnimatorControllerPlayable::WriteParameterDefaults(const AnimationPlayableEvaluationConstant& constant, ValueArray& values) const
{
    const ControllerConstant* controller = m_ControllerMemory.constant;
    if (controller == nullptr || controller->m_DefaultValues.IsNull())
        return;
    // Runs from parameter to animator value, converting on the way: an int parameter with default
    // 3 bound to a float value writes 3.0f there.
    VisitCurveDrivenParameters(constant, [&](const ValueConstant& parameter, const ValueConstant& value) {
        WriteFromFloat(values, value.m_Type, value.m_Index, ReadAsFloat(*controller->m_DefaultValues, parameter.m_Type, parameter.m_Index));
    });
}

void AnimatorControllerPlayable::ReadCurveDrivenParameters(const AnimationPlayableEvaluationConstant& constant, const ValueArray& values)
{
    // The opposite direction, from the evaluated values into the live parameters, where the state
    // machines read them. It bypasses FindParameter, which would refuse to set a parameter under
    // curve control.
    VisitCurveDrivenParameters(constant, [&](const ValueConstant& parameter, const ValueConstant& value) {
        WriteFromFloat(*m_ControllerMemory.memory->m_Values, parameter.m_Type, parameter.m_Index,
                       ReadAsFloat(values, value.m_Type, value.m_Index));
    });
}

void AnimatorControllerPlayable::SetCurveDrivenValueMask(const AnimationPlayableEvaluationConstant& constant, ValueArrayMask& mask,
                                                         bool on) const
{
    VisitCurveDrivenParameters(constant, [&](const ValueConstant&, const ValueConstant& value) {
        // Handles float and int values; other types keep the mask they had. The slot is checked
        // against the mask's own counts.
        if (value.m_Type == kFloatType && value.m_Index < mask.m_FloatCount)
            mask.m_FloatValues[value.m_Index] = on ? 1 : 0;
        else if (value.m_Type == kInt32Type && value.m_Index < mask.m_IntCount)
            mask.m_IntValues[value.m_Index] = on ? 1 : 0;
    });
}

void AnimatorControllerPlayable::ProcessRootMotion(const AnimationPlayableEvaluationConstant& constant,
                                                   const AnimationPlayableEvaluationInput& input, AnimationPlayableEvaluationOutput& output)
{
    // The caller's input is const, so the pass works on a copy of the record. The pointers in it
    // are shared, though: switching mask entries below changes the caller's mask itself.
    AnimationPlayableEvaluationInput pass = input;
    if (m_CurveBoundParameters != nullptr)
    {
        if (pass.m_Mask != nullptr)
            SetCurveDrivenValueMask(constant, *pass.m_Mask, true);
        pass.m_PassesExtraValues = true;
        // Written before the pass, so a parameter whose curve no playing clip animates can still
        // be read back as the controller's default instead of a leftover value.
        if (output.m_NodeState != nullptr && output.m_NodeState->m_Values != nullptr)
            WriteParameterDefaults(constant, *output.m_NodeState->m_Values);
    }
    if (m_ControllerValues != nullptr)
        pass.m_BaseValues = m_ControllerValues;
    AnimationPlayable::ProcessRootMotion(constant, pass, output);
    if (!IsInitialized())
        return;
    // Only state machine 0 is asked. When it reports the end of a transition to clean up after,
    // the target index in the shared avatar input is set to -1.
    const StateMachineMemory* first = MachineMemory(*m_ControllerMemory.memory, 0);
    if (first != nullptr && first->m_CleanAfterTransition != 0 && input.m_AvatarInput != nullptr)
        input.m_AvatarInput->m_TargetIndex = -1;
    // Must follow the base pass, which has just evaluated the curves. The parameters read here are
    // what the state machines see at their next evaluation.
    if (m_CurveBoundParameters != nullptr && output.m_NodeState != nullptr && output.m_NodeState->m_Values != nullptr)
        ReadCurveDrivenParameters(constant, *output.m_NodeState->m_Values);
}

void AnimatorControllerPlayable::ProcessAnimation(const AnimationPlayableEvaluationConstant& constant,
                                                  const AnimationPlayableEvaluationInput& input, AnimationPlayableEvaluationOutput& output)
{
    AnimationPlayableEvaluationInput pass = input;
    if (m_CurveBoundParameters != nullptr)
    {
        // Switched off here because ProcessRootMotion has already evaluated these values and
        // copied them to the parameters; this pass should not write them again.
        if (pass.m_Mask != nullptr)
            SetCurveDrivenValueMask(constant, *pass.m_Mask, false);
        pass.m_PassesExtraValues = true;
    }
    if (m_ControllerValues != nullptr)
        pass.m_BaseValues = m_ControllerValues;
    AnimationPlayable::ProcessAnimation(constant, pass, output);
}

bool AnimatorControllerPlayable::SetupStateMachineBehaviours()
{
    // A list that is already filled is kept, so calling this twice does not clone the behaviours
    // twice.
    if (!IsInitialized() || m_Controller == nullptr || !m_StateMachineBehaviours.empty())
        return HasStateMachineBehaviour();
    // Read afresh each step: a clone's Awake may reset the animator, which
    // empties the controller's list.
    for (size_t i = 0; i < m_Controller->GetBehaviours().size(); ++i)
    {
        const PPtr<MonoBehaviour> reference = m_Controller->GetBehaviours()[i];
        MonoBehaviour* behaviour = reference;
        if (!IsClonedBehaviour(behaviour))
            m_StateMachineBehaviours.push_back(reference);
        else
        {
            MonoBehaviour* clone = static_cast<MonoBehaviour*>(CloneObject(*behaviour));
            if (clone != nullptr)
                clone->SetHideFlags(kCloneHideFlags);
            // Pushed even if the clone is null, so entry i of this list goes on matching entry i
            // of the controller's list.
            m_StateMachineBehaviours.push_back(PPtr<MonoBehaviour>(clone));
        }
        // An empty controller list after at least one step means that a reset happened during the
        // cloning. The clones made so far are destroyed and the memory is dropped, which leaves
        // the playable uninitialized rather than running on part of its behaviours.
        if (m_Controller->GetBehaviours().empty() && !m_StateMachineBehaviours.empty())
        {
            const core::string className = behaviour != nullptr ? behaviour->GetScriptFullClassName() : core::string();
            CleanupStateMachineBehaviours();
            ResetMemory();
            ErrorString(
                Format("An animator Reset was caused during %s::Awake. This will lead to undefined behaviour", className.c_str()).c_str());
            return false;
        }
    }
    return HasStateMachineBehaviour();
}

void AnimatorControllerPlayable::CleanupStateMachineBehaviours()
{
    for (const PPtr<MonoBehaviour>& reference : m_StateMachineBehaviours)
    {
        // Shared behaviours belong to the controller and are merely forgotten; clones were made by
        // SetupStateMachineBehaviours and are destroyed here.
        MonoBehaviour* behaviour = reference;
        if (IsClonedBehaviour(behaviour))
            DestroySingleObject(behaviour);
    }
    m_StateMachineBehaviours.clear();
}

void AnimatorControllerPlayable::DeallocateResources()
{
    // The branch goes first, while the graph can still be reached. The base call comes last and
    // releases the bindings, including the curve map and the controller values, which do not
    // depend on the memory freed before it.
    ClearPlayable();
    CleanupStateMachineBehaviours();
    ResetMemory();
    AnimationPlayable::DeallocateResources();
}
