/*
 * Creates the one global manager on the first call, leaves an existing one alone on later calls,
 * and deletes it on release.
 */
#include "Runtime/GfxDevice/FrameTimingManager.h"

#include "Runtime/Allocator/MemoryMacros.h"

FrameTimingManager* gFrameTimingManager = nullptr;

void InitFrameTimingManager()
{
    if (gFrameTimingManager == nullptr)
        gFrameTimingManager = VORLA_NEW(FrameTimingManager, kMemGfxDevice)();
}

void ReleaseFrameTimingManager()
{
    if (gFrameTimingManager != nullptr)
        VORLA_DELETE(gFrameTimingManager, kMemGfxDevice);
}
