#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Instancing.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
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

namespace
{
// A GL ES 3 recording device as the main and the real device, with instancing
// and programs that the back end "builds" as bare GPU programs, so that a
// pass's stored parameters reach the instancing batcher.
class InstancedWarmupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        m_SavedBackend = GetGfxDeviceBackendHooks();
        m_SavedMain = GetUncheckedGfxDevice();
        GfxDeviceBackendHooks backend = m_SavedBackend;
        backend.createGLESProgram = [](ShaderGpuProgramType, const dynamic_array<uint8_t>&,
                                       CreateGpuProgramOutput&) -> GpuProgram* {
            return VORLA_NEW(GpuProgram, kMemGfxDevice)();
        };
        SetGfxDeviceBackendHooks(backend);
        SetRealGfxDevice(&m_Device);
        SetGfxDevice(&m_Device);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.supportedGLProgramTypes[0] = kShaderGpuProgramGLES3;
        caps.supportedGLProgramTypeCount = 1;
        caps.hasInstancing = true;
    }
    void TearDown() override
    {
        SetGfxDevice(m_SavedMain);
        SetRealGfxDevice(nullptr);
        SetGfxDeviceBackendHooks(m_SavedBackend);
        GetGraphicsCaps() = m_SavedCaps;
        Instancing::OnGraphicsCapsChanged();
    }
    // The largest constant buffer decides how many 64-byte instances fit.
    void SetMaxConstantBufferSize(int bytes)
    {
        GetGraphicsCaps().maxConstantBufferSize = bytes;
        Instancing::OnGraphicsCapsChanged();
        ASSERT_TRUE(Instancing::NeedsShaderWarmup());
    }

    GfxDeviceRecording m_Device{kGfxRendererOpenGLES3x};
    GraphicsCaps m_SavedCaps;
    GfxDeviceBackendHooks m_SavedBackend;
    GfxDevice* m_SavedMain = nullptr;
};

// One forward-base pass with a plain and an "INSTANCING_ON" variant; the
// instanced vertex program holds a runtime-sized instancing buffer of one
// 64-byte matrix per instance.
Shader* InstancedShader()
{
    Shader* shader = NewTestShader("Test/WarmupInstancing");
    Lumaq::SerializedSubShader sub;
    Lumaq::SerializedPass pass = TestPass("Instanced", "ForwardBase", {{}, {"INSTANCING_ON"}});
    pass.m_HasInstancingVariant = true;
    Lumaq::SerializedSubProgram::MatrixParameter matrix;
    matrix.m_Name = "vorla_ObjectToWorldArray";
    matrix.m_RowCount = 4;
    Lumaq::SerializedSubProgram::StructParameter perInstance;
    perInstance.m_Name = "PerDraw";
    perInstance.m_ArraySize = 2;
    perInstance.m_StructSize = 64;
    perInstance.m_MatrixMembers.push_back(matrix);
    Lumaq::SerializedSubProgram::ConstantBuffer buffer;
    buffer.m_Name = "VorlaInstancing_PerDraw0";
    buffer.m_Size = 128;
    buffer.m_StructParams.push_back(perInstance);
    pass.m_Programs[kShaderVertex].m_SubPrograms[1].m_ConstantBuffers.push_back(buffer);
    sub.m_Passes.push_back(pass);
    shader->GetParsedForm()->m_SubShaders.push_back(sub);
    BuildTestShader(*shader);
    return shader;
}

// The bindings and draws of a warm-up, in order: "A<count>,<instances>" and "D".
std::vector<std::string> BindingsAndDraws(const GfxDeviceRecording& device)
{
    std::vector<std::string> out;
    const char adjust[] = "AdjustInstancingConstantBufferBindings(";
    for (const core::string& call : device.GetRecord())
    {
        const std::string text(call.c_str());
        if (text.rfind(adjust, 0) == 0)
            out.push_back("A" + text.substr(sizeof(adjust) - 1, text.size() - sizeof(adjust)));
        else if (text.rfind("DrawBuffers(", 0) == 0)
            out.push_back("D");
    }
    return out;
}
} // namespace

// The set-up sizes the bindings for the batcher's maximum M once; then one
// draw per 32 instances up to M, the last for M itself, and the reset to 0.
TEST_F(InstancedWarmupTest, AnInstancedVariantDrawsEveryThirtyTwoInstancesUpToTheMaximumThenResets)
{
    struct Case
    {
        int maxConstantBufferBytes;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {6400, {"A1,100", "A0,32", "D", "A0,64", "D", "A0,96", "D", "A0,100", "D", "A0,0"}},
        {4096, {"A1,64", "A0,32", "D", "A0,64", "D", "A0,0"}},
    };
    for (const Case& c : cases)
    {
        SetMaxConstantBufferSize(c.maxConstantBufferBytes);
        Shader* shader = InstancedShader();
        ShaderVariantCollection* collection = NewCollection();
        ShaderVariantCollection::Variant variant;
        variant.passType = Lumaq::kPassForwardBase;
        variant.keywords.Enable(keywords::Create("INSTANCING_ON"));
        collection->AddVariant(shader, variant);
        m_Device.ClearRecord();
        collection->WarmupShaders();
        EXPECT_EQ(BindingsAndDraws(m_Device), c.expected) << c.maxConstantBufferBytes;
        DestroySingleObject(collection);
        DestroySingleObject(shader);
    }

    // The plain variant of the same pass draws once and leaves the bindings alone.
    SetMaxConstantBufferSize(6400);
    Shader* shader = InstancedShader();
    ShaderVariantCollection* collection = NewCollection();
    ShaderVariantCollection::Variant variant;
    variant.passType = Lumaq::kPassForwardBase;
    collection->AddVariant(shader, variant);
    m_Device.ClearRecord();
    collection->WarmupShaders();
    EXPECT_EQ(BindingsAndDraws(m_Device), std::vector<std::string>{"D"});
    DestroySingleObject(collection);
    DestroySingleObject(shader);
}
