/*
 * Keeps one slot of callbacks and a transform-change system per renderer type, and runs the type's
 * job on changed transforms. A type registers its callbacks before its renderers are added,
 * because adding subscribes the renderer's transform to the slot's system and marks it changed. In
 * a frame, OncePerFrameUpdate is followed by UpdateAll, which prepares, dispatches and finalizes
 * the jobs and then moves the previous-frame data on. UpdateSingleRenderer runs the same job at
 * once for one renderer. TransformChangeDispatch must exist before a type registers.
 */
#include "Runtime/Graphics/RendererUpdateManager.h"

#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
RendererUpdateManager* gRendererUpdateManager = nullptr;
RegisterRuntimeInitializeAndCleanup gInitRendererUpdateManager(&InitializeRendererUpdateManager,
                                                               &CleanupRendererUpdateManager, 0);
}

void InitializeRendererUpdateManager(void*)
{
    // A repeated call keeps the existing manager and the slots registered in it.
    if (gRendererUpdateManager == nullptr)
        gRendererUpdateManager = VORLA_NEW(RendererUpdateManager, kMemRenderer)();
}

void CleanupRendererUpdateManager(void*)
{
    if (gRendererUpdateManager != nullptr)
        VORLA_DELETE(gRendererUpdateManager, kMemRenderer);
}

RendererUpdateManager& GetRendererUpdateManager()
{
    // Dereferences without a check, so callers that may run before start-up or after clean-up use
    // GetRendererUpdateManagerPtr instead.
    return *gRendererUpdateManager;
}

RendererUpdateManager* GetRendererUpdateManagerPtr()
{
    return gRendererUpdateManager;
}

RendererUpdateManager::RendererUpdateManager()
{
}

RendererUpdateManager::~RendererUpdateManager()
{
    TransformChangeDispatch* dispatch = TransformChangeDispatch::gTransformChangeDispatch;
    for (Slot& slot : m_Slots)
    {
        // Types that share a system hold copies of one handle, so the owner alone unregisters it.
        // The dispatcher may already be gone, hence the null test.
        if (slot.ownsSystem && dispatch != nullptr)
            dispatch->UnregisterSystem(slot.system);
    }
}

void RendererUpdateManager::RegisterDispatchUpdate_Internal(RendererType type, JobCallback job,
                                                            PrepareDispatchCallback prepareDispatch,
                                                            PrepareSingleRendererCallback prepareSingle,
                                                            FinalizeCallback finalize)
{
    Slot& slot = m_Slots[type];
    for (const Slot& other : m_Slots)
    {
        // prepareSingle is not compared, so types may share a system and still prepare a single
        // renderer differently. Empty slots have a null job and never match.
        if (&other != &slot && other.job == job && other.prepareDispatch == prepareDispatch &&
            other.finalize == finalize && other.job != nullptr)
        {
            slot.job = job;
            slot.prepareDispatch = prepareDispatch;
            slot.prepareSingle = prepareSingle;
            slot.finalize = finalize;
            slot.system = other.system;
            // UpdateAll skips slots that do not own their system; this type's changed transforms
            // are handled by the owner's dispatch.
            slot.ownsSystem = false;
            return;
        }
    }
    slot.job = job;
    slot.prepareDispatch = prepareDispatch;
    slot.prepareSingle = prepareSingle;
    slot.finalize = finalize;
    TransformChangeDispatch& dispatch = *TransformChangeDispatch::gTransformChangeDispatch;
    slot.system = dispatch.RegisterSystem(TransformChangeDispatch::kInterestedInGlobalPosition |
                                          TransformChangeDispatch::kInterestedInGlobalRotation |
                                          TransformChangeDispatch::kInterestedInGlobalScale |
                                          TransformChangeDispatch::kInterestedInDispatchUpdate);
    slot.ownsSystem = slot.system.IsValid();
    // Covers the systems interested in dispatch updates, so it is fetched again after each new
    // system is registered.
    m_ChangeMask = dispatch.GetChangeMaskForInterest(TransformChangeDispatch::kInterestedInDispatchUpdate);
}

void RendererUpdateManager::SetOncePerFrameCallback(RendererType type, OncePerFrameCallback callback)
{
    m_Slots[type].oncePerFrame = callback;
}

const RendererUpdateManager::Slot& RendererUpdateManager::SlotOf(const Renderer& renderer) const
{
    // The modulo keeps the index inside m_Slots.
    return m_Slots[renderer.GetRendererType() % kRendererTypeCount];
}

void RendererUpdateManager::AddRenderer(Renderer& renderer)
{
    const Slot& slot = SlotOf(renderer);
    if (!slot.system.IsValid())
        return;
    TransformChangeDispatch::gTransformChangeDispatch->SetSystemInterested(
        renderer.GetTransform().GetTransformAccess(), slot.system, true);
    // Must follow the subscription, since the marking is masked by the systems interested in the
    // transform. It gets a new renderer its first update even if its transform never moves.
    DirtyDispatchUpdate(renderer);
}

void RendererUpdateManager::RemoveRenderer(Renderer& renderer)
{
    const Slot& slot = SlotOf(renderer);
    if (!slot.system.IsValid())
        return;
    TransformChangeDispatch::gTransformChangeDispatch->SetSystemInterested(
        renderer.GetTransform().GetTransformAccess(), slot.system, false);
}

void RendererUpdateManager::DirtyDispatchUpdate(Renderer& renderer)
{
    TransformAccess access = renderer.GetTransform().GetTransformAccess();
    TransformHierarchy& hierarchy = *access.hierarchy;
    // Marks just the systems subscribed to this transform: a mask of 0110 and interest of 0011
    // give 0010. The combined mask must include the bits of the single transforms, and the
    // transform is queued after both are set.
    const uint64_t bits = m_ChangeMask & hierarchy.interestedSystems[access.index];
    hierarchy.changedSystems[access.index] |= bits;
    hierarchy.combinedChangedSystems |= bits;
    TransformChangeDispatch::gTransformChangeDispatch->QueueTransformChangeIfHasChanged(access);
}

bool RendererUpdateManager::IsRendererUpToDate(const Renderer& renderer) const
{
    const Slot& slot = SlotOf(renderer);
    if (!slot.system.IsValid())
        return false;
    TransformAccess access = renderer.GetTransform().GetTransformAccess();
    const uint64_t bit = slot.system.Mask();
    // Up to date means subscribed with no change pending. An unsubscribed renderer counts as
    // stale, as its changes are not tracked.
    return (access.hierarchy->interestedSystems[access.index] & bit) != 0 &&
           (access.hierarchy->changedSystems[access.index] & bit) == 0;
}

void RendererUpdateManager::UpdateSingleRenderer(Renderer& renderer, RendererScene& scene)
{
    if (IsRendererUpToDate(renderer))
        return;
    const Slot& slot = SlotOf(renderer);
    if (slot.prepareSingle == nullptr || slot.job == nullptr)
        return;

    BoundsJobData* data = slot.prepareSingle(scene, renderer, kMemTempAlloc);
    data->frameIndex = m_FrameCounter;
    AABB scratch[1];
    // With the pointer one past the array, index -1 is scratch[0]. A single box is enough because
    // the job below gets one transform.
    if (renderer.GetSceneHandle() == -1)
        data->sceneBounds = scratch + 1; // the job's write for handle -1 lands in the scratch box
    const TransformAccessReadOnly transform = renderer.GetTransform().GetTransformAccess();
    const uint64_t mask = slot.system.Mask();
    slot.job(data, 0, &transform, &mask, 1);
    // Runs before the scratch box goes out of scope, and with the same label that prepareSingle
    // allocated with.
    slot.finalize(data, kMemTempAlloc);
}

void RendererUpdateManager::OncePerFrameUpdate(RendererScene& scene)
{
    for (const Slot& slot : m_Slots)
    {
        if (slot.oncePerFrame != nullptr)
            slot.oncePerFrame(scene, uint32_t(m_FrameCounter));
    }
}

void RendererUpdateManager::UpdateAll(RendererScene& scene)
{
    BoundsJobData* jobData[kRendererTypeCount] = {};
    for (int i = 0; i < kRendererTypeCount; ++i)
    {
        const Slot& slot = m_Slots[i];
        // One dispatch per shared system is enough, so the sharing slots leave a null entry that
        // the later loops skip.
        if (!slot.ownsSystem || slot.prepareDispatch == nullptr)
            continue;
        jobData[i] = slot.prepareDispatch(scene, kMemTempJobAlloc);
        jobData[i]->frameIndex = m_FrameCounter;
    }
    TransformChangeDispatch* dispatch = TransformChangeDispatch::gTransformChangeDispatch;
    for (int i = 0; i < kRendererTypeCount; ++i)
    {
        // Collects the transforms marked for this system, clears their marks and hands them to the
        // job in batches.
        if (jobData[i] != nullptr)
            dispatch->GetAndClearChangedAsBatchedJobs_Internal(m_Slots[i].system.Mask(), m_Slots[i].job, jobData[i],
                                                               nullptr, nullptr);
    }
    for (int i = 0; i < kRendererTypeCount; ++i)
    {
        // finalize may free the record, so no job may still be using it here.
        if (jobData[i] != nullptr)
            m_Slots[i].finalize(jobData[i], kMemTempJobAlloc);
    }
    // Rolls once per counter step. With counters 4 and 5 the scene gets (4, 5) and both become 5,
    // so another UpdateAll in the same frame leaves the previous-frame data alone.
    if (m_PreviousFrameCounter < m_FrameCounter)
    {
        scene.UpdatePreviousFrameData(m_PreviousFrameCounter, m_FrameCounter);
        m_PreviousFrameCounter = m_FrameCounter;
    }
}

BoundsJobData* RendererUpdateManager::DefaultPrepareDispatchBoundsUpdate(RendererScene& scene, MemLabelId label)
{
    BoundsJobData* data = VORLA_NEW(BoundsJobData, label)();
    data->sceneBounds = scene.GetBoundingBoxes();
    // A placeholder; UpdateAll and UpdateSingleRenderer overwrite it with the frame counter before
    // the job runs.
    data->frameIndex = -1;
    return data;
}

BoundsJobData* RendererUpdateManager::DefaultPrepareSingleRendererBoundsUpdate(RendererScene& scene, Renderer&,
                                                                               MemLabelId label)
{
    return DefaultPrepareDispatchBoundsUpdate(scene, label);
}

void RendererUpdateManager::DefaultFinalizeBoundsUpdate(BoundsJobData* data, MemLabelId label)
{
    // The label has to be the one the record was allocated with, which is why callers pass it to
    // both steps.
    VORLA_DELETE(data, label);
}
