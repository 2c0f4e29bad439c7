// The player's command-line check, a table of lines: what launches, what
// prints the options, and what is refused with the word it names.
#include "Classes/PlayerCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace playercommandline;

namespace
{
// The words are taken by value so that a program name can be put in front without changing the
// table's row, giving the layout of argv. For {"--frames", "5"} the checker gets a count of 3 with
// "--frames" at index 1.
Check CheckLine(std::vector<const char*> words)
{
    words.insert(words.begin(), "vorla-player");
    return CheckPlayerCommandLine(static_cast<int>(words.size()), words.data());
}
} // namespace

TEST(PlayerCommandLineTests, LinesLaunchPrintTheOptionsOrAreRefusedNamingTheWord)
{
    struct Case
    {
        std::vector<const char*> words;
        Verdict verdict;
        const char* message;
    };
    // Some rows settle precedence: an unknown option is refused even when --help comes before it.
    // Others settle what a value may be: "-x" and "-1" are accepted, but "--headless" after
    // --meters leaves that option without its value. A lone "-" launches, while a lone "--" is an
    // unknown option.
    const Case cases[] = {
        {{}, Verdict::kLaunch, ""},
        {{"--headless", "--frames", "600", "--meters", "m.txt", "--touches", "t.txt", "--screenshot", "out", "--screenshot-every", "60"},
         Verdict::kLaunch, ""},
        // Engine switches and their words are free-form, even a word that is
        // a player option's name without its dashes.
        {{"-stackTraceLogType", "Full", "-batchmode", "frames", "-", "--window"}, Verdict::kLaunch, ""},
        {{"--device-name", "-x", "--frames", "-1"}, Verdict::kLaunch, ""},
        {{"--help"}, Verdict::kHelp, ""},
        {{"--frames", "5", "--help", "-batchmode"}, Verdict::kHelp, ""},
        {{"--framez", "5"}, Verdict::kRefused, "unknown option --framez (--help lists the options)"},
        {{"--help", "--framez"}, Verdict::kRefused, "unknown option --framez (--help lists the options)"},
        {{"--"}, Verdict::kRefused, "unknown option -- (--help lists the options)"},
        {{"--headless", "--frames"}, Verdict::kRefused, "--frames needs a value N"},
        {{"--meters", "--headless"}, Verdict::kRefused, "--meters needs a value FILE"},
        {{"--screenshot", "out", "--screenshot-every"}, Verdict::kRefused, "--screenshot-every needs a value N"},
    };
    for (const Case& c : cases)
    {
        // The joined words go into the failure message, since a loop over a table would otherwise
        // not show which row failed.
        std::string line;
        for (const char* word : c.words)
            line += std::string(" ") + word;
        const Check check = CheckLine(c.words);
        EXPECT_EQ(check.verdict, c.verdict) << line;
        EXPECT_EQ(check.message, c.message) << line;
    }
}

TEST(PlayerCommandLineTests, TheMemoryReportFramesAreReadInOrder)
{
    // No list at all gives no frames.
    EXPECT_EQ(ParseFrameList(nullptr), std::vector<uint64_t>{});
    // The result is sorted, whatever order the text has. The extra parentheses keep the macro from
    // splitting its arguments at the commas inside the braces.
    EXPECT_EQ(ParseFrameList("300,100,200"), (std::vector<uint64_t>{100, 200, 300}));
}
