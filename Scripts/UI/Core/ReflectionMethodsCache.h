#pragma once
// ReflectionMethodsCache: the physics queries the UI raycasters use, found
// once per process by name and exact signature on VorlaEngine.Physics and
// VorlaEngine.Physics2D and kept as typed delegates. A field is null when its
// query is missing; callers test it before calling. Main thread.

#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/Engine/PhysicsScripts.h"

#include <cstdint>

namespace UIScripts
{
struct ReflectionMethodsCacheScript
{
    DravikObject header;
    DravikObject* raycast3D;                       // Raycast3DCallback
    DravikObject* raycast3DAll;                    // RaycastAllCallback
    DravikObject* raycast2D;                       // Raycast2DCallback
    DravikObject* getRayIntersectionAll;           // GetRayIntersectionAllCallback
    DravikObject* getRayIntersectionAllNonAlloc;   // GetRayIntersectionAllNonAllocCallback
    DravikObject* getRaycastNonAlloc;              // GetRaycastNonAllocCallback
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.ReflectionMethodsCache";
};

// The one instance, made with its lookups on first use.
ReflectionMethodsCacheScript* ReflectionMethodsCacheSingleton();
// A new instance with fresh lookups, as the singleton's construction makes it.
ReflectionMethodsCacheScript* NewReflectionMethodsCache();

// The bound queries; each needs its field set. Arrays are RaycastHit[] and RaycastHit2D[].
DravikArray* CacheRaycast3DAll(ReflectionMethodsCacheScript* cache, VorlaEngineScripts::RayScript ray, float distance, int32_t layerMask);
int32_t CacheGetRaycastNonAlloc(ReflectionMethodsCacheScript* cache, VorlaEngineScripts::RayScript ray, DravikArray* hits, float distance,
                                int32_t layerMask);
DravikArray* CacheGetRayIntersectionAll(ReflectionMethodsCacheScript* cache, VorlaEngineScripts::RayScript ray, float distance,
                                        int32_t layerMask);
int32_t CacheGetRayIntersectionAllNonAlloc(ReflectionMethodsCacheScript* cache, VorlaEngineScripts::RayScript ray, DravikArray* hits,
                                           float distance, int32_t layerMask);
} // namespace UIScripts
