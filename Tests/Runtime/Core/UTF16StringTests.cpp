/*
 * Checks how UTF-8 input becomes aligned, owned 16-bit units, and how copies, empty text and
 * malformed text behave.
 */
#include "Runtime/Core/UTF16String.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<uint16_t> Units(const UTF16String& s)
{
    return std::vector<uint16_t>(s.GetText(), s.GetText() + s.GetLength());
}
}

TEST(UTF16String, ConvertsUTF8WithOneReplacementUnitBeyondTheBasicPlane)
{
    UTF16String s("A\xC3\xA9\xF0\x9F\x98\x80", kMemTempAlloc);
    EXPECT_TRUE(s.OwnsData());
    EXPECT_EQ(s.GetLength(), 3);
    // Seven input bytes give three units: the four-byte sequence turns into a single 0xFFFD, not a
    // surrogate pair.
    EXPECT_EQ(Units(s), (std::vector<uint16_t>{0x0041, 0x00E9, 0xFFFD}));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s.GetText()) % 16, 0u);

    UTF16String copy(s, kMemUtility);
    EXPECT_NE(copy.GetText(), s.GetText());
    EXPECT_EQ(Units(copy), Units(s));
    EXPECT_EQ(copy.GetMemoryLabel(), kMemUtility);
}

TEST(UTF16String, EmptyAndIllegalText)
{
    UTF16String empty("", kMemTempAlloc);
    EXPECT_EQ(empty.GetText(), nullptr);
    EXPECT_EQ(empty.GetLength(), 0);
    EXPECT_FALSE(empty.OwnsData());

    // C0 AF spells a slash in two bytes; it voids the valid "ab" as well, yet the string still
    // owns data, unlike the empty one.
    UTF16String illegal("ab\xC0\xAF", kMemTempAlloc);
    EXPECT_EQ(illegal.GetLength(), 0) << "an overlong form makes the text illegal";
    EXPECT_TRUE(illegal.OwnsData());

    UTF16String copyOfEmpty(empty, kMemTempAlloc);
    EXPECT_EQ(copyOfEmpty.GetText(), nullptr);
    EXPECT_FALSE(copyOfEmpty.OwnsData());
}
