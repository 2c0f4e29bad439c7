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

const AnimationSetBindings* AnimatorController::GetAnimationSetBindings()
{
    if (m_AnimationSet == nullptr)
    {
        m_AnimationSet = jorvel::animation::CreateAnimationSet(static_cast<uint32_t>(m_Clips.size()), m_Allocator);
        if (m_AnimationSet == nullptr)
            return nullptr;
        for (size_t i = 0; i < m_Clips.size(); ++i)
            m_AnimationSet->m_ClipConstant[i].m_Clip = m_Clips[i];
        m_SetBindings.animationSet = m_AnimationSet;
        m_SetBindings.clips = m_Clips;
    }
    return &m_SetBindings;
}

void AnimatorController::ReleaseAnimationSet()
{
    jorvel::animation::DestroyAnimationSet(m_AnimationSet, m_Allocator);
    m_AnimationSet = nullptr;
    m_SetBindings.animationSet = nullptr;
    m_SetBindings.clips.clear();
}

VORLA_IMPLEMENT_REGISTER_CLASS(AnimatorController, 91, "", kNoClassCallbacks)
