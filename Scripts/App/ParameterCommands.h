#pragma once
// What both settings screens share about the meter's parameter block: the
// pacing of their commands (one per tick of 2 s, writes before reads, writes
// only while the meter answers) and the write commands, each formed from the
// last parameter answer with one value replaced. Each screen keeps its own
// pacing state. Main thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace App
{
// Seconds between two commands of one screen.
inline constexpr float kCommandTickSeconds = 2.0f;
// Tokens a write needs: code, unit, four area, two offset, two pressure.
inline constexpr size_t kParameterTokenCount = 10;

struct PacingStep
{
    enum Send
    {
        kNothing,
        kReadRequest,
        kChange,   // the pending change at `change`, whose flag is now cleared
    };
    Send send = kNothing;
    size_t change = 0;
    // The wait panel: hidden while the meter answers, shown on a tick of polling
    // a silent meter, otherwise left as it is.
    enum Panel
    {
        kPanelUnchanged,
        kPanelHide,
        kPanelShow,
    };
    Panel panel = kPanelUnchanged;
};

// One frame of a screen's pacing. `answering` is the plug-in's connect-check
// flag; `pending` holds the screen's change flags in sending order.
PacingStep PaceCommands(float& tickTimer, bool answering, float frameTime, std::span<bool> pending);

// The tokens of a parameter text, or nothing when no write can be formed from
// it (no text, an empty one, or fewer than ten tokens).
std::optional<std::vector<std::string>> ParameterTokens(const char* text);

// Write commands over the tokens of the last answer (ten or more).
std::string AreaWriteCommand(const std::vector<std::string>& tokens, int32_t area);
std::string UnitWriteCommand(const std::vector<std::string>& tokens, uint8_t unitCode);
// In tenths of a percent; the low 16 bits of its two's complement.
std::string OffsetWriteCommand(const std::vector<std::string>& tokens, int32_t tenths);
std::string PressureWriteCommand(const std::vector<std::string>& tokens, int32_t pressure);
// The name's bytes as they are, after the name write code.
std::string NameWriteCommand(const std::string& name);
} // namespace App
