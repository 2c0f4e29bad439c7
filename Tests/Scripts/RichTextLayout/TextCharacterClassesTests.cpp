// The word records' character classes over the whole Basic Multilingual
// Plane, against Python's unicodedata: letters and decimal digits, and
// punctuation, one flags byte a code.
#include "Scripts/RichText/Layout/TextCharacterClasses.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{
// Bit 0 marks a letter or decimal digit and bit 1 punctuation: category Lu gives 1, Nd gives 1, Po
// gives 2 and Nl gives 0. The script goes between double quotes on a command line, so it must not
// contain any itself.
constexpr const char* kReference = "import sys, unicodedata\n"
                                   "out = bytearray()\n"
                                   "for c in range(0x10000):\n"
                                   "    cat = unicodedata.category(chr(c))\n"
                                   "    out.append((cat[0] == 'L' or cat == 'Nd') | (cat[0] == 'P') << 1)\n"
                                   "sys.stdout.buffer.write(bytes(out))\n";
} // namespace

TEST(TextCharacterClasses, EveryCodeOfThePlaneIsALetterOrDigitOrPunctuationAsUnicodedataSays)
{
    int status = -1;
    const std::string reference = RunCommand(std::string("python3 -c \"") + kReference + "\"", &status);
    ASSERT_EQ(status, 0);
    // One byte a code makes the code its own index, and the assert keeps the loop from reading
    // past a short reply.
    ASSERT_EQ(reference.size(), 0x10000u);
    int32_t wrong = 0;
    // Stops after 20 mismatches, so a badly wrong table does not flood the log.
    for (int32_t c = 0; c < 0x10000 && wrong < 20; ++c)
    {
        const uint8_t flags = static_cast<uint8_t>(reference[c]);
        if (Scrivo::CharacterIsLetterOrDigit(c) != ((flags & 1) != 0) || Scrivo::CharacterIsPunctuation(c) != ((flags & 2) != 0))
        {
            ADD_FAILURE() << "code " << std::hex << c;
            ++wrong;
        }
    }
    EXPECT_FALSE(Scrivo::CharacterIsLetterOrDigit(0x10000)) << "past the plane";
    EXPECT_FALSE(Scrivo::CharacterIsPunctuation(-1));
}
