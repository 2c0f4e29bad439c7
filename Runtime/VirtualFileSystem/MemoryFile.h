#pragma once
// An open in-memory file over shared MemoryFileData. One thread at a time per
// object; the data itself is thread-safe.

#include "Runtime/VirtualFileSystem/IFile.h"
#include "Runtime/VirtualFileSystem/MemoryFileData.h"

class MemoryFile : public IFile
{
public:
    // Takes a reference on the data; without data, new multi-block data under the label.
    MemoryFile(MemLabelId label, MemoryFileData* data, FilePermission permission);
    ~MemoryFile() override;

    // An adapter entry that owns a new memory file over a single-block data
    // object viewing (or, with takeOwnership, owning) the buffer.
    static FileEntryData CreateFileSystemEntry(MemLabelId label, FilePermission permission, void* buffer,
                                               uint64_t size, bool takeOwnership);

    bool IsOpen() override { return m_Data != nullptr; }
    bool Close() override;
    bool Read(uint64_t offset, uint64_t size, void* buffer, uint64_t* read) override;
    bool Read(uint64_t size, void* buffer, uint64_t* read) override;
    bool Write(uint64_t offset, uint64_t size, const void* buffer, uint64_t* written) override;
    bool Write(uint64_t size, const void* buffer, uint64_t* written) override;
    bool Seek(int64_t offset, FileOrigin origin) override;
    uint64_t Position() override { return m_Position; }
    bool SetLength(uint64_t length) override;
    uint64_t Size() override;
    bool Flush() override { return true; }

    MemoryFileData* Data() const { return m_Data; }

private:
    MemoryFileData* m_Data;
    FilePermission m_Permission;
    MemLabelId m_Label;
    uint64_t m_Position;
};
