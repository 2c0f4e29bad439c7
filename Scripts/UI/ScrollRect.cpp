/*
 * Moves a content rectangle behind a view rectangle by drag, wheel, scrollbar or normalized
 * position. Most of the work uses two boxes in the view's local space, m_ViewBounds and
 * m_ContentBounds, which must be refreshed before offsets or sizes are taken from them. A canvas
 * rebuild first caches facts about the scrollbars, the layout calls may then shrink the view, and
 * the post-layout step fills the boxes and sets m_LayoutRebuilt. From then on LateUpdate applies
 * spring and inertia and raises the value event when the position or a box differs from the
 * remembered one. The tables at the end register it all with the managed runtime.
 */
#include "Scripts/UI/ScrollRect.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/AttributeScripts.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/RectTransformUtilityScripts.h"
#include "Scripts/Engine/UISystemProfilerApiScripts.h"
#include "Scripts/UI/Core/CanvasCalls.h"
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/Events/EventData.h"
#include "Scripts/UI/Layout/LayoutRebuilder.h"
#include "Scripts/UI/Layout/LayoutRects.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Scripts/UI/Utility/SetPropertyUtility.h"

#include <array>
#include <cfloat>
#include <cmath>

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;
using SR = ScrollRectScript;

constexpr const char* kValueMarker = "ScrollRect.value";

DravikObject* AsObject(void* object)
{
    return static_cast<DravikObject*>(object);
}

// Null is decided by the engine's object equality and not by the pointer alone. ViewRect uses a
// plain pointer test in one place, where the question is whether a cast gave a result.
bool IsNull(void* object)
{
    return CompareBaseObjects(static_cast<ObjectScript*>(object), nullptr);
}

ComponentScript* Component(SR* self)
{
    return &self->base.base.base.base;
}

// A scrollbar holds its component part one base level deeper than the scroll view does, hence the
// longer chain.
ComponentScript* BarComponent(ScrollbarScript* bar)
{
    return &bar->base.base.base.base.base;
}

// Returns a reference, so callers can write one axis as well as read it; that is why several of
// them hold non-const copies of vectors they only read. Axis 0 is x, 1 is y and anything else is
// z.
float& AxisOf3(Vector3Script& v, int32_t axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

Vector3Script BoundsSize(const BoundsScript& b)
{
    return {b.m_Extents.x * 2.0f, b.m_Extents.y * 2.0f, b.m_Extents.z * 2.0f};
}

Vector3Script BoundsMin(const BoundsScript& b)
{
    return {b.m_Center.x - b.m_Extents.x, b.m_Center.y - b.m_Extents.y, b.m_Center.z - b.m_Extents.z};
}

Vector3Script BoundsMax(const BoundsScript& b)
{
    return {b.m_Center.x + b.m_Extents.x, b.m_Center.y + b.m_Extents.y, b.m_Center.z + b.m_Extents.z};
}

// Takes a full size and stores half of it, the inverse of BoundsSize: a width of 300 becomes an
// extent of 150.
BoundsScript BoundsFrom(Vector3Script center, Vector3Script size)
{
    return {center, {size.x * 0.5f, size.y * 0.5f, size.z * 0.5f}};
}

bool BoundsEqual(const BoundsScript& a, const BoundsScript& b)
{
    return Vector3Equality(a.m_Center, b.m_Center) && Vector3Equality(a.m_Extents, b.m_Extents);
}

bool Vector2Equal(Vector2Script a, Vector2Script b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    // The limit applies to the squared distance, so points closer than about 0.00001 units count
    // as equal. This keeps rounding noise from moving the content or raising the value event.
    return dx * dx + dy * dy < 9.99999944e-11f;
}

Vector2Script Pivot(RectTransformScript* rect)
{
    Vector2Script value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.RectTransform::INTERNAL_get_pivot(VorlaEngine.Vector2&)", AsObject(rect), &value);
    return value;
}

float UnscaledDeltaTime()
{
    return VORLA_INTERNAL_CALL(float, "VorlaEngine.Time::get_unscaledDeltaTime()");
}

bool IsPlaying()
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Application::get_isPlaying()");
}

// Mathf's smooth damp without a speed limit.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime)
{
    // The floor keeps the division below finite when the smooth time, here the elasticity, is
    // zero.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float factor = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * deltaTime;
    float output = (current - change) + (change + temp) * factor;
    // True when the step passed the target, whichever side it came from. The value then lands on
    // the target and the velocity is cleared, so the spring does not swing past the edge and back.
    if ((target - current > 0.0f) == (output > target))
    {
        output = target;
        velocity = 0.0f;
    }
    else
        velocity = (velocity - omega * temp) * factor;
    return output;
}

RectTransformScript* OwnRect(SR* self)
{
    // Looked up once and kept; the lookup repeats only while the cached rectangle compares equal
    // to null.
    if (IsNull(self->m_RectCache))
        self->m_RectCache = AsRectTransform(GetTransform(Component(self)));
    return self->m_RectCache;
}

RectTransformScript* ViewRect(SR* self)
{
    // The order of choice is the cached rectangle, then the assigned viewport, then the scroll
    // view's own rectangle. With no viewport set, the component is therefore its own view, which
    // UpdateCachedData depends on to rule out expansion.
    if (IsNull(self->m_ViewRectCache))
        self->m_ViewRectCache = self->m_Viewport;
    if (IsNull(self->m_ViewRectCache))
    {
        self->m_ViewRectCache = AsRectTransform(GetTransform(Component(self)));
        // A transform that is not a rectangle cannot serve as a view, so this raises the managed
        // invalid cast exception instead of handing null to callers that use the result at once.
        if (self->m_ViewRectCache == nullptr)
            dravik_raise_exception(dravik_get_exception_invalid_cast());
    }
    return self->m_ViewRectCache;
}

Vector2Script ContentPosition(SR* self)
{
    return RectTransformGetAnchoredPosition(self->m_Content);
}

// Asks for a new layout pass only. Enough when a value read during layout changed, such as a
// spacing; facts cached by UpdateCachedData need SetDirtyCaching.
void SetDirty(SR* self)
{
    if (IsActive(&self->base))
        MarkLayoutForRebuild(OwnRect(self));
}

void SetDirtyCaching(SR* self)
{
    if (!IsActive(&self->base))
        return;
    // Registering the element is what brings a Rebuild call with the prelayout step, where the
    // scrollbar rectangles and expand flags are cached again. Marking the layout alone would let
    // the pass run on the old ones.
    TryRegisterCanvasElementForLayoutRebuild(AsObject(self));
    MarkLayoutForRebuild(OwnRect(self));
}

// Takes four world corners into view space and returns the box around them. Because the minimum
// and maximum are taken after the transform, a rotated or scaled content still gets an upright box
// in the view's axes.
BoundsScript InternalGetBounds(const Vector3Script* corners, const Matrix4x4Script& viewWorldToLocal)
{
    Vector3Script vMin{FLT_MAX, FLT_MAX, FLT_MAX};
    Vector3Script vMax{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    // The matrix is stored by columns: elements 12 to 14 hold the translation, and each output
    // axis takes every fourth element.
    const float* m = viewWorldToLocal.m;
    for (int32_t j = 0; j < 4; ++j)
    {
        const Vector3Script p = corners[j];
        const Vector3Script v{m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                              m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
        vMin = Vector3Min(v, vMin);
        vMax = Vector3Max(v, vMax);
    }
    // Starts as a point at the minimum and is then grown to take in the maximum. A minimum of 0,0
    // and a maximum of 300,100 give centre 150,50 and size 300,100.
    BoundsScript bounds{vMin, {0.0f, 0.0f, 0.0f}};
    // Encapsulate the maximum.
    const Vector3Script lo = Vector3Min(BoundsMin(bounds), vMax);
    const Vector3Script hi = Vector3Max(BoundsMax(bounds), vMax);
    return BoundsFrom({(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f}, {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
}

BoundsScript GetBounds(SR* self)
{
    // Without content the answer is a zero box at the origin, so size comparisons read it as
    // content that fits.
    if (IsNull(self->m_Content))
        return {};
    // The corner array made in Construct is reused for each call, which avoids allocating one for
    // every bounds update.
    RectTransformWorldCorners(self->m_Content, self->m_Corners);
    return InternalGetBounds(CornersOf(self->m_Corners), TransformWorldToLocalMatrix(&ViewRect(self)->base));
}

BoundsScript ViewBoundsNow(SR* self)
{
    const RectScript r = RectOfTransform(ViewRect(self));
    return BoundsFrom({r.m_XMin + r.m_Width * 0.5f, r.m_YMin + r.m_Height * 0.5f, 0.0f}, {r.m_Width, r.m_Height, 0.0f});
}

// Refreshes both boxes from the transforms and then widens the content box to at least the size of
// the view. Offsets and normalized positions count on that: content smaller than the view is
// treated as if it filled it and so has nothing hidden to scroll to.
void UpdateBounds(SR* self)
{
    self->m_ViewBounds = ViewBoundsNow(self);
    self->m_ContentBounds = GetBounds(self);
    // The view box and an empty content box are already stored at this point, so readers do not
    // see the values of a content that has gone.
    if (IsNull(self->m_Content))
        return;
    Vector3Script size = BoundsSize(self->m_ContentBounds);
    Vector3Script centre = self->m_ContentBounds.m_Center;
    const Vector2Script pivot = Pivot(self->m_Content);
    // Changes size and centre in place, which is why the box has to be built again from them
    // afterwards.
    ScrollRectAdjustBounds(self->m_ViewBounds, pivot, size, centre);
    self->m_ContentBounds = BoundsFrom(centre, size);
    if (self->m_MovementType != kScrollRectClamped)
        return;
    // The shift that would close a gap to the view's edges; the box does not take it.
    Vector2Script delta{};
    const Vector3Script contentMin = BoundsMin(self->m_ContentBounds), contentMax = BoundsMax(self->m_ContentBounds);
    const Vector3Script viewMin = BoundsMin(self->m_ViewBounds), viewMax = BoundsMax(self->m_ViewBounds);
    const bool movable[2] = {self->m_Horizontal, self->m_Vertical};
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        if (!movable[axis])
            continue;
        Vector3Script lo = contentMin, hi = contentMax, vlo = viewMin, vhi = viewMax;
        if (AxisOf3(vhi, axis) > AxisOf3(hi, axis))
            AxisOf(delta, axis) = std::min(AxisOf3(vlo, axis) - AxisOf3(lo, axis), AxisOf3(vhi, axis) - AxisOf3(hi, axis));
        else if (AxisOf3(vlo, axis) < AxisOf3(lo, axis))
            AxisOf(delta, axis) = std::max(AxisOf3(vlo, axis) - AxisOf3(lo, axis), AxisOf3(vhi, axis) - AxisOf3(hi, axis));
    }
    if (delta.x * delta.x + delta.y * delta.y > 1.40129846e-45f)
    {
        const Vector2Script position = ContentPosition(self);
        Vector3Script shifted{position.x + delta.x, position.y + delta.y, 0.0f};
        Vector3Script shiftedSize = BoundsSize(self->m_ContentBounds);
        ScrollRectAdjustBounds(self->m_ViewBounds, pivot, shiftedSize, shifted);
    }
}

// Stores the state that LateUpdate compares with. The boxes are copied as they stand, so they must
// be current when this is called; the position is read from the transform.
void UpdatePrevData(SR* self)
{
    self->m_PrevPosition = IsNull(self->m_Content) ? Vector2Script{} : ContentPosition(self);
    self->m_PrevViewBounds = self->m_ViewBounds;
    self->m_PrevContentBounds = self->m_ContentBounds;
}

// Gives the correction that brings the content back within its limits after a move by delta. A
// zero delta asks how far the content is out of place right now.
Vector2Script CalculateOffset(SR* self, Vector2Script delta)
{
    return ScrollRectInternalCalculateOffset(self->m_ViewBounds, self->m_ContentBounds, self->m_Horizontal, self->m_Vertical, self->m_MovementType,
                                             delta);
}

void EnsureLayoutHasRebuilt(SR* self)
{
    // Does its work only until the first post-layout rebuild after enabling. The second test
    // prevents starting a canvas update from inside a running rebuild.
    if (self->m_LayoutRebuilt || IsRebuildingLayout())
        return;
    static DravikMethod* const force = dravik_class_get_method_from_name(CanvasModuleClass("Canvas"), "ForceUpdateCanvases", 0);
    dravik_runtime_invoke(force, nullptr, nullptr, nullptr);
}

// The two moves a derived class may intercept.
void CallSetContentAnchoredPosition(SR* self, Vector2Script position)
{
    // The lookup finds the base method once, and the virtual call then picks the override that
    // belongs to the object. Code here that moves content should go through these wrappers, or a
    // derived class would miss the move.
    static DravikMethod* const method = UIMethod("ScrollRect", "SetContentAnchoredPosition", 1);
    void* arguments[] = {&position};
    CallVirtual(method, AsObject(self), arguments);
}

void CallSetNormalizedPosition(SR* self, float value, int32_t axis)
{
    static DravikMethod* const method = UIMethod("ScrollRect", "SetNormalizedPosition", 2);
    void* arguments[] = {&value, &axis};
    CallVirtual(method, AsObject(self), arguments);
}

void SetContentAnchoredPosition(SR* self, Vector2Script position)
{
    const Vector2Script current = ContentPosition(self);
    // An axis that may not scroll keeps its present coordinate whatever was asked, so callers can
    // pass both axes without checking the flags.
    if (!self->m_Horizontal)
        position.x = current.x;
    if (!self->m_Vertical)
        position.y = current.y;
    // When nothing moves, the boxes are not refreshed either. A caller that needs them current in
    // this case has to update them itself, as OnScroll does.
    if (Vector2Equal(position, current))
        return;
    RectSetAnchoredPosition(self->m_Content, position);
    UpdateBounds(self);
}

// Places the content so that the given share of its hidden length lies before the view's lower or
// left edge. The layout has to be current before the boxes are measured, hence the order of the
// first two calls. The value is not clamped, so numbers outside 0 to 1 move the content past its
// ends.
void SetNormalizedPosition(SR* self, float value, int32_t axis)
{
    EnsureLayoutHasRebuilt(self);
    UpdateBounds(self);
    if (IsNull(self->m_Content))
        return;
    Vector3Script contentSize = BoundsSize(self->m_ContentBounds), viewSize = BoundsSize(self->m_ViewBounds);
    Vector3Script viewMin = BoundsMin(self->m_ViewBounds), contentMin = BoundsMin(self->m_ContentBounds);
    // With content 300 long, a view of 100 starting at 0 and a value of 0.25, 200 is hidden and
    // the content minimum should be at -50. If it is at 0 now, the local position changes by -50.
    const float hidden = AxisOf3(contentSize, axis) - AxisOf3(viewSize, axis);
    const float newContentMin = AxisOf3(viewMin, axis) - value * hidden;
    Vector3Script local = TransformGetLocalPosition(&self->m_Content->base);
    const float newLocal = AxisOf3(local, axis) + newContentMin - AxisOf3(contentMin, axis);
    // Moves of 0.01 units or less are dropped.
    if (std::fabs(AxisOf3(local, axis) - newLocal) > 0.01f)
    {
        AxisOf3(local, axis) = newLocal;
        TransformSetLocalPosition(&self->m_Content->base, local);
        // Speed left over on this axis would carry the content away from the position just set.
        // The other axis keeps its own.
        AxisOf(self->m_Velocity, axis) = 0.0f;
        UpdateBounds(self);
    }
}

bool ScrollingNeeded(SR* self, int32_t axis)
{
    // Outside play mode both axes count as needing to scroll, so the layout is computed with room
    // for the bars and automatic hiding does not switch them off.
    if (!IsPlaying())
        return true;
    Vector3Script content = BoundsSize(self->m_ContentBounds), view = BoundsSize(self->m_ViewBounds);
    // The margin of 0.01 keeps a bar from appearing through rounding when content and view are
    // equally long.
    return AxisOf3(content, axis) > AxisOf3(view, axis) + 0.01f;
}

// ---- scrollbars ----

DravikObject* NewBarListener(SR* self, const char* method)
{
    // The delegate type with one float argument is built by filling in the open generic type,
    // once, and then kept.
    static DravikClass* const actionClass =
        dravik_class_inflate(dravik_class_from_type(dravik_type_from_name("VorlaEngine.Events.VorlaAction`1", nullptr)),
                             std::array<DravikClass*, 1>{dravik_class_from_type(dravik_type_from_name("System.Single", nullptr))});
    // Gives a fresh delegate each time, so removing a listener has to match by target and method
    // and not by identity. The method name must be one registered in kMethods with a single
    // parameter.
    return dravik_delegate_new(actionClass, AsObject(self), UIMethod("ScrollRect", method, 1));
}

void AddBarListeners(SR* self)
{
    if (!IsNull(self->m_HorizontalScrollbar))
        AddVorlaEventListener(self->m_HorizontalScrollbar->m_OnValueChanged, NewBarListener(self, "SetHorizontalNormalizedPosition"));
    if (!IsNull(self->m_VerticalScrollbar))
        AddVorlaEventListener(self->m_VerticalScrollbar->m_OnValueChanged, NewBarListener(self, "SetVerticalNormalizedPosition"));
}

// Mirrors AddBarListeners with the same method names; a change to a name there has to be made here
// too, or the old listener stays attached.
void RemoveBarListeners(SR* self)
{
    if (!IsNull(self->m_HorizontalScrollbar))
        RemoveVorlaEventListener(self->m_HorizontalScrollbar->m_OnValueChanged, NewBarListener(self, "SetHorizontalNormalizedPosition"));
    if (!IsNull(self->m_VerticalScrollbar))
        RemoveVorlaEventListener(self->m_VerticalScrollbar->m_OnValueChanged, NewBarListener(self, "SetVerticalNormalizedPosition"));
}

// Caches what the layout calls need to know about the bars. Rebuild runs it in the prelayout step,
// so later changes to a bar or its parent show up only after the next such rebuild.
void UpdateCachedData(SR* self)
{
    TransformScript* own = GetTransform(Component(self));
    self->m_HBarRect = IsNull(self->m_HorizontalScrollbar) ? nullptr : AsRectTransform(GetTransform(BarComponent(self->m_HorizontalScrollbar)));
    self->m_VBarRect = IsNull(self->m_VerticalScrollbar) ? nullptr : AsRectTransform(GetTransform(BarComponent(self->m_VerticalScrollbar)));
    // Only direct children count. When the view is the scroll view's own rectangle its parent is
    // some other transform, so the test fails and neither expand flag can become true.
    auto isChild = [own](RectTransformScript* rect) { return CompareBaseObjects(reinterpret_cast<ObjectScript*>(TransformGetParent(&rect->base)),
                                                                                reinterpret_cast<ObjectScript*>(own)); };
    const bool viewIsChild = isChild(ViewRect(self));
    // A missing bar passes as a child, so having just one bar does not stop that bar from
    // expanding the view. The null test must come first because isChild reads the rectangle.
    const bool hBarIsChild = IsNull(self->m_HBarRect) || isChild(self->m_HBarRect);
    const bool vBarIsChild = IsNull(self->m_VBarRect) || isChild(self->m_VBarRect);
    const bool allAreChildren = viewIsChild && hBarIsChild && vBarIsChild;
    // Expansion needs three things: view and bars as direct children, this bar present, and the
    // matching visibility mode.
    self->m_HExpandViewport = allAreChildren && !IsNull(self->m_HBarRect) && self->m_HorizontalScrollbarVisibility == kScrollbarAutoHideAndExpandViewport;
    self->m_VExpandViewport = allAreChildren && !IsNull(self->m_VBarRect) && self->m_VerticalScrollbarVisibility == kScrollbarAutoHideAndExpandViewport;
    // The thickness across the scroll direction is what the view has to give up: the height of the
    // horizontal bar and the width of the vertical one.
    self->m_HBarHeight = IsNull(self->m_HBarRect) ? 0.0f : RectSize(self->m_HBarRect, 1);
    self->m_VBarWidth = IsNull(self->m_VBarRect) ? 0.0f : RectSize(self->m_VBarRect, 0);
}

// Sets length and position of the handles from the current boxes. The offset tells how far the
// content is pulled past its edge and shortens the handle while it is.
void UpdateScrollbars(SR* self, Vector2Script offset)
{
    ScrollbarScript* bars[2] = {self->m_HorizontalScrollbar, self->m_VerticalScrollbar};
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        ScrollbarScript* bar = bars[axis];
        if (IsNull(bar))
            continue;
        Vector3Script content = BoundsSize(self->m_ContentBounds), view = BoundsSize(self->m_ViewBounds);
        const float contentSize = AxisOf3(content, axis);
        // A view of 100 over content of 400 gives 0.25; pulled 20 past the edge it gives (100 -
        // 20) / 400 = 0.2. Empty content fills the whole bar, which also avoids dividing by zero.
        const float size = contentSize > 0.0f ? Mathf::Clamp01((AxisOf3(view, axis) - std::fabs(AxisOf(offset, axis))) / contentSize) : 1.0f;
        ScrollbarSetSize(bar, size);
        ScrollbarSet(bar, ScrollRectNormalizedPosition(self, axis), true);
    }
}

void UpdateOneScrollbarVisibility(bool needed, bool axisEnabled, int32_t visibility, ScrollbarScript* bar)
{
    if (IsNull(bar))
        return;
    GameObjectScript* gameObject = GetGameObject(BarComponent(bar));
    // A permanent bar follows the axis switch alone and stays visible even when everything fits.
    // The other two modes follow the need to scroll.
    const bool wanted = visibility == kScrollbarPermanent ? axisEnabled : needed;
    // The active state is written only when it differs, so the call from LateUpdate costs no
    // activation work in an ordinary frame.
    if (GetActiveSelf(gameObject) != wanted)
        SetActive(gameObject, wanted);
}

void UpdateScrollbarVisibility(SR* self)
{
    UpdateOneScrollbarVisibility(ScrollingNeeded(self, 1), self->m_Vertical, self->m_VerticalScrollbarVisibility, self->m_VerticalScrollbar);
    UpdateOneScrollbarVisibility(ScrollingNeeded(self, 0), self->m_Horizontal, self->m_HorizontalScrollbarVisibility, self->m_HorizontalScrollbar);
}

// Plain measurement without the widening done in UpdateBounds: the layout steps need the true
// sizes, since they decide whether a bar is necessary.
void RecomputeBoxes(SR* self)
{
    self->m_ViewBounds = ViewBoundsNow(self);
    self->m_ContentBounds = GetBounds(self);
}

// Fits the view around the bars that expand it. Each bar that appears takes space and can make the
// other one necessary, so the steps run in a fixed order: full size, vertical bar, horizontal bar,
// then the vertical bar once more.
void SetLayoutHorizontal(SR* self)
{
    RectTransformScript* view = ViewRect(self);
    if (self->m_HExpandViewport || self->m_VExpandViewport)
    {
        // Starts from the full area of the parent, so that the need for bars is judged without the
        // space taken by an earlier pass.
        RectSetAnchorMin(view, {0.0f, 0.0f});
        RectSetAnchorMax(view, {1.0f, 1.0f});
        RectSetSizeDelta(view, {0.0f, 0.0f});
        RectSetAnchoredPosition(view, {0.0f, 0.0f});
        // The content may change size with the view, for instance text that wraps, so it is laid
        // out at the new width before it is measured.
        if (!IsNull(self->m_Content))
            ForceRebuildLayoutImmediate(self->m_Content);
        RecomputeBoxes(self);
        if (self->m_VExpandViewport && ScrollingNeeded(self, 1))
        {
            // With anchors at 0 and 1 the size delta is the difference from the parent: a bar 20
            // wide and a spacing of 2 give -22. The narrower view can make the content taller, so
            // it is rebuilt and measured again.
            RectSetSizeDelta(view, {-(self->m_VBarWidth + self->m_VerticalScrollbarSpacing), RectTransformGetSizeDelta(view).y});
            if (!IsNull(self->m_Content))
                ForceRebuildLayoutImmediate(self->m_Content);
            RecomputeBoxes(self);
        }
    }
    if (self->m_HExpandViewport && ScrollingNeeded(self, 0))
    {
        RectSetSizeDelta(view, {RectTransformGetSizeDelta(view).x, -(self->m_HBarHeight + self->m_HorizontalScrollbarSpacing)});
        RecomputeBoxes(self);
    }
    const Vector2Script sizeDelta = RectTransformGetSizeDelta(view);
    // The horizontal bar may have taken the height that made the content fit. This catches that
    // case: height already reduced, width not yet, and vertical scrolling now needed.
    if (self->m_VExpandViewport && ScrollingNeeded(self, 1) && sizeDelta.x == 0.0f && sizeDelta.y < 0.0f)
        RectSetSizeDelta(view, {-(self->m_VBarWidth + self->m_VerticalScrollbarSpacing), sizeDelta.y});
}

// Stretches each bar along its side and leaves the corner free when the other bar is shown. The
// horizontal bar is adjusted only if the vertical one expands the view, and the other way round,
// since that is when the corner is shared.
void UpdateScrollbarLayout(SR* self)
{
    if (self->m_VExpandViewport && !IsNull(self->m_HorizontalScrollbar) && !IsNull(self->m_HBarRect))
    {
        RectTransformScript* bar = self->m_HBarRect;
        RectSetAnchorMin(bar, {0.0f, RectAnchorMin(bar).y});
        RectSetAnchorMax(bar, {1.0f, RectAnchorMax(bar).y});
        RectSetAnchoredPosition(bar, {0.0f, RectTransformGetAnchoredPosition(bar).y});
        // Uses the same sum as the view in SetLayoutHorizontal, so the bar and the view end at the
        // same place. A vertical bar that is not needed gives 0 and the horizontal bar takes the
        // full width.
        const float x = ScrollingNeeded(self, 1) ? -(self->m_VBarWidth + self->m_VerticalScrollbarSpacing) : 0.0f;
        RectSetSizeDelta(bar, {x, RectTransformGetSizeDelta(bar).y});
    }
    if (self->m_HExpandViewport && !IsNull(self->m_VerticalScrollbar) && !IsNull(self->m_VBarRect))
    {
        RectTransformScript* bar = self->m_VBarRect;
        RectSetAnchorMin(bar, {RectAnchorMin(bar).x, 0.0f});
        RectSetAnchorMax(bar, {RectAnchorMax(bar).x, 1.0f});
        RectSetAnchoredPosition(bar, {RectTransformGetAnchoredPosition(bar).x, 0.0f});
        const float y = ScrollingNeeded(self, 0) ? -(self->m_HBarHeight + self->m_HorizontalScrollbarSpacing) : 0.0f;
        RectSetSizeDelta(bar, {RectTransformGetSizeDelta(bar).x, y});
    }
}

// The bars are placed after the horizontal pass has settled the view, and the boxes are then
// measured again because the last steps there may have resized it without measuring.
void SetLayoutVertical(SR* self)
{
    UpdateScrollbarLayout(self);
    RecomputeBoxes(self);
}

// ---- managed members ----

void Construct(SR* self)
{
    self->m_Horizontal = true;
    self->m_Vertical = true;
    self->m_MovementType = kScrollRectElastic;
    // Used as the smooth time of the spring in LateUpdate, so a larger value returns the content
    // more slowly.
    self->m_Elasticity = 0.1f;
    self->m_Inertia = true;
    // The share of the speed that remains after one second of gliding.
    self->m_DecelerationRate = 0.135f;
    self->m_ScrollSensitivity = 1.0f;
    self->m_OnValueChanged = reinterpret_cast<VorlaEventScript*>(dravik_object_new(UIClass("ScrollRect/ScrollRectEvent")));
    ConstructVorlaEvent(self->m_OnValueChanged);
    self->m_Corners = NewCorners();
}

void ConstructEvent(VorlaEventScript* self)
{
    ConstructVorlaEvent(self);
}

bool IsActiveBody(SR* self)
{
    // A scroll view without content counts as inactive, even when the behaviour itself is enabled.
    return UIBehaviourIsActive(&self->base) && !IsNull(self->m_Content);
}

template<auto Field>
auto Get(SR* self)
{
    return self->*Field;
}

// Writes the field and nothing more. These properties need no layout request because LateUpdate
// and the input handlers read them afresh.
template<auto Field, class T>
void Store(SR* self, T value)
{
    self->*Field = value;
}

void SetViewport(SR* self, RectTransformScript* value)
{
    self->m_Viewport = value;
    SetDirtyCaching(self);
}

// The visibility mode feeds the cached expand flags, so the caching variant is needed here, unlike
// for the spacing below.
template<auto Field>
void SetVisibility(SR* self, int32_t value)
{
    self->*Field = value;
    SetDirtyCaching(self);
}

// The spacing is read directly during layout and is not part of the cached data, so a layout pass
// is enough.
template<auto Field>
void SetSpacing(SR* self, float value)
{
    self->*Field = value;
    SetDirty(self);
}

template<auto Field>
void SetScrollbar(SR* self, ScrollbarScript* value)
{
    // The member pointer tells which axis the bar drives, and the handler name follows from it.
    const char* listener = Field == &SR::m_HorizontalScrollbar ? "SetHorizontalNormalizedPosition" : "SetVerticalNormalizedPosition";
    // The old bar is detached before the field is overwritten. In the other order its reference
    // would be lost and it would go on moving this content.
    if (!IsNull(self->*Field))
        RemoveVorlaEventListener((self->*Field)->m_OnValueChanged, NewBarListener(self, listener));
    self->*Field = value;
    if (!IsNull(value))
        AddVorlaEventListener(value->m_OnValueChanged, NewBarListener(self, listener));
    SetDirtyCaching(self);
}

RectTransformScript* GetViewRect(SR* self) { return ViewRect(self); }
Vector2Script GetVelocity(SR* self) { return self->m_Velocity; }
void SetVelocity(SR* self, Vector2Script value) { self->m_Velocity = value; }
float GetHorizontalNormalized(SR* self) { return ScrollRectNormalizedPosition(self, 0); }
float GetVerticalNormalized(SR* self) { return ScrollRectNormalizedPosition(self, 1); }
void SetHorizontalNormalized(SR* self, float value) { CallSetNormalizedPosition(self, value, 0); }
void SetVerticalNormalized(SR* self, float value) { CallSetNormalizedPosition(self, value, 1); }
Vector2Script GetNormalized(SR* self) { return {GetHorizontalNormalized(self), GetVerticalNormalized(self)}; }
// The axes are set one after the other, each with its own measurement, so the second call already
// sees the result of the first.
void SetNormalized(SR* self, Vector2Script value)
{
    CallSetNormalizedPosition(self, value.x, 0);
    CallSetNormalizedPosition(self, value.y, 1);
}

// Called by the canvas update once per step, of which two matter here. Caching has to come before
// layout because SetLayoutHorizontal reads the flags; measuring has to come after it because sizes
// are final only then.
void Rebuild(SR* self, int32_t executing)
{
    if (executing == kCanvasUpdatePrelayout)
        UpdateCachedData(self);
    if (executing != kCanvasUpdatePostLayout)
        return;
    UpdateBounds(self);
    UpdateScrollbars(self, {0.0f, 0.0f});
    // Remembering the state at the end of a rebuild means that a change caused by layout alone is
    // not reported as scrolling by the next LateUpdate.
    UpdatePrevData(self);
    self->m_LayoutRebuilt = true;
}

void OnEnable(SR* self)
{
    AddBarListeners(self);
    // Registration leads to the rebuild that sets m_LayoutRebuilt, which OnDisable cleared.
    TryRegisterCanvasElementForLayoutRebuild(AsObject(self));
}

void OnDisable(SR* self)
{
    UnRegisterCanvasElementForRebuild(AsObject(self));
    RemoveBarListeners(self);
    // Layout done before disabling may be out of date by the next enable, so the next user of the
    // boxes has to make sure of a new one.
    self->m_LayoutRebuilt = false;
    self->m_Velocity = {0.0f, 0.0f};
    MarkLayoutForRebuild(OwnRect(self));
}

void StopMovement(SR* self)
{
    self->m_Velocity = {0.0f, 0.0f};
}

void OnInitializePotentialDrag(SR* self, PointerEventDataScript* eventData)
{
    // Pressing the left button stops a gliding content at once, before it is known whether a drag
    // will follow.
    if (eventData->button == kInputButtonLeft)
        self->m_Velocity = {0.0f, 0.0f};
}

// Records where the cursor and the content were. OnDrag works from these two points and not from
// the last event, so rounding and rubber resistance do not add up over a long drag.
void OnBeginDrag(SR* self, PointerEventDataScript* eventData)
{
    if (eventData->button != kInputButtonLeft || !IsActive(&self->base))
        return;
    UpdateBounds(self);
    // Cleared first, so the point of an earlier drag cannot remain if the conversion below writes
    // nothing.
    self->m_DragStartCursor = {0.0f, 0.0f};
    RectTransformUtilityScreenPointToLocalPointInRectangle(ViewRect(self), eventData->position, PointerEventDataPressEventCamera(eventData),
                                                           self->m_DragStartCursor);
    self->m_DragStartContentPosition = ContentPosition(self);
    self->m_Dragging = true;
}

void OnDrag(SR* self, PointerEventDataScript* eventData)
{
    if (eventData->button != kInputButtonLeft || !IsActive(&self->base))
        return;
    Vector2Script local{};
    // A cursor that cannot be projected onto the view plane leaves the content where it is for
    // this event.
    if (!RectTransformUtilityScreenPointToLocalPointInRectangle(ViewRect(self), eventData->position, PointerEventDataPressEventCamera(eventData), local))
        return;
    UpdateBounds(self);
    // Start position plus cursor travel: content that began at 10, gripped at 5 with the cursor
    // now at 35, should be at 40.
    Vector2Script position{self->m_DragStartContentPosition.x + local.x - self->m_DragStartCursor.x,
                           self->m_DragStartContentPosition.y + local.y - self->m_DragStartCursor.y};
    const Vector2Script current = ContentPosition(self);
    // Adding the offset puts the position exactly on the limit. Clamped movement stops there; for
    // unrestricted movement the offset is zero.
    const Vector2Script offset = CalculateOffset(self, {position.x - current.x, position.y - current.y});
    position.x += offset.x;
    position.y += offset.y;
    if (self->m_MovementType == kScrollRectElastic)
    {
        const Vector3Script view = BoundsSize(self->m_ViewBounds);
        // Gives back part of the distance just removed. Content pulled 100 too far over a view of
        // 200 has an offset of -100, so it returns to the edge and then moves about 43 past it.
        // The sign works out because the rubber delta carries the sign of the offset.
        if (offset.x != 0.0f)
            position.x -= ScrollRectRubberDelta(offset.x, view.x);
        if (offset.y != 0.0f)
            position.y -= ScrollRectRubberDelta(offset.y, view.y);
    }
    CallSetContentAnchoredPosition(self, position);
}

void OnEndDrag(SR* self, PointerEventDataScript* eventData)
{
    // Only the flag is cleared. The speed gathered during the drag stays, and LateUpdate turns it
    // into a glide or a spring back.
    if (eventData->button == kInputButtonLeft)
        self->m_Dragging = false;
}

void OnScroll(SR* self, PointerEventDataScript* data)
{
    if (!IsActive(&self->base))
        return;
    EnsureLayoutHasRebuilt(self);
    UpdateBounds(self);
    // The vertical sign is turned around, so a positive wheel value lowers the content's y
    // position.
    Vector2Script delta{data->scrollDelta.x, -data->scrollDelta.y};
    if (self->m_Vertical && !self->m_Horizontal)
    {
        // With a single scroll axis the stronger wheel direction drives it. On a vertical view a
        // delta of 5,1 becomes 0,5, so a sideways wheel still scrolls.
        if (std::fabs(delta.x) > std::fabs(delta.y))
            delta.y = delta.x;
        delta.x = 0.0f;
    }
    if (self->m_Horizontal && !self->m_Vertical)
    {
        if (std::fabs(delta.y) > std::fabs(delta.x))
            delta.x = delta.y;
        delta.y = 0.0f;
    }
    const Vector2Script current = ContentPosition(self);
    Vector2Script position{current.x + delta.x * self->m_ScrollSensitivity, current.y + delta.y * self->m_ScrollSensitivity};
    // Only clamped movement is limited here. Elastic content may go past its edge, and LateUpdate
    // brings it back.
    if (self->m_MovementType == kScrollRectClamped)
    {
        const Vector2Script offset = CalculateOffset(self, {position.x - current.x, position.y - current.y});
        position.x += offset.x;
        position.y += offset.y;
    }
    CallSetContentAnchoredPosition(self, position);
    // Needed because the move above can end without refreshing the boxes, either when the position
    // did not change or when an override handles it.
    UpdateBounds(self);
}

// Runs the motion of one frame in a fixed order: measure, spring or glide, estimate the drag
// speed, report changes, and last show or hide the bars. It uses unscaled time, so scrolling goes
// on when the game time is slowed or paused.
void LateUpdate(SR* self)
{
    if (IsNull(self->m_Content))
        return;
    EnsureLayoutHasRebuilt(self);
    UpdateBounds(self);
    const float deltaTime = UnscaledDeltaTime();
    Vector2Script offset = CalculateOffset(self, {0.0f, 0.0f});
    // The motion is skipped during a drag, when the cursor owns the position, and when the content
    // is both in place and at rest.
    if (!self->m_Dragging && (!Vector2Equal(offset, {0.0f, 0.0f}) || !Vector2Equal(self->m_Velocity, {0.0f, 0.0f})))
    {
        const Vector2Script current = ContentPosition(self);
        Vector2Script position = current;
        for (int32_t axis = 0; axis < 2; ++axis)
        {
            float& velocity = AxisOf(self->m_Velocity, axis);
            // Decided for each axis separately: content can spring back vertically while it still
            // glides sideways. Elastic content inside its limits has no offset and takes the
            // inertia branch.
            if (self->m_MovementType == kScrollRectElastic && AxisOf(offset, axis) != 0.0f)
            {
                float speed = velocity;
                Vector2Script from = current;
                AxisOf(position, axis) = SmoothDamp(AxisOf(from, axis), AxisOf(from, axis) + AxisOf(offset, axis), speed, self->m_Elasticity, deltaTime);
                // Speeds under one unit per second are set to zero, so the motion comes to an end
                // and the test above can skip later frames.
                if (std::fabs(speed) < 1.0f)
                    speed = 0.0f;
                velocity = speed;
            }
            else if (self->m_Inertia)
            {
                // The power makes the decay independent of the frame rate. At the default rate of
                // 0.135, half a second leaves about 0.37 of the speed, so 1000 falls to roughly
                // 367 however many frames it took.
                velocity *= std::pow(self->m_DecelerationRate, deltaTime);
                if (std::fabs(velocity) < 1.0f)
                    velocity = 0.0f;
                AxisOf(position, axis) += velocity * deltaTime;
            }
            else
                velocity = 0.0f;
        }
        if (self->m_MovementType == kScrollRectClamped)
        {
            // The offset is taken again for the new position, since the first one described the
            // content before it moved.
            offset = CalculateOffset(self, {position.x - current.x, position.y - current.y});
            position.x += offset.x;
            position.y += offset.y;
        }
        CallSetContentAnchoredPosition(self, position);
    }
    // A frame of no time gives no speed; the last estimate stands.
    if (self->m_Dragging && self->m_Inertia && deltaTime > 0.0f)
    {
        const Vector2Script current = ContentPosition(self);
        const Vector2Script newVelocity{(current.x - self->m_PrevPosition.x) / deltaTime, (current.y - self->m_PrevPosition.y) / deltaTime};
        // Blends the measured speed in over time, so one jerky event does not decide the throw. At
        // 0.02 s the weight is 0.2: moving 10 units in that frame is a speed of 500, and a
        // previous speed of 0 becomes 100. From 0.1 s on the new value counts in full.
        const float t = Mathf::Clamp01(deltaTime * 10.0f);
        self->m_Velocity = {self->m_Velocity.x + (newVelocity.x - self->m_Velocity.x) * t, self->m_Velocity.y + (newVelocity.y - self->m_Velocity.y) * t};
    }
    // The boxes are compared as well as the position, so a resized view or content updates the
    // bars and raises the event even if nothing scrolled.
    if (!BoundsEqual(self->m_ViewBounds, self->m_PrevViewBounds) || !BoundsEqual(self->m_ContentBounds, self->m_PrevContentBounds) ||
        !Vector2Equal(ContentPosition(self), self->m_PrevPosition))
    {
        UpdateScrollbars(self, offset);
        UISystemProfilerApiAddMarker(dravik_string_new(kValueMarker), reinterpret_cast<ObjectScript*>(self));
        Vector2Script normalized = GetNormalized(self);
        void* arguments[] = {&normalized};
        InvokeVorlaEvent(self->m_OnValueChanged, arguments);
        // Stored after the event, so a position set by a listener becomes part of the new baseline
        // and is not taken for another change in the next frame.
        UpdatePrevData(self);
    }
    UpdateScrollbarVisibility(self);
}

void OnRectTransformDimensionsChange(SR* self)
{
    SetDirty(self);
}

void Nothing(SR*) {}
// The layout element answers are constants: sizes and priority are -1 whatever the content is, so
// the length of the scrolled content is never reported through this component.
float MinusOne(SR*) { return -1.0f; }
int32_t PriorityMinusOne(SR*) { return -1; }
TransformScript* ElementTransform(SR* self) { return GetTransform(Component(self)); }
bool IsDestroyedBody(SR* self) { return UIBehaviourIsDestroyed(&self->base); }
Vector2Script CalculateOffsetManaged(SR* self, Vector2Script delta) { return CalculateOffset(self, delta); }

constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
constexpr uint32_t kInterfaceGetter = kInterfaceMember | kDravikMethodSpecialName;
constexpr uint32_t kFinalInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
constexpr uint32_t kPublicOverride = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kMessageOverride = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kProtectedSlot = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodNewSlot;
constexpr uint32_t kProtected = kDravikMethodFamily;
constexpr const char* kSR = "VorlaEngine.UI.ScrollRect";
constexpr const char* kEvent = "VorlaEngine.UI.ScrollRect/ScrollRectEvent";
constexpr const char* kMovement = "VorlaEngine.UI.ScrollRect/MovementType";
constexpr const char* kVisibility = "VorlaEngine.UI.ScrollRect/ScrollbarVisibility";
constexpr const char* kPointer = "VorlaEngine.UI.PointerEventData";
constexpr const char* kRect = "VorlaEngine.RectTransform";
constexpr const char* kBar = "VorlaEngine.UI.Scrollbar";

const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};
constexpr char kRectTransformName[] = "VorlaEngine.RectTransform";
const DravikAttributeDefinition kClassAttributes[] = {
    {"VorlaEngine.RequireComponent", &InitRequireComponent<kRectTransformName>},
    {"VorlaEngine.DisallowMultipleComponent"},
};
// Working state: these fields are visible to the runtime but are not saved, and are filled again
// after enabling or on first use.
constexpr uint32_t kScratch = kDravikFieldPrivate | kDravikFieldNotSerialized;

// The managed names on the left are separate from the native members and sometimes differ, as
// m_HasRebuiltLayout does from m_LayoutRebuilt. The native side can be renamed freely, while a
// changed name here alters what managed code and stored data see.
const DravikFieldDefinition kFields[] = {
    {"m_Content", kRect, offsetof(SR, m_Content), kDravikFieldPrivate, kStored},
    {"m_Horizontal", "System.Boolean", offsetof(SR, m_Horizontal), kDravikFieldPrivate, kStored},
    {"m_Vertical", "System.Boolean", offsetof(SR, m_Vertical), kDravikFieldPrivate, kStored},
    {"m_MovementType", kMovement, offsetof(SR, m_MovementType), kDravikFieldPrivate, kStored},
    {"m_Elasticity", "System.Single", offsetof(SR, m_Elasticity), kDravikFieldPrivate, kStored},
    {"m_Inertia", "System.Boolean", offsetof(SR, m_Inertia), kDravikFieldPrivate, kStored},
    {"m_DecelerationRate", "System.Single", offsetof(SR, m_DecelerationRate), kDravikFieldPrivate, kStored},
    {"m_ScrollSensitivity", "System.Single", offsetof(SR, m_ScrollSensitivity), kDravikFieldPrivate, kStored},
    {"m_Viewport", kRect, offsetof(SR, m_Viewport), kDravikFieldPrivate, kStored},
    {"m_HorizontalScrollbar", kBar, offsetof(SR, m_HorizontalScrollbar), kDravikFieldPrivate, kStored},
    {"m_VerticalScrollbar", kBar, offsetof(SR, m_VerticalScrollbar), kDravikFieldPrivate, kStored},
    {"m_HorizontalScrollbarVisibility", kVisibility, offsetof(SR, m_HorizontalScrollbarVisibility), kDravikFieldPrivate, kStored},
    {"m_VerticalScrollbarVisibility", kVisibility, offsetof(SR, m_VerticalScrollbarVisibility), kDravikFieldPrivate, kStored},
    {"m_HorizontalScrollbarSpacing", "System.Single", offsetof(SR, m_HorizontalScrollbarSpacing), kDravikFieldPrivate, kStored},
    {"m_VerticalScrollbarSpacing", "System.Single", offsetof(SR, m_VerticalScrollbarSpacing), kDravikFieldPrivate, kStored},
    {"m_OnValueChanged", kEvent, offsetof(SR, m_OnValueChanged), kDravikFieldPrivate, kStored},
    {"m_PointerStartLocalCursor", "VorlaEngine.Vector2", offsetof(SR, m_DragStartCursor), kScratch},
    {"m_ContentStartPosition", "VorlaEngine.Vector2", offsetof(SR, m_DragStartContentPosition), kScratch},
    {"m_ViewRect", kRect, offsetof(SR, m_ViewRectCache), kScratch},
    {"m_ContentBounds", "VorlaEngine.Bounds", offsetof(SR, m_ContentBounds), kScratch},
    {"m_ViewBounds", "VorlaEngine.Bounds", offsetof(SR, m_ViewBounds), kScratch},
    {"m_Velocity", "VorlaEngine.Vector2", offsetof(SR, m_Velocity), kScratch},
    {"m_Dragging", "System.Boolean", offsetof(SR, m_Dragging), kScratch},
    {"m_PrevPosition", "VorlaEngine.Vector2", offsetof(SR, m_PrevPosition), kScratch},
    {"m_PrevContentBounds", "VorlaEngine.Bounds", offsetof(SR, m_PrevContentBounds), kScratch},
    {"m_PrevViewBounds", "VorlaEngine.Bounds", offsetof(SR, m_PrevViewBounds), kScratch},
    {"m_HasRebuiltLayout", "System.Boolean", offsetof(SR, m_LayoutRebuilt), kScratch},
    {"m_HSliderExpand", "System.Boolean", offsetof(SR, m_HExpandViewport), kScratch},
    {"m_VSliderExpand", "System.Boolean", offsetof(SR, m_VExpandViewport), kScratch},
    {"m_HSliderHeight", "System.Single", offsetof(SR, m_HBarHeight), kScratch},
    {"m_VSliderWidth", "System.Single", offsetof(SR, m_VBarWidth), kScratch},
    {"m_Rect", kRect, offsetof(SR, m_RectCache), kScratch},
    {"m_HorizontalScrollbarRect", kRect, offsetof(SR, m_HBarRect), kScratch},
    {"m_VerticalScrollbarRect", kRect, offsetof(SR, m_VBarRect), kScratch},
    {"m_Tracker", "VorlaEngine.DrivenRectTransformTracker", offsetof(SR, m_Tracker), kDravikFieldPrivate},
    {"m_Corners", "VorlaEngine.Vector3[]", offsetof(SR, m_Corners), kScratch | kDravikFieldInitOnly},
};

// Makes the getter and setter rows for a property whose setter only stores. Properties whose
// change must request a layout are written out in the table with their own setter.
#define VORLA_SR_PROPERTY(name, type, field)                                                                     \
    {"get_" name, type, "", kAccessor, DravikInstanceThunkFor<&Get<&SR::field>>},                             \
    {"set_" name, "System.Void", type, kAccessor, DravikInstanceThunkFor<&Store<&SR::field, decltype(SR::field)>>}

// Names and parameter counts here are also used for lookup in this source: the two virtual moves
// and the two scrollbar handlers are found by name, so renaming a row means changing those strings
// as well.
const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    VORLA_SR_PROPERTY("content", kRect, m_Content),
    VORLA_SR_PROPERTY("horizontal", "System.Boolean", m_Horizontal),
    VORLA_SR_PROPERTY("vertical", "System.Boolean", m_Vertical),
    VORLA_SR_PROPERTY("movementType", kMovement, m_MovementType),
    VORLA_SR_PROPERTY("elasticity", "System.Single", m_Elasticity),
    VORLA_SR_PROPERTY("inertia", "System.Boolean", m_Inertia),
    VORLA_SR_PROPERTY("decelerationRate", "System.Single", m_DecelerationRate),
    VORLA_SR_PROPERTY("scrollSensitivity", "System.Single", m_ScrollSensitivity),
    VORLA_SR_PROPERTY("onValueChanged", kEvent, m_OnValueChanged),
    {"get_viewport", kRect, "", kAccessor, DravikInstanceThunkFor<&Get<&SR::m_Viewport>>},
    {"set_viewport", "System.Void", kRect, kAccessor, DravikInstanceThunkFor<&SetViewport>},
    {"get_horizontalScrollbar", kBar, "", kAccessor, DravikInstanceThunkFor<&Get<&SR::m_HorizontalScrollbar>>},
    {"set_horizontalScrollbar", "System.Void", kBar, kAccessor, DravikInstanceThunkFor<&SetScrollbar<&SR::m_HorizontalScrollbar>>},
    {"get_verticalScrollbar", kBar, "", kAccessor, DravikInstanceThunkFor<&Get<&SR::m_VerticalScrollbar>>},
    {"set_verticalScrollbar", "System.Void", kBar, kAccessor, DravikInstanceThunkFor<&SetScrollbar<&SR::m_VerticalScrollbar>>},
    {"get_horizontalScrollbarVisibility", kVisibility, "", kAccessor, DravikInstanceThunkFor<&Get<&SR::m_HorizontalScrollbarVisibility>>},
    {"set_horizontalScrollbarVisibility", "System.Void", kVisibility, kAccessor,
     DravikInstanceThunkFor<&SetVisibility<&SR::m_HorizontalScrollbarVisibility>>},
    {"get_verticalScrollbarVisibility", kVisibility, "", kAccessor, DravikInstanceThunkFor<&Get<&SR::m_VerticalScrollbarVisibility>>},
    {"set_verticalScrollbarVisibility", "System.Void", kVisibility, kAccessor,
     DravikInstanceThunkFor<&SetVisibility<&SR::m_VerticalScrollbarVisibility>>},
    {"get_horizontalScrollbarSpacing", "System.Single", "", kAccessor, DravikInstanceThunkFor<&Get<&SR::m_HorizontalScrollbarSpacing>>},
    {"set_horizontalScrollbarSpacing", "System.Void", "System.Single", kAccessor,
     DravikInstanceThunkFor<&SetSpacing<&SR::m_HorizontalScrollbarSpacing>>},
    {"get_verticalScrollbarSpacing", "System.Single", "", kAccessor, DravikInstanceThunkFor<&Get<&SR::m_VerticalScrollbarSpacing>>},
    {"set_verticalScrollbarSpacing", "System.Void", "System.Single", kAccessor, DravikInstanceThunkFor<&SetSpacing<&SR::m_VerticalScrollbarSpacing>>},
    {"get_viewRect", kRect, "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&GetViewRect>},
    {"get_velocity", "VorlaEngine.Vector2", "", kAccessor, DravikInstanceThunkFor<&GetVelocity>},
    {"set_velocity", "System.Void", "VorlaEngine.Vector2", kAccessor, DravikInstanceThunkFor<&SetVelocity>},
    {"get_normalizedPosition", "VorlaEngine.Vector2", "", kAccessor, DravikInstanceThunkFor<&GetNormalized>},
    {"set_normalizedPosition", "System.Void", "VorlaEngine.Vector2", kAccessor, DravikInstanceThunkFor<&SetNormalized>},
    {"get_horizontalNormalizedPosition", "System.Single", "", kAccessor, DravikInstanceThunkFor<&GetHorizontalNormalized>},
    {"set_horizontalNormalizedPosition", "System.Void", "System.Single", kAccessor, DravikInstanceThunkFor<&SetHorizontalNormalized>},
    {"get_verticalNormalizedPosition", "System.Single", "", kAccessor, DravikInstanceThunkFor<&GetVerticalNormalized>},
    {"set_verticalNormalizedPosition", "System.Void", "System.Single", kAccessor, DravikInstanceThunkFor<&SetVerticalNormalized>},
    {"Rebuild", "System.Void", "VorlaEngine.UI.CanvasUpdate", kInterfaceMember, DravikInstanceThunkFor<&Rebuild>},
    {"LayoutComplete", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&Nothing>},
    {"GraphicUpdateComplete", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&Nothing>},
    {"get_transform", "VorlaEngine.Transform", "", kFinalInterfaceMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&ElementTransform>},
    {"IsDestroyed", "System.Boolean", "", kDravikMethodPublic | kDravikMethodVirtual, DravikInstanceThunkFor<&IsDestroyedBody>},
    {"IsActive", "System.Boolean", "", kPublicOverride, DravikInstanceThunkFor<&IsActiveBody>},
    {"OnEnable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnEnable>},
    {"OnDisable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnDisable>},
    {"OnRectTransformDimensionsChange", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnRectTransformDimensionsChange>},
    {"LateUpdate", "System.Void", "", kProtectedSlot, DravikInstanceThunkFor<&LateUpdate>},
    {"StopMovement", "System.Void", "", kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot, DravikInstanceThunkFor<&StopMovement>},
    {"OnInitializePotentialDrag", "System.Void", kPointer, kInterfaceMember, DravikInstanceThunkFor<&OnInitializePotentialDrag>},
    {"OnBeginDrag", "System.Void", kPointer, kInterfaceMember, DravikInstanceThunkFor<&OnBeginDrag>},
    {"OnDrag", "System.Void", kPointer, kInterfaceMember, DravikInstanceThunkFor<&OnDrag>},
    {"OnEndDrag", "System.Void", kPointer, kInterfaceMember, DravikInstanceThunkFor<&OnEndDrag>},
    {"OnScroll", "System.Void", kPointer, kInterfaceMember, DravikInstanceThunkFor<&OnScroll>},
    {"SetContentAnchoredPosition", "System.Void", "VorlaEngine.Vector2", kProtectedSlot, DravikInstanceThunkFor<&SetContentAnchoredPosition>},
    {"SetNormalizedPosition", "System.Void", "System.Single,System.Int32", kProtectedSlot, DravikInstanceThunkFor<&SetNormalizedPosition>},
    {"SetHorizontalNormalizedPosition", "System.Void", "System.Single", kDravikMethodPrivate, DravikInstanceThunkFor<&SetHorizontalNormalized>},
    {"SetVerticalNormalizedPosition", "System.Void", "System.Single", kDravikMethodPrivate, DravikInstanceThunkFor<&SetVerticalNormalized>},
    {"CalculateOffset", "VorlaEngine.Vector2", "VorlaEngine.Vector2", kDravikMethodPrivate, DravikInstanceThunkFor<&CalculateOffsetManaged>},
    {"UpdateBounds", "System.Void", "", kProtected, DravikInstanceThunkFor<&ScrollRectUpdateBounds>},
    {"UpdatePrevData", "System.Void", "", kProtected, DravikInstanceThunkFor<&UpdatePrevData>},
    {"SetDirty", "System.Void", "", kProtected, DravikInstanceThunkFor<&SetDirty>},
    {"SetDirtyCaching", "System.Void", "", kProtected, DravikInstanceThunkFor<&SetDirtyCaching>},
    {"CalculateLayoutInputHorizontal", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&Nothing>},
    {"CalculateLayoutInputVertical", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&Nothing>},
    {"get_minWidth", "System.Single", "", kInterfaceGetter, DravikInstanceThunkFor<&MinusOne>},
    {"get_preferredWidth", "System.Single", "", kInterfaceGetter, DravikInstanceThunkFor<&MinusOne>},
    {"get_flexibleWidth", "System.Single", "", kInterfaceGetter, DravikInstanceThunkFor<&MinusOne>},
    {"get_minHeight", "System.Single", "", kInterfaceGetter, DravikInstanceThunkFor<&MinusOne>},
    {"get_preferredHeight", "System.Single", "", kInterfaceGetter, DravikInstanceThunkFor<&MinusOne>},
    {"get_flexibleHeight", "System.Single", "", kInterfaceGetter, DravikInstanceThunkFor<&MinusOne>},
    {"get_layoutPriority", "System.Int32", "", kInterfaceGetter, DravikInstanceThunkFor<&PriorityMinusOne>},
    {"SetLayoutHorizontal", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&SetLayoutHorizontal>},
    {"SetLayoutVertical", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&SetLayoutVertical>},
};
#undef VORLA_SR_PROPERTY

const DravikMethodDefinition kEventMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&ConstructEvent>},
};
const DravikFieldDefinition kMovementFields[] = {
    VORLA_ENUM_MEMBER(kMovement, "Unrestricted", kScrollRectUnrestricted),
    VORLA_ENUM_MEMBER(kMovement, "Elastic", kScrollRectElastic),
    VORLA_ENUM_MEMBER(kMovement, "Clamped", kScrollRectClamped),
};
const DravikFieldDefinition kVisibilityFields[] = {
    VORLA_ENUM_MEMBER(kVisibility, "Permanent", kScrollbarPermanent),
    VORLA_ENUM_MEMBER(kVisibility, "AutoHide", kScrollbarAutoHide),
    VORLA_ENUM_MEMBER(kVisibility, "AutoHideAndExpandViewport", kScrollbarAutoHideAndExpandViewport),
};
// The methods behind these interfaces are rows of kMethods and are registered as virtual; an
// interface added here needs its members added there.
const char* const kInterfaces[] = {"VorlaEngine.UI.IInitializePotentialDragHandler", "VorlaEngine.UI.IBeginDragHandler",
                                   "VorlaEngine.UI.IDragHandler", "VorlaEngine.UI.IEndDragHandler", "VorlaEngine.UI.IScrollHandler",
                                   "VorlaEngine.UI.ICanvasElement", "VorlaEngine.UI.ILayoutElement", "VorlaEngine.UI.ILayoutGroup"};
constexpr uint32_t kNestedEnum = kDravikClassNestedPublic | kDravikClassSealed;

// The nested types name the scroll view as their enclosing class. The event type adds no fields,
// so it has the size of the plain event.
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "ScrollRect", "VorlaEngine.UI.UIBehaviour", kDravikClassPublic, sizeof(SR), kFields, kMethods, kClassAttributes, kInterfaces},
    {kUINamespace, "MovementType", "System.Enum", kNestedEnum, 0, kMovementFields, {}, {}, {}, kSR, 0, "System.Int32"},
    {kUINamespace, "ScrollbarVisibility", "System.Enum", kNestedEnum, 0, kVisibilityFields, {}, {}, {}, kSR, 0, "System.Int32"},
    {kUINamespace, "ScrollRectEvent", "VorlaEngine.Events.VorlaEvent`1<VorlaEngine.Vector2>", kDravikClassNestedPublic | kDravikClassSerializable,
     sizeof(VorlaEventScript), {}, kEventMethods, {}, {}, kSR},
};
} // namespace

// Resistance for pulling past the edge: the result grows ever more slowly and stays below the view
// size. Pulled 100 over a view of 200: 100 * 0.55 / 200 = 0.275, 1 - 1 / 1.275 is about 0.216,
// times 200 is about 43. The sign of the input is kept.
float ScrollRectRubberDelta(float overStretching, float viewSize)
{
    const float sign = overStretching >= 0.0f ? 1.0f : -1.0f;
    return (1.0f - 1.0f / (std::fabs(overStretching) * 0.55f / viewSize + 1.0f)) * viewSize * sign;
}

Vector2Script ScrollRectInternalCalculateOffset(const BoundsScript& viewBounds, const BoundsScript& contentBounds, bool horizontal, bool vertical,
                                                int32_t movementType, Vector2Script delta)
{
    Vector2Script offset{};
    if (movementType == kScrollRectUnrestricted)
        return offset;
    Vector3Script min = BoundsMin(contentBounds), max = BoundsMax(contentBounds);
    const Vector3Script viewMin = BoundsMin(viewBounds), viewMax = BoundsMax(viewBounds);
    // View 0 to 100, content -20 to 280, delta 50: the content would start at 30 and leave a gap,
    // so the offset is -30 and the net move is 20. At most one side is corrected, which is enough
    // when the content is at least as long as the view.
    if (horizontal)
    {
        min.x += delta.x;
        max.x += delta.x;
        if (viewMin.x < min.x)
            offset.x = viewMin.x - min.x;
        else if (viewMax.x > max.x)
            offset.x = viewMax.x - max.x;
    }
    if (vertical)
    {
        min.y += delta.y;
        max.y += delta.y;
        // Vertically the top edge is tested first, so content shorter than the view would be
        // aligned to the top, just as the left edge wins horizontally.
        if (viewMax.y > max.y)
            offset.y = viewMax.y - max.y;
        else if (viewMin.y < min.y)
            offset.y = viewMin.y - min.y;
    }
    return offset;
}

// Widens content that is smaller than the view to the view's size, growing it away from its pivot.
// Both reference arguments are changed; an axis that is already large enough is left alone.
void ScrollRectAdjustBounds(const BoundsScript& viewBounds, Vector2Script contentPivot, Vector3Script& contentSize, Vector3Script& contentPos)
{
    const Vector3Script viewSize = BoundsSize(viewBounds);
    const float excessX = viewSize.x - contentSize.x;
    if (excessX > 0.0f)
    {
        // Content from 0 to 100 in a view of 200 with pivot 0: the centre moves from 50 to 100 and
        // the size becomes 200, so the left edge stays at 0. A pivot of 0.5 leaves the centre
        // alone and grows both sides equally.
        contentPos.x -= excessX * (contentPivot.x - 0.5f);
        contentSize.x = viewSize.x;
    }
    const float excessY = viewSize.y - contentSize.y;
    if (excessY > 0.0f)
    {
        contentPos.y -= excessY * (contentPivot.y - 0.5f);
        contentSize.y = viewSize.y;
    }
}

void ScrollRectUpdateBounds(ScrollRectScript* self)
{
    UpdateBounds(self);
}

float ScrollRectNormalizedPosition(ScrollRectScript* self, int32_t axis)
{
    // Measures afresh on each call, so a read through the property is right even when the content
    // was moved from outside; the stored boxes change as a side effect.
    UpdateBounds(self);
    Vector3Script content = BoundsSize(self->m_ContentBounds), view = BoundsSize(self->m_ViewBounds);
    Vector3Script viewMin = BoundsMin(self->m_ViewBounds), contentMin = BoundsMin(self->m_ContentBounds);
    // With nothing hidden there is no range to divide by, so the answer is one of the two ends,
    // depending on which side the content lies.
    if (AxisOf3(content, axis) <= AxisOf3(view, axis))
        return AxisOf3(viewMin, axis) > AxisOf3(contentMin, axis) ? 1.0f : 0.0f;
    // The share of the hidden length that lies before the view: a view starting at 0 with a size
    // of 100 over content starting at -50 with a size of 300 gives 50 / 200 = 0.25. This is the
    // inverse of SetNormalizedPosition. Content pulled past an edge gives values outside 0 to 1.
    return (AxisOf3(viewMin, axis) - AxisOf3(contentMin, axis)) / (AxisOf3(content, axis) - AxisOf3(view, axis));
}

std::span<const DravikClassDefinition> GetScrollRectScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
