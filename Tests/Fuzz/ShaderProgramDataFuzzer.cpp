// One program-variant entry of a stored shader's program blob: the type
// reader never reads past 8 bytes, and the full reader either refuses the
// entry or gives a record whose code lies inside it.
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Shaders/GpuProgramData.h"
#include "Runtime/Shaders/SerializedSubProgram.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Runs two readers over the same entry and holds their answers against each other: the type read
// from its start must be the one the full reader puts into its record. Seed lays out entries with
// Writer at three format versions, giving the fuzzer structured input to mutate. A failed Check
// aborts the process, which the fuzzer reports as a crash.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

struct Writer
{
    std::string bytes;
    Writer& Word(uint32_t v)
    {
        bytes.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    // Stores the length, the bytes, then zeros up to a multiple of four. FUZZ_A has 6 characters,
    // so it gets (4 - 2) % 4 = 2 zeros and takes 12 bytes with its length; the outer % 4 keeps a
    // text of 8 from getting 4 zeros.
    Writer& Text(const std::string& t)
    {
        Word(uint32_t(t.size()));
        bytes += t;
        bytes.append((4 - t.size() % 4) % 4, '\0');
        return *this;
    }
    Writer& Number(const std::string& name, uint32_t matrix, uint32_t index)
    {
        return Text(name).Word(0).Word(4).Word(4).Word(matrix).Word(0).Word(index);
    }
};

// The version decides which words are present: from 201703280 on a struct count follows each
// buffer's numbers, and from 201708220 on the texture has one more word.
std::string Seed(uint32_t version)
{
    Writer w;
    w.Word(version).Word(4).Word(0).Word(0).Word(0).Word(0).Word(2).Text("FUZZ_A").Text("FUZZ_B");
    w.Text("#ifdef VERTEX\nvoid main(){}\n#endif\n").Word(0x85).Word(1).Word(0).Word(12);
    w.Word(2).Text("$Globals").Word(16).Word(1).Number("_Color", 0, 0);
    if (version >= 201703280u)
        w.Word(0);
    w.Text("CB").Word(64).Word(1).Number("_M", 1, 0);
    if (version >= 201703280u)
        w.Word(1).Text("S").Word(0).Word(1).Word(16).Word(1).Number("x", 0, 0);
    // Counts the five named resources that follow, so it has to change with them.
    w.Word(5);
    w.Text("_MainTex").Word(0).Word(0).Word(0xFFFFFF02u);
    if (version >= 201708220u)
        w.Word(1);
    w.Text("CB").Word(1).Word(0).Word(0).Text("buf").Word(2).Word(1).Word(0);
    w.Text("uav").Word(3).Word(2).Word(5).Text("sampler").Word(4).Word(3).Word(0x100u);
    return w.bytes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    static bool s_Keywords = (keywords::Initialize(), true);
    (void)s_Keywords;
    // A copy of exactly the input's size, so reading past it is caught.
    std::vector<uint8_t> entry(data, data + size);
    const uint8_t* begin = entry.data();
    const uint8_t* end = begin + entry.size();
    const int type = Lumaq::GetGpuProgramTypeFromData(begin, end);
    size_t codeOffset = 0;
    Lumaq::SerializedSubProgram* record = Lumaq::LoadGpuProgramFromData(begin, end, codeOffset);
    if (record != nullptr)
    {
        Check(record->m_GpuProgramType == type);
        // Has to come before the memcmp, which would otherwise read past the copied entry.
        Check(codeOffset + record->m_ProgramCode.size() <= size);
        Check(record->m_ProgramCode.empty() ||
              std::memcmp(begin + codeOffset, record->m_ProgramCode.data(), record->m_ProgramCode.size()) == 0);
        VORLA_DELETE(record, kMemShader);
    }
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    return SaveFuzzSeed(folder, "oldest", Seed(201609011u)) && SaveFuzzSeed(folder, "structs", Seed(201703280u)) &&
           SaveFuzzSeed(folder, "multisampled", Seed(201708220u)) &&
           SaveFuzzSeed(folder, "short", FuzzBytes("\x33\x7b\xfc\x0b\x04\x00\x00"));
}
