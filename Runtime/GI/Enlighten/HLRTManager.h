#pragma once
// The kit's multithreaded update manager as the engine makes it: every
// system it creates is an AtlasedSystem, so the system can mark the atlas
// textures it writes. Main thread.

#include "Platform/Enlighten/Enlighten.h"

class HLRTManager : public Enlighten::MultithreadCpuUpdateManager
{
public:
    // Takes ownership of the properties' thread group.
    static HLRTManager* Create(const Enlighten::UpdateManagerProperties& properties);

    void Release() override;
    void Update() override { CpuUpdateManager::Update(); }

protected:
    Enlighten::CpuSystem* AllocateSystemInternal(const Enlighten::InputWorkspace* workspace,
                                                 const Enlighten::PrecomputedVisibilityData* visibility) override;

private:
    explicit HLRTManager(const Enlighten::UpdateManagerProperties& properties)
        : MultithreadCpuUpdateManager(properties)
    {
    }
};
