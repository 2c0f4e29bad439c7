/*
 * Checks and reads the player's own double-dash options against one table, which also supplies the
 * help text. CheckPlayerCommandLine should run first: OptionValue only searches for a word and
 * reports no errors. Single-dash words are passed over throughout, because they belong to the
 * engine.
 */
#include "Classes/PlayerCommandLine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace playercommandline
{
// A null value marks a plain switch; any other text names the value and makes the check take the
// next word with it. The help lists the options in this order.
const PlayerOption kPlayerOptions[] = {
    {"--help", nullptr, "print these options and exit"},
    {"--bundle", "DIR", "the application folder (default: the executable's folder)"},
    {"--frames", "N", "resign, go to the background and terminate after N display-link frames"},
    {"--persistent", "DIR", "the app's persistent data folder"},
    {"--library", "DIR", "the shell's library folder (default under the persistent folder)"},
    {"--caches", "DIR", "the shell's caches folder (default under the persistent folder)"},
    {"--window", nullptr, "open the 375 x 812 window (needs a display)"},
    {"--headless", nullptr, "no window; the screen is a view of the device's screen"},
    {"--screenshot", "DIR", "write display-link frames as DIR/frame-NNNNN.png"},
    {"--screenshot-every", "N", "write every N-th frame (with --screenshot, default 1)"},
    {"--touches", "FILE", "scripted touches and keyboard records"},
    {"--meters", "FILE", "the simulated meters behind the Bluetooth LE stand-in"},
    {"--gamekit", "FILE", "the social platform behind the GameKit stand-in"},
    {"--cameras", "FILE", "the cameras behind the capture stand-in"},
    {"--audio-out", "FILE", "write the final audio mix as a 32-bit float WAV file"},
    {"--device-model", "MODEL", "answer as this device model"},
    {"--system-version", "VERSION", "answer with this system version"},
    {"--device-name", "NAME", "answer with this device name"},
    {"--resident-memory-at", "F1,F2,...", "print the resident memory and managed heap before those frames"},
    {"--photo-library", "ANSWER", "answer the photo library's access request: denied or granted"},
};
const int kPlayerOptionCount = static_cast<int>(sizeof(kPlayerOptions) / sizeof(kPlayerOptions[0]));

namespace
{
const PlayerOption* FindOption(const char* word)
{
    for (const PlayerOption& option : kPlayerOptions)
    {
        if (std::strcmp(option.name, word) == 0)
            return &option;
    }
    return nullptr;
}

// The second character is read only after the first proved to be a dash, so an empty word is fine.
bool IsDoubleDash(const char* word)
{
    return word[0] == '-' && word[1] == '-';
}
} // namespace

Check CheckPlayerCommandLine(int argc, const char* const* argv)
{
    Check check;
    for (int i = 1; i < argc; ++i)
    {
        // Single-dash switches and the words after them are the engine's.
        if (!IsDoubleDash(argv[i]))
            continue;
        const PlayerOption* option = FindOption(argv[i]);
        if (option == nullptr)
        {
            check.verdict = Verdict::kRefused;
            check.message = std::string("unknown option ") + argv[i] + " (--help lists the options)";
            return check;
        }
        if (option->value == nullptr)
        {
            // The scan goes on after --help, so an unknown option behind it still turns the
            // verdict into a refusal.
            if (std::strcmp(option->name, "--help") == 0)
                check.verdict = Verdict::kHelp;
            continue;
        }
        // A value that looks like the next option is a forgotten value.
        if (i + 1 >= argc || IsDoubleDash(argv[i + 1]))
        {
            check.verdict = Verdict::kRefused;
            check.message = std::string(option->name) + " needs a value " + option->value;
            return check;
        }
        // Steps over the value, so in "--frames 30 --window" the next word looked at is --window.
        ++i;
    }
    return check;
}

std::string PlayerOptionsHelp(const char* program)
{
    std::string text = std::string("usage: ") + program + " [options] [-engine-switch [value] ...]\n";
    for (const PlayerOption& option : kPlayerOptions)
    {
        std::string left = std::string("  ") + option.name + (option.value != nullptr ? std::string(" ") + option.value : "");
        // Pads the left part to 34 columns: "  --frames N" has 12 characters and gets 22 spaces. A
        // part of 34 or more gets one space, so it never runs into the help text.
        left.resize(left.size() < 34 ? 34 : left.size() + 1, ' ');
        text += left + option.help + "\n";
    }
    text += "Single-dash words are the engine's switches, e.g. -batchmode, -stackTraceLogType Full.\n";
    return text;
}

// The first match wins when an option is repeated. An option that is the last word has no value
// and gives null. The result points into argv and is not a copy.
const char* OptionValue(int argc, const char* const* argv, const char* option)
{
    for (int i = 1; i + 1 < argc; ++i)
    {
        if (std::strcmp(argv[i], option) == 0)
            return argv[i + 1];
    }
    return nullptr;
}

// Reads decimal numbers separated by commas and sorts them: "30,10" gives 10, 30. Null or empty
// text gives an empty list, and duplicates are kept. Reading stops after a number not followed by
// a comma, so "5,7x,9" gives 5, 7.
std::vector<uint64_t> ParseFrameList(const char* list)
{
    std::vector<uint64_t> frames;
    for (const char* at = list; at != nullptr && *at != 0;)
    {
        char* end = nullptr;
        frames.push_back(std::strtoull(at, &end, 10));
        at = *end == ',' ? end + 1 : nullptr;
    }
    std::sort(frames.begin(), frames.end());
    return frames;
}
} // namespace playercommandline
