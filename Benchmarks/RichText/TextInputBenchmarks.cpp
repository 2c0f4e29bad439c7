// The meter readings the app shows, converted to code points by the rich
// text's input pipeline, beside a plain loop joining surrogate pairs into a
// reused std::u32string. Both reuse their buffers once grown.
#include "Scripts/RichText/Markup/TextInput.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
// Short strings of the basic plane, apart from U+1F4A8, which takes two UTF-16 units and exercises
// the surrogate path.
const std::vector<std::u16string>& Readings()
{
    static const std::vector<std::u16string> readings = {
        u"Wind 12.4 m/s",          u"Gust 18.0 m/s NNE",        u"Temperature 21.5 \u00B0C", u"Humidity 48 %",
        u"Pressure 1013.2 hPa",    u"Battery 87 % \u2013 ok",   u"Distance 3.142 m",         u"Meter \U0001F4A8 Anemo 2",
        u"Max 27.9 m/s at 14:02",  u"Avg 9.8 m/s (10 min)",     u"Direction 245\u00B0 WSW",  u"Signal -61 dBm",
    };
    return readings;
}

void BM_StringToCharArray_Readings(benchmark::State& state)
{
    Scrivo::SCV_TextInput input;
    input.m_inputSource = Scrivo::kTextInputString;
    input.m_isRichText = false;
    const std::vector<std::u16string>& readings = Readings();
    // Counts UTF-16 units, not code points, so a surrogate pair adds two. Both benchmarks count
    // this way, which keeps their rates comparable.
    int64_t units = 0;
    for (auto _ : state)
    {
        for (const std::u16string& reading : readings)
        {
            input.StringToCharArray(reading.data(), static_cast<int32_t>(reading.size()));
            benchmark::DoNotOptimize(input.m_codePointBuffer.data());
            units += static_cast<int64_t>(reading.size());
        }
    }
    state.SetItemsProcessed(units);
}
BENCHMARK(BM_StringToCharArray_Readings);

void BM_Std_Utf16ToUtf32(benchmark::State& state)
{
    std::u32string out;
    const std::vector<std::u16string>& readings = Readings();
    int64_t units = 0;
    for (auto _ : state)
    {
        for (const std::u16string& reading : readings)
        {
            // Empties the string but keeps its capacity, so later rounds need no allocation.
            out.clear();
            for (size_t i = 0; i < reading.size(); ++i)
            {
                const char32_t c = reading[i];
                // The bound is checked before the second unit is read. A surrogate without its
                // partner fails the test and is copied unchanged.
                if (c >= 0xD800 && c <= 0xDBFF && i + 1 < reading.size() && reading[i + 1] >= 0xDC00 && reading[i + 1] <= 0xDFFF)
                {
                    // For D83D DCA8: 0x3D shifted left by 10 is 0xF400, plus 0xA8 and 0x10000
                    // gives 0x1F4A8.
                    out.push_back(((c - 0xD800) << 10) + (reading[i + 1] - 0xDC00) + 0x10000);
                    // Steps over the low half, which has been used already.
                    ++i;
                }
                else
                    out.push_back(c);
            }
            // The closing zero is part of the timed work but not of the unit count.
            out.push_back(0);
            benchmark::DoNotOptimize(out.data());
            units += static_cast<int64_t>(reading.size());
        }
    }
    state.SetItemsProcessed(units);
}
BENCHMARK(BM_Std_Utf16ToUtf32);
} // namespace
BENCHMARK_MAIN();
