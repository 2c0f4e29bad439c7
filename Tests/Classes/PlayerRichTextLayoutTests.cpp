// The whole player on the built data folder, for the canvas rich-text
// layout: a 72 px kerned text too wide for its rectangle wraps after its
// space onto a second line one line height lower, and a bold word is drawn
// in the bold face of the font's weight table on its own material. The
// captured frame shows all three lines where PIL draws them from the same
// font files, each glyph at the pen fontTools' advances and 'kern' pairs
// give and the break found by a word wrap of its own over the same widths.
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/RectTransform.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/RichText/Core/AssetScripts.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/RichText/Text/ScrivaneUGUI.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

using namespace playerscene;

namespace
{
using namespace Scrivo;

constexpr float kSize = 72.0f;

// A text's rectangle (centred at x 0, in canvas units from the screen's
// centre: below the scene's square) and content.
struct Shown
{
    const char* name;
    const char* content;
    float width, height, centreY;
};
// Kerned and too wide for its rectangle; a word in the bold face of the weight table.
const Shown kWrapped{"Wrapped", "AVA Tower", 300.0f, 200.0f, -380.0f};
const Shown kBold{"Bold", "Flow <b>high</b>", 700.0f, 100.0f, -600.0f};

// A kerned, wrapping, top-left aligned canvas text under the first scene's canvas.
ScrivaneUGUIScript* AddText(const Shown& shown)
{
    GameObject* canvas = Named("Canvas");
    if (canvas == nullptr)
        return nullptr;
    auto* text = reinterpret_cast<ScrivaneUGUIScript*>(AddScriptUnder(*canvas, shown.name, ScrivaneUGUIClass()));
    if (text == nullptr)
        return nullptr;
    bool on = true;
    float size = kSize;
    int32_t topLeft = 257;
    TextSetProperty(&text->base, "set_fontSize", &size);
    TextSetProperty(&text->base, "set_enableKerning", &on);
    TextSetProperty(&text->base, "set_enableWordWrapping", &on);
    TextSetProperty(&text->base, "set_alignment", &topLeft);
    UIScripts::RectTransformSetSizeDeltaTo(TextRectTransform(&text->base), {shown.width, shown.height});
    VorlaEngineScripts::TransformSetLocalPosition(reinterpret_cast<VorlaEngineScripts::TransformScript*>(TextRectTransform(&text->base)),
                                                  {0.0f, shown.centreY, 0.0f});
    TextSetText(&text->base, dravik_string_new(shown.content));
    return text;
}

// The rectangle's top-left corner in canvas units, its width, the size and the text.
void WriteRow(FILE* file, const Shown& shown)
{
    std::fprintf(file, "%.3f %.3f %.3f %.1f %s\n", -shown.width / 2.0f, shown.centreY + shown.height / 2.0f, shown.width, kSize, shown.content);
}

// Writes the texts' rows into the folder.
class CaptureController : public CountingController
{
public:
    explicit CaptureController(std::string folder) : m_Folder(std::move(folder)) {}

private:
    void BeforeFrame(uint64_t frame) override
    {
        if (frame == 3 && wrapped != nullptr && bold != nullptr)
        {
            FILE* file = std::fopen((m_Folder + "/layout.txt").c_str(), "w");
            WriteRow(file, kWrapped);
            WriteRow(file, kBold);
            std::fclose(file);
            std::fprintf(stderr, "lines=%d materials=%d\n", TextStateOf(&wrapped->base)->textInfo.lineCount,
                         TextStateOf(&bold->base)->textInfo.materialCount);
        }
    }
    void AfterFrame(uint64_t frame) override
    {
        if (frame == 1)
        {
            wrapped = AddText(kWrapped);
            bold = AddText(kBold);
        }
    }
    std::string m_Folder;
    ScrivaneUGUIScript* wrapped = nullptr;
    ScrivaneUGUIScript* bold = nullptr;
};

} // namespace

TEST(PlayerRichTextLayoutDeathTest, AKernedTextWrapsAfterItsSpaceAndABoldWordIsInTheBoldFaceWherePILDrawsThem)
{
    const std::string folder = MakeTestFolder("richtext-layout-capture");
    EXPECT_EXIT(std::exit(RunBuiltPlayerHere(*new CaptureController(folder), 3, folder, 3)), ::testing::ExitedWithCode(0), "lines=2 materials=2\n");
    int status = -1;
    const std::string out = RunReference("richtext_lines_reference.py", folder, "", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("lines 3 match"), std::string::npos) << out;
}
