/*
 * Turns a pointer position into hits on 3D colliders and publishes the class that does so to the
 * managed runtime. A cast starts by resolving the event camera, builds the ray and its length from
 * that camera, asks the physics method cache for hits, and appends one result per hit, nearest
 * first. The hit array and the limit it was made for live on the raycaster between casts, so a
 * fixed limit doesn't need a new array each time. The tables in the unnamed namespace bind managed
 * names to these functions.
 */
#include "Scripts/UI/Events/PhysicsRaycaster.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Engine/AttributeScripts.h"
#include "Scripts/Engine/PhysicsScripts.h"
#include "Scripts/UI/Core/ReflectionMethodsCache.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

constexpr int32_t kNoCameraDepth = 0xFFFFFF;

// Uses the engine's object comparison rather than a raw pointer test, so CompareBaseObjects
// decides what counts as null.
bool IsNull(void* object)
{
    return CompareBaseObjects(static_cast<ObjectScript*>(object), nullptr);
}

// The minimum edges belong to the rectangle and the maximum edges don't: with x from 0 and width
// 1920, x = 0 is inside and x = 1920 is outside.
bool Contains(const RectScript& r, Vector2Script p)
{
    return p.x >= r.m_XMin && p.x < r.m_XMin + r.m_Width && p.y >= r.m_YMin && p.y < r.m_YMin + r.m_Height;
}

void Construct(PhysicsRaycasterScript* self)
{
    // Sets every bit, so until a mask is assigned only the camera's culling mask limits the
    // layers.
    self->m_EventMask.m_Mask = -1;
}

int32_t DepthBody(PhysicsRaycasterScript* self)
{
    CameraScript* camera = PhysicsRaycasterEventCamera(self);
    return camera != nullptr ? static_cast<int32_t>(CameraDepth(camera)) : kNoCameraDepth;
}

LayerMaskScript GetEventMask(PhysicsRaycasterScript* self) { return self->m_EventMask; }
void SetEventMask(PhysicsRaycasterScript* self, LayerMaskScript value) { self->m_EventMask = value; }
int32_t GetMaxRayIntersections(PhysicsRaycasterScript* self) { return self->m_MaxRayIntersections; }
void SetMaxRayIntersections(PhysicsRaycasterScript* self, int32_t value) { self->m_MaxRayIntersections = value; }
void ComputeManaged(PhysicsRaycasterScript* self, PointerEventDataScript* eventData, RayScript& ray, float& distance)
{
    PhysicsRaycasterComputeRayAndDistance(self, eventData, ray, distance);
}

constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};
// Offsets come from offsetof, so they follow the struct when it is reordered, but the type names
// are plain strings and must be kept in step by hand.
const DravikFieldDefinition kFields[] = {
    {"m_EventCamera", "VorlaEngine.Camera", offsetof(PhysicsRaycasterScript, m_EventCamera), kDravikFieldFamily | kDravikFieldNotSerialized},
    {"m_EventMask", "VorlaEngine.LayerMask", offsetof(PhysicsRaycasterScript, m_EventMask), kDravikFieldFamily, kStored},
    {"m_MaxRayIntersections", "System.Int32", offsetof(PhysicsRaycasterScript, m_MaxRayIntersections), kDravikFieldFamily, kStored},
    {"m_LastMaxRayIntersections", "System.Int32", offsetof(PhysicsRaycasterScript, m_LastMaxRayIntersections),
     kDravikFieldFamily | kDravikFieldNotSerialized},
    {"m_Hits", "VorlaEngine.RaycastHit[]", offsetof(PhysicsRaycasterScript, m_Hits), kDravikFieldPrivate | kDravikFieldNotSerialized},
};
// get_depth is bound to DepthBody and not to PhysicsRaycasterDepth, because the latter dispatches
// virtually to get_depth and would call itself without end.
const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"get_eventCamera", "VorlaEngine.Camera", "", kOverride | kDravikMethodSpecialName, DravikInstanceThunkFor<&PhysicsRaycasterEventCamera>},
    {"get_depth", "System.Int32", "", kOverride | kDravikMethodNewSlot | kDravikMethodSpecialName, DravikInstanceThunkFor<&DepthBody>},
    {"get_finalEventMask", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&PhysicsRaycasterFinalEventMask>},
    {"get_eventMask", "VorlaEngine.LayerMask", "", kAccessor, DravikInstanceThunkFor<&GetEventMask>},
    {"set_eventMask", "System.Void", "VorlaEngine.LayerMask", kAccessor, DravikInstanceThunkFor<&SetEventMask>},
    {"get_maxRayIntersections", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&GetMaxRayIntersections>},
    {"set_maxRayIntersections", "System.Void", "System.Int32", kAccessor, DravikInstanceThunkFor<&SetMaxRayIntersections>},
    {"ComputeRayAndDistance", "System.Void", "VorlaEngine.UI.PointerEventData,VorlaEngine.Ray&,System.Single&",
     kDravikMethodFamily | kDravikMethodHideBySig, DravikInstanceThunkFor<&ComputeManaged>},
    {"Raycast", "System.Void", "VorlaEngine.UI.PointerEventData,System.Collections.Generic.List`1<VorlaEngine.UI.RaycastResult>", kOverride,
     DravikInstanceThunkFor<&PhysicsRaycasterRaycast>},
};
// A named array with static storage, because a string literal can't be used as a template
// argument.
constexpr char kCameraName[] = "VorlaEngine.Camera";
const DravikAttributeDefinition kAttributes[] = {{"VorlaEngine.RequireComponent", &InitRequireComponent<kCameraName>}};
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "PhysicsRaycaster", "VorlaEngine.UI.BaseRaycaster", kDravikClassPublic, sizeof(PhysicsRaycasterScript), kFields, kMethods,
     kAttributes},
};
} // namespace

CameraScript* PhysicsRaycasterEventCamera(PhysicsRaycasterScript* self)
{
    // Looks on the raycaster's own game object again whenever the stored camera is null. The main
    // camera is only returned, not stored, so a camera added to the object later still takes over.
    if (IsNull(self->m_EventCamera))
        self->m_EventCamera = GetComponent<CameraScript>(GetGameObject(&self->base.base.base.base.base));
    return !IsNull(self->m_EventCamera) ? self->m_EventCamera : CameraMain();
}

// Calls through the managed method so that a derived class's override is honoured. The method is
// looked up once, and the boxed result is unboxed to an int.
int32_t PhysicsRaycasterDepth(PhysicsRaycasterScript* self)
{
    static DravikMethod* const depth = dravik_class_get_method_from_name(UIClass("PhysicsRaycaster"), "get_depth", 0);
    return *static_cast<int32_t*>(dravik_object_unbox(CallVirtual(depth, &self->base.base.base.base.base.base.header)));
}

int32_t PhysicsRaycasterFinalEventMask(PhysicsRaycasterScript* self)
{
    CameraScript* camera = PhysicsRaycasterEventCamera(self);
    // A layer must be in both masks: culling mask 0111 and event mask 0101 leave 0101.
    return camera != nullptr ? CameraCullingMask(camera) & self->m_EventMask.m_Mask : -1;
}

void PhysicsRaycasterComputeRayAndDistance(PhysicsRaycasterScript* self, PointerEventDataScript* eventData, RayScript& ray, float& distance)
{
    CameraScript* camera = PhysicsRaycasterEventCamera(self);
    ray = CameraScreenPointToRay(camera, {eventData->position.x, eventData->position.y, 0.0f});
    const float z = ray.m_Direction.z;
    // Divides the clip range by the ray's z direction: near 0.3, far 1000 and z = 0.5 give 1999.4.
    // A z close to zero gets an infinite length instead of a division by zero.
    distance = Mathf::Approximately(0.0f, z) ? std::numeric_limits<float>::infinity()
                                            : std::fabs((CameraFarClipPlane(camera) - CameraNearClipPlane(camera)) / z);
}

void PhysicsRaycasterRaycast(PhysicsRaycasterScript* self, PointerEventDataScript* eventData, DravikObject* resultAppendList)
{
    CameraScript* camera = PhysicsRaycasterEventCamera(self);
    // Leaves the list untouched when the pointer is outside the camera's pixels. The (-1, -1) that
    // the mouse module reports for a locked cursor fails here for a rectangle starting at 0.
    if (camera == nullptr || !Contains(CameraPixelRect(camera), eventData->position))
        return;
    RayScript ray{};
    float distance = 0.0f;
    PhysicsRaycasterComputeRayAndDistance(self, eventData, ray, distance);
    ReflectionMethodsCacheScript* cache = ReflectionMethodsCacheSingleton();
    int32_t count = 0;
    if (self->m_MaxRayIntersections == 0)
    {
        if (cache->raycast3DAll == nullptr)
            return;
        self->m_Hits = CacheRaycast3DAll(cache, ray, distance, PhysicsRaycasterFinalEventMask(self));
        count = self->m_Hits != nullptr ? static_cast<int32_t>(dravik_array_length(self->m_Hits)) : 0;
    }
    else
    {
        if (cache->getRaycastNonAlloc == nullptr)
            return;
        if (self->m_LastMaxRayIntersections != self->m_MaxRayIntersections)
        {
            // A negative limit makes an empty array, and the clamp below then brings the count to
            // 0.
            self->m_Hits = dravik_array_new(ScriptClassOf<RaycastHitScript>(), static_cast<uint32_t>(std::max(self->m_MaxRayIntersections, 0)));
            self->m_LastMaxRayIntersections = self->m_MaxRayIntersections;
        }
        count = CacheGetRaycastNonAlloc(cache, ray, self->m_Hits, distance, PhysicsRaycasterFinalEventMask(self));
        // Bounds the count by the array's real length, since the loop below indexes by it.
        count = std::clamp(count, 0, static_cast<int32_t>(dravik_array_length(self->m_Hits)));
    }
    RaycastHitScript* hits = count > 0 ? dravik_array_data<RaycastHitScript>(self->m_Hits) : nullptr;
    // Only the first count entries are sorted, as a reused array can hold older hits after them.
    // Hits at equal distance end up in no particular order.
    if (count > 1)
        std::sort(hits, hits + count, [](const RaycastHitScript& a, const RaycastHitScript& b) { return a.m_Distance < b.m_Distance; });
    for (int32_t i = 0; i < count; ++i)
    {
        RaycastResultScript result{};
        result.m_GameObject = GetGameObject(&hits[i].m_Collider->base);
        result.module = &self->base;
        result.distance = hits[i].m_Distance;
        result.worldPosition = hits[i].m_Point;
        result.worldNormal = hits[i].m_Normal;
        result.screenPosition = eventData->position;
        // The list may already hold results when this runs, so numbering continues from its
        // length: with 5 entries present, the first hit gets index 5.
        result.index = static_cast<float>(dravik_list_count(resultAppendList));
        dravik_list_add(resultAppendList, &result);
    }
}

std::span<const DravikClassDefinition> GetPhysicsRaycasterScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
