#include "Runtime/CloudWebServices/SessionContainer.h"

#include "Runtime/CloudWebServices/CloudEventInfo.h"
#include "Runtime/CloudWebServices/DataErrorEvent.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/SystemInfo.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"

#include <xxhash.h>

#include <ctime>

namespace VorlaEngine
{
namespace CloudWebService
{
namespace
{
constexpr uint32_t kFolderNameSeed = 0x8F37154B;
constexpr uint64_t kFolderNumberRange = 100000;
// Excluded from device backups.
constexpr uint32_t kArchiveFileFlagsMask = 10;
constexpr uint32_t kArchiveFileFlags = 10;
constexpr size_t kBlockReserve = 512;

const char kEventsFile[] = "e";
const char kHeaderFile[] = "s";
const char kGroupKeyFile[] = "g";
const char kDispatchedFile[] = "d";

uint32_t SystemSecondsSince1970()
{
    return static_cast<uint32_t>(time(nullptr));
}

SessionContainer::SecondsSince1970Function gSecondsSince1970 = SystemSecondsSince1970;

// Created when missing, flagged, then opened for writing from its start.
bool OpenArchiveFile(const core::string& path, FileAccessor& file)
{
    if (!CreateAsFileIfNotExists(path.c_str()))
        return false;
    GetSystemInfoProvider().SetFileFlags(path.c_str(), kArchiveFileFlagsMask, kArchiveFileFlags);
    return file.Open(path.c_str(), kFilePermissionWrite);
}

bool WriteHeaderFile(const core::string& path, const SessionHeader& header)
{
    FileAccessor file;
    if (!OpenArchiveFile(path, file))
        return false;
    const bool ok = header.SaveToFile(file);
    file.Close();
    return ok;
}

bool WriteEventsFile(const core::string& path, const SessionEventQueue& queue)
{
    FileAccessor file;
    if (!OpenArchiveFile(path, file))
        return false;
    const bool ok = queue.SaveToFile(file);
    file.Close();
    return ok;
}

bool ReadHeaderFile(const core::string& path, SessionHeader& header)
{
    FileAccessor file;
    if (!file.Open(path.c_str(), kFilePermissionRead))
        return false;
    const bool ok = header.RestoreFromFile(file);
    file.Close();
    return ok;
}

void AppendHeaderMember(core::string& body, const char* key, const SessionHeader& header)
{
    body.append(1, '"');
    body.append(key);
    body.append("\":", 2);
    body.append(header.GetText());
}

// {"<key>":header} and a newline, when there is a header.
void AppendHeaderLine(core::string& body, const char* key, const SessionHeader& header)
{
    if (header.empty())
        return;
    body.append(1, '{');
    AppendHeaderMember(body, key, header);
    body.append("}\n", 2);
}

void BuildArrayBlock(core::string& body, const char* headerKey, const char* eventsKey, const SessionHeader& header,
                     const core::string& events)
{
    body.clear();
    body.reserve(kBlockReserve);
    body.append(1, '{');
    if (!header.empty())
    {
        AppendHeaderMember(body, headerKey, header);
        body.append(1, ',');
    }
    body.append(1, '"');
    body.append(eventsKey);
    body.append("\":", 2);
    body.append(events);
    body.append(1, '}');
}
} // namespace

uint16_t SessionContainer::m_FolderCounter = 0;

void SessionContainer::SetSecondsSince1970Function(SecondsSince1970Function function)
{
    gSecondsSince1970 = function != nullptr ? function : SystemSecondsSince1970;
}

uint32_t SessionContainer::GetSecondsSince1970()
{
    return gSecondsSince1970();
}

SessionContainer::SessionContainer()
    : m_ArchiveRoot(kMemCloudService)
    , m_FolderName(kMemCloudService)
    , m_Owner(nullptr)
    , m_InUse(0)
    , m_Dirty(0)
    , m_HeaderDirty(0)
    , m_Dispatching(0)
    , m_TimerStarted(0)
    , m_TimerExpired(0)
    , m_FolderId(0)
    , m_Index(0)
    , m_SessionTime(0)
    , m_FolderNumber(0)
    , m_FolderLocked(0)
    , m_EventsFileDeleted(0)
    , m_EventsFileLocked(0)
    , m_HeaderFileDeleted(0)
    , m_HeaderFileLocked(0)
{
}

SessionContainer::~SessionContainer() = default;

void SessionContainer::AssignFolderId()
{
    m_SessionTime = GetSecondsSince1970();
    m_FolderNumber = m_FolderCounter;
    ++m_FolderCounter;
    m_FolderId = static_cast<uint64_t>(m_SessionTime) * kFolderNumberRange + m_FolderNumber;
}

bool SessionContainer::AddEvent(CloudEventInfo* event)
{
    m_EventQueue.InternalAddEvent(event);
    if (m_FolderId == 0)
        AssignFolderId();
    m_Dirty = 1;
    return true;
}

void SessionContainer::PurgeEvents(size_t count)
{
    if (m_EventQueue.empty())
        return;
    m_EventQueue.PurgeItems(count);
    m_Dirty = 1;
}

void SessionContainer::ResetData()
{
    m_FolderName.clear();
    m_GroupKey.clear();
    m_SessionHeader.clear();
    m_EventQueue.PurgeQueue();
    m_Dispatching = 0;
    m_Dirty = 0;
    m_HeaderDirty = 0;
    m_InUse = 0;
    m_TimerStarted = 0;
    m_TimerExpired = 0;
    m_FolderId = 0;
    m_SessionTime = 0;
    m_FolderNumber = 0;
}

bool SessionContainer::Archive()
{
    if (m_FolderName.empty())
    {
        if (m_FolderId == 0)
            AssignFolderId();
        const core::string& header = m_SessionHeader.GetText();
        const uint32_t hash = XXH32(header.data(), header.size(), kFolderNameSeed);
        m_FolderName = Format("%llu.%08x", static_cast<unsigned long long>(m_FolderId), hash);
    }
    const core::string folderPath = AppendPathName(m_ArchiveRoot, m_FolderName);
    if (!CreateAsDirectoryIfNotExists(folderPath.c_str(), false))
        return false;

    bool headerResult = true;
    if (m_HeaderDirty)
    {
        headerResult = WriteHeaderFile(AppendPathName(folderPath, kHeaderFile), m_SessionHeader);
        if (!m_GroupKey.empty())
            WriteHeaderFile(AppendPathName(folderPath, kGroupKeyFile), m_GroupKey);
    }
    const bool eventsResult = WriteEventsFile(AppendPathName(folderPath, kEventsFile), m_EventQueue);

    // Events that are not on disk keep the container dirty, whatever the header did.
    const bool eventsSafe = eventsResult || m_EventQueue.empty();
    if (!(headerResult || eventsResult) || !eventsSafe)
    {
        if (headerResult)
            m_HeaderDirty = 0;
        return false;
    }
    m_Dirty = 0;
    if (headerResult)
        m_HeaderDirty = 0;
    return true;
}

bool SessionContainer::ArchiveDirtyEventQueue()
{
    // Never archived: there is no folder to rewrite, and "e" must not land in the root.
    if (!m_Dirty || m_FolderName.empty())
        return false;
    const core::string folderPath = AppendPathName(m_ArchiveRoot, m_FolderName);
    const bool ok = WriteEventsFile(AppendPathName(folderPath, kEventsFile), m_EventQueue);
    if (ok)
        m_Dirty = 0;
    return ok;
}

bool SessionContainer::Restore(const core::string& folderName, char* buffer, size_t length)
{
    const core::string folderPath = AppendPathName(m_ArchiveRoot, folderName);
    ConvertFromFolderTime(folderName, m_SessionTime, m_FolderNumber);
    m_FolderId = StringToUInt64(folderName.c_str());
    m_FolderName = folderName;
    // Nothing of a folder restored before, even one that failed, may carry over.
    m_EventQueue.PurgeQueue();
    m_SessionHeader.clear();
    m_GroupKey.clear();

    bool eventsResult = false;
    {
        FileAccessor file;
        if (file.Open(AppendPathName(folderPath, kEventsFile).c_str(), kFilePermissionRead))
        {
            eventsResult = m_EventQueue.RestoreFromFile(file, buffer, length);
            file.Close();
        }
    }
    const bool headerResult = ReadHeaderFile(AppendPathName(folderPath, kHeaderFile), m_SessionHeader);
    ReadHeaderFile(AppendPathName(folderPath, kGroupKeyFile), m_GroupKey);

    if (!(eventsResult || headerResult))
        return false;
    m_Dirty = 0;
    m_HeaderDirty = 0;
    return true;
}

bool SessionContainer::IsDispatched(const core::string& folderName) const
{
    const core::string path = AppendPathName(AppendPathName(m_ArchiveRoot, folderName), kDispatchedFile);
    return FileSystemEntry(path.c_str()).Exists();
}

void SessionContainer::MarkAsDispatched(const core::string& folderName)
{
    const core::string path = AppendPathName(AppendPathName(m_ArchiveRoot, folderName), kDispatchedFile);
    CreateAsFileIfNotExists(path.c_str());
}

bool SessionContainer::DeleteArchive(const core::string& folderName)
{
    m_FolderLocked = 0;
    m_EventsFileDeleted = 0;
    m_EventsFileLocked = 0;
    m_HeaderFileDeleted = 0;
    m_HeaderFileLocked = 0;
    const core::string folderPath = AppendPathName(m_ArchiveRoot, folderName);
    FileSystemEntry folder(folderPath.c_str());
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        folder.Delete(true);
        if (!folder.Exists())
            return true;
    }
    HandleDeleteArchivedFolderError(folderPath);
    folder.Delete(true);
    return !folder.Exists();
}

void SessionContainer::HandleDeleteArchivedFolderError(const core::string& folderPath)
{
    FileSystemEntry folder(folderPath.c_str());
    if (folder.Exists())
        m_FolderLocked = folder.IsLocked() ? 1 : 0;

    struct FileDetail
    {
        const char* name;
        uint8_t* deleted;
        uint8_t* locked;
    };
    const FileDetail details[] = {
        {kEventsFile, &m_EventsFileDeleted, &m_EventsFileLocked},
        {kHeaderFile, &m_HeaderFileDeleted, &m_HeaderFileLocked},
    };
    for (const FileDetail& detail : details)
    {
        const core::string path = AppendPathName(folderPath, detail.name);
        FileSystemEntry file(path.c_str());
        if (!file.Exists())
        {
            *detail.deleted = 1;
            continue;
        }
        if (file.Delete(false) && !file.Exists())
        {
            *detail.deleted = 1;
            continue;
        }
        *detail.locked = file.IsLocked() ? 1 : 0;
        // A file that will not go is at least emptied of its events.
        {
            FileAccessor accessor;
            if (accessor.Open(path.c_str(), kFilePermissionWrite))
            {
                const char newline = '\n';
                uint64_t written = 0;
                accessor.Write(1, &newline, &written);
                accessor.Close();
            }
        }
        file.Delete(false);
        *detail.deleted = file.Exists() ? 0 : 1;
    }
}

size_t SessionContainer::GetJsonDataBlock(size_t count, const char* commonKey, core::string& body, size_t& skipped) const
{
    core::string events(kMemCloudService);
    const size_t placed = m_EventQueue.GetEventsAsJsonData(count, events, skipped);
    if (placed == 0)
        return 0;
    body.clear();
    body.reserve(kBlockReserve);
    AppendHeaderLine(body, commonKey, m_SessionHeader);
    body.append(events);
    return placed;
}

size_t SessionContainer::GetJsonArrayDataBlock(size_t count, const char* headerKey, const char* eventsKey,
                                               core::string& body, size_t& skipped) const
{
    core::string events(kMemCloudService);
    const size_t placed = m_EventQueue.GetEventsAsJsonArray(count, events, skipped);
    if (placed == 0)
        return 0;
    BuildArrayBlock(body, headerKey, eventsKey, m_SessionHeader, events);
    return placed;
}

core::string SessionContainer::PrepareDataErrorEvent() const
{
    DataErrorEvent event;
    FolderErrorDetail& detail = event.GetDetail();
    detail.path = m_ArchiveRoot;
    detail.folder = m_FolderName;
    if (detail.files.size() < 2)
        detail.files.resize_initialized(2);
    detail.files[0].name = kEventsFile;
    detail.files[0].result = m_EventsFileDeleted;
    detail.files[0].locked = m_EventsFileLocked;
    detail.files[1].name = kHeaderFile;
    detail.files[1].result = m_HeaderFileDeleted;
    detail.files[1].locked = m_HeaderFileLocked;
    core::string json(kMemCloudService);
    event.ToJsonString(json, 0, nullptr);
    return json;
}

bool SessionContainer::GetDeleteErrorJsonDataBlock(const char* commonKey, core::string& body) const
{
    body.clear();
    body.reserve(kBlockReserve);
    AppendHeaderLine(body, commonKey, m_SessionHeader);
    body.append(PrepareDataErrorEvent());
    return true;
}

bool SessionContainer::GetDeleteErrorJsonDataBlockAsJsonArray(const char* headerKey, const char* eventsKey,
                                                              core::string& body) const
{
    core::string events(kMemCloudService);
    events.append(1, '[');
    events.append(PrepareDataErrorEvent());
    events.append(1, ']');
    BuildArrayBlock(body, headerKey, eventsKey, m_SessionHeader, events);
    return true;
}

void SessionContainer::ConvertFromFolderTime(const core::string& folderName, uint32_t& sessionTime, uint16_t& folderNumber)
{
    const uint64_t value = StringToUInt64(folderName.c_str());
    sessionTime = static_cast<uint32_t>(value / kFolderNumberRange);
    folderNumber = static_cast<uint16_t>(value % kFolderNumberRange);
}
} // namespace CloudWebService
} // namespace VorlaEngine
