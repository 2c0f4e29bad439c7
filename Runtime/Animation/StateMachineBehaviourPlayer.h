#pragma once
// Calls the script methods of the state-machine behaviours attached to a
// controller's states and state machines when the animator reports their
// events. Main thread only: behaviours are script components.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/vector_map.h"

#include <cstdint>

class MonoBehaviour;
class Object;
class Playable;
class ScriptingArguments;
struct AnimatorStateInfo;

// A state (or state machine) of one layer; ordered by id, then layer.
struct StateKey
{
    uint32_t m_StateID = 0;
    int32_t m_LayerIndex = 0;

    bool operator<(const StateKey& other) const
    {
        return m_StateID != other.m_StateID ? m_StateID < other.m_StateID : m_LayerIndex < other.m_LayerIndex;
    }
    bool operator==(const StateKey& other) const = default;
};

// A slice of the description's index array.
struct StateRange
{
    uint32_t m_StartIndex = 0;
    uint32_t m_Count = 0;
};

struct StateMachineBehaviourVectorDescription
{
    vector_map<StateKey, StateRange> m_StateMachineBehaviourRanges;
    // Indices into the sender's behaviour array.
    dynamic_array<uint32_t> m_StateMachineBehaviourIndices;
};

// What the player reads of the controller playable that owns it.
class IStateMachineBehaviourSender
{
public:
    virtual bool IsInitialized() const = 0;
    virtual bool HasStateMachineBehaviour() const = 0;
    virtual const dynamic_array<PPtr<MonoBehaviour>>& GetStateMachineBehaviours() const = 0;
    virtual const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const = 0;

protected:
    ~IStateMachineBehaviourSender() = default;
};

// Message bits; each maps to one script method slot.
enum StateMachineMessage : uint32_t
{
    kStateMachineMessageOnStateEnter = 1,
    kStateMachineMessageOnStateExit = 2,
    kStateMachineMessageOnStateUpdate = 4,
    kStateMachineMessageOnStateMove = 8,
    kStateMachineMessageOnStateIK = 16,
    kStateMachineMessageOnStateMachineEnter = 32,
    kStateMachineMessageOnStateMachineExit = 64,
};

class StateMachineBehaviourPlayer
{
public:
    // The owning controller playable fills in the animator and itself.
    explicit StateMachineBehaviourPlayer(IStateMachineBehaviourSender* sender) : m_Sender(sender) {}

    bool IsSenderEnabled() const;
    // True when at least one behaviour's method returned without an exception.
    bool FireStateBehaviour(const AnimatorStateInfo& info, int layerIndex, uint32_t message) const;
    bool FireStateMachineBehaviour(uint32_t stateMachineID, int layerIndex, uint32_t message) const;

    // The animator's script object is every call's first argument and its
    // instance ID the context of the warnings.
    Object* m_Animator = nullptr;
    // Its handle is the last argument of the methods that take it.
    Playable* m_Playable = nullptr;
    IStateMachineBehaviourSender* m_Sender;

private:
    bool FireBehaviour(const StateKey& key, const ScriptingArguments& arguments, uint32_t message, bool stateMessage) const;
};
