/*
 * Hands a graph branch to its target animator by telling the animator to bind or unbind this
 * output when the source playable, the source port or the target changes. The binding exists while
 * both a source and a target are set, so either may arrive first and the second one brings it
 * about. The edits keep one order, because Unbind still needs the old pair and Bind needs the new
 * one.
 */
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"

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
    // A missing target counts as mode 0. In a playing world mode 1 gives FixedUpdate and
    // FixedUpdatePostPhysics and other modes give AnimationBegin and AnimationEnd; outside play
    // the mode is ignored and Update and LateUpdate stay.
    const int32_t mode = m_TargetAnimator != nullptr ? m_TargetAnimator->GetUpdateMode() : 0;
    DirectorStage fk = DirectorStage::Update;
    DirectorStage ik = DirectorStage::LateUpdate;
    // Animate-physics follows the fixed steps; any other mode is taken as
    // normal, the animator having only the three.
    if (IsWorldPlaying())
    {
        fk = mode == 1 ? DirectorStage::FixedUpdate : DirectorStage::AnimationBegin;
        ik = mode == 1 ? DirectorStage::FixedUpdatePostPhysics : DirectorStage::AnimationEnd;
    }
    stages.push_back(StageDescription{&Animator::BatchedFKPass, fk});
    stages.push_back(StageDescription{&Animator::BatchedIKPass, ik});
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
    if (object == nullptr || object != static_cast<Object*>(m_TargetAnimator))
        return;
    // The animator is told while the pointer is still set; the closing Bind then finds no target
    // and does nothing.
    Unbind();
    m_TargetAnimator = nullptr;
    Bind();
}

void AnimationPlayableOutput::OnConnectionHashChange()
{
    if (m_TargetAnimator != nullptr)
        m_TargetAnimator->OnGraphTopologyChanged(GetSourcePlayable(), GetSourceInputPort());
}

void AnimationPlayableOutput::Destroy()
{
    // Runs before the base tears the output down, since Unbind reads both the source and the
    // target.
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
    if (GetSourcePlayable() != nullptr && m_TargetAnimator != nullptr)
        m_TargetAnimator->OnPlayableBind(this);
}

void AnimationPlayableOutput::Unbind()
{
    // Unchecked: a source scheduled for destruction is still bound, and the
    // graph clears it from the output before freeing it.
    if (GetSourcePlayableUnsafe() != nullptr && m_TargetAnimator != nullptr)
        m_TargetAnimator->OnPlayableUnbind(this);
}
