#pragma once
// Matrix and viewport helpers that render code applies straight to a device,
// and scoped saves of the device's matrices. Main thread (the thread that
// records draws).

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"

class GfxDevice;
struct Plane;

// x and y rounded to nearest, the size from the rounded far edges (a
// negative far edge counts as 0).
RectT<int> RectfToRectInt(const Rectf& rect);

// One unit per pixel of the rectangle, origin at its lower left, depth -1..100.
void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setIdentityView);
// 0..1 in x and y, identity view.
void LoadFullScreenOrthoMatrix(float nearPlane, float farPlane, GfxDevice& device);
// The real device's viewport becomes the screen rectangle of the display, one unit per pixel.
void SetupPixelCorrectCoordinates(int display = 0);
void SetGLViewport(const Rectf& rect);
void SetupObjectMatrix(const Matrix4x4f& matrix, TransformType type);

// Left, right, bottom, top, near, far; each normal has unit length.
void ExtractProjectionPlanes(const Matrix4x4f& m, Plane* planes);
// The six planes of projection x view as the built-in vectors
// "vorla_CameraWorldClipPlanes0" to "vorla_CameraWorldClipPlanes5".
void SetClippingPlaneShaderProps(GfxDevice& device);

// Saves view, world and projection; restores projection, view, world and
// the clipping planes when it goes.
class DeviceMVPMatricesState
{
public:
    explicit DeviceMVPMatricesState(GfxDevice& device);
    ~DeviceMVPMatricesState();
    DeviceMVPMatricesState(const DeviceMVPMatricesState&) = delete;
    DeviceMVPMatricesState& operator=(const DeviceMVPMatricesState&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_View, m_World, m_Projection;
};

class DeviceViewProjMatricesState
{
public:
    explicit DeviceViewProjMatricesState(GfxDevice& device);
    ~DeviceViewProjMatricesState();
    DeviceViewProjMatricesState(const DeviceViewProjMatricesState&) = delete;
    DeviceViewProjMatricesState& operator=(const DeviceViewProjMatricesState&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_View, m_Projection;
};

// Saves and restores the stereo constants only while single-pass stereo is on.
class DeviceStereoMatricesState
{
public:
    explicit DeviceStereoMatricesState(GfxDevice& device);
    ~DeviceStereoMatricesState();
    DeviceStereoMatricesState(const DeviceStereoMatricesState&) = delete;
    DeviceStereoMatricesState& operator=(const DeviceStereoMatricesState&) = delete;

private:
    GfxDevice& m_Device;
    bool m_Saved;
};
