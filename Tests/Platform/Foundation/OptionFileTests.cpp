/*
 * Checks the two helpers behind line-based option files: a walker that hands out records with
 * their line numbers, and a resolver that finds a named file beside the option file. The walker's
 * Next returns false both at the end and on a bad line, so Failed has to be asked to tell them
 * apart.
 */
#include "Platform/Foundation/OptionFile.h"

#include <gtest/gtest.h>

using namespace foundation;

// Records come with their line numbers; "\r" endings, blank lines and
// comments are passed over; a NUL byte stops the walk at its line.
TEST(OptionFile, LinesAreTheRecordsWithTheirNumbers)
{
    const char text[] = "# head\r\n\n  camera  Back\tCamera\r\n\t# note\nrate 1 30\nbad \0 byte\nlater\n";
    OptionFileLines lines(std::string(text, sizeof(text) - 1));
    ASSERT_TRUE(lines.Next());
    EXPECT_EQ(lines.Number(), 3u);
    EXPECT_EQ(lines.Line(), "  camera  Back\tCamera");
    EXPECT_EQ(lines.Words(), (std::vector<std::string>{"camera", "Back", "Camera"}));
    ASSERT_TRUE(lines.Next());
    EXPECT_EQ(lines.Number(), 5u);
    EXPECT_EQ(lines.Words(), (std::vector<std::string>{"rate", "1", "30"}));
    EXPECT_FALSE(lines.Next());
    EXPECT_TRUE(lines.Failed());
    EXPECT_EQ(lines.Number(), 6u);
    EXPECT_FALSE(lines.Next());

    OptionFileLines none("\n# only\n");
    EXPECT_FALSE(none.Next());
    EXPECT_FALSE(none.Failed());
}

TEST(OptionFile, NamedFilesAreTakenFromTheOptionFilesFolder)
{
    const struct
    {
        const char* optionFile;
        const char* named;
        const char* resolved;
    } cases[] = {
        {"/tmp/run/cameras.txt", "card.png", "/tmp/run/card.png"},
        {"/tmp/run/cameras.txt", "sub/card.png", "/tmp/run/sub/card.png"},
        {"/tmp/run/cameras.txt", "/abs/card.png", "/abs/card.png"},
        {"cameras.txt", "card.png", "card.png"},
        {"/tmp/run/cameras.txt", "", ""},
    };
    // The name is rewritten in place: everything up to the option file's last slash goes in front,
    // unless the name is absolute or empty or the option file has no folder part.
    for (const auto& c : cases)
    {
        std::string file = c.named;
        ResolveBesideOptionFile(c.optionFile, file);
        EXPECT_EQ(file, c.resolved) << c.optionFile << " " << c.named;
    }
}
