#pragma once
// Collects job groups and queues them on the global job queue in one step,
// by itself once the kick threshold is reached, else in KickJobs and in the
// destructor. Belongs to the thread that schedules with it.

#include "Runtime/Jobs/JobFence.h"

class JobBatchDispatcher
{
public:
    enum
    {
        // Kicks only in KickJobs and the destructor.
        kManualKick = -1,
        // Kicks once as many jobs as there are workers are pending.
        kKickPerWorker = -2,
    };

    JobBatchDispatcher(JobPriority priority = kNormalJobPriority, int kickThreshold = kManualKick);
    ~JobBatchDispatcher();
    JobBatchDispatcher(const JobBatchDispatcher&) = delete;
    JobBatchDispatcher& operator=(const JobBatchDispatcher&) = delete;

    // An empty dependsOn means the default dependency.
    void ScheduleJobDependsInternal(JobFence& fence, JobFunc function, void* userData, const JobFence& dependsOn);
    // A count of 0 schedules nothing and leaves the fence empty.
    void ScheduleJobForEachInternal(JobFence& fence, JobForEachFunc function, void* userData, int count, JobFunc combine,
                                    const JobFence& dependsOn);
    void KickJobs();

    void SetDefaultDependency(const JobFence& fence) { m_DefaultDependency = fence.ID(); }
    int GetKickThreshold() const { return m_KickThreshold; }
    int GetPendingJobCount() const { return m_PendingJobCount; }

private:
    void HandleJobKickInternal(JobQueue& queue, JobFence& fence, JobGroup* group, int jobsAdded);
    JobGroupID DependencyOf(const JobFence& dependsOn) const;

    JobGroup* m_FirstPending;
    JobGroup* m_LastPending;
    JobGroupID m_DefaultDependency;
    int m_KickThreshold;
    int m_PendingJobCount;
};
