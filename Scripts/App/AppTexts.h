#pragma once
// Every text the measuring app shows, compares, logs or writes, in one place:
// the markers and model codes it reads from the reading line (the meter
// protocol sheet's), labels, unit texts, screen formats and the averaging
// reports' templates. Any thread.

#include "Scripts/App/CompositeTemplate.h"

#include <string>

namespace App
{
// The seven quantities in reading-line order, with their fields.
enum Quantity
{
    kVelocity,
    kVolume,
    kTemperature,
    kHumidity,
    kCo2,
    kWetBulb,
    kDewPoint,
    kQuantityCount,
};
inline constexpr int kQuantityField[kQuantityCount] = {6, 7, 8, 9, 10, 11, 12};

// Reading-line fields the screens compare.
inline constexpr int kNumberField = 0;
inline constexpr int kNameField = 1;
inline constexpr int kModelField = 2;
inline constexpr int kIndicator1Field = 3;
inline constexpr int kIndicator2Field = 4;
inline constexpr int kUnitSystemField = 5;
inline constexpr int kVolumeUnitField = 13;

enum class Model
{
    kNone = -1,
    kBasic,
    kHumidity,
    kCo2,
};
// Imperial, or metric with volume-unit marker A or B.
enum class Units
{
    kNone = -1,
    kImperial,
    kMetricA,
    kMetricB,
};

namespace texts
{
// Reading-line markers (the plug-in's texts).
extern const char* const kMetricMarker;
extern const char* const kImperialMarker;
extern const char* const kVolumeMarkerA;
extern const char* const kVolumeMarkerB;
extern const char* const kIndicator1On;
extern const char* const kIndicator1Off;
extern const char* const kIndicator2On;
extern const char* const kIndicator2Off;
extern const char kInvalidMarker;

// AppManager.Choose's log line starts with this, the ID follows.
extern const char* const kChooseLog;

// Home cards: title = prefix, device number, separator, name.
extern const char* const kCardTitlePrefix;
extern const char* const kCardTitleSeparator;
// One line of a card's readings: {0} the text so far, {1} the field's text.
const CompositeTemplate& HomeLine(Quantity quantity, Units units);

// The averaging screens' unit labels; the metric volume label needs A or B.
const char* UnitLabel(Quantity quantity, Units units);
const CompositeTemplate& LiveFormat();
// {0} the field as received, {1} average, {2} minimum, {3} maximum.
const CompositeTemplate& StatisticsFormat(Quantity quantity);

// Point averaging's count text and the text of a reset or saved series.
extern const char* const kCountPrefix;
extern const char* const kCountResetText;
// Time averaging: start text, then prefix + whole seconds + suffix.
extern const char* const kTimeStartText;
extern const char* const kTimePrefix;
extern const char* const kTimeSuffix;
extern const char* const kMissingMeterLog;

// Date-time value of a report: year, separator, month, separator, day, then
// the name separator and the long time.
extern const char* const kDateSeparator;

// Device data screen: number prefix, and a quantity text, {0} the field and
// {1} the unit text.
extern const char* const kDataNumberPrefix;
const CompositeTemplate& QuantityText();

// The meter's parameter writes: the code, then the block's bytes in layout
// order, pairs of the new value's hexadecimal digits joined into its bytes.
// Area: {0} unit token, {1}-{8} the area's digits, {9}-{12} offset and
// pressure tokens.
const CompositeTemplate& AreaWriteTemplate();
// {0}-{7} the area, offset and pressure tokens; the unit code is fixed.
const CompositeTemplate& UnitWriteTemplate(bool imperial);
// Offset: a prefix of the code and tokens 1-5, then {0} that prefix, {1}-{4}
// the offset's digits, {5} {6} the pressure tokens.
const CompositeTemplate& OffsetPrefixTemplate();
const CompositeTemplate& OffsetWriteTemplate();
// {0}-{6} the unit, area and offset tokens, {7}-{10} the pressure's digits.
const CompositeTemplate& PressureWriteTemplate();
// {0} the name's bytes joined by ",".
const CompositeTemplate& NameWriteTemplate();

// Area settings: number prefix and suffix, the six unit labels of a unit
// system, the reported area of unit code A (metric) or B ({0} the area).
extern const char* const kAreaNumberPrefix;
extern const char* const kAreaNumberSuffix;
const char* AreaUnitLabel(int label, bool imperial);
const CompositeTemplate& AreaFormat(bool imperial);

// General settings: the four pages' number prefixes, the unit names, the
// offset ({0} percent) and pressure ({0}) formats, the name's prefix and the
// fill applied to a short name one character per step ({0} the name so far).
extern const char* const kGeneralNumberPrefixes[4];
extern const char* const kUnitNameMetric;
extern const char* const kUnitNameImperial;
const CompositeTemplate& OffsetFormat();
const CompositeTemplate& PressureFormat();
extern const char* const kDeviceNamePrefix;
const CompositeTemplate& NameFill();

// Saved files: the name FileItem finds the screen by, the detail title.
extern const char* const kFileScreenObjectName;
extern const char* const kDetailTitle;
} // namespace texts

enum class ReportKind
{
    kPoint,
    kTime,
};

// The report and companion templates of one kind.
struct ReportTemplates
{
    // Header: {0} number, {1} name, {2} count, {3} date-time.
    const CompositeTemplate& header;
    // {0} the header, then averages, minima, maxima in report order.
    const CompositeTemplate& summary;
    // {0} text so far, {1} number, {2} time, then the values in report order.
    const CompositeTemplate& row;
    // {0} number, {1} name, {2} count, {3} date-time, then the statistics in companion order.
    const CompositeTemplate& companionHead;
    // {0} text so far, {1} number, then (points only: {2} time) the values in companion order.
    const CompositeTemplate& companionRow;
};
ReportTemplates GetReportTemplates(ReportKind kind, Model model, Units units);

// Quantities of a model in report and companion order.
int QuantityCountOf(Model model);
extern const Quantity kReportOrder[kQuantityCount];
extern const Quantity kCompanionOrder[kQuantityCount];

namespace texts
{
// The photo screen: the camera start's two log lines, the separator of the
// date-time header (year, month, day, long time) and of the photo's name,
// the photo's extension and the photo-library album.
extern const char* const kNoCameraLog;
extern const char* const kNoBackCameraLog;
extern const char* const kPhotoSeparator;
extern const char* const kPhotoExtension;
extern const char* const kPhotoAlbum;
// The overlay's row of the quantity in the column ({0} the text so far, {1}
// the field): imperial, metric with volume marker A or B (the same but for
// volume); humidity and CO2 have one format for both columns.
const CompositeTemplate& OverlayFormat(Quantity quantity, Units units);

// The camera, share and text-file test screens.
// Share test: the files CreateFile writes (prefix, counter, report
// extension), their text, the three files shared with the share text, the
// fourth read back, the two search patterns with their log texts, and the
// date stamp's "/" parts.
extern const char* const kShareTestPrefixA;
extern const char* const kShareTestPrefixB;
extern const char* const kShareTestFileText;
extern const char* const kShareTestText;
extern const char* const kShareTestSharedFiles[3];
extern const char* const kShareTestReadFile;
extern const char* const kShareTestPatternA;
extern const char* const kShareTestPatternB;
extern const char* const kShareTestReadLogA;
extern const char* const kShareTestReadLogB;
extern const char* const kShareTestDateSeparator;
// Text-file test: the resource's path, its line and part separators, and
// the four keys it logs.
extern const char* const kTxtFileTestResourcePath;
extern const char kTxtFileTestLineSeparator;
extern const char kTxtFileTestPartSeparator;
extern const char* const kTxtFileTestKeys[4];
// Camera test: the picture's file (persistent folder, separator, name, PNG
// extension), the album and file name of its library copy, the read-back
// path and address prefix, and the read-back's logs.
extern const char* const kCamTestPathSeparator;
extern const char* const kCamTestPictureName;
extern const char* const kCamTestPngExtension;
extern const char* const kCamTestAlbum;
extern const char* const kCamTestGalleryName;
extern const char* const kCamTestReadPath;
extern const char* const kCamTestAddressPrefix;
extern const char* const kCamTestDownloadedLog;
extern const char* const kCamTestNoTextureLog;
} // namespace texts
} // namespace App
