#pragma once
// Time arithmetic and the fixed rules of the video back end: how a URL text
// is read, how fast the composition runs for a rate, how much a file read
// asks for, and the size and format reported for a split-alpha clip. Pure
// functions, any thread.

#include "Platform/AVFoundation/AVTime.h"
#include "Platform/AVFoundation/AVAsset.h"
#include "Runtime/Core/String.h"

#include <cstdint>
#include <string>
#include <vector>

// The time with its time scale multiplied by the divisor when that stays a
// valid scale, else the value times 1/divisor. Divisor 0 sends a numeric time
// to the infinity of its sign (invalid for 0); non-numeric times pass unchanged.
avfoundation::CMTime DivideCMTime(const avfoundation::CMTime& time, int32_t divisor);
// The inverse, for times that come back from the player.
avfoundation::CMTime MultiplyCMTime(const avfoundation::CMTime& time, int32_t factor);

namespace AVFoundationUtilities
{
// What an owner's URL text names.
struct VideoURLText
{
    enum Kind
    {
        kNone,    // empty: nothing to open
        kNetwork, // "http" or "https" in any case: `text` is the URL, its scheme lower-cased
        kFile,    // anything else: `text` is the absolute local path
    };
    Kind kind = kNone;
    core::string text;
    // The text held "\", now "/" (the caller warns).
    bool replacedBackslashes = false;
};
VideoURLText ReadVideoURLText(const core::string& text);

// Whether a URL's scheme is "http" or "https", in any case.
bool IsNetworkURL(const core::string& url);
// What an asset at the URL loads before it plays; a network clip does
// without "duration".
std::vector<std::string> KeysToLoad(const core::string& url);

// 32-bit ARGB or BGRA pictures, or ProRes 4444 of depth 32; false without a
// format description.
bool VideoTrackHasAlpha(const avfoundation::AVAssetTrack& track);

// The composition speed-up for a player rate: kept while a change is pending
// or while |rate| stays within (m/2, 2m]; else the power of two nearest |rate|
// on a log scale, at least 1.
int32_t ChooseCompositionRateMultiplier(int32_t current, float rate, bool changePending);

// Bytes per resource read: the bit rate per frame rounded to the nearer power
// of two (ties up), within 128 KiB ... 16 MiB.
uint64_t ReadChunkSizeFor(float estimatedDataRate, double frameRate);
enum : uint64_t
{
    kMinReadChunkSize = 131072,
    kMaxReadChunkSize = 16777216,
    // Without a known chunk size: one read, and the most one loading call delivers.
    kDefaultReadChunkSize = 4194304,
    kDefaultReadLimit = 8388608,
};

// A track dimension as a whole count of pixels (0 for none or nonsense).
uint32_t TrackDimension(double size);
// A split-alpha clip shows the colour half: half the track width, format 1.
uint32_t ReportedWidth(double trackWidth, bool splitAlpha);
int32_t ReportedPixelFormat(bool tracksLoaded, bool sourceHasAlpha, bool splitAlpha);
} // namespace AVFoundationUtilities
