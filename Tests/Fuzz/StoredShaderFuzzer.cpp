// A stored shader's program blobs: the four per-platform arrays and the
// compressed blob come from the input (a byte of counts, then words, then
// the blob), the shader is read as a file's object is, and every entry the
// blob table hands out is read by the program-data reader. Entries must lie
// inside the decompressed blob and reads must stay inside their entry.
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/GpuProgramData.h"
#include "Runtime/Shaders/SerializedSubProgram.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tools/ShaderWriter/ShaderWriter.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void RegisterShaderClasses()
{
    RegisterBuiltinTypes();
    RegisterClass_EditorExtension();
    RegisterClass_NamedObject();
    RegisterClass_Shader();
}

uint32_t TakeWord(const uint8_t*& at, const uint8_t* end)
{
    uint32_t value = 0;
    const size_t n = size_t(end - at) < 4 ? size_t(end - at) : 4;
    std::memcpy(&value, at, n);
    at += n;
    return value;
}

template<class T>
T* NewObject()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemTempAlloc, kCreateObjectDefault));
}

std::string Seed(bool damaged)
{
    const std::vector<uint8_t> blob = shaderwriter::Blob(
        {shaderwriter::ProgramEntry(4, {"FUZZ_KEY"}, "#version 300 es\n#ifdef VERTEX\nvoid main(){}\n#endif\n"),
         shaderwriter::ProgramEntry(4, {}, "x")});
    ShaderPlatformBlobs* blobs = shaderwriter::CompressForPlatform(9, blob);
    std::string out(1, char(1));
    auto word = [&out](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    word(blobs->platforms[0]);
    word(blobs->offsets[0]);
    word(blobs->compressedLengths[0] + (damaged ? 7 : 0));
    word(blobs->decompressedLengths[0]);
    out.append(reinterpret_cast<const char*>(blobs->compressedBlob.data()), blobs->compressedBlob.size());
    VORLA_DELETE(blobs, kMemShader);
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    InitializeFuzzObjectModel(&RegisterShaderClasses);
    if (size == 0)
        return 0;
    const uint8_t* at = data + 1;
    const uint8_t* end = data + size;
    // Low nibble: entries per array; bits 4 and 5 make single arrays one longer.
    const size_t count = data[0] & 3;
    ShaderPlatformBlobs* blobs = VORLA_NEW(ShaderPlatformBlobs, kMemShader)();
    for (size_t i = 0; i < count; ++i)
    {
        blobs->platforms.push_back(TakeWord(at, end));
        blobs->offsets.push_back(TakeWord(at, end));
        blobs->compressedLengths.push_back(TakeWord(at, end));
        // Decompressed lengths are kept small so a fuzzed length allocates little.
        blobs->decompressedLengths.push_back(TakeWord(at, end) & 0xFFFFF);
    }
    if (data[0] & 0x10)
        blobs->offsets.push_back(0);
    if (data[0] & 0x20)
        blobs->decompressedLengths.push_back(0);
    blobs->compressedBlob.assign(at, end);

    // One writer for the process: the bytes it writes depend only on the
    // blobs, and each destroyed shader walks every live object's slot.
    static Shader* const written = NewObject<Shader>();
    written->SetBlobsForWriting(blobs);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        MemoryCacheWriter writer(bytes, 256);
        StreamedBinaryWrite<false> transfer;
        CachedWriter& cache = transfer.Init(0);
        cache.InitWrite(writer);
        written->VirtualRedirectTransfer(transfer);
        cache.CompleteWriting();
    }
    written->SetBlobsForWriting(nullptr);

    Shader* read = NewObject<Shader>();
    {
        MemoryCacheReader reader(bytes.data(), bytes.size(), 256);
        StreamedBinaryRead<false> transfer;
        CachedReader& cache = transfer.Init(0);
        cache.InitRead(reader, 0, bytes.size());
        read->VirtualRedirectTransfer(transfer);
        cache.End();
    }
    const size_t blobSize = read->GetBlobSize();
    for (unsigned int index = 0; index < 64; ++index)
    {
        const uint8_t* entry = nullptr;
        size_t entrySize = 0;
        if (!read->GetBlobData(index, entry, entrySize))
            continue;
        Check(entrySize <= blobSize);
        // A copy of exactly the entry, so a read past it is caught.
        std::vector<uint8_t> copy(entry, entry + entrySize);
        size_t codeOffset = 0;
        Lumaq::GetGpuProgramTypeFromData(copy.data(), copy.data() + copy.size());
        if (Lumaq::SerializedSubProgram* record = Lumaq::LoadGpuProgramFromData(copy.data(), copy.data() + copy.size(), codeOffset))
        {
            Check(codeOffset + record->m_ProgramCode.size() <= entrySize);
            VORLA_DELETE(record, kMemShader);
        }
    }
    DestroySingleObject(read);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    return SaveFuzzSeed(folder, "one-platform", Seed(false)) && SaveFuzzSeed(folder, "lying-length", Seed(true)) &&
           SaveFuzzSeed(folder, "unequal", FuzzBytes("\x11\x09\0\0\0\0\0\0\0\x04\0\0\0\x10\0\0\0abcd"));
}
