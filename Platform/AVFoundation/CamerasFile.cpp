/*
 * Turns the text of a cameras file into a CamerasConfig, or supplies a built-in one. The parser
 * reads a record at a time: a "camera" record opens an entry, the records after it fill that
 * entry, and the next "camera" or the end of the text closes and checks it. Permission records
 * belong to the whole file. Loading adds a second pass that resolves the picture paths and checks
 * the files. Parsing stops at the first error, which carries a line number.
 */
#include "Platform/AVFoundation/CamerasFile.h"

#include "Platform/AVFoundation/CaptureSource.h"
#include "Platform/Foundation/OptionFile.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace avfoundation
{
namespace
{
constexpr size_t kMaxCameras = 64;
constexpr size_t kMaxImages = 1024;
constexpr size_t kMaxLineBytes = 4096;
// A frame of the largest size is 64 MiB; the pool keeps a few.
constexpr long kMaxSide = 4096;
constexpr double kMaxFrameRate = 1000.0;

bool Fail(std::string& error, size_t line, const std::string& reason)
{
    return foundation::FailOptionFileLine(error, line, reason);
}

// The line after its first word and one blank.
std::string Rest(const std::string& line)
{
    // "camera Back Camera" gives "Back Camera". Only one blank is dropped, so further blanks
    // before the name stay part of it.
    size_t at = line.find_first_not_of(" \t");
    at = line.find_first_of(" \t", at);
    return at == std::string::npos ? std::string() : line.substr(at + 1);
}

bool ReadSide(const std::string& text, int& value)
{
    char* end = nullptr;
    errno = 0;
    const long read = std::strtol(text.c_str(), &end, 10);
    // strtol alone would accept "+640" and stop quietly at the "p" of "640px"; the sign and end
    // tests refuse both, and errno catches numbers too large for a long. The output is written
    // only on success.
    if (text.empty() || text[0] == '-' || text[0] == '+' || *end != 0 || errno != 0 || read < 1 || read > kMaxSide)
        return false;
    value = static_cast<int>(read);
    return true;
}

bool ReadRate(const std::string& text, double& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    // Empty text has to be tested by itself, since strtod then leaves end on the terminator as if
    // all had been read. isfinite refuses "inf" and "nan", which strtod accepts. The value is
    // written even on failure, so callers must drop it then.
    return !text.empty() && *end == 0 && errno == 0 && std::isfinite(value) && value > 0.0 && value <= kMaxFrameRate;
}

// "MIN-MAX", or "R" for one rate.
bool ReadRange(const std::string& text, CameraFrameRateRange& range)
{
    // "30" gives 30 to 30 and "1-60" gives 1 to 60. The first dash splits the text, so "-30" fails
    // on an empty minimum and "1-2-3" on the maximum "2-3".
    const size_t dash = text.find('-');
    if (dash == std::string::npos)
    {
        if (!ReadRate(text, range.minFrameRate))
            return false;
        range.maxFrameRate = range.minFrameRate;
        return true;
    }
    return ReadRate(text.substr(0, dash), range.minFrameRate) && ReadRate(text.substr(dash + 1), range.maxFrameRate) &&
           range.minFrameRate <= range.maxFrameRate;
}

unsigned PresetBit(const std::string& name)
{
    if (name == "352x288")
        return kCameraPreset352x288;
    if (name == "640x480")
        return kCameraPreset640x480;
    if (name == "1280x720")
        return kCameraPreset1280x720;
    if (name == "1920x1080")
        return kCameraPreset1920x1080;
    // Zero can stand for an unknown name because each preset is a non-zero bit.
    return 0;
}

bool ReadStatus(const std::string& text, int& status)
{
    // The index is the stored status, so the order must match the values listed at
    // CameraPermissions: "denied" is 2.
    static const char* const kNames[] = {"undetermined", "restricted", "denied", "authorized"};
    for (int i = 0; i < 4; ++i)
    {
        if (text == kNames[i])
        {
            status = i;
            return true;
        }
    }
    return false;
}

// The camera ends at the next camera or the end of the file; without presets
// or rates its preset and rate choices would have nothing to choose from.
bool CloseCamera(const CameraEntry* camera, std::string& error)
{
    // Null means no camera has been opened yet, as at the first "camera" record or in a file
    // without cameras, and there is nothing to check.
    if (camera == nullptr)
        return true;
    if (camera->presets == 0)
        return Fail(error, camera->line, "camera '" + camera->name + "' has no presets");
    if (camera->rates.empty())
        return Fail(error, camera->line, "camera '" + camera->name + "' has no frame-rate ranges");
    return true;
}

bool SetSource(CameraEntry& camera, CameraSource source, size_t number, std::string& error)
{
    // kCard is also an entry's default, so here it counts as no choice made yet. A card asked for
    // by name is told apart by sourceSet in ParseCamerasFile.
    if (camera.source != CameraSource::kCard && camera.source != source)
        return Fail(error, number, "a camera films one source: card, images or a movie");
    // The caller stores the path only after this returns, so a path already present comes from an
    // earlier movie record. Repeated image records pass and build up a list.
    if (source == CameraSource::kMovie && !camera.movie.empty())
        return Fail(error, number, "a camera films one movie");
    camera.source = source;
    return true;
}
} // namespace

CamerasConfig DefaultCamerasConfig()
{
    CamerasConfig config;
    CameraEntry back;
    back.name = "Back Camera";
    back.position = 1;
    back.presets = kCameraPreset352x288 | kCameraPreset640x480 | kCameraPreset1280x720 | kCameraPreset1920x1080;
    back.rates = {{1, 30}, {1, 60}};
    // Copied after the back camera is filled in, so the front one shares its presets, frame size
    // and card source; only the name, position and rates differ.
    CameraEntry front = back;
    front.name = "Front Camera";
    front.position = 2;
    front.rates = {{1, 30}};
    config.cameras = {back, front};
    return config;
}

bool ParseCamerasFile(const std::string& text, CamerasConfig& config, std::string& error)
{
    // Starts from defaults so nothing from an earlier parse remains. After a failure the config
    // holds whatever was read before the bad line, so use it only when the result is true.
    config = CamerasConfig();
    foundation::OptionFileLines lines(text);
    // True once the current camera has named its source. The source field cannot tell this, since
    // an explicit "card" and the default look the same.
    bool sourceSet = false;
    while (lines.Next())
    {
        const size_t number = lines.Number();
        const std::string& line = lines.Line();
        const std::vector<std::string>& words = lines.Words();
        if (line.size() > kMaxLineBytes)
            return Fail(error, number, "line too long");
        // Relies on Next() stopping only at lines with at least one word.
        const std::string& key = words[0];
        // Fetched again for each line, because push_back may move the entries and leave an older
        // pointer dangling.
        CameraEntry* camera = config.cameras.empty() ? nullptr : &config.cameras.back();
        if (key == "camera")
        {
            const std::string name = Rest(line);
            if (name.empty())
                return Fail(error, number, "camera wants a name");
            // Checks the previous camera before the new one is added; a missing preset or rate is
            // reported at that camera's own line, not at this one.
            if (!CloseCamera(camera, error))
                return false;
            if (config.cameras.size() >= kMaxCameras)
                return Fail(error, number, "too many cameras");
            CameraEntry entry;
            entry.name = name;
            entry.line = number;
            config.cameras.push_back(entry);
            sourceSet = false;
            continue;
        }
        // Handled before the test for an open camera, so these records may stand anywhere in the
        // file. A later record for the same medium replaces the earlier one.
        if (key == "permission" || key == "answer")
        {
            if (words.size() != 3 || (words[1] != "video" && words[1] != "audio"))
                return Fail(error, number, key + " wants video or audio and a value");
            const bool video = words[1] == "video";
            if (key == "permission")
            {
                if (!ReadStatus(words[2], video ? config.permissions.video : config.permissions.audio))
                    return Fail(error, number, "permission wants authorized, denied, restricted or undetermined");
            }
            else
            {
                if (words[2] != "granted" && words[2] != "denied")
                    return Fail(error, number, "answer wants granted or denied");
                (video ? config.permissions.videoGranted : config.permissions.audioGranted) = words[2] == "granted";
            }
            continue;
        }
        if (camera == nullptr)
            return Fail(error, number, "'" + key + "' before the first camera");
        if (key == "position")
        {
            if (words.size() != 2 || (words[1] != "back" && words[1] != "front" && words[1] != "unspecified"))
                return Fail(error, number, "position wants back, front or unspecified");
            camera->position = words[1] == "back" ? 1 : words[1] == "front" ? 2 : 0;
        }
        else if (key == "size")
        {
            if (words.size() != 3 || !ReadSide(words[1], camera->width) || !ReadSide(words[2], camera->height))
                return Fail(error, number, "size wants a width and a height, 1 to 4096");
        }
        else if (key == "presets")
        {
            if (words.size() < 2)
                return Fail(error, number, "presets wants 352x288, 640x480, 1280x720 or 1920x1080");
            for (size_t i = 1; i < words.size(); ++i)
            {
                const unsigned bit = PresetBit(words[i]);
                if (bit == 0)
                    return Fail(error, number, "unknown preset '" + words[i] + "'");
                // Bits accumulate, so presets may be spread over several records and a repeated
                // name changes nothing.
                camera->presets |= bit;
            }
        }
        else if (key == "rates")
        {
            if (words.size() < 2)
                return Fail(error, number, "rates wants ranges MIN-MAX");
            if (camera->rates.size() + words.size() > 64)
                return Fail(error, number, "too many frame-rate ranges");
            for (size_t i = 1; i < words.size(); ++i)
            {
                CameraFrameRateRange range;
                if (!ReadRange(words[i], range))
                    return Fail(error, number, "bad frame-rate range '" + words[i] + "' (MIN-MAX, 0 < MIN <= MAX <= 1000)");
                camera->rates.push_back(range);
            }
        }
        else if (key == "card")
        {
            if (words.size() != 1)
                return Fail(error, number, "card takes nothing");
            // Refuses "card" after an image or movie; a second "card" passes.
            if (sourceSet && camera->source != CameraSource::kCard)
                return Fail(error, number, "a camera films one source: card, images or a movie");
            sourceSet = true;
        }
        else if (key == "image" || key == "movie")
        {
            const std::string path = Rest(line);
            if (path.empty())
                return Fail(error, number, key + " wants a file");
            const CameraSource source = key == "image" ? CameraSource::kImages : CameraSource::kMovie;
            // SetSource would let "card" followed by "image" through, because it reads kCard as
            // unset, so that order has to be caught here.
            if (sourceSet && camera->source == CameraSource::kCard)
                return Fail(error, number, "a camera films one source: card, images or a movie");
            if (!SetSource(*camera, source, number, error))
                return false;
            sourceSet = true;
            if (source == CameraSource::kMovie)
                camera->movie = path;
            else if (camera->images.size() >= kMaxImages)
                return Fail(error, number, "too many images");
            else
                camera->images.push_back(path);
        }
        else if (key == "unavailable")
        {
            if (words.size() != 1)
                return Fail(error, number, "unavailable takes nothing");
            camera->unavailable = true;
        }
        else if (key == "lock")
        {
            if (words.size() != 2 || words[1] != "refused")
                return Fail(error, number, "lock wants refused");
            camera->lockRefused = true;
        }
        else
            return Fail(error, number, "unknown record '" + key + "'");
    }
    // The loop ends both at the end of the text and on a failed read, so this test must come
    // before success is reported.
    if (lines.Failed())
        return Fail(error, lines.Number(), "NUL byte");
    // No "camera" record follows the last entry, so it is checked here. A file with no cameras
    // passes with an empty list.
    return CloseCamera(config.cameras.empty() ? nullptr : &config.cameras.back(), error);
}

bool LoadCamerasFile(const std::string& path, CamerasConfig& config, std::string& error)
{
    if (!foundation::LoadOptionFile(path, "cameras", error, [&](const std::string& text, std::string& message) {
            return ParseCamerasFile(text, config, message);
        }))
        return false;
    // A picture that cannot be read would film nothing: said before launch,
    // at the camera's line.
    auto refuse = [&](const CameraEntry& camera, const std::string& reason) {
        // Formats the reason with its line number first and then puts the path in front. Returning
        // false lets the loops below report and leave in one statement.
        std::string line;
        Fail(line, camera.line, reason);
        error = path + ": " + line;
        return false;
    };
    for (CameraEntry& camera : config.cameras)
    {
        std::string reason;
        for (std::string& image : camera.images)
        {
            // Rewrites the path in place before the check, so the file that is checked is the one
            // the config names afterwards.
            foundation::ResolveBesideOptionFile(path, image);
            if (!CheckCaptureImage(image, reason))
                return refuse(camera, reason);
        }
        // Images need no such test, since their list is empty for the other sources and the loop
        // above does nothing.
        if (camera.source == CameraSource::kMovie)
        {
            foundation::ResolveBesideOptionFile(path, camera.movie);
            if (!CheckCaptureMovie(camera.movie, reason))
                return refuse(camera, reason);
        }
    }
    return true;
}
} // namespace avfoundation
