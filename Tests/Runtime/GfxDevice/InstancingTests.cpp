#include "Runtime/GfxDevice/Instancing.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Utilities/Word.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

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

// A property sheet as the tests' shader side keeps it: values by name and kind.
struct TestSheet
{
    std::map<std::pair<int32_t, int>, std::vector<float>> values;
    std::map<std::pair<int32_t, int>, int32_t> sizes;

    void Set(const char* name, ShaderPropertyKind kind, std::vector<float> data, int32_t arraySize = 1)
    {
        values[{TestNameToID(name), kind}] = std::move(data);
        sizes[{TestNameToID(name), kind}] = arraySize;
    }
    const ShaderPropertySheet* Get() const { return reinterpret_cast<const ShaderPropertySheet*>(this); }
};

const void* TestFindValue(const ShaderPropertySheet* sheet, int32_t nameID, ShaderPropertyKind kind, int32_t* arraySize)
{
    const TestSheet* s = reinterpret_cast<const TestSheet*>(sheet);
    auto found = s->values.find({nameID, kind});
    if (found == s->values.end())
        return nullptr;
    *arraySize = s->sizes.at({nameID, kind});
    return found->second.data();
}

class InstancingFillTest : public InstancingTest
{
protected:
    void SetUp() override
    {
        InstancingTest::SetUp();
        GfxShaderPropertyHooks hooks = GetGfxShaderPropertyHooks();
        hooks.findValue = TestFindValue;
        SetGfxShaderPropertyHooks(hooks);
        CreateJobQueue("Test Jobs", "Test Worker", 2);
    }
    void TearDown() override
    {
        DestroyJobQueue();
        SetGfxInstancingHooks(GfxInstancingHooks{});
        InstancingTest::TearDown();
    }

    static Matrix4x4f Translation(float x)
    {
        Matrix4x4f m;
        m.SetIdentity();
        m.m_Data[12] = x;
        return m;
    }

    // One plain-array buffer: object-to-world at 0, LOD fade at 2048, a half
    // colour at 2560, the sprite colour at 3072, an 8-int value at 3584.
    void BuildPlainBatcher(InstancingBatcher& batcher)
    {
        GpuProgramParameters vs;
        const int cb = vs.AddConstantBuffer("VorlaInstancing_PerDraw0", 4096, 0, kConstantBufferInstancing);
        vs.AddMatrixParam("vorla_ObjectToWorldArray", 0, 32, kShaderParamFloat, 4, 4, cb, -1, nullptr);
        vs.AddVectorParam("vorla_LODFadeArray", 2048, 32, kShaderParamFloat, 1, cb, -1, nullptr);
        vs.AddVectorParam("_Color", 2560, 32, kShaderParamHalf, 4, cb, -1, nullptr);
        vs.AddVectorParam("vorla_SpriteRendererColorArray", 3072, 32, kShaderParamFloat, 4, cb, -1, nullptr);
        vs.AddMatrixParam("_Wide", 3584, 8, kShaderParamInt, 2, 4, cb, -1, nullptr);
        const GpuProgramParameters* stages[] = {&vs};
        batcher.BuildFrom(stages, 1, nullptr);
    }
};

TEST_F(InstancingFillTest, RenderLoopFillWritesNodeValuesSharedLookupsAndWarnsAboutWhatItCannotFill)
{
    UseDevice(kGfxRendererOpenGLES20);
    InstancingBatcher batcher;
    BuildPlainBatcher(batcher);
    ASSERT_EQ(batcher.GetMaxInstanceCount(), 8);
    TestSheet red, green, fallback;
    red.Set("_Color", kShaderPropertyVector, {1.0f, 0.0f, 0.0f, 1.0f});
    green.Set("_Color", kShaderPropertyVector, {0.0f, 1.0f, 0.0f, 1.0f});
    fallback.Set("_Color", kShaderPropertyVector, {0.5f, 0.5f, 0.5f, 0.5f});
    InstancingNodeData nodes[3] = {};
    const float fades[3] = {0.53f, -0.25f, 1.0f};
    for (int i = 0; i < 3; ++i)
    {
        nodes[i].worldMatrix = Translation(float(i + 1));
        nodes[i].lodFade = fades[i];
    }
    // Nodes 0 and 1 carry the same hash, so node 1 takes node 0's lookup.
    nodes[0].customProperties = red.Get();
    nodes[1].customProperties = green.Get();
    nodes[0].customPropertiesHash = nodes[1].customPropertiesHash = 7;
    nodes[2].customPropertiesHash = 8;
    const BatchInstanceData batch[3] = {{0, 0}, {1, 0}, {2, 0}};
    std::vector<uint8_t> block(4096, 0xCD);
    void* buffers[1] = {block.data()};

    LogCapture log;
    batcher.GetProps().FillInstanceBufferDispatchConstants(buffers, 0, 3, fallback.Get(),
                                                           Instancing::RenderLoopArgs{batch, nodes});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0, memcmp(block.data() + 64 * i, nodes[i].worldMatrix.m_Data, 64)) << i;
    float fade[3];
    for (int i = 0; i < 3; ++i)
        memcpy(&fade[i], block.data() + 2048 + 4 * i, 4);
    EXPECT_EQ(0.5f, fade[0]);
    EXPECT_EQ(0.25f, fade[1]);
    EXPECT_EQ(0.9375f, fade[2]);
    auto half = [&](int instance, int component) {
        uint16_t h;
        memcpy(&h, block.data() + 2560 + 8 * instance + 2 * component, 2);
        return h;
    };
    EXPECT_EQ(0x3C00, half(0, 0));
    EXPECT_EQ(0x3C00, half(1, 0));
    EXPECT_EQ(0x0000, half(1, 1));
    EXPECT_EQ(0x3800, half(2, 0));
    // Not sprites: the sprite colour is left as mapped; the 8-int matrix is not a supported shape.
    EXPECT_EQ(0xCD, block[3072]);
    EXPECT_EQ(0xCD, block[3584]);
    EXPECT_EQ(1u, log.Count("Instancing: Use SpriteColor or SpriteFlip for renderers that are not sprite renderers. Values are undefined."));
    EXPECT_EQ(1u, log.Count("Instancing: Ignore property '_Wide' because the data type is not supported. Values are undefined."));

    // Sprite nodes get their colour; an object-to-world matrix declared as a vector is unhandled.
    nodes[0].isSprite = true;
    nodes[0].spriteColor[0] = 0.25f;
    batcher.GetProps().FillInstanceBufferDispatchConstants(buffers, 0, 1, fallback.Get(),
                                                           Instancing::RenderLoopArgs{batch, nodes});
    float color;
    memcpy(&color, block.data() + 3072, 4);
    EXPECT_EQ(0.25f, color);

    GpuProgramParameters bad;
    const int cb = bad.AddConstantBuffer("VorlaInstancing_PerDraw1", 1024, 0, kConstantBufferInstancing);
    bad.AddVectorParam("vorla_ObjectToWorldArray", 0, 16, kShaderParamFloat, 4, cb, -1, nullptr);
    InstancingBatcher wrong;
    const GpuProgramParameters* stages[] = {&bad};
    wrong.BuildFrom(stages, 1, nullptr);
    wrong.GetProps().FillInstanceBufferDispatchConstants(buffers, 0, 1, nullptr, Instancing::RenderLoopArgs{batch, nodes});
    EXPECT_EQ(1u, log.Count("Instancing: Unhandled property 'vorla_ObjectToWorldArray'. Values are undefined."));
}

std::vector<std::string> g_Applied;

void RecordApplied(GfxDevice&, const InstancingBatcher&, const ShaderPropertySheet* source, float base)
{
    g_Applied.push_back(std::to_string(base) + (source != nullptr ? "+sheet" : ""));
}

bool SixIndexMesh(const InstancingNodeData&, ShaderChannelMask, uint32_t subMesh, InstancedMeshDraw& draw)
{
    draw = InstancedMeshDraw{};
    draw.indexStride = 2;
    draw.range.indexCount = 6;
    draw.range.firstIndexByte = 12 * subMesh;
    return true;
}

TEST_F(InstancingFillTest, RenderLoopDrawsSplitAtSubMeshChangesAndAtTheMappedMaximum)
{
    UseDevice(kGfxRendererOpenGLES20);
    InstancingBatcher batcher;
    BuildPlainBatcher(batcher);
    InstancingNodeData nodes[5] = {};
    for (int i = 0; i < 5; ++i)
        nodes[i].worldMatrix = Translation(float(i));
    nodes[0].flags = 4;
    struct Case
    {
        std::vector<uint32_t> subMeshes;
        int maxPerDraw;
        std::vector<std::string> draws;
        size_t maps;
    };
    // Draws: first index byte, instance count, base instance.
    const Case cases[] = {
        {{0, 0, 0, 1, 1}, 8, {"12*0:3@0", "12*1:2@3"}, 1},
        {{0, 0, 0, 0, 0}, 2, {"12*0:2@0", "12*0:2@0", "12*0:1@0"}, 3},
    };
    SetGfxInstancingHooks(GfxInstancingHooks{RecordApplied, nullptr});
    for (const Case& c : cases)
    {
        g_Applied.clear();
        std::vector<BatchInstanceData> batch;
        for (uint32_t i = 0; i < 5; ++i)
            batch.push_back(BatchInstanceData{i, c.subMeshes[i]});
        batcher.SetMaxInstanceCountForTests(c.maxPerDraw);
        m_Device->ClearRecord();
        batcher.RenderInstances(*m_Device, Instancing::RenderLoopArgs{batch.data(), nodes}, 5, 1, SixIndexMesh);
        std::vector<std::string> draws;
        for (const DrawBuffersRange& r : m_Device->GetDrawnRanges())
            draws.push_back("12*" + std::to_string(r.firstIndexByte / 12) + ":" + std::to_string(r.instanceCount) + "@" +
                            std::to_string(r.drawCallInfo));
        EXPECT_EQ(c.draws, draws);
        EXPECT_EQ(c.maps, m_Device->RecordOf("UpdateConstantBuffer").size());
        EXPECT_EQ(1u, m_Device->RecordOf("SetBackfaceMode(1)").size());
        // Each draw's shaders read its base instance, half a step up.
        std::vector<std::string> bases;
        for (const DrawBuffersRange& r : m_Device->GetDrawnRanges())
            bases.push_back(std::to_string(r.drawCallInfo + 0.5f));
        EXPECT_EQ(bases, g_Applied);
    }
    // The mapped block is filled before it reaches the device: the last range's matrix starts with 1.0.
    uint32_t one;
    const float f = 1.0f;
    memcpy(&one, &f, 4);
    // One instance needs the last constant's end: the 8 ints at 3584.
    EXPECT_EQ(Format("UpdateConstantBuffer(%u,%u,%u)", uint32_t(TestNameToID("VorlaInstancing_PerDraw0")), 3616u, one),
              m_Device->RecordOf("UpdateConstantBuffer")[2]);
}

TEST_F(InstancingFillTest, ExplicitDrawsTakeTheSheetsArraysThenTheFallbackAndNeedTheMatrixArray)
{
    UseDevice(kGfxRendererOpenGLES20);
    InstancingBatcher batcher;
    BuildPlainBatcher(batcher);
    TestSheet fallback;
    fallback.Set("_Color", kShaderPropertyVector, {0.5f, 0.5f, 0.5f, 0.5f});
    batcher.m_FallbackSheet = fallback.Get();
    InstancedMeshDraw mesh = {};
    mesh.range.indexCount = 6;

    TestSheet none;
    m_Device->ClearRecord();
    batcher.RenderInstances(*m_Device, *none.Get(), mesh, 1);
    EXPECT_TRUE(m_Device->GetDrawnRanges().empty());

    // Three matrices, two colours: the third instance takes the fallback colour.
    TestSheet sheet;
    std::vector<float> matrices;
    for (int i = 0; i < 3; ++i)
    {
        const Matrix4x4f m = Translation(float(i + 1));
        matrices.insert(matrices.end(), m.m_Data, m.m_Data + 16);
    }
    sheet.Set("vorla_ObjectToWorldArray", kShaderPropertyMatrix, matrices, 3);
    sheet.Set("_Color", kShaderPropertyVector, {1, 0, 0, 1, 0, 1, 0, 1}, 2);
    std::vector<uint8_t> block(4096, 0);
    void* buffers[1] = {block.data()};
    batcher.GetProps().FillInstanceBufferDispatchConstants(
        buffers, 0, 3, fallback.Get(), Instancing::DrawAPIArgs{reinterpret_cast<const Matrix4x4f*>(matrices.data()), sheet.Get()});
    float x;
    memcpy(&x, block.data() + 2 * 64 + 48, 4);
    EXPECT_EQ(3.0f, x);
    uint16_t colors[3];
    for (int i = 0; i < 3; ++i)
        memcpy(&colors[i], block.data() + 2560 + 8 * i + 2, 2);
    EXPECT_EQ(0x0000, colors[0]);
    EXPECT_EQ(0x3C00, colors[1]);
    EXPECT_EQ(0x3800, colors[2]);

    SetGfxInstancingHooks(GfxInstancingHooks{RecordApplied, nullptr});
    g_Applied.clear();
    batcher.RenderInstances(*m_Device, *sheet.Get(), mesh, 1);
    EXPECT_EQ((std::vector<std::string>{std::to_string(0.0f) + "+sheet"}), g_Applied);
    ASSERT_EQ(1u, m_Device->GetDrawnRanges().size());
    EXPECT_EQ(3u, m_Device->GetDrawnRanges()[0].instanceCount);
    EXPECT_EQ(2u, m_Device->RecordOf("SetBackfaceMode(0)").size());
}

TEST_F(InstancingFillTest, WarmupFillsOneIdentityInstanceOnlyForRuntimeSizedBatchers)
{
    UseDevice(kGfxRendererOpenGLES3x);
    GpuProgramParameters vs;
    const int cb = vs.AddConstantBuffer("VorlaInstancing_PerDraw0", 256, 0, kConstantBufferInstancing);
    const int s = vs.AddStructParam(cb, "PerDraw", 0, 64, 2);
    vs.AddMatrixParam("vorla_ObjectToWorldArray", 0, 0, kShaderParamFloat, 4, 4, cb, s, nullptr);
    InstancingBatcher sized;
    const GpuProgramParameters* stages[] = {&vs};
    sized.BuildFrom(stages, 1, nullptr);
    ASSERT_TRUE(sized.IsRuntimeSized());
    m_Device->ClearRecord();
    EXPECT_TRUE(sized.SetupForShaderWarmup(*m_Device));
    uint32_t one;
    const float f = 1.0f;
    memcpy(&one, &f, 4);
    // 256 instances of 64 bytes fill the 16384-byte maximum.
    ASSERT_EQ(1u, m_Device->RecordOf("UpdateConstantBuffer").size());
    const core::string update = m_Device->RecordOf("UpdateConstantBuffer")[0];
    EXPECT_EQ(Format(",16384,%u)", one), update.substr(update.find(',')));

    UseDevice(kGfxRendererOpenGLES20);
    InstancingBatcher plain;
    BuildPlainBatcher(plain);
    EXPECT_FALSE(plain.SetupForShaderWarmup(*m_Device));
}
} // namespace
