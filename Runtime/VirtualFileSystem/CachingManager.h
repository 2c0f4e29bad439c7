#pragma once
// The disk cache in the app's library folder ("VorlaCache"): caches of item
// folders, each item with an "__info" file of its last use and files, each
// cache with an "__info" file of its expiry. Items are evicted oldest first
// and expire after 150 days unused. A cache's mutex guards its items, bytes
// used and locked entries; its index thread "ReadCacheIndex" scans the folder.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/stl_allocator.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadSharedObject.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"

#include <atomic>
#include <map>
#include <set>
#include <vector>

class Cache : public ThreadSharedObject<Cache>
{
public:
    struct CachedFile
    {
        core::string path;
        uint64_t size;
        int32_t version;
        int64_t lastUsed; // seconds since 1970
    };

    static constexpr int64_t kExpirationDelay = 12960000; // 150 days
    // An "__info" file past this size is damaged, not read: an item lists a
    // few file names, a cache three numbers.
    static constexpr int64_t kMaxInfoFileBytes = 1 << 20;

    Cache();
    ~Cache() override;

    int GetHandle() const { return m_Handle; }
    const core::string& GetName() const { return m_Name; }
    void SetName(const core::string& name) { m_Name = name; }
    const core::string& GetFolder() const { return m_Folder; }
    void SetFolder(const core::string& folder) { m_Folder = folder; }
    int64_t GetMaximumBytes() const { return m_MaximumBytes; }
    void SetMaximumBytes(int64_t bytes) { m_MaximumBytes = bytes; }
    int64_t GetBytesUsed();
    int64_t GetExpirationTime() const { return m_ExpirationTime; }
    bool IsReady() const { return m_Ready.load(); }
    // Waits for the index thread, if one runs.
    void WaitForIndex();

    // Threaded: rescans the folder on the "ReadCacheIndex" thread.
    void ReadCacheIndex(bool threaded);
    core::string GetFullCacheFolder(const core::string& name, bool create);
    void AddToCache(const core::string& itemPath, uint64_t size);
    void UpdateTimestamp(const core::string& itemPath, int64_t time);
    bool FreeSpace(int64_t bytes);
    int64_t GetCachingDiskSpaceFreeAndUsable();
    // Items in last-use order, oldest first.
    std::vector<CachedFile> GetCachedFiles();

    // Keeps the item from eviction: an exclusive lock on its "__lock" file.
    bool LockCachedFile(const core::string& itemPath);
    bool UnlockCachedFile(const core::string& itemPath);

    static bool ReadInfoFileForCachedFile(const core::string& itemPath, int64_t* time, std::vector<core::string>* files);
    static bool WriteInfoFileForCachedFile(const core::string& itemPath, const std::vector<core::string>& files,
                                           int64_t time);
    static bool WriteInfoFileForCachedFile(const core::string& itemPath, const std::vector<core::string>& files);
    bool WriteInfoFileForCache(bool renewExpiration);

private:
    struct ByTime
    {
        bool operator()(const CachedFile& a, const CachedFile& b) const { return a.lastUsed < b.lastUsed; }
    };
    typedef std::multiset<CachedFile, ByTime, stl_allocator<CachedFile, kMemDefaultId>> Items;
    typedef std::map<core::string, FileSystemEntry*, std::less<core::string>,
                     stl_allocator<std::pair<const core::string, FileSystemEntry*>, kMemDefaultId>> LockedEntries;

    static void* ReadCacheIndexThreaded(void* self);
    bool ReadInfoFileForCache(int64_t& expiration);
    int64_t OldestItemTime();

    int m_Handle;
    core::string m_Name;
    core::string m_Folder;
    Thread m_IndexThread;
    Mutex m_Mutex;
    Items m_Items;
    LockedEntries m_LockedEntries;
    int64_t m_ExpirationTime;
    int64_t m_BytesUsed;
    int64_t m_MaximumBytes;
    std::atomic<bool> m_Ready;
    std::atomic<bool> m_BeingDestroyed;
};

class CachingManager
{
public:
    CachingManager();
    ~CachingManager();

    void Reset();
    void SetDefaultCache(const core::string& name, int64_t maximumBytes);
    void Dispose();
    Cache* GetDefaultCache() { return m_DefaultCache; }
    Cache* GetCurrentCache() { return m_CurrentCache; }
    void ClearTempFolder();
    bool IsReady() const { return m_Ready; }

private:
    dynamic_array<Cache*> m_Caches;
    Cache* m_CurrentCache;
    Cache* m_DefaultCache;
    bool m_Ready;
};

class GlobalCachingManager
{
public:
    ~GlobalCachingManager() { Dispose(); }
    // Holds one reference on the cache until Dispose.
    void AddSharedCache(Cache* cache);
    void Dispose();

private:
    dynamic_array<Cache*> m_SharedCaches{kMemCachingManager};
};

// Created (and Reset) on first use; main thread.
CachingManager& GetCachingManager();
GlobalCachingManager& GetGlobalCachingManager();
void CleanupCachingManagers();

// "VorlaCache" in the library folder; the library folder itself when that is empty.
core::string GetCachingBaseFolder();
int64_t GenerateCacheTimeStamp();
// The path when the folder exists or was made with its parents; empty on failure.
core::string CreateCachePath(const core::string& path);
