/*
 * Checks how the lights culled for one object are shared out between the main light, the pixel
 * lights, the vertex lights and spherical harmonics. Scene holds a list of active lights over one
 * reference-counted record, and its Find runs the selection on pairs of light index and sort key,
 * given in descending key order. The block that comes back lies in the scene's own buffer, so it
 * is valid until the next Find or the end of the scene. The last test covers attenuation and the
 * validity rules for single lights.
 */
#include "Runtime/Camera/ForwardLightSetup.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/PerObjectLightCulling.h"
#include "Runtime/Camera/RenderLoops/LightProbeContext.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Graphics/BuiltinTextures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Active lights over one shared record; entry 0 directional, the rest point lights.
struct Scene
{
    Scene() : data(VORLA_NEW(SharedLightData, kMemRenderer)(kMemRenderer))
    {
        data->localToWorld.SetTranslate(Vector3f(0, 2, 0));
        data->Precalc();
    }
    ~Scene() { data->Release(); }

    void Add(LightType type, int renderMode = kLightRenderModeAuto, bool cookie = false)
    {
        ActiveLight light;
        // Every entry takes a reference of its own, apart from the one the scene holds from
        // creation and gives up in its destructor.
        data->AddRef();
        light.lightData = data;
        light.type = uint32_t(type);
        light.renderMode = uint32_t(renderMode);
        light.hasCookie = cookie;
        light.cullingMask = 0xFFFFFFFFu;
        active.lights.push_back(light);
    }
    // The block of a node at the origin for the listed lights with their keys.
    const ForwardLightsBlock& Find(const std::vector<CulledLight>& list, int pixelLimit, uint8_t flags = 0)
    {
        RenderNode node;
        // Clears the fields that the tests do not set, so that the selection reads zeros and not
        // stack garbage.
        std::memset(&node, 0, sizeof(node));
        node.worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        FindForwardLightsParams params;
        params.flags = flags;
        params.pixelLightCount = pixelLimit;
        params.probeContext = &probes;
        // The result is appended, and the cast below reads from the start of the buffer, so an
        // earlier block has to go first.
        blocks.clear();
        FindForwardLightsForObject(blocks, list.data(), int(list.size()), active, node, false, params, 0.0f);
        return *reinterpret_cast<const ForwardLightsBlock*>(blocks.data());
    }
    bool HasSH(const ForwardLightsBlock& block) const
    {
        // One coefficient other than zero is enough to show that something was folded in.
        for (float v : block.sh.sh)
            if (v != 0.0f)
                return true;
        return false;
    }

    SharedLightData* data;
    ActiveLights active;
    LightProbeContext probes;
    dynamic_array<uint8_t> blocks{kMemTempAlloc};
};
} // namespace

TEST(ForwardLights, PixelBoundaryLightFadesIntoTheVertexLights)
{
    Scene scene;
    scene.Add(kLightDirectional);
    scene.active.hasMainLight = true;
    for (int i = 0; i < 3; ++i)
        scene.Add(kLightPoint);
    // Light 0 becomes the main light and uses no pixel slot, so the limit of 2 goes to lights 1
    // and 2, and light 3 is left for the vertex lights.
    const ForwardLightsBlock& block = scene.Find({{0, 100}, {1, 10}, {2, 6}, {3, 5}}, 2);
    EXPECT_EQ(&scene.active.lights[0], block.mainLight);
    ASSERT_EQ(2, block.pixelLightCount);
    ASSERT_EQ(2, block.vertexLightCount);
    // The boundary light's key 6 is placed between the first pixel key 10 and the next key 5: 1 /
    // 5.001, or about 0.2.
    const float fade = (6.0f - 5.0f) / (10.0f - 5.0f + 0.001f);
    EXPECT_FLOAT_EQ(fade, block.lastPixelLightFade);
    // The boundary light is both the last pixel light and the first vertex light.
    EXPECT_EQ(&scene.active.lights[2], block.GetLights()[1]);
    EXPECT_EQ(&scene.active.lights[2], block.GetLights()[2]);
    // The block lists its pixel lights first, so with two of them the vertex lights start at index
    // 2.
    EXPECT_EQ(&scene.active.lights[3], block.GetLights()[3]);
    EXPECT_FLOAT_EQ(1.0f, block.GetOcclusions()[3]);
}

TEST(ForwardLights, SelectionCases)
{
    struct Case
    {
        const char* what;
        std::vector<CulledLight> list;
        int pixelLimit;
        uint8_t flags;
        int pixel, vertex;
        // In the first case the plain formula would give about 0.5, but 1006 lies 1001 above the
        // next key, so the fade stays 1. Light 2 is then not repeated as a vertex light, which
        // leaves one vertex light instead of two.
        float pixelFade;
        bool sh;
    };
    const Case cases[] = {
        {"a 1000 gap keeps the fade", {{1, 2000}, {2, 1006}, {3, 5}}, 2, 0, 2, 1, 1.0f, false},
        {"lightmapped: no vertex or SH lights", {{1, 3}, {2, 2}, {3, 1}}, 1, kForwardLightsLightmapped, 1, 0, 1.0f,
         false},
        {"the fifth light folds into SH", {{1, 5}, {2, 4}, {3, 3}, {4, 2}, {5, 1}}, 0, 0, 0, 4, 1.0f, true},
        {"no add pass: no pixel lights", {{1, 5}, {2, 4}}, 4, kForwardLightsNoAddPass, 0, 0, 1.0f, false},
        {"only directional: no listed lights", {{1, 5}, {2, 4}}, 4, kForwardLightsOnlyDirectional, 0, 0, 1.0f, false},
    };
    for (const Case& c : cases)
    {
        Scene scene;
        // None of the lists names this light; it fills index 0, so that indices 1 to 5 are the
        // point lights.
        scene.Add(kLightDirectional, kLightRenderModeNotImportant);
        for (int i = 0; i < 5; ++i)
            scene.Add(kLightPoint);
        const ForwardLightsBlock& block = scene.Find(c.list, c.pixelLimit, c.flags);
        EXPECT_EQ(c.pixel, block.pixelLightCount) << c.what;
        EXPECT_EQ(c.vertex, block.vertexLightCount) << c.what;
        EXPECT_FLOAT_EQ(c.pixelFade, block.lastPixelLightFade) << c.what;
        EXPECT_EQ(c.sh, scene.HasSH(block)) << c.what;
    }
}

TEST(ForwardLights, CookieMainLightCompetesAsAnOrdinaryLight)
{
    Scene scene;
    scene.Add(kLightDirectional, kLightRenderModeAuto, true);
    // Entry 0 is offered as the main light, but its cookie rules it out, and the search moves on
    // to entry 1.
    scene.active.hasMainLight = true;
    scene.Add(kLightDirectional);
    const ForwardLightsBlock& block = scene.Find({{0, 10}, {1, 5}}, 1);
    // The cookie light takes the pixel slot; the plain directional light becomes main.
    EXPECT_EQ(&scene.active.lights[1], block.mainLight);
    ASSERT_EQ(1, block.pixelLightCount);
    EXPECT_EQ(&scene.active.lights[0], block.GetLights()[0]);
}

TEST(ForwardLights, AttenuationAtTheRangeAndSpotValidity)
{
    EXPECT_EQ(0.0f, LightAttenuateNormalized(1.0f));
    // The approximation does not reach zero where its two arguments are equal, unlike the
    // normalized form at 1.
    EXPECT_FLOAT_EQ(1.0f / 26.0f, LightAttenuateApprox(4.0f, 4.0f));
    SharedLightData* spot = VORLA_NEW(SharedLightData, kMemRenderer)(kMemRenderer);
    spot->type = kLightSpot;
    spot->range = 1.0f;
    // The two angles enclose the limit: 0.0005 is too narrow to render, while 0.001 is just
    // accepted.
    spot->spotAngle = 0.0005f;
    EXPECT_FALSE(IsLightValidToRender(*spot));
    spot->spotAngle = 0.001f;
    EXPECT_TRUE(IsLightValidToRender(*spot));
    // The angle keeps its accepted value, so the zero range alone makes the light invalid.
    spot->type = kLightPoint;
    spot->range = 0.0f;
    EXPECT_FALSE(IsLightValidToRender(*spot));
    spot->Release();
}
