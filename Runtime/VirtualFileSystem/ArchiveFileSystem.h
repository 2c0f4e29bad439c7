/*
 * Presents entries of mounted archives through the file system interface, and one entry through
 * the file interface. A path leads to an item, which pairs the reader that decodes the archive
 * with the directory node that gives the entry's offset and size; reading then goes through that
 * reader. Operations that would change a file or the tree are mostly answered inline with a plain
 * refusal, so they need neither the item map nor its mutex.
 */
#pragma once
// Serves the entries of mounted archives as read-only files under a mount
// point. The mutex guards the item map; open entries read through their
// archive's storage reader, which is thread-safe on its own.

#include "Runtime/Containers/hash_map.h"
#include "Runtime/Containers/stl_allocator.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/IFile.h"

#include <map>

class ArchiveFileSystem : public FileSystemHandler
{
public:
    // Neither pointer carries a reference of its own: an item is usable only while the reader
    // lives and the directory that holds the node stays unchanged.
    struct ArchiveItem
    {
        ArchiveStorageReader* reader;
        const ArchiveStorageHeader::Node* node;
    };

    ArchiveFileSystem(MemLabelId label, const char* mountPoint);
    ~ArchiveFileSystem() override;

    // False (the file system unchanged) when the archive cannot be read or is mounted already.
    bool MountArchive(const char* archivePath, const char* keyPrefix);
    // Takes over one reference on the reader.
    void AddStorage(ArchiveStorageReader* reader);
    const ArchiveItem* FindItemByPath(const char* path);
    const char* GetLocalPath(const char* path);

    bool Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior) override;
    bool Read(FileEntryData& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* read) override;
    bool Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* read) override;
    bool Write(FileEntryData& entry, uint64_t offset, uint64_t size, const void* buffer, uint64_t* written) override;
    bool Write(FileEntryData& entry, uint64_t size, const void* buffer, uint64_t* written) override;
    bool Close(FileEntryData& entry) override;
    bool Seek(FileEntryData& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(const FileEntryData& entry) override;
    // Refusals like this one ignore their arguments, so the entry is left as it was and false is
    // the sole sign that nothing happened.
    bool SetLength(FileEntryData&, uint64_t) override { return false; }
    uint64_t Size(const FileEntryData& entry) override;
    bool CanHandle(const char* path) override;
    core::string ToAbsolute(const char* path) override;
    // A path counts as absolute exactly when this handler accepts it, so a change to CanHandle
    // changes both answers.
    bool IsAbsoluteFilePath(const char* path) override { return CanHandle(path); }
    const char* Name() override { return "Archive"; }
    bool Parent(const FileEntryData& entry, core::string& out) override;
    // Hands back the entry's own path characters, not a copy, so the result must not be kept
    // longer than the entry.
    const char* Filename(const FileEntryData& entry) override { return entry.m_Path; }
    bool IsDir(const FileEntryData& entry) override;
    bool IsHidden(const FileEntryData&) override { return false; }
    bool IsSymLink(const FileEntryData&) override { return false; }
    // The same default value comes back for each entry, so comparing times cannot show that an
    // entry changed.
    DateTime LastModified(const FileEntryData&) override { return DateTime(); }
    bool IsLocked(FileEntryData&) override { return false; }
    // The hash argument is not written, so a caller must test the result before using it.
    bool HasFastHash(const FileEntryData&, Hash128&) override { return false; }
    bool SetFlags(FileEntryData&, uint32_t, uint32_t) override { return false; }
    bool CreateAsFile(FileEntryData&) override { return false; }
    bool CreateAsDir(FileEntryData&) override { return false; }
    bool Delete(FileEntryData&, bool) override { return false; }
    bool MoveToTrash(FileEntryData&) override { return false; }
    bool Target(const FileEntryData&, FileSystemEntry&) override { return false; }
    bool Lock(FileEntryData&, FileLockMode) override { return false; }
    bool Copy(FileEntryData&, FileEntryData&) override { return false; }
    VorlaGUID GetAssetGUID(const FileEntryData&) override { return VorlaGUID(); }
    bool MakeLocal(FileEntryData&, bool) override { return false; }
    bool Enumerate(const char* path, FileEntryInfoArray& results, bool recursive, void* cookie,
                   FileEnumerationFlag flags) override;
    bool Touch(FileEntryData&) override { return false; }
    bool Exists(const FileEntryData& entry) override;

private:
    // A std::map does not move its elements when others are inserted, so the address of an item
    // stays good until that item itself is erased.
    typedef std::map<core::string, ArchiveItem, std::less<core::string>,
                     stl_allocator<std::pair<const core::string, ArchiveItem>, kMemFileId>> ItemMap;

    const ArchiveItem* FindItemLocked(const char* path);

    MemLabelId m_Label;
    core::string m_MountPoint;
    // Readers appear here as raw pointers, as they do in the path table and the items; dropping
    // one means clearing it from each place before its last reference goes.
    dynamic_array<ArchiveStorageReader*> m_Storages;
    core::hash_map<core::string, ArchiveStorageReader*> m_StorageByPath;
    Mutex m_Mutex;
    ItemMap m_Items;
};

// One open archive entry: its byte range of the archive's uncompressed data.
class ArchiveReadFile : public IFile
{
public:
    ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveStorageHeader::Node* node);
    ~ArchiveReadFile() override;

    // The reader pointer doubles as the open flag.
    bool IsOpen() override { return m_Reader != nullptr; }
    bool Close() override;
    bool Read(uint64_t offset, uint64_t size, void* buffer, uint64_t* read) override;
    bool Read(uint64_t size, void* buffer, uint64_t* read) override;
    // The written count is left untouched on refusal.
    bool Write(uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(uint64_t, const void*, uint64_t*) override { return false; }
    bool Seek(int64_t offset, FileOrigin origin) override;
    uint64_t Position() override { return m_Position; }
    bool SetLength(uint64_t) override { return false; }
    // Reads the node without looking at the open state, so the node pointer must be valid whenever
    // this is called.
    uint64_t Size() override { return m_Node->size; }
    // Nothing can be written, so there is nothing to flush and success is the right answer.
    bool Flush() override { return true; }

private:
    ArchiveStorageReader* m_Reader;
    const ArchiveStorageHeader::Node* m_Node;
    uint64_t m_Position;
};
