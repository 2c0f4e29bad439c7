#include "Runtime/CloudWebServices/SessionEventManager.h"

#include "Runtime/CloudWebServices/CloudEventInfo.h"
#include "Runtime/CloudWebServices/ICloudJobScheduler.h"
#include "Runtime/CloudWebServices/IDataProducerListener.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Threads/AtomicOps.h"

namespace VorlaEngine
{
namespace CloudWebService
{
namespace
{
void EventJob(void* userData)
{
    CloudEventInfo* event = static_cast<CloudEventInfo*>(userData);
    SessionEventManager* manager = event->GetManager();
    manager->ProcessEventQueueJob(event);
}

void FlushJob(void* userData)
{
    SessionEventManager* manager = static_cast<SessionEventManager*>(userData);
    manager->ProcessFlushEventsJob();
    manager->OnOtherJobDone();
}

void StopCloseJob(void* userData)
{
    SessionEventManager* manager = static_cast<SessionEventManager*>(userData);
    manager->ProcessStopCloseJob();
    manager->OnOtherJobDone();
}

void ExpiryJob(void* userData)
{
    SessionContainer* container = static_cast<SessionContainer*>(userData);
    SessionEventManager* manager = container->GetOwner();
    manager->OnTimerExpiredPerformArchiveJob(*container);
    manager->OnOtherJobDone();
}

// Kind 3 gets a container per event at its own URL, kind 2 groups apart from
// the default kinds, which carry no key.
core::string GroupKeyOf(const CloudEventInfo& event)
{
    if (event.GetKind() == kCloudEventKindOwnURL)
        return Format("%u|%s", 3u, event.GetURL().c_str());
    if (event.GetKind() == kCloudEventKindLines)
        return core::string("2");
    return core::string();
}
} // namespace

SessionEventManager::SessionEventManager()
    : m_State(kStateUninitialized), m_MaxEventsPerContainer(0), m_ArchiveTimeoutSeconds(0), m_SessionHeader(kMemCloudService),
      m_Scheduler(nullptr), m_Listener(nullptr), m_ActiveIndex(kNoActiveContainer), m_QueuedEventJobs(0), m_TimerArmed(0),
      m_RequestedTimerContainerId(0), m_TimedContainerId(0), m_TimerStart(0), m_PendingOtherJobs(0)
{
    for (int i = 0; i < kContainerCount; ++i)
        m_ExpiryRequested[i] = 0;
}

bool SessionEventManager::ScheduleOtherJob(ICloudJobScheduler::JobFunction function, void* userData)
{
    if (m_Scheduler == nullptr)
        return false;
    AtomicIncrement(&m_PendingOtherJobs);
    if (m_Scheduler->ScheduleJob(function, userData))
        return true;
    AtomicDecrement(&m_PendingOtherJobs);
    return false;
}

void SessionEventManager::OnOtherJobDone()
{
    AtomicDecrement(&m_PendingOtherJobs);
}

SessionEventManager::~SessionEventManager()
{
}

int32_t SessionEventManager::GetState() const
{
    return AtomicLoad(&m_State);
}

int32_t SessionEventManager::GetActiveContainerIndex() const
{
    return AtomicLoad(&m_ActiveIndex);
}

int32_t SessionEventManager::GetQueuedEventJobs() const
{
    return AtomicLoad(&m_QueuedEventJobs);
}

bool SessionEventManager::IsTimerArmed() const
{
    return AtomicLoad(&m_TimerArmed) != 0;
}

bool SessionEventManager::IsStartedOrPaused() const
{
    const int32_t state = GetState();
    return state == kStateStarted || state == kStatePaused;
}

void SessionEventManager::SetTimerArmed(int32_t value)
{
    int32_t expected = AtomicLoad(&m_TimerArmed);
    while (!AtomicCompareExchange(&m_TimerArmed, &expected, value))
    {
    }
}

void SessionEventManager::SetActiveIndex(int32_t value)
{
    int32_t expected = AtomicLoad(&m_ActiveIndex);
    while (!AtomicCompareExchange(&m_ActiveIndex, &expected, value))
    {
    }
}

bool SessionEventManager::Initialize(const core::string& archiveFolder, ICloudJobScheduler* scheduler)
{
    if (GetState() != kStateUninitialized)
        return false;
    m_Scheduler = scheduler;
    SetActiveIndex(kNoActiveContainer);
    for (int i = 0; i < kContainerCount; ++i)
    {
        SessionContainer& container = m_Containers[i];
        container.ResetData();
        container.SetIndex(static_cast<uint16_t>(i));
        container.SetOwner(this);
        container.SetArchiveRoot(archiveFolder);
    }
    AtomicStore(&m_State, static_cast<int32_t>(kStateStopped));
    return true;
}

bool SessionEventManager::Close()
{
    if (GetState() == kStateUninitialized)
        return false;
    AtomicStore(&m_State, static_cast<int32_t>(kStateUninitialized));
    return true;
}

bool SessionEventManager::Start(const core::string& sessionHeader, uint32_t maxEventsPerContainer, int32_t archiveTimeoutSeconds)
{
    const int32_t state = GetState();
    if (state == kStateUninitialized)
        return false;
    if (state == kStateStarted)
        return true;
    {
        // Event jobs still pending from before may be copying the header into
        // a container they claim.
        Mutex::AutoLock lock(m_Mutex);
        m_SessionHeader.assign(sessionHeader.c_str(), sessionHeader.size());
    }
    AtomicStore(&m_MaxEventsPerContainer, maxEventsPerContainer);
    m_ArchiveTimeoutSeconds = archiveTimeoutSeconds;
    SetTimerArmed(0);
    AtomicStore(&m_RequestedTimerContainerId, static_cast<uint64_t>(0));
    m_TimedContainerId = 0;
    AtomicStore(&m_State, static_cast<int32_t>(kStateStarted));
    return true;
}

bool SessionEventManager::Pause(bool flush)
{
    if (GetState() != kStateStarted)
        return false;
    AtomicStore(&m_State, static_cast<int32_t>(kStatePaused));
    if (flush)
        ScheduleOtherJob(FlushJob, this);
    return true;
}

bool SessionEventManager::FlushEvents()
{
    if (GetState() == kStateUninitialized)
        return false;
    return ScheduleOtherJob(FlushJob, this);
}

bool SessionEventManager::Stop()
{
    if (!IsStartedOrPaused())
        return false;
    AtomicStore(&m_State, static_cast<int32_t>(kStateStopped));
    SetTimerArmed(0);
    // With an event job pending the last job closes the container instead;
    // one that read the state before it changed leaves it open, so a close
    // queued behind the event jobs makes sure. A flush or expiry job may be
    // working on it on the job thread too, so then a flush queued behind
    // them closes it there.
    if (GetQueuedEventJobs() != 0)
    {
        ScheduleOtherJob(StopCloseJob, this);
        return true;
    }
    const int32_t active = GetActiveContainerIndex();
    if (active >= kContainerCount)
        return true;
    if (AtomicLoad(&m_PendingOtherJobs) == 0)
        ArchiveAndResetSessionContainer(m_Containers[active]);
    else
        ScheduleOtherJob(FlushJob, this);
    return true;
}

bool SessionEventManager::QueueEvent(CloudEventInfo* event)
{
    if (event == nullptr || !IsStartedOrPaused() || m_Scheduler == nullptr)
        return false;
    AtomicIncrement(&m_QueuedEventJobs);
    event->SetManager(this);
    event->Retain();
    if (!m_Scheduler->ScheduleJob(EventJob, event))
    {
        event->Release();
        AtomicDecrement(&m_QueuedEventJobs);
        return false;
    }
    return true;
}

bool SessionEventManager::ProcessEventQueueJob(CloudEventInfo* event)
{
    const bool added = [&]() {
        const core::string key = GroupKeyOf(*event);
        for (;;)
        {
            if (GetActiveContainerIndex() >= kContainerCount && !SetupNextActiveSessionContainer())
                return false;
            SessionContainer& container = m_Containers[GetActiveContainerIndex()];
            core::string containerKey = container.GetGroupKey().GetText();
            if (!key.empty() || !containerKey.empty())
            {
                if (container.GetEventQueue().size() == 0)
                {
                    container.GetGroupKey().SetText(key);
                    container.SetHeaderDirty(true);
                }
                else if (event->GetKind() == kCloudEventKindOwnURL || key != containerKey)
                {
                    SessionContainerDoneArchiveIt(container);
                    continue;
                }
            }

            container.AddEvent(event);
            bool full = container.GetEventQueue().size() >= AtomicLoad(&m_MaxEventsPerContainer);
            if (IsStartedOrPaused())
            {
                const uint32_t flags = event->GetFlags();
                if (flags & kCloudEventFlagsHighPriority)
                    full = true;
                else if (flags & kCloudEventFlagsCacheImmediately)
                {
                    container.Archive();
                    if (m_Listener != nullptr && container.GetEventQueue().size() == 1)
                        m_Listener->OnSessionContainerArchived(container);
                }
                if (!container.IsTimerStarted() && !full)
                {
                    AtomicStore(&m_RequestedTimerContainerId, container.GetContainerId());
                    container.SetTimerStarted(true);
                    container.SetTimerExpired(false);
                    SetTimerArmed(1);
                }
                if (full)
                    SessionContainerDoneArchiveIt(container);
                return true;
            }
            // Stopped: the last pending job closes what Stop left open.
            if (full || GetQueuedEventJobs() == 1)
                ArchiveAndResetSessionContainer(container);
            return true;
        }
    }();
    event->Release();
    AtomicDecrement(&m_QueuedEventJobs);
    return added;
}

void SessionEventManager::ProcessFlushEventsJob()
{
    const int32_t active = GetActiveContainerIndex();
    if (active >= kContainerCount)
        return;
    SetTimerArmed(0);
    ArchiveAndResetSessionContainer(m_Containers[active]);
}

void SessionEventManager::ProcessStopCloseJob()
{
    // A Start since then keeps the container open, as the event jobs would.
    if (IsStartedOrPaused())
        return;
    ProcessFlushEventsJob();
}

void SessionEventManager::OnTimerExpiredPerformArchiveJob(SessionContainer& container)
{
    // The main thread only asks; the container's own flag is set here, on the
    // thread that owns the container. A close in between withdrew the request.
    if (AtomicExchange(&m_ExpiryRequested[container.GetIndex()], 0) != 0 && container.IsTimerStarted())
        container.SetTimerExpired(true);
    if (container.IsTimerStarted() && container.IsTimerExpired() && IsStartedOrPaused())
        ArchiveAndResetSessionContainer(container);
}

bool SessionEventManager::SetupNextActiveSessionContainer()
{
    for (int i = 0; i < kContainerCount; ++i)
    {
        SessionContainer& container = m_Containers[i];
        if (container.IsInUse())
            continue;
        Mutex::AutoLock lock(m_Mutex);
        container.SetInUse(true);
        container.GetSessionHeader().SetText(m_SessionHeader);
        container.SetHeaderDirty(true);
        SetActiveIndex(i);
        return true;
    }
    SetActiveIndex(kNoActiveContainer);
    return false;
}

void SessionEventManager::SessionContainerDoneArchiveIt(SessionContainer& container)
{
    SetTimerArmed(0);
    ArchiveAndResetSessionContainer(container);
}

void SessionEventManager::ArchiveAndResetSessionContainer(SessionContainer& container)
{
    if (GetActiveContainerIndex() == container.GetIndex())
        SetActiveIndex(kNoActiveContainer);
    container.SetTimerStarted(false);
    container.SetTimerExpired(false);
    AtomicStore(&m_ExpiryRequested[container.GetIndex()], 0);
    if (container.IsDirty())
        container.Archive();
    if (m_Listener != nullptr && IsStartedOrPaused())
        m_Listener->OnSessionContainerArchivedAndReady(container);
    if (!container.IsDispatching())
        container.ResetData();
}

void SessionEventManager::PlayerLoopHandler()
{
    if (GetState() != kStateStarted || !IsTimerArmed())
        return;
    const uint32_t now = static_cast<uint32_t>(GetTimeSinceStartup());
    // Written by the job thread when it arms the timer.
    const uint64_t requested = AtomicLoad(&m_RequestedTimerContainerId);
    if (m_TimedContainerId != requested)
    {
        m_TimerStart = now;
        m_TimedContainerId = requested;
    }
    if (static_cast<int32_t>(now - m_TimerStart) < m_ArchiveTimeoutSeconds)
        return;
    HandleTimerExpired();
}

void SessionEventManager::HandleTimerExpired()
{
    SetTimerArmed(0);
    const uint16_t index = SessionContainer::GetIndexFromDataId(m_TimedContainerId);
    if (index >= kContainerCount || m_Scheduler == nullptr)
        return;
    AtomicStore(&m_ExpiryRequested[index], 1);
    ScheduleOtherJob(ExpiryJob, &m_Containers[index]);
}
} // namespace CloudWebService
} // namespace VorlaEngine
