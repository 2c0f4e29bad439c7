// The measuring pass over a 400-character paragraph wrapped at 400 pixels,
// on the regular face built as the data builder builds it (48-pixel distance
// field), at size 36; beside Dear ImGui sizing the same text from the same
// font file at the same em size and wrap width (the anchor only). Each
// reports the height it found.
#include "Platform/ManagedRuntime/DravikObject.h"
#include "Scripts/RichText/Core/FontAsset.h"
#include "Scripts/RichText/Layout/WordWrapState.h"
#include "Tests/Scripts/RichTextLayout/LayoutTestSupport.h"
#include "Tools/RichTextAssets/DistanceFieldFont.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cfloat>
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

struct Scene : LayoutTests::LayoutTest
{
    void TestBody() override {}
};

void BM_CalculatePreferredValues_Paragraph(benchmark::State& state)
{
    Scrivo::SCV_FontAsset* font = BuiltRegularFont();
    if (font == nullptr)
    {
        state.SkipWithError("the font file could not be rendered");
        return;
    }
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
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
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

} // namespace
