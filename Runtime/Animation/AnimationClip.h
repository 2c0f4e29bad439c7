#pragma once
// An animation clip as the animation core sees it: the muscle constant its
// curves were compiled into (its runtime data), which the clip does not own,
// its length, whether it carries events, and the instance ID events report.

#include <cstdint>

namespace jorvel { namespace animation { struct ClipMuscleConstant; } }

class AnimationClip
{
public:
    virtual ~AnimationClip() = default;

    bool IsJorvelDataValid() const { return m_MuscleClip != nullptr; }
    // Null when the clip has no runtime data.
    const jorvel::animation::ClipMuscleConstant* GetRuntimeAsset() const { return m_MuscleClip; }
    void SetRuntimeAsset(const jorvel::animation::ClipMuscleConstant* constant) { m_MuscleClip = constant; }

    // Seconds from the runtime data's start to its stop time; 0 without runtime data.
    virtual float GetLength() const;
    bool HasEvents() const { return m_EventCount != 0; }
    void SetEventCount(uint32_t count) { m_EventCount = count; }
    int32_t GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int32_t id) { m_InstanceID = id; }

private:
    const jorvel::animation::ClipMuscleConstant* m_MuscleClip = nullptr;
    uint32_t m_EventCount = 0;
    int32_t m_InstanceID = 0;
};
