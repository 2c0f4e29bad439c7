// Ten titled windows of the game skin's window style, declared by an OnGUI
// script and repainted through the GUI manager on the recording device: the
// layout and repaint calls of the script, the windows' selection and their
// functions, the frames nine-sliced and the titles laid out and drawn
// through the text generator cache. The anchor is Dear ImGui's frame of ten
// titled windows up to its draw data, without a back end.
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikGC.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/TextRendering/DynamicFontFreeType.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/FontImpl.h"
#include "Runtime/TextRendering/TextRenderingModule.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/IMGUIScripts.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Support/GUIWindowDeclare.h"
#include "Tests/Support/RecordingDeviceHooks.h"
#include "Tests/Support/ScopedTestScreen.h"
#include "Tests/Support/TwoStageTestShader.h"
#include "Tools/DataBuilder/GameSkin.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Benchmarks/Support/ImGuiAnchor.h"

namespace
{
constexpr int kWindows = 10;
const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kFontSize = 16;

// Window i: 300 x 200 on a grid of two columns, its title "Window i".
Rectf WindowRect(int i)
{
    return Rectf(20.0f + float(i % 2) * 320.0f, 20.0f + float(i / 2) * 220.0f, 300.0f, 200.0f);
}
std::string WindowTitle(int i)
{
    return "Window " + std::to_string(i);
}

// Textures, meshes and fonts come with the canvas's own classes.
void RegisterDrawingClasses()
{
    RegisterClass_Shader();
    RegisterClass_Material();
    RegisterClass_ScriptMapper();
}
const bool s_DrawingClassesAdded = (ScriptingTests::AddClassRegistration(&RegisterDrawingClasses), true);

template<class T>
T* Make(int32_t instanceID = 0)
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), instanceID, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

// A shader of one pass whose programs the recording device takes.
Shader* NewPassShader(const char* name, int32_t instanceID = 0)
{
    Shader* shader = Make<Shader>(instanceID);
    shader->GetParsedForm()->m_Name = name;
    Lumaq::SerializedPass pass = TwoStageTestPass();
    pass.m_State.rtBlend[0].colMask.val = 15;
    BuildTwoStageTestShader(*shader, {pass});
    return shader;
}

TextRendering::Font* NewDynamicFont()
{
    Texture2D* atlas = Make<Texture2D>();
    TextRendering::Font* font = Make<TextRendering::Font>();
    font->SetTexture(PPtr<Texture>(atlas->GetInstanceID()));
    font->SetFontSize(kFontSize);
    TextRenderingPrivate::FontImpl& impl = font->GetImpl();
    impl.m_ConvertCase = TextRenderingPrivate::FontImpl::kDynamicFont;
    std::ifstream file(kFontFile, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    impl.m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
    font->AwakeFromLoad(kDidLoadFromDisk);
    return font;
}

// The skin's images by identifier: the windows' 32 x 32, the others 12 x 12.
std::map<int64_t, Texture2D*> NewSkinImages()
{
    std::map<int64_t, Texture2D*> images;
    for (int64_t id = 11001; id <= 11026; ++id)
    {
        const int size = id == 11022 || id == 11023 ? 32 : 12;
        Texture2D* texture = Make<Texture2D>();
        texture->InitTexture(size, size, kTexFormatRGBA32, Texture2D::kNoMipmap, 1, -1, 0, kTexDim2D);
        std::vector<ColorRGBA32> texels(size_t(size) * size, ColorRGBA32(60, 60, 60, 230));
        texture->SetPixels32(0, texels.data(), int(texels.size()));
        texture->UpdateImageDataDontTouchMipmap();
        images[id] = texture;
    }
    return images;
}

// The instance ID of the object at that identifier of the built-in resource file.
int32_t BuiltinInstanceID(int64_t localIdentifier)
{
    if (GetPersistentManagerPtr() == nullptr)
        InitPathNamePersistentManager();
    return GetPersistentManager().GetInstanceIDFromPathAndFileID(core::string(BuiltinResourceManager::kResourcePath),
                                                                 localIdentifier);
}

// The skin as the built-in resource "GameSkin/GameSkin.guiskin" at its
// identifier in the resource file, as the player loads it: the default skin
// every OnGUI call starts from. The error shader (17) joins it, as materials
// look it up once the resources are there.
VorlaEngineScripts::GUISkinScript* InstallBuiltinSkin(TextRendering::Font* font)
{
    using VorlaEngineScripts::GUISkinScript;
    const GameSkin made = MakeGameSkin(NewSkinImages(), font);
    if (made.skin == nullptr)
        return nullptr;
    NewPassShader("Hidden/InternalErrorShader", BuiltinInstanceID(17));
    MonoBehaviour* skin = Make<MonoBehaviour>(BuiltinInstanceID(kGameSkinIdentifier));
    skin->SetScript(PPtr<MonoScript>(made.script));
    skin->SetName("GameSkin");
    auto* from = reinterpret_cast<const char*>(made.skin->GetInstance());
    auto* to = reinterpret_cast<char*>(skin->GetInstance());
    if (from == nullptr || to == nullptr)
        return nullptr;
    // The fields after the engine wrapper's native pointer.
    std::memcpy(to + offsetof(GUISkinScript, m_Font), from + offsetof(GUISkinScript, m_Font),
                sizeof(GUISkinScript) - offsetof(GUISkinScript, m_Font));
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    if (!resources.IsInitialized())
        resources.InitializeResources();
    return resources.GetResource(TypeOf<MonoBehaviour>(), "GameSkin/GameSkin.guiskin") == skin
               ? reinterpret_cast<GUISkinScript*>(to)
               : nullptr;
}

struct PainterScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
};

VorlaEngineScripts::GUISkinScript* s_Skin = nullptr;
DravikObject* s_WindowFunction = nullptr;
int s_WindowCalls = 0;

void WindowFunction(int32_t)
{
    ++s_WindowCalls;
}

void DeclareWindows(PainterScript* self)
{
    GUIState& state = GetGUIState();
    const int32_t instanceID = Scripting::GetInstanceIDFor(reinterpret_cast<ScriptingObjectPtr>(self));
    for (int i = 0; i < kWindows; ++i)
    {
        const std::string title = WindowTitle(i);
        guiwindows::DeclareWindow(state, instanceID,
                                  {i + 1, WindowRect(i), title.c_str(), reinterpret_cast<ScriptingObjectPtr>(s_WindowFunction),
                                   nullptr, reinterpret_cast<ScriptingObjectPtr>(s_Skin->m_window)});
    }
}

const DravikMethodDefinition kPainterMethods[] = {
    {"OnGUI", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&DeclareWindows>},
    {"Draw", "System.Void", "System.Int32", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&WindowFunction>},
};
const DravikClassDefinition kClasses[] = {
    {"GUIBenchmarks", "WindowPainter", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(PainterScript), {},
     kPainterMethods},
};

DravikClass* PainterClass()
{
    static DravikImage* image = [] {
        DravikImage* i = dravik_image_register("GUIBenchmarks.dll");
        dravik_image_add_classes(i, kClasses);
        return i;
    }();
    return dravik_class_from_name(image, "GUIBenchmarks", "WindowPainter");
}

// The recording OpenGL ES 3 device, whose programs take position, colour
// and UV0, with the GUI shaders behind the script mapper, the text module
// and FreeType, the skin and the GUI module: what a player's repaint meets.
struct WindowsFixture
{
    RecordingDeviceHooks hooks;
    GfxDeviceRecording* device = nullptr;
    ScopedTestScreen screen{1125, 2436};
    GameObject* painter = nullptr;
    std::string error;

    WindowsFixture()
    {
        InitializeBatchDelete();
        ShaderPassContextInitialize();
        DravikClass* klass = PainterClass();
        hooks.Install(&NewRecordingDevice<GfxDeviceRecording>,
                      [](ShaderGpuProgramType, const dynamic_array<uint8_t>&, CreateGpuProgramOutput& output) -> GpuProgram* {
                          output.backendResult = 1 | 4 | 8;
                          return VORLA_NEW(GpuProgram, kMemGfxDevice)();
                      });
        device = static_cast<GfxDeviceRecording*>(InitializeGfxDevice());
        GraphicsCaps& caps = GetGraphicsCaps();
        if (!caps.SupportsGLProgramType(4) && caps.supportedGLProgramTypeCount < kMaxSupportedGLProgramTypes)
            caps.supportedGLProgramTypes[caps.supportedGLProgramTypeCount++] = 4;
        caps.npotTextureSupport = 2;
        caps.maxTextureSize = 4096;
        TextRenderingPrivate::InitializeFreeType();
        InitializeTextRenderingModule();

        ScriptMapper* mapper = Make<ScriptMapper>();
        SetManagerPtrInContext(kScriptMapper, mapper);
        for (const char* name : {"Hidden/Internal-GUITexture", "Hidden/Internal-GUIRoundedRect",
                                 "Hidden/Internal-GUITextureClip", "Hidden/Internal-GUITextureClipText"})
            mapper->AddShader(NewPassShader(name), name);

        s_Skin = InstallBuiltinSkin(NewDynamicFont());
        if (s_Skin == nullptr || s_Skin->m_window == nullptr)
        {
            error = "the game skin could not be made";
            return;
        }
        // The skin's making started the GUI module with a script manager of
        // its own: this one lists the painter's assembly too.
        ScriptingTests::ReplaceMonoManager({"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", "VorlaEngine.TextRenderingModule.dll",
                                            "VorlaEngine.IMGUIModule.dll", "ScriptingTests.dll", "GUIBenchmarks.dll"});
        if (GetIIMGUI() == nullptr)
            InitializeModule_IMGUI();
        DravikClass* delegateClass = VorlaEngineScripts::IMGUIClass("GUI/WindowFunction");
        s_WindowFunction = dravik_delegate_new(delegateClass, nullptr, dravik_class_get_method_from_name(klass, "Draw", 1));
        dravik_gchandle_new(s_WindowFunction, true);
        painter = &MonoCreateGameObject("window painter");
        core::string added;
        if (AddScriptComponent(*painter, klass, &added) == nullptr || !added.empty())
            error = std::string("the painter was not added: ") + added.c_str();
    }
    ~WindowsFixture()
    {
        if (painter != nullptr)
            DestroyObjectHighLevel(painter);
        CleanupBatchDelete();
        CleanupModule_IMGUI();
        CleanupTextRenderingModule();
        hooks.Restore();
    }
};

void BM_IMGUI_RepaintWindows_10(benchmark::State& state)
{
    WindowsFixture fixture;
    if (!fixture.error.empty())
    {
        state.SkipWithError(fixture.error.c_str());
        return;
    }
    // The first repaint lays the windows out, caches the titles' glyphs and
    // makes the materials.
    GUIManager::Repaint(0);
    size_t draws = 0;
    for (auto _ : state)
    {
        fixture.device->ClearRecord();
        GUIManager::Repaint(0);
        draws = fixture.device->GetDrawnRanges().size();
    }
    // Each window: its frame and its title.
    if (draws < size_t(2 * kWindows))
        state.SkipWithError("the windows were not drawn");
    state.counters["draws"] = double(draws);
    state.counters["windowCalls"] = double(s_WindowCalls);
}
BENCHMARK(BM_IMGUI_RepaintWindows_10)->Unit(benchmark::kMicrosecond);

void BM_ImGui_Windows_10(benchmark::State& state)
{
    BeginImGuiAnchorFrame(kFontFile, float(kFontSize));
    ImGui::EndFrame();
    int vertices = 0;
    for (auto _ : state)
    {
        ImGui::NewFrame();
        for (int i = 0; i < kWindows; ++i)
        {
            const Rectf r = WindowRect(i);
            ImGui::SetNextWindowPos(ImVec2(r.x, r.y), ImGuiCond_Always);
            ImGui::SetNextWindowSize(ImVec2(r.width, r.height), ImGuiCond_Always);
            ImGui::Begin(WindowTitle(i).c_str());
            ImGui::End();
        }
        ImGui::Render();
        vertices = ImGui::GetDrawData()->TotalVtxCount;
        benchmark::DoNotOptimize(vertices);
    }
    state.counters["vertices"] = double(vertices);
    ImGui::DestroyContext();
}
BENCHMARK(BM_ImGui_Windows_10)->Unit(benchmark::kMicrosecond);
} // namespace
