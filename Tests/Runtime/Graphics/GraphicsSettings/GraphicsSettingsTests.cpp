#include "Runtime/Camera/BitField.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/Graphics/Mesh/MeshTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <string>
#include <vector>

namespace
{
class GraphicsSettingsTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        m_Settings = NewPlayerTestObject<GraphicsSettings>();
        m_Settings->Reset();
    }
    void TearDown() override
    {
        DestroySingleObject(m_Settings);
        CameraTest::TearDown();
    }
    GraphicsSettings* m_Settings = nullptr;
};

std::vector<std::string> TopFields(const TypeTree& tree)
{
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    return names;
}

// The light flags as the releases up to version 10 stored them.
struct OldLightFlags
{
    int version = 10;
    bool linear = true;
    bool temperature = true;
    static const char* GetTypeString() { return "GraphicsSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(linear, "m_LightsUseLinearIntensity");
        transfer.Transfer(temperature, "m_LightsUseColorTemperature");
    }
};

struct OldBitField
{
    uint32_t bits = 0;
    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(bits, "m_Bits");
    }
};

// The independent reader of the fast stream: the record laid out field by
// field with struct, printed as text.
const char* const kReader = R"PY(
import struct, sys
data = sys.stdin.buffer.read()
at = 0
def take(fmt):
    global at
    values = struct.unpack_from('<' + fmt, data, at)
    at += struct.calcsize('<' + fmt)
    return values
def align():
    global at
    at = (at + 3) & ~3
out = []
names = ['Deferred', 'DeferredReflections', 'ScreenSpaceShadows', 'LegacyDeferred', 'DepthNormals', 'MotionVectors',
         'LightHalo', 'LensFlare']
for name in names:
    mode, file_id, path_id = take('iiq')
    out.append('%s %d %d %d' % (name, mode, file_id, path_id))
for name in ('always', 'preloaded'):
    (count,) = take('i')
    out.append('%s %d' % (name, count))
    take('iq' * count)
out.append('sprites %d %d' % take('iq'))
out.append('pipeline %d %d' % take('iq'))
out.append('sort %d' % take('i'))
out.append('axis %g %g %g' % take('fff'))
for tier in range(3):
    values = take('iii????')
    align()
    out.append('tier %d %d %d %d %d %d %d %d' % ((tier,) + values))
(count,) = take('i')
for _ in range(count):
    (platform,) = take('i')
    words = []
    for _ in range(3):
        (n,) = take('i')
        words.append(take('I' * n))
        align()
    align()
    out.append('defines %d %s' % (platform, ' '.join(','.join(str(w) for w in ws) for ws in words)))
out.append('lights %d %d' % take('??'))
out.append('rest %d' % (len(data) - at))
sys.stdout.write('\n'.join(out) + '\n')
)PY";
} // namespace

TEST_F(GraphicsSettingsTest, VersionTwelveFieldOrder)
{
    TypeTree tree;
    GenerateTree(*m_Settings, tree);
    EXPECT_EQ(12, tree.Root().GetNode().m_Version);
    const std::vector<std::string> expected = {
        "m_Deferred", "m_DeferredReflections", "m_ScreenSpaceShadows", "m_LegacyDeferred", "m_DepthNormals",
        "m_MotionVectors", "m_LightHalo", "m_LensFlare", "m_AlwaysIncludedShaders", "m_PreloadedShaders",
        "m_SpritesDefaultMaterial", "m_CustomRenderPipeline", "m_TransparencySortMode", "m_TransparencySortAxis",
        "m_TierSettings_Tier1", "m_TierSettings_Tier2", "m_TierSettings_Tier3", "m_ShaderDefinesPerShaderCompiler",
        "m_LightsUseLinearIntensity", "m_LightsUseColorTemperature"};
    EXPECT_EQ(expected, TopFields(tree));
}

TEST_F(GraphicsSettingsTest, FastStreamMatchesAnIndependentReader)
{
    // By type number, which is not the stored order: legacy deferred (2) is stored after screen-space shadows (3).
    for (int type = 0; type < GraphicsSettings::kBuiltinShaderTypeCount; ++type)
        m_Settings->GetBuiltinShaderSettings(type).m_Mode = type == 0 ? 2 : type % 3;
    m_Settings->SetTransparencySort(2, Vector3f(0, 1, 0.5f));
    for (int tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
    {
        TierGraphicsSettings settings;
        settings.renderingPath = tier + 1;
        settings.hdrMode = 2 - tier;
        settings.realtimeGICPUUsage = 25 * tier;
        settings.useCascadedShadowMaps = tier == 0;
        settings.prefer32BitShadowMaps = tier == 1;
        settings.enableLPPV = true;
        settings.useHDR = tier == 2;
        m_Settings->SetTierSettings(tier, settings);
    }
    dynamic_array<PlatformShaderDefines> defines(kMemTempAlloc);
    PlatformShaderDefines entry;
    entry.shaderPlatform = 9;
    entry.defines[0] = 5;
    entry.defines[1] = 6;
    entry.defines[2] = 0x4000001;
    defines.push_back(entry);
    m_Settings->SetShaderDefinesPerShaderCompiler(defines);
    m_Settings->SetLightFlags(true, false);

    const std::vector<uint8_t> bytes = WriteValue(*m_Settings);
    const std::vector<uint8_t> text = meshtests::RunPython(kReader, bytes);
    const std::string expected = "Deferred 2 0 0\nDeferredReflections 1 0 0\nScreenSpaceShadows 0 0 0\n"
                                 "LegacyDeferred 2 0 0\nDepthNormals 1 0 0\nMotionVectors 2 0 0\nLightHalo 0 0 0\n"
                                 "LensFlare 1 0 0\nalways 0\npreloaded 0\nsprites 0 0\npipeline 0 0\nsort 2\n"
                                 "axis 0 1 0.5\ntier 0 1 2 0 1 0 1 0\ntier 1 2 1 25 0 1 1 0\ntier 2 3 0 50 0 0 1 1\n"
                                 "defines 9 5 6 67108865\nlights 1 0\nrest 0\n";
    EXPECT_EQ(expected, std::string(text.begin(), text.end()));

    // And back.
    GraphicsSettings* back = NewPlayerTestObject<GraphicsSettings>();
    back->Reset();
    ReadValue(*back, bytes);
    EXPECT_EQ(3, back->GetTierSettings(2).renderingPath);
    EXPECT_TRUE(back->GetTierSettings(2).useHDR);
    ASSERT_EQ(1u, back->GetShaderDefinesPerShaderCompiler().size());
    EXPECT_EQ(0x4000001u, back->GetShaderDefinesPerShaderCompiler()[0].defines[2]);
    EXPECT_TRUE(back->GetLightsUseLinearIntensity());
    EXPECT_FALSE(back->GetLightsUseColorTemperature());
    DestroySingleObject(back);
}

TEST_F(GraphicsSettingsTest, UnknownShaderTypesAreTheDeferredSlot)
{
    BuiltinShaderSettings* deferred = &m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kDeferredShading);
    EXPECT_EQ(deferred, &m_Settings->GetBuiltinShaderSettings(8));
    EXPECT_EQ(deferred, &m_Settings->GetBuiltinShaderSettings(-1));
    EXPECT_NE(deferred, &m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kLensFlare));
}

TEST_F(GraphicsSettingsTest, CustomShaderWithTooFewPassesIsAnError)
{
    // Not built: its runtime form has no passes at all.
    Shader* shader = NewPlayerTestObject<Shader>();
    BuiltinShaderSettings settings;
    settings.m_ShaderID = shader->GetInstanceID();
    Material* material = nullptr;
    LogCapture log;
    settings.CreateMaterialIfNeeded(&material, 2);
    EXPECT_EQ(1u, log.Count("This custom render path shader needs to have at least 2 passes.")) << log.Text();
    EXPECT_EQ(nullptr, material);
    DestroySingleObject(shader);
}

TEST_F(GraphicsSettingsTest, LightFlagsOfVersionTenReadFalse)
{
    for (int version : { 10, 12 })
    {
        OldLightFlags old;
        old.version = version;
        TypeTree tree;
        GenerateTree(old, tree);
        m_Settings->SetLightFlags(false, false);
        SafeReadValue(*m_Settings, tree, WriteValue(old));
        EXPECT_EQ(version > 10, m_Settings->GetLightsUseLinearIntensity()) << version;
        EXPECT_EQ(version > 10, m_Settings->GetLightsUseColorTemperature()) << version;
    }
}

// A light flag that changes on load recomputes the loaded lights' colours,
// one read equal to the current flag recomputes nothing.
TEST_F(GraphicsSettingsTest, ChangedLightFlagsRecomputeLightColours)
{
    Light* light = NewPlayerTestObject<Light>();
    light->Reset();
    light->SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
    light->SetIntensity(2.0f);
    EXPECT_NEAR(1.0f, light->GetSharedLightData()->finalColor.r, 1e-5f) << "gamma: the intensity scales first";

    OldLightFlags linear;
    linear.version = 12;
    linear.temperature = false;
    TypeTree tree;
    GenerateTree(linear, tree);
    m_Settings->SetLightFlags(false, false);
    SafeReadValue(*m_Settings, tree, WriteValue(linear));
    EXPECT_NEAR(GammaToLinearSpace(0.5f) * 2.0f, light->GetSharedLightData()->finalColor.r, 1e-5f);

    light->GetSharedLightData()->finalColor = ColorRGBAf(9, 9, 9, 9);
    SafeReadValue(*m_Settings, tree, WriteValue(linear));
    EXPECT_EQ(9.0f, light->GetSharedLightData()->finalColor.r) << "unchanged flags";
    DestroySingleObject(light);
}

TEST_F(GraphicsSettingsTest, VersionOneLayerMaskFlagTakesTheUpperLayers)
{
    OldBitField old;
    old.bits = (1u << 5) | 1u;
    TypeTree tree;
    GenerateTree(old, tree);
    BitField mask;
    SafeReadValue(mask, tree, WriteValue(old));
    EXPECT_EQ(0xFFFF0021u, mask.m_Bits);

    old.bits = 1u << 4;
    GenerateTree(old, tree);
    SafeReadValue(mask, tree, WriteValue(old));
    EXPECT_EQ(1u << 4, mask.m_Bits);
}
