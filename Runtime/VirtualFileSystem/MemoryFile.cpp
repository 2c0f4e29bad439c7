/*
 * Gives each opener its own cursor and permission over bytes that live in a reference-counted
 * MemoryFileData, so several files can share one content object. A file holds one reference from
 * construction until Close; after that its data pointer is null and reads, writes and seeks fail.
 * The calls without an offset forward to those with one, starting at the cursor, which moves past
 * the bytes transferred.
 */
#include "Runtime/VirtualFileSystem/MemoryFile.h"

MemoryFile::MemoryFile(MemLabelId label, MemoryFileData* data, FilePermission permission)
    : m_Data(data), m_Permission(permission), m_Label(label), m_Position(0)
{
    if (m_Data)
        m_Data->Retain();
    else
        m_Data = VORLA_NEW(MultiBlocksMemoryFileData, label)(label, kMemoryFileBlockSize);
}

MemoryFile::~MemoryFile()
{
    Close();
}

FileEntryData MemoryFile::CreateFileSystemEntry(MemLabelId label, FilePermission permission, void* buffer,
                                                uint64_t size, bool takeOwnership)
{
    MemoryFileData* data = VORLA_NEW(SingleBlockMemoryFileData, label)(label, buffer, size, takeOwnership);
    MemoryFile* file = VORLA_NEW(MemoryFile, label)(label, data, permission);
    // The file took its own reference, so dropping this one leaves the file as sole holder and
    // closing it frees the data.
    data->Release();
    return IFileAdapter::CreateFileSystemEntry(label, file, true);
}

bool MemoryFile::Close()
{
    if (m_Data)
    {
        m_Data->Release();
        m_Data = nullptr;
    }
    return true;
}

bool MemoryFile::Read(uint64_t offset, uint64_t size, void* buffer, uint64_t* read)
{
    if (m_Data == nullptr || (m_Permission != kFilePermissionRead && m_Permission != kFilePermissionReadWrite))
        return false;
    uint64_t count = m_Data->Read(offset, size, buffer);
    if (read)
        *read = count;
    if (count > 0)
    {
        m_Position = offset + count;
        return true;
    }
    // Nothing was read, which still counts as success up to the end: in a 100-byte file a read at
    // 100 succeeds with 0 bytes, one at 101 fails.
    return offset <= m_Data->Size();
}

bool MemoryFile::Read(uint64_t size, void* buffer, uint64_t* read)
{
    return Read(m_Position, size, buffer, read);
}

bool MemoryFile::Write(uint64_t offset, uint64_t size, const void* buffer, uint64_t* written)
{
    if (m_Data == nullptr || m_Permission == kFilePermissionRead)
        return false;
    uint64_t count = m_Data->Write(offset, size, buffer);
    m_Position = offset + count;
    if (written)
        *written = count;
    return true;
}

bool MemoryFile::Write(uint64_t size, const void* buffer, uint64_t* written)
{
    return Write(m_Position, size, buffer, written);
}

bool MemoryFile::Seek(int64_t offset, FileOrigin origin)
{
    if (m_Data == nullptr)
        return false;
    uint64_t size = m_Data->Size();
    // From the end, the offset counts backwards: size 100 and offset 10 give 90.
    int64_t target = origin == kFileOriginEnd       ? static_cast<int64_t>(size) - offset
                     : origin == kFileOriginCurrent ? static_cast<int64_t>(m_Position) + offset
                                                    : offset;
    if (target < 0 || static_cast<uint64_t>(target) > size)
        return false;
    m_Position = static_cast<uint64_t>(target);
    return true;
}

bool MemoryFile::SetLength(uint64_t length)
{
    if (m_Data == nullptr || m_Permission == kFilePermissionRead)
        return false;
    m_Data->SetLength(length);
    return true;
}

uint64_t MemoryFile::Size()
{
    return m_Data ? m_Data->Size() : 0;
}
