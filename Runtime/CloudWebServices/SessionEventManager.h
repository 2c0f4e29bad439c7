#pragma once
// Groups queued cloud events into session containers (one header, one
// dispatch format each) and archives a container when it is full, when an
// event asks, when its group changes, after a timeout, on flush and on stop.
// Operations run on the main thread; grouping and archiving run as jobs on the
// handler's one-thread queue, so events are handled in queueing order.

#include "Runtime/CloudWebServices/ICloudJobScheduler.h"
#include "Runtime/CloudWebServices/SessionContainer.h"
#include "Runtime/Core/String.h"
#include "Runtime/Threads/Mutex.h"

#include <cstdint>

namespace VorlaEngine
{
namespace CloudWebService
{
class CloudEventInfo;
class IDataProducerListener;

class SessionEventManager
{
public:
    enum State : int32_t
    {
        kStateUninitialized = 0,
        kStateStarted = 1,
        kStatePaused = 2,
        kStateStopped = 3,
    };
    enum
    {
        kContainerCount = 4,
        kNoActiveContainer = 4,
    };

    SessionEventManager();
    ~SessionEventManager();
    SessionEventManager(const SessionEventManager&) = delete;
    SessionEventManager& operator=(const SessionEventManager&) = delete;

    bool Initialize(const core::string& archiveFolder, ICloudJobScheduler* scheduler);
    bool Close();
    bool Start(const core::string& sessionHeader, uint32_t maxEventsPerContainer, int32_t archiveTimeoutSeconds);
    bool Pause(bool flush);
    bool FlushEvents();
    bool Stop();
    // False outside states 1 and 2; the caller keeps its reference then.
    bool QueueEvent(CloudEventInfo* event);
    // The per-frame timer check (main thread).
    void PlayerLoopHandler();

    void SetListener(IDataProducerListener* listener) { m_Listener = listener; }
    IDataProducerListener* GetListener() const { return m_Listener; }

    int32_t GetState() const;
    // 0 to 3, or 4 for none.
    int32_t GetActiveContainerIndex() const;
    int32_t GetQueuedEventJobs() const;
    bool IsTimerArmed() const;
    SessionContainer& GetContainer(int index) { return m_Containers[index]; }
    const core::string& GetSessionHeader() const { return m_SessionHeader; }

    // Job bodies (job thread); public so the scheduler's plain functions reach them.
    bool ProcessEventQueueJob(CloudEventInfo* event);
    void ProcessFlushEventsJob();
    // Behind the event jobs pending at Stop: closes what they left open.
    void ProcessStopCloseJob();
    void OnTimerExpiredPerformArchiveJob(SessionContainer& container);
    void OnOtherJobDone();

private:
    bool SetupNextActiveSessionContainer();
    void SessionContainerDoneArchiveIt(SessionContainer& container);
    void ArchiveAndResetSessionContainer(SessionContainer& container);
    void HandleTimerExpired();
    void SetTimerArmed(int32_t value);
    void SetActiveIndex(int32_t value);
    bool IsStartedOrPaused() const;
    // Flush and expiry jobs, counted so Stop knows whether the job thread may hold the container.
    bool ScheduleOtherJob(ICloudJobScheduler::JobFunction function, void* userData);

    int32_t m_State;
    volatile uint32_t m_MaxEventsPerContainer;
    int32_t m_ArchiveTimeoutSeconds;
    core::string m_SessionHeader;
    Mutex m_Mutex;
    ICloudJobScheduler* m_Scheduler;
    IDataProducerListener* m_Listener;
    SessionContainer m_Containers[kContainerCount];
    volatile int32_t m_ActiveIndex;
    volatile int32_t m_QueuedEventJobs;
    volatile int32_t m_TimerArmed;
    volatile uint64_t m_RequestedTimerContainerId;
    uint64_t m_TimedContainerId;
    uint32_t m_TimerStart;
    volatile int32_t m_PendingOtherJobs;
    // Expiry asked by the frame timer, per container; the job turns it into the container's flag.
    volatile int32_t m_ExpiryRequested[kContainerCount];
};
} // namespace CloudWebService
} // namespace VorlaEngine
