#include "Runtime/GfxDevice/GpuProgram.h"

#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
const char* const kUnrecognised = "GpuProgram creation error: shader program type is unrecognised. You might have a "
                                   "precompiled shader asset from an old Vorla version.";

class GpuProgramTest : public ::testing::Test
{
protected:
    void SetUp() override { GetGraphicsCaps() = GraphicsCaps(); }
    void TearDown() override
    {
        SetRealGfxDevice(nullptr);
        SetGfxDeviceBackendHooks(GfxDeviceBackendHooks{});
        GetGraphicsCaps() = GraphicsCaps();
    }
    void Use(GfxDeviceRecording& device) { SetRealGfxDevice(&device); }
};

TEST_F(GpuProgramTest, UsableTypesDependOnTheRendererAndTheCapabilityList)
{
    GfxDeviceRecording gl(kGfxRendererOpenGLES3x), metal(kGfxRendererMetal), none(kGfxRendererNull);
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.supportedGLProgramTypes[0] = 4;
    caps.supportedGLProgramTypeCount = 1;
    struct Case
    {
        GfxDeviceRecording* device;
        int type;
        int usable;
    };
    const Case cases[] = {
        { &none, 24, 0 }, { &none, 13, 0 }, { &gl, 4, 0 }, { &gl, 5, 1 }, { &gl, 24, 1 }, { &gl, 13, 1 },
        { &gl, 25, 1 },   { &gl, 0, 0 },    { &gl, 26, 0 }, { &metal, 23, 0 }, { &metal, 4, 1 }, { &metal, 9, 1 },
    };
    for (const Case& c : cases)
    {
        Use(*c.device);
        EXPECT_EQ(c.usable, CheckGpuProgramUsable(ShaderGpuProgramType(c.type))) << c.device->GetRenderer() << "/" << c.type;
    }
}

TEST_F(GpuProgramTest, UnusableTypesCreateNothingSilentlyAndUnknownTypesSaySo)
{
    GfxDeviceRecording gl(kGfxRendererOpenGLES3x);
    Use(gl);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    CreateGpuProgramOutput output;
    LogCapture log;
    EXPECT_EQ(nullptr, gl.CreateGpuProgram(ShaderGpuProgramType(24), bytes, output));
    EXPECT_EQ(nullptr, gl.CreateGpuProgram(ShaderGpuProgramType(12), bytes, output));
    EXPECT_TRUE(log.Text().empty()) << log.Text();
    EXPECT_EQ(nullptr, gl.CreateGpuProgram(ShaderGpuProgramType(26), bytes, output));
    EXPECT_EQ(nullptr, gl.CreateGpuProgram(ShaderGpuProgramType(0), bytes, output));
    EXPECT_EQ(2u, log.Count(kUnrecognised));
}

TEST_F(GpuProgramTest, SupportedOpenGLTypesReachTheBackEndFactory)
{
    static int s_Created = 0;
    GfxDeviceBackendHooks backends = {};
    backends.createGLESProgram = [](ShaderGpuProgramType, const dynamic_array<uint8_t>&, CreateGpuProgramOutput&) -> GpuProgram* {
        ++s_Created;
        return VORLA_NEW(GpuProgram, kMemGfxDevice)();
    };
    SetGfxDeviceBackendHooks(backends);
    GfxDeviceRecording gl(kGfxRendererOpenGLES3x);
    Use(gl);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    CreateGpuProgramOutput output;
    EXPECT_EQ(nullptr, gl.CreateGpuProgram(kShaderGpuProgramGLES3, bytes, output));
    GetGraphicsCaps().supportedGLProgramTypes[0] = kShaderGpuProgramGLES3;
    GetGraphicsCaps().supportedGLProgramTypeCount = 1;
    GpuProgram* program = gl.CreateGpuProgram(kShaderGpuProgramGLES3, bytes, output);
    ASSERT_NE(nullptr, program);
    EXPECT_EQ(1, s_Created);
    EXPECT_TRUE(program->IsSupported());
    EXPECT_EQ(-1, program->m_BackendValue);
    EXPECT_EQ(~uint64_t(0), program->m_PassThrough[3]);
    gl.DestroyGpuProgram(program);
}

TEST_F(GpuProgramTest, TextureAndSamplerSectionsBindTheirRecordsAndReturnThePositionAfter)
{
    GfxDeviceRecording device(kGfxRendererOpenGLES3x);
    uint8_t stream[4 + 2 * 16 + 4 + 4] = {};
    const uint32_t two = 2, zero = 0;
    GfxTextureParam textures[2] = { { TextureID(11), 0, 0, 0 }, { TextureID(12), 3, 3, 0 } };
    memcpy(stream, &two, 4);
    memcpy(stream + 4, textures, sizeof(textures));
    memcpy(stream + 36, &zero, 4);
    const uint8_t* after = GpuProgram::ApplyTextureParameters(stream, device, kShaderFragment);
    EXPECT_EQ(stream + 36, after);
    EXPECT_EQ(stream + 40, GpuProgram::ApplySamplerParameters(after, device, kShaderFragment));
    EXPECT_EQ(2u, device.RecordOf("SetTexture(").size());
    EXPECT_STREQ("SetTexture(2,12,3)", device.RecordOf("SetTexture(")[1].c_str());
    EXPECT_TRUE(device.RecordOf("SetSampler").empty());
}
} // namespace
