/*
 * Builds state machine records in memory and drives them one evaluation at a time. A builder
 * collects states, transitions and conditions in containers that keep their addresses fixed, and
 * Finish links them into a single constant. A runner takes that constant with a set of parameters,
 * creates the memory, workspace and output for it, and passes them to EvaluateStateMachine on each
 * Step. The constant points into the builder, so the builder must be finished first and must
 * outlive the runner.
 */
#pragma once
// State machines built by hand for tests, and one machine's records run
// frame by frame with a behaviour player whose sender is always enabled.

#include "Runtime/Animation/StateMachineBehaviourPlayer.h"
#include "Runtime/jorvel/Controller.h"
#include "Runtime/jorvel/animation/BlendTree.h"
#include "Runtime/jorvel/statemachine/StateMachine.h"
#include "Runtime/jorvel/statemachine/StateMachineMemory.h"
#include "Tests/Runtime/jorvel/ParameterTestSupport.h"

#include <deque>
#include <map>

namespace jorvel_test
{
using namespace jorvel;
using namespace jorvel::statemachine;

constexpr float kFrame = 1.0f / 60.0f;

struct Sender : IStateMachineBehaviourSender
{
    // Ready, but with no behaviours: both getters return the empty members below, so the player
    // has a sender to ask and nothing to run.
    bool IsInitialized() const override { return true; }
    bool HasStateMachineBehaviour() const override { return false; }
    const dynamic_array<PPtr<MonoBehaviour>>& GetStateMachineBehaviours() const override { return m_Behaviours; }
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const override { return m_Description; }

    dynamic_array<PPtr<MonoBehaviour>> m_Behaviours;
    StateMachineBehaviourVectorDescription m_Description;
};

// A record list in place: offset pointers do not move.
template<class T> struct RefList
{
    // Room for eight records. Add does not check the bound, so callers must stay within it.
    OffsetPtr<T> items[8];
    uint32_t count = 0;

    void Add(T* record) { items[count++].Set(record); }
    OffsetPtr<T>* data() { return items; }
    uint32_t size() const { return count; }
};

// Records with stable addresses for the offset pointers between them.
struct MachineBuilder
{
    // One key gives three lookups: AddState(10) sets name key 10, path id 1010 and full path key
    // 2010, so a test can choose which one to match. A state's index is its place in the order of
    // adding.
    StateConstant& AddState(uint32_t key)
    {
        StateConstant& state = states.emplace_back();
        state.m_NameKey = key;
        state.m_PathID = key + 1000;
        state.m_FullPathKey = key + 2000;
        return state;
    }
    // The returned reference stays valid as more transitions are added, so callers set duration,
    // exit time and other fields on it afterwards.
    TransitionConstant& AddTransition(RefList<TransitionConstant>& list, uint32_t destination)
    {
        TransitionConstant& transition = transitions.emplace_back();
        transition.m_Destination = destination;
        list.Add(&transition);
        return transition;
    }
    // The condition is filed under the transition's address and reaches the transition itself when
    // Finish runs.
    void AddCondition(TransitionConstant& transition, uint32_t mode, uint32_t key, float threshold = 0.0f)
    {
        ConditionConstant& condition = conditions.emplace_back(ConditionConstant{mode, key, threshold});
        conditionLists[&transition].Add(&condition);
    }
    // The state plays tree in motion set 0.
    void SetMotion(StateConstant& state, animation::BlendTreeConstant* tree)
    {
        Motion& motion = motions.emplace_back();
        motion.trees.Add(tree);
        state.m_BlendTreeConstantIndexCount = 1;
        state.m_BlendTreeConstantIndexArray.Set(&motion.index);
        state.m_BlendTreeCount = 1;
        state.m_BlendTreeConstantArray.Set(motion.trees.data());
    }
    // Links the lists; call once every record is added.
    StateMachineConstant& Finish()
    {
        for (TransitionConstant& transition : transitions)
        {
            // Indexing the map makes an empty list for a transition without conditions, giving it
            // a count of 0. Map nodes do not move on later inserts, so the pointers set here stay
            // good.
            RefList<ConditionConstant>& list = conditionLists[&transition];
            transition.m_ConditionConstantCount = uint32_t(list.size());
            transition.m_ConditionConstantArray.Set(list.data());
        }
        // Cleared so that a second call relinks the states instead of listing them twice.
        stateRefs.count = 0;
        for (size_t i = 0; i < states.size(); ++i)
        {
            // There are four transition lists, so a machine can hold at most four states.
            states[i].m_TransitionConstantCount = uint32_t(stateTransitions[i].size());
            states[i].m_TransitionConstantArray.Set(stateTransitions[i].data());
            stateRefs.Add(&states[i]);
        }
        constant.m_StateConstantCount = uint32_t(states.size());
        constant.m_StateConstantArray.Set(stateRefs.data());
        constant.m_AnyStateTransitionConstantCount = uint32_t(anyState.size());
        constant.m_AnyStateTransitionConstantArray.Set(anyState.data());
        // A test that needs more motion sets must raise this after Finish and before creating
        // memory from the constant.
        constant.m_MotionSetCount = 1;
        return constant;
    }

    struct Motion
    {
        int32_t index = 0;
        RefList<animation::BlendTreeConstant> trees;
    };

    // Deques, because emplace_back leaves their existing elements in place; a vector could move
    // them and break pointers already set.
    std::deque<StateConstant> states;
    std::deque<Motion> motions;
    std::deque<TransitionConstant> transitions;
    std::deque<ConditionConstant> conditions;
    std::map<TransitionConstant*, RefList<ConditionConstant>> conditionLists;
    RefList<TransitionConstant> stateTransitions[4];
    RefList<TransitionConstant> anyState;
    RefList<StateConstant> stateRefs;
    StateMachineConstant constant;
};

// One machine's memory, workspace and output over the given parameters.
struct Runner
{
    // m_Input points at this object's own m_Goto and m_Player, so a Runner must stay where it was
    // built.
    Runner(const StateMachineConstant& constant, Parameters& parameters, CountingAllocator& allocator, uint8_t* readTriggers)
        : m_Constant(constant), m_Allocator(allocator), m_Player(&m_Sender)
    {
        m_Memory = CreateStateMachineMemory(constant, allocator);
        m_Workspace = CreateStateMachineWorkspace(constant, GetLargestBlendTreeNodeCount(constant), allocator);
        m_Output = CreateStateMachineOutput(allocator);
        m_Workspace->m_ValuesConstant = parameters.constant;
        m_Workspace->m_ReadTriggers = readTriggers;
        m_Input.m_DeltaTime = kFrame;
        m_Input.m_Values = parameters.values;
        m_Input.m_GotoStateInfo = &m_Goto;
        m_Input.m_BehaviourPlayer = &m_Player;
        m_Input.m_FirstEvaluation = 1;
    }
    ~Runner()
    {
        DestroyStateMachineOutput(m_Output, m_Allocator);
        DestroyStateMachineWorkspace(m_Workspace, m_Allocator);
        DestroyStateMachineMemory(m_Memory, m_Allocator);
    }

    void Step()
    {
        EvaluateStateMachine(m_Constant, m_Input, *m_Output, *m_Memory, *m_Workspace);
        m_Input.m_FirstEvaluation = 2;
    }

    // A reference, so edits to a record between steps are seen by the next one.
    const StateMachineConstant& m_Constant;
    CountingAllocator& m_Allocator;
    // Declared before m_Player, whose constructor receives its address.
    Sender m_Sender;
    StateMachineBehaviourPlayer m_Player;
    GotoStateInfo m_Goto;
    StateMachineInput m_Input;
    StateMachineMemory* m_Memory = nullptr;
    StateMachineWorkspace* m_Workspace = nullptr;
    StateMachineOutput* m_Output = nullptr;
};

} // namespace jorvel_test
