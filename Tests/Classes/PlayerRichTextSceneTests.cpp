// The whole player on a copy of the built application folder whose first
// scene the serialized-file writer wrote: a camera and an overlay canvas with
// canvas rich texts at 72 px on the settings' default font: a reading, an
// underlined word, a highlighted word, a text wrapped onto two lines and a
// bold word, and an inline sprite between two letters from a sprite asset of
// the scene whose sheet the test paints: its sprite four coloured quarters
// in a corner of a sheet filled with a decoy colour. `vorla-player
// --headless` captures frame 3; a PIL drawing of the same texts from the
// same font file, each glyph at the pen fontTools' advances give from the
// rectangle's top-left corner, is compared with it (ink masks and glyph
// boxes), the underline and the highlight are found where their words are,
// and the sprite's quarters where numpy paints them from its metrics scaled
// to the face's ascender.
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/UI/UIShaderNames.h"
#include "Scripts/RichText/Core/AssetScripts.h"
#include "Scripts/RichText/Core/TextUtilities.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/RichText/Text/ScrivaneUGUI.h"
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace playerscene;

namespace
{
struct Item
{
    const char* name;
    const char* markup;
    float x, y, w, h;   // canvas units from the screen's centre, y up
    bool wraps;
    const char* face;   // the font file the reference draws with
    const char* look;   // what the reference checks
};

// Top-left aligned, no kerning; white on the camera's grey.
const Item kItems[] = {
    {"Reading", "25.3 m/s", 0, 700, 900, 120, false, "regular", "plain"},
    {"Underlined", "<u>Tower</u>", 0, 400, 900, 120, false, "regular", "underline"},
    {"Highlighted", "<mark=#FFFF0080>Duct</mark>", 0, 100, 900, 120, false, "regular", "highlight:255,255,0,128"},
    // Wider than its rectangle: "Volume " and "flow" on two lines.
    {"Wrapped", "Volume flow", -270, -250, 360, 200, true, "regular", "plain"},
    // Bold through the font's weight table: the bold face's glyphs, drawn by a sub-object.
    {"Bold", "<b>Flow</b>", 0, -500, 900, 120, false, "bold", "plain"},
    // The sheet's sprite after the A, drawn by a sub-object with the sheet's material.
    {"Sprite", "A<sprite=0>B", 0, -800, 900, 120, false, "regular", "sprite"},
};
constexpr float kSize = 72.0f;

// The sheet: 128 by 128, the decoy colour but for the sprite at (64, 32)
// (rows from the bottom), 64 square, whose top left quarter is red, top
// right green, bottom left blue and bottom right black. Drawn 4 right of its
// pen, its top 52 above the baseline, advancing 72 (sheet pixels, scaled by
// the ascender over the sprite's height).
constexpr int kSheet = 128;
constexpr int kSpriteX = 64, kSpriteY = 32, kSpriteSide = 64;
constexpr float kSpriteXOffset = 4, kSpriteYOffset = 52, kSpriteAdvance = 72;

bool InSprite(int x, int y)
{
    return x >= kSpriteX && x < kSpriteX + kSpriteSide && y >= kSpriteY && y < kSpriteY + kSpriteSide;
}

// RGBA32 rows from the bottom.
std::vector<uint8_t> SheetPixels()
{
    std::vector<uint8_t> pixels(size_t(kSheet) * kSheet * 4);
    for (int y = 0; y < kSheet; ++y)
        for (int x = 0; x < kSheet; ++x)
        {
            uint8_t* p = &pixels[(size_t(y) * kSheet + x) * 4];
            uint8_t r = 255, g = 255, b = 0;
            if (InSprite(x, y))
            {
                const bool right = x - kSpriteX >= kSpriteSide / 2, upper = y - kSpriteY >= kSpriteSide / 2;
                r = upper && !right ? 255 : 0;
                g = upper && right ? 255 : 0;
                b = !upper && !right ? 255 : 0;
            }
            p[0] = r;
            p[1] = g;
            p[2] = b;
            p[3] = 255;
        }
    return pixels;
}

// The sheet, its material on the built sprite shader, and the sprite asset
// over both, stored in the scene; null after saying what is missing.
Scrivo::SpriteAssetScript* AddSpriteAsset(Scene& scene)
{
    Scrivo::SettingsScript* settings = Scrivo::SettingsInstance();
    Scrivo::SpriteAssetScript* built = settings != nullptr ? settings->m_defaultSpriteAsset : nullptr;
    Material* builtMaterial = built != nullptr && built->asset.material != nullptr
                                  ? dynamic_pptr_cast<Material>(built->asset.material->m_CachedPtr)
                                  : nullptr;
    Shader* shader = builtMaterial != nullptr ? builtMaterial->GetShader() : nullptr;
    if (shader == nullptr || !scene.ReferToLoaded(*shader))
    {
        std::fprintf(stderr, "no built sprite shader\n");
        return nullptr;
    }
    auto* sheet = New<Texture2D>();
    sheet->SetName("Quarters Sheet");
    const std::vector<uint8_t> pixels = SheetPixels();
    if (!sheet->InitTexture(kSheet, kSheet, kTexFormatRGBA32, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D) ||
        !sheet->LoadRawTextureData(pixels.data(), pixels.size()))
    {
        std::fprintf(stderr, "no sheet\n");
        return nullptr;
    }
    auto* material = New<Material>();
    material->SetName("Quarters Material");
    material->SetShader(shader);
    material->GetSavedProperties().m_TexEnvs[Lumaq::FastPropertyName(UI::kMainTex)].m_Texture.instanceID = sheet->GetInstanceID();

    MonoScript* script = CreateMonoScriptFromScriptingType(Scrivo::RichTextClass("SCV_SpriteAsset"));
    scene.scripts.push_back(script);
    auto* asset = New<MonoBehaviour>();
    asset->SetScript(PPtr<MonoScript>(script));
    asset->SetName("Quarters");
    auto* fields = reinterpret_cast<Scrivo::SpriteAssetScript*>(asset->GetInstance());
    if (fields == nullptr)
    {
        std::fprintf(stderr, "no sprite asset class\n");
        return nullptr;
    }
    auto wrapper = [](Object* object) { return reinterpret_cast<VorlaEngineScripts::ObjectScript*>(Scripting::ScriptingWrapperFor(object)); };
    fields->asset.hashCode = Scrivo::GetSimpleHashCode(u"Quarters");
    fields->asset.material = wrapper(material);
    fields->asset.materialHashCode = Scrivo::GetSimpleHashCode(u"Quarters Material");
    fields->spriteSheet = wrapper(sheet);
    fields->spriteInfoList = dravik_list_new(Scrivo::RichTextClass("SCV_Sprite"), 1);
    auto* sprite = reinterpret_cast<Scrivo::SpriteScript*>(dravik_object_new(Scrivo::RichTextClass("SCV_Sprite")));
    sprite->element = Scrivo::TextElementScript{sprite->element.header, 0, float(kSpriteX), float(kSpriteY), float(kSpriteSide), float(kSpriteSide),
                                                kSpriteXOffset, kSpriteYOffset, kSpriteAdvance, 1.0f};
    sprite->name = dravik_string_new("quarters");
    sprite->hashCode = Scrivo::GetSimpleHashCode(u"quarters");
    sprite->pivot = {0.5f, 0.5f};
    dravik_list_add(fields->spriteInfoList, sprite);
    fields->fallbackSpriteAssets = dravik_list_new(Scrivo::RichTextClass("SCV_SpriteAsset"), 0);
    // Each before those that name it.
    scene.objects.insert(scene.objects.begin(), {sheet, material, asset});
    return fields;
}

Scrivo::TextScript* AddRichText(Scene& scene, GameObject& go)
{
    auto* renderer = New<UI::CanvasRenderer>();
    go.AddComponentInternal(renderer);
    scene.objects.push_back(renderer);
    MonoScript* script = CreateMonoScriptFromScriptingType(Scrivo::ScrivaneUGUIClass());
    scene.scripts.push_back(script);
    auto* behaviour = New<MonoBehaviour>();
    go.AddComponentInternal(behaviour);
    behaviour->SetScript(PPtr<MonoScript>(script));
    scene.objects.push_back(behaviour);
    return reinterpret_cast<Scrivo::TextScript*>(behaviour->GetInstance());
}

int MakeScene(Scene& scene)
{
    Scrivo::SpriteAssetScript* sprites = AddSpriteAsset(scene);
    if (sprites == nullptr)
        return 1;
    scene.AddCamera();
    GameObject* canvas = scene.AddCanvas();
    for (const Item& item : kItems)
    {
        GameObject* go = scene.Add(item.name, canvas, item.x, item.y, item.w, item.h);
        Scrivo::TextScript* text = AddRichText(scene, *go);
        if (text == nullptr)
        {
            std::fprintf(stderr, "no rich text for %s\n", item.name);
            return 1;
        }
        text->m_text = dravik_string_new(item.markup);
        text->m_fontSize = text->m_fontSizeBase = kSize;
        text->m_textAlignment = 257;
        text->m_enableWordWrapping = item.wraps;
        text->m_enableKerning = false;
        text->m_isRichText = true;
        text->m_fontColor = {1, 1, 1, 1};
        text->m_fontColor32 = {255, 255, 255, 255};
        if (std::string(item.look) == "sprite")
            text->m_spriteAsset = sprites;
    }
    return 0;
}

// The items as the reference reads them: left, top, size, wrapping width,
// face, look, text (markup removed).
std::string WriteItems(const std::string& folder)
{
    const std::string path = folder + "/items.txt";
    std::ofstream out(path);
    for (const Item& item : kItems)
    {
        std::string plain;
        bool tag = false;
        for (const char* c = item.markup; *c != 0; ++c)
        {
            if (*c == '<')
                tag = true;
            else if (*c == '>')
                tag = false;
            else if (!tag)
                plain += *c;
        }
        // The sprite's look: where it stands in the plain text and its metrics.
        std::string look = item.look;
        if (look == "sprite")
            look += ":1:" + std::to_string(kSpriteSide) + ":" + std::to_string(kSpriteSide) + ":" + std::to_string(int(kSpriteXOffset)) + ":" +
                    std::to_string(int(kSpriteYOffset)) + ":" + std::to_string(int(kSpriteAdvance));
        out << item.x - item.w / 2 << " " << item.y + item.h / 2 << " " << kSize << " " << (item.wraps ? item.w : 0.0f) << " " << item.face << " "
            << look << " " << plain << "\n";
    }
    return path;
}
} // namespace

TEST(PlayerRichTextSceneDeathTest, StoredTextsAt72PixelsMatchPILWithTheirUnderlineHighlightAndSprite)
{
    const std::string bundle = CopyOfBuiltBundle("richtext-scene");
    ASSERT_FALSE(bundle.empty());
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeScene), ::testing::ExitedWithCode(0), "");
    const std::string frames = MakeTestFolder("richtext-scene-frames");
    const PlayerRun run = RunPlayer("richtext-scene", bundle, frames, 3, 3);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    int status = -1;
    const std::string compare = RunReference("richtext_scene_reference.py", Capture(frames, 3), WriteItems(frames), &status);
    EXPECT_EQ(status, 0) << compare << run.output;
    EXPECT_NE(compare.find("scene matches"), std::string::npos) << compare;
}
