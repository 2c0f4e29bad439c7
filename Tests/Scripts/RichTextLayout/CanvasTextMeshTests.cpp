// The meshes seven canvas texts hand their renderers through rounds of
// rebuilds (changed readings of the same length, a shorter one with markup
// and a return to the first round), on a font whose glyphs all differ in
// size, offset, advance and atlas place. Each round's meshes are compared with
// digests taken before the rebuild path reused buffers and skipped unchanged
// channels, so no laid-out glyph, channel, index or bound moved.
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Scripts/RichText/Core/FontAsset.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Tests/Scripts/RichTextLayout/ComponentTestSupport.h"
#include "Tests/Support/MeshDigest.h"

#include <array>
#include <cstdio>
#include <string>

using namespace Scrivo;
using namespace VorlaEngineScripts;
using namespace LayoutTests;

namespace
{
// Built on first use and kept for the rest of the run, so the reference stays valid. The expected
// digests depend on these metrics, and changing one that reaches the mesh changes them.
SCV_FontAsset& VariedFont()
{
    static SCV_FontAsset* font = [] {
        auto* made = new SCV_FontAsset();
        FaceInfo face;
        face.name = "Varied Sans";
        face.pointSize = 20;
        face.scale = 1;
        face.lineHeight = 24;
        face.ascender = 17;
        face.descender = -5;
        face.capHeight = 14;
        face.tabWidth = 20;
        face.subSize = 0.5f;
        face.padding = 4;
        face.atlasWidth = 512;
        face.atlasHeight = 512;
        made->AddFaceInfo(face);
        made->AddKerningInfo(KerningTable());
        dynamic_array<SCV_Glyph> glyphs(kMemTempAlloc);
        // Covers printable ASCII, so the characters of Reading have glyphs of their own.
        for (int32_t code = 32; code <= 126; ++code)
        {
            SCV_Glyph g;
            g.id = code;
            // Code 65 gives x = 2405 % 480 = 5, y = 3445 % 480 = 85, width 14, height 6 and
            // advance 8.25. The modulus of 480 leaves room for the largest glyph, 14 by 18, inside
            // the 512 atlas.
            g.x = float((code * 37) % 480);
            g.y = float((code * 53) % 480);
            g.width = float(4 + code % 11);
            g.height = float(6 + code % 13);
            g.xOffset = float(code % 3) - 1.0f;
            g.yOffset = float(10 + code % 7);
            g.xAdvance = float(6 + code % 9) + 0.25f;
            g.scale = 1;
            glyphs.push_back(g);
        }
        made->AddGlyphInfo(glyphs.data(), glyphs.size());
        made->ReadFontDefinition();
        return made;
    }();
    return *font;
}

constexpr int kCards = 7;

std::u16string Reading(int round, int card)
{
    char line[96];
    std::snprintf(line, sizeof(line), "Meter %d: %5.2f m/s %4.1f C %4.1f %%RH %4d ppm", card + 1, 3.0 + card * 1.37 + round * 0.11,
                  20.5 + card * 0.3 + round * 0.2, 41.0 + card + round, 412 + card * 7 + round);
    std::string text(line);
    // The formatted lines are 43 characters long, so this cuts the final ppm and gives rounds 0
    // and 1 equal lengths.
    text.resize(40, ' ');
    // Even cards show 12 bold characters, a space and 9 coloured ones, 22 in all, and odd cards 25
    // plain ones. Both are shorter than the usual 40, so the mesh has to drop glyphs.
    if (round == 2)
        text = card % 2 == 0 ? "<b>" + text.substr(0, 12) + "</b> <color=#ff8000>" + text.substr(13, 9) + "</color>" : text.substr(0, 25);
    return std::u16string(text.begin(), text.end());
}

struct CanvasTextMesh : ComponentTest
{
};

TEST_F(CanvasTextMesh, RebuiltCardsHandTheirRenderersTheSameMeshes)
{
    // Must be set before NewComponent, which picks the class from it.
    countCalls = false;
    std::array<ScrivaneUGUIScript*, kCards> cards{};
    for (auto& card : cards)
    {
        card = NewComponent(u"", &VariedFont());
        ASSERT_NE(card, nullptr);
        card->base.m_fontSize = 36.0f;
        card->base.m_enableWordWrapping = true;
        UIScripts::RectTransformSetSizeDeltaTo(TextRectTransform(&card->base), {400.0f, 200.0f});
    }
    // Rounds 0 and 1 come back after other content, the last one straight after the shorter round.
    // Their digests must repeat, so anything left in a reused buffer would show.
    const int rounds[] = {0, 1, 0, 2, 1};
    const uint64_t expected[] = {0x4bddc336387daa26, 0x1b3f282115226c06, 0x4bddc336387daa26, 0xb3bbc8f2430b5676, 0x1b3f282115226c06};
    for (size_t r = 0; r < std::size(rounds); ++r)
    {
        for (int card = 0; card < kCards; ++card)
        {
            const std::u16string text = Reading(rounds[r], card);
            TextSetText(&cards[card]->base, dravik_string_new_utf16(text.data(), text.size()));
        }
        Settle();
        uint64_t digest = 0;
        for (ScrivaneUGUIScript* card : cards)
        {
            const SCV_MeshInfo& info = TextStateOf(&card->base)->textInfo.meshInfo[0];
            ASSERT_NE(info.mesh, nullptr);
            auto* renderer = dynamic_pptr_cast<UI::CanvasRenderer>(reinterpret_cast<ObjectScript*>(card->m_canvasRenderer)->m_CachedPtr);
            ASSERT_NE(renderer, nullptr);
            // The renderer must point at the text's own mesh data, so the digest taken from that
            // mesh covers what is drawn.
            ASSERT_EQ(renderer->GetMeshData(), &info.mesh->GetSharedMeshData());
            // Multiplying by 31 makes the order of the cards count; the unsigned overflow wraps
            // harmlessly.
            digest = digest * 31 + meshdigest::Digest(info.mesh->GetSharedMeshData(), info.mesh->GetLocalAABB());
        }
        EXPECT_EQ(digest, expected[r]) << "round " << r;
    }
}
} // namespace
