#pragma once
// The averaging screens' series, their statistics and the two texts a save
// writes (report and companion). Plain data: the screens copy their managed
// lists into a series; nothing here touches the runtime. Any thread.

#include "Scripts/App/AppTexts.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace App
{
struct Series
{
    std::vector<std::string> times;
    // In reading-line order, CO2 aside.
    std::vector<float> values[kQuantityCount];
    std::vector<int32_t> co2;

    size_t Count() const { return times.size(); }
};

struct FloatStatistics
{
    float average, minimum, maximum;
};
struct IntStatistics
{
    int32_t average, minimum, maximum;
};
// Single-precision sum in list order over the count; nothing for none.
FloatStatistics StatisticsOf(const float* values, size_t count);
// 64-bit sum divided in double and truncated toward zero.
IntStatistics StatisticsOf(const int32_t* values, size_t count);

// A sample field: 0 when it starts with the invalid marker or is no number
// at all (nor a finite one).
float ParseSampleFloat(const std::string& field);
int32_t ParseSampleInt(const std::string& field);

Model ModelOf(std::string_view field);
// Imperial, metric A or B; kNone for any other unit-system text, and for
// metric with neither volume marker.
Units UnitsOf(std::string_view unitSystem, std::string_view volumeUnit);

struct ReportTexts
{
    std::string report;
    std::string companion;
};

// What a save reads besides the series: the reading line's fields, the date
// part of the date-time value ("2026/3/7-") and the long-time clock, read
// once per header.
struct SaveStamp
{
    std::string datePart;
    std::function<std::string()> longTime;
};
// "year/month/day" + name separator, from a short date text "M/d/yyyy".
std::string DatePartOf(const std::string& shortDate);

// Point averaging: no model, no unit system or (metric) no volume marker
// give two empty texts.
ReportTexts BuildPointReports(const Series& series, const std::vector<std::string>& line, const SaveStamp& stamp);
// Time averaging: as above, except metric without a volume marker gives the
// report's rows alone and an empty companion.
ReportTexts BuildTimeReports(const Series& series, const std::vector<std::string>& line, const SaveStamp& stamp);
} // namespace App
