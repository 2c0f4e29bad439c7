#pragma once
// The transform of UI elements: besides the local pose it keeps a rectangle
// placed inside the parent's rectangle by two anchors, an anchored position,
// a size delta and a pivot. The rectangle and the local position follow from
// these and the parent's rectangle; a move through the plain transform
// interface is turned back into an anchored position. Main thread only.

#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Transform/Transform.h"

namespace UI
{
class RectTransform : public Transform
{
    VORLA_DECLARE_OBJECT(RectTransform, Transform)
    VORLA_DECLARE_SERIALIZE_OBJECT(RectTransform)
public:
    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void SmartReset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateOperation operation) override;
    void ResetReplacement() override;

    void SetAnchorMin(const Vector2f& value);
    void SetAnchorMax(const Vector2f& value);
    void SetAnchoredPosition(const Vector2f& value);
    void SetSizeDelta(const Vector2f& value);
    void SetPivot(const Vector2f& value);
    void SetAnchoredPositionWithoutNotification(const Vector2f& value) { m_AnchoredPosition = value; }
    // Edge 0..3: left, right, top, bottom. Puts both anchors on the edge, the
    // size on the axis, and the rect at inset from the edge: the four setters
    // in that order, each value read just before it is set. False when a
    // notification on the way destroyed the rect transform: the rest is not set.
    bool SetInsetAndSizeFromParentEdge(int edge, float inset, float size);
    void SetLocalPositionZ(float z);

    // The rectangle in the transform's own space, brought up to date.
    Rectf GetRect();
    // Derived afresh when the transform was moved through the plain interface.
    Vector2f GetAnchoredPosition();
    const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
    const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
    const Vector2f& GetPivot() const { return m_Pivot; }

    // Keep the world placement and size across re-parenting.
    void GetWorldSpace(Vector3f& position, Vector2f& size);
    void SetWorldSpace(const Vector3f& position, const Vector2f& size, bool notify);

    // The per-frame step: derives the anchored position of every rect
    // transform moved through the plain interface.
    static void UpdateIfTransformDispatchIsDirty();
    // The hierarchy-change callback for parent changes.
    static void HandleParentHierarchyChanges(const TransformAccess* transforms, uint32_t count);

    void SendReapplyDrivenProperties();
    // Driving from other objects is an editor feature: nothing happens.
    void SetDrivenByObject(Object*) {}
    void SetDrivenProperties(int) {}
    Object* GetDrivenByObject() const { return nullptr; }

    // Equal when each component's bit patterns lie at most maxUlps apart
    // (same sign), or the floats compare equal (only +0 and -0 otherwise).
    static bool CompareVector2fRobust(const Vector2f& a, const Vector2f& b, int maxUlps);

    // Depth of nested rect-transform operations.
    static int s_EnterCounter;

    // Derived values (exposed for the tools and tests).
    void CalculateRefMinMax(Vector2f& refMin, Vector2f& refMax);
    Vector2f CalculateLocalPosition2();
    Vector3f CalculateLocalPosition3();
    Rectf CalculateRectInParentSpace();
    // Bit 1: the local position moved; bit 2: the rect changed.
    int UpdatePosAndRect();
    void UpdatePosAndRectRecursive(bool notify, const Rectf* rect = nullptr);
    // True when it updated a rect transform, and so may have run scripts.
    bool UpdateAnchorPositionIfTransformChanged(bool notify);
    static void UpdateRectTransform(RectTransform& rectTransform, bool notify);

private:
    void SetDefaults();
    // SetInsetAndSizeFromParentEdge once the first setter's walk is made.
    [[gnu::noinline]] bool SetFromParentEdgeAfterWalk(int32_t id, int axis, bool end, float inset, float size, const Vector2f& anchorMin,
                                                      bool walked);

    Rectf m_Rect;
    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_AnchoredPosition;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;
    bool m_ApplyAnchors;
    bool m_RectDirty;
};

void RegisterClass_RectTransform();
} // namespace UI

// What the rect transform asks of higher layers, which install themselves.
// Until then no script is told to reapply driven properties and no game object
// has a sprite renderer.
struct RectTransformHooks
{
    // Calls the script side with the rect transform; only installed while a
    // script manager exists.
    void (*sendReapplyDrivenProperties)(UI::RectTransform& rectTransform);
    // False when the game object has no sprite renderer; otherwise hasSprite
    // tells whether it holds a sprite, with its rect size in pixels, pixels per
    // unit and local bounds.
    bool (*querySpriteRenderer)(GameObject& gameObject, bool& hasSprite, Vector2f& rectSize, float& pixelsPerUnit,
                                Vector3f& boundsCentre, Vector3f& boundsExtents);
};
void SetRectTransformHooks(const RectTransformHooks& hooks);
