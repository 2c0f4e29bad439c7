/*
 * Checks a camera's projection, view matrix and screen-point conversions against values worked out
 * separately with Eigen and GLU. The fixture lets cameras draw into a 1000 x 500 surface, so pixel
 * rectangles and aspects are known numbers. The large test first compares the camera's matrices
 * with Eigen's and then hands those same camera matrices to GLU, so its point checks build on the
 * matrix checks before them. The last two tests cover points and projections for which no
 * conversion exists.
 */
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <GL/glu.h>

#include <cmath>

namespace
{
class CameraMatricesTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        m_Color = {};
        m_Color.width = 1000;
        m_Color.height = 500;
        m_Color.colorSurface = true;
    }
    // A camera drawing into a 1000 x 500 surface.
    Camera* OnSurface(const char* name, const Vector3f& position)
    {
        Camera* camera = NewCamera(name, position);
        // The handle is made from the address of the fixture's member, so that surface must stay
        // in place while a camera targets it.
        RenderSurfaceHandle handle(&m_Color);
        camera->SetTargetTextureBuffers(nullptr, 0, 1, &handle, RenderSurfaceHandle(), nullptr);
        return camera;
    }
    RenderSurfaceBase m_Color;
};

void ExpectNear(const Eigen::Matrix4d& expected, const Matrix4x4f& actual, double tolerance)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(expected(r, c), actual.Get(r, c), tolerance) << "row " << r << " column " << c;
}

// The projection a perspective camera of this field of view (degrees) must have.
Eigen::Matrix4d Perspective(double fov, double aspect, double n, double f)
{
    // Dividing by 360 halves the angle while turning degrees into radians: 50 degrees give cot(25
    // degrees), about 2.1445.
    const double cot = 1.0 / std::tan(fov * M_PI / 360.0);
    Eigen::Matrix4d m = Eigen::Matrix4d::Zero();
    m(0, 0) = cot / aspect;
    m(1, 1) = cot;
    // With w = -z, these two entries map z = -n to -1 and z = -f to 1. For n = 0.5 and f = 200
    // they are about -1.00501 and -1.00251, so z = -0.5 gives -0.5 / 0.5 = -1.
    m(2, 2) = (f + n) / (n - f);
    m(2, 3) = 2.0 * f * n / (n - f);
    m(3, 2) = -1.0;
    return m;
}

// Widens the values to double and keeps their order, as GLU reads matrices column by column just
// as they are stored here.
void ToColumnMajor(const Matrix4x4f& m, GLdouble out[16])
{
    for (int i = 0; i < 16; ++i)
        out[i] = m.GetPtr()[i];
}
} // namespace

TEST_F(CameraMatricesTest, OrthographicSizeAndAspectGiveTheOrthoBox)
{
    Camera* camera = OnSurface("ortho", Vector3f(0, 0, 0));
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5);
    camera->SetAspect(2);
    Matrix4x4f expected;
    // The size is half the height, so the box runs from -5 to 5 vertically and, with aspect 2,
    // from -10 to 10 horizontally. The near and far planes are the ones the camera comes with.
    expected.SetOrtho(-10, 10, -5, 5, 0.3f, 1000);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(expected.GetPtr()[i], camera->GetProjectionMatrix().GetPtr()[i]) << i;
}

TEST_F(CameraMatricesTest, ViewportRectangleInPixels)
{
    Camera* camera = OnSurface("half", Vector3f(0, 0, 0));
    // The rectangle reaches past the right edge: it starts at 0.5 x 1000 = 500 and is cut to the
    // 500 pixels that remain. The aspect is then 500 / 500 = 1, not the surface's 2.
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0, 1, 1));
    const RectT<int> rect = camera->GetScreenViewportRectInt();
    EXPECT_EQ(500, rect.x);
    EXPECT_EQ(0, rect.y);
    EXPECT_EQ(500, rect.width);
    EXPECT_EQ(500, rect.height);
    // The implicit aspect follows the clamped rectangle.
    EXPECT_FLOAT_EQ(1.0f, camera->GetAspect());
}

TEST_F(CameraMatricesTest, MatricesMatchEigenAndGlu)
{
    Camera* camera = OnSurface("view", Vector3f(1, 2, -3));
    // Eigen's angle-axis form needs a unit axis, hence the normalisation.
    const Eigen::Quaterniond q(Eigen::AngleAxisd(0.4, Eigen::Vector3d(0.3, 1, 0.2).normalized()));
    camera->GetGameObject().QueryComponent<Transform>()->SetRotation(
        Quaternionf(float(q.x()), float(q.y()), float(q.z()), float(q.w())));
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0, 1, 1));
    camera->SetFieldOfView(50);
    camera->SetNear(0.5f);
    camera->SetFar(200);
    camera->ResetAspect();

    // The view looks down -z of the camera space: the inverse transform, z flipped.
    Eigen::Affine3d pose = Eigen::Translation3d(1, 2, -3) * q;
    // A point 4 units in front of the camera thus has z = -4 in view space.
    Eigen::Matrix4d view = Eigen::Vector4d(1, 1, -1, 1).asDiagonal() * pose.inverse().matrix();
    ExpectNear(view, camera->GetWorldToCameraMatrix(), 1e-5);
    const Eigen::Matrix4d projection = Perspective(50, 1, 0.5, 200);
    ExpectNear(projection, camera->GetProjectionMatrix(), 1e-5);
    // The tolerance is wider than for the single matrices, as the product adds up the float errors
    // of both.
    ExpectNear(projection * view, camera->GetWorldToClipMatrix(), 1e-4);
    EXPECT_NEAR(0.5f, camera->GetProjectionNear(), 1e-4);
    EXPECT_NEAR(200.0f, camera->GetProjectionFar(), 1e-1);

    GLdouble model[16], proj[16];
    ToColumnMajor(camera->GetWorldToCameraMatrix(), model);
    ToColumnMajor(camera->GetProjectionMatrix(), proj);
    const GLint viewport[4] = { 500, 0, 500, 500 };
    const Eigen::Vector3d forward = q * Eigen::Vector3d(0, 0, 1);
    for (const Eigen::Vector3d& offset : { Eigen::Vector3d(0.5, -0.3, 4), Eigen::Vector3d(-2, 1, 30), Eigen::Vector3d(0, 0, 1) })
    {
        const Eigen::Vector3d world = Eigen::Vector3d(1, 2, -3) + q * offset;
        GLdouble wx, wy, wz;
        ASSERT_EQ(GLint(GL_TRUE), gluProject(world.x(), world.y(), world.z(), model, proj, viewport, &wx, &wy, &wz));
        // Starts as false, so the check below shows that the call has set it.
        bool ok = false;
        const Vector3f screen = camera->WorldToScreenPoint(Vector3f(float(world.x()), float(world.y()), float(world.z())), &ok);
        EXPECT_TRUE(ok);
        EXPECT_NEAR(wx, screen.x, 1e-2);
        EXPECT_NEAR(wy, screen.y, 1e-2);
        // The camera's screen z is the distance along its forward axis in world units, 4 for the
        // first offset, and not GLU's window depth. That is why wz isn't compared with it.
        EXPECT_NEAR(forward.dot(world - Eigen::Vector3d(1, 2, -3)), screen.z, 1e-3);

        GLdouble ux, uy, uz;
        ASSERT_EQ(GLint(GL_TRUE), gluUnProject(wx, wy, wz, model, proj, viewport, &ux, &uy, &uz));
        const Vector3f back = camera->ScreenToWorldPoint(screen);
        EXPECT_NEAR(ux, back.x, 2e-2);
        EXPECT_NEAR(uy, back.y, 2e-2);
        EXPECT_NEAR(uz, back.z, 2e-2);
    }
}

TEST_F(CameraMatricesTest, PointOnTheEyePlaneHasNoScreenPosition)
{
    Camera* camera = OnSurface("eye", Vector3f(0, 0, 0));
    bool ok = true;
    // With the camera at the origin, z = 0 puts the point in the eye plane, where w is 0 and the
    // perspective division has no result.
    const Vector3f screen = camera->WorldToScreenPoint(Vector3f(3, 1, 0), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(0.0f, screen.x);
    EXPECT_EQ(0.0f, screen.y);
    EXPECT_EQ(0.0f, screen.z);
}

TEST_F(CameraMatricesTest, RayWithoutAnUnprojectionIsAnError)
{
    Camera* camera = OnSurface("flat", Vector3f(0, 0, 0));
    // Its inverse sends every near-plane point of the unprojection to w = 0.
    Matrix4x4f inverse = Matrix4x4f::identity;
    // The bottom row becomes (0, 0, 1, -0.95), so a point (x, y, 0.95, 1) gets w = 0.95 - 0.95 = 0
    // whatever x and y are.
    inverse.Get(3, 2) = 1.0f;
    inverse.Get(3, 3) = -0.95f;
    Matrix4x4f projection;
    // The camera is given a projection and not its inverse, so the wanted inverse is inverted once
    // to get there.
    ASSERT_TRUE(InvertMatrix4x4_Full(inverse, projection));
    camera->SetProjectionMatrix(projection);
    LogCapture log;
    const Ray ray = camera->ScreenPointToRay(Vector2f(10, 20));
    EXPECT_TRUE(log.Contains("Screen position out of view frustum (screen pos 10.000000, 20.000000) (Camera rect 0 0 1000 500)"))
        << log.Text();
    EXPECT_EQ(0.0f, ray.m_Origin.x);
}
