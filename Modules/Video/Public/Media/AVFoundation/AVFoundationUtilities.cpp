/*
 * Works out times, source kinds, load keys, rate multipliers, read sizes and reported formats from
 * the arguments alone, keeping no state between calls. Division and multiplication of times are a
 * pair: one moves the divisor into the timescale and the other takes it out again, so a round trip
 * stays exact while the scale fits 32 bits. Both fall back on scaling the value, which may round.
 * URL text and load keys rest on the same network test, so they agree on what counts as remote.
 */
#include "Modules/Video/Public/Media/AVFoundation/AVFoundationUtilities.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Math/PowerOfTwo.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cmath>
#include <limits>

using avfoundation::CMTime;

namespace
{
// A value scaled by a float, rounded, on the time's own scale; an overflow
// gives the infinity of its sign.
CMTime ScaleValue(const CMTime& time, double factor)
{
    const double value = std::nearbyint(static_cast<double>(time.value) * factor);
    // The bound lies just under 2^63, so the cast to int64_t below can't overflow.
    if (!(std::fabs(value) < 9.2e18))
        return CMTime{0, 0, corevideo::kCMTimeFlags_Valid | (value > 0 ? corevideo::kCMTimeFlags_PositiveInfinity : corevideo::kCMTimeFlags_NegativeInfinity), 0};
    CMTime scaled = time;
    scaled.value = static_cast<int64_t>(value);
    // Compares against the unrounded product: 10 scaled by 0.25 gives 2.5, is stored as a whole
    // number and gets the flag.
    if (static_cast<double>(scaled.value) != static_cast<double>(time.value) * factor)
        scaled.flags |= corevideo::kCMTimeFlags_HasBeenRounded;
    return scaled;
}
} // namespace

CMTime DivideCMTime(const CMTime& time, int32_t divisor)
{
    if (!avfoundation::CMTIME_IS_NUMERIC(time))
        return time;
    if (divisor == 0)
    {
        if (time.value == 0)
            return avfoundation::kCMTimeInvalid;
        // Dividing by zero gives an infinity with the sign of the time, which is negative when
        // value and timescale differ in sign.
        const bool positive = (time.value > 0) == (time.timescale > 0);
        return CMTime{0, 0, corevideo::kCMTimeFlags_Valid | (positive ? corevideo::kCMTimeFlags_PositiveInfinity : corevideo::kCMTimeFlags_NegativeInfinity), 0};
    }
    // Multiplied in 64 bits so the range test sees the true product. 100/600 divided by 4 becomes
    // 100/2400 with its value untouched; a negative divisor or too large a scale goes to
    // ScaleValue.
    const int64_t scale = static_cast<int64_t>(time.timescale) * divisor;
    if (scale > 0 && scale <= std::numeric_limits<int32_t>::max())
    {
        CMTime divided = time;
        divided.timescale = static_cast<int32_t>(scale);
        return divided;
    }
    return ScaleValue(time, 1.0 / divisor);
}

CMTime MultiplyCMTime(const CMTime& time, int32_t factor)
{
    if (!avfoundation::CMTIME_IS_NUMERIC(time) || factor == 1)
        return time;
    // Undo an exact division first: the original scale comes back unrounded.
    if (factor > 1 && time.timescale % factor == 0)
    {
        CMTime multiplied = time;
        multiplied.timescale = time.timescale / factor;
        return multiplied;
    }
    return ScaleValue(time, static_cast<double>(factor));
}

namespace AVFoundationUtilities
{
bool IsNetworkURL(const core::string& url)
{
    return BeginsWithCaseInsensitive(url.c_str(), "http://") || BeginsWithCaseInsensitive(url.c_str(), "https://");
}

std::vector<std::string> KeysToLoad(const core::string& url)
{
    if (IsNetworkURL(url))
        return {"tracks", "playable"};
    return {"tracks", "playable", "duration"};
}

bool VideoTrackHasAlpha(const avfoundation::AVAssetTrack& track)
{
    if (track.formatDescriptions.empty())
        return false;
    const avfoundation::CMFormatDescriptionRef& format = track.formatDescriptions[0];
    const avfoundation::FourCharCode subtype = avfoundation::CMFormatDescriptionGetMediaSubType(format);
    if (subtype == avfoundation::kCVPixelFormatType_32ARGB || subtype == avfoundation::kCVPixelFormatType_32BGRA)
        return true;
    // This codec comes with or without alpha, so the depth extension decides; a missing depth
    // counts as no alpha.
    if (subtype != avfoundation::kCMVideoCodecType_AppleProRes4444)
        return false;
    const std::optional<int64_t> depth = avfoundation::CMFormatDescriptionGetExtension(format, avfoundation::kCMFormatDescriptionExtension_Depth);
    return depth && *depth == 32;
}

VideoURLText ReadVideoURLText(const core::string& text)
{
    VideoURLText result;
    if (text.empty())
        return result;
    // Backslashes are turned before the scheme is tested, so "http:\\host" is still recognised as
    // a network URL.
    core::string url = text;
    for (char& c : url)
        if (c == '\\')
        {
            c = '/';
            result.replacedBackslashes = true;
        }
    if (IsNetworkURL(url))
    {
        // Schemes are case-insensitive; the network layer matches lower case.
        const size_t colon = url.find(':');
        // The colon is certain to be found, since IsNetworkURL matched. Only the scheme is
        // lowered, because paths can be case-sensitive.
        for (size_t i = 0; i < colon; ++i)
            url[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(url[i])));
        result.kind = VideoURLText::kNetwork;
        result.text = url;
        return result;
    }
    if (BeginsWithCaseInsensitive(url.c_str(), "file://"))
        url = url.substr(7);
    result.kind = VideoURLText::kFile;
    result.text = PathToAbsolutePath(url);
    return result;
}

// Keeps the current multiplier over a band of speeds so that small rate changes don't switch it.
// At 2 it holds for speeds above 1 and up to 4.
int32_t ChooseCompositionRateMultiplier(int32_t current, float rate, bool changePending)
{
    const double speed = std::fabs(static_cast<double>(rate));
    if (changePending || !std::isfinite(speed))
        return current;
    const bool tooFast = speed > 2.0 * current;
    const bool tooSlow = current >= 2 && speed <= static_cast<double>(current / 2);
    if (!tooFast && !tooSlow)
        return current;
    // Rounds to the nearest power in log terms: speed 3 has log2 of about 1.58, giving exponent 2
    // and multiplier 4. Speeds below 1, zero included, give 1.
    const double exponent = std::floor(std::max(std::log2(speed), 0.0) + 0.5);
    // 2^30 is far beyond any rate a player reaches; it keeps the shift defined.
    return int32_t(1) << static_cast<int>(std::min(exponent, 30.0));
}

uint64_t ReadChunkSizeFor(float estimatedDataRate, double frameRate)
{
    // Stays zero when either rate is unknown, which ends in the minimum size through the clamp.
    double perFrame = 0.0;
    if (frameRate > 0.0 && estimatedDataRate > 0.0f)
        perFrame = static_cast<double>(estimatedDataRate) / frameRate;
    // At or past the ceiling nothing is left to round (and the nearest power
    // of two of the largest 32-bit counts does not fit 32 bits).
    if (perFrame >= static_cast<double>(kMaxReadChunkSize))
        return kMaxReadChunkSize;
    const uint64_t rounded = ClosestPowerOfTwo(static_cast<uint32_t>(perFrame));
    return std::clamp<uint64_t>(rounded, kMinReadChunkSize, kMaxReadChunkSize);
}

uint32_t TrackDimension(double size)
{
    // NaN fails both comparisons and gives 0, as do negative and oversized values, which could not
    // be cast safely; fractions are cut off.
    return size > 0.0 && size < 4294967295.0 ? static_cast<uint32_t>(size) : 0;
}

uint32_t ReportedWidth(double trackWidth, bool splitAlpha)
{
    const uint32_t width = TrackDimension(trackWidth);
    return splitAlpha ? width / 2 : width;
}

int32_t ReportedPixelFormat(bool tracksLoaded, bool sourceHasAlpha, bool splitAlpha)
{
    // Split alpha reports the alpha format even before the tracks are loaded; the source's own
    // alpha counts only afterwards.
    if (splitAlpha)
        return 1;
    return tracksLoaded && sourceHasAlpha ? 1 : 0;
}
} // namespace AVFoundationUtilities
