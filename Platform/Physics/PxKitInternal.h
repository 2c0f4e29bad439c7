#pragma once
// The kit's own records over Bullet, shared by the kit's source files only.
#include "Platform/Physics/PxPhysicsAPI.h"
#include "Platform/Physics/PxKitMemory.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/BroadphaseCollision/btAxisSweep3.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <LinearMath/btTransformUtil.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <unordered_map>
#include <vector>

namespace physx
{
// The physics object and every actor not yet released (one of each per process).
extern PxPhysics* s_Physics;
struct PxActorImplList
{
    PxActorImpl* head = nullptr;
};
extern PxActorImplList s_LiveActors;

template <class T>
struct KitStlAllocator
{
    typedef T value_type;
    KitStlAllocator() = default;
    template <class U>
    KitStlAllocator(const KitStlAllocator<U>&) {}
    T* allocate(size_t n) { return (T*)KitAllocate(n * sizeof(T)); }
    void deallocate(T* p, size_t) { KitDeallocate(p); }
    template <class U>
    bool operator==(const KitStlAllocator<U>&) const { return true; }
};
template <class T>
using KitVector = std::vector<T, KitStlAllocator<T>>;

inline btVector3 ToBt(const PxVec3& v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion ToBt(const PxQuat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline btTransform ToBt(const PxTransform& t) { return btTransform(ToBt(t.q), ToBt(t.p)); }
inline PxVec3 ToPx(const btVector3& v) { return PxVec3(v.x(), v.y(), v.z()); }
inline PxQuat ToPx(const btQuaternion& q) { return PxQuat(q.x(), q.y(), q.z(), q.w()); }
inline PxTransform ToPx(const btTransform& t) { return PxTransform(ToPx(t.getOrigin()), ToPx(t.getRotation())); }

void KitError(PxErrorCode::Enum code, const char* text);

// Bullet's margins stay small beside the kit's contact offsets.
inline constexpr PxReal kMaxMargin = 0.04f;
inline constexpr PxReal kMinMargin = 0.001f;

// Pair filter verdicts. A pair is filtered when first found; its verdict is
// kept with the pair and used every step until a shape of the pair gets a
// newer stamp (new filter data or flags, its actor turning kinematic or back,
// or the scene told to refilter it). Stamps come from one counter that only
// the main thread moves, between steps.
extern PxU64 s_FilterStamp;
inline constexpr PxU64 kVerdictKnown = 0x2;
inline constexpr PxU64 kVerdictPass = 0x1;

// A shape's stamp (the last change of what the filter sees of it) rides in
// the user words of its Bullet shape, where the near callback finds it
// without going through the kit shape.
inline PxU64 FilterStamp(const btCollisionShape& shape)
{
    return (PxU64)(PxU32)shape.getUserIndex() | ((PxU64)(PxU32)shape.getUserIndex2() << 32);
}
inline void SetFilterStamp(btCollisionShape& shape, PxU64 stamp)
{
    shape.setUserIndex((int)(PxU32)stamp);
    shape.setUserIndex2((int)(PxU32)(stamp >> 32));
}

struct PxShapeImpl
{
    btCollisionShape* shape = nullptr;
    void Restamp() { SetFilterStamp(*shape, ++s_FilterStamp); }
    // A trigger shape is no child of its actor's compound: it overlaps others
    // as a ghost object of its own, which never takes part in the solve.
    btPairCachingGhostObject* ghost = nullptr;
};

struct PxActorImpl;
// Reports (PxKitReports.cpp): trigger ghosts follow their actor; shapes
// leaving a scene end their pairs.
void SyncGhosts(PxActorImpl& actor);
void ResetGhostPairs(PxActorImpl& actor);

struct PxActorImpl
{
    PxRigidActor* owner = nullptr;
    PxScene* scene = nullptr;
    btCompoundShape* compound = nullptr;
    btEmptyShape* placeholder = nullptr;
    btCollisionObject* object = nullptr;
    btRigidBody* body = nullptr;
    KitVector<PxShape*> shapes;
    PxU32 actorFlags = PxActorFlag::eVISUALIZATION;
    // Shapes of this actor that are trigger ghosts.
    PxU32 ghostCount = 0;
    PxU32 bodyFlags = 0;
    PxTransform cmassLocal;
    PxReal mass = 1.0f;
    PxVec3 inertia = PxVec3(1.0f);
    PxReal linearDamping = 0.0f, angularDamping = 0.05f;
    PxReal maxAngularVelocity = 7.0f, maxDepenetrationVelocity = 1e32f;
    PxReal sleepThreshold = 0.005f;
    PxU32 positionIterations = 4, velocityIterations = 1;
    bool hasTarget = false;
    PxTransform target;
    // The actor's pose as of the last fetchResults or setGlobalPose, written
    // only on the main thread: readers on workers never see a step half done.
    PxTransform pose;
    // Every actor not yet released, so the physics object can release them with itself.
    PxActorImpl* prevLive = nullptr;
    PxActorImpl* nextLive = nullptr;

    bool dynamic() const { return body != nullptr; }
    bool kinematic() const { return (bodyFlags & PxRigidBodyFlag::eKINEMATIC) != 0; }

    void ApplyMassProps()
    {
        if (!body)
            return;
        if (kinematic())
            body->setMassProps(0, btVector3(0, 0, 0));
        else
            body->setMassProps(mass, ToBt(inertia));
        body->updateInertiaTensor();
    }

    void ApplyGravityFlag()
    {
        if (!body)
            return;
        const bool off = (actorFlags & PxActorFlag::eDISABLE_GRAVITY) != 0;
        body->setFlags(off ? (body->getFlags() | BT_DISABLE_WORLD_GRAVITY) : (body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY));
        if (off)
            body->setGravity(btVector3(0, 0, 0));
        else if (scene)
            body->setGravity(ToBt(scene->getGravity()));
    }

    void ApplySleepThreshold()
    {
        if (!body)
            return;
        // Mass-normalised kinetic energy to a speed.
        const btScalar speed = std::sqrt(2.0f * std::max(sleepThreshold, 0.0f));
        body->setSleepingThresholds(speed, speed);
    }

    void ApplyCcd()
    {
        if (!body)
            return;
        if (!(bodyFlags & PxRigidBodyFlag::eENABLE_CCD) || kinematic())
        {
            body->setCcdMotionThreshold(0);
            body->setCcdSweptSphereRadius(0);
            return;
        }
        btVector3 mn, mx;
        object->getCollisionShape()->getAabb(btTransform::getIdentity(), mn, mx);
        const btVector3 size = mx - mn;
        const btScalar smallest = std::max<btScalar>(std::min(size.x(), std::min(size.y(), size.z())), 0.01f);
        body->setCcdMotionThreshold(smallest * 0.5f);
        body->setCcdSweptSphereRadius(smallest * 0.2f);
    }

    btTransform ChildTransform(const PxShape& shape) const
    {
        return ToBt(cmassLocal.getInverse() * shape.getLocalPose());
    }

    int ChildIndex(const btCollisionShape* child) const
    {
        for (int i = 0; i < compound->getNumChildShapes(); ++i)
            if (compound->getChildShape(i) == child)
                return i;
        return -1;
    }

    // The compound holds the placeholder exactly while it holds no shape.
    void AddToCompound(PxShape& shape)
    {
        compound->addChildShape(ChildTransform(shape), shape.impl()->shape);
        if (ChildIndex(placeholder) >= 0)
            compound->removeChildShape(placeholder);
    }

    void RemoveFromCompound(PxShape& shape)
    {
        if (ChildIndex(shape.impl()->shape) < 0)
            return;
        if (compound->getNumChildShapes() == 1)
            compound->addChildShape(btTransform::getIdentity(), placeholder);
        compound->removeChildShape(shape.impl()->shape);
    }

    void UpdateChild(PxShape& shape)
    {
        if (shape.impl()->ghost)
        {
            SyncGhosts(*this);
            return;
        }
        const int index = ChildIndex(shape.impl()->shape);
        if (index >= 0)
            compound->updateChildTransform(index, ChildTransform(shape), true);
        ChooseCollisionShape();
        RefreshBroadphase();
    }

    // An actor of one shape in its own frame collides through that shape
    // alone, which spares Bullet the compound's child traversal; any other
    // actor through its compound.
    void ChooseCollisionShape()
    {
        btCollisionShape* chosen = compound;
        if (shapes.size() == ghostCount + 1)
        {
            PxShape* only = *std::find_if(shapes.begin(), shapes.end(), [](PxShape* s) { return !s->impl()->ghost; });
            const btTransform child = ChildTransform(*only);
            const btQuaternion q = child.getRotation();
            if (child.getOrigin().length2() < 1e-12f && btVector3(q.x(), q.y(), q.z()).length2() < 1e-12f)
                chosen = only->impl()->shape;
        }
        if (object->getCollisionShape() == chosen)
            return;
        // Contact work and verdicts kept for the old shape cannot serve the new one.
        Refilter();
        ResetPairs();
        object->setCollisionShape(chosen);
        RefreshBroadphase();
    }

    // Every pair of the actor's shapes goes through the filter again.
    void Refilter()
    {
        for (PxShape* shape : shapes)
            shape->impl()->Restamp();
    }

    // Drops the cached contact work of every pair with this actor, so each
    // pair starts afresh at the next step.
    void ResetPairs()
    {
        if (!scene || !object->getBroadphaseHandle())
            return;
        btDiscreteDynamicsWorld* world = SceneWorld(scene);
        world->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(object->getBroadphaseHandle(),
            world->getDispatcher());
        if (ghostCount)
            ResetGhostPairs(*this);
    }

    void RefreshBroadphase()
    {
        if (!scene)
            return;
        btDiscreteDynamicsWorld* world = SceneWorld(scene);
        if (object->getBroadphaseHandle())
            world->updateSingleAabb(object);
        if (ghostCount)
            SyncGhosts(*this);
    }

    static btDiscreteDynamicsWorld* SceneWorld(PxScene* scene);
};

struct PairFilter : btOverlapFilterCallback
{
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
    // The scene's flags: whether kinematic bodies pair with each other or with statics.
    PxU32 sceneFlags = 0;
};

PxFilterObjectAttributes Attributes(const PxShape& shape);
// The scene's filter shader on a pair of shapes: whether the pair produces
// contacts (trigger pairs and suppressed pairs make none).
bool RunShapePairFilter(const PxShape& a, const PxShape& b);
// The verdict kept in slot for the pair, the filter run again only when
// either shape changed since (newest: the later of their stamps).
inline bool VerdictCurrent(PxU64 slot, PxU64 newest)
{
    return (slot & kVerdictKnown) && (slot >> 2) >= newest;
}
bool KeptShapePairVerdict(PxU64& slot, PxU64 newest, const PxShape& a, const PxShape& b);
// Child pairs of compounds: their verdicts are kept per scene.
bool ShapePairFilter(const btCollisionShape* child0, const btCollisionShape* child1);
void FilteringNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);
// The scene's dispatcher, with room its compound pairs reuse every step.
struct KitDispatcher : btCollisionDispatcher
{
    using btCollisionDispatcher::btCollisionDispatcher;
    btManifoldArray manifolds;
    // A child pair was turned away by a fresh verdict during the compound
    // pair being processed: contacts it made before go.
    bool childPairRefused = false;
};

struct ShapePairKey
{
    const PxShape* first;
    const PxShape* second;
    bool operator==(const ShapePairKey& o) const { return first == o.first && second == o.second; }
};
struct ShapePairKeyHash
{
    size_t operator()(const ShapePairKey& k) const
    {
        return std::hash<const void*>()(k.first) * 31u ^ std::hash<const void*>()(k.second);
    }
};
// A key may outlive its shapes: a shape made later at the same address has a
// newer stamp, so the old verdict is never taken for it.
using ChildVerdictMap = std::unordered_map<ShapePairKey, PxU64, ShapePairKeyHash, std::equal_to<ShapePairKey>,
    KitStlAllocator<std::pair<const ShapePairKey, PxU64>>>;
// Compound pairs keep the contacts of those child pairs only that the filter lets through.
void UseFilteredCompoundAlgorithms(KitDispatcher& dispatcher);
btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b);
btScalar AverageRestitution(const btCollisionObject* a, const btCollisionObject* b);

struct PxSceneReports;
PxSceneReports* CreateSceneReports(PxSceneImpl& scene);
void ReleaseSceneReports(PxSceneReports* reports);
// Step end, on the stepping thread: this step's touches against the last step's.
void CollectReports(PxSceneImpl& scene);
// fetchResults, on the caller's thread: hands the step's pairs to the callback.
void DeliverReports(PxSceneImpl& scene);
// Between steps: an actor joins or leaves the scene, a shape leaves its actor or changes its trigger flag.
void AddGhosts(PxSceneImpl& scene, PxActorImpl& actor);
void ActorLeavesScene(PxSceneImpl& scene, PxActorImpl& actor);
void ShapeLeavesScene(PxSceneImpl& scene, PxShape& shape);
// Gives a shape of an actor its trigger ghost (entering the actor's scene
// with it), or takes the ghost away; the compound is the caller's.
void SetShapeTrigger(PxShape& shape, bool trigger);

struct PxSceneImpl
{
    struct StepTask : PxLightCpuTask
    {
        PxSceneImpl* scene = nullptr;
        void run() override { scene->Step(); }
        const char* getName() const override { return "PxKitStep"; }
    };

    explicit PxSceneImpl(PxScene& owner, const PxSceneDesc& desc)
        : owner(&owner), tasks(desc.cpuDispatcher)
    {
        if (desc.broadPhaseType == PxBroadPhaseType::eMBP)
            broadphase = KitNew<btDbvtBroadphase>();
        else
            // Each shape may carry an actor of its own: room for the most shapes.
            broadphase = KitNew<bt32BitAxisSweep3>(btVector3(-1e5f, -1e5f, -1e5f), btVector3(1e5f, 1e5f, 1e5f),
                kPxMaxShapes + 2, nullptr, true);
        configuration = KitNew<btDefaultCollisionConfiguration>();
        KitDispatcher* kitDispatcher = KitNew<KitDispatcher>(configuration);
        dispatcher = kitDispatcher;
        solver = KitNew<btSequentialImpulseConstraintSolver>();
        dispatcher->setNearCallback(FilteringNearCallback);
        UseFilteredCompoundAlgorithms(*kitDispatcher);
        world = KitNew<btDiscreteDynamicsWorld>(dispatcher, broadphase, solver, configuration);
        pairFilter.sceneFlags = desc.flags;
        broadphase->getOverlappingPairCache()->setOverlapFilterCallback(&pairFilter);
        world->setGravity(ToBt(desc.gravity));
        world->getDispatchInfo().m_useContinuous = (desc.flags & PxSceneFlag::eENABLE_CCD) != 0;
        stepTask.scene = this;
        reports = CreateSceneReports(*this);
    }

    ~PxSceneImpl()
    {
        ReleaseSceneReports(reports);
        KitDelete(world);
        KitDelete(solver);
        KitDelete(dispatcher);
        KitDelete(configuration);
        KitDelete(broadphase);
    }

    void Step()
    {
        // Solver iterations are per body in the kit, one count in Bullet: the most any body asks.
        int iterations = 1;
        for (PxActorImpl* actor : actors)
        {
            if (!actor->body)
                continue;
            iterations = std::max<int>(iterations, actor->positionIterations + actor->velocityIterations);
            if (actor->kinematic() && actor->hasTarget)
            {
                btVector3 linear, angular;
                const btTransform target = ToBt(actor->target * actor->cmassLocal);
                btTransformUtil::calculateVelocity(actor->body->getWorldTransform(), target, stepLength, linear, angular);
                actor->body->setLinearVelocity(linear);
                actor->body->setAngularVelocity(angular);
                actor->body->setWorldTransform(target);
                actor->body->setInterpolationWorldTransform(target);
            }
            else if (!actor->kinematic())
            {
                const btVector3 w = actor->body->getAngularVelocity();
                const btScalar limit = actor->maxAngularVelocity;
                if (w.length2() > limit * limit)
                    actor->body->setAngularVelocity(w * (limit / w.length()));
            }
        }
        world->getSolverInfo().m_numIterations = iterations;
        for (PxActorImpl* actor : actors)
            if (actor->ghostCount)
                SyncGhosts(*actor);
        // Verdicts of pairs long gone (or of released shapes) pile up; the
        // live ones are cheap to find again.
        const bool prune = childVerdicts.size() > 2 * childVerdictsKept + 256;
        if (prune)
            childVerdicts.clear();
        world->stepSimulation(stepLength, 0);
        if (prune)
            childVerdictsKept = childVerdicts.size();
        CollectReports(*this);
        stepDone.store(true, std::memory_order_release);
    }

    void FinishStep()
    {
        for (PxActorImpl* actor : actors)
        {
            if (!actor->body)
                continue;
            if (actor->kinematic())
            {
                actor->pose = ToPx(actor->body->getWorldTransform()) * actor->cmassLocal.getInverse();
                actor->hasTarget = false;
                actor->body->setLinearVelocity(btVector3(0, 0, 0));
                actor->body->setAngularVelocity(btVector3(0, 0, 0));
            }
            // A body asleep through the step was not moved by it; its pose
            // is still the one published last (or set since).
            else if (actor->body->getActivationState() != ISLAND_SLEEPING)
                actor->pose = ToPx(actor->body->getWorldTransform()) * actor->cmassLocal.getInverse();
        }
    }

    PxScene* owner;
    PxTaskManager tasks;
    btBroadphaseInterface* broadphase = nullptr;
    btDefaultCollisionConfiguration* configuration = nullptr;
    btCollisionDispatcher* dispatcher = nullptr;
    btSequentialImpulseConstraintSolver* solver = nullptr;
    btDiscreteDynamicsWorld* world = nullptr;
    PairFilter pairFilter;
    KitVector<PxActorImpl*> actors;
    KitVector<PxBroadPhaseRegion> regions;
    PxSimulationEventCallback* callback = nullptr;
    PxSceneReports* reports = nullptr;
    ChildVerdictMap childVerdicts;
    size_t childVerdictsKept = 0;
    StepTask stepTask;
    PxReal stepLength = 0;
    bool simulating = false;
    std::atomic<bool> stepDone{false};
};
} // namespace physx
