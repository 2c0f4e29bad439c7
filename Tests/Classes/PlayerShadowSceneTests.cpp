// The whole player on a "Standard" cube over a plane, lit by a directional
// light with hard shadows and a flat ambient colour: in every capture the
// plane is lit or shadowed exactly where numpy's projection of the cube
// along the light says, and the shadow shows the ambient colour alone; so
// too under a point and a spot light, forward, on the deferred and on the
// light pre-pass path; and with soft shadows from the sun, whose penumbra
// lies between the two colours.
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace playerscene;

namespace
{
enum class Lamp
{
    kSun,
    kPoint,
    kSpot,
};

int s_RenderingPath = kRenderPathUseGraphicsSettings;
std::string s_Bundle;
Lamp s_Lamp = Lamp::kSun;
bool s_OpenGLES2 = false;
// Soft shadows from the sun, into a coarse map whose texels span pixels.
bool s_Soft = false;
// The penumbra's reach from the shadow's edge, in pixels of the frame.
constexpr int kPenumbraPixels = 5;
const Vector3f kLampPosition(1.0f, 2.5f, 5.0f);
constexpr float kLampRange = 8.0f;
// The spot looks at the cube's shadow on the plane, its cone wide enough to hold it.
const Vector3f kSpotDirection(-1.4f, -3.5f, 1.4f);
constexpr float kSpotAngle = 100.0f;

std::string StoredForm(Object& object)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter writer(data, 64);
    StreamedBinaryWrite<false> transfer;
    transfer.Init(0).InitWrite(writer);
    object.VirtualRedirectTransfer(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    return std::string(data.begin(), data.end());
}

// The object's stored form in the copy's managers file replaced in place by
// its form after `change`: the player reads it as it reads any built level.
template<class Change>
bool ChangeStoredForm(const std::string& bundle, Object& object, Change change)
{
    const std::string before = StoredForm(object);
    change();
    const std::string after = StoredForm(object);
    const std::string path = bundle + "/Data/globalgamemanagers";
    std::ifstream in(path, std::ios::binary);
    std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = file.find(before);
    if (at == std::string::npos || after.size() != before.size() || file.find(before, at + 1) != std::string::npos)
        return false;
    file.replace(at, before.size(), after);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << file;
    return bool(out.flush());
}

// The copy's quality level casts one cascade over 10 units into a map of the
// highest resolution, so that at the cube a shadow texel is smaller than a
// pixel of the frame (of the lowest for soft shadows, whose filter then
// spreads over several pixels).
bool UseFineShadows(const std::string& bundle)
{
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr && ChangeStoredForm(bundle, *quality, [quality] {
               QualitySettings::QualitySetting& level = quality->GetCurrent();
               level.shadowResolution = s_Soft ? 0 : 3;
               level.shadowCascades = 1;
               level.shadowDistance = 10.0f;
           });
}

// The copy's graphics APIs are OpenGL ES 2 alone (8, twice to keep the size).
bool UseOpenGLES2(const std::string& bundle)
{
    BuildSettings* build = GetBuildSettingsPtr();
    return build != nullptr && build->m_GraphicsAPIs.size() == 2 &&
           ChangeStoredForm(bundle, *build, [build] { build->m_GraphicsAPIs[0] = build->m_GraphicsAPIs[1] = 8; });
}

// A box mesh of the size centred at the origin, four vertices per face with its normal.
Mesh* NewBoxMesh(const char* name, const Vector3f& size)
{
    std::vector<Vector3f> positions, normals;
    std::vector<uint32_t> triangles;
    for (int axis = 0; axis < 3; ++axis)
        for (const float side : {-1.0f, 1.0f})
        {
            Vector3f n(0, 0, 0);
            n[axis] = side;
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            const uint32_t base = uint32_t(positions.size());
            for (const auto& [a, b] : {std::pair{-1, -1}, std::pair{1, -1}, std::pair{1, 1}, std::pair{-1, 1}})
            {
                Vector3f p;
                p[axis] = side * size[axis] * 0.5f;
                p[u] = float(a) * size[u] * 0.5f;
                p[v] = float(b) * size[v] * 0.5f;
                positions.push_back(p);
                normals.push_back(n);
            }
            // Counter-clockwise seen from outside.
            if (side > 0)
                triangles.insert(triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
            else
                triangles.insert(triangles.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
        }
    Mesh* mesh = New<Mesh>();
    mesh->SetName(name);
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetIndices(triangles.data(), triangles.size(), 0, kPrimitiveTriangles);
    return mesh;
}

void AddBox(Scene& scene, const char* name, const Vector3f& centre, const Vector3f& size, Material* material)
{
    Mesh* mesh = NewBoxMesh(name, size);
    GameObject* object = scene.AddPlain(name);
    object->QueryComponent<Transform>()->SetPosition(centre);
    auto* filter = New<MeshFilter>();
    object->AddComponentInternal(filter);
    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    auto* renderer = New<MeshRenderer>();
    object->AddComponentInternal(renderer);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(material), 0);
    scene.objects.insert(scene.objects.end(), {mesh, filter, renderer});
}

// The values shadowed_plane_reference.py projects.
int MakeScene(Scene& scene)
{
    if (!UseFineShadows(s_Bundle) || (s_OpenGLES2 && !UseOpenGLES2(s_Bundle)))
    {
        std::fprintf(stderr, "the quality level's or build settings' stored form was not found\n");
        return 1;
    }
    scene.AddCamera()->SetRenderingPath(s_RenderingPath);
    Shader* shader = GetScriptMapper().FindShader(core::string("Standard"));
    if (shader == nullptr || !scene.ReferToLoaded(*shader))
    {
        std::fprintf(stderr, "the built-in shader is missing\n");
        return 1;
    }
    Material* material = New<Material>();
    material->SetShader(shader);
    material->SetColor(Lumaq::FastPropertyName("_Color"), ColorRGBAf(0.8f, 0.8f, 0.8f, 1.0f));
    scene.objects.push_back(material);
    // The plane's top face at y = -1; the cube's bottom 0.5 above it.
    AddBox(scene, "Plane", Vector3f(0, -1.05f, 7), Vector3f(14, 0.1f, 12), material);
    AddBox(scene, "Cube", Vector3f(0, 0, 6), Vector3f(1, 1, 1), material);

    GameObject* sun = scene.AddPlain(s_Lamp != Lamp::kSun ? "Lamp" : "Sun");
    auto* light = New<Light>();
    sun->AddComponentInternal(light);
    if (s_Lamp != Lamp::kSun)
    {
        sun->QueryComponent<Transform>()->SetPosition(kLampPosition);
        light->SetType(s_Lamp == Lamp::kPoint ? kLightPoint : kLightSpot);
        light->SetRange(kLampRange);
        if (s_Lamp == Lamp::kSpot)
        {
            Quaternionf rotation;
            LookRotationToQuaternion(Normalize(kSpotDirection), Vector3f(0, 1, 0), rotation);
            sun->QueryComponent<Transform>()->SetRotation(rotation);
            light->SetSpotAngle(kSpotAngle);
        }
    }
    else
    {
        Quaternionf rotation;
        LookRotationToQuaternion(Normalize(Vector3f(0.5f, -1.0f, 0.8f)), Vector3f(0, 1, 0), rotation);
        sun->QueryComponent<Transform>()->SetRotation(rotation);
        light->SetType(kLightDirectional);
    }
    light->SetIntensity(0.6f);
    light->SetShadowType(s_Soft ? kShadowSoft : kShadowHard);
    light->SetShadowStrength(1.0f);
    scene.objects.push_back(light);

    auto* settings = New<RenderSettings>();
    settings->SetAmbient(RenderSettings::kAmbientFlat, ColorRGBAf(0.2f, 0.25f, 0.3f, 1.0f), ColorRGBAf(0, 0, 0, 1),
                         ColorRGBAf(0, 0, 0, 1));
    scene.objects.push_back(settings);
    return 0;
}

std::string Numbers(std::initializer_list<float> values)
{
    std::string out;
    for (const float value : values)
        out += " " + std::to_string(value);
    return out;
}

// The reference's description of the lamp, placed at `position`.
std::string LampArguments(Lamp lamp, const Vector3f& position, const std::string& bundle)
{
    switch (lamp)
    {
    case Lamp::kPoint:
        return "point" + Numbers({position.x, position.y, position.z, kLampRange});
    case Lamp::kSpot:
        return "spot" +
               Numbers({position.x, position.y, position.z, kSpotDirection.x, kSpotDirection.y, kSpotDirection.z,
                        kSpotAngle, kLampRange}) +
               " '" + bundle + "/Data/vorla default resources'";
    case Lamp::kSun:
        break;
    }
    return s_Soft ? "soft " + std::to_string(kPenumbraPixels) : std::string();
}

// With `perturbed`, the reference of the lamp moved aside must reject each
// capture: the match is the shadow's place, not any plane.
void CheckShadowedPlane(const char* name, int renderingPath, Lamp lamp = Lamp::kSun, bool perturbed = false,
                        bool openGLES2 = false, bool soft = false)
{
    s_RenderingPath = renderingPath;
    s_Lamp = lamp;
    s_OpenGLES2 = openGLES2;
    s_Soft = soft;
    const std::string bundle = CopyOfBuiltBundle(name);
    ASSERT_FALSE(bundle.empty());
    s_Bundle = bundle;
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeScene), ::testing::ExitedWithCode(0), "");
    const std::string frames = MakeTestFolder((std::string(name) + "-frames").c_str());
    const PlayerRun run = RunPlayer(name, bundle, frames, 10, 5);
    ASSERT_EQ(run.status, 0) << run.output;
    if (openGLES2)
    {
        ASSERT_NE(run.output.find("<OpenGL ES 2.0>"), std::string::npos) << run.output;
    }
    for (int frame : {5, 10})
    {
        int status = -1;
        const std::string compare = RunReference("shadowed_plane_reference.py", Capture(frames, frame),
                                                 LampArguments(lamp, kLampPosition, bundle), &status);
        EXPECT_EQ(status, 0) << "frame " << frame << "\n" << compare << run.output;
        if (!perturbed)
            continue;
        const std::string moved = RunReference("shadowed_plane_reference.py", Capture(frames, frame),
                                               LampArguments(lamp, kLampPosition + Vector3f(0.5f, 0, 0), bundle),
                                               &status);
        EXPECT_EQ(status, 1) << "frame " << frame << " against the moved lamp\n" << moved;
    }
}
} // namespace

TEST(PlayerShadowSceneDeathTest, ForwardPlaneIsShadowedWhereTheCubeHidesTheLight)
{
    CheckShadowedPlane("shadowed-plane", kRenderPathUseGraphicsSettings);
}

TEST(PlayerShadowSceneDeathTest, DeferredPlaneIsShadowedWhereTheCubeHidesTheLight)
{
    CheckShadowedPlane("shadowed-plane-deferred", kRenderPathDeferred);
}

// A point light above the cube: its add pass compares the light's cube map.
TEST(PlayerShadowSceneDeathTest, PointLightShadowsThePlaneWhereTheCubeHidesTheLamp)
{
    CheckShadowedPlane("shadowed-plane-point", kRenderPathUseGraphicsSettings, Lamp::kPoint);
}

// A spot light in the point's place: the add pass compares the spot's map.
TEST(PlayerShadowSceneDeathTest, SpotLightShadowsThePlaneWhereTheCubeHidesTheLamp)
{
    CheckShadowedPlane("shadowed-plane-spot", kRenderPathUseGraphicsSettings, Lamp::kSpot, true);
}

// Deferred: the light pass reads the spot's map and the point's cube map.
TEST(PlayerShadowSceneDeathTest, DeferredSpotLightShadowsThePlaneWhereTheCubeHidesTheLamp)
{
    CheckShadowedPlane("shadowed-plane-deferred-spot", kRenderPathDeferred, Lamp::kSpot, true);
}

TEST(PlayerShadowSceneDeathTest, DeferredPointLightShadowsThePlaneWhereTheCubeHidesTheLamp)
{
    CheckShadowedPlane("shadowed-plane-deferred-point", kRenderPathDeferred, Lamp::kPoint, true);
}

// The light pre-pass path: the light buffer's shadowed directional and spot passes.
TEST(PlayerShadowSceneDeathTest, PrePassPlaneIsShadowedWhereTheCubeHidesTheLight)
{
    CheckShadowedPlane("shadowed-plane-prepass", kRenderPathPrePass);
}

TEST(PlayerShadowSceneDeathTest, PrePassSpotLightShadowsThePlaneWhereTheCubeHidesTheLamp)
{
    CheckShadowedPlane("shadowed-plane-prepass-spot", kRenderPathPrePass, Lamp::kSpot, true);
}

TEST(PlayerShadowSceneDeathTest, PrePassPointLightShadowsThePlaneWhereTheCubeHidesTheLamp)
{
    CheckShadowedPlane("shadowed-plane-prepass-point", kRenderPathPrePass, Lamp::kPoint);
}

// OpenGL ES 2 without shadow samplers (this driver's): the add pass
// compares the spot's plain depth map itself.
TEST(PlayerShadowSceneDeathTest, OpenGLES2SpotLightShadowsThePlaneWhereTheCubeHidesTheLamp)
{
    CheckShadowedPlane("shadowed-plane-es2-spot", kRenderPathUseGraphicsSettings, Lamp::kSpot, true, true);
}

// Soft shadows from the sun, forward and deferred, both through the
// screen-space mask's filtered sub-shader: the penumbra lies between the lit
// and the shadowed colour (a hard edge leaves no pixel strictly between), the
// rest as with hard shadows; the lit plane shows no self-shadowing of the
// filter's neighbouring lookups.
TEST(PlayerShadowSceneDeathTest, ForwardSoftShadowPenumbraLiesBetweenLitAndShadowed)
{
    CheckShadowedPlane("shadowed-plane-soft", kRenderPathUseGraphicsSettings, Lamp::kSun, false, false, true);
}

TEST(PlayerShadowSceneDeathTest, DeferredSoftShadowPenumbraLiesBetweenLitAndShadowed)
{
    CheckShadowedPlane("shadowed-plane-deferred-soft", kRenderPathDeferred, Lamp::kSun, false, false, true);
}
