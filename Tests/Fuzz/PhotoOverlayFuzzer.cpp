// The photo screen's readings overlay: any bytes, split into lines and each
// line into fields, go through the overlay composition. A line too short for
// a field the rows read is the script's index error (reported, no text); a
// composed text is the header followed by the rows a plain reference builds
// for the line's model and unit system, in the photo order.
#include "Runtime/Utilities/SplitAtEvery.h"
#include "Scripts/App/AppTexts.h"
#include "Scripts/App/AveragingReports.h"
#include "Scripts/App/PhotoOverlay.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdlib>

using namespace App;

namespace
{
const char* const kHeader = "2026-12-19-1:02:03 PM";

// The rows of one line by plain concatenation; false when a field is missing.
bool Reference(const std::vector<std::string>& f, std::string& out, bool& kept)
{
    kept = false;
    if (f.size() <= 5)
        return false;
    const bool metric = f[5] == texts::kMetricMarker, imperial = f[5] == texts::kImperialMarker;
    if (!metric && !imperial)
    {
        kept = true;
        return true;
    }
    if (f.size() <= 6)
        return false;
    const char* const deg = imperial ? " °F" : " °C";
    out = kHeader;
    out += "\nVelocity: " + f[6] + (imperial ? " ft/min" : " m/s");
    if (imperial)
    {
        if (f.size() <= 7)
            return false;
        out += "\nVolume flow: " + f[7] + " CFM";
    }
    else
    {
        if (f.size() <= 13)
            return false;
        if (f[13] == texts::kVolumeMarkerA || f[13] == texts::kVolumeMarkerB)
            out += "\nVolume flow: " + f[7] + (f[13] == texts::kVolumeMarkerA ? " CFM" : " m3/h");
    }
    if (f.size() <= 8)
        return false;
    out += "\nTemperature: " + f[8] + deg;
    const Model model = ModelOf(f[2]);
    if (model == Model::kHumidity || model == Model::kCo2)
    {
        if (f.size() <= 12)
            return false;
        out += "\nWet bulb: " + f[11] + deg;
        out += "\nDew point: " + f[12] + deg;
        out += "\nHumidity: " + f[9] + " %RH";
    }
    if (model == Model::kCo2)
        out += "\nCO2: " + f[10] + " ppm";
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> lines = SplitAtEvery(std::string(reinterpret_cast<const char*>(data), size), '\n');
    if (lines.size() > 64)
        return 0;
    for (const std::string& line : lines)
    {
        const std::vector<std::string> fields = SplitAtEvery(line, ',');
        std::string composed = "untouched", expected;
        bool kept = false;
        const bool complete = Reference(fields, expected, kept);
        switch (ComposeOverlay(kHeader, fields, composed))
        {
            case OverlayResult::kShortLine:
                if (complete || composed != "untouched")
                    std::abort();
                break;
            case OverlayResult::kKept:
                if (!complete || !kept || composed != "untouched")
                    std::abort();
                break;
            case OverlayResult::kComposed:
                if (!complete || kept || composed != expected)
                    std::abort();
                break;
        }
    }
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    return SaveFuzzSeed(folder, "seed-models", FuzzBytes("54321,AN-200,1,LIVE,CUR,C,5.25,120.5,25.0,50.0,400,17.85,13.86,CMH\n"
                                                         "54321,AN-200,2,LIVE,CUR,C,5.25,120.5,25.0,50.0,400,17.85,13.86,CFM\n"
                                                         "54321,AN-200,3,LIVE,CUR,F,5.25,120.5,25.0,50.0,400,17.85,13.86,XYZ")) &&
           SaveFuzzSeed(folder, "seed-short", FuzzBytes("1,x,3,LIVE,CUR,C,1,2,3,4,5\n1,x,2,LIVE\n1,x,1,LIVE,CUR,F,1,2")) &&
           SaveFuzzSeed(folder, "seed-kept", FuzzBytes("1,A?<b>B,2,HOLD,MAX,K,1.00,2.0,70.0,#99,#99,#---,#---,CFM\n,,,,,,,,,,,,,"));
}
