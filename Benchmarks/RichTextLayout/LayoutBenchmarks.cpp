// The measuring pass over a 400-character paragraph wrapped at 400 pixels,
// on the regular face built as the data builder builds it (48-pixel distance
// field), at size 36; beside Dear ImGui sizing the same text from the same
// font file at the same em size and wrap width (the anchor only). Each
// reports the height it found. Then seven cards of 40-character readings set
// and rebuilt by the canvas text through the UI scheduler (parse, layout,
// upload), beside Dear ImGui putting the same texts into a draw list; each
// reports its vertices and the time per text. The canvas cards run once
// more with their text info read by a script, and again with the font a
// loaded asset whose script lists its glyphs; then that copy alone.
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikObject.h"
#include "Scripts/RichText/Core/AssetScripts.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/RichText/Core/FontAsset.h"
#include "Scripts/RichText/Layout/WordWrapState.h"
#include "Scripts/RichText/Text/ScrivaneUGUI.h"
#include "Scripts/RichText/Text/Text.h"
#include "Scripts/RichText/Text/TextInfoScripts.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Tests/Scripts/RichTextLayout/ComponentTestSupport.h"
#include "Tests/Scripts/RichTextLayout/LayoutTestSupport.h"
#include "Tools/RichTextAssets/DistanceFieldFont.h"

#include <benchmark/benchmark.h>
#include "Benchmarks/Support/ImGuiAnchor.h"

#include <array>
#include <cfloat>
#include <cstdio>
#include <string>

namespace
{
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kSize = 36.0f;
constexpr float kWrapWidth = 400.0f;

const std::string& Paragraph()
{
    static const std::string text = [] {
        const std::string sentence = "Wind 12.4 m/s from the north north east, gusting to 18.0 m/s over the last ten minutes. ";
        std::string out;
        while (out.size() < 400)
            out += sentence;
        out.resize(400);
        return out;
    }();
    return text;
}

Scrivo::SCV_FontAsset* BuiltRegularFont()
{
    static Scrivo::SCV_FontAsset* font = [] {
        RichTextAssets::DistanceFieldFont made;
        std::string error;
        const std::vector<uint32_t> codes = RichTextAssets::RichTextCharacterSet();
        if (!RichTextAssets::RenderDistanceFieldFont(kFontFile, 48, 8, 9.0f, 512, codes, made, error))
            return static_cast<Scrivo::SCV_FontAsset*>(nullptr);
        auto* asset = new Scrivo::SCV_FontAsset();
        Scrivo::FaceInfo face;
        face.name = "DejaVu Sans";
        face.pointSize = made.pointSize;
        face.scale = 1;
        face.lineHeight = made.lineHeight;
        face.ascender = made.ascender;
        face.descender = made.descender;
        face.subSize = 0.5f;
        face.padding = made.padding;
        face.atlasWidth = float(made.atlasWidth);
        face.atlasHeight = float(made.atlasHeight);
        asset->AddFaceInfo(face);
        asset->AddKerningInfo(Scrivo::KerningTable());
        dynamic_array<Scrivo::SCV_Glyph> glyphs(kMemTempAlloc);
        for (const RichTextAssets::DistanceFieldGlyph& g : made.glyphs)
        {
            Scrivo::SCV_Glyph glyph;
            glyph.id = int32_t(g.code);
            glyph.x = g.x;
            glyph.y = g.y;
            glyph.width = g.width;
            glyph.height = g.height;
            glyph.xOffset = g.xOffset;
            glyph.yOffset = g.yOffset;
            glyph.xAdvance = g.xAdvance;
            glyph.scale = 1;
            glyphs.push_back(glyph);
        }
        asset->AddGlyphInfo(glyphs.data(), glyphs.size());
        asset->ReadFontDefinition();
        return asset;
    }();
    return font;
}

// The built font, or null with the row skipped.
Scrivo::SCV_FontAsset* BuiltRegularFontOrSkip(benchmark::State& state)
{
    Scrivo::SCV_FontAsset* font = BuiltRegularFont();
    if (font == nullptr)
        state.SkipWithError("the font file could not be rendered");
    return font;
}

struct Scene : LayoutTests::LayoutTest
{
    void TestBody() override {}
};

void BM_CalculatePreferredValues_Paragraph(benchmark::State& state)
{
    Scrivo::SCV_FontAsset* font = BuiltRegularFontOrSkip(state);
    if (font == nullptr)
        return;
    Scene scene;
    scene.SetUp();
    const std::string& paragraph = Paragraph();
    const std::u16string content(paragraph.begin(), paragraph.end());
    Scrivo::TextScript* text = scene.NewText(content.c_str(), font);
    text->m_fontSize = kSize;
    text->m_enableWordWrapping = true;
    float height = 0.0f;
    for (auto _ : state)
    {
        text->m_recursiveCount = 0;
        height = Scrivo::CalculatePreferredValuesBase(text, kSize, {kWrapWidth, 32767.0f}, true).y;
        benchmark::DoNotOptimize(height);
    }
    state.counters["height"] = height;
    state.SetItemsProcessed(state.iterations() * int64_t(paragraph.size()));
    scene.TearDown();
}
BENCHMARK(BM_CalculatePreferredValues_Paragraph);

void BM_ImGui_CalcTextSizeA(benchmark::State& state)
{
    // ImGui sizes a face by its ascender-to-descender height; this size gives
    // the same em, so the advances and the wrap are the pass's.
    const Scrivo::SCV_FontAsset* built = BuiltRegularFont();
    const Scrivo::FaceInfo* face = built != nullptr ? built->fontInfo() : nullptr;
    if (face == nullptr)
    {
        state.SkipWithError("the font file could not be rendered");
        return;
    }
    const float pixelHeight = kSize * (face->ascender - face->descender) / face->pointSize;
    ImGuiIO& io = CreateImGuiAnchorContext();
    ImFont* font = io.Fonts->AddFontFromFileTTF(kFontFile, pixelHeight);
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
    const std::string& paragraph = Paragraph();
    ImVec2 size{0.0f, 0.0f};
    for (auto _ : state)
    {
        size = font->CalcTextSizeA(pixelHeight, FLT_MAX, kWrapWidth, paragraph.data(), paragraph.data() + paragraph.size());
        benchmark::DoNotOptimize(size);
    }
    state.counters["height"] = size.y;
    state.SetItemsProcessed(state.iterations() * int64_t(paragraph.size()));
    ImGui::DestroyContext();
}
BENCHMARK(BM_ImGui_CalcTextSizeA);

constexpr int kCards = 7;
constexpr size_t kReadingLength = 40;

// Two rounds of seven readings, each exactly 40 characters, so every
// iteration sets a changed text on every card.
const std::array<std::array<std::string, kCards>, 2>& Readings()
{
    static const auto readings = [] {
        std::array<std::array<std::string, kCards>, 2> out;
        for (int round = 0; round < 2; ++round)
            for (int card = 0; card < kCards; ++card)
            {
                char line[96];
                std::snprintf(line, sizeof(line), "Meter %d: %5.2f m/s %4.1f C %4.1f %%RH %4d ppm", card + 1, 3.0 + card * 1.37 + round * 0.11,
                              20.5 + card * 0.3 + round * 0.2, 41.0 + card + round, 412 + card * 7 + round);
                std::string text(line);
                text.resize(kReadingLength, ' ');
                out[round][card] = text;
            }
        return out;
    }();
    return readings;
}

struct Cards : LayoutTests::ComponentTest
{
    void TestBody() override {}
};

// Seven cards of one text component: each iteration sets every card's text
// to the other round's reading and lets the component rebuild them.
// The font as a loaded asset is: its script holds the glyph list and the
// native font carries the asset's identity, so the text info's records name
// the list's glyphs.
void ListGlyphsInScript(Scrivo::FontAssetScript* script, Scrivo::SCV_FontAsset* font)
{
    Object* asset = script != nullptr ? reinterpret_cast<VorlaEngineScripts::ObjectScript*>(script)->m_CachedPtr : nullptr;
    if (asset == nullptr || script->m_glyphInfoList != nullptr)
        return;
    font->SetInstanceID(asset->GetInstanceID());
    DravikObject* list = dravik_list_new(Scrivo::RichTextClass("SCV_Glyph"), 0);
    for (const Scrivo::SCV_Glyph* n : font->glyphInfoList())
    {
        auto* glyph = reinterpret_cast<Scrivo::TextElementScript*>(dravik_object_new(Scrivo::RichTextClass("SCV_Glyph")));
        glyph->id = n->id;
        glyph->x = n->x;
        glyph->y = n->y;
        glyph->width = n->width;
        glyph->height = n->height;
        glyph->xOffset = n->xOffset;
        glyph->yOffset = n->yOffset;
        glyph->xAdvance = n->xAdvance;
        glyph->scale = n->scale;
        dravik_list_add(list, glyph);
    }
    script->m_glyphInfoList = list;
}

enum class TextInfoRead
{
    None,
    Read,
    ReadWithFontList,
};

// A card's size, wrapping and box, as the home screen gives them.
void ShapeCard(Scrivo::TextScript& text)
{
    text.m_fontSize = kSize;
    text.m_enableWordWrapping = true;
    UIScripts::RectTransformSetSizeDeltaTo(Scrivo::TextRectTransform(&text), {kWrapWidth, 200.0f});
}

template<class Card, class Make, class Rebuild>
void RebuildCards(benchmark::State& state, Make make, Rebuild rebuild, const char* missing, TextInfoRead read = TextInfoRead::None,
                  int changedCards = kCards)
{
    Scrivo::SCV_FontAsset* font = BuiltRegularFontOrSkip(state);
    if (font == nullptr)
        return;
    Cards scene;
    scene.countCalls = false;
    scene.SetUp();
    std::array<Card*, kCards> cards{};
    for (auto& card : cards)
    {
        card = make(scene, font);
        if (card == nullptr)
        {
            state.SkipWithError(missing);
            scene.TearDown();
            return;
        }
        ShapeCard(card->base);
        if (read == TextInfoRead::ReadWithFontList)
            ListGlyphsInScript(card->base.m_fontAsset, font);
        // A script that read the text info once has each layout copied into it.
        if (read != TextInfoRead::None)
            Scrivo::TextGetTextInfo(&card->base);
    }
    std::array<std::array<std::u16string, kCards>, 2> texts;
    for (int round = 0; round < 2; ++round)
        for (int card = 0; card < kCards; ++card)
            texts[round][card] = std::u16string(Readings()[round][card].begin(), Readings()[round][card].end());
    int64_t round = 0;
    for (auto _ : state)
    {
        for (int card = 0; card < changedCards; ++card)
        {
            const std::u16string& text = texts[round & 1][card];
            Scrivo::TextSetText(&cards[card]->base, dravik_string_new_utf16(text.data(), text.size()));
        }
        rebuild();
        ++round;
    }
    int32_t vertices = 0;
    for (auto* card : cards)
        vertices += Scrivo::TextStateOf(&card->base)->textInfo.meshInfo[0].vertexCount;
    state.counters["vertices"] = vertices;
    state.SetItemsProcessed(state.iterations() * changedCards);
    state.counters["per_text"] =
        benchmark::Counter(double(state.iterations() * changedCards), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    scene.TearDown();
}

void BM_ScrivaneUGUI_Rebuild_Cards(benchmark::State& state)
{
    RebuildCards<Scrivo::ScrivaneUGUIScript>(
        state, [](Cards& scene, Scrivo::SCV_FontAsset* font) { return scene.NewComponent(u"", font); },
        [] { LayoutTests::ComponentTest::Settle(); }, "no canvas text");
}
BENCHMARK(BM_ScrivaneUGUI_Rebuild_Cards);

// The same scene with only the first card changing: its records and buffers
// stay in the first-level cache between its rebuilds, which the seven-card
// turn evicts. Against the row above per text, what those misses cost.
void BM_ScrivaneUGUI_Rebuild_OneCard(benchmark::State& state)
{
    RebuildCards<Scrivo::ScrivaneUGUIScript>(
        state, [](Cards& scene, Scrivo::SCV_FontAsset* font) { return scene.NewComponent(u"", font); },
        [] { LayoutTests::ComponentTest::Settle(); }, "no canvas text", TextInfoRead::None, 1);
}
BENCHMARK(BM_ScrivaneUGUI_Rebuild_OneCard);

// The same cards once a script has read their text info, as the home screen's
// do: each rebuild copies the layout into the managed records too.
void BM_ScrivaneUGUI_Rebuild_Cards_TextInfo(benchmark::State& state)
{
    RebuildCards<Scrivo::ScrivaneUGUIScript>(
        state, [](Cards& scene, Scrivo::SCV_FontAsset* font) { return scene.NewComponent(u"", font); },
        [] { LayoutTests::ComponentTest::Settle(); }, "no canvas text", TextInfoRead::Read);
}
BENCHMARK(BM_ScrivaneUGUI_Rebuild_Cards_TextInfo);

// The same, the font a loaded asset with its script's glyph list, as the
// home screen's: a changed character's record names the list's glyph.
void BM_ScrivaneUGUI_Rebuild_Cards_TextInfo_FontList(benchmark::State& state)
{
    RebuildCards<Scrivo::ScrivaneUGUIScript>(
        state, [](Cards& scene, Scrivo::SCV_FontAsset* font) { return scene.NewComponent(u"", font); },
        [] { LayoutTests::ComponentTest::Settle(); }, "no canvas text", TextInfoRead::ReadWithFontList);
}
BENCHMARK(BM_ScrivaneUGUI_Rebuild_Cards_TextInfo_FontList);

// The same seven cards as world texts: set, rebuilt at a camera's pre-cull,
// their meshes filled.
void BM_Scrivane_Rebuild_Cards(benchmark::State& state)
{
    RebuildCards<Scrivo::ScrivaneScript>(
        state, [](Cards& scene, Scrivo::SCV_FontAsset* font) { return scene.NewWorldComponent(u"", font); },
        [] { LayoutTests::ComponentTest::PreCull(); }, "no world text");
}
BENCHMARK(BM_Scrivane_Rebuild_Cards);

// The copy alone: each card's text info copied into the record a script
// holds, from the layouts of the two rounds' readings in turn, as after each
// rebuild of the row above (the font's glyph list in its script).
void BM_TextInfo_Copy_Cards(benchmark::State& state)
{
    Scrivo::SCV_FontAsset* font = BuiltRegularFontOrSkip(state);
    if (font == nullptr)
        return;
    Cards scene;
    scene.countCalls = false;
    scene.SetUp();
    std::array<std::array<Scrivo::ScrivaneUGUIScript*, kCards>, 2> laidOut{};
    for (int round = 0; round < 2; ++round)
        for (int card = 0; card < kCards; ++card)
        {
            Scrivo::ScrivaneUGUIScript* t = scene.NewComponent(u"", font);
            if (t == nullptr)
            {
                state.SkipWithError("no canvas text");
                scene.TearDown();
                return;
            }
            ShapeCard(t->base);
            ListGlyphsInScript(t->base.m_fontAsset, font);
            const std::u16string text(Readings()[round][card].begin(), Readings()[round][card].end());
            Scrivo::TextSetText(&t->base, dravik_string_new_utf16(text.data(), text.size()));
            laidOut[round][card] = t;
        }
    LayoutTests::ComponentTest::Settle();
    std::array<Scrivo::TextInfoScript*, kCards> records{};
    for (int card = 0; card < kCards; ++card)
    {
        Scrivo::TextScript* text = &laidOut[0][card]->base;
        records[card] = Scrivo::NewTextInfoScript(text, &Scrivo::TextStateOf(text)->textInfo);
        dravik_gchandle_new(reinterpret_cast<DravikObject*>(records[card]), false);
    }
    int64_t round = 1;
    for (auto _ : state)
    {
        for (int card = 0; card < kCards; ++card)
        {
            Scrivo::TextScript* text = &laidOut[round & 1][card]->base;
            Scrivo::CopyTextInfoScript(*records[card], &laidOut[0][card]->base, Scrivo::TextStateOf(text)->textInfo);
        }
        benchmark::DoNotOptimize(records.data());
        ++round;
    }
    state.SetItemsProcessed(state.iterations() * kCards);
    state.counters["per_text"] = benchmark::Counter(double(state.iterations() * kCards), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    scene.TearDown();
}
BENCHMARK(BM_TextInfo_Copy_Cards);

void BM_ImGui_AddText_Cards(benchmark::State& state)
{
    const Scrivo::SCV_FontAsset* built = BuiltRegularFont();
    const Scrivo::FaceInfo* face = built != nullptr ? built->fontInfo() : nullptr;
    if (face == nullptr)
    {
        state.SkipWithError("the font file could not be rendered");
        return;
    }
    const float pixelHeight = kSize * (face->ascender - face->descender) / face->pointSize;
    ImGuiIO& io = CreateImGuiAnchorContext();
    ImFont* font = io.Fonts->AddFontFromFileTTF(kFontFile, pixelHeight);
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
    ImDrawList list(ImGui::GetDrawListSharedData());
    int64_t round = 0;
    for (auto _ : state)
    {
        list._ResetForNewFrame();
        list.PushClipRect(ImVec2(0.0f, 0.0f), ImVec2(4096.0f, 4096.0f));
        list.PushTextureID(io.Fonts->TexID);
        for (int card = 0; card < kCards; ++card)
        {
            const std::string& text = Readings()[round & 1][card];
            list.AddText(font, pixelHeight, ImVec2(0.0f, 200.0f * card), 0xFFFFFFFF, text.data(), text.data() + text.size(), kWrapWidth);
        }
        benchmark::DoNotOptimize(list.VtxBuffer.Data);
        ++round;
    }
    state.counters["vertices"] = list.VtxBuffer.Size;
    state.SetItemsProcessed(state.iterations() * kCards);
    state.counters["per_text"] = benchmark::Counter(double(state.iterations() * kCards), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    ImGui::DestroyContext();
}
BENCHMARK(BM_ImGui_AddText_Cards);

} // namespace
