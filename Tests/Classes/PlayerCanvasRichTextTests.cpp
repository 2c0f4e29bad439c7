// The whole player on the built data folder, for the canvas rich-text
// component: put under the first scene's canvas with no font of its own, it
// takes the settings' default font and its font's material, and the frames'
// canvas rebuild parses and sizes "25.3 m/s" once (eight records on one
// material, nothing left flagged); its preferred width is the face's
// advances as fontTools reads them from the font file, as the measuring
// pass gives them for any text, and the laid-out glyphs run from the
// rectangle's left edge to the same sum; their quads are uploaded. At 72 px
// the captured frame shows the reading where PIL draws it from the same
// font file at fontTools' pens.
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/RectTransform.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/RichText/Core/AssetScripts.h"
#include "Scripts/RichText/Layout/TextSizeQueries.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/RichText/Text/ScrivaneUGUI.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

using namespace playerscene;

namespace
{
using namespace Scrivo;

std::string s_WidthFile;

constexpr const char* kReading = "25.3 m/s";

// A canvas text under the first scene's canvas, at its centre, with the reading.
ScrivaneUGUIScript* AddReading(float size)
{
    GameObject* canvas = Named("Canvas");
    if (canvas == nullptr)
        return nullptr;
    auto* text = reinterpret_cast<ScrivaneUGUIScript*>(AddScriptUnder(*canvas, "Reading", ScrivaneUGUIClass()));
    if (text == nullptr)
        return nullptr;
    bool off = false;
    TextSetProperty(&text->base, "set_fontSize", &size);
    TextSetProperty(&text->base, "set_enableKerning", &off);
    TextSetProperty(&text->base, "set_enableWordWrapping", &off);
    UIScripts::RectTransformSetSizeDeltaTo(TextRectTransform(&text->base), {800.0f, 120.0f});
    TextSetText(&text->base, dravik_string_new(kReading));
    return text;
}

class CanvasTextController : public CountingController
{
    void AfterFrame(uint64_t frame) override
    {
        if (frame == 1)
            AddText();
        if (frame != 3)
            return;
        int32_t records = -1, materials = -1;
        bool flagged = true;
        float width = -1.0f, run = -1.0f, left = 0.0f;
        int32_t vertices = -1;
        if (text != nullptr)
        {
            const SCV_TextState* state = TextStateOf(&text->base);
            records = state->m_totalCharacterCount;
            materials = state->textInfo.materialCount;
            flagged = text->base.m_isInputParsingRequired || text->base.m_havePropertiesChanged || text->base.m_verticesAlreadyDirty;
            const SCV_TextInfo& info = state->textInfo;
            if (info.characterCount == records && records > 0)
            {
                run = info.characterInfo[records - 1].xAdvance - info.characterInfo[0].origin;
                left = info.characterInfo[0].origin - UIScripts::RectTransformRect(TextRectTransform(&text->base)).m_XMin;
                vertices = info.meshInfo[0].vertexCount;
            }
            text->base.m_isPreferredWidthDirty = true;
            width = TextPreferredWidth(&text->base);
        }
        const bool fontMaterial = text != nullptr && text->base.m_fontAsset != nullptr &&
                                  text->base.m_sharedMaterial == text->base.m_fontAsset->asset.material;
        std::fprintf(stderr, "awake=%d font=%s material=%d records=%d materials=%d flagged=%d left=%g vertices=%d\n", text != nullptr && text->base.m_isAwake ? 1 : 0,
                     text != nullptr && TextFontAsset(&text->base) != nullptr ? TextFontAsset(&text->base)->name.c_str() : "", fontMaterial ? 1 : 0,
                     records, materials, flagged ? 1 : 0, left, vertices);
        std::ofstream(s_WidthFile) << width << " " << run << "\n";
    }

    void AddText() { text = AddReading(36.0f); }

    ScrivaneUGUIScript* text = nullptr;
};

// Writes the run's pen into the folder.
class CaptureController : public CountingController
{
public:
    explicit CaptureController(std::string folder) : m_Folder(std::move(folder)) {}

private:
    void BeforeFrame(uint64_t frame) override
    {
        if (frame == 3 && text != nullptr)
        {
            const SCV_TextInfo& info = TextStateOf(&text->base)->textInfo;
            if (info.characterCount > 0)
            {
                FILE* file = std::fopen((m_Folder + "/run.txt").c_str(), "w");
                // Canvas units: the text's own position added to its local pen and baseline.
                std::fprintf(file, "%.3f %.3f %.1f %s\n", info.characterInfo[0].origin, info.characterInfo[0].baseLine - 400.0f, 72.0f, kReading);
                std::fclose(file);
            }
        }
    }
    void AfterFrame(uint64_t frame) override
    {
        if (frame == 1 && (text = AddReading(72.0f)) != nullptr)
        {
            // Below the scene's square, on the plain background.
            VorlaEngineScripts::TransformSetLocalPosition(reinterpret_cast<VorlaEngineScripts::TransformScript*>(TextRectTransform(&text->base)),
                                                          {0.0f, -400.0f, 0.0f});
        }
    }
    std::string m_Folder;
    ScrivaneUGUIScript* text = nullptr;
};

constexpr const char* kReference = "import math, sys\n"
                                   "from fontTools.ttLib import TTFont\n"
                                   "f = TTFont('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf')\n"
                                   "cmap, hmtx = f.getBestCmap(), f['hmtx'].metrics\n"
                                   "w = sum(hmtx[cmap[ord(c)]][0] for c in '25.3 m/s') * 36.0 / f['head'].unitsPerEm\n"
                                   "print('%.4f %.4f' % (math.floor(w * 100 + 1) / 100, w))\n";
} // namespace

TEST(PlayerCanvasRichTextDeathTest, ATextOnTheCanvasTakesTheDefaultFontAndIsSizedOnceByTheFramesRebuild)
{
    s_WidthFile = MakeTestFolder("canvas-richtext") + "/width.txt";
    // Seven glyphs drawn, the space not.
    EXPECT_EXIT(std::exit(RunBuiltPlayerHere(*new CanvasTextController(), 4)), ::testing::ExitedWithCode(0),
                "awake=1 font=DejaVuSans SDF material=1 records=8 materials=1 flagged=0 left=0 vertices=28\n");
    float width = -1.0f, run = -1.0f;
    std::ifstream(s_WidthFile) >> width >> run;
    int status = -1;
    const std::string reference = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"" + kReference + "\" 2>&1", &status);
    ASSERT_EQ(status, 0) << reference;
    // The built advances are fontTools' to 1/64 of a pixel at size 48.
    float referenceWidth = 0.0f, referenceRun = 0.0f;
    ASSERT_EQ(std::sscanf(reference.c_str(), "%f %f", &referenceWidth, &referenceRun), 2) << reference;
    EXPECT_NEAR(width, referenceWidth, 0.1f) << "fontTools: " << reference;
    EXPECT_NEAR(run, referenceRun, 0.1f) << "fontTools: " << reference;
}

TEST(PlayerCanvasRichTextDeathTest, TheReadingAt72PixelsIsWherePILDrawsItAtFontToolsPens)
{
    const std::string folder = MakeTestFolder("canvas-richtext-capture");
    EXPECT_EXIT(std::exit(RunBuiltPlayerHere(*new CaptureController(folder), 3, folder, 3)), ::testing::ExitedWithCode(0), "");
    int status = -1;
    const std::string out = RunReference("richtext_run_reference.py", folder, "", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("run matches"), std::string::npos) << out;
}
