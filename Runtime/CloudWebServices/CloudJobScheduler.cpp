/*
 * Wraps a single-worker JobQueue whose life runs from Initialize to Close; jobs are accepted in
 * between.
 */
#include "Runtime/CloudWebServices/CloudJobScheduler.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Threads/PlatformThread.h"

namespace VorlaEngine
{
namespace CloudWebService
{
namespace
{
const uint64_t kTempAllocatorSize = 0x8000;
const uint32_t kQueueFlags = 2;
} // namespace

CloudJobScheduler::~CloudJobScheduler()
{
    // Does nothing if the owner has already closed the scheduler, since Close checks the flag
    // first.
    Close();
}

bool CloudJobScheduler::Initialize()
{
    if (m_Initialized)
        return false;
    // The count of 1 is what keeps jobs in order; more workers would let them overlap.
    m_Queue = VORLA_NEW(JobQueue, kMemCloudService)(1, kTempAllocatorSize, -1, kQueueFlags, "CloudJobScheduler",
                                                     "Worker Thread");
    m_Queue->SetThreadPriority(kThreadPriorityBelowNormal);
    m_Initialized = true;
    return true;
}

bool CloudJobScheduler::ScheduleJob(JobFunction function, void* userData)
{
    if (m_Queue == nullptr)
        return false;
    m_Queue->ScheduleJob(function, userData, JobGroupID{nullptr, 0}, JobQueue::kNormalJobPriority);
    return true;
}

bool CloudJobScheduler::Close()
{
    if (!m_Initialized)
        return false;
    // Queued jobs may own their user data, so they are finished rather than dropped, and the queue
    // must outlive them.
    m_Queue->Shutdown(JobQueue::kShutdownFinishWork);
    VORLA_DELETE(m_Queue, kMemCloudService);
    m_Initialized = false;
    return true;
}
} // namespace CloudWebService
} // namespace VorlaEngine
