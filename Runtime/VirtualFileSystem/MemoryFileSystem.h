#pragma once
// Files and folders in memory under a root ("mem:/"). Keys ignore ASCII case;
// parent folders are not created: every key stands alone. The mutex guards
// the nodes and opening; open files read and write without it.

#include "Runtime/Containers/stl_allocator.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"
#include "Runtime/VirtualFileSystem/MemoryFile.h"

#include <map>

class MemoryFileSystem : public FileSystemHandler
{
public:
    enum NodeState : uint32_t
    {
        kNodeOpenForReading = 1,
        kNodeOpenForWriting = 2,
        kNodeIdle = 8,
    };
    struct Node
    {
        MemoryFileData* data = nullptr; // null for a folder
        DateTime lastModified;
        uint32_t state = kNodeIdle;
        uint32_t flags = 0;
        uint32_t shared = 0;
        core::string spelledPath{kMemFile};
    };

    explicit MemoryFileSystem(const char* root);
    ~MemoryFileSystem() override;

    bool Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior) override;
    bool Read(FileEntryData& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* read) override;
    bool Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* read) override;
    bool Write(FileEntryData& entry, uint64_t offset, uint64_t size, const void* buffer, uint64_t* written) override;
    bool Write(FileEntryData& entry, uint64_t size, const void* buffer, uint64_t* written) override;
    bool Close(FileEntryData& entry) override;
    bool Seek(FileEntryData& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(const FileEntryData& entry) override;
    bool SetLength(FileEntryData& entry, uint64_t length) override;
    uint64_t Size(const FileEntryData& entry) override;
    bool CanHandle(const char* path) override;
    core::string ToAbsolute(const char* path) override;
    bool IsAbsoluteFilePath(const char* path) override;
    const char* Name() override { return "Memory"; }
    bool Parent(const FileEntryData& entry, core::string& out) override;
    const char* Filename(const FileEntryData& entry) override;
    bool IsDir(const FileEntryData& entry) override;
    bool IsHidden(const FileEntryData& entry) override;
    bool IsSymLink(const FileEntryData&) override { return false; }
    DateTime LastModified(const FileEntryData& entry) override;
    bool IsLocked(FileEntryData& entry) override;
    bool HasFastHash(const FileEntryData&, Hash128&) override { return false; }
    bool SetFlags(FileEntryData& entry, uint32_t mask, uint32_t values) override;
    bool CreateAsFile(FileEntryData& entry) override;
    bool CreateAsDir(FileEntryData& entry) override;
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool MoveToTrash(FileEntryData&) override { return false; }
    bool Target(const FileEntryData&, FileSystemEntry&) override { return false; }
    bool Lock(FileEntryData& entry, FileLockMode mode) override;
    bool Copy(FileEntryData& from, FileEntryData& to) override;
    bool AtomicMove(FileEntryData& from, FileEntryData& to) override;
    VorlaGUID GetAssetGUID(const FileEntryData&) override { return VorlaGUID(); }
    bool MakeLocal(FileEntryData&, bool) override { return false; }
    bool Enumerate(const char* path, FileEntryInfoArray& results, bool recursive, void* cookie,
                   FileEnumerationFlag flags) override;
    bool Touch(FileEntryData& entry) override;
    bool Exists(const FileEntryData& entry) override;

    // The key of a path: after the root, one trailing '/' removed, lower case.
    core::string KeyOf(const char* path) const;

private:
    typedef std::map<core::string, Node*, std::less<core::string>,
                     stl_allocator<std::pair<const core::string, Node*>, kMemFileId>> NodeMap;

    Node* FindNode(const char* path);
    Node* FindNodeOrCreate(const char* path, bool isFolder);
    // The relative path of a node as created: the spelled path, else the key.
    static const core::string& NodePath(const NodeMap::value_type& item);
    static void FreeNode(Node* node);
    // Nodes that reference the data; any reference beyond them is an open file.
    int32_t NodesSharing(const MemoryFileData* data) const;

    NodeMap m_Nodes;
    mutable Mutex m_Mutex;
    core::string m_Root;
};
