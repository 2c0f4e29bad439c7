#include "PlatformDependent/iPhonePlayer/AssetCatalogFileSystem.h"

#include "Platform/Foundation/DataAsset.h"
#include "PlatformDependent/iPhonePlayer/ShellPaths.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
    std::unique_ptr<foundation::DataAsset> OpenDataAssetFromAssetCatalog(const core::string& name)
    {
        return foundation::DataAsset::WithName(name.c_str());
    }

    AssetCatalogFile* OpenFile(const FileEntryData& entry)
    {
        return static_cast<AssetCatalogFile*>(entry.m_HandlerData);
    }

    AssetCatalogFileSystemHandler* g_ShellHandler = nullptr;
}

bool AssetCatalogFile::Read(uint64_t at, uint64_t size, void* buffer, uint64_t* read)
{
    if (asset == nullptr)
        return false;
    uint64_t count = at > length ? 0 : std::min(size, length - at);
    if (count > 0)
        std::memcpy(buffer, asset->Data().data() + at, size_t(count));
    if (read != nullptr)
        *read = count;
    position = at + count;
    return true;
}

AssetCatalogFileSystemHandler::AssetCatalogFileSystemHandler(const char* prefix) : m_Prefix(prefix != nullptr ? prefix : "")
{
}

core::string AssetCatalogFileSystemHandler::StripMountPoint(const char* path) const
{
    size_t i = 0;
    while (path[i] != '\0' && i < m_Prefix.size() && path[i] == m_Prefix[i])
        ++i;
    while (path[i] == '/')
        ++i;
    return core::string(path + i);
}

bool AssetCatalogFileSystemHandler::Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior)
{
    if (permission != kFilePermissionRead)
        return false;
    std::unique_ptr<foundation::DataAsset> asset = OpenDataAssetFromAssetCatalog(StripMountPoint(entry.m_Path));
    if (asset == nullptr)
        return false;
    AssetCatalogFile* file = VORLA_NEW(AssetCatalogFile, kMemFile)();
    file->length = asset->Data().size();
    file->asset = std::move(asset);
    entry.m_FileSystemHandler = this;
    entry.m_AccessorHandler = this;
    entry.m_HandlerData = file;
    return true;
}

bool AssetCatalogFileSystemHandler::Read(FileEntryData& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* read)
{
    AssetCatalogFile* file = OpenFile(entry);
    return file != nullptr && file->Read(offset, size, buffer, read);
}

bool AssetCatalogFileSystemHandler::Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* read)
{
    AssetCatalogFile* file = OpenFile(entry);
    return file != nullptr && file->Read(file->position, size, buffer, read);
}

bool AssetCatalogFileSystemHandler::Write(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t*)
{
    return false;
}

bool AssetCatalogFileSystemHandler::Write(FileEntryData&, uint64_t, const void*, uint64_t*)
{
    return false;
}

bool AssetCatalogFileSystemHandler::Close(FileEntryData& entry)
{
    AssetCatalogFile* file = OpenFile(entry);
    if (file == nullptr)
        return false;
    VORLA_DELETE(file, kMemFile);
    entry.m_HandlerData = nullptr;
    entry.m_Reserved = 0;
    return true;
}

bool AssetCatalogFileSystemHandler::Seek(FileEntryData& entry, int64_t offset, FileOrigin origin)
{
    AssetCatalogFile* file = OpenFile(entry);
    if (file == nullptr || file->asset == nullptr)
        return false;
    uint64_t target;
    switch (origin)
    {
        case kFileOriginBegin: target = uint64_t(offset); break;
        case kFileOriginCurrent: target = file->position + uint64_t(offset); break;
        case kFileOriginEnd: target = file->length - uint64_t(offset); break;
        default: file->position = 0; return true;
    }
    if (target > file->length)
        return false;
    file->position = target;
    return true;
}

uint64_t AssetCatalogFileSystemHandler::Position(const FileEntryData& entry)
{
    AssetCatalogFile* file = OpenFile(entry);
    return file != nullptr ? file->position : 0;
}

bool AssetCatalogFileSystemHandler::SetLength(FileEntryData&, uint64_t)
{
    return false;
}

uint64_t AssetCatalogFileSystemHandler::Size(const FileEntryData& entry)
{
    if (AssetCatalogFile* file = OpenFile(entry))
        return file->length;
    std::unique_ptr<foundation::DataAsset> asset = OpenDataAssetFromAssetCatalog(StripMountPoint(entry.m_Path));
    return asset != nullptr ? asset->Data().size() : 0;
}

bool AssetCatalogFileSystemHandler::CanHandle(const char* path)
{
    return path != nullptr && std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

core::string AssetCatalogFileSystemHandler::ToAbsolute(const char* path)
{
    return AppendPathName(m_Prefix, core::string(path != nullptr ? path : ""));
}

bool AssetCatalogFileSystemHandler::IsAbsoluteFilePath(const char* path)
{
    return CanHandle(path);
}

void AssetCatalogFileSystemHandler::InitializeFileEntry(FileEntryData& entry)
{
    entry.m_FileSystemHandler = this;
    entry.m_AccessorHandler = this;
}

void AssetCatalogFileSystemHandler::DestroyFileEntry(FileEntryData&)
{
}

const char* AssetCatalogFileSystemHandler::Name()
{
    return "AssetCatalog";
}

bool AssetCatalogFileSystemHandler::IsDir(const FileEntryData&)
{
    return false;
}

bool AssetCatalogFileSystemHandler::CreateAsDir(FileEntryData&)
{
    return false;
}

bool AssetCatalogFileSystemHandler::Delete(FileEntryData&, bool)
{
    return false;
}

bool AssetCatalogFileSystemHandler::Lock(FileEntryData&, FileLockMode)
{
    return true;
}

bool AssetCatalogFileSystemHandler::Enumerate(const char*, FileEntryInfoArray&, bool, void*, FileEnumerationFlag)
{
    return false;
}

bool AssetCatalogFileSystemHandler::Exists(const FileEntryData& entry)
{
    return OpenDataAssetFromAssetCatalog(StripMountPoint(entry.m_Path)) != nullptr;
}

bool VorlaMountAssetCatalogFileSystem()
{
    if (g_ShellHandler != nullptr)
        return true;
    if (GetFileSystemPtr() == nullptr)
        return false;
    const char* application = VorlaApplicationDir();
    if (application != nullptr)
        foundation::DataAsset::SetCatalogFolder(std::string(application) + "/DataAssets");
    // The handler lives from launch to clean-up, with the process's other permanent pieces.
    g_ShellHandler = VORLA_NEW(AssetCatalogFileSystemHandler, kMemPermanent)("res:");
    return GetFileSystem().MountHandler(g_ShellHandler);
}

void VorlaUnmountAssetCatalogFileSystem()
{
    if (g_ShellHandler == nullptr)
        return;
    if (GetFileSystemPtr() != nullptr)
        GetFileSystem().UnmountHandler(g_ShellHandler);
    VORLA_DELETE(g_ShellHandler, kMemPermanent);
    g_ShellHandler = nullptr;
}
