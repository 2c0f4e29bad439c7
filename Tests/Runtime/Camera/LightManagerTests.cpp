/*
 * Checks how lights are ranked, culled and shared, and how a light keeps its halo, its flare entry
 * and the scene's sun in step. The first two tests build bare light records and hand them straight
 * to the culling functions. The rest create whole components on active game objects, change them
 * through their setters and read the outcome from the light's record or from a manager. Records
 * are reference counted, so several checks compare counts or pointers. Settings put in the manager
 * context are taken out again before they are destroyed.
 */
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <cmath>
#include <vector>

namespace
{
// The caller owns the one reference the record starts with and gives it back with Release().
SharedLightData* NewRecord(LightType type, const Vector3f& position, float range = 1.0f)
{
    SharedLightData* light = VORLA_NEW(SharedLightData, kMemRenderer)(kMemRenderer);
    light->type = type;
    light->range = range;
    light->localToWorld.SetTranslate(position);
    // Negating the offset inverts a pure translation, so the two matrices stay inverse to each
    // other; a rotation or scale would need a real inversion.
    light->worldToLocal.SetTranslate(-position);
    light->Precalc();
    return light;
}

// Six planes keeping -10 <= x, y, z <= 10.
void BoxPlanes(SceneCullingParameters& parameters)
{
    const Vector3f axes[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    for (int a = 0; a < 3; ++a)
    {
        // A point is kept while dot(normal, p) + 10 >= 0. The first plane of a pair gives x >=
        // -10, and the negated normal gives x <= 10.
        parameters.cullingPlanes[a * 2] = Plane(axes[a], 10.0f);
        parameters.cullingPlanes[a * 2 + 1] = Plane(-axes[a], 10.0f);
    }
    parameters.cullingPlaneCount = 6;
}

class LightTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        LightManager::InitializeClass();
    }

    // The object is placed before the light is attached and activated, so the light goes live at
    // its final position. The move test relies on that: only its own later SetPosition makes the
    // record stale. The object goes into m_GameObjects, and the returned light belongs to it.
    Light* NewLight(const char* name, LightType type, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* go = NewPlayerTestGameObject(name);
        go->QueryComponent<Transform>()->SetPosition(position);
        m_GameObjects.push_back(go);
        Light* light = NewPlayerTestObject<Light>();
        light->Reset();
        light->SetType(type);
        go->AddComponentInternal(light);
        go->Activate();
        return light;
    }
};
} // namespace

// The index function and AddDirectionalLights must agree on the main light. The 15 and 17 cases
// bracket the weight of shadows: a shadowed light of intensity 1 outranks a plain one of 15 but
// not one of 17.
TEST(ActiveLights, MainDirectionalLightByScore)
{
    struct Lamp
    {
        float intensity;
        ShadowType shadows;
        LightRenderMode mode;
    };
    struct Case
    {
        const char* what;
        std::vector<Lamp> lamps;
        // Index into lamps of the expected main light, or -1 when no lamp qualifies.
        int main;
    };
    const Case cases[] = {
        {"equal scores: the first", {{1, kShadowNone, kLightRenderModeAuto}, {1, kShadowNone, kLightRenderModeAuto}}, 0},
        {"not important never", {{5, kShadowNone, kLightRenderModeNotImportant}}, -1},
        {"shadowed beats 15x", {{15, kShadowNone, kLightRenderModeAuto}, {1, kShadowSoft, kLightRenderModeAuto}}, 1},
        {"shadowed loses to 17x", {{17, kShadowNone, kLightRenderModeAuto}, {1, kShadowHard, kLightRenderModeAuto}}, 0},
        {"score 0 still qualifies", {{0, kShadowNone, kLightRenderModeAuto}}, 0},
    };
    for (const Case& c : cases)
    {
        std::vector<SharedLightData*> records;
        for (const Lamp& lamp : c.lamps)
        {
            SharedLightData* light = NewRecord(kLightDirectional, Vector3f(0, 0, 0));
            light->intensity = lamp.intensity;
            light->shadowType = lamp.shadows;
            light->renderMode = lamp.mode;
            records.push_back(light);
        }
        EXPECT_EQ(c.main, GetBrightestDirectionalLightIndex(records.data(), records.size())) << c.what;
        {
            // The block ends the life of the list before the counts are read again below, because
            // the list holds a reference to each record.
            ActiveLights active;
            AddDirectionalLights(records.data(), records.size(), active);
            EXPECT_EQ(c.main >= 0, active.hasMainLight) << c.what;
            ASSERT_EQ(records.size(), active.lights.size()) << c.what;
            EXPECT_EQ(records.size(), active.numDirectional);
            if (c.main >= 0)
            {
                // The main light is put in slot 0 whatever its input position: in the third case
                // records[1] comes first.
                EXPECT_EQ(records[size_t(c.main)], active.lights[0].lightData) << c.what;
            }
            // One reference from NewRecord and one from the active list.
            EXPECT_EQ(2, records[0]->refCount.load());
        }
        for (SharedLightData* light : records)
        {
            // Back to the creator's reference alone, so the Release below is the last one.
            EXPECT_EQ(1, light->refCount.load()) << c.what;
            light->Release();
        }
    }
}

TEST(ActiveLights, LocalLightsFadeOutsideTheFrustumAndDropAtTwoRadii)
{
    // The local cull runs as jobs, so the queue must exist before it and is destroyed after the
    // fence has completed.
    CreateJobQueue("Light Jobs", "Light Worker", 2);
    SceneCullingParameters parameters;
    BoxPlanes(parameters);
    ShadowCullData shadow;
    shadow.farDistance = 100.0f;
    shadow.nearDistance = 0.1f;
    // Clip space = world / 10, so the box is the screen.
    shadow.worldToClip.SetScale(Vector3f(0.1f, 0.1f, 0.1f));
    // Each range is 1, so the distance beyond a plane equals the number of radii.
    SharedLightData* lights[4] = {
        NewRecord(kLightPoint, Vector3f(0, 0, 0)),        // inside
        NewRecord(kLightPoint, Vector3f(-11.5f, 0, 0)),   // 1.5 radii outside x = -10
        NewRecord(kLightPoint, Vector3f(-12.0f, 0, 0)),   // 2 radii: dropped
        NewRecord(kLightPoint, Vector3f(0, 10.75f, 0)),   // 0.75 radii: still visible
    };
    Vector4f spheres[4];
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f p = lights[i]->GetPosition();
        spheres[i] = Vector4f(p.x, p.y, p.z, 1.0f);
    }
    LocalLightCullOutput output;
    InitIndexList(output.visible, 4);
    InitIndexList(output.fading, 4);
    float fades[4];
    Rectf rects[4];
    uint8_t masks[4];
    // The output only points at these arrays, so they must outlive the jobs that fill them.
    output.fades = fades;
    output.rects = rects;
    output.eyeMasks = masks;
    JobFence fence;
    CullLocalLights(fence, JobFence(), parameters, 4, spheres, lights, shadow, output);
    // Lists, fades and rectangles may be read only after the jobs are done.
    CompleteFenceInternal(fence);

    ActiveLights none;
    ActiveLights active;
    LocalLightCullingParameters params;
    InitLocalLightCullingParameters(shadow, params);
    AddActiveLocalLights(params, shadow, lights, spheres, output, active, none);
    ASSERT_EQ(3u, active.lights.size());
    // The light at y = 10.75 counts as on screen because its sphere reaches down to 9.75, inside
    // the box.
    EXPECT_EQ(2u, active.numOnscreenPoint);
    EXPECT_EQ(1u, active.numOffscreenPoint);
    const ActiveLight& inside = active.lights[0];
    EXPECT_EQ(lights[0], inside.lightData);
    EXPECT_TRUE(inside.isVisibleOnScreen);
    // The cube of half size 1 around the origin: 0.1 of clip space each way.
    EXPECT_NEAR(0.45f, inside.screenRect[0].x, 1e-5f);
    // Clip x from -0.1 to 0.1 maps to (x + 1) / 2, which is 0.45 to 0.55.
    EXPECT_NEAR(0.1f, inside.screenRect[0].width, 1e-5f);
    // Visible lights are added before fading ones, so lights[1] comes third, behind lights[3].
    const ActiveLight& faded = active.lights[2];
    EXPECT_EQ(lights[1], faded.lightData);
    EXPECT_TRUE(faded.isOffscreen);
    // At 1 radius the sphere just leaves the box, at 2 it is dropped; 1.5 is halfway, hence 0.5.
    EXPECT_FLOAT_EQ(0.5f, faded.visibilityFade);
    EXPECT_EQ(Rectf(), faded.screenRect[0]);
    DestroyIndexList(output.visible);
    DestroyIndexList(output.fading);
    for (SharedLightData* light : lights)
        light->Release();
    DestroyJobQueue();
}

TEST_F(LightTest, UnsupportedTypeIsLoggedAndSkipped)
{
    Light* area = NewLight("area", kLightArea);
    area->SetIntensity(1.0f);
    // An area light is fully baked and never realtime; a type past the known ones is unsupported.
    Light* odd = NewLight("odd", kLightPoint);
    odd->SetType(LightType(7));
    // Created after the lights, so that messages from building them do not count.
    LogCapture log;
    dynamic_array<SharedLightData*> directional(kMemTempAlloc);
    // Room for both lights, though neither should be written.
    SharedLightData* local[2] = {};
    Vector4f spheres[2];
    uint8_t shadowed[2];
    SceneCullingParameters parameters;
    EXPECT_EQ(0, FindActiveLights(directional, local, spheres, shadowed, parameters, 0xFFFFFFFFu));
    // A single message: the area light is skipped silently and only the type 7 light is reported.
    EXPECT_EQ(1u, log.Count("Unsupported light type")) << log.Text();
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(LogType_Error, log.Lines()[0].channel);
}

// A light may write to its record only while it holds the sole reference. Otherwise the setter
// clones the record, moves the light to the clone and leaves the old one unchanged for its other
// holders.
TEST_F(LightTest, ChangingASharedRecordCopiesItFirst)
{
    Light* light = NewLight("lamp", kLightPoint, Vector3f(1, 2, 3));
    SharedLightData* held = light->GetSharedLightData();
    held->AddRef(); // as a render job would
    light->SetIntensity(3.0f);
    EXPECT_NE(held, light->GetSharedLightData());
    // The old record still has the intensity that Reset() gave it.
    EXPECT_FLOAT_EQ(1.0f, held->intensity);
    EXPECT_FLOAT_EQ(3.0f, light->GetLightData().intensity);
    // The light dropped its own reference when it switched, leaving the one taken above.
    EXPECT_EQ(1, held->refCount.load());
    // The clone carries over the fields that were not being changed.
    EXPECT_EQ(Vector3f(1, 2, 3), light->GetLightData().GetPosition());
    held->Release();

    // A record nobody else holds is changed in place.
    SharedLightData* own = light->GetSharedLightData();
    light->SetRange(4.0f);
    EXPECT_EQ(own, light->GetSharedLightData());
}

TEST_F(LightTest, MovedLightIsRefreshedBeforeTheCull)
{
    Light* light = NewLight("moving", kLightPoint, Vector3f(0, 0, 5));
    light->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0, 1, 5));
    // Moving the transform does not write to the light's record. The record stays stale until
    // someone asks for the refresh, which is why it must happen before culling reads the position.
    EXPECT_FALSE(GetLightManager().IsLightTransformDataUpToDate(*light));
    light->EnsureLightDataTransformsUpToDate();
    EXPECT_TRUE(GetLightManager().IsLightTransformDataUpToDate(*light));
    EXPECT_EQ(Vector3f(0, 1, 5), light->GetLightData().GetPosition());
}

// A light's halo is as large as its range times the scene's halo strength,
// and follows the settings when they change.
TEST_F(LightTest, AHaloTakesTheSceneSettingsStrength)
{
    // Must precede SetDrawHalo, which registers the halo with this manager.
    InitializeHaloManager();
    Light* light = NewLight("lamp", kLightPoint);
    light->SetRange(2.0f);
    light->SetDrawHalo(true);
    ASSERT_NE(light->GetHaloHandle(), 0u);
    // Range 2 times the default strength 0.5 gives 1.
    EXPECT_FLOAT_EQ(GetHaloManagerPtr()->FindHalo(int(light->GetHaloHandle()))->size, 1.0f) << "no settings: their default";

    RenderSettings* settings = NewPlayerTestObject<RenderSettings>();
    settings->Reset();
    settings->SetHaloStrength(0.25f);
    SetManagerPtrInContext(kRenderSettings, settings);
    // Pushes the new strength to halos that already exist: 2 * 0.25 = 0.5. The settings must be in
    // the context by then.
    settings->UpdateGlobalState();
    EXPECT_FLOAT_EQ(GetHaloManagerPtr()->FindHalo(int(light->GetHaloHandle()))->size, 0.5f);
    // Taken out of the context first, so that it does not keep a pointer to a destroyed object.
    SetManagerPtrInContext(kRenderSettings, nullptr);
    DestroySingleObject(settings);
    // The halo is removed while its manager still exists.
    light->SetDrawHalo(false);
    CleanupHaloManager();
}

// The stored sun when it is a live light; else the brightest directional light.
TEST_F(LightTest, TheSunIsTheStoredLightElseTheBrightestDirectional)
{
    RenderSettings* settings = NewPlayerTestObject<RenderSettings>();
    settings->Reset();
    EXPECT_EQ(nullptr, settings->GetSun()) << "no lights";

    Light* dim = NewLight("dim", kLightDirectional);
    dim->SetIntensity(0.5f);
    Light* bright = NewLight("bright", kLightDirectional);
    bright->SetIntensity(2.0f);
    Light* point = NewLight("lamp", kLightPoint);
    // The highest intensity of the three, yet not the fallback sun, because that search looks at
    // directional lights only.
    point->SetIntensity(8.0f);
    EXPECT_EQ(bright, settings->GetSun());

    settings->SetSun(dim);
    EXPECT_EQ(dim, settings->GetSun());
    settings->SetSun(point);
    EXPECT_EQ(point, settings->GetSun()) << "any stored light, whatever its type";
    // Clearing the stored light brings the search back.
    settings->SetSun(nullptr);
    EXPECT_EQ(bright, settings->GetSun());
    DestroySingleObject(settings);
}

// A light with a flare asset keeps one flare entry while it is active and
// enabled, filled from its colour, type, layer and the scene's settings.
TEST_F(LightTest, AFlareEntryFollowsTheLightsFlareAndState)
{
    Flare* flare = NewPlayerTestObject<Flare>();
    flare->Reset();
    Light* sun = NewLight("sun", kLightDirectional);
    sun->SetColor(ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
    sun->SetIntensity(1.0f);
    sun->GetGameObject().SetLayer(4);
    EXPECT_EQ(-1, sun->GetFlareHandle()) << "no flare asset";

    RenderSettings* settings = NewPlayerTestObject<RenderSettings>();
    settings->Reset();
    settings->SetFlareStrength(0.75f);
    settings->SetFlareFadeSpeed(5.0f);
    // In place before SetFlare, because the entry takes its brightness and fade speed from these
    // settings when it is filled.
    SetManagerPtrInContext(kRenderSettings, settings);
    sun->SetFlare(flare);
    ASSERT_NE(-1, sun->GetFlareHandle());
    const FlareManager::FlareEntry& entry = GetFlareManager().GetEntry(sun->GetFlareHandle());
    EXPECT_EQ(1, entry.used);
    EXPECT_EQ(sun->GetGameObject().QueryComponent<Transform>(), entry.transform);
    EXPECT_EQ(flare->GetInstanceID(), entry.flare.GetInstanceID());
    EXPECT_EQ(1, entry.directional);
    EXPECT_FLOAT_EQ(0.75f, entry.brightness);
    EXPECT_FLOAT_EQ(5.0f, entry.fadeSpeed);
    // The entry stores the object's layer as a bit mask: layer 4 becomes 16.
    EXPECT_EQ(1u << 4, entry.layers);
    EXPECT_EQ(6u, entry.ignoreLayers);
    // The vertex-light colour: colour times intensity, in gamma space here.
    EXPECT_FLOAT_EQ(sun->GetLightData().vertexLight.color.g, entry.color.g);
    // A ratio of channels does not depend on the common intensity factor: 0.5 / 1.
    EXPECT_FLOAT_EQ(0.5f, entry.color.g / entry.color.r);

    // Kept here because disabling sets the light's own handle to -1, while the freed entry must
    // still be looked up.
    const int handle = sun->GetFlareHandle();
    sun->SetEnabled(false);
    EXPECT_EQ(-1, sun->GetFlareHandle());
    EXPECT_EQ(0, GetFlareManager().GetEntry(handle).used);
    sun->SetEnabled(true);
    EXPECT_EQ(handle, sun->GetFlareHandle()) << "the freed entry again";
    sun->SetFlare(nullptr);
    EXPECT_EQ(-1, sun->GetFlareHandle());
    EXPECT_EQ(0, GetFlareManager().GetEntry(handle).used);

    SetManagerPtrInContext(kRenderSettings, nullptr);
    DestroySingleObject(settings);
    DestroySingleObject(flare);
}
