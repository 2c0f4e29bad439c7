#pragma once
// ScrollRect: a view through which a larger content rect is dragged, wheeled,
// scrolled by its two scrollbars or by code. It keeps the content's and the
// view's boxes in the view's local space, moves the content by its anchored
// position, keeps it inside the view elastically or clamped, lets it coast
// after a drag, and announces each change once per frame. As a layout
// controller it gives the view the room of a hidden scrollbar. Main thread.

#include "Scripts/Engine/EventScripts.h"
#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/UI/Layout/LayoutGroup.h"
#include "Scripts/UI/Scrollbar.h"

namespace UIScripts
{
enum ScrollRectMovementType : int32_t
{
    kScrollRectUnrestricted = 0,
    kScrollRectElastic = 1,
    kScrollRectClamped = 2,
};

enum ScrollbarVisibility : int32_t
{
    kScrollbarPermanent = 0,
    kScrollbarAutoHide = 1,
    kScrollbarAutoHideAndExpandViewport = 2,
};

struct ScrollRectScript
{
    UIBehaviourScript base;
    VorlaEngineScripts::RectTransformScript* m_Content;
    bool m_Horizontal;
    bool m_Vertical;
    int32_t m_MovementType;
    float m_Elasticity;
    bool m_Inertia;
    float m_DecelerationRate;
    float m_ScrollSensitivity;
    VorlaEngineScripts::RectTransformScript* m_Viewport;
    ScrollbarScript* m_HorizontalScrollbar;
    ScrollbarScript* m_VerticalScrollbar;
    int32_t m_HorizontalScrollbarVisibility;
    int32_t m_VerticalScrollbarVisibility;
    float m_HorizontalScrollbarSpacing;
    float m_VerticalScrollbarSpacing;
    VorlaEngineScripts::VorlaEventScript* m_OnValueChanged;
    VorlaEngineScripts::Vector2Script m_DragStartCursor;
    VorlaEngineScripts::Vector2Script m_DragStartContentPosition;
    VorlaEngineScripts::RectTransformScript* m_ViewRectCache;
    VorlaEngineScripts::BoundsScript m_ContentBounds;
    VorlaEngineScripts::BoundsScript m_ViewBounds;
    VorlaEngineScripts::Vector2Script m_Velocity;
    bool m_Dragging;
    VorlaEngineScripts::Vector2Script m_PrevPosition;
    VorlaEngineScripts::BoundsScript m_PrevContentBounds;
    VorlaEngineScripts::BoundsScript m_PrevViewBounds;
    bool m_LayoutRebuilt;
    bool m_HExpandViewport;
    bool m_VExpandViewport;
    float m_HBarHeight;
    float m_VBarWidth;
    VorlaEngineScripts::RectTransformScript* m_RectCache;
    VorlaEngineScripts::RectTransformScript* m_HBarRect;
    VorlaEngineScripts::RectTransformScript* m_VBarRect;
    TrackerSlot m_Tracker;
    DravikArray* m_Corners;   // Vector3[4], reused by every bounds computation
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.ScrollRect";
};

// The damped excess of a pull past an edge; never reaches one view size.
float ScrollRectRubberDelta(float overStretching, float viewSize);
// The correction that brings the content, moved by delta, back to the view's edges.
VorlaEngineScripts::Vector2Script ScrollRectInternalCalculateOffset(const VorlaEngineScripts::BoundsScript& viewBounds,
                                                                    const VorlaEngineScripts::BoundsScript& contentBounds, bool horizontal,
                                                                    bool vertical, int32_t movementType, VorlaEngineScripts::Vector2Script delta);
// Content smaller than the view counts as the view's size, grown away from its pivot.
void ScrollRectAdjustBounds(const VorlaEngineScripts::BoundsScript& viewBounds, VorlaEngineScripts::Vector2Script contentPivot,
                            VorlaEngineScripts::Vector3Script& contentSize, VorlaEngineScripts::Vector3Script& contentPos);

void ScrollRectUpdateBounds(ScrollRectScript* self);
float ScrollRectNormalizedPosition(ScrollRectScript* self, int32_t axis);

std::span<const DravikClassDefinition> GetScrollRectScriptClasses();
} // namespace UIScripts
