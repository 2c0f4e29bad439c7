#pragma once
// The photo screen's readings text: the date-time header followed by one row
// per reading of a split reading line, in the photo order (velocity, volume,
// temperature, then wet bulb, dew point and humidity for the humidity and
// CO2 models, CO2 for the CO2 model), each row's format filled with the text
// so far and the field as received. Any thread.

#include <string>
#include <vector>

namespace App
{
enum class OverlayResult
{
    kComposed,
    // Field 5 is neither unit-system marker: the text stays as it was.
    kKept,
    // The line ends before a field the rows read (the script's index
    // error); nothing is written.
    kShortLine,
};
OverlayResult ComposeOverlay(const std::string& header, const std::vector<std::string>& fields, std::string& out);
} // namespace App
