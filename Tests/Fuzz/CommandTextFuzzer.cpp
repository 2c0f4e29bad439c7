// Command text to bytes: any text either becomes one byte per token, each
// token being exactly that byte's two upper-case digits, or is refused whole.
#include "Libraries/Plugins/iOS/CommandBytes.h"
#include "Runtime/Utilities/SplitAtEvery.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> tokens = SplitAtEvery(text, ',');
    std::vector<uint8_t> bytes;
    if (!CommandBytesFromHexText(text, bytes))
    {
        if (!bytes.empty())
            std::abort();
        return 0;
    }
    if (bytes.size() != tokens.size())
        std::abort();
    char token[3];
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        std::snprintf(token, sizeof(token), "%02X", bytes[i]);
        if (tokens[i] != token)
            std::abort();
    }
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    return SaveFuzzSeed(folder, "seed-command", FuzzBytes("B1,01,00,00,00,10,00,05,03,E8")) &&
           SaveFuzzSeed(folder, "seed-refused", FuzzBytes("A1, 7e,,7E,")) &&
           SaveFuzzSeed(folder, "seed-odd-lengths", FuzzBytes("B1,F,0FA,fa0,0000000F,7E"));
}
