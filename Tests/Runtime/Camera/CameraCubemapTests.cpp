/*
 * Renders a camera into the faces of a cubemap and checks both the faces and the camera left
 * behind. A command buffer attached to the camera's after-everything event calls RecordFace, which
 * appends the camera's state at that moment to s_Faces. The tests then compare that list with the
 * face mask they passed and use ExpectRestored to see that the temporary settings are gone.
 * Refused targets, an empty mask and the globally published depth texture are covered too.
 */
#include "Runtime/Camera/CullResults.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderEventsContext.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Support/CommandBufferRecorder.h"
#include "Tests/Support/LogCapture.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
// The camera as each face render leaves it, seen by its after-everything event.
struct FaceState
{
    float fieldOfView;
    float aspect;
    int path;
    Vector3f forward; // where the view looks, in world space
    bool depthTexture;
};
// The marker callback receives just an int, so the camera reaches it through this static. SetUp
// sets it and TearDown clears it before the camera is destroyed.
Camera* s_Watched = nullptr;
std::vector<FaceState> s_Faces;

// Runs while the face's settings are still in force; reading them after StandaloneRenderToCubemap
// returns would show the restored ones.
void RecordFace(int)
{
    const Matrix4x4f& view = s_Watched->GetWorldToCameraMatrix();
    // The view looks down its -z: the negated third row in world space.
    s_Faces.push_back({s_Watched->GetFieldOfView(), s_Watched->GetAspect(), s_Watched->GetRenderingPathInUse(),
                       Vector3f(-view.Get(2, 0), -view.Get(2, 1), -view.Get(2, 2)),
                       s_Watched->GetDepthTexture() != nullptr});
}

// Prepares a recording device, generous capabilities and a pre-pass camera of 45 degrees. Both
// settings differ from what a face uses, 90 degrees and forward, so a missing restore cannot go
// unnoticed.
class CameraCubemapTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        m_Device.Start();
        // Copied before the changes below, since the capabilities are global and would otherwise
        // leak into later tests.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxRenderTextureSize = 4096;
        caps.npotRenderTextureSupport = 2;
        for (int format = 0; format < kRTFormatCount; ++format)
            caps.supportsRenderTextureFormat[format] = true;
        caps.hasRenderToCubemap = true;
        caps.hasLegacyDeferredLighting = true;
        RenderBufferManager::InitRenderBufferManager();
        m_Camera = NewCamera("cube", Vector3f(1, 2, 3));
        m_Camera->SetFieldOfView(45.0f);
        m_Camera->SetRenderingPath(kRenderPathPrePass);
        RenderingCommandBuffer* buffer = VORLA_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer, "Face");
        CommandBufferRecorder(*buffer).InsertCustomMarkerCallback(&RecordFace, 0);
        m_Camera->GetRenderEventsContext().AddCommandBuffer(RenderEventsContext::kCameraEventAfterEverything, buffer, 1);
        // Drops the creating reference; the camera's event list keeps the buffer alive from here
        // on.
        buffer->Release();
        s_Watched = m_Camera;
        s_Faces.clear();
    }
    void TearDown() override
    {
        // The order mirrors SetUp: the camera goes before the buffer manager, and the capabilities
        // are put back before the device is torn down.
        s_Watched = nullptr;
        Destroy(m_Camera);
        GetRenderBufferManager().Cleanup();
        RenderBufferManager::CleanupRenderBufferManager();
        GetGraphicsCaps() = m_SavedCaps;
        m_Device.TearDown();
        CameraTest::TearDown();
    }
    // Makes a 16x16 render texture, a cube unless told otherwise, and notes it in m_Objects. A
    // test ends with DestroyObjects, as TearDown does not empty that list.
    RenderTexture* NewCubeTexture(TextureDimension dimension = kTexDimCUBE)
    {
        RenderTexture* texture = NewPlayerTestObject<RenderTexture>();
        texture->SetWidth(16);
        texture->SetHeight(16);
        texture->SetDimension(dimension);
        m_Objects.push_back(texture);
        return texture;
    }
    // The camera's settings the cubemap render changes and puts back.
    void ExpectRestored(const char* what)
    {
        EXPECT_EQ(m_Camera->GetFieldOfView(), 45.0f) << what;
        EXPECT_EQ(m_Camera->GetRenderingPath(), kRenderPathPrePass) << what;
        // Aspect and view matrix must be implicit again, not merely equal in value: an explicit
        // one would stop following the target and the transform.
        EXPECT_TRUE(m_Camera->GetState().implicitAspect) << what;
        EXPECT_TRUE(m_Camera->GetState().implicitWorldToCameraMatrix) << what;
        EXPECT_EQ(m_Camera->GetTargetTexture(), nullptr) << what;
        EXPECT_EQ(m_Camera->GetState().fieldOfViewBeforeVROverride, 0.0f) << what;
    }
    void DestroyObjects()
    {
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        m_Objects.clear();
    }

    CameraRecordingDevice m_Device;
    GraphicsCaps m_SavedCaps;
    Camera* m_Camera = nullptr;
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(CameraCubemapTest, TargetsThatCannotTakeFacesAreRefusedWithTheirMessage)
{
    Cubemap* unreadable = NewPlayerTestObject<Cubemap>();
    // Valid in every respect but readability, which is removed afterwards, so the first case can
    // fail for that reason alone.
    ASSERT_TRUE(unreadable->InitTexture(16, 16, kTexFormatRGBA32, Texture2D::kNoMipmap, 6, 1, 0, kTexDimCUBE));
    unreadable->SetIsReadable(false);
    Cubemap* unreadableFormat = NewPlayerTestObject<Cubemap>();
    ASSERT_TRUE(unreadableFormat->InitTexture(16, 16, kTexFormatRGB565, Texture2D::kNoMipmap, 6, 1, 0, kTexDimCUBE));
    Texture2D* flat = NewPlayerTestObject<Texture2D>();
    m_Objects.insert(m_Objects.end(), {unreadable, unreadableFormat, flat});
    struct Case
    {
        const char* what;
        Texture* target;
        const char* message;
    } cases[] = {
        {"unreadable cubemap", unreadable, "Unable to render to cubemap, make sure it's marked as'Readable'"},
        {"cubemap of a format pixels are not read into", unreadableFormat,
         "Unsupported texture format to render to cubemap - needs to be RGBA32, ARGB32, RGB24, RGBAFloat or RGBAHalf"},
        {"2D render texture", NewCubeTexture(kTexDim2D), "Render texture must be a cubemap"},
        {"2D texture", flat, "A valid Cubemap texture or render texture must be provided"},
        {"no texture", nullptr, "A valid Cubemap texture or render texture must be provided"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        // 63 is binary 111111, all six faces, so an empty s_Faces comes from the refusal and not
        // from the mask.
        EXPECT_FALSE(m_Camera->StandaloneRenderToCubemap(c.target, 63, nullptr, nullptr, 1)) << c.what;
        ASSERT_EQ(log.Lines().size(), 1u) << c.what << "\n" << log.Text();
        const std::string text = log.Lines()[0].text;
        // Only the first line is compared, as the logged text may continue after a line break.
        EXPECT_EQ(text.substr(0, text.find('\n')), c.message) << c.what;
        EXPECT_TRUE(s_Faces.empty()) << c.what;
        ExpectRestored(c.what);
    }
    DestroyObjects();
}

TEST_F(CameraCubemapTest, FaceMaskZeroRendersNothingAndRestoresTheCamera)
{
    RenderTexture* cube = NewCubeTexture();
    // An empty mask counts as success, unlike a refused target, although no face is drawn.
    EXPECT_TRUE(m_Camera->StandaloneRenderToCubemap(cube, 0, nullptr, nullptr, 1));
    EXPECT_TRUE(s_Faces.empty());
    ExpectRestored("mask 0");
    EXPECT_EQ(GetRenderBufferManager().GetInUseCount(), 0) << "the temporary face texture is released";
    DestroyObjects();
}

// A light pre-pass camera of 45 degrees renders each face forward, square,
// at 90 degrees, looking along +x, -x, +y, -y, +z, -z for faces 0 to 5, and
// is a 45 degree pre-pass camera again afterwards.
TEST_F(CameraCubemapTest, APrePassCameraRendersSquareForwardFacesAndIsItselfAgain)
{
    RenderTexture* cube = NewCubeTexture();
    // Indexed by face number, the same number as the bit in the mask.
    const Vector3f directions[6] = {Vector3f(1, 0, 0),  Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                                    Vector3f(0, -1, 0), Vector3f(0, 0, 1),  Vector3f(0, 0, -1)};
    // 0x12 is binary 010010, so bits 1 and 4 select faces 1 and 4. It shows that unselected faces
    // are skipped and the rest keep ascending order.
    struct Case
    {
        int mask;
        std::vector<int> faces;
    } cases[] = {{63, {0, 1, 2, 3, 4, 5}}, {0x12, {1, 4}}};
    for (const Case& c : cases)
    {
        s_Faces.clear();
        {
            LogCapture log; // no copy shader in this process
            EXPECT_TRUE(m_Camera->StandaloneRenderToCubemap(cube, c.mask, nullptr, nullptr, 1));
        }
        // Must stop the test on a mismatch, because the loop below indexes s_Faces by the expected
        // count.
        ASSERT_EQ(s_Faces.size(), c.faces.size()) << "mask " << c.mask;
        for (size_t i = 0; i < c.faces.size(); ++i)
        {
            const FaceState& face = s_Faces[i];
            // A square view of 90 degrees reaches 45 degrees to each side of its axis, so six of
            // them meet at the edges and cover all directions.
            EXPECT_EQ(face.fieldOfView, 90.0f);
            EXPECT_EQ(face.aspect, 1.0f);
            EXPECT_EQ(face.path, kRenderPathForward);
            // With mask 0x12 the second record, i = 1, belongs to face 4 and must look along (0,
            // 0, 1).
            const Vector3f& expected = directions[c.faces[i]];
            EXPECT_NEAR(face.forward.x, expected.x, 1e-6f) << "face " << c.faces[i];
            EXPECT_NEAR(face.forward.y, expected.y, 1e-6f) << "face " << c.faces[i];
            EXPECT_NEAR(face.forward.z, expected.z, 1e-6f) << "face " << c.faces[i];
        }
        ExpectRestored("after the faces");
        CullResults results;
        // A fresh cull precedes the read, so the path comes from the restored settings and not
        // from the last face.
        m_Camera->Cull(results);
        EXPECT_EQ(m_Camera->GetRenderingPathInUse(), kRenderPathPrePass);
    }
    DestroyObjects();
}

// Faces of a camera that asks for its depth texture publish their own; the
// texture published before the cubemap render is published again after it.
TEST_F(CameraCubemapTest, TheDepthTexturePublishedBeforeIsPublishedAgainAfterTheFaces)
{
    RenderTexture* cube = NewCubeTexture();
    RenderTexture* outer = NewCubeTexture(kTexDim2D);
    outer->Create();
    const Lumaq::FastPropertyName name("_CameraDepthTexture");
    // Stands for an enclosing render that has already published its depth texture under the global
    // name.
    outer->SetGlobalProperty(name, *g_SharedPassContext);
    m_Camera->SetDepthTextureMode(kDepthTexDepthBit);
    {
        LogCapture log; // no copy shader in this process
        // Mask 1 draws face 0 alone, which is enough to replace the published texture once.
        EXPECT_TRUE(m_Camera->StandaloneRenderToCubemap(cube, 1, nullptr, nullptr, 1));
    }
    ASSERT_EQ(s_Faces.size(), 1u);
    // Without this the last check could pass simply because no face had published anything.
    EXPECT_TRUE(s_Faces[0].depthTexture) << "the face drew its depth texture";
    const ShaderPropertySheet::TextureProperty* published = g_SharedPassContext->properties.FindTextureProperty(name);
    ASSERT_NE(published, nullptr);
    EXPECT_EQ(published->texEnv.textureID, outer->GetTextureID());
    DestroyObjects();
}
