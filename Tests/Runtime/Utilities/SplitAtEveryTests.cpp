#include "Runtime/Utilities/SplitAtEvery.h"

#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

// Empty parts are kept where separators meet or stand at either end: the
// bridge's token texts count positions by them.
TEST(SplitAtEvery, KeepsEveryPartEmptyOnesIncluded)
{
    using Parts = std::vector<std::string>;
    struct Case
    {
        const char* text;
        char separator;
        Parts parts;
    } cases[] = {
        {"", ',', {""}},
        {"abc", ',', {"abc"}},
        {"a,b", ',', {"a", "b"}},
        {"a,,b", ',', {"a", "", "b"}},
        {",", ',', {"", ""}},
        {",a,", ',', {"", "a", ""}},
        {"3/7/2026", '/', {"3", "7", "2026"}},
        {"A-B|02,01", '|', {"A-B", "02,01"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitAtEvery(c.text, c.separator), c.parts) << '"' << c.text << '"';
}

namespace
{
std::string Hex(std::string_view bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes)
        out += {kDigits[c >> 4], kDigits[c & 15]};
    return out;
}

// One line per case: each part as "." and its bytes in hex.
std::string Described(const std::vector<std::string_view>& parts)
{
    std::string out;
    for (std::string_view part : parts)
        out += (out.empty() ? "." : " .") + Hex(part);
    return out + "\n";
}
} // namespace

// The views are Python's str.split with the separator given, case by case;
// they point into the text, and a vector kept from the case before is refilled.
TEST(SplitAtEvery, ViewsAreThePartsPythonsSplitGives)
{
    struct Case
    {
        std::string text;
        char separator;
    } const cases[] = {
        {"", ','},
        {"abc", ','},
        {"a,b", ','},
        {"a,,b", ','},
        {",", ','},
        {",,,", ','},
        {",a,", ','},
        {"a,b,", ','},
        {"3/7/2026", '/'},
        {"A-B|02,01", '|'},
        {"A-B|02,01", ','},
        {"0000D431-anemometer|02,01,06,1B,FF,31,D4,00,00,41,4E,2D,32,30,30,02,00,00,00,02,0D,00,00,04,B5,00,FA,01,F4,00,00", ','},
        {std::string("a\0b\0\0", 5), '\0'},
        {"\xC3\xA9,\xC3\xBC,", ','},
        // Separators on either side of the sixteen-byte steps, and bytes above 0x7F.
        {std::string(15, 'a') + "," + std::string(16, 'b') + "," + std::string(15, 'c'), ','},
        {std::string(16, 'a') + "," + std::string(15, 'b') + ",", ','},
        {std::string(33, ','), ','},
        {std::string(32, ',') + "x", ','},
        {std::string(31, 'x') + "\xFF" + std::string(17, 'y') + "\xFF", '\xFF'},
        {std::string(48, 'x'), ','},
        {"02,01,06,1B,FF,00,00,D4,31,41,4E,2D,32,30,30,02,00,00,00,02,0D,00,00,04,B5,00,FA,01,F4,01,90,", ','},
    };
    std::string script = "import sys\nargs = sys.argv[1:]\nfor t, s in zip(args[::2], args[1::2]):\n"
                         "    text = bytes.fromhex(t).decode('latin-1')\n"
                         "    print(' '.join('.' + p.encode('latin-1').hex() for p in text.split(chr(int(s)))))\n";
    std::string command = std::string(VORLA_NUMPY_PYTHON) + " -c \"" + script + "\"";
    std::string ours;
    std::vector<std::string_view> kept = {"left", "over", "from", "before"};
    for (const Case& c : cases)
    {
        command += " '" + Hex(c.text) + "' " + std::to_string(static_cast<unsigned char>(c.separator));
        const std::vector<std::string_view> parts = SplitAtEveryView(c.text, c.separator);
        SplitAtEveryView(c.text, c.separator, kept);
        EXPECT_EQ(kept, parts) << Hex(c.text);
        for (std::string_view part : parts)
            EXPECT_TRUE(part.data() >= c.text.data() && part.data() + part.size() <= c.text.data() + c.text.size()) << Hex(c.text);
        ours += Described(parts);
    }
    int status = -1;
    const std::string python = RunCommand(command, &status);
    ASSERT_EQ(status, 0) << command;
    EXPECT_EQ(ours, python);
}
