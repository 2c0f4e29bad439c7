#pragma once
// What one state machine of one animator carries from frame to frame: the
// current, next, exit and interrupted states with their times, durations and
// speeds, and the running transition. Saved and restored with the
// controller memory, in this field order.

#include "Runtime/Serialize/OffsetPtr.h"

#include <cstdint>

namespace jorvel
{
namespace statemachine
{
struct StateMachineMemory
{
    uint32_t m_MotionSetCount = 0;
    OffsetPtr<float> m_MotionSetAutoWeightArray;
    uint32_t m_CurrentStateIndex = 0;
    uint32_t m_NextStateIndex = 0;
    uint32_t m_ExitStateIndex = 0;
    uint32_t m_InterruptedStateIndex = 0;
    // -1 none; a source of -1 is an any-state transition.
    int32_t m_TransitionIndex = -1;
    int32_t m_TransitionSourceStateIndex = -1;
    // Bits: 1 state transition, 2 entry selector passed, 4 exit selector passed.
    uint32_t m_TransitionType = 1;
    // Normalized times.
    float m_CurrentStatePreviousTime = 0.0f;
    float m_NextStatePreviousTime = 0.0f;
    float m_InterruptedStatePreviousTime = 0.0f;
    float m_ExitStatePreviousTime = 0.0f;
    // Seconds; infinite at speed 0.
    float m_CurrentStateDuration = 0.0f;
    float m_NextStateDuration = 0.0f;
    float m_NextStateBaseDuration = 0.0f;
    float m_ExitStateDuration = 0.0f;
    float m_InterruptedStateDuration = 0.0f;
    float m_CurrentStateSpeedModifier = 0.0f;
    float m_NextStateSpeedModifier = 0.0f;
    float m_ExitStateSpeedModifier = 0.0f;
    float m_InterruptedStateSpeedModifier = 0.0f;
    float m_TransitionStartTime = 0.0f;
    float m_TransitionTime = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    uint8_t m_InInterruptedTransition = 0;
    uint8_t m_InTransition = 0;
    uint8_t m_InDynamicTransition = 0;
    uint8_t m_ActiveGotoState = 0;
    uint8_t m_FixedTransition = 0;
    uint8_t m_CleanAfterTransition = 0;
    uint8_t m_ResetPlayableGraph = 0;

    // For the blob writer and its size pass.
    template<class TransferFunction> void Transfer(TransferFunction& transfer);
};

} // namespace statemachine
} // namespace jorvel
