/*
 * Checks the camera component through its public calls: reading old and current stored data,
 * clamping and resetting values, losing render targets, and answering the query hooks used by
 * lower layers. The tests take their cameras from CameraTest, which destroys them afterwards.
 * Render surfaces are plain zeroed structs on the stack, compared by address, so no graphics
 * device is started here.
 */
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/CameraQueries.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <cmath>

namespace
{
// The stored form of the oldest cameras: the projection switch under its first name.
struct OldCamera
{
    bool ortho = true;
    float size = 7.5f;
    float nearClip = 2.0f;
    static const char* GetTypeString() { return "Camera"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The current camera writes version 2 as well, as StoredFormRoundTrips expects, so a
        // reader cannot tell this form apart by version and has to go by the field name.
        transfer.SetVersion(2);
        transfer.Transfer(nearClip, "near clip plane");
        transfer.Transfer(ortho, "is ortho graphic");
        // The single-byte bool is padded here so that the float after it starts aligned.
        transfer.Align();
        transfer.Transfer(size, "orthographic size");
    }
};

class CameraComponentTest : public CameraTest
{
};
} // namespace

TEST_F(CameraComponentTest, OldProjectionSwitchNameReadsAsOrthographic)
{
    Camera* camera = NewCamera("old");
    // Starting from a perspective camera makes sure that the later true can only come from the
    // stored data.
    ASSERT_FALSE(camera->GetOrthographic());
    OldCamera old;
    TypeTree tree;
    GenerateTree(old, tree);
    // The bytes are read with the type tree of the old form, so fields are matched to the camera's
    // own and those the old form lacks are not in the data.
    SafeReadValue(*camera, tree, WriteValue(old));
    EXPECT_TRUE(camera->GetOrthographic());
    EXPECT_EQ(7.5f, camera->GetOrthographicSize());
    EXPECT_EQ(2.0f, camera->GetNear());
}

TEST_F(CameraComponentTest, StoredFormRoundTrips)
{
    Camera* camera = NewCamera("stored");
    camera->SetDepth(-3);
    camera->SetCullingMask(0x00F0F00Fu);
    camera->SetRenderingPath(kRenderPathDeferred);
    camera->SetNormalizedViewportRect(Rectf(0.25f, 0, 0.5f, 1));
    TypeTree tree;
    GenerateTree(*camera, tree);
    EXPECT_EQ(2, tree.Root().GetNode().m_Version);
    const std::vector<uint8_t> bytes = WriteValue(*camera);
    // A second camera still at its defaults, so the values checked below must have come through
    // the bytes.
    Camera* back = NewCamera("back");
    SafeReadValue(*back, tree, bytes);
    EXPECT_EQ(-3.0f, back->GetDepth());
    EXPECT_EQ(0x00F0F00Fu, back->GetCullingMask());
    EXPECT_EQ(int(kRenderPathDeferred), back->GetRenderingPath());
    EXPECT_EQ(0.25f, back->GetNormalizedViewportRect().x);
    EXPECT_EQ(0.5f, back->GetNormalizedViewportRect().width);
}

TEST_F(CameraComponentTest, ConsistencyClampsPathAndClipPlanes)
{
    Camera* camera = NewCamera("clamps");
    // Out-of-range paths go to the nearest end of the range -1 to 3: 7 becomes 3 and -5 becomes
    // -1. The setter takes the raw value; the test asks for the clamping through CheckConsistency.
    camera->SetRenderingPath(7);
    camera->CheckConsistency();
    EXPECT_EQ(3, camera->GetRenderingPath());
    camera->SetRenderingPath(-5);
    camera->CheckConsistency();
    EXPECT_EQ(-1, camera->GetRenderingPath());

    // For a perspective camera a near plane of 0 is raised to 0.01, and the far plane, also 0,
    // must then end up beyond it, at 0.02.
    camera->SetNear(0);
    camera->SetFar(0);
    camera->CheckConsistency();
    EXPECT_FLOAT_EQ(0.01f, camera->GetNear());
    EXPECT_FLOAT_EQ(0.02f, camera->GetFar());

    // An orthographic camera may have its near plane behind it, so -10 stays as it is.
    camera->SetOrthographic(true);
    camera->SetNear(-10);
    camera->SetFar(100);
    camera->CheckConsistency();
    EXPECT_EQ(-10.0f, camera->GetNear());
    EXPECT_EQ(100.0f, camera->GetFar());
}

TEST_F(CameraComponentTest, ResetKeepsTheCullingMask)
{
    Camera* camera = NewCamera("reset");
    // 65280 is 0xFF00, bits 8 to 15. It is the one value set here that Reset must leave alone;
    // field of view, depth and projection go back to their defaults.
    camera->SetCullingMask(65280);
    camera->SetFieldOfView(20);
    camera->SetDepth(4);
    camera->SetOrthographic(true);
    camera->Reset();
    EXPECT_EQ(65280u, camera->GetCullingMask());
    EXPECT_EQ(60.0f, camera->GetFieldOfView());
    EXPECT_EQ(0.0f, camera->GetDepth());
    EXPECT_FALSE(camera->GetOrthographic());
    EXPECT_FLOAT_EQ(0.3f, camera->GetNear());
    EXPECT_EQ(1000.0f, camera->GetFar());
    EXPECT_EQ(1.0f, camera->GetNormalizedViewportRect().width);
}

TEST_F(CameraComponentTest, DestroyedTargetTextureIsReportedOnlyForEnabledCameras)
{
    Camera* enabled = NewCamera("enabled");
    Camera* disabled = NewCamera("disabled");
    disabled->SetEnabled(false);
    // Stands for the texture object; only its identity is compared.
    RenderTexture* texture = reinterpret_cast<RenderTexture*>(&enabled);
    RenderSurfaceBase color = {};
    color.width = 64;
    color.height = 32;
    color.colorSurface = true;
    RenderSurfaceHandle handle(&color);
    for (Camera* camera : { enabled, disabled })
        camera->SetTargetTextureBuffers(texture, 4242, 1, &handle, RenderSurfaceHandle(), nullptr);
    EXPECT_EQ(4242, enabled->GetTargetTextureInstanceID());

    LogCapture log;
    // Both cameras lose the target, yet the message is counted once, for the enabled camera; the
    // disabled one is cleared silently.
    Camera::OnRenderTextureDestroyed(texture, 4242);
    EXPECT_EQ(1u, log.Count("Releasing render texture that is set as Camera.targetTexture!")) << log.Text();
    for (Camera* camera : { enabled, disabled })
    {
        EXPECT_EQ(0, camera->GetTargetTextureInstanceID());
        EXPECT_EQ(nullptr, camera->GetTargetColorBuffers()[0].object);
    }

    // A texture no camera targets is no error.
    log.Clear();
    Camera::OnRenderTextureDestroyed(texture, 99);
    EXPECT_EQ("", log.Text());
}

TEST_F(CameraComponentTest, DisabledRenderBuffersSendCamerasBackToTheBackBuffer)
{
    Camera* onColor = NewCamera("color");
    Camera* onDepth = NewCamera("depth");
    Camera* other = NewCamera("other");
    RenderSurfaceBase color = {}, depth = {}, elsewhere = {};
    color.colorSurface = true;
    elsewhere.colorSurface = true;
    RenderSurfaceHandle colorHandle(&color), elsewhereHandle(&elsewhere);
    // With a null texture and instance ID 0 the cameras render to bare surfaces, so the surfaces
    // are all that DisableRenderBuffers can match on.
    onColor->SetTargetTextureBuffers(nullptr, 0, 1, &colorHandle, RenderSurfaceHandle(), nullptr);
    onDepth->SetTargetTextureBuffers(nullptr, 0, 1, &elsewhereHandle, RenderSurfaceHandle(&depth), nullptr);
    other->SetTargetTextureBuffers(nullptr, 0, 1, &elsewhereHandle, RenderSurfaceHandle(), nullptr);

    // A match on either surface is enough. The first camera matches by colour; the second only by
    // depth, yet it loses its colour buffer too. The third shares that colour surface but matches
    // neither argument, so it keeps its target.
    Camera::DisableRenderBuffers(&color, &depth);
    EXPECT_EQ(nullptr, onColor->GetTargetColorBuffers()[0].object);
    EXPECT_EQ(nullptr, onDepth->GetTargetColorBuffers()[0].object);
    EXPECT_EQ(nullptr, onDepth->GetTargetDepthBuffer().object);
    EXPECT_EQ(&elsewhere, other->GetTargetColorBuffers()[0].object);
}

TEST_F(CameraComponentTest, CamerasAnswerTheLayersBelow)
{
    // Installed at start-up by the camera layer.
    const CameraQueryHooks& queries = GetCameraQueryHooks();
    ASSERT_NE(nullptr, queries.getCurrentCamera);
    Camera* camera = NewCamera("asked");
    RenderSurfaceBase color = {};
    color.width = 200;
    color.height = 100;
    color.colorSurface = true;
    RenderSurfaceHandle handle(&color);
    camera->SetTargetTextureBuffers(nullptr, 0, 1, &handle, RenderSurfaceHandle(), nullptr);
    camera->SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 1));

    GetRenderManager().SetCurrentCameraAndStackState(camera, nullptr);
    EXPECT_EQ(camera, GetCurrentCameraPtr());
    // The rect is the normalized viewport scaled by the target surface: 200 * 0.5 gives a width of
    // 100, and 100 * 1 a height of 100.
    const RectT<int> rect = queries.getScreenViewportRectInt(*camera);
    EXPECT_EQ(100, rect.width);
    EXPECT_EQ(100, rect.height);
    EXPECT_EQ(int(kRenderPathForward), queries.calculateRenderingPath(*camera));
    EXPECT_FALSE(queries.usesStereoRenderTarget(*camera, nullptr, nullptr));
    EXPECT_EQ(nullptr, queries.getBuiltinRenderTexture(2));

    // Its surface going away leaves the camera on the back buffer.
    queries.onRenderSurfaceDestroyed(handle, nullptr);
    EXPECT_EQ(nullptr, camera->GetTargetColorBuffers()[0].object);
    // The render manager outlives this test, so it must not keep pointing at a camera that
    // TearDown destroys.
    GetRenderManager().SetCurrentCameraAndStackState(nullptr, nullptr);
    EXPECT_EQ(nullptr, GetCurrentCameraPtr());
}
