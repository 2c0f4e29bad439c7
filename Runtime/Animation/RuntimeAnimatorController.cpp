/*
 * Holds the construction of the controller base and the teardown of a single-layer controller
 * constant. The teardown walks from the controller to its state machine, state, blend tree and
 * layer and releases each part before the one that points to it.
 */
#include "Runtime/Animation/RuntimeAnimatorController.h"

#include "Runtime/jorvel/Controller.h"
#include "Runtime/jorvel/ValueArray.h"
#include "Runtime/jorvel/animation/BlendTree.h"
#include "Runtime/jorvel/statemachine/StateMachine.h"

RuntimeAnimatorController::RuntimeAnimatorController(MemLabelId label, ObjectCreationMode mode) : Super(label, mode), m_UserList(this)
{
}

RuntimeAnimatorController::~RuntimeAnimatorController()
{
}

void RuntimeAnimatorController::DestroyCustomController(jorvel::animation::ControllerConstant* constant,
                                                        jorvel::memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    // Only entry 0 of each array is followed, so a constant with more layers, machines, states or
    // trees would keep the rest allocated.
    if (constant->m_StateMachineCount > 0 && !constant->m_StateMachineArray.IsNull())
    {
        jorvel::statemachine::StateMachineConstant* machine = constant->m_StateMachineArray[0].Get();
        jorvel::statemachine::StateConstant* state =
            machine != nullptr && machine->m_StateConstantCount > 0 ? machine->m_StateConstantArray[0].Get() : nullptr;
        // The tree is reached through the state, and the state through the machine, so the inner
        // parts have to go first.
        if (state != nullptr && state->m_BlendTreeCount > 0)
            jorvel::animation::DestroyBlendTreeConstant(state->m_BlendTreeConstantArray[0].Get(), allocator);
        jorvel::statemachine::DestroyStateConstant(state, allocator);
        jorvel::statemachine::DestroyStateMachineConstant(machine, allocator);
    }
    if (constant->m_LayerCount > 0 && !constant->m_LayerArray.IsNull())
        jorvel::animation::DestroyLayerConstant(constant->m_LayerArray[0].Get(), allocator);
    jorvel::DestroyValueArray(constant->m_DefaultValues.Get(), allocator);
    jorvel::DestroyValueArrayConstant(constant->m_Values.Get(), allocator);
    // Goes last because the steps above read the layer and value pointers from it.
    jorvel::animation::DestroyControllerConstant(constant, allocator);
}

VORLA_IMPLEMENT_REGISTER_ABSTRACT_CLASS(RuntimeAnimatorController, 93, "", kNoClassCallbacks)
