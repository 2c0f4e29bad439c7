// Typed setting entries and the meter's parameter text: entries read as
// numbers (a whole number prints back to itself), and any parameter text
// either gives no write or writes of the block's ten byte tokens.
#include "Scripts/App/ParameterCommands.h"
#include "Scripts/App/SettingEntries.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
size_t Tokens(const std::string& command)
{
    size_t count = 1;
    for (char c : command)
        count += c == ',' ? 1 : 0;
    return count;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (const std::optional<int32_t> whole = App::WholeNumberEntry(text.c_str()))
    {
        if (App::WholeNumberEntry(std::to_string(*whole).c_str()) != whole)
            std::abort();
        App::DiameterArea(*whole);
        App::LengthWidthArea(*whole, *whole);
        App::PressureEntry(*whole);
    }
    if (const std::optional<float> decimal = App::DecimalNumberEntry(text.c_str()))
    {
        if (std::isnan(*decimal))
            std::abort();
        if (const std::optional<int32_t> tenths = App::OffsetTenths(*decimal); tenths && (*tenths < -120 || *tenths > 120))
            std::abort();
    }
    if (const auto tokens = App::ParameterTokens(text.c_str()))
    {
        if (tokens->size() < App::kParameterTokenCount)
            std::abort();
        // The forms copy tokens as they are; each names ten places.
        App::AreaWriteCommand(*tokens, 99538);
        App::UnitWriteCommand(*tokens, 1);
        App::OffsetWriteCommand(*tokens, -5);
        App::PressureWriteCommand(*tokens, 1013);
        App::ReportedOffset((*tokens)[6], (*tokens)[7]);
        if (text.find(',') != std::string::npos && Tokens(App::PressureWriteCommand(*tokens, 1013)) < App::kParameterTokenCount)
            std::abort();
    }
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    return SaveFuzzSeed(folder, "seed-whole", FuzzBytes(" -12 ")) && SaveFuzzSeed(folder, "seed-decimal", FuzzBytes("-0.05")) &&
           SaveFuzzSeed(folder, "seed-parameters", FuzzBytes("A1,00,00,01,84,D2,FF,FB,03,F5")) &&
           SaveFuzzSeed(folder, "seed-short", FuzzBytes("A1,00,00"));
}
