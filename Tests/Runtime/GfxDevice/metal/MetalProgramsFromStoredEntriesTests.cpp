// The writer's stored Metal entries through the shader layer: read as a
// sub-program, made by the program factory on a Metal renderer, and the
// values the shader layer prepares for it written where the stored lists say.
#include "Platform/Metal/MTLDevice.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuProgramData.h"
#include "Runtime/Shaders/PropertyNamesSet.h"
#include "Runtime/Shaders/SerializedSubProgram.h"
#include "Runtime/Shaders/ShaderFromSerialized.h"
#include "Runtime/Shaders/ShaderLayerStartup.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tools/ShaderWriter/MetalShaderWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Shared with the program hook, whose lambda captures nothing and so cannot reach the fixture.
// SetUp fills it and TearDown releases it.
mtl::MTLDevice* s_Device = nullptr;

// Keeps constant writes only. Every buffer key resolves to binding 0 and compute buffers are
// ignored, so the test judges offsets and bytes, not the lookup.
struct RecordingTarget : MetalProgramTarget
{
    struct Write
    {
        int binding;
        uint32_t offset;
        std::vector<uint8_t> bytes;
    };
    std::vector<Write> writes;
    int FindCbIndex(uint64_t) override { return 0; }
    int WriteConstant(int binding, uint32_t offset, const void* source, uint32_t length) override
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(source);
        writes.push_back({binding, offset, std::vector<uint8_t>(bytes, bytes + length)});
        return 1;
    }
    void SetComputeBufferForShader(ShaderType, int, ComputeBufferID) override {}
};

// Puts a Metal program factory and a recording device behind the shader layer for the length of
// one test, and restores the saved hooks afterwards. Sub-programs made by Load belong to the
// fixture, so tests must not delete them.
class MetalStoredEntries : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Parameters find their values by property name, through the shader layer.
        Lumaq::CommonPropertyNames::StaticInitialize();
        Lumaq::InstallShaderLayerHooks();
        s_Device = mtl::MTLCreateSystemDefaultDevice();
        ASSERT_NE(s_Device, nullptr);
        m_SavedBackend = GetGfxDeviceBackendHooks();
        // Only the Metal factory is replaced in this copy; the other hooks stay as they were, and
        // m_SavedBackend keeps the full set for TearDown.
        GfxDeviceBackendHooks backend = m_SavedBackend;
        backend.createMetalProgram = [](ShaderGpuProgramType type, const dynamic_array<uint8_t>& source,
                                        CreateGpuProgramOutput&) -> GpuProgram* {
            return CreateMetalShaderLumaq(s_Device, type, source.data(), source.size());
        };
        SetGfxDeviceBackendHooks(backend);
        SetRealGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // Sub-programs go first, while the recording device, the hooks and the Metal device their
        // programs were made from are all still in place.
        for (Lumaq::SubProgram* sub : m_Subs)
            VORLA_DELETE(sub, kMemShader);
        SetRealGfxDevice(nullptr);
        SetGfxDeviceBackendHooks(m_SavedBackend);
        mtl::Release(s_Device);
    }

    // The function's stored entry, read and compiled as a shader's sub-program.
    Lumaq::SubProgram* Load(const std::string& text, int32_t type, const char* entry)
    {
        // Runs the writer and the reader back to back: the entry's layout is reflected from the
        // text, packed into stored bytes, read back as a record and turned into a sub-program. A
        // wrong offset on either side then shows up in the values the test reads.
        shaderwriter::MetalFunctionLayout layout;
        EXPECT_TRUE(shaderwriter::ReflectMetalFunction(text, entry, layout));
        const std::vector<uint8_t> bytes = shaderwriter::MetalProgramEntry(type, {}, entry, text, layout);
        size_t codeOffset = 0;
        Lumaq::SerializedSubProgram* record = Lumaq::LoadGpuProgramFromData(bytes.data(), bytes.data() + bytes.size(), codeOffset);
        EXPECT_NE(record, nullptr);
        if (record == nullptr)
            return nullptr;
        Lumaq::SubProgram* sub = Lumaq::CreateFromSerializedSubProgram(*record, m_Names, nullptr);
        // The record is needed only to build the sub-program. Deleting it before the null check
        // frees it on the failing path too.
        VORLA_DELETE(record, kMemShader);
        EXPECT_NE(sub, nullptr);
        if (sub == nullptr)
            return nullptr;
        // Compiled before it is returned, so callers can ask for its GPU program straight away.
        sub->Compile();
        m_Subs.push_back(sub);
        return sub;
    }

    GfxDeviceRecording m_Device{kGfxRendererMetal};
    GfxDeviceBackendHooks m_SavedBackend;
    PropertyNamesSet m_Names;
    std::vector<Lumaq::SubProgram*> m_Subs;
};
} // namespace

TEST_F(MetalStoredEntries, TheFactoryMakesSupportedProgramsAndPreparedValuesLandAtTheStoredOffsets)
{
    const std::string text =
        shaderwriter::ReadShaderSource(std::string(VORLA_SOURCE_DIR) + "/Data/Shaders", "UI-Default.metal");
    ASSERT_FALSE(text.empty());
    // The define is placed in the text itself, so reflection and compilation both see the
    // clip-rect variant, the one in which _ClipRect is expected at offset 32.
    const std::string clipped = "#define VORLA_UI_CLIP_RECT 1\n" + text;
    Lumaq::SubProgram* vertex = Load(clipped, shaderwriter::kMetalVertexProgramType, "VERTEX");
    Lumaq::SubProgram* fragment = Load(clipped, shaderwriter::kMetalFragmentProgramType, "FRAGMENT");
    ASSERT_NE(vertex, nullptr);
    ASSERT_NE(fragment, nullptr);
    // The cast succeeds only if the shader layer went through the Metal factory; a program of
    // another kind would give null.
    GpuProgramMetal* program = dynamic_cast<GpuProgramMetal*>(fragment->GetGpuProgram());
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(program->IsSupported());
    ASSERT_NE(dynamic_cast<GpuProgramMetal*>(vertex->GetGpuProgram()), nullptr);
    EXPECT_EQ(dynamic_cast<GpuProgramMetal*>(vertex->GetGpuProgram())->GetShaderType(), kShaderVertex);
    // Position, colour and UVs.
    EXPECT_EQ(vertex->GetChannelMask(), (1u << 0) | (1u << 2) | (1u << 3));

    const GpuProgramParameters& params = fragment->GetParams();
    ASSERT_EQ(params.m_ConstantBuffers.size(), 1u);
    // Three vectors of four floats, 16 bytes each, at offsets 0, 16 and 32.
    EXPECT_EQ(params.m_ConstantBuffers[0].size, 48u);
    EXPECT_EQ(params.m_ConstantBuffers[0].bindIndex, 0);
    ASSERT_EQ(params.m_TextureParams.size(), 1u);
    EXPECT_EQ(params.m_TextureParams[0].textureUnit, 0);
    EXPECT_EQ(params.m_TextureParams[0].samplerUnit, 0);

    ShaderPropertySheet local(kMemShader), global(kMemShader);
    // _TextureSampleAdd is left out of both sheets on purpose, to show that an unset property is
    // written as zeros rather than skipped.
    local.SetVector(Lumaq::FastPropertyName("_Color"), Vector4f(0.25f, 0.5f, 0.75f, 1.0f));
    local.SetVector(Lumaq::FastPropertyName("_ClipRect"), Vector4f(-1, -2, 3, 4));
    dynamic_array<uint8_t> stream(kMemTempAlloc);
    // PrepareValues lays the values out in the stream and ApplyGpuProgram reads them back, so both
    // must be given the same params.
    params.PrepareValues(&local, &global, stream, 0, nullptr, nullptr);
    RecordingTarget target;
    GfxDeviceRecording device(kGfxRendererMetal);
    program->ApplyGpuProgram(params, stream.data(), target, device);

    // _Color at 0, _TextureSampleAdd (unset: zero) at 16, _ClipRect at 32, as the stored lists say.
    auto written = [&](uint32_t offset) {
        // A write counts only if it starts at the offset and is exactly one vector long, so a
        // single 48-byte write would not match.
        for (const RecordingTarget::Write& write : target.writes)
            if (write.offset == offset && write.bytes.size() == 16)
            {
                float v[4];
                std::memcpy(v, write.bytes.data(), 16);
                return std::vector<float>(v, v + 4);
            }
        // No matching write gives an empty vector, which cannot equal the four expected floats, so
        // a missing write fails the comparison.
        return std::vector<float>();
    };
    // These values are exact in binary floating point, so they can be compared without a
    // tolerance.
    EXPECT_EQ(written(0), std::vector<float>({0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(written(16), std::vector<float>({0, 0, 0, 0}));
    EXPECT_EQ(written(32), std::vector<float>({-1, -2, 3, 4}));
}
