// Computed outputs kept in the download cache: one item folder per material
// content, one LZ4 file per output. Procedural worker thread.
#include "Runtime/Graphics/ProceduralMaterial.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/File/File.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/SubstanceSystem.h"
#include "Runtime/Utilities/CompressionLz4.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/CachingManager.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"

#include <algorithm>
#include <cstring>

namespace
{
// Stored in the first four bytes of an output's file. ReadCachedTexture refuses a file with
// another value and PreProcess then deletes it, so changing this number discards the entries
// already on disk.
constexpr uint32_t kCacheMagic = 0xF0000D01;
constexpr size_t kHeaderSize = 20;
constexpr uint32_t kNoBackupFlags = 10;

// Written and read as raw memory, so the field order and widths are the file format: 4 + 2 + 2 + 4
// × 1 + 4 + 4 = 20 bytes, with no padding. The LZ4 block follows directly.
struct CacheHeader
{
    uint32_t magic;
    uint16_t width;
    uint16_t height;
    uint8_t pixelFormat;
    uint8_t channelsOrder;
    uint8_t mipmapCount;
    uint8_t reserved;
    uint32_t compressedSize;
    uint32_t uncompressedSize;
};
static_assert(sizeof(CacheHeader) == kHeaderSize, "the file's 20-byte header");

// The byte size of the kit's pixels for a header; 0 when the format is not one the kit delivers.
uint64_t ExpectedPixelBytes(const CacheHeader& header)
{
    TextureFormat format;
    switch (header.pixelFormat)
    {
    case 0: format = kTexFormatRGBA32; break;
    case 1: format = kTexFormatDXT1; break;
    case 7: format = kTexFormatPVRTC_RGBA4; break;
    case 11: format = kTexFormatETC_RGB4; break;
    case 17: format = kTexFormatDXT5; break;
    case 64: format = kTexFormatRGBAFloat; break;
    case 80: format = kTexFormatRGFloat; break;
    default: return 0;
    }
    if (header.width == 0 || header.height == 0)
        return 0;
    const int full = CalculateMipMapCount3D(header.width, header.height, 1);
    // A stored count of 0 stands for the full chain. A 4x4 RGBA32 image with count 0 has 3 levels,
    // 64 + 16 + 4 = 84 bytes; a count above 3 would be refused below.
    const int mips = header.mipmapCount != 0 ? header.mipmapCount : full;
    if (mips > full)
        return 0;
    return CalculateMipMapOffset(header.width, header.height, format, mips);
}

Cache* DefaultCache()
{
    return GetCachingManager().GetDefaultCache();
}

void RemoveListed(std::vector<core::string>& files, const core::string& path)
{
    files.erase(std::remove(files.begin(), files.end(), path), files.end());
}
} // namespace

// The material's content hash names the folder, so equal content finds the same entries. An empty
// result means there is no cache folder to use, and both PreProcess and PostProcess stop on it
// before they touch the default cache.
core::string ProceduralMaterialData::GetCacheFolder() const
{
    core::string name;
    for (uint8_t byte : hash.hashData.bytes)
        name += Format("%d", int(byte));
    Cache* cache = DefaultCache();
    return cache != nullptr ? cache->GetFullCacheFolder(name, true) : core::string();
}

// Loads one output into outputs, or with headerOnly just validates its file. The path is set
// before anything can fail, because PreProcess deletes that file and unlists it when this returns
// false. On failure outputs is left as it was.
bool ProceduralMaterialData::ReadCachedTexture(core::string& path, Outputs& outputs, const core::string& folder,
                                               const ProceduralTextureData& record, bool headerOnly) const
{
    path = folder + Format("/%u.cache", record.StoredUID());
    File file;
    if (!file.Open(path, kFilePermissionRead))
        return false;
    CacheHeader header;
    const int64_t length = file.GetFileLength();
    // The read comes first, so the header fields are looked at only once all 20 bytes have
    // arrived. The length must match exactly, which catches truncated files: a compressedSize of
    // 1000 needs 1020 bytes. The sum is made in 64 bits so that it cannot wrap.
    if (file.Read(0, &header, kHeaderSize) != kHeaderSize || header.magic != kCacheMagic
        || length != int64_t(header.compressedSize) + int64_t(kHeaderSize))
    {
        file.Close();
        return false;
    }
    // Sizes that disagree with the pixels they describe would make the upload read past the buffer.
    const uint64_t expected = ExpectedPixelBytes(header);
    const bool sizesAgree = header.compressedSize != 0 && expected != 0 && expected == header.uncompressedSize;
    if (headerOnly || !sizesAgree)
    {
        file.Close();
        return headerOnly && sizesAgree;
    }
    // The block is read into the tail of the pixel buffer and decoded in place: no second
    // buffer of an output's size is made or kept. LZ4 needs a small margin behind the pixels
    // for that; a block larger than the compressor's bound for its pixels cannot be sound.
    const size_t unpacked = header.uncompressedSize, packed = header.compressedSize;
    if (packed > unpacked + unpacked / 255 + 16)
    {
        file.Close();
        return false;
    }
    // With 65536 bytes of pixels and a 20000-byte block, room is 65536 + 78 + 32 = 65646 and the
    // block starts at 45646. Decoding writes from the front while it reads ahead of itself. The
    // max keeps room - packed from wrapping below zero when the block is the larger part.
    const size_t room = std::max(unpacked + (packed >> 8) + 32, packed);
    uint8_t* pixels = static_cast<uint8_t*>(SubstanceSystem::OnMalloc(room, 16));
    if (pixels == nullptr)
    {
        file.Close();
        return false;
    }
    uint8_t* block = pixels + room - packed;
    const bool read = file.Read(kHeaderSize, block, packed) == packed;
    file.Close();
    // Both sizes are passed by pointer. Afterwards destinationSize must equal the header's pixel
    // size, so a block that decodes to fewer bytes is refused as well.
    size_t sourceSize = packed, destinationSize = unpacked;
    if (!read || !Lz4Decompressor().DecompressMemory(block, &sourceSize, pixels, &destinationSize)
        || destinationSize != unpacked)
    {
        SubstanceSystem::OnFree(pixels);
        return false;
    }
    // From here the map entry owns the pixels. A buffer already held under the same instance ID is
    // freed first, as overwriting the pointer would leak it.
    SubstanceTexture_& output = outputs[record.textureInstanceID];
    if (output.buffer != nullptr)
        SubstanceSystem::OnFree(output.buffer);
    output.buffer = pixels;
    output.level0Width = header.width;
    output.level0Height = header.height;
    output.pixelFormat = header.pixelFormat;
    output.channelsOrder = header.channelsOrder;
    output.mipmapCount = header.mipmapCount;
    return true;
}

// Returns true when the file at path may be listed in the cache, whether it was written now or
// kept from before. On false a partial file may remain, which PostProcess deletes using the path
// set here.
bool ProceduralMaterialData::WriteCachedTexture(core::string& path, const core::string& folder,
                                                const ProceduralTextureData& record,
                                                const SubstanceTexture_& output) const
{
    path = folder + Format("/%u.cache", record.StoredUID());
    if (IsFileCreated(path) && (record.uploadState == ProceduralTextureData::kUploadBaked
                                || record.uploadState == ProceduralTextureData::kUploadGenerated))
        return true;
    const int width = output.level0Width, height = output.level0Height;
    const int mips = output.mipmapCount != 0 ? output.mipmapCount : CalculateMipMapCount3D(width, height, 1);
    // The size follows the record's texture format, while ReadCachedTexture recomputes it from the
    // header's pixelFormat. The two must describe the same number of bytes, or the entry is
    // refused when it is next read.
    const uint64_t size = CalculateMipMapOffset(width, height, TextureFormat(record.textureFormat), mips);
    File file;
    if (!file.Open(path, kFilePermissionWrite))
        return false;
    bool written = false;
    Lz4Compressor compressor;
    const size_t bound = compressor.CalculateCompressedBufferSize(size_t(size));
    uint8_t* buffer = static_cast<uint8_t*>(VORLA_MALLOC_ALIGNED(kMemTempAlloc, bound + kHeaderSize, 16));
    if (buffer == nullptr)
        ErrorString(Format("Could not allocate %d bytes for cache data compression", int(bound)).c_str());
    else
    {
        // Goes in as the capacity and comes back as the bytes produced. The block is compressed
        // behind a 20-byte gap, so the header can be filled in once its size is known and
        // everything goes out in one write.
        size_t compressedSize = bound;
        if (!compressor.CompressMemory(output.buffer, size_t(size), buffer + kHeaderSize, &compressedSize,
                                       kCompressionLevelNormal))
            ErrorString("LZ4 compression failure during cache data compression");
        else if (DefaultCache() != nullptr && DefaultCache()->FreeSpace(int64_t(compressedSize + kHeaderSize)))
        {
            const CacheHeader header{kCacheMagic,        output.level0Width,    output.level0Height,
                                     output.pixelFormat, output.channelsOrder, output.mipmapCount,
                                     0,                  uint32_t(compressedSize), uint32_t(size)};
            std::memcpy(buffer, &header, kHeaderSize);
            written = size != 0 && compressedSize != 0 && file.Write(buffer, compressedSize + kHeaderSize);
            if (!written)
                ErrorString("Error while writing compressed cache data");
        }
        VORLA_FREE(kMemTempAlloc, buffer);
    }
    file.Close();
    FileSystemEntry(path.c_str()).SetFlags(kNoBackupFlags, kNoBackupFlags);
    return written;
}

// Fills the current outputs from the cache and returns true only if every record with an instance
// ID was loaded. On a partial hit the loaded outputs are still installed, and cached names them so
// that PostProcess does not store them again.
bool ProceduralMaterialData::PreProcess(SubstanceUIDSet& cached)
{
    if (!UsesCache() || (flags & kBypassCache) != 0)
        return false;
    const core::string folder = GetCacheFolder();
    std::vector<core::string> files;
    int64_t time = 0;
    if (folder.empty() || !Cache::ReadInfoFileForCachedFile(folder, &time, &files) || files.empty())
        return false;
    bool all = true;
    Outputs outputs;
    for (const ProceduralTextureData& record : textures)
    {
        if (record.textureInstanceID == 0)
            continue;
        core::string path;
        if (ReadCachedTexture(path, outputs, folder, record, false))
            cached.insert(record.StoredUID());
        else
        {
            DeleteFileOrDirectoryIfExists(path.c_str(), false);
            RemoveListed(files, path);
            all = false;
        }
    }
    SubstanceSystem::CurrentOutputs& current = GetSubstanceSystem().GetCurrentOutputs();
    // The shared current outputs own their buffers, so the old ones are freed before the map is
    // cleared. The insert copies the pointers and ownership passes to the shared map; the local
    // outputs must not free them.
    for (auto& entry : current)
        SubstanceSystem::OnFree(entry.second.buffer);
    current.clear();
    current.insert(outputs.begin(), outputs.end());
    if (files.empty())
    {
        DeleteFileOrDirectoryIfExists(folder.c_str(), true);
        return false;
    }
    // One time stamp goes to both the info file and the cache's own record, so the two agree on
    // when the folder was last used. The default cache exists here because the folder name was not
    // empty.
    const int64_t now = GenerateCacheTimeStamp();
    Cache::WriteInfoFileForCachedFile(folder, files, now);
    DefaultCache()->UpdateTimestamp(folder, now);
    return all;
}

// Stores the outputs that did not come from the cache. The kCached flag set at the end makes later
// calls return at once while it stays set.
void ProceduralMaterialData::PostProcess(const Outputs& outputs, const SubstanceUIDSet& cached)
{
    if (!UsesCache() || (flags & (kCached | kBypassCache)) != 0)
        return;
    const core::string folder = GetCacheFolder();
    if (folder.empty())
        return;
    std::vector<core::string> files;
    int64_t time = 0;
    // The result is ignored: a folder without an info file simply starts a new list, and files
    // listed earlier stay listed beside the new ones.
    Cache::ReadInfoFileForCachedFile(folder, &time, &files);
    for (const auto& entry : outputs)
    {
        const ProceduralTextureData* record = nullptr;
        for (const ProceduralTextureData& each : textures)
            if (each.textureInstanceID == entry.first)
            {
                record = &each;
                break;
            }
        if (record == nullptr || cached.count(record->StoredUID()) != 0)
            continue;
        core::string path;
        if (WriteCachedTexture(path, folder, *record, entry.second))
        {
            // WriteCachedTexture also succeeds for a file it kept, which may already be listed;
            // the search prevents a second entry.
            if (std::find(files.begin(), files.end(), path) == files.end())
                files.push_back(path);
        }
        else
        {
            DeleteFileOrDirectoryIfExists(path.c_str(), false);
            RemoveListed(files, path);
        }
    }
    if (files.empty())
    {
        DeleteFileOrDirectoryIfExists(folder.c_str(), true);
        return;
    }
    // A negative length is clamped to 0 before the cast, since -1 would become a huge unsigned
    // size in the cache's accounting.
    for (const core::string& file : files)
        DefaultCache()->AddToCache(file, uint64_t(std::max<int64_t>(GetFileLength(file), 0)));
    Cache::WriteInfoFileForCachedFile(folder, files);
    // Reached only when at least one file is listed, so a run that stored nothing can be tried
    // again.
    flags |= kCached;
}
