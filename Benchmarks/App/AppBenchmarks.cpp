// Both texts of a 20000-sample time record of the CO2 model through the
// app's templates, beside the same bytes made by fmt (the library std::format
// was taken from; this compiler has no <format>) into one string.
#include "Scripts/App/AveragingReports.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <iterator>

using namespace App;

namespace
{
// Times building a report and its companion text, by the app's BuildTimeReports and by fmt running
// the same template sources. Samples, Fields and kStamp hold the fixed input that both builders
// share. Before either timed loop starts, SameBytes builds both versions and compares them, so a
// speed figure is reported only for equal output.
constexpr size_t kSamples = 20000;

// Built on the first call and shared after that, so the timed loops don't pay for making the
// strings.
const std::vector<std::string>& Fields()
{
    static const std::vector<std::string> fields = {"54321", "AN-200", "3",     "LIVE", "CUR",   "C",   "5.25",
                                                    "120.5", "25.0",   "50.0",  "400",  "17.85", "13.86", "CFM"};
    return fields;
}

// The series is made once, on the first call. SameBytes makes that call before timing starts,
// which keeps the generation out of the figures.
const Series& Samples()
{
    static const Series series = [] {
        Series s;
        for (size_t k = 0; k < kSamples; ++k)
        {
            // Minutes and seconds both stay within 10 to 59, so they need no zero padding. Sample
            // 75 gives 10 + 1 and 10 + 25, which reads 3:11:35 PM.
            s.times.push_back("3:" + std::to_string(10 + k / 60 % 50) + ":" + std::to_string(10 + k % 50) + " PM");
            // CO2 is skipped because its readings are integers in s.co2; its slot in s.values
            // stays empty.
            for (int q = 0; q < kQuantityCount; ++q)
                if (q != kCo2)
                    s.values[q].push_back(static_cast<float>(q + 1) * 3.5f + 0.01f * static_cast<float>(k % 997));
            // Values cycle through 400 to 436.
            s.co2.push_back(400 + static_cast<int32_t>(k % 37));
        }
        return s;
    }();
    return series;
}

// The time comes from a callable that returns constant text, so both builders print the same stamp
// whenever they run.
const SaveStamp kStamp{"2026/3/7-", [] { return std::string("3:20:15 PM"); }};

// The anchor: the same templates as fmt format strings (their syntax is
// fmt's), each text's {0} given as "" onto the text so far.
ReportTexts FormatWithFmt(const Series& s)
{
    const ReportTemplates t = GetReportTemplates(ReportKind::kTime, Model::kCo2, Units::kMetricA);
    // The kCo2 element is left unfilled; the integer statistics in c take its place in the
    // argument lists below.
    FloatStatistics f[kQuantityCount];
    for (int q = 0; q < kQuantityCount; ++q)
        if (q != kCo2)
            f[q] = StatisticsOf(s.values[q].data(), s.values[q].size());
    const IntStatistics c = StatisticsOf(s.co2.data(), s.co2.size());
    const auto& l = Fields();
    const int count = static_cast<int>(s.Count());
    ReportTexts out;
    std::string& r = out.report;
    // The iterator appends to out.report through r, so successive format_to calls continue the
    // text where the last one ended.
    auto in = std::back_inserter(r);
    fmt::format_to(in, fmt::runtime(t.header.Source()), l[0], l[1], count, kStamp.datePart + kStamp.longTime());
    // Report order: velocity, volume, temperature, humidity, wet bulb, dew point, CO2.
    fmt::format_to(in, fmt::runtime(t.summary.Source()), "", f[kVelocity].average, f[kVolume].average, f[kTemperature].average,
                   f[kHumidity].average, f[kWetBulb].average, f[kDewPoint].average, c.average, f[kVelocity].minimum, f[kVolume].minimum,
                   f[kTemperature].minimum, f[kHumidity].minimum, f[kWetBulb].minimum, f[kDewPoint].minimum, c.minimum,
                   f[kVelocity].maximum, f[kVolume].maximum, f[kTemperature].maximum, f[kHumidity].maximum, f[kWetBulb].maximum,
                   f[kDewPoint].maximum, c.maximum);
    const auto& v = s.values;
    // The empty first argument fills {0}, which makes the one-based sample number {1}. The
    // arguments that follow must keep the report's column order.
    for (size_t k = 0; k < s.Count(); ++k)
        fmt::format_to(in, fmt::runtime(t.row.Source()), "", static_cast<int>(k + 1), s.times[k], v[kVelocity][k], v[kVolume][k],
                       v[kTemperature][k], v[kHumidity][k], v[kWetBulb][k], v[kDewPoint][k], s.co2[k]);
    std::string& p = out.companion;
    auto cin = std::back_inserter(p);
    // Companion order: velocity, volume, temperature, wet bulb, dew point, humidity, CO2.
    fmt::format_to(cin, fmt::runtime(t.companionHead.Source()), l[0], l[1], count, kStamp.datePart + kStamp.longTime(),
                   f[kVelocity].average, f[kVolume].average, f[kTemperature].average, f[kWetBulb].average, f[kDewPoint].average,
                   f[kHumidity].average, c.average, f[kVelocity].minimum, f[kVolume].minimum, f[kTemperature].minimum,
                   f[kWetBulb].minimum, f[kDewPoint].minimum, f[kHumidity].minimum, c.minimum, f[kVelocity].maximum,
                   f[kVolume].maximum, f[kTemperature].maximum, f[kWetBulb].maximum, f[kDewPoint].maximum, f[kHumidity].maximum,
                   c.maximum);
    // Humidity comes after dew point here, unlike in the report rows, so the two argument lists
    // can't be swapped or shared.
    for (size_t k = 0; k < s.Count(); ++k)
        fmt::format_to(cin, fmt::runtime(t.companionRow.Source()), "", static_cast<int>(k + 1), v[kVelocity][k], v[kVolume][k],
                       v[kTemperature][k], v[kWetBulb][k], v[kDewPoint][k], v[kHumidity][k], s.co2[k]);
    return out;
}

// Returns false after marking the benchmark as skipped, and the caller must then return without
// entering its loop.
bool SameBytes(benchmark::State& state)
{
    const ReportTexts ours = BuildTimeReports(Samples(), Fields(), kStamp);
    const ReportTexts anchor = FormatWithFmt(Samples());
    // Both texts have to match in full; a difference in the companion alone is enough to skip the
    // run.
    if (ours.report == anchor.report && ours.companion == anchor.companion)
        return true;
    state.SkipWithError("the anchor's bytes differ from the app's texts");
    return false;
}

void BM_TimeReport_20000(benchmark::State& state)
{
    if (!SameBytes(state))
        return;
    for (auto _ : state)
    {
        ReportTexts texts = BuildTimeReports(Samples(), Fields(), kStamp);
        // Exposing both buffers keeps the compiler from treating the finished strings as unused.
        benchmark::DoNotOptimize(texts.report.data());
        benchmark::DoNotOptimize(texts.companion.data());
    }
}
BENCHMARK(BM_TimeReport_20000)->Unit(benchmark::kMillisecond);

void BM_TimeReport_StdFormat(benchmark::State& state)
{
    if (!SameBytes(state))
        return;
    for (auto _ : state)
    {
        // The statistics are computed again inside this call, so their cost is part of the fmt
        // figure.
        ReportTexts texts = FormatWithFmt(Samples());
        benchmark::DoNotOptimize(texts.report.data());
        benchmark::DoNotOptimize(texts.companion.data());
    }
}
BENCHMARK(BM_TimeReport_StdFormat)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
