// The archive reader and the archive file system: the bytes are an archive in
// the memory file system, mounted under a data folder; every entry is listed,
// opened, sought and read (up to a budget, as a lying size may be huge), and
// the uncompressed data is read across block edges through the reader itself.
#include "Runtime/Core/RuntimeInitialize.h"
#include "Runtime/File/File.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Runtime/VirtualFileSystem/ArchiveTestWriter.h"

#include <cstdlib>
#include <vector>

namespace
{
const char kArchive[] = "mem:/data.vorla3d";
const char kMount[] = "/app/Data";
// One budget covers all entries of an input, and only the sequential read loop spends it. The two
// probing reads after the loop are not charged, but each asks for at most one buffer.
const uint64_t kReadBudget = 1 << 20;

void ReadEntries(ArchiveFileSystem& archive)
{
    // This listing drives the loop below. The second one only exercises the call with other
    // arguments, and its results are not looked at.
    FileEntryInfoArray results;
    archive.Enumerate(kMount, results, true, nullptr, 0);
    FileEntryInfoArray children;
    archive.Enumerate(kMount, children, false, nullptr, 0x20 | 0x40);
    std::vector<uint8_t> buffer(4096);
    uint64_t budget = kReadBudget;
    for (size_t i = 0; i < results.size() && budget > 0; ++i)
    {
        FileSystemEntry entry(results[i].path);
        entry.Exists();
        entry.IsDir();
        const uint64_t size = entry.Size();
        FileAccessor file;
        if (!file.Open(entry, kFilePermissionRead))
            continue;
        uint64_t read = 0;
        // The last read can return more than the budget has left, so the subtraction is clamped.
        // With 100 left and 4096 read, 100 is taken off and the budget reaches 0 instead of
        // wrapping to a huge unsigned value. That zero also ends the outer loop.
        while (budget > 0 && file.Read(buffer.size(), buffer.data(), &read) && read > 0)
            budget -= std::min(budget, read);
        if (size > 0 && file.Seek(1, kFileOriginEnd))
            file.Read(buffer.size(), buffer.data(), &read);
        // Halving keeps any 64-bit size inside int64_t, even the largest one an entry can claim.
        file.Seek(static_cast<int64_t>(size / 2), kFileOriginBegin);
        file.Read(size / 2, 100, buffer.data(), &read);
        file.Close();
    }
}

void ReadAcrossBlocks()
{
    ArchiveStorageReader* reader = VORLA_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
    if (reader->Initialize(kArchive, 0) == 0)
    {
        // Larger than several blocks together: with the 4096-byte block size the seeds ask for,
        // one read requests more than seventeen blocks.
        std::vector<uint8_t> buffer(70000);
        const uint64_t total = reader->GetUncompressedSize();
        // For a total of 10 the offsets are 0, 3, 5, 9 and 10, so the last two requests run past
        // the end. The test on total keeps an empty archive from wrapping to 2^64 - 1.
        for (uint64_t offset : {uint64_t(0), total / 3, total / 2, total > 0 ? total - 1 : 0, total})
        {
            uint64_t read = 0;
            reader->Read(offset, buffer.size(), buffer.data(), &read);
        }
        reader->MakeStorageUnused();
    }
    // Reached whether or not Initialize succeeded, whereas MakeStorageUnused is called only after
    // a success.
    reader->Release();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Started = [] {
        InstallFileSystemRuntimeHooks();
        RuntimeInitialize();
        QuietFuzzLog();
        return true;
    }();
    (void)s_Started;
    File out;
    // A failed write stops the run, as the code below would otherwise read a partial file or the
    // previous input.
    if (!out.Open(core::string(kArchive), kFilePermissionWrite) || !out.Write(data, size) || !out.Close())
        std::abort();
    {
        ArchiveFileSystem archive(kMemFile, kMount);
        // The file system is handed the address of a local object, so the handler has to be
        // unmounted before this scope ends. The scope also closes before ReadAcrossBlocks opens
        // its own reader on the same file.
        if (archive.MountArchive(kArchive, nullptr) && GetFileSystem().MountHandler(&archive))
        {
            ReadEntries(archive);
            GetFileSystem().UnmountHandler(&archive);
        }
    }
    ReadAcrossBlocks();
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    using namespace archivetest;
    // The 9000-byte entry cannot fit in two 4096-byte blocks, so reading it crosses block edges.
    const std::vector<Entry> entries = {{"globalgamemanagers", Pattern(9000, 1)}, {"level0", Pattern(7000, 2)},
                                        {"sub", "", 1}, {"sub/res.resource", Pattern(1, 3)}, {"empty", ""},
                                        {"sub/.hidden.tmp", Pattern(300, 4)}};
    struct Layout
    {
        const char* name;
        uint32_t headerFlags;
        std::vector<int> blockTypes;
        bool web;
    };
    const Layout layouts[] = {
        {"stored", 0x40, {0}, false},        {"lzma", 0x41, {1}, false},         {"lz4", 0x42, {2}, false},
        {"lz4hc-info-last", 0xC3, {3}, false}, {"streamed-lzma", 0x40, {0x41, 2}, false}, {"web", 0x40, {2}, true},
    };
    bool ok = true;
    for (const Layout& layout : layouts)
    {
        Options options;
        options.headerFlags = layout.headerFlags;
        options.blockTypes = layout.blockTypes;
        options.blockSize = 4096;
        options.webSignature = layout.web;
        // Once one seed fails, the short circuit skips writing the rest.
        ok = ok && SaveFuzzSeed(folder, std::string("seed-") + layout.name, WriteArchive(entries, options));
    }
    return ok && SaveFuzzSeed(folder, "seed-legacy-web", WriteLegacyStreamed(entries, true, 3)) &&
           SaveFuzzSeed(folder, "seed-legacy-raw", WriteLegacyStreamed(entries, false, 4)) &&
           SaveFuzzSeed(folder, "seed-header-offset", WriteHeaderOffsetArchive(entries, 6, 2));
}
