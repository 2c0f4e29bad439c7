#pragma once
// An animation clip as the animation core sees it: the muscle constant its
// curves were compiled into (its runtime data), which the clip does not own.

namespace jorvel { namespace animation { struct ClipMuscleConstant; } }

class AnimationClip
{
public:
    bool IsJorvelDataValid() const { return m_MuscleClip != nullptr; }
    // Null when the clip has no runtime data.
    const jorvel::animation::ClipMuscleConstant* GetRuntimeAsset() const { return m_MuscleClip; }
    void SetRuntimeAsset(const jorvel::animation::ClipMuscleConstant* constant) { m_MuscleClip = constant; }

private:
    const jorvel::animation::ClipMuscleConstant* m_MuscleClip = nullptr;
};
