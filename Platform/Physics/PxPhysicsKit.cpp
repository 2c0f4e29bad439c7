#include "Platform/Physics/PxKitInternal.h"

#include <thread>

namespace physx
{
PxPhysics* s_Physics = nullptr;
PxActorImplList s_LiveActors;
PxU64 s_FilterStamp = 0;

void KitError(PxErrorCode::Enum code, const char* text)
{
    if (PxFoundation* foundation = PxGetFoundation())
        foundation->error(code, __FILE__, __LINE__, "%s", text);
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const
{
    const btCollisionObject* a = (const btCollisionObject*)proxy0->m_clientObject;
    const btCollisionObject* b = (const btCollisionObject*)proxy1->m_clientObject;
    const bool ghostA = a->getInternalType() == btCollisionObject::CO_GHOST_OBJECT;
    const bool ghostB = b->getInternalType() == btCollisionObject::CO_GHOST_OBJECT;
    const PxRigidActor* actorA = (const PxRigidActor*)a->getUserPointer();
    const PxRigidActor* actorB = (const PxRigidActor*)b->getUserPointer();
    if (!ghostA && !ghostB)
    {
        if (!(a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()))
            return true;
        // Neither side can be pushed: such pairs only exist to be reported,
        // when the scene asks for them.
        if (!actorA || !actorB)
            return false;
        const bool kinematicA = actorA->impl()->dynamic() && actorA->impl()->kinematic();
        const bool kinematicB = actorB->impl()->dynamic() && actorB->impl()->kinematic();
        if (kinematicA && kinematicB)
            return (sceneFlags & PxSceneFlag::eENABLE_KINEMATIC_PAIRS) != 0;
        if (kinematicA || kinematicB)
            return (sceneFlags & PxSceneFlag::eENABLE_KINEMATIC_STATIC_PAIRS) != 0;
        return false;
    }
    if (!(proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) ||
        !(proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask))
        return false;
    // A trigger meets the shapes of other actors when either actor is a body.
    if (!actorA || !actorB || actorA == actorB)
        return false;
    return actorA->impl()->dynamic() || actorB->impl()->dynamic();
}

PxFilterObjectAttributes Attributes(const PxShape& shape)
{
    const PxActorImpl* actor = shape.getActor()->impl();
    PxFilterObjectAttributes attributes = actor->dynamic() ? PxFilterObjectType::eRIGID_DYNAMIC : PxFilterObjectType::eRIGID_STATIC;
    if (actor->kinematic())
        attributes |= PxFilterObjectFlag::eKINEMATIC;
    if (shape.getFlags() & PxShapeFlag::eTRIGGER_SHAPE)
        attributes |= PxFilterObjectFlag::eTRIGGER;
    return attributes;
}

// Trigger pairs and suppressed pairs make no contacts.
bool RunShapePairFilter(const PxShape& a, const PxShape& b)
{
    const PxU32 takesPart = PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eTRIGGER_SHAPE;
    if (!(a.getFlags() & takesPart) || !(b.getFlags() & takesPart))
        return false;
    const bool triggerA = (a.getFlags() & PxShapeFlag::eTRIGGER_SHAPE) != 0;
    const bool triggerB = (b.getFlags() & PxShapeFlag::eTRIGGER_SHAPE) != 0;
    // Triggers meet simulation shapes only, and only as ghosts, never inside a compound.
    if (triggerA && triggerB)
        return false;
    if ((triggerA && !a.impl()->ghost) || (triggerB && !b.impl()->ghost))
        return false;
    const PxScene* scene = a.getActor()->impl()->scene;
    PxSimulationFilterShader shader = scene ? scene->getFilterShader() : nullptr;
    if (!shader)
        return true;
    PxPairFlags pairFlags = 0;
    const PxFilterFlags result = shader(Attributes(a), a.getSimulationFilterData(), Attributes(b),
        b.getSimulationFilterData(), pairFlags, nullptr, 0);
    if (result & (PxFilterFlag::eKILL | PxFilterFlag::eSUPPRESS))
        return false;
    if (triggerA || triggerB)
        return (pairFlags & (PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST)) != 0;
    return (pairFlags & PxPairFlag::eSOLVE_CONTACT) != 0;
}

bool KeptShapePairVerdict(PxU64& slot, PxU64 newest, const PxShape& a, const PxShape& b)
{
    if (VerdictCurrent(slot, newest))
        return (slot & kVerdictPass) != 0;
    const bool pass = RunShapePairFilter(a, b);
    slot = (s_FilterStamp << 2) | kVerdictKnown | (pass ? kVerdictPass : 0);
    return pass;
}

bool ShapePairFilter(const btCollisionShape* child0, const btCollisionShape* child1)
{
    const PxShape* a = (const PxShape*)child0->getUserPointer();
    const PxShape* b = (const PxShape*)child1->getUserPointer();
    if (!a || !b)
        return false;
    PxScene* scene = a->getActor()->impl()->scene;
    if (!scene)
        return RunShapePairFilter(*a, *b);
    PxSceneImpl& impl = *scene->impl();
    PxU64& slot = impl.childVerdicts[ShapePairKey{a, b}];
    const PxU64 newest = std::max(FilterStamp(*child0), FilterStamp(*child1));
    const bool fresh = !VerdictCurrent(slot, newest);
    const bool pass = KeptShapePairVerdict(slot, newest, *a, *b);
    if (fresh && !pass)
        static_cast<KitDispatcher*>(impl.dispatcher)->childPairRefused = true;
    return pass;
}

// Pairs of actors that collide through one shape each meet the filter here,
// their verdict kept in the broad-phase pair (Bullet clears that word when
// it finds a pair); compounds meet it per child pair.
void FilteringNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info)
{
    const btCollisionObject* a = (const btCollisionObject*)pair.m_pProxy0->m_clientObject;
    const btCollisionObject* b = (const btCollisionObject*)pair.m_pProxy1->m_clientObject;
    const btCollisionShape* shapeA = a->getCollisionShape();
    const btCollisionShape* shapeB = b->getCollisionShape();
    bool pass = true;
    if (!shapeA->isCompound() && !shapeB->isCompound())
    {
        PxU64 slot = (PxU64)(uintptr_t)pair.m_internalInfo1;
        const PxU64 newest = std::max(FilterStamp(*shapeA), FilterStamp(*shapeB));
        if (VerdictCurrent(slot, newest))
            pass = (slot & kVerdictPass) != 0;
        else
        {
            const PxShape* first = (const PxShape*)shapeA->getUserPointer();
            const PxShape* second = (const PxShape*)shapeB->getUserPointer();
            pass = first && second && KeptShapePairVerdict(slot, newest, *first, *second);
            pair.m_internalInfo1 = (void*)(uintptr_t)slot;
        }
    }
    if (!pass)
    {
        // A pair turned away after it was let through (its filter data
        // changed): its contacts go with it, or the solver would keep
        // pushing on them.
        if (pair.m_algorithm)
        {
            pair.m_algorithm->~btCollisionAlgorithm();
            dispatcher.freeCollisionAlgorithm(pair.m_algorithm);
            pair.m_algorithm = nullptr;
        }
        return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

namespace
{
const btCollisionShape* ChildShape(const btCollisionObject* object, int index)
{
    const btCollisionShape* shape = object->getCollisionShape();
    if (!shape->isCompound())
        return shape;
    const btCompoundShape* compound = static_cast<const btCompoundShape*>(shape);
    return index >= 0 && index < compound->getNumChildShapes() ? compound->getChildShape(index) : nullptr;
}

// Bullet keeps the contacts of a child pair that the filter turns away after
// letting it through once; only pairs the filter still lets through keep theirs.
void DropRefusedChildContacts(btCollisionAlgorithm& algorithm, btDispatcher* dispatcher)
{
    // One step of the scene runs at a time; its dispatcher's array keeps its room.
    btManifoldArray& manifolds = static_cast<KitDispatcher*>(dispatcher)->manifolds;
    manifolds.resize(0);
    algorithm.getAllContactManifolds(manifolds);
    for (int m = 0; m < manifolds.size(); ++m)
    {
        btPersistentManifold* manifold = manifolds[m];
        for (int i = manifold->getNumContacts() - 1; i >= 0; --i)
        {
            const btManifoldPoint& point = manifold->getContactPoint(i);
            const btCollisionShape* a = ChildShape(manifold->getBody0(), point.m_index0);
            const btCollisionShape* b = ChildShape(manifold->getBody1(), point.m_index1);
            if (!a || !b || !ShapePairFilter(a, b))
                manifold->removeContactPoint(i);
        }
    }
}

template <class Base>
struct FilteredCompoundAlgorithm : Base
{
    using Base::Base;
    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
        const btDispatcherInfo& info, btManifoldResult* result) override
    {
        KitDispatcher* dispatcher = static_cast<KitDispatcher*>(this->m_dispatcher);
        dispatcher->childPairRefused = false;
        Base::processCollision(body0, body1, info, result);
        // Kept verdicts do not change between steps: only a pair refused
        // afresh can leave contacts behind.
        if (dispatcher->childPairRefused)
            DropRefusedChildContacts(*this, dispatcher);
    }

    template <bool kSwapped>
    struct CreateFunc : btCollisionAlgorithmCreateFunc
    {
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
            const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1) override
        {
            static_assert(sizeof(FilteredCompoundAlgorithm) == sizeof(Base), "fits Bullet's algorithm pool");
            void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(FilteredCompoundAlgorithm));
            return new (memory) FilteredCompoundAlgorithm(ci, body0, body1, kSwapped);
        }
    };
};
using CompoundAlgorithm = FilteredCompoundAlgorithm<btCompoundCollisionAlgorithm>;
using CompoundCompoundAlgorithm = FilteredCompoundAlgorithm<btCompoundCompoundCollisionAlgorithm>;
} // namespace

void UseFilteredCompoundAlgorithms(KitDispatcher& dispatcher)
{
    static CompoundAlgorithm::CreateFunc<false> compound;
    static CompoundAlgorithm::CreateFunc<true> swapped;
    static CompoundCompoundAlgorithm::CreateFunc<false> both;
    for (int other = 0; other < MAX_BROADPHASE_COLLISION_TYPES; ++other)
    {
        if (other == COMPOUND_SHAPE_PROXYTYPE)
            continue;
        dispatcher.registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, other, &compound);
        dispatcher.registerCollisionCreateFunc(other, COMPOUND_SHAPE_PROXYTYPE, &swapped);
    }
    dispatcher.registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE, &both);
}

// The kit combines frictions and restitutions by their average.
btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b)
{
    return (a->getFriction() + b->getFriction()) * 0.5f;
}

btScalar AverageRestitution(const btCollisionObject* a, const btCollisionObject* b)
{
    return (a->getRestitution() + b->getRestitution()) * 0.5f;
}

btDiscreteDynamicsWorld* PxActorImpl::SceneWorld(PxScene* scene)
{
    return scene->impl()->world;
}

// Geometry

const PxGeometry& PxGeometryHolder::any() const
{
    switch (m_Type)
    {
        case PxGeometryType::eSPHERE: return m_Sphere;
        case PxGeometryType::eCAPSULE: return m_Capsule;
        default: return m_Box;
    }
}

bool PxGeometryHolder::storeAny(const PxGeometry& geometry)
{
    switch (geometry.getType())
    {
        case PxGeometryType::eBOX: m_Box = (const PxBoxGeometry&)geometry; break;
        case PxGeometryType::eSPHERE: m_Sphere = (const PxSphereGeometry&)geometry; break;
        case PxGeometryType::eCAPSULE: m_Capsule = (const PxCapsuleGeometry&)geometry; break;
        default: return false;
    }
    m_Type = geometry.getType();
    return true;
}

namespace
{
btCollisionShape* CreateBulletShape(const PxGeometryHolder& geometry)
{
    switch (geometry.getType())
    {
        case PxGeometryType::eBOX: return KitNew<btBoxShape>(ToBt(geometry.box().halfExtents));
        case PxGeometryType::eSPHERE: return KitNew<btSphereShape>(geometry.sphere().radius);
        case PxGeometryType::eCAPSULE:
            return KitNew<btCapsuleShapeX>(geometry.capsule().radius, geometry.capsule().halfHeight * 2.0f);
        default: return nullptr;
    }
}

PxBounds3 LocalBounds(const PxGeometryHolder& geometry, const PxTransform& pose)
{
    PxVec3 extent;
    switch (geometry.getType())
    {
        case PxGeometryType::eBOX:
        {
            const PxVec3 h = geometry.box().halfExtents;
            const PxVec3 ax = pose.q.rotate(PxVec3(h.x, 0, 0)), ay = pose.q.rotate(PxVec3(0, h.y, 0)),
                         az = pose.q.rotate(PxVec3(0, 0, h.z));
            extent = PxVec3(std::fabs(ax.x) + std::fabs(ay.x) + std::fabs(az.x), std::fabs(ax.y) + std::fabs(ay.y) + std::fabs(az.y),
                std::fabs(ax.z) + std::fabs(ay.z) + std::fabs(az.z));
            break;
        }
        case PxGeometryType::eSPHERE: extent = PxVec3(geometry.sphere().radius); break;
        case PxGeometryType::eCAPSULE:
        {
            const PxVec3 axis = pose.q.rotate(PxVec3(geometry.capsule().halfHeight, 0, 0));
            const PxReal r = geometry.capsule().radius;
            extent = PxVec3(std::fabs(axis.x) + r, std::fabs(axis.y) + r, std::fabs(axis.z) + r);
            break;
        }
        default: break;
    }
    return PxBounds3(pose.p - extent, pose.p + extent);
}

PxReal Volume(const PxGeometryHolder& geometry)
{
    switch (geometry.getType())
    {
        case PxGeometryType::eBOX:
        {
            const PxVec3 h = geometry.box().halfExtents;
            return 8.0f * h.x * h.y * h.z;
        }
        case PxGeometryType::eSPHERE:
        {
            const PxReal r = geometry.sphere().radius;
            return 4.0f / 3.0f * (PxReal)M_PI * r * r * r;
        }
        case PxGeometryType::eCAPSULE:
        {
            const PxReal r = geometry.capsule().radius;
            return (PxReal)M_PI * r * r * (2.0f * geometry.capsule().halfHeight + 4.0f / 3.0f * r);
        }
        default: return 0;
    }
}
} // namespace

PxBounds3 PxGeometryQuery::getWorldBounds(const PxGeometry& geometry, const PxTransform& pose, PxReal inflation)
{
    PxGeometryHolder holder;
    if (!holder.storeAny(geometry))
        return PxBounds3(pose.p, pose.p);
    const PxBounds3 b = LocalBounds(holder, pose);
    const PxVec3 c = b.getCenter(), e = b.getExtents() * inflation;
    return PxBounds3(c - e, c + e);
}

PxU32 PxBroadPhaseExt::createRegionsFromWorldBounds(PxBounds3* regions, const PxBounds3& globalBounds, PxU32 nbSubdiv,
    PxU32 upAxis)
{
    if (nbSubdiv == 0 || upAxis > 2)
        return 0;
    const PxU32 axis0 = upAxis == 0 ? 1 : 0;
    const PxU32 axis1 = upAxis == 2 ? 1 : 2;
    const PxReal* mn = &globalBounds.minimum.x;
    const PxReal* mx = &globalBounds.maximum.x;
    const PxReal d0 = (mx[axis0] - mn[axis0]) / nbSubdiv, d1 = (mx[axis1] - mn[axis1]) / nbSubdiv;
    PxU32 count = 0;
    for (PxU32 j = 0; j < nbSubdiv; ++j)
        for (PxU32 i = 0; i < nbSubdiv; ++i)
        {
            PxBounds3 region = globalBounds;
            PxReal* rmn = &region.minimum.x;
            PxReal* rmx = &region.maximum.x;
            rmn[axis0] = mn[axis0] + d0 * i;
            rmx[axis0] = mn[axis0] + d0 * (i + 1);
            rmn[axis1] = mn[axis1] + d1 * j;
            rmx[axis1] = mn[axis1] + d1 * (j + 1);
            regions[count++] = region;
        }
    return count;
}

// Physics object

PxPhysics* PxCreateBasePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale, bool, void*)
{
    // A caller whose foundation was refused hands us a null reference; only the process's one foundation is usable.
    PxFoundation* given = &foundation;
    if (given != PxGetFoundation())
    {
        KitError(PxErrorCode::eINVALID_PARAMETER, "PxCreateBasePhysics: no valid foundation, the physics object was not created");
        return nullptr;
    }
    if (version != PX_PHYSICS_VERSION)
    {
        foundation.error(PxErrorCode::eINVALID_PARAMETER, __FILE__, __LINE__, "Wrong version: physics version does not match the kit");
        return nullptr;
    }
    if (s_Physics)
    {
        foundation.error(PxErrorCode::eINVALID_OPERATION, __FILE__, __LINE__, "Physics object exists already.");
        return nullptr;
    }
    void* memory = KitAllocate(sizeof(PxPhysics));
    if (!memory)
        return nullptr;
    s_Physics = new (memory) PxPhysics(foundation, scale);
    gCompoundChildShapePairCallback = ShapePairFilter;
    gCompoundCompoundChildShapePairCallback = ShapePairFilter;
    gCalculateCombinedFrictionCallback = AverageFriction;
    gCalculateCombinedRestitutionCallback = AverageRestitution;
    return s_Physics;
}

PxPhysics* PxGetPhysics()
{
    return s_Physics;
}

void PxRegisterHeightFields(PxPhysics&) {}

bool PxInitExtensions(PxPhysics&)
{
    return true;
}

void PxCloseExtensions() {}

PxPhysics::PxPhysics(PxFoundation& foundation, const PxTolerancesScale& scale) : m_Foundation(&foundation), m_Scale(scale) {}

PxPhysics::~PxPhysics()
{
    while (s_LiveActors.head)
        s_LiveActors.head->owner->release();
    while (m_MaterialCount)
        m_Materials[m_MaterialCount - 1]->release();
    KitDeallocate(m_Materials);
}

void PxPhysics::release()
{
    this->~PxPhysics();
    KitDeallocate(this);
    s_Physics = nullptr;
}

PxScene* PxPhysics::createScene(const PxSceneDesc& desc)
{
    if (!desc.isValid())
    {
        m_Foundation->error(PxErrorCode::eINVALID_PARAMETER, __FILE__, __LINE__, "PxPhysics::createScene: desc.isValid() is false!");
        return nullptr;
    }
    void* memory = KitAllocate(sizeof(PxScene));
    if (!memory)
        return nullptr;
    ++m_SceneCount;
    return new (memory) PxScene(*this, desc);
}

PxMaterial* PxPhysics::createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution)
{
    if (m_MaterialCount == m_MaterialCapacity)
    {
        const PxU32 capacity = m_MaterialCapacity ? m_MaterialCapacity * 2 : 16;
        PxMaterial** grown = (PxMaterial**)KitAllocate(capacity * sizeof(PxMaterial*));
        if (!grown)
            return nullptr;
        std::copy(m_Materials, m_Materials + m_MaterialCount, grown);
        KitDeallocate(m_Materials);
        m_Materials = grown;
        m_MaterialCapacity = capacity;
    }
    void* memory = KitAllocate(sizeof(PxMaterial));
    if (!memory)
        return nullptr;
    PxMaterial* material = new (memory) PxMaterial(*this);
    material->setStaticFriction(staticFriction);
    material->setDynamicFriction(dynamicFriction);
    material->setRestitution(restitution);
    m_Materials[m_MaterialCount++] = material;
    return material;
}

void PxPhysics::onMaterialReleased(PxMaterial* material)
{
    PxMaterial** end = m_Materials + m_MaterialCount;
    PxMaterial** found = std::find(m_Materials, end, material);
    if (found == end)
        return;
    std::copy(found + 1, end, found);
    --m_MaterialCount;
}

PxU32 PxPhysics::getNbMaterials() const
{
    return m_MaterialCount;
}

PxU32 PxPhysics::getMaterials(PxMaterial** buffer, PxU32 bufferSize, PxU32 startIndex) const
{
    PxU32 written = 0;
    for (PxU32 i = startIndex; i < m_MaterialCount && written < bufferSize; ++i)
        buffer[written++] = m_Materials[i];
    return written;
}

void PxMaterial::release()
{
    m_Physics->onMaterialReleased(this);
    this->~PxMaterial();
    KitDeallocate(this);
}

namespace
{
PxActorImpl* CreateActorImpl(const PxTransform& pose, bool dynamic)
{
    PxActorImpl* impl = KitNew<PxActorImpl>();
    if (!impl)
        return nullptr;
    impl->pose = pose;
    impl->nextLive = s_LiveActors.head;
    if (s_LiveActors.head)
        s_LiveActors.head->prevLive = impl;
    s_LiveActors.head = impl;
    impl->compound = KitNew<btCompoundShape>(true, 0);
    // Keeps the compound's bounds finite while it has no shape of its own;
    // the first shape takes its place.
    impl->placeholder = KitNew<btEmptyShape>();
    impl->compound->addChildShape(btTransform::getIdentity(), impl->placeholder);
    if (dynamic)
    {
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, impl->compound, btVector3(1, 1, 1));
        info.m_friction = 0.6f;
        info.m_restitution = 0.0f;
        info.m_linearDamping = 0.0f;
        info.m_angularDamping = 0.0f;
        impl->body = KitNew<btRigidBody>(info);
        impl->object = impl->body;
        impl->body->setWorldTransform(ToBt(pose));
        impl->body->setInterpolationWorldTransform(ToBt(pose));
        impl->ApplySleepThreshold();
    }
    else
    {
        impl->object = KitNew<btCollisionObject>();
        impl->object->setCollisionShape(impl->compound);
        impl->object->setWorldTransform(ToBt(pose));
        impl->object->setFriction(0.6f);
        impl->object->setRestitution(0.0f);
    }
    return impl;
}
} // namespace

PxRigidStatic* PxPhysics::createRigidStatic(const PxTransform& pose)
{
    PxActorImpl* impl = CreateActorImpl(pose, false);
    void* memory = impl ? KitAllocate(sizeof(PxRigidStatic)) : nullptr;
    if (!memory)
        return nullptr;
    PxRigidStatic* actor = new (memory) PxRigidStatic(PxConcreteType::eRIGID_STATIC, impl);
    impl->owner = actor;
    impl->object->setUserPointer(actor);
    return actor;
}

PxRigidDynamic* PxPhysics::createRigidDynamic(const PxTransform& pose)
{
    PxActorImpl* impl = CreateActorImpl(pose, true);
    void* memory = impl ? KitAllocate(sizeof(PxRigidDynamic)) : nullptr;
    if (!memory)
        return nullptr;
    PxRigidDynamic* actor = new (memory) PxRigidDynamic(PxConcreteType::eRIGID_DYNAMIC, impl);
    impl->owner = actor;
    impl->object->setUserPointer(actor);
    return actor;
}

// Actors

PxScene* PxActor::getScene() const
{
    return m_Impl->scene;
}

void PxActor::setActorFlag(PxActorFlag::Enum flag, bool value)
{
    m_Impl->actorFlags = value ? (m_Impl->actorFlags | flag) : (m_Impl->actorFlags & ~(PxU32)flag);
    if (flag == PxActorFlag::eDISABLE_GRAVITY)
        m_Impl->ApplyGravityFlag();
}

PxU32 PxActor::getActorFlags() const
{
    return m_Impl->actorFlags;
}

void PxActor::release()
{
    PxActorImpl* impl = m_Impl;
    if (impl->scene)
        impl->scene->removeActor(*this, false);
    PxRigidActor* rigid = (PxRigidActor*)this;
    while (!impl->shapes.empty())
        rigid->detachShape(*impl->shapes.back(), false);
    KitDelete(impl->object == impl->body ? (btCollisionObject*)impl->body : impl->object);
    KitDelete(impl->compound);
    KitDelete(impl->placeholder);
    (impl->prevLive ? impl->prevLive->nextLive : s_LiveActors.head) = impl->nextLive;
    if (impl->nextLive)
        impl->nextLive->prevLive = impl->prevLive;
    KitDelete(impl);
    KitDeallocate(this);
}

PxTransform PxRigidActor::getGlobalPose() const
{
    return m_Impl->pose;
}

void PxRigidActor::setGlobalPose(const PxTransform& pose, bool autowake)
{
    m_Impl->pose = pose;
    const btTransform world = ToBt(m_Impl->dynamic() ? pose * m_Impl->cmassLocal : pose);
    m_Impl->object->setWorldTransform(world);
    if (m_Impl->body)
    {
        m_Impl->body->setInterpolationWorldTransform(world);
        if (autowake && !m_Impl->kinematic())
            m_Impl->body->activate(true);
    }
    m_Impl->RefreshBroadphase();
}

PxShape* PxRigidActor::createShape(const PxGeometry& geometry, const PxMaterial& material, PxU32 shapeFlags)
{
    if (!s_Physics || s_Physics->getNbShapes() >= kPxMaxShapes)
    {
        KitError(PxErrorCode::eOUT_OF_MEMORY, "PxRigidActor::createShape: the physics object holds its most shapes");
        return nullptr;
    }
    PxGeometryHolder holder;
    if (!holder.storeAny(geometry))
    {
        KitError(PxErrorCode::eINVALID_PARAMETER, "PxRigidActor::createShape: this kit supports box, sphere and capsule geometry only");
        return nullptr;
    }
    if ((shapeFlags & PxShapeFlag::eTRIGGER_SHAPE) && (shapeFlags & PxShapeFlag::eSIMULATION_SHAPE))
    {
        KitError(PxErrorCode::eINVALID_PARAMETER, "PxShape::setFlag(s): triangle mesh and heightfield triggers are not supported! A shape can not be a trigger and a simulation shape at once.");
        shapeFlags &= ~(PxU32)PxShapeFlag::eSIMULATION_SHAPE;
    }
    void* memory = KitAllocate(sizeof(PxShape));
    if (!memory)
        return nullptr;
    PxShape* shape = new (memory) PxShape();
    shape->m_Actor = this;
    shape->m_Flags = shapeFlags;
    shape->m_Material = const_cast<PxMaterial*>(&material);
    shape->m_Geometry = holder;
    shape->m_Impl = KitNew<PxShapeImpl>();
    shape->m_Impl->shape = CreateBulletShape(holder);
    shape->m_Impl->Restamp();
    shape->m_Impl->shape->setUserPointer(shape);
    shape->m_Impl->shape->setMargin(std::clamp(shape->m_ContactOffset, kMinMargin, kMaxMargin));
    m_Impl->shapes.push_back(shape);
    if (shapeFlags & PxShapeFlag::eTRIGGER_SHAPE)
        SetShapeTrigger(*shape, true);
    else
        m_Impl->AddToCompound(*shape);
    m_Impl->ChooseCollisionShape();
    m_Impl->RefreshBroadphase();
    s_Physics->onShapeCountChanged(1);
    return shape;
}

PxU32 PxRigidActor::getNbShapes() const
{
    return (PxU32)m_Impl->shapes.size();
}

PxU32 PxRigidActor::getShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex) const
{
    PxU32 written = 0;
    for (PxU32 i = startIndex; i < m_Impl->shapes.size() && written < bufferSize; ++i)
        buffer[written++] = m_Impl->shapes[i];
    return written;
}

void PxRigidActor::detachShape(PxShape& shape, bool)
{
    auto found = std::find(m_Impl->shapes.begin(), m_Impl->shapes.end(), &shape);
    if (found == m_Impl->shapes.end())
    {
        KitError(PxErrorCode::eINVALID_PARAMETER, "PxRigidActor::detachShape: shape is not attached to this actor!");
        return;
    }
    if (m_Impl->scene)
        ShapeLeavesScene(*m_Impl->scene->impl(), shape);
    if (shape.m_Impl->ghost)
        SetShapeTrigger(shape, false);
    m_Impl->RemoveFromCompound(shape);
    m_Impl->shapes.erase(std::find(m_Impl->shapes.begin(), m_Impl->shapes.end(), &shape));
    // Cached contact algorithms may hold the child.
    m_Impl->ResetPairs();
    m_Impl->ChooseCollisionShape();
    m_Impl->RefreshBroadphase();
    KitDelete(shape.m_Impl->shape);
    KitDelete(shape.m_Impl);
    shape.~PxShape();
    KitDeallocate(&shape);
    if (s_Physics)
        s_Physics->onShapeCountChanged(-1);
}

// Rigid bodies

void PxRigidBody::setCMassLocalPose(const PxTransform& pose)
{
    const PxTransform global = getGlobalPose();
    m_Impl->cmassLocal = pose;
    for (PxShape* shape : m_Impl->shapes)
    {
        const int index = m_Impl->ChildIndex(shape->impl()->shape);
        if (index >= 0)
            m_Impl->compound->updateChildTransform(index, m_Impl->ChildTransform(*shape), false);
    }
    m_Impl->compound->recalculateLocalAabb();
    m_Impl->ChooseCollisionShape();
    setGlobalPose(global, false);
}

PxTransform PxRigidBody::getCMassLocalPose() const
{
    return m_Impl->cmassLocal;
}

void PxRigidBody::setMass(PxReal mass)
{
    m_Impl->mass = mass;
    m_Impl->ApplyMassProps();
}

PxReal PxRigidBody::getMass() const
{
    return m_Impl->mass;
}

void PxRigidBody::setMassSpaceInertiaTensor(const PxVec3& m)
{
    m_Impl->inertia = m;
    m_Impl->ApplyMassProps();
}

PxVec3 PxRigidBody::getMassSpaceInertiaTensor() const
{
    return m_Impl->inertia;
}

void PxRigidBody::setLinearVelocity(const PxVec3& v, bool autowake)
{
    m_Impl->body->setLinearVelocity(ToBt(v));
    if (autowake && !v.isZero() && m_Impl->scene)
        m_Impl->body->activate(true);
}

PxVec3 PxRigidBody::getLinearVelocity() const
{
    return ToPx(m_Impl->body->getLinearVelocity());
}

void PxRigidBody::setAngularVelocity(const PxVec3& v, bool autowake)
{
    m_Impl->body->setAngularVelocity(ToBt(v));
    if (autowake && !v.isZero() && m_Impl->scene)
        m_Impl->body->activate(true);
}

PxVec3 PxRigidBody::getAngularVelocity() const
{
    return ToPx(m_Impl->body->getAngularVelocity());
}

void PxRigidBody::addForce(const PxVec3& force, PxForceMode::Enum mode, bool autowake)
{
    if (m_Impl->kinematic())
    {
        KitError(PxErrorCode::eINVALID_OPERATION, "PxRigidBody::addForce: Body must be non-kinematic!");
        return;
    }
    btRigidBody* body = m_Impl->body;
    switch (mode)
    {
        case PxForceMode::eFORCE: body->applyCentralForce(ToBt(force)); break;
        case PxForceMode::eIMPULSE: body->applyCentralImpulse(ToBt(force)); break;
        case PxForceMode::eVELOCITY_CHANGE: body->setLinearVelocity(body->getLinearVelocity() + ToBt(force)); break;
        case PxForceMode::eACCELERATION: body->applyCentralForce(ToBt(force) * m_Impl->mass); break;
    }
    if (autowake && m_Impl->scene)
        body->activate(true);
}

void PxRigidBody::addTorque(const PxVec3& torque, PxForceMode::Enum mode, bool autowake)
{
    if (m_Impl->kinematic())
    {
        KitError(PxErrorCode::eINVALID_OPERATION, "PxRigidBody::addTorque: Body must be non-kinematic!");
        return;
    }
    btRigidBody* body = m_Impl->body;
    switch (mode)
    {
        case PxForceMode::eFORCE: body->applyTorque(ToBt(torque)); break;
        case PxForceMode::eIMPULSE: body->applyTorqueImpulse(ToBt(torque)); break;
        case PxForceMode::eVELOCITY_CHANGE: body->setAngularVelocity(body->getAngularVelocity() + ToBt(torque)); break;
        case PxForceMode::eACCELERATION:
        {
            // Torque = I w' in the mass frame.
            const btMatrix3x3& basis = body->getWorldTransform().getBasis();
            const btVector3 local = basis.transpose() * ToBt(torque);
            body->applyTorque(basis * (local * ToBt(m_Impl->inertia)));
            break;
        }
    }
    if (autowake && m_Impl->scene)
        body->activate(true);
}

void PxRigidBody::clearForce()
{
    const btVector3 torque = m_Impl->body->getTotalTorque();
    m_Impl->body->clearForces();
    m_Impl->body->applyTorque(torque);
}

void PxRigidBody::clearTorque()
{
    const btVector3 force = m_Impl->body->getTotalForce();
    m_Impl->body->clearForces();
    m_Impl->body->applyCentralForce(force);
}

void PxRigidBody::setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value)
{
    PxActorImpl* impl = m_Impl;
    impl->bodyFlags = value ? (impl->bodyFlags | flag) : (impl->bodyFlags & ~(PxU32)flag);
    if (flag == PxRigidBodyFlag::eKINEMATIC)
    {
        // The filter sees whether a body is kinematic.
        impl->Refilter();
        btRigidBody* body = impl->body;
        btDiscreteDynamicsWorld* world = impl->scene ? impl->scene->impl()->world : nullptr;
        // Bullet files bodies by kind when they enter the world.
        if (world)
            world->removeRigidBody(body);
        if (value)
        {
            body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            body->setActivationState(DISABLE_DEACTIVATION);
            body->setLinearVelocity(btVector3(0, 0, 0));
            body->setAngularVelocity(btVector3(0, 0, 0));
        }
        else
        {
            body->setCollisionFlags(body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
            body->forceActivationState(ACTIVE_TAG);
            impl->hasTarget = false;
        }
        impl->ApplyMassProps();
        if (world)
        {
            world->addRigidBody(body);
            impl->ApplyGravityFlag();
        }
        impl->ApplyCcd();
    }
    else if (flag == PxRigidBodyFlag::eENABLE_CCD)
        impl->ApplyCcd();
}

PxU32 PxRigidBody::getRigidBodyFlags() const
{
    return m_Impl->bodyFlags;
}

void PxRigidDynamic::setKinematicTarget(const PxTransform& destination)
{
    if (!m_Impl->kinematic() || !m_Impl->scene)
    {
        KitError(PxErrorCode::eINVALID_OPERATION, "PxRigidDynamic::setKinematicTarget: Body must be kinematic and in a scene!");
        return;
    }
    m_Impl->target = destination;
    m_Impl->hasTarget = true;
}

bool PxRigidDynamic::getKinematicTarget(PxTransform& target) const
{
    if (!m_Impl->hasTarget)
        return false;
    target = m_Impl->target;
    return true;
}

void PxRigidDynamic::setLinearDamping(PxReal v)
{
    m_Impl->linearDamping = v;
    m_Impl->body->setDamping(std::clamp(v, 0.0f, 1.0f), std::clamp(m_Impl->angularDamping, 0.0f, 1.0f));
}

PxReal PxRigidDynamic::getLinearDamping() const
{
    return m_Impl->linearDamping;
}

void PxRigidDynamic::setAngularDamping(PxReal v)
{
    m_Impl->angularDamping = v;
    m_Impl->body->setDamping(std::clamp(m_Impl->linearDamping, 0.0f, 1.0f), std::clamp(v, 0.0f, 1.0f));
}

PxReal PxRigidDynamic::getAngularDamping() const
{
    return m_Impl->angularDamping;
}

void PxRigidDynamic::setMaxAngularVelocity(PxReal v)
{
    m_Impl->maxAngularVelocity = v;
}

PxReal PxRigidDynamic::getMaxAngularVelocity() const
{
    return m_Impl->maxAngularVelocity;
}

void PxRigidDynamic::setMaxDepenetrationVelocity(PxReal v)
{
    m_Impl->maxDepenetrationVelocity = v;
}

PxReal PxRigidDynamic::getMaxDepenetrationVelocity() const
{
    return m_Impl->maxDepenetrationVelocity;
}

void PxRigidDynamic::setSleepThreshold(PxReal threshold)
{
    m_Impl->sleepThreshold = threshold;
    m_Impl->ApplySleepThreshold();
}

PxReal PxRigidDynamic::getSleepThreshold() const
{
    return m_Impl->sleepThreshold;
}

void PxRigidDynamic::setSolverIterationCounts(PxU32 minPositionIters, PxU32 minVelocityIters)
{
    m_Impl->positionIterations = std::clamp<PxU32>(minPositionIters, 1, 255);
    m_Impl->velocityIterations = std::clamp<PxU32>(minVelocityIters, 1, 255);
}

void PxRigidDynamic::getSolverIterationCounts(PxU32& minPositionIters, PxU32& minVelocityIters) const
{
    minPositionIters = m_Impl->positionIterations;
    minVelocityIters = m_Impl->velocityIterations;
}

bool PxRigidDynamic::isSleeping() const
{
    if (!m_Impl->scene)
        return true;
    return m_Impl->body->getActivationState() == ISLAND_SLEEPING;
}

void PxRigidDynamic::wakeUp()
{
    if (m_Impl->scene && !m_Impl->kinematic())
        m_Impl->body->activate(true);
}

void PxRigidDynamic::putToSleep()
{
    if (m_Impl->kinematic())
        return;
    m_Impl->body->setLinearVelocity(btVector3(0, 0, 0));
    m_Impl->body->setAngularVelocity(btVector3(0, 0, 0));
    m_Impl->body->clearForces();
    m_Impl->body->setActivationState(ISLAND_SLEEPING);
}

bool PxRigidBodyExt::setMassAndUpdateInertia(PxRigidBody& body, PxReal mass, const PxVec3* massLocalPose, bool includeNonSimShapes)
{
    const PxU32 count = body.getNbShapes();
    KitVector<PxShape*> all(count);
    body.getShapes(all.data(), count);
    btCompoundShape parts(false, (int)count);
    KitVector<btScalar> masses;
    PxReal volume = 0;
    for (PxShape* shape : all)
    {
        const PxU32 flags = shape->getFlags();
        if (!(flags & PxShapeFlag::eSIMULATION_SHAPE) && !(includeNonSimShapes && !(flags & PxShapeFlag::eTRIGGER_SHAPE)))
            continue;
        parts.addChildShape(ToBt(shape->getLocalPose()), shape->impl()->shape);
        const PxReal v = Volume(shape->getGeometry());
        masses.push_back(v);
        volume += v;
    }
    if (masses.empty() || volume <= 0)
    {
        body.setMass(mass);
        body.setMassSpaceInertiaTensor(PxVec3(1.0f));
        if (massLocalPose)
            body.setCMassLocalPose(PxTransform(*massLocalPose));
        return false;
    }
    for (btScalar& m : masses)
        m = m / volume * mass;
    btTransform principal;
    btVector3 inertia;
    parts.calculatePrincipalAxisTransform(masses.data(), principal, inertia);
    if (massLocalPose)
    {
        // The same tensor about the fixed centre, by the parallel-axis rule.
        const btMatrix3x3& r = principal.getBasis();
        btMatrix3x3 tensor = r * btMatrix3x3(inertia.x(), 0, 0, 0, inertia.y(), 0, 0, 0, inertia.z()) * r.transpose();
        const btVector3 d = principal.getOrigin() - ToBt(*massLocalPose);
        const btScalar d2 = d.length2();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                tensor[i][j] += mass * ((i == j ? d2 : 0) - d[i] * d[j]);
        btMatrix3x3 rotation;
        tensor.diagonalize(rotation, 1e-9f, 32);
        inertia = btVector3(tensor[0][0], tensor[1][1], tensor[2][2]);
        principal = btTransform(rotation, ToBt(*massLocalPose));
    }
    for (int i = 0; i < 3; ++i)
        inertia[i] = std::max<btScalar>(inertia[i], 0);
    body.setCMassLocalPose(ToPx(principal));
    body.setMass(mass);
    body.setMassSpaceInertiaTensor(ToPx(inertia));
    return true;
}

void PxRigidBodyExt::addForceAtPos(PxRigidBody& body, const PxVec3& force, const PxVec3& pos, PxForceMode::Enum mode, bool wakeup)
{
    const PxTransform centre = body.getGlobalPose() * body.getCMassLocalPose();
    const PxVec3 torque = (pos - centre.p).cross(force);
    body.addForce(force, mode, wakeup);
    body.addTorque(torque, mode, wakeup);
}

// Shapes

void PxShape::setSimulationFilterData(const PxFilterData& data)
{
    m_SimulationFilter = data;
    m_Impl->Restamp();
    if (m_Actor)
        m_Actor->impl()->ResetPairs();
}

void PxShape::setFlag(PxShapeFlag::Enum flag, bool value)
{
    setFlags(value ? (m_Flags | flag) : (m_Flags & ~(PxU32)flag));
}

void PxShape::setFlags(PxU32 flags)
{
    if ((flags & PxShapeFlag::eTRIGGER_SHAPE) && (flags & PxShapeFlag::eSIMULATION_SHAPE))
    {
        KitError(PxErrorCode::eINVALID_PARAMETER, "PxShape::setFlag(s): A shape can not be a trigger and a simulation shape at once.");
        return;
    }
    const bool wasTrigger = (m_Flags & PxShapeFlag::eTRIGGER_SHAPE) != 0;
    const bool trigger = (flags & PxShapeFlag::eTRIGGER_SHAPE) != 0;
    if (m_Actor && wasTrigger != trigger)
    {
        // The old pairs end as if the shape had left; the new ones start at the next step.
        PxActorImpl* actor = m_Actor->impl();
        if (actor->scene)
            ShapeLeavesScene(*actor->scene->impl(), *this);
        m_Flags = flags;
        if (trigger)
        {
            actor->RemoveFromCompound(*this);
            SetShapeTrigger(*this, true);
        }
        else
        {
            SetShapeTrigger(*this, false);
            actor->AddToCompound(*this);
        }
        actor->ChooseCollisionShape();
        actor->RefreshBroadphase();
    }
    m_Flags = flags;
    m_Impl->Restamp();
    if (m_Actor)
        m_Actor->impl()->ResetPairs();
}

void PxShape::setLocalPose(const PxTransform& pose)
{
    m_LocalPose = pose;
    if (m_Actor)
        m_Actor->impl()->UpdateChild(*this);
}

void PxShape::setMaterials(PxMaterial* const* materials, PxU16 count)
{
    if (count == 0 || !materials[0])
        return;
    m_Material = materials[0];
}

PxU32 PxShape::getMaterials(PxMaterial** buffer, PxU32 bufferSize) const
{
    if (!m_Material || bufferSize == 0)
        return 0;
    buffer[0] = m_Material;
    return 1;
}

void PxShape::setContactOffset(PxReal offset)
{
    m_ContactOffset = offset;
    m_Impl->shape->setMargin(std::clamp(offset, kMinMargin, kMaxMargin));
    if (m_Actor)
        m_Actor->impl()->UpdateChild(*this);
}

void PxShape::setGeometry(const PxGeometry& geometry)
{
    if (geometry.getType() != m_Geometry.getType())
    {
        KitError(PxErrorCode::eINVALID_PARAMETER, "PxShape::setGeometry(): Invalid geometry type. Changing the type of the shape is not supported.");
        return;
    }
    m_Geometry.storeAny(geometry);
    btCollisionShape* shape = m_Impl->shape;
    switch (geometry.getType())
    {
        case PxGeometryType::eBOX:
        {
            // A box's half extents are fixed at construction; scale the unit-made shape instead.
            btBoxShape* box = (btBoxShape*)shape;
            const btVector3 unscaled = box->getHalfExtentsWithMargin() / box->getLocalScaling();
            box->setLocalScaling(ToBt(m_Geometry.box().halfExtents) / unscaled);
            break;
        }
        case PxGeometryType::eSPHERE: ((btSphereShape*)shape)->setUnscaledRadius(m_Geometry.sphere().radius); break;
        case PxGeometryType::eCAPSULE:
        {
            btCollisionShape* replacement = CreateBulletShape(m_Geometry);
            replacement->setUserPointer(this);
            SetFilterStamp(*replacement, FilterStamp(*shape));
            replacement->setMargin(shape->getMargin());
            if (m_Impl->ghost)
                m_Impl->ghost->setCollisionShape(replacement);
            else if (m_Actor)
            {
                PxActorImpl* actor = m_Actor->impl();
                actor->compound->removeChildShape(shape);
                actor->compound->addChildShape(actor->ChildTransform(*this), replacement);
            }
            m_Impl->shape = replacement;
            if (m_Actor)
                m_Actor->impl()->ChooseCollisionShape();
            KitDelete(shape);
            break;
        }
        default: break;
    }
    if (m_Actor)
        m_Actor->impl()->UpdateChild(*this);
}

bool PxShape::getBoxGeometry(PxBoxGeometry& out) const
{
    if (m_Geometry.getType() != PxGeometryType::eBOX)
        return false;
    out = m_Geometry.box();
    return true;
}

bool PxShape::getSphereGeometry(PxSphereGeometry& out) const
{
    if (m_Geometry.getType() != PxGeometryType::eSPHERE)
        return false;
    out = m_Geometry.sphere();
    return true;
}

bool PxShape::getCapsuleGeometry(PxCapsuleGeometry& out) const
{
    if (m_Geometry.getType() != PxGeometryType::eCAPSULE)
        return false;
    out = m_Geometry.capsule();
    return true;
}

// Scene

PxSceneDesc::PxSceneDesc(const PxTolerancesScale& scale)
    : gravity(0, 0, 0),
      bounceThresholdVelocity(0.2f * scale.speed),
      frictionOffsetThreshold(0.04f * scale.length),
      contactCorrelationDistance(0.025f * scale.length),
      meshContactMargin(0.01f * scale.length),
      sanityBounds(PxVec3(-1e32f), PxVec3(1e32f))
{
}

bool PxSceneDesc::isValid() const
{
    return filterShader != nullptr && cpuDispatcher != nullptr && (filterShaderData != nullptr || filterShaderDataSize == 0) &&
           bounceThresholdVelocity > 0 && contactCorrelationDistance >= 0 && meshContactMargin >= 0 &&
           solverBatchSize > 0 && maxNbContactDataBlocks >= nbContactDataBlocks && ccdMaxPasses > 0 &&
           wakeCounterResetValue > 0;
}

PxScene::PxScene(PxPhysics& physics, const PxSceneDesc& desc)
    : m_Physics(&physics), m_Flags(desc.flags), m_BroadPhase(desc.broadPhaseType), m_FilterShader(desc.filterShader),
      m_BounceThreshold(desc.bounceThresholdVelocity)
{
    m_Impl = KitNew<PxSceneImpl>(*this, desc);
    m_Impl->callback = desc.simulationEventCallback;
}

PxScene::~PxScene()
{
    while (!m_Impl->actors.empty())
        removeActor(*m_Impl->actors.back()->owner, false);
    KitDelete(m_Impl);
}

void PxScene::release()
{
    fetchResults(true);
    PxPhysics* physics = m_Physics;
    this->~PxScene();
    KitDeallocate(this);
    physics->onSceneReleased();
}

void PxScene::setGravity(const PxVec3& gravity)
{
    m_Impl->world->setGravity(ToBt(gravity));
}

PxVec3 PxScene::getGravity() const
{
    return ToPx(m_Impl->world->getGravity());
}

void PxScene::getSimulationStatistics(PxSimulationStatistics& stats) const
{
    stats = PxSimulationStatistics();
    for (const PxActorImpl* actor : m_Impl->actors)
    {
        if (!actor->dynamic())
        {
            ++stats.nbStaticBodies;
            continue;
        }
        ++stats.nbDynamicBodies;
        if (actor->kinematic())
            ++stats.nbActiveKinematicBodies;
        else if (actor->body->getActivationState() != ISLAND_SLEEPING)
            ++stats.nbActiveDynamicBodies;
    }
}

PxU32 PxScene::getNbActors(PxU32 actorTypeFlags) const
{
    PxU32 count = 0;
    for (const PxActorImpl* actor : m_Impl->actors)
        if (actorTypeFlags & (actor->dynamic() ? PxActorTypeFlag::eRIGID_DYNAMIC : PxActorTypeFlag::eRIGID_STATIC))
            ++count;
    return count;
}

PxU32 PxScene::getActors(PxU32 actorTypeFlags, PxActor** buffer, PxU32 bufferSize, PxU32 startIndex) const
{
    PxU32 seen = 0, written = 0;
    for (PxActorImpl* actor : m_Impl->actors)
    {
        if (!(actorTypeFlags & (actor->dynamic() ? PxActorTypeFlag::eRIGID_DYNAMIC : PxActorTypeFlag::eRIGID_STATIC)))
            continue;
        if (seen++ < startIndex)
            continue;
        if (written == bufferSize)
            break;
        buffer[written++] = actor->owner;
    }
    return written;
}

// An actor of this scene, while no step runs; otherwise the call is refused.
static bool ActorChangeAllowed(const PxActorImpl& actor, const PxScene* scene, bool simulating, const char* notInScene,
    const char* whileSimulating)
{
    if (actor.scene != scene)
    {
        KitError(PxErrorCode::eINVALID_PARAMETER, notInScene);
        return false;
    }
    if (simulating)
    {
        KitError(PxErrorCode::eINVALID_OPERATION, whileSimulating);
        return false;
    }
    return true;
}

void PxScene::resetFiltering(PxActor& actor)
{
    PxActorImpl* impl = actor.impl();
    if (!ActorChangeAllowed(*impl, this, m_Impl->simulating, "PxScene::resetFiltering(): Actor is not in this scene.",
            "PxScene::resetFiltering() not allowed while simulation is running."))
        return;
    impl->Refilter();
    impl->ResetPairs();
}

void PxScene::resetFiltering(PxRigidActor& actor, PxShape* const* shapes, PxU32 shapeCount)
{
    PxActorImpl* impl = actor.impl();
    if (!ActorChangeAllowed(*impl, this, m_Impl->simulating, "PxScene::resetFiltering(): Actor is not in this scene.",
            "PxScene::resetFiltering() not allowed while simulation is running."))
        return;
    for (PxU32 i = 0; i < shapeCount; ++i)
    {
        if (!shapes[i] || shapes[i]->getActor() != &actor)
        {
            KitError(PxErrorCode::eINVALID_PARAMETER, "PxScene::resetFiltering(): Shape is not attached to the actor.");
            continue;
        }
        shapes[i]->impl()->Restamp();
    }
    impl->ResetPairs();
}

void PxScene::addActor(PxActor& actor)
{
    PxActorImpl* impl = actor.impl();
    if (impl->scene)
    {
        KitError(PxErrorCode::eINVALID_OPERATION, "PxScene::addActor(): Actor already assigned to a scene. Call will be ignored!");
        return;
    }
    if (m_Impl->simulating)
    {
        KitError(PxErrorCode::eINVALID_OPERATION, "PxScene::addActor() not allowed while simulation is running.");
        return;
    }
    impl->scene = this;
    // Pairs found in this scene are filtered by it, whatever was kept before.
    impl->Refilter();
    if (impl->body)
    {
        m_Impl->world->addRigidBody(impl->body);
        impl->ApplyGravityFlag();
        impl->ApplyCcd();
    }
    else
        m_Impl->world->addCollisionObject(impl->object, btBroadphaseProxy::StaticFilter,
            btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    m_Impl->actors.push_back(impl);
    AddGhosts(*m_Impl, *impl);
}

void PxScene::removeActor(PxActor& actor, bool)
{
    PxActorImpl* impl = actor.impl();
    if (!ActorChangeAllowed(*impl, this, m_Impl->simulating, "PxScene::removeActor(): Actor is not in this scene.",
            "PxScene::removeActor() not allowed while simulation is running."))
        return;
    ActorLeavesScene(*m_Impl, *impl);
    if (impl->body)
        m_Impl->world->removeRigidBody(impl->body);
    else
        m_Impl->world->removeCollisionObject(impl->object);
    impl->scene = nullptr;
    impl->hasTarget = false;
    m_Impl->actors.erase(std::find(m_Impl->actors.begin(), m_Impl->actors.end(), impl));
}

void PxScene::simulate(PxReal elapsedTime, PxBaseTask* completionTask, void*, PxU32, bool)
{
    if (m_Impl->simulating)
    {
        KitError(PxErrorCode::eINVALID_OPERATION, "PxScene::simulate: Simulation is still processing last simulate call, you should call fetchResults()!");
        return;
    }
    if (elapsedTime <= 0)
    {
        KitError(PxErrorCode::eINVALID_PARAMETER, "PxScene::simulate: The elapsed time must be positive!");
        return;
    }
    m_Impl->simulating = true;
    m_Impl->stepLength = elapsedTime;
    m_Impl->stepDone.store(false, std::memory_order_relaxed);
    m_Impl->stepTask.setContinuation(m_Impl->tasks, completionTask);
    m_Impl->stepTask.removeReference();
}

bool PxScene::checkResults(bool block)
{
    if (!m_Impl->simulating)
        return true;
    while (!m_Impl->stepDone.load(std::memory_order_acquire))
    {
        if (!block)
            return false;
        std::this_thread::yield();
    }
    return true;
}

bool PxScene::fetchResults(bool block)
{
    if (!m_Impl->simulating)
        return true;
    if (!checkResults(block))
        return false;
    m_Impl->FinishStep();
    m_Impl->simulating = false;
    DeliverReports(*m_Impl);
    return true;
}

void PxScene::setSimulationEventCallback(PxSimulationEventCallback* callback, PxU8)
{
    m_Impl->callback = callback;
}

PxSimulationEventCallback* PxScene::getSimulationEventCallback(PxU8) const
{
    return m_Impl->callback;
}

PxTaskManager* PxScene::getTaskManager() const
{
    return &m_Impl->tasks;
}

PxU32 PxScene::addBroadPhaseRegion(const PxBroadPhaseRegion& region, bool)
{
    if (m_BroadPhase != PxBroadPhaseType::eMBP)
        return 0xFFFFFFFF;
    m_Impl->regions.push_back(region);
    return (PxU32)m_Impl->regions.size() - 1;
}

PxU32 PxScene::getNbBroadPhaseRegions() const
{
    return (PxU32)m_Impl->regions.size();
}

// Cooking, controllers

PxCooking* PxCreateCooking(PxU32 version, PxFoundation& foundation, const PxCookingParams& params)
{
    if (version != PX_PHYSICS_VERSION)
    {
        foundation.error(PxErrorCode::eINVALID_PARAMETER, __FILE__, __LINE__, "Wrong version: cooking version does not match the kit");
        return nullptr;
    }
    void* memory = KitAllocate(sizeof(PxCooking));
    return memory ? new (memory) PxCooking(params) : nullptr;
}

void PxCooking::release()
{
    this->~PxCooking();
    KitDeallocate(this);
}

PxControllerManager* PxCreateControllerManager(PxScene& scene)
{
    void* memory = KitAllocate(sizeof(PxControllerManager));
    return memory ? new (memory) PxControllerManager(scene) : nullptr;
}

void PxControllerManager::release()
{
    this->~PxControllerManager();
    KitDeallocate(this);
}
} // namespace physx
