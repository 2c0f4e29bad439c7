#include "Runtime/Animation/Director/AnimationPlayableOutput.h"

#include "Runtime/Animation/Director/AnimationOutputHooks.h"
#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"

VORLA_DEFINE_SEAM(AnimationOutputHooks)

AnimationPlayableOutput::AnimationPlayableOutput(uint32_t nameHash, PlayableGraph* graph)
    : PlayableOutput(nameHash, graph), m_TargetAnimator(nullptr)
{
}

ScriptingClassPtr AnimationPlayableOutput::GetType() const
{
    return GetAnimationManagedClass(&AnimationScriptingClasses::animationPlayableOutput);
}

bool AnimationPlayableOutput::DerivesFrom(ScriptingClassPtr klass) const
{
    return klass == GetType() || PlayableOutput::DerivesFrom(klass);
}

DirectorPlayerType AnimationPlayableOutput::GetPlayerType() const
{
    return kAnimationPlayerType;
}

void AnimationPlayableOutput::GetStages(dynamic_array<StageDescription>& stages) const
{
    const AnimationOutputHooks& hooks = GetAnimationOutputHooks();
    int32_t mode = 0;
    if (m_TargetAnimator != nullptr && hooks.getUpdateMode != nullptr)
        mode = hooks.getUpdateMode(m_TargetAnimator);
    DirectorStage fk = DirectorStage::Update;
    DirectorStage ik = DirectorStage::LateUpdate;
    // Animate-physics follows the fixed steps; any other mode is taken as
    // normal, the animator having only the three.
    if (IsWorldPlaying())
    {
        fk = mode == 1 ? DirectorStage::FixedUpdate : DirectorStage::AnimationBegin;
        ik = mode == 1 ? DirectorStage::FixedUpdatePostPhysics : DirectorStage::AnimationEnd;
    }
    stages.push_back(StageDescription{hooks.fkPass, fk});
    stages.push_back(StageDescription{hooks.ikPass, ik});
}

bool AnimationPlayableOutput::SetSourcePlayable(Playable* playable)
{
    Unbind();
    const bool result = PlayableOutput::SetSourcePlayable(playable);
    Bind();
    return result;
}

void AnimationPlayableOutput::SetSourceInputPort(int port)
{
    Unbind();
    PlayableOutput::SetSourceInputPort(port);
    Bind();
}

void AnimationPlayableOutput::OnPlayerDestroyed(Object* object)
{
    // The animator's object base is its first base, so the addresses agree.
    if (object == nullptr || static_cast<const void*>(object) != static_cast<const void*>(m_TargetAnimator))
        return;
    Unbind();
    m_TargetAnimator = nullptr;
    Bind();
}

void AnimationPlayableOutput::OnConnectionHashChange()
{
    const AnimationOutputHooks& hooks = GetAnimationOutputHooks();
    if (m_TargetAnimator != nullptr && hooks.topologyChanged != nullptr)
        hooks.topologyChanged(m_TargetAnimator, GetSourcePlayable(), GetSourceInputPort());
}

void AnimationPlayableOutput::Destroy()
{
    Unbind();
    PlayableOutput::Destroy();
}

void AnimationPlayableOutput::SetTargetAnimator(Animator* animator)
{
    Unbind();
    m_TargetAnimator = animator;
    Bind();
}

void AnimationPlayableOutput::Bind()
{
    const AnimationOutputHooks& hooks = GetAnimationOutputHooks();
    if (GetSourcePlayable() != nullptr && m_TargetAnimator != nullptr && hooks.bind != nullptr)
        hooks.bind(m_TargetAnimator, this);
}

void AnimationPlayableOutput::Unbind()
{
    // Unchecked: a source scheduled for destruction is still bound, and the
    // graph clears it from the output before freeing it.
    const AnimationOutputHooks& hooks = GetAnimationOutputHooks();
    if (GetSourcePlayableUnsafe() != nullptr && m_TargetAnimator != nullptr && hooks.unbind != nullptr)
        hooks.unbind(m_TargetAnimator, this);
}
