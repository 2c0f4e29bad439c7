/*
 * Backs the managed RectTransformUtility class, partly with arithmetic done here and partly by
 * forwarding to native calls. A screen point becomes a ray, the ray is intersected with the
 * rectangle's plane to give a world point, and that point is taken into the rectangle's own space
 * to give a local one, each function calling the one before it. The flips read layout vectors
 * through generated accessors, rearrange their components and write them back, visiting children
 * first when asked. The tables tie these functions to their managed signatures.
 */
#include "Scripts/Engine/RectTransformUtilityScripts.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Engine/RenderingScripts.h"
#include "Scripts/Engine/UISystemProfilerApiScripts.h"

#include <utility>

namespace VorlaEngineScripts
{
namespace
{
DravikObject* Object(void* handle)
{
    return static_cast<DravikObject*>(handle);
}

// Goes through CompareBaseObjects instead of testing the pointer, so that a wrapper whose engine
// object has been destroyed counts as null too.
bool IsNull(void* object)
{
    return CompareBaseObjects(static_cast<ObjectScript*>(object), nullptr);
}

Vector3Script Cross(Vector3Script a, Vector3Script b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// The rotation applied to the vector.
Vector3Script Rotate(QuaternionScript q, Vector3Script v)
{
    // Computes v + w*t2 + u x t2 with t2 = 2(u x v), which needs no matrix but holds only for a
    // unit quaternion. A half turn about y, q = (0, 1, 0, 0), on v = (0, 0, -1) gives t2 = (-2, 0,
    // 0) and c = (0, 0, 2), so the result is (0, 0, 1).
    const Vector3Script u{q.x, q.y, q.z};
    const Vector3Script t = Cross(u, v);
    const Vector3Script t2{2.0f * t.x, 2.0f * t.y, 2.0f * t.z};
    const Vector3Script c = Cross(u, t2);
    return {v.x + q.w * t2.x + c.x, v.y + q.w * t2.y + c.y, v.z + q.w * t2.z + c.z};
}

// Makes a getter and setter pair for one Vector2 property. The name is a string literal so that it
// joins its neighbours into one signature, and the vector crosses by address because the native
// side takes a Vector2&. Only whole vectors can be written, so changing one axis means get, edit,
// set.
#define VORLA_RECT_VECTOR(Name, name)                                                                                               \
    Vector2Script Get##Name(RectTransformScript* self)                                                                            \
    {                                                                                                                             \
        Vector2Script value{};                                                                                                    \
        VORLA_INTERNAL_CALL(void, "VorlaEngine.RectTransform::INTERNAL_get_" name "(VorlaEngine.Vector2&)", Object(self), &value); \
        return value;                                                                                                             \
    }                                                                                                                             \
    void Set##Name(RectTransformScript* self, Vector2Script value)                                                                \
    {                                                                                                                             \
        VORLA_INTERNAL_CALL(void, "VorlaEngine.RectTransform::INTERNAL_set_" name "(VorlaEngine.Vector2&)", Object(self), &value); \
    }

VORLA_RECT_VECTOR(AnchorMin, "anchorMin")
VORLA_RECT_VECTOR(AnchorMax, "anchorMax")
VORLA_RECT_VECTOR(AnchoredPosition, "anchoredPosition")
VORLA_RECT_VECTOR(SizeDelta, "sizeDelta")
VORLA_RECT_VECTOR(Pivot, "pivot")
#undef VORLA_RECT_VECTOR

float& Axis(Vector2Script& v, int32_t axis)
{
    // Axis 0 is x and every other value is y; there is no range check. The result refers into the
    // caller's vector, which lets the flips assign through it.
    return axis == 0 ? v.x : v.y;
}

Vector2Script Swapped(Vector2Script v)
{
    return {v.y, v.x};
}

template<class Flip>
void FlipChildren(RectTransformScript* rect, Flip flip)
{
    // The walk uses the transform part of the rect. The child count is read again on each pass, so
    // flip must not add, remove or reorder children.
    TransformScript* transform = &rect->base;
    for (int32_t i = 0; i < TransformChildCount(transform); ++i)
    {
        TransformScript* child = TransformGetChild(transform, i);
        // A child that is not a RectTransform is skipped along with everything beneath it, since
        // going deeper is left to flip.
        if (DravikObject* asRect = dravik_object_isinst(Object(child), ScriptClassOf<RectTransformScript>()))
            flip(reinterpret_cast<RectTransformScript*>(asRect));
    }
}

RayScript ScreenPointToRayManaged(CameraScript* camera, Vector2Script screenPoint)
{
    return RectTransformUtilityScreenPointToRay(camera, screenPoint);
}

constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
// The type strings must match the C++ parameters in order and kind, because the compiler cannot
// check one against the other. A trailing & is a by-reference argument and pairs with a C++
// reference.
const DravikMethodDefinition kMethods[] = {
    {"ScreenPointToRay", "VorlaEngine.Ray", "VorlaEngine.Camera,VorlaEngine.Vector2", kPublicStatic, DravikThunkFor<&ScreenPointToRayManaged>},
    {"ScreenPointToWorldPointInRectangle", "System.Boolean",
     "VorlaEngine.RectTransform,VorlaEngine.Vector2,VorlaEngine.Camera,VorlaEngine.Vector3&", kPublicStatic,
     DravikThunkFor<&RectTransformUtilityScreenPointToWorldPointInRectangle>},
    {"ScreenPointToLocalPointInRectangle", "System.Boolean",
     "VorlaEngine.RectTransform,VorlaEngine.Vector2,VorlaEngine.Camera,VorlaEngine.Vector2&", kPublicStatic,
     DravikThunkFor<&RectTransformUtilityScreenPointToLocalPointInRectangle>},
    {"FlipLayoutOnAxis", "System.Void", "VorlaEngine.RectTransform,System.Int32,System.Boolean,System.Boolean", kPublicStatic,
     DravikThunkFor<&RectTransformUtilityFlipLayoutOnAxis>},
    {"FlipLayoutAxes", "System.Void", "VorlaEngine.RectTransform,System.Boolean,System.Boolean", kPublicStatic,
     DravikThunkFor<&RectTransformUtilityFlipLayoutAxes>},
    {"PixelAdjustPoint", "VorlaEngine.Vector2", "VorlaEngine.Vector2,VorlaEngine.Transform,VorlaEngine.Canvas", kPublicStatic,
     DravikThunkFor<&RectTransformUtilityPixelAdjustPoint>},
    {"PixelAdjustRect", "VorlaEngine.Rect", "VorlaEngine.RectTransform,VorlaEngine.Canvas", kPublicStatic,
     DravikThunkFor<&RectTransformUtilityPixelAdjustRect>},
    {"RectangleContainsScreenPoint", "System.Boolean", "VorlaEngine.RectTransform,VorlaEngine.Vector2,VorlaEngine.Camera", kPublicStatic,
     DravikThunkFor<&RectTransformUtilityRectangleContainsScreenPoint>},
};
// The class has static methods only, so its instance size is the bare object header.
const DravikClassDefinition kClasses[] = {
    {"VorlaEngine", "RectTransformUtility", nullptr, kDravikClassPublic | kDravikClassSealed, sizeof(DravikObject), {}, kMethods},
};
} // namespace

RayScript RectTransformUtilityScreenPointToRay(CameraScript* camera, Vector2Script screenPoint)
{
    // Without a live camera, screen coordinates are taken as world coordinates: (320, 240) gives a
    // ray from (320, 240, -100) that reaches the plane z = 0 after 100 units.
    if (!IsNull(camera))
        return CameraScreenPointToRay(camera, {screenPoint.x, screenPoint.y, 0.0f});
    return {{screenPoint.x, screenPoint.y, -100.0f}, {0.0f, 0.0f, 1.0f}};
}

bool RectTransformUtilityScreenPointToWorldPointInRectangle(RectTransformScript* rect, Vector2Script screenPoint, CameraScript* camera,
                                                            Vector3Script& worldPoint)
{
    // Cleared first, so each false return leaves (0, 0, 0) in the output.
    worldPoint = {0.0f, 0.0f, 0.0f};
    const RayScript ray = RectTransformUtilityScreenPointToRay(camera, screenPoint);
    // A null rect raises instead of returning false. The ray has already been built by then, so
    // any camera call comes before this check.
    dravik_raise_if_null(rect);
    QuaternionScript rotation{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Transform::INTERNAL_get_rotation(VorlaEngine.Quaternion&)", Object(rect), &rotation);
    // The plane's normal is the rectangle's local -z axis in world space. Its sign does not affect
    // the hit, because reversing it negates both the numerator and facing below.
    const Vector3Script normal = Vector3Normalize(Rotate(rotation, {0.0f, 0.0f, -1.0f}));
    // Puts the plane in the form dot(normal, p) + distance = 0, with the rectangle's position as
    // the known point on it.
    const float distance = -Vector3Dot(normal, TransformGetPosition(&rect->base));
    const float facing = Vector3Dot(ray.m_Direction, normal);
    // A ray parallel to the plane would make the division below blow up.
    if (Mathf::Approximately(facing, 0.0f))
        return false;
    // Solves the plane equation for the distance along the ray. For an unrotated rect at z = 0 and
    // the cameraless ray above, the normal is (0, 0, -1), facing is -1 and dot(origin, normal) is
    // 100, so enter = -100 / -1 = 100.
    const float enter = (-Vector3Dot(ray.m_Origin, normal) - distance) / facing;
    // Rejects hits at or behind the origin, and the negated form rejects NaN as well.
    if (!(enter > 0.0f))
        return false;
    worldPoint = {ray.m_Origin.x + ray.m_Direction.x * enter, ray.m_Origin.y + ray.m_Direction.y * enter,
                  ray.m_Origin.z + ray.m_Direction.z * enter};
    return true;
}

bool RectTransformUtilityScreenPointToLocalPointInRectangle(RectTransformScript* rect, Vector2Script screenPoint, CameraScript* camera,
                                                            Vector2Script& localPoint)
{
    localPoint = {0.0f, 0.0f};
    Vector3Script world{};
    if (!RectTransformUtilityScreenPointToWorldPointInRectangle(rect, screenPoint, camera, world))
        return false;
    Vector3Script local{};
    VORLA_INTERNAL_CALL(void,
                        "VorlaEngine.Transform::INTERNAL_CALL_InverseTransformPoint(VorlaEngine.Transform,VorlaEngine.Vector3&,VorlaEngine.Vector3&)",
                        Object(rect), &world, &local);
    // The point lies in the rectangle's plane, so its local z is zero up to rounding and can be
    // dropped.
    localPoint = {local.x, local.y};
    return true;
}

void RectTransformUtilityFlipLayoutOnAxis(RectTransformScript* rect, int32_t axis, bool keepPositioning, bool recursive)
{
    if (IsNull(rect))
        return;
    if (recursive)
        FlipChildren(rect, [axis](RectTransformScript* child) { RectTransformUtilityFlipLayoutOnAxis(child, axis, false, true); });
    Vector2Script pivot = GetPivot(rect);
    // Mirrors the pivot about 0.5 on the one axis: 0.25 becomes 0.75. This happens even when
    // positioning is kept.
    Axis(pivot, axis) = 1.0f - Axis(pivot, axis);
    SetPivot(rect, pivot);
    if (keepPositioning)
        return;
    Vector2Script position = GetAnchoredPosition(rect);
    Axis(position, axis) = -Axis(position, axis);
    SetAnchoredPosition(rect, position);
    Vector2Script anchorMin = GetAnchorMin(rect);
    Vector2Script anchorMax = GetAnchorMax(rect);
    // Min is overwritten before max is computed, so its old value has to be saved. Anchors 0.1 and
    // 0.4 become 0.6 and 0.9; crossing the two keeps min no greater than max.
    const float oldMin = Axis(anchorMin, axis);
    Axis(anchorMin, axis) = 1.0f - Axis(anchorMax, axis);
    Axis(anchorMax, axis) = 1.0f - oldMin;
    SetAnchorMin(rect, anchorMin);
    SetAnchorMax(rect, anchorMax);
}

void RectTransformUtilityFlipLayoutAxes(RectTransformScript* rect, bool keepPositioning, bool recursive)
{
    if (IsNull(rect))
        return;
    if (recursive)
        FlipChildren(rect, [](RectTransformScript* child) { RectTransformUtilityFlipLayoutAxes(child, false, true); });
    // Pivot and size are exchanged in both modes: a size delta of (200, 50) becomes (50, 200).
    // Only the position and anchors below depend on keepPositioning.
    SetPivot(rect, Swapped(GetPivot(rect)));
    SetSizeDelta(rect, Swapped(GetSizeDelta(rect)));
    if (keepPositioning)
        return;
    SetAnchoredPosition(rect, Swapped(GetAnchoredPosition(rect)));
    SetAnchorMin(rect, Swapped(GetAnchorMin(rect)));
    SetAnchorMax(rect, Swapped(GetAnchorMax(rect)));
}

Vector2Script RectTransformUtilityPixelAdjustPoint(Vector2Script point, TransformScript* element, ObjectScript* canvas)
{
    // The native call writes its answer here; point is this function's own copy, so the caller's
    // vector cannot change.
    Vector2Script adjusted{};
    VORLA_INTERNAL_CALL(void,
                        "VorlaEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint(VorlaEngine.Vector2&,VorlaEngine.Transform,"
                        "VorlaEngine.Canvas,VorlaEngine.Vector2&)",
                        &point, Object(element), Object(canvas), &adjusted);
    return adjusted;
}

RectScript RectTransformUtilityPixelAdjustRect(RectTransformScript* rect, ObjectScript* canvas)
{
    RectScript adjusted{};
    VORLA_INTERNAL_CALL(void,
                        "VorlaEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustRect(VorlaEngine.RectTransform,VorlaEngine.Canvas,"
                        "VorlaEngine.Rect&)",
                        Object(rect), Object(canvas), &adjusted);
    return adjusted;
}

bool RectTransformUtilityRectangleContainsScreenPoint(RectTransformScript* rect, Vector2Script screenPoint, CameraScript* camera)
{
    // The answer comes back directly as a bool, so only the screen point is passed by address.
    return VORLA_INTERNAL_CALL(bool,
                               "VorlaEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint(VorlaEngine.RectTransform,"
                               "VorlaEngine.Vector2&,VorlaEngine.Camera)",
                               Object(rect), &screenPoint, Object(camera));
}

// The span views a static table and so stays valid for the life of the program.
std::span<const DravikClassDefinition> GetRectTransformUtilityScriptClasses()
{
    return kClasses;
}
} // namespace VorlaEngineScripts
