#pragma once
// The handler's one-thread job queue as the session event manager sees it:
// jobs run one at a time, in the order they were scheduled.

namespace VorlaEngine
{
namespace CloudWebService
{
class ICloudJobScheduler
{
public:
    typedef void (*JobFunction)(void* userData);

    // A queue that is ready once made has nothing to start or end.
    virtual bool Initialize() { return true; }
    virtual bool Close() { return true; }
    // False when the job could not be queued; the caller undoes its side.
    virtual bool ScheduleJob(JobFunction function, void* userData) = 0;
    virtual ~ICloudJobScheduler() {}
};
} // namespace CloudWebService
} // namespace VorlaEngine
