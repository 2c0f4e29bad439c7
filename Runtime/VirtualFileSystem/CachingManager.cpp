/*
 * Keeps disk caches in which a folder that directly holds files is one item, described by an
 * "__info" text file, and deletes items when room is needed. A background thread scans the cache
 * folder, rebuilds the item set and byte total in memory, drops expired items and then marks the
 * cache ready. Eviction, timestamp updates and locking work on that state under the cache's mutex.
 * An item locked through its "__lock" file is passed over by eviction. The manager is created on
 * first request, owns a default cache and starts its scan; a second, global manager holds extra
 * references to shared caches.
 */
#include "Runtime/VirtualFileSystem/CachingManager.h"

#include "Runtime/File/FileUtilities.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/ShellFolders.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace
{
std::atomic<int> gNextCacheHandle{0};
CachingManager* gCachingManager = nullptr;
GlobalCachingManager* gGlobalCachingManager = nullptr;

// A function-local static is built on first use, so the mutex exists even for a caller that runs
// during static initialisation.
Mutex& CreateCachePathMutex()
{
    static Mutex mutex;
    return mutex;
}

constexpr uint32_t kNoBackupFlags = 10;

core::string InfoPath(const core::string& folder)
{
    return AppendPathName(folder, "__info");
}

bool WriteWholeFile(const core::string& path, const core::string& text)
{
    FileAccessor file;
    if (!file.Open(path.c_str(), kFilePermissionWrite))
        return false;
    uint64_t written = 0;
    bool ok = file.Write(text.size(), text.c_str(), &written) && written == text.size();
    // Close stands first in the expression so that it runs even after a failed write. A failed
    // close also makes the result false, and the flags are set only on a file written in full.
    ok = file.Close() && ok;
    if (ok)
        FileSystemEntry(path.c_str()).SetFlags(kNoBackupFlags, kNoBackupFlags);
    return ok;
}

// Lines of an "__info" file without the empty ones; false when it cannot be
// read or is too large to be one.
bool ReadLines(const core::string& path, std::vector<core::string>& lines)
{
    // Measured before reading, so an oversized file is refused without being loaded into memory.
    const uint64_t size = FileSystemEntry(path.c_str()).Size();
    if (size > uint64_t(Cache::kMaxInfoFileBytes))
    {
        ErrorString(Format("Cache: '%s' is %lld bytes, more than the %lld an info file may have; it is ignored",
                           path.c_str(), static_cast<long long>(size), static_cast<long long>(Cache::kMaxInfoFileBytes))
                        .c_str());
        return false;
    }
    core::string text;
    if (!ReadStringFromFile(&text, path))
        return false;
    // The file may have grown since it was measured.
    if (text.size() > size_t(Cache::kMaxInfoFileBytes))
        return false;
    std::vector<core::string> all;
    Split(text, '\n', all);
    // Dropping blank lines lets callers address lines by position. An empty file name would vanish
    // here too, leaving fewer names than the stored count. The output vector is appended to, not
    // cleared.
    for (core::string& line : all)
        if (!line.empty())
            lines.push_back(line);
    return true;
}

struct ItemFolder
{
    core::string path;
    uint64_t size;
};

// Folders under folder that directly hold files, with the bytes of those files.
void CollectItemFolders(const core::string& folder, FileEnumerationFlag flags, std::vector<ItemFolder>& out)
{
    FileEntryInfoArray listed(kMemTempAlloc);
    if (!GetFileSystem().Enumerate(folder.c_str(), listed, false, flags) && IsDirectoryCreated(folder))
        ErrorString(Format("Cache index: '%s' holds paths longer than %d characters, which are left out",
                           folder.c_str(), static_cast<int>(kMaxEntryPathLength)).c_str());
    uint64_t size = 0;
    bool holdsFiles = false;
    std::vector<core::string> subfolders;
    for (size_t i = 0; i < listed.size(); ++i)
    {
        if (listed[i].isDirectory)
            subfolders.push_back(core::string(listed[i].path));
        else
        {
            holdsFiles = true;
            size += FileSystemEntry(listed[i].path).Size();
        }
    }
    // Only direct files count, so nested folders are not summed twice: folder a with files of 100
    // and 50 bytes and a subfolder b with one of 10 gives {a, 150} and {a/b, 10}. The flag decides
    // rather than the size, so a folder of empty files is still an item.
    if (holdsFiles)
        out.push_back({folder, size});
    for (const core::string& sub : subfolders)
        CollectItemFolders(sub, 0, out);
}
}

int64_t GenerateCacheTimeStamp()
{
    return static_cast<int64_t>(std::time(nullptr));
}

core::string GetCachingBaseFolder()
{
    core::string library = ShellLibraryDir();
    if (library.empty())
        return library;
    return AppendPathName(library, "VorlaCache");
}

// Returns the path, or an empty string when the folder cannot be created. The first check avoids
// the mutex for a folder that exists; the second, under the mutex, catches one that another thread
// made in the meantime.
core::string CreateCachePath(const core::string& path)
{
    if (IsDirectoryCreated(path))
        return path;
    Mutex::AutoLock lock(CreateCachePathMutex());
    if (IsDirectoryCreated(path) || CreateDirectoryRecursive(path))
        return path;
    return core::string();
}

// ---- Cache ----

Cache::Cache()
    : ThreadSharedObject<Cache>(kMemDefault), m_Handle(gNextCacheHandle.fetch_add(1)), m_ExpirationTime(0x7fffffff),
      m_BytesUsed(0), m_MaximumBytes(0), m_Ready(false), m_BeingDestroyed(false)
{
    m_IndexThread.SetName("ReadCacheIndex");
}

Cache::~Cache()
{
    // Set before waiting, so the scan stops at its next folder instead of indexing the rest.
    m_BeingDestroyed.store(true);
    WaitForIndex();
    Mutex::AutoLock lock(m_Mutex);
    for (auto& locked : m_LockedEntries)
    {
        locked.second->Lock(kFileLockUnlock);
        locked.second->Delete(false);
        FileSystemEntry* entry = locked.second;
        VORLA_DELETE(entry, kMemDefault);
    }
    m_LockedEntries.clear();
    m_Items.clear();
}

// Must not be called with m_Mutex held: the index thread needs that mutex to add items and to
// finish, so the two would wait for each other.
void Cache::WaitForIndex()
{
    if (m_IndexThread.IsRunning())
        m_IndexThread.WaitForExit(false);
}

int64_t Cache::GetBytesUsed()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_BytesUsed;
}

// Returns a copy, so the caller can walk it without the mutex while the index thread goes on
// adding items.
std::vector<Cache::CachedFile> Cache::GetCachedFiles()
{
    Mutex::AutoLock lock(m_Mutex);
    return std::vector<CachedFile>(m_Items.begin(), m_Items.end());
}

core::string Cache::GetFullCacheFolder(const core::string& name, bool create)
{
    core::string path = AppendPathName(m_Folder, name);
    if (create)
        return CreateCachePath(path);
    return path;
}

// The expiration time falls back to now plus the delay when the cache's info file gives none.
// Without a thread nothing is scanned: the items stay as they are and the cache is ready at once.
void Cache::ReadCacheIndex(bool threaded)
{
    m_ExpirationTime = GenerateCacheTimeStamp() + kExpirationDelay;
    int64_t stored;
    if (ReadInfoFileForCache(stored))
        m_ExpirationTime = stored;
    if (!threaded)
    {
        m_Ready.store(true);
        return;
    }
    // An earlier scan must end before the set is cleared, or its late additions would land in the
    // new set and their bytes would be counted twice.
    WaitForIndex();
    m_Ready.store(false);
    {
        Mutex::AutoLock lock(m_Mutex);
        m_BytesUsed = 0;
        m_Items.clear();
    }
    m_IndexThread.Run(&Cache::ReadCacheIndexThreaded, this);
}

// Files at the top level are skipped, which keeps the cache's own "__info" from turning the root
// into an item that FreeSpace could delete whole.
void* Cache::ReadCacheIndexThreaded(void* self)
{
    Cache& cache = *static_cast<Cache*>(self);
    std::vector<ItemFolder> folders;
    // The top level lists folders only; each is scanned in full.
    CollectItemFolders(cache.m_Folder, kFileEnumerationSkipFiles | kFileEnumerationSkipHiddenFiles, folders);
    std::sort(folders.begin(), folders.end(), [](const ItemFolder& a, const ItemFolder& b) { return a.path < b.path; });
    for (const ItemFolder& folder : folders)
    {
        if (cache.m_BeingDestroyed.load() || cache.m_IndexThread.IsQuitSignaled())
            break;
        cache.AddToCache(folder.path, folder.size);
    }
    // Reached after an early break as well. WriteInfoFileForCache locks the same mutex again, so
    // this relies on a mutex that one thread may lock twice.
    Mutex::AutoLock lock(cache.m_Mutex);
    cache.WriteInfoFileForCache(false);
    cache.m_Ready.store(true);
    return nullptr;
}

// Expired items are deleted before they are counted, so they never enter m_BytesUsed. An item
// without a readable info file gets time 0, which exempts it from the expiry test. The info file
// is read before the mutex is taken, so other threads do not wait on that disk access.
void Cache::AddToCache(const core::string& itemPath, uint64_t size)
{
    int64_t time = 0;
    bool hasInfo = ReadInfoFileForCachedFile(itemPath, &time, nullptr);
    if (!hasInfo)
        time = 0;
    if (time > 0 && time < GenerateCacheTimeStamp() - kExpirationDelay)
    {
        DeleteFileOrDirectory(itemPath);
        return;
    }
    Mutex::AutoLock lock(m_Mutex);
    m_BytesUsed += static_cast<int64_t>(size);
    core::string name = GetLastPathNameComponent(itemPath);
    int32_t version = 0;
    // The version is the number after the last '@' of the folder name: "a@b@7" gives 7, and a name
    // without '@' gives 0.
    size_t at = name.rfind('@');
    if (at != core::string::npos)
        version = StringToInt(name.c_str() + at + 1);
    m_Items.insert(CachedFile{itemPath, size, version, time});
}

void Cache::UpdateTimestamp(const core::string& itemPath, int64_t time)
{
    Mutex::AutoLock lock(m_Mutex);
    for (auto it = m_Items.begin(); it != m_Items.end(); ++it)
    {
        if (it->path != itemPath)
            continue;
        // The item is copied, erased and inserted again so that the set places it by its new time.
        // The erased iterator is not used afterwards, as the method returns here.
        CachedFile item = *it;
        m_Items.erase(it);
        item.lastUsed = time;
        m_Items.insert(item);
        return;
    }
}

// The smaller of the room left under the limit and the free disk space: with a limit of 100, 70
// used and 20 free on disk the result is 20. Takes no lock itself; FreeSpace calls it with m_Mutex
// held.
int64_t Cache::GetCachingDiskSpaceFreeAndUsable()
{
    int64_t free = std::max<int64_t>(m_MaximumBytes - m_BytesUsed, 0);
    uint64_t available = 0;
    if (IsDirectoryCreated(m_Folder) && GetFileSystem().GetAvailableDiskSpace(m_Folder.c_str(), available))
        free = std::min<int64_t>(free, static_cast<int64_t>(std::min<uint64_t>(available, INT64_MAX)));
    return free;
}

// Deletes items from the front of the set until enough room is reached, or none if there already
// is enough. With 20 free, a request for 50 and items of 10 and 25, the figure goes 20, 30, 55 and
// the loop stops.
bool Cache::FreeSpace(int64_t bytes)
{
    Mutex::AutoLock lock(m_Mutex);
    int64_t free = GetCachingDiskSpaceFreeAndUsable();
    auto it = m_Items.begin();
    while (free < bytes && it != m_Items.end())
    {
        const CachedFile& item = *it;
        // The deletion is the last test, so it is tried only on an item that exists, is not locked
        // by this cache and is not in use. A failed deletion leaves the item listed and counted.
        if (!IsDirectoryCreated(item.path) || m_LockedEntries.count(item.path) != 0 ||
            IsFileOrDirectoryInUse(item.path) || !DeleteFileOrDirectory(item.path))
        {
            ++it;
            continue;
        }
        m_BytesUsed -= static_cast<int64_t>(item.size);
        free += static_cast<int64_t>(item.size);
        it = m_Items.erase(it);
    }
    return free >= bytes;
}

// Locks are not counted: locking an item again just returns true, and a single UnlockCachedFile
// releases it. The map owns the entry until then.
bool Cache::LockCachedFile(const core::string& itemPath)
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_LockedEntries.count(itemPath) != 0)
        return true;
    core::string lockPath = AppendPathName(itemPath, "__lock");
    FileSystemEntry* entry = VORLA_NEW(FileSystemEntry, kMemDefault)(lockPath.c_str());
    if (!entry->Lock(kFileLockExclusive))
    {
        VORLA_DELETE(entry, kMemDefault);
        return false;
    }
    m_LockedEntries[itemPath] = entry;
    return true;
}

// Returns false, touching no file, when this cache holds no lock on the item.
bool Cache::UnlockCachedFile(const core::string& itemPath)
{
    Mutex::AutoLock lock(m_Mutex);
    auto it = m_LockedEntries.find(itemPath);
    if (it == m_LockedEntries.end())
        return false;
    FileSystemEntry* entry = it->second;
    entry->Lock(kFileLockUnlock);
    entry->Delete(false);
    VORLA_DELETE(entry, kMemDefault);
    m_LockedEntries.erase(it);
    return true;
}

// ---- "__info" files ----

bool Cache::ReadInfoFileForCachedFile(const core::string& itemPath, int64_t* time, std::vector<core::string>* files)
{
    std::vector<core::string> lines;
    if (!ReadLines(InfoPath(itemPath), lines))
        return false;
    // The check for three lines also keeps the later size() - 3 from wrapping around.
    if (lines.size() < 3 || StringToInt(lines[0].c_str()) >= 0)
        return false;
    if (time)
        *time = StringToInt(lines[1].c_str());
    if (files)
    {
        // A negative count is taken as 0. With 5 lines and a count of 3, only 2 names are present,
        // so those 2 are handed back with false. A caller that passes no list skips this check and
        // can still get the time.
        int32_t count = StringToInt(lines[2].c_str());
        size_t wanted = count > 0 ? static_cast<size_t>(count) : 0;
        size_t present = std::min(wanted, lines.size() - 3);
        if (present < wanted)
        {
            // A damaged count (up to 2^31) must not size the list: only the names there are.
            ErrorString(Format("Cache: '%s' lists %d files but names %d; it is damaged", InfoPath(itemPath).c_str(),
                               static_cast<int>(count), static_cast<int>(present))
                            .c_str());
            files->assign(lines.begin() + 3, lines.begin() + 3 + present);
            return false;
        }
        files->assign(lines.begin() + 3, lines.begin() + 3 + present);
        return true;
    }
    return true;
}

// The layout is -1, the time, the number of names, then one name per line. The reader requires the
// negative first line.
bool Cache::WriteInfoFileForCachedFile(const core::string& itemPath, const std::vector<core::string>& files, int64_t time)
{
    core::string text = Format("-1\n%lld\n%d\n", static_cast<long long>(time), static_cast<int>(files.size()));
    for (const core::string& file : files)
    {
        text += file;
        text += '\n';
    }
    return WriteWholeFile(InfoPath(itemPath), text);
}

bool Cache::WriteInfoFileForCachedFile(const core::string& itemPath, const std::vector<core::string>& files)
{
    return WriteInfoFileForCachedFile(itemPath, files, GenerateCacheTimeStamp());
}

// Takes the first item of the set, or 0 when it is empty. The caller holds m_Mutex.
int64_t Cache::OldestItemTime()
{
    return m_Items.empty() ? 0 : m_Items.begin()->lastUsed;
}

// Fails rather than creating a missing cache folder. The index thread passes false, so a rescan
// does not extend the expiration time.
bool Cache::WriteInfoFileForCache(bool renewExpiration)
{
    if (!IsDirectoryCreated(m_Folder))
        return false;
    if (renewExpiration)
        m_ExpirationTime = GenerateCacheTimeStamp() + kExpirationDelay;
    Mutex::AutoLock lock(m_Mutex);
    core::string text = Format("%llu\n%d\n%llu\n", static_cast<unsigned long long>(m_ExpirationTime), 1,
                               static_cast<unsigned long long>(OldestItemTime()));
    return WriteWholeFile(InfoPath(m_Folder), text);
}

bool Cache::ReadInfoFileForCache(int64_t& expiration)
{
    std::vector<core::string> lines;
    if (!ReadLines(InfoPath(m_Folder), lines))
        return false;
    // The second line must be positive; the writer puts 1 there. On failure the output is left
    // untouched, and ReadCacheIndex keeps its default.
    if (lines.size() < 3 || StringToInt(lines[1].c_str()) <= 0)
        return false;
    expiration = static_cast<int64_t>(StringToUInt64(lines[0].c_str()));
    return true;
}

// ---- CachingManager ----

CachingManager::CachingManager() : m_Caches(kMemCachingManager), m_CurrentCache(nullptr), m_DefaultCache(nullptr), m_Ready(false)
{
}

CachingManager::~CachingManager()
{
    Dispose();
}

void CachingManager::Reset()
{
    Dispose();
    SetDefaultCache(GetDefaultApplicationIdentifierForCache(), INT64_MAX);
    ClearTempFolder();
    m_Ready = true;
}

// The folder must be set before ReadCacheIndex, which reads the info file and starts the scan from
// it.
void CachingManager::SetDefaultCache(const core::string& name, int64_t maximumBytes)
{
    Cache* cache = VORLA_NEW(Cache, kMemDefault)();
    m_Caches.push_back(cache);
    cache->SetName(name);
    cache->SetFolder(AppendPathName(GetCachingBaseFolder(), name));
    cache->SetMaximumBytes(maximumBytes);
    cache->ReadCacheIndex(true);
    m_CurrentCache = cache;
    m_DefaultCache = cache;
}

// Tests the global pointer directly instead of calling the getter, which would create a manager
// only to empty it.
void CachingManager::Dispose()
{
    if (gGlobalCachingManager)
        gGlobalCachingManager->Dispose();
    for (size_t i = 0; i < m_Caches.size(); ++i)
        m_Caches[i]->Release();
    m_Caches.clear();
    m_CurrentCache = nullptr;
    m_DefaultCache = nullptr;
}

void CachingManager::ClearTempFolder()
{
    core::string temp = AppendPathName(GetCachingBaseFolder(), "Temp");
    if (!IsDirectoryCreated(temp))
        return;
    FileEntryInfoArray listed(kMemTempAlloc);
    GetFileSystem().Enumerate(temp.c_str(), listed, false, 0);
    for (size_t i = 0; i < listed.size(); ++i)
    {
        core::string path(listed[i].path);
        core::string lock = AppendPathName(path, "__lock");
        // A "__lock" file alone does not protect a folder: one left behind while nothing uses the
        // folder is deleted along with it.
        if (IsFileCreated(lock) && IsFileOrDirectoryInUse(path))
            continue;
        DeleteFileOrDirectory(path);
    }
}

void GlobalCachingManager::AddSharedCache(Cache* cache)
{
    // The list takes its own reference, which Dispose gives back, so the cache outlives a release
    // by its creator.
    cache->Retain();
    m_SharedCaches.push_back(cache);
}

void GlobalCachingManager::Dispose()
{
    for (size_t i = 0; i < m_SharedCaches.size(); ++i)
        m_SharedCaches[i]->Release();
    m_SharedCaches.clear();
}

CachingManager& GetCachingManager()
{
    if (gCachingManager == nullptr)
    {
        gCachingManager = VORLA_NEW(CachingManager, kMemCachingManager)();
        gCachingManager->Reset();
    }
    return *gCachingManager;
}

GlobalCachingManager& GetGlobalCachingManager()
{
    if (gGlobalCachingManager == nullptr)
        gGlobalCachingManager = VORLA_NEW(GlobalCachingManager, kMemCachingManager)();
    return *gGlobalCachingManager;
}

// The caching manager goes first because its destructor calls Dispose on the global one, which
// must still exist then.
void CleanupCachingManagers()
{
    VORLA_DELETE(gCachingManager, kMemCachingManager);
    VORLA_DELETE(gGlobalCachingManager, kMemCachingManager);
}
