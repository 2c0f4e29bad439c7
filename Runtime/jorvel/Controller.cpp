/*
 * Creates and destroys the per-playable records of an animator controller, sized from its
 * read-only constant. Each create function makes the record first and then its arrays; memory and
 * workspace creation track success in one flag and on failure pass the half-built record to their
 * own destroy function, which therefore has to cope with missing arrays. Entries are indexed like
 * the constant's state machines and layers, with null or zero standing in for a missing one. The
 * workspace keeps pointers into the constant, so the constant must outlive it.
 */
#include "Runtime/jorvel/Controller.h"

#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/jorvel/ValueArray.h"
#include "Runtime/jorvel/memory/Allocator.h"
#include "Runtime/jorvel/statemachine/StateMachine.h"
#include "Runtime/jorvel/statemachine/StateMachineMemory.h"

#include <algorithm>

namespace jorvel
{
namespace animation
{
void ControllerConstant::InitializeClass()
{
    // Stored data under the first field name is accepted for the second. Renaming m_LayerCount or
    // m_LayerArray means changing these pairs as well.
    SafeBinaryRead::RegisterAllowNameConversion("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    SafeBinaryRead::RegisterAllowNameConversion("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
}

namespace
{
void Free(void* block, memory::Allocator& allocator)
{
    if (block != nullptr)
        allocator.Deallocate(block);
}

// A controller without parameters still gets a (empty) parameter array.
const ValueArrayConstant& ParameterConstant(const ControllerConstant& constant)
{
    // It is static because CreateControllerWorkspace stores the address of the returned constant
    // in its state machine workspaces, where a local object would dangle.
    static const ValueArrayConstant kNoParameters;
    return constant.m_Values.IsNull() ? kNoParameters : *constant.m_Values;
}

// Booleans and triggers are counted together because they share the same array of one-byte values.
// Two booleans, one trigger and three floats give 3.
uint32_t BooleanParameterCount(const ValueArrayConstant& parameters)
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < parameters.m_Count; ++i)
    {
        const uint32_t type = parameters.m_ValueArray[i].m_Type;
        count += type == kBoolType || type == kTriggerType ? 1 : 0;
    }
    return count;
}
} // namespace

// Frees the record alone; the skeleton mask it refers to is left to its owner.
void DestroyLayerConstant(LayerConstant* layer, memory::Allocator& allocator) { Free(layer, allocator); }

void DestroyControllerConstant(ControllerConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    Free(constant->m_LayerArray.Get(), allocator);
    Free(constant->m_StateMachineArray.Get(), allocator);
    allocator.Deallocate(constant);
}

ControllerInput* CreateControllerInput(const ControllerConstant& constant, memory::Allocator& allocator)
{
    ControllerInput* input = allocator.Construct<ControllerInput>();
    // One return serves two cases: a failed allocation gives null, and a controller without layers
    // gives a valid input with count 0 and no array.
    if (input == nullptr || constant.m_LayerCount == 0)
        return input;
    input->m_GotoStateInfos = allocator.Construct<statemachine::GotoStateInfo>(constant.m_LayerCount);
    if (input->m_GotoStateInfos == nullptr)
    {
        allocator.Deallocate(input);
        return nullptr;
    }
    input->m_LayerCount = constant.m_LayerCount;
    return input;
}

void DestroyControllerInput(ControllerInput* input, memory::Allocator& allocator)
{
    if (input == nullptr)
        return;
    Free(input->m_GotoStateInfos, allocator);
    allocator.Deallocate(input);
}

ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, memory::Allocator& allocator)
{
    ControllerMemory* memory = allocator.Construct<ControllerMemory>();
    if (memory == nullptr)
        return nullptr;
    // Both counts are set before their arrays exist. DestroyControllerMemory tests the array
    // pointer before it uses the state machine count, so an early failure can still be undone.
    memory->m_StateMachineCount = constant.m_StateMachineCount;
    memory->m_LayerCount = constant.m_LayerCount;
    bool complete = true;
    if (constant.m_StateMachineCount > 0)
    {
        OffsetPtr<statemachine::StateMachineMemory>* memories =
            allocator.Construct<OffsetPtr<statemachine::StateMachineMemory>>(constant.m_StateMachineCount);
        memory->m_StateMachineMemory.Set(memories);
        complete = memories != nullptr;
        // The loop ends at the first failure. A missing state machine is skipped and not counted
        // as a failure, which keeps memory i paired with state machine i.
        for (uint32_t i = 0; complete && i < constant.m_StateMachineCount; ++i)
        {
            const statemachine::StateMachineConstant* stateMachine = constant.m_StateMachineArray[i].Get();
            if (stateMachine == nullptr)
                continue;
            memories[i].Set(statemachine::CreateStateMachineMemory(*stateMachine, allocator));
            complete = !memories[i].IsNull();
        }
    }
    if (constant.m_LayerCount > 0)
    {
        float* weights = allocator.Construct<float>(constant.m_LayerCount);
        memory->m_LayerWeights.Set(weights);
        complete = complete && weights != nullptr;
        // The test is on weights and not on complete: the array may exist although an earlier step
        // failed. A missing layer gets weight 0.
        for (uint32_t i = 0; weights != nullptr && i < constant.m_LayerCount; ++i)
        {
            const LayerConstant* layer = constant.m_LayerArray[i].Get();
            weights[i] = layer != nullptr ? layer->m_DefaultWeight : 0.0f;
        }
    }
    ValueArray* values = CreateValueArray(ParameterConstant(constant), allocator);
    memory->m_Values.Set(values);
    complete = complete && values != nullptr;
    if (!complete)
    {
        DestroyControllerMemory(memory, allocator);
        return nullptr;
    }
    // A new value array starts with neutral values, so without this copy the parameters would
    // begin at zero instead of at their defaults. It must follow the completeness check, since
    // values may be null before it.
    if (!constant.m_DefaultValues.IsNull())
        ValueArrayCopy<false>(*constant.m_DefaultValues, *values);
    return memory;
}

void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    // Parts are released in the reverse order of their creation, and the state machine memories
    // before the array that holds their pointers.
    DestroyValueArray(memory->m_Values.Get(), allocator);
    Free(memory->m_LayerWeights.Get(), allocator);
    OffsetPtr<statemachine::StateMachineMemory>* memories = memory->m_StateMachineMemory.Get();
    for (uint32_t i = memory->m_StateMachineCount; memories != nullptr && i-- > 0;)
        statemachine::DestroyStateMachineMemory(memories[i].Get(), allocator);
    Free(memories, allocator);
    allocator.Deallocate(memory);
}

ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, memory::Allocator& allocator)
{
    ControllerWorkspace* workspace = allocator.Construct<ControllerWorkspace>();
    if (workspace == nullptr)
        return nullptr;
    bool complete = true;
    if (constant.m_StateMachineCount > 0)
    {
        workspace->m_StateMachineWorkspace = allocator.Construct<statemachine::StateMachineWorkspace*>(constant.m_StateMachineCount);
        workspace->m_StateMachineOutput = allocator.Construct<statemachine::StateMachineOutput*>(constant.m_StateMachineCount);
        // The count is stored even if one of the two arrays failed; DestroyControllerWorkspace
        // tests each array separately for that reason.
        workspace->m_StateMachineCount = constant.m_StateMachineCount;
        complete = workspace->m_StateMachineWorkspace != nullptr && workspace->m_StateMachineOutput != nullptr;
    }
    const ValueArrayConstant& parameters = ParameterConstant(constant);
    const uint32_t booleans = BooleanParameterCount(parameters);
    if (booleans > 0)
    {
        workspace->m_ReadTriggers = allocator.Construct<uint8_t>(booleans);
        workspace->m_ReadTriggerCount = booleans;
        complete = complete && workspace->m_ReadTriggers != nullptr;
    }
    uint32_t motionSets = 0;
    // The complete test also guards the first pass: after a failed allocation above, the arrays
    // written in the body may be null.
    for (uint32_t i = 0; complete && i < constant.m_StateMachineCount; ++i)
    {
        const statemachine::StateMachineConstant* stateMachine = constant.m_StateMachineArray[i].Get();
        if (stateMachine == nullptr)
            continue;
        // One timing array serves all state machines, so it is sized for the largest. Machines
        // with 2 and 3 motion sets give 3 slots.
        motionSets = std::max(motionSets, stateMachine->m_MotionSetCount);
        const uint32_t nodes = statemachine::GetLargestBlendTreeNodeCount(*stateMachine);
        statemachine::StateMachineWorkspace* machine = statemachine::CreateStateMachineWorkspace(*stateMachine, nodes, allocator);
        // Both results are stored before they are tested, so if one of the pair fails, the other
        // can still be found and freed.
        workspace->m_StateMachineWorkspace[i] = machine;
        workspace->m_StateMachineOutput[i] = statemachine::CreateStateMachineOutput(allocator);
        complete = machine != nullptr && workspace->m_StateMachineOutput[i] != nullptr;
        if (machine != nullptr)
        {
            // The machines share one parameter constant and one array of read flags. The flags are
            // freed once, by DestroyControllerWorkspace, and the pointer is null when there is no
            // boolean or trigger.
            machine->m_ValuesConstant = &parameters;
            machine->m_ReadTriggers = workspace->m_ReadTriggers;
        }
    }
    if (complete && motionSets > 0)
    {
        workspace->m_MotionSetTimingWeightArray = allocator.Construct<int32_t>(motionSets);
        workspace->m_MotionSetCount = motionSets;
        complete = workspace->m_MotionSetTimingWeightArray != nullptr;
    }
    if (!complete)
    {
        DestroyControllerWorkspace(workspace, allocator);
        return nullptr;
    }
    return workspace;
}

void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    // Machines are undone from last to first, output before workspace. This has to come before the
    // pointer arrays are freed below.
    for (uint32_t i = workspace->m_StateMachineCount; i-- > 0;)
    {
        if (workspace->m_StateMachineOutput != nullptr)
            statemachine::DestroyStateMachineOutput(workspace->m_StateMachineOutput[i], allocator);
        if (workspace->m_StateMachineWorkspace != nullptr)
            statemachine::DestroyStateMachineWorkspace(workspace->m_StateMachineWorkspace[i], allocator);
    }
    Free(workspace->m_StateMachineWorkspace, allocator);
    Free(workspace->m_StateMachineOutput, allocator);
    Free(workspace->m_ReadTriggers, allocator);
    Free(workspace->m_MotionSetTimingWeightArray, allocator);
    allocator.Deallocate(workspace);
}

} // namespace animation
} // namespace jorvel
