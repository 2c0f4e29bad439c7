/*
 * Tracks nested clip rectangles and the GUI matrix during one GUI event, and derives from them the
 * visible area, the local mouse values and, on repaint, the device's projection. BeginOnGUI comes
 * first: it saves the absolute mouse position that later calculations start from. A successful
 * Push, Pop or SetUserMatrix ends in Apply, which recomputes the derived values in a fixed order.
 * EndOnGUI gives the event its absolute values back. The clip rectangle and clip texture at the
 * end are held once for the process, not per GUIClipState.
 */
#include "Runtime/IMGUI/GUIClipState.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr int kEventScrollWheel = 6;
constexpr int kEventRepaint = 7;
constexpr int kEventIgnore = 11;
constexpr int kEventUsed = 12;
// "vorla_GUIClipTextureMatrix" in the device's built-in matrix table.
constexpr BuiltinShaderMatrixParam kGUIClipTextureMatrixParam = static_cast<BuiltinShaderMatrixParam>(14);

// The rectangle last passed to SetGUIClipRect, whichever GUIClipState it came from.
Rectf s_GUIClipRect(0, 0, 1, 1);
PPtr<Texture2D> s_GUIClipTexture;

// x' = (m00 x + m01 y + m03) / w with z = 0; (0, 0) for a w too close to 0.
Vector2f MapProjective(const Matrix4x4f& m, const Vector2f& p)
{
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 3);
    if (std::fabs(w) <= 1e-7f)
        return Vector2f(0, 0);
    return Vector2f((m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 3)) / w,
                    (m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 3)) / w);
}

// Leaves out the divide by w, so it agrees with MapProjective only where w is 1, as it is for
// scales, rotations in the plane and translations.
Vector2f MapAffine2D(const Matrix4x4f& m, float x, float y)
{
    return Vector2f(m.Get(0, 0) * x + m.Get(0, 1) * y + m.Get(0, 3), m.Get(1, 0) * x + m.Get(1, 1) * y + m.Get(1, 3));
}

// Left and top edges inclusive, right and bottom exclusive.
bool ContainsPoint(const Rectf& r, const Vector2f& p)
{
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// Strict comparisons: rectangles that merely share an edge do not overlap.
bool Overlaps(const Rectf& a, const Rectf& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The smallest rectangle around both, including any gap between them.
Rectf Union(const Rectf& a, const Rectf& b)
{
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const float x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return Rectf(x0, y0, x1 - x0, y1 - y0);
}

// The length of a transformed unit axis, which is the scale along it; a rotation does not change
// it.
float ColumnLength(const Matrix4x4f& m, int column)
{
    const float x = m.Get(0, column), y = m.Get(1, column), z = m.Get(2, column);
    return std::sqrt(x * x + y * y + z * z);
}

template<class T>
T* CreateHiddenObject()
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (object == nullptr)
        return nullptr;
    object->Reset();
    object->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return object;
}
} // namespace

// Has to be defined before kRootGUIClip, which copies it during initialization. The root scroll of
// 10000 cancels the origin of -10000: x = 50 gives 50 + 10000 - 10000 = 50.
const Rectf GUIClipState::kRootClipRect(-10000, -10000, 40000, 40000);
const GUIClip GUIClipState::kRootGUIClip = {GUIClipState::kRootClipRect, GUIClipState::kRootClipRect,
                                            Vector2f(10000, 10000), Vector2f(0, 0), Vector2f(0, 0)};

// topmostRect gets its value in BeginOnGUI, so that call has to precede anything that reaches
// Apply.
GUIClipState::GUIClipState()
    : clips(kMemDefault)
    , pixelsPerPointEstimate(1.0f)
    , userMatrix(Matrix4x4f::identity)
    , inverseUserMatrix(Matrix4x4f::identity)
    , combinedMatrix(Matrix4x4f::identity)
    , inverseCombinedMatrix(Matrix4x4f::identity)
    , absoluteMousePosition(0, 0)
    , absoluteLastMousePosition(0, 0)
    , mouseInside(0)
{
}

void GUIClipState::BeginOnGUI(InputEvent& event)
{
    // Saved before Apply, which replaces the event's mouse position with a local one. The previous
    // position follows from the delta: position 100 with delta 3 gives 97.
    absoluteMousePosition = event.mousePosition;
    absoluteLastMousePosition = Vector2f(event.mousePosition.x - event.delta.x, event.mousePosition.y - event.delta.y);
    userMatrix = inverseUserMatrix = combinedMatrix = inverseCombinedMatrix = Matrix4x4f::identity;
    clips.clear();
    topmostRect = kRootClipRect;
    Apply(event);
}

void GUIClipState::EndOnGUI(InputEvent& event)
{
    // Ignore and Used events may end with clips still on the stack; the next BeginOnGUI clears
    // them.
    if (event.type != kEventIgnore && event.type != kEventUsed && !clips.empty())
    {
        ErrorString("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
        clips.clear();
    }
    pixelsPerPointEstimate = 1.0f;
    event.mousePosition = absoluteMousePosition;
    // The difference of the two saved positions gives the incoming delta again, whatever clip or
    // matrix was active last. This holds for scroll-wheel events too, as their previous position
    // was also derived from the delta.
    event.delta = Vector2f(absoluteMousePosition.x - absoluteLastMousePosition.x,
                           absoluteMousePosition.y - absoluteLastMousePosition.y);
}

void GUIClipState::EndThroughException()
{
    clips.clear();
}

// Takes rect in the parent's local coordinates and stores it in absolute ones, cut to the parent.
// Take a parent at y 100, 200 high, with scroll -50, and a rect at y 20, 100 high. It lands at 70
// to 170 and is cut to 100 to 170, and its scroll becomes -30. A mouse at absolute y 100 then
// reads 100 - 100 + 30 = 30, which is right for content whose first 30 points are hidden.
void GUIClipState::Push(InputEvent& event, const Rectf& rect, const Vector2f& scrollOffset, const Vector2f& renderOffset)
{
    float x = rect.x, y = rect.y, xMax = rect.x + rect.width, yMax = rect.y + rect.height;
    Vector2f scroll = scrollOffset;
    Vector2f parentGlobalScroll(0, 0), parentRender(0, 0);
    // The first clip has no parent: it is taken as absolute and is not cut.
    if (!clips.empty())
    {
        const GUIClip& parent = clips.back();
        const float dx = parent.screenRect.x + parent.scrollOffset.x;
        const float dy = parent.screenRect.y + parent.scrollOffset.y;
        x += dx;
        xMax += dx;
        y += dy;
        yMax += dy;
        // What is cut off at the left goes into the scroll, so local coordinates still count from
        // the uncut edge. Cuts at the right and bottom need no such correction.
        if (x < parent.screenRect.x)
        {
            scroll.x += x - parent.screenRect.x;
            x = parent.screenRect.x;
        }
        if (y < parent.screenRect.y)
        {
            scroll.y += y - parent.screenRect.y;
            y = parent.screenRect.y;
        }
        // The outer max keeps the width from going negative. For a parent spanning 100 to 300 and
        // a clip spanning 350 to 450, xMax becomes 300 and is then raised to 350, giving width 0.
        xMax = std::max(std::min(xMax, parent.screenRect.x + parent.screenRect.width), x);
        yMax = std::max(std::min(yMax, parent.screenRect.y + parent.screenRect.height), y);
        parentGlobalScroll = parent.globalScrollOffset;
        parentRender = parent.renderOffset;
    }
    GUIClip clip;
    clip.screenRect = Rectf(x, y, xMax - x, yMax - y);
    clip.physicalRect = rect;
    clip.scrollOffset = scroll;
    // Sums the scroll of the whole chain, including the corrections for cut edges.
    clip.globalScrollOffset = Vector2f(parentGlobalScroll.x + scroll.x, parentGlobalScroll.y + scroll.y);
    clip.renderOffset = Vector2f(parentRender.x + renderOffset.x, parentRender.y + renderOffset.y);
    clips.push_back(clip);
    Apply(event);
}

void GUIClipState::Pop(InputEvent& event)
{
    // With nothing to pop, the derived values and the event stay as they are.
    if (clips.empty())
    {
        ErrorString("Invalid GUIClip stack popping");
        return;
    }
    clips.pop_back();
    Apply(event);
}

void GUIClipState::SetUserMatrix(InputEvent& event, const Matrix4x4f& matrix)
{
    // Windows and groups set the same matrix again and again: its inverse is known.
    if (std::memcmp(matrix.m_Data, userMatrix.m_Data, sizeof(userMatrix.m_Data)) == 0)
    {
        Apply(event);
        return;
    }
    Matrix4x4f inverse;
    if (!InvertMatrix4x4_Full(matrix, inverse))
    {
        ErrorString("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale "
                    "by 0 on Z-axis?");
        return;
    }
    // Matrix and inverse are replaced together, and only after the inversion succeeded, so the two
    // always belong to each other.
    userMatrix = matrix;
    inverseUserMatrix = inverse;
    Apply(event);
}

// Recomputes what depends on the stack, the matrix and the saved mouse positions. The order
// matters: the visible rectangle needs the inverse matrix, the mouse test on an empty stack needs
// the visible rectangle, and the repaint step hands that rectangle on.
void GUIClipState::Apply(InputEvent& event)
{
    // The user matrix's inverse is kept beside it.
    combinedMatrix = userMatrix;
    inverseCombinedMatrix = inverseUserMatrix;
    // The mean scale of the x and y axes: scales of 2 and 1 give 1.5.
    pixelsPerPointEstimate = (ColumnLength(combinedMatrix, 0) + ColumnLength(combinedMatrix, 1)) * 0.5f;

    // The whole GUI's rectangle seen through the inverse matrix.
    const Rectf& top = topmostRect;
    // All four corners are needed because a rotation can make any of them the outermost; the box
    // around them is aligned to the axes again.
    const Vector2f corners[4] = {MapAffine2D(inverseCombinedMatrix, top.x, top.y),
                                 MapAffine2D(inverseCombinedMatrix, top.x + top.width, top.y),
                                 MapAffine2D(inverseCombinedMatrix, top.x, top.y + top.height),
                                 MapAffine2D(inverseCombinedMatrix, top.x + top.width, top.y + top.height)};
    Vector2f bMin = corners[0], bMax = corners[0];
    for (const Vector2f& c : corners)
    {
        bMin = Vector2f(std::min(bMin.x, c.x), std::min(bMin.y, c.y));
        bMax = Vector2f(std::max(bMax.x, c.x), std::max(bMax.y, c.y));
    }
    const Rectf bounds(bMin.x, bMin.y, bMax.x - bMin.x, bMax.y - bMin.y);

    if (clips.empty())
        visibleRect = bounds;
    else
    {
        const GUIClip& c = clips.back();
        // In local coordinates the clip's top left corner lies at minus its scroll. A clip 200 by
        // 70 with scroll (0, -30) starts out as (0, 30, 200, 70).
        visibleRect = Rectf(-c.scrollOffset.x, -c.scrollOffset.y, c.screenRect.width, c.screenRect.height);
        const float kTiny = 0.00001f;
        if (visibleRect.width > kTiny && bounds.width > kTiny && bounds.height > kTiny && c.screenRect.height > kTiny)
        {
            // The origin of the GUI's bounds moved into the clip's local coordinates, so that the
            // two rectangles can be intersected there.
            const Vector2f t(bounds.x - (c.screenRect.x + c.scrollOffset.x),
                             bounds.y - (c.screenRect.y + c.scrollOffset.y));
            const float x0 = std::max(t.x, -c.scrollOffset.x);
            const float y0 = std::max(t.y, -c.scrollOffset.y);
            const float x1 = std::min(-c.scrollOffset.x + c.screenRect.width, t.x + bounds.width);
            const float y1 = std::min(-c.scrollOffset.y + c.screenRect.height, t.y + bounds.height);
            visibleRect = Rectf(x0, y0, x1 - x0, y1 - y0);
        }
        else
            visibleRect = Rectf(0, 0, 0, 0);
    }

    CalculateMouseValues(event);
    if (event.type == kEventRepaint)
        ApplyRepaint(event);
}

// Sets up drawing so that a local position lands on its place in the target. The projection spans
// the clip's size while the viewport spans the target, so s shrinks the content to make up for it.
// Take a clip at x 100, 200 wide, on a target 800 wide, with no scroll and one pixel per point: s
// is 0.25, local x 10 becomes 2.5 + 25 = 27.5, and 27.5 / 200 * 800 = 110.
void GUIClipState::ApplyRepaint(const InputEvent& event)
{
    const GUIClip& c = clips.empty() ? kRootGUIClip : clips.back();
    float width = 0, height = 0;
    // An active render texture takes precedence over the event's display as the source of the
    // target size.
    if (RenderTexture* active = RenderTexture::GetActive(0))
    {
        width = float(active->GetWidth());
        height = float(active->GetHeight());
    }
    else if (ScreenManager* screen = GetScreenManagerPtr())
    {
        const Rectf display = screen->GetRect(event.displayIndex);
        width = display.width;
        height = display.height;
    }
    const Vector3f s(std::max(c.screenRect.width, 0.0f) / width, std::max(c.screenRect.height, 0.0f) / height, 1.0f);
    // The render offset moves only what is drawn; Clip does not use it, so mouse positions ignore
    // it.
    const Vector2f o = MapProjective(
        combinedMatrix, Vector2f(c.screenRect.x - c.renderOffset.x, c.screenRect.y - c.renderOffset.y));
    Matrix4x4f t;
    t.SetTranslate(Vector3f(s.x * o.x, s.y * o.y, 0));
    t.Scale(s);

    SetGLViewport(Rectf(0, 0, width, height));
    // The local point shown at the clip's top left corner. Starting the projection there brings
    // the scroll into the drawing.
    const Vector2f q = MapProjective(combinedMatrix, Vector2f(-c.scrollOffset.x, -c.scrollOffset.y));
    const float pixelsPerPoint = GetCurrentGUIPixelsPerPoint();
    const float left = s.x * q.x;
    const float topEdge = s.y * q.y;
    Matrix4x4f placed = t;
    placed *= combinedMatrix;
    // Bottom is the larger value, which makes y grow downwards as GUI coordinates do.
    LoadPixelMatrix(left, left + c.screenRect.width / pixelsPerPoint, topEdge + c.screenRect.height / pixelsPerPoint,
                    topEdge, placed);
    GUIStyle::SetGUIClipRect(visibleRect);
}

// The matrix is undone first, because clip rectangles are kept in coordinates from before it is
// applied. With a clip at (100, 100), scroll (0, -30) and an identity matrix, (150, 120) becomes
// (50, 50).
Vector2f GUIClipState::Clip(const Vector2f& absolute) const
{
    Vector2f p = MapProjective(inverseUserMatrix, absolute);
    if (!clips.empty())
    {
        const GUIClip& c = clips.back();
        p = Vector2f(p.x - c.screenRect.x - c.scrollOffset.x, p.y - c.screenRect.y - c.scrollOffset.y);
    }
    return p;
}

// Starts from the saved absolute positions, not from the event's current ones, so repeated calls
// do not pile up offsets.
void GUIClipState::CalculateMouseValues(InputEvent& event)
{
    event.mousePosition = Clip(absoluteMousePosition);
    const Vector2f m = MapProjective(inverseCombinedMatrix, absoluteMousePosition);
    bool inside;
    // screenRect is absolute, so it is tested with m, which has the matrix undone but no clip
    // offset taken off. On an empty stack the union is tried only when the rectangles overlap;
    // otherwise it would also take in the gap between them.
    if (!clips.empty())
        inside = ContainsPoint(clips.back().screenRect, m);
    else
        inside = ContainsPoint(visibleRect, m) ||
                 (Overlaps(visibleRect, kRootClipRect) && ContainsPoint(Union(visibleRect, kRootClipRect), m));
    mouseInside = inside ? -1 : 0;
    // For the scroll wheel the delta is the event's own scroll amount and must not be replaced by
    // mouse movement. Otherwise both ends pass through Clip: the clip offsets cancel and the
    // matrix scale remains, so a move of 10 under a scale of 2 gives 5.
    if (event.type != kEventScrollWheel)
    {
        const Vector2f last = Clip(absoluteLastMousePosition);
        event.delta = Vector2f(event.mousePosition.x - last.x, event.mousePosition.y - last.y);
    }
}

void GUIClipState::LoadPixelMatrix(float left, float right, float bottom, float top, const Matrix4x4f& matrix)
{
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f projection;
    projection.SetOrtho(left, right, bottom, top, -1.0f, 100.0f);
    projection *= matrix;
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
}

Matrix4x4f GUIClipTextureMatrixFor(const Rectf& rect)
{
    const float kInfinity = std::numeric_limits<float>::infinity();
    // 0.875 is the 14 opaque texels out of 16, and 0.0625 below is the one-texel border. For x 100
    // and width 200 the scale is 0.004375 and the offset -0.375, so 100 maps to 0.0625 and 300 to
    // 0.9375.
    const float sx = rect.width > 0 ? 0.875f / rect.width : kInfinity;
    const float sy = rect.height > 0 ? 0.875f / rect.height : kInfinity;
    Matrix4x4f m(Matrix4x4f::identity);
    m.Get(0, 0) = sx;
    m.Get(1, 1) = sy;
    m.Get(2, 2) = 0;
    m.Get(0, 3) = 0.0625f - rect.x * sx;
    m.Get(1, 3) = 0.0625f - rect.y * sy;
    m.Get(2, 3) = 1.0f;
    m.Get(3, 3) = 1.0f;
    return m;
}

void GUIStyle::SetGUIClipRect(const Rectf& rect)
{
    // Stored even without a device. A device created later gets its matrix at the next call, not
    // from this stored value.
    s_GUIClipRect = rect;
    if (GfxDevice* device = GetUncheckedGfxDevice())
    {
        BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
        values.GetWritableMatrixParam(kGUIClipTextureMatrixParam) = GUIClipTextureMatrixFor(rect);
        values.isDirty = true;
    }
}

const Rectf& GetGUIClipRect()
{
    return s_GUIClipRect;
}

Texture2D* InitializeGUIClipTexture()
{
    // Reads as null before the first use and after ForgetGUIClipTexture, and the texture is then
    // built.
    Texture2D* texture = s_GUIClipTexture;
    if (texture == nullptr)
    {
        texture = CreateHiddenObject<Texture2D>();
        if (texture == nullptr)
            return nullptr;
        texture->SetHideFlags(static_cast<Object::HideFlags>(125));
        texture->InitTexture(16, 16, kTexFormatAlpha8, Texture2D::kNoMipmap, 1, -1, 0, kTexDim2D);
        texture->SetName("VorlaGUIClip");
        ImageReference view;
        if (texture->GetWriteImageReference(&view, 0, 0) && view.IsValid())
        {
            uint8_t* texels = view.GetImageData();
            // Rows are addressed through GetRowBytes because a row may take more than 16 bytes in
            // memory.
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    texels[y * view.GetRowBytes() + x] = (x != 0 && x != 15 && y != 0 && y != 15) ? 255 : 0;
        }
        texture->SetFilterMode(0);
        // Clamping makes coordinates beyond the texture repeat its transparent border; with a
        // repeating wrap the opaque middle would show up again outside the clip.
        texture->SetWrapMode(kTexWrapClamp);
        // Comes after the texel writes, so that the upload carries the finished pattern.
        texture->UpdateImageDataDontTouchMipmap();
        s_GUIClipTexture = texture;
    }
    // Runs on each call, not just on creation, so a texture made before the shared pass context
    // existed is bound by a later call.
    if (g_SharedPassContext != nullptr)
    {
        static const FastTexturePropertyName kClipTextureName("_GUIClipTexture");
        g_SharedPassContext->properties.SetTexture(kClipTextureName, texture);
    }
    return texture;
}

void ForgetGUIClipTexture()
{
    s_GUIClipTexture = PPtr<Texture2D>();
}
