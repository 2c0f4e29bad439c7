#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

// A property sheet of the shader side, reduced to what preparation reads.
class ShaderPropertySheet
{
public:
    std::map<int32_t, std::vector<float>> values[3];
    std::map<int32_t, int32_t> offsets;
    std::map<int32_t, std::pair<TextureID, TextureDimension>> textures;
    std::map<int32_t, ComputeBufferID> buffers;
};
class PropertyNamesSet
{
public:
    std::set<int32_t> ids;
};

namespace
{
const uint32_t kFloatsPer[3] = {1, 4, 16};

struct TestTexEnv
{
    TextureID id;
    TextureDimension dim;
};
std::map<const void*, TestTexEnv> g_TexEnvs;

int32_t TestNameToID(const char* name)
{
    int index = 0;
    if (IsVectorBuiltinParam(name, &index))
        return kBuiltinVectorNameBit | index;
    if (IsMatrixBuiltinParam(name, &index))
        return kBuiltinMatrixNameBit | index;
    if (IsTexEnvBuiltinParam(name, &index))
        return kBuiltinTexEnvNameBits | index;
    static std::map<std::string, int32_t> names;
    auto found = names.emplace(name, int32_t(names.size() + 100));
    return found.first->second;
}

PropertyLocation Find(const ShaderPropertySheet* sheet, int32_t id, ShaderPropertyKind kind, PropertySourceKind source)
{
    auto it = sheet->values[kind].find(id);
    if (it == sheet->values[kind].end())
        return {nullptr, -1, 0, kPropertySourceMissing};
    return {it->second.data(), sheet->offsets.count(id) ? sheet->offsets.at(id) : 0,
            int32_t(it->second.size() / kFloatsPer[kind]), source};
}

PropertyLocation TestGetValue(const ShaderPropertySheet* local, const ShaderPropertySheet* global, int32_t id,
                              ShaderPropertyKind kind)
{
    static const float zeros[16] = {};
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const void* fallback = kind == kShaderPropertyMatrix ? identity : zeros;
    if (id == -1)
        return {fallback, -1, 1, kPropertySourceUnset};
    PropertyLocation loc = Find(local, id, kind, kPropertySourceLocal);
    if (loc.data == nullptr)
        loc = Find(global, id, kind, kPropertySourceGlobal);
    if (loc.data == nullptr)
        loc = {fallback, -1, 1, kPropertySourceMissing};
    return loc;
}

PropertyLocation TestGetTexEnv(const ShaderPropertySheet* local, const ShaderPropertySheet* global, int32_t id,
                               TextureDimension, bool)
{
    static TestTexEnv builtin = {TextureID(77), kTexDim2D};
    if ((static_cast<uint32_t>(id) & 0xC0000000u) == 0xC0000000u)
        return {&builtin, id & 0x3FFFFFFF, 1, kPropertySourceBuiltin};
    for (auto [sheet, kind] : {std::pair{local, kPropertySourceLocal}, std::pair{global, kPropertySourceGlobal}})
    {
        auto it = sheet->textures.find(id);
        if (it != sheet->textures.end())
        {
            g_TexEnvs[&it->second] = {it->second.first, it->second.second};
            return {&g_TexEnvs[&it->second], 8, 1, kind};
        }
    }
    return {nullptr, -1, 1, kPropertySourceMissing};
}

void TestPrepareTexEnv(const void* texEnv, int unit, int sampler, bool, GfxTextureParam* out)
{
    out->textureID = static_cast<const TestTexEnv*>(texEnv)->id;
    out->textureUnit = unit;
    out->samplerUnit = sampler;
    out->multisampled = 1;
}

const void* TestFindValue(const ShaderPropertySheet* sheet, int32_t id, ShaderPropertyKind kind, int32_t* size)
{
    PropertyLocation loc = Find(sheet, id, kind, kPropertySourceLocal);
    *size = loc.arraySize;
    return loc.data;
}

const void* TestFindTexEnv(const ShaderPropertySheet* sheet, int32_t id)
{
    auto it = sheet->textures.find(id);
    if (it == sheet->textures.end())
        return nullptr;
    g_TexEnvs[&it->second] = {it->second.first, it->second.second};
    return &g_TexEnvs[&it->second];
}

TextureID TestTexEnvTexture(const void* texEnv, TextureDimension* dim)
{
    *dim = static_cast<const TestTexEnv*>(texEnv)->dim;
    return static_cast<const TestTexEnv*>(texEnv)->id;
}

const ComputeBufferID* TestFindBuffer(const ShaderPropertySheet* sheet, int32_t id)
{
    auto it = sheet->buffers.find(id);
    return it == sheet->buffers.end() ? nullptr : &it->second;
}

PropertyLocation TestGetBuffer(const ShaderPropertySheet* local, const ShaderPropertySheet* global, int32_t id)
{
    static const ComputeBufferID none;
    if (const ComputeBufferID* b = TestFindBuffer(local, id))
        return {b, 4, 1, kPropertySourceLocal};
    if (const ComputeBufferID* b = TestFindBuffer(global, id))
        return {b, 12, 1, kPropertySourceGlobal};
    return {&none, -1, 1, kPropertySourceMissing};
}

// Reads the stream back the way a back end walks it.
struct StreamReader
{
    const dynamic_array<uint8_t>& bytes;
    size_t at = 0;
    uint32_t U32()
    {
        uint32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        at += 4;
        return v;
    }
    float F32()
    {
        float v;
        std::memcpy(&v, bytes.data() + at, 4);
        at += 4;
        return v;
    }
    bool AtEnd() const { return at == bytes.size(); }
};

class GpuProgramParametersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeBuiltinShaderParamNames();
        m_Saved = GetGfxShaderPropertyHooks();
        GfxShaderPropertyHooks hooks = {};
        hooks.nameToID = TestNameToID;
        hooks.addNameToSet = [](PropertyNamesSet* set, int32_t id) { set->ids.insert(id); };
        hooks.getValue = TestGetValue;
        hooks.getTexEnv = TestGetTexEnv;
        hooks.getComputeBuffer = TestGetBuffer;
        hooks.prepareTexEnv = TestPrepareTexEnv;
        hooks.texEnvTexture = TestTexEnvTexture;
        hooks.findValue = TestFindValue;
        hooks.findTexEnv = TestFindTexEnv;
        hooks.findComputeBuffer = TestFindBuffer;
        SetGfxShaderPropertyHooks(hooks);
    }
    void TearDown() override { SetGfxShaderPropertyHooks(m_Saved); }

    dynamic_array<uint8_t> Prepare(GfxPatchInfo* patches = nullptr, bool* usedDefault = nullptr,
                                   unsigned long base = 0)
    {
        dynamic_array<uint8_t> out;
        m_Params.PrepareValues(&m_Local, &m_Global, out, base, patches, usedDefault);
        EXPECT_LE(out.size(), m_Params.GetMaximumBufferSize());
        return out;
    }

    GfxShaderPropertyHooks m_Saved;
    GpuProgramParameters m_Params;
    ShaderPropertySheet m_Local, m_Global;
};

TEST_F(GpuProgramParametersTest, EmptyProgramGivesSixteenBytesAndEachEmptyBufferAnEndMark)
{
    m_Params.UpdatePrepareValuesMaximumBufferSize();
    dynamic_array<uint8_t> out = Prepare();
    ASSERT_EQ(out.size(), 16u);
    StreamReader r{out};
    EXPECT_EQ(r.U32(), 0x0000FFFFu);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
    EXPECT_EQ(r.U32(), 0u);

    GpuProgramParameters withBuffers;
    withBuffers.AddConstantBuffer("CBufferA", 0, 0, kConstantBufferOrdinary);
    withBuffers.AddConstantBuffer("CBufferB", 0, 1, kConstantBufferOrdinary);
    withBuffers.UpdatePrepareValuesMaximumBufferSize();
    dynamic_array<uint8_t> two;
    withBuffers.PrepareValues(&m_Local, &m_Global, two, 0, nullptr, nullptr);
    ASSERT_EQ(two.size(), 24u);
    StreamReader r2{two};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(r2.U32(), 0x0000FFFFu);
}

TEST_F(GpuProgramParametersTest, SortGroupsFloatsVectorsMatricesAndBoundsTheStream)
{
    m_Params.AddMatrixParam("_M", 0, 0, kShaderParamFloat, 4, 4, -1, -1, nullptr);
    m_Params.AddVectorParam("_V", 1, 3, kShaderParamFloat, 4, -1, -1, nullptr);
    m_Params.AddVectorParam("_F", 2, 0, kShaderParamFloat, 1, -1, -1, nullptr);
    m_Params.AddVectorParam("_V2", 3, 0, kShaderParamFloat, 2, -1, -1, nullptr);
    m_Params.AddTextureParam("_Tex", 0, -1, false, kTexDim2D, nullptr);
    m_Params.AddBufferParam("_Buf", 0, nullptr);
    m_Params.UpdatePrepareValuesMaximumBufferSize();

    EXPECT_EQ(m_Params.m_FloatCount, 1u);
    EXPECT_EQ(m_Params.m_VectorCount, 2u);
    EXPECT_EQ(m_Params.m_MatrixCount, 1u);
    EXPECT_EQ(m_Params.m_ValueParams[0].index, 2);
    EXPECT_EQ(m_Params.m_ValueParams[1].index, 3);
    EXPECT_EQ(m_Params.m_ValueParams[2].index, 1);
    EXPECT_EQ(m_Params.m_ValueParams[3].index, 0);
    // 8 + 20 + (4 + 48) + 68 + 4, then 16 per texture + 4 + 4 + 20 per buffer + 4.
    EXPECT_EQ(m_Params.GetMaximumBufferSize(), 152u + 16 + 4 + 4 + 20 + 4);
}

TEST_F(GpuProgramParametersTest, ShortArrayFromGlobalSheetIsZeroFilledAndPatched)
{
    m_Params.AddVectorParam("_Weights", 0, 4, kShaderParamFloat, 1, -1, -1, nullptr);
    m_Params.UpdatePrepareValuesMaximumBufferSize();
    const int32_t id = TestNameToID("_Weights");
    m_Global.values[kShaderPropertyFloat][id] = {1.5f, 2.5f};
    m_Global.offsets[id] = 40;

    GfxPatchInfo patches;
    dynamic_array<uint8_t> out = Prepare(&patches, nullptr, 1000);
    StreamReader r{out};
    EXPECT_EQ(r.U32(), (4u << 16) | 0u);
    EXPECT_EQ(r.F32(), 1.5f);
    EXPECT_EQ(r.F32(), 2.5f);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), 0x0000FFFFu);

    ASSERT_EQ(patches.patches[GfxPatch::kTypeFloat].size(), 1u);
    const GfxPatch& p = patches.patches[GfxPatch::kTypeFloat][0];
    EXPECT_EQ(p.bufferOffset, 1004u);
    EXPECT_EQ(p.nameID, id);
    EXPECT_EQ(p.sourceOffset, 40);
    EXPECT_EQ(p.sourceCount, 2);
    EXPECT_EQ(p.elementCount, 4);
    EXPECT_EQ(patches.counts[GfxPatch::kTypeFloat], 4u);
}

TEST_F(GpuProgramParametersTest, MissingUnsetAndLocalValues)
{
    m_Params.AddVectorParam("_Missing", 0, 0, kShaderParamFloat, 4, -1, -1, nullptr);
    m_Params.AddVectorParam("_Local", 1, 0, kShaderParamFloat, 4, -1, -1, nullptr);
    m_Params.AddMatrixParam("_MissingMatrix", 2, 0, kShaderParamFloat, 4, 4, -1, -1, nullptr);
    m_Params.m_ValueParams.push_back({-1, 3, 0, kShaderParamFloat, 1, 4, 0, 0});
    m_Params.UpdatePrepareValuesMaximumBufferSize();
    m_Local.values[kShaderPropertyVector][TestNameToID("_Local")] = {1, 2, 3, 4};

    GfxPatchInfo patches;
    dynamic_array<uint8_t> out = Prepare(&patches);
    StreamReader r{out};
    std::map<int32_t, std::vector<float>> seen;
    for (uint32_t header = r.U32(); header != 0x0000FFFFu; header = r.U32())
    {
        const GpuProgramParameters::ValueParameter& p = m_Params.m_ValueParams[header & 0xFFFF];
        EXPECT_EQ(header >> 16, 1u);
        std::vector<float>& v = seen[p.index];
        for (int i = 0; i < ((p.flags & 1) ? 16 : 4); ++i)
            v.push_back(r.F32());
    }
    EXPECT_EQ(seen[0], std::vector<float>(4, 0.0f));
    EXPECT_EQ(seen[1], (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(seen[2], (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(seen[3], std::vector<float>(4, 0.0f));

    // Only the two missing ones: local values are final and an unset name has nothing to refresh.
    ASSERT_EQ(patches.patches[GfxPatch::kTypeVector].size(), 1u);
    EXPECT_EQ(patches.patches[GfxPatch::kTypeVector][0].nameID, TestNameToID("_Missing"));
    EXPECT_EQ(patches.patches[GfxPatch::kTypeVector][0].sourceOffset, -1);
    ASSERT_EQ(patches.patches[GfxPatch::kTypeMatrix].size(), 1u);
    EXPECT_EQ(patches.counts[GfxPatch::kTypeMatrix], 1u);
}

TEST_F(GpuProgramParametersTest, ObjectToWorldFillsItsSlotOnly)
{
    PropertyNamesSet names;
    const int cb = m_Params.AddConstantBuffer("VorlaPerDraw", 128, 1, kConstantBufferOrdinary);
    m_Params.AddMatrixParam("vorla_ObjectToWorld", 64, 0, kShaderParamFloat, 4, 4, cb, -1, &names);
    EXPECT_TRUE(m_Params.m_ValueParams.empty());
    EXPECT_TRUE(m_Params.m_ConstantBuffers[cb].valueParams.empty());
    EXPECT_TRUE(names.ids.empty());
    EXPECT_EQ(m_Params.m_InstanceMatrices[0].index, 64);
    EXPECT_EQ(m_Params.m_InstanceMatrices[0].rowCount, 4);
    EXPECT_EQ(m_Params.m_InstanceMatrices[0].bufferNameID, uint32_t(TestNameToID("VorlaPerDraw")));
    EXPECT_EQ(m_Params.m_InstanceMatrices[0].bufferSize, 128u);
    for (int slot = 1; slot < 6; ++slot)
        EXPECT_EQ(m_Params.m_InstanceMatrices[slot].index, -1);

    // A per-instance view matrix fills its slot and is still an ordinary value; built-ins stay out of the set.
    m_Params.AddMatrixParamWithFlags("vorla_MatrixV", 0, 0, kShaderParamFloat, 4, 4, -1, -1, &names, 3);
    EXPECT_EQ(m_Params.m_InstanceMatrices[2].vectorized, 1);
    EXPECT_EQ(m_Params.m_ValueParams.size(), 1u);
    m_Params.AddVectorParam("_Color", 0, 0, kShaderParamFloat, 4, -1, -1, &names);
    EXPECT_EQ(names.ids, std::set<int32_t>{TestNameToID("_Color")});
}

TEST_F(GpuProgramParametersTest, TexturesBuffersAndSamplers)
{
    m_Params.AddTextureParam("_MainTex", 0, 1, false, kTexDim2D, nullptr);
    m_Params.AddTextureParam("_GlobalTex", 1, -1, false, kTexDim2D, nullptr);
    m_Params.AddTextureParam("vorla_Lightmap", 2, -1, false, kTexDim2D, nullptr);
    m_Params.AddTextureParam("_NowhereTex", 3, -1, false, kTexDim2D, nullptr);
    m_Params.AddBufferParam("_LocalBuf", 5, nullptr);
    m_Params.AddBufferParam("_GlobalBuf", 6, nullptr);
    m_Params.m_Samplers.push_back({4, 0x1234});
    m_Params.UpdatePrepareValuesMaximumBufferSize();
    m_Local.textures[TestNameToID("_MainTex")] = {TextureID(11), kTexDim2D};
    m_Global.textures[TestNameToID("_GlobalTex")] = {TextureID(12), kTexDim2D};
    m_Local.buffers[TestNameToID("_LocalBuf")] = ComputeBufferID(21);
    m_Global.buffers[TestNameToID("_GlobalBuf")] = ComputeBufferID(22);

    GfxPatchInfo patches;
    bool usedDefault = false;
    dynamic_array<uint8_t> out = Prepare(&patches, &usedDefault, 100);
    EXPECT_TRUE(usedDefault);
    StreamReader r{out};
    EXPECT_EQ(r.U32(), 0x0000FFFFu);
    EXPECT_EQ(r.U32(), 4u);
    const uint32_t expectTex[4][4] = {{11, 0, 1, 1}, {12, 1, uint32_t(-1), 1}, {77, 2, uint32_t(-1), 1},
                                      {0, 3, uint32_t(-1), 0}};
    for (const auto& t : expectTex)
        for (uint32_t word : t)
            EXPECT_EQ(r.U32(), word);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), 21u);
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 22u);
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 4u);
    EXPECT_EQ(r.U32(), 0x1234u);
    EXPECT_TRUE(r.AtEnd());

    // Global and built-in textures are patched; local and default ones are not.
    ASSERT_EQ(patches.patches[GfxPatch::kTypeTexture].size(), 2u);
    const GfxPatch& global = patches.patches[GfxPatch::kTypeTexture][0];
    EXPECT_EQ(global.bufferOffset, 100u + 8 + 16);
    EXPECT_EQ(global.nameID, TestNameToID("_GlobalTex"));
    EXPECT_EQ(global.textureUnit, 1);
    EXPECT_EQ(global.samplerUnit, -1);
    int lightmap = 0;
    ASSERT_TRUE(IsTexEnvBuiltinParam("vorla_Lightmap", &lightmap));
    const GfxPatch& builtin = patches.patches[GfxPatch::kTypeTexture][1];
    EXPECT_EQ(uint32_t(builtin.nameID), 0xC0000000u | uint32_t(lightmap));
    EXPECT_EQ(builtin.sourceOffset, lightmap);
    EXPECT_EQ(patches.counts[GfxPatch::kTypeTexture], 2u);
    ASSERT_EQ(patches.patches[GfxPatch::kTypeBuffer].size(), 1u);
    EXPECT_EQ(patches.patches[GfxPatch::kTypeBuffer][0].bufferOffset, 100u + 8 + 64 + 8 + 4);
}

TEST_F(GpuProgramParametersTest, OverrideWritesOnlyWhatTheSheetHolds)
{
    const int inst = m_Params.AddConstantBuffer("VorlaInstancing_PerDraw0", 64, 2, kConstantBufferInstancing);
    const int stereo = m_Params.AddConstantBuffer("VorlaStereoGlobals", 64, 3, kConstantBufferStereo);
    m_Params.AddVectorParam("_Array", 0, 8, kShaderParamFloat, 4, -1, -1, nullptr);
    m_Params.AddVectorParam("_Absent", 1, 0, kShaderParamFloat, 4, -1, -1, nullptr);
    m_Params.AddVectorParam("_InstColor", 0, 0, kShaderParamFloat, 4, inst, -1, nullptr);
    m_Params.AddVectorParam("_StereoVec", 0, 0, kShaderParamFloat, 4, stereo, -1, nullptr);
    m_Params.AddTextureParam("_Tex2D", 0, -1, false, kTexDim2D, nullptr);
    m_Params.AddTextureParam("_TexCube", 1, -1, false, kTexDim2D, nullptr);
    m_Params.AddBufferParam("_Buf", 0, nullptr);
    m_Params.UpdatePrepareValuesMaximumBufferSize();

    ShaderPropertySheet sheet;
    sheet.values[kShaderPropertyVector][TestNameToID("_Array")] = std::vector<float>(12, 3.0f);
    sheet.values[kShaderPropertyVector][TestNameToID("_InstColor")] = {1, 1, 0, 1};
    sheet.values[kShaderPropertyVector][TestNameToID("_StereoVec")] = {9, 9, 9, 9};
    sheet.textures[TestNameToID("_Tex2D")] = {TextureID(31), kTexDim2D};
    sheet.textures[TestNameToID("_TexCube")] = {TextureID(32), kTexDimCUBE};
    sheet.buffers[TestNameToID("_Buf")] = ComputeBufferID(41);

    dynamic_array<uint8_t> out;
    m_Params.PrepareOverridingValues(&sheet, out);
    StreamReader r{out};
    const uint32_t header = r.U32();
    EXPECT_EQ(header >> 16, 3u);
    EXPECT_EQ(m_Params.m_ValueParams[header & 0xFFFF].nameID, TestNameToID("_Array"));
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(r.F32(), 3.0f);
    EXPECT_EQ(r.U32(), 0x0000FFFFu);
    EXPECT_EQ(r.U32(), (1u << 16) | 0u);
    EXPECT_EQ(r.F32(), 1.0f);
    EXPECT_EQ(r.F32(), 1.0f);
    EXPECT_EQ(r.F32(), 0.0f);
    EXPECT_EQ(r.F32(), 1.0f);
    EXPECT_EQ(r.U32(), 0x0000FFFFu);
    EXPECT_EQ(r.U32(), 0x0000FFFFu); // stereo buffer: end mark only
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 31u);
    r.at += 12;
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), 41u);
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_TRUE(r.AtEnd());

    // The full stream leaves the instancing buffer to the instancing code.
    dynamic_array<uint8_t> full = Prepare();
    StreamReader f{full};
    f.at = 4 + 16 * 8 + 20 + 4; // global block
    EXPECT_EQ(f.U32(), 0x0000FFFFu);
    EXPECT_EQ(f.U32(), 0x0000FFFFu);
    EXPECT_EQ(f.U32(), 2u);
}
} // namespace
