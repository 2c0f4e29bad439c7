// Reading a large LZ4 archive entry through the file system, beside the raw
// decompression of the same blocks (the anchor).
#include "Runtime/Utilities/Compression.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

#include <benchmark/benchmark.h>
#include <lz4.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// 64 MiB in blocks of 128 KiB gives 512 blocks, and each 1 MiB read spans eight of them.
constexpr size_t kEntrySize = 64u << 20;
constexpr uint32_t kBlockSize = 128u << 10;
constexpr size_t kReadSize = 1u << 20;

// The archive on disk, its uncompressed contents, and the compressed blocks without the container,
// which the anchor decompresses directly.
struct Lz4Archive
{
    std::string path;
    std::string data;
    std::vector<std::string> blocks;
};

// Most significant byte first: 0x01020304 is appended as 01 02 03 04.
void Put32(std::string& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(char(v >> shift));
}

// High half first, which keeps the whole value big-endian.
void Put64(std::string& out, uint64_t v)
{
    Put32(out, uint32_t(v >> 32));
    Put32(out, uint32_t(v));
}

// Compressible, not trivial: words with noise, like serialized data.
std::string MakeData()
{
    std::string s(kEntrySize, '\0');
    uint32_t x = 12345;
    for (size_t i = 0; i < s.size(); ++i)
    {
        // A fixed seed and unsigned wrap-around give the same bytes on every run.
        x = x * 1103515245u + 12345u;
        // In each group of 16 bytes the first 11 repeat one letter and the last 5 are noise. Byte
        // 35 is position 3 of group 2, so it is 'c'.
        s[i] = (i % 16 < 11) ? char('a' + (i / 16) % 23) : char(x >> 24);
    }
    return s;
}

// Builds the archive file on the first call and hands out the same one afterwards. The block table
// goes into info while the blocks are compressed; the header follows, since it needs the final
// sizes.
const Lz4Archive& Archive()
{
    static Lz4Archive archive = [] {
        Lz4Archive a;
        a.data = MakeData();
        std::string info(16, '\0');
        // Rounds up, so a shorter last block would still be counted; here it is exactly 512.
        uint32_t count = uint32_t((a.data.size() + kBlockSize - 1) / kBlockSize);
        Put32(info, count);
        for (uint32_t i = 0; i < count; ++i)
        {
            std::string piece = a.data.substr(size_t(i) * kBlockSize, kBlockSize);
            // LZ4's worst-case size, so compression cannot run out of room. The string is then cut
            // to the size actually produced.
            std::string stored(LZ4_compressBound(int(piece.size())), '\0');
            stored.resize(LZ4_compress_default(piece.data(), stored.data(), int(piece.size()), int(stored.size())));
            Put32(info, uint32_t(piece.size()));
            Put32(info, uint32_t(stored.size()));
            info.push_back(0);
            info.push_back(2);
            a.blocks.push_back(stored);
        }
        Put32(info, 1);
        Put64(info, 0);
        Put64(info, a.data.size());
        Put32(info, 0);
        // The name that BM_ArchiveReadLZ4 opens below its mount point, as /bench/entry.
        info += "entry";
        info.push_back(0);
        // The terminator is appended as a character of its own, because a string built from a
        // literal stops before it.
        std::string header = std::string("VorlaFS") + '\0';
        Put32(header, 6);
        header += std::string("1.0") + '\0' + "r" + '\0';
        // The 20 bytes are the header fields still to be written: 8 for this total and three of 4
        // bytes.
        size_t total = header.size() + 20 + info.size();
        for (const std::string& b : a.blocks)
            total += b.size();
        Put64(header, total);
        // Written twice because info is appended as it is, so its stored and its unpacked size are
        // equal.
        Put32(header, uint32_t(info.size()));
        Put32(header, uint32_t(info.size()));
        Put32(header, 0x40);
        char name[] = "/tmp/vorla-archive-bench-XXXXXX";
        int fd = mkstemp(name);
        // Read after mkstemp, which replaces the X's in name with the real ending.
        a.path = name;
        std::string all = header + info;
        for (const std::string& b : a.blocks)
            all += b;
        if (fd < 0 || write(fd, all.data(), all.size()) != ssize_t(all.size()))
            std::abort();
        close(fd);
        std::atexit([] { unlink(Archive().path.c_str()); });
        return a;
    }();
    return archive;
}

void BM_ArchiveReadLZ4(benchmark::State& state)
{
    const Lz4Archive& archive = Archive();
    FileSystem::Start();
    ArchiveFileSystem mounted(kMemFile, "/bench");
    if (!mounted.MountArchive(archive.path.c_str(), nullptr) || !GetFileSystem().MountHandler(&mounted))
        state.SkipWithError("mount failed");
    std::vector<char> buffer(kReadSize);
    for (auto _ : state)
    {
        // Opened again in each iteration, so reading starts at the beginning of the entry.
        FileAccessor file;
        file.Open("/bench/entry", kFilePermissionRead);
        uint64_t total = 0, read = 0;
        // Ends on a failed read or one that returns nothing. The total is then compared with the
        // entry size, so an early stop is reported and not taken for a fast run.
        while (file.Read(buffer.size(), buffer.data(), &read) && read > 0)
            total += read;
        if (total != kEntrySize)
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kEntrySize));
    // The handler is a local object, so it has to be unmounted before this function returns.
    GetFileSystem().UnmountHandler(&mounted);
}
BENCHMARK(BM_ArchiveReadLZ4)->Unit(benchmark::kMillisecond);

// The same blocks one after another into one 128 KiB buffer, without file access or copying into a
// larger buffer.
void BM_RawLZ4Decompress(benchmark::State& state)
{
    const Lz4Archive& archive = Archive();
    IDecompressor* decompressor = CreateDecompressor(kCompressionLz4, kMemFile);
    std::vector<char> out(kBlockSize);
    for (auto _ : state)
    {
        for (const std::string& block : archive.blocks)
        {
            // Both sizes are passed by pointer, so they are set afresh for each block.
            size_t sourceSize = block.size();
            size_t destinationSize = out.size();
            decompressor->DecompressMemory(block.data(), &sourceSize, out.data(), &destinationSize);
            benchmark::DoNotOptimize(out.data());
        }
    }
    // Counts decompressed bytes, as the archive case does.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kEntrySize));
    VORLA_DELETE(decompressor, kMemFile);
}
BENCHMARK(BM_RawLZ4Decompress)->Unit(benchmark::kMillisecond);
}
