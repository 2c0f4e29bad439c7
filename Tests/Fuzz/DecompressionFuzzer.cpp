// The LZ4 and LZMA block decoders on the bytes. Byte 0 picks the codec and
// the form (bit 0: LZMA, else LZ4; bit 1: streamed in pieces, as the archive
// reader decodes streamed blocks), bytes 1-2 a quarter of the room for the
// output; the rest is the compressed block.
#include "Runtime/Utilities/Compression.h"
#include "Runtime/Utilities/CompressionLzma.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Runtime/VirtualFileSystem/ArchiveTestWriter.h"

#include <vector>

namespace
{
IDecompressor* Decoder(CompressionType type)
{
    static IDecompressor* s_Lzma = CreateDecompressor(kCompressionLzma, kMemFile);
    static IDecompressor* s_Lz4 = CreateDecompressor(kCompressionLz4, kMemFile);
    return type == kCompressionLzma ? s_Lzma : s_Lz4;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const bool lzma = (data[0] & 1) != 0;
    const bool streamed = (data[0] & 2) != 0;
    const size_t room = (size_t(data[1]) << 8 | data[2]) * 4;
    IDecompressor* decoder = Decoder(lzma ? kCompressionLzma : kCompressionLz4);
    const uint8_t* source = data + 3;
    const size_t sourceSize = size - 3;
    std::vector<uint8_t> output(room + 1);
    if (!streamed)
    {
        size_t in = sourceSize;
        size_t out = room;
        decoder->DecompressMemory(source, &in, output.data(), &out);
        return 0;
    }
    // As the archive reader does: the stream's dictionary bounded by what it may produce.
    std::vector<uint8_t> stream(source, source + sourceSize);
    if (lzma && stream.size() >= 5)
        LimitLzmaStreamDictionary(stream.data(), room);
    source = stream.data();
    void* state = nullptr;
    if (decoder->DecompressStreamInit(&state))
    {
        // Input in pieces of at most 4096 bytes into windows of at most 1024.
        size_t at = 0;
        size_t produced = 0;
        while (produced < room)
        {
            size_t in = std::min<size_t>(sourceSize - at, 4096);
            size_t out = std::min<size_t>(room - produced, 1024);
            if (!decoder->DecompressStream(state, source + at, &in, output.data() + produced, &out, at + in == sourceSize))
                break;
            if (in == 0 && out == 0)
                break;
            at += in;
            produced += out;
        }
    }
    decoder->DecompressStreamDeinit(state);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "block " + std::to_string(i * 7919 % 1000) + " of data that repeats itself. ";
    const std::string room = {char((text.size() / 4 + 1) >> 8), char((text.size() / 4 + 1) & 0xFF)};
    bool ok = true;
    for (int mode = 0; mode < 4; ++mode)
    {
        const std::string block = archivetest::Compress((mode & 1) != 0 ? 1 : 2, text);
        ok = ok && SaveFuzzSeed(folder, "seed-" + std::to_string(mode), char(mode) + room + block) &&
             SaveFuzzSeed(folder, "seed-" + std::to_string(mode) + "-cut", char(mode) + room + block.substr(0, block.size() / 2));
    }
    return ok;
}
