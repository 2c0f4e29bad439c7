// Arbitrary UTF-16 rich text measured by the measuring pass on a test text:
// byte 0 picks wrapping, automatic sizing, kerning, the overrun alignment
// and the character-width adjustment, byte 1 the width; the rest is the
// text. The pass must end, keep its counts inside the records and give
// finite sizes.
#include "Scripts/RichText/Layout/WordWrapState.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Fuzz/FuzzTestEnvironment.h"
#include "Tests/Scripts/RichTextLayout/LayoutTestSupport.h"

#include <cmath>
#include <string>

namespace
{
// The entry point measures one string per call on a scene and text object that live for the whole
// process, so the fields an input varies are set again on each call. The environment has to boot
// before the scene is built. Settings then go onto the text component and its parser state, the
// preferred-size calculation runs, and a trap reports a bad result. The seed writer emits bytes in
// the order in which the entry point reads them.
struct Scene : LayoutTests::LayoutTest
{
    void TestBody() override {}
};

constexpr size_t kMaxCharacters = 2048;

// The scene makes its own script manager after the environment boots.
TEST(TextMeasuringFuzzStartUp, Boots) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Scrivo;
    QuietFuzzLog();
    if (size < 2 || !BootTestEnvironmentOnce("vorla_fuzz_textmeasuring", "TextMeasuringFuzzStartUp.*"))
        return 0;
    static Scene* scene = [] {
        auto* made = new Scene();
        made->SetUp();
        return made;
    }();
    // Initialised once per process: a null result is kept as well, and every later input then
    // returns at once.
    static TextScript* text = scene->NewText(u"");
    if (text == nullptr)
        return 0;
    std::u16string content;
    // Characters are built low byte first, so 0x41 0x00 gives u'A'. An odd last byte is dropped,
    // and unpaired surrogates go through unchanged.
    for (size_t i = 2; i + 1 < size && content.size() < kMaxCharacters; i += 2)
        content.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    const uint8_t flags = data[0];
    text->m_enableWordWrapping = (flags & 1) != 0;
    text->m_enableAutoSizing = (flags & 2) != 0;
    text->m_enableKerning = (flags & 4) != 0;
    text->m_textAlignment = (flags & 8) != 0 ? 0x110 : 0x101;
    text->m_charWidthMaxAdj = (flags & 16) != 0 ? 5.0f : 0.0f;
    text->m_fontSizeMin = 4.0f;
    text->m_fontSizeMax = 40.0f;
    LayoutTests::LayoutTest::SetContent(text, content.c_str());
    // Gives widths from 5 to 515 in steps of 2; a byte of 20 gives 45.
    const float width = 5.0f + data[1] * 2.0f;
    // The text outlives the call, so the count left by the previous input has to be cleared.
    text->m_recursiveCount = 0;
    // Automatic sizing starts from the upper limit of 40; otherwise the text's own size is used,
    // which this function never changes.
    const float fontSize = text->m_enableAutoSizing ? text->m_fontSizeMax : text->m_fontSize;
    SCV_TextState* state = TextStateOf(text);
    state->m_minFontSize = text->m_fontSizeMin;
    state->m_maxFontSize = text->m_fontSizeMax;
    state->m_charWidthAdjDelta = 0.0f;
    const VorlaEngineScripts::Vector2Script measured =
        CalculatePreferredValuesBase(text, fontSize, {width, 32767.0f}, !text->m_enableAutoSizing);
    if (!std::isfinite(measured.x) || !std::isfinite(measured.y))
        __builtin_trap();
    // A count equal to the array size is still in range, since it is a count and not an index.
    if (state->markup.m_characterCount < 0 || state->markup.m_characterCount > static_cast<int32_t>(state->textInfo.characterInfo.size()))
        __builtin_trap();
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    // Flags add up as the entry point reads them: 17 is wrapping (1) plus the width adjustment
    // (16), and 9 is wrapping plus the 0x110 alignment.
    const struct
    {
        uint8_t flags, width;
        const char16_t* text;
    } seeds[] = {
        {1, 20, u"Wind 12.4 m/s from the north"},
        {3, 10, u"abcdefghijklmnop qrstuvwxyz"},
        {1, 15, u"ab\u00ADcd\u00ADef\u00ADgh"},
        {9, 12, u"\u4E00\u4E8C\u4E09\u56DB\u4E00\u4E8C"},
        {17, 8, u"<b>bold</b> <i>x</i> <size=200%>big</size>"},
        {1, 30, u"<line-height=20>a\nb\rc\td"},
        {7, 5, u"<indent=50>ab cd<mspace=3>ef</mspace><cspace=-20>gh"},
        {3, 1, u"<nobr>no break here</nobr> \u200B\u00A0\u2011"},
    };
    bool ok = true;
    int i = 0;
    for (const auto& seed : seeds)
    {
        std::string bytes;
        bytes.push_back(static_cast<char>(seed.flags));
        bytes.push_back(static_cast<char>(seed.width));
        for (const char16_t* c = seed.text; *c != 0; ++c)
        {
            bytes.push_back(static_cast<char>(*c & 0xFF));
            bytes.push_back(static_cast<char>(*c >> 8));
        }
        // After a failed save the short circuit skips the remaining seeds, and the counter no
        // longer advances.
        ok = ok && SaveFuzzSeed(folder, "measure-" + std::to_string(i++), bytes);
    }
    return ok;
}
