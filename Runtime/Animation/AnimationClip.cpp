#include "Runtime/Animation/AnimationClip.h"

#include "Runtime/jorvel/AnimationSet.h"
#include "Runtime/jorvel/animation/ClipMuscleConstant.h"

float AnimationClip::GetLength() const
{
    return m_MuscleClip != nullptr ? m_MuscleClip->m_StopTime - m_MuscleClip->m_StartTime : 0.0f;
}

const jorvel::animation::ClipMuscleConstant* jorvel::animation::GetClipMuscleConstant(const AnimationClip* clip)
{
    return clip != nullptr ? clip->GetRuntimeAsset() : nullptr;
}
