/*
 * Builds the overlay text for one meter line: the header, then a row for each quantity the meter's
 * model and units call for. Each field is read through LineFields, which remembers a read past the
 * end, so the rows can be composed without checking every index. The caller's text is replaced
 * only when the whole composition succeeds.
 */
#include "Scripts/App/PhotoOverlay.h"

#include "Scripts/App/AppTexts.h"
#include "Scripts/App/AveragingReports.h"

namespace App
{
namespace
{
// Reads the fields as the script indexes its split line: the first one past
// the end stops the composition.
struct LineFields
{
    const std::vector<std::string>& fields;
    bool shortLine = false;

    const std::string& operator[](int index)
    {
        // Static because a reference to it is returned and must outlive the call.
        static const std::string kNone;
        // A negative index becomes a huge unsigned one and also counts as past the end.
        if (shortLine || static_cast<size_t>(index) >= fields.size())
        {
            shortLine = true;
            return kNone;
        }
        return fields[static_cast<size_t>(index)];
    }
};

void ApplyRow(std::string& text, Quantity quantity, Units units, const std::string& field)
{
    const FormatArg args[] = {FormatArg::Text(field)};
    texts::OverlayFormat(quantity, units).ContinueInPlace(text, args);
}
} // namespace

OverlayResult ComposeOverlay(const std::string& header, const std::vector<std::string>& line, std::string& out)
{
    LineFields fields{line};
    const std::string& system = fields[kUnitSystemField];
    if (fields.shortLine)
        return OverlayResult::kShortLine;
    if (system != texts::kMetricMarker && system != texts::kImperialMarker)
        return OverlayResult::kKept;
    const bool imperial = system == texts::kImperialMarker;
    std::string text = header;
    ApplyRow(text, kVelocity, imperial ? Units::kImperial : Units::kMetricA, fields[kQuantityField[kVelocity]]);
    // Imperial lines never read the volume unit field. A metric line whose unit gives kNone simply
    // has no volume row.
    const Units volumeUnits = imperial ? Units::kImperial : UnitsOf(system, fields[kVolumeUnitField]);
    if (volumeUnits != Units::kNone)
        ApplyRow(text, kVolume, volumeUnits, fields[kQuantityField[kVolume]]);
    const Units units = imperial ? Units::kImperial : Units::kMetricA;
    ApplyRow(text, kTemperature, units, fields[kQuantityField[kTemperature]]);
    const Model model = ModelOf(fields[kModelField]);
    if (model == Model::kHumidity || model == Model::kCo2)
    {
        ApplyRow(text, kWetBulb, units, fields[kQuantityField[kWetBulb]]);
        ApplyRow(text, kDewPoint, units, fields[kQuantityField[kDewPoint]]);
        ApplyRow(text, kHumidity, units, fields[kQuantityField[kHumidity]]);
    }
    if (ModelOf(fields[kModelField]) == Model::kCo2)
        ApplyRow(text, kCo2, units, fields[kQuantityField[kCo2]]);
    // One check covers all the rows because shortLine stays set after the first miss; `out` is
    // still untouched here.
    if (fields.shortLine)
        return OverlayResult::kShortLine;
    out = std::move(text);
    return OverlayResult::kComposed;
}
} // namespace App
