#pragma once
// The player's own double-dash options, checked before anything starts: a
// misspelt or incomplete option stops the run rather than being ignored. The
// engine's single-dash switches and their words are left to the engine.
// Pure functions of the arguments; any thread.

#include <cstdint>
#include <string>
#include <vector>

namespace playercommandline
{
struct PlayerOption
{
    const char* name;    // "--frames"
    const char* value;   // "N", or null for an option without a value
    const char* help;    // one line
};
extern const PlayerOption kPlayerOptions[];
extern const int kPlayerOptionCount;

enum class Verdict
{
    kLaunch,
    kHelp,      // print PlayerOptionsHelp, exit 0
    kRefused,   // print the message, exit 2
};
struct Check
{
    Verdict verdict = Verdict::kLaunch;
    std::string message;
};
inline constexpr int kRefusedExitStatus = 2;

Check CheckPlayerCommandLine(int argc, const char* const* argv);
std::string PlayerOptionsHelp(const char* program);

// The word after the option's first appearance, or null.
const char* OptionValue(int argc, const char* const* argv, const char* option);

// "F1,F2,..." of --resident-memory-at, ascending.
std::vector<uint64_t> ParseFrameList(const char* list);
} // namespace playercommandline
