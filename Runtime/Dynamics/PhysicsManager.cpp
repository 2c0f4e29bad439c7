#include "Runtime/Dynamics/PhysicsManager.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>

namespace
{
const Vector3f kDefaultGravity(0.0f, -9.81f, 0.0f);
const int kMaxSolverIterations = 255;

int ClampSolverIterations(int count)
{
    return std::clamp(count, 1, kMaxSolverIterations);
}

// The stored world bounds: centre then extent, six floats.
struct StoredBounds
{
    AABB* box;
    DECLARE_SERIALIZE_OPTIMIZE_TRANSFER(AABB)
};

template<class TransferFunction>
void StoredBounds::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(box->m_Center, "m_Center");
    transfer.Transfer(box->m_Extent, "m_Extent");
}
} // namespace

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
    m_BodiesPresent = false;
    m_LastSimulationTime = 0.0;
    m_LastSimulationStep = 0.0f;
    m_InSimulation = false;
    m_BroadphaseType = kSweepAndPruneBroadphase;
    m_WorldBounds = AABB(Vector3f(0, 0, 0), Vector3f(250, 250, 250));
    m_WorldSubdivisions = 8;
    SetDefaults();
    m_BodiesPresent = ConstructKitSide();
}

PhysicsManager::~PhysicsManager()
{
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
    if (gPhysicsSDK == nullptr)
        return;
    SetDefaults();
    SetupDefaultMaterial();
}

bool PhysicsManager::GetIgnoreCollision(int layerA, int layerB) const
{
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
}

void PhysicsManager::SetDefaultContactOffset(float offset)
{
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

void PhysicsManager::ProcessRecordedReports()
{
}

void PhysicsManager::ExecuteDeferredTriggerErase()
{
}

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
        if (kitPresent)
        {
            m_SleepThreshold = sleepThreshold;
            m_DefaultSolverIterations = ClampSolverIterations(iterations);
            m_DefaultSolverVelocityIterations = ClampSolverIterations(velocityIterations);
        }
        if (contactOffset != m_DefaultContactOffset)
            SetDefaultContactOffset(contactOffset);
    }

    transfer.Transfer(m_QueriesHitBackfaces, "m_QueriesHitBackfaces");
    if (TransferFunction::IsSafeBinaryRead() && transfer.IsOldVersion(1))
        transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
    else
        transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
    transfer.Transfer(m_EnableAdaptiveForce, "m_EnableAdaptiveForce");
    transfer.Align();

    float clothDistance = m_ClothInterCollisionDistance;
    transfer.Transfer(clothDistance, "m_ClothInterCollisionDistance");
    if constexpr (reading)
        SetClothInterCollisionDistance(clothDistance);
    transfer.Transfer(m_ClothInterCollisionStiffness, "m_ClothInterCollisionStiffness");

    if (TransferFunction::IsSafeBinaryRead() && transfer.IsOldVersion(3))
    {
        bool persistentContactManifold = false;
        transfer.Transfer(persistentContactManifold, "m_EnablePCM");
        m_ContactsGeneration = persistentContactManifold ? 1 : 0;
    }
    else
        transfer.Transfer(m_ContactsGeneration, "m_ContactsGeneration");
    transfer.Align();

    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
    transfer.Align();
    // The pair filter indexes 32 rows by layer: stored data of another length
    // must not leave it reading past the end.
    if constexpr (reading)
        m_LayerCollisionMatrix.resize_initialized(kLayerCount, 0xFFFFFFFFu);
    transfer.Transfer(m_AutoSimulation, "m_AutoSimulation");
    transfer.Transfer(m_AutoSyncTransforms, "m_AutoSyncTransforms");
    transfer.Transfer(m_ClothInterCollisionSettingsToggle, "m_ClothInterCollisionSettingsToggle", 0x800000);
    transfer.Align();
    transfer.Transfer(m_ContactPairsMode, "m_ContactPairsMode");
    transfer.Transfer(m_BroadphaseType, "m_BroadphaseType");
    StoredBounds bounds{&m_WorldBounds};
    transfer.Transfer(bounds, "m_WorldBounds");
    transfer.Transfer(m_WorldSubdivisions, "m_WorldSubdivisions");
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(PhysicsManager)
VORLA_IMPLEMENT_REGISTER_CLASS(PhysicsManager, 55, "", kHasInitializeAndCleanupClass)
