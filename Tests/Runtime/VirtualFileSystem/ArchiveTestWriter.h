/*
 * Builds complete archive files as byte strings from a list of entries, in the current layout, the
 * two streamed legacy layouts and the one whose header sits at an offset. Each writer joins the
 * entries' contents, records where each one starts, compresses the data if the layout asks for it
 * and puts a header in front. Headers and tables hold lengths of parts that follow them, so those
 * parts are built first and joined last. The functions keep no state: the same input gives the
 * same file, and tests can patch bytes at known positions.
 */
#pragma once
// An archive writer for tests, written from the format's description and
// independent of the reader: big-endian fields by hand, blocks compressed with
// liblz4 and xz's liblzma (never the engine's codecs).

#include <lz4.h>
#include <lz4hc.h>
#include <lzma.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace archivetest
{
// A growing byte string whose appenders return *this, so that fields can be chained in file order.
// Numbers go high byte first: u32(0x01020304) appends 01 02 03 04.
struct Bytes
{
    std::string data;
    Bytes& u16(uint16_t v) { return raw({char(v >> 8), char(v)}); }
    Bytes& u32(uint32_t v) { return raw({char(v >> 24), char(v >> 16), char(v >> 8), char(v)}); }
    Bytes& u64(uint64_t v) { return u32(uint32_t(v >> 32)).u32(uint32_t(v)); }
    // Appends the terminator too, so a string takes size() + 1 bytes in the file.
    Bytes& str(const std::string& s)
    {
        data += s;
        data.push_back(0);
        return *this;
    }
    Bytes& raw(const std::string& s)
    {
        data += s;
        return *this;
    }
    Bytes& raw(std::initializer_list<char> c)
    {
        for (char byte : c)
            data.push_back(byte);
        return *this;
    }
    size_t size() const { return data.size(); }
};

// The xz "alone" stream: 5 property bytes, 8 length bytes, coded data.
inline std::string LzmaAlone(const std::string& input)
{
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 1);
    // Set after the preset, which fills in the options and would overwrite it.
    options.dict_size = 1 << 20;
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&stream, &options) != LZMA_OK)
        throw std::runtime_error("lzma_alone_encoder");
    // Leaves room for input that doesn't shrink: 1000 bytes get 2524. The single lzma_code call
    // below relies on it, since it is given no further output space.
    std::string out(input.size() + input.size() / 2 + 1024, '\0');
    stream.next_in = reinterpret_cast<const uint8_t*>(input.data());
    stream.avail_in = input.size();
    stream.next_out = reinterpret_cast<uint8_t*>(out.data());
    stream.avail_out = out.size();
    lzma_ret ret = lzma_code(&stream, LZMA_FINISH);
    if (ret != LZMA_STREAM_END)
        throw std::runtime_error("lzma_code");
    out.resize(stream.total_out);
    lzma_end(&stream);
    return out;
}

// 5 property bytes followed by the coded data.
inline std::string LzmaBlock(const std::string& input)
{
    std::string alone = LzmaAlone(input);
    // Drops bytes 5 to 12, the length field; whoever embeds the block states its decoded size
    // separately.
    return alone.substr(0, 5) + alone.substr(13);
}

// Type 0 stores, 1 is LZMA, 3 is high-compression LZ4, and other values give fast LZ4. Flag bits
// have to be stripped first, or 0x41 would come out as LZ4.
inline std::string Compress(int type, const std::string& input)
{
    if (type == 0)
        return input;
    if (type == 1)
        return LzmaBlock(input);
    // The bound is the worst case for this input size, so compression can't run out of room; the
    // string is then cut to the real length.
    std::string out(LZ4_compressBound(int(input.size())), '\0');
    int n = type == 3 ? LZ4_compress_HC(input.data(), out.data(), int(input.size()), int(out.size()), 9)
                      : LZ4_compress_default(input.data(), out.data(), int(input.size()), int(out.size()));
    out.resize(n);
    return out;
}

// One item of an archive. The tests write folders with flags 1 and no content; the legacy layouts
// have no field for the flags.
struct Entry
{
    std::string path;
    std::string content;
    uint32_t flags = 0;
};

struct Options
{
    uint32_t version = 6;
    uint32_t headerFlags = 0x40; // compression of the blocks info | 0x40 | 0x80
    std::vector<int> blockTypes{2}; // one per block, cycled; add 0x40 for streamed
    uint32_t blockSize = 1 << 16;
    bool webSignature = false; // "VorlaWeb" in front of a current-form header (sets 0x100)
};

// Current form. Entries are laid out one after another in the uncompressed data.
inline std::string WriteArchive(const std::vector<Entry>& entries, const Options& o)
{
    std::string data;
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    for (const Entry& e : entries)
    {
        // Taken before the content is appended, while the data's size is still this entry's
        // offset.
        ranges.push_back({data.size(), e.content.size()});
        data += e.content;
    }
    Bytes blocks;
    Bytes blockTable;
    uint32_t count = 0;
    for (size_t at = 0; at < data.size() || (count == 0 && !data.empty()); at += o.blockSize)
    {
        // The last piece may be shorter: 5000 bytes in blocks of 2000 give 2000, 2000 and 1000.
        // Without data no block is written.
        std::string piece = data.substr(at, o.blockSize);
        int type = o.blockTypes[count % o.blockTypes.size()];
        // The streamed bit isn't passed to the compressor but does go into the table below, for
        // the reader to see.
        std::string stored = Compress(type & 0x3F, piece);
        // Ten bytes per block; tests that patch the table count on this size and order.
        blockTable.u32(uint32_t(piece.size())).u32(uint32_t(stored.size())).u16(uint16_t(type));
        blocks.raw(stored);
        ++count;
    }
    Bytes info;
    info.raw(std::string(16, '\x11')).u32(count).raw(blockTable.data);
    if (o.headerFlags & 0x40)
    {
        info.u32(uint32_t(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i)
            info.u64(ranges[i].first).u64(ranges[i].second).u32(entries[i].flags).str(entries[i].path);
    }
    std::string storedInfo = Compress(o.headerFlags & 0x3F, info.data);

    const std::string version = "0.9.0test1", revision = "abcdef";
    uint32_t flags = o.headerFlags | (o.webSignature ? 0x100 : 0);
    Bytes header;
    header.str(o.webSignature ? "VorlaWeb" : "VorlaFS").u32(o.version).str(version).str(revision);
    // The plain header is 50 bytes, exactly what is written below. The web one writes 51, its
    // signature being one letter longer, and is declared 52 long, so the loop below adds a zero
    // byte.
    size_t headerLength = o.webSignature ? version.size() + revision.size() + 36 : 7 + version.size() + revision.size() + 27;
    uint64_t total = headerLength + storedInfo.size() + blocks.size();
    header.u64(total).u32(uint32_t(storedInfo.size())).u32(uint32_t(info.size())).u32(flags);
    while (header.size() < headerLength)
        header.raw({0});
    if (flags & 0x80)
        return header.data + blocks.data + storedInfo;
    return header.data + storedInfo + blocks.data;
}

// Legacy directory: count, then path, offset, size per node.
inline std::string LegacyData(const std::vector<Entry>& entries)
{
    Bytes directory;
    directory.u32(uint32_t(entries.size()));
    // Offsets count from the start of the data, directory included, so its length is needed before
    // the first entry is written. A lone "level0" takes 4 + 7 + 8 = 19 bytes, and its content
    // starts at 19.
    size_t directorySize = 4;
    for (const Entry& e : entries)
        directorySize += e.path.size() + 1 + 8;
    uint64_t at = directorySize;
    std::string contents;
    for (const Entry& e : entries)
    {
        directory.str(e.path).u32(uint32_t(at)).u32(uint32_t(e.content.size()));
        at += e.content.size();
        contents += e.content;
    }
    return directory.data + contents;
}

// "VorlaWeb" (an LZMA stream) or "VorlaRaw" (stored) with the legacy header.
inline std::string WriteLegacyStreamed(const std::vector<Entry>& entries, bool web, uint32_t version)
{
    std::string data = LegacyData(entries);
    std::string stored = web ? LzmaAlone(data) : data;
    // Called twice, first with 0 just to measure and then with the real size. That works because
    // the number fields have fixed widths, so the value doesn't change the length.
    auto headerFor = [&](uint32_t headerSize) {
        Bytes h;
        h.str(web ? "VorlaWeb" : "VorlaRaw").u32(version).str("3.x.x").str("rev");
        if (version >= 4)
            h.raw(std::string(16, '\x22')).u32(0xABCD);
        h.u32(7).u32(headerSize).u32(1).u32(1).u32(uint32_t(stored.size())).u32(uint32_t(data.size()));
        if (version >= 2)
            h.u32(uint32_t(headerSize + stored.size()));
        if (version >= 3)
            h.u32(0);
        return h;
    };
    uint32_t headerSize = uint32_t(headerFor(0).size()) + 3; // a little padding before the data
    Bytes h = headerFor(headerSize);
    while (h.size() < headerSize)
        h.raw({0});
    return h.data + stored;
}

// "VorlaArchive" with its header at offset H and its table at H + T.
inline std::string WriteHeaderOffsetArchive(const std::vector<Entry>& entries, uint32_t version, int blockType)
{
    std::string data;
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    for (const Entry& e : entries)
    {
        ranges.push_back({data.size(), e.content.size()});
        data += e.content;
    }
    std::vector<std::string> stored;
    // Holds one offset more than there are blocks: 15000 bytes give 0, 5000, 10000 and 15000, so
    // two neighbours bound a block.
    std::vector<uint64_t> uncompressedOffsets{0};
    for (size_t at = 0; at < data.size(); at += 5000)
    {
        std::string piece = data.substr(at, 5000);
        stored.push_back(Compress(blockType, piece));
        uncompressedOffsets.push_back(at + piece.size());
    }
    const uint64_t headerOffset = 40;
    Bytes head;
    head.u32(version).str("5.x").str("r5").raw(std::string(16, '\x33')).u32(1).u32(2);
    // Counts the four bytes of this field itself, which is written next, and then six bytes of
    // gap.
    uint32_t tableOffset = uint32_t(head.size() + 4 + 6); // leave a gap
    head.u32(tableOffset);
    while (head.size() < tableOffset)
        head.raw({0});
    Bytes table;
    // The data offset is patched in once the table size is known.
    table.u32(0).u32(uint32_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i)
        table.u64(ranges[i].first).u64(ranges[i].second).u32(entries[i].flags).str(entries[i].path);
    table.u32(uint32_t(stored.size()));
    if (!stored.empty())
    {
        for (uint64_t o : uncompressedOffsets)
            table.u64(o);
        uint64_t compressedAt = 1000; // the first record's offset is not added
        // Runs one past the last block; that extra record marks where the stored data ends.
        for (size_t i = 0; i <= stored.size(); ++i)
        {
            table.u64(compressedAt).u32(uint32_t(blockType)).u32(0);
            if (i < stored.size())
                compressedAt += stored[i].size();
        }
    }
    // Counted from the start of the file, hence the header offset in the sum.
    uint32_t dataOffset = uint32_t(headerOffset + head.size() + table.size());
    Bytes patched;
    patched.u32(dataOffset);
    table.data.replace(0, 4, patched.data);
    Bytes start;
    start.str("VorlaArchive").u64(headerOffset);
    while (start.size() < headerOffset)
        start.raw({0});
    std::string all = start.data + head.data + table.data;
    for (const std::string& s : stored)
        all += s;
    return all;
}

// The same size and seed give the same bytes, so tests can rebuild the expected content. With seed
// 1 the first 40 bytes are b, followed by 24 of noise.
inline std::string Pattern(size_t size, uint32_t seed)
{
    std::string s(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i)
    {
        x = x * 1103515245u + 12345u;
        // Compressible but not trivial: runs of words with noise.
        s[i] = (i % 64 < 40) ? char('a' + (i / 64 + seed) % 26) : char(x >> 24);
    }
    return s;
}
}
