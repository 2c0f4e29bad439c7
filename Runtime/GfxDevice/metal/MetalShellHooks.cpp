/*
 * Publishes the command buffer being recorded through one atomic pointer; release and acquire
 * ordering let another thread see what was written before it.
 */
#include "Runtime/GfxDevice/metal/MetalShellHooks.h"

#include <atomic>

VORLA_DEFINE_SEAM(MetalShellHooks)

namespace
{
std::atomic<mtl::MTLCommandBuffer*> s_CurrentCommandBuffer{nullptr};
}

void SetCurrentMTLCommandBuffer(mtl::MTLCommandBuffer* commandBuffer)
{
    s_CurrentCommandBuffer.store(commandBuffer, std::memory_order_release);
}

extern "C" mtl::MTLCommandBuffer* VorlaCurrentMTLCommandBuffer()
{
    return s_CurrentCommandBuffer.load(std::memory_order_acquire);
}
