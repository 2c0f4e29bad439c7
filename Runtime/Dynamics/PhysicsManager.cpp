/*
 * Starts and stops the physics kit, builds and rebuilds its one scene, and keeps the project's
 * physics settings in step with that scene. InitializeClass runs before a manager object exists,
 * so StartKit builds the first scene from fixed defaults; the constructor then hooks the manager
 * in as event callback, and AwakeFromLoad pushes the loaded gravity and bounce threshold. Settings
 * that a scene takes only at creation wait for RecreateScene, which runs when a world is
 * destroyed. Layer matrix edits go through RefilterLayers so that pairs already judged follow the
 * new bits. The kit globals are shared by the static and member functions, and a null gPhysicsSDK
 * means that the kit is absent.
 */
#include "Runtime/Dynamics/PhysicsManager.h"

#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/CollisionMeshCooking.h"
#include "Runtime/Dynamics/PhysXRaycast.h"
#include "Runtime/Dynamics/PhysicsQuery.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>

namespace
{
// Shared by SetDefaults and CreateDynamicsScene, so a scene starts with the same gravity as a
// manager at its defaults.
const Vector3f kDefaultGravity(0.0f, -9.81f, 0.0f);
const int kMaxSolverIterations = 255;

// Brings stored counts into the range the kit accepts for solver iterations: 0 becomes 1, 300
// becomes 255 and 6 stays 6.
int ClampSolverIterations(int count)
{
    return std::clamp(count, 1, kMaxSolverIterations);
}

// The stored world bounds: centre then extent, six floats.
struct StoredBounds
{
    // Borrowed, not owned: a read writes straight through to the caller's box, so nothing has to
    // be copied back afterwards.
    AABB* box;
    DECLARE_SERIALIZE_OPTIMIZE_TRANSFER(AABB)
};

template<class TransferFunction>
void StoredBounds::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(box->m_Center, "m_Center");
    transfer.Transfer(box->m_Extent, "m_Extent");
}
bool s_PhysicsManagerInitialized = false;

// The kit keeps each pair's filter verdict: shapes on layers whose matrix
// bits changed are filtered again at the next step.
void RefilterLayers(uint32_t layers)
{
    // A zero mask means that no row changed, which spares the walk over the scene's actors.
    if (gPhysicsScene == nullptr || layers == 0)
        return;
    // Both actor types are walked, because a static collider's layer matters to a pair as much as
    // a moving one's.
    const physx::PxU32 types = physx::PxActorTypeFlag::eRIGID_STATIC | physx::PxActorTypeFlag::eRIGID_DYNAMIC;
    const physx::PxU32 count = gPhysicsScene->getNbActors(types);
    const physx::PxU32 kBatch = 64;
    physx::PxActor* actors[kBatch];
    dynamic_array<physx::PxShape*> shapes(kMemTempAlloc);
    dynamic_array<physx::PxShape*> onLayers(kMemTempAlloc);
    // Pages through the actors with a fixed buffer: 150 actors are fetched from 0, 64 and 128, and
    // the last call returns 22. Resetting filters neither adds nor removes actors, so the count
    // taken before the loop holds.
    for (physx::PxU32 start = 0; start < count; start += kBatch)
    {
        const physx::PxU32 got = gPhysicsScene->getActors(types, actors, kBatch, start);
        for (physx::PxU32 i = 0; i < got; ++i)
        {
            physx::PxRigidActor& actor = *actors[i]->isRigidActor();
            shapes.resize_uninitialized(actor.getNbShapes());
            actor.getShapes(shapes.data(), (physx::PxU32)shapes.size());
            onLayers.clear();
            for (physx::PxShape* shape : shapes)
            {
                // The layer sits in the low byte of word0. A byte can reach 255, and shifting a
                // 32-bit one by 32 or more is undefined, hence the range test before the shift.
                const uint32_t layer = shape->getSimulationFilterData().word0 & 0xFF;
                if (layer < 32 && (layers & (1u << layer)) != 0)
                    onLayers.push_back(shape);
            }
            if (!onLayers.empty())
                gPhysicsScene->resetFiltering(actor, onLayers.data(), (physx::PxU32)onLayers.size());
        }
    }
}

// The rows of a layer matrix, 32 of them whatever its length.
struct LayerRows
{
    explicit LayerRows(const dynamic_array<uint32_t>& matrix)
    {
        // Rows the matrix lacks count as colliding with everything, the same fill that Transfer
        // uses when it resizes. A matrix of 10 rows gets rows 10 to 31 as all ones; one longer
        // than 32 is cut.
        std::fill(rows, rows + PhysicsManager::kLayerCount, 0xFFFFFFFFu);
        std::copy_n(matrix.begin(), std::min<size_t>(matrix.size(), PhysicsManager::kLayerCount), rows);
    }
    // The layers any of whose bits differ.
    uint32_t ChangedLayers(const LayerRows& other) const
    {
        // Collects both ends of each changed pair. If only bit 5 of row 3 differs, the XOR gives
        // 0x20 and the result is 0x08 | 0x20 = 0x28, layers 3 and 5, even when the mirror bit in
        // row 5 did not change.
        uint32_t changed = 0;
        for (int row = 0; row < PhysicsManager::kLayerCount; ++row)
            if (const uint32_t bits = rows[row] ^ other.rows[row])
                changed |= (1u << row) | bits;
        return changed;
    }
    uint32_t rows[PhysicsManager::kLayerCount];
};

// A world that is not playing gets no physics step, but its transform changes are still passed on
// through SyncTransforms.
void PhysicsFixedUpdateStep()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager == nullptr)
        return;
    if (IsWorldPlayingThisFrame())
        manager->FixedUpdate();
    else
        manager->SyncTransforms();
}

void PhysicsUpdateStep()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager != nullptr && IsWorldPlayingThisFrame())
        manager->Update();
}

// Does nothing in a frame for which the time manager reports no fixed step, or when either manager
// is not loaded yet.
void PhysicsResetInterpolatedTransformPositionStep()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    TimeManager* time = GetTimeManagerPtr();
    if (manager != nullptr && time != nullptr && time->HasFixedTimeStep() && IsWorldPlayingThisFrame())
        manager->ResetInterpolatedTransformPosition();
}

// Registered for the destroyed-world callback. It can be called with actors still in the scene,
// since RecreateScene checks for them itself and then leaves the scene alone.
void RecreateSceneOnWorldDestroyed()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->RecreateScene();
}

// Asks for at most one material, starting at index 0. The pointer is borrowed from the kit, so
// callers must not release it; null means no kit or no material.
physx::PxMaterial* FirstKitMaterial()
{
    physx::PxMaterial* material = nullptr;
    if (gPhysicsSDK == nullptr || gPhysicsSDK->getMaterials(&material, 1, 0) == 0)
        return nullptr;
    return material;
}
} // namespace

physx::PxMaterial* PhysicsManager::s_HoleMaterial = nullptr;

PhysicsManager* GetPhysicsManagerPtr()
{
    return static_cast<PhysicsManager*>(GetManagerPtrFromContext(kPhysicsManager));
}

PhysicsManager& GetPhysicsManager()
{
    return static_cast<PhysicsManager&>(GetManagerFromContext(kPhysicsManager));
}

PhysicsManager::PhysicsManager(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_LayerCollisionMatrix(kMemPhysics)
{
    m_CachedDefaultMaterial = nullptr;
    m_LastSimulationTime = 0.0;
    m_LastSimulationStep = 0.0f;
    m_InSimulation = false;
    // The broad-phase type, world bounds and subdivisions are set here and not in SetDefaults, so
    // Reset leaves them as they are.
    m_BroadphaseType = kSweepAndPruneBroadphase;
    m_WorldBounds = AABB(Vector3f(0, 0, 0), Vector3f(250, 250, 250));
    m_WorldSubdivisions = 8;
    // Both helpers belong to this object and are deleted in the destructor under the same memory
    // label.
    m_PhysicsQuery = VORLA_NEW(Vorla::PhysicsQuery, kMemPhysics)(kMemPhysics);
    m_MeshCooker = VORLA_NEW(Vorla::FastCooker, kMemPhysics)(gFoundation);
    SetDefaults();
    // Looked up once, so the Rigidbody class must be registered before the manager is constructed
    // for this to be true.
    m_BodiesPresent = Vorla::Type::FindTypeByName("Rigidbody") != nullptr;
    if (gPhysicsSDK != nullptr)
    {
        SetupDefaultMaterial();
        // The scene was created by StartKit without an event callback; from here on this object
        // receives its contact and trigger events.
        if (gPhysicsScene != nullptr)
        {
            gPhysicsScene->setSimulationEventCallback(nullptr);
            gPhysicsScene->setSimulationEventCallback(this);
        }
    }
}

PhysicsManager::~PhysicsManager()
{
    VORLA_DELETE(m_PhysicsQuery, kMemPhysics);
    VORLA_DELETE(m_MeshCooker, kMemPhysics);
}

void PhysicsManager::SetDefaults()
{
    m_Gravity = kDefaultGravity;
    m_SleepThreshold = 0.005f;
    m_DefaultContactOffset = 0.01f;
    m_BounceThreshold = 2.0f;
    m_QueriesHitTriggers = true;
    m_EnableAdaptiveForce = false;
    m_DefaultMaterial = PPtr<Object>();
    m_DefaultSolverIterations = 6;
    m_DefaultSolverVelocityIterations = 1;
    // Cleared first because resizing fills only the rows it adds; without this, a Reset would keep
    // the old bits of the existing 32 rows.
    m_LayerCollisionMatrix.clear();
    m_LayerCollisionMatrix.resize_initialized(kLayerCount, 0xFFFFFFFFu);
    m_ContactsGeneration = 1;
    m_QueriesHitBackfaces = false;
    m_AutoSimulation = true;
    m_AutoSyncTransforms = true;
    m_ClothInterCollisionDistance = 0.0f;
    m_ClothInterCollisionStiffness = 0.0f;
    m_ClothInterCollisionSettingsToggle = false;
    m_ContactPairsMode = kDefaultContactPairs;
}

void PhysicsManager::Reset()
{
    Super::Reset();
    ClearReports();
    if (gPhysicsSDK == nullptr)
        return;
    // Taken before SetDefaults overwrites the matrix, so that only layers whose bits really change
    // are filtered again.
    const LayerRows filtered(m_LayerCollisionMatrix);
    SetDefaults();
    // The scene is shared, so only the manager in the context slot may have its matrix applied to
    // it.
    if (GetPhysicsManagerPtr() == this)
        RefilterLayers(LayerRows(m_LayerCollisionMatrix).ChangedLayers(filtered));
    SetupDefaultMaterial();
}

void PhysicsManager::StartKit(uint32_t versionWord)
{
    // A kit already running keeps its handles.
    physx::PxFoundation* foundation = physx::PxCreateFoundation(versionWord, gAllocator, gErrorStream);
    if (foundation == nullptr)
    {
        ErrorString("Couldn't load physics");
        return;
    }
    // Assigned only after the null check, so a refused call cannot overwrite the handle of a kit
    // that is already running.
    gFoundation = foundation;
    // Every code but debug warnings (2) and performance warnings (128).
    gFoundation->setErrorLevel(physx::PxErrorCode::Enum(0xFFFFFF7D));

    // One scale serves the kit and the cooker, and CreateDynamicsScene reads it back from the kit,
    // so their tolerances agree.
    physx::PxTolerancesScale scale;
    scale.length = 1.0f;
    scale.mass = 1000.0f;
    scale.speed = 10.0f;
    gPhysicsSDK = physx::PxCreateBasePhysics(versionWord, *gFoundation, scale, false, nullptr);
    if (gPhysicsSDK == nullptr)
    {
        ErrorString("Couldn't load physics");
        // Nothing below can run without the physics object.
        gFoundation->release();
        // Cleared along with the release, so that later code does not find a foundation without a
        // physics object.
        gFoundation = nullptr;
        return;
    }
    // The base kit comes without height-field support, so it is added here, before the first scene
    // is created.
    physx::PxRegisterHeightFields(*gPhysicsSDK);
    if (!physx::PxInitExtensions(*gPhysicsSDK))
        ErrorString("PxInitExtensions failed!");

    physx::PxCookingParams params(scale);
    params.targetPlatform = physx::PxPlatform::eARM;
    // Lengths scale with the length unit and areas with its square; with a length of 1 these come
    // to 0.025 and 0.06.
    params.skinWidth = 0.025f * scale.length;
    params.areaTestEpsilon = 0.06f * scale.length * scale.length;
    params.meshSizePerformanceTradeOff = 0.55f;
    // Cooking may reorder triangles. The remap table is kept so that a cooked triangle's index can
    // be traced back to the source mesh.
    params.suppressTriangleMeshRemapTable = false;
    params.buildTriangleAdjacencies = false;
    gCooking = physx::PxCreateCooking(versionWord, *gFoundation, params);

    // No manager object has been loaded yet, so fixed values are used: no adaptive force,
    // persistent manifolds on, sweep and prune. The bounds and the subdivision count are not read
    // for this broad phase.
    CreateDynamicsScene(false, true, kSweepAndPruneBroadphase, kDefaultContactPairs, AABB::zero, 1);
    CharacterController::CreateControllerManager();
}

void PhysicsManager::InitializeClass()
{
    // Data stored under the first name of each pair is read into the field that Transfer calls by
    // the second. Two different stored names lead to the velocity iteration count.
    SafeBinaryRead::RegisterAllowNameConversion(GetClassNameStatic(), "m_BounceTreshold", "m_BounceThreshold");
    SafeBinaryRead::RegisterAllowNameConversion(GetClassNameStatic(), "m_SolverIterationCount",
                                                "m_DefaultSolverIterations");
    SafeBinaryRead::RegisterAllowNameConversion(GetClassNameStatic(), "m_SolverVelocityIterationCount",
                                                "m_DefaultSolverVelocityIterations");
    SafeBinaryRead::RegisterAllowNameConversion(GetClassNameStatic(), "m_SolverVelocityIterations",
                                                "m_DefaultSolverVelocityIterations");
    StartKit(kPhysicsKitVersion);
    PhysXRaycast::InitializeClass();

    // The steps are installed even if the kit failed to start; each one looks up the manager when
    // it runs and returns if there is none.
    gPlayerLoopCallbacks.FixedUpdate.PhysicsFixedUpdate = &PhysicsFixedUpdateStep;
    gPlayerLoopCallbacks.PreUpdate.PhysicsUpdate = &PhysicsUpdateStep;
    gPlayerLoopCallbacks.EarlyUpdate.PhysicsResetInterpolatedTransformPosition =
        &PhysicsResetInterpolatedTransformPositionStep;
    GlobalCallbacks::Get().didDestroyWorld.RegisterOnce(&RecreateSceneOnWorldDestroyed);
    s_PhysicsManagerInitialized = true;
}

// Takes things down in reverse order of dependence: loop steps first so none can run on a dying
// scene, then the controllers, scene, cooker, extensions and material, then the physics object.
// The foundation goes last because the other kit objects are built on it. The steps are unhooked
// before the kit test, so that happens without a kit too.
void PhysicsManager::CleanupClass()
{
    s_PhysicsManagerInitialized = false;
    gPlayerLoopCallbacks.FixedUpdate.PhysicsFixedUpdate = nullptr;
    gPlayerLoopCallbacks.PreUpdate.PhysicsUpdate = nullptr;
    gPlayerLoopCallbacks.EarlyUpdate.PhysicsResetInterpolatedTransformPosition = nullptr;
    GlobalCallbacks::Get().didDestroyWorld.Unregister(&RecreateSceneOnWorldDestroyed);
    PhysXRaycast::CleanupClass();
    if (gPhysicsSDK == nullptr)
        return;
    CharacterController::CleanupControllerManager();
    if (gPhysicsScene != nullptr)
        gPhysicsScene->setSimulationEventCallback(nullptr);
    CleanupDynamicsScene();
    if (gCooking != nullptr)
    {
        gCooking->release();
        gCooking = nullptr;
    }
    physx::PxCloseExtensions();
    if (s_HoleMaterial != nullptr)
    {
        s_HoleMaterial->release();
        s_HoleMaterial = nullptr;
    }
    gPhysicsSDK->release();
    gPhysicsSDK = nullptr;
    gFoundation->release();
    gFoundation = nullptr;
}

// Builds the scene and registers the transform listeners that go with it. Without the kit it does
// nothing, and if creation fails gPhysicsScene is null and no listener is registered. The caller
// must have cleaned up an earlier scene first, since the global handles are overwritten here.
void PhysicsManager::CreateDynamicsScene(bool adaptiveForce, bool persistentContactManifold, int broadphaseType,
                                         int contactPairsMode, const AABB& worldBounds, int subdivisions)
{
    if (gPhysicsSDK == nullptr)
        return;
    physx::PxSceneDesc desc(gPhysicsSDK->getTolerancesScale());
    desc.gravity = physx::PxVec3(kDefaultGravity.x, kDefaultGravity.y, kDefaultGravity.z);
    // The kit refuses a scene description that has no dispatcher or no filter shader, so both must
    // be set before createScene.
    desc.cpuDispatcher = &gCpuDispatcher;
    desc.filterShader = &_SimulationFilterShader;
    desc.filterShaderData = nullptr;
    desc.filterShaderDataSize = 0;
    uint32_t flags = physx::PxSceneFlag::eENABLE_CCD;
    if (adaptiveForce)
        flags |= physx::PxSceneFlag::eADAPTIVE_FORCE;
    // The mode is tested bit by bit, so a value of 3 turns on both kinds of kinematic pairs and 2
    // only those against statics.
    if ((contactPairsMode & kEnableKinematicKinematicPairs) != 0)
        flags |= physx::PxSceneFlag::eENABLE_KINEMATIC_PAIRS;
    if ((contactPairsMode & kEnableKinematicStaticPairs) != 0)
        flags |= physx::PxSceneFlag::eENABLE_KINEMATIC_STATIC_PAIRS;
    if (persistentContactManifold)
        flags |= physx::PxSceneFlag::eENABLE_PCM;
    desc.flags = flags;

    if (broadphaseType == kMultiboxPruningBroadphase)
    {
        desc.broadPhaseType = physx::PxBroadPhaseType::eMBP;
        gPhysicsScene = gPhysicsSDK->createScene(desc);
        // This broad phase finds pairs only inside its regions, so the world bounds are cut into a
        // grid. The default centre 0 and extent 250 span -250 to 250; 8 subdivisions give 64
        // regions, each 62.5 wide on X and Z. The final argument 1 names Y as the up axis, which
        // is not divided.
        if (gPhysicsScene != nullptr && subdivisions > 0)
        {
            const Vector3f lo = worldBounds.GetMin();
            const Vector3f hi = worldBounds.GetMax();
            const physx::PxBounds3 global(physx::PxVec3(lo.x, lo.y, lo.z), physx::PxVec3(hi.x, hi.y, hi.z));
            // The kit answers at most subdivisions x subdivisions regions; a
            // stored count must not size an unbounded buffer.
            const uint32_t perAxis = uint32_t(std::min(subdivisions, 256));
            dynamic_array<physx::PxBounds3> regions(kMemTempAlloc);
            regions.resize_initialized(size_t(perAxis) * perAxis);
            const uint32_t count =
                physx::PxBroadPhaseExt::createRegionsFromWorldBounds(regions.data(), global, perAxis, 1);
            for (uint32_t i = 0; i < count; ++i)
            {
                physx::PxBroadPhaseRegion region;
                region.bounds = regions[i];
                region.userData = nullptr;
                // The scene is still empty, so the region need not be filled with existing
                // objects, hence false.
                gPhysicsScene->addBroadPhaseRegion(region, false);
            }
        }
    }
    else
        gPhysicsScene = gPhysicsSDK->createScene(desc);
    if (gPhysicsScene == nullptr)
        return;

    gPhysicsScene->setGravity(desc.gravity);
    // Made once and kept across scene rebuilds; a rebuild only restores its values. CleanupClass
    // releases it.
    if (s_HoleMaterial == nullptr)
        s_HoleMaterial = gPhysicsSDK->createMaterial(1.0f, 1.0f, 0.01f);
    else
    {
        s_HoleMaterial->setStaticFriction(1.0f);
        s_HoleMaterial->setDynamicFriction(1.0f);
        s_HoleMaterial->setRestitution(0.01f);
    }

    // Colliders listen for scale under a handle of their own, so a resize can be told from a move
    // or turn. Bodies take position, rotation and scale through one handle and animation through
    // another.
    if (TransformChangeDispatch* dispatch = TransformChangeDispatch::gTransformChangeDispatch)
    {
        gColliderChangeHandle_S = dispatch->RegisterSystem(TransformChangeDispatch::kInterestedInGlobalScale);
        gColliderChangeHandle_TR = dispatch->RegisterSystem(TransformChangeDispatch::kInterestedInGlobalPosition |
                                                            TransformChangeDispatch::kInterestedInGlobalRotation);
        gBodyChangeHandle = dispatch->RegisterSystem(TransformChangeDispatch::kInterestedInGlobalPosition |
                                                     TransformChangeDispatch::kInterestedInGlobalRotation |
                                                     TransformChangeDispatch::kInterestedInGlobalScale);
        gBodyPhysicsAnimationHandle = dispatch->RegisterSystem(TransformChangeDispatch::kInterestedInAnimation);
    }
    if (gTransformHierarchyChangeDispatch != nullptr)
        gColliderHierarchyChangeHandle = gTransformHierarchyChangeDispatch->RegisterSystem(
            TransformHierarchyChangeDispatch::kHierarchyChangeParent, &PhysicsManager::HandleColliderHierarchyChanges);
}

void PhysicsManager::CleanupDynamicsScene()
{
    if (TransformChangeDispatch* dispatch = TransformChangeDispatch::gTransformChangeDispatch)
    {
        dispatch->UnregisterSystem(gColliderChangeHandle_S);
        dispatch->UnregisterSystem(gColliderChangeHandle_TR);
        dispatch->UnregisterSystem(gBodyChangeHandle);
        dispatch->UnregisterSystem(gBodyPhysicsAnimationHandle);
    }
    // The handles are reset so that none from the old scene is used again; -1 marks the hierarchy
    // handle as unregistered, which the test above relies on.
    gColliderChangeHandle_S = gColliderChangeHandle_TR = TransformChangeSystemHandle();
    gBodyChangeHandle = gBodyPhysicsAnimationHandle = TransformChangeSystemHandle();
    if (gTransformHierarchyChangeDispatch != nullptr && gColliderHierarchyChangeHandle >= 0)
        gTransformHierarchyChangeDispatch->UnregisterSystem(gColliderHierarchyChangeHandle);
    gColliderHierarchyChangeHandle = -1;
    if (gPhysicsScene != nullptr)
    {
        gPhysicsScene->release();
        gPhysicsScene = nullptr;
    }
}

void PhysicsManager::RecreateScene()
{
    if (gPhysicsSDK == nullptr || gPhysicsScene == nullptr)
        return;
    // Waits for a running step to finish, because a scene must not be inspected or released while
    // it is simulating.
    gPhysicsScene->fetchResults(true);
    // Actors belong to live bodies and colliders, which would be left without a scene, so a single
    // remaining one cancels the rebuild.
    if (gPhysicsScene->getNbActors(physx::PxActorTypeFlag::eRIGID_DYNAMIC | physx::PxActorTypeFlag::eRIGID_STATIC) != 0)
        return;
    gPhysicsScene->setSimulationEventCallback(nullptr);
    CleanupDynamicsScene();
    ClearReports();
    // Adaptive force, contact generation, broad phase and pair mode are handed over at creation,
    // so loaded values take effect here. Only a contacts generation of 1 turns on persistent
    // manifolds.
    CreateDynamicsScene(m_EnableAdaptiveForce, m_ContactsGeneration == 1, m_BroadphaseType, m_ContactPairsMode,
                        m_WorldBounds, m_WorldSubdivisions);
    if (gPhysicsScene == nullptr)
        return;
    CharacterController::UpdateControllerManager();
    gPhysicsScene->setSimulationEventCallback(nullptr);
    gPhysicsScene->setSimulationEventCallback(this);
    // The new scene starts with the default gravity; waking again puts the stored gravity and
    // bounce threshold on it.
    AwakeFromLoad(kDefaultAwakeFromLoad);
}

// Applies only what a live scene can take. Loaded creation settings, such as the broad phase, stay
// stored until RecreateScene.
void PhysicsManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (gPhysicsSDK == nullptr)
        return;
    if (gPhysicsScene != nullptr)
    {
        gPhysicsScene->setGravity(physx::PxVec3(m_Gravity.x, m_Gravity.y, m_Gravity.z));
        gPhysicsScene->setBounceThresholdVelocity(m_BounceThreshold);
    }
    if (GetPhysicsManagerPtr() == this)
        SetupDefaultMaterial();
}

void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    // Stored even when there is no scene, so a later AwakeFromLoad can still apply it.
    m_Gravity = gravity;
    if (gPhysicsScene != nullptr)
        gPhysicsScene->setGravity(physx::PxVec3(gravity.x, gravity.y, gravity.z));
}

void PhysicsManager::SetupDefaultMaterial()
{
    // No material class is built: the stored reference resolves to nothing
    // and the kit's first material takes the defaults.
    m_CachedDefaultMaterial = m_DefaultMaterial.IsNull() ? nullptr : static_cast<Object*>(m_DefaultMaterial);
    physx::PxMaterial* material = FirstKitMaterial();
    if (material == nullptr)
        return;
    material->setDynamicFriction(0.6f);
    material->setStaticFriction(0.6f);
    material->setRestitution(0.0f);
}

// Rebuilds each collider pointer from words 1 and 3 of its filter data and asks the first about
// the second. Layers play no part here; the overload below answers for those.
bool PhysicsManager::GetIgnoreCollision(const physx::PxFilterData& a, const physx::PxFilterData& b) const
{
    Collider* first = Collider::WordsToPointer(a.word1, a.word3);
    Collider* second = Collider::WordsToPointer(b.word1, b.word3);
    return first != nullptr && second != nullptr && first->ShouldIgnoreCollision(second);
}

bool PhysicsManager::GetIgnoreCollision(int layerA, int layerB) const
{
    // A set bit means the layers collide, so the answer is true when it is clear. For layers 3 and
    // 5 this tests 0x20 in row 3 only, which is enough as long as the mirror bit in row 5 agrees.
    if (layerA >= 0 && layerA < kLayerCount && layerB >= 0 && layerB < kLayerCount)
        return (m_LayerCollisionMatrix[layerA] & (1u << layerB)) == 0;
    ErrorString(Format("layer numbers must be between 0 and %d", kLayerCount - 1).c_str());
    return false;
}

void PhysicsManager::IgnoreCollision(int layerA, int layerB, bool ignore)
{
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount)
    {
        ErrorString(Format("layer numbers must be between 0 and %d", kLayerCount - 1).c_str());
        return;
    }
    // Kept to see whether the call changes anything. Ignoring layers 3 and 5 clears 0x20 in row 3
    // and 0x08 in row 5, then filters mask 0x28 again; repeating the call leaves row 3 equal and
    // skips the walk over the actors. With two equal layers both writes hit the same bit.
    const uint32_t rowA = m_LayerCollisionMatrix[layerA];
    if (ignore)
    {
        m_LayerCollisionMatrix[layerA] &= ~(1u << layerB);
        m_LayerCollisionMatrix[layerB] &= ~(1u << layerA);
    }
    else
    {
        m_LayerCollisionMatrix[layerA] |= 1u << layerB;
        m_LayerCollisionMatrix[layerB] |= 1u << layerA;
    }
    if (m_LayerCollisionMatrix[layerA] != rowA && GetPhysicsManagerPtr() == this)
        RefilterLayers((1u << layerA) | (1u << layerB));
}

void PhysicsManager::SetDefaultContactOffset(float offset)
{
    // Without the kit the call is dropped silently, before the range check, and the old offset
    // stays.
    if (gPhysicsSDK == nullptr)
        return;
    if (offset <= 0.0f)
    {
        ErrorString("The default contact offset must be greater than zero");
        return;
    }
    m_DefaultContactOffset = offset;
}

void PhysicsManager::SetClothInterCollisionDistance(float distance)
{
    if (gPhysicsSDK != nullptr && distance != m_ClothInterCollisionDistance)
        m_ClothInterCollisionDistance = distance;
}

void PhysicsManager::MainThreadCleanup()
{
    // Another manager may have taken over the callback since, so it is removed only if it still
    // points here.
    if (gPhysicsScene != nullptr && gPhysicsScene->getSimulationEventCallback() == this)
        gPhysicsScene->setSimulationEventCallback(nullptr);
    // Bodies and colliders outlive this manager; leave none of their nodes pointing into it.
    m_InterpolatedBodies.clear();
    for (List<ListNode<Rigidbody>>& bodies : m_BodiesByDepth)
        bodies.clear();
    // The entries live inside their colliders, so clearing the list unlinks them and frees
    // nothing.
    m_PendingDiagnostics.clear();
    Super::MainThreadCleanup();
}

// Reads and writes the settings through one code path. The order of the calls and the Align steps
// is the stored layout, so a plain binary stream breaks if a line is moved. Values that need
// checking pass through locals first, which start from the current value.
template<class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(7);
    constexpr bool reading = TransferFunction::IsReading();
    const bool kitPresent = gPhysicsSDK != nullptr;

    transfer.Transfer(m_Gravity, "m_Gravity");
    transfer.TransferWithTypeString(m_DefaultMaterial, "m_DefaultMaterial", "PPtr<PhysicMaterial>");
    transfer.Transfer(m_BounceThreshold, "m_BounceThreshold");

    float sleepThreshold = m_SleepThreshold;
    transfer.Transfer(sleepThreshold, "m_SleepThreshold");
    float contactOffset = m_DefaultContactOffset;
    transfer.Transfer(contactOffset, "m_DefaultContactOffset");
    int iterations = m_DefaultSolverIterations;
    transfer.Transfer(iterations, "m_DefaultSolverIterations");
    int velocityIterations = m_DefaultSolverVelocityIterations;
    transfer.Transfer(velocityIterations, "m_DefaultSolverVelocityIterations");
    if constexpr (reading)
    {
        // Without the kit, the sleep threshold and both iteration counts keep their present
        // values, though they were still read to move the stream on.
        if (kitPresent)
        {
            m_SleepThreshold = sleepThreshold;
            m_DefaultSolverIterations = ClampSolverIterations(iterations);
            m_DefaultSolverVelocityIterations = ClampSolverIterations(velocityIterations);
        }
        // Goes through the setter, so a stored offset of 0 or less logs an error and leaves the
        // old one in place.
        if (contactOffset != m_DefaultContactOffset)
            SetDefaultContactOffset(contactOffset);
    }

    transfer.Transfer(m_QueriesHitBackfaces, "m_QueriesHitBackfaces");
    // Version 1 data holds this flag under another name, which is looked up here by version and
    // not through the name conversions.
    if (TransferFunction::IsSafeBinaryRead() && transfer.IsOldVersion(1))
        transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
    else
        transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
    transfer.Transfer(m_EnableAdaptiveForce, "m_EnableAdaptiveForce");
    // The flags before this take a byte each; the stream is realigned before the float that
    // follows.
    transfer.Align();

    float clothDistance = m_ClothInterCollisionDistance;
    transfer.Transfer(clothDistance, "m_ClothInterCollisionDistance");
    if constexpr (reading)
        SetClothInterCollisionDistance(clothDistance);
    transfer.Transfer(m_ClothInterCollisionStiffness, "m_ClothInterCollisionStiffness");

    // Version 3 data stores a flag in place of the generation number: true becomes 1, which
    // RecreateScene takes as persistent manifolds, and false becomes 0.
    if (TransferFunction::IsSafeBinaryRead() && transfer.IsOldVersion(3))
    {
        bool persistentContactManifold = false;
        transfer.Transfer(persistentContactManifold, "m_EnablePCM");
        m_ContactsGeneration = persistentContactManifold ? 1 : 0;
    }
    else
        transfer.Transfer(m_ContactsGeneration, "m_ContactsGeneration");
    transfer.Align();

    // Copied before the transfer overwrites the matrix. After a read, comparing against it limits
    // the new filtering to layers whose bits differ.
    const LayerRows filtered(m_LayerCollisionMatrix);
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
    transfer.Align();
    // The pair filter indexes 32 rows by layer: stored data of another length
    // must not leave it reading past the end.
    if constexpr (reading)
    {
        m_LayerCollisionMatrix.resize_initialized(kLayerCount, 0xFFFFFFFFu);
        if (GetPhysicsManagerPtr() == this)
            RefilterLayers(LayerRows(m_LayerCollisionMatrix).ChangedLayers(filtered));
    }
    transfer.Transfer(m_AutoSimulation, "m_AutoSimulation");
    transfer.Transfer(m_AutoSyncTransforms, "m_AutoSyncTransforms");
    transfer.Transfer(m_ClothInterCollisionSettingsToggle, "m_ClothInterCollisionSettingsToggle", 0x800000);
    transfer.Align();
    transfer.Transfer(m_ContactPairsMode, "m_ContactPairsMode");
    // The broad-phase type, bounds and subdivisions are only stored here; the running scene keeps
    // its own until RecreateScene builds the next.
    transfer.Transfer(m_BroadphaseType, "m_BroadphaseType");
    StoredBounds bounds{&m_WorldBounds};
    transfer.Transfer(bounds, "m_WorldBounds");
    transfer.Transfer(m_WorldSubdivisions, "m_WorldSubdivisions");
}

// The number 55 must match the one the start-up registration looks up for this class, or a class
// registered earlier would not be recognised. The flag ties InitializeClass and CleanupClass to
// the class.
VORLA_IMPLEMENT_OBJECT_SERIALIZE(PhysicsManager)
VORLA_IMPLEMENT_REGISTER_CLASS(PhysicsManager, 55, "", kHasInitializeAndCleanupClass)
