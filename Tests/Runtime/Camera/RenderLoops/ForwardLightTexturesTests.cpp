// The light texture a forward pass samples: cookies first, then the default
// spot cookie for spot lights and the attenuation texture for point lights.
#include "Runtime/Camera/ForwardLightSetup.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"

#include <gtest/gtest.h>

using namespace renderlooptests;

namespace
{
class ForwardLightTexturesTest : public RenderLoopTest
{
};
} // namespace

TEST_F(ForwardLightTexturesTest, CookiesThenTheDefaultSpotCookieOrTheAttenuationTexture)
{
    Texture2D* cookie = NewPlayerTestObject<Texture2D>();
    Texture2D* spotCookie = NewPlayerTestObject<Texture2D>();
    Texture2D* attenuation = NewPlayerTestObject<Texture2D>();
    // Bound ahead of each call as a marker. A light that needs no texture must leave it in place,
    // as the directional and area lights without a cookie do.
    Texture2D* before = NewPlayerTestObject<Texture2D>();
    for (Texture2D* t : {cookie, spotCookie, attenuation, before})
        t->Reset();
    // One data block serves all the cases, since the light type is set on each ActiveLight
    // instead. The test holds a reference to it until the last case is done.
    SharedLightData* data = VORLA_NEW(SharedLightData, kMemRenderer)(kMemRenderer);
    data->Precalc();
    struct Case
    {
        LightType type;
        bool hasCookie;
        Texture2D* expected;
    };
    // A cookie wins for the three types tested with one. Without it, a spot light gets spotCookie
    // and a point light gets attenuation.
    const Case cases[] = {
        {kLightSpot, false, spotCookie},       {kLightSpot, true, cookie},      {kLightPoint, false, attenuation},
        {kLightPoint, true, cookie},           {kLightDirectional, true, cookie},
        {kLightDirectional, false, before},    {kLightArea, false, before},
    };
    RenderLoopStats stats;
    BatchRenderer renderer(stats, m_Scene->renderNodeQueue, false, false);
    const FastTexturePropertyName name("_LightTexture0");
    for (const Case& c : cases)
    {
        // A new context for each case keeps a texture bound by the previous one from making this
        // one pass.
        ShaderPassContext pass(kMemTempAlloc);
        pass.properties.SetTexture(name, before);
        ActiveLight light;
        light.lightData = data;
        light.type = uint32_t(c.type);
        SetupLightShaderProperties(light, 1.0f, renderer, pass, c.hasCookie ? cookie : nullptr, spotCookie,
                                   attenuation);
        const ShaderPropertySheet::TextureProperty* bound = pass.properties.FindTextureProperty(name.name);
        // The lookup returns a pointer that is read on the next line, so a missing property must
        // end the test here.
        ASSERT_NE(nullptr, bound);
        EXPECT_EQ(c.expected->GetTextureID(), bound->texEnv.textureID) << int(c.type) << " cookie " << c.hasCookie;
    }
    // Released after the loop because the lights point at this data without taking a reference
    // here.
    data->Release();
    for (Texture2D* t : {cookie, spotCookie, attenuation, before})
        DestroySingleObject(t);
}
