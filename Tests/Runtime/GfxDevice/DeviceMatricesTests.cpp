/*
 * Checks the matrix helpers against results worked out separately, with Eigen comparing and
 * multiplying the matrices. A recording device takes the matrices, and the tests read them back
 * from it, along with the clipping planes it keeps among its built-in shader parameters. Two tests
 * need no device: the rounding of viewports to whole pixels and the direction of projection
 * planes.
 */
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/Geometry/Plane.h"

#include <gtest/gtest.h>

#include <cmath>

#include <Eigen/Dense>

namespace
{
Eigen::Matrix4f ToEigen(const Matrix4x4f& m)
{
    // Eigen's default layout is column-major, so the map reads m_Data as columns. The return type
    // makes a copy, so the result does not depend on m afterwards.
    return Eigen::Map<const Eigen::Matrix4f>(m.m_Data);
}

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 3) = x;
    m.Get(1, 3) = y;
    m.Get(2, 3) = z;
    return m;
}
} // namespace

TEST(DeviceMatrices, RectfToRectIntRoundsOriginAndFarEdges)
{
    struct Case
    {
        Rectf rect;
        RectT<int> expected;
    };
    // In the first case x runs from -0.5 to 9.7: the edges round to 0 and 10, and the width is
    // their difference, 10. In the last, -infinity is clamped to -536870912, while the far edge,
    // -infinity + infinity, is NaN and counts as 0, which leaves a width of 536870912.
    const Case cases[] = {
        {Rectf(-0.5f, 2.49f, 10.2f, 3.6f), RectT<int>(0, 2, 10, 4)},
        {Rectf(0.5f, 0.5f, 1.0f, 1.0f), RectT<int>(1, 1, 1, 1)},
        {Rectf(-3.0f, -2.0f, 2.0f, 1.0f), RectT<int>(-3, -2, 3, 2)},
        {Rectf(0, 0, 1125, 2436), RectT<int>(0, 0, 1125, 2436)},
        // Values no int holds (a damaged camera's viewport): clamped, NaN as 0.
        {Rectf(std::nanf(""), std::nanf(""), 4, 4), RectT<int>(0, 0, 0, 0)},
        {Rectf(-INFINITY, 0, INFINITY, 1e30f), RectT<int>(-536870912, 0, 536870912, 536870912)},
    };
    for (const Case& c : cases)
    {
        const RectT<int> r = RectfToRectInt(c.rect);
        EXPECT_EQ(c.expected.x, r.x) << c.rect.x;
        EXPECT_EQ(c.expected.y, r.y) << c.rect.y;
        EXPECT_EQ(c.expected.width, r.width) << c.rect.x;
        EXPECT_EQ(c.expected.height, r.height) << c.rect.y;
    }
}

TEST(DeviceMatrices, PixelAndFullScreenMatricesAreOrthographic)
{
    GfxDeviceRecording device(kGfxRendererOpenGLES3x);
    device.SetViewMatrix(Translation(1, 2, 3));
    LoadPixelMatrix(Rectf(0, 0, 200, 100), device, false);
    Matrix4x4f expected;
    expected.SetOrtho(0, 200, 0, 100, -1, 100);
    EXPECT_TRUE(ToEigen(device.GetProjectionMatrix()).isApprox(ToEigen(expected)));
    // With false as its last argument LoadPixelMatrix leaves the view matrix alone, so the z of 3
    // set above remains.
    EXPECT_EQ(3.0f, device.GetViewMatrix().Get(2, 3));
    LoadFullScreenOrthoMatrix(-1, 1, device);
    expected.SetOrtho(0, 1, 0, 1, -1, 1);
    EXPECT_TRUE(ToEigen(device.GetProjectionMatrix()).isApprox(ToEigen(expected)));
    EXPECT_TRUE(ToEigen(device.GetViewMatrix()).isIdentity());
}

// The planes come from the rows of projection x view as an independent
// matrix library multiplies them.
TEST(DeviceMatrices, MVPStateRestoresTheMatricesAndTheClippingPlanes)
{
    GfxDeviceRecording device(kGfxRendererOpenGLES3x);
    Matrix4x4f projection;
    projection.SetOrtho(-4, 4, -2, 2, 0.5f, 50);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Translation(0, 0, -5));
    device.SetWorldMatrix(Translation(7, 0, 0));
    {
        // Puts the matrices back when the inner scope ends, so the checks must stay outside that
        // scope.
        DeviceMVPMatricesState saved(device);
        LoadPixelMatrix(Rectf(0, 0, 64, 32), device, true);
        device.SetWorldMatrix(Translation(0, 9, 0));
    }
    EXPECT_TRUE(ToEigen(device.GetProjectionMatrix()).isApprox(ToEigen(projection)));
    EXPECT_EQ(-5.0f, device.GetViewMatrix().Get(2, 3));
    EXPECT_EQ(7.0f, device.GetWorldMatrix().Get(0, 3));

    // The world matrix is left out, so the planes are in world space.
    const Eigen::Matrix4f clip = ToEigen(projection) * ToEigen(Translation(0, 0, -5));
    // Row 3 plus or minus rows 0, 1 and 2 gives the planes in pairs. Here row 0 is (0.25, 0, 0, 0)
    // and row 3 is (0, 0, 0, 1), so plane 0 is (0.25, 0, 0, 1), or (1, 0, 0, 4) once scaled: x >=
    // -4.
    const int rows[6] = {0, 0, 1, 1, 2, 2};
    for (int i = 0; i < 6; ++i)
    {
        const float sign = (i % 2 == 0) ? 1.0f : -1.0f;
        Eigen::Vector4f plane = clip.row(3) + sign * clip.row(rows[i]);
        plane /= plane.head<3>().norm();
        const Vector4f& value = device.GetBuiltinParamValues().GetVectorParam(BuiltinShaderVectorParam(88 + i));
        EXPECT_NEAR(plane.x(), value.x, 1e-5f) << i;
        EXPECT_NEAR(plane.y(), value.y, 1e-5f) << i;
        EXPECT_NEAR(plane.z(), value.z, 1e-5f) << i;
        EXPECT_NEAR(plane.w(), value.w, 1e-5f) << i;
    }
}

TEST(DeviceMatrices, PlanesOfAUnitBoxPointInwards)
{
    Plane planes[6];
    Matrix4x4f projection;
    projection.SetOrtho(-1, 1, -1, 1, -1, 1);
    ExtractProjectionPlanes(projection, planes);
    // Left plane of the unit box: x >= -1.
    EXPECT_NEAR(1.0f, planes[0].normal.x, 1e-6f);
    EXPECT_NEAR(1.0f, planes[0].distance, 1e-6f);
    // The right plane is -x + 1 >= 0, so its normal points back to negative x.
    EXPECT_NEAR(-1.0f, planes[1].normal.x, 1e-6f);
}
