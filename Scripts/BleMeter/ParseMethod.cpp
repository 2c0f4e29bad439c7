#include "Scripts/BleMeter/ParseMethod.h"

#include "Libraries/Plugins/iOS/CommandBytes.h"
#include "Platform/CoreBluetooth/MeterProtocol.h"
#include "Runtime/Utilities/SplitAtEvery.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

namespace BleMeter
{
namespace
{
constexpr float kPsychrometerConstant = 0.6439204f;

// The tokens' bytes joined big-endian into one number; false when one is
// not a text of the byte table. A token of other length would otherwise
// shift its neighbours' digits into another value.
bool Hex(const std::vector<std::string>& tokens, size_t first, size_t count, int64_t& value)
{
    uint64_t joined = 0;
    for (size_t i = first; i < first + count; ++i)
    {
        const std::optional<uint8_t> byte = CommandTokenByte(tokens[i]);
        if (!byte)
            return false;
        joined = (joined << 8) | *byte;
    }
    value = static_cast<int64_t>(joined);
    return true;
}

// Fixed decimals with '.', whatever the locale says.
std::string Fixed(double value, int decimals)
{
    char text[64];
    const std::to_chars_result result = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, decimals);
    return std::string(text, result.ptr);
}

std::string Error(long long code)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%c%lld", meterprotocol::kMarker, code);
    return text;
}

// One character per byte (its code point), as UTF-8.
void AppendCharacter(std::string& out, unsigned code)
{
    if (code == ',')
        code = static_cast<unsigned char>(meterprotocol::kLabelCommaReplacement);
    if (code < 0x80)
    {
        out += static_cast<char>(code);
    }
    else
    {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}
} // namespace

float SatPrCalcu(float temperature)
{
    return 0.61121f * std::exp(17.502f * temperature / (temperature + 240.97f));
}

float DPCalcu(float temperature, float humidity)
{
    const float es = SatPrCalcu(temperature);
    const float x = std::log(es * humidity / 100.0f / 0.61121f);
    return 240.97f / (17.502f / x - 1.0f);
}

float WBTCalcu(float temperature, float humidity)
{
    const float E = 10.0f * SatPrCalcu(temperature);
    const float e = E * humidity / 100.0f;
    const float Td = DPCalcu(temperature, humidity);
    const float Tk = temperature + 273.15f;
    const float Tdk = Td + 273.15f;
    // Saturated air: the psychrometer's fixed point is the dry bulb, where
    // the slope below would be zero over zero. Above 100 % the slope is
    // defined again and the iteration gives its own answer.
    if (humidity == 100.0f || Tk == Tdk)
        return temperature;
    const float s = (E - e) / (Tk - Tdk);
    float Tw = (Tk * kPsychrometerConstant + Tdk * s) / (s + kPsychrometerConstant);
    for (int counter = -1; counter < 19; ++counter)
    {
        const float Ew = 10.0f * SatPrCalcu(Tw - 273.15f);
        const float g = (Tk - Tw) * kPsychrometerConstant - (Ew - e);
        const double bound = static_cast<double>(g);
        if (bound > -0.0001 && bound < 0.0001)
            break;
        Tw = Tw - g / (Ew * (-6106.396f / (Tw * Tw) + 0.009137902f) - kPsychrometerConstant);
    }
    return Tw - 273.15f;
}

ParseResult ParseData(const std::string& packet, std::string& line)
{
    using namespace meterprotocol;
    line.clear();
    const std::vector<std::string> tokens = SplitAtEvery(packet, ',');
    if (tokens.size() < 31)
        return ParseResult::kIndexError;
    int64_t number, model, flags, velocity, flow, temperature, humidity, co2;
    if (!Hex(tokens, 5, 4, number) || !Hex(tokens, 15, 1, model) || !Hex(tokens, 16, 1, flags) || !Hex(tokens, 17, 4, velocity) ||
        !Hex(tokens, 21, 4, flow) || !Hex(tokens, 25, 2, temperature) || !Hex(tokens, 27, 2, humidity) || !Hex(tokens, 29, 2, co2))
        return ParseResult::kFormatError;
    std::string label;
    for (size_t i = 9; i <= 14; ++i)
    {
        int64_t code;
        if (!Hex(tokens, i, 1, code))
            return ParseResult::kFormatError;
        AppendCharacter(label, static_cast<unsigned>(code));
    }

    std::string out = std::to_string(static_cast<uint32_t>(number));
    out += "," + label;
    out += "," + std::to_string(model);
    out += std::string(",") + ((flags & kFlagHold) != 0 ? kHoldOnText : kHoldOffText);
    out += std::string(",") + ((flags & kFlagMaximum) != 0 ? kMaximumOnText : kMaximumOffText);
    out += std::string(",") + ((flags & kFlagImperial) != 0 ? kImperialText : kMetricText);
    out += "," + (velocity < kError32Threshold ? Fixed(static_cast<float>(velocity) * 0.01f, kVelocityDecimals)
                                               : Error(0x7FFFFF - velocity));
    out += "," + (flow < kError32Threshold ? Fixed(static_cast<float>(flow) * 0.1f, kScaledDecimals) : Error(0x7FFFFF - flow));
    const bool temperatureValid = temperature < kError16Threshold;
    const bool humidityValid = humidity < kError16Threshold;
    const float T = static_cast<float>(static_cast<int32_t>(temperature)) * 0.1f;
    const float H = static_cast<float>(static_cast<int32_t>(humidity)) * 0.1f;
    out += "," + (temperatureValid ? Fixed(T, kScaledDecimals) : Error(0x7FFF - temperature));
    out += "," + (humidityValid ? Fixed(H, kScaledDecimals) : Error(0x7FFF - humidity));
    out += "," + (co2 < kError16Threshold ? std::to_string(co2) : Error(0x7FFF - co2));
    if (temperatureValid && humidityValid)
    {
        float wetBulb, dewPoint;
        if ((flags & kFlagImperial) == 0)
        {
            wetBulb = WBTCalcu(T, H);
            dewPoint = DPCalcu(T, H);
        }
        else
        {
            const float Tc = (T - 32.0f) * 0.5556f;
            wetBulb = WBTCalcu(Tc, H) * 1.8f + 32.0f;
            dewPoint = DPCalcu(Tc, H) * 1.8f + 32.0f;
        }
        out += "," + Fixed(wetBulb, kComputedDecimals) + "," + Fixed(dewPoint, kComputedDecimals);
    }
    else
    {
        out += std::string(",") + kPlaceholderText + "," + kPlaceholderText;
    }
    out += std::string(",") + ((flags & kFlagCubicFeet) != 0 ? kCubicFeetText : kCubicMetresText);
    line = out;
    return ParseResult::kOk;
}
} // namespace BleMeter
