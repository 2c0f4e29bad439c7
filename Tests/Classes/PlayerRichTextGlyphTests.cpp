// The whole player drawing one 'H' of the built distance-field font: at the
// first frame the settings come through Resources.Load, the default font's
// 'H' becomes a quad at 192 px (four times the atlas's size) on the first
// scene's overlay renderer "A", with the font's own material and atlas, below
// the scene's square where the background is plain. The
// capture of frame 3 is compared with PIL's 'H' of the same file at that
// size. The scale ratios and padding of the built material are printed too.
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/UIShaderNames.h"
#include "Scripts/RichText/Core/AssetScripts.h"
#include "Scripts/RichText/Core/ShaderUtilities.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace playerscene;

namespace
{
// Canvas units (origin at the screen's centre, y up) of the pen and the size drawn.
constexpr float kPenX = -72.0f, kBaseline = -400.0f, kSize = 192.0f;

// Writes the pen into the folder.
class GlyphController : public CountingController
{
public:
    explicit GlyphController(std::string folder) : m_Folder(std::move(folder)) {}

private:
    void BeforeFrame(uint64_t frame) override
    {
        if (frame == 1)
            Give();
    }

    void Give()
    {
        DravikMethod* getter = dravik_class_get_method_from_name(Scrivo::RichTextClass("SCV_Settings"), "get_instance", 0);
        DravikObject* exception = nullptr;
        if (getter != nullptr)
            dravik_runtime_invoke(getter, nullptr, nullptr, &exception);
        Scrivo::SCV_Settings* settings = Scrivo::SCV_Settings::instance();
        Scrivo::SCV_FontAsset* font = settings != nullptr ? settings->defaultFontAsset : nullptr;
        UI::CanvasRenderer* renderer = RendererOf("A");
        if (font == nullptr || font->characterDictionary() == nullptr || font->material == nullptr || font->atlas == nullptr ||
            renderer == nullptr)
        {
            std::fprintf(stderr, "no font asset, material, atlas or renderer\n");
            return;
        }
        const Scrivo::SCV_Glyph* glyph = font->FindGlyph('H');
        const Scrivo::FaceInfo& face = *font->fontInfo();
        if (glyph == nullptr)
        {
            std::fprintf(stderr, "no H\n");
            return;
        }
        // The quad covers the glyph's rectangle and the spread around it.
        const float scale = kSize / face.pointSize, pad = face.padding;
        const float left = kPenX + (glyph->xOffset - pad) * scale, right = kPenX + (glyph->xOffset + glyph->width + pad) * scale;
        const float top = kBaseline + (glyph->yOffset + pad) * scale, bottom = kBaseline + (glyph->yOffset - glyph->height - pad) * scale;
        const float u0 = (glyph->x - pad) / face.atlasWidth, u1 = (glyph->x + glyph->width + pad) / face.atlasWidth;
        const float v0 = 1.0f - (glyph->y - pad) / face.atlasHeight, v1 = 1.0f - (glyph->y + glyph->height + pad) / face.atlasHeight;
        const Vector3f positions[] = {{left, bottom, 0}, {left, top, 0}, {right, top, 0}, {right, bottom, 0}};
        const ColorRGBA32 colors[] = {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255),
                                      ColorRGBA32(255, 255, 255, 255)};
        const float uv[] = {u0, v1, u0, v0, u1, v0, u1, v1};
        const uint32_t indices[] = {0, 1, 2, 2, 3, 0};
        GiveMesh(*renderer, NewMesh(positions, 4, indices, 6, colors, uv), font->material, font->atlas, ColorRGBAf(1, 1, 1, 1));

        Scrivo::NativeMaterialView view(*font->material);
        const float padding = Scrivo::ShaderUtilities::GetPadding(&view, false, false);
        const float extra = Scrivo::ShaderUtilities::GetPadding(&view, true, false);
        std::fprintf(stderr, "shader %s ratio A %.4f B %.4f C %.4f padding %.2f extra %.2f\n",
                     font->material->GetShader() != nullptr ? font->material->GetShader()->GetName() : "-",
                     font->material->GetFloat(Lumaq::FastPropertyName(UI::kScaleRatioA)),
                     font->material->GetFloat(Lumaq::FastPropertyName(UI::kScaleRatioB)),
                     font->material->GetFloat(Lumaq::FastPropertyName(UI::kScaleRatioC)), padding, extra);
        FILE* file = std::fopen((m_Folder + "/pen.txt").c_str(), "w");
        std::fprintf(file, "%.3f %.3f %.1f\n", kPenX, kBaseline, kSize);
        std::fclose(file);
    }

    std::string m_Folder;
};

} // namespace

// Without effects the face's ratio is (9 - 1) / 9 and the glow's and
// underlay's take the bold weight's quarter off: (8 - 0.125 x 8) / 9; the
// padding is half a pixel, and a whole gradient scale more with the extra.
TEST(PlayerRichTextGlyphDeathTest, TheBuiltFontsHMatchesPILsHAtFourTimesItsSize)
{
    const std::string folder = MakeTestFolder("richtext-glyph");
    EXPECT_EXIT(std::exit(RunBuiltPlayerHere(*new GlyphController(folder), 3, folder, 3)), ::testing::ExitedWithCode(0),
                "shader Scrivane/Distance Field ratio A 0.8889 B 0.7778 C 0.7778 padding 0.50 extra 9.50\n");
    int status = -1;
    const std::string out = RunReference("richtext_glyph_reference.py", folder, "", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("glyph matches"), std::string::npos) << out;
}
