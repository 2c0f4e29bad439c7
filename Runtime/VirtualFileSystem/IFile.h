#pragma once
// An open file object behind an entry (archive entries, memory files), and the
// accessor handler that adapts one to the entry interface.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class IFile
{
public:
    IFile() = default;
    virtual ~IFile() {}
    IFile(const IFile&) = delete;
    IFile& operator=(const IFile&) = delete;

    virtual bool IsOpen() = 0;
    virtual bool Close() = 0;
    virtual bool Read(uint64_t offset, uint64_t size, void* buffer, uint64_t* read) = 0;
    virtual bool Read(uint64_t size, void* buffer, uint64_t* read) = 0;
    virtual bool Write(uint64_t offset, uint64_t size, const void* buffer, uint64_t* written) = 0;
    virtual bool Write(uint64_t size, const void* buffer, uint64_t* written) = 0;
    virtual bool Seek(int64_t offset, FileOrigin origin) = 0;
    virtual uint64_t Position() = 0;
    virtual bool SetLength(uint64_t length) = 0;
    virtual uint64_t Size() = 0;
    virtual bool Flush() = 0;
};

// Serves one entry over one IFile. The adapter destroys itself when the entry
// closes, so an adapter entry can be opened and closed once.
class IFileAdapter : public FileAccessorHandler
{
public:
    // An entry with an empty path, no handler and a new adapter (under the label).
    static FileEntryData CreateFileSystemEntry(MemLabelId label, IFile* file, bool ownsFile);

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

private:
    IFileAdapter(IFile* file, MemLabelId label, bool ownsFile) : m_File(file), m_Label(label), m_OwnsFile(ownsFile) {}

    IFile* m_File;
    MemLabelId m_Label;
    bool m_OwnsFile;
};
