#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLayerStartup.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderObjectTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct WarmedPass
{
    int subShader;
    std::string name;
};

void RecordPass(Shader*, int subShader, Lumaq::Pass* pass, const ShaderKeywordSet&, DynamicVBO*, void* userData,
                ShaderPassContext&)
{
    static_cast<std::vector<WarmedPass>*>(userData)->push_back({subShader, std::string(pass->GetName().c_str())});
}

// Sub-shader 0 at LOD 300 ("High", forward base), sub-shader 1 at LOD 200
// ("Low" forward base and "LowAlways" without a light mode).
Shader* TwoLODShader()
{
    Shader* shader = NewTestShader("Test/WarmupLODs");
    Lumaq::SerializedShader& parsed = *shader->GetParsedForm();
    Lumaq::SerializedSubShader high;
    high.m_LOD = 300;
    high.m_Passes.push_back(TestPass("High", "ForwardBase"));
    Lumaq::SerializedSubShader low;
    low.m_LOD = 200;
    low.m_Passes.push_back(TestPass("Low", "ForwardBase"));
    low.m_Passes.push_back(TestPass("LowAlways", ""));
    parsed.m_SubShaders.push_back(high);
    parsed.m_SubShaders.push_back(low);
    BuildTestShader(*shader);
    return shader;
}

ShaderVariantCollection* NewCollection()
{
    EnsureShaderClasses();
    return NewPlayerTestObject<ShaderVariantCollection>();
}

class ScopedMaximumLOD
{
public:
    explicit ScopedMaximumLOD(int lod) : m_Saved(Lumaq::g_GlobalMaximumShaderLOD) { Lumaq::g_GlobalMaximumShaderLOD = lod; }
    ~ScopedMaximumLOD() { Lumaq::g_GlobalMaximumShaderLOD = m_Saved; }

private:
    int m_Saved;
};

size_t CountOf(const GfxDeviceRecording& device, const char* prefix)
{
    return device.RecordOf(prefix).size();
}
} // namespace

TEST(ShaderVariantWarmup, OnlyTheSubShadersUnderTheMaximumLODAreWarmed)
{
    Shader* shader = TwoLODShader();
    ShaderVariantCollection* collection = NewCollection();
    ShaderVariantCollection::Variant variant;
    variant.passType = Lumaq::kPassForwardBase;
    collection->AddVariant(shader, variant);

    std::vector<WarmedPass> warmed;
    {
        ScopedMaximumLOD lod(250);
        collection->WarmupShadersImpl(&RecordPass, nullptr, &warmed);
    }
    ASSERT_EQ(warmed.size(), 1u);
    EXPECT_EQ(warmed[0].subShader, 1);
    EXPECT_EQ(warmed[0].name, "Low");

    warmed.clear();
    ScopedMaximumLOD lod(1000);
    collection->WarmupShadersImpl(&RecordPass, nullptr, &warmed);
    ASSERT_EQ(warmed.size(), 2u);
    EXPECT_EQ(warmed[0].subShader, 0);
    EXPECT_EQ(warmed[1].subShader, 1);
}

TEST(ShaderVariantWarmup, PassTypesOutsideTheLightModesWarmNothing)
{
    Shader* shader = TwoLODShader();
    ShaderVariantCollection* collection = NewCollection();
    ShaderVariantCollection::Variant variant;
    variant.passType = 15;
    collection->AddVariant(shader, variant);
    variant.passType = -1;
    collection->AddVariant(shader, variant);
    std::vector<WarmedPass> warmed;
    collection->WarmupShadersImpl(&RecordPass, nullptr, &warmed);
    EXPECT_TRUE(warmed.empty());

    // Light mode 0 finds the pass without a light-mode tag.
    variant.passType = Lumaq::kPassAlways;
    collection->AddVariant(shader, variant);
    collection->WarmupShadersImpl(&RecordPass, nullptr, &warmed);
    ASSERT_EQ(warmed.size(), 1u);
    EXPECT_EQ(warmed[0].name, "LowAlways");
}

// The frames of the warm-up: its variants match no pass, so only the frame
// handling reaches the device.
TEST(ShaderVariantWarmup, ACollectionWarmsOnceAndOpensAFrameOnlyOutsideOne)
{
    Shader* shader = TwoLODShader();
    ScopedRealDevice real(kGfxRendererOpenGLES3x);
    GfxDeviceRecording& device = real.Get();
    // The warm-up runs on the main device.
    GfxDevice* savedMain = GetUncheckedGfxDevice();
    SetGfxDevice(&device);
    ShaderVariantCollection::Variant variant;
    variant.passType = Lumaq::kPassShadowCaster;

    ShaderVariantCollection* first = NewCollection();
    first->AddVariant(shader, variant);
    device.ClearRecord();
    first->WarmupShaders();
    EXPECT_TRUE(first->IsWarmedUp());
    EXPECT_EQ(CountOf(device, "BeginFrame"), 1u);
    EXPECT_EQ(CountOf(device, "EndFrame"), 1u);
    first->WarmupShaders();
    EXPECT_EQ(CountOf(device, "BeginFrame"), 1u);

    // An invalid device: the frame is opened and closed and the collection
    // counts as warmed; a valid device later does not warm it again.
    ShaderVariantCollection* second = NewCollection();
    second->AddVariant(shader, variant);
    device.SetValidState(false, false);
    device.ClearRecord();
    second->WarmupShaders();
    EXPECT_TRUE(second->IsWarmedUp());
    EXPECT_EQ(CountOf(device, "EndFrame"), 1u);
    device.SetValidState(true, true);
    device.ClearRecord();
    second->WarmupShaders();
    EXPECT_EQ(CountOf(device, "BeginFrame"), 0u);

    // Inside a frame it opens none of its own.
    ShaderVariantCollection* third = NewCollection();
    third->AddVariant(shader, variant);
    device.BeginFrame();
    device.ClearRecord();
    third->WarmupShaders();
    EXPECT_TRUE(third->IsWarmedUp());
    EXPECT_EQ(CountOf(device, "BeginFrame"), 0u);
    EXPECT_EQ(CountOf(device, "EndFrame"), 0u);
    device.EndFrame();
    SetGfxDevice(savedMain);
}
