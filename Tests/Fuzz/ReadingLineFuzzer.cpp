// The advertisement decoding: any scan-report token text becomes a reading
// line of exactly 14 fields, or no line with its error; a line is made only
// when every token it read is a text of the byte table.
#include "Libraries/Plugins/iOS/CommandBytes.h"
#include "Runtime/Utilities/SplitAtEvery.h"
#include "Scripts/BleMeter/ParseMethod.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string line;
    const BleMeter::ParseResult result = BleMeter::ParseData(std::string(reinterpret_cast<const char*>(data), size), line);
    if (result != BleMeter::ParseResult::kOk)
    {
        if (!line.empty())
            std::abort();
        return 0;
    }
    if (std::count(line.begin(), line.end(), ',') != 13)
        std::abort();
    const std::vector<std::string> tokens = SplitAtEvery(std::string(reinterpret_cast<const char*>(data), size), ',');
    for (size_t i = 5; i < 31; ++i)
        if (!CommandTokenByte(tokens[i]))
            std::abort();
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    return SaveFuzzSeed(folder, "seed-meter",
                        FuzzBytes("02,01,06,1B,FF,00,00,D4,31,41,4E,2D,32,30,30,02,00,00,00,02,0D,00,00,04,B5,00,FA,01,F4,01,90")) &&
           SaveFuzzSeed(folder, "seed-errors",
                        FuzzBytes("02,01,06,1B,FF,FF,FF,FF,FF,2C,2C,2C,2C,2C,2C,FF,0F,FF,FF,FF,FF,7F,FF,9C,00,FF,FF,7F,9C,80,00")) &&
           SaveFuzzSeed(folder, "seed-short", FuzzBytes("02,01,06,1B,FF,00,00,D4,31,41,4E,2D,32,30,30,02")) &&
           SaveFuzzSeed(folder, "seed-odd-tokens",
                        FuzzBytes("02,01,06,1B,FF,00,00,D4,31,41,4E,2D,32,30,30,F,0FA,00,00,02,0D,00,00,04,B5,fa0,FA,0000000F,F4,01,90"));
}
