/*
 * Checks the conversion between UTF-8 bytes and the UTF-16 units a String holds, in both
 * directions. Valid text is compared with what iconv makes of it and must come back byte for byte.
 * Malformed bytes give no String at all, and units with an unpaired surrogate give no UTF-8, so
 * both conversions report failure through an empty optional.
 */
#include "Platform/Foundation/StringObject.h"

#include <gtest/gtest.h>

#include <iconv.h>
#include <string>

namespace
{
// glibc's converter as the reference for what valid UTF-8 decodes to.
std::u16string ReferenceUTF16(const std::string& utf8)
{
    // Naming the byte order keeps iconv from writing a byte order mark, which would show up as an
    // extra first unit.
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    EXPECT_NE(cd, (iconv_t)-1);
    std::string in = utf8;
    // Four bytes per input byte is ample: ASCII grows most, from one byte to two.
    std::string out(in.size() * 4 + 4, '\0');
    char* inPtr = in.data();
    char* outPtr = out.data();
    size_t inLeft = in.size();
    size_t outLeft = out.size();
    size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    EXPECT_NE(result, (size_t)-1);
    std::u16string units;
    // iconv has moved outPtr past the last byte written, so it marks the end. The low byte comes
    // first: AC 20 gives 0x20AC. Without the unsigned casts a byte such as AC would be
    // sign-extended and spoil the high half.
    for (const char* p = out.data(); p + 1 < outPtr; p += 2)
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8)));
    return units;
}

TEST(StringObjectTest, ValidUTF8DecodesAsTheReferenceAndComesBack)
{
    // Besides ordinary text these sit at the edges: U+0080 is the first two-byte character, U+FFFF
    // the last that fits one unit and U+10FFFF the last of all. The empty text must give an empty
    // String, not a failure.
    const char* cases[] = {"", "plain", "caf\xC3\xA9", "\xE2\x82\xAC 5", "\xF0\x9F\x98\x80 face", "\xEF\xBF\xBF",
                           "\xF4\x8F\xBF\xBF", "\xC2\x80"};
    for (const char* text : cases)
    {
        std::string utf8(text);
        std::optional<foundation::String> string = foundation::String::FromUTF8(utf8.data(), utf8.size());
        ASSERT_TRUE(string.has_value()) << utf8;
        EXPECT_EQ(string->Units(), ReferenceUTF16(utf8)) << utf8;
        EXPECT_EQ(string->UTF8(), utf8);
    }
}

TEST(StringObjectTest, InvalidUTF8GivesNothing)
{
    const char* cases[] = {
        "\x80",             // lone continuation byte
        "a\xC3",            // truncated two-byte sequence
        "\xE2\x82",         // truncated three-byte sequence
        "\xC0\xAF",         // overlong
        "\xE0\x80\xAF",     // overlong
        "\xF0\x80\x80\xAF", // overlong
        "\xED\xA0\x80",     // surrogate
        "\xF4\x90\x80\x80", // beyond U+10FFFF
        "\xFF",             // never a lead byte
        "\xC3\x28",         // bad continuation
    };
    for (const char* text : cases)
        EXPECT_FALSE(foundation::String::FromUTF8(text, std::char_traits<char>::length(text)).has_value()) << text;
}

TEST(StringObjectTest, UnpairedSurrogatesHaveNoUTF8Form)
{
    EXPECT_FALSE(foundation::String(u"a\xD800").UTF8().has_value());
    EXPECT_FALSE(foundation::String(u"\xDC00z").UTF8().has_value());
    EXPECT_FALSE(foundation::String(std::u16string{0xD800, u'x'}).UTF8().has_value());
    // A proper pair joins into one character: 0x10000 + (0x3D << 10) + 0x200 is U+1F600, four
    // bytes in UTF-8.
    EXPECT_EQ(foundation::String(std::u16string{0xD83D, 0xDE00}).UTF8(), std::string("\xF0\x9F\x98\x80"));
}
} // namespace
