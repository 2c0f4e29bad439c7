// The averaging screens' reading of reading lines: any text of lines (the
// first the line a save reads, every line a sample) parses into samples,
// builds both reports of both screens and the home card's readings without
// fault; a report's stated count is the number of its rows.
#include "Scripts/App/AveragingReports.h"
#include "Runtime/Utilities/SplitAtEvery.h"
#include "Scripts/App/HomeManager.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstdlib>

using namespace App;

namespace
{
// Rows after the report's column line; none for an empty report.
size_t Rows(const std::string& report)
{
    const size_t columns = report.find("\nNo.,Time,");
    if (columns == std::string::npos)
        return 0;
    return static_cast<size_t>(std::count(report.begin() + static_cast<std::ptrdiff_t>(columns) + 1, report.end(), '\n'));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> lines = SplitAtEvery(std::string(reinterpret_cast<const char*>(data), size), '\n');
    if (lines.size() > 64)
        return 0;
    Series series;
    for (const std::string& line : lines)
    {
        const std::vector<std::string> fields = SplitAtEvery(line, ',');
        series.times.push_back("3:20:15 AM");
        for (int q = 0; q < kQuantityCount; ++q)
        {
            const std::string field = static_cast<size_t>(kQuantityField[q]) < fields.size() ? fields[kQuantityField[q]] : std::string();
            if (q == kCo2)
                series.co2.push_back(ParseSampleInt(field));
            else
                series.values[q].push_back(ParseSampleFloat(field));
        }
    }
    const std::vector<std::string> fields = SplitAtEvery(lines[0], ',');
    const SaveStamp stamp{"2026/3/7-", [] { return std::string("3:20:15 AM"); }};
    const ReportTexts point = BuildPointReports(series, fields, stamp);
    const ReportTexts time = BuildTimeReports(series, fields, stamp);
    if (point.report.empty() != point.companion.empty())
        std::abort();
    if (!point.report.empty() && Rows(point.report) != series.Count())
        std::abort();
    if (!time.companion.empty() && Rows(time.report) != series.Count())
        std::abort();
    if (fields.size() >= 14)
    {
        HomeManagerScript switches{};
        switches.showVelocity = switches.showVolume = switches.showTemperature = switches.showHumidity = true;
        switches.showWetBulb = switches.showDewPoint = switches.showCO2 = true;
        std::string readings;
        const std::vector<std::string_view> views(fields.begin(), fields.end());
        HomeReadings(switches, views, readings);
    }
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    return SaveFuzzSeed(folder, "seed-co2", FuzzBytes("54321,AN-200,3,LIVE,CUR,C,5.25,120.5,25.0,50.0,400,17.85,13.86,CMH\n"
                                                      "54321,AN-200,3,LIVE,CUR,C,#99,120.5,25.0,50.0,401,17.85,13.86,CMH")) &&
           SaveFuzzSeed(folder, "seed-imperial", FuzzBytes("1,A?<b>B,2,HOLD,MAX,F,1.00,2.0,70.0,#99,#99,#---,#---,CFM")) &&
           SaveFuzzSeed(folder, "seed-short", FuzzBytes("1,x,1,LIVE,CUR,C,1e39,nan"));
}
