#pragma once
// The state info value that a controller playable fills for one layer; nine
// 32-bit fields, passed by value to script code.

#include <cstdint>

struct AnimatorStateInfo
{
    uint32_t m_Name = 0;
    uint32_t m_Path = 0;
    // Identifies the state: the key of its state-machine behaviours.
    uint32_t m_FullPath = 0;
    float m_NormalizedTime = 0.0f;
    float m_Length = 0.0f;
    float m_Speed = 0.0f;
    float m_SpeedMultiplier = 0.0f;
    uint32_t m_Tag = 0;
    int32_t m_Loop = 0;
};
static_assert(sizeof(AnimatorStateInfo) == 36);
