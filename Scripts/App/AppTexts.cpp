/*
 * Holds the app's literal texts and builds the composite templates for its cards, screens and
 * reports. Plain texts are constants, and templates with a fixed text are local statics made at
 * first use. The report, home-card and statistics templates are put together in one shared object,
 * built at the first request, mostly by loops over a table of labels and units. The lookup
 * functions turn a quantity, model and units into indices into it, so enum order, table order and
 * placeholder numbering have to agree.
 */
#include "Scripts/App/AppTexts.h"

#include "Platform/CoreBluetooth/MeterProtocol.h"

#include <array>
#include <memory>

namespace App
{
namespace texts
{
// A const at namespace scope is local to its source file by default; the extern declarations in
// the header are what let other files link to these.
const char* const kMetricMarker = meterprotocol::kMetricText;
const char* const kImperialMarker = meterprotocol::kImperialText;
const char* const kVolumeMarkerA = meterprotocol::kCubicFeetText;
const char* const kVolumeMarkerB = meterprotocol::kCubicMetresText;
const char* const kIndicator1On = meterprotocol::kHoldOnText;
const char* const kIndicator1Off = meterprotocol::kHoldOffText;
const char* const kIndicator2On = meterprotocol::kMaximumOnText;
const char* const kIndicator2Off = meterprotocol::kMaximumOffText;
const char kInvalidMarker = meterprotocol::kMarker;

const char* const kChooseLog = "AppManager Choose: ";
const char* const kCardTitlePrefix = "No.";
const char* const kCardTitleSeparator = " ";

const char* const kCountPrefix = "Points: ";
const char* const kCountResetText = "Points: -";
// Equals prefix, 0 and suffix joined, so the display keeps its form when counting starts; change
// the three together.
const char* const kTimeStartText = "Time: 0 s";
const char* const kTimePrefix = "Time: ";
const char* const kTimeSuffix = " s";
const char* const kMissingMeterLog = "TimeAvgManager: the chosen meter is not in the device list";
const char* const kDateSeparator = "/";

const char* const kDataNumberPrefix = "No. ";
const char* const kAreaNumberPrefix = "No. ";
const char* const kAreaNumberSuffix = "";
const char* const kGeneralNumberPrefixes[4] = {"Name of No. ", "Units of No. ", "RH offset of No. ", "Pressure of No. "};
const char* const kUnitNameMetric = "Metric";
const char* const kUnitNameImperial = "Imperial";
const char* const kDeviceNamePrefix = "Name: ";
// An object's name to search by, not a text to show: it has to match the name in the scene.
const char* const kFileScreenObjectName = "FileManager";
const char* const kDetailTitle = "File: ";

// Each use defines a function that parses its template on the first call and then returns the same
// object, so callers may keep the reference.
#define VORLA_TEMPLATE(Name, source)              \
    const CompositeTemplate& Name()               \
    {                                             \
        static const CompositeTemplate t(source); \
        return t;                                 \
    }
// In the write templates two placeholders with no comma between them form one byte: the digits 0
// and A in {1}{2} come out as 0A. The offset write is filled in two steps, and its prefix must not
// end in a comma because the second template adds one after {0}.
VORLA_TEMPLATE(QuantityText, "{0} {1}")
VORLA_TEMPLATE(AreaWriteTemplate, "B1,{0},{1}{2},{3}{4},{5}{6},{7}{8},{9},{10},{11},{12}")
VORLA_TEMPLATE(OffsetPrefixTemplate, "B1,{0},{1},{2},{3},{4}")
VORLA_TEMPLATE(OffsetWriteTemplate, "{0},{1}{2},{3}{4},{5},{6}")
VORLA_TEMPLATE(PressureWriteTemplate, "B1,{0},{1},{2},{3},{4},{5},{6},{7}{8},{9}{10}")
VORLA_TEMPLATE(NameWriteTemplate, "B2,{0}")
VORLA_TEMPLATE(OffsetFormat, "{0:F1} %RH")
VORLA_TEMPLATE(PressureFormat, "{0} hPa")
// The meter fills short names with blanks on the right.
VORLA_TEMPLATE(NameFill, "{0} ")
#undef VORLA_TEMPLATE

const CompositeTemplate& UnitWriteTemplate(bool imperial)
{
    // The second item is the unit code, 00 for metric and 01 for imperial; the other eight tokens
    // follow it unchanged in both.
    static const CompositeTemplate metric("B1,00,{0},{1},{2},{3},{4},{5},{6},{7}");
    static const CompositeTemplate other("B1,01,{0},{1},{2},{3},{4},{5},{6},{7}");
    return imperial ? other : metric;
}

const char* AreaUnitLabel(int label, bool imperial)
{
    // Area, diameter, diameter, length x width's area, length, width's area.
    static const char* const kTexts[2][4] = {{"mm²", "mm", "mm²", "mm"}, {"in²", "in", "in²", "in"}};
    // Maps a label (0 to 5, not checked) to a column of kTexts. Label 4 in metric gives column 3,
    // "mm".
    static const int kTextOfLabel[6] = {0, 1, 1, 2, 3, 2};
    return kTexts[imperial ? 1 : 0][kTextOfLabel[label]];
}

const CompositeTemplate& AreaFormat(bool imperial)
{
    static const CompositeTemplate metric("{0} mm²");
    static const CompositeTemplate other("{0} in²");
    return imperial ? other : metric;
}
} // namespace texts

namespace
{
// Units in the order imperial, metric A, metric B.
struct QuantityTexts
{
    const char* label;        // column and statistic label
    const char* shortLabel;   // the home card's label before the value, or ""
    const char* units[3];
};
// Indexed by Quantity, so the rows must stay in enum order. Volume flow is the one row where
// metric A and metric B differ.
const QuantityTexts kQuantities[kQuantityCount] = {
    {"Velocity", "", {"ft/min", "m/s", "m/s"}},
    {"Volume flow", "", {"CFM", "CFM", "m3/h"}},
    {"Temperature", "", {"°F", "°C", "°C"}},
    {"Humidity", "", {"%RH", "%RH", "%RH"}},
    {"CO2", "CO2 ", {"ppm", "ppm", "ppm"}},
    {"Wet bulb", "WB ", {"°F", "°C", "°C"}},
    {"Dew point", "DP ", {"°F", "°C", "°C"}},
};
const char* const kUnitsNames[3] = {"imperial", "metric", "metric"};

int UnitsIndex(Units units)
{
    // kNone is -1 and would index before the arrays, so it counts as metric A; the other values
    // are already 0 to 2.
    return units == Units::kNone ? 1 : static_cast<int>(units);
}

// Makes a placeholder from its number: 3 gives "{3}".
std::string Item(int index)
{
    return "{" + std::to_string(index) + "}";
}

struct ReportSet
{
    std::unique_ptr<CompositeTemplate> header[3][3];   // [model][units]
    std::unique_ptr<CompositeTemplate> companionHead[3][3];
    std::unique_ptr<CompositeTemplate> companionRow[3][3];
};

// Unique pointers leave the slots empty until the constructor has assembled each text, since the
// texts depend on loop indices.
struct AllTemplates
{
    ReportSet point;
    ReportSet time;
    std::unique_ptr<CompositeTemplate> summary[3];
    std::unique_ptr<CompositeTemplate> row[3];
    std::unique_ptr<CompositeTemplate> home[kQuantityCount][3];
    std::unique_ptr<CompositeTemplate> live;
    std::unique_ptr<CompositeTemplate> statistics[3];   // velocity, quantity, CO2

    // Goes through models 0 to 2, so Model::kNone has no templates. Summary and row texts name
    // neither the units nor the kind of report, so one of each per model serves both kinds.
    AllTemplates()
    {
        for (int m = 0; m < 3; ++m)
        {
            const int n = QuantityCountOf(static_cast<Model>(m));
            std::string summaryText = "{0}\n\nStatistic";
            std::string rowText = "{0}\n{1},{2}";
            for (int q = 0; q < n; ++q)
            {
                summaryText += std::string(",") + kQuantities[kReportOrder[q]].label;
                // Values start at {3}, after the text so far, the number and the time. Three
                // quantities give "{0}\n{1},{2},{3},{4},{5}".
                rowText += "," + Item(3 + q);
            }
            const char* const kStatNames[3] = {"Average", "Minimum", "Maximum"};
            for (int s = 0; s < 3; ++s)
            {
                summaryText += std::string("\n") + kStatNames[s];
                // {0} is the header, so the statistics start at {1}, n to a line. With n = 3, the
                // minimum (s = 1) of the third quantity (q = 2) is 1 + 3 + 2 = {6}.
                for (int q = 0; q < n; ++q)
                    summaryText += "," + Item(1 + s * n + q);
            }
            // The summary ends with the table's headings and no line break, because each row
            // template begins with its own.
            summaryText += "\n\nNo.,Time";
            for (int q = 0; q < n; ++q)
                summaryText += std::string(",") + kQuantities[kReportOrder[q]].label;
            summary[m] = std::make_unique<CompositeTemplate>(summaryText);
            row[m] = std::make_unique<CompositeTemplate>(rowText);
            for (int u = 0; u < 3; ++u)
            {
                BuildReportSet(point, "Point averaging", "Points", m, u, n, true);
                BuildReportSet(time, "Time averaging", "Samples", m, u, n, false);
            }
        }
        // Card lines end with a line break instead, so the text so far runs straight into the
        // label: CO2 gives "{0}CO2 {1} ppm\n", while velocity, with no short label, gives "{0}{1}
        // ft/min\n" in imperial.
        for (int q = 0; q < kQuantityCount; ++q)
            for (int u = 0; u < 3; ++u)
                home[q][u] = std::make_unique<CompositeTemplate>(std::string("{0}") + kQuantities[q].shortLabel + "{1} " +
                                                                 kQuantities[q].units[u] + "\n");
        live = std::make_unique<CompositeTemplate>("{0}");
        statistics[0] = std::make_unique<CompositeTemplate>("{0}\nAVG {1}  MIN {2}  MAX {3}");
        statistics[1] = std::make_unique<CompositeTemplate>("{0}\nAVG {1}  MIN {2}  MAX {3}");
        statistics[2] = std::make_unique<CompositeTemplate>("{0}\nAVG {1}  MIN {2}  MAX {3}");
    }

    // Fills one model and units slot of a set. The countLabel is used in both the header and the
    // companion head, and timed decides whether companion rows carry a time.
    static void BuildReportSet(ReportSet& set, const char* title, const char* countLabel, int m, int u, int n, bool timed)
    {
        std::string header = std::string(title) + "\nDevice number: {0}\nDevice name: {1}\n" + countLabel + ": {2}\nDate: {3}\nUnits (" +
                             kUnitsNames[u] + "):";
        // For three quantities in metric A the last line reads "Units (metric): Velocity m/s,
        // Volume flow CFM, Temperature °C".
        for (int q = 0; q < n; ++q)
            header += std::string(q == 0 ? " " : ", ") + kQuantities[kReportOrder[q]].label + " " + kQuantities[kReportOrder[q]].units[u];
        set.header[m][u] = std::make_unique<CompositeTemplate>(header);

        // The date {3} stands before the count {2} here; the numbers follow the argument order,
        // which is the header's, not the place in the text.
        std::string head = std::string("{0},{1},Date: {3},") + countLabel + ": {2}";
        const char* const kStatNames[3] = {"average", "minimum", "maximum"};
        for (int s = 0; s < 3; ++s)
            for (int q = 0; q < n; ++q)
            {
                // Takes companion order, unlike the summary. With n = 6, s = 1 and q = 3 the item
                // is 4 + 6 + 3 = {13}, the minimum wet bulb; in report order the fourth quantity
                // would be humidity.
                const QuantityTexts& texts = kQuantities[kCompanionOrder[q]];
                head += std::string(",") + texts.label + " " + kStatNames[s] + ": " + Item(4 + s * n + q) + " " + texts.units[u];
            }
        set.companionHead[m][u] = std::make_unique<CompositeTemplate>(head);

        std::string row = timed ? "{0},{1}. {2}" : "{0},{1}.";
        // Without a time, {2} is already the first value. A timed row of three quantities in
        // metric A is "{0},{1}. {2}  {3} m/s  {4} CFM  {5} °C".
        const int first = timed ? 3 : 2;
        for (int q = 0; q < n; ++q)
            row += std::string("  ") + Item(first + q) + " " + kQuantities[kCompanionOrder[q]].units[u];
        set.companionRow[m][u] = std::make_unique<CompositeTemplate>(row);
    }
};

const AllTemplates& Templates()
{
    // Building reads the two order arrays defined below; they are constants set before any code
    // runs, so their place in the file does not matter.
    static const AllTemplates templates;
    return templates;
}
} // namespace

// The first n entries of each order must be exactly the quantities of a model with n of them:
// three for basic, then humidity, wet bulb and dew point in some order, then CO2. Callers must
// pass values in the same order as the template they fill.
const Quantity kReportOrder[kQuantityCount] = {kVelocity, kVolume, kTemperature, kHumidity, kWetBulb, kDewPoint, kCo2};
const Quantity kCompanionOrder[kQuantityCount] = {kVelocity, kVolume, kTemperature, kWetBulb, kDewPoint, kHumidity, kCo2};

int QuantityCountOf(Model model)
{
    switch (model)
    {
        case Model::kBasic: return 3;
        case Model::kHumidity: return 6;
        case Model::kCo2: return 7;
        case Model::kNone: break;
    }
    // Reached for kNone, so loops over the quantities then do nothing.
    return 0;
}

namespace texts
{
const CompositeTemplate& HomeLine(Quantity quantity, Units units)
{
    return *Templates().home[quantity][UnitsIndex(units)];
}

// With units kNone this gives the metric A text, which for volume flow is "CFM".
const char* UnitLabel(Quantity quantity, Units units)
{
    return kQuantities[quantity].units[UnitsIndex(units)];
}

const CompositeTemplate& LiveFormat()
{
    return *Templates().live;
}

const CompositeTemplate& StatisticsFormat(Quantity quantity)
{
    // Slot 0 is velocity, slot 2 is CO2, and the other five quantities share slot 1.
    return *Templates().statistics[quantity == kVelocity ? 0 : quantity == kCo2 ? 2 : 1];
}
} // namespace texts

// The model must be one of the three real ones, since it is used as an index as it stands; only
// units kNone is mapped. The references returned point into the shared object and last as long as
// the program.
ReportTemplates GetReportTemplates(ReportKind kind, Model model, Units units)
{
    const AllTemplates& all = Templates();
    const ReportSet& set = kind == ReportKind::kPoint ? all.point : all.time;
    const int m = static_cast<int>(model);
    const int u = UnitsIndex(units);
    return {*set.header[m][u], *all.summary[m], *all.row[m], *set.companionHead[m][u], *set.companionRow[m][u]};
}

namespace texts
{
const char* const kNoCameraLog = "No camera detected";
const char* const kNoBackCameraLog = "No back camera detected";
const char* const kPhotoSeparator = "-";
const char* const kPhotoExtension = ".png";
const char* const kPhotoAlbum = "Meter Photos";

const CompositeTemplate& OverlayFormat(Quantity quantity, Units units)
{
    // Columns imperial, metric A, metric B.
    static const CompositeTemplate kVelocity[2] = {CompositeTemplate("{0}\nVelocity: {1} ft/min"), CompositeTemplate("{0}\nVelocity: {1} m/s")};
    static const CompositeTemplate kVolume[3] = {CompositeTemplate("{0}\nVolume flow: {1} CFM"), CompositeTemplate("{0}\nVolume flow: {1} CFM"),
                                                 CompositeTemplate("{0}\nVolume flow: {1} m3/h")};
    static const CompositeTemplate kTemperature[2] = {CompositeTemplate("{0}\nTemperature: {1} °F"),
                                                      CompositeTemplate("{0}\nTemperature: {1} °C")};
    static const CompositeTemplate kWetBulb[2] = {CompositeTemplate("{0}\nWet bulb: {1} °F"), CompositeTemplate("{0}\nWet bulb: {1} °C")};
    static const CompositeTemplate kDewPoint[2] = {CompositeTemplate("{0}\nDew point: {1} °F"), CompositeTemplate("{0}\nDew point: {1} °C")};
    static const CompositeTemplate kHumidityFormat("{0}\nHumidity: {1} %RH");
    static const CompositeTemplate kCo2Format("{0}\nCO2: {1} ppm");
    // Anything but imperial, kNone included, takes the metric column.
    const int column = units == Units::kImperial ? 0 : 1;
    switch (quantity)
    {
        // The arrays above hide the enumerators of the same names, hence the App:: in the case
        // labels.
        case App::kVelocity: return kVelocity[column];
        // Volume flow alone has a third text: metric B takes index 2, metric A stays at 1.
        case App::kVolume: return kVolume[units == Units::kMetricB ? 2 : column];
        case App::kTemperature: return kTemperature[column];
        case App::kWetBulb: return kWetBulb[column];
        case App::kDewPoint: return kDewPoint[column];
        case App::kHumidity: return kHumidityFormat;
        default: return kCo2Format;
    }
}

const char* const kShareTestPrefixA = "ShareTestA";
const char* const kShareTestPrefixB = "ShareTestB";
const char* const kShareTestFileText = "Share test file";
const char* const kShareTestText = "Shared from the share test";
// These names have to match what the prefixes and a counter produce, such as ShareTestA with 0,
// and the patterns below have to cover them.
const char* const kShareTestSharedFiles[3] = {"ShareTestA0.txt", "ShareTestA1.txt", "ShareTestB0.txt"};
const char* const kShareTestReadFile = "ShareTestB1.txt";
const char* const kShareTestPatternA = "ShareTestA*.txt";
const char* const kShareTestPatternB = "ShareTestB*.txt";
const char* const kShareTestReadLogA = "ShareTest read A: ";
const char* const kShareTestReadLogB = "ShareTest read B: ";
const char* const kShareTestDateSeparator = "/";

const char* const kTxtFileTestResourcePath = "TxtFileTest/Entries";
const char kTxtFileTestLineSeparator = '\n';
const char kTxtFileTestPartSeparator = ',';
const char* const kTxtFileTestKeys[4] = {"name", "model", "version", "unit"};

const char* const kCamTestPathSeparator = "/";
const char* const kCamTestPictureName = "CamTest";
const char* const kCamTestPngExtension = ".png";
const char* const kCamTestAlbum = "Vorla Test";
const char* const kCamTestGalleryName = "CamTest.png";
// Starts with its own slash, so it goes directly after a folder path. The file name repeats the
// picture name and extension above and must change with them.
const char* const kCamTestReadPath = "/CamTest.png";
const char* const kCamTestAddressPrefix = "file://";
const char* const kCamTestDownloadedLog = "CamTest: download done";
const char* const kCamTestNoTextureLog = "CamTest: no picture";
} // namespace texts
} // namespace App
