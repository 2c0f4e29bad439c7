#pragma once
// The read-only "res:" file system over the app's data assets: opens a named
// asset, serves reads and seeks from its bytes and answers size and existence.
// "res:name" and "res:/name" are the same asset.

#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

#include <memory>

namespace foundation
{
class DataAsset;
}

// The open-file object of one entry; it owns the asset it read.
struct AssetCatalogFile
{
    // Null when the asset had no data.
    std::unique_ptr<foundation::DataAsset> asset;
    uint64_t length = 0;
    uint64_t position = 0;

    bool Read(uint64_t position, uint64_t size, void* buffer, uint64_t* read);
};
static_assert(sizeof(void*) != 8 || sizeof(AssetCatalogFile) == 24, "the open-file record is three words");

class AssetCatalogFileSystemHandler : public FileSystemHandler
{
public:
    explicit AssetCatalogFileSystemHandler(const char* prefix);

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
    void InitializeFileEntry(FileEntryData& entry) override;
    void DestroyFileEntry(FileEntryData& entry) override;
    const char* Name() override;
    bool IsDir(const FileEntryData& entry) override;
    bool CreateAsDir(FileEntryData& entry) override;
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool Lock(FileEntryData& entry, FileLockMode mode) override;
    bool Enumerate(const char* path, FileEntryInfoArray& results, bool recursive, void* cookie,
                   FileEnumerationFlag flags) override;
    bool Exists(const FileEntryData& entry) override;

    // The asset name of a path: the prefix and any following slashes removed.
    core::string StripMountPoint(const char* path) const;

private:
    core::string m_Prefix;
};

// The shell's "res:" handler over the application folder's "DataAssets"
// catalog, mounted at start-up and unmounted at clean-up.
bool VorlaMountAssetCatalogFileSystem();
void VorlaUnmountAssetCatalogFileSystem();
