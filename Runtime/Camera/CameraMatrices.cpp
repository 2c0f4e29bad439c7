// The camera's pixel rectangles, matrices, point conversions and frustum planes.
#include "Runtime/Camera/Camera.h"

#include "Runtime/Camera/CameraCullingParameters.h"
#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ScalableBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/MatrixVectorUnit.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>

namespace
{
// Keeps the four products of a matrix row and a point apart instead of summing them. The point
// counts as having w = 1, so the last component is the row's translation element unchanged.
Vector4f MultiplyRow(const Matrix4x4f& m, int row, const Vector3f& p)
{
    return Vector4f(m.Get(row, 0) * p.x, m.Get(row, 1) * p.y, m.Get(row, 2) * p.z, m.Get(row, 3));
}

// Sums the products of MultiplyRow into one coordinate of the transformed point. CameraProject
// asks for rows 0, 1 and 3 only, which spares it the full matrix product.
float RowDot(const Matrix4x4f& m, int row, const Vector3f& p)
{
    const Vector4f v = MultiplyRow(m, row, p);
    return v.x + v.y + v.z + v.w;
}

Vector4f MultiplyVector4(const Matrix4x4f& m, const Vector4f& v)
{
    Vector4f out;
    out.x = m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z + m.Get(0, 3) * v.w;
    out.y = m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z + m.Get(1, 3) * v.w;
    out.z = m.Get(2, 0) * v.x + m.Get(2, 1) * v.y + m.Get(2, 2) * v.z + m.Get(2, 3) * v.w;
    out.w = m.Get(3, 0) * v.x + m.Get(3, 1) * v.y + m.Get(3, 2) * v.z + m.Get(3, 3) * v.w;
    return out;
}

// The right-hand matrix acts on a point first: Multiply(projection, view) takes a world point
// through the view and then through the projection. Swapping the arguments gives a different
// transform.
Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4_NEON(a.m_Data, b.m_Data, out.m_Data);
    return out;
}

// Tries the sources of a size in a fixed order: target texture, first colour buffer, the device's
// back buffer, the screen manager. The first that answers wins, and its rectangle starts at (0,
// 0). Only the first two sources heed the scaled argument; back buffer and screen sizes are
// returned as they are.
RectT<int> GetCameraTargetRect(const Camera& camera, bool scaled)
{
    // A target texture gives its own size, created or not.
    if (const RenderTexture* texture = camera.GetTargetTexture())
        return scaled ? RectT<int>(0, 0, texture->GetScaledWidth(), texture->GetScaledHeight())
                      : RectT<int>(0, 0, texture->GetWidth(), texture->GetHeight());
    const Camera::CopiableState& state = camera.GetState();
    RenderSurfaceBase* color = state.targetColorBuffers[0].object;
    // A colour buffer that is itself the back buffer falls through, so its size is read below from
    // the surface the device holds now.
    if (color != nullptr && !color->backBuffer)
    {
        int width = color->width;
        int height = color->height;
        if (scaled && IsScalableSurface(*color))
        {
            const ScalableBufferManager& scaler = ScalableBufferManager::GetInstance();
            // Rounds up, so a fractional pixel still gets a whole one: a width of 1001 at a factor
            // of 0.5 is 500.5 and becomes 501.
            width = int(std::ceil(float(width) * scaler.GetWidthScaleFactor()));
            height = int(std::ceil(float(height) * scaler.GetHeightScaleFactor()));
        }
        return RectT<int>(0, 0, width, height);
    }
    if (GfxDevice* device = GetUncheckedGfxDevice())
    {
        if (RenderSurfaceBase* backBuffer = device->GetBackBufferColorSurface())
        {
            // A back buffer without a positive size is passed over in favour of the screen
            // manager's size.
            if (backBuffer->width > 0 && backBuffer->height > 0)
                return RectT<int>(0, 0, backBuffer->width, backBuffer->height);
        }
    }
    if (ScreenManager* screen = GetScreenManagerPtr())
        return RectT<int>(0, 0, screen->GetWidth(), screen->GetHeight());
    return RectT<int>();
}
} // namespace

// Intersects two rectangles through their edges. With bounds from 0 to 1920, a rectangle at x =
// -50 of width 100 becomes x = 0, width 50. One at x = 2000 lies outside: its width works out as
// 1920 - 2000 = -80 and is raised to 0, while x stays 2000. So an empty result shows in the size,
// not in the position.
Rectf ClampRect(const Rectf& rect, const Rectf& bounds)
{
    Rectf out;
    out.x = std::max(rect.x, bounds.x);
    out.y = std::max(rect.y, bounds.y);
    out.width = std::max(std::min(rect.x + rect.width, bounds.x + bounds.width) - out.x, 0.0f);
    out.height = std::max(std::min(rect.y + rect.height, bounds.y + bounds.height) - out.y, 0.0f);
    return out;
}

// Scales the normalized viewport by the target's size and cuts off what sticks out. On a 1920 x
// 1080 target a viewport of (0.5, 0, 0.5, 1) gives (960, 0, 960, 1080); one with x = -0.25 and
// width 1 spans -480 to 1440 and is cut to 0 to 1440.
Rectf Camera::GetCameraRect(bool, bool scaled) const
{
    const RectT<int> target = GetCameraTargetRect(*this, scaled);
    const Rectf targetRect(float(target.x), float(target.y), float(target.width), float(target.height));
    const Rectf& viewport = m_State.normalizedViewPortRect;
    const Rectf rect(targetRect.x + targetRect.width * viewport.x, targetRect.y + targetRect.height * viewport.y,
                     targetRect.width * viewport.width, targetRect.height * viewport.height);
    return ClampRect(rect, targetRect);
}

// The conversions between world and screen points, in both directions, take this integer
// rectangle. They have to share it, or a point sent to the screen and back would shift by the
// rounding.
RectT<int> Camera::GetScreenViewportRectInt(bool scaled) const
{
    return RectfToRectInt(GetCameraRect(true, scaled));
}

Rectf Camera::GetRenderRectangle() const
{
    // An intermediate texture of the stack is rendered whole; an eye texture
    // only outside stereo rendering (no plug-in answers the rendering-extension query).
    const RenderTexture* current = m_CurrentTargetTexture;
    // ApplyRenderTexture can store the camera's first colour target in m_CurrentTargetTexture,
    // which is why that texture is excluded beside the target texture. In both cases the
    // normalized viewport still applies, through GetCameraRect below.
    if (current != nullptr && current != GetTargetTexture() && current != m_State.targetColorRenderTextures[0] &&
        (current->GetVRUsage() == 0 || !m_IsRenderingStereo))
        return Rectf(0, 0, float(current->GetScaledWidth()), float(current->GetScaledHeight()));
    return GetCameraRect(false, true);
}

// CustomRender asks this before it starts and again after scripts have answered the pre-render
// message, since they can change any of these settings. DoRender asks once more before it draws.
bool Camera::IsValidToRender() const
{
    const Rectf& viewport = m_State.normalizedViewPortRect;
    if (viewport.width <= 1e-5f || viewport.height <= 1e-5f)
        return false;
    // A viewport that merely touches the edge of the target counts as outside: x = -0.5 with width
    // 0.5 ends at exactly 0 and is refused.
    if (viewport.x >= 1.0f || viewport.x + viewport.width <= 0.0f)
        return false;
    if (viewport.y >= 1.0f || viewport.y + viewport.height <= 0.0f)
        return false;
    // Equal clip distances are refused too, because a projection divides by far minus near.
    if (m_State.farClip <= m_State.nearClip)
        return false;
    // An orthographic camera may have a zero or negative near distance, and the sign of its size
    // does not matter. A perspective camera needs a positive near distance.
    if (m_State.orthographic)
        return std::fabs(m_State.orthographicSize) >= 1e-6f;
    return m_State.nearClip > 0.0f && std::fabs(m_State.fieldOfView) >= 1e-6f;
}

// View space looks down its negative z axis while the transform looks down its positive one, so z
// is mirrored after the world-to-local step. A point 5 units ahead of the camera ends at z = -5.
// Without a Transform only the mirroring is left.
void Camera::GetImplicitWorldToCameraMatrix(Matrix4x4f& out) const
{
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    Transform* transform = GetTransformPtr();
    const Matrix4x4f worldToLocal = transform != nullptr ? transform->GetWorldToLocalMatrixNoScale() : Matrix4x4f::identity;
    out = Multiply(flip, worldToLocal);
}

// While the matrix is implicit it is rebuilt on each call, as no dirty flag follows the transform.
// The result is a reference into m_State, so a later call or a setter changes what the caller
// sees; copy it to keep it.
const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    if (m_State.implicitWorldToCameraMatrix)
        GetImplicitWorldToCameraMatrix(m_State.worldToCameraMatrix);
    return m_State.worldToCameraMatrix;
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_State.worldToCameraMatrix = matrix;
    // Clearing the flag stops GetWorldToCameraMatrix from overwriting the given matrix. It also
    // makes CalculateFrustumPlanes keep the near and far planes of the culling matrix unless it is
    // forced.
    m_State.implicitWorldToCameraMatrix = false;
}

void Camera::ResetWorldToCameraMatrix()
{
    // Only the flag changes here. The stored matrix keeps its old value until
    // GetWorldToCameraMatrix next rebuilds it, so code that reads the field directly sees the old
    // one.
    m_State.implicitWorldToCameraMatrix = true;
}

// Inverts anew on each call and returns a copy. Code that needs the matrix several times should
// hold on to the result, as ScreenPointToRay does.
Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f out;
    InvertMatrix4x4_Full(GetWorldToCameraMatrix(), out);
    return out;
}

void Camera::GetImplicitProjectionMatrix(float nearClip, float farClip, float fov, float aspect, Matrix4x4f& out) const
{
    if (m_State.orthographic)
    {
        const float size = m_State.orthographicSize;
        // The size is half the height of the view: size 5 with aspect 2 spans -10 to 10 across and
        // -5 to 5 upwards.
        out.SetOrtho(-size * m_State.aspect, size * m_State.aspect, -size, size, nearClip, farClip);
    }
    else
        out.SetPerspective(fov, aspect, nearClip, farClip);
}

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    // Both flags are needed. A matrix set by hand is not implicit, so it survives even when clip
    // planes or field of view mark the projections dirty.
    if (m_State.dirtyProjectionMatrix && m_State.implicitProjectionMatrix)
    {
        GetImplicitProjectionMatrix(m_State.nearClip, m_State.farClip, GetFov(), m_State.aspect, m_State.projectionMatrix);
        m_State.dirtyProjectionMatrix = false;
    }
    return m_State.projectionMatrix;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_State.projectionMatrix = matrix;
    m_State.implicitProjectionMatrix = false;
    // Without an oblique near plane it serves the skybox too.
    if (matrix.Get(2, 0) == 0.0f && matrix.Get(2, 1) == 0.0f)
    {
        m_State.skyboxProjectionMatrix = matrix;
        m_State.implicitSkyboxProjectionMatrix = false;
    }
}

void Camera::ResetProjectionMatrix()
{
    m_State.implicitProjectionMatrix = true;
    m_State.implicitSkyboxProjectionMatrix = true;
    // The flags alone are not enough: if an earlier rebuild left the projections clean,
    // GetProjectionMatrix would go on returning the matrix that was set by hand.
    MarkProjectionsDirty();
}

// Only the caller's copy gets the requested near distance. The cached matrix stays built from the
// camera's own clip distances, so calls with different near values do not affect one another.
void Camera::GetSkyboxProjectionMatrix(float nearClip, Matrix4x4f& out) const
{
    if (m_State.implicitSkyboxProjectionMatrix && m_State.dirtySkyboxProjectionMatrix)
    {
        GetImplicitProjectionMatrix(m_State.nearClip, m_State.farClip, GetFov(), m_State.aspect,
                                    m_State.skyboxProjectionMatrix);
        m_State.dirtySkyboxProjectionMatrix = false;
    }
    out = m_State.skyboxProjectionMatrix;
    out.AdjustDepthRange(nearClip, m_State.farClip);
}

const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    // Multiplied again on each call, since the view matrix may have followed the transform since
    // the last one. The result lands in m_State, and the returned reference shows the latest
    // product.
    m_State.worldToClipMatrix = Multiply(GetProjectionMatrix(), GetWorldToCameraMatrix());
    return m_State.worldToClipMatrix;
}

const Matrix4x4f& Camera::GetCullingMatrix() const
{
    // Until a culling matrix is set by hand, culling follows the current view and projection,
    // including hand-set ones.
    if (m_State.implicitCullingMatrix)
        m_State.cullingMatrix = GetWorldToClipMatrix();
    return m_State.cullingMatrix;
}

void Camera::SetCullingMatrix(const Matrix4x4f& matrix)
{
    m_State.cullingMatrix = matrix;
    m_State.implicitCullingMatrix = false;
}

void Camera::ResetCullingMatrix()
{
    m_State.implicitCullingMatrix = true;
}

namespace
{
// Looks at the off-diagonal elements of the upper left 3 x 3 part only. An off-centre perspective
// has its shift in column 2 and counts as non-standard; an off-centre orthographic matrix has it
// in column 3 and does not.
bool IsNonStandardProjection(const Matrix4x4f& m)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (r != c && m.Get(r, c) != 0.0f)
                return true;
    return false;
}
} // namespace

// A standard hand-set matrix is asked for its own near distance; otherwise the camera's setting is
// the answer. Reading the array as columns of four, the near plane is row 3 plus row 2. For near 1
// and far 3 these rows are (0, 0, -1, 0) and (0, 0, -2, -3), the sum is (0, 0, -3, -3), and -(-3)
// / 3 gives 1.
float Camera::GetProjectionNear() const
{
    const Matrix4x4f& m = GetProjectionMatrix();
    if (m_State.implicitProjectionMatrix || IsNonStandardProjection(m))
        return m_State.nearClip;
    const float* d = m.m_Data;
    const Vector3f n(d[3] + d[2], d[7] + d[6], d[11] + d[10]);
    return -(d[15] + d[14]) / Magnitude(n);
}

// As for the near distance, but with row 3 minus row 2. For near 1 and far 3 the difference is (0,
// 0, 1, 3), and 3 / 1 gives 3.
float Camera::GetProjectionFar() const
{
    const Matrix4x4f& m = GetProjectionMatrix();
    if (m_State.implicitProjectionMatrix || IsNonStandardProjection(m))
        return m_State.farClip;
    const float* d = m.m_Data;
    const Vector3f n(d[3] - d[2], d[7] - d[6], d[11] - d[10]);
    return (d[15] - d[14]) / Magnitude(n);
}

// Copies the stored fields rather than asking the getters, so an implicit matrix is saved as last
// computed, together with the flag that has it rebuilt. The culling matrix is not part of the
// snapshot.
void Camera::SaveMatrixState(MatrixState& out) const
{
    out.worldToCamera = m_State.worldToCameraMatrix;
    out.projection = m_State.projectionMatrix;
    out.skyboxProjection = m_State.skyboxProjectionMatrix;
    out.implicitWorldToCamera = m_State.implicitWorldToCameraMatrix;
    out.implicitProjection = m_State.implicitProjectionMatrix;
    out.implicitSkyboxProjection = m_State.implicitSkyboxProjectionMatrix;
}

void Camera::RestoreMatrixState(const MatrixState& state)
{
    m_State.worldToCameraMatrix = state.worldToCamera;
    m_State.projectionMatrix = state.projection;
    m_State.skyboxProjectionMatrix = state.skyboxProjection;
    m_State.implicitWorldToCameraMatrix = state.implicitWorldToCamera;
    m_State.implicitProjectionMatrix = state.implicitProjection;
    m_State.implicitSkyboxProjectionMatrix = state.implicitSkyboxProjection;
    // Clip distances or field of view may have changed since the snapshot. Marking the projections
    // dirty rebuilds the implicit ones from the present settings and leaves hand-set ones alone.
    MarkProjectionsDirty();
}

// No VR device is ever registered here and the screen is never
// stereoscopic, so the stereo answers are all no.
float Camera::GetFov() const
{
    return m_State.fieldOfView;
}

// The answer is yes only with a VR device or a stereoscopic screen. Once past the tests, a camera
// with a target texture is stereo only while m_IsRenderingStereo is set; one without is stereo
// outright.
bool Camera::GetStereoEnabled() const
{
    ScreenManager* screen = GetScreenManagerPtr();
    const bool stereoscopicScreen = screen != nullptr && screen->IsStereoscopic();
    if (GetIVRDevice() == nullptr && !stereoscopicScreen)
        return false;
    if (m_State.targetEye == 0 && !stereoscopicScreen)
        return false;
    if (!IsWorldPlaying() && m_State.cameraType == 8)
        return true;
    return GetTargetTexture() != nullptr ? m_IsRenderingStereo : true;
}

bool Camera::UsesStereoRenderTarget() const
{
    return false;
}

bool Camera::GetStereoSingleCullEnabled() const
{
    // UsesStereoRenderTarget answers no, so the bracket comes down to the targetEye test. The
    // other conditions must hold as well.
    return GetStereoEnabled() && m_State.stereoViewMatrixMode != 1 && (m_State.targetEye == 3 || UsesStereoRenderTarget()) &&
           m_State.stereoProjectionFromDevice;
}

// Gives the previous and the last matrix the same value, so comparing the two shows no camera
// movement at the start.
void Camera::InitializePreviousViewProjectionMatrix()
{
    // A copy on purpose: the device adjusts the matrix in place, and a reference would change the
    // camera's cached projection.
    Matrix4x4f projection = GetProjectionMatrix();
    if (GfxDevice* device = GetUncheckedGfxDevice())
    {
        const bool openGLDepth = GetGraphicsCaps().usesOpenGLTextureCoords;
        device->CalculateDeviceProjectionMatrix(projection, openGLDepth, !openGLDepth);
    }
    m_PreviousViewProjection = Multiply(projection, GetWorldToCameraMatrix());
    m_LastViewProjection = m_PreviousViewProjection;
    m_HasNonJitteredProjection = false;
}

void Camera::UpdatePreviousViewProjectionMatrix()
{
    // Has to run before the last matrix is replaced with the new frame's, or previous and last
    // would be equal and the movement lost.
    m_PreviousViewProjection = m_LastViewProjection;
}

const Matrix4x4f& Camera::GetNonJitteredProjectionMatrix() const
{
    return m_HasNonJitteredProjection ? m_NonJitteredProjection : GetProjectionMatrix();
}

// Gives x and y in pixels and z as the distance along the viewing direction, not as clip depth. A
// perspective camera also accepts points behind it: w and z are then both negative and the
// function still returns true.
bool CameraProject(const Vector3f& p, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                   const RectT<int>& viewport, Vector3f& out)
{
    const float w = RowDot(worldToClip, 3, p);
    // A perspective w is zero for points in the plane through the camera at right angles to its
    // view, where the division below has no result.
    if (std::fabs(w) <= 1e-7f)
    {
        out = Vector3f(0, 0, 0);
        return false;
    }
    const Vector3f forward = -cameraToWorld.GetAxisZ();
    const Vector3f position = cameraToWorld.GetPosition();
    // Maps -1..1 onto the viewport: in one that starts at 0 with width 1920, -1 gives 0, 0 gives
    // 960 and 1 gives 1920.
    out.x = float(viewport.x) + (RowDot(worldToClip, 0, p) / w + 1.0f) * float(viewport.width) * 0.5f;
    out.y = float(viewport.y) + (RowDot(worldToClip, 1, p) / w + 1.0f) * float(viewport.height) * 0.5f;
    out.z = Dot(p - position, forward);
    return true;
}

// Reverses CameraProject: s.x and s.y are pixels and s.z is the wanted distance along the view. It
// first finds some point on the pixel's line and then slides it to that distance.
bool CameraUnProject(const Vector3f& s, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                     const RectT<int>& viewport, Vector3f& out)
{
    const float x = (s.x - float(viewport.x)) * 2.0f / float(viewport.width) - 1.0f;
    const float y = (s.y - float(viewport.y)) * 2.0f / float(viewport.height) - 1.0f;
    // The depth of 0.95 only selects a point on the pixel's line. Its real distance is measured
    // below and replaced by s.z.
    Vector4f q = MultiplyVector4(clipToWorld, Vector4f(x, y, 0.95f, 1.0f));
    if (std::fabs(q.w) <= 1e-7f)
    {
        out = Vector3f(0, 0, 0);
        return false;
    }
    const Vector3f point(q.x / q.w, q.y / q.w, q.z / q.w);
    const Vector3f forward = -cameraToWorld.GetAxisZ();
    const Vector3f position = cameraToWorld.GetPosition();
    const float depth = Dot(point - position, forward);
    // Protects the division by depth in the perspective case.
    if (std::fabs(depth) < 1e-6f)
    {
        out = Vector3f(0, 0, 0);
        return false;
    }
    // A last row of (0, 0, 0, 1) leaves w at 1, so lines of sight run parallel and the point moves
    // along forward. Otherwise they meet at the camera and the offset from it is scaled: a point
    // at depth 20 and 4 units aside, wanted at depth 5, is scaled by 0.25 and ends 1 unit aside.
    const bool orthographic = clipToWorld.Get(3, 0) == 0.0f && clipToWorld.Get(3, 1) == 0.0f &&
                              clipToWorld.Get(3, 2) == 0.0f && clipToWorld.Get(3, 3) == 1.0f;
    if (orthographic)
        out = point - forward * (depth - s.z);
    else
        out = position + (point - position) * (s.z / depth);
    return true;
}

// When the projection fails the result is (0, 0, 0), which is also a possible screen point.
// Callers that must tell the two apart pass success.
Vector3f Camera::WorldToScreenPoint(const Vector3f& point, bool* success) const
{
    Vector3f out;
    const bool ok = CameraProject(point, GetCameraToWorldMatrix(), GetWorldToClipMatrix(), GetScreenViewportRectInt(true), out);
    if (success != nullptr)
        *success = ok;
    return out;
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& point) const
{
    const Rectf rect = GetCameraRect(true, true);
    // Only x and y are normalized; z stays a distance in world units, which lets
    // ViewportToWorldPoint use the result directly.
    return Vector3f((point.x - rect.x) / rect.width, (point.y - rect.y) / rect.height, point.z);
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& point) const
{
    return ScreenToViewportPoint(WorldToScreenPoint(point));
}

// The z of the point is the distance from the camera along its view, so z = 0 on a perspective
// camera gives the camera's own position for any pixel.
Vector3f Camera::ScreenToWorldPoint(const Vector3f& point) const
{
    Matrix4x4f clipToWorld;
    InvertMatrix4x4_Full(GetWorldToClipMatrix(), clipToWorld);
    const RectT<int> rect = GetScreenViewportRectInt(true);
    Vector3f out;
    if (!CameraUnProject(point, GetCameraToWorldMatrix(), clipToWorld, rect, out))
    {
        ErrorStringObject(Format("Screen position out of view frustum (screen pos %f, %f, %f) (Camera rect %d %d %d %d)",
                                 point.x, point.y, point.z, rect.x, rect.y, rect.width, rect.height).c_str(),
                          GetInstanceID());
        return Vector3f(0, 0, 0);
    }
    return out;
}

// The inverse of ScreenToViewportPoint. Both use the unrounded camera rectangle, so they cancel
// out.
Vector3f Camera::ViewportToScreenPoint(const Vector3f& point) const
{
    const Rectf rect = GetCameraRect(true, true);
    return Vector3f(rect.x + point.x * rect.width, rect.y + point.y * rect.height, point.z);
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& point) const
{
    return ScreenToWorldPoint(ViewportToScreenPoint(point));
}

Vector3f Camera::ViewportToCameraPoint(const Vector3f& point) const
{
    const Vector4f ndc(2.0f * point.x - 1.0f, 2.0f * point.y - 1.0f,
                       2.0f * ((point.z - m_State.nearClip) / m_State.farClip) - 1.0f, 1.0f);
    Matrix4x4f inverse;
    InvertMatrix4x4_Full(GetProjectionMatrix(), inverse);
    const Vector4f v = MultiplyVector4(inverse, ndc);
    // The division undoes the perspective for x and y. The z that is returned is the caller's own,
    // not the one that came out of the inverse projection.
    if (std::fabs(v.w) > 1e-7f)
        return Vector3f(v.x / v.w, v.y / v.w, point.z);
    return Vector3f(0, 0, point.z);
}

// The ray starts on the near plane under the pixel, not at the camera.
Ray Camera::ScreenPointToRay(const Vector2f& point) const
{
    const RectT<int> rect = GetScreenViewportRectInt(true);
    Matrix4x4f clipToWorld;
    InvertMatrix4x4_Full(GetWorldToClipMatrix(), clipToWorld);
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    // An empty rectangle at or before the origin fails without a log entry; other failures are
    // logged. The ray returned then starts at the camera and points along world z.
    auto fail = [&]() {
        const bool degenerate = rect.x <= 0 && rect.y <= 0 && rect.width <= 0 && rect.height < 1;
        if (!degenerate)
            ErrorStringObject(Format("Screen position out of view frustum (screen pos %f, %f) (Camera rect %d %d %d %d)",
                                     point.x, point.y, rect.x, rect.y, rect.width, rect.height).c_str(),
                              GetInstanceID());
        return Ray(GetPosition(), Vector3f(0, 0, 1));
    };
    Vector3f first;
    if (!CameraUnProject(Vector3f(point.x, point.y, m_State.nearClip), cameraToWorld, clipToWorld, rect, first))
        return fail();
    // Orthographic lines of sight are parallel, so the viewing direction serves for all pixels and
    // no second point is needed.
    if (m_State.orthographic)
        return Ray(first, Normalize(-cameraToWorld.GetAxisZ()));
    Vector3f second;
    // A second point on the same pixel's line, 1000 units further in, gives the direction. The
    // long base keeps rounding in the two points from tilting the ray much.
    if (!CameraUnProject(Vector3f(point.x, point.y, m_State.nearClip + 1000.0f), cameraToWorld, clipToWorld, rect, second))
        return fail();
    return Ray(first, Normalize(second - first));
}

// Takes six planes from the culling matrix, then replaces near (4) and far (5) with planes built
// from the camera's axis and position. In both paths baseFarDistance is the far plane's distance
// without farDistance, so a caller can move that plane by adding another range.
void Camera::CalculateFrustumPlanes(Plane planes[6], const Matrix4x4f& cullingMatrix, float farDistance,
                                    float& baseFarDistance, bool force) const
{
    ExtractProjectionPlanes(cullingMatrix, planes);
    if (!m_State.implicitWorldToCameraMatrix && !force)
    {
        baseFarDistance = planes[5].distance - farDistance;
        return;
    }
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    Vector3f z = cameraToWorld.GetAxisZ();
    const float length = Magnitude(z);
    z = length > 1e-5f ? z / length : Vector3f(0, 0, 0);
    const Vector3f position = GetPosition();
    // The z axis points backwards. For a camera at (0, 0, 10) looking along world +z, z is (0, 0,
    // -1). With near 1 and far 100 the near plane is (0, 0, 1) with -11, zero at depth coordinate
    // 11, and the far plane is (0, 0, -1) with 110, zero at 110. baseFarDistance is then 10.
    planes[4] = Plane(-z, Dot(z, position) - m_State.nearClip);
    planes[5] = Plane(z, -Dot(z, position) + farDistance);
    baseFarDistance = -Dot(z, position);
}

CameraRenderingParams Camera::ExtractCameraRenderingParams() const
{
    CameraRenderingParams params;
    params.worldToCamera = GetWorldToCameraMatrix();
    params.projection = GetProjectionMatrix();
    // Taken from the inverted view matrix, so a view matrix set by hand moves the reported
    // position with it.
    params.worldPosition = GetCameraToWorldMatrix().GetPosition();
    return params;
}

// Measures the bottom edge of the view at the far distance by unprojecting its two corners. An
// orthographic view from -10 to 10 gives 20.
float Camera::CalculateFarPlaneWorldSpaceLength() const
{
    const RectT<int> rect = GetScreenViewportRectInt(true);
    const Vector3f a = ScreenToWorldPoint(Vector3f(float(rect.x), float(rect.y), m_State.farClip));
    const Vector3f b = ScreenToWorldPoint(Vector3f(float(rect.x + rect.width), float(rect.y), m_State.farClip));
    return Magnitude(b - a);
}
