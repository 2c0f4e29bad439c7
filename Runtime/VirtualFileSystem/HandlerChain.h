/*
 * Lets a list of handlers stand in for one, so that callers need not know which of them serves a
 * path. Path operations and queries are passed down the list, while the calls that need an opened
 * file have fixed answers here. This works because a successful Open is expected to make the
 * opening handler the entry's own, after which reads and writes bypass the chain.
 */
#pragma once
// A handler that asks several handlers in turn, the last pushed first. It owns
// none of them. Once an entry is opened, the handler that opened it serves it.

#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

#include <vector>

class HandlerChain : public FileSystemHandler
{
public:
    // Push order is priority: after pushing A and then B, B is asked first. The pointer must not
    // be null and must outlive the chain. No lock guards the list, so finish pushing before other
    // threads use it.
    void PushHandler(FileSystemHandler* handler) { m_Handlers.push_back(handler); }

    bool Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior) override;
    // Reached only while the entry still points at the chain, which means that nothing has been
    // opened, so reading, writing and seeking fail.
    bool Read(FileEntryData&, uint64_t, uint64_t, void*, uint64_t*) override { return false; }
    bool Read(FileEntryData&, uint64_t, void*, uint64_t*) override { return false; }
    bool Write(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileEntryData&, uint64_t, const void*, uint64_t*) override { return false; }
    // True because the chain holds nothing per entry that would need releasing.
    bool Close(FileEntryData&) override { return true; }
    bool Seek(FileEntryData&, int64_t, FileOrigin) override { return false; }
    uint64_t Position(const FileEntryData&) override { return 0; }
    bool SetLength(FileEntryData&, uint64_t) override { return false; }
    // Unlike Position, this works on an entry that was never opened, because the handler that has
    // the entry is looked up first.
    uint64_t Size(const FileEntryData& entry) override;
    bool CanHandle(const char* path) override;
    core::string ToAbsolute(const char* path) override;
    bool IsAbsoluteFilePath(const char* path) override;
    const char* Name() override { return "Chain"; }
    bool Parent(const FileEntryData& entry, core::string& out) override;
    const char* Filename(const FileEntryData& entry) override;
    bool IsDir(const FileEntryData& entry) override;
    bool IsHidden(const FileEntryData& entry) override;
    bool IsSymLink(const FileEntryData& entry) override;
    DateTime LastModified(const FileEntryData& entry) override;
    bool IsLocked(FileEntryData& entry) override;
    bool HasFastHash(const FileEntryData& entry, Hash128& hash) override;
    bool SetFlags(FileEntryData& entry, uint32_t mask, uint32_t values) override;
    bool CreateAsFile(FileEntryData& entry) override;
    bool CreateAsDir(FileEntryData& entry) override;
    bool Delete(FileEntryData& entry, bool recursive) override;
    // Goes through the chain's own Delete with recursion on, so a folder goes together with its
    // contents.
    bool MoveToTrash(FileEntryData& entry) override { return Delete(entry, true); }
    bool Target(const FileEntryData& entry, FileSystemEntry& out) override;
    bool Lock(FileEntryData& entry, FileLockMode mode) override;
    bool Copy(FileEntryData& from, FileEntryData& to) override;
    bool AtomicMove(FileEntryData& from, FileEntryData& to) override;
    VorlaGUID GetAssetGUID(const FileEntryData& entry) override;
    bool MakeLocal(FileEntryData& entry, bool flag) override;
    bool Enumerate(const char* path, FileEntryInfoArray& results, bool recursive, void* cookie,
                   FileEnumerationFlag flags) override;
    // Answers false without asking the handlers.
    bool Touch(FileEntryData&) override { return false; }
    bool Exists(const FileEntryData& entry) override;

private:
    // The first handler, last pushed first, that has the entry.
    FileSystemHandler* FindExisting(const FileEntryData& entry);

    // Oldest first; the walks use reverse iterators to get the newest first.
    std::vector<FileSystemHandler*> m_Handlers;
};
