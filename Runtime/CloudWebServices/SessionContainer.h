#pragma once
// One group of cloud events with its session header, archived as one folder
// under the handler's archive folder so the events survive restarts until
// they are sent or expire. The folder holds "s" (session header), "g" (group
// key), "e" (event records) and, once sent but not deletable, the marker "d".

#include "Runtime/CloudWebServices/SessionEventQueue.h"
#include "Runtime/CloudWebServices/SessionHeader.h"
#include "Runtime/Core/String.h"

#include <cstddef>
#include <cstdint>

namespace VorlaEngine
{
namespace CloudWebService
{
class CloudEventInfo;
class SessionEventManager;

class SessionContainer
{
public:
    // Seconds since 1970; tests put their own clock in. Null restores the system clock.
    typedef uint32_t (*SecondsSince1970Function)();
    static void SetSecondsSince1970Function(SecondsSince1970Function function);
    static uint32_t GetSecondsSince1970();

    SessionContainer();
    ~SessionContainer();
    SessionContainer(const SessionContainer&) = delete;
    SessionContainer& operator=(const SessionContainer&) = delete;

    // Takes a reference on the event; the first event fixes the session time
    // and folder number. Always true.
    bool AddEvent(CloudEventInfo* event);
    void PurgeEvents(size_t count);
    // Keeps the index, the owner and the archive root.
    void ResetData();

    // Writes the folder: "s" and "g" when the header is dirty, then "e".
    // True, and clean, only when "e" was written or there were no events.
    bool Archive();
    // Rewrites "e" when dirty.
    bool ArchiveDirtyEventQueue();
    bool Restore(const core::string& folderName, char* buffer, size_t length);

    bool IsDispatched(const core::string& folderName) const;
    void MarkAsDispatched(const core::string& folderName);
    // Three tries; the delete-error details tell what stood in the way.
    bool DeleteArchive(const core::string& folderName);

    // Dispatch format 2: an optional {"<commonKey>":header} line, then one line per event.
    size_t GetJsonDataBlock(size_t count, const char* commonKey, core::string& body, size_t& skipped) const;
    // Dispatch format 1: {"<headerKey>":header,"<eventsKey>":[events]}.
    size_t GetJsonArrayDataBlock(size_t count, const char* headerKey, const char* eventsKey, core::string& body,
                                 size_t& skipped) const;
    // The data error event for a folder that could not be deleted, in either form.
    bool GetDeleteErrorJsonDataBlock(const char* commonKey, core::string& body) const;
    bool GetDeleteErrorJsonDataBlockAsJsonArray(const char* headerKey, const char* eventsKey, core::string& body) const;

    static void ConvertFromFolderTime(const core::string& folderName, uint32_t& sessionTime, uint16_t& folderNumber);
    static uint16_t GetIndexFromDataId(uint64_t containerId) { return static_cast<uint16_t>(containerId & 0xFFFF); }
    // Index in the low 16 bits, session time in the high 32.
    uint64_t GetContainerId() const { return (static_cast<uint64_t>(m_SessionTime) << 32) | m_Index; }

    const core::string& GetArchiveRoot() const { return m_ArchiveRoot; }
    void SetArchiveRoot(const core::string& root) { m_ArchiveRoot = root; }
    const core::string& GetFolderName() const { return m_FolderName; }
    SessionEventManager* GetOwner() const { return m_Owner; }
    void SetOwner(SessionEventManager* owner) { m_Owner = owner; }
    SessionHeader& GetGroupKey() { return m_GroupKey; }
    const SessionHeader& GetGroupKey() const { return m_GroupKey; }
    SessionHeader& GetSessionHeader() { return m_SessionHeader; }
    const SessionHeader& GetSessionHeader() const { return m_SessionHeader; }
    SessionEventQueue& GetEventQueue() { return m_EventQueue; }
    const SessionEventQueue& GetEventQueue() const { return m_EventQueue; }

    bool IsInUse() const { return m_InUse != 0; }
    void SetInUse(bool value) { m_InUse = value; }
    bool IsDirty() const { return m_Dirty != 0; }
    bool IsHeaderDirty() const { return m_HeaderDirty != 0; }
    void SetHeaderDirty(bool value) { m_HeaderDirty = value; }
    bool IsDispatching() const { return m_Dispatching != 0; }
    void SetDispatching(bool value) { m_Dispatching = value; }
    bool IsTimerStarted() const { return m_TimerStarted != 0; }
    void SetTimerStarted(bool value) { m_TimerStarted = value; }
    bool IsTimerExpired() const { return m_TimerExpired != 0; }
    void SetTimerExpired(bool value) { m_TimerExpired = value; }
    uint64_t GetFolderId() const { return m_FolderId; }
    uint16_t GetIndex() const { return m_Index; }
    void SetIndex(uint16_t index) { m_Index = index; }
    uint32_t GetSessionTime() const { return m_SessionTime; }
    uint16_t GetFolderNumber() const { return m_FolderNumber; }

    bool IsFolderLocked() const { return m_FolderLocked != 0; }
    bool IsEventsFileDeleted() const { return m_EventsFileDeleted != 0; }
    bool IsEventsFileLocked() const { return m_EventsFileLocked != 0; }
    bool IsHeaderFileDeleted() const { return m_HeaderFileDeleted != 0; }
    bool IsHeaderFileLocked() const { return m_HeaderFileLocked != 0; }

    // Process-wide, wrapping at 65536; job thread only.
    static uint16_t m_FolderCounter;

private:
    void AssignFolderId();
    void HandleDeleteArchivedFolderError(const core::string& folderPath);
    core::string PrepareDataErrorEvent() const;

    core::string m_ArchiveRoot;
    core::string m_FolderName;
    SessionEventManager* m_Owner;
    SessionHeader m_GroupKey;
    SessionHeader m_SessionHeader;
    SessionEventQueue m_EventQueue;
    uint8_t m_InUse;
    uint8_t m_Dirty;
    uint8_t m_HeaderDirty;
    uint8_t m_Dispatching;
    uint8_t m_TimerStarted;
    uint8_t m_TimerExpired;
    uint64_t m_FolderId;
    uint16_t m_Index;
    uint32_t m_SessionTime;
    uint16_t m_FolderNumber;
    uint8_t m_FolderLocked;
    uint8_t m_EventsFileDeleted;
    uint8_t m_EventsFileLocked;
    uint8_t m_HeaderFileDeleted;
    uint8_t m_HeaderFileLocked;
};
} // namespace CloudWebService
} // namespace VorlaEngine
