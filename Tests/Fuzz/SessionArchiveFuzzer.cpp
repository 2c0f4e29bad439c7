// Bytes as a session archive folder: NUL-separated words give the folder name,
// "e", "s" and "g". The folder is restored through a buffer whose size the
// first byte picks, both data blocks are built, the events are purged and
// rewritten, and the folder is deleted again, all in a scratch folder.
#include "Runtime/CloudWebServices/CloudEventInfo.h"
#include "Runtime/CloudWebServices/SessionContainer.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Fuzz/FuzzArchiveFolder.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace VorlaEngine::CloudWebService;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Started = (FileSystem::Start(), QuietFuzzLog(), true);
    (void)s_Started;
    const std::string root = FuzzScratchFolder() + "/Archive";
    mkdir(root.c_str(), 0755);

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> words = FuzzWords(bytes);
    const FuzzArchiveFolder made = MakeFuzzArchiveFolder(root, words, {"e", "s", "g"});
    const std::string& name = made.name;
    const std::string& folder = made.path;

    const size_t bufferLength = size > 0 ? 1 + data[0] % 64 : 2048;
    std::vector<char> buffer(bufferLength);
    SessionContainer container;
    container.SetArchiveRoot(core::string(root.c_str()));
    container.Restore(core::string(name.c_str()), buffer.data(), buffer.size());

    const size_t count = size > 1 ? data[1] % 8 : 4;
    const size_t queued = container.GetEventQueue().size();
    core::string lines, array;
    size_t skipped = 0;
    size_t placed = container.GetJsonDataBlock(count, "common", lines, skipped);
    if (placed + skipped > count || placed + skipped > queued)
        abort();
    placed = container.GetJsonArrayDataBlock(count, "header", "events", array, skipped);
    if (placed + skipped > count || placed + skipped > queued)
        abort();
    if (placed != 0 && (array.empty() || array[0] != '{' || array[array.size() - 1] != '}'))
        abort();
    container.GetDeleteErrorJsonDataBlock("common", lines);
    container.GetDeleteErrorJsonDataBlockAsJsonArray("header", "events", array);

    container.PurgeEvents(count);
    container.ArchiveDirtyEventQueue();
    container.SetHeaderDirty(true);
    container.Archive();
    if (container.IsDispatched(container.GetFolderName()) != FuzzPathExists(folder + "/d"))
        abort();
    // Whatever the folder held, it goes, and nothing outside it does.
    if (!container.DeleteArchive(core::string(name.c_str())) || FuzzPathExists(folder) || !FuzzPathExists(root))
        abort();
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    using namespace std::string_literals;
    const std::vector<std::string> seeds = {
        "170000000000003.1a2b3c4d\0(3){\"type\":\"appStart\",\"ts\":1}\n{\"type\":\"appRunning\"}\n\0{\"h\":1}\0"
        "3|https://x.test/p"s,
        "12.00000000\0(abc\n(5)\n{\"a\":1}\n[1]\n{\"b\":2}"s,
        "..\0{}\n\0{}"s,
        "a/b\0\n\n\n\0"s,
        "99999999999999999999999.ffffffff\0(4294967296){}\n(-1){}\n()\n(\n)\n\0"s,
        "1700000000.x\0"s + std::string(5000, '{') + "\n" + std::string(3000, 'x') + "\0s"s,
    };
    return SaveFuzzSeeds(folder, seeds);
}
