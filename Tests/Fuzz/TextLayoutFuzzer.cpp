// Arbitrary UTF-16 rich text laid out by the canvas component on the test
// font: byte 0 picks wrapping, automatic sizing, kerning, the overrun
// alignment and the character-width adjustment, byte 1 the rectangle's
// width and the overflow mode, byte 2 its height; the rest is the text. The
// layout must end, keep its counts inside the records and lines, leave no
// line record pointing past its records, and leave finite positions.
#include "Scripts/RichText/Text/ScrivaneUGUI.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Fuzz/FuzzTestEnvironment.h"
#include "Tests/Scripts/RichTextLayout/ComponentTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
struct Scene : LayoutTests::ComponentTest
{
    void TestBody() override {}
};

constexpr size_t kMaxCharacters = 2048;

// The scene makes its own script manager after the environment boots.
TEST(TextLayoutFuzzStartUp, Boots) {}

bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Scrivo;
    QuietFuzzLog();
    if (size < 3 || !BootTestEnvironmentOnce("vorla_fuzz_textlayout", "TextLayoutFuzzStartUp.*"))
        return 0;
    static Scene* scene = [] {
        auto* made = new Scene();
        made->SetUp();
        // Destroyed before the leak check at exit: a live text's native state
        // is held only from the collector's heap, which the checker does not scan.
        std::atexit([] { scene->TearDown(); });
        return made;
    }();
    static ScrivaneUGUIScript* component = scene->NewComponent(u"");
    if (component == nullptr)
        return 0;
    TextScript* text = &component->base;
    std::u16string content;
    for (size_t i = 3; i + 1 < size && content.size() < kMaxCharacters; i += 2)
        content.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    const uint8_t flags = data[0];
    text->m_enableWordWrapping = (flags & 1) != 0;
    text->m_enableAutoSizing = (flags & 2) != 0;
    text->m_enableKerning = (flags & 4) != 0;
    text->m_textAlignment = (flags & 8) != 0 ? 0x110 : 0x101;
    text->m_charWidthMaxAdj = (flags & 16) != 0 ? 5.0f : 0.0f;
    text->m_lineSpacingMax = (flags & 32) != 0 ? -3.0f : 0.0f;
    text->m_isRightToLeft = (flags & 64) != 0;
    text->m_firstVisibleCharacter = (flags & 128) != 0 ? 2 : 0;
    text->m_overflowMode = (data[1] >> 5) % 7;
    // Automatic sizing leaves its size behind: every input starts from 10.
    text->m_fontSize = 10.0f;
    text->m_fontSizeMin = 4.0f;
    text->m_fontSizeMax = 40.0f;
    text->m_fontSizeBase = 40.0f;
    UIScripts::RectTransformSetSizeDeltaTo(TextRectTransform(text), {5.0f + (data[1] & 31) * 8.0f, 5.0f + data[2]});
    TextComputeMarginSize(text);
    TextSetText(text, dravik_string_new_utf16(content.data(), content.size()));
    TextForceMeshUpdate(text, false);

    const SCV_TextInfo& info = TextStateOf(text)->textInfo;
    if (info.characterCount < 0 || info.characterCount > static_cast<int32_t>(info.characterInfo.size()))
        __builtin_trap();
    if (info.lineCount < 0 || info.lineCount > static_cast<int32_t>(info.lineInfo.size()))
        __builtin_trap();
    for (int32_t i = 0; i < info.characterCount; ++i)
    {
        const SCV_CharacterInfo& r = info.characterInfo[i];
        if (r.isVisible && (!Finite(r.bottomLeft) || !Finite(r.topRight)))
            __builtin_trap();
        if (r.lineNumber < 0 || r.lineNumber >= static_cast<int32_t>(info.lineInfo.size()))
            __builtin_trap();
    }
    // No line record, closed or not, points past this layout's records.
    for (const SCV_LineInfo& line : info.lineInfo)
        for (int32_t index : {line.firstCharacterIndex, line.firstVisibleCharacterIndex, line.lastCharacterIndex, line.lastVisibleCharacterIndex})
            if (index < 0 || (info.characterCount > 0 && index >= info.characterCount))
                __builtin_trap();
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    const struct
    {
        uint8_t flags, widthAndMode, height;
        const char16_t* text;
    } seeds[] = {
        {1, 8, 200, u"Wind 12.4 m/s from the north"},
        {3, 4, 30, u"abcdefghijklmnop qrstuvwxyz"},
        {1, 6, 200, u"ab\u00ADcd\u00ADef\u00ADgh"},
        {9, 5, 200, u"\u4E00\u4E8C\u4E09\u56DB\u4E00\u4E8C"},
        {17, 3, 40, u"<b>bold</b> <i>x</i> <size=200%>big</size>"},
        {1, 0x20 | 4, 20, u"ellipsis on a line much too long"},
        {1, 0x60 | 4, 20, u"truncated\nbelow\nthe\nbottom"},
        {1, 0xA0 | 8, 25, u"a\nb\nc\nd\ne\nf"},
        {35, 8, 25, u"spacing\nshrinks\nfirst"},
        {65, 8, 200, u"<sup>right</sup> to <sub>left</sub>"},
        {129, 0, 200, u"hidden first wide"},
        {7, 2, 12, u"<indent=50>ab cd<mspace=3>ef</mspace><cspace=-20>gh<rotate=45>ij</rotate>"},
        {3, 1, 200, u"<nobr>no break here</nobr> \u200B\u00A0\u2011<sprite=0>"},
    };
    bool ok = true;
    int i = 0;
    for (const auto& seed : seeds)
    {
        std::string bytes;
        bytes.push_back(static_cast<char>(seed.flags));
        bytes.push_back(static_cast<char>(seed.widthAndMode));
        bytes.push_back(static_cast<char>(seed.height));
        for (const char16_t* c = seed.text; *c != 0; ++c)
        {
            bytes.push_back(static_cast<char>(*c & 0xFF));
            bytes.push_back(static_cast<char>(*c >> 8));
        }
        ok = ok && SaveFuzzSeed(folder, "layout-" + std::to_string(i++), bytes);
    }
    return ok;
}
