/*
 * Checks how a version text is parsed into five numbers, what is logged when a character does not
 * fit, and how versions compare. The fourth number is the release type: a, b, f, p and x become 0
 * to 4, in the order in which they sort.
 */
#include "Runtime/Utilities/VorlaVersion.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace
{
// The constructor reports errors on stdout, so the capture has to surround it; log receives what
// was printed, or nothing.
VorlaVersion ParseQuietly(const char* text, std::string& log)
{
    testing::internal::CaptureStdout();
    VorlaVersion v(text);
    log = testing::internal::GetCapturedStdout();
    return v;
}
}

TEST(VorlaVersion, ParsesFields)
{
    struct Case { const char* text; VorlaVersion expected; };
    // A text that ends before the release letter gets type 2, as if it said f. Capital letters
    // count too, the number after x is not read, and text after the last number is ignored without
    // a message.
    const Case cases[] = {
        {"1.2", {1, 2, 0, 2, 0}},
        {"1.2.3b4", {1, 2, 3, 1, 4}},
        {"1.2.3x9", {1, 2, 3, 4, 0}},
        {"5.0.0a1", {5, 0, 0, 0, 1}},
        {"2017.4.10F1", {2017, 4, 10, 2, 1}},
        {"1.2.3p", {1, 2, 3, 3, 0}},
        {"1.2.3f7 trailing", {1, 2, 3, 2, 7}},
        {"", {0, 0, 0, 2, 0}},
    };
    for (const Case& c : cases)
    {
        std::string log;
        EXPECT_EQ(c.expected, ParseQuietly(c.text, log)) << c.text;
        EXPECT_EQ("", log) << c.text;
    }
}

TEST(VorlaVersion, UnexpectedCharacterLogsAndKeepsFieldsRead)
{
    struct Case { const char* text; VorlaVersion expected; const char* message; };
    // Fields read before the bad character are kept, but the type stays 0 here: "1,2" gives 0
    // where "1.2" gives 2.
    const Case cases[] = {
        {"1,2", {1, 0, 0, 0, 0}, "Invalid version provided - separator (.) or end of string expected, got ,"},
        {"1.y", {1, 0, 0, 0, 0}, "Invalid version provided - number digit(0 - 9) or end of string expected, got y"},
        {"1.2.3q1", {1, 2, 3, 0, 0}, "Invalid version provided - release type(a|b|f|p|x) or end of string expected, got q"},
        {"1.2.3bz", {1, 2, 3, 1, 0}, "Invalid version provided - number digit(0 - 9) or end of string expected, got z"},
    };
    for (const Case& c : cases)
    {
        std::string log;
        EXPECT_EQ(c.expected, ParseQuietly(c.text, log)) << c.text;
        EXPECT_THAT(log, testing::HasSubstr(c.message)) << c.text;
    }
}

TEST(VorlaVersion, OrdersFieldByField)
{
    // Neighbours differ so that an earlier field outweighs the later ones: 5.0.0x comes before
    // 5.0.1a0. All pairs are compared, each text with itself too, so equal versions must not count
    // as less.
    const char* ascending[] = {"4.9.9x", "5.0.0a1", "5.0.0a2", "5.0.0b1", "5.0.0f1", "5.0.0p1", "5.0.0x",
                               "5.0.1a0", "5.1.0a0", "6.0.0a0"};
    const int n = sizeof(ascending) / sizeof(ascending[0]);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
        {
            EXPECT_EQ(i < j, VorlaVersion(ascending[i]) < VorlaVersion(ascending[j])) << ascending[i] << " " << ascending[j];
        }
}

TEST(VorlaVersion, CurrentVersionIsParsedFromReleaseText)
{
    EXPECT_EQ(VorlaVersion(VORLA_VERSION_TEXT), VorlaVersion::kCurrentVersion);
    EXPECT_FALSE(VorlaVersion::kCurrentVersion < VorlaVersion("5.0.0a1"));
}
