// The whole player on a scene of a "Standard" plane facing the camera, its
// renderer on lightmap 0 with a scale and offset, and lightmap settings
// holding one 4 x 4 lightmap stored as RGBM (usage mode 2) and read with
// point sampling: each capture of a ten-frame headless run shows the albedo
// times the decoded texel that numpy finds for every pixel of the plane. The
// same plane on realtime lightmap 0, the texture the GI runtime would fill
// given in its place, shows the albedo times the realtime decode.
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

using namespace playerscene;

namespace
{
// The texels, row 0 first (v = 0), as lightmap_plane_reference.py has them.
uint8_t Texel(int x, int y, int channel)
{
    const int values[4] = {40 + 50 * x + 10 * y, 200 - 40 * y, 30 + 20 * x * y, 51 + 25 * ((x + y) % 3)};
    return uint8_t(values[channel]);
}

Mesh* MakePlane()
{
    Mesh* mesh = New<Mesh>();
    mesh->SetName("LightmappedPlane");
    const Vector3f positions[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    const Vector3f normals[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    mesh->SetVertices(positions, 4);
    mesh->SetNormals(normals, 4);
    mesh->SetUv(0, uv, 2, 4);
    mesh->SetUv(1, uv, 2, 4);
    mesh->SetUv(2, uv, 2, 4);
    const uint32_t indices[6] = {0, 2, 1, 0, 3, 2};
    mesh->SetSubMeshCount(1, false);
    mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles);
    return mesh;
}

Texture2D* MakeLightmap()
{
    Texture2D* texture = New<Texture2D>();
    texture->SetName("Lightmap-0_comp_light");
    if (!texture->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D))
        return nullptr;
    ImageReference image;
    if (!texture->GetWriteImageReference(&image, 0, 0))
        return nullptr;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int channel = 0; channel < 4; ++channel)
                image.GetRowPtr(y)[x * 4 + channel] = Texel(x, y, channel);
    texture->SetFilterMode(0);
    texture->SetWrapMode(kTexWrapClamp);
    texture->SetUsageMode(TextureUsageMode(2));
    return texture;
}

bool s_Realtime = false;

int MakeScene(Scene& scene)
{
    scene.AddCamera();
    Shader* shader = GetScriptMapper().FindShader(core::string("Standard"));
    Texture2D* lightmap = MakeLightmap();
    if (shader == nullptr || !scene.ReferToLoaded(*shader) || lightmap == nullptr)
    {
        std::fprintf(stderr, "the built-in shader or the lightmap is missing\n");
        return 1;
    }
    Mesh* mesh = MakePlane();
    Material* material = New<Material>();
    material->SetShader(shader);
    material->SetColor(Lumaq::FastPropertyName("_Color"), ColorRGBAf(0.8f, 0.6f, 1.0f, 1.0f));
    scene.objects.insert(scene.objects.end(), {mesh, lightmap, material});

    GameObject* plane = scene.AddPlain("Plane");
    Transform* transform = plane->QueryComponent<Transform>();
    transform->SetPosition(Vector3f(0, 0, 4));
    auto* filter = New<MeshFilter>();
    plane->AddComponentInternal(filter);
    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    auto* renderer = New<MeshRenderer>();
    plane->AddComponentInternal(renderer);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(material), 0);
    if (s_Realtime)
    {
        renderer->GetRendererData().realtimeLightmapIndex = 0;
        renderer->GetRendererData().realtimeLightmapST = Vector4f(0.5f, 0.5f, 0.25f, 0.25f);
    }
    else
    {
        renderer->GetRendererData().lightmapIndex = 0;
        renderer->GetRendererData().lightmapST = Vector4f(0.5f, 0.5f, 0.25f, 0.25f);
    }
    scene.objects.insert(scene.objects.end(), {filter, renderer});

    auto* settings = New<LightmapSettings>();
    dynamic_array<LightmapData> lightmaps(kMemTempAlloc);
    lightmaps.resize_initialized(1, LightmapData());
    if (!s_Realtime)
        lightmaps[0].m_Lightmap = lightmap;
    settings->SetLightmaps(lightmaps);
    settings->SetLightmapsMode(LightmapSettings::kNonDirectional);
    scene.objects.push_back(settings);
    return 0;
}

std::string& DecodeFile()
{
    static std::string file;
    return file;
}

// Before the first frame the scene's texture becomes realtime lightmap 0, as
// the GI runtime hands over its atlases; the decode values go to the file.
class RealtimeLightmapController : public CountingController
{
    void BeforeFrame(uint64_t frame) override
    {
        if (frame != 1)
            return;
        LightmapSettings* settings = GetLightmapSettingsPtr();
        Texture2D* texture = ObjectNamed<Texture2D>("Lightmap-0_comp_light");
        if (settings == nullptr || texture == nullptr)
        {
            std::fprintf(stderr, "no lightmap settings or texture\n");
            std::exit(1);
        }
        RealtimeLightmapIDData ids = {};
        ids.lightmap = texture->GetTextureID();
        settings->SetDynamicGILightmapTextures(&ids, 1);
        const Vector4f decode = settings->GetRealtimeLightmapDecodeValues();
        std::ofstream(DecodeFile()) << decode.x << " " << decode.y << "\n";
    }
};
} // namespace

TEST(PlayerLightmapSceneDeathTest, LightmappedPlaneShowsTheAlbedoTimesTheDecodedLightmap)
{
    const std::string bundle = CopyOfBuiltBundle("lightmap-plane");
    ASSERT_FALSE(bundle.empty());
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeScene), ::testing::ExitedWithCode(0), "");
    const std::string frames = MakeTestFolder("lightmap-plane-frames");
    const PlayerRun run = RunPlayer("lightmap-plane", bundle, frames, 10, 5);
    ASSERT_EQ(run.status, 0) << run.output;
    for (int frame : {5, 10})
    {
        int status = -1;
        const std::string compare = RunReference("lightmap_plane_reference.py", Capture(frames, frame), "", &status);
        EXPECT_EQ(status, 0) << "frame " << frame << "\n" << compare << run.output;
    }
}

TEST(PlayerLightmapSceneDeathTest, RealtimeLightmappedPlaneShowsTheAlbedoTimesTheRealtimeDecode)
{
    s_Realtime = true;
    const std::string bundle = CopyOfBuiltBundle("realtime-lightmap-plane");
    ASSERT_FALSE(bundle.empty());
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeScene), ::testing::ExitedWithCode(0), "");
    const std::string frames = MakeTestFolder("realtime-lightmap-plane-frames");
    DecodeFile() = bundle + "/decode.txt";
    HereOptions options;
    options.frames = frames;
    options.every = 5;
    options.frame = &CountingController::Frame;
    EXPECT_EXIT(std::exit(RunPlayerHere("realtime-lightmap-plane", bundle, *new RealtimeLightmapController(), 10,
                                        options)),
                ::testing::ExitedWithCode(0), "");
    std::ifstream in(DecodeFile());
    float x = 0, y = 0;
    ASSERT_TRUE(in >> x >> y);
    for (int frame : {5, 10})
    {
        int status = -1;
        const std::string compare = RunReference("lightmap_plane_reference.py", Capture(frames, frame),
                                                 "--realtime " + std::to_string(x) + " " + std::to_string(y), &status);
        EXPECT_EQ(status, 0) << "frame " << frame << "\n" << compare;
    }
}
