// The environment cube drawn from a sky box material on the recording
// device: one face per pass in cube-face order, each read back into the
// cube, with the device left as it was found.
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SkyboxGenerator.h"
#include "Runtime/GI/GIEnvironment.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"
#include "Tests/Runtime/Graphics/Mesh/MeshTestDevice.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class GIEnvironmentSkyTest : public meshtests::RecordingDeviceTest
{
protected:
    void SetUp() override
    {
        graphicstests::EnsureGraphicsObjectClasses();
        ShaderPassContextInitialize();
        meshtests::RecordingDeviceTest::SetUp();
        InitializeMeshVertexFormatManager();
        LightManager::InitializeClass();
        RenderBufferManager::InitRenderBufferManager();
        GfxDeviceBackendHooks backends = GetGfxDeviceBackendHooks();
        backends.createGLESProgram = [](ShaderGpuProgramType, const dynamic_array<uint8_t>&, CreateGpuProgramOutput&) -> GpuProgram* {
            return VORLA_NEW(GpuProgram, kMemGfxDevice)();
        };
        SetGfxDeviceBackendHooks(backends);
        GraphicsCaps& caps = GetGraphicsCaps();
        m_SavedCaps = caps;
        if (!caps.SupportsGLProgramType(4) && caps.supportedGLProgramTypeCount < kMaxSupportedGLProgramTypes)
            caps.supportedGLProgramTypes[caps.supportedGLProgramTypeCount++] = 4;
        caps.npotRenderTextureSupport = 2;
        m_Settings = NewPlayerTestObject<RenderSettings>();
        m_Settings->Reset();
        SetManagerPtrInContext(kRenderSettings, m_Settings);
        m_Shader = graphicstests::NewBuiltShader("sky six faces", 6);
        m_Sky = Material::CreateMaterial(*m_Shader, 0);
        m_Settings->SetAmbient(0, ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 1, 1));
        m_Settings->SetSkyboxMaterial(m_Sky);
    }
    void TearDown() override
    {
        SetManagerPtrInContext(kRenderSettings, nullptr);
        DestroySingleObject(m_Settings);
        DestroySingleObject(m_Sky);
        DestroySingleObject(m_Shader);
        RenderBufferManager::CleanupRenderBufferManager();
        SkyboxGenerator::ReleaseSkyboxVertexBuffers();
        LightManager::CleanupClass();
        CleanupMeshVertexFormatManager();
        GetGraphicsCaps() = m_SavedCaps;
        meshtests::RecordingDeviceTest::TearDown();
        ShaderPassContextCleanup();
    }

    int Count(const std::string& prefix) const
    {
        int count = 0;
        for (const core::string& entry : const_cast<GIEnvironmentSkyTest*>(this)->Device().GetRecord())
            count += std::string(entry.c_str()).rfind(prefix, 0) == 0;
        return count;
    }

    GraphicsCaps m_SavedCaps;
    RenderSettings* m_Settings = nullptr;
    Shader* m_Shader = nullptr;
    Material* m_Sky = nullptr;
};
} // namespace

TEST_F(GIEnvironmentSkyTest, SixPassSkyDrawsEachFaceWithItsPassAndReadsItBack)
{
    for (bool halfFloat : {true, false})
    {
        SCOPED_TRACE(halfFloat ? "half-float target" : "8-bit target");
        GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatARGBHalf] = halfFloat;
        GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatARGB32] = true;
        GfxDevice& device = GetGfxDevice();
        device.SetUserBackfaceMode(false);
        Device().ClearRecord();
        const size_t drawsBefore = Device().GetDrawnRanges().size();
        const int n = 4;
        std::vector<float> cube(6 * n * n * 4, -1.0f);
        {
            // The recording device reads float images back as nothing.
            LogCapture log;
            ASSERT_TRUE(GenerateEnvironmentData(n, cube.data()));
            EXPECT_EQ(halfFloat ? 6u : 0u, log.Lines().size()) << log.Text();
        }

        // Faces +X, -X, +Y, -Y, +Z, -Z are the six-face mesh's faces 2, 3, 4, 5, 0, 1.
        const dynamic_array<DrawBuffersRange>& draws = Device().GetDrawnRanges();
        ASSERT_EQ(drawsBefore + 6, draws.size());
        const uint32_t faces[6] = {2, 3, 4, 5, 0, 1};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(6 * faces[i], draws[drawsBefore + i].firstVertex) << "face " << i;
        EXPECT_EQ(6, Count("ReadbackImage(0,0,4,4,0,0)"));
        EXPECT_EQ(1, Count("BeginFrame"));
        EXPECT_EQ(1, Count("EndFrame"));
        EXPECT_FALSE(device.IsInsideFrame());
        EXPECT_FALSE(device.GetUserBackfaceMode());
        // Without a sun the sky is lit from (0, 0, -1) and by no colour.
        const Vector4f& light = device.GetBuiltinParamValues().vectors[34];
        EXPECT_EQ(Vector4f(0, 0, -1, 0), light);
        // Black read back (opaque bytes, or nothing for floats): every texel written.
        for (size_t i = 0; i < cube.size(); i += 4)
        {
            ASSERT_EQ(0.0f, cube[i] + cube[i + 1] + cube[i + 2]) << i;
            ASSERT_EQ(1.0f, cube[i + 3]) << i;
        }
    }
}
