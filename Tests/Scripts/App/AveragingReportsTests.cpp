// The averaging statistics and the report and companion texts, checked by
// their own rules and by a numpy reader that recomputes every statistic.
#include "Scripts/App/AveragingReports.h"

#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

using namespace App;

namespace
{
std::vector<std::string> Fields(const char* model, const char* system, const char* volumeUnit)
{
    return {"54321", "AN<b>2", model, "LIVE", "CUR", system, "5.25", "120.5", "25.0", "50.0", "400", "17.85", "13.86", volumeUnit};
}

Series MakeSeries(size_t count, float base = 1.0f)
{
    Series s;
    for (size_t k = 0; k < count; ++k)
    {
        s.times.push_back("3:20:" + std::to_string(10 + k % 50) + " AM");
        for (int q = 0; q < kQuantityCount; ++q)
            if (q != kCo2)
                s.values[q].push_back(base * (q + 1) + 0.1f * static_cast<float>(k % 7) + 1e-3f * static_cast<float>(k));
        s.co2.push_back(400 + static_cast<int32_t>(k % 5));
    }
    return s;
}

const SaveStamp kStamp{"2026/3/7-", [] { return std::string("3:20:15 AM"); }};

// The highest placeholder index + 1 of a template.
int Arguments(const CompositeTemplate& t)
{
    int highest = -1;
    const std::regex item("\\{(\\d+)");
    const std::string& s = t.Source();
    for (std::sregex_iterator it(s.begin(), s.end(), item), end; it != end; ++it)
        highest = std::max(highest, std::stoi((*it)[1]));
    return highest + 1;
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text << "\n";
}
} // namespace

TEST(AveragingStatistics, SinglePrecisionSumsAndTruncatedIntegerMeans)
{
    const float velocities[] = {10.0f, 10.0f, 0.0f};
    const FloatStatistics v = StatisticsOf(velocities, 3);
    EXPECT_EQ(v.average, 6.6666665f);
    EXPECT_EQ(v.minimum, 0.0f);
    EXPECT_EQ(v.maximum, 10.0f);
    const float marked[] = {10.0f, 0.0f, 20.0f};
    EXPECT_EQ(StatisticsOf(marked, 3).average, 10.0f);
    struct Case
    {
        std::vector<int32_t> values;
        int32_t average;
    };
    const Case cases[] = {{{400, 401}, 400}, {{400, 401, 403}, 401}, {{-3, -4}, -3}, {{2147483647, 2147483647}, 2147483647}};
    for (const Case& c : cases)
        EXPECT_EQ(StatisticsOf(c.values.data(), c.values.size()).average, c.average) << c.values[0];
    std::string text;
    AppendShortestFloat(text, v.average);
    EXPECT_EQ(text, "6.6666665");
}

TEST(AveragingStatistics, MarkedAndUnreadableFieldsCountAsZero)
{
    struct Case
    {
        const char* field;
        float value;
        int32_t integer;
    };
    const Case cases[] = {
        {"10.0", 10.0f, 0}, {"#99", 0.0f, 0},  {"#---", 0.0f, 0}, {"", 0.0f, 0},   {"abc", 0.0f, 0},
        {"401", 401.0f, 401}, {"1e3", 1000.0f, 0}, {"nan", 0.0f, 0}, {"5.5x", 0.0f, 0}, {"99999999999", 1e11f, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ParseSampleFloat(c.field), c.value) << c.field;
        EXPECT_EQ(ParseSampleInt(c.field), c.integer) << c.field;
    }
}

TEST(AveragingReports, TemplatesTakeTheirArgumentCounts)
{
    struct Case
    {
        Model model;
        int header, summary, row, companionHead, pointRow, timeRow;
    };
    const Case cases[] = {{Model::kBasic, 4, 10, 6, 13, 6, 5}, {Model::kHumidity, 4, 19, 9, 22, 9, 8}, {Model::kCo2, 4, 22, 10, 25, 10, 9}};
    for (const Case& c : cases)
        for (Units units : {Units::kImperial, Units::kMetricA, Units::kMetricB})
        {
            const ReportTemplates point = GetReportTemplates(ReportKind::kPoint, c.model, units);
            const ReportTemplates time = GetReportTemplates(ReportKind::kTime, c.model, units);
            EXPECT_EQ(Arguments(point.header), c.header);
            EXPECT_EQ(Arguments(time.header), c.header);
            EXPECT_EQ(Arguments(point.summary), c.summary);
            EXPECT_EQ(Arguments(point.row), c.row);
            EXPECT_EQ(&point.summary, &time.summary) << "shared by both reports";
            EXPECT_EQ(&point.row, &time.row);
            EXPECT_EQ(Arguments(point.companionHead), c.companionHead);
            EXPECT_EQ(Arguments(time.companionHead), c.companionHead);
            EXPECT_EQ(Arguments(point.companionRow), c.pointRow);
            EXPECT_EQ(Arguments(time.companionRow), c.timeRow);
            EXPECT_TRUE(point.summary.StartsWithTextSoFar() && point.row.StartsWithTextSoFar() && point.companionRow.StartsWithTextSoFar() &&
                        time.companionRow.StartsWithTextSoFar());
        }
}

TEST(AveragingReports, HumidityComesFourthInTheReportAndSixthInTheCompanion)
{
    const ReportTexts texts = BuildPointReports(MakeSeries(1), Fields("2", "C", "CMH"), kStamp);
    EXPECT_NE(texts.report.find("Statistic,Velocity,Volume flow,Temperature,Humidity,Wet bulb,Dew point\n"), std::string::npos) << texts.report;
    const size_t wet = texts.companion.find("Wet bulb average");
    const size_t dew = texts.companion.find("Dew point average");
    const size_t humidity = texts.companion.find("Humidity average");
    EXPECT_TRUE(wet < dew && dew < humidity && humidity != std::string::npos) << texts.companion;
    EXPECT_NE(texts.report.find("Device name: AN<b>2\n"), std::string::npos) << "names are data";
    EXPECT_EQ(texts.report.find("CO2"), std::string::npos);
}

TEST(AveragingReports, MetricAAndBDifferOnlyInTheReportsHeader)
{
    const Series series = MakeSeries(4);
    for (auto build : {&BuildPointReports, &BuildTimeReports})
    {
        const ReportTexts a = build(series, Fields("3", "C", "CFM"), kStamp);
        const ReportTexts b = build(series, Fields("3", "C", "CMH"), kStamp);
        const size_t aHead = a.report.find("\n\nStatistic");
        const size_t bHead = b.report.find("\n\nStatistic");
        ASSERT_NE(aHead, std::string::npos);
        EXPECT_NE(a.report.substr(0, aHead), b.report.substr(0, bHead));
        EXPECT_EQ(a.report.substr(aHead), b.report.substr(bHead));
        EXPECT_NE(a.companion, b.companion);
        EXPECT_NE(a.companion.find("CFM"), std::string::npos);
        EXPECT_NE(b.companion.find("m3/h"), std::string::npos);
    }
}

TEST(AveragingReports, UnknownModelsAndUnitsGiveEmptyOrRowsOnlyTexts)
{
    const Series series = MakeSeries(3);
    struct Case
    {
        const char* model;
        const char* system;
        const char* volume;
        bool pointEmpty;
        bool timeRowsOnly;
        bool timeEmpty;
    };
    const Case cases[] = {
        {"9", "C", "CMH", true, false, true},
        {"1", "K", "CMH", true, false, true},
        {"1", "C", "XYZ", true, true, false},
        {"1", "F", "XYZ", false, false, false},
    };
    for (const Case& c : cases)
    {
        const ReportTexts point = BuildPointReports(series, Fields(c.model, c.system, c.volume), kStamp);
        EXPECT_EQ(point.report.empty() && point.companion.empty(), c.pointEmpty) << c.model << c.system << c.volume;
        const ReportTexts time = BuildTimeReports(series, Fields(c.model, c.system, c.volume), kStamp);
        if (c.timeRowsOnly)
        {
            EXPECT_EQ(time.report.substr(0, 15), "\n1,3:20:10 AM,1") << time.report;
            EXPECT_EQ(time.companion, "");
        }
        EXPECT_EQ(time.report.empty() && time.companion.empty(), c.timeEmpty) << c.model << c.system << c.volume;
    }
}

TEST(AveragingReports, ANumpyReaderAgreesWithEveryStatisticAndRow)
{
    const std::string folder = MakeTestFolder("averaging-reports");
    struct Case
    {
        ReportKind kind;
        const char* model;
        const char* system;
        size_t count;
        float base;
    };
    const Case cases[] = {
        {ReportKind::kPoint, "1", "C", 1, 1.0f},
        {ReportKind::kPoint, "2", "F", 1000, 3.3f},
        {ReportKind::kTime, "3", "C", 20000, 7.7f},
        {ReportKind::kTime, "2", "C", 3, 16777216.0f},
    };
    for (const Case& c : cases)
    {
        const Series series = MakeSeries(c.count, c.base);
        const bool point = c.kind == ReportKind::kPoint;
        const ReportTexts texts = (point ? &BuildPointReports : &BuildTimeReports)(series, Fields(c.model, c.system, "CFM"), kStamp);
        WriteFile(folder + "/report.txt", texts.report);
        WriteFile(folder + "/companion.txt", texts.companion);
        int status = -1;
        const std::string out = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " '" VORLA_SOURCE_DIR "/Tests/Scripts/App/check_reports.py' '" +
                                               folder + "/report.txt' '" + folder + "/companion.txt' " + (point ? "point" : "time") + " 2>&1",
                                           &status);
        EXPECT_EQ(status, 0) << c.model << " " << c.count << "\n" << out << texts.report.substr(0, 600);
    }
}

TEST(CompositeTemplate, EscapesFormatsAndBadItemsStayLiteral)
{
    struct Case
    {
        const char* source;
        const char* expected;
    };
    const FormatArg args[] = {FormatArg::Text("so far"), FormatArg::Float(2.5f), FormatArg::Int(-7), FormatArg::Float(1000000.0f)};
    const Case cases[] = {
        {"{0}|{1}|{2}|{3}", "so far|2.5|-7|1000000"}, {"{{{1:F2}}}", "{2.50}"}, {"{1:F0}", "2"}, {"{9}x", "x"},
        {"{1", "{1"},                                 {"{a}", "{a}"},          {"{1:G}", "{1:G}"}, {"}", "}"},
    };
    for (const Case& c : cases)
    {
        std::string out;
        CompositeTemplate(c.source).AppendTo(out, args);
        EXPECT_EQ(out, c.expected) << c.source;
    }
    std::string soFar = "head";
    const FormatArg rest[] = {FormatArg::Int(3)};
    CompositeTemplate("{0}+{1}").ContinueInPlace(soFar, rest);
    EXPECT_EQ(soFar, "head+3");
    CompositeTemplate("[{1}]{0}").ContinueInPlace(soFar, rest);
    EXPECT_EQ(soFar, "[3]head+3");
}
