// The whole player on a scene of a "Standard" sphere lit by a directional
// and a point light and a flat ambient colour: the captures are compared with
// a numpy ray-traced sphere lit by the same colour and attenuation formulas;
// with the point light's halo on, the halo shows at the light. A second scene
// lights the sphere by spot lights alone, their cones the default spot cookie.
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace playerscene;

namespace
{
enum class Lights
{
    kDirectionalAndPoint,
    kDirectionalAndPointWithHalo,
    kSpot,
    kDirectional,
};
Lights s_Lights = Lights::kDirectionalAndPoint;
int s_RenderingPath = kRenderPathUseGraphicsSettings;

void AddDirectionalAndPoint(Scene& scene, bool withPoint)
{
    GameObject* sun = scene.AddPlain("Sun");
    Quaternionf rotation;
    LookRotationToQuaternion(Normalize(Vector3f(1, -1, 1)), Vector3f(0, 1, 0), rotation);
    sun->QueryComponent<Transform>()->SetRotation(rotation);
    auto* directional = New<Light>();
    sun->AddComponentInternal(directional);
    directional->SetType(kLightDirectional);
    directional->SetIntensity(0.6f);
    scene.objects.push_back(directional);
    if (!withPoint)
        return;

    GameObject* lamp = scene.AddPlain("Lamp");
    lamp->QueryComponent<Transform>()->SetPosition(Vector3f(0.4f, 0.9f, 2.4f));
    auto* point = New<Light>();
    lamp->AddComponentInternal(point);
    point->SetType(kLightPoint);
    point->SetColor(ColorRGBAf(1.0f, 0.5f, 0.2f, 1.0f));
    point->SetRange(3.0f);
    point->SetRenderMode(kLightRenderModeImportant);
    point->SetDrawHalo(s_Lights == Lights::kDirectionalAndPointWithHalo);
    scene.objects.push_back(point);
}

void AddSpot(Scene& scene, const char* name, const Vector3f& position, const Vector3f& direction, float angle,
             const ColorRGBAf& color)
{
    GameObject* lamp = scene.AddPlain(name);
    Transform* transform = lamp->QueryComponent<Transform>();
    transform->SetPosition(position);
    Quaternionf rotation;
    LookRotationToQuaternion(Normalize(direction), Vector3f(0, 1, 0), rotation);
    transform->SetRotation(rotation);
    auto* spot = New<Light>();
    lamp->AddComponentInternal(spot);
    spot->SetType(kLightSpot);
    spot->SetColor(color);
    spot->SetSpotAngle(angle);
    spot->SetRange(6.0f);
    spot->SetRenderMode(kLightRenderModeImportant);
    scene.objects.push_back(spot);
}

// One spot above the camera's side of the sphere looking at its centre; a
// wide one close to the sphere looking across it, half of the sphere behind
// it, where the projection's mirrored cone must light nothing.
void AddSpots(Scene& scene)
{
    AddSpot(scene, "Spot", Vector3f(0.0f, 1.8f, 2.2f), Vector3f(0.0f, -1.8f, 1.8f), 40.0f, ColorRGBAf(1.0f, 0.9f, 0.7f, 1.0f));
    AddSpot(scene, "Side spot", Vector3f(0.6f, 0.6f, 3.15f), Vector3f(1.0f, -1.0f, 0.0f), 120.0f,
            ColorRGBAf(0.8f, 0.9f, 1.0f, 1.0f));
}

// The values lit_sphere_reference.py traces.
int MakeScene(Scene& scene)
{
    scene.AddCamera()->SetRenderingPath(s_RenderingPath);
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    auto* mesh = static_cast<Mesh*>(resources.GetResource(TypeOf<Mesh>(), "Sphere.fbx"));
    Shader* shader = GetScriptMapper().FindShader(core::string("Standard"));
    if (mesh == nullptr || shader == nullptr || !scene.ReferToLoaded(*mesh) || !scene.ReferToLoaded(*shader))
    {
        std::fprintf(stderr, "the built-in sphere or shader is missing\n");
        return 1;
    }
    Material* material = New<Material>();
    material->SetShader(shader);
    material->SetColor(Lumaq::FastPropertyName("_Color"), ColorRGBAf(0.8f, 0.8f, 0.8f, 1.0f));
    scene.objects.push_back(material);

    GameObject* sphere = scene.AddPlain("Sphere");
    Transform* transform = sphere->QueryComponent<Transform>();
    transform->SetPosition(Vector3f(0, 0, 4));
    transform->SetLocalScale(Vector3f(2, 2, 2));
    auto* filter = New<MeshFilter>();
    sphere->AddComponentInternal(filter);
    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    auto* renderer = New<MeshRenderer>();
    sphere->AddComponentInternal(renderer);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(material), 0);
    scene.objects.insert(scene.objects.end(), {filter, renderer});

    if (s_Lights == Lights::kSpot)
        AddSpots(scene);
    else
        AddDirectionalAndPoint(scene, s_Lights != Lights::kDirectional);

    auto* settings = New<RenderSettings>();
    settings->SetAmbient(RenderSettings::kAmbientFlat, ColorRGBAf(0.2f, 0.25f, 0.3f, 1.0f), ColorRGBAf(0, 0, 0, 1),
                         ColorRGBAf(0, 0, 0, 1));
    scene.objects.push_back(settings);
    return 0;
}

void CheckLitSphere(const char* name, Lights lights, int renderingPath = kRenderPathUseGraphicsSettings)
{
    s_Lights = lights;
    s_RenderingPath = renderingPath;
    const std::string bundle = CopyOfBuiltBundle(name);
    ASSERT_FALSE(bundle.empty());
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeScene), ::testing::ExitedWithCode(0), "");
    const std::string frames = MakeTestFolder((std::string(name) + "-frames").c_str());
    const PlayerRun run = RunPlayer(name, bundle, frames, 10, 5);
    ASSERT_EQ(run.status, 0) << run.output;
    for (int frame : {5, 10})
    {
        int status = -1;
        const std::string arguments = lights == Lights::kDirectionalAndPointWithHalo ? "--halo"
                                      : lights == Lights::kSpot ? "--spot '" + bundle + "/Data/vorla default resources'"
                                      : lights == Lights::kDirectional ? "--directional"
                                                                       : "";
        const std::string compare = RunReference("lit_sphere_reference.py", Capture(frames, frame), arguments, &status);
        EXPECT_EQ(status, 0) << "frame " << frame << "\n" << compare << run.output;
    }
}
} // namespace

TEST(PlayerLightingSceneDeathTest, StandardSphereMatchesARayTracedSphereLitByBothLights)
{
    CheckLitSphere("lit-sphere", Lights::kDirectionalAndPoint);
}

TEST(PlayerLightingSceneDeathTest, PointLightHaloShowsAtTheLight)
{
    CheckLitSphere("lit-sphere-halo", Lights::kDirectionalAndPointWithHalo);
}

TEST(PlayerLightingSceneDeathTest, StandardSphereMatchesARayTracedSphereLitBySpotsThroughTheDefaultCookie)
{
    CheckLitSphere("lit-sphere-spot", Lights::kSpot);
}

// The camera on the deferred path: the G-buffer, the directional light
// drawn over it and the final pass give the ray-traced image.
TEST(PlayerLightingSceneDeathTest, DeferredSphereLitByTheDirectionalLightMatchesTheRayTracedSphere)
{
    CheckLitSphere("lit-sphere-deferred", Lights::kDirectional, kRenderPathDeferred);
}

// The point light on the deferred path reads its pixels' positions from the resolved depth texture.
TEST(PlayerLightingSceneDeathTest, DeferredSphereLitByBothLightsMatchesTheRayTracedSphere)
{
    CheckLitSphere("lit-sphere-deferred-point", Lights::kDirectionalAndPoint, kRenderPathDeferred);
}

// Spots on the deferred path: the pyramid volumes, the cookie through the
// light matrix, the mirrored cone unlit.
TEST(PlayerLightingSceneDeathTest, DeferredSphereLitBySpotsMatchesTheRayTracedSphere)
{
    CheckLitSphere("lit-sphere-deferred-spot", Lights::kSpot, kRenderPathDeferred);
}

// The light pre-pass path: normals, both lights into the light buffer, then
// the final pass times the albedo give the same ray-traced image.
TEST(PlayerLightingSceneDeathTest, PrePassSphereLitByBothLightsMatchesTheRayTracedSphere)
{
    CheckLitSphere("lit-sphere-prepass", Lights::kDirectionalAndPoint, kRenderPathPrePass);
}
