// A changed 200-character UI text rebuilt into its canvas renderer (the
// generator's layout, the mesh and its hand-over), beside Dear ImGui adding
// the same text to a draw list with an atlas of the same font file at the
// same size. The text runs inside a frame of the player booted on the built
// application folder, where its font, canvas and device are.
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
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/Text.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Benchmarks/Support/ImGuiAnchor.h"
#include "Tests/Classes/ShellProcessTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
// Boots the player with a controller of its own and runs both benchmarks from inside a repaint
// callback, once a scene exists. The main function stores its arguments and hands control to the
// application; the controller lets one repaint pass, then registers and runs the benchmarks on the
// second and ends the process there. Both benchmarks alternate between the same two strings and
// count characters as their items.
const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kFontSize = 16;   // the built-in font's size over the same file
constexpr int kCharacters = 200;
constexpr float kWrapWidth = 1000;   // both wrap their lines at the same width

// Two texts of 200 characters that differ in their last one.
std::string Text(char last)
{
    // The phrase has 56 characters, so four rounds reach 224; the cut to 199 leaves room for the
    // last character.
    std::string text;
    while (text.size() < size_t(kCharacters - 1))
        text += "The quick brown fox jumps over the lazy dog 0123456789. ";
    text.resize(kCharacters - 1);
    return text + last;
}

// Returns the first loaded game object with that name, or null when there is none. Wrapping the
// name in a std::string makes == compare characters and not pointers.
GameObject* Named(const char* name)
{
    dynamic_array<Object*> gameObjects(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<GameObject>(), gameObjects);
    for (Object* object : gameObjects)
        if (std::string(static_cast<GameObject*>(object)->GetName()) == name)
            return static_cast<GameObject*>(object);
    return nullptr;
}

void BM_Text_Rebuild_200Chars(benchmark::State& state)
{
    GameObject* canvas = Named("Canvas");
    TextRenderingPrivate::FontImpl* font = TextRenderingPrivate::GetBuiltinFontImpl();
    if (canvas == nullptr || font == nullptr)
    {
        state.SkipWithError("no canvas or built-in font");
        return;
    }
    GameObject& go = CreateGameObject("Benchmark Text", "RectTransform", nullptr);
    // The object was created with a RectTransform, which is what makes this downcast from
    // Transform valid.
    auto* rect = static_cast<UI::RectTransform*>(go.QueryComponent<Transform>());
    rect->SetParent(canvas->QueryComponent<Transform>(), Transform::kSetParentKeepLocalPose);
    rect->SetSizeDelta(Vector2f(kWrapWidth, 400));
    auto* text = reinterpret_cast<TextScript*>(AddComponent(reinterpret_cast<GameObjectScript*>(Scripting::ScriptingWrapperFor(&go)),
                                                            dravik_class_get_type_object(UIClass("Text"))));
    TextSetFont(text, reinterpret_cast<FontScript*>(Scripting::ScriptingWrapperFor(&font->GetFont())));
    TextSetFontSize(text, kFontSize);
    // Both strings are made before the loop, so creating them is not timed, and alternating them
    // hands over a different text in each iteration.
    DravikString* texts[] = {dravik_string_new(Text('a').c_str()), dravik_string_new(Text('b').c_str())};
    CanvasUpdateRegistryScript* registry = CanvasUpdateRegistryInstance();
    // Looked up after the text component is added, as the object was created with a RectTransform
    // alone. A null result is reported by the check after the loop.
    UI::CanvasRenderer* renderer = go.QueryComponent<UI::CanvasRenderer>();
    int64_t i = 0;
    for (auto _ : state)
    {
        TextSetText(text, texts[i++ & 1]);
        // Runs the pending rebuild at once, so its cost falls inside the iteration and not in a
        // later frame.
        CanvasUpdateRegistryPerformUpdate(registry);
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
    // Spaces may have no quads, so the limit is below 200. The text has 36 spaces and 164 visible
    // characters, or 984 indices at six per quad, against the 960 required.
    if (renderer == nullptr || renderer->GetMeshData() == nullptr || renderer->GetMeshData()->GetTotalIndexCount() < uint32_t(kCharacters - 40) * 6)
        state.SkipWithError("the renderer did not get the text's quads");
    DestroyObjectHighLevel(&go);
}

void BM_ImGui_AddText_200Chars(benchmark::State& state)
{
    ImFont* font = BeginImGuiAnchorFrame(kFontFile, float(kFontSize));
    ImGuiIO& io = ImGui::GetIO();
    ImDrawList list(ImGui::GetDrawListSharedData());
    const std::string texts[] = {Text('a'), Text('b')};
    int64_t i = 0;
    for (auto _ : state)
    {
        const std::string& t = texts[i++ & 1];
        // Resetting keeps the buffers' memory but empties the clip and texture stacks, so both
        // must be pushed again before the text is added.
        list._ResetForNewFrame();
        // Large enough to hold the whole wrapped text, so no line is culled and the work stays the
        // same.
        list.PushClipRect(ImVec2(0, 0), ImVec2(4096, 4096));
        list.PushTextureID(io.Fonts->TexID);
        list.AddText(font, float(kFontSize), ImVec2(10, 10), IM_COL32_WHITE, t.data(), t.data() + t.size(), kWrapWidth);
        benchmark::DoNotOptimize(list.VtxBuffer.Data);
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
    // At four vertices per quad, the 164 visible characters give 656, above the 600 asked for
    // here.
    if (font == nullptr || list.VtxBuffer.Size < (kCharacters - 50) * 4)
        state.SkipWithError("the draw list did not get the text's quads");
    ImGui::EndFrame();
    ImGui::DestroyContext();
}

// Kept by main because the benchmark library is initialized later, inside the repaint callback,
// which receives no arguments.
int s_Argc = 0;
char** s_Argv = nullptr;

class BenchmarkController : public VorlaAppController
{
public:
    // The base class does its own repaint first, so the benchmarks start after the player's second
    // one. They run to the end within this call, which then never returns.
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        if (++m_Frames < 2)
            return;
        benchmark::Initialize(&s_Argc, s_Argv);
        benchmark::RegisterBenchmark("BM_Text_Rebuild_200Chars", BM_Text_Rebuild_200Chars)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_ImGui_AddText_200Chars", BM_ImGui_AddText_200Chars)->Unit(benchmark::kMicrosecond);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        // _Exit skips destructors and exit handlers and need not flush stdio, so the results are
        // pushed out by hand first.
        std::fflush(stdout);
        std::_Exit(0);
    }

private:
    int m_Frames = 0;
};
} // namespace

int main(int argc, char** argv)
{
    s_Argc = argc;
    s_Argv = argv;
    shellprocesstest::PrepareProcess();
    // The controller ends the process once the benchmarks ran.
    shellprocesstest::RunApplication(*new BenchmarkController(), 4);
    // Reached only when the application returns before a second repaint; the exit code 1 then
    // tells this apart from a completed run, which exits with 0.
    std::fprintf(stderr, "the player stopped before the benchmarks ran\n");
    return 1;
}
