#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"

#include "Runtime/Animation/RuntimeAnimatorController.h"

AnimatorControllerPlayable::AnimatorControllerPlayable()
    : m_Controller(nullptr)
    , m_StateMachineBehaviours(kMemAnimation)
    , m_BehaviourPlayer(this)
    , m_CurveBoundParameters(nullptr)
    , m_ControllerValues(nullptr)
    , m_LayerMixer(nullptr)
    , m_MixerTable(nullptr)
    , m_MixerTableLength(0)
    , m_IsMultithreadable(true)
{
}

AnimatorControllerPlayable::~AnimatorControllerPlayable() = default;

ScriptingClassPtr AnimatorControllerPlayable::GetType() const { return AnimationPlayable::GetType(); }
bool AnimatorControllerPlayable::DerivesFrom(ScriptingClassPtr klass) const { return AnimationPlayable::DerivesFrom(klass); }
bool AnimatorControllerPlayable::IsInitialized() const { return m_ControllerMemory.memory != nullptr; }
const StateMachineBehaviourVectorDescription& AnimatorControllerPlayable::GetStateMachineBehaviourVectorDescription() const
{
    return m_Controller->GetStateMachineBehaviourVectorDescription();
}
void AnimatorControllerPlayable::PrepareFrame(const DirectorVisitorInfo&) {}
void AnimatorControllerPlayable::GetAnimationClips(dynamic_array<AnimationClip*>&) {}
Object* AnimatorControllerPlayable::GetAsset() const { return nullptr; }
void AnimatorControllerPlayable::AddObjectUser(UserList&) {}
void AnimatorControllerPlayable::CollectAnimatorControllerPlayables(dynamic_array<AnimatorControllerPlayable*>&) {}
void AnimatorControllerPlayable::PreProcessAnimation(const AnimationPlayableEvaluationConstant&, jorvel::animation::AnimationNodeState*) {}
void AnimatorControllerPlayable::PrepareAnimationEvents(float, AnimationClipEventInfoArray&) {}
void AnimatorControllerPlayable::AllocateBindings(const AnimationPlayableEvaluationConstant&) {}
void AnimatorControllerPlayable::DeallocateBindings() {}
void AnimatorControllerPlayable::ProcessRootMotion(const AnimationPlayableEvaluationConstant&, const AnimationPlayableEvaluationInput&,
                                                   AnimationPlayableEvaluationOutput&) {}
void AnimatorControllerPlayable::ProcessAnimation(const AnimationPlayableEvaluationConstant&, const AnimationPlayableEvaluationInput&,
                                                  AnimationPlayableEvaluationOutput&) {}
void AnimatorControllerPlayable::DeallocateResources() { AnimationPlayable::DeallocateResources(); }
