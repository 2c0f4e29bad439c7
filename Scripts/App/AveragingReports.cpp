/*
 * Computes averages, minima and maxima over a series of samples and renders them, with the samples
 * as rows, into a report and a companion text. BuildPointReports and BuildTimeReports first read
 * the model and units from the reading line, which choose the templates and how many quantities
 * are printed. SeriesStatistics then runs once and feeds both texts. CO2 is kept as integers
 * throughout, so code that picks a value by quantity branches on kCo2. The row count comes from
 * the times list, so the lists of the printed quantities must be at least as long.
 */
#include "Scripts/App/AveragingReports.h"

#include "Platform/CoreBluetooth/MeterProtocol.h"
#include "Runtime/Utilities/SplitAtEvery.h"

#include <charconv>
#include <cmath>

namespace App
{
FloatStatistics StatisticsOf(const float* values, size_t count)
{
    // Returns before values[0] is read and before a division by zero.
    if (count == 0)
        return {0.0f, 0.0f, 0.0f};
    float sum = 0.0f;
    // Starting from the first sample rather than 0 keeps the minimum right for all-positive series
    // and the maximum right for all-negative ones: 2, 3, 7 gives 4, 2, 7.
    float minimum = values[0];
    float maximum = values[0];
    for (size_t i = 0; i < count; ++i)
    {
        sum += values[i];
        minimum = values[i] < minimum ? values[i] : minimum;
        maximum = values[i] > maximum ? values[i] : maximum;
    }
    return {sum / static_cast<float>(count), minimum, maximum};
}

IntStatistics StatisticsOf(const int32_t* values, size_t count)
{
    if (count == 0)
        return {0, 0, 0};
    // Two samples of 2000000000 already pass the 32-bit range, hence the wide sum. The average
    // always lies between minimum and maximum, so it fits back into 32 bits; -3 and -4 average to
    // -3.
    int64_t sum = 0;
    int32_t minimum = values[0];
    int32_t maximum = values[0];
    for (size_t i = 0; i < count; ++i)
    {
        sum += values[i];
        minimum = values[i] < minimum ? values[i] : minimum;
        maximum = values[i] > maximum ? values[i] : maximum;
    }
    return {static_cast<int32_t>(std::trunc(static_cast<double>(sum) / static_cast<double>(count))), minimum, maximum};
}

float ParseSampleFloat(const std::string& field)
{
    if (field.empty() || field[0] == texts::kInvalidMarker)
        return 0.0f;
    float value = 0.0f;
    const char* end = field.data() + field.size();
    const std::from_chars_result result = std::from_chars(field.data(), end, value);
    // The number must fill the whole field: "12.5x", " 12.5" and "+12.5" all give 0. from_chars
    // also accepts "inf" and "nan", which the finite test turns into 0 so that they cannot spoil a
    // sum.
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value) ? value : 0.0f;
}

int32_t ParseSampleInt(const std::string& field)
{
    if (field.empty() || field[0] == texts::kInvalidMarker)
        return 0;
    int32_t value = 0;
    const char* end = field.data() + field.size();
    const std::from_chars_result result = std::from_chars(field.data(), end, value);
    // "400.5" stops at the point and gives 0, as does a number too large for 32 bits.
    return result.ec == std::errc() && result.ptr == end ? value : 0;
}

// Matches the exact decimal text of the model number; a leading zero or a space makes it kNone.
Model ModelOf(std::string_view field)
{
    if (field == std::to_string(meterprotocol::kModelBasic))
        return Model::kBasic;
    if (field == std::to_string(meterprotocol::kModelHumidity))
        return Model::kHumidity;
    if (field == std::to_string(meterprotocol::kModelCo2))
        return Model::kCo2;
    return Model::kNone;
}

// The volume unit matters for metric alone; an imperial line is accepted whatever its volume field
// holds.
Units UnitsOf(std::string_view unitSystem, std::string_view volumeUnit)
{
    if (unitSystem == texts::kMetricMarker)
    {
        if (volumeUnit == texts::kVolumeMarkerA)
            return Units::kMetricA;
        if (volumeUnit == texts::kVolumeMarkerB)
            return Units::kMetricB;
        return Units::kNone;
    }
    return unitSystem == texts::kImperialMarker ? Units::kImperial : Units::kNone;
}

// Reorders month, day, year to year, month, day without padding, so "3/7/2026" puts 2026 first,
// then 3, then 7. A text with fewer than two slashes yields the separator alone.
std::string DatePartOf(const std::string& shortDate)
{
    const std::vector<std::string> parts = SplitAtEvery(shortDate, '/');
    if (parts.size() < 3)
        return std::string(meterprotocol::kNameSeparator);
    return parts[2] + texts::kDateSeparator + parts[0] + texts::kDateSeparator + parts[1] + meterprotocol::kNameSeparator;
}

namespace
{
struct Statistics
{
    // In reading-line order; CO2's as ints.
    FloatStatistics floats[kQuantityCount];
    // The kCo2 slot of floats stays zero; CO2's figures are read from here.
    IntStatistics co2;
};

Statistics SeriesStatistics(const Series& series)
{
    Statistics s{};
    for (int q = 0; q < kQuantityCount; ++q)
        if (q != kCo2)
            s.floats[q] = StatisticsOf(series.values[q].data(), series.values[q].size());
    s.co2 = StatisticsOf(series.co2.data(), series.co2.size());
    return s;
}

// which selects the figure: 0 average, 1 minimum, 2 maximum. CO2 is passed as an integer argument,
// the other quantities as floats.
FormatArg StatisticArg(const Statistics& s, Quantity q, int which)
{
    if (q == kCo2)
        return FormatArg::Int(which == 0 ? s.co2.average : which == 1 ? s.co2.minimum : s.co2.maximum);
    const FloatStatistics& f = s.floats[q];
    return FormatArg::Float(which == 0 ? f.average : which == 1 ? f.minimum : f.maximum);
}

// k must be inside the list of the chosen quantity; it is not checked here.
FormatArg ValueArg(const Series& series, Quantity q, size_t k)
{
    return q == kCo2 ? FormatArg::Int(series.co2[k]) : FormatArg::Float(series.values[q][k]);
}

// A short line reads as empty fields instead of failing. The cast makes a negative index huge, so
// it ends in kEmpty as well. The static string lets a reference be returned; otherwise the
// reference lives as long as line.
const std::string& Field(const std::vector<std::string>& line, int index)
{
    static const std::string kEmpty;
    return static_cast<size_t>(index) < line.size() ? line[static_cast<size_t>(index)] : kEmpty;
}

// Averages, minima, maxima of the first n quantities of the order.
void AddStatistics(std::vector<FormatArg>& args, const Statistics& s, const Quantity* order, int n)
{
    // Grouped by figure, not by quantity: for n = 2 the order is average a, average b, minimum a,
    // minimum b, maximum a, maximum b.
    for (int which = 0; which < 3; ++which)
        for (int q = 0; q < n; ++q)
            args.push_back(StatisticArg(s, order[q], which));
}

std::string HeaderText(const CompositeTemplate& header, const std::vector<std::string>& line, int32_t count, const SaveStamp& stamp)
{
    // An unset clock leaves the date part alone; calling an empty std::function would throw.
    const std::string dateTime = stamp.datePart + (stamp.longTime ? stamp.longTime() : std::string());
    const FormatArg args[] = {FormatArg::Text(Field(line, kNumberField)), FormatArg::Text(Field(line, kNameField)), FormatArg::Int(count),
                              FormatArg::Text(dateTime)};
    std::string text;
    header.AppendTo(text, args);
    return text;
}

// Rows onto text: {1} number, {2} time when timed, then the values in order.
void AppendRows(std::string& text, const CompositeTemplate& row, const Series& series, const Quantity* order, int n, bool timed)
{
    std::vector<FormatArg> args;
    for (size_t k = 0; k < series.Count(); ++k)
    {
        args.clear();
        // Rows are numbered from 1.
        args.push_back(FormatArg::Int(static_cast<int32_t>(k + 1)));
        // Without times the values move up one place, so timed has to agree with the row template
        // in use.
        if (timed)
            args.push_back(FormatArg::Text(series.times[k]));
        for (int q = 0; q < n; ++q)
            args.push_back(ValueArg(series, order[q], k));
        row.ContinueInPlace(text, args);
    }
}

// Head, summary and timed rows in one text. Without the head, the rows are added to whatever text
// already holds, which is nothing for both callers.
void BuildReport(std::string& text, const ReportTemplates& t, const Series& series, const Statistics& s, int n,
                 const std::vector<std::string>& line, const SaveStamp& stamp, bool withHead)
{
    const int32_t count = static_cast<int32_t>(series.Count());
    if (withHead)
    {
        text = HeaderText(t.header, line, count, stamp);
        std::vector<FormatArg> args;
        AddStatistics(args, s, kReportOrder, n);
        t.summary.ContinueInPlace(text, args);
    }
    // A size guess that spares regrowth: with n = 2 it allows 48 bytes a row. Longer rows still
    // fit, as the string grows.
    text.reserve(text.size() + series.Count() * (24 + 12 * static_cast<size_t>(n)));
    AppendRows(text, t.row, series, kReportOrder, n, true);
}

// Unlike the report, header values and statistics share one argument list here: four header
// values, then 3 * n figures, so ten for n = 2. The quantities follow kCompanionOrder, for head
// and rows alike.
void BuildCompanion(std::string& text, const ReportTemplates& t, const Series& series, const Statistics& s, int n,
                    const std::vector<std::string>& line, const SaveStamp& stamp, bool timedRows)
{
    const int32_t count = static_cast<int32_t>(series.Count());
    const std::string dateTime = stamp.datePart + (stamp.longTime ? stamp.longTime() : std::string());
    std::vector<FormatArg> args = {FormatArg::Text(Field(line, kNumberField)), FormatArg::Text(Field(line, kNameField)), FormatArg::Int(count),
                                   FormatArg::Text(dateTime)};
    AddStatistics(args, s, kCompanionOrder, n);
    t.companionHead.AppendTo(text, args);
    text.reserve(text.size() + series.Count() * (16 + 14 * static_cast<size_t>(n)));
    AppendRows(text, t.companionRow, series, kCompanionOrder, n, timedRows);
}
} // namespace

ReportTexts BuildPointReports(const Series& series, const std::vector<std::string>& line, const SaveStamp& stamp)
{
    ReportTexts out;
    const Model model = ModelOf(Field(line, kModelField));
    const Units units = UnitsOf(Field(line, kUnitSystemField), Field(line, kVolumeUnitField));
    // Tested before the templates are fetched, so kNone is never passed to GetReportTemplates.
    if (model == Model::kNone || units == Units::kNone)
        return out;
    const ReportTemplates t = GetReportTemplates(ReportKind::kPoint, model, units);
    const Statistics s = SeriesStatistics(series);
    const int n = QuantityCountOf(model);
    BuildReport(out.report, t, series, s, n, line, stamp, true);
    BuildCompanion(out.companion, t, series, s, n, line, stamp, true);
    return out;
}

ReportTexts BuildTimeReports(const Series& series, const std::vector<std::string>& line, const SaveStamp& stamp)
{
    ReportTexts out;
    const Model model = ModelOf(Field(line, kModelField));
    const std::string& system = Field(line, kUnitSystemField);
    const Units units = UnitsOf(system, Field(line, kVolumeUnitField));
    // kNone has two causes here: an unknown unit system ends with empty texts, while metric with
    // an unknown volume marker goes on.
    if (model == Model::kNone || (units == Units::kNone && system != texts::kMetricMarker))
        return out;
    // Metric without a known volume marker: rows only (any variant's row
    // template serves, they are the model's), no companion.
    const ReportTemplates t = GetReportTemplates(ReportKind::kTime, model, units == Units::kNone ? Units::kMetricA : units);
    const Statistics s = SeriesStatistics(series);
    const int n = QuantityCountOf(model);
    BuildReport(out.report, t, series, s, n, line, stamp, units != Units::kNone);
    // The companion's rows carry no times in this mode, whereas point averaging passes true.
    if (units != Units::kNone)
        BuildCompanion(out.companion, t, series, s, n, line, stamp, false);
    return out;
}
} // namespace App
