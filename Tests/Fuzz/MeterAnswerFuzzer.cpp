// The meter's parameter and name answers: any text is kept, read as a name
// of one character per token, ignored or refused, and nothing else.
#include "Scripts/BleMeter/MeterAnswer.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const BleMeter::MeterAnswer answer = BleMeter::ParseMeterAnswer(text);
    const size_t tokens = static_cast<size_t>(std::count(text.begin(), text.end(), ',')) + 1;
    if (answer.kind == BleMeter::MeterAnswer::kName && answer.name.size() != tokens - 1)
        std::abort();
    if (answer.kind != BleMeter::MeterAnswer::kName && !answer.name.empty())
        std::abort();
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    return SaveFuzzSeed(folder, "seed-parameters", FuzzBytes("A1,00,00,00,00,64,00,00,03,F5")) &&
           SaveFuzzSeed(folder, "seed-name", FuzzBytes("A3,41,4E,2D,32,30,30")) &&
           SaveFuzzSeed(folder, "seed-bad-name", FuzzBytes("A3,4G"));
}
