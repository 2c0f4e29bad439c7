/*
 * Casts the pointer's ray against 2D colliders and appends one RaycastResult per hit to the
 * caller's list. The PhysicsRaycaster helpers supply camera, ray, distance and layer mask, and
 * ReflectionMethodsCache supplies the query. A limit of zero in m_MaxRayIntersections selects the
 * query that returns an array; another value selects the one that fills m_Hits. The hits are then
 * turned into results in order.
 */
#include "Scripts/UI/Events/Physics2DRaycaster.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Engine/AttributeScripts.h"
#include "Scripts/Engine/PhysicsScripts.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/UI/Core/ReflectionMethodsCache.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <algorithm>

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

// The sprite renderer's script class, null while the player has none.
DravikObject* SpriteRendererType()
{
    DravikType* type = dravik_type_from_name("VorlaEngine.SpriteRenderer", nullptr);
    return type != nullptr ? dravik_class_get_type_object(dravik_class_from_type(type)) : nullptr;
}

// Leaves the decision to the engine's object comparison instead of testing the pointer alone.
bool IsNull(void* object)
{
    return CompareBaseObjects(static_cast<ObjectScript*>(object), nullptr);
}

float Distance(Vector3Script a, Vector3Script b)
{
    const Vector3Script d{a.x - b.x, a.y - b.y, a.z - b.z};
    return Vector3Magnitude(d);
}

// -1 has all 32 bits set, so a new raycaster's mask includes every layer.
void Construct(Physics2DRaycasterScript* self)
{
    self->base.m_EventMask.m_Mask = -1;
}

constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig;
const DravikFieldDefinition kFields[] = {
    {"m_Hits", "VorlaEngine.RaycastHit2D[]", offsetof(Physics2DRaycasterScript, m_Hits), kDravikFieldPrivate | kDravikFieldNotSerialized},
};
const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"Raycast", "System.Void", "VorlaEngine.UI.PointerEventData,System.Collections.Generic.List`1<VorlaEngine.UI.RaycastResult>", kOverride,
     DravikInstanceThunkFor<&Physics2DRaycasterRaycast>},
};
constexpr char kCameraName[] = "VorlaEngine.Camera";
// Declares that the component needs a Camera on its object.
const DravikAttributeDefinition kAttributes[] = {{"VorlaEngine.RequireComponent", &InitRequireComponent<kCameraName>}};
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "Physics2DRaycaster", "VorlaEngine.UI.PhysicsRaycaster", kDravikClassPublic, sizeof(Physics2DRaycasterScript), kFields,
     kMethods, kAttributes},
};
} // namespace

void Physics2DRaycasterRaycast(Physics2DRaycasterScript* self, PointerEventDataScript* eventData, DravikObject* resultAppendList)
{
    PhysicsRaycasterScript* base = &self->base;
    CameraScript* camera = PhysicsRaycasterEventCamera(base);
    // Without a camera there is no ray; the result list stays as it was.
    if (camera == nullptr)
        return;
    RayScript ray{};
    float distance = 0.0f;
    PhysicsRaycasterComputeRayAndDistance(base, eventData, ray, distance);
    ReflectionMethodsCacheScript* cache = ReflectionMethodsCacheSingleton();
    int32_t count = 0;
    if (base->m_MaxRayIntersections == 0)
    {
        // The cache may lack the query; the raycast then adds no results.
        if (cache->getRayIntersectionAll == nullptr)
            return;
        self->m_Hits = CacheGetRayIntersectionAll(cache, ray, distance, PhysicsRaycasterFinalEventMask(base));
        // A null array counts as no hits.
        count = self->m_Hits != nullptr ? static_cast<int32_t>(dravik_array_length(self->m_Hits)) : 0;
    }
    else
    {
        if (cache->getRayIntersectionAllNonAlloc == nullptr)
            return;
        // The buffer is kept between raycasts and replaced when the limit differs from the one
        // last recorded.
        if (base->m_LastMaxRayIntersections != base->m_MaxRayIntersections)
        {
            // A negative limit, such as -3, gives an array of length 0.
            self->m_Hits = dravik_array_new(ScriptClassOf<RaycastHit2DScript>(), static_cast<uint32_t>(std::max(base->m_MaxRayIntersections, 0)));
            base->m_LastMaxRayIntersections = base->m_MaxRayIntersections;
        }
        count = CacheGetRayIntersectionAllNonAlloc(cache, ray, self->m_Hits, distance, PhysicsRaycasterFinalEventMask(base));
        // Keeps the loop inside the buffer: a count of 12 for 8 slots becomes 8, and a negative
        // one becomes 0.
        count = std::clamp(count, 0, static_cast<int32_t>(dravik_array_length(self->m_Hits)));
    }
    const RaycastHit2DScript* hits = count > 0 ? dravik_array_data<RaycastHit2DScript>(self->m_Hits) : nullptr;
    const Vector3Script cameraPosition = TransformGetPosition(GetTransform(&camera->base.base));
    for (int32_t i = 0; i < count; ++i)
    {
        GameObjectScript* go = GetGameObject(&hits[i].m_Collider->base.base);
        DravikObject* spriteType = SpriteRendererType();
        auto* sprite = spriteType != nullptr ? reinterpret_cast<RendererScript*>(GetComponentFastPath(go, spriteType)) : nullptr;
        // Zeroed first, so a hit without a sprite renderer keeps sorting layer and order 0.
        RaycastResultScript result{};
        result.m_GameObject = go;
        result.module = &base->base;
        // 2D hits have no depth, so z is 0 and the distance below runs from the camera to that
        // plane. A camera at (0, 0, -10) and a hit at (3, 4) give the root of 125, about 11.18.
        result.worldPosition = {hits[i].m_Point.x, hits[i].m_Point.y, 0.0f};
        result.worldNormal = {hits[i].m_Normal.x, hits[i].m_Normal.y, 0.0f};
        result.distance = Distance(cameraPosition, result.worldPosition);
        result.screenPosition = eventData->position;
        // The position the result will take in the shared list. If two results are already there,
        // the first hit gets index 2, so it must be read before the add.
        result.index = static_cast<float>(dravik_list_count(resultAppendList));
        if (!IsNull(sprite))
        {
            result.sortingLayer = VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Renderer::get_sortingLayerID()", sprite);
            result.sortingOrder = VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Renderer::get_sortingOrder()", sprite);
        }
        dravik_list_add(resultAppendList, &result);
    }
}

std::span<const DravikClassDefinition> GetPhysics2DRaycasterScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
