#pragma once
// Scope guards the animator passes hold while they call out to events,
// behaviour messages and property writes.

#include "Runtime/BaseClasses/BaseObject.h"

#include <cstdint>

// Adds bit 1 (no immediate destruction) for the scope: what the passes call
// may not destroy objects under them.
class AnimatorScopedExecutionRestriction
{
public:
    AnimatorScopedExecutionRestriction()
        : m_Previous(SetExecutionRestrictions(static_cast<ExecutionRestrictions>(GetExecutionRestrictions() | kDisableImmediateDestruction)))
    {
    }
    ~AnimatorScopedExecutionRestriction() { SetExecutionRestrictions(m_Previous); }
    AnimatorScopedExecutionRestriction(const AnimatorScopedExecutionRestriction&) = delete;
    AnimatorScopedExecutionRestriction& operator=(const AnimatorScopedExecutionRestriction&) = delete;

private:
    ExecutionRestrictions m_Previous;
};

// Sets a busy bit for the scope and restores the word as it was.
class AnimatorScopedBusyBit
{
public:
    AnimatorScopedBusyBit(uint32_t& bits, uint32_t bit) : m_Bits(bits), m_Previous(bits) { m_Bits |= bit; }
    ~AnimatorScopedBusyBit() { m_Bits = m_Previous; }
    AnimatorScopedBusyBit(const AnimatorScopedBusyBit&) = delete;
    AnimatorScopedBusyBit& operator=(const AnimatorScopedBusyBit&) = delete;

private:
    uint32_t& m_Bits;
    uint32_t m_Previous;
};
