/*
 * Gives each client system one bit and hands it the transforms that changed for it, in batches.
 * Code that changes a transform sets bits on its node and in the block's combinedChangedSystems,
 * then QueueTransformChangeIfHasChanged puts the block on a single queue. A collection splits that
 * queue into ranges, walks each range in a job, clears the collected bits and closes up the queue;
 * blocks with bits left for other queuing systems stay on it. A block's dispatchIndex is its queue
 * slot, -1 when it is not queued and -2 while a collection is moving it.
 */
#include "Runtime/Transform/TransformChangeDispatch.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobBatchDispatcher.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <atomic>
#include <cstdio>

TransformChangeDispatch* TransformChangeDispatch::gTransformChangeDispatch = nullptr;

namespace
{
RegisterRuntimeInitializeAndCleanup sRegisterTransformChangeDispatch(&TransformChangeDispatch::InitializeClass,
                                                                     &TransformChangeDispatch::CleanupClass, -2);

// Counts the shifts until nothing is left, which gives the bit's index in m_InterestSystems: 4
// goes to 2, 1, 0 and returns 2. It expects one set bit; with several the highest decides.
int InterestKindIndex(uint32_t interestBit)
{
    int k = 0;
    while ((interestBit >>= 1) != 0)
        ++k;
    return k;
}

// One job's share of the queue. The job writes kept, and the collecting thread reads it once that
// job is done.
struct CollectionRange
{
    uint32_t start;
    uint32_t size;
    uint32_t kept;
};

// Shared by all jobs of one collection; one temporary allocation.
struct CollectionJobData
{
    uint64_t mask;
    uint64_t nonQueuingSystems;
    // Points straight into m_ChangedHierarchies, so that array must not grow or shrink while jobs
    // run.
    TransformHierarchy** queue;
    TransformChangeDispatch::BatchCallback* batch;
    void* userData;
    const profiling::Marker* marker;
    int rangeCount;
    CollectionRange ranges[TransformChangeDispatch::kMaxJobs];
};

struct CollectionJob
{
    CollectionJobData* shared;
    unsigned jobIndex;
};

// Walks the blocks of one range and passes on their changed nodes. It writes only to its own range
// of the queue and to the blocks in it; since a block is queued at most once, no two jobs touch
// the same block.
void CollectRangeJob(void* userData)
{
    const CollectionJob& job = *static_cast<CollectionJob*>(userData);
    CollectionJobData& data = *job.shared;
    CollectionRange& range = data.ranges[job.jobIndex];

    // The buffers are kept across blocks, so one batch can hold nodes of several hierarchies.
    TransformAccessReadOnly accesses[TransformChangeDispatch::kBatchSize];
    uint64_t masks[TransformChangeDispatch::kBatchSize];
    unsigned batchCount = 0;
    uint32_t kept = 0;
    for (uint32_t q = range.start; q < range.start + range.size; ++q)
    {
        TransformHierarchy& h = *data.queue[q];
        // Bits of non-queuing systems neither cause a walk nor keep a block in the queue.
        uint64_t pending = h.combinedChangedSystems & ~data.nonQueuingSystems;
        if ((pending & data.mask) != 0)
        {
            // Follows the linked node order from the root at 0 until -1, because the nodes of a
            // tree need not lie in index order.
            for (int32_t node = 0; node != -1; node = h.nextIndices[node])
            {
                const uint64_t changed = h.changedSystems[node] & data.mask;
                if (changed == 0)
                    continue;
                // Clears just the bits being reported. With changed bits 0110 and a collection
                // mask of 0011, the callback gets 0010 and 0100 stays for a later collection.
                h.changedSystems[node] &= ~changed;
                accesses[batchCount] = TransformAccessReadOnly(&h, static_cast<uint32_t>(node));
                masks[batchCount] = changed;
                if (++batchCount == TransformChangeDispatch::kBatchSize)
                {
                    data.batch(data.userData, job.jobIndex, accesses, masks, batchCount);
                    batchCount = 0;
                }
            }
            pending &= ~data.mask;
            h.combinedChangedSystems = pending;
        }
        if (pending != 0)
        {
            // Kept blocks move to the front of the range. kept can't pass the read position q, so
            // no unread entry is overwritten. The final slot depends on how many blocks earlier
            // ranges keep, hence the -2 until the collecting thread assigns it.
            data.queue[range.start + kept++] = &h;
            h.dispatchIndex = -2;
        }
        else
            h.dispatchIndex = -1;
    }
    // Hands over the last, partly filled batch. The callback is never called with a count of zero,
    // which CheckAndClearChangedForMultipleSystems relies on.
    if (batchCount != 0)
        data.batch(data.userData, job.jobIndex, accesses, masks, batchCount);
    range.kept = kept;
}

// Nearly equal ranges of at least one hierarchy, as many as the workers can take.
int ConfigureRanges(CollectionJobData& data, uint32_t hierarchyCount)
{
    // The count is capped at kMaxJobs because the range, fence and job arrays have that fixed
    // size.
    const int wanted = CalculateJobCountWithMinIndicesPerJob(static_cast<int>(hierarchyCount), 1);
    const int jobs = wanted < TransformChangeDispatch::kMaxJobs ? wanted : TransformChangeDispatch::kMaxJobs;
    BlockRange ranges[TransformChangeDispatch::kMaxJobs];
    data.rangeCount = ConfigureBlockRanges(ranges, static_cast<int>(hierarchyCount), jobs);
    for (int j = 0; j < data.rangeCount; ++j)
        data.ranges[j] = CollectionRange{static_cast<uint32_t>(ranges[j].startIndex),
                                         static_cast<uint32_t>(ranges[j].rangeSize), 0};
    return data.rangeCount;
}

// Target of GatherBatch. The arrays must already have room for every node that may be reported, as
// the writes aren't bounds checked; masks is null when the caller wants no masks.
struct GatherOutput
{
    TransformAccessReadOnly* transforms;
    uint64_t* masks;
    std::atomic<size_t> count;
};

void GatherBatch(void* userData, unsigned, const TransformAccessReadOnly* transforms, const uint64_t* changedMasks,
                 unsigned count)
{
    GatherOutput& out = *static_cast<GatherOutput*>(userData);
    // Reserves a stretch of the output for this batch: at a count of 10, a batch of 4 takes slots
    // 10 to 13 and the next one starts at 14. Relaxed order is enough because the stretches don't
    // overlap and the results are read after the jobs have completed. The order of batches in the
    // output can differ from run to run.
    const size_t at = out.count.fetch_add(count, std::memory_order_relaxed);
    for (unsigned i = 0; i < count; ++i)
    {
        out.transforms[at + i] = transforms[i];
        if (out.masks != nullptr)
            out.masks[at + i] = changedMasks[i];
    }
}

// Counts batches, not transforms; enough to tell whether anything was collected.
void CountBatch(void* userData, unsigned, const TransformAccessReadOnly*, const uint64_t*, unsigned)
{
    static_cast<std::atomic<size_t>*>(userData)->fetch_add(1, std::memory_order_relaxed);
}
} // namespace

void TransformChangeDispatch::InitializeClass(void*)
{
    if (gTransformChangeDispatch == nullptr)
        gTransformChangeDispatch = VORLA_NEW(TransformChangeDispatch, kMemTransform)();
    TransformHierarchyChangeDispatch::InitializeClass();
}

// Takes things down in the reverse order of InitializeClass.
void TransformChangeDispatch::CleanupClass(void*)
{
    TransformHierarchyChangeDispatch::CleanupClass();
    VORLA_DELETE(gTransformChangeDispatch, kMemTransform);
}

TransformChangeDispatch::TransformChangeDispatch()
    : m_CombinedChangedSystems(0), m_ChangedHierarchies(kMemTransform), m_InterestSystems{}, m_RegisteredSystems(0),
      m_PermanentInterestSystems(0), m_PermanentInterests(kMemTransform), m_NonQueuingSystems(0),
      m_CollectOnCallingThread(false)
{
}

// Takes the lowest free bit, so the bit of an unregistered system is given out again. When all are
// taken it logs an error and returns an invalid handle, which callers must check.
TransformChangeSystemHandle TransformChangeDispatch::RegisterSystem(uint32_t interests)
{
    TransformChangeSystemHandle handle;
    for (int bit = 0; bit < kMaxSystems; ++bit)
    {
        if ((m_RegisteredSystems & (uint64_t(1) << bit)) == 0)
        {
            handle.index = bit;
            break;
        }
    }
    if (!handle.IsValid())
    {
        char text[128];
        std::snprintf(text, sizeof(text), "Only up to %d systems are supported in TransformChangeDispatch", kMaxSystems);
        ErrorString(text);
        return handle;
    }
    const uint64_t bit = handle.Mask();
    m_RegisteredSystems |= bit;
    for (int k = 0; k < kInterestKindCount; ++k)
    {
        if ((interests & (1u << k)) != 0)
            m_InterestSystems[k] |= bit;
    }
    return handle;
}

// Registers a system whose interest follows from the component types on a game object rather than
// from calls per transform. Lookups use the exact type index, so the bit is entered for each
// non-abstract derived type as well.
TransformChangeSystemHandle TransformChangeDispatch::RegisterPermanentInterestSystem(const Vorla::Type* type,
                                                                                      uint32_t interests)
{
    TransformChangeSystemHandle handle = RegisterSystem(interests);
    if (!handle.IsValid())
        return handle;
    const uint64_t bit = handle.Mask();
    m_PermanentInterestSystems |= bit;
    dynamic_array<const Vorla::Type*> types(kMemTempAlloc);
    type->FindAllDerivedClasses(types, Vorla::Type::kOnlyNonAbstract);
    // The type itself counts even when abstract.
    m_PermanentInterests[type->GetRuntimeTypeIndex()] |= bit;
    for (const Vorla::Type* t : types)
        m_PermanentInterests[t->GetRuntimeTypeIndex()] |= bit;
    return handle;
}

void TransformChangeDispatch::UnregisterSystem(TransformChangeSystemHandle& handle)
{
    if (!handle.IsValid())
        return;
    // The mask must be taken before the index is reset. The caller's handle becomes invalid, so
    // unregistering it again does nothing.
    const uint64_t bit = handle.Mask();
    m_RegisteredSystems &= ~bit;
    handle.index = -1;
    if ((m_PermanentInterestSystems & bit) != 0)
    {
        for (auto& entry : m_PermanentInterests)
            entry.second &= ~bit;
        m_PermanentInterestSystems &= ~bit;
    }
    for (uint64_t& systems : m_InterestSystems)
        systems &= ~bit;
}

// Returns the systems registered for at least one of the given kinds, not just those registered
// for all of them.
uint64_t TransformChangeDispatch::GetChangeMaskForInterest(uint32_t interests) const
{
    uint64_t mask = 0;
    for (int k = 0; k < kInterestKindCount; ++k)
    {
        if ((interests & (1u << k)) != 0)
            mask |= m_InterestSystems[k];
    }
    return mask;
}

// The block holds copies of these masks, so systems registered or removed later don't show up in
// it until this runs again.
void TransformChangeDispatch::RefreshGlobalSystems(TransformHierarchy& h) const
{
    h.globalPositionSystems = m_InterestSystems[InterestKindIndex(kInterestedInGlobalPosition)];
    h.globalRotationSystems = m_InterestSystems[InterestKindIndex(kInterestedInGlobalRotation)];
    h.globalScaleSystems = m_InterestSystems[InterestKindIndex(kInterestedInGlobalScale)];
}

void TransformChangeDispatch::SetSystemInterested(TransformAccess access, TransformChangeSystemHandle handle,
                                                  bool interested)
{
    TransformHierarchy& h = *access.hierarchy;
    RefreshGlobalSystems(h);
    const uint64_t bit = handle.Mask();
    if (interested)
        h.interestedSystems[access.index] |= bit;
    else
    {
        h.interestedSystems[access.index] &= ~bit;
        // Drops a pending change too, or the next collection would still report the node. The
        // block's combined mask keeps the bit, so a walk may find no node for it.
        h.changedSystems[access.index] &= ~bit;
    }
}

bool TransformChangeDispatch::GetSystemInterested(TransformAccessReadOnly access,
                                                  TransformChangeSystemHandle handle) const
{
    return (access.hierarchy->interestedSystems[access.index] & handle.Mask()) != 0;
}

// Zero for a type without an entry; using find avoids adding one.
uint64_t TransformChangeDispatch::GetPermanentInterests(uint32_t typeIndex) const
{
    auto found = m_PermanentInterests.find(typeIndex);
    return found != m_PermanentInterests.end() ? found->second : 0;
}

void TransformChangeDispatch::AddPermanentInterests(TransformAccess access, const Vorla::Type* type)
{
    auto found = m_PermanentInterests.find(type->GetRuntimeTypeIndex());
    if (found != m_PermanentInterests.end())
        access.hierarchy->interestedSystems[access.index] |= found->second;
}

void TransformChangeDispatch::RemovePermanentInterests(TransformAccess access, const Vorla::Type* type)
{
    // The type's bits can't simply be cleared, since another component on the same object may need
    // the same system. The interests are rebuilt from what is left instead.
    if (m_PermanentInterests.find(type->GetRuntimeTypeIndex()) != m_PermanentInterests.end())
        RecalculatePermanentInterests(access);
}

// Keeps the bits set per transform and rebuilds the permanent ones from the game object's current
// component list. A component still in that list counts, so it must be out of it before its
// interests can go.
void TransformChangeDispatch::RecalculatePermanentInterests(TransformAccess access)
{
    TransformHierarchy& h = *access.hierarchy;
    Transform* transform = h.transforms[access.index];
    uint64_t interested = h.interestedSystems[access.index] & ~m_PermanentInterestSystems;
    interested |= GetPermanentInterests(transform->GetRuntimeTypeIndex());
    if (GameObject* go = transform->GetGameObjectPtr())
    {
        for (int i = 0; i < go->GetComponentCount(); ++i)
        {
            const uint32_t typeIndex = go->GetComponentTypeIndexAtIndex(i);
            // The transform's own type was already added above, so transform types in the list are
            // skipped.
            if (!RTTI::IsDerivedFromIndex(typeIndex, *TypeOf<Transform>()))
                interested |= GetPermanentInterests(typeIndex);
        }
    }
    h.interestedSystems[access.index] = interested;
}

void TransformChangeDispatch::QueueTransformChangeIfHasChanged(TransformHierarchy& h)
{
    // Done even when the block is already queued: its new bits must reach the dispatcher-wide
    // mask, or the early exit of a collection would miss them.
    m_CombinedChangedSystems |= h.combinedChangedSystems;
    // The -1 test keeps a block from being queued twice.
    if (h.dispatchIndex == -1 && (h.combinedChangedSystems & ~m_NonQueuingSystems) != 0)
    {
        h.dispatchIndex = static_cast<int32_t>(m_ChangedHierarchies.size());
        m_ChangedHierarchies.push_back(&h);
    }
}

// Fills the gap with the last entry, so removal takes constant time but changes the queue order.
// Does nothing for a block without a slot.
void TransformChangeDispatch::RemoveFromQueue(TransformHierarchy& h)
{
    const int32_t slot = h.dispatchIndex;
    if (slot < 0)
        return;
    TransformHierarchy* last = m_ChangedHierarchies.back();
    m_ChangedHierarchies[slot] = last;
    last->dispatchIndex = slot;
    m_ChangedHierarchies.pop_back();
    // Must come last: when the block is itself the last entry, the lines above write its old slot
    // back into it.
    h.dispatchIndex = -1;
}

// The core of all collections. It returns after every job has finished, and finish, if given, is
// called exactly once, even when there was nothing to collect.
void TransformChangeDispatch::GetAndClearChangedAsBatchedJobs_Internal(uint64_t systems, BatchCallback* batch,
                                                                       void* userData, FinishCallback* finish,
                                                                       const profiling::Marker* marker)
{
    const uint32_t count = static_cast<uint32_t>(m_ChangedHierarchies.size());
    if ((systems & m_CombinedChangedSystems) == 0 || count == 0)
    {
        if (finish != nullptr)
            finish(userData);
        return;
    }

    // Shared data, one fence and one record per job in one temporary block.
    const size_t bytes = sizeof(CollectionJobData) + (sizeof(JobFence) + sizeof(CollectionJob)) * kMaxJobs;
    // Freed at the very end, because running jobs read their records and the shared data from it.
    void* block = VORLA_MALLOC_ALIGNED(kMemTempJobAlloc, bytes, 16);
    CollectionJobData& data = *new (block) CollectionJobData();
    JobFence* fences = reinterpret_cast<JobFence*>(static_cast<char*>(block) + sizeof(CollectionJobData));
    CollectionJob* jobs = reinterpret_cast<CollectionJob*>(fences + kMaxJobs);
    data.mask = systems;
    data.nonQueuingSystems = m_NonQueuingSystems;
    data.queue = m_ChangedHierarchies.data();
    data.batch = batch;
    data.userData = userData;
    data.marker = marker;
    // Without jobs the same ranges run one after another on this thread, so the callback sees the
    // same kind of job indices either way.
    const bool useJobs = !m_CollectOnCallingThread && JobQueueCreated();
    const int jobCount = ConfigureRanges(data, count);
    for (int j = 0; j < jobCount; ++j)
    {
        new (&fences[j]) JobFence();
        jobs[j] = CollectionJob{&data, static_cast<unsigned>(j)};
    }

    if (useJobs)
    {
        JobBatchDispatcher dispatcher;
        // The ranges are independent, so each job gets an empty dependency. Calls to the batch
        // callback can overlap between jobs, but not for the same job index.
        for (int j = 0; j < jobCount; ++j)
            dispatcher.ScheduleJobDependsInternal(fences[j], &CollectRangeJob, &jobs[j], JobFence());
        dispatcher.KickJobs();
        m_CombinedChangedSystems &= ~systems;
        for (int j = jobCount - 1; j >= 0; --j)
            CompleteFenceInternal(fences[j]);
    }
    else
    {
        m_CombinedChangedSystems &= ~systems;
        for (int j = 0; j < jobCount; ++j)
            CollectRangeJob(&jobs[j]);
    }

    // Close the holes the ranges left.
    uint32_t write = 0;
    for (int j = 0; j < jobCount; ++j)
    {
        const CollectionRange& range = data.ranges[j];
        // With ranges starting at 0 and 3 that kept 1 and 2 blocks, entries 0, 3 and 4 move to 0,
        // 1 and 2. write never passes the entry being read, so copying forward in place loses
        // nothing. This also replaces the -2 with the real slot.
        for (uint32_t k = 0; k < range.kept; ++k)
        {
            TransformHierarchy* h = m_ChangedHierarchies[range.start + k];
            m_ChangedHierarchies[write] = h;
            h->dispatchIndex = static_cast<int32_t>(write);
            ++write;
        }
    }
    m_ChangedHierarchies.resize_uninitialized(write);

    if (finish != nullptr)
        finish(userData);
    VORLA_FREE(kMemTempJobAlloc, block);
}

size_t TransformChangeDispatch::GetAndClearChangedTransforms(TransformChangeSystemHandle handle,
                                                             dynamic_array<TransformAccessReadOnly>& out,
                                                             const profiling::Marker* marker)
{
    out.resize_uninitialized(0);
    if (!handle.IsValid())
        return 0;
    const uint64_t bit = handle.Mask();
    size_t capacity = 0;
    // An upper limit: all nodes of each block that has the bit in its combined mask. The output
    // must be sized before the jobs start, as they write through the raw pointer; afterwards it
    // shrinks to the number really collected.
    for (TransformHierarchy* h : m_ChangedHierarchies)
    {
        if ((h->combinedChangedSystems & bit) != 0)
            capacity += h->deepChildCount[0];
    }
    out.resize_uninitialized(capacity);
    GatherOutput gather{out.data(), nullptr, {0}};
    GetAndClearChangedAsBatchedJobs_Internal(bit, &GatherBatch, &gather, nullptr, marker);
    const size_t collected = gather.count.load();
    out.resize_uninitialized(collected);
    return collected;
}

// Like the version for one handle, but takes a mask of systems. outMasks[i] tells which of them
// out[i] changed for, so a transform that changed for several appears once.
size_t TransformChangeDispatch::GetAndClearChangedTransformsForMultipleSystems(
    uint64_t systems, dynamic_array<TransformAccessReadOnly>& out, dynamic_array<uint64_t>& outMasks,
    const profiling::Marker* marker)
{
    size_t capacity = 0;
    for (TransformHierarchy* h : m_ChangedHierarchies)
    {
        if ((h->combinedChangedSystems & systems) != 0)
            capacity += h->deepChildCount[0];
    }
    out.resize_uninitialized(capacity);
    outMasks.resize_uninitialized(capacity);
    GatherOutput gather{out.data(), outMasks.data(), {0}};
    GetAndClearChangedAsBatchedJobs_Internal(systems, &GatherBatch, &gather, nullptr, marker);
    const size_t collected = gather.count.load();
    out.resize_uninitialized(collected);
    outMasks.resize_uninitialized(collected);
    return collected;
}

// Clears the changes without reporting them, so a second call with no change in between returns
// false.
bool TransformChangeDispatch::CheckAndClearChangedForMultipleSystems(uint64_t systems, const profiling::Marker* marker)
{
    std::atomic<size_t> batches{0};
    GetAndClearChangedAsBatchedJobs_Internal(systems, &CountBatch, &batches, nullptr, marker);
    return batches.load() != 0;
}

uint64_t TransformChangeDispatch::GetCloneHierarchyChangeSystemInterestsMask() const
{
    // An unregistered system has index -1, and shifting by that is undefined, so it gives an empty
    // mask. Index 3 would give 8.
    return gRectTransformParentHierarchyChangeSystem >= 0 ? uint64_t(1) << gRectTransformParentHierarchyChangeSystem : 0;
}
