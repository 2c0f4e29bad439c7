#pragma once
// Everything one kind of cloud service needs: its folder in the persistent
// data, a one-thread job queue, the session event manager that archives queued
// events, the data dispatcher that uploads the archives, and a small store of
// files in the service folder (saved, restored, or downloaded from a server).
// Created by the cloud web services manager; main thread unless said otherwise.

#include "Runtime/CloudWebServices/CloudJobScheduler.h"
#include "Runtime/CloudWebServices/CloudServiceConfig.h"
#include "Runtime/CloudWebServices/DataDispatcher.h"
#include "Runtime/CloudWebServices/SessionEventManager.h"
#include "Runtime/CloudWebServices/WebFileDownloader.h"
#include "Runtime/CloudWebServices/WebRequestRestClient.h"
#include "Runtime/CloudWebServices/WebRequestRestHeaderMap.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/Threads/Mutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace VorlaEngine
{
namespace CloudWebService
{
class CloudEventInfo;
}
}

// Not owned by the handler. OnSaveFileFromServerDone comes on the main
// thread, OnRestoreFileAsyncDone on the handler's job thread.
class ICloudServiceHandlerListener
{
public:
    virtual void OnSaveFileFromServerDone(const core::string& fileName, const core::string& entityTag,
                                          bool contentChanged, int responseStatus) = 0;
    virtual void OnRestoreFileAsyncDone(const core::string& fileName, const core::string& data, bool success) = 0;
    virtual ~ICloudServiceHandlerListener() {}
};

class CloudServiceHandler
{
public:
    enum ServiceType : int32_t
    {
        kUnknownType = 0,
        kAnalytics = 1,
        // Never gets per-frame work.
        kEditor = 2,
        kServiceTypeCount = 3,
    };

    // Bits of Initialize's flags.
    enum InitModeFlags : uint32_t
    {
        kDeleteArchiveFolder = 1,
        kDeleteServiceFolder = 2,
    };

    typedef VorlaEngine::CloudWebService::WebFileDownloader<WebRequestRestClient, WebRequestRestHeaderMap>
        FileDownloader;

    // "UnknownType", "Analytics", "Editor"; null outside 0..2.
    static const char* GetServiceTypeName(ServiceType type);

    // Reference count 1, not initialised. Allocate with kMemCloudService:
    // the last Release frees it under that label.
    CloudServiceHandler();
    ~CloudServiceHandler();
    CloudServiceHandler(const CloudServiceHandler&) = delete;
    CloudServiceHandler& operator=(const CloudServiceHandler&) = delete;

    void SetServiceType(ServiceType type) { m_ServiceType = type; }
    ServiceType GetServiceType() const { return m_ServiceType; }
    void SetServiceName(const core::string& name) { m_ServiceName = name; }
    const core::string& GetServiceName() const { return m_ServiceName; }

    // The identifier names a folder: empty, ".", ".." or one holding a slash
    // is refused with an error and nothing is deleted, as is any identifier
    // when the app has no data or cache folder. False when initialised.
    bool Initialize(const core::string& identifier, uint32_t initModeFlags);
    bool CloseService();
    bool IsInitialized() const { return m_Initialized; }

    // Any thread. The Release that reaches 0 closes, destroys and frees the
    // handler: not on its job thread, which the close waits for.
    void Retain();
    void Release();
    int32_t GetReferenceCount() const { return m_ReferenceCount.load(std::memory_order_acquire); }

    // Main thread. Waits for a restore callback the job thread is making, so
    // that a listener let go is never called again.
    void SetICloudServiceHandlerListener(ICloudServiceHandlerListener* listener);
    // The job thread's restore result, to the listener when there is one.
    void NotifyRestoreDone(const core::string& fileName, const core::string& data, bool success);

    bool StartEventHandler(const core::string& sessionHeader, uint32_t maxEventsPerContainer,
                           int32_t archiveTimeoutSeconds);
    bool PauseEventHandler(bool flush);
    bool StopEventHandler();
    // Copies the configuration; the headers go on every upload request. Both
    // change on the job thread, between the dispatcher's jobs that read them.
    bool StartEventDispatcher(const VorlaEngine::CloudWebService::CloudServiceConfig& config,
                              const WebRequestRestHeaderMap& headers);
    bool StopEventDispatcher();
    // Done on the job thread, after a dispatcher start asked for before it.
    bool ResetNetworkRetryIndex();
    // False when refused; the caller keeps its reference then.
    bool QueueEvent(VorlaEngine::CloudWebService::CloudEventInfo* event);
    bool FlushEvents();

    // Downloads into the service folder; headers may be null; a non-empty body
    // makes it a POST. Downloads run one at a time, in call order.
    bool SaveFileFromServer(const core::string& fileName, const core::string& url,
                            const WebRequestRestHeaderMap* headers, const core::string& requestBody);
    bool SaveFile(const core::string& fileName, const core::string& data);
    bool SaveFile(const core::string& fileName, const void* data, size_t length);
    // A missing, unreadable or empty file gives false and leaves data unchanged.
    // Also on the job thread, for the asynchronous restore.
    bool RestoreDataFile(const core::string& fileName, core::string& data);
    // The listener hears on the job thread; not at all when closed in the meantime.
    bool RestoreDataFileAsync(const core::string& fileName);

    // Once a frame; true asks the manager to drop the handler from its per-frame list.
    bool PlayerLoopHandler();

    const core::string& GetIdentifier() const { return m_Identifier; }
    const core::string& GetServiceFolderPath() const { return m_ServiceFolderPath; }
    const core::string& GetArchiveFolderPath() const { return m_ArchiveFolderPath; }
    const VorlaEngine::CloudWebService::CloudServiceConfig& GetConfig() const { return m_Config; }
    VorlaEngine::CloudWebService::SessionEventManager& GetSessionEventManager() { return m_SessionEventManager; }
    VorlaEngine::CloudWebService::DataDispatcher& GetDataDispatcher() { return m_DataDispatcher; }
    WebRequestRestClient& GetRestClient() { return m_RestClient; }
    size_t GetPendingDownloadCount() const { return m_PendingDownloads.size(); }
    ICloudServiceHandlerListener* GetListener() const { return m_Listener; }

    static const size_t kRestoreBufferSize = 2048;

private:
    struct DispatchSetup;
    static void ApplyDispatchSetupJob(void* setup);
    static void ResetNetworkRetryIndexJob(void* handler);
    // False when the app has neither a persistent data nor a cache folder.
    bool InitServiceFolder(uint32_t initModeFlags);
    void StartFileDownload(FileDownloader& downloader);
    void ServeFileDownloads();
    void FinishFileDownload(FileDownloader& downloader);
    core::string FilePath(const core::string& fileName) const;

    ServiceType m_ServiceType;
    core::string m_Identifier;
    core::string m_ServiceName;
    core::string m_ServiceFolderPath;
    core::string m_ArchiveFolderPath;
    VorlaEngine::CloudWebService::CloudServiceConfig m_Config;
    VorlaEngine::CloudWebService::CloudJobScheduler m_JobScheduler;
    VorlaEngine::CloudWebService::SessionEventManager m_SessionEventManager;
    // Declared before the dispatcher, which keeps a reference to it.
    WebRequestRestClient m_RestClient;
    VorlaEngine::CloudWebService::DataDispatcher m_DataDispatcher;
    char* m_RestoreBuffer;
    // Read by the job thread's restores.
    std::atomic<bool> m_Initialized;
    std::atomic<int32_t> m_ReferenceCount;
    ICloudServiceHandlerListener* m_Listener;
    // Held while the listener is set and while the job thread calls it.
    Mutex m_ListenerMutex;
    dynamic_array<FileDownloader*> m_PendingDownloads;
};
