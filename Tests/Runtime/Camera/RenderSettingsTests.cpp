// The render settings: their stored form against an independent Python
// writer of the field table, the upgrades of older stored versions, the
// consistency rules, and the fog and ambient values pushed to the device and
// the shared pass context.
#include "Runtime/Camera/RenderSettings.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
RenderSettings* NewSettings()
{
    graphicstests::EnsureGraphicsObjectClasses();
    RenderSettings* settings = NewPlayerTestObject<RenderSettings>();
    // Reset supplies the default values that several tests rely on for fields their stored data
    // leaves out.
    settings->Reset();
    return settings;
}

// The active colour space for one test.
struct ColorSpace
{
    PlayerSettings* settings;
    explicit ColorSpace(int space)
    {
        settings = NewPlayerTestObject<PlayerSettings>();
        settings->m_ActiveColorSpace = space;
        // Upgrades and ambient conversion look up the active colour space through this manager, so
        // the object has to exist before settings are read or updated.
        SetManagerPtrInContext(kPlayerSettings, settings);
    }
    ~ColorSpace()
    {
        // Cleared before the object is destroyed, so the context never holds a pointer to a dead
        // manager.
        SetManagerPtrInContext(kPlayerSettings, nullptr);
        DestroySingleObject(settings);
    }
};

// Stored data of an older version, with the fields the test gives.
struct OldSettings
{
    int version = 1;
    bool hasAmbientLight = false;
    // The name is a variable because the same value was stored under more than one name, and a
    // test has to be able to write each of them.
    const char* ambientLightName = "m_AmbientLight";
    ColorRGBAf ambientLight{0, 0, 0, 1};
    // A negative mode or intensity means that the field is not stored at all.
    int ambientMode = -1;
    float ambientIntensity = -1;
    const char* ambientIntensityName = "m_AmbientIntensity";
    float reflectionIntensity = -1;
    ColorRGBAf colors[3] = {{0.4f, 0.6f, 0.8f, 1}, {0.2f, 0.4f, 0.6f, 1}, {0.1f, 0.2f, 0.3f, 1}};
    bool hasColors = false;
    bool hasMixedShadow = false;
    ColorRGBAf mixedShadow{0.3f, 0.2f, 0.1f, 1};

    // Uses the type name of the real settings, so the generated tree describes the data as a
    // RenderSettings object.
    static const char* GetTypeString() { return "RenderSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Writes only the fields a test has switched on. A field that is left out is missing from
        // the tree too, so the reader has to cope with its absence.
        transfer.SetVersion(version);
        if (hasAmbientLight)
            transfer.Transfer(ambientLight, ambientLightName);
        if (hasColors)
        {
            transfer.Transfer(colors[0], "m_AmbientSkyColor");
            transfer.Transfer(colors[1], "m_AmbientEquatorColor");
            transfer.Transfer(colors[2], "m_AmbientGroundColor");
        }
        if (ambientIntensity >= 0)
            transfer.Transfer(ambientIntensity, ambientIntensityName);
        if (ambientMode >= 0)
            transfer.Transfer(ambientMode, "m_AmbientMode");
        if (reflectionIntensity >= 0)
            transfer.Transfer(reflectionIntensity, "m_ReflectionIntensity");
        if (hasMixedShadow)
            transfer.Transfer(mixedShadow, "m_MixedShadowColor");
    }
};

// Builds both the type tree and the bytes from the old layout, then reads them into the current
// class. Fields are matched through the tree, so the two layouts need not agree in order or size.
void SafeRead(RenderSettings& settings, OldSettings& old)
{
    TypeTree tree;
    GenerateTree(old, tree);
    SafeReadValue(settings, tree, WriteValue(old));
}

// Allows 1e-5 per channel, since upgraded colours are products of rounded floats. The label tells
// which colour or case failed.
void ExpectColor(const ColorRGBAf& expected, const ColorRGBAf& actual, const char* what)
{
    EXPECT_NEAR(expected.r, actual.r, 1e-5f) << what;
    EXPECT_NEAR(expected.g, actual.g, 1e-5f) << what;
    EXPECT_NEAR(expected.b, actual.b, 1e-5f) << what;
    EXPECT_NEAR(expected.a, actual.a, 1e-5f) << what;
}

class RenderSettingsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (RenderSettings* settings : m_Settings)
            DestroySingleObject(settings);
    }
    // The fixture keeps the pointer and destroys the object in TearDown, so a test may call this
    // repeatedly and must not destroy the result.
    RenderSettings* Make()
    {
        m_Settings.push_back(NewSettings());
        return m_Settings.back();
    }
    std::vector<RenderSettings*> m_Settings;
};

// With the recording device and the shared pass context.
class RenderSettingsDeviceTest : public RenderSettingsTest
{
protected:
    void SetUp() override { m_Device.Start(); }
    void TearDown() override
    {
        // The settings go first, while the device and the shared pass context they push values to
        // still exist.
        RenderSettingsTest::TearDown();
        m_Device.TearDown();
        ShaderPassContextCleanup();
    }
    Vector4f Value(BuiltinShaderVectorParam param) const
    {
        // Reads back what the device holds, so a test sees the values that were pushed and not the
        // fields of the settings.
        return GetGfxDevice().GetBuiltinParamValues().GetVectorParam(param);
    }
    bool Keyword(const char* name) const { return g_SharedPassContext->keywords.IsEnabled(keywords::Create(name)); }
    CameraRecordingDevice m_Device;
};
} // namespace

TEST_F(RenderSettingsTest, StoredFormIsTheFieldTableOfAnIndependentWriterBothWays)
{
    // The script's standard output is the stored object itself. The string may contain zero bytes,
    // so it is copied by its length and not as a C string.
    const std::string stored = RunCommand("python3 " VORLA_SOURCE_DIR "/Tests/Runtime/Camera/write_render_settings.py");
    const std::vector<uint8_t> bytes(stored.begin(), stored.end());
    ASSERT_EQ(332u, bytes.size());
    RenderSettings* settings = Make();
    // The reader returns the number of bytes it used; 332 means that nothing was left over.
    EXPECT_EQ(332u, ReadValue(*settings, bytes));
    EXPECT_TRUE(settings->GetUseFog());
    EXPECT_EQ(0.0625f, settings->GetFogDensity());
    EXPECT_EQ(250.0f, settings->GetLinearFogEnd());
    // The flat ambient colour is kept in the sky colour field, so this getter returns the stored
    // sky colour.
    ExpectColor(ColorRGBAf(0.5f, 0.625f, 0.75f, 1), settings->GetFlatAmbientColor(), "sky");
    ExpectColor(ColorRGBAf(0.0625f, 0.125f, 0.1875f, 0.75f), settings->GetAmbientGroundColor(), "ground");
    EXPECT_EQ(0.875f, settings->GetAmbientIntensity());
    EXPECT_EQ(4, settings->GetAmbientMode());
    EXPECT_EQ(6.0f, settings->GetFlareFadeSpeed());
    EXPECT_EQ(256, settings->GetDefaultReflectionResolution());
    EXPECT_EQ(3, settings->GetReflectionBounces());
    EXPECT_EQ(0.625f, settings->GetReflectionIntensity());
    ExpectColor(ColorRGBAf(0.9f, 0.8f, 0.7f, 0.6f), settings->GetIndirectSpecularColor(), "indirect");
    // Writing the object back has to give the same bytes, which also covers fields that have no
    // check of their own above, such as the halo and cookie textures.
    EXPECT_EQ(bytes, WriteValue(*settings));

    TypeTree tree;
    GenerateTree(*settings, tree);
    EXPECT_EQ(8, tree.Root().GetNode().m_Version);
    const char* const names[] = {"m_Fog", "m_FogColor", "m_FogMode", "m_FogDensity", "m_LinearFogStart",
                                 "m_LinearFogEnd", "m_AmbientSkyColor", "m_AmbientEquatorColor",
                                 "m_AmbientGroundColor", "m_AmbientIntensity", "m_AmbientMode",
                                 "m_SubtractiveShadowColor", "m_SkyboxMaterial", "m_HaloStrength", "m_FlareStrength",
                                 "m_FlareFadeSpeed", "m_HaloTexture", "m_SpotCookie", "m_DefaultReflectionMode",
                                 "m_DefaultReflectionResolution", "m_ReflectionBounces", "m_ReflectionIntensity",
                                 "m_CustomReflection", "m_AmbientProbe", "m_GeneratedSkyboxReflection", "m_Sun",
                                 "m_IndirectSpecularColor"};
    TypeTreeIterator child = tree.Root().Children();
    // Walks the children in stored order, so a swapped, missing or renamed field fails at its own
    // name. The null check after the loop catches an extra field at the end.
    for (const char* name : names)
    {
        ASSERT_FALSE(child.IsNull()) << name;
        EXPECT_STREQ(name, child.Name());
        child = child.Next();
    }
    EXPECT_TRUE(child.IsNull());
    // The space inside the brackets is part of the stored name and has to be kept.
    EXPECT_STREQ("sh[ 0]", FindNode(tree, "m_AmbientProbe").Children().Name());
    EXPECT_STREQ("PPtr<Light>", FindNode(tree, "m_Sun").Type());
}

TEST_F(RenderSettingsTest, OlderStoredVersionsAreUpgraded)
{
    const float converted = LinearToGammaSpace(0.5f);
    EXPECT_NEAR(0.7354f, converted, 1e-4f);
    struct Case
    {
        const char* what;
        OldSettings old;
        int colorSpace;
        ColorRGBAf sky, equator, ground;
        int mode;
        float intensity, reflection;
    };
    // Version 1 stored a single ambient colour. The upgrade copies it to sky, equator and ground
    // and selects mode 3, the flat one, whichever of the two field names was used.
    auto v1 = [](const char* name) {
        OldSettings old;
        old.version = 1;
        old.hasAmbientLight = true;
        old.ambientLightName = name;
        old.ambientLight = ColorRGBAf(0.2f, 0.3f, 0.4f, 1);
        return old;
    };
    // Version 5 has three colours with separate intensities of 0.5, so the cases differ only in
    // ambient mode and colour space.
    auto v5 = [](int mode) {
        OldSettings old;
        old.version = 5;
        old.hasColors = true;
        old.ambientMode = mode;
        old.ambientIntensity = 0.5f;
        old.reflectionIntensity = 0.5f;
        return old;
    };
    const ColorRGBAf c02(0.2f, 0.3f, 0.4f, 1);
    const ColorRGBAf sky(0.4f, 0.6f, 0.8f, 1), equator(0.2f, 0.4f, 0.6f, 1), ground(0.1f, 0.2f, 0.3f, 1);
    // Alpha is scaled along with the colour: the sky at factor 0.5 becomes (0.2, 0.3, 0.4, 0.5).
    auto scaled = [](const ColorRGBAf& c, float k) { return ColorRGBAf(c.r * k, c.g * k, c.b * k, c.a * k); };
    // Version 1 also goes through the later steps: linear 1 stays 1 in sRGB.
    const Case cases[] = {
        {"v1 ambient light", v1("m_AmbientLight"), 0, c02, c02, c02, 3, 1.0f, 1.0f},
        {"v1 old name", v1("m_Ambient"), 0, c02, c02, c02, 3, 1.0f, 1.0f},
        {"v5 linear gradient", v5(1), 1, scaled(sky, 0.5f), scaled(equator, 0.5f), scaled(ground, 0.5f), 1, 0.5f,
         converted},
        {"v5 linear flat", v5(3), 1, scaled(sky, converted), scaled(equator, converted), scaled(ground, converted), 3,
         converted, converted},
        {"v5 gamma flat", v5(3), 0, scaled(sky, 0.5f), scaled(equator, 0.5f), scaled(ground, 0.5f), 3, 0.5f, converted},
    };
    // For the flat mode in linear space, 0.5 becomes about 0.7354 and the sky's red 0.4 * 0.7354 =
    // 0.294. The gradient mode, and the flat mode in gamma space, keep 0.5 and give 0.2. The
    // reflection intensity is converted in all three version 5 cases, whatever the colour space.
    for (const Case& c : cases)
    {
        // Set before the read, because the upgrade runs during it and its result depends on the
        // colour space. The object goes away at the end of each pass, before the next case sets
        // its own.
        ColorSpace space(c.colorSpace);
        RenderSettings* settings = Make();
        // A copy is needed because Transfer is not const and the cases are.
        OldSettings old = c.old;
        SafeRead(*settings, old);
        ExpectColor(c.sky, settings->GetFlatAmbientColor(), c.what);
        ExpectColor(c.equator, settings->GetAmbientEquatorColor(), c.what);
        ExpectColor(c.ground, settings->GetAmbientGroundColor(), c.what);
        EXPECT_EQ(c.mode, settings->GetAmbientMode()) << c.what;
        EXPECT_NEAR(c.intensity, settings->GetAmbientIntensity(), 1e-5f) << c.what;
        EXPECT_NEAR(c.reflection, settings->GetReflectionIntensity(), 1e-5f) << c.what;
    }
}

TEST_F(RenderSettingsTest, MixedShadowColourAndOldIntensityNameReadOnlyWhereTheyBelong)
{
    // The subtractive shadow colour that Reset gives, expected where the stored field is to be
    // ignored.
    const ColorRGBAf reset(0.42f, 0.478f, 0.627f, 1);
    // The same field is stored under both versions. Version 7 data takes it over as the
    // subtractive shadow colour; version 8 data must ignore the old name and keep the default.
    for (int version : {7, 8})
    {
        RenderSettings* settings = Make();
        OldSettings old;
        old.version = version;
        old.hasMixedShadow = true;
        SafeRead(*settings, old);
        ExpectColor(version == 7 ? old.mixedShadow : reset, settings->GetSubtractiveShadowColor(),
                    version == 7 ? "v7" : "v8");
    }
    RenderSettings* settings = Make();
    OldSettings old;
    // The older intensity name is accepted even in data of the current version 8. No version
    // upgrade applies, so 0.8 arrives unchanged and can be compared exactly.
    old.version = 8;
    old.ambientIntensity = 0.8f;
    old.ambientIntensityName = "m_AmbientSkyboxAmount";
    SafeRead(*settings, old);
    EXPECT_EQ(0.8f, settings->GetAmbientIntensity());
}

TEST_F(RenderSettingsTest, ConsistencyRoundsClampsAndSeparates)
{
    // Resolutions become powers of two: 96 and 100 give 128, 64 stays, 5000 is cut to 2048 and 3
    // raised to 16. Bounces are held between 1 and 5, and density between 0 and 1, with NaN turned
    // into 0.
    struct Case
    {
        int resolution, expectedResolution;
        int bounces, expectedBounces;
        float density, expectedDensity;
    } cases[] = {
        {100, 128, 0, 1, -1.0f, 0.0f}, {96, 128, 9, 5, 2.0f, 1.0f}, {64, 64, 3, 3, 0.5f, 0.5f},
        {5000, 2048, 1, 1, NAN, 0.0f}, {3, 16, -4, 1, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        RenderSettings* settings = Make();
        settings->SetReflection(0, c.resolution, c.bounces, 1);
        // The fog end of 5 lies before the start of 10. CheckConsistency has to move the end to
        // just behind the start, 10.01, so that the range is never empty or reversed.
        settings->SetFog(true, 1, 10.0f, 5.0f, c.density);
        settings->CheckConsistency();
        EXPECT_EQ(c.expectedResolution, settings->GetDefaultReflectionResolution()) << c.resolution;
        EXPECT_EQ(c.expectedBounces, settings->GetReflectionBounces()) << c.bounces;
        // A NaN left in place would fail here, because NaN does not compare equal to anything.
        EXPECT_EQ(c.expectedDensity, settings->GetFogDensity()) << c.density;
        EXPECT_EQ(10.0f + 0.01f, settings->GetLinearFogEnd());
    }
}

TEST_F(RenderSettingsDeviceTest, FogValuesAndKeywordsFollowTheMode)
{
    // Ties the enum values to the shader names first, so a shifted table shows up here and not as
    // a puzzling wrong value below.
    ASSERT_STREQ("vorla_FogStart", GetBuiltinVectorParamName(kShaderVecFogStart));
    ASSERT_STREQ("vorla_FogParams", GetBuiltinVectorParamName(kShaderVecFogParams));
    ASSERT_STREQ("vorla_FogColor", GetBuiltinVectorParamName(kShaderVecFogColor));
    // In the linear case params z is -1 / (20 - 10) = -0.1 and w is 20 / 10 = 2, so distance * z +
    // w runs from 1 at distance 10 to 0 at distance 20. A range of only 0.00005 gives 0 for both
    // instead of dividing by it. With fog off, the start and end are fixed far away and density is
    // 0.
    struct Case
    {
        const char* what;
        bool fog;
        int mode;
        float start, end;
        Vector4f fogStart, fogEnd, params;
        const char* keyword;
    } cases[] = {
        {"off", false, 1, 10, 20, {10000, 10000, 10000, 10000}, {20000, 20000, 20000, 20000}, {0, 0, 0, 0}, nullptr},
        {"linear", true, 1, 10, 20, {10, 10, 10, 10}, {20, 20, 20, 20}, {0.5f * 1.2011224f, 0.5f * 1.442695f, -0.1f, 2},
         "FOG_LINEAR"},
        {"linear, no range", true, 1, 10, 10.00005f, {10, 10, 10, 10}, {10.00005f, 10.00005f, 10.00005f, 10.00005f},
         {0.5f * 1.2011224f, 0.5f * 1.442695f, 0, 0}, "FOG_LINEAR"},
        {"exp", true, 2, 10, 20, {10, 10, 10, 10}, {20, 20, 20, 20}, {0.5f * 1.2011224f, 0.5f * 1.442695f, 0, 0},
         "FOG_EXP"},
        {"exp2", true, 3, 10, 20, {10, 10, 10, 10}, {20, 20, 20, 20}, {0.5f * 1.2011224f, 0.5f * 1.442695f, 0, 0},
         "FOG_EXP2"},
    };
    for (const Case& c : cases)
    {
        RenderSettings* settings = Make();
        settings->SetFog(c.fog, c.mode, c.start, c.end, 0.5f);
        // All cases push to the same device and keyword set, so each also has to replace what the
        // case before it left behind.
        settings->ApplyFogParams();
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(c.fogStart[i], Value(kShaderVecFogStart)[i]) << c.what;
            EXPECT_FLOAT_EQ(c.fogEnd[i], Value(kShaderVecFogEnd)[i]) << c.what;
            EXPECT_NEAR(c.params[i], Value(kShaderVecFogParams)[i], 1e-6f) << c.what << " " << i;
        }
        EXPECT_EQ(c.fog ? 0.5f : 0.0f, Value(kShaderVecFogDensity).x) << c.what;
        // Looks at all three keywords each time: the one for the mode must be on and the other two
        // off. With fog off the expected name is null and none may be on.
        for (const char* keyword : {"FOG_LINEAR", "FOG_EXP", "FOG_EXP2"})
            EXPECT_EQ(c.keyword != nullptr && std::string(keyword) == c.keyword, Keyword(keyword)) << c.what;
    }
}

TEST_F(RenderSettingsDeviceTest, AmbientModesGiveTheirProbeAndDeviceColours)
{
    // With linear space active, the colours set below are taken as gamma values and converted
    // before they reach the probe or the device.
    ColorSpace linear(1);
    RenderSettings* settings = Make();
    const ColorRGBAf sky(0.5f, 0.25f, 1.0f, 0.5f), equator(0.2f, 0.2f, 0.2f, 1), ground(0.1f, 0.0f, 0.0f, 1);
    // Only red, green and blue are converted; alpha stays 0.5. A channel of 1 is the same in both
    // spaces.
    const ColorRGBAf linearSky(GammaToLinearSpace(0.5f), GammaToLinearSpace(0.25f), 1.0f, 0.5f);
    // Flat: a constant probe of the sky colour.
    settings->SetAmbient(RenderSettings::kAmbientFlat, sky, equator, ground);
    settings->UpdateGlobalState();
    // The expected probe is built from the converted sky colour alone, so equator and ground must
    // have no influence in flat mode.
    SphericalHarmonicsL2 flat;
    flat.SetZero();
    flat.AddAmbientLight(linearSky);
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        EXPECT_NEAR(flat.sh[i], settings->GetFinalAmbientProbe().sh[i], 1e-6f) << i;
    // No skybox material: the skybox mode falls back to the same flat probe and a black indirect specular.
    settings->SetAmbient(RenderSettings::kAmbientSkybox, sky, equator, ground);
    settings->UpdateGlobalState();
    EXPECT_NEAR(flat.sh[0], settings->GetFinalAmbientProbe().sh[0], 1e-6f);
    ExpectColor(ColorRGBAf(0, 0, 0, 1), settings->GetIndirectSpecularColor(), "indirect");
    // Modes 1 and 2 are the three-colour gradient.
    SphericalHarmonicsL2 gradient[2];
    for (int mode : {1, 2})
    {
        settings->SetAmbient(mode, sky, equator, ground);
        settings->UpdateGlobalState();
        // Mode 1 fills slot 0 and mode 2 slot 1. The final probe has to be copied out because the
        // next update replaces it.
        gradient[mode - 1] = settings->GetFinalAmbientProbe();
    }
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        EXPECT_EQ(gradient[0].sh[i], gradient[1].sh[i]) << i;
    // A constant probe has no directional part, so this coefficient is 0 for the flat mode and
    // differs from 0 for a gradient.
    EXPECT_EQ(0.0f, flat.sh[1]);
    EXPECT_NE(0.0f, gradient[0].sh[1]); // the sky above and the ground below differ

    // Pushes the colours of the settings as they stand after the loop, that is with mode 2 and the
    // same sky, equator and ground.
    settings->SetupAmbient();
    const Vector4f ambient = Value(kShaderVecLightModelAmbient);
    // The light model ambient is half the sky colour, alpha included: 0.5 * 0.5 = 0.25. The
    // separate sky value below is pushed at full strength, with alpha 0.5.
    EXPECT_NEAR(linearSky.r * 0.5f, ambient.x, 1e-6f);
    EXPECT_NEAR(0.25f, ambient.w, 1e-6f);
    EXPECT_NEAR(linearSky.g, Value(kShaderVecAmbientSky).y, 1e-6f);
    EXPECT_NEAR(0.5f, Value(kShaderVecAmbientSky).w, 1e-6f);
    EXPECT_NEAR(GammaToLinearSpace(0.2f), Value(kShaderVecAmbientEquator).x, 1e-6f);
    EXPECT_NEAR(0.0f, Value(kShaderVecAmbientGround).y, 1e-6f);
    // No test step sets the shadow colour, so this is the red of 0.42 from Reset, converted to
    // linear space.
    EXPECT_NEAR(GammaToLinearSpace(0.42f), Value(kShaderVecShadowColor).x, 1e-6f);
    EXPECT_STREQ("vorla_ShadowColor", GetBuiltinVectorParamName(kShaderVecShadowColor));
    EXPECT_STREQ("vorla_AmbientGround", GetBuiltinVectorParamName(kShaderVecAmbientGround));
    EXPECT_STREQ("vorla_IndirectSpecColor", GetBuiltinVectorParamName(kShaderVecIndirectSpecColor));
    EXPECT_STREQ("glstate_lightmodel_ambient", GetBuiltinVectorParamName(kShaderVecLightModelAmbient));
    // Density 0.5 at distance 4 gives (0.5 * 4) squared = 4 as the exponent, so the factor is 1 -
    // exp(-4), about 0.98. The factor grows with the amount of fog.
    EXPECT_NEAR(1.0f - std::exp(-4.0f), RenderSettings::CalcFogFactor(0.5f, 4.0f), 1e-6f);
}
