#include "Runtime/GfxDevice/Instancing.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>

namespace
{
std::map<std::string, int32_t> g_Ids;
std::map<int32_t, std::string> g_Names;

int32_t TestNameToID(const char* name)
{
    auto found = g_Ids.emplace(name, int32_t(g_Ids.size() + 1000));
    g_Names[found.first->second] = name;
    return found.first->second;
}
const char* TestIDToName(int32_t id) { return g_Names.count(id) ? g_Names[id].c_str() : "?"; }

class InstancingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Saved = GetGfxShaderPropertyHooks();
        GfxShaderPropertyHooks hooks = {};
        hooks.nameToID = TestNameToID;
        hooks.idToName = TestIDToName;
        SetGfxShaderPropertyHooks(hooks);
        GetGraphicsCaps() = GraphicsCaps();
    }
    void TearDown() override
    {
        SetGfxShaderPropertyHooks(m_Saved);
        SetRealGfxDevice(nullptr);
        GetGraphicsCaps() = GraphicsCaps();
        Instancing::OnGraphicsCapsChanged();
    }
    void UseDevice(GfxDeviceRenderer renderer, bool instancing = true, int maxCb = 16384)
    {
        m_Device.reset(new GfxDeviceRecording(renderer));
        SetRealGfxDevice(m_Device.get());
        GetGraphicsCaps().hasInstancing = instancing;
        GetGraphicsCaps().maxConstantBufferSize = maxCb;
        Instancing::OnGraphicsCapsChanged();
    }
    GfxShaderPropertyHooks m_Saved;
    std::unique_ptr<GfxDeviceRecording> m_Device;
};

TEST_F(InstancingTest, CapabilityBitsPerRenderer)
{
    struct Case
    {
        GfxDeviceRenderer renderer;
        bool instancing;
        int maxCb;
        uint32_t bits;
        uint32_t maxSize;
    };
    const Case cases[] = {
        {kGfxRendererOpenGLES20, true, 16384, 1, 16384},  {kGfxRendererOpenGLES3x, true, 16384, 7, 16384},
        {kGfxRendererOpenGLCore, true, 1 << 20, 7, 65536}, {kGfxRendererMetal, true, 65536, 11, 65536},
        {kGfxRendererMetal, true, 0, 1, 0},                {kGfxRendererMetal, false, 65536, 0, 0},
        {kGfxRendererNull, true, 16384, 1, 16384},
    };
    for (const Case& c : cases)
    {
        UseDevice(c.renderer, c.instancing, c.maxCb);
        EXPECT_EQ(Instancing::GetCapabilityBits(), c.bits) << int(c.renderer);
        if (c.instancing)
        {
            EXPECT_EQ(Instancing::GetMaxConstantBufferSize(), c.maxSize) << int(c.renderer);
        }
        EXPECT_EQ(Instancing::IsEnabled(), (c.bits & 1) != 0);
        EXPECT_EQ(Instancing::NeedsShaderWarmup(), (c.bits & 6) == 6);
    }
}

TEST_F(InstancingTest, CapsFinalisedCallbackRecomputesTheBits)
{
    GlobalCallbacks::Get().graphicsCapsFinalized.Register(Instancing::OnGraphicsCapsChanged);
    GfxDeviceRecording device(kGfxRendererOpenGLES3x);
    SetRealGfxDevice(&device);
    GetGraphicsCaps().hasInstancing = true;
    GetGraphicsCaps().SharedCapsPostInitialize();
    EXPECT_EQ(Instancing::GetCapabilityBits(), 7u);
    GlobalCallbacks::Get().graphicsCapsFinalized.Unregister(Instancing::OnGraphicsCapsChanged);
}

uint16_t PartFastHalf(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    if (bits == 0)
        return 0;
    return uint16_t(((bits >> 16) & 0x8000u) | ((((bits >> 23) & 0xFFu) + 16) & 31) << 10 | ((bits >> 13) & 0x3FFu));
}

TEST(InstancingHalf, ConvertsEveryRangeAndKeepsTheTruncatedFormInRange)
{
    struct Case
    {
        float value;
        uint16_t half;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {0.0f, 0x0000},     {-0.0f, 0x8000},     {std::ldexp(1.0f, -14), 0x0400}, {std::ldexp(1.0f, -15), 0x0200},
        {1e-5f, 0x00A7},    {-1e-5f, 0x80A7},    {std::ldexp(1.0f, -24), 0x0001}, {std::ldexp(1.0f, -26), 0x0000},
        {1.0f, 0x3C00},     {-2.5f, 0xC100},     {65504.0f, 0x7BFF},              {65520.0f, 0x7BFF},
        {65536.0f, 0x7C00}, {-65536.0f, 0xFC00}, {131072.0f, 0x7C00},             {inf, 0x7C00},
        {-inf, 0xFC00},     {1e30f, 0x7C00},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Instancing::FloatToHalf(c.value), c.half) << c.value;
    const uint16_t nan = Instancing::FloatToHalf(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(nan & 0x7C00, 0x7C00);
    EXPECT_NE(nan & 0x03FF, 0);

    // Exponents 113 to 142 match the fast form bit for bit, truncation included.
    for (uint32_t e = 113; e <= 142; ++e)
        for (uint32_t m : {0u, 1u, 0x1FFFu, 0x2000u, 0x3FFFFFu, 0x7FFFFFu})
            for (uint32_t s : {0u, 0x80000000u})
            {
                const uint32_t bits = s | (e << 23) | m;
                float f;
                std::memcpy(&f, &bits, 4);
                EXPECT_EQ(Instancing::FloatToHalf(f), PartFastHalf(f)) << std::hex << bits;
            }
}

TEST_F(InstancingTest, LayoutFromPlainArraysWarnsAboutNonArrays)
{
    UseDevice(kGfxRendererOpenGLES20);
    GpuProgramParameters vs;
    const int cb = vs.AddConstantBuffer("VorlaInstancing_PerDraw0", 4096, 0, kConstantBufferInstancing);
    vs.AddMatrixParam("vorla_ObjectToWorldArray", 0, 32, kShaderParamFloat, 4, 4, cb, -1, nullptr);
    vs.AddVectorParam("_Color", 2048, 125, kShaderParamHalf, 4, cb, -1, nullptr);
    vs.AddVectorParam("_Plain", 3072, 0, kShaderParamFloat, 4, cb, -1, nullptr);
    vs.AddVectorParam("_Tint", 0, 0, kShaderParamFloat, 4, -1, -1, nullptr);
    vs.AddVectorParam("_Color", 16, 0, kShaderParamFloat, 4, -1, -1, nullptr);

    LogCapture capture;
    InstancingBatcher batcher;
    const GpuProgramParameters* stages[] = {&vs, nullptr};
    batcher.BuildFrom(stages, 2, nullptr);
    EXPECT_TRUE(capture.Contains("Instancing: Ignore non-array property '_Plain' declared in cb 'VorlaInstancing_PerDraw0'."));
    EXPECT_EQ(batcher.GetMaxInstanceCount(), 32);
    EXPECT_FALSE(batcher.IsRuntimeSized());
    EXPECT_EQ(batcher.GetBuiltinBits(), 1u << Instancing::kBuiltinObjectToWorld);
    ASSERT_EQ(batcher.GetProps().m_Constants.size(), 2u);
    const InstancingProps::Constant& matrix = batcher.GetProps().m_Constants[0];
    EXPECT_EQ(matrix.BuiltinIndex(), Instancing::kBuiltinObjectToWorld);
    EXPECT_EQ(matrix.stride, 64);
    const InstancingProps::Constant& color = batcher.GetProps().m_Constants[1];
    EXPECT_EQ(color.Kind(), InstancingProps::kKindHalf);
    EXPECT_EQ(color.stride, 8);
    EXPECT_EQ(color.offset, 2048);
    // _Color is per instance though a global of the same name exists; _Tint is batch-wide.
    EXPECT_EQ(batcher.GetPropertyTypes().find(TestNameToID("_Color"))->second, InstancingBatcher::kPerInstanceVector);
    EXPECT_EQ(batcher.GetPropertyTypes().find(TestNameToID("_Tint"))->second, InstancingBatcher::kBatchWide);

    InstancingBatcher none;
    GpuProgramParameters plain;
    const GpuProgramParameters* plainStages[] = {&plain};
    none.BuildFrom(plainStages, 1, nullptr);
    EXPECT_EQ(none.GetMaxInstanceCount(), -1);
}

TEST_F(InstancingTest, RuntimeSizedStructureArrayCombinesMatricesAndRoundsMappedSizes)
{
    UseDevice(kGfxRendererOpenGLES3x);
    GpuProgramParameters vs;
    const int cb = vs.AddConstantBuffer("VorlaInstancing_PerDraw0", 256, 0, kConstantBufferInstancing);
    const int s = vs.AddStructParam(cb, "PerDrawSprite", 0, 128, 2);
    vs.AddMatrixParam("vorla_ObjectToWorldArray", 0, 0, kShaderParamFloat, 4, 4, cb, s, nullptr);
    vs.AddMatrixParam("vorla_WorldToObjectArray", 64, 0, kShaderParamFloat, 4, 4, cb, s, nullptr);

    InstancingBatcher batcher;
    const GpuProgramParameters* stages[] = {&vs};
    batcher.BuildFrom(stages, 1, nullptr);
    ASSERT_TRUE(batcher.IsRuntimeSized());
    // 16384 bytes of constants over a 128-byte stride.
    EXPECT_EQ(batcher.GetMaxInstanceCount(), 128);
    const dynamic_array<InstancingProps::Constant>& constants = batcher.GetProps().m_Constants;
    ASSERT_EQ(constants.size(), 3u);
    EXPECT_EQ(constants[0].BuiltinIndex(), Instancing::kBuiltinObjectToWorldAndInverse);
    EXPECT_EQ(constants[0].components, 32);
    EXPECT_TRUE(constants[1].IsCombined());
    EXPECT_TRUE(constants[2].IsCombined());

    dynamic_array<uint32_t> sizes;
    dynamic_array<CbKey> keys;
    uint32_t bindings = 0;
    batcher.CalculateMappedSizes(40, sizes, keys, bindings);
    EXPECT_EQ(bindings, 64u);
    EXPECT_EQ(sizes[0], 39u * 128 + 128);
    EXPECT_EQ(CbKeySize(keys[0]), 8192u);
    EXPECT_EQ(uint32_t(keys[0]), uint32_t(TestNameToID("VorlaInstancing_PerDraw0")));
}

TEST_F(InstancingTest, TwoStructureArraysKeepTheDeclaredMaximum)
{
    UseDevice(kGfxRendererMetal);
    GpuProgramParameters vs;
    const int cb = vs.AddConstantBuffer("VorlaInstancing_PerDraw0", 8192, 0, kConstantBufferInstancing);
    const int a = vs.AddStructParam(cb, "A", 0, 64, 50);
    const int b = vs.AddStructParam(cb, "B", 3200, 16, 80);
    vs.AddMatrixParam("vorla_ObjectToWorldArray", 0, 0, kShaderParamFloat, 4, 4, cb, a, nullptr);
    vs.AddVectorParam("_Color", 0, 0, kShaderParamFloat, 4, cb, b, nullptr);

    InstancingBatcher batcher;
    const GpuProgramParameters* stages[] = {&vs};
    batcher.BuildFrom(stages, 1, nullptr);
    EXPECT_FALSE(batcher.IsRuntimeSized());
    EXPECT_EQ(batcher.GetMaxInstanceCount(), 50);
    dynamic_array<uint32_t> sizes;
    dynamic_array<CbKey> keys;
    uint32_t bindings = 0;
    batcher.CalculateMappedSizes(10, sizes, keys, bindings);
    EXPECT_EQ(sizes[0], 3200u + 9 * 16 + 16);
    EXPECT_EQ(CbKeySize(keys[0]), 8192u);
}
} // namespace
