#include "Runtime/CloudWebServices/DataDispatcher.h"

#include "Runtime/CloudWebServices/CloudEventInfo.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/VirtualFileSystem/FileEntryInfo.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"
#include "Runtime/VirtualFileSystem/FileSystemTypes.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/SpookyV2.h"

#include <climits>
#include <cstdio>

namespace VorlaEngine
{
namespace CloudWebService
{
namespace
{
std::atomic<DataDispatcher::SecondsSinceStartupFunction> gSecondsSinceStartup{nullptr};

// The shell's clock, as the event manager's timers use: headless it is the
// frame clock, so retry waits and pauses follow frames like everything else.
uint32_t DefaultSecondsSinceStartup()
{
    return static_cast<uint32_t>(GetTimeSinceStartup());
}

core::string FormatUnsigned(unsigned long long value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%llu", value);
    return core::string(text);
}
} // namespace

void DataDispatcher::SetSecondsSinceStartupFunction(SecondsSinceStartupFunction function)
{
    gSecondsSinceStartup.store(function);
}

uint32_t DataDispatcher::GetSecondsSinceStartup()
{
    SecondsSinceStartupFunction function = gSecondsSinceStartup.load();
    return function != nullptr ? function() : DefaultSecondsSinceStartup();
}

DataDispatcher::DataDispatcher(IRestClient& client)
    : m_State(kUninitialized), m_Config(nullptr), m_RequestRetryWaits(kMemCloudService), m_Scheduler(nullptr), m_Idle(true), m_RestoreBuffer(nullptr),
      m_RestoreBufferLength(0), m_BlockEventCount(0), m_SkippedCount(0), m_AttemptCount(0), m_RetryIndex(0),
      m_WaitStart(0), m_WaitLength(0), m_ContinuousRequestCount(0), m_ExpiredSessionsDropped(0), m_Client(&client),
      m_Downloader(this), m_ContainerInDispatch(nullptr)
{
}

DataDispatcher::~DataDispatcher() = default;

uint32_t DataDispatcher::GetDeleteFailures(const core::string& folderName) const
{
    DeleteFailureMap::const_iterator found = m_DeleteFailures.find(folderName);
    return found == m_DeleteFailures.end() ? 0 : found->second;
}

bool DataDispatcher::Initialize(const core::string& archiveFolder, char* restoreBuffer, size_t restoreBufferLength,
                                ICloudJobScheduler* scheduler)
{
    if (GetState() != kUninitialized)
        return false;
    m_RestoreBuffer = restoreBuffer;
    m_RestoreBufferLength = restoreBufferLength;
    m_Scheduler.store(scheduler, std::memory_order_release);
    m_ContainerInDispatch = nullptr;
    m_OwnContainer.ResetData();
    m_FolderBeingWritten.clear();
    m_ArchiveFolder = archiveFolder;
    m_OwnContainer.SetArchiveRoot(archiveFolder);
    m_Client->SetDownloader(m_Downloader);
    m_State.store(kStopped, std::memory_order_release);
    return true;
}

bool DataDispatcher::Close()
{
    if (GetState() == kUninitialized)
        return false;
    m_State.store(kUninitialized, std::memory_order_release);
    m_Scheduler.store(nullptr, std::memory_order_release);
    return true;
}

bool DataDispatcher::Start(const CloudServiceConfig& config)
{
    const int32_t state = GetState();
    if (state == kUninitialized)
        return false;
    if (state == kStarted)
        return true;
    m_Config = &config;
    m_State.store(kStarted, std::memory_order_release);
    if (m_ContainerInDispatch == nullptr)
        Schedule(&JobSetupSessionContainerToDispatch);
    return true;
}

bool DataDispatcher::Stop()
{
    if (GetState() != kStarted)
        return false;
    m_State.store(kStopped, std::memory_order_release);
    return true;
}

void DataDispatcher::StartJobSetupSessionContainerToDispatch()
{
    if (GetState() != kUninitialized)
        Schedule(&JobSetupSessionContainerToDispatch);
}

void DataDispatcher::ResetNetworkRetryIndex()
{
    m_RetryIndex.store(0, std::memory_order_release);
    if (m_WaitLength.load(std::memory_order_acquire) != 0 && m_Config != nullptr && !m_Config->retryWaits.empty())
        m_WaitLength.store(m_Config->retryWaits[0], std::memory_order_release);
}

void DataDispatcher::Schedule(ICloudJobScheduler::JobFunction job)
{
    ICloudJobScheduler* scheduler = m_Scheduler.load(std::memory_order_acquire);
    if (scheduler != nullptr && !scheduler->ScheduleJob(job, this))
        ErrorString("Cloud data dispatcher could not queue its job");
}

void DataDispatcher::PlayerLoopHandler()
{
    if (!IsStarted())
        return;
    if (m_Client->NeedsPolling())
        m_Client->PlayerLoopHandler();
    const uint32_t length = m_WaitLength.load(std::memory_order_acquire);
    if (length == 0)
        return;
    const int32_t waited = static_cast<int32_t>(GetSecondsSinceStartup() - m_WaitStart.load(std::memory_order_acquire));
    if (waited >= static_cast<int32_t>(length))
    {
        m_WaitLength.store(0, std::memory_order_release);
        if (GetState() != kUninitialized)
            Schedule(&JobPreformRetryWebDispatch);
    }
}

void DataDispatcher::OnSessionContainerArchived(SessionContainer& container)
{
    m_FolderBeingWritten = container.GetFolderName();
}

void DataDispatcher::OnSessionContainerArchivedAndReady(SessionContainer& container)
{
    m_FolderBeingWritten.clear();
    if (IsIdle())
        PrepareSessionContainerForDispatching(container);
}

bool DataDispatcher::IsExpired(uint32_t sessionTime) const
{
    const uint32_t now = SessionContainer::GetSecondsSince1970();
    const uint32_t expiry = m_Config != nullptr ? m_Config->archivedSessionExpiry : 0;
    return sessionTime != 0 && sessionTime <= now && expiry != 0 && now - sessionTime >= expiry;
}

void DataDispatcher::SetupSessionContainerToDispatch()
{
    while (m_ContainerInDispatch == nullptr)
    {
        SessionContainer* found = IsStarted() ? FindSessionContainerToDispatch() : nullptr;
        if (found == nullptr)
        {
            m_Idle.store(true, std::memory_order_release);
            m_ContinuousRequestCount = 0;
            return;
        }
        PrepareSessionContainerForDispatching(*found);
    }
}

SessionContainer* DataDispatcher::FindSessionContainerToDispatch()
{
    if (!IsStarted())
        return nullptr;
    dynamic_array<core::string> names(kMemCloudService);
    const auto listInto = [this](dynamic_array<core::string>& list) {
        // Folders only, in the order the file system lists them (not sorted).
        FileEntryInfoArray entries(kMemCloudService);
        GetFileSystem().Enumerate(m_ArchiveFolder.c_str(), entries, false,
                                  kFileEnumerationSkipFiles | kFileEnumerationSkipHiddenFiles);
        // Only the names: the root may be spelt differently from the listed paths.
        for (size_t i = 0; i < entries.size(); ++i)
        {
            core::string name = GetLastPathNameComponent(core::string(entries[i].path));
            if (!name.empty() && name != "." && name != "..")
                list.push_back(name);
        }
    };
    listInto(names);
    if (names.empty())
        return nullptr;
    bool listedAgain = false;
    for (size_t i = 0;; ++i)
    {
        if (i == names.size())
        {
            if (listedAgain)
                return nullptr;
            listedAgain = true;
            dynamic_array<core::string> again(kMemCloudService);
            listInto(again);
            for (const core::string& name : again)
                names.push_back(name);
            i = 0;
            if (names.empty())
                return nullptr;
        }
        if (!IsStarted())
            return nullptr;
        const core::string name = names[i];
        if (name == m_FolderBeingWritten)
            return nullptr;
        DeleteFailureMap::iterator failure = m_DeleteFailures.find(name);
        if (failure == m_DeleteFailures.end())
        {
            uint32_t sessionTime = 0;
            uint16_t folderNumber = 0;
            SessionContainer::ConvertFromFolderTime(name, sessionTime, folderNumber);
            if (IsExpired(sessionTime))
            {
                // The second walk meets folders this search already deleted:
                // each dropped container counts once.
                if (FileSystemEntry(AppendPathName(m_ArchiveFolder, name).c_str()).Exists())
                    ++m_ExpiredSessionsDropped;
            }
            else if (!m_OwnContainer.IsDispatched(name) &&
                     m_OwnContainer.Restore(name, m_RestoreBuffer, m_RestoreBufferLength))
                return &m_OwnContainer;
        }
        if (m_OwnContainer.DeleteArchive(name))
        {
            m_DeleteFailures.erase(name);
        }
        else
        {
            failure = m_DeleteFailures.find(name);
            if (failure == m_DeleteFailures.end())
                m_DeleteFailures[name] = 1;
            else
                ++failure->second;
        }
    }
}

bool DataDispatcher::PrepareSessionContainerForDispatching(SessionContainer& container)
{
    if (!IsStarted())
        return false;
    m_Idle.store(false, std::memory_order_release);
    container.SetInUse(true);
    container.SetDispatching(true);
    m_ContainerInDispatch = &container;
    if (PrepareDataBlock(container) != 0)
        return true;
    container.DeleteArchive(container.GetFolderName());
    container.ResetData();
    ClearContainerInDispatch(container);
    return false;
}

void DataDispatcher::ClearContainerInDispatch(SessionContainer& container)
{
    if (m_ContainerInDispatch == &container)
        m_ContainerInDispatch = nullptr;
    m_Idle.store(true, std::memory_order_release);
}

int32_t DataDispatcher::GetDispatchFormat(const SessionContainer& container) const
{
    const core::string& key = container.GetGroupKey().GetText();
    if (key.empty())
        return m_Config != nullptr ? m_Config->dispatchFormat : 0;
    // The key comes from disk: a run of digits past any format saturates
    // instead of overflowing (and wrapping onto a real format).
    int64_t value = 0;
    for (char c : key)
    {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        if (value > INT32_MAX)
            return INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

size_t DataDispatcher::PrepareDataBlock(SessionContainer& container)
{
    if (m_Config == nullptr)
        return 0;
    const CloudServiceConfig& config = *m_Config;
    for (;;)
    {
        size_t count = container.GetEventQueue().size();
        if (config.eventsPerBlock != 0 && config.eventsPerBlock < count)
            count = config.eventsPerBlock;
        if (count == 0)
            return 0;
        const int32_t format = GetDispatchFormat(container);
        size_t skipped = 0;
        size_t placed = 0;
        m_Body.clear();
        if (format == 3)
        {
            const core::string& key = container.GetGroupKey().GetText();
            const size_t bar = key.find('|');
            core::string url = (bar == core::string::npos || bar + 1 == key.size()) ? key : key.substr(bar + 1);
            m_Client->SetUrl(url);
            m_Body = container.GetEventQueue()[0]->GetJson();
            count = 1;
            placed = 1;
        }
        else if (format == 1)
        {
            m_Client->SetUrl(config.jsonArrayUrl);
            placed = container.GetJsonArrayDataBlock(count, config.headerKey.c_str(), config.eventsKey.c_str(), m_Body,
                                                     skipped);
        }
        else
        {
            m_Client->SetUrl(config.jsonLinesUrl);
            placed = container.GetJsonDataBlock(count, config.commonKey.c_str(), m_Body, skipped);
        }
        if (count == skipped)
        {
            // Every event of the range failed validation: purge them unsent.
            container.PurgeEvents(count);
            continue;
        }
        m_BlockEventCount = placed;
        m_SkippedCount = skipped;
        SetupWebRequest();
        ++m_ContinuousRequestCount;
        if (config.maxContinuousRequests != 0 && m_ContinuousRequestCount > config.maxContinuousRequests &&
            config.continuousRequestPause != 0)
        {
            m_WaitStart.store(GetSecondsSinceStartup(), std::memory_order_release);
            m_WaitLength.store(config.continuousRequestPause, std::memory_order_release);
            m_ContinuousRequestCount = 1;
            return placed;
        }
        PreformWebDispatch();
        return placed;
    }
}

void DataDispatcher::SetupWebRequest()
{
    m_AttemptCount = 0;
    if (m_Config != nullptr)
        m_RequestRetryWaits = m_Config->retryWaits;
    m_Client->SetRequestHeader("Accept", "*/*");
    m_Client->SetRequestHeader("Content-Type", "application/json");
    char text[40];
    std::snprintf(text, sizeof(text), "%u", static_cast<unsigned>(m_BlockEventCount));
    m_Client->SetRequestHeader("event_count", text);
    m_Client->SetData(reinterpret_cast<const unsigned char*>(m_Body.c_str()), m_Body.size());
    uint64_t halves[2] = {0, 0};
    SpookyHash::Hash128(m_Body.c_str(), m_Body.size(), &halves[0], &halves[1]);
    static const char kDigits[] = "0123456789abcdef";
    char hex[33];
    for (int half = 0; half < 2; ++half)
    {
        for (int byte = 0; byte < 8; ++byte)
        {
            const unsigned value = static_cast<unsigned>((halves[half] >> (8 * byte)) & 0xFF);
            hex[half * 16 + byte * 2] = kDigits[value >> 4];
            hex[half * 16 + byte * 2 + 1] = kDigits[value & 0xF];
        }
    }
    hex[32] = '\0';
    m_Client->SetRequestHeader("data_block_id", hex);
    m_Client->SetRequestHeader("expired_session_dropped", FormatUnsigned(m_ExpiredSessionsDropped));
    m_ExpiredSessionsDropped = 0;
}

void DataDispatcher::PreformWebDispatch()
{
    ++m_AttemptCount;
    m_Client->SetRequestHeader("data_retry_count", FormatUnsigned(m_AttemptCount));
    m_Client->SetRequestHeader("continuous_request", FormatUnsigned(m_ContinuousRequestCount));
    m_Downloader.ClearDone();
    m_Client->PerformPost();
}

void DataDispatcher::OnRestDownloaderDone(RestDownloader* downloader)
{
    if (!IsStarted())
        return;
    const int status = m_Client->GetResponseStatus();
    const bool aborted = downloader != nullptr && downloader->IsAborted();
    if (aborted && !(status >= 400 && status <= 499))
    {
        const dynamic_array<uint32_t>& waits = m_RequestRetryWaits;
        uint64_t index = m_RetryIndex.load(std::memory_order_acquire);
        if (index + 1 < waits.size())
            m_RetryIndex.store(++index, std::memory_order_release);
        m_WaitStart.store(GetSecondsSinceStartup(), std::memory_order_release);
        // The length goes last: the frame reads it to see a wait pending.
        m_WaitLength.store(waits.empty() ? 60u : waits[index], std::memory_order_release);
        return;
    }
    m_WaitLength.store(0, std::memory_order_release);
    m_RetryIndex.store(0, std::memory_order_release);
    Schedule(&JobOnDataBlockConsumed);
}

void DataDispatcher::PreformRetryWebDispatch()
{
    SessionContainer* container = m_ContainerInDispatch;
    if (!IsStarted())
        return;
    if (container == nullptr)
    {
        // A delete-failure report that failed: it is not sent again.
        SetupSessionContainerToDispatch();
        return;
    }
    if (!IsExpired(container->GetSessionTime()))
    {
        PreformWebDispatch();
        return;
    }
    ++m_ExpiredSessionsDropped;
    if (ReleaseDispatchSessionContainer(*container, true))
        SetupSessionContainerToDispatch();
}

void DataDispatcher::OnDataBlockConsumed()
{
    SessionContainer* container = m_ContainerInDispatch;
    if (container != nullptr)
    {
        container->PurgeEvents(static_cast<size_t>(m_BlockEventCount + m_SkippedCount));
        if (!IsStarted())
        {
            SaveDirtyDispatchSessionContainer(*container);
            return;
        }
        if (PrepareDataBlock(*container) != 0)
            return;
        if (!ReleaseDispatchSessionContainer(*container, true))
            return;
    }
    else if (!IsStarted())
    {
        return;
    }
    SetupSessionContainerToDispatch();
}

bool DataDispatcher::ReleaseDispatchSessionContainer(SessionContainer& container, bool markOnFailure)
{
    if (!container.DeleteArchive(container.GetFolderName()) && markOnFailure)
    {
        container.MarkAsDispatched(container.GetFolderName());
        HandleDeleteFailure(container);
        return false;
    }
    container.ResetData();
    ClearContainerInDispatch(container);
    return true;
}

void DataDispatcher::SaveDirtyDispatchSessionContainer(SessionContainer& container)
{
    if (!container.IsDirty())
        return;
    if (container.GetEventQueue().empty())
        container.DeleteArchive(container.GetFolderName());
    else
        container.ArchiveDirtyEventQueue();
    container.ResetData();
    ClearContainerInDispatch(container);
}

void DataDispatcher::HandleDeleteFailure(SessionContainer& container)
{
    const int32_t format = GetDispatchFormat(container);
    m_DeleteFailures[container.GetFolderName()] = 1;
    m_SkippedCount = 0;
    bool send = true;
    if (format == 1)
    {
        m_Client->SetUrl(m_Config->jsonArrayUrl);
        container.GetDeleteErrorJsonDataBlockAsJsonArray(m_Config->headerKey.c_str(), m_Config->eventsKey.c_str(),
                                                         m_Body);
        m_BlockEventCount = 1;
    }
    else if (format != 3)
    {
        m_Client->SetUrl(m_Config->jsonLinesUrl);
        container.GetDeleteErrorJsonDataBlock(m_Config->commonKey.c_str(), m_Body);
        m_BlockEventCount = 1;
    }
    else
    {
        // Nothing to report a one-event container's folder with: search on instead.
        m_BlockEventCount = 0;
        send = false;
    }
    container.ResetData();
    if (m_ContainerInDispatch == &container)
        m_ContainerInDispatch = nullptr;
    if (send)
    {
        // Not idle while the report is in flight: a container handed over now
        // would start a second request on the one client and rewrite the body
        // under it. The report's outcome ends the busy spell.
        SetupWebRequest();
        PreformWebDispatch();
    }
    else
    {
        m_Idle.store(true, std::memory_order_release);
        Schedule(&JobSetupSessionContainerToDispatch);
    }
}
} // namespace CloudWebService
} // namespace VorlaEngine
