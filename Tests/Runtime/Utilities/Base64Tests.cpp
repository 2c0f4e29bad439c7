/*
 * Compares Base64Encode output with known encodings for the padding cases and for optional line
 * separators. The output string is reused with old content in it, so a call must replace it and
 * not append.
 */
#include "Runtime/Utilities/Base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(Base64, Padding)
{
    struct Case { const char* in; const char* out; };
    const Case cases[] = {{"Man", "TWFu"}, {"Ma", "TWE="}, {"M", "TQ=="}, {"", ""}, {"foobar", "Zm9vYmFy"},
                          {"\xFF\xFE\xFD", "//79"}};
    for (const Case& c : cases)
    {
        core::string out("previous content is replaced");
        Base64Encode(c.in, std::strlen(c.in), out);
        EXPECT_EQ(c.out, out) << c.in;
    }
}

TEST(Base64, LineSeparators)
{
    unsigned char bytes[60];
    for (int i = 0; i < 60; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7);
    core::string plain;
    Base64Encode(bytes, 60, plain);
    // 60 bytes are 20 groups of 3, so 80 characters without padding; lines of 76 leave 4 over.
    ASSERT_EQ(80u, plain.size());

    core::string lines;
    Base64Encode(bytes, 60, lines, 76, "\n");
    EXPECT_EQ(std::string(plain.c_str(), 76) + "\n" + std::string(plain.c_str() + 76, 4) + "\n",
              std::string(lines.c_str(), lines.size()));
    EXPECT_GE(lines.capacity(), lines.size());

    // A line length that is not a multiple of 4 rounds down to whole groups.
    Base64Encode("abcdefghi", 9, lines, 10, "\r\n");
    // 10 rounds down to 8, so the 12 characters split into 8 and 4.
    EXPECT_EQ("YWJjZGVm\r\nZ2hp\r\n", lines);

    // No separator at all for empty input.
    Base64Encode("", 0, lines, 76, "\n");
    EXPECT_EQ("", lines);
}
