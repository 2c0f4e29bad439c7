// The environment cube drawn from a sky box material on the recording
// device: one face per pass in cube-face order, each read back into the
// cube, with the device left as it was found.
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SkyboxGenerator.h"
#include "Runtime/GI/GIEnvironment.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Misc/PlayerSettings.h"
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
// Reads back black like the recording device, or, once asked, 8-bit faces
// whose red byte tells the read-back's number, row and column apart.
class PatternReadbackDevice : public meshtests::DeclaringRecordingDevice
{
public:
    using DeclaringRecordingDevice::DeclaringRecordingDevice;

    // Unique for every texel of six 4 x 4 faces: x stays below 10 and 10 * y + x below 40, and the
    // largest value, 200 + 30 + 3 = 233, fits a byte. With a fifth row, y = 4 would give the same
    // values as the next read-back.
    static uint8_t PatternRed(int readback, int x, int y) { return uint8_t(40 * readback + 10 * y + x); }

    // The base call comes first, so that the read-back is recorded and the image has its usual
    // content; the pattern then overwrites the whole image, whatever rectangle was asked for.
    bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY) override
    {
        GfxDeviceRecording::ReadbackImage(image, x, y, width, height, destX, destY);
        // Half-float images have another format and keep what the base class gave them.
        if (m_Pattern && image.GetFormat() == kTexFormatARGB32)
        {
            for (int row = 0; row < image.GetHeight(); ++row)
                for (int column = 0; column < image.GetWidth(); ++column)
                {
                    uint8_t* texel = image.GetRowPtr(row) + column * 4;
                    // The bytes of an ARGB32 texel start with alpha, so red is the second one.
                    texel[0] = 255;
                    texel[1] = PatternRed(m_Readbacks, column, row);
                    texel[2] = 0;
                    texel[3] = 0;
                }
            // Taken at read-back time, while the matrices of the face just drawn are still set.
            // The counter goes up last, so the first face is number 0.
            m_Views.push_back(GetViewMatrix());
            m_Projections.push_back(GetProjectionMatrix());
            ++m_Readbacks;
        }
        return true;
    }

    // Off by default, so a test that does not ask for the pattern sees black.
    bool m_Pattern = false;
    int m_Readbacks = 0;
    // The matrices each patterned face was drawn with.
    std::vector<Matrix4x4f> m_Views, m_Projections;
};

class GIEnvironmentSkyTest : public meshtests::RecordingDeviceTest
{
protected:
    void SetUp() override
    {
        graphicstests::EnsureGraphicsObjectClasses();
        ShaderPassContextInitialize();
        meshtests::RecordingDeviceTest::SetUp();
        // Swaps the base fixture's device for the patterned one. Patterned() casts without a check
        // and depends on this.
        ASSERT_NE(ReplaceGfxDevice(&NewRecordingDevice<PatternReadbackDevice>), nullptr);
        GetGraphicsCaps().defaultVertexChannelMask = 0x86;
        InitializeMeshVertexFormatManager();
        LightManager::InitializeClass();
        RenderBufferManager::InitRenderBufferManager();
        GfxDeviceBackendHooks backends = GetGfxDeviceBackendHooks();
        backends.createGLESProgram = [](ShaderGpuProgramType, const dynamic_array<uint8_t>&, CreateGpuProgramOutput&) -> GpuProgram* {
            return VORLA_NEW(GpuProgram, kMemGfxDevice)();
        };
        SetGfxDeviceBackendHooks(backends);
        GraphicsCaps& caps = GetGraphicsCaps();
        // TearDown writes the whole copy back, so the capabilities that the tests switch do not
        // leak into later tests.
        m_SavedCaps = caps;
        if (!caps.SupportsGLProgramType(4) && caps.supportedGLProgramTypeCount < kMaxSupportedGLProgramTypes)
            caps.supportedGLProgramTypes[caps.supportedGLProgramTypeCount++] = 4;
        caps.npotRenderTextureSupport = 2;
        m_Settings = NewPlayerTestObject<RenderSettings>();
        m_Settings->Reset();
        SetManagerPtrInContext(kRenderSettings, m_Settings);
        // One pass for each cube face, which lets the sky be drawn face by face.
        m_Shader = graphicstests::NewBuiltShader("sky six faces", 6);
        m_Sky = Material::CreateMaterial(*m_Shader, 0);
        m_Settings->SetAmbient(0, ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 1, 1));
        m_Settings->SetSkyboxMaterial(m_Sky);
    }
    // The context lets go of the settings before they are destroyed, and the material goes before
    // the shader it was made from. The shared managers that SetUp started are cleaned up after the
    // objects.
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

    // Counts the recorded calls that start with the prefix: searching backwards from position 0
    // can match only at the very beginning. The cast is needed because Device() is not a const
    // method.
    int Count(const std::string& prefix) const
    {
        int count = 0;
        for (const core::string& entry : const_cast<GIEnvironmentSkyTest*>(this)->Device().GetRecord())
            count += std::string(entry.c_str()).rfind(prefix, 0) == 0;
        return count;
    }

    PatternReadbackDevice& Patterned() { return static_cast<PatternReadbackDevice&>(GetGfxDevice()); }

    GraphicsCaps m_SavedCaps;
    RenderSettings* m_Settings = nullptr;
    Shader* m_Shader = nullptr;
    Material* m_Sky = nullptr;
};
} // namespace

TEST_F(GIEnvironmentSkyTest, SixPassSkyDrawsEachFaceWithItsPassAndReadsItBack)
{
    // Runs once with a half-float target and once with that format switched off, which forces the
    // 8-bit one.
    for (bool halfFloat : {true, false})
    {
        SCOPED_TRACE(halfFloat ? "half-float target" : "8-bit target");
        GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatARGBHalf] = halfFloat;
        GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatARGB32] = true;
        GfxDevice& device = GetGfxDevice();
        // Set to a known value here, so the check after the call can tell whether it was restored.
        device.SetUserBackfaceMode(false);
        Device().ClearRecord();
        // The drawn ranges are counted from here on, so that earlier draws, such as those of the
        // first round, do not matter.
        const size_t drawsBefore = Device().GetDrawnRanges().size();
        const int n = 4;
        // Six faces of 16 texels with four floats each. The fill of -1 makes a texel that was
        // never written stand out.
        std::vector<float> cube(6 * n * n * 4, -1.0f);
        {
            // The recording device reads float images back as nothing.
            LogCapture log;
            ASSERT_TRUE(GenerateEnvironmentData(n, cube.data()));
            // One line for each face on the half-float target; the 8-bit target must stay silent.
            EXPECT_EQ(halfFloat ? 6u : 0u, log.Lines().size()) << log.Text();
        }

        // Faces +X, -X, +Y, -Y, +Z, -Z are the six-face mesh's faces 2, 3, 4, 5, 0, 1.
        const dynamic_array<DrawBuffersRange>& draws = Device().GetDrawnRanges();
        ASSERT_EQ(drawsBefore + 6, draws.size());
        const uint32_t faces[6] = {2, 3, 4, 5, 0, 1};
        // Each mesh face takes six vertices, so the first draw, for mesh face 2, starts at vertex
        // 12 and the fifth, for mesh face 0, at vertex 0.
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
            // A texel still holding its fill would add up to -3, and its alpha would be -1.
            ASSERT_EQ(0.0f, cube[i] + cube[i + 1] + cube[i + 2]) << i;
            ASSERT_EQ(1.0f, cube[i + 3]) << i;
        }
    }
}

// Each face is drawn with its cube-map camera and its read-back lands on that
// face, flipped upright unless the device reads top row first, scaled by the
// ambient intensity: taken as gamma-space colour in the gamma colour space,
// else brought to gamma space first.
TEST_F(GIEnvironmentSkyTest, FacesDrawnWithCubeCamerasLandFlippedAndScaledByTheAmbientIntensity)
{
    GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatARGBHalf] = false;
    GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatARGB32] = true;
    // Anything but 1, so that a missing or doubled scale changes the result.
    m_Settings->SetAmbientIntensity(1.5f);
    PlayerSettings* player = NewPlayerTestObject<PlayerSettings>();
    const int n = 4;
    for (const bool gammaSpace : {false, true})
        for (const bool topLeft : {false, true})
        {
            SCOPED_TRACE(testing::Message() << (gammaSpace ? "gamma space" : "no gamma space") << (topLeft ? ", top-left origin" : ""));
            player->m_ActiveColorSpace = 0;
            // The gamma case registers player settings whose colour space is 0; the other case
            // registers none at all.
            SetManagerPtrInContext(kPlayerSettings, gammaSpace ? player : nullptr);
            GetGraphicsCaps().usesTopLeftTextureOrigin = topLeft;
            Patterned().m_Pattern = true;
            // The red values depend on the read-back number, so it has to start at 0 in each round
            // for face and number to agree. The matrices are indexed by face in the same way.
            Patterned().m_Readbacks = 0;
            Patterned().m_Views.clear();
            Patterned().m_Projections.clear();
            std::vector<float> cube(6 * n * n * 4, -1.0f);
            ASSERT_TRUE(GenerateEnvironmentData(n, cube.data()));
            ASSERT_EQ(6, Patterned().m_Readbacks);
            // The usual cube-map faces: each camera looks down its axis with -Y up
            // (the Y faces with +Z and -Z up), through a 90 degree frustum from 0.1 to 10.
            const Vector3f forward[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
            const Vector3f up[6] = {{0, -1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, -1, 0}};
            const float nearPlane = 0.1f, farPlane = 10.0f;
            // Stored column by column. Ninety degrees and a square face give 1 for both scales;
            // element 10 is 10.1 / -9.9, about -1.02, and element 14 is 2 / -9.9, about -0.202.
            const float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, (farPlane + nearPlane) / (nearPlane - farPlane), -1,
                                          0, 0, 2 * farPlane * nearPlane / (nearPlane - farPlane), 0};
            for (int face = 0; face < 6; ++face)
            {
                // In view space a camera looks along -Z with +Y up, so each face's axis and up
                // vector have to turn into exactly these two.
                EXPECT_EQ(Vector3f(0, 0, -1), Patterned().m_Views[face].MultiplyVector3(forward[face])) << "face " << face;
                EXPECT_EQ(Vector3f(0, 1, 0), Patterned().m_Views[face].MultiplyVector3(up[face])) << "face " << face;
                for (int i = 0; i < 16; ++i)
                    EXPECT_NEAR(projection[i], Patterned().m_Projections[face].GetPtr()[i], 1e-5f) << "face " << face << " element " << i;
            }
            for (int face = 0; face < 6; ++face)
                for (int y = 0; y < n; ++y)
                    for (int x = 0; x < n; ++x)
                    {
                        // Without a top-left origin the rows are turned over. For face 1, x 2, y 0
                        // the source row is 3, which gives 40 + 30 + 2 = 72; with a top-left
                        // origin it is row 0 and 42.
                        const float red = PatternReadbackDevice::PatternRed(face, x, topLeft ? y : n - 1 - y) / 255.0f;
                        // The intensity multiplies a gamma-space value and the result is then made
                        // linear. The comparison below is exact, so these steps must stay the
                        // same, and in the same order, as in the code under test.
                        const float expected = GammaToLinearSpace(1.5f * (gammaSpace ? red : LinearToGammaSpace(red)));
                        // The cube is laid out face after face, each row by row, with four floats
                        // to a texel.
                        const float* texel = &cube[((face * n + y) * n + x) * 4];
                        ASSERT_EQ(expected, texel[0]) << "face " << face << " x " << x << " y " << y;
                        ASSERT_EQ(0.0f, texel[1]);
                        ASSERT_EQ(0.0f, texel[2]);
                        ASSERT_EQ(1.0f, texel[3]);
                    }
        }
    Patterned().m_Pattern = false;
    // The player settings leave the context before they are destroyed.
    SetManagerPtrInContext(kPlayerSettings, nullptr);
    DestroySingleObject(player);
}
