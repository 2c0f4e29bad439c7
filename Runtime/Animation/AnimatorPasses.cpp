// The update passes' real body follows with the passes; until then they
// evaluate and write nothing.
#include "Runtime/Animation/Animator.h"

Animator::AnimatorJob::AnimatorJob()
    : m_TransformAccess{nullptr, 0}, m_Playables(kMemTempJobAlloc), m_AnimationEvents(kMemTempJobAlloc)
{
}

void Animator::AnimatorJob::AddPlayable(AnimationPlayable* playable, float weight)
{
    WeightedPlayable entry;
    entry.weight = weight;
    entry.playable = playable != nullptr ? playable->Handle() : HPlayable::Null();
    if (m_Animator != nullptr && static_cast<Playable*>(playable) == reinterpret_cast<Playable*>(m_Animator->GetInternalControllerPlayable()))
        m_Playables.insert(m_Playables.begin(), entry);
    else
        m_Playables.push_back(entry);
}

void Animator::BatchedFKPass(const dynamic_array<PlayableOutput*>& outputs)
{
    UpdateAvatars(outputs, true, false, false);
}

void Animator::BatchedIKPass(const dynamic_array<PlayableOutput*>& outputs)
{
    UpdateAvatars(outputs, false, true, false);
}

void Animator::UpdateAvatars(const dynamic_array<PlayableOutput*>&, bool, bool, bool) {}
void Animator::BuildJobs(const dynamic_array<PlayableOutput*>&, AnimatorJobs&, AnimatorJobs*, bool, bool) {}
void Animator::SortJobsBasedOnHierarchy(AnimatorJobs&, AnimatorJobGroups&) {}
bool Animator::JobSort(const AnimatorJob& a, const AnimatorJob& b)
{
    return a.m_Animator < b.m_Animator;
}
void Animator::ProcessRootMotionJob(AnimatorJob*, unsigned) {}
void Animator::ProcessAnimationsJob(AnimatorJob*, unsigned) {}
void Animator::RetargeterJob(AnimatorJob*, unsigned) {}
void Animator::IKJob(AnimatorJob*, unsigned) {}
void Animator::WriteJobs(dynamic_array<AnimatorJob*>*, unsigned) {}
void Animator::WriteJob(AnimatorJob*, unsigned) {}

void Animator::InitStep(float) {}
void Animator::EvaluateController(float) {}
void Animator::ProcessAnimationsStep(AnimatorJob&) {}
void Animator::RetargetStep(AnimatorJob&) {}
void Animator::IKStep(AnimatorJob&) {}
void Animator::WriteStep(AnimatorJob&, uint64_t) {}
void Animator::FireAnimationEvents(AnimatorJob&) {}
bool Animator::FireBehaviours(uint32_t)
{
    return false;
}
void Animator::ApplyOnAnimatorIK(int) {}
void Animator::WriteProperties(float, float) {}
void Animator::PrepareAnimationEvents(AnimatorJob&) {}
void Animator::ClearFirstEvaluationFlag() {}
bool Animator::HasOnlySingleLayeredController() const
{
    return false;
}
