// Arbitrary UTF-16 text through the markup tag scanner at every opener, and
// each scanned value through the number, list and colour readers.
#include "Scripts/RichText/Markup/MarkupTags.h"
#include "Scripts/RichText/Markup/MarkupValues.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstring>
#include <string>
#include <vector>

// Runs the tag scanner alone, with no layout state or managed runtime. An opener inside a tag
// already scanned is tried as well, because the loop does not jump to the end index. One scratch
// object serves the whole input, so a scan starts with what the last one left in it. The values
// read are thrown away; what counts is that the readers stay in bounds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Scrivo;
    QuietFuzzLog();
    // The extra zero ends the text, so even an empty input has one entry and the last entry is
    // never an opener. That keeps i + 1 a valid index below.
    std::vector<int32_t> points(size / 2 + 1, 0);
    for (size_t i = 0; i + 1 < size; i += 2)
        points[i / 2] = static_cast<int32_t>(data[i] | (data[i + 1] << 8));
    const int32_t length = static_cast<int32_t>(points.size());
    MarkupTagScratch scratch;
    for (int32_t i = 0; i < length; ++i)
    {
        if (points[i] != '<')
            continue;
        int32_t endIndex = -1;
        const bool ok = ScanMarkupTag(points.data(), length, i + 1, endIndex, scratch);
        // The end index must be valid for a rejected tag too, so this check comes before the
        // result is looked at.
        if (endIndex < i + 1 || endIndex >= length)
            __builtin_trap();
        if (!ok)
            continue;
        // The tag's characters end with a zero inside the buffer, so the count has to stay below
        // the buffer length.
        if (scratch.tagCharCount < 0 || scratch.tagCharCount >= kTagCharBufferLength || scratch.tagCharBuffer[scratch.tagCharCount] != 0)
            __builtin_trap();
        const std::u16string_view tag = scratch.TagChars();
        HexCharsToColor(tag, scratch.tagCharCount);
        for (const XML_TagAttribute& attribute : scratch.tagAttributes)
        {
            int32_t lastIndex = 0;
            ConvertToFloat(tag, attribute.valueStart, attribute.valueLength, lastIndex);
            HexCharsToColor(tag, attribute.valueStart, attribute.valueLength);
            const int32_t count = GetAttributeParameters(tag, attribute.valueStart, attribute.valueLength, scratch.attributeParameterValues, kAttributeParameterCount);
            // The reader may fill at most as many values as the array passed to it is said to
            // hold.
            if (count < 0 || count > kAttributeParameterCount)
                __builtin_trap();
            TruncateToInt(scratch.attributeParameterValues[0]);
        }
    }
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    const char16_t* const seeds[] = {u"<b>bold</b> <i>x</i>", u"<color=#FF8000>o</color><#F80>x", u"<size=+10>a<size=200%>b</size>",
                                     u"<font=\"Big Font\" material=\"Glow\">f</font>", u"<sprite=2><sprite anim=\"0,3,12\" tint=1>",
                                     u"<align=center>c</align><x=1 x=1 x=1 x=1 x=1 x=1 x=1 x=1 >", u"<noparse><b></noparse>",
                                     u"<a b c><<b><mspace=1.2.3e>", u"<link=\"id\">t</link><u color=#00FF0080>"};
    bool ok = true;
    int i = 0;
    for (const char16_t* seed : seeds)
    {
        std::string bytes;
        for (const char16_t* c = seed; *c != 0; ++c)
        {
            // Low byte first, as the entry point reads them: '<' is stored as 3C 00.
            bytes.push_back(static_cast<char>(*c & 0xFF));
            bytes.push_back(static_cast<char>(*c >> 8));
        }
        ok = ok && SaveFuzzSeed(folder, "markup-" + std::to_string(i++), bytes);
    }
    return ok;
}
