/*
 * Fixes the behaviour of the conversions between UTF-8, UTF-16 and UTF-32. The cursor functions
 * move a source and a target pointer and return a result code, so the tests check the code
 * together with what was consumed and written. The convenience overloads return only success and a
 * count, and they treat a cut-off last character as success. Characters above U+FFFF survive in
 * UTF-32 but become U+FFFD on the way to UTF-16.
 */
#include "Runtime/Utilities/UTF8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct Utf8To16 { ConversionResult result; size_t consumed; std::vector<UTF16> units; };

// Runs one conversion into a target of room units and trims the output to what was written, so a
// comparison also catches surplus units.
Utf8To16 To16(const std::string& bytes, ConversionFlags flags, size_t room = 64)
{
    std::vector<UTF16> out(room);
    const UTF8* src = reinterpret_cast<const UTF8*>(bytes.data());
    const UTF8* start = src;
    UTF16* dst = out.data();
    // Both cursors are passed by address and moved by the call; their distance from the start
    // gives the bytes consumed and the units written.
    ConversionResult r = ConvertUTF8toUTF16(&src, src + bytes.size(), &dst, out.data() + out.size(), flags);
    out.resize(dst - out.data());
    return {r, static_cast<size_t>(src - start), out};
}
}

TEST(UTF8, LegalityTable)
{
    struct Case { const char* bytes; bool legal; };
    // Rows sit on both sides of each limit: E0 9F is too low for three bytes while E0 A0 starts at
    // U+0800, and F4 8F reaches U+10FFFF while F4 90 is beyond it.
    const Case cases[] = {
        {"A", true},
        {"\x80", false},          // lone continuation
        {"\xC2\xA9", true},
        {"\xC0\x80", false},      // overlong NUL
        {"\xC1\xBF", false},      // overlong
        {"\xE0\x9F\xBF", false},  // overlong 3-byte
        {"\xE0\xA0\x80", true},
        {"\xED\x9F\xBF", true},   // U+D7FF
        {"\xED\xA0\x80", false},  // surrogate U+D800
        {"\xEF\xBF\xBF", true},
        {"\xF0\x8F\xBF\xBF", false}, // overlong 4-byte
        {"\xF0\x90\x80\x80", true},
        {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\xE2\x28\xA1", false},     // bad trailing byte
    };
    for (const Case& c : cases)
    {
        // The whole row is passed as one sequence. Its length ends at the first zero byte, so no
        // row can contain one.
        const std::string s = c.bytes;
        EXPECT_EQ(c.legal, isLegalUTF8(reinterpret_cast<const UTF8*>(s.data()), static_cast<int>(s.size()))) << s;
    }
}

TEST(UTF8, IllegalSequencesStopAtLeadByteInBothModes)
{
    // Two good characters stand before each bad sequence and a z after it; the z would turn up in
    // the output if the converter skipped the bad bytes and went on.
    const char* illegal[] = {"ab\xC0\x80z", "ab\xED\xA0\x80z", "ab\xF4\x90\x80\x80z", "ab\x80z", "ab\xF8\x88\x80\x80\x80z"};
    for (const char* text : illegal)
    {
        for (ConversionFlags flags : {strictConversion, lenientConversion})
        {
            Utf8To16 r = To16(text, flags);
            EXPECT_EQ(sourceIllegal, r.result) << text;
            // The source cursor stays on the lead byte of the bad sequence, so a caller can tell
            // where the text went wrong.
            EXPECT_EQ(2u, r.consumed) << text;
            EXPECT_EQ((std::vector<UTF16>{'a', 'b'}), r.units) << text;

            std::string s = text;
            std::vector<UTF32> out(16);
            const UTF8* src = reinterpret_cast<const UTF8*>(s.data());
            UTF32* dst = out.data();
            EXPECT_EQ(sourceIllegal, ConvertUTF8toUTF32(&src, src + s.size(), &dst, out.data() + 16, flags));
            EXPECT_EQ(2, dst - out.data());
        }
        std::string s = text;
        UTF16 units[16];
        UTF32 points[16];
        // The 99 proves that the call itself sets the count to 0 on failure, although a and b came
        // before the bad bytes.
        int count = 99;
        EXPECT_FALSE(ConvertUTF8toUTF16(s.data(), static_cast<int>(s.size()), units, count));
        EXPECT_EQ(0, count);
        count = 99;
        EXPECT_FALSE(ConvertUTF8toUTF32(s.data(), static_cast<int>(s.size()), points, count));
        EXPECT_EQ(0, count);
    }
}

TEST(UTF8, TruncatedSequenceStopsAtLeadAndConvenienceSucceeds)
{
    // An x, a complete two-byte character, and the first two bytes of a three-byte one.
    const std::string cut = "x\xC3\xA9\xE2\x82";
    for (ConversionFlags flags : {strictConversion, lenientConversion})
    {
        Utf8To16 r = To16(cut, flags);
        EXPECT_EQ(sourceExhausted, r.result);
        // One byte for x and two for the next character; the two bytes of the cut one stay unread,
        // so a caller can go on when the rest arrives.
        EXPECT_EQ(3u, r.consumed);
        EXPECT_EQ((std::vector<UTF16>{'x', 0xE9}), r.units);
    }
    UTF16 units[8];
    int count = 0;
    // The convenience overload drops the cut tail without reporting it: true, with two units.
    EXPECT_TRUE(ConvertUTF8toUTF16(cut.data(), static_cast<int>(cut.size()), units, count));
    EXPECT_EQ(2, count);
    UTF32 points[8];
    EXPECT_TRUE(ConvertUTF8toUTF32(cut.data(), static_cast<int>(cut.size()), points, count));
    EXPECT_EQ(2, count);
    EXPECT_EQ(0xE9u, points[1]);
}

TEST(UTF8, NonBmpBecomesReplacementUnitButFullCodePointInUTF32)
{
    const std::string smile = "\xF0\x9F\x98\x80!";
    for (ConversionFlags flags : {strictConversion, lenientConversion})
    {
        Utf8To16 r = To16(smile, flags);
        EXPECT_EQ(conversionOK, r.result);
        // The four bytes of U+1F600 become a single replacement unit, not a surrogate pair, and
        // strict mode makes no difference.
        EXPECT_EQ((std::vector<UTF16>{0xFFFD, '!'}), r.units);
    }
    UTF32 points[8];
    int count = 0;
    ASSERT_TRUE(ConvertUTF8toUTF32(smile.data(), static_cast<int>(smile.size()), points, count));
    ASSERT_EQ(2, count);
    EXPECT_EQ(0x1F600u, points[0]);

    // Characters of 1, 2, 3 and 4 bytes: ten bytes become four units, one for each character.
    const std::string mixed = "a\xC3\xA9\xE2\x82\xAC\xF4\x8F\xBF\xBF";
    UTF16 units[16];
    ASSERT_TRUE(ConvertUTF8toUTF16(mixed.data(), static_cast<int>(mixed.size()), units, count));
    ASSERT_EQ(4, count);
    EXPECT_EQ((std::vector<UTF16>{'a', 0xE9, 0x20AC, 0xFFFD}), std::vector<UTF16>(units, units + 4));
}

TEST(UTF8, FullTargetStopsWithoutWritingPastIt)
{
    // There is room for two units only, so c stays unread and the cursor matches what was written.
    Utf8To16 r = To16("abc", lenientConversion, 2);
    EXPECT_EQ(targetExhausted, r.result);
    EXPECT_EQ(2u, r.consumed);
    EXPECT_EQ(2u, r.units.size());
}

TEST(UTF16, ToUTF8Sequences)
{
    struct Case { std::vector<UTF16> units; ConversionFlags flags; ConversionResult result; size_t consumed; std::string bytes; };
    // A surrogate pair is joined here: D83D DE00 is U+1F600 and gives four bytes. A low surrogate
    // on its own, or a high one followed by another unit, stops strict mode with the cursor on it,
    // while lenient mode encodes it as three bytes.
    const Case cases[] = {
        {{'A', 0xE9, 0x20AC}, strictConversion, conversionOK, 3, "A\xC3\xA9\xE2\x82\xAC"},
        {{0xD83D, 0xDE00}, strictConversion, conversionOK, 2, "\xF0\x9F\x98\x80"},
        {{0xDE00}, lenientConversion, conversionOK, 1, "\xED\xB8\x80"},
        {{'a', 0xDE00}, strictConversion, sourceIllegal, 1, "a"},
        {{'a', 0xD83D, 'b'}, strictConversion, sourceIllegal, 1, "a"},
        {{0xD83D, 'b'}, lenientConversion, conversionOK, 2, "\xED\xA0\xBD" "b"},
        // A high surrogate at the end is encoded alone in both modes.
        {{'a', 0xD83D}, strictConversion, conversionOK, 2, "a\xED\xA0\xBD"},
        {{'a', 0xD83D}, lenientConversion, conversionOK, 2, "a\xED\xA0\xBD"},
    };
    for (const Case& c : cases)
    {
        UTF8 out[32];
        const UTF16* src = c.units.data();
        UTF8* dst = out;
        EXPECT_EQ(c.result, ConvertUTF16toUTF8(&src, src + c.units.size(), &dst, out + sizeof(out), c.flags));
        EXPECT_EQ(c.consumed, static_cast<size_t>(src - c.units.data()));
        EXPECT_EQ(c.bytes, std::string(reinterpret_cast<char*>(out), dst - out));
    }
}

TEST(UTF16, ToUTF8FullTargetLeavesCursorAtUnitOrPair)
{
    const UTF16 units[] = {'a', 0xD83D, 0xDE00};
    // The a takes one byte and the pair needs four, but three are left. Nothing of the pair is
    // written and the source cursor stays before its first half, so it is never split.
    UTF8 out[4];
    const UTF16* src = units;
    UTF8* dst = out;
    EXPECT_EQ(targetExhausted, ConvertUTF16toUTF8(&src, units + 3, &dst, out + 4, strictConversion));
    EXPECT_EQ(units + 1, src);
    EXPECT_EQ(out + 1, dst);

    // Three bytes for each of the three units are enough in every case, as a pair needs only four
    // for its two. The overload is given no target size, so the caller has to provide the room.
    char bytes[12];
    int length = 0;
    ASSERT_TRUE(ConvertUTF16toUTF8(units, 3, bytes, length));
    EXPECT_EQ("a\xF0\x9F\x98\x80", std::string(bytes, length));
}

TEST(UTF8, StringToCodePointArray)
{
    dynamic_array<unsigned int> points;
    ASSERT_TRUE(ConvertUTF8toUTF32(core::string("a\xC3\xA9\xF0\x9F\x98\x80"), points));
    ASSERT_EQ(3u, points.size());
    EXPECT_EQ(0x1F600u, points[2]);

    // The array still holds three code points from the call above; failure empties it and does not
    // keep a and b either.
    EXPECT_FALSE(ConvertUTF8toUTF32(core::string("ab\xC0\x80"), points));
    EXPECT_EQ(0u, points.size());

    // Empty input is a success with no code points, so the return value is what tells it from a
    // failure.
    EXPECT_TRUE(ConvertUTF8toUTF32(core::string(), points));
    EXPECT_EQ(0u, points.size());
}
