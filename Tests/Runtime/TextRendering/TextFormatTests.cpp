// The legacy markup: tags to format changes, balance checks and the format stack.
#include "Runtime/Core/UTF16String.h"
#include "Runtime/TextRendering/TextFormat.h"

#include <gtest/gtest.h>

#include <vector>

using namespace TextRenderingPrivate;

namespace
{
// Positions count raw characters, markup included: start is where the tag itself begins and skip
// is the tag's length. For a bold tag around the word bold, the closing tag begins at 3 + 4 = 7
// and skips 4. In flags, 0x8000 marks the change that ends a format, and the low bits name the
// format it ends.
struct Expected
{
    int start, skip;
    uint32_t flags;
};

// Copies the changes out of the temp-allocated array, so the result stays usable after both local
// buffers are gone.
std::vector<TextFormatChange> Parse(const char* text)
{
    UTF16String utf16(text, kMemTempAlloc);
    dynamic_array<TextFormatChange> changes(kMemTempAlloc);
    GetFormatString(utf16, changes);
    return std::vector<TextFormatChange>(changes.begin(), changes.end());
}
} // namespace

TEST(LegacyMarkup, TagsBecomeChangesOrNothingWhenUnbalanced)
{
    struct Case
    {
        const char* text;
        std::vector<Expected> changes;
    };
    // The quad tag has no closing partner, so it yields its own pair: the second change repeats
    // the start and skips nothing. A closing tag that carries a value is not a tag, so its ten
    // characters only move the next start, from 4 to 14.
    const Case cases[] = {
        {"<b>bold</b>", {{0, 3, 1}, {7, 4, 0x8001}}},
        {"<color=#ff0000>red</color>", {{0, 15, 4}, {18, 8, 0x8004}}},
        {"<B>x</b>", {{0, 3, 1}, {4, 4, 0x8001}}},
        {"<size=20>a<size=30>b</size>c</size>", {{0, 9, 8}, {10, 9, 8}, {20, 7, 0x8008}, {28, 7, 0x8008}}},
        {"<b=1>x</b>", {{0, 3, 1}, {6, 4, 0x8001}}},
        {"<quad>", {{0, 6, 32}, {0, 0, 0x8020}}},
        // Crossed, unclosed, stray and invalid tags leave no formatting at all.
        {"<b><i>x</b></i>", {}},
        {"<b>never closed", {}},
        {"closing </b> alone", {}},
        {"<x=1>a", {}},
        {"<quad></quad>", {}},
        // Not tags: plain text.
        {"<bold> <br> <", {}},
        {"<i>a</color=x></i>", {{0, 3, 2}, {14, 4, 0x8002}}},
        {"", {}},
    };
    for (const Case& c : cases)
    {
        const std::vector<TextFormatChange> changes = Parse(c.text);
        // A wrong count ends the test here, because the loop below uses one index for both lists.
        ASSERT_EQ(changes.size(), c.changes.size()) << c.text;
        for (size_t i = 0; i < changes.size(); ++i)
        {
            EXPECT_EQ(changes[i].startPosition, c.changes[i].start) << c.text << " #" << i;
            EXPECT_EQ(changes[i].skipCharacters, c.changes[i].skip) << c.text << " #" << i;
            EXPECT_EQ(changes[i].flags, c.changes[i].flags) << c.text << " #" << i;
        }
    }
}

TEST(LegacyMarkup, ValuesAreReadAndQuotesStripped)
{
    const std::vector<TextFormatChange> red = Parse("<color=#ff0000>red</color>");
    EXPECT_EQ(red[0].format.color, ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(Parse("<color='blue'>x</color>")[0].format.color, ColorRGBA32(0, 0, 255, 255));
    // Two apostrophes stay and do not parse: white, with the colour flag set.
    const std::vector<TextFormatChange> empty = Parse("<color=''>x</color>");
    EXPECT_EQ(empty[0].flags, 4u);
    EXPECT_EQ(empty[0].format.color, ColorRGBA32(255, 255, 255, 255));
    // An unreadable size gives 0, and the tag still produces its change.
    EXPECT_EQ(Parse("<size=x7>a</size>")[0].format.size, 0);
    EXPECT_EQ(Parse("<material=3>a</material>")[0].format.material, 3);

    const std::vector<TextFormatChange> quad = Parse("<quad material=2 size=16 x=0.5 y=0 width=0.5 height=0.5>");
    ASSERT_EQ(quad.size(), 2u);
    EXPECT_EQ(quad[0].flags, 32u | 8u | 16u);
    EXPECT_EQ(quad[0].format.size, 16);
    EXPECT_EQ(quad[0].format.material, 2);
    EXPECT_EQ(quad[0].format.imageRect, Rectf(0.5f, 0.0f, 0.5f, 0.5f));
    // The skip covers the whole tag with its attributes, 56 characters from bracket to bracket.
    EXPECT_EQ(quad[0].skipCharacters, 56);
    EXPECT_EQ(quad[1].flags, 32u | 8u | 16u | 0x8000u);
    EXPECT_EQ(quad[1].skipCharacters, 0);
    EXPECT_EQ(quad[1].startPosition, 0);
    EXPECT_EQ(Parse("<quad>")[0].format.imageRect, Rectf(0, 0, 1, 1));
}

TEST(LegacyMarkup, TheStackAppliesNestedChangesAndPopsThem)
{
    const std::vector<TextFormatChange> changes = Parse("<size=20>a<b><color=red>b</color></b>c</size>");
    FormatStack stack(ColorRGBA32(1, 2, 3, 4), 12, 2);
    EXPECT_EQ(stack.Top().size, 12);
    stack.PushFormat(changes[0]);
    stack.PushFormat(changes[1]);
    stack.PushFormat(changes[2]);
    EXPECT_EQ(stack.Top().size, 20);
    // Styles combine as bits: the base style 2 plus bold 1 gives 3, and closing bold brings back
    // 2.
    EXPECT_EQ(stack.Top().style, 3);
    EXPECT_EQ(stack.Top().color, ColorRGBA32(255, 0, 0, 255));
    stack.PushFormat(changes[3]);
    stack.PushFormat(changes[4]);
    EXPECT_EQ(stack.Top().style, 2);
    EXPECT_EQ(stack.Top().color, ColorRGBA32(1, 2, 3, 4));
    stack.PushFormat(changes[5]);
    EXPECT_EQ(stack.Top().size, 12);
    // The base format is never popped by balanced markup, so one level remains.
    EXPECT_EQ(stack.Depth(), 1u);
}
