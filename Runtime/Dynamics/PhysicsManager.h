#pragma once
// The project-wide physics settings and the owner of the physics kit. The
// class initialisation starts the kit and creates the one scene (see
// PhysicsScene.h); the manager object loaded from the global managers file
// applies its stored settings to that scene when it wakes. Main thread.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/Dynamics/PhysicsReports.h"
#include "Runtime/Dynamics/PhysicsScene.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeObject.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>

class Rigidbody;
class Collider;
class Transform;
struct JobFence;
struct TransformAccess;
struct RigidbodyInterpolationInfo;
namespace Vorla
{
class Component;
class FastCooker;
class PhysicsQuery;
}

// A collider's message waiting for the next step, which logs it with the
// object's scene path (a warning when `warning` is set, else an error) and
// unlinks it. Lives inside its collider; queued at most once.
struct PhysicsDiagnostic
{
    ListNode<PhysicsDiagnostic> node{this};
    core::string message;
    Object* object = nullptr;
    bool warning = false;
};

enum BroadphaseType
{
    kSweepAndPruneBroadphase = 0,
    kMultiboxPruningBroadphase = 1,
};

enum ContactPairsMode
{
    kDefaultContactPairs = 0,
    kEnableKinematicKinematicPairs = 1,
    kEnableKinematicStaticPairs = 2,
};

// Also the scene's simulation-event callback: the kit calls it from
// fetchResults on the main thread.
class PhysicsManager : public GlobalGameManager, public physx::PxSimulationEventCallback
{
    VORLA_DECLARE_OBJECT(PhysicsManager, GlobalGameManager)
    VORLA_DECLARE_SERIALIZE_OBJECT(PhysicsManager)
public:
    static constexpr int kLayerCount = 32;
    static constexpr int kDepthListCount = 64;

    // Kit start and stop: engine start and shut-down.
    static void InitializeClass();
    static void CleanupClass();
    // The kit start of InitializeClass with a given version word; a word the
    // kit refuses logs "Couldn't load physics" and leaves the kit absent.
    static void StartKit(uint32_t versionWord);

    static void CreateDynamicsScene(bool adaptiveForce, bool persistentContactManifold, int broadphaseType,
                                    int contactPairsMode, const AABB& worldBounds, int subdivisions);
    static void CleanupDynamicsScene();
    // Rebuilds the scene with the stored settings, only when it holds no actors.
    void RecreateScene();
    // The kit offers no visual-debugger connection, so none is ever made.
    static bool IsPvdConnected() { return false; }

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    void SetupDefaultMaterial();

    // True when the two layers do not collide. Layers outside 0..31 log an
    // error and answer false.
    bool GetIgnoreCollision(int layerA, int layerB) const;
    // True when both filter datas name a collider and the two ignore each other.
    bool GetIgnoreCollision(const physx::PxFilterData& a, const physx::PxFilterData& b) const;
    // Both ways: sets or clears bit B of row A and bit A of row B.
    void IgnoreCollision(int layerA, int layerB, bool ignore);
    // Always 32 rows: row i bit j set when layers i and j collide.
    const uint32_t* GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix.data(); }

    const Vector3f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector3f& gravity);
    float GetBounceThreshold() const { return m_BounceThreshold; }
    float GetSleepThreshold() const { return m_SleepThreshold; }
    // Values of 0 or less log an error and keep the old offset.
    void SetDefaultContactOffset(float offset);
    float GetDefaultContactOffset() const { return m_DefaultContactOffset; }
    int GetDefaultSolverIterations() const { return m_DefaultSolverIterations; }
    int GetDefaultSolverVelocityIterations() const { return m_DefaultSolverVelocityIterations; }
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    void SetQueriesHitTriggers(bool value) { m_QueriesHitTriggers = value; }
    bool GetQueriesHitBackfaces() const { return m_QueriesHitBackfaces; }
    bool GetEnableAdaptiveForce() const { return m_EnableAdaptiveForce; }
    int GetContactsGeneration() const { return m_ContactsGeneration; }
    int GetContactPairsMode() const { return m_ContactPairsMode; }
    int GetBroadphaseType() const { return m_BroadphaseType; }
    const AABB& GetWorldBounds() const { return m_WorldBounds; }
    int GetWorldSubdivisions() const { return m_WorldSubdivisions; }
    bool GetAutoSimulation() const { return m_AutoSimulation; }
    void SetAutoSimulation(bool value) { m_AutoSimulation = value; }
    bool GetAutoSyncTransforms() const { return m_AutoSyncTransforms; }
    void SetAutoSyncTransforms(bool value) { m_AutoSyncTransforms = value; }
    void SetClothInterCollisionDistance(float distance);
    float GetClothInterCollisionDistance() const { return m_ClothInterCollisionDistance; }
    float GetClothInterCollisionStiffness() const { return m_ClothInterCollisionStiffness; }
    bool GetBodiesPresent() const { return m_BodiesPresent; }
    bool IsInSimulation() const { return m_InSimulation; }

    // The fixed step and the frame's interpolation.
    void FixedUpdate();
    void Simulate(float step);
    void SyncTransforms();
    void AutoSyncTransforms();
    void StoreInterpolationPoses(JobFence& fence);
    void Update();
    void ApplyInterpolation(RigidbodyInterpolationInfo& entry, float t, float elapsed);
    void ResetInterpolatedTransformPosition();
    // Files a body under its hierarchy depth (63 holds every deeper body).
    void AddBody(int depth, ListNode<Rigidbody>& node);

    static void SetComponentTransformChangeInterest(Vorla::Component& component, int system, bool interested);
    static void SetComponentTransformHierarchyChangeInterest(Vorla::Component& component, int system,
                                                             bool interested);
    static void SetColliderTransformChangeInterest(Collider& collider, bool interested);
    static void SetBodyTransformChangeInterest(Rigidbody& body, bool interested);
    static void HandleColliderHierarchyChanges(const TransformAccess* transforms, uint32_t count);

    // Contact and trigger reports (PhysicsReports.cpp). The kit callbacks
    // below only record; after the step ProcessRecordedReports sends the
    // messages and ExecuteDeferredTriggerErase drops the trigger pairs that
    // ended.
    void ProcessRecordedReports();
    void ExecuteDeferredTriggerErase();
    // A body or collider that gained an "OnTriggerStay" receiver: its entered
    // pairs start their stays.
    void AddToTriggerStayStatesIfRequired(const Rigidbody* body);
    void AddToTriggerStayStatesIfRequired(const Collider* collider);
    // A body or collider going away: its pairs are marked and erased after the step.
    void RemoveFromTriggerEnterCacheIfRequired(const Rigidbody* body);
    void RemoveFromTriggerEnterCacheIfRequired(const Collider* collider);
    const PhysicsReports& GetReports() const { return m_Reports; }
    void onConstraintBreak(physx::PxConstraintInfo* constraints, physx::PxU32 count) override;
    void onWake(physx::PxActor** actors, physx::PxU32 count) override;
    void onSleep(physx::PxActor** actors, physx::PxU32 count) override;
    void onContact(const physx::PxContactPairHeader& pairHeader, const physx::PxContactPair* pairs,
                   physx::PxU32 count) override;
    void onTrigger(physx::PxTriggerPair* pairs, physx::PxU32 count) override;

    // A kit material made with the first scene (static and dynamic friction 1, restitution 0.01).
    static physx::PxMaterial* s_HoleMaterial;

    List<ListNode<RigidbodyInterpolationInfo>>& GetInterpolatedBodies() { return m_InterpolatedBodies; }
    List<ListNode<Rigidbody>>& GetBodiesAtDepth(int depth) { return m_BodiesByDepth[depth]; }
    List<ListNode<PhysicsDiagnostic>>& GetPendingDiagnostics() { return m_PendingDiagnostics; }
    double GetLastSimulationTime() const { return m_LastSimulationTime; }
    // The scene queries and their result buffers, built and freed with the manager.
    Vorla::PhysicsQuery& GetPhysicsQuery() { return *m_PhysicsQuery; }
    // The second cooking object, made with the manager from the kit's
    // foundation (none without the kit) and freed with it.
    Vorla::FastCooker& GetMeshCooker() { return *m_MeshCooker; }
    float GetLastSimulationStep() const { return m_LastSimulationStep; }

private:
    // Applies every table default but the broad-phase settings.
    void SetDefaults();
    void ProcessTriggerEnterExits();
    void ProcessTriggerStays();
    void ProcessContacts();
    void ClearReports();

    PhysicsReports m_Reports;

    Vector3f m_Gravity;
    float m_SleepThreshold;
    float m_DefaultContactOffset;
    float m_BounceThreshold;
    bool m_QueriesHitTriggers;
    bool m_EnableAdaptiveForce;
    // Stored as "PPtr<PhysicMaterial>"; no such class is built, so it resolves to nothing.
    PPtr<Object> m_DefaultMaterial;
    Object* m_CachedDefaultMaterial;
    int m_DefaultSolverIterations;
    int m_DefaultSolverVelocityIterations;
    List<ListNode<RigidbodyInterpolationInfo>> m_InterpolatedBodies;
    List<ListNode<Rigidbody>> m_BodiesByDepth[kDepthListCount];
    List<ListNode<PhysicsDiagnostic>> m_PendingDiagnostics;
    dynamic_array<uint32_t> m_LayerCollisionMatrix;
    bool m_BodiesPresent;
    int m_ContactsGeneration;
    bool m_QueriesHitBackfaces;
    bool m_AutoSimulation;
    double m_LastSimulationTime;
    float m_LastSimulationStep;
    bool m_AutoSyncTransforms;
    bool m_InSimulation;
    float m_ClothInterCollisionDistance;
    float m_ClothInterCollisionStiffness;
    bool m_ClothInterCollisionSettingsToggle;
    int m_ContactPairsMode;
    int m_BroadphaseType;
    AABB m_WorldBounds;
    int m_WorldSubdivisions;
    Vorla::PhysicsQuery* m_PhysicsQuery;
    Vorla::FastCooker* m_MeshCooker;
};

// The manager in its context slot; null before the global managers load.
PhysicsManager& GetPhysicsManager();
PhysicsManager* GetPhysicsManagerPtr();

void RegisterClass_PhysicsManager();
