// The mesh a UI text on the built-in font hands its canvas renderer, in the
// running player, over a series of rebuilds: the same vertex count with
// changed glyphs, fewer and more characters, and a text set back to an earlier
// one. Each mesh is compared with its digest taken before the rebuild path
// reused buffers, so no laid-out glyph, channel, index or bound moved.
#include "Classes/VorlaAppController.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/FontImpl.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Scripts/Engine/TextRenderingModuleScripts.h"
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/Core/Graphic.h"
#include "Scripts/UI/Text.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/MeshDigest.h"
#include "Tests/Support/PlayerFrames.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace UIScripts;
using namespace VorlaEngineScripts;
using namespace playerscene;

namespace
{
std::string Repeated(size_t length, char last)
{
    std::string text;
    while (text.size() < length - 1)
        text += "The quick brown fox jumps over the lazy dog 0123456789. ";
    text.resize(length - 1);
    return text + last;
}

// A 1000 by 400 text under the canvas in the built-in font at size 16; null
// (said on standard error) without a canvas or the font.
TextScript* NewCanvasText(const char* name, GameObject** made)
{
    GameObject* canvas = Named("Canvas");
    TextRenderingPrivate::FontImpl* font = TextRenderingPrivate::GetBuiltinFontImpl();
    if (canvas == nullptr || font == nullptr)
    {
        std::fprintf(stderr, "no canvas or font\n");
        return nullptr;
    }
    GameObject& go = CreateGameObject(name, "RectTransform", nullptr);
    auto* rect = static_cast<UI::RectTransform*>(go.QueryComponent<Transform>());
    rect->SetParent(canvas->QueryComponent<Transform>(), Transform::kSetParentKeepLocalPose);
    rect->SetSizeDelta(Vector2f(1000, 400));
    auto* text = reinterpret_cast<TextScript*>(AddComponent(reinterpret_cast<GameObjectScript*>(Scripting::ScriptingWrapperFor(&go)),
                                                            dravik_class_get_type_object(UIClass("Text"))));
    TextSetFont(text, reinterpret_cast<FontScript*>(Scripting::ScriptingWrapperFor(&font->GetFont())));
    TextSetFontSize(text, 16);
    *made = &go;
    return text;
}

void RebuildTexts()
{
    GameObject* made = nullptr;
    TextScript* text = NewCanvasText("Mesh Text", &made);
    if (text == nullptr)
        return;
    GameObject& go = *made;
    UI::CanvasRenderer* renderer = go.QueryComponent<UI::CanvasRenderer>();
    const std::string texts[] = {Repeated(200, 'a'), Repeated(200, 'b'), Repeated(150, 'c'), "<b>Bold</b> and <color=#ff0000>red</color>",
                                 Repeated(200, 'a')};
    for (const std::string& t : texts)
    {
        TextSetText(text, dravik_string_new(t.c_str()));
        CanvasUpdateRegistryPerformUpdate(CanvasUpdateRegistryInstance());
        const SharedMeshData* data = renderer != nullptr ? renderer->GetMeshData() : nullptr;
        if (data == nullptr)
        {
            std::fprintf(stderr, "no mesh\n");
            continue;
        }
        const MinMaxAABB& box = renderer->GetMeshBounds();
        std::fprintf(stderr, "vertices=%u digest=%016" PRIx64 "\n", data->m_VertexData.GetVertexCount(),
                     meshdigest::Digest(*data, AABB(box.GetCenter(), box.GetExtent())));
    }
    DestroyObjectHighLevel(&go);
}

// A script's change to the generator's vertex list, once the list was read,
// shows in the next rebuild of the same text: the list, not the generator's
// own records, is what the text lays out then.
void EditListedVertices()
{
    GameObject* made = nullptr;
    TextScript* text = NewCanvasText("Edited Text", &made);
    if (text == nullptr)
        return;
    GameObject& go = *made;
    TextSetText(text, dravik_string_new("Vorla"));
    CanvasUpdateRegistryPerformUpdate(CanvasUpdateRegistryInstance());
    UI::CanvasRenderer* renderer = go.QueryComponent<UI::CanvasRenderer>();
    auto secondY = [&]() {
        const SharedMeshData* data = renderer != nullptr ? renderer->GetMeshData() : nullptr;
        return data != nullptr && data->m_VertexData.GetVertexCount() > 1
                   ? data->m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelPosition)[1].y
                   : 0.0f;
    };
    const float before = secondY();
    DravikObject* verts = TextGeneratorVerts(TextCachedGenerator(text));
    std::fprintf(stderr, "listed=%d\n", dravik_list_count(verts));
    if (auto* second = static_cast<UIVertexScript*>(dravik_list_element_addr(verts, 1)))
        second->position.y += 7.0f;
    GraphicSetVerticesDirty(reinterpret_cast<GraphicScript*>(text));
    CanvasUpdateRegistryPerformUpdate(CanvasUpdateRegistryInstance());
    std::fprintf(stderr, "moved=%.3f\n", (secondY() - before) * TextPixelsPerUnit(text));
    DestroyObjectHighLevel(&go);
}

class MeshController : public VorlaAppController
{
public:
    explicit MeshController(void (*run)()) : run(run) {}
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        if (++ticks == 3)
            run();
    }
    void (*run)();
    int ticks = 0;
};

void BootAnd(void (*run)())
{
    shellprocesstest::PrepareProcess();
    exit(shellprocesstest::RunApplication(*new MeshController(run), 5));
}

void BootAndRebuildTexts()
{
    BootAnd(&RebuildTexts);
}
} // namespace

TEST(PlayerUITextMeshDeathTest, RebuiltTextsHandTheirRendererTheSameMeshes)
{
    EXPECT_EXIT(BootAndRebuildTexts(), ::testing::ExitedWithCode(0), "vertices=800 digest=1f8a74baccfd1087\n"
                "vertices=800 digest=7c9a2cf05d05cc37\n"
                "vertices=600 digest=98c632a8ab4474f1\n"
                "vertices=168 digest=96525e7caccec9ae\n"
                "vertices=800 digest=1f8a74baccfd1087\n");
}

TEST(PlayerUITextMeshDeathTest, AScriptsEditOfTheReadVertexListShowsInTheNextRebuild)
{
    EXPECT_EXIT(BootAnd(&EditListedVertices), ::testing::ExitedWithCode(0), "listed=24\nmoved=7.000\n");
}
