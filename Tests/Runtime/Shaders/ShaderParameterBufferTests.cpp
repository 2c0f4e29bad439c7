// The graphics helper that prepares the chosen stages' values into one buffer,
// against each stage's own preparation, with the shader layer's real sheets.
#include "Runtime/Shaders/ShaderParameterBuffer.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using Lumaq::FastPropertyName;

namespace
{
// A GL ES 3 recording device whose back end "builds" bare GPU programs.
class ShaderParameterBufferTest : public ::testing::Test
{
protected:
    // The caps and the back-end hooks are process-wide, so both are copied here before anything
    // changes them, and TearDown puts these copies back. The edited hook table starts as a copy of
    // the current one, which leaves its other entries as they were.
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        m_SavedBackend = GetGfxDeviceBackendHooks();
        GfxDeviceBackendHooks backend = m_SavedBackend;
        // Ignores the program type, the code bytes and the output record and returns a plain
        // GpuProgram. Compile can then end with a non-null program although Sub passes an empty
        // code array.
        backend.createGLESProgram = [](ShaderGpuProgramType, const dynamic_array<uint8_t>&,
                                       CreateGpuProgramOutput&) -> GpuProgram* {
            return VORLA_NEW(GpuProgram, kMemGfxDevice)();
        };
        SetGfxDeviceBackendHooks(backend);
        SetRealGfxDevice(&m_Device);
        GraphicsCaps& caps = GetGraphicsCaps();
        // GLES3 is listed as the one supported program type, the same type that Sub gives its
        // sub-programs.
        caps.supportedGLProgramTypes[0] = kShaderGpuProgramGLES3;
        caps.supportedGLProgramTypeCount = 1;
    }
    void TearDown() override
    {
        // The sub-programs go first, while the test device and its hooks are still installed,
        // because a compiled one holds a program made through them.
        for (Lumaq::SubProgram* sub : m_Subs)
            VORLA_DELETE(sub, kMemShader);
        SetRealGfxDevice(nullptr);
        SetGfxDeviceBackendHooks(m_SavedBackend);
        GetGraphicsCaps() = m_SavedCaps;
    }

    // Builds a sub-program with one four-float vector at offset 0 and the given number of matrices
    // behind it. The vector takes 16 bytes and each matrix 64, so with 40 matrices the last one
    // starts at 16 + 64 * 39 = 2512 and ends at 2576. The fixture keeps ownership, so callers must
    // not delete the result.
    Lumaq::SubProgram* Sub(const char* vectorName, int matrices)
    {
        Lumaq::SubProgram* sub = VORLA_NEW(Lumaq::SubProgram, kMemShader)(
            core::string("Test"), kShaderGpuProgramGLES3, dynamic_array<uint8_t>(), nullptr, ShaderKeywordSet());
        sub->GetParams().AddVectorParam(vectorName, 0, 0, kShaderParamFloat, 4, -1, -1, nullptr);
        for (int i = 0; i < matrices; ++i)
            sub->GetParams().AddMatrixParam("_Unset", 16 + 64 * i, 0, kShaderParamFloat, 4, 4, -1, -1, nullptr);
        // Has to follow the last added parameter, since the size it works out depends on the full
        // list.
        sub->GetParams().UpdatePrepareValuesMaximumBufferSize();
        m_Subs.push_back(sub);
        return sub;
    }

    // Prepares one stage into an empty buffer of its own. The result is the reference that the
    // joint buffer is compared with.
    static std::vector<uint8_t> Alone(const Lumaq::SubProgram* sub, const ShaderPropertySheet* local,
                                      const ShaderPropertySheet* global)
    {
        dynamic_array<uint8_t> out;
        sub->GetParams().PrepareValues(local, global, out, 0, nullptr, nullptr);
        return std::vector<uint8_t>(out.begin(), out.end());
    }

    // Searches for the raw bytes of the four floats at any position, so a check does not depend on
    // where the vector lands in the prepared data.
    static bool Holds(const std::vector<uint8_t>& bytes, const float (&values)[4])
    {
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(values);
        return std::search(bytes.begin(), bytes.end(), raw, raw + sizeof(values)) != bytes.end();
    }

    GfxDeviceRecording m_Device{kGfxRendererOpenGLES3x};
    GraphicsCaps m_SavedCaps;
    GfxDeviceBackendHooks m_SavedBackend;
    std::vector<Lumaq::SubProgram*> m_Subs;
};
} // namespace

TEST_F(ShaderParameterBufferTest, EachStageWithASubProgramAppendsItsValuesAndPointsAtThemAfterTheBufferGrew)
{
    // A built vertex program and a fragment sub-program whose program was not
    // made; the fragment one's many matrices make the buffer grow.
    Lumaq::SubProgram* vertex = Sub("_VertTint", 0);
    vertex->Compile();
    ASSERT_NE(vertex->GetGpuProgram(), nullptr);
    Lumaq::SubProgram* fragment = Sub("_FragTint", 40);
    Lumaq::SubPrograms chosen;
    chosen[kShaderVertex] = vertex;
    chosen[kShaderFragment] = fragment;

    ShaderPropertySheet local(kMemShader), global(kMemShader);
    local.SetVector(FastPropertyName("_VertTint"), Vector4f(1, 2, 3, 4));
    // The same name holds 9s in the global sheet, so finding 1, 2, 3, 4 later shows that the local
    // sheet wins.
    global.SetVector(FastPropertyName("_VertTint"), Vector4f(9, 9, 9, 9));
    global.SetVector(FastPropertyName("_FragTint"), Vector4f(5, 6, 7, 8));

    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    // Three bytes already in the buffer show that the helper appends instead of overwriting, and
    // that its value pointers allow for a start other than 0.
    const uint8_t earlier[] = {0xAB, 0xCD, 0xEF};
    buffer.assign(earlier, earlier + 3);
    GpuProgram* programs[kShaderTypeCount];
    const GpuProgramParameters* parameters[kShaderTypeCount];
    const uint8_t* values[kShaderTypeCount];
    // The three output arrays start with non-null junk. A null found afterwards must therefore
    // have been written by the helper, not left over.
    std::fill(programs, programs + kShaderTypeCount, reinterpret_cast<GpuProgram*>(&m_Device));
    std::fill(parameters, parameters + kShaderTypeCount, &vertex->GetParams());
    std::fill(values, values + kShaderTypeCount, earlier);
    GraphicsHelper::PrepareShaderParameterBuffer(buffer, programs, parameters, values, chosen, &local, &global);

    const std::vector<uint8_t> vertexAlone = Alone(vertex, &local, &global);
    const std::vector<uint8_t> fragmentAlone = Alone(fragment, &local, &global);
    EXPECT_TRUE(Holds(vertexAlone, {1, 2, 3, 4}));
    EXPECT_TRUE(Holds(fragmentAlone, {5, 6, 7, 8}));
    std::vector<uint8_t> expected(earlier, earlier + 3);
    expected.insert(expected.end(), vertexAlone.begin(), vertexAlone.end());
    expected.insert(expected.end(), fragmentAlone.begin(), fragmentAlone.end());
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.end()), expected);

    // Compared with the buffer's final address: a vertex pointer taken before the fragment values
    // made the buffer grow would point at the old storage and fail here.
    EXPECT_EQ(values[kShaderVertex], buffer.data() + 3);
    EXPECT_EQ(values[kShaderFragment], buffer.data() + 3 + vertexAlone.size());
    EXPECT_EQ(programs[kShaderVertex], vertex->GetGpuProgram());
    // The fragment sub-program was never compiled, so its program is null, yet its values and
    // parameters are still delivered.
    EXPECT_EQ(programs[kShaderFragment], nullptr);
    EXPECT_EQ(parameters[kShaderVertex], &vertex->GetParams());
    EXPECT_EQ(parameters[kShaderFragment], &fragment->GetParams());
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        if (stage == kShaderVertex || stage == kShaderFragment)
            continue;
        EXPECT_EQ(programs[stage], nullptr) << stage;
        EXPECT_EQ(parameters[stage], nullptr) << stage;
        EXPECT_EQ(values[stage], nullptr) << stage;
    }
}
