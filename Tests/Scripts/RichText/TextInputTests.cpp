// The text input pipeline: escapes, surrogates, the line-break and style
// tags, and formatted numbers, into the code-point buffer.
#include "Scripts/RichText/Core/StyleSheet.h"
#include "Scripts/RichText/Markup/TextInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Scrivo;

namespace
{
std::vector<int32_t> Points(const SCV_TextInput& input)
{
    return std::vector<int32_t>(input.m_codePointBuffer.begin(), input.m_codePointBuffer.begin() + input.CodePointCount());
}

std::vector<int32_t> Expected(std::u16string_view text)
{
    return std::vector<int32_t>(text.begin(), text.end());
}

void Convert(SCV_TextInput& input, std::u16string_view text)
{
    input.StringToCharArray(text.data(), static_cast<int32_t>(text.size()));
}

// A sheet installed for the test's life.
struct InstalledStyles
{
    SCV_StyleSheet sheet;
    SCV_Style styles[3];

    InstalledStyles()
    {
        styles[0].m_Name = "quote";
        styles[0].m_OpeningDefinition = u"<i>\"";
        styles[0].m_ClosingDefinition = u"\"</i>";
        styles[1].m_Name = "title";
        styles[1].m_OpeningDefinition = u"<b><style=quote>";
        styles[1].m_ClosingDefinition = u"</style></b><br>";
        styles[2].m_Name = "loop";
        styles[2].m_OpeningDefinition = u"x<style=loop>";
        for (SCV_Style& style : styles)
            sheet.m_StyleList.push_back(&style);
        sheet.LoadStyleDictionaryInternal();
        SCV_StyleSheet::SetInstance(&sheet);
    }
    ~InstalledStyles() { SCV_StyleSheet::SetInstance(nullptr); }
};
} // namespace

TEST(TextInput, EscapesDependOnTheInputKind)
{
    SCV_TextInput input;
    input.m_inputSource = kTextInputText;
    Convert(input, u"a\\nb");
    EXPECT_EQ(Points(input), (std::vector<int32_t>{'a', 10, 'b'}));
    Convert(input, u"\\r\\t\\\\n\\q");
    EXPECT_EQ(Points(input), (std::vector<int32_t>{13, 9, '\\', 'n', '\\', 'q'}));
    input.m_inputSource = kTextInputString;
    Convert(input, u"a\\nb");
    EXPECT_EQ(Points(input), Expected(u"a\\nb"));

    // \u and \U read with escape parsing off too, only with all their digits.
    input.m_inputSource = kTextInputText;
    input.m_parseCtrlCharacters = false;
    Convert(input, u"\\u0041\\U0001F600\\n");
    EXPECT_EQ(Points(input), (std::vector<int32_t>{65, 0x1F600, '\\', 'n'}));
    Convert(input, u"x\\u041");
    EXPECT_EQ(Points(input), Expected(u"x\\u041"));
    // Digits that are none count as 15.
    Convert(input, u"\\u00zz");
    EXPECT_EQ(Points(input), (std::vector<int32_t>{0xFF}));
}

TEST(TextInput, SurrogatesJoinAndTheBufferGrowsByPowersOfTwo)
{
    SCV_TextInput input;
    input.m_inputSource = kTextInputString;
    Convert(input, u"1234567");
    EXPECT_EQ(input.m_codePointBuffer.size(), 8u);
    Convert(input, u"12345678");
    EXPECT_EQ(input.m_codePointBuffer.size(), 16u);
    EXPECT_EQ(input.CodePointCount(), 8);
    Convert(input, std::u16string(16, u'x'));
    EXPECT_EQ(input.m_codePointBuffer.size(), 32u);
    // Never shrunk.
    Convert(input, u"a");
    EXPECT_EQ(input.m_codePointBuffer.size(), 32u);

    const char16_t pair[] = {u'a', 0xD83D, 0xDE00, 0xD83D, u'b', 0xD83D};
    input.StringToCharArray(pair, 6);
    EXPECT_EQ(Points(input), (std::vector<int32_t>{'a', 0x1F600, 0xD83D, 'b', 0xD83D}));
    // SetCharArray keeps the halves apart.
    input.SetCharArray(pair, 6);
    EXPECT_EQ(Points(input), (std::vector<int32_t>{'a', 0xD83D, 0xDE00, 0xD83D, 'b', 0xD83D}));

    input.StringToCharArray(nullptr, 0);
    EXPECT_EQ(input.CodePointCount(), 0);
}

TEST(TextInput, LineBreakTagInAnyCase)
{
    SCV_TextInput input;
    input.m_inputSource = kTextInputString;
    Convert(input, u"a<br>b<Br>c<BR>d");
    EXPECT_EQ(Points(input), (std::vector<int32_t>{'a', 10, 'b', 10, 'c', 10, 'd'}));
    input.m_isRichText = false;
    Convert(input, u"a<br>b");
    EXPECT_EQ(Points(input), Expected(u"a<br>b"));
    // SetCharArray replaces the tag and its escapes whatever rich text says.
    const std::u16string text = u"a<bR>b\\n";
    input.SetCharArray(text.data(), static_cast<int32_t>(text.size()));
    EXPECT_EQ(Points(input), (std::vector<int32_t>{'a', 10, 'b', 10}));
    EXPECT_EQ(input.m_inputSource, kTextInputSetText);
    const std::vector<int32_t> codes = {'z', '<', 'b', 'r', '>', 'q', '\\', 't'};
    input.SetCharArray(codes.data(), 8, 1, 6);
    EXPECT_EQ(Points(input), (std::vector<int32_t>{10, 'q', '\\'}));
}

TEST(TextInput, StylesReplaceTheirTags)
{
    InstalledStyles installed;
    SCV_TextInput input;
    input.m_inputSource = kTextInputString;
    Convert(input, u"<style=\"quote\">q</style>!");
    EXPECT_EQ(Points(input), Expected(u"<i>\"q\"</i>!"));
    // A style opening another: each closing tag closes the latest, and a
    // line-break tag inside a style becomes a line feed.
    Convert(input, u"<STYLE=title>T</STYLE></style>");
    EXPECT_EQ(Points(input), Expected(u"<b><i>\"T\"</i></b>\n"));
    // Unknown styles stay text; a closing tag with no style writes nothing.
    Convert(input, u"<style=none>x</style>y");
    EXPECT_EQ(Points(input), Expected(u"<style=none>xy"));
    // A style opening itself stops at the nesting bound and leaves the rest as text.
    Convert(input, u"<style=loop>");
    const std::u16string expected = std::u16string(kMaxStyleDepth, u'x') + u"<style=loop>";
    EXPECT_EQ(Points(input), Expected(expected));
    // With rich text off, nothing is replaced.
    input.m_isRichText = false;
    Convert(input, u"<style=quote>");
    EXPECT_EQ(Points(input), Expected(u"<style=quote>"));
}

TEST(TextInput, FormatsNumbers)
{
    struct Case
    {
        std::u16string format;
        float a;
        std::u16string text;
    };
    const Case cases[] = {
        {u"{0:2} m/s", 3.14159f, u"3.14 m/s"}, {u"{0}", -7.0f, u"-7"}, {u"{1}", 5.0f, u"255"}, {u"{0:1} {0}", 2.27f, u"2.3 2.3"},
        {u"{0:0}", 1200.0f, u"1200"}, {u"{0}", 0.0f, u"0"}, {u"[{3}]", 1.0f, u"[]"}, {u"x{0", 1.0f, u"x"}, {u"x{0:", 1.0f, u"x"},
        {u"{0:/}", 1.6f, u"2"}, {u"{0}", 3e9f, u"-2147483648"},
    };
    SCV_TextInput input;
    for (const Case& c : cases)
    {
        input.SetTextFormat(c.format, c.a);
        EXPECT_EQ(std::u16string(input.m_inputCharArray, input.m_charArrayLength), c.text) << std::string(c.format.begin(), c.format.end());
        EXPECT_EQ(input.m_inputSource, kTextInputSetCharArray);
    }
    input.SetTextFormat(u"{0:2} and <br>", 1.0f);
    input.SetTextArrayToCharArray();
    EXPECT_EQ(Points(input), (std::vector<int32_t>{'1', '.', '0', '0', ' ', 'a', 'n', 'd', ' ', 10}));

    // A long format is cut at 255 characters, a long precision too.
    input.SetTextFormat(std::u16string(400, u'y'), 0.0f);
    EXPECT_EQ(input.m_charArrayLength, 255);
    EXPECT_EQ(input.m_inputCharArray[255], 0);
    input.SetTextFormat(u"{0:~}", 1.0f);
    EXPECT_LE(input.m_charArrayLength, 255);
    EXPECT_EQ(input.m_inputCharArray[input.m_charArrayLength], 0);
}

TEST(TextInput, ParsingFollowsTheInputKind)
{
    SCV_TextInput input;
    const std::u16string text = u"a\\nb";
    input.m_inputSource = kTextInputText;
    EXPECT_TRUE(input.ParseInputText(text.data(), 4));
    EXPECT_EQ(Points(input), (std::vector<int32_t>{'a', 10, 'b'}));
    input.SetText(text.data(), 4);
    EXPECT_EQ(input.m_inputSource, kTextInputSetText);
    EXPECT_EQ(Points(input), Expected(u"a\\nb"));
    // Kind 2 keeps the buffer as it is.
    EXPECT_TRUE(input.ParseInputText(u"zz", 2));
    EXPECT_EQ(Points(input), Expected(u"a\\nb"));
    input.SetTextFormat(u"{0:1}", 2.27f);
    EXPECT_TRUE(input.ParseInputText(nullptr, 0));
    EXPECT_EQ(Points(input), Expected(u"2.3"));
    input.m_inputSource = 7;
    EXPECT_FALSE(input.ParseInputText(text.data(), 4));
    EXPECT_EQ(Points(input), Expected(u"2.3"));
}
