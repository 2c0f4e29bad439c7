// The whole player on a scene of a "Standard" sphere with no lights inside
// the one tetrahedron of a light probes asset stored in the scene and named
// by its lightmap settings: the sphere shows the probes' constant terms
// interpolated at its centre, as numpy's barycentric weights give them. The
// sphere asks for a proxy volume, which it carries: the player's renderer
// update gives the volume its box and grid, and without device support for
// the volumes the sphere falls back to the interpolated probe.
#include "Runtime/Camera/LightProbeProxyVolume.h"
#include "Runtime/Camera/LightProbeProxyVolumeManager.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Runtime/Camera/LightProbeGrid.h"
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

using namespace playerscene;

namespace
{
// The values light_probe_sphere_reference.py checks.
const Vector3f kProbes[4] = {{-2, -2, 2}, {3, -1, 3}, {-1, 3, 3}, {0, 0, 5}};
const ColorRGBAf kColours[4] = {{0.9f, 0.1f, 0.1f, 1}, {0.1f, 0.8f, 0.2f, 1}, {0.1f, 0.2f, 0.9f, 1}, {0.8f, 0.5f, 0.3f, 1}};

int MakeScene(Scene& scene)
{
    scene.AddCamera();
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
    renderer->GetRendererData().SetFlagBits(kLightProbeUsageMask, kLightProbeUsageShift, 2);
    auto* volume = New<LightProbeProxyVolume>();
    sphere->AddComponentInternal(volume);
    scene.objects.insert(scene.objects.end(), {filter, renderer, volume});

    LightProbes::LightProbeData data(kMemTempAlloc);
    Tetrahedron cell;
    for (int k = 0; k < 4; ++k)
    {
        data.m_Positions.push_back(kProbes[k]);
        cell.indices[k] = k;
    }
    cell.matrix = lightprobegrid::InnerMatrix(kProbes);
    data.m_Tetrahedralization.m_Tetrahedra.push_back(cell);
    dynamic_array<SphericalHarmonicsL2> coefficients(4, kMemTempAlloc);
    for (int k = 0; k < 4; ++k)
    {
        coefficients[k].SetZero();
        coefficients[k].AddAmbientLight(kColours[k]);
    }
    auto* probes = New<LightProbes>();
    probes->SetName("Sphere probes");
    probes->SetBakedData(data, coefficients, dynamic_array<LightProbeOcclusion>(4, kMemTempAlloc));
    scene.objects.push_back(probes);
    // The scene's lightmap settings name the probes the cameras sample.
    auto* lightmaps = New<LightmapSettings>();
    lightmaps->SetLightProbesInstanceID(probes->GetInstanceID());
    scene.objects.push_back(lightmaps);

    // A black ambient: the probes alone light the sphere.
    auto* settings = New<RenderSettings>();
    settings->SetAmbient(RenderSettings::kAmbientFlat, ColorRGBAf(0, 0, 0, 1), ColorRGBAf(0, 0, 0, 1),
                         ColorRGBAf(0, 0, 0, 1));
    scene.objects.push_back(settings);
    return 0;
}

uint64_t s_Frame = 0;

class ProbeSceneController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        ++s_Frame;
        VorlaAppController::repaintDisplayLink();
        if (s_Frame == 5)
            ReportVolumes();
    }
    // The proxy volumes as the frame's renderer update left them.
    static void ReportVolumes()
    {
        const LightProbeProxyVolumeManager* manager = GetLightProbeProxyVolumeManagerPtr();
        if (manager == nullptr)
            return;
        // Rounding must not print a centre a hair below 0 as -0.00.
        auto rounded = [](float v) { return std::fabs(v) < 0.005f ? 0.0f : v; };
        for (const LightProbeProxyVolume* volume : manager->GetVolumes())
        {
            const AABB& box = volume->m_LocalBox;
            std::fprintf(stderr,
                         "proxy volume %d: box (%.2f, %.2f, %.2f) extents (%.2f, %.2f, %.2f), grid %u x %u x %u, %s\n",
                         int(volume->m_Handle), rounded(box.m_Center.x), rounded(box.m_Center.y),
                         rounded(box.m_Center.z), box.m_Extent.x, box.m_Extent.y, box.m_Extent.z,
                         volume->m_Resolution[0], volume->m_Resolution[1], volume->m_Resolution[2],
                         manager->GetContext().usable ? "usable" : "unusable");
        }
    }
    static uint64_t Frame() { return s_Frame; }
};

[[noreturn]] void BootAndRunTheScene(const std::string& bundle, const std::string& frames)
{
    shellprocesstest::PrepareProcess(bundle);
    std::string error;
    if (!ConfigureScreenshotOptions(frames.c_str(), "5", &ProbeSceneController::Frame, &VorlaReadBoundFramebuffer, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        exit(2);
    }
    exit(shellprocesstest::RunApplication(*new ProbeSceneController(), 10));
}
} // namespace

TEST(PlayerLightProbeSceneDeathTest, SphereShowsTheProbesInterpolatedAtItsCentre)
{
    const std::string bundle = CopyOfBuiltBundle("light-probe-sphere");
    ASSERT_FALSE(bundle.empty());
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeScene), ::testing::ExitedWithCode(0), "");
    const std::string frames = MakeTestFolder("light-probe-sphere-frames");
    // The sphere's own box in its space (diameter 1), 2 units wide in the
    // world at scale 2: 2 probes an axis; the player's devices lack support.
    EXPECT_EXIT(BootAndRunTheScene(bundle, frames), ::testing::ExitedWithCode(0),
                "proxy volume 0: box \\(0.00, 0.00, 0.00\\) extents \\(0.50, 0.50, 0.50\\), grid 2 x 2 x 2, unusable");
    for (int frame : {5, 10})
    {
        int status = -1;
        const std::string compare = RunReference("light_probe_sphere_reference.py", Capture(frames, frame), "", &status);
        EXPECT_EQ(status, 0) << "frame " << frame << "\n" << compare;
    }
}
