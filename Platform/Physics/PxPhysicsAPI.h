#pragma once
// The physics kit: physics object, scenes, actors, shapes, materials,
// cooking, extensions, controller and joint records. Backed by Bullet: a
// scene is a discrete dynamics world, an actor's shapes are the children of
// its compound shape, a dynamic actor is a rigid body framed at its centre
// of mass. Everything is main-thread only except what a comment says; the
// filter shader and the allocator are called on the dispatcher's workers
// during a step.

#include "Platform/Physics/PxFoundation.h"
#include "Platform/Physics/PxTask.h"

namespace physx
{
class PxPhysics;
class PxScene;
class PxConvexMesh;
class PxTriangleMesh;
class PxInputStream;
class PxPhysicsInsertionCallback;
class PxActor;
class PxRigidActor;
class PxRigidStatic;
class PxRigidBody;
class PxRigidDynamic;
class PxShape;
class PxMaterial;
class PxConstraint;
class PxJoint;

struct PxTolerancesScale
{
    PxReal length = 1.0f;
    PxReal mass = 1000.0f;
    PxReal speed = 10.0f;
};

// Four words a shape carries for the pair filter and the queries.
struct PxFilterData
{
    PxU32 word0 = 0, word1 = 0, word2 = 0, word3 = 0;
    PxFilterData() = default;
    PxFilterData(PxU32 w0, PxU32 w1, PxU32 w2, PxU32 w3) : word0(w0), word1(w1), word2(w2), word3(w3) {}
};

namespace PxConcreteType
{
enum Enum { eUNDEFINED = 0, eTRIANGLE_MESH = 2, eCONVEX_MESH = 4, eRIGID_DYNAMIC = 5, eRIGID_STATIC = 6, eSHAPE = 7, eMATERIAL = 8 };
}

namespace PxActorFlag
{
enum Enum { eVISUALIZATION = 0x1, eDISABLE_GRAVITY = 0x2, eSEND_SLEEP_NOTIFIES = 0x4, eDISABLE_SIMULATION = 0x8 };
}

namespace PxActorTypeFlag
{
enum Enum { eRIGID_STATIC = 0x1, eRIGID_DYNAMIC = 0x2 };
}

namespace PxRigidBodyFlag
{
enum Enum { eKINEMATIC = 0x1, eUSE_KINEMATIC_TARGET_FOR_SCENE_QUERIES = 0x2, eENABLE_CCD = 0x4 };
}

namespace PxForceMode
{
enum Enum { eFORCE = 0, eIMPULSE = 1, eVELOCITY_CHANGE = 2, eACCELERATION = 3 };
}

namespace PxShapeFlag
{
enum Enum { eSIMULATION_SHAPE = 0x1, eSCENE_QUERY_SHAPE = 0x2, eTRIGGER_SHAPE = 0x4, eVISUALIZATION = 0x8 };
}

namespace PxGeometryType
{
enum Enum { eSPHERE = 0, ePLANE = 1, eCAPSULE = 2, eBOX = 3, eCONVEXMESH = 4, eTRIANGLEMESH = 5, eHEIGHTFIELD = 6, eINVALID = -1 };
}

namespace PxCombineMode
{
enum Enum { eAVERAGE = 0, eMIN = 1, eMULTIPLY = 2, eMAX = 3 };
}

namespace PxSceneFlag
{
enum Enum
{
    eENABLE_ACTIVETRANSFORMS = 0x1,
    eENABLE_CCD = 0x4,
    eADAPTIVE_FORCE = 0x10,
    eENABLE_KINEMATIC_STATIC_PAIRS = 0x20,
    eENABLE_KINEMATIC_PAIRS = 0x40,
    eENABLE_PCM = 0x200
};
}

namespace PxBroadPhaseType
{
enum Enum { eSAP = 0, eMBP = 1 };
}

namespace PxFilterFlag
{
enum Enum { eDEFAULT = 0, eKILL = 0x1, eSUPPRESS = 0x2, eCALLBACK = 0x4, eNOTIFY = 0xC };
}

namespace PxPairFlag
{
enum Enum
{
    eSOLVE_CONTACT = 0x1,
    eMODIFY_CONTACTS = 0x2,
    eNOTIFY_TOUCH_FOUND = 0x4,
    eNOTIFY_TOUCH_PERSISTS = 0x8,
    eNOTIFY_TOUCH_LOST = 0x10,
    eNOTIFY_CONTACT_POINTS = 0x200,
    eDETECT_DISCRETE_CONTACT = 0x400,
    eDETECT_CCD_CONTACT = 0x800,
    eCONTACT_DEFAULT = eSOLVE_CONTACT | eDETECT_DISCRETE_CONTACT,
    eTRIGGER_DEFAULT = eNOTIFY_TOUCH_FOUND | eNOTIFY_TOUCH_LOST | eDETECT_DISCRETE_CONTACT
};
}

typedef PxU32 PxFilterObjectAttributes;
typedef PxU16 PxFilterFlags;
typedef PxU32 PxPairFlags;

namespace PxFilterObjectType
{
enum Enum { eRIGID_STATIC = 0, eRIGID_DYNAMIC = 1 };
}
namespace PxFilterObjectFlag
{
enum Enum { eKINEMATIC = 0x10, eTRIGGER = 0x20 };
}

// Decides per shape pair; runs on the dispatcher's workers during a step.
typedef PxFilterFlags (*PxSimulationFilterShader)(PxFilterObjectAttributes attributes0, PxFilterData filterData0,
    PxFilterObjectAttributes attributes1, PxFilterData filterData1, PxPairFlags& pairFlags,
    const void* constantBlock, PxU32 constantBlockSize);

// Geometry

class PxGeometry
{
public:
    PxGeometryType::Enum getType() const { return m_Type; }

protected:
    explicit PxGeometry(PxGeometryType::Enum type) : m_Type(type) {}
    PxGeometryType::Enum m_Type;
};

class PxBoxGeometry : public PxGeometry
{
public:
    PxBoxGeometry() : PxGeometry(PxGeometryType::eBOX) {}
    explicit PxBoxGeometry(const PxVec3& he) : PxGeometry(PxGeometryType::eBOX), halfExtents(he) {}
    PxBoxGeometry(PxReal hx, PxReal hy, PxReal hz) : PxGeometry(PxGeometryType::eBOX), halfExtents(hx, hy, hz) {}
    PxVec3 halfExtents;
};

class PxSphereGeometry : public PxGeometry
{
public:
    PxSphereGeometry() : PxGeometry(PxGeometryType::eSPHERE) {}
    explicit PxSphereGeometry(PxReal r) : PxGeometry(PxGeometryType::eSPHERE), radius(r) {}
    PxReal radius = 0;
};

// Along the local x axis.
class PxCapsuleGeometry : public PxGeometry
{
public:
    PxCapsuleGeometry() : PxGeometry(PxGeometryType::eCAPSULE) {}
    PxCapsuleGeometry(PxReal r, PxReal hh) : PxGeometry(PxGeometryType::eCAPSULE), radius(r), halfHeight(hh) {}
    PxReal radius = 0;
    PxReal halfHeight = 0;
};

// Any geometry by value.
class PxGeometryHolder
{
public:
    PxGeometryHolder() = default;
    explicit PxGeometryHolder(const PxGeometry& geometry) { storeAny(geometry); }
    PxGeometryType::Enum getType() const { return m_Type; }
    const PxGeometry& any() const;
    const PxBoxGeometry& box() const { return m_Box; }
    const PxSphereGeometry& sphere() const { return m_Sphere; }
    const PxCapsuleGeometry& capsule() const { return m_Capsule; }
    // False (nothing stored) for mesh and height-field geometry.
    bool storeAny(const PxGeometry& geometry);

private:
    PxGeometryType::Enum m_Type = PxGeometryType::eINVALID;
    PxBoxGeometry m_Box;
    PxSphereGeometry m_Sphere;
    PxCapsuleGeometry m_Capsule;
};

// Materials

class PxMaterial
{
public:
    void setDynamicFriction(PxReal v) { m_DynamicFriction = v; }
    PxReal getDynamicFriction() const { return m_DynamicFriction; }
    void setStaticFriction(PxReal v) { m_StaticFriction = v; }
    PxReal getStaticFriction() const { return m_StaticFriction; }
    void setRestitution(PxReal v) { m_Restitution = v; }
    PxReal getRestitution() const { return m_Restitution; }
    void setFrictionCombineMode(PxCombineMode::Enum m) { m_FrictionCombine = m; }
    PxCombineMode::Enum getFrictionCombineMode() const { return m_FrictionCombine; }
    void setRestitutionCombineMode(PxCombineMode::Enum m) { m_RestitutionCombine = m; }
    PxCombineMode::Enum getRestitutionCombineMode() const { return m_RestitutionCombine; }
    PxConcreteType::Enum getConcreteType() const { return PxConcreteType::eMATERIAL; }
    void release();

    void* userData = nullptr;

private:
    friend class PxPhysics;
    explicit PxMaterial(PxPhysics& physics) : m_Physics(&physics) {}
    ~PxMaterial() = default;
    PxPhysics* m_Physics;
    PxReal m_DynamicFriction = 0, m_StaticFriction = 0, m_Restitution = 0;
    PxCombineMode::Enum m_FrictionCombine = PxCombineMode::eAVERAGE;
    PxCombineMode::Enum m_RestitutionCombine = PxCombineMode::eAVERAGE;
};

// Actors and shapes

struct PxActorImpl;
struct PxShapeImpl;

class PxActor
{
public:
    PxConcreteType::Enum getConcreteType() const { return m_Type; }
    PxScene* getScene() const;
    void setActorFlag(PxActorFlag::Enum flag, bool value);
    PxU32 getActorFlags() const;
    PxRigidActor* isRigidActor() { return (PxRigidActor*)this; }
    PxRigidDynamic* isRigidDynamic() { return m_Type == PxConcreteType::eRIGID_DYNAMIC ? (PxRigidDynamic*)this : nullptr; }
    PxRigidStatic* isRigidStatic() { return m_Type == PxConcreteType::eRIGID_STATIC ? (PxRigidStatic*)this : nullptr; }
    // Removes the actor from its scene and releases its shapes.
    void release();

    void* userData = nullptr;
    PxActorImpl* impl() const { return m_Impl; }

protected:
    PxActor(PxConcreteType::Enum type, PxActorImpl* impl) : m_Type(type), m_Impl(impl) {}
    ~PxActor() = default;
    PxConcreteType::Enum m_Type;
    PxActorImpl* m_Impl;
};

class PxRigidActor : public PxActor
{
public:
    // The pose as of the last fetchResults or setGlobalPose; workers may read
    // it while a step runs.
    PxTransform getGlobalPose() const;
    void setGlobalPose(const PxTransform& pose, bool autowake = true);
    // A new exclusive shape at the identity local pose, or none when the
    // geometry is not supported or the physics object holds its maximum.
    PxShape* createShape(const PxGeometry& geometry, const PxMaterial& material,
        PxU32 shapeFlags = PxShapeFlag::eVISUALIZATION | PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eSIMULATION_SHAPE);
    PxU32 getNbShapes() const;
    PxU32 getShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const;
    // Detaching releases the shape.
    void detachShape(PxShape& shape, bool wakeOnLostTouch = true);

protected:
    using PxActor::PxActor;
};

class PxRigidStatic : public PxRigidActor
{
private:
    friend class PxPhysics;
    using PxRigidActor::PxRigidActor;
};

class PxRigidBody : public PxRigidActor
{
public:
    // The centre-of-mass frame relative to the actor.
    void setCMassLocalPose(const PxTransform& pose);
    PxTransform getCMassLocalPose() const;
    void setMass(PxReal mass);
    PxReal getMass() const;
    // A 0 component locks rotation about that axis of the mass frame.
    void setMassSpaceInertiaTensor(const PxVec3& m);
    PxVec3 getMassSpaceInertiaTensor() const;
    void setLinearVelocity(const PxVec3& v, bool autowake = true);
    PxVec3 getLinearVelocity() const;
    void setAngularVelocity(const PxVec3& v, bool autowake = true);
    PxVec3 getAngularVelocity() const;
    void addForce(const PxVec3& force, PxForceMode::Enum mode = PxForceMode::eFORCE, bool autowake = true);
    void addTorque(const PxVec3& torque, PxForceMode::Enum mode = PxForceMode::eFORCE, bool autowake = true);
    void clearForce();
    void clearTorque();
    void setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value);
    PxU32 getRigidBodyFlags() const;

protected:
    using PxRigidActor::PxRigidActor;
};

class PxRigidDynamic : public PxRigidBody
{
public:
    void setKinematicTarget(const PxTransform& destination);
    // False when no target was set since the last step.
    bool getKinematicTarget(PxTransform& target) const;
    void setLinearDamping(PxReal v);
    PxReal getLinearDamping() const;
    void setAngularDamping(PxReal v);
    PxReal getAngularDamping() const;
    void setMaxAngularVelocity(PxReal v);
    PxReal getMaxAngularVelocity() const;
    void setMaxDepenetrationVelocity(PxReal v);
    PxReal getMaxDepenetrationVelocity() const;
    void setSleepThreshold(PxReal threshold);
    PxReal getSleepThreshold() const;
    void setSolverIterationCounts(PxU32 minPositionIters, PxU32 minVelocityIters = 1);
    void getSolverIterationCounts(PxU32& minPositionIters, PxU32& minVelocityIters) const;
    bool isSleeping() const;
    void wakeUp();
    void putToSleep();

private:
    friend class PxPhysics;
    using PxRigidBody::PxRigidBody;
};

class PxShape
{
public:
    void setSimulationFilterData(const PxFilterData& data);
    PxFilterData getSimulationFilterData() const { return m_SimulationFilter; }
    void setQueryFilterData(const PxFilterData& data) { m_QueryFilter = data; }
    PxFilterData getQueryFilterData() const { return m_QueryFilter; }
    void setFlag(PxShapeFlag::Enum flag, bool value);
    void setFlags(PxU32 flags);
    PxU32 getFlags() const { return m_Flags; }
    void setLocalPose(const PxTransform& pose);
    PxTransform getLocalPose() const { return m_LocalPose; }
    void setMaterials(PxMaterial* const* materials, PxU16 count);
    PxU16 getNbMaterials() const { return m_Material ? 1 : 0; }
    PxU32 getMaterials(PxMaterial** buffer, PxU32 bufferSize) const;
    void setContactOffset(PxReal offset);
    PxReal getContactOffset() const { return m_ContactOffset; }
    void setRestOffset(PxReal offset) { m_RestOffset = offset; }
    PxReal getRestOffset() const { return m_RestOffset; }
    PxGeometryType::Enum getGeometryType() const { return m_Geometry.getType(); }
    void setGeometry(const PxGeometry& geometry);
    PxGeometryHolder getGeometry() const { return m_Geometry; }
    bool getBoxGeometry(PxBoxGeometry& out) const;
    bool getSphereGeometry(PxSphereGeometry& out) const;
    bool getCapsuleGeometry(PxCapsuleGeometry& out) const;
    PxRigidActor* getActor() const { return m_Actor; }
    PxConcreteType::Enum getConcreteType() const { return PxConcreteType::eSHAPE; }

    void* userData = nullptr;
    PxShapeImpl* impl() const { return m_Impl; }

private:
    friend class PxRigidActor;
    friend struct PxActorImpl;
    PxShape() = default;
    ~PxShape() = default;
    PxRigidActor* m_Actor = nullptr;
    PxShapeImpl* m_Impl = nullptr;
    PxFilterData m_SimulationFilter, m_QueryFilter;
    PxU32 m_Flags = 0;
    PxTransform m_LocalPose;
    PxMaterial* m_Material = nullptr;
    PxReal m_ContactOffset = 0.02f;
    PxReal m_RestOffset = 0.0f;
    PxGeometryHolder m_Geometry;
};

// Scene queries: hit records, the query filter and the hit callbacks.

namespace PxQueryFlag
{
enum Enum { eSTATIC = 0x1, eDYNAMIC = 0x2, ePREFILTER = 0x4, ePOSTFILTER = 0x8, eANY_HIT = 0x10, eNO_BLOCK = 0x20 };
}

namespace PxHitFlag
{
enum Enum { ePOSITION = 0x1, eNORMAL = 0x2, eDISTANCE = 0x4, eUV = 0x8, eMESH_BOTH_SIDES = 0x80, eMTD = 0x200 };
}

namespace PxQueryHitType
{
enum Enum { eNONE = 0, eTOUCH = 1, eBLOCK = 2 };
}

typedef PxU32 PxQueryFlags;
typedef PxU32 PxHitFlags;

struct PxQueryHit
{
    PxRigidActor* actor = nullptr;
    PxShape* shape = nullptr;
    // A triangle-mesh hit's triangle in cooked order; all bits set otherwise.
    PxU32 faceIndex = 0xFFFFFFFFu;
};

struct PxLocationHit : PxQueryHit
{
    PxHitFlags flags = 0;
    PxVec3 position;
    PxVec3 normal;
    // Along the query's unit direction; 0 or less when the query starts inside the shape.
    PxReal distance = 0;
};

struct PxRaycastHit : PxLocationHit
{
    // Barycentric coordinates of a triangle-mesh hit, else 0.
    PxReal u = 0, v = 0;
};

struct PxOverlapHit : PxQueryHit
{
};

struct PxSweepHit : PxLocationHit
{
};

struct PxQueryFilterData
{
    PxQueryFilterData() = default;
    explicit PxQueryFilterData(PxQueryFlags f) : flags(f) {}
    PxQueryFilterData(const PxFilterData& d, PxQueryFlags f) : data(d), flags(f) {}
    PxFilterData data;
    PxQueryFlags flags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC;
};

// The caller's say per candidate shape (pre-filter, before the exact test)
// and per hit (post-filter); each answers a PxQueryHitType.
class PxQueryFilterCallback
{
public:
    virtual PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape,
        const PxRigidActor* actor, PxHitFlags& queryFlags) = 0;
    virtual PxQueryHitType::Enum postFilter(const PxFilterData& filterData, const PxQueryHit& hit) = 0;
    virtual ~PxQueryFilterCallback() {}
};

// Receives a query's hits: the closest block in `block`, touches through the
// caller's buffer. processTouches gets each full buffer and, at the end, the
// rest (nbTouches then still counts them); answering false stops the query.
template <class HitType>
struct PxHitCallback
{
    PxHitCallback(HitType* touchBuffer, PxU32 touchCount) : touches(touchBuffer), maxNbTouches(touchCount) {}
    virtual ~PxHitCallback() {}
    virtual bool processTouches(const HitType* buffer, PxU32 nbHits) = 0;
    virtual void finalizeQuery() {}
    bool hasAnyHits() const { return hasBlock || nbTouches > 0; }

    HitType block;
    bool hasBlock = false;
    HitType* touches;
    PxU32 maxNbTouches;
    PxU32 nbTouches = 0;
};

// Keeps what fits: the block and the first buffer of touches.
template <class HitType>
struct PxHitBuffer : PxHitCallback<HitType>
{
    explicit PxHitBuffer(HitType* touchBuffer = nullptr, PxU32 touchCount = 0)
        : PxHitCallback<HitType>(touchBuffer, touchCount) {}
    bool processTouches(const HitType*, PxU32) override { return false; }
};

typedef PxHitCallback<PxRaycastHit> PxRaycastCallback;
typedef PxHitCallback<PxOverlapHit> PxOverlapCallback;
typedef PxHitBuffer<PxRaycastHit> PxRaycastBuffer;
typedef PxHitBuffer<PxOverlapHit> PxOverlapBuffer;

// Scene

struct PxConstraintInfo;
struct PxContactPairHeader;
struct PxContactPair;
struct PxTriggerPair;

class PxSimulationEventCallback
{
public:
    virtual void onConstraintBreak(PxConstraintInfo* constraints, PxU32 count) = 0;
    virtual void onWake(PxActor** actors, PxU32 count) = 0;
    virtual void onSleep(PxActor** actors, PxU32 count) = 0;
    virtual void onContact(const PxContactPairHeader& pairHeader, const PxContactPair* pairs, PxU32 nbPairs) = 0;
    virtual void onTrigger(PxTriggerPair* pairs, PxU32 count) = 0;
    virtual ~PxSimulationEventCallback() {}
};

struct PxSceneDesc
{
    explicit PxSceneDesc(const PxTolerancesScale& scale);
    bool isValid() const;

    PxVec3 gravity;
    PxSimulationEventCallback* simulationEventCallback = nullptr;
    PxSimulationFilterShader filterShader = nullptr;
    const void* filterShaderData = nullptr;
    PxU32 filterShaderDataSize = 0;
    PxCpuDispatcher* cpuDispatcher = nullptr;
    PxU32 flags = PxSceneFlag::eENABLE_ACTIVETRANSFORMS;
    PxBroadPhaseType::Enum broadPhaseType = PxBroadPhaseType::eSAP;
    PxReal bounceThresholdVelocity;
    PxReal frictionOffsetThreshold;
    PxReal contactCorrelationDistance;
    PxReal meshContactMargin;
    PxU32 solverBatchSize = 32;
    PxU32 nbContactDataBlocks = 0;
    PxU32 maxNbContactDataBlocks = 1u << 16;
    PxU32 contactReportStreamBufferSize = 8192;
    PxU32 ccdMaxPasses = 1;
    PxReal wakeCounterResetValue = 0.4f;
    PxBounds3 sanityBounds;
};

struct PxSimulationStatistics
{
    PxU32 nbActiveConstraints = 0;
    PxU32 nbActiveDynamicBodies = 0;
    PxU32 nbActiveKinematicBodies = 0;
    PxU32 nbStaticBodies = 0;
    PxU32 nbDynamicBodies = 0;
};

struct PxBroadPhaseRegion
{
    PxBounds3 bounds;
    void* userData = nullptr;
};

struct PxSceneImpl;

class PxScene
{
public:
    void release();
    void setGravity(const PxVec3& gravity);
    PxVec3 getGravity() const;
    void setBounceThresholdVelocity(PxReal t) { m_BounceThreshold = t; }
    PxReal getBounceThresholdVelocity() const { return m_BounceThreshold; }
    void getSimulationStatistics(PxSimulationStatistics& stats) const;
    PxU32 getNbActors(PxU32 actorTypeFlags) const;
    // The scene's actors of the given types, from startIndex, as many as fit.
    PxU32 getActors(PxU32 actorTypeFlags, PxActor** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const;
    // The pair filter runs again at the next step for every pair of the
    // actor's shapes (or of the shapes given); their pairs start afresh.
    void resetFiltering(PxActor& actor);
    void resetFiltering(PxRigidActor& actor, PxShape* const* shapes, PxU32 shapeCount);
    void addActor(PxActor& actor);
    void removeActor(PxActor& actor, bool wakeOnLostTouch = true);
    // Starts one step: a step task goes to the dispatcher, the completion
    // task (when given) becomes its continuation. fetchResults ends the step;
    // without block it answers false while the step still runs.
    void simulate(PxReal elapsedTime, PxBaseTask* completionTask = nullptr, void* scratchMemBlock = nullptr,
        PxU32 scratchMemBlockSize = 0, bool controlSimulation = true);
    bool checkResults(bool block = false);
    bool fetchResults(bool block = false);
    void setSimulationEventCallback(PxSimulationEventCallback* callback, PxU8 client = 0);
    PxSimulationEventCallback* getSimulationEventCallback(PxU8 client = 0) const;
    PxTaskManager* getTaskManager() const;
    PxU32 addBroadPhaseRegion(const PxBroadPhaseRegion& region, bool populateRegion = false);
    PxU32 getNbBroadPhaseRegions() const;
    PxU32 getFlags() const { return m_Flags; }
    PxBroadPhaseType::Enum getBroadPhaseType() const { return m_BroadPhase; }
    PxSimulationFilterShader getFilterShader() const { return m_FilterShader; }
    PxPhysics& getPhysics() const { return *m_Physics; }
    // Every query shape the ray meets within distance, through the filter;
    // true when the callback got a block or touches.
    bool raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxRaycastCallback& hitCall,
        PxHitFlags hitFlags = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE,
        const PxQueryFilterData& filterData = PxQueryFilterData(), PxQueryFilterCallback* filterCall = nullptr) const;
    // Every query shape that overlaps the geometry (box, sphere or capsule) at the pose.
    bool overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall,
        const PxQueryFilterData& filterData = PxQueryFilterData(), PxQueryFilterCallback* filterCall = nullptr) const;

    void* userData = nullptr;
    PxSceneImpl* impl() const { return m_Impl; }

private:
    friend class PxPhysics;
    PxScene(PxPhysics& physics, const PxSceneDesc& desc);
    ~PxScene();
    PxPhysics* m_Physics;
    PxSceneImpl* m_Impl;
    PxU32 m_Flags;
    PxBroadPhaseType::Enum m_BroadPhase;
    PxSimulationFilterShader m_FilterShader;
    PxReal m_BounceThreshold;
};

// Physics object

class PxVisualDebuggerConnectionManager;

class PxPhysics
{
public:
    void release();
    // None for an invalid description.
    PxScene* createScene(const PxSceneDesc& desc);
    PxU32 getNbScenes() const { return m_SceneCount; }
    PxMaterial* createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution);
    PxU32 getNbMaterials() const;
    PxU32 getMaterials(PxMaterial** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const;
    PxRigidStatic* createRigidStatic(const PxTransform& pose);
    PxRigidDynamic* createRigidDynamic(const PxTransform& pose);
    PxU32 getNbShapes() const { return m_ShapeCount; }
    const PxTolerancesScale& getTolerancesScale() const { return m_Scale; }
    PxFoundation& getFoundation() const { return *m_Foundation; }
    // This kit has no visual debugger.
    PxVisualDebuggerConnectionManager* getPvdConnectionManager() const { return nullptr; }
    // Meshes from cooked streams (PxKitCooking.cpp); none when the stream holds
    // no valid cooked mesh of that kind. Any thread.
    PxConvexMesh* createConvexMesh(PxInputStream& stream);
    PxTriangleMesh* createTriangleMesh(PxInputStream& stream);
    PxPhysicsInsertionCallback& getPhysicsInsertionCallback();

    // Bookkeeping of the kit's own objects.
    void onMaterialReleased(PxMaterial* material);
    void onShapeCountChanged(int delta) { m_ShapeCount += delta; }
    void onSceneReleased() { --m_SceneCount; }

private:
    friend PxPhysics* PxCreateBasePhysics(PxU32, PxFoundation&, const PxTolerancesScale&, bool, void*);
    PxPhysics(PxFoundation& foundation, const PxTolerancesScale& scale);
    ~PxPhysics();
    PxFoundation* m_Foundation;
    PxTolerancesScale m_Scale;
    PxMaterial** m_Materials = nullptr;
    PxU32 m_MaterialCount = 0, m_MaterialCapacity = 0;
    PxU32 m_ShapeCount = 0;
    PxU32 m_SceneCount = 0;
};

// The most shapes one physics object holds.
const PxU32 kPxMaxShapes = 0x3FFFF;

PxPhysics* PxCreateBasePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale,
    bool trackOutstandingAllocations = false, void* profileZoneManager = nullptr);
PxPhysics* PxGetPhysics();
void PxRegisterHeightFields(PxPhysics& physics);
bool PxInitExtensions(PxPhysics& physics);
void PxCloseExtensions();

// Cooking (PxKitCooking.cpp): convex hulls and triangle meshes cooked into
// streams of this kit's own format and created from them.
namespace PxPlatform
{
enum Enum { ePC = 0, eXENON = 1, ePLAYSTATION3 = 2, eARM = 3 };
}
namespace PxMeshCookingHint
{
enum Enum { eSIM_PERFORMANCE = 0, eCOOKING_PERFORMANCE = 1 };
}
namespace PxMeshPreprocessingFlag
{
// Without it, cooking drops degenerate and repeated triangles and unused vertices.
enum Enum { eDISABLE_CLEAN_MESH = 0x8 };
}
struct PxCookingParams
{
    explicit PxCookingParams(const PxTolerancesScale& s) : scale(s) {}
    PxPlatform::Enum targetPlatform = PxPlatform::ePC;
    PxReal skinWidth = 0.025f;
    PxReal areaTestEpsilon = 0.06f;
    PxReal meshSizePerformanceTradeOff = 0.55f;
    PxTolerancesScale scale;
    bool suppressTriangleMeshRemapTable = false;
    bool buildTriangleAdjacencies = false;
    PxU32 meshPreprocessParams = 0;
    PxMeshCookingHint::Enum meshCookingHint = PxMeshCookingHint::eSIM_PERFORMANCE;
    PxReal meshWeldTolerance = 0.0f;
};
class PxOutputStream;
class PxPhysicsInsertionCallback;
class PxTriangleMesh;
struct PxConvexMeshDesc;
struct PxTriangleMeshDesc;
class PxCooking
{
public:
    const PxCookingParams& getParams() const { return m_Params; }
    void setParams(const PxCookingParams& params) { m_Params = params; }
    // False (nothing written) when the points span no volume or the
    // description is invalid. Any thread, one cooking at a time.
    bool cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream);
    // False (nothing written) for an invalid description.
    bool cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream);
    // Cooks and creates in one step; none for an invalid description.
    PxTriangleMesh* createTriangleMesh(const PxTriangleMeshDesc& desc, PxPhysicsInsertionCallback& insertion);
    void release();

private:
    friend PxCooking* PxCreateCooking(PxU32, PxFoundation&, const PxCookingParams&);
    explicit PxCooking(const PxCookingParams& params) : m_Params(params) {}
    PxCookingParams m_Params;
};
PxCooking* PxCreateCooking(PxU32 version, PxFoundation& foundation, const PxCookingParams& params);

// Extensions

class PxRigidBodyExt
{
public:
    // Mass, centre of mass and principal inertia from the simulation shapes
    // (boxes, spheres, capsules of uniform density); massLocalPose, when
    // given, fixes the centre. False when no shape counts.
    static bool setMassAndUpdateInertia(PxRigidBody& body, PxReal mass, const PxVec3* massLocalPose = nullptr,
        bool includeNonSimShapes = false);
    static void addForceAtPos(PxRigidBody& body, const PxVec3& force, const PxVec3& pos,
        PxForceMode::Enum mode = PxForceMode::eFORCE, bool wakeup = true);
};

class PxGeometryQuery
{
public:
    static PxBounds3 getWorldBounds(const PxGeometry& geometry, const PxTransform& pose, PxReal inflation = 1.01f);
};

// One shape of an actor as the queries see it.
class PxShapeExt
{
public:
    // World bounds of the shape at the actor's pose x the shape's local pose.
    static PxBounds3 getWorldBounds(const PxShape& shape, const PxRigidActor& actor, PxReal inflation = 1.01f);
    // Sweeps the geometry (a sphere) from the pose along unitDir over distance
    // against the shape; true with the first contact. A geometry overlapping
    // at the start gives a hit at distance 0, or with eMTD in the flags the
    // negative penetration depth and the direction that separates them.
    static bool sweep(const PxShape& shape, const PxRigidActor& actor, const PxVec3& unitDir, PxReal distance,
        const PxGeometry& otherGeom, const PxTransform& otherPose, PxSweepHit& sweepHit, PxHitFlags hitFlags);
};

class PxBroadPhaseExt
{
public:
    // Splits the bounds into up to nbSubdiv x nbSubdiv regions around the up axis.
    static PxU32 createRegionsFromWorldBounds(PxBounds3* regions, const PxBounds3& globalBounds, PxU32 nbSubdiv,
        PxU32 upAxis = 1);
};

// Character controllers and joints: records only.

class PxController
{
public:
    void* getUserData() const { return m_UserData; }
    void setUserData(void* data) { m_UserData = data; }
    PxRigidDynamic* getActor() const { return m_Actor; }
    void setActor(PxRigidDynamic* actor) { m_Actor = actor; }

private:
    void* m_UserData = nullptr;
    PxRigidDynamic* m_Actor = nullptr;
};

class PxControllerManager
{
public:
    PxScene& getScene() const { return *m_Scene; }
    void release();

private:
    friend PxControllerManager* PxCreateControllerManager(PxScene&);
    explicit PxControllerManager(PxScene& scene) : m_Scene(&scene) {}
    PxScene* m_Scene;
};
PxControllerManager* PxCreateControllerManager(PxScene& scene);

// What a moving controller reports; no controller moves in this kit, so only
// the engine's callbacks and their tests fill these.
struct PxExtendedVec3
{
    double x = 0.0, y = 0.0, z = 0.0;
};

struct PxControllerHit
{
    PxController* controller = nullptr;
    PxExtendedVec3 worldPos;
    PxVec3 worldNormal;
    PxVec3 dir;
    PxReal length = 0.0f;
};

struct PxControllerShapeHit : PxControllerHit
{
    PxShape* shape = nullptr;
    PxRigidActor* actor = nullptr;
    PxU32 triangleIndex = 0;
};

struct PxControllersHit : PxControllerHit
{
    PxController* other = nullptr;
};

struct PxControllerObstacleHit : PxControllerHit
{
    const void* userData = nullptr;
};

class PxControllerFilterCallback
{
public:
    virtual ~PxControllerFilterCallback() = default;
    virtual bool filter(const PxController& a, const PxController& b) = 0;
};

class PxUserControllerHitReport
{
public:
    virtual ~PxUserControllerHitReport() = default;
    virtual void onShapeHit(const PxControllerShapeHit& hit) = 0;
    virtual void onControllerHit(const PxControllersHit& hit) = 0;
    virtual void onObstacleHit(const PxControllerObstacleHit& hit) = 0;
};

class PxConstraint
{
public:
    // The force and torque the solver applied in the last step.
    void getForce(PxVec3& linear, PxVec3& angular) const { linear = m_Linear; angular = m_Angular; }

private:
    PxVec3 m_Linear, m_Angular;
};

class PxJoint
{
public:
    PxConstraint* getConstraint() const { return m_Constraint; }
    void* userData = nullptr;

private:
    PxConstraint* m_Constraint = nullptr;
};

// ---- Cooked meshes and streams (PxKitCooking.cpp) ----

class PxOutputStream
{
public:
    virtual PxU32 write(const void* src, PxU32 count) = 0;
    virtual ~PxOutputStream() {}
};

class PxInputStream
{
public:
    // The bytes copied, fewer than asked at the stream's end.
    virtual PxU32 read(void* dest, PxU32 count) = 0;
    virtual ~PxInputStream() {}
};

struct PxBoundedData
{
    PxU32 stride = 0;
    const void* data = nullptr;
    PxU32 count = 0;
};

namespace PxConvexFlag
{
enum Enum { eCOMPUTE_CONVEX = 0x4, eINFLATE_CONVEX = 0x8 };
}

namespace PxMeshFlag
{
enum Enum { eFLIPNORMALS = 0x1, e16_BIT_INDICES = 0x2 };
}

// Points only (no polygons, no indices): the hull is computed, at most
// vertexLimit vertices; eINFLATE_CONVEX pushes its faces out by the skin width.
struct PxConvexMeshDesc
{
    PxBoundedData points;
    PxBoundedData polygons;
    PxBoundedData indices;
    PxU32 flags = 0;
    PxU16 vertexLimit = 256;
};

// Triangles of three 32-bit indices (or 16-bit with e16_BIT_INDICES);
// eFLIPNORMALS reverses every triangle's winding.
struct PxTriangleMeshDesc
{
    PxBoundedData points;
    PxBoundedData triangles;
    PxU32 flags = 0;
    PxBoundedData materialIndices;
    PxReal convexEdgeThreshold = 0.001f;
};

// What a cooked mesh was cooked with: its description flags and the cooking
// parameters that shape it.
struct PxCookedMeshInfo
{
    PxU32 flags = 0;
    PxU32 meshCookingHint = 0;
    PxU32 meshPreprocessParams = 0;
    PxU32 targetPlatform = 0;
    PxReal skinWidth = 0;
};

struct PxCookedMeshImpl;

// A kit mesh is reference counted: release drops the creator's reference.
// What convex and triangle meshes share: the cooked data behind them, held
// by reference count.
class PxCookedMeshHandle
{
public:
    PxU32 getNbVertices() const;
    const PxVec3* getVertices() const;
    // A hull's faces as triangles; three 32-bit indices per triangle.
    PxU32 getNbTriangles() const;
    const PxU32* getTriangles() const;
    PxBounds3 getLocalBounds() const;
    const PxCookedMeshInfo& getCookedInfo() const;
    PxU32 getReferenceCount() const;
    void acquireReference();
    void release();
    PxCookedMeshImpl* impl() const { return m_Impl; }

protected:
    explicit PxCookedMeshHandle(PxCookedMeshImpl* impl) : m_Impl(impl) {}
    ~PxCookedMeshHandle() = default;
    PxCookedMeshImpl* m_Impl;
};

class PxConvexMesh : public PxCookedMeshHandle
{
private:
    friend struct PxCookedMeshImpl;
    explicit PxConvexMesh(PxCookedMeshImpl* impl) : PxCookedMeshHandle(impl) {}
    ~PxConvexMesh() = default;
};

class PxTriangleMesh : public PxCookedMeshHandle
{
public:
    // The source triangle of every cooked triangle.
    const PxU32* getTrianglesRemap() const;

private:
    friend struct PxCookedMeshImpl;
    explicit PxTriangleMesh(PxCookedMeshImpl* impl) : PxCookedMeshHandle(impl) {}
    ~PxTriangleMesh() = default;
};

// How directly created meshes enter the physics object.
class PxPhysicsInsertionCallback
{
public:
    virtual void* buildObjectFromData(PxConcreteType::Enum type, void* data) = 0;

protected:
    virtual ~PxPhysicsInsertionCallback() {}
};

// Simulation reports: what fetchResults hands the scene's event callback.
// Pair records live until the callback returns.

namespace PxTriggerPairFlag
{
enum Enum { eREMOVED_SHAPE_TRIGGER = 0x1, eREMOVED_SHAPE_OTHER = 0x2 };
}

// A trigger shape and another shape that began (status eNOTIFY_TOUCH_FOUND)
// or stopped (eNOTIFY_TOUCH_LOST) overlapping. A shape named by a removal
// flag is gone: its pointer is only a key.
struct PxTriggerPair
{
    PxShape* triggerShape = nullptr;
    PxShape* otherShape = nullptr;
    PxPairFlag::Enum status = PxPairFlag::eNOTIFY_TOUCH_FOUND;
    PxU32 flags = 0;
};

namespace PxContactPairHeaderFlag
{
enum Enum { eREMOVED_ACTOR_0 = 0x1, eREMOVED_ACTOR_1 = 0x2 };
}

// The two actors of a group of contact pairs; a removed actor's pointer is null.
struct PxContactPairHeader
{
    PxRigidActor* actors[2] = {nullptr, nullptr};
    PxU32 flags = 0;
};

namespace PxContactPairFlag
{
enum Enum { eREMOVED_SHAPE_0 = 0x1, eREMOVED_SHAPE_1 = 0x2, eINTERNAL_HAS_IMPULSES = 0x20 };
}

// One contact point. The normal points from shape 1 to shape 0; the point
// lies on shape 1; the separation is negative while the shapes overlap.
struct PxContactPairPoint
{
    PxVec3 position;
    PxReal separation = 0;
    PxVec3 normal;
    PxU32 internalFaceIndex0 = 0xFFFFFFFF;
    PxVec3 impulse;
    PxU32 internalFaceIndex1 = 0xFFFFFFFF;
};

// Two shapes of the header's actors in contact. `events` holds the pair's
// touch flags of this step (found, persists, lost); `flags` the removal and
// impulse flags. Shapes named by a removal flag are null.
struct PxContactPair
{
    PxShape* shapes[2] = {nullptr, nullptr};
    PxU32 contactCount = 0;
    PxU32 flags = 0;
    PxPairFlags events = 0;
    // Copies up to bufferSize points, answering how many.
    PxU32 extractContacts(PxContactPairPoint* userBuffer, PxU32 bufferSize) const;

    // The kit's points of this pair, contactCount of them, while the callback runs.
    const PxContactPairPoint* points = nullptr;
};

// A constraint whose joint broke in the last step.
struct PxConstraintInfo
{
    PxConstraint* constraint = nullptr;
    void* externalReference = nullptr;
    PxU32 type = 0;
};
} // namespace physx
