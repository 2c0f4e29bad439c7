#pragma once
// A pair of barriers for handshakes where one side runs often and the other
// rarely: the frequent side orders its store before its later load with the
// light barrier (no fence instruction), the rare side with the heavy one,
// which makes every running thread of the process pass a full barrier.
// Together they order as two full fences would (store X; barrier; load Y on
// one side against store Y; barrier; load X on the other: at least one side
// sees the other's store). Where the system cannot run the heavy form, both
// are full fences. Any thread.

#include <atomic>

namespace asymmetric_barrier_detail
{
// Set once, before the first barrier of the process returns.
extern std::atomic<bool> g_HeavyBarrierAvailable;
bool InitializeHeavyBarrier();
} // namespace asymmetric_barrier_detail

inline void AsymmetricLightBarrier()
{
    if (asymmetric_barrier_detail::g_HeavyBarrierAvailable.load(std::memory_order_relaxed))
        std::atomic_signal_fence(std::memory_order_seq_cst);
    else
        std::atomic_thread_fence(std::memory_order_seq_cst);
}

void AsymmetricHeavyBarrier();
