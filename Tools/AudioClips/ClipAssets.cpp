/*
 * Reads clip descriptions and turns them into sound banks laid one after another in a resource
 * buffer. ReadClipSources lists a folder and passes each file's text to ParseClipSource, which
 * splits it with the scene sources' parser and checks the statements singly, then as a whole.
 * PackClips takes the resulting list, generates or loads the audio of each clip, wraps it in a
 * bank and records where that bank lies. ReadClipSources and PackClips append to their outputs, so
 * after a failure the entries made before it remain.
 */
#include "Tools/AudioClips/ClipAssets.h"

#include "Platform/Audio/AudioKitBank.h"
#include "Tools/AppScene/SceneSource.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace clipassets
{
namespace
{
constexpr double kMaxToneSeconds = 10.0;

// Accepts a word only if strtod consumes all of it, so "12x" fails; out keeps its value on
// failure.
bool ParseNumber(const std::string& word, double& out)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a value left by an
    // earlier call would reject a good number.
    errno = 0;
    const double value = std::strtod(word.c_str(), &end);
    if (errno != 0 || end != word.c_str() + word.size() || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

bool ParseInteger(const std::string& word, int low, int high, int& out)
{
    double value = 0.0;
    // Goes through a double, so "1e3" is accepted as 1000 while "2.5" fails the floor test. The
    // range is checked before the cast, which keeps the cast within int.
    if (!ParseNumber(word, value) || value != std::floor(value) || value < low || value > high)
        return false;
    out = static_cast<int>(value);
    return true;
}

std::string Where(const appscene::Statement& s)
{
    return s.file + " line " + std::to_string(s.line) + ": ";
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& out)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}
} // namespace

bool ParseClipSource(const std::string& name, const std::string& file, const std::string& text, ClipSource& out,
                     std::string& error)
{
    std::vector<appscene::Statement> statements;
    if (!appscene::ParseSceneSource(file, text, statements, error))
        return false;
    ClipSource clip;
    clip.name = name;
    bool hasSource = false;
    std::set<std::string> seen;
    for (const appscene::Statement& s : statements)
    {
        // The keyword is recorded even if its words then prove wrong, and unknown keywords fall
        // through to the last branch below.
        const size_t words = s.words.size();
        // Each statement once: a second would silently override the first.
        if (!seen.insert(s.keyword).second)
        {
            error = Where(s) + "unknown, repeated or malformed statement \"" + s.keyword + "\"";
            return false;
        }
        if (s.keyword == "folder" && words == 1 && (s.words[0] == "app" || s.words[0] == "engine"))
            clip.folder = s.words[0];
        else if (s.keyword == "source" && words == 1 && !s.words[0].empty() && !hasSource)
            clip.sourcePath = s.words[0], hasSource = true;
        else if (s.keyword == "tone" && words == 3 && !hasSource)
        {
            // The order matters: the rate has to be parsed before the pitch is compared with half
            // of it. At a rate of 8000 the pitch must lie below 4000 Hz, as a sampled sine at or
            // above half the rate cannot be told from a lower one.
            if (!ParseNumber(s.words[0], clip.toneHz) || !ParseNumber(s.words[1], clip.toneSeconds) ||
                !ParseInteger(s.words[2], audiokit::kBankMinRate, audiokit::kBankMaxRate, clip.toneRate) ||
                !(clip.toneHz > 0.0 && clip.toneHz < clip.toneRate / 2.0) ||
                !(clip.toneSeconds > 0.0 && clip.toneSeconds <= kMaxToneSeconds))
            {
                error = Where(s) + "a tone is <hz below half the rate> <seconds up to 10> <rate 1000 to 192000>";
                return false;
            }
            clip.isTone = hasSource = true;
        }
        else if (s.keyword == "format" && words == 1 && ParseInteger(s.words[0], 0, 1, clip.format))
            continue;
        else if (s.keyword == "loadType" && words == 1 && ParseInteger(s.words[0], 0, 2, clip.loadType))
            continue;
        else
        {
            error = Where(s) + "unknown, repeated or malformed statement \"" + s.keyword + "\"";
            return false;
        }
    }
    // A format still at its default of -1 means that no format statement was given.
    if (clip.folder.empty() || !hasSource || clip.format < 0)
    {
        error = file + ": a clip needs a folder, a format and one source or tone";
        return false;
    }
    // Both sides must agree: a tone with format 1 and a sound file with format 0 are each refused.
    if (clip.isTone != (clip.format == 0))
    {
        error = file + ": a tone is stored as PCM (format 0), a sound file as Vorbis (format 1)";
        return false;
    }
    // The caller's clip is touched only once all checks have passed.
    out = clip;
    return true;
}

bool ReadClipSources(const std::string& folder, std::vector<ClipSource>& out, std::string& error)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
    {
        error = "cannot open " + folder;
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir))
    {
        const std::string file = entry->d_name;
        // The length test skips a file called just ".clip", which would give a clip without a
        // name.
        if (file.size() > 5 && file.compare(file.size() - 5, 5, ".clip") == 0)
            names.push_back(file);
    }
    closedir(dir);
    // readdir promises no order; sorting makes the clip order, and with it the offsets in the
    // resource, the same on each run.
    std::sort(names.begin(), names.end());
    for (const std::string& file : names)
    {
        std::vector<uint8_t> bytes;
        if (!ReadFile(folder + "/" + file, bytes))
        {
            error = "cannot read " + folder + "/" + file;
            return false;
        }
        ClipSource clip;
        // The clip takes its name from the file: "Click.clip" becomes "Click".
        if (!ParseClipSource(file.substr(0, file.size() - 5), file, std::string(bytes.begin(), bytes.end()), clip, error))
            return false;
        out.push_back(clip);
    }
    return true;
}

std::vector<int16_t> ToneSamples(double hz, double seconds, int rate)
{
    // Half a second at 44100 gives 22050 samples. The peak of 32767 keeps both signs within 16
    // bits; a pitch of a quarter of the rate yields 0, 32767, 0, -32767.
    const size_t count = static_cast<size_t>(std::llround(seconds * rate));
    std::vector<int16_t> samples(count);
    for (size_t n = 0; n < count; ++n)
        samples[n] = static_cast<int16_t>(std::lround(32767.0 * std::sin(2.0 * M_PI * hz * double(n) / rate)));
    return samples;
}

bool PackClips(const std::vector<ClipSource>& sources, std::vector<uint8_t>& resource, std::vector<PackedClip>& clips,
               std::string& error)
{
    for (const ClipSource& source : sources)
    {
        audiokit::BankSubSound sub;
        if (source.isTone)
        {
            const std::vector<int16_t> samples = ToneSamples(source.toneHz, source.toneSeconds, source.toneRate);
            sub.format = audiokit::kBankPCM16;
            sub.channels = 1;
            sub.frequency = static_cast<uint32_t>(source.toneRate);
            sub.frames = samples.size();
            sub.data.resize(samples.size() * 2);
            for (size_t n = 0; n < samples.size(); ++n)
            {
                // Samples are stored low byte first whatever the host's byte order: -2 is 0xFFFE
                // and becomes FE, FF.
                const uint16_t bits = static_cast<uint16_t>(samples[n]);
                sub.data[2 * n] = static_cast<uint8_t>(bits & 0xFF);
                sub.data[2 * n + 1] = static_cast<uint8_t>(bits >> 8);
            }
        }
        else
        {
            // The path is opened as written, so a relative one counts from the working directory
            // and not from the clip folder. The file's bytes go into the bank unchanged; they are
            // examined just for channels, rate and frames.
            if (!ReadFile(source.sourcePath, sub.data) ||
                !audiokit::ReadVorbisInfo(sub.data.data(), sub.data.size(), &sub.channels, &sub.frequency, &sub.frames))
            {
                error = source.name + ": " + source.sourcePath + " is missing or not Ogg Vorbis";
                return false;
            }
            sub.format = audiokit::kBankVorbis;
        }
        std::vector<uint8_t> bank;
        if (!audiokit::WriteSoundBank({sub}, bank, &error))
        {
            error = source.name + ": " + error;
            return false;
        }
        // Pads with zeros to the next multiple of 16, so 100 becomes 112 and 96 stays. This has to
        // come before the offset is taken below, or the offset would point at the padding.
        resource.resize((resource.size() + 15) & ~size_t(15), 0);
        PackedClip clip;
        clip.name = source.name;
        clip.channels = static_cast<int>(sub.channels);
        clip.frequency = static_cast<int>(sub.frequency);
        // Length in seconds: 22050 frames at 44100 give 0.5.
        clip.length = static_cast<float>(double(sub.frames) / sub.frequency);
        clip.format = source.format;
        clip.loadType = source.loadType;
        clip.offset = resource.size();
        clip.size = bank.size();
        resource.insert(resource.end(), bank.begin(), bank.end());
        clips.push_back(clip);
    }
    return true;
}
} // namespace clipassets
