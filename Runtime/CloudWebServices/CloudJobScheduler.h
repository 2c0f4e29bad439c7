#pragma once
// The handler's own job queue: one thread, so jobs run one at a time in the
// order they were scheduled; the event manager and the dispatcher rely on
// that instead of locks. Initialize, Close and ScheduleJob on the main thread.

#include "Runtime/CloudWebServices/ICloudJobScheduler.h"

class JobQueue;

namespace VorlaEngine
{
namespace CloudWebService
{
class CloudJobScheduler : public ICloudJobScheduler
{
public:
    CloudJobScheduler() = default;
    ~CloudJobScheduler() override;
    CloudJobScheduler(const CloudJobScheduler&) = delete;
    CloudJobScheduler& operator=(const CloudJobScheduler&) = delete;

    // False when already initialised.
    bool Initialize() override;
    // Runs every job already queued, then ends the thread; false when not initialised.
    bool Close() override;
    bool ScheduleJob(JobFunction function, void* userData) override;

    bool IsInitialized() const { return m_Initialized; }
    JobQueue* GetQueue() const { return m_Queue; }

private:
    bool m_Initialized = false;
    JobQueue* m_Queue = nullptr;
};
} // namespace CloudWebService
} // namespace VorlaEngine
