#pragma once
// Runs an animator controller inside a playable graph. For each layer it
// builds a fixed sub-graph (a state-machine mixer over a current-state and a
// next-state mixer of clip playables, and an interrupted-pose playable)
// under one layer mixer, advances the controller's state machines once per
// frame in the graph's prepare step and leaves the pose to the playables
// below. It owns the controller's per-animator memory and answers parameter
// reads and writes with a GetSetValueResult. Main thread, except PrepareFrame
// (a job thread when the graph and the controller are multithreadable) and
// the evaluation passes (the animator's jobs).

#include "Runtime/Animation/AnimatorStateInfo.h"
#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/Animation/StateMachineBehaviourPlayer.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"

#include <cstdint>

class AnimationLayerMixerPlayable;
class AnimationStateMachineMixerPlayable;
class MonoBehaviour;
class RuntimeAnimatorController;

namespace jorvel
{
struct ValueArray;
struct ValueArrayMask;
namespace animation
{
struct ControllerConstant;
struct ControllerInput;
struct ControllerMemory;
struct ControllerWorkspace;
} // namespace animation
namespace statemachine
{
struct StateMachineConstant;
struct StateMachineInput;
struct StateMachineMemory;
} // namespace statemachine
} // namespace jorvel

// Result bits of the parameter calls; the animator adds its own.
enum GetSetValueResult : int32_t
{
    kParameterIsOk = 1,
    kParameterMismatchType = 2,
    kParameterDoesNotExist = 4,
    kAnimatorNotInitialized = 8,
    kParameterIsControlledByCurve = 16,
};

enum StateInfoIndex : int32_t
{
    kCurrentState = 0,
    kNextState = 1,
    kExitState = 2,
    kInterruptedState = 3,
};

class AnimatorControllerPlayable : public AnimationPlayable, public IStateMachineBehaviourSender
{
public:
    // The tag of every playable of the controller's sub-graph, and its own.
    static constexpr int32_t kInternalTag = 7;
    static constexpr int32_t kKindTag = 3;

    AnimatorControllerPlayable();
    ~AnimatorControllerPlayable() override;

    ScriptingClassPtr GetType() const override;
    bool DerivesFrom(ScriptingClassPtr klass) const override;
    bool IsMultithreadable() const override { return m_IsMultithreadable; }

    // The same controller does nothing; null leaves the playable uninitialized.
    void SetAnimatorController(RuntimeAnimatorController* controller);
    RuntimeAnimatorController* GetAnimatorController() const { return m_Controller; }

    // IStateMachineBehaviourSender
    bool IsInitialized() const override;
    bool HasStateMachineBehaviour() const override { return !m_StateMachineBehaviours.empty(); }
    const dynamic_array<PPtr<MonoBehaviour>>& GetStateMachineBehaviours() const override { return m_StateMachineBehaviours; }
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const override;

    int GetLayerCount() const;
    // Logs "Invalid Layer Index" when initialized and out of range.
    bool ValidateLayerIndex(int layer) const;
    const jorvel::statemachine::StateMachineConstant* GetStateMachineConstant(int layer) const;
    jorvel::statemachine::StateMachineMemory* GetStateMachineMemory(int layer) const;
    bool IsInTransitionInternal(int layer) const;
    bool GetAnimatorStateInfo(int layer, StateInfoIndex which, AnimatorStateInfo& info) const;

    // Keys are the CRC-32 of the parameter names.
    GetSetValueResult SetFloat(uint32_t key, float value);
    GetSetValueResult SetInteger(uint32_t key, int32_t value);
    GetSetValueResult SetBool(uint32_t key, bool value);
    GetSetValueResult GetFloat(uint32_t key, float& value) const;
    GetSetValueResult GetInteger(uint32_t key, int32_t& value) const;
    GetSetValueResult GetBool(uint32_t key, bool& value) const;
    GetSetValueResult SetTrigger(uint32_t key) { return SetBool(key, true); }
    GetSetValueResult ResetTrigger(uint32_t key) { return SetBool(key, false); }

    void PrepareFrame(const DirectorVisitorInfo& info) override;
    // Advances the state machines; a forced prepare also runs in playback.
    void PrepareFrame(const FrameData& frame, Playable* visited, bool forced);
    void UpdateGraph(float deltaTime);
    // Called by the animator after its first evaluation.
    void ClearFirstEvaluationFlag();
    // Turns the memory into one relocated block (for recording). The block
    // is the playable's own: allocator is not kept.
    void PrepareForPlayback(jorvel::memory::Allocator& allocator);
    // Plays back a recorded memory (copied; a memory of another layout is
    // refused); from then on only a forced prepare runs.
    void SetRecorderData(const jorvel::animation::ControllerMemory& memory, jorvel::memory::Allocator& allocator);
    // Re-reads the clips of the playing states from the controller.
    void OverrideClipPlayables();

    void GetAnimationClips(dynamic_array<AnimationClip*>& clips) override;
    Object* GetAsset() const override;
    void AddObjectUser(UserList& users) override;
    void CollectAnimatorControllerPlayables(dynamic_array<AnimatorControllerPlayable*>& playables) override;
    void PreProcessAnimation(const AnimationPlayableEvaluationConstant& constant, jorvel::animation::AnimationNodeState* state) override;
    void PrepareAnimationEvents(float weight, AnimationClipEventInfoArray& events) override;

    void AllocateBindings(const AnimationPlayableEvaluationConstant& constant) override;
    void DeallocateBindings() override;
    void ProcessRootMotion(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                           AnimationPlayableEvaluationOutput& output) override;
    void ProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                          AnimationPlayableEvaluationOutput& output) override;
    void DeallocateResources() override;

    // Returns whether the playable holds behaviours afterwards.
    bool SetupStateMachineBehaviours();
    void CleanupStateMachineBehaviours();

    // Null once the layer mixer is gone (also when its graph destroyed it).
    AnimationLayerMixerPlayable* GetLayerMixer() const;
    // Null for a pair the controller does not have.
    AnimationStateMachineMixerPlayable* GetStateMachineMixer(uint32_t stateMachine, uint32_t motionSet) const;
    const jorvel::animation::ControllerConstant* GetControllerConstant() const { return m_ControllerMemory.constant; }
    jorvel::animation::ControllerInput* GetControllerInput() const { return m_ControllerMemory.input; }
    jorvel::animation::ControllerMemory* GetControllerMemory() const { return m_ControllerMemory.memory; }
    jorvel::animation::ControllerWorkspace* GetControllerWorkspace() const { return m_ControllerMemory.workspace; }
    StateMachineBehaviourPlayer& GetStateMachineBehaviourPlayer() { return m_BehaviourPlayer; }
    // Per parameter the animator binding whose curve drives it (-1 none);
    // null while the bindings are not allocated.
    const int32_t* GetCurveBoundParameters() const { return m_CurveBoundParameters; }

private:
    struct ControllerMemoryRecord
    {
        const jorvel::animation::ControllerConstant* constant = nullptr;
        jorvel::animation::ControllerInput* input = nullptr;
        jorvel::animation::ControllerMemory* memory = nullptr;
        jorvel::animation::ControllerWorkspace* workspace = nullptr;
        // Non-zero: memory is one relocated block, freed as one.
        uint64_t blobSize = 0;
    };
    struct StateMachineMixers
    {
        AnimationStateMachineMixerPlayable** mixers = nullptr;
        uint32_t motionSetCount = 0;
    };

    void AllocateMemory();
    void ResetMemory();
    void GenerateGraph();
    void ClearPlayable();
    void FreeMixerTable();
    void DeallocateCurveBindings();
    // The curve-bound parameter map from the animator's bindings: a binding
    // on the animator itself drives the parameter its attribute names.
    void BindAdditionalCurves(const AnimationPlayableEvaluationConstant& constant);
    void SetLayerAutoWeight();
    void BuildStateMachineInput(uint32_t stateMachine, float deltaTime, float speed, jorvel::statemachine::StateMachineInput& input);
    void ClearReadTriggers();
    // The parameter's type and slot in the values, or the failing result.
    GetSetValueResult FindParameter(uint32_t key, bool setting, uint32_t& type, uint32_t& slot) const;
    // The parameter's slot among the values of its stored type, or the failing result.
    template<typename Stored> GetSetValueResult FindParameterSlot(uint32_t key, bool setting, Stored*& stored) const;
    template<typename Stored, typename Value> GetSetValueResult WriteParameter(uint32_t key, Value value);
    template<typename Stored, typename Value> GetSetValueResult ReadParameter(uint32_t key, Value& value) const;
    // Calls visit(parameter, animator value) for each parameter a curve drives.
    template<typename Visit>
    void VisitCurveDrivenParameters(const AnimationPlayableEvaluationConstant& constant, Visit&& visit) const;
    // The parameter defaults into the animator values fed by their curves.
    void WriteParameterDefaults(const AnimationPlayableEvaluationConstant& constant, jorvel::ValueArray& values) const;
    void ReadCurveDrivenParameters(const AnimationPlayableEvaluationConstant& constant, const jorvel::ValueArray& values);
    // Per parameter with a curve: the pass mask flag of the animator value it drives.
    void SetCurveDrivenValueMask(const AnimationPlayableEvaluationConstant& constant, jorvel::ValueArrayMask& mask, bool value) const;

    RuntimeAnimatorController* m_Controller;
    ControllerMemoryRecord m_ControllerMemory;
    dynamic_array<PPtr<MonoBehaviour>> m_StateMachineBehaviours;
    StateMachineBehaviourPlayer m_BehaviourPlayer;
    int32_t* m_CurveBoundParameters;
    jorvel::ValueArray* m_ControllerValues;
    AnimationLayerMixerPlayable* m_LayerMixer;
    // Tells whether m_LayerMixer still lives.
    HPlayable m_LayerMixerHandle;
    StateMachineMixers* m_MixerTable;
    uint32_t m_MixerTableLength;
    bool m_IsMultithreadable;
};
