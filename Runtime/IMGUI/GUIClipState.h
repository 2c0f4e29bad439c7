#pragma once
// The clip stack of one display's immediate-mode GUI: nested clip rectangles
// with their scroll and render offsets, the GUI matrix, and what follows from
// them (the visible part of the innermost clip, the event's mouse values in
// its coordinates and, for repaints, the viewport, projection and clip-texture
// matrix that keep drawing inside it). GUI coordinates are points, origin at
// the display's top left, y down. Main thread only.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

#include <cstdint>

struct InputEvent;
class Texture2D;

// One stack entry, 14 floats.
struct GUIClip
{
    // Absolute GUI coordinates, already cut to the parent.
    Rectf screenRect;
    // As pushed, relative to the parent.
    Rectf physicalRect;
    // The pushed scroll, corrected by what the parent cut off at left and top.
    Vector2f scrollOffset;
    Vector2f globalScrollOffset;
    Vector2f renderOffset;
};
static_assert(sizeof(GUIClip) == 14 * sizeof(float), "a GUIClip is 14 floats");

class GUIClipState
{
public:
    static const Rectf kRootClipRect;
    // Stands for an empty stack: there a local position equals the absolute one.
    static const GUIClip kRootGUIClip;

    GUIClipState();

    void BeginOnGUI(InputEvent& event);
    // Complains about and empties an unbalanced stack (except for Ignore and
    // Used events) and gives the event its absolute mouse values back.
    void EndOnGUI(InputEvent& event);
    // Empties the stack without a message.
    void EndThroughException();

    void Push(InputEvent& event, const Rectf& rect, const Vector2f& scrollOffset, const Vector2f& renderOffset);
    void Pop(InputEvent& event);
    // A matrix that cannot be inverted is refused with an error; nothing changes.
    void SetUserMatrix(InputEvent& event, const Matrix4x4f& matrix);
    void Apply(InputEvent& event);
    // Absolute to the innermost clip's local coordinates.
    Vector2f Clip(const Vector2f& absolute) const;
    void CalculateMouseValues(InputEvent& event);
    // Device projection := ortho(left, right, bottom, top, -1, 100) * matrix; view := identity.
    static void LoadPixelMatrix(float left, float right, float bottom, float top, const Matrix4x4f& matrix);
    float EstimatedPixelPerPointScale() const { return pixelsPerPointEstimate; }

    const dynamic_array<GUIClip>& GetClips() const { return clips; }
    const Matrix4x4f& GetUserMatrix() const { return userMatrix; }
    const Matrix4x4f& GetCombinedMatrix() const { return combinedMatrix; }
    const Rectf& GetVisibleRect() const { return visibleRect; }
    const Rectf& GetTopmostRect() const { return topmostRect; }
    bool IsMouseInside() const { return mouseInside != 0; }

    dynamic_array<GUIClip> clips;
    float pixelsPerPointEstimate;
    Matrix4x4f userMatrix;
    Matrix4x4f inverseUserMatrix;
    Matrix4x4f combinedMatrix;
    Matrix4x4f inverseCombinedMatrix;
    Vector2f absoluteMousePosition;
    Vector2f absoluteLastMousePosition;
    Rectf visibleRect;
    Rectf topmostRect;
    // 0 or -1.
    int32_t mouseInside;

private:
    void ApplyRepaint(const InputEvent& event);
};

// GUIStyle::SetGUIClipRect stores the current GUI clip rectangle and writes
// the device's built-in clip-texture matrix ("vorla_GUIClipTextureMatrix")
// that maps it onto the clip texture's opaque interior (texture coordinates
// 0.0625 to 0.9375); a width or height of 0 or less gives an infinite scale on
// that axis.
const Rectf& GetGUIClipRect();
// The matrix GUIStyle::SetGUIClipRect writes for rect.
Matrix4x4f GUIClipTextureMatrixFor(const Rectf& rect);

// The 16 x 16 alpha texture "VorlaGUIClip" (opaque inside a one-texel
// transparent border), made on first call and bound as the global texture
// "_GUIClipTexture" of the shared pass context. Null while textures cannot
// be made.
Texture2D* InitializeGUIClipTexture();
// Clean-up forgets the clip texture (the object model owns it), so that the
// next use after a new start makes and binds one on the device then present.
void ForgetGUIClipTexture();
