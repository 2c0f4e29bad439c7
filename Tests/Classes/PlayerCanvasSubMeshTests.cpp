// The whole player on the built data folder, for the canvas rich text's
// sub-objects: a text whose font lacks 'W' and falls back to the built bold
// face draws "AWA" with one child object for the bold material, named after
// it and holding the W's quad; the captured frame shows the two A's in the
// regular face and the W in the bold one where PIL draws them from the font
// files at fontTools' pens.
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/RectTransform.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/RichText/Core/AssetScripts.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/RichText/Text/ScrivaneUGUI.h"
#include "Scripts/RichText/Text/SubMeshUI.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

using namespace playerscene;

namespace
{
using namespace Scrivo;

constexpr const char* kText = "AWA";
constexpr int32_t kBoldWeightEntry = 7;
FontAssetScript* g_Bold = nullptr;

// The regular face without its 'W', falling back to the bold face.
FontAssetScript* RegularWithoutW(FontAssetScript* regular, FontAssetScript* bold)
{
    auto* copy = reinterpret_cast<FontAssetScript*>(
        VorlaEngineScripts::CreateScriptableObjectInstance(dravik_class_get_type_object(RichTextClass("SCV_FontAsset"))));
    if (copy == nullptr)
        return nullptr;
    const size_t from = offsetof(FontAssetScript, asset.hashCode);
    const size_t to = offsetof(FontAssetScript, native);
    std::memcpy(reinterpret_cast<char*>(copy) + from, reinterpret_cast<const char*>(regular) + from, to - from);
    copy->native = nullptr;
    copy->m_glyphInfoList = dravik_list_new(RichTextClass("SCV_Glyph"), 0);
    for (int32_t i = 0; i < dravik_list_count(regular->m_glyphInfoList); ++i)
    {
        auto* glyph = *static_cast<TextElementScript**>(dravik_list_element_addr(regular->m_glyphInfoList, i));
        if (glyph->id != 'W')
            dravik_list_add(copy->m_glyphInfoList, glyph);
    }
    copy->fallbackFontAssets = dravik_list_new(RichTextClass("SCV_FontAsset"), 0);
    dravik_list_add(copy->fallbackFontAssets, bold);
    return copy;
}

ScrivaneUGUIScript* AddFallbackText()
{
    GameObject* canvas = Named("Canvas");
    SettingsScript* settings = SettingsInstance();
    if (canvas == nullptr || settings == nullptr || settings->m_defaultFontAsset == nullptr)
        return nullptr;
    FontAssetScript* regular = settings->m_defaultFontAsset;
    FontAssetScript* bold = dravik_array_data<FontWeightsScript>(regular->fontWeights)[kBoldWeightEntry].regularTypeface;
    g_Bold = bold;
    FontAssetScript* font = bold != nullptr ? RegularWithoutW(regular, bold) : nullptr;
    if (font == nullptr)
        return nullptr;
    auto* text = reinterpret_cast<ScrivaneUGUIScript*>(AddScriptUnder(*canvas, "Fallback reading", ScrivaneUGUIClass()));
    if (text == nullptr)
        return nullptr;
    bool off = false;
    float size = 72.0f;
    TextSetProperty(&text->base, "set_font", font);
    TextSetProperty(&text->base, "set_fontSize", &size);
    TextSetProperty(&text->base, "set_enableKerning", &off);
    TextSetProperty(&text->base, "set_enableWordWrapping", &off);
    UIScripts::RectTransformSetSizeDeltaTo(TextRectTransform(&text->base), {800.0f, 120.0f});
    // Below the scene's square, on the plain background.
    VorlaEngineScripts::TransformSetLocalPosition(reinterpret_cast<VorlaEngineScripts::TransformScript*>(TextRectTransform(&text->base)),
                                                  {0.0f, -400.0f, 0.0f});
    TextSetText(&text->base, dravik_string_new(kText));
    return text;
}

// Writes the run's pen into the folder.
class CaptureController : public CountingController
{
public:
    explicit CaptureController(std::string folder) : m_Folder(std::move(folder)) {}

private:
    void BeforeFrame(uint64_t frame) override
    {
        if (frame == 3)
            Report();
    }
    void AfterFrame(uint64_t frame) override
    {
        if (frame == 1)
            text = AddFallbackText();
    }
    void Report()
    {
        if (text == nullptr)
        {
            std::fprintf(stderr, "no text\n");
            return;
        }
        const SCV_TextInfo& info = TextStateOf(&text->base)->textInfo;
        int32_t children = 0;
        std::string name;
        int32_t childVertices = -1;
        int32_t childFont = -1;
        for (uint32_t i = 1; text->m_subTextObjects != nullptr && i < dravik_array_length(text->m_subTextObjects); ++i)
            if (SubMeshUIScript* sub = dravik_array_data<SubMeshUIScript*>(text->m_subTextObjects)[i]; sub != nullptr)
            {
                ++children;
                if (i == 1)
                {
                    name = UIScripts::ObjectName(VorlaEngineScripts::GetGameObject(reinterpret_cast<VorlaEngineScripts::ComponentScript*>(sub)));
                    // The child's font asset as scripts read it: the bold face it draws.
                    childFont = sub->m_fontAsset != nullptr && sub->m_fontAsset == g_Bold ? 1 : 0;
                }
            }
        if (info.materialCount > 1 && info.meshInfo.size() > 1)
            childVertices = info.meshInfo[1].vertexCount;
        std::fprintf(stderr, "materials=%d children=%d child=%s childVertices=%d W=%d childFont=%d\n", info.materialCount, children, name.c_str(),
                     childVertices, info.characterCount == 3 ? info.characterInfo[1].materialReferenceIndex : -1, childFont);
        if (info.characterCount != 3)
            return;
        FILE* file = std::fopen((m_Folder + "/run.txt").c_str(), "w");
        // Canvas units: the text's own position added to its local pen and baseline.
        std::fprintf(file, "%.3f %.3f %.1f\n%s\nRBR\n", info.characterInfo[0].origin, info.characterInfo[0].baseLine - 400.0f, 72.0f, kText);
        std::fclose(file);
    }
    std::string m_Folder;
    ScrivaneUGUIScript* text = nullptr;
};

} // namespace

TEST(PlayerCanvasSubMeshDeathTest, AFallbackGlyphIsDrawnByAChildInTheBoldFaceWherePILDrawsIt)
{
    const std::string folder = MakeTestFolder("canvas-submesh-capture");
    EXPECT_EXIT(std::exit(RunBuiltPlayerHere(*new CaptureController(folder), 3, folder, 3)), ::testing::ExitedWithCode(0),
                "materials=2 children=1 child=SCV SubMeshUI \\[DejaVuSans-Bold SDF Material\\] childVertices=4 W=1 childFont=1\n");
    int status = -1;
    const std::string out = RunReference("richtext_fallback_reference.py", folder, "", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("run matches"), std::string::npos) << out;
}
