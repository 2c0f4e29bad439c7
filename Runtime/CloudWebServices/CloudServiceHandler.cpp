#include "Runtime/CloudWebServices/CloudServiceHandler.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/CloudWebServices/CloudWebServicesManager.h"
#include "Runtime/CloudWebServices/FileRestore.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

#include <cstring>

using VorlaEngine::CloudWebService::CloudEventInfo;
using VorlaEngine::CloudWebService::CloudServiceConfig;
using VorlaEngine::CloudWebService::FileRestore;

namespace
{
const char* const kServiceTypeNames[CloudServiceHandler::kServiceTypeCount] = {"UnknownType", "Analytics", "Editor"};
const char kPathSeparator = '/';

// The identifier becomes one folder under the root, and flag 2 deletes that
// folder: a name that climbs out or reaches deeper would delete someone else's.
bool IsFolderName(const core::string& identifier)
{
    if (identifier.empty() || identifier == "." || identifier == "..")
        return false;
    return std::strchr(identifier.c_str(), '/') == nullptr && std::strchr(identifier.c_str(), '\\') == nullptr &&
           std::strlen(identifier.c_str()) == identifier.size();
}

bool IsSuccessStatus(int status)
{
    return status >= 200 && status <= 299;
}

// The finished download replaces the stored file in one step.
bool MoveOver(const core::string& from, const core::string& to)
{
    FileSystemEntry source(from.c_str());
    FileSystemEntry target(to.c_str());
    return source.m_FileSystemHandler != nullptr && source.m_FileSystemHandler->AtomicMove(source, target);
}
} // namespace

const char* CloudServiceHandler::GetServiceTypeName(ServiceType type)
{
    if (type < kUnknownType || type >= kServiceTypeCount)
        return nullptr;
    return kServiceTypeNames[type];
}

CloudServiceHandler::CloudServiceHandler()
    : m_ServiceType(kUnknownType)
    , m_Identifier(kMemCloudService)
    , m_ServiceName(kMemCloudService)
    , m_ServiceFolderPath(kMemCloudService)
    , m_ArchiveFolderPath(kMemCloudService)
    , m_DataDispatcher(m_RestClient)
    , m_RestoreBuffer(nullptr)
    , m_Initialized(false)
    , m_ReferenceCount(1)
    , m_Listener(nullptr)
    , m_PendingDownloads(kMemCloudService)
{
}

CloudServiceHandler::~CloudServiceHandler()
{
    CloseService();
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->RemoveCloudServiceHandler(this);
}

void CloudServiceHandler::Retain()
{
    m_ReferenceCount.fetch_add(1, std::memory_order_relaxed);
}

void CloudServiceHandler::Release()
{
    if (m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    CloudServiceHandler* self = this;
    VORLA_DELETE(self, kMemCloudService);
}

core::string CloudServiceHandler::FilePath(const core::string& fileName) const
{
    return AppendPathName(m_ServiceFolderPath, fileName);
}

bool CloudServiceHandler::InitServiceFolder(uint32_t initModeFlags)
{
    core::string root = GetPersistentDataPathApplicationSpecific();
    if (root.empty())
        root = GetTemporaryCachePathApplicationSpecific();
    // Without a folder of the app's own the service folder would hang off the
    // file system's root, where flag 2 deletes what the app does not own.
    if (root.empty())
        return false;
    m_ServiceFolderPath = Format("%s%c%s%c%s%c%s", root.c_str(), kPathSeparator, "Vorla", kPathSeparator,
                                 m_Identifier.c_str(), kPathSeparator, m_ServiceName.c_str());
    if (initModeFlags & kDeleteServiceFolder)
        DeleteFileOrDirectoryIfExists(m_ServiceFolderPath.c_str(), true);
    m_ArchiveFolderPath = AppendPathName(m_ServiceFolderPath, core::string("ArchivedEvents"));
    if (initModeFlags & kDeleteArchiveFolder)
        DeleteFileOrDirectoryIfExists(m_ArchiveFolderPath.c_str(), true);
    // A folder that cannot be made shows later, as failing file operations.
    if (!IsDirectoryCreated(m_ArchiveFolderPath))
        CreateDirectoryRecursive(m_ArchiveFolderPath);
    return true;
}

bool CloudServiceHandler::Initialize(const core::string& identifier, uint32_t initModeFlags)
{
    if (m_Initialized)
        return false;
    if (!IsFolderName(identifier))
    {
        ErrorString(Format("Cloud service identifier '%s' is not a folder name", identifier.c_str()).c_str());
        return false;
    }
    m_Identifier = identifier;
    if (!InitServiceFolder(initModeFlags))
    {
        ErrorString("Cloud service has no data or cache folder for its files");
        return false;
    }

    m_JobScheduler.Initialize();
    m_RestoreBuffer = static_cast<char*>(VORLA_MALLOC(kMemCloudService, kRestoreBufferSize));
    m_SessionEventManager.Initialize(m_ArchiveFolderPath, &m_JobScheduler);
    m_DataDispatcher.Initialize(m_ArchiveFolderPath, m_RestoreBuffer, kRestoreBufferSize, &m_JobScheduler);
    m_SessionEventManager.SetListener(&m_DataDispatcher);

    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->AddToPerFrameList(this);
    m_Initialized = true;
    return true;
}

bool CloudServiceHandler::CloseService()
{
    if (!m_Initialized)
        return false;
    m_Initialized = false;
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->RemoveFromPerFrameList(this);
    m_SessionEventManager.Close();
    m_DataDispatcher.Close();
    // Runs what is still queued: restores among it see the handler closed.
    m_JobScheduler.Close();
    // An upload still in flight would report to the dispatcher's downloader,
    // which goes before the client when the handler is destroyed.
    m_RestClient.Cleanup();
    VORLA_FREE(kMemCloudService, m_RestoreBuffer);
    m_RestoreBuffer = nullptr;
    for (FileDownloader* downloader : m_PendingDownloads)
    {
        downloader->GetClient().Abort();
        const core::string partialPath = downloader->GetFilePath();
        VORLA_DELETE(downloader, kMemCloudService);
        DeleteFileOrDirectoryIfExists(partialPath.c_str(), false);
    }
    m_PendingDownloads.clear();
    return true;
}

bool CloudServiceHandler::StartEventHandler(const core::string& sessionHeader, uint32_t maxEventsPerContainer,
                                            int32_t archiveTimeoutSeconds)
{
    if (!m_Initialized)
        return false;
    return m_SessionEventManager.Start(sessionHeader, maxEventsPerContainer, archiveTimeoutSeconds);
}

bool CloudServiceHandler::PauseEventHandler(bool flush)
{
    if (!m_Initialized)
        return false;
    return m_SessionEventManager.Pause(flush);
}

bool CloudServiceHandler::StopEventHandler()
{
    if (!m_Initialized)
        return false;
    return m_SessionEventManager.Stop();
}

struct CloudServiceHandler::DispatchSetup
{
    CloudServiceHandler* handler;
    CloudServiceConfig config;
    WebRequestRestHeaderMap headers;
};

void CloudServiceHandler::ApplyDispatchSetupJob(void* data)
{
    DispatchSetup* setup = static_cast<DispatchSetup*>(data);
    CloudServiceConfig& target = setup->handler->m_Config;
    const CloudServiceConfig& config = setup->config;
    target.dispatchFormat = config.dispatchFormat;
    target.eventsPerBlock = config.eventsPerBlock;
    target.archivedSessionExpiry = config.archivedSessionExpiry;
    target.maxContinuousRequests = config.maxContinuousRequests;
    target.continuousRequestPause = config.continuousRequestPause;
    target.headerKey = config.headerKey;
    target.commonKey = config.commonKey;
    target.eventsKey = config.eventsKey;
    target.jsonArrayUrl = config.jsonArrayUrl;
    target.jsonLinesUrl = config.jsonLinesUrl;
    target.retryWaits = config.retryWaits;
    for (const HeaderPair& header : setup->headers.GetHeaders())
        setup->handler->m_RestClient.SetRequestHeader(header.first, header.second);
    VORLA_DELETE(setup, kMemCloudService);
}

bool CloudServiceHandler::StartEventDispatcher(const CloudServiceConfig& config, const WebRequestRestHeaderMap& headers)
{
    if (!m_Initialized)
        return false;
    // The dispatcher's jobs read the configuration and start requests with the
    // client's headers; a running one (a resume) must not see them change
    // under it. The job queue runs the change between two of its jobs, and
    // before the search that Start asks for.
    DispatchSetup* setup = VORLA_NEW(DispatchSetup, kMemCloudService)(DispatchSetup{this, config, headers});
    if (!m_JobScheduler.ScheduleJob(&ApplyDispatchSetupJob, setup))
    {
        VORLA_DELETE(setup, kMemCloudService);
        return false;
    }
    return m_DataDispatcher.Start(m_Config);
}

bool CloudServiceHandler::StopEventDispatcher()
{
    if (!m_Initialized)
        return false;
    return m_DataDispatcher.Stop();
}

void CloudServiceHandler::ResetNetworkRetryIndexJob(void* handler)
{
    static_cast<CloudServiceHandler*>(handler)->m_DataDispatcher.ResetNetworkRetryIndex();
}

bool CloudServiceHandler::ResetNetworkRetryIndex()
{
    if (!m_Initialized)
        return false;
    // The reset takes the first wait from the handler's copy of the
    // configuration, which a start just asked for changes on the job thread:
    // it runs there too, after that change.
    return m_JobScheduler.ScheduleJob(&ResetNetworkRetryIndexJob, this);
}

bool CloudServiceHandler::QueueEvent(CloudEventInfo* event)
{
    if (!m_Initialized)
        return false;
    return m_SessionEventManager.QueueEvent(event);
}

bool CloudServiceHandler::FlushEvents()
{
    if (!m_Initialized)
        return false;
    m_DataDispatcher.StartJobSetupSessionContainerToDispatch();
    return m_SessionEventManager.FlushEvents();
}

bool CloudServiceHandler::SaveFileFromServer(const core::string& fileName, const core::string& url,
                                             const WebRequestRestHeaderMap* headers, const core::string& requestBody)
{
    if (!m_Initialized)
        return false;
    FileDownloader* downloader = VORLA_NEW(FileDownloader, kMemCloudService)();
    downloader->GetClient().SetUrl(url);
    downloader->GetClient().SetDownloader(*downloader);
    downloader->SetFileName(fileName);
    // The body goes to a side file, so a failed download leaves the stored file
    // as it was.
    if (!downloader->Initialize(FilePath(fileName) + ".download"))
    {
        VORLA_DELETE(downloader, kMemCloudService);
        return false;
    }
    if (headers != nullptr)
    {
        for (const HeaderPair& header : headers->GetHeaders())
            downloader->GetClient().SetRequestHeader(header.first, header.second);
    }
    downloader->SetRequestBody(requestBody);
    m_PendingDownloads.push_back(downloader);
    if (m_PendingDownloads.size() == 1)
        StartFileDownload(*downloader);
    return true;
}

void CloudServiceHandler::StartFileDownload(FileDownloader& downloader)
{
    // The first bytes make the side file anew; one left from an earlier
    // download must not pass for a reply without a body.
    DeleteFileOrDirectoryIfExists(downloader.GetFilePath().c_str(), false);
    WebRequestRestClient& client = downloader.GetClient();
    const core::string& body = downloader.GetRequestBody();
    if (!body.empty())
    {
        client.SetData(reinterpret_cast<const unsigned char*>(body.c_str()), body.size());
        client.PerformPost();
    }
    else
    {
        client.PerformGet();
    }
}

void CloudServiceHandler::FinishFileDownload(FileDownloader& downloader)
{
    WebRequestRestClient& client = downloader.GetClient();
    downloader.SetContentChanged(true);
    if (const core::string* tag = client.GetResponseHeader(core::string("ETag")))
    {
        downloader.SetEntityTag(*tag);
        if (const core::string* requested = client.GetRequestHeader(core::string("If-None-Match")))
            downloader.SetContentChanged(*requested != *tag);
    }
    const int status = client.GetResponseStatus();
    const core::string target = FilePath(downloader.GetFileName());
    const core::string& partialPath = downloader.GetFilePath();
    if (downloader.IsAborted() || !IsSuccessStatus(status) || !MoveOver(partialPath, target))
        DeleteFileOrDirectoryIfExists(partialPath.c_str(), false);
    // Copies: a listener that closes the handler destroys the downloader.
    const core::string fileName(downloader.GetFileName(), kMemCloudService);
    const core::string entityTag(downloader.GetEntityTag(), kMemCloudService);
    if (m_Listener != nullptr)
        m_Listener->OnSaveFileFromServerDone(fileName, entityTag, downloader.IsContentChanged(), status);
}

void CloudServiceHandler::ServeFileDownloads()
{
    if (m_PendingDownloads.empty())
        return;
    FileDownloader* downloader = m_PendingDownloads[0];
    WebRequestRestClient& client = downloader->GetClient();
    if (client.NeedsPolling())
        client.PlayerLoopHandler();
    if (!downloader->IsDone())
        return;
    FinishFileDownload(*downloader);
    // The listener may have closed the handler, which emptied the list.
    if (m_PendingDownloads.empty() || m_PendingDownloads[0] != downloader)
        return;
    m_PendingDownloads.erase(m_PendingDownloads.begin());
    VORLA_DELETE(downloader, kMemCloudService);
    if (!m_PendingDownloads.empty())
        StartFileDownload(*m_PendingDownloads[0]);
}

bool CloudServiceHandler::SaveFile(const core::string& fileName, const core::string& data)
{
    return SaveFile(fileName, data.c_str(), data.size());
}

bool CloudServiceHandler::SaveFile(const core::string& fileName, const void* data, size_t length)
{
    if (!m_Initialized)
        return false;
    RestFileDownloader writer;
    if (!writer.Initialize(FilePath(fileName)))
        return false;
    return writer.OnReceiveData(data, length) == length;
}

bool CloudServiceHandler::RestoreDataFile(const core::string& fileName, core::string& data)
{
    if (!m_Initialized)
        return false;
    const core::string path = FilePath(fileName);
    FileAccessor file;
    if (!file.Open(path.c_str(), kFilePermissionRead))
        return false;
    const uint64_t size = file.Size();
    if (size == 0)
        return false;
    data.resize(size_t(size));
    uint64_t read = 0;
    return file.Read(size, data.data(), &read);
}

bool CloudServiceHandler::RestoreDataFileAsync(const core::string& fileName)
{
    if (!m_Initialized)
        return false;
    FileRestore* restore = VORLA_NEW(FileRestore, kMemCloudService)(fileName, *this);
    if (!m_JobScheduler.ScheduleJob(&FileRestore::RestoreJob, restore))
    {
        restore->Release();
        return false;
    }
    return true;
}

void CloudServiceHandler::SetICloudServiceHandlerListener(ICloudServiceHandlerListener* listener)
{
    Mutex::AutoLock lock(m_ListenerMutex);
    m_Listener = listener;
}

// The restore listener schedules work for the main thread and returns; it
// never waits for the main thread, which may be waiting here to let it go.
void CloudServiceHandler::NotifyRestoreDone(const core::string& fileName, const core::string& data, bool success)
{
    Mutex::AutoLock lock(m_ListenerMutex);
    if (m_Listener != nullptr)
        m_Listener->OnRestoreFileAsyncDone(fileName, data, success);
}

bool CloudServiceHandler::PlayerLoopHandler()
{
    if (!m_Initialized || m_ServiceType == kEditor)
        return true;
    // A download's listener may close the handler or give back its last
    // reference: the handler lives to the end of its step, and a closed one
    // runs no timers.
    Retain();
    ServeFileDownloads();
    if (m_Initialized)
    {
        m_SessionEventManager.PlayerLoopHandler();
        m_DataDispatcher.PlayerLoopHandler();
    }
    Release();
    return false;
}

namespace VorlaEngine
{
namespace CloudWebService
{
void FileRestore::Release()
{
    if (m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    FileRestore* self = this;
    VORLA_DELETE(self, kMemCloudService);
}

void FileRestore::RestoreJob(void* userData)
{
    FileRestore* restore = static_cast<FileRestore*>(userData);
    CloudServiceHandler& handler = restore->GetHandler();
    if (handler.IsInitialized())
    {
        core::string data(kMemCloudService);
        const bool restored = handler.RestoreDataFile(restore->GetFileName(), data);
        handler.NotifyRestoreDone(restore->GetFileName(), restored ? data : core::string(), restored);
    }
    restore->Release();
}
} // namespace CloudWebService
} // namespace VorlaEngine
