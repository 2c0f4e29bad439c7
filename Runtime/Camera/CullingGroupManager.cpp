/*
 * Culls the bounding spheres of the enabled groups and reports state changes to their script
 * objects. A group joins the manager when enabled; for each camera cull the manager destroys
 * handed-over groups, schedules jobs over all groups' spheres, waits for them, and lets the groups
 * of that camera compare new states with previous ones. The jobs work on raw pointers into the
 * groups, so a group's arrays must stay put until the fence is complete. Only the hand-over list
 * is guarded by a lock.
 */
#include "Runtime/Camera/CullingGroupManager.h"

#include "Runtime/Camera/IUmbra.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <algorithm>
#include <mutex>

namespace
{
CullingGroupManager* s_CullingGroupManager = nullptr;
CullingGroupEventsObserver s_EventsObserver = nullptr;
std::mutex s_HandedOverMutex;
dynamic_array<CullingGroup*> s_HandedOverGroups(kMemCulling);

void InitializeCullingGroupManager(void*)
{
    CullingGroupManager::InitializeClass();
}

void CleanupCullingGroupManager(void*)
{
    CullingGroupManager::CleanupClass();
}

RegisterRuntimeInitializeAndCleanup s_CullingGroupRegistration(&InitializeCullingGroupManager, &CleanupCullingGroupManager, 0);

constexpr int kMinimumSpheresPerJob = 256;

enum
{
    kModeVisibility = 1,
    kModeDistanceBands = 2,
};

// What a job needs of one group, gathered on the scheduling thread. The pointers refer to the
// group's own arrays; nothing is owned here.
struct CullingGroupData
{
    const Vector4f* spheres;
    Vector3f referencePoint;
    const float* thresholds;
    int mode;
    int thresholdCount;
    bool clampBeyondLastBand;
    uint8_t* states;
};

// Shared by all jobs of one pass. ranges and groupIndices run in parallel: entry r is a stretch of
// spheres and the group it belongs to, and each job takes a run of consecutive entries. The
// parameters must outlive the jobs.
struct CullingGroupsJobData
{
    const SceneCullingParameters* parameters;
    const void* occlusionBuffer;
    // Read when the jobs run: a failed portal query ahead of them turns it off.
    const bool* useOcclusion;
    dynamic_array<CullingGroupData> groups{kMemTempJobAlloc};
    dynamic_array<uint64_t> groupIndices{kMemTempJobAlloc};
    dynamic_array<BlockRange> ranges{kMemTempJobAlloc};
    dynamic_array<BlockRangeJob> jobs{kMemTempJobAlloc};
};

void CalculateDistanceBands(const CullingGroupData& group, int begin, int end)
{
    for (int i = begin; i < end; ++i)
    {
        const Vector4f& sphere = group.spheres[i];
        const Vector3f offset(sphere.x - group.referencePoint.x, sphere.y - group.referencePoint.y,
                              sphere.z - group.referencePoint.z);
        // Squared distance minus squared radius, so no root is needed. With thresholds 100 and
        // 400, a sphere of radius 5 at distance 15 gives 225 - 25 = 200 and falls in band 1.
        const float value = SqrMagnitude(offset) - sphere.w * sphere.w;
        int band = 0;
        // A value equal to a threshold stays in the nearer band. Past the last threshold the band
        // equals thresholdCount.
        while (band < group.thresholdCount && value > group.thresholds[band])
            ++band;
        // Overwrites the whole byte, the visible bit included, so the bands must be computed
        // before visibility.
        group.states[i] = uint8_t(band & kCullingGroupBandMask);
    }
}

void CullingGroupsJob(void* userData, unsigned jobIndex)
{
    const CullingGroupsJobData& data = *static_cast<const CullingGroupsJobData*>(userData);
    const BlockRangeJob& job = data.jobs[jobIndex];
    // A range may cover only part of a group, so several jobs can write to one state array, each
    // to its own spheres.
    for (uint64_t r = job.firstRange; r < job.firstRange + job.rangeCount; ++r)
    {
        const CullingGroupData& group = data.groups[data.groupIndices[r]];
        const BlockRange& range = data.ranges[r];
        const int begin = int(range.startIndex);
        const int end = begin + int(range.rangeSize);
        if (group.mode & kModeDistanceBands)
            CalculateDistanceBands(group, begin, end);
        if (group.mode & kModeVisibility)
        {
            IUmbra* umbra = GetIUmbra();
            // Falls back to the plane test when occlusion is off or the module is absent.
            if (*data.useOcclusion && umbra != nullptr)
            {
                BlockRange own{uint64_t(begin), uint64_t(end - begin), 0};
                umbra->CullSpheres(&group.spheres[0].x, data.occlusionBuffer, own, group.states, kCullingGroupVisibleBit, 1);
            }
            else
                CullBoundingSpheresWithoutUmbra(*data.parameters, group.spheres, begin, end, group.states,
                                                kCullingGroupVisibleBit, true);
        }
        else
            for (int i = begin; i < end; ++i)
                group.states[i] &= uint8_t(~kCullingGroupVisibleBit);
        // With two thresholds, band 2 lies beyond the last one and loses its visible bit. The flag
        // is set only for groups with thresholds, as a count of 0 would hide every sphere.
        if (group.clampBeyondLastBand)
            for (int i = begin; i < end; ++i)
                if ((group.states[i] & kCullingGroupBandMask) >= group.thresholdCount)
                    group.states[i] &= uint8_t(~kCullingGroupVisibleBit);
    }
}

void CullingGroupsCleanupJob(void* userData)
{
    CullingGroupsJobData* data = static_cast<CullingGroupsJobData*>(userData);
    VORLA_DELETE(data, kMemTempJobAlloc);
}
} // namespace

CullingGroup::CullingGroup() : m_States(kMemCulling), m_PreviousStates(kMemCulling), m_BandThresholds(kMemCulling)
{
}

CullingGroup::~CullingGroup()
{
    // Leaves the manager first, so that it keeps no pointer to a destroyed group.
    SetEnabled(false);
    m_ScriptingObject.ReleaseAndClear();
    m_SecondHandle.ReleaseAndClear();
}

void CullingGroup::SetEnabled(bool enabled)
{
    CullingGroupManager* manager = GetCullingGroupManagerPtr();
    // Returning when the state is unchanged keeps a group from being added twice.
    if (manager == nullptr || enabled == IsEnabled())
        return;
    if (enabled)
        manager->AddCullingGroup(this);
    else
        manager->RemoveCullingGroup(this);
}

// Both arrays keep the same length because the notify methods index them together. A new entry of
// 0 means invisible in band 0, so a sphere that starts out visible produces an event.
void CullingGroup::ResizeStates()
{
    m_States.resize_initialized(size_t(m_SphereCount), 0);
    m_PreviousStates.resize_initialized(size_t(m_SphereCount), 0);
}

void CullingGroup::SetBoundingSpheres(Vector4f* spheres, int count)
{
    // Only the pointer is kept: the caller's array must live as long as the group uses it and hold
    // at least the sphere count, also after SetBoundingSphereCount.
    m_BoundingSpheres = spheres;
    m_SphereCount = std::max(count, 0);
    ResizeStates();
}

void CullingGroup::SetBoundingSphereCount(int count)
{
    m_SphereCount = std::max(count, 0);
    ResizeStates();
}

void CullingGroup::SetBandThresholds(const float* thresholds, int count)
{
    // At most 127 thresholds, since the band past the last one equals the count and must fit in
    // seven bits.
    m_BandThresholds.assign(thresholds, thresholds + std::clamp(count, 0, int(kCullingGroupBandMask)));
}

void CullingGroup::SetReferenceTransform(Transform* transform)
{
    m_ReferenceTransform = transform;
}

Vector3f CullingGroup::GetEffectiveDistanceReferencePoint() const
{
    // A transform that still exists takes precedence over the fixed point.
    Transform* transform = m_ReferenceTransform;
    return transform != nullptr ? transform->GetPosition() : m_ReferencePoint;
}

void CullingGroup::SetScriptingObject(ScriptingObjectPtr object)
{
    // The old handle is released first; passing null just leaves the group without an object.
    m_ScriptingObject.ReleaseAndClear();
    if (object != nullptr)
        m_ScriptingObject.AcquireStrong(object);
}

// Reports the spheres that changed and are now visible, and stores their state as previous. A
// change from 0x00 to 0x81 is sent here, one from 0x81 to 0x01 is left to NotifyInvisible.
void CullingGroup::NotifyVisible()
{
    dynamic_array<CullingGroupEvent> events(kMemTempAlloc);
    for (int i = 0; i < m_SphereCount; ++i)
    {
        if ((m_States[i] & kCullingGroupVisibleBit) != 0 && m_States[i] != m_PreviousStates[i])
        {
            events.push_back(CullingGroupEvent{i, m_PreviousStates[i], m_States[i]});
            m_PreviousStates[i] = m_States[i];
        }
    }
    // The event array is temporary, so receivers must not keep the pointer.
    SendEvents(events.data(), int(events.size()));
}

// Takes every change still unreported. It relies on NotifyVisible having run first; otherwise
// visible spheres would be in this batch too.
void CullingGroup::NotifyInvisible()
{
    dynamic_array<CullingGroupEvent> events(kMemTempAlloc);
    for (int i = 0; i < m_SphereCount; ++i)
    {
        if (m_States[i] != m_PreviousStates[i])
        {
            events.push_back(CullingGroupEvent{i, m_PreviousStates[i], m_States[i]});
            m_PreviousStates[i] = m_States[i];
        }
    }
    SendEvents(events.data(), int(events.size()));
}

void SetCullingGroupEventsObserver(CullingGroupEventsObserver observer)
{
    s_EventsObserver = observer;
}

void CullingGroup::SendEvents(const CullingGroupEvent* events, int count)
{
    if (s_EventsObserver != nullptr)
        s_EventsObserver(*this, events, count);
    const CoreScriptingClasses* classes = PeekCoreScriptingClasses();
    if (classes == nullptr || classes->sendEvents == nullptr)
        return;
    // A strong handle has its object cached; other kinds must be resolved.
    ScriptingObjectPtr object =
        m_ScriptingObject.GetWeakness() == GCHANDLE_STRONG ? m_ScriptingObject.GetCachedObject() : m_ScriptingObject.Resolve();
    ScriptingInvocation invocation(classes->sendEvents);
    invocation.AddObject(object);
    invocation.AddIntPtr(const_cast<CullingGroupEvent*>(events));
    invocation.AddInt(count);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

CullingGroupManager* GetCullingGroupManagerPtr()
{
    return s_CullingGroupManager;
}

void CullingGroupManager::InitializeClass()
{
    if (s_CullingGroupManager == nullptr)
        s_CullingGroupManager = VORLA_NEW(CullingGroupManager, kMemCulling)();
}

void CullingGroupManager::CleanupClass()
{
    // Runs while the manager still exists, because the destructors of these groups remove
    // themselves from it.
    DestroyHandedOverGroups();
    VORLA_DELETE(s_CullingGroupManager, kMemCulling);
}

void CullingGroupManager::AddCullingGroup(CullingGroup* group)
{
    // The stored index is always the group's position in m_Groups, which lets removal work without
    // a search.
    group->SetManagerIndex(int(m_Groups.size()));
    m_Groups.push_back(group);
}

void CullingGroupManager::RemoveCullingGroup(CullingGroup* group)
{
    const int index = group->GetManagerIndex();
    if (index < 0 || index >= int(m_Groups.size()))
        return;
    // The last group fills the gap: removing index 1 of 4 moves the group at 3 to 1, so the order
    // is not kept. When the group is itself the last, it is assigned to itself, which is why its
    // index is set to -1 only at the end.
    m_Groups[index] = m_Groups.back();
    m_Groups[index]->SetManagerIndex(index);
    m_Groups.pop_back();
    group->SetManagerIndex(-1);
}

void CullingGroupManager::CullAndSendEvents(const SceneCullingParameters& parameters, int cameraID,
                                            const CullingOutput& output, const JobFence& dependsOn)
{
    // Done before scheduling, so that no job holds pointers into a group being deleted.
    DestroyHandedOverGroups();
    JobFence fence;
    ScheduleCullingAllGroups(fence, parameters, cameraID, output, m_Groups, dependsOn);
    // The states are complete only after this wait; with nothing scheduled the fence is still
    // empty.
    CompleteFenceInternal(fence);
    // The size is read again on each turn, which keeps the index in bounds if an event handler
    // enables or disables groups.
    for (size_t i = 0; i < m_Groups.size(); ++i)
    {
        CullingGroup* group = m_Groups[i];
        // Groups of other cameras were culled too, but their changes wait until their own camera's
        // pass.
        if (group->GetTargetCameraID() != cameraID)
            continue;
        group->NotifyVisible();
        group->NotifyInvisible();
    }
}

void CullingGroupManager::DestroyOnMainThread(CullingGroup* group)
{
    std::lock_guard<std::mutex> lock(s_HandedOverMutex);
    s_HandedOverGroups.push_back(group);
}

void CullingGroupManager::DestroyHandedOverGroups()
{
    dynamic_array<CullingGroup*> groups(kMemCulling);
    {
        std::lock_guard<std::mutex> lock(s_HandedOverMutex);
        // Swapped out under the lock and deleted outside it, so other threads can go on handing
        // over groups meanwhile.
        groups.swap(s_HandedOverGroups);
    }
    for (CullingGroup* group : groups)
        VORLA_DELETE(group, kMemCulling);
}

void CullBoundingSpheresWithoutUmbra(const CullingParameters& parameters, const Vector4f* spheres, int begin, int end,
                                     uint8_t* states, uint8_t bit, bool clearWhenOutside)
{
    Vector4f optimized[12];
    // The planes are prepared once for all spheres, and capped at 12, the room in the local array.
    const int count = PrepareOptimizedPlanes(parameters.cullingPlanes, std::min(parameters.cullingPlaneCount, 12), optimized);
    for (int i = begin; i < end; ++i)
    {
        // Only the given bit changes, so a distance band already in the byte survives.
        if (IntersectSpherePlaneBoundsOptimized(spheres[i], optimized, count))
            states[i] |= bit;
        else if (clearWhenOutside)
            states[i] &= uint8_t(~bit);
    }
}

void ScheduleCullingAllGroups(JobFence& fence, const SceneCullingParameters& parameters, int cameraID,
                              const CullingOutput& output, const dynamic_array<CullingGroup*>& groups,
                              const JobFence& dependsOn)
{
    if (groups.empty())
        return;
    CullingGroupsJobData* data = VORLA_NEW(CullingGroupsJobData, kMemTempJobAlloc)();
    // The jobs keep pointers to parameters and to a flag in output, so both must stay alive until
    // the fence completes.
    data->parameters = &parameters;
    data->useOcclusion = &output.useOcclusionCulling;
    data->occlusionBuffer = nullptr;
    if (output.useOcclusionCulling)
        if (IUmbra* umbra = GetIUmbra())
            data->occlusionBuffer = umbra->GetOcclusionBuffer(output.occlusionVisibility);

    uint64_t total = 0;
    for (CullingGroup* group : groups)
    {
        CullingGroupData entry = {};
        entry.spheres = group->GetBoundingSpheres();
        entry.states = group->GetStates();
        entry.mode = kModeVisibility | (group->GetBandThresholdCount() > 0 ? kModeDistanceBands : 0);
        // For another camera only the bands are worked out; the job then clears the visible bit.
        // The previous states are untouched, so this sends no false event.
        if (group->GetTargetCameraID() != cameraID)
            entry.mode &= kModeDistanceBands;
        if (entry.mode & kModeDistanceBands)
        {
            // The transform is read here, so the jobs need only a plain point.
            entry.referencePoint = group->GetEffectiveDistanceReferencePoint();
            entry.thresholds = group->GetBandThresholds();
            entry.thresholdCount = group->GetBandThresholdCount();
            entry.clampBeyondLastBand = !group->GetKeepVisibleBeyondLastBand();
        }
        data->groups.push_back(entry);
        total += uint64_t(group->GetBoundingSphereCount());
    }
    // No job will run, so the cleanup job cannot free the data.
    if (total == 0)
    {
        VORLA_DELETE(data, kMemTempJobAlloc);
        return;
    }

    const int jobCount = CalculateJobCountWithMinIndicesPerJob(int(total), kMinimumSpheresPerJob);
    // 1000 spheres in 3 jobs give 333 each and leave 1 for the extra slot below. The minimum of 1
    // keeps the share from being zero.
    const uint64_t perJob = std::max<uint64_t>(uint64_t(float(total) / float(jobCount)), 1);
    // Truncation may leave a last job with the remainder.
    data->jobs.resize_initialized(size_t(jobCount) + 1, BlockRangeJob{0, 0, 0});
    BlockRangeBalancedWorkload workload{0, 0, 0, data->jobs.data(), perJob};
    // Same order as the loop above, empty groups included, because the indices stored here are
    // used to look up data->groups.
    for (CullingGroup* group : groups)
        AddGroupToWorkload(workload, uint64_t(group->GetBoundingSphereCount()), data->ranges, data->groupIndices);
    // currentJob is the index of the last job in use, so the count is one more.
    const int scheduled = int(workload.currentJob) + 1;
    if (!JobQueueCreated())
    {
        // No job queue (no workers): culled here.
        for (int i = 0; i < scheduled; ++i)
            CullingGroupsJob(data, unsigned(i));
        CullingGroupsCleanupJob(data);
        return;
    }
    // The cleanup job deletes the data once the jobs are done, so it must not be touched after
    // this call.
    ScheduleJobForEachDependsInternal(fence, &CullingGroupsJob, data, scheduled, dependsOn, &CullingGroupsCleanupJob,
                                      kHighJobPriority);
}
