#include "Runtime/VirtualFileSystem/ArchiveFileSystem.h"

#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>

namespace
{
ArchiveReadFile* OpenFile(const FileEntryData& entry)
{
    return static_cast<ArchiveReadFile*>(entry.m_HandlerData);
}

bool BeginsWithText(const char* path, const core::string& prefix)
{
    return std::strncmp(path, prefix.c_str(), prefix.size()) == 0;
}
}

// ---- ArchiveReadFile ----

ArchiveReadFile::ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveStorageHeader::Node* node)
    : m_Reader(reader), m_Node(node), m_Position(0)
{
    m_Reader->Retain();
}

ArchiveReadFile::~ArchiveReadFile()
{
    Close();
}

bool ArchiveReadFile::Close()
{
    if (m_Reader)
    {
        m_Reader->MakeStorageUnused();
        m_Reader->Release();
        m_Reader = nullptr;
    }
    return true;
}

bool ArchiveReadFile::Read(uint64_t offset, uint64_t size, void* buffer, uint64_t* read)
{
    if (m_Reader == nullptr || offset > m_Node->size)
    {
        if (read)
            *read = 0;
        return false;
    }
    uint64_t count = 0;
    bool ok = m_Reader->Read(m_Node->offset + offset, std::min(size, m_Node->size - offset), buffer, &count);
    m_Position = ok ? offset + count : offset;
    if (read)
        *read = ok ? count : 0;
    return ok;
}

bool ArchiveReadFile::Read(uint64_t size, void* buffer, uint64_t* read)
{
    return Read(m_Position, size, buffer, read);
}

bool ArchiveReadFile::Seek(int64_t offset, FileOrigin origin)
{
    int64_t size = static_cast<int64_t>(m_Node->size);
    int64_t target = origin == kFileOriginEnd       ? size - offset
                     : origin == kFileOriginCurrent ? static_cast<int64_t>(m_Position) + offset
                                                    : offset;
    if (target < 0 || target >= size)
        return false;
    m_Position = static_cast<uint64_t>(target);
    return true;
}

// ---- ArchiveFileSystem ----

ArchiveFileSystem::ArchiveFileSystem(MemLabelId label, const char* mountPoint)
    : m_Label(label), m_MountPoint(mountPoint, label), m_Storages(label), m_StorageByPath(label)
{
    if (!m_MountPoint.empty() && m_MountPoint[m_MountPoint.size() - 1] == '/')
        m_MountPoint.pop_back();
}

ArchiveFileSystem::~ArchiveFileSystem()
{
    Mutex::AutoLock lock(m_Mutex);
    m_Items.clear();
    m_StorageByPath.clear();
    for (size_t i = 0; i < m_Storages.size(); ++i)
        m_Storages[i]->Release();
    m_Storages.clear();
}

bool ArchiveFileSystem::MountArchive(const char* archivePath, const char* keyPrefix)
{
    ArchiveStorageReader* reader = VORLA_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
    if (reader->Initialize(archivePath, 0) != 0)
    {
        reader->Release();
        return false;
    }
    reader->SetKeyPrefix(keyPrefix);
    Mutex::AutoLock lock(m_Mutex);
    if (!m_StorageByPath.insert(core::string(archivePath, kMemFile), reader).second)
    {
        reader->MakeStorageUnused();
        reader->Release();
        return false;
    }
    reader->SetFolderPath(DeleteLastPathNameComponent(core::string(archivePath, kMemTempAlloc)));
    AddStorage(reader);
    reader->MakeStorageUnused();
    return true;
}

void ArchiveFileSystem::AddStorage(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(m_Mutex);
    m_Storages.push_back(reader);
    const dynamic_array<ArchiveStorageHeader::Node>& nodes = reader->GetDirectoryInfo().nodes;
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        core::string key = reader->GetKeyPrefix() + nodes[i].path;
        m_Items[key] = ArchiveItem{reader, &nodes[i]};
    }
}

const char* ArchiveFileSystem::GetLocalPath(const char* path)
{
    const char* rest = nullptr;
    if (BeginsWithText(path, m_MountPoint))
        rest = path + m_MountPoint.size();
    else
    {
        for (size_t i = 0; i < m_Storages.size() && rest == nullptr; ++i)
        {
            const core::string& folder = m_Storages[i]->GetFolderPath();
            if (!folder.empty() && BeginsWithText(path, folder))
                rest = path + folder.size();
        }
    }
    if (rest == nullptr)
        rest = path;
    if (*rest == '/')
        ++rest;
    return rest;
}

const ArchiveFileSystem::ArchiveItem* ArchiveFileSystem::FindItemLocked(const char* path)
{
    auto it = m_Items.find(core::string(GetLocalPath(path), kMemTempAlloc));
    return it == m_Items.end() ? nullptr : &it->second;
}

const ArchiveFileSystem::ArchiveItem* ArchiveFileSystem::FindItemByPath(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    return FindItemLocked(path);
}

bool ArchiveFileSystem::CanHandle(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    if (BeginsWithText(path, m_MountPoint))
        return true;
    for (size_t i = 0; i < m_Storages.size(); ++i)
    {
        const core::string& folder = m_Storages[i]->GetFolderPath();
        if (!folder.empty() && BeginsWithText(path, folder))
            return true;
    }
    return false;
}

core::string ArchiveFileSystem::ToAbsolute(const char* path)
{
    return AppendPathName(m_MountPoint, core::string(path, kMemTempAlloc));
}

// ---- open files ----

bool ArchiveFileSystem::Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior)
{
    if (permission != kFilePermissionRead)
        return false;
    Mutex::AutoLock lock(m_Mutex);
    const ArchiveItem* item = FindItemLocked(entry.m_Path);
    if (item == nullptr)
        return false;
    ArchiveReadFile* file = VORLA_NEW(ArchiveReadFile, m_Label)(item->reader, item->node);
    // When the archive file cannot be opened the entry still opens; its reads fail.
    item->reader->MakeStorageUsed();
    if (!file->IsOpen())
    {
        VORLA_DELETE(file, m_Label);
        entry.m_LastError = kFileSystemErrorOther;
        return false;
    }
    entry.m_FileSystemHandler = this;
    entry.m_AccessorHandler = this;
    entry.m_HandlerData = file;
    return true;
}

bool ArchiveFileSystem::Read(FileEntryData& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* read)
{
    ArchiveReadFile* file = OpenFile(entry);
    return file && file->Read(offset, size, buffer, read);
}

bool ArchiveFileSystem::Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* read)
{
    ArchiveReadFile* file = OpenFile(entry);
    return file && file->Read(size, buffer, read);
}

bool ArchiveFileSystem::Write(FileEntryData& entry, uint64_t offset, uint64_t size, const void* buffer, uint64_t* written)
{
    ArchiveReadFile* file = OpenFile(entry);
    return file && file->Write(offset, size, buffer, written);
}

bool ArchiveFileSystem::Write(FileEntryData& entry, uint64_t size, const void* buffer, uint64_t* written)
{
    ArchiveReadFile* file = OpenFile(entry);
    return file && file->Write(size, buffer, written);
}

bool ArchiveFileSystem::Seek(FileEntryData& entry, int64_t offset, FileOrigin origin)
{
    ArchiveReadFile* file = OpenFile(entry);
    return file && file->Seek(offset, origin);
}

uint64_t ArchiveFileSystem::Position(const FileEntryData& entry)
{
    ArchiveReadFile* file = OpenFile(entry);
    return file ? file->Position() : 0;
}

bool ArchiveFileSystem::Close(FileEntryData& entry)
{
    ArchiveReadFile* file = OpenFile(entry);
    if (file == nullptr)
        return false;
    VORLA_DELETE(file, m_Label);
    entry.m_LastError = kFileSystemErrorNone;
    entry.m_HandlerData = nullptr;
    return true;
}

uint64_t ArchiveFileSystem::Size(const FileEntryData& entry)
{
    if (ArchiveReadFile* file = OpenFile(entry))
        return file->Size();
    const ArchiveItem* item = FindItemByPath(entry.m_Path);
    return item ? item->node->size : 0;
}

// ---- queries ----

bool ArchiveFileSystem::Parent(const FileEntryData& entry, core::string& out)
{
    out = DeleteLastPathNameComponent(core::string(entry.m_Path, kMemTempAlloc));
    return FindItemByPath(out.c_str()) != nullptr;
}

bool ArchiveFileSystem::IsDir(const FileEntryData& entry)
{
    const ArchiveItem* item = FindItemByPath(entry.m_Path);
    return item && (item->node->flags & ArchiveStorageHeader::kNodeDirectory) != 0;
}

bool ArchiveFileSystem::Exists(const FileEntryData& entry)
{
    return FindItemByPath(entry.m_Path) != nullptr;
}

bool ArchiveFileSystem::Enumerate(const char* path, FileEntryInfoArray& results, bool recursive, void*,
                                  FileEnumerationFlag flags)
{
    Mutex::AutoLock lock(m_Mutex);
    core::string key(GetLocalPath(path), kMemTempAlloc);
    if (!key.empty() && key[key.size() - 1] == '/')
        key.pop_back();
    const bool absolute = IsAbsoluteFilePath(path);
    ItemMap::iterator it;
    if (key.empty())
        it = m_Items.begin();
    else
    {
        it = m_Items.find(key);
        if (it == m_Items.end())
            return false;
        ++it;
    }
    for (; it != m_Items.end(); ++it)
    {
        const core::string& itemKey = it->first;
        if (!key.empty() && (itemKey.size() < key.size() || std::memcmp(itemKey.c_str(), key.c_str(), key.size()) != 0))
            break;
        size_t childStart = key.empty() ? 0 : key.size() + 1;
        if (!recursive && itemKey.size() > childStart && std::strchr(itemKey.c_str() + childStart, '/'))
            continue;
        core::string reported(kMemTempAlloc);
        if (absolute)
        {
            reported = it->second.reader->GetFolderPath();
            reported += '/';
        }
        reported += itemKey;
        const bool isDirectory = (it->second.node->flags & ArchiveStorageHeader::kNodeDirectory) != 0;
        if (flags != 0)
        {
            if ((isDirectory && (flags & kFileEnumerationSkipDirectories)) ||
                (!isDirectory && (flags & kFileEnumerationSkipFiles)) ||
                IsEnumerationNameSkipped(reported.c_str(), isDirectory, flags))
                continue;
        }
        FileEntryInfo& info = results.emplace_back();
        info.SetPath(reported.c_str());
        info.isDirectory = isDirectory;
        info.lastModified = DateTime();
        info.isSymLink = false;
        info.isHidden = false;
    }
    return true;
}
