#include "Runtime/Threads/AsymmetricBarrier.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace asymmetric_barrier_detail
{
std::atomic<bool> g_HeavyBarrierAvailable{InitializeHeavyBarrier()};

// Registration must come before any light barrier relies on the heavy form,
// so it runs while the process's static objects are built, on one thread.
bool InitializeHeavyBarrier()
{
    const long commands = syscall(SYS_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
    if (commands < 0 || (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0)
        return false;
    return syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
}
} // namespace asymmetric_barrier_detail

void AsymmetricHeavyBarrier()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (asymmetric_barrier_detail::g_HeavyBarrierAvailable.load(std::memory_order_relaxed))
    {
        // The expedited command cannot fail once registered.
        syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
    }
    std::atomic_thread_fence(std::memory_order_seq_cst);
}
