/*
 * Sets up the device's viewport, projection and view for pixel or full-screen drawing, derives
 * clip planes from those matrices, and restores matrices when a scope ends. Clip planes are
 * computed from what the device holds at that moment, so they must be refreshed after projection
 * and view are set. The state classes take the current matrices on construction and put them back
 * on destruction, the two matrix ones refreshing the planes last.
 */
#include "Runtime/GfxDevice/DeviceMatrices.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Graphics/ScreenManager.h"

#include <cmath>

namespace
{
// The clipping planes' first built-in vector; the other five follow it.
constexpr int kClipPlanesFirstVector = 88;

// Pixel coordinates past this (or NaN, from a damaged or degenerate camera)
// are clamped first: converting them to int is undefined, and a difference of
// two clamped values still fits in one.
constexpr float kPixelLimit = 536870912.0f;

float ClampPixel(float v)
{
    // NaN fails every comparison, so without this test it would slip through the clamp below.
    if (std::isnan(v))
        return 0.0f;
    return v < -kPixelLimit ? -kPixelLimit : (v > kPixelLimit ? kPixelLimit : v);
}

int RoundToNearest(float v)
{
    float shifted = ClampPixel(v) + 0.5f;
    // int() cuts towards zero, so negative values are first moved down by almost one. For -1.7:
    // -1.2, then about -2.2, giving -2; without the shift it would give -1.
    if (shifted < 0.0f)
        shifted -= 0.99999994f;
    return int(shifted);
}

// The far edge, truncated as an unsigned value: a negative edge is 0.
int TruncatedEdge(float edge)
{
    const float shifted = ClampPixel(edge) + 0.5f;
    // Converting a negative float to unsigned is undefined, so those values return early.
    return shifted <= 0.0f ? 0 : int(uint32_t(shifted));
}

// Computes all four rows, since a projection's bottom row is not 0, 0, 0, 1 and has to take part.
Matrix4x4f MultiplyFull(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.Get(row, k) * b.Get(k, column);
            out.Get(row, column) = sum;
        }
    return out;
}

// Adds or subtracts a row from the w row, which turns the clip condition w + x >= 0 or w - x >= 0
// into an inward-facing plane. With an identity matrix, row 0 and sign 1 this is x + 1 >= 0. The
// plane is scaled to a unit normal; a zero normal gives an all-zero plane instead of a division by
// zero.
Plane MakePlane(const Matrix4x4f& m, int row, float sign)
{
    const float a = m.Get(3, 0) + sign * m.Get(row, 0);
    const float b = m.Get(3, 1) + sign * m.Get(row, 1);
    const float c = m.Get(3, 2) + sign * m.Get(row, 2);
    const float d = m.Get(3, 3) + sign * m.Get(row, 3);
    const float length = std::sqrt(a * a + b * b + c * c);
    const float inverse = length > 0.0f ? 1.0f / length : 0.0f;
    return Plane(Vector3f(a * inverse, b * inverse, c * inverse), d * inverse);
}
} // namespace

RectT<int> RectfToRectInt(const Rectf& rect)
{
    RectT<int> out;
    out.x = RoundToNearest(rect.x);
    out.y = RoundToNearest(rect.y);
    // Size comes from the rounded edges, so neighbouring rectangles meet without a gap. With x =
    // 0.4 and width 10.2 the edge 10.6 becomes 11, which is also where a rectangle starting at
    // 10.6 begins.
    out.width = TruncatedEdge(rect.x + rect.width) - out.x;
    out.height = TruncatedEdge(rect.y + rect.height) - out.y;
    return out;
}

// Makes one unit equal one pixel of rect. Without setIdentityView the device's current view still
// applies on top.
void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setIdentityView)
{
    Matrix4x4f projection;
    projection.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
    device.SetProjectionMatrix(projection);
    if (setIdentityView)
        device.SetViewMatrix(Matrix4x4f::identity);
}

void LoadFullScreenOrthoMatrix(float nearPlane, float farPlane, GfxDevice& device)
{
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, nearPlane, farPlane);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
}

void SetupPixelCorrectCoordinates(int display)
{
    GfxDevice& device = GetGfxDevice();
    const Rectf screen = GetScreenManager().GetRect(display);
    // The viewport takes whole pixels, while the projection below keeps the unrounded rectangle.
    device.SetViewport(RectfToRectInt(screen));
    LoadPixelMatrix(screen, device, true);
}

void SetGLViewport(const Rectf& rect)
{
    GetGfxDevice().SetViewport(RectfToRectInt(rect));
}

void SetupObjectMatrix(const Matrix4x4f& matrix, TransformType type)
{
    GetGfxDevice().SetWorldMatrixAndType(matrix, type);
}

// Writes six planes, in pairs for x, y and z. The fifth uses w + z, so depth is taken to run from
// -w to w. Passing projection times view yields world-space planes.
void ExtractProjectionPlanes(const Matrix4x4f& m, Plane* planes)
{
    planes[0] = MakePlane(m, 0, 1.0f);
    planes[1] = MakePlane(m, 0, -1.0f);
    planes[2] = MakePlane(m, 1, 1.0f);
    planes[3] = MakePlane(m, 1, -1.0f);
    planes[4] = MakePlane(m, 2, 1.0f);
    planes[5] = MakePlane(m, 2, -1.0f);
}

void SetClippingPlaneShaderProps(GfxDevice& device)
{
    Plane planes[6];
    ExtractProjectionPlanes(MultiplyFull(device.GetProjectionMatrix(), device.GetViewMatrix()), planes);
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    for (int i = 0; i < 6; ++i)
    {
        // Fills slots 88 to 93, and taking the writable reference marks the values dirty.
        Vector4f& slot = values.GetWritableVectorParam(BuiltinShaderVectorParam(kClipPlanesFirstVector + i));
        slot = Vector4f(planes[i].normal.x, planes[i].normal.y, planes[i].normal.z, planes[i].distance);
    }
}

DeviceMVPMatricesState::DeviceMVPMatricesState(GfxDevice& device)
    : m_Device(device), m_View(device.GetViewMatrix()), m_World(device.GetWorldMatrix()),
      m_Projection(device.GetProjectionMatrix())
{
}

DeviceMVPMatricesState::~DeviceMVPMatricesState()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    m_Device.SetWorldMatrix(m_World);
    // Must come last, because it reads the projection and view just put back.
    SetClippingPlaneShaderProps(m_Device);
}

DeviceViewProjMatricesState::DeviceViewProjMatricesState(GfxDevice& device)
    : m_Device(device), m_View(device.GetViewMatrix()), m_Projection(device.GetProjectionMatrix())
{
}

// The world matrix is not restored here, so a change made to it inside the scope remains.
DeviceViewProjMatricesState::~DeviceViewProjMatricesState()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    SetClippingPlaneShaderProps(m_Device);
}

// The decision is stored, so a restore happens exactly when a save did, even if the stereo mode
// changes within the scope.
DeviceStereoMatricesState::DeviceStereoMatricesState(GfxDevice& device)
    : m_Device(device), m_Saved(device.GetSinglePassStereoMode() != 0)
{
    if (m_Saved)
        m_Device.SaveStereoConstants();
}

DeviceStereoMatricesState::~DeviceStereoMatricesState()
{
    if (m_Saved)
        m_Device.RestoreStereoConstants();
}
