// The cache's "__info" files: the bytes stored as an item's file and as the
// cache folder's own, then read as the index scan and a file-list query read
// them. A count of 2^31 names must not size the list it fills.
#include "Runtime/VirtualFileSystem/CachingManager.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <sys/stat.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Started = (FileSystem::Start(), QuietFuzzLog(), true);
    (void)s_Started;
    const std::string folder = FuzzScratchFolder() + "/Shared";
    const std::string item = folder + "/item@2";
    // The scan deletes an expired item's folder.
    mkdir(folder.c_str(), 0755);
    mkdir(item.c_str(), 0755);
    if (!SaveFuzzSeed(item, "__info", data, size) || !SaveFuzzSeed(folder, "__info", data, size))
        std::abort();

    int64_t time = 0;
    std::vector<core::string> files;
    Cache::ReadInfoFileForCachedFile(core::string(item.c_str()), &time, &files);
    // Never more names than the file has lines.
    if (files.size() > size)
        std::abort();
    Cache::ReadInfoFileForCachedFile(core::string(item.c_str()), &time, nullptr);

    Cache* cache = VORLA_NEW(Cache, kMemDefault)();
    cache->SetFolder(core::string(folder.c_str()));
    cache->ReadCacheIndex(false);
    cache->AddToCache(core::string(item.c_str()), 10);
    if (cache->GetCachedFiles().size() > 1)
        std::abort();
    cache->Release();
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    return SaveFuzzSeeds(folder, {
                                     FuzzBytes("-1\n1234567890\n2\na.bin\nb.bin\n"),
                                     FuzzBytes("-5\n\n\n100\n\n1\nx\nextra\n"),
                                     FuzzBytes("-1\n100\n2147483647\nname\n"),
                                     FuzzBytes("2147483647\n1\n1234567890\n"),
                                     FuzzBytes("-1\n1\n0\n"),
                                 });
}
