// System.Char's classes and case mappings over the whole Basic Multilingual
// Plane, against Python's unicodedata: for each code a flags byte (white
// space, separator, upper, lower) and the upper- and lower-case forms.
#include "Platform/ManagedRuntime/ClassLibrary/CorlibChar.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{
// A Python program writes a five-byte record for each 16-bit code, and the first test compares
// every record with the Char functions. A record is the flags byte, then the upper and lower forms
// as little-endian 16-bit values. A mapping to several characters or beyond 0xFFFF counts as no
// mapping, so U+00DF, whose upper case is "SS", is expected to stay itself. The second test covers
// codes outside that range without Python.
constexpr const char* kReference =
    "import struct, sys, unicodedata\n"
    "out = bytearray()\n"
    "def single(c, m):\n"
    "    return ord(m) if len(m) == 1 and ord(m) <= 0xFFFF else c\n"
    "for c in range(0x10000):\n"
    "    ch = chr(c)\n"
    "    cat = unicodedata.category(ch)\n"
    "    sep = cat in ('Zs', 'Zl', 'Zp')\n"
    "    ws = sep or 9 <= c <= 13 or c == 0x85\n"
    "    flags = ws | sep << 1 | (cat == 'Lu') << 2 | (cat == 'Ll') << 3\n"
    "    out += struct.pack('<BHH', flags, single(c, ch.upper()), single(c, ch.lower()))\n"
    "sys.stdout.buffer.write(bytes(out))\n";

// Joins two bytes, low byte first: 0x41 and 0x01 give 0x0141. The casts to uint8_t keep a byte of
// 0x80 or more from being sign-extended.
uint16_t Read16(const std::string& s, size_t at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}
} // namespace

TEST(CharClasses, EveryCodeOfThePlaneHasUnicodedatasCategoryAndCaseForms)
{
    int status = -1;
    // The program is wrapped in double quotes for the shell, so its own literals must keep to
    // single quotes.
    const std::string reference = RunCommand(std::string("python3 -c \"") + kReference + "\"", &status);
    ASSERT_EQ(status, 0);
    // 65536 records of 5 bytes are 327680 bytes. The loop indexes without further checks, so a
    // short output has to stop the test here.
    ASSERT_EQ(reference.size(), 0x10000u * 5);
    int32_t wrong = 0;
    // Stops once 20 mismatches are counted, so a broad failure does not flood the log.
    for (int32_t c = 0; c < 0x10000 && wrong < 20; ++c)
    {
        const size_t at = static_cast<size_t>(c) * 5;
        const uint8_t flags = static_cast<uint8_t>(reference[at]);
        // A space (0x20) has flags 3, white space and separator; "A" has flags 4, upper case only.
        const bool expected[4] = {(flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0, (flags & 8) != 0};
        const bool got[4] = {CharIsWhiteSpace(c), CharIsSeparator(c), CharIsUpper(c), CharIsLower(c)};
        for (int k = 0; k < 4; ++k)
            if (got[k] != expected[k])
            {
                ADD_FAILURE() << "code " << std::hex << c << " class " << k;
                ++wrong;
            }
        if (CharToUpper(c) != Read16(reference, at + 1) || CharToLower(c) != Read16(reference, at + 3))
        {
            ADD_FAILURE() << "code " << std::hex << c << " maps to " << CharToUpper(c) << "/" << CharToLower(c);
            ++wrong;
        }
    }
}

TEST(CharClasses, CodesOutsideThePlaneHaveNoClass)
{
    // -1 and 0x10000 lie just outside the range. 0x10041 would turn into "A" if cut to 16 bits,
    // and 0x1D400 is an upper-case letter in Unicode, yet neither may get a class or a mapping.
    for (int32_t c : {-1, 0x10000, 0x10041, 0x1D400, 0x10FFFF})
    {
        EXPECT_FALSE(CharIsWhiteSpace(c) || CharIsSeparator(c) || CharIsUpper(c) || CharIsLower(c)) << c;
        EXPECT_EQ(CharToUpper(c), c);
        EXPECT_EQ(CharToLower(c), c);
    }
}
