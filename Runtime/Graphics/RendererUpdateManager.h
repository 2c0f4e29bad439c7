#pragma once
// Keeps renderers' world matrices and bounds current without visiting every
// renderer every frame: each renderer type registers a bounds job, one
// transform-change system serves every type with the same job, and only the
// transforms changed for that system are handed to the job. Main thread,
// except the jobs, which run on workers during UpdateAll.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

class Renderer;
class RendererScene;

// What the default callbacks allocate; a type's own callbacks may put this
// first in a larger record.
struct BoundsJobData
{
    AABB* sceneBounds; // indexed by scene handle
    int32_t frameIndex;
};

class RendererUpdateManager
{
public:
    typedef void (*OncePerFrameCallback)(RendererScene& scene, uint32_t frame);
    typedef BoundsJobData* (*PrepareDispatchCallback)(RendererScene& scene, MemLabelId label);
    typedef BoundsJobData* (*PrepareSingleRendererCallback)(RendererScene& scene, Renderer& renderer, MemLabelId label);
    typedef void (*FinalizeCallback)(BoundsJobData* data, MemLabelId label);
    typedef TransformChangeDispatch::BatchCallback* JobCallback;

    RendererUpdateManager();
    ~RendererUpdateManager();

    void RegisterDispatchUpdate_Internal(RendererType type, JobCallback job, PrepareDispatchCallback prepareDispatch,
                                         PrepareSingleRendererCallback prepareSingle, FinalizeCallback finalize);
    void SetOncePerFrameCallback(RendererType type, OncePerFrameCallback callback);

    void AddRenderer(Renderer& renderer);
    void RemoveRenderer(Renderer& renderer);
    void DirtyDispatchUpdate(Renderer& renderer);
    bool IsRendererUpToDate(const Renderer& renderer) const;
    void UpdateSingleRenderer(Renderer& renderer, RendererScene& scene);
    void OncePerFrameUpdate(RendererScene& scene);
    void UpdateAll(RendererScene& scene);

    int32_t GetFrameCounter() const { return m_FrameCounter; }
    void IncrementFrameCounter() { ++m_FrameCounter; }
    int32_t GetPreviousFrameCounter() const { return m_PreviousFrameCounter; }
    TransformChangeSystemHandle GetSystemHandle(RendererType type) const { return m_Slots[type].system; }

    static BoundsJobData* DefaultPrepareDispatchBoundsUpdate(RendererScene& scene, MemLabelId label);
    static BoundsJobData* DefaultPrepareSingleRendererBoundsUpdate(RendererScene& scene, Renderer& renderer,
                                                                   MemLabelId label);
    static void DefaultFinalizeBoundsUpdate(BoundsJobData* data, MemLabelId label);

private:
    struct Slot
    {
        OncePerFrameCallback oncePerFrame = nullptr;
        TransformChangeSystemHandle system;
        PrepareDispatchCallback prepareDispatch = nullptr;
        PrepareSingleRendererCallback prepareSingle = nullptr;
        FinalizeCallback finalize = nullptr;
        JobCallback job = nullptr;
        bool ownsSystem = false;
    };
    const Slot& SlotOf(const Renderer& renderer) const;

    Slot m_Slots[kRendererTypeCount];
    uint64_t m_ChangeMask = 0;
    int32_t m_PreviousFrameCounter = 0;
    int32_t m_FrameCounter = 0;
};

// Null outside the ordered start-up and clean-up.
RendererUpdateManager& GetRendererUpdateManager();
RendererUpdateManager* GetRendererUpdateManagerPtr();
void InitializeRendererUpdateManager(void*);
void CleanupRendererUpdateManager(void*);
