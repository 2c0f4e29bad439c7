// Contact and trigger reports over Bullet. A contact pair is two shapes of
// one of the dispatcher's manifolds with a point within their contact
// offsets; a trigger pair is a trigger ghost and a shape of an object in the
// ghost's pair cache with an overlapping point. Each step's pairs are
// compared with the last step's: new ones are found, kept ones persist,
// missing ones are lost. Shapes leaving the scene end their pairs at once;
// those ends go out with the next step's reports.
#include "Platform/Physics/PxKitInternal.h"

#include <unordered_map>
#include <unordered_set>

namespace physx
{
namespace
{
// Contact keys hold the shape with the lower address first, so one pair has one key whichever way
// Bullet orders its bodies. Trigger keys hold the trigger first and the other shape second, and
// are not sorted by address.
struct PairKey
{
    PxShape* first;
    PxShape* second;
    bool operator==(const PairKey& o) const { return first == o.first && second == o.second; }
};

struct PairKeyHash
{
    size_t operator()(const PairKey& k) const
    {
        // The two addresses are mixed unevenly, so the same two shapes in the other order
        // generally give another hash, in line with operator==, which tells the two orders apart.
        const size_t a = (size_t)k.first, b = (size_t)k.second;
        return a ^ (b + 0x9E3779B97F4A7C15ull + (a << 6) + (a >> 2));
    }
};

template <class V>
using PairMap = std::unordered_map<PairKey, V, PairKeyHash, std::equal_to<PairKey>, KitStlAllocator<std::pair<const PairKey, V>>>;
using PairSet = std::unordered_set<PairKey, PairKeyHash, std::equal_to<PairKey>, KitStlAllocator<PairKey>>;

// A contact pair whose flags hold none of these three is not tracked at all. Asking for contact
// points alone is therefore not enough to get a report.
const PxU32 kContactNotify = PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_PERSISTS | PxPairFlag::eNOTIFY_TOUCH_LOST;
// Triggers have no persisting report, so a pair that asks for nothing but eNOTIFY_TOUCH_PERSISTS
// is dropped in CollectTriggers.
const PxU32 kTriggerNotify = PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST;

// Stateless: keeps each ghost's own pair cache in step with the broad phase.
btGhostPairCallback s_GhostPairCallback;

bool IsGhost(const btCollisionObject* object)
{
    return object->getInternalType() == btCollisionObject::CO_GHOST_OBJECT;
}

// The kit shape behind a point's side: the child of a compound by its index, else the object's shape.
PxShape* ShapeOf(const btCollisionObject* object, int childIndex)
{
    const btCollisionShape* shape = object->getCollisionShape();
    if (shape->isCompound())
    {
        const btCompoundShape* compound = (const btCompoundShape*)shape;
        // An index outside the children, such as -1, gives null, and callers skip the point.
        if (childIndex < 0 || childIndex >= compound->getNumChildShapes())
            return nullptr;
        shape = compound->getChildShape(childIndex);
    }
    return (PxShape*)shape->getUserPointer();
}

// The filter shader's pair flags; false when it suppresses or kills the pair.
bool ShaderPairFlags(const PxShape& a, const PxShape& b, PxPairFlags& flags)
{
    // Both shapes must be attached to actors. The scene is read from the first one alone.
    const PxScene* scene = a.getActor()->impl()->scene;
    PxSimulationFilterShader shader = scene ? scene->getFilterShader() : nullptr;
    // Cleared before the shader runs, because CollectTriggers hands the variable in unset and a
    // shader may write nothing to it.
    flags = 0;
    if (!shader)
    {
        // Without a scene or a shader the pair is accepted with default flags; one trigger shape
        // among the two is enough to make it a trigger pair.
        flags = ((a.getFlags() | b.getFlags()) & PxShapeFlag::eTRIGGER_SHAPE) ? PxPairFlag::eTRIGGER_DEFAULT
                                                                             : PxPairFlag::eCONTACT_DEFAULT;
        return true;
    }
    const PxFilterFlags result =
        shader(Attributes(a), a.getSimulationFilterData(), Attributes(b), b.getSimulationFilterData(), flags, nullptr, 0);
    // Kill and suppress have the same effect here. The refusal is not stored, so an awake pair is
    // put to the shader again at the next step.
    return !(result & (PxFilterFlag::eKILL | PxFilterFlag::eSUPPRESS));
}

// A pair sleeps, and sends no persisting touch, while neither side is a body that is awake.
bool Awake(const btCollisionObject* object)
{
    // A static object does not count even if its activation state says active; otherwise a body
    // asleep on the ground would keep its pair awake.
    return !object->isStaticObject() && object->isActive();
}

// A pair of two shapes that no contact can push (static or kinematic) is
// reported but never solved.
bool Pushable(const PxShape& shape)
{
    const PxActorImpl* actor = shape.getActor()->impl();
    return actor->dynamic() && !actor->kinematic();
}

// One tracked pair of the step under way. An entry can exist without touching: Bullet may keep a
// point that lies beyond the contact offsets, and touching is set when AddPoint accepts a point.
struct CurrentContact
{
    PairKey key;
    PxPairFlags flags = 0;
    bool awake = false;
    bool touching = false;
};

struct ScratchPoint
{
    // Index into PxSceneReports::current. Points of one pair can come from several manifolds with
    // other pairs' points in between, so each point carries its pair until CompareContacts sorts
    // them.
    PxU32 pair;
    PxContactPairPoint point;
};
} // namespace

// Three kinds of state live here: the record of the last step's pairs, the events waiting for
// delivery, and scratch storage that is refilled at each collection but kept allocated. Shapes
// that leave between steps edit the first two directly.
struct PxSceneReports
{
    struct PendingContact
    {
        PxContactPairHeader header;
        PxContactPair pair;
        // An index into points, not a pointer, because that vector may move while more events are
        // added. DeliverReports turns it into a pointer once the list is final.
        PxU32 firstPoint = 0;
    };

    // Pairs touching at the last step, with the flags they asked for then;
    // only pairs whose flags ask for some report.
    PairMap<PxPairFlags> contacts;
    // No flags are kept with a trigger pair, unlike contacts; the filter is asked again at each
    // collection.
    PairSet triggers;

    // What the next fetchResults hands out.
    KitVector<PxTriggerPair> triggerEvents;
    KitVector<PendingContact> contactEvents;
    KitVector<PxContactPairPoint> points;

    // Scratch of one collection.
    PairMap<PxU32> currentIndex;
    // An entry's position here is its identity for the step: currentIndex and ScratchPoint::pair
    // both refer to it, so entries must not be reordered or removed before CompareContacts is
    // done.
    KitVector<CurrentContact> current;
    KitVector<ScratchPoint> scratchPoints;
    PairSet currentTriggers;
    btManifoldArray manifolds;

    // Queues one event and copies its points behind those already queued. The first pointer may be
    // null when count is zero, as it is for lost pairs.
    void EmitContact(PxRigidActor* actor0, PxRigidActor* actor1, PxShape* shape0, PxShape* shape1, PxPairFlags events,
        PxU32 flags, PxU32 headerFlags, const ScratchPoint* first, PxU32 count)
    {
        PendingContact& pending = contactEvents.emplace_back();
        pending.header.actors[0] = actor0;
        pending.header.actors[1] = actor1;
        pending.header.flags = headerFlags;
        pending.pair.shapes[0] = shape0;
        pending.pair.shapes[1] = shape1;
        pending.pair.events = events;
        pending.pair.flags = flags;
        pending.pair.contactCount = count;
        // Read before the points are appended. With 5 points already queued and 3 to add,
        // firstPoint is 5 and the new ones take places 5 to 7.
        pending.firstPoint = (PxU32)points.size();
        for (PxU32 i = 0; i < count; ++i)
            points.push_back(first[i].point);
    }
};

PxSceneReports* CreateSceneReports(PxSceneImpl& scene)
{
    // Without this callback the ghosts' own pair caches would stay empty and CollectTriggers would
    // find no pairs to look at.
    scene.broadphase->getOverlappingPairCache()->setInternalGhostPairCallback(&s_GhostPairCallback);
    return KitNew<PxSceneReports>();
}

void ReleaseSceneReports(PxSceneReports* reports)
{
    KitDelete(reports);
}

// Copies as many points as fit and returns that number: 6 contacts into a buffer of 4 gives the
// first 4. A pair without points gives 0. The points live in storage that DeliverReports reuses,
// so this has to be called during onContact.
PxU32 PxContactPair::extractContacts(PxContactPairPoint* userBuffer, PxU32 bufferSize) const
{
    if (!points || !userBuffer)
        return 0;
    const PxU32 count = std::min(contactCount, bufferSize);
    std::copy(points, points + count, userBuffer);
    return count;
}

// Ghosts

void SyncGhosts(PxActorImpl& actor)
{
    btDiscreteDynamicsWorld* world = actor.scene ? actor.scene->impl()->world : nullptr;
    for (PxShape* shape : actor.shapes)
    {
        btPairCachingGhostObject* ghost = shape->impl()->ghost;
        if (!ghost)
            continue;
        // A ghost is a separate collision object that Bullet does not move with the body, so its
        // place is worked out from the actor's transform and the shape's place within it.
        ghost->setWorldTransform(actor.object->getWorldTransform() * actor.ChildTransform(*shape));
        // A ghost not yet in the world has no broadphase proxy to update; its bounds are taken
        // from the transform when it is added.
        if (world && ghost->getBroadphaseHandle())
            world->updateSingleAabb(ghost);
    }
}

// Throws away the collision algorithms, and with them the manifolds, of the ghosts' pairs. The
// pairs themselves stay in the cache, and the next narrow phase builds them anew, which lets a
// changed filter take effect. CollectTriggers skips a pair while it has no algorithm.
void ResetGhostPairs(PxActorImpl& actor)
{
    if (!actor.scene)
        return;
    btDiscreteDynamicsWorld* world = actor.scene->impl()->world;
    for (PxShape* shape : actor.shapes)
        if (btPairCachingGhostObject* ghost = shape->impl()->ghost)
            if (ghost->getBroadphaseHandle())
                world->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(ghost->getBroadphaseHandle(),
                    world->getDispatcher());
}

namespace
{
void AddGhost(btDiscreteDynamicsWorld& world, btPairCachingGhostObject& ghost)
{
    // Ghosts never meet each other.
    world.addCollisionObject(&ghost, btBroadphaseProxy::SensorTrigger,
        btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::SensorTrigger);
}
} // namespace

void AddGhosts(PxSceneImpl& scene, PxActorImpl& actor)
{
    if (!actor.ghostCount)
        return;
    // Must come before the ghosts are added, since adding computes the broadphase bounds from the
    // transform they have at that moment.
    SyncGhosts(actor);
    for (PxShape* shape : actor.shapes)
        if (btPairCachingGhostObject* ghost = shape->impl()->ghost)
            AddGhost(*scene.world, *ghost);
}

// The ghost's existence is the trigger state, so setting the same state twice does nothing. The
// shape must be attached to an actor, while the actor may be outside a scene; AddGhosts then adds
// the ghost later.
void SetShapeTrigger(PxShape& shape, bool trigger)
{
    PxActorImpl& actor = *shape.getActor()->impl();
    PxShapeImpl& impl = *shape.impl();
    if (trigger == (impl.ghost != nullptr))
        return;
    if (trigger)
    {
        impl.ghost = KitNew<btPairCachingGhostObject>();
        // The ghost borrows the shape's collision shape and does not own it. ShapeOf can thus lead
        // back to the kit shape from either object.
        impl.ghost->setCollisionShape(impl.shape);
        impl.ghost->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        // Bullet skips a pair when both objects are inactive. Keeping the ghost active means that
        // a body sleeping inside the trigger is still tested.
        impl.ghost->setActivationState(DISABLE_DEACTIVATION);
        impl.ghost->setUserPointer(actor.owner);
        ++actor.ghostCount;
        // Places the new ghost before AddGhost; as it has no broadphase handle yet, only its
        // transform is set here.
        SyncGhosts(actor);
        if (actor.scene)
            AddGhost(*actor.scene->impl()->world, *impl.ghost);
        return;
    }
    // The world must let go of the ghost before it is deleted. Its recorded trigger pairs are left
    // alone here: the next CompareTriggers misses them and reports them lost.
    if (actor.scene && impl.ghost->getBroadphaseHandle())
        actor.scene->impl()->world->removeCollisionObject(impl.ghost);
    KitDelete(impl.ghost);
    impl.ghost = nullptr;
    --actor.ghostCount;
}

// Leaving

namespace
{
// Queues the lost events of one shape and erases its pairs from the last step's record, so that
// the next comparison does not report the same end again. It must run while the shapes still know
// their actors, since the events read them.
void EndPairsOf(PxSceneReports& reports, PxShape& shape, bool actorLeaves)
{
    for (auto it = reports.triggers.begin(); it != reports.triggers.end();)
    {
        if (it->first != &shape && it->second != &shape)
        {
            ++it;
            continue;
        }
        PxTriggerPair& pair = reports.triggerEvents.emplace_back();
        pair.triggerShape = it->first;
        pair.otherShape = it->second;
        pair.status = PxPairFlag::eNOTIFY_TOUCH_LOST;
        // The flag tells the receiver which of the two pointers belongs to the shape that left.
        pair.flags = it->first == &shape ? PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER : PxTriggerPairFlag::eREMOVED_SHAPE_OTHER;
        it = reports.triggers.erase(it);
    }
    for (auto it = reports.contacts.begin(); it != reports.contacts.end();)
    {
        const PairKey key = it->first;
        if (key.first != &shape && key.second != &shape)
        {
            ++it;
            continue;
        }
        // The event depends on the flags stored at the last step, but the pair is erased below
        // either way.
        if (it->second & PxPairFlag::eNOTIFY_TOUCH_LOST)
        {
            // Contact keys are ordered by address, so the leaving shape may be on either side. If
            // it is the second, the event carries the first shape and null, with eREMOVED_SHAPE_1.
            const bool firstGoes = key.first == &shape;
            PxRigidActor* actor0 = key.first->getActor();
            PxRigidActor* actor1 = key.second->getActor();
            PxU32 headerFlags = 0;
            if (actorLeaves)
            {
                // When the whole actor goes, its pointer in the header is nulled too. When just a
                // shape goes, both actors stay named.
                headerFlags = firstGoes ? PxContactPairHeaderFlag::eREMOVED_ACTOR_0 : PxContactPairHeaderFlag::eREMOVED_ACTOR_1;
                (firstGoes ? actor0 : actor1) = nullptr;
            }
            reports.EmitContact(actor0, actor1, firstGoes ? nullptr : key.first, firstGoes ? key.second : nullptr,
                PxPairFlag::eNOTIFY_TOUCH_LOST,
                firstGoes ? PxContactPairFlag::eREMOVED_SHAPE_0 : PxContactPairFlag::eREMOVED_SHAPE_1, headerFlags,
                nullptr, 0);
        }
        it = reports.contacts.erase(it);
    }
}
} // namespace

void ShapeLeavesScene(PxSceneImpl& scene, PxShape& shape)
{
    EndPairsOf(*scene.reports, shape, false);
}

// Ends the pairs of each shape and takes the ghosts out of the world without deleting them, so
// AddGhosts can put them back if the actor enters a scene again.
void ActorLeavesScene(PxSceneImpl& scene, PxActorImpl& actor)
{
    for (PxShape* shape : actor.shapes)
    {
        EndPairsOf(*scene.reports, *shape, true);
        if (btPairCachingGhostObject* ghost = shape->impl()->ghost)
            if (ghost->getBroadphaseHandle())
                scene.world->removeCollisionObject(ghost);
    }
}

// The step's pairs

namespace
{
// The entry of a pair that asks for reports, made on its first point of the
// step; null for a pair that asks for none. A sleeping pair keeps the flags
// of its last step: Bullet leaves its manifold as it was, and so does this.
CurrentContact* EntryFor(PxSceneReports& r, PxShape* shape0, PxShape* shape1, bool awake, bool& swapped)
{
    // One order per pair, so steps compare.
    swapped = shape1 < shape0;
    // The caller gets the swap back through swapped, because the manifold points still follow
    // Bullet's order and AddPoint has to turn them round.
    const PairKey key = swapped ? PairKey{shape1, shape0} : PairKey{shape0, shape1};
    auto found = r.currentIndex.find(key);
    // A pair met again, through another manifold or a later point, shares its entry, and the
    // shader is not asked twice in the step.
    if (found != r.currentIndex.end())
        return &r.current[found->second];
    PxPairFlags flags = 0;
    if (!awake)
    {
        auto last = r.contacts.find(key);
        // A sleeping pair that was not on record stays unreported until one side wakes.
        if (last == r.contacts.end())
            return nullptr;
        flags = last->second;
    }
    else if (!ShaderPairFlags(*key.first, *key.second, flags) || !(flags & kContactNotify))
        return nullptr;
    // The index is taken before the entry is appended, so it equals the place the entry is about
    // to get.
    r.currentIndex.emplace(key, (PxU32)r.current.size());
    // The returned pointer holds until the next new entry, which may move the vector.
    // CollectContacts therefore fetches it again whenever the shapes change.
    CurrentContact* entry = &r.current.emplace_back();
    entry->key = key;
    entry->flags = flags;
    entry->awake = awake;
    return entry;
}

void AddPoint(PxSceneReports& r, CurrentContact& entry, const btManifoldPoint& point, const PxShape& shape0,
    const PxShape& shape1, bool swapped)
{
    // Distance is negative when the shapes overlap. With offsets of 0.02 each, a gap of 0.03
    // counts as touching and one of 0.05 does not.
    if (point.getDistance() > shape0.getContactOffset() + shape1.getContactOffset())
        return;
    // Set before the test for contact points, so a pair that wants found or lost reports without
    // points still counts as touching.
    entry.touching = true;
    if (!(entry.flags & PxPairFlag::eNOTIFY_CONTACT_POINTS))
        return;
    // The normal points from the pair's second shape to its first; the point lies on the second.
    ScratchPoint& out = r.scratchPoints.emplace_back();
    // Pointer arithmetic gives the index, so the entry must be an element of r.current and not a
    // copy.
    out.pair = PxU32(&entry - r.current.data());
    // Bullet's normal points from its B side to its A side. When swapped, B is the pair's first
    // shape, so the normal is negated and the point on A is taken as the one on the second shape.
    const btVector3 normal = swapped ? -point.m_normalWorldOnB : point.m_normalWorldOnB;
    out.point.normal = ToPx(normal);
    out.point.position = ToPx(swapped ? point.m_positionWorldOnA : point.m_positionWorldOnB);
    out.point.separation = point.getDistance();
    // Bullet stores the impulse as a number along the normal. Multiplying by the turned normal
    // gives the push on the pair's first shape.
    out.point.impulse = ToPx(normal * point.getAppliedImpulse());
}

void CollectContacts(PxSceneImpl& scene, PxSceneReports& r)
{
    r.currentIndex.clear();
    r.current.clear();
    r.scratchPoints.clear();
    btDispatcher* dispatcher = scene.world->getDispatcher();
    const int manifoldCount = dispatcher->getNumManifolds();
    for (int m = 0; m < manifoldCount; ++m)
    {
        const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
        const btCollisionObject* object0 = manifold->getBody0();
        const btCollisionObject* object1 = manifold->getBody1();
        // Manifolds of ghosts are left to CollectTriggers, and an empty manifold has no touching
        // pair to offer.
        if (manifold->getNumContacts() == 0 || IsGhost(object0) || IsGhost(object1))
            continue;
        // A pair of a kinematic body and a static or kinematic one (the
        // scene asked for such pairs) is found afresh at every step.
        const bool unpushed = object0->isStaticOrKinematicObject() && object1->isStaticOrKinematicObject();
        const bool awake = Awake(object0) || Awake(object1) || unpushed;
        bool swapped = false;
        if (!object0->getCollisionShape()->isCompound() && !object1->getCollisionShape()->isCompound())
        {
            // One shape a side: the pair is known without reading the points.
            PxShape* shape0 = (PxShape*)object0->getCollisionShape()->getUserPointer();
            PxShape* shape1 = (PxShape*)object1->getCollisionShape()->getUserPointer();
            CurrentContact* entry = shape0 && shape1 ? EntryFor(r, shape0, shape1, awake, swapped) : nullptr;
            if (!entry)
                continue;
            for (int p = 0; p < manifold->getNumContacts(); ++p)
                AddPoint(r, *entry, manifold->getContactPoint(p), *shape0, *shape1, swapped);
            continue;
        }
        // A compound side names its child per point.
        PxShape* lastShapes[2] = {nullptr, nullptr};
        CurrentContact* entry = nullptr;
        for (int p = 0; p < manifold->getNumContacts(); ++p)
        {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            PxShape* shape0 = ShapeOf(object0, point.m_index0);
            PxShape* shape1 = ShapeOf(object1, point.m_index1);
            if (!shape0 || !shape1)
                continue;
            // Points of the same two children reuse the entry and its swapped value. A null entry
            // is remembered as well, so a pair turned away is not looked up again for each further
            // point in a row.
            if (shape0 != lastShapes[0] || shape1 != lastShapes[1])
            {
                lastShapes[0] = shape0;
                lastShapes[1] = shape1;
                entry = EntryFor(r, shape0, shape1, awake, swapped);
            }
            if (entry)
                AddPoint(r, *entry, point, *shape0, *shape1, swapped);
        }
    }
}

void CompareContacts(PxSceneReports& r)
{
    // Brings each pair's points together in the order of current. The stable sort keeps the points
    // of a pair in the order they were collected.
    std::stable_sort(r.scratchPoints.begin(), r.scratchPoints.end(),
        [](const ScratchPoint& a, const ScratchPoint& b) { return a.pair < b.pair; });
    size_t nextPoint = 0;
    PairMap<PxPairFlags> touching;
    for (PxU32 i = 0; i < r.current.size(); ++i)
    {
        const CurrentContact& entry = r.current[i];
        const size_t first = nextPoint;
        // Both sequences rise, so one pass suffices. With points of pairs 0, 0 and 2, entry 0
        // takes the range 0 to 2, entry 1 an empty one and entry 2 the range 2 to 3.
        while (nextPoint < r.scratchPoints.size() && r.scratchPoints[nextPoint].pair == i)
            ++nextPoint;
        // Left out of touching, so if the pair was on record the loop below reports it lost.
        if (!entry.touching)
            continue;
        // Recorded even when no event follows, with this step's flags: they decide on a later lost
        // event and serve the pair while it sleeps.
        touching.emplace(entry.key, entry.flags);
        PxPairFlags events = 0;
        if (r.contacts.count(entry.key))
        {
            if (entry.awake && (entry.flags & PxPairFlag::eNOTIFY_TOUCH_PERSISTS))
                events = PxPairFlag::eNOTIFY_TOUCH_PERSISTS;
        }
        else if (entry.flags & PxPairFlag::eNOTIFY_TOUCH_FOUND)
            events = PxPairFlag::eNOTIFY_TOUCH_FOUND;
        if (!events)
            continue;
        const PxU32 count = PxU32(nextPoint - first);
        const bool solved = (entry.flags & PxPairFlag::eSOLVE_CONTACT) &&
                            (Pushable(*entry.key.first) || Pushable(*entry.key.second));
        // Impulses are announced only if the pair asked to be solved, one side can be pushed, and
        // points were actually collected.
        const PxU32 flags = solved && count ? PxContactPairFlag::eINTERNAL_HAS_IMPULSES : 0;
        r.EmitContact(entry.key.first->getActor(), entry.key.second->getActor(), entry.key.first, entry.key.second,
            events, flags, 0, r.scratchPoints.data() + first, count);
    }
    // Covers pairs that moved apart and pairs the shader now refuses, as neither reached touching.
    // The flags read are those of the last step, so this has to run before the swap.
    for (const auto& [key, flags] : r.contacts)
        if (!touching.count(key) && (flags & PxPairFlag::eNOTIFY_TOUCH_LOST))
            r.EmitContact(key.first->getActor(), key.second->getActor(), key.first, key.second,
                PxPairFlag::eNOTIFY_TOUCH_LOST, 0, 0, nullptr, 0);
    r.contacts.swap(touching);
}

void CollectTriggers(PxSceneImpl& scene, PxSceneReports& r)
{
    r.currentTriggers.clear();
    btOverlappingPairCache* worldPairs = scene.world->getPairCache();
    for (PxActorImpl* actor : scene.actors)
    {
        if (!actor->ghostCount)
            continue;
        for (PxShape* trigger : actor->shapes)
        {
            btPairCachingGhostObject* ghost = trigger->impl()->ghost;
            if (!ghost)
                continue;
            btBroadphasePairArray& pairs = ghost->getOverlappingPairCache()->getOverlappingPairArray();
            for (int i = 0; i < pairs.size(); ++i)
            {
                // The ghost's own cache only tells which proxies overlap. The algorithm with its
                // manifolds belongs to the matching pair in the world's cache, which may be
                // missing or not yet processed.
                btBroadphasePair* pair = worldPairs->findPair(pairs[i].m_pProxy0, pairs[i].m_pProxy1);
                if (!pair || !pair->m_algorithm)
                    continue;
                // getAllContactManifolds appends to the array, so without this the manifolds of
                // the previous pair would be credited to this one.
                r.manifolds.resize(0);
                pair->m_algorithm->getAllContactManifolds(r.manifolds);
                for (int m = 0; m < r.manifolds.size(); ++m)
                {
                    const btPersistentManifold* manifold = r.manifolds[m];
                    // Bullet may put the ghost on either side, and the child index must be read
                    // from the side of the other object.
                    const bool ghostFirst = manifold->getBody0() == ghost;
                    const btCollisionObject* other = ghostFirst ? manifold->getBody1() : manifold->getBody0();
                    for (int p = 0; p < manifold->getNumContacts(); ++p)
                    {
                        const btManifoldPoint& point = manifold->getContactPoint(p);
                        // Triggers ignore contact offsets: a gap of 0.01 is no overlap, while a
                        // distance of exactly 0 is.
                        if (point.getDistance() > 0)
                            continue;
                        PxShape* shape = ShapeOf(other, ghostFirst ? point.m_index1 : point.m_index0);
                        // Several points on the same shape collapse into one key, since this is a
                        // set.
                        if (shape && shape != trigger)
                            r.currentTriggers.insert(PairKey{trigger, shape});
                    }
                }
            }
        }
    }
    // The filter decides again: a pair it turned away keeps its old manifold until the pair is reset.
    for (auto it = r.currentTriggers.begin(); it != r.currentTriggers.end();)
    {
        PxPairFlags flags;
        // A pair erased here that was on record from the last step is reported lost by
        // CompareTriggers.
        if (ShaderPairFlags(*it->first, *it->second, flags) && (flags & kTriggerNotify))
            ++it;
        else
            it = r.currentTriggers.erase(it);
    }
}

void CompareTriggers(PxSceneReports& r)
{
    for (const PairKey& key : r.currentTriggers)
        if (!r.triggers.count(key))
        {
            PxTriggerPair& pair = r.triggerEvents.emplace_back();
            pair.triggerShape = key.first;
            pair.otherShape = key.second;
            pair.status = PxPairFlag::eNOTIFY_TOUCH_FOUND;
        }
    for (const PairKey& key : r.triggers)
        if (!r.currentTriggers.count(key))
        {
            PxTriggerPair& pair = r.triggerEvents.emplace_back();
            pair.triggerShape = key.first;
            pair.otherShape = key.second;
            pair.status = PxPairFlag::eNOTIFY_TOUCH_LOST;
        }
    // The new set becomes the record. The old one is left in currentTriggers and cleared at the
    // next collection.
    r.triggers.swap(r.currentTriggers);
}
} // namespace

// Each comparison uses the scratch data its collection has just filled and then replaces the last
// step's record, so the two must stay in this order and run once per step.
void CollectReports(PxSceneImpl& scene)
{
    PxSceneReports& r = *scene.reports;
    CollectContacts(scene, r);
    CompareContacts(r);
    CollectTriggers(scene, r);
    CompareTriggers(r);
}

void DeliverReports(PxSceneImpl& scene)
{
    // Moves the ghosts to where the step left their bodies, ready for the next one. This comes
    // before the callback test, so it happens without a callback too.
    for (PxActorImpl* actor : scene.actors)
        if (actor->ghostCount && actor->body)
            SyncGhosts(*actor);
    PxSceneReports& r = *scene.reports;
    KitVector<PxTriggerPair> triggers;
    KitVector<PxSceneReports::PendingContact> contacts;
    KitVector<PxContactPairPoint> points;
    // The events are moved to locals first, so anything queued during a callback lands in the
    // scene's own lists and does not disturb the ones being walked.
    triggers.swap(r.triggerEvents);
    contacts.swap(r.contactEvents);
    points.swap(r.points);
    PxSimulationEventCallback* callback = scene.callback;
    // With no callback the step's events are dropped, not saved for a later one.
    if (!callback)
        return;
    if (!triggers.empty())
        callback->onTrigger(triggers.data(), (PxU32)triggers.size());
    for (PxSceneReports::PendingContact& pending : contacts)
    {
        // The point list no longer grows, so pointers into it hold until it is cleared below.
        pending.pair.points = pending.pair.contactCount ? points.data() + pending.firstPoint : nullptr;
        callback->onContact(pending.header, &pending.pair, 1);
    }
    // The callback only records: hand the storage back for the next step.
    triggers.clear();
    contacts.clear();
    points.clear();
    // The storage goes back only if nothing was queued meanwhile; otherwise the new events stay
    // and the old storage is freed.
    if (r.triggerEvents.empty())
        r.triggerEvents.swap(triggers);
    if (r.contactEvents.empty())
        r.contactEvents.swap(contacts);
    if (r.points.empty())
        r.points.swap(points);
}
} // namespace physx
