#include "Runtime/Animation/AnimationClip.h"

#include "Runtime/jorvel/AnimationSet.h"

const jorvel::animation::ClipMuscleConstant* jorvel::animation::GetClipMuscleConstant(const AnimationClip* clip)
{
    return clip != nullptr ? clip->GetRuntimeAsset() : nullptr;
}
