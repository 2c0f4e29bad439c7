#include "Runtime/Animation/AnimatorController.h"

#include "Runtime/jorvel/AnimationSet.h"

AnimatorController::AnimatorController(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Clips(label)
    , m_Behaviours(label)
    , m_Allocator(kMemAnimation)
{
}

AnimatorController::~AnimatorController()
{
    ReleaseAnimationSet();
}

void AnimatorController::SetAnimationClips(const dynamic_array<AnimationClip*>& clips)
{
    m_Clips = clips;
    ReleaseAnimationSet();
}

void AnimatorController::SetBehaviours(const dynamic_array<PPtr<MonoBehaviour>>& behaviours,
                                       const StateMachineBehaviourVectorDescription& description)
{
    m_Behaviours = behaviours;
    m_Description = description;
}

const jorvel::animation::AnimationSet* AnimatorController::GetAnimationSet()
{
    if (m_AnimationSet == nullptr)
    {
        m_AnimationSet = jorvel::animation::CreateAnimationSet(static_cast<uint32_t>(m_Clips.size()), m_Allocator);
        for (size_t i = 0; m_AnimationSet != nullptr && i < m_Clips.size(); ++i)
            m_AnimationSet->m_ClipConstant[i].m_Clip = m_Clips[i];
    }
    return m_AnimationSet;
}

void AnimatorController::ReleaseAnimationSet()
{
    jorvel::animation::DestroyAnimationSet(m_AnimationSet, m_Allocator);
    m_AnimationSet = nullptr;
}

VORLA_IMPLEMENT_REGISTER_CLASS(AnimatorController, 91, "", kNoClassCallbacks)
