#include "Scripts/BleMeter/ParseMethod.h"

#include "Libraries/Plugins/iOS/CommandBytes.h"
#include "Platform/CoreBluetooth/MeterProtocol.h"
#include "Runtime/Utilities/SplitAtEvery.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace BleMeter
{
namespace
{
constexpr float kPsychrometerConstant = 0.6439204f;
// A fixed-decimal text of a float's range (at most 39 digits, sign, point
// and two decimals) and a long long's decimal text both fit.
constexpr size_t kFixedFieldBytes = 64;
constexpr size_t kIntegerFieldBytes = 24;
// The longest line: the number, six two-byte name characters, the model, the
// three flag texts, seven numeric fields (a value or an error code, with its
// separator and marker) and the unit text, all with their separators.
constexpr size_t kLongestFlagText = 4;
constexpr bool FitsFlagText(const char* text)
{
    return std::char_traits<char>::length(text) <= kLongestFlagText;
}
static_assert(FitsFlagText(meterprotocol::kHoldOnText) && FitsFlagText(meterprotocol::kHoldOffText) &&
                  FitsFlagText(meterprotocol::kMaximumOnText) && FitsFlagText(meterprotocol::kMaximumOffText) &&
                  FitsFlagText(meterprotocol::kImperialText) && FitsFlagText(meterprotocol::kMetricText) &&
                  FitsFlagText(meterprotocol::kCubicFeetText) && FitsFlagText(meterprotocol::kCubicMetresText) &&
                  FitsFlagText(meterprotocol::kPlaceholderText),
              "the flag texts fit their share of the line");
static_assert(kIntegerFieldBytes + 1 + 12 + 1 + kIntegerFieldBytes + 3 * (1 + kLongestFlagText) + 7 * (2 + kFixedFieldBytes) +
                      1 + kLongestFlagText <=
                  kReadingLineBytes,
              "a reading line fits its room");

// The tokens' bytes joined big-endian into one number; false when one is
// not a text of the byte table. A token of other length would otherwise
// shift its neighbours' digits into another value.
bool Hex(std::span<const std::string_view> tokens, size_t first, size_t count, int64_t& value)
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

// The line is written through a cursor into room the caller sized for the
// longest line: no field can outgrow its share of it.
void Append(char*& out, const char* text, size_t length)
{
    std::memcpy(out, text, length);
    out += length;
}

// Each field with the separator before it, appended to the line.
void AppendText(char*& out, const char* text)
{
    *out++ = ',';
    Append(out, text, std::strlen(text));
}

void AppendFixed(char*& out, double value, int decimals)
{
    *out++ = ',';
    out = WriteFixed(out, value, decimals);
}

void AppendInteger(char*& out, long long value)
{
    out = std::to_chars(out, out + kIntegerFieldBytes, value).ptr;
}

void AppendError(char*& out, long long code)
{
    *out++ = ',';
    *out++ = meterprotocol::kMarker;
    AppendInteger(out, code);
}

// One character per byte (its code point), as UTF-8.
void AppendCharacter(char*& out, unsigned code)
{
    if (code == ',')
        code = static_cast<unsigned char>(meterprotocol::kLabelCommaReplacement);
    if (code < 0x80)
    {
        *out++ = static_cast<char>(code);
    }
    else
    {
        *out++ = static_cast<char>(0xC0 | (code >> 6));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    }
}
} // namespace

char* WriteFixed(char* out, double value, int decimals)
{
    // The value is m * 2^e exactly. Scaled by 10^decimals and split at the
    // binary point, the integer part and the bits below it give the correctly
    // rounded digits, a tie going to the even one, as to_chars rounds. A
    // value past 2^32, a NaN or an infinity is left to to_chars.
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    const bool negative = (bits >> 63) != 0;
    const int biased = int((bits >> 52) & 0x7FF);
    uint64_t mantissa = bits & ((uint64_t(1) << 52) - 1);
    if (decimals < 0 || decimals > 2 || biased == 0x7FF || biased >= 1023 + 32)
        return std::to_chars(out, out + kFixedFieldBytes, value, std::chars_format::fixed, decimals).ptr;
    int exponent;
    if (biased == 0)
        exponent = 1 - 1075;
    else
    {
        mantissa |= uint64_t(1) << 52;
        exponent = biased - 1075;
    }
    static constexpr uint64_t kPowers[] = {1, 10, 100};
    const uint64_t scale = kPowers[decimals];
    // Below 2^53 * 100 < 2^60: no carry out of 64 bits.
    const uint64_t scaled = mantissa * scale;
    // Below 2^32 the exponent is at most -21.
    uint64_t digits;
    if (exponent < -60)
        digits = 0;   // scaled < 2^60 <= half of 2^-exponent: rounds to zero
    else
    {
        const int shift = -exponent;
        const uint64_t below = scaled & ((uint64_t(1) << shift) - 1);
        const uint64_t half = uint64_t(1) << (shift - 1);
        digits = scaled >> shift;
        if (below > half || (below == half && (digits & 1) != 0))
            ++digits;
    }
    if (negative)
        *out++ = '-';
    out = std::to_chars(out, out + kIntegerFieldBytes, digits / scale).ptr;
    if (decimals > 0)
    {
        *out++ = '.';
        uint64_t fraction = digits % scale;
        for (int i = decimals - 1; i >= 0; --i)
        {
            out[i] = char('0' + fraction % 10);
            fraction /= 10;
        }
        out += decimals;
    }
    return out;
}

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

ParseResult ParseData(std::string_view packet, std::string& line)
{
    line.clear();
    // Views into the packet, in a vector that keeps its room between packets.
    thread_local std::vector<std::string_view> tokens;
    SplitAtEveryView(packet, ',', tokens);
    char text[kReadingLineBytes];
    size_t length = 0;
    const ParseResult result = ParseTokens(tokens, text, length);
    if (result == ParseResult::kOk)
        line.assign(text, length);
    return result;
}

ParseResult ParseTokens(std::span<const std::string_view> tokens, char* line, size_t& length)
{
    using namespace meterprotocol;
    length = 0;
    if (tokens.size() < 31)
        return ParseResult::kIndexError;
    char* out = line;
    int64_t number, model, flags, velocity, flow, temperature, humidity, co2;
    if (!Hex(tokens, 5, 4, number) || !Hex(tokens, 15, 1, model) || !Hex(tokens, 16, 1, flags) || !Hex(tokens, 17, 4, velocity) ||
        !Hex(tokens, 21, 4, flow) || !Hex(tokens, 25, 2, temperature) || !Hex(tokens, 27, 2, humidity) || !Hex(tokens, 29, 2, co2))
        return ParseResult::kFormatError;
    int64_t label[6];
    for (size_t i = 0; i < 6; ++i)
        if (!Hex(tokens, 9 + i, 1, label[i]))
            return ParseResult::kFormatError;

    AppendInteger(out, static_cast<uint32_t>(number));
    *out++ = ',';
    for (int64_t code : label)
        AppendCharacter(out, static_cast<unsigned>(code));
    *out++ = ',';
    AppendInteger(out, model);
    AppendText(out, (flags & kFlagHold) != 0 ? kHoldOnText : kHoldOffText);
    AppendText(out, (flags & kFlagMaximum) != 0 ? kMaximumOnText : kMaximumOffText);
    AppendText(out, (flags & kFlagImperial) != 0 ? kImperialText : kMetricText);
    if (velocity < kError32Threshold)
        AppendFixed(out, static_cast<float>(velocity) * 0.01f, kVelocityDecimals);
    else
        AppendError(out, 0x7FFFFF - velocity);
    if (flow < kError32Threshold)
        AppendFixed(out, static_cast<float>(flow) * 0.1f, kScaledDecimals);
    else
        AppendError(out, 0x7FFFFF - flow);
    const bool temperatureValid = temperature < kError16Threshold;
    const bool humidityValid = humidity < kError16Threshold;
    const float T = static_cast<float>(static_cast<int32_t>(temperature)) * 0.1f;
    const float H = static_cast<float>(static_cast<int32_t>(humidity)) * 0.1f;
    if (temperatureValid)
        AppendFixed(out, T, kScaledDecimals);
    else
        AppendError(out, 0x7FFF - temperature);
    if (humidityValid)
        AppendFixed(out, H, kScaledDecimals);
    else
        AppendError(out, 0x7FFF - humidity);
    if (co2 < kError16Threshold)
    {
        *out++ = ',';
        AppendInteger(out, co2);
    }
    else
    {
        AppendError(out, 0x7FFF - co2);
    }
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
        AppendFixed(out, wetBulb, kComputedDecimals);
        AppendFixed(out, dewPoint, kComputedDecimals);
    }
    else
    {
        AppendText(out, kPlaceholderText);
        AppendText(out, kPlaceholderText);
    }
    AppendText(out, (flags & kFlagCubicFeet) != 0 ? kCubicFeetText : kCubicMetresText);
    length = size_t(out - line);
    return ParseResult::kOk;
}
} // namespace BleMeter
