// The whole player drawing legacy text through an overlay canvas: at the
// first frame the text generator lays out "Vorla 25.0" with the built-in
// font and the first scene's renderer "A" gets its quads, the font's
// material and its atlas. The capture of frame 3 is compared with numpy's
// composition of python3-freetype's bitmaps of the same file at the
// generator's pen positions: every pixel within 8 levels.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/UTF16String.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/FontImpl.h"
#include "Runtime/TextRendering/NativeTextGenerator.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace playerscene;

namespace
{
// Writes the pens into the folder.
class TextCanvasController : public CountingController
{
public:
    explicit TextCanvasController(std::string folder) : m_Folder(std::move(folder)) {}

private:
    void BeforeFrame(uint64_t frame) override
    {
        if (frame == 1)
            Give();
    }

    void Give()
    {
        TextRenderingPrivate::FontImpl* font = TextRenderingPrivate::GetBuiltinFontImpl();
        UI::CanvasRenderer* renderer = RendererOf("A");
        if (font == nullptr || renderer == nullptr)
        {
            std::fprintf(stderr, "no built-in font or renderer\n");
            return;
        }
        UTF16String text("Vorla 25.0", kMemTempAlloc);
        dynamic_array<UI::UIVertex> vertices(kMemTempAlloc);
        vertices.resize_initialized(size_t(text.GetLength()) * 4 + 4);
        TextRenderingPrivate::NativeTextGenerator generator(text, font, ColorRGBA32(255, 255, 255, 255), 0, 1.0f,
                                                            Vector2f(0.0f, FLT_MAX), false, 0, 1.0f, 0, 4, true, 1.0f,
                                                            1.0f, false, false, &vertices);
        if (!generator.Setup() || !generator.ProcessString(nullptr))
        {
            std::fprintf(stderr, "layout failed\n");
            return;
        }
        Material* material = font->GetFont().GetMaterial();
        Texture* atlas = font->GetFont().GetTexture();
        if (material == nullptr || atlas == nullptr)
        {
            std::fprintf(stderr, "no font material or atlas\n");
            return;
        }
        // The generator's lines run down and the canvas's y up, as a text
        // mesh's negative y scale turns them. The canvas origin is the
        // screen's centre, x 562.5: half a pixel puts the glyphs' pixels on
        // whole pixels; the baseline goes 100 up, over the scene's square.
        const Vector2f shift(0.5f, 100.0f);
        const int count = text.GetLength();
        std::vector<Vector3f> positions;
        std::vector<ColorRGBA32> colors;
        std::vector<float> uv;
        std::vector<uint32_t> indices;
        for (int i = 0; i < count * 4; ++i)
        {
            const Vector3f& p = vertices[i].position;
            positions.push_back(Vector3f(p.x + shift.x, shift.y - p.y, p.z));
            colors.push_back(vertices[i].color);
            uv.push_back(vertices[i].uv0.x);
            uv.push_back(vertices[i].uv0.y);
        }
        for (int quad = 0; quad < count; ++quad)
            for (uint32_t corner : {0u, 1u, 2u, 2u, 3u, 0u})
                indices.push_back(uint32_t(quad) * 4 + corner);
        GiveMesh(*renderer, NewMesh(positions.data(), int(positions.size()), indices.data(), uint32_t(indices.size()), colors.data(), uv.data()),
                 material, atlas, ColorRGBAf(1, 1, 1, 1));

        // Each character's pen on the baseline, in canvas units: the cursor
        // is at the line's top and pixel-correct layout puts the baseline on
        // the whole pixel nearest the ascent.
        const float ascent =
            std::round(font->m_Ascent * float(generator.GetPixelSize()) / float(font->GetFont().GetFontSize()));
        FILE* file = std::fopen((m_Folder + "/pens.txt").c_str(), "w");
        for (int i = 0; i < count; ++i)
        {
            const Vector2f cursor = generator.GetCursorPositions()[size_t(i)];
            std::fprintf(file, "%d %.3f %.3f\n", int(text[i]), cursor.x + shift.x, shift.y - (cursor.y + ascent));
        }
        std::fclose(file);
        std::fprintf(stderr, "material %s\n", material->GetShader() != nullptr ? material->GetShader()->GetName() : "-");
    }

    std::string m_Folder;
};

} // namespace

TEST(PlayerCanvasTextDeathTest, GeneratedTextOnAnOverlayCanvasShowsFreeTypesInkWhereItsPensPutIt)
{
    const std::string folder = MakeTestFolder("canvas-text");
    EXPECT_EXIT(std::exit(RunBuiltPlayerHere(*new TextCanvasController(folder), 3, folder, 3)), ::testing::ExitedWithCode(0), "material Hidden/Font\n");
    int status = -1;
    const std::string out = RunReference("canvas_text_reference.py", folder, "", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("text matches"), std::string::npos) << out;
}
