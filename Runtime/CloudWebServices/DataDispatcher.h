#pragma once
// Uploads archived session containers to the collection server, one data
// block per POST, and deletes each archive once all its events are accepted.
// Limits requests in a row, waits between failed attempts, drops containers
// past their expiry and reports folders that cannot be deleted.

#include "Runtime/CloudWebServices/CloudServiceConfig.h"
#include "Runtime/CloudWebServices/ICloudJobScheduler.h"
#include "Runtime/CloudWebServices/IDataProducerListener.h"
#include "Runtime/CloudWebServices/RestDownloader.h"
#include "Runtime/CloudWebServices/SessionContainer.h"
#include "Runtime/CloudWebServices/WebRequestRestClient.h"
#include "Runtime/Core/String.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/stl_allocator.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>

namespace VorlaEngine
{
namespace CloudWebService
{
class DataDispatcher : public IDataProducerListener, public IRestDownloaderListener
{
public:
    enum State
    {
        kUninitialized = 0,
        kStarted = 1,
        kStopped = 3,
    };

    // Seconds since start-up; tests put their own clock in. Null restores the default.
    typedef uint32_t (*SecondsSinceStartupFunction)();
    static void SetSecondsSinceStartupFunction(SecondsSinceStartupFunction function);
    static uint32_t GetSecondsSinceStartup();

    explicit DataDispatcher(IRestClient& client);
    ~DataDispatcher() override;
    DataDispatcher(const DataDispatcher&) = delete;
    DataDispatcher& operator=(const DataDispatcher&) = delete;

    bool Initialize(const core::string& archiveFolder, char* restoreBuffer, size_t restoreBufferLength,
                    ICloudJobScheduler* scheduler);
    bool Close();
    // The configuration is not copied: the caller keeps it alive while started.
    bool Start(const CloudServiceConfig& config);
    bool Stop();
    void StartJobSetupSessionContainerToDispatch();
    void ResetNetworkRetryIndex();
    // Main thread, once a frame.
    void PlayerLoopHandler();

    // From the session event manager, on the job thread.
    void OnSessionContainerArchived(SessionContainer& container) override;
    void OnSessionContainerArchivedAndReady(SessionContainer& container) override;

    void OnRestDownloaderDone(RestDownloader* downloader) override;

    int32_t GetState() const { return m_State.load(std::memory_order_acquire); }
    bool IsIdle() const { return m_Idle.load(std::memory_order_acquire); }
    uint32_t GetWaitLength() const { return m_WaitLength.load(std::memory_order_acquire); }
    uint64_t GetRetryIndex() const { return m_RetryIndex.load(std::memory_order_acquire); }
    uint32_t GetContinuousRequestCount() const { return m_ContinuousRequestCount; }
    const SessionContainer* GetContainerInDispatch() const { return m_ContainerInDispatch; }
    const core::string& GetBody() const { return m_Body; }
    uint32_t GetDeleteFailures(const core::string& folderName) const;

private:
    static void JobSetupSessionContainerToDispatch(void* self)
    {
        static_cast<DataDispatcher*>(self)->SetupSessionContainerToDispatch();
    }
    static void JobOnDataBlockConsumed(void* self) { static_cast<DataDispatcher*>(self)->OnDataBlockConsumed(); }
    static void JobPreformRetryWebDispatch(void* self) { static_cast<DataDispatcher*>(self)->PreformRetryWebDispatch(); }

    bool IsStarted() const { return GetState() == kStarted; }
    void Schedule(ICloudJobScheduler::JobFunction job);
    void SetupSessionContainerToDispatch();
    SessionContainer* FindSessionContainerToDispatch();
    bool PrepareSessionContainerForDispatching(SessionContainer& container);
    size_t PrepareDataBlock(SessionContainer& container);
    int32_t GetDispatchFormat(const SessionContainer& container) const;
    void SetupWebRequest();
    void PreformWebDispatch();
    void PreformRetryWebDispatch();
    void OnDataBlockConsumed();
    bool ReleaseDispatchSessionContainer(SessionContainer& container, bool markOnFailure);
    void SaveDirtyDispatchSessionContainer(SessionContainer& container);
    void HandleDeleteFailure(SessionContainer& container);
    void ClearContainerInDispatch(SessionContainer& container);
    bool IsExpired(uint32_t sessionTime) const;

    std::atomic<int32_t> m_State;
    const CloudServiceConfig* m_Config;
    // The waits in force when the request was set up (on the job thread): the
    // request's end reads them on the web thread while a restart may rewrite
    // the configuration's own array.
    dynamic_array<uint32_t> m_RequestRetryWaits;
    core::string m_ArchiveFolder;
    // Cleared by Close on the main thread while a job may be scheduling its follow-up.
    std::atomic<ICloudJobScheduler*> m_Scheduler;
    core::string m_FolderBeingWritten;
    std::atomic<bool> m_Idle;
    char* m_RestoreBuffer;
    size_t m_RestoreBufferLength;
    uint64_t m_BlockEventCount;
    uint64_t m_SkippedCount;
    uint64_t m_AttemptCount;
    std::atomic<uint64_t> m_RetryIndex;
    std::atomic<uint32_t> m_WaitStart;
    std::atomic<uint32_t> m_WaitLength;
    uint32_t m_ContinuousRequestCount;
    uint32_t m_ExpiredSessionsDropped;
    IRestClient* m_Client;
    RestDownloader m_Downloader;
    core::string m_Body;
    SessionContainer* m_ContainerInDispatch;
    SessionContainer m_OwnContainer;
    typedef std::map<core::string, uint32_t, std::less<core::string>,
                     stl_allocator<std::pair<const core::string, uint32_t>, kMemCloudServiceId>>
        DeleteFailureMap;
    DeleteFailureMap m_DeleteFailures;
};
} // namespace CloudWebService
} // namespace VorlaEngine
