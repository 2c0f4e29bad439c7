/*
 * Declares the script class VorlaEngine.StateMachineBehaviour to the script runtime, with messages
 * whose native bodies do nothing. One table pairs message names and parameter lists with empty
 * functions through thunks, and a one-row class table points at it. The accessor at the end hands
 * that class table to its caller; no state is kept between calls.
 */
#include "Scripts/Engine/StateMachineBehaviourScripts.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"

namespace VorlaEngineScripts
{
namespace
{
// The base's messages do nothing; a behaviour overrides those it wants.
void IgnoreState(StateMachineBehaviourScript*, AnimatorScript*, AnimatorStateInfoScript, int32_t) {}
// The controller overloads need functions of their own, because a thunk is made from the C++
// function it names and so takes over that function's parameters.
void IgnoreStateWithController(StateMachineBehaviourScript*, AnimatorScript*, AnimatorStateInfoScript, int32_t,
                               AnimatorControllerPlayableScript)
{
}
void IgnoreStateMachine(StateMachineBehaviourScript*, AnimatorScript*, int32_t) {}
void IgnoreStateMachineWithController(StateMachineBehaviourScript*, AnimatorScript*, int32_t, AnimatorControllerPlayableScript) {}

constexpr uint32_t kVirtual = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig;
// The parameter list is what tells two rows of the same name apart. Its types and their order have
// to match the C++ function in the row, leaving out the leading instance.
constexpr const char* kState = "VorlaEngine.Animator,VorlaEngine.AnimatorStateInfo,System.Int32";
constexpr const char* kStateController =
    "VorlaEngine.Animator,VorlaEngine.AnimatorStateInfo,System.Int32,VorlaEngine.Animations.AnimatorControllerPlayable";
constexpr const char* kStateMachine = "VorlaEngine.Animator,System.Int32";
constexpr const char* kStateMachineController = "VorlaEngine.Animator,System.Int32,VorlaEngine.Animations.AnimatorControllerPlayable";

// Seven messages with two overloads make fourteen rows. Messages with the same signature share one
// empty function.
const DravikMethodDefinition kBehaviourMethods[] = {
    {"OnStateEnter", "System.Void", kState, kVirtual, DravikInstanceThunkFor<&IgnoreState>},
    {"OnStateEnter", "System.Void", kStateController, kVirtual, DravikInstanceThunkFor<&IgnoreStateWithController>},
    {"OnStateExit", "System.Void", kState, kVirtual, DravikInstanceThunkFor<&IgnoreState>},
    {"OnStateExit", "System.Void", kStateController, kVirtual, DravikInstanceThunkFor<&IgnoreStateWithController>},
    {"OnStateUpdate", "System.Void", kState, kVirtual, DravikInstanceThunkFor<&IgnoreState>},
    {"OnStateUpdate", "System.Void", kStateController, kVirtual, DravikInstanceThunkFor<&IgnoreStateWithController>},
    {"OnStateMove", "System.Void", kState, kVirtual, DravikInstanceThunkFor<&IgnoreState>},
    {"OnStateMove", "System.Void", kStateController, kVirtual, DravikInstanceThunkFor<&IgnoreStateWithController>},
    {"OnStateIK", "System.Void", kState, kVirtual, DravikInstanceThunkFor<&IgnoreState>},
    {"OnStateIK", "System.Void", kStateController, kVirtual, DravikInstanceThunkFor<&IgnoreStateWithController>},
    {"OnStateMachineEnter", "System.Void", kStateMachine, kVirtual, DravikInstanceThunkFor<&IgnoreStateMachine>},
    {"OnStateMachineEnter", "System.Void", kStateMachineController, kVirtual, DravikInstanceThunkFor<&IgnoreStateMachineWithController>},
    {"OnStateMachineExit", "System.Void", kStateMachine, kVirtual, DravikInstanceThunkFor<&IgnoreStateMachine>},
    {"OnStateMachineExit", "System.Void", kStateMachineController, kVirtual, DravikInstanceThunkFor<&IgnoreStateMachineWithController>},
};

// Abstract, so scripts derive from it instead of creating it. The empty braces stand for its
// fields: the struct adds none to its base.
const DravikClassDefinition kClasses[] = {
    {"VorlaEngine", "StateMachineBehaviour", "VorlaEngine.ScriptableObject", kDravikClassPublic | kDravikClassAbstract,
     sizeof(StateMachineBehaviourScript), {}, kBehaviourMethods},
};
} // namespace

std::span<const DravikClassDefinition> GetStateMachineBehaviourScriptClasses()
{
    // The span refers to a static array, so it stays valid after the return.
    return kClasses;
}
} // namespace VorlaEngineScripts
