#pragma once
// The raycast module interface (physics installs it with SetRaycastInterface),
// the hit record its casts fill and the particle batch records of its
// particle queries. Main thread only. The box overlap test that the particle
// queries share lives here.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

#include <cstddef>
#include <cstdint>

struct AABB;
struct Ray;
class Collider;
class GameObject;
class Rigidbody;

// Whether a query counts trigger colliders: 0 the physics manager's
// setting, 1 never, 2 always; other values count as 0.
enum QueryTriggerInteraction : int32_t
{
    kQueryTriggerInteractionUseGlobal = 0,
    kQueryTriggerInteractionIgnore = 1,
    kQueryTriggerInteractionCollide = 2,
};

// One ray hit; script copies share this layout byte for byte (the collider
// becomes its script object there).
struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    // The source mesh's triangle index for a mesh hit, all bits set otherwise.
    uint32_t faceID;
    float distance;
    Vector2f uv;
    Collider* collider;
};
static_assert(sizeof(RaycastHit) == 48 && offsetof(RaycastHit, faceID) == 24 && offsetof(RaycastHit, uv) == 32 &&
                  offsetof(RaycastHit, collider) == 40,
              "RaycastHit is copied byte for byte into script records");

// Four particle segments at once, packed by axis.
struct BatchedRaycasts
{
    int32_t particleIndices[4];
    Vector4f startX, startY, startZ;
    Vector4f endX, endY, endZ;
    Vector4f radius;
};

struct BatchedRaycastParameters
{
    int32_t layerMask;
    int32_t maxShapes;
    float forceScale;
    bool includeDynamicColliders;
    bool scaleForceByVolume;
    bool scaleForceBySpeed;
    bool scaleForceByAngle;
};

struct BatchedRaycastResult
{
    int32_t particleIndex;
    Vector3f start;
    Vector3f direction;
    Vector3f normal;
    Vector3f position;
    int32_t colliderInstanceID;
    // The collider's body, or the collider itself when it has none.
    int32_t bodyInstanceID;
};

struct BatchedColliderResult
{
    Vector3f force;
    Vector3f position;
    Rigidbody* body;
};

// Four particle segments at once; answers[i] is set when particle i overlaps.
struct BatchedOverlaps
{
    int32_t unused[4];
    Vector4f startX, startY, startZ;
    Vector4f endX, endY, endZ;
    Vector4f radius;
    int32_t answers[4];
};

class IRaycast
{
public:
    virtual ~IRaycast() {}

    // Sphere sweeps of particle segments against the colliders around the
    // batches; only when parameters.maxShapes is above 0. Appends to both lists.
    virtual void FindParticleIntersections(float timeStep, const dynamic_array<BatchedRaycasts>& batches,
                                           int particleCountLimit, const BatchedRaycastParameters& parameters,
                                           dynamic_array<BatchedRaycastResult>& results,
                                           dynamic_array<BatchedColliderResult>& colliderResults) = 0;
    virtual void ApplyParticleForces(const dynamic_array<BatchedColliderResult>& colliderResults) = 0;
    // Fills each batch's answers against the given colliders (active ones only).
    virtual void FindParticleOverlaps(dynamic_array<BatchedOverlaps>& batches, Collider* const* colliders,
                                      int colliderCount) = 0;
    // The closest hit of a ray (unit direction); false leaves the hit untouched.
    virtual bool Raycast(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction interaction,
                         RaycastHit& hit) = 0;
    // Appends every hit, unsorted.
    virtual void RaycastAll(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction interaction,
                            dynamic_array<RaycastHit>& hits) = 0;
    // The game object of the hit collider's body, else of the collider; null without a collider.
    virtual GameObject* GetGameObjectForRaycastHit(const RaycastHit& hit) = 0;

    // Four boxes packed by axis: centres[0] holds the x of all four, centres[1]
    // the y, centres[2] the z; extents likewise. True as soon as one box of the
    // list overlaps one of the four on all three axes; false for an empty list.
    static bool IntersectAny(const Vector4f centres[3], const Vector4f extents[3], const AABB* boxes, size_t count);
};
