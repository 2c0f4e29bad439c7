// The whole player on a copy of the built application folder whose first
// scene the serialized-file writer wrote: a camera and an overlay canvas with
// canvas rich texts at 72 px on the settings' default font: a reading, an
// underlined word, a highlighted word, a text wrapped onto two lines and a
// bold word. `vorla-player --headless` captures
// frame 3; a PIL drawing of the same texts from the same font file, each
// glyph at the pen fontTools' advances give from the rectangle's top-left
// corner, is compared with it (ink masks and glyph boxes), and the underline
// and the highlight are found where their words are.
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/RichText/Text/ScrivaneUGUI.h"
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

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
};
constexpr float kSize = 72.0f;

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
        out << item.x - item.w / 2 << " " << item.y + item.h / 2 << " " << kSize << " " << (item.wraps ? item.w : 0.0f) << " " << item.face << " "
            << item.look << " " << plain << "\n";
    }
    return path;
}
} // namespace

TEST(PlayerRichTextSceneDeathTest, StoredTextsAt72PixelsMatchPILWithTheirUnderlineAndHighlight)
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
