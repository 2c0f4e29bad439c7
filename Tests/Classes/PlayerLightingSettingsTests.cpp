// The whole player on a copy of the built application folder whose first
// scene the serialized-file writer wrote with render settings (linear fog 10
// to 50, a flat ambient colour, flare strength 0.5), a camera carrying a
// flare layer and a directional light with a flare asset. At frame 4 the
// running player's render settings, the fog and ambient values its camera's
// loop left on the device, the fog keyword of the shared pass context, the
// camera's place in the flare manager and the light's flare entry are written
// to a report.
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareLayer.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

using namespace playerscene;

namespace
{
int MakeScene(Scene& scene)
{
    Camera* camera = scene.AddCamera();
    auto* layer = New<FlareLayer>();
    camera->GetGameObject().AddComponentInternal(layer);
    scene.objects.push_back(layer);
    auto* settings = New<RenderSettings>();
    settings->SetFog(true, RenderSettings::kFogLinear, 10.0f, 50.0f, 0.25f);
    settings->SetAmbient(RenderSettings::kAmbientFlat, ColorRGBAf(0.2f, 0.3f, 0.4f, 1.0f), ColorRGBAf(0, 0, 0, 1),
                         ColorRGBAf(0, 0, 0, 1));
    settings->SetFlareStrength(0.5f);
    scene.objects.push_back(settings);
    auto* flare = New<Flare>();
    scene.objects.push_back(flare);
    GameObject* sun = scene.AddPlain("Sun");
    auto* light = New<Light>();
    sun->AddComponentInternal(light);
    light->SetType(kLightDirectional);
    light->SetFlare(flare);
    scene.objects.push_back(light);
    return 0;
}

std::string Vector(BuiltinShaderVectorParam param)
{
    const Vector4f v = GetGfxDevice().GetBuiltinParamValues().GetVectorParam(param);
    char text[96];
    std::snprintf(text, sizeof(text), "%.4g %.4g %.4g %.4g", v.x, v.y, v.z, v.w);
    return text;
}

class ReportingController : public VorlaAppController
{
public:
    ReportingController(uint64_t at, std::string report) : m_At(at), m_Report(std::move(report)) {}
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        if (ClockFrame() != m_At)
            return;
        std::ofstream out(m_Report);
        const RenderSettings* settings = GetRenderSettingsPtr();
        out << "settings " << (settings != nullptr ? "loaded" : "missing") << "\n";
        out << "fog " << (settings != nullptr && settings->GetUseFog() ? "on" : "off") << "\n";
        out << "fog-params " << Vector(kShaderVecFogParams) << "\n";
        out << "fog-start " << Vector(kShaderVecFogStart) << "\n";
        out << "ambient-sky " << Vector(kShaderVecAmbientSky) << "\n";
        const bool linear = g_SharedPassContext != nullptr &&
                            g_SharedPassContext->keywords.IsEnabled(keywords::Create("FOG_LINEAR"));
        out << "keyword " << (linear ? "FOG_LINEAR" : "none") << "\n";
        dynamic_array<Object*> cameras(kMemTempAlloc);
        Object::FindObjectsOfType(TypeOf<Camera>(), cameras);
        const FlareManager* flares = GetFlareManagerPtr();
        const bool added = cameras.size() == 1 && flares != nullptr &&
                           flares->HasCamera(*static_cast<Camera*>(cameras[0]));
        out << "flare-camera " << (added ? "added" : "missing") << "\n";
        dynamic_array<Object*> lights(kMemTempAlloc);
        Object::FindObjectsOfType(TypeOf<Light>(), lights);
        const int handle = lights.size() == 1 ? static_cast<Light*>(lights[0])->GetFlareHandle() : -1;
        if (handle >= 0 && flares != nullptr && handle < flares->GetEntryCount())
        {
            const FlareManager::FlareEntry& entry = flares->GetEntry(handle);
            out << "light-flare used " << int(entry.used) << " directional " << int(entry.directional) << " brightness "
                << entry.brightness << "\n";
        }
        else
            out << "light-flare none\n";
    }

private:
    uint64_t m_At;
    std::string m_Report;
};

[[noreturn]] void RunHere(const std::string& bundle, uint64_t at, const std::string& report)
{
    setenv("HOME", MakeTestFolder("lighting-settings-home").c_str(), 1);
    UseHeadlessClock(true);
    std::exit(RunPlayerHere("lighting-settings", bundle, *new ReportingController(at, report), static_cast<int64_t>(at)));
}

std::string Read(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
} // namespace

TEST(PlayerLightingSettingsDeathTest, StoredRenderSettingsReachTheDeviceAndAFlareLayerAddsItsCamera)
{
    const std::string bundle = CopyOfBuiltBundle("lighting-settings");
    ASSERT_FALSE(bundle.empty());
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeScene), ::testing::ExitedWithCode(0), "");
    const std::string report = MakeTestFolder("lighting-settings-report") + "/report.txt";
    EXPECT_EXIT(RunHere(bundle, 4, report), ::testing::ExitedWithCode(0), "");
    // Linear fog: (d / sqrt(ln 2), d / ln 2, -1 / (end - start), end / (end - start)); the
    // product renders in gamma space, so the sky colour reaches the device as stored.
    EXPECT_EQ(Read(report), "settings loaded\n"
                            "fog on\n"
                            "fog-params 0.3003 0.3607 -0.025 1.25\n"
                            "fog-start 10 10 10 10\n"
                            "ambient-sky 0.2 0.3 0.4 1\n"
                            "keyword FOG_LINEAR\n"
                            "flare-camera added\n"
                            "light-flare used 1 directional 1 brightness 0.5\n");
}
