// The GI debug overlay in the whole player: a headless run with the overlay
// switches, cycling onto the one GI-lit renderer, draws that renderer's
// bounds and its irradiance view framed in the corner of every capture, with
// the renderer's chart over it.
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/PlayerSceneBuilder.h"
#include "Tests/Support/RunCommand.h"
#include "Tools/GIPrecompute/GIPrecompute.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace
{
using namespace playerscene;

// One 8 x 4 system of a single patch.
constexpr int kOutputWidth = 8;
constexpr int kOutputHeight = 4;
const char* const kGIScene = "system overlay 8 4 0.8 0.6 0.4\nquad 0 0 0  1 0 0  0 1 0  0 0 1 1\n";

struct OverlayScene
{
    Hash128 inputSystemHash;
    Hash128 radiositySystemHash;
};
OverlayScene& Current()
{
    static OverlayScene scene;
    return scene;
}

// Where the wall's realtime lightmap UVs put its quad in the system's chart
// space; gi_overlay_reference.py draws the same rectangle.
constexpr float kChart[4] = {0.1f, 0.2f, 0.9f, 0.8f};

// A wall low on the screen, out of the overlay's way, is the system's one
// renderer: a quad with realtime lightmap UVs (the third UV set).
int MakeScene(Scene& scene)
{
    scene.AddCamera();
    Shader* unlit = GetScriptMapper().FindShader(core::string("Unlit/Color"));
    if (unlit == nullptr || !scene.ReferToLoaded(*unlit))
    {
        std::fprintf(stderr, "the colour shader is missing\n");
        return 1;
    }
    Mesh* quad = New<Mesh>();
    const Vector3f positions[4] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)};
    quad->SetVertices(positions, 4);
    const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    quad->SetUv(0, uv, 2, 4);
    const float chart[8] = {kChart[0], kChart[1], kChart[2], kChart[1], kChart[2], kChart[3], kChart[0], kChart[3]};
    quad->SetUv(2, chart, 2, 4);
    const uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    quad->SetIndices(triangles, 6, 0, kPrimitiveTriangles);
    Material* material = New<Material>();
    material->SetShader(unlit);
    material->SetColor(Lumaq::FastPropertyName("_Color"), ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    scene.objects.insert(scene.objects.end(), {quad, material});
    GameObject* wall = scene.AddPlain("Wall");
    wall->QueryComponent<Transform>()->SetPosition(Vector3f(0, -3, 10));
    auto* filter = New<MeshFilter>();
    wall->AddComponentInternal(filter);
    filter->SetSharedMesh(PPtr<Mesh>(quad));
    auto* renderer = New<MeshRenderer>();
    wall->AddComponentInternal(renderer);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(material), 0);
    scene.objects.insert(scene.objects.end(), {filter, renderer});

    auto* settings = New<LightmapSettings>();
    EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = 16;
    atlas.atlasHash = Hash128(0xA71A5, 0x5);
    mapping.GetSystemAtlases().push_back(atlas);
    EnlightenSystemInformation system;
    system.rendererIndex = 0;
    system.rendererSize = 1;
    system.atlasOffsetX = 4;
    system.atlasOffsetY = 6;
    system.inputSystemHash = Current().inputSystemHash;
    system.radiositySystemHash = Current().radiositySystemHash;
    mapping.GetSystems().push_back(system);
    EnlightenRendererInformation record;
    record.renderer = PPtr<Object>(renderer);
    record.dynamicLightmapSTInSystem = Vector4f(1, 1, 0, 0);
    record.systemId = 0;
    mapping.GetRenderers().push_back(record);
    mapping.BuildRemapTables();
    scene.objects.push_back(settings);
    return 0;
}
} // namespace

TEST(PlayerGIOverlayDeathTest, SwitchesCycleOntoTheGILitRendererWhoseBoundsAndFramedIrradianceAreDrawnNothingOtherwise)
{
    const std::string bundle = CopyOfBuiltBundle("gi-overlay");
    ASSERT_FALSE(bundle.empty());
    const std::string folder = bundle + "/Data/GI/level0";
    GIPrecompute::SceneDesc desc;
    GIPrecompute::WrittenScene written;
    std::string error;
    ASSERT_TRUE(GIPrecompute::ParseScene(kGIScene, desc, error)) << error;
    ASSERT_TRUE(GIPrecompute::WriteScene(desc, folder, written, error)) << error;
    Current().inputSystemHash = written.systems[0].inputSystemHash;
    Current().radiositySystemHash = written.systems[0].radiositySystemHash;
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeScene), ::testing::ExitedWithCode(0), "");

    // The last capture of a headless run with these engine switches.
    const auto capture = [&bundle](const std::string& name, const std::string& switches) {
        const std::string frames = bundle + "/" + name;
        std::filesystem::create_directories(frames);
        int status = -1;
        const std::string output =
            RunCommand("HOME='" + bundle + "' timeout --kill-after=10 600 '" + shellprocesstest::BuiltBundle() +
                           "/vorla-player' --bundle '" + bundle + "' --headless --frames 60 --persistent '" + bundle +
                           "' --screenshot '" + frames + "' --screenshot-every 60 " + switches + " 2>&1",
                       &status);
        EXPECT_EQ(0, status) << switches << ": " << output.substr(0, 4000);
        return Capture(frames, 60);
    };
    const std::string plain = capture("plain", "");
    const std::string irradiance = capture("irradiance", "-giOverlay 3 -giOverlayCycle 1");
    int status = -1;
    std::string compare = RunReference("gi_overlay_reference.py", irradiance,
                                       std::to_string(kOutputWidth) + " " + std::to_string(kOutputHeight) + " 1.0 '" +
                                           plain + "' " + std::to_string(kChart[0]) + " " + std::to_string(kChart[1]) +
                                           " " + std::to_string(kChart[2]) + " " + std::to_string(kChart[3]),
                                       &status);
    EXPECT_EQ(0, status) << compare;
    // No selection and no cycling, a selection that is no object, or a view
    // without a runtime texture: not even the bounds.
    const std::pair<const char*, const char*> nothingDrawn[] = {{"albedo-unselected", "-giOverlay 1"},
                                                                {"no-object", "-giOverlaySelect 987654"},
                                                                {"baked", "-giOverlay 5 -giOverlayCycle 1"}};
    for (const auto& [name, switches] : nothingDrawn)
    {
        compare = RunReference("gi_overlay_reference.py", capture(name, switches), "same '" + plain + "'", &status);
        EXPECT_EQ(0, status) << switches << ": " << compare;
    }
}
