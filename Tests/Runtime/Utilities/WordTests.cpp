/*
 * Checks the text helpers with literal inputs and exact expected results: byte sizes as text,
 * comparison, joining, splitting, formatting, number and hex conversion, and the two character
 * searches of core::string. Larger rule sets are tables walked by a loop, mostly with the input
 * streamed into the failure message so that the case can be found. The tests share no data and
 * need no order. Where output is cut to fit a caller's buffer, they also pin the return value,
 * which is the length before cutting.
 */
#include "Runtime/Utilities/Word.h"

#include <gtest/gtest.h>

#include <string>

TEST(FormatBytes, UnitChangesAtHalfOfNextUnit)
{
    struct Case { int64_t size; const char* expected; };
    // The unit moves up once the value reaches half of the next one: 511 stays in bytes, 512 is
    // already 0.5 KB. 524287 / 1024 is just under 512 and rounds to 512.0 while still in KB. GB
    // has two decimals and is the last unit, so 1 TiB prints as 1024.00 GB.
    const Case cases[] = {
        {-1, "Unknown"},
        {INT64_MIN, "Unknown"},
        {0, "0 B"},
        {511, "511 B"},
        {512, "0.5 KB"},
        {1536, "1.5 KB"},
        {524287, "512.0 KB"},
        {524288, "0.5 MB"},
        // 1 MiB + 1023 bytes: the integer division drops the partial KiB.
        {1048576 + 1023, "1.0 MB"},
        {536870911, "512.0 MB"},
        {536870912, "0.50 GB"},
        {1610612736, "1.50 GB"},
        {INT64_C(1099511627776), "1024.00 GB"},
    };
    for (const Case& c : cases)
    {
        char buffer[64];
        FormatBytes(c.size, buffer, sizeof(buffer));
        EXPECT_STREQ(c.expected, buffer) << c.size;
    }
}

TEST(FormatBytes, TruncatesToBuffer)
{
    char buffer[4];
    // Returns the full length of "511 B", as snprintf does; the four bytes hold three characters
    // and the terminator.
    int n = FormatBytes(511, buffer, sizeof(buffer));
    EXPECT_EQ(5, n);
    EXPECT_STREQ("511", buffer);
}

TEST(FormatBytes, EngineStringForm)
{
    EXPECT_EQ("0.5 KB", FormatBytes(512));
    EXPECT_EQ("Unknown", FormatBytes(-5));
}

TEST(Word, PrefixSuffixAndComparisons)
{
    EXPECT_TRUE(BeginsWith("abc", ""));
    EXPECT_TRUE(BeginsWith("abc", "ab"));
    EXPECT_FALSE(BeginsWith("ab", "abc"));
    EXPECT_FALSE(BeginsWith("abc", "aB"));
    EXPECT_TRUE(BeginsWithCaseInsensitive("abc", "AB"));
    EXPECT_TRUE(EndsWith("file.txt", 8, ".txt", 4));
    // A suffix longer than the text is no match; comparing from 3 - 4 would start before the text.
    EXPECT_FALSE(EndsWith("txt", 3, ".txt", 4));
    EXPECT_TRUE(EndsWithCaseInsensitive("file.TXT", 8, ".txt", 4));
    EXPECT_TRUE(EndsWith(core::string("a/b"), "/b"));

    EXPECT_LT(StrICmp("abc", "ABD"), 0);
    EXPECT_EQ(0, StrNICmp("abc", "ABD", 2));
    EXPECT_EQ(0, StrICmp("Hello", "hELLO"));
    // Only A-Z fold: '[' (0x5B) and '{' (0x7B) stay apart.
    EXPECT_NE(0, StrICmp("[", "{"));
    // Bytes compare unsigned.
    EXPECT_GT(StrCmp("\xC3", "a"), 0);
    // The value is the byte difference itself, 195 - 97 = 98, not just a sign.
    EXPECT_EQ(0xC3 - 'a', StrCmp("\xC3", "a"));
    EXPECT_LT(StrCmp("ab", "abc"), 0);
    EXPECT_EQ(0, StrNCmp("abcX", "abcY", 3));
    EXPECT_EQ(0, StrNCmp("ab", "ab", 10));
    EXPECT_LT(StrNCmp("ab", "abc", 10), 0);

    // 127 is the last accepted code unit and 128 the first refused. With a length of 0 there is
    // nothing that could fail the check.
    const uint16_t ascii[] = {'a', 127}, wide[] = {'a', 128};
    EXPECT_TRUE(IsUtf16InAsciiRange(ascii, 2));
    EXPECT_FALSE(IsUtf16InAsciiRange(wide, 2));
    EXPECT_TRUE(IsUtf16InAsciiRange(wide, 0));
}

TEST(Word, BuildingStrings)
{
    EXPECT_EQ("foobar", Append("foo", "bar"));
    core::string a("a long enough string to leave the inline buffer");
    core::string joined = Append(a, "!");
    EXPECT_EQ(a.size() + 1, joined.size());
    EXPECT_EQ('!', joined.back());

    EXPECT_EQ("a, b", ConcatWithSeparator("a", ", ", "b"));
    // The separator is written only between two non-empty parts.
    EXPECT_EQ("a", ConcatWithSeparator("a", ", ", ""));
    EXPECT_EQ("b", ConcatWithSeparator("", ", ", "b"));
    EXPECT_EQ(kMemTempAlloc, ConcatWithSeparator("a", " ", "b").get_memory_label());

    EXPECT_EQ("", Trim("  ", " "));
    EXPECT_EQ("", Trim("", " "));
    // The second argument is a set of characters stripped from both ends in whatever order they
    // come; the space between a and b is at neither end and stays.
    EXPECT_EQ("a b", Trim(" \ta b\t ", " \t"));
    EXPECT_EQ("x", Trim("x", " "));
}

TEST(Word, SplitCountRules)
{
    struct Case { const char* text; int maxCount; std::vector<std::string> pieces; };
    // A count of 0 or less means no limit, and empty pieces are dropped. A positive count is the
    // most pieces to produce, the last being the unsplit rest: "a,b,c" with 2 gives "a" and "b,c".
    // With 1 the text comes back whole, even its leading separator.
    const Case cases[] = {
        {",a,,b,", 0, {"a", "b"}},
        {",a,,b,", -3, {"a", "b"}},
        {"a,b,c", 2, {"a", "b,c"}},
        {"a,b", 1, {"a,b"}},
        {",a,b", 1, {",a,b"}},
        // The rest starts right after the separator that ended the last counted piece.
        {"a,,b,c", 2, {"a", ",b,c"}},
        {"a,b,c", 3, {"a", "b", "c"}},
        {"a,b,c", 10, {"a", "b", "c"}},
        {"", 0, {}},
        {",,,", 0, {}},
        {"abc", 0, {"abc"}},
    };
    for (const Case& c : cases)
    {
        std::vector<core::string> out;
        // An element already in the vector shows that Split appends; the pieces therefore start at
        // index 1.
        out.emplace_back("kept");
        Split(c.text, ',', out, c.maxCount);
        // Has to stop the test on a mismatch, since the loop below indexes out by the expected
        // count.
        ASSERT_EQ(c.pieces.size() + 1, out.size()) << c.text << " " << c.maxCount;
        EXPECT_EQ("kept", out[0]);
        for (size_t i = 0; i < c.pieces.size(); ++i)
            EXPECT_EQ(c.pieces[i].c_str(), out[i + 1]) << c.text << " " << c.maxCount;
    }
}

TEST(Word, NumbersToText)
{
    // The minimum has no positive counterpart in its own type, so negating it before writing the
    // digits would overflow.
    EXPECT_EQ("-2147483648", IntToString(INT32_MIN));
    EXPECT_EQ("4294967295", UnsignedIntToString(UINT32_MAX));
    EXPECT_EQ("-9223372036854775808", Int64ToString(INT64_MIN));
    EXPECT_EQ("18446744073709551615", UnsignedInt64ToString(UINT64_MAX));
    EXPECT_EQ("1.500000", DoubleToString(1.5));
}

TEST(Word, FormatTruncatesAt10239Characters)
{
    EXPECT_EQ("x=5 y", Format("x=%d %s", 5, "y"));
    std::string big(20000, 'q');
    core::string formatted = Format("%s", big.c_str());
    EXPECT_EQ(10239u, formatted.size());

    char buffer[8];
    // Returns the 11 characters that were needed; 7 of them and a terminator fit.
    EXPECT_EQ(11, VFormatBuffer(buffer, sizeof(buffer), "%s", "hello world"));
    EXPECT_STREQ("hello w", buffer);
}

TEST(Word, FormatOrderedPlaceholders)
{
    struct Case { const char* format; const char* a; const char* b; const char* expected; };
    // Doubled braces stand for one literal brace. An index without an argument is written back,
    // with a closing brace even if the format lacks it. Braces without a digit vanish, and if
    // unclosed they take the rest of the text along. Just the first digit counts, so {12} picks
    // argument 1.
    const Case cases[] = {
        {"{1} before {0}", "x", "y", "y before x"},
        {"{{0}}", "x", nullptr, "{0}"},
        {"{5}", "x", nullptr, "{5}"},
        {"{5", "x", nullptr, "{5}"},
        {"a{x}b", "x", nullptr, "ab"},
        {"a{xb", "x", nullptr, "a"},
        {"{12}", "x", "y", "y"},
        {"}a}}", "x", nullptr, "}a}"},
        {"{0}{0}", "ab", nullptr, "abab"},
        {"{", "x", nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, FormatOrdered(c.format, c.a, c.b, nullptr)) << c.format;

    EXPECT_EQ("{0}", FormatOrdered("{0}", nullptr));
}

TEST(Word, FormatOrderedTakesAtMostTenArguments)
{
    // The eleventh argument is never read, even without a null after the tenth.
    EXPECT_EQ("0 9 {x}", FormatOrdered("{0} {9} {{x}}", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"));
    EXPECT_EQ("", FormatOrdered("{a}", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"));
}

TEST(Word, FormatOrderedLongOutputUsesHeapBlock)
{
    std::string longArg(3000, 'z');
    core::string out = FormatOrdered("<{0}|{0}>", longArg.c_str(), nullptr);
    // Two copies of 3000 plus three literal characters; the bar sits at 1 + 3000.
    ASSERT_EQ(6003u, out.size());
    EXPECT_EQ('<', out[0]);
    EXPECT_EQ('|', out[3001]);
    EXPECT_EQ('>', out[6002]);
}

TEST(Word, TextToNumbers)
{
    EXPECT_EQ(-42, StringToInt("  -42abc"));
    EXPECT_EQ(0, StringToInt("abc"));
    // atol's value truncated to 32 bits.
    EXPECT_EQ(static_cast<int32_t>(4294967297LL), StringToInt("4294967297"));
    EXPECT_EQ(UINT64_MAX, StringToUInt64("18446744073709551615"));

    struct Case { const char* text; float value; int consumed; };
    // Leading space isn't skipped, an exponent isn't read ("-12.5e3" stops at the e, 5 characters
    // in) and inf isn't known. A lone sign or point counts as consumed although the value is 0.
    const Case cases[] = {
        {"-12.5e3", -12.5f, 5},
        {".", 0.0f, 1},
        {"abc", 0.0f, 0},
        {"+3", 3.0f, 2},
        {"-", 0.0f, 1},
        {" 1", 0.0f, 0},
        {"7.", 7.0f, 2},
        {"0.125x", 0.125f, 5},
        {"1234567.875", 1234567.875f, 11},
        {"inf", 0.0f, 0},
    };
    for (const Case& c : cases)
    {
        // No case expects -1, so a call that leaves the count unwritten fails.
        int consumed = -1;
        EXPECT_FLOAT_EQ(c.value, SimpleStringToFloat(c.text, &consumed)) << c.text;
        EXPECT_EQ(c.consumed, consumed) << c.text;
    }
    EXPECT_FLOAT_EQ(2.5f, SimpleStringToFloat("2.5", nullptr));
}

TEST(Word, HexEncoding)
{
    unsigned char bytes[4];
    HexStringToBytes("0aFf7B10", 4, bytes);
    EXPECT_EQ(0x0A, bytes[0]);
    EXPECT_EQ(0xFF, bytes[1]);
    EXPECT_EQ(0x7B, bytes[2]);
    EXPECT_EQ(0x10, bytes[3]);

    // The filler shows what is written: three bytes give six lowercase digits and no terminator,
    // leaving two marks.
    char hex[9] = "########";
    const unsigned char in[] = {0x00, 0xAB, 0x5C};
    BytesToHexString(in, 3, hex);
    EXPECT_STREQ("00ab5c##", hex);
}

TEST(Word, FindNotOf)
{
    const core::string s("  ab  ");
    const size_t npos = core::string::npos;
    EXPECT_EQ(2u, s.find_first_not_of(" "));
    EXPECT_EQ(3u, s.find_first_not_of(" ", 3));
    EXPECT_EQ(npos, s.find_first_not_of(" ", 4));
    EXPECT_EQ(npos, s.find_first_not_of("", 6));
    EXPECT_EQ(npos, s.find_first_not_of(" ", 100));
    // With an empty set no character is excluded, so the search ends where it starts. A backward
    // start past the end, such as 100, begins at the last character, 5.
    EXPECT_EQ(1u, s.find_first_not_of("", 1));
    EXPECT_EQ(3u, s.find_last_not_of(" "));
    EXPECT_EQ(2u, s.find_last_not_of(" ", 2));
    EXPECT_EQ(npos, s.find_last_not_of(" ", 1));
    EXPECT_EQ(5u, s.find_last_not_of("", 100));
    EXPECT_EQ(1u, s.find_last_not_of("", 1));
    EXPECT_EQ(npos, core::string().find_last_not_of(""));
    EXPECT_EQ(npos, core::string().find_first_not_of(""));
}
