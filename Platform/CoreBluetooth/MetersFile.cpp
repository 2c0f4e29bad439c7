// The `--meters` file: one record per line; blank lines and lines starting
// with '#' are skipped. Names and labels are the rest of their line, taken
// byte for byte.
#include "Platform/CoreBluetooth/MeterProtocol.h"
#include "Platform/CoreBluetooth/SimulatedMeters.h"
#include "Platform/Foundation/OptionFile.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace corebluetooth
{
namespace
{
constexpr size_t kMaxMeters = 64;
constexpr size_t kMaxRecordsPerMeter = 4096;
constexpr size_t kMaxPacketBytes = 64;
constexpr double kMaxSeconds = 1e7;

bool ReadSeconds(const std::string& text, double& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == 0 && errno == 0 && std::isfinite(value) && value >= 0.0 && value <= kMaxSeconds;
}

bool ReadNumber(const std::string& text, double& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == 0 && errno == 0 && std::isfinite(value) && std::fabs(value) <= 1e9;
}

bool ReadInteger(const std::string& text, long long low, long long high, long long& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    return end != text.c_str() && *end == 0 && errno == 0 && value >= low && value <= high;
}

bool ReadHexByte(const std::string& text, uint8_t& value)
{
    if (text.size() != 2 || !std::isxdigit(static_cast<unsigned char>(text[0])) || !std::isxdigit(static_cast<unsigned char>(text[1])))
        return false;
    value = static_cast<uint8_t>(std::strtoul(text.c_str(), nullptr, 16));
    return true;
}

bool ReadBytes(const std::vector<std::string>& words, size_t first, Data& bytes)
{
    bytes.clear();
    for (size_t i = first; i < words.size(); ++i)
    {
        uint8_t byte = 0;
        if (!ReadHexByte(words[i], byte) || bytes.size() >= kMaxPacketBytes)
            return false;
        bytes.push_back(byte);
    }
    return true;
}

// The text after the keyword and one blank, unchanged; none when the line
// is the keyword alone.
std::optional<std::string> RestOfLine(const std::string& line, const std::string& keyword)
{
    if (line.size() <= keyword.size())
        return std::nullopt;
    return line.substr(keyword.size() + 1);
}

bool Fail(std::string& error, size_t line, const std::string& reason)
{
    return foundation::FailOptionFileLine(error, line, reason);
}

bool ReadSpan(const std::vector<std::string>& words, TimeSpan& span)
{
    return words.size() == 3 && ReadSeconds(words[1], span.from) && ReadSeconds(words[2], span.to) && span.from <= span.to;
}
} // namespace

bool ParseMetersFile(const std::string& text, MetersConfig& config, std::string& error)
{
    config = MetersConfig();
    foundation::OptionFileLines lines(text);
    size_t records = 0;
    MeterConfig* meter = nullptr;
    while (lines.Next())
    {
        const size_t number = lines.Number();
        const std::string& line = lines.Line();
        const std::vector<std::string>& words = lines.Words();
        const std::string& key = words[0];
        // Records may be indented; names and labels count from the keyword.
        const std::string body = line.substr(line.find_first_not_of(" \t"));
        if (key == "power")
        {
            PowerChange change;
            long long state = 0;
            if (words.size() != 3 || !ReadSeconds(words[1], change.at) || !ReadInteger(words[2], 0, 5, state))
                return Fail(error, number, "power wants a time and a state 0 to 5");
            change.state = static_cast<CBManagerState>(state);
            config.power.push_back(change);
            continue;
        }
        if (key == "meter" && (body.size() == 5 || body[5] == ' '))
        {
            if (config.meters.size() >= kMaxMeters)
                return Fail(error, number, "too many meters");
            config.meters.emplace_back();
            meter = &config.meters.back();
            meter->name = RestOfLine(body, "meter");
            records = 0;
            continue;
        }
        if (meter == nullptr)
            return Fail(error, number, "'" + key + "' before the first meter");
        if (++records > kMaxRecordsPerMeter)
            return Fail(error, number, "too many records for one meter");
        if (key == "label" && body.size() > 6 && body[5] == ' ')
        {
            const std::string label = body.substr(6);
            if (label.size() > meterprotocol::kLabelLength)
                return Fail(error, number, "a label has at most 6 bytes");
            meter->label = label;
        }
        else if (key == "number")
        {
            if (words.size() != 2 || words[1].size() != 8 || words[1].find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                return Fail(error, number, "number wants 8 hex digits");
            meter->number = static_cast<uint32_t>(std::strtoul(words[1].c_str(), nullptr, 16));
        }
        else if (key == "model")
        {
            long long model = 0;
            if (words.size() != 2 || !ReadInteger(words[1], 0, 255, model))
                return Fail(error, number, "model wants 0 to 255");
            meter->model = static_cast<uint8_t>(model);
        }
        else if (key == "flags")
        {
            if (words.size() != 2 || !ReadHexByte(words[1], meter->flags))
                return Fail(error, number, "flags wants 2 hex digits");
        }
        else if (key == "every" || key == "latency")
        {
            double seconds = 0.0;
            if (words.size() != 2 || !ReadSeconds(words[1], seconds) || (key == "every" && seconds < 0.001))
                return Fail(error, number, key + " wants seconds");
            (key == "every" ? meter->interval : meter->latency) = seconds;
        }
        else if (key == "rssi")
        {
            long long rssi = 0;
            if (words.size() != 2 || !ReadInteger(words[1], -127, 20, rssi))
                return Fail(error, number, "rssi wants -127 to 20");
            meter->rssi = static_cast<int>(rssi);
        }
        else if (key == "reading")
        {
            MeterReading reading;
            if (words.size() < 2 || words.size() % 2 != 0 || !ReadSeconds(words[1], reading.at))
                return Fail(error, number, "reading wants a time and name-value pairs");
            for (size_t i = 2; i + 1 < words.size(); i += 2)
            {
                double value = 0.0;
                if (!ReadNumber(words[i + 1], value))
                    return Fail(error, number, "bad value for " + words[i]);
                if (words[i] == "velocity")
                    reading.velocity = value;
                else if (words[i] == "flow")
                    reading.flow = value;
                else if (words[i] == "temp")
                    reading.temperature = value;
                else if (words[i] == "rh")
                    reading.humidity = value;
                else if (words[i] == "co2")
                    reading.co2 = static_cast<int>(value);
                else
                    return Fail(error, number, "unknown quantity " + words[i]);
            }
            meter->readings.push_back(reading);
        }
        else if (key == "packet")
        {
            MeterPacket packet;
            if (words.size() < 2 || !ReadSeconds(words[1], packet.at) || !ReadBytes(words, 2, packet.bytes))
                return Fail(error, number, "packet wants a time and at most 64 hex bytes");
            meter->packets.push_back(packet);
        }
        else if (key == "no-data")
        {
            meter->manufacturerData = false;
        }
        else if (key == "silent" || key == "mute")
        {
            TimeSpan span;
            if (!ReadSpan(words, span))
                return Fail(error, number, key + " wants a start and an end time");
            (key == "silent" ? meter->silent : meter->mute).push_back(span);
        }
        else if (key == "connect-failures")
        {
            long long failures = 0;
            if (words.size() != 2 || !ReadInteger(words[1], 0, 1000000, failures))
                return Fail(error, number, "connect-failures wants a count");
            meter->connectFailures = static_cast<int>(failures);
        }
        else if (key == "discovery-error")
        {
            if (words.size() == 2 && words[1] == "services")
                meter->discoveryError = MeterConfig::kServicesError;
            else if (words.size() == 2 && words[1] == "characteristics")
                meter->discoveryError = MeterConfig::kCharacteristicsError;
            else
                return Fail(error, number, "discovery-error wants services or characteristics");
        }
        else if (key == "missing")
        {
            if (words.size() == 2 && words[1] == "notify")
                meter->missingNotify = true;
            else if (words.size() == 2 && words[1] == "write")
                meter->missingWrite = true;
            else
                return Fail(error, number, "missing wants notify or write");
        }
        else if (key == "write-with-response")
        {
            meter->writeWithoutResponse = false;
        }
        else if (key == "system-id")
        {
            if (!ReadBytes(words, 1, meter->systemId))
                return Fail(error, number, "system-id wants hex bytes");
        }
        else if (key == "link-loss")
        {
            double at = 0.0;
            if (words.size() != 2 || !ReadSeconds(words[1], at))
                return Fail(error, number, "link-loss wants a time");
            meter->linkLosses.push_back(at);
        }
        else if (key == "parameters")
        {
            Data block;
            if (!ReadBytes(words, 1, block) || block.size() != meterprotocol::kParameterBlockLength)
                return Fail(error, number, "parameters wants 9 hex bytes");
            meter->parameters = block;
        }
        else
        {
            return Fail(error, number, "unknown record '" + key + "'");
        }
    }
    if (lines.Failed())
        return Fail(error, lines.Number(), "NUL byte");
    error.clear();
    return true;
}

bool LoadMetersFile(const std::string& path, MetersConfig& config, std::string& error)
{
    return foundation::LoadOptionFile(path, "meters", error, [&](const std::string& text, std::string& message) {
        return ParseMetersFile(text, config, message);
    });
}
} // namespace corebluetooth
