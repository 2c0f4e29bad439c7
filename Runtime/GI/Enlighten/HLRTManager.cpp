/*
 * Places the update manager in memory from the kit's allocator and makes each system it allocates
 * an AtlasedSystem.
 */
#include "Runtime/GI/Enlighten/HLRTManager.h"

#include "Runtime/GI/Enlighten/DynamicOutputTextures.h"

#include <new>

HLRTManager* HLRTManager::Create(const Enlighten::UpdateManagerProperties& properties)
{
    void* memory = Geo::AlignedMalloc(sizeof(HLRTManager), 8, "HLRTManager");
    return memory != nullptr ? new (memory) HLRTManager(properties) : nullptr;
}

void HLRTManager::Release()
{
    // Create used placement new, so the destructor is called by hand before the memory goes back.
    this->~HLRTManager();
    Geo::AlignedFree(this);
}

Enlighten::CpuSystem* HLRTManager::AllocateSystemInternal(const Enlighten::InputWorkspace* workspace,
                                                          const Enlighten::PrecomputedVisibilityData* visibility)
{
    return AtlasedSystem::Create(workspace, visibility);
}
