/*
 * Turns the kit's trigger and contact callbacks into engine messages in two phases. Inside
 * fetchResults, onTrigger and onContact append records to m_Reports; after the step
 * ProcessRecordedReports sends enters and exits, then stays, then contacts. Entered pairs live on
 * between steps in two maps, stayStates when some receiver wants stays and enterCache otherwise,
 * and a pair that ends is only marked there. ExecuteDeferredTriggerErase has to follow the
 * delivery, as it is what removes the marked entries.
 */
#include "Runtime/Dynamics/PhysicsReports.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"

namespace
{
bool ReceivesTriggerStay(const GameObject* go)
{
    return go != nullptr && Collider::HandlesTriggerStay(go->GetSupportedMessages());
}

// A target that has lost its game object is skipped, so a detached component costs a message but
// not a crash.
void SendWithCollider(Vorla::Component& target, const MessageIdentifier& message, Collider* argument)
{
    if (target.GetGameObjectPtr() == nullptr)
        return;
    MessageData data;
    data.SetData(static_cast<Object*>(argument), message.parameterType);
    target.SendMessageAny(message, data);
}

// The component whose game object receives a collider's reports: its body, or the collider itself.
Vorla::Component& ReportTarget(Collider& collider)
{
    if (Rigidbody* body = collider.GetRigidbody())
        return *body;
    return collider;
}

// SendTriggerEvent uses this to avoid telling one game object the same thing twice. Two components
// without a game object also compare as equal.
bool SameGameObject(const Vorla::Component& a, const Vorla::Component& b)
{
    return a.GetGameObjectPtr() == b.GetGameObjectPtr();
}

// Whether the pair's trigger or other collider is the given collider or sits on the given body.
template<class Owner>
bool Involves(const TriggerStayState& state, const Owner* owner);

template<>
bool Involves<Collider>(const TriggerStayState& state, const Collider* collider)
{
    return state.trigger == collider || state.other == collider;
}

// Follows both collider pointers, so callers test pendingErase first: the colliders of a marked
// entry may be gone.
template<>
bool Involves<Rigidbody>(const TriggerStayState& state, const Rigidbody* body)
{
    return state.trigger->GetRigidbody() == body || state.other->GetRigidbody() == body;
}

// Only flags and queues, so it can run from a message receiver while ProcessTriggerStays is
// walking the same map.
template<class Owner>
void MarkEntriesOf(TriggerStateMap& map, const Owner* owner)
{
    for (auto& [key, state] : map.entries)
        if (!state.pendingErase && Involves(state, owner))
        {
            state.pendingErase = true;
            map.pendingErase.push_back(key);
        }
}

// Copies rather than moves: the pair then sits in both maps, which is why the code that ends a
// pair looks in both. An existing stay entry is overwritten, and a marked one becomes live again.
template<class Owner>
void CopyEnteredToStays(PhysicsReports& reports, const Owner* owner)
{
    for (const auto& [key, state] : reports.enterCache.entries)
        if (!state.pendingErase && Involves(state, owner))
            reports.stayStates.entries[key] = TriggerStayState{false, state.trigger, state.other};
}

Vector3f ToVector(const physx::PxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// A null or static actor counts as standing still, so the relative velocity against a wall is the
// moving body's own velocity.
Vector3f ActorVelocity(physx::PxRigidActor* actor)
{
    physx::PxRigidDynamic* dynamic = actor != nullptr ? actor->isRigidDynamic() : nullptr;
    return dynamic != nullptr ? ToVector(dynamic->getLinearVelocity()) : Vector3f(0, 0, 0);
}
} // namespace

// Flag and queue change together, so one marking queues the key once. The entry stays in the map
// and iterators to it stay valid.
bool TriggerStateMap::MarkForErase(const ShapePair& key)
{
    Map::iterator found = entries.find(key);
    if (found == entries.end() || found->second.pendingErase)
        return false;
    found->second.pendingErase = true;
    pendingErase.push_back(key);
    return true;
}

void TriggerStateMap::ExecuteDeferredErase()
{
    for (const ShapePair& key : pendingErase)
    {
        Map::iterator found = entries.find(key);
        // The flag is tested again because a queued key may have been entered anew. If a pair is
        // lost and found in one step, the loss marks and queues it, the find writes a fresh entry
        // with the flag off, and this test keeps that entry.
        if (found != entries.end() && found->second.pendingErase)
            entries.erase(found);
    }
    pendingErase.clear();
}

void TriggerStateMap::Clear()
{
    entries.clear();
    pendingErase.clear();
}

// Kit callbacks: record only; fetchResults calls them on the main thread.

void PhysicsManager::onTrigger(physx::PxTriggerPair* pairs, physx::PxU32 count)
{
    for (physx::PxU32 i = 0; i < count; ++i)
    {
        const physx::PxTriggerPair& pair = pairs[i];
        RecordedTrigger record;
        record.status = pair.status;
        if ((pair.flags & (physx::PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER |
                           physx::PxTriggerPairFlag::eREMOVED_SHAPE_OTHER)) != 0)
        {
            // A lost shape's pair is known only by its key; its colliders come from the entry.
            const ShapePair key{pair.triggerShape, pair.otherShape};
            bool found = false;
            // Both maps are searched without stopping at the first hit, because a pair copied to
            // the stays is in each of them and both entries have to be marked.
            for (TriggerStateMap* map : {&m_Reports.stayStates, &m_Reports.enterCache})
            {
                TriggerStateMap::Map::iterator entry = map->entries.find(key);
                if (entry == map->entries.end() || entry->second.pendingErase)
                    continue;
                record.trigger = entry->second.trigger;
                record.other = entry->second.other;
                map->MarkForErase(key);
                found = true;
            }
            // Without a live entry there are no colliders to name, so the pair yields no record.
            if (!found)
                continue;
        }
        else
        {
            record.trigger = static_cast<Collider*>(pair.triggerShape->userData);
            record.other = static_cast<Collider*>(pair.otherShape->userData);
        }
        // Delivery dereferences both colliders without a test, so a record with a null side must
        // not get in.
        if (record.trigger != nullptr && record.other != nullptr)
            m_Reports.recordedTriggers.push_back(record);
    }
}

void PhysicsManager::onContact(const physx::PxContactPairHeader& header, const physx::PxContactPair* pairs,
                               physx::PxU32 count)
{
    // The actors' user data is followed below, which is not possible once an actor has been
    // removed.
    if ((header.flags & (physx::PxContactPairHeaderFlag::eREMOVED_ACTOR_0 |
                         physx::PxContactPairHeaderFlag::eREMOVED_ACTOR_1)) != 0)
        return;
    // One buffer serves all the pairs of this call and is resized for each pair that has contacts.
    dynamic_array<physx::PxContactPairPoint> points(kMemTempAlloc);
    for (physx::PxU32 i = 0; i < count; ++i)
    {
        const physx::PxContactPair& pair = pairs[i];
        if ((pair.flags & (physx::PxContactPairFlag::eREMOVED_SHAPE_0 | physx::PxContactPairFlag::eREMOVED_SHAPE_1)) != 0)
            continue;
        Collision& collision = m_Reports.recordedCollisions.emplace_back();
        collision.events = int(pair.events);
        collision.body0 = header.actors[0] != nullptr ? static_cast<Rigidbody*>(header.actors[0]->userData) : nullptr;
        collision.body1 = header.actors[1] != nullptr ? static_cast<Rigidbody*>(header.actors[1]->userData) : nullptr;
        collision.collider0 = static_cast<Collider*>(pair.shapes[0]->userData);
        collision.collider1 = static_cast<Collider*>(pair.shapes[1]->userData);
        if (pair.contactCount != 0)
        {
            points.resize_uninitialized(pair.contactCount);
            // The buffer is uninitialised, so only the number of points the kit reports as written
            // may be read.
            const physx::PxU32 extracted = pair.extractContacts(points.data(), pair.contactCount);
            // Without this flag the pair carries no impulses, and the points' impulse values must
            // not be added to the sum.
            const bool impulses = (pair.flags & physx::PxContactPairFlag::eINTERNAL_HAS_IMPULSES) != 0;
            collision.contacts.reserve(extracted);
            for (physx::PxU32 p = 0; p < extracted; ++p)
            {
                ContactPoint& contact = collision.contacts.emplace_back();
                contact.thisCollider = collision.collider0;
                contact.otherCollider = collision.collider1;
                contact.point = ToVector(points[p].position);
                contact.normal = ToVector(points[p].normal);
                contact.separation = points[p].separation;
                if (impulses)
                    collision.impulse += ToVector(points[p].impulse);
            }
        }
        // Velocity of actor 0 as seen from actor 1: (3,0,0) against (1,0,0) gives (2,0,0).
        collision.relativeVelocity = ActorVelocity(header.actors[0]) - ActorVelocity(header.actors[1]);
    }
}

// No joint component exists in this player, so no constraint of ours can break.
void PhysicsManager::onConstraintBreak(physx::PxConstraintInfo*, physx::PxU32)
{
}

// The kit's callback interface requires an override, so the empty body has to stay.
void PhysicsManager::onWake(physx::PxActor**, physx::PxU32)
{
}

void PhysicsManager::onSleep(physx::PxActor**, physx::PxU32)
{
}

// Delivery after the step.

void SendTriggerEvent(Collider& a, Collider& b, const MessageIdentifier& message)
{
    SendWithCollider(a, message, &b);
    // Take a trigger zone as A and a limb collider B whose body sits on a parent object: the zone
    // gets the limb, the parent gets the zone, and the limb's own object gets the zone only if B
    // is a trigger too.
    Vorla::Component& target = ReportTarget(b);
    SendWithCollider(target, message, &a);
    if (!SameGameObject(target, b) && b.GetIsTrigger())
        SendWithCollider(b, message, &a);
    Rigidbody* body = a.GetRigidbody();
    if (body != nullptr && !SameGameObject(*body, a))
        SendWithCollider(*body, message, &b);
}

void PhysicsManager::ProcessRecordedReports()
{
    // Receivers may only destroy objects at the end of the frame: the records hold raw pointers.
    const ExecutionRestrictions previous =
        SetExecutionRestrictions(ExecutionRestrictions(GetExecutionRestrictions() | kDisableImmediateDestruction));
    // Enters go first because they fill stayStates: a pair found in this step also gets its first
    // stay in this step.
    ProcessTriggerEnterExits();
    ProcessTriggerStays();
    ProcessContacts();
    SetExecutionRestrictions(previous);
}

void PhysicsManager::ProcessTriggerEnterExits()
{
    // Receivers cannot step the scene, so no record is added while these go out.
    for (size_t i = 0; i < m_Reports.recordedTriggers.size(); ++i)
    {
        const RecordedTrigger record = m_Reports.recordedTriggers[i];
        // Built from the shapes the colliders have now. After a shape was removed this can differ
        // from the kit's pair, which is why onTrigger marks those entries itself.
        const ShapePair key{record.trigger->GetShape(), record.other->GetShape()};
        if (key.trigger == nullptr || key.other == nullptr)
            continue;
        const MessageIdentifier* message = nullptr;
        if (record.status == physx::PxPairFlag::eNOTIFY_TOUCH_LOST)
        {
            // The pair may be in either map or in both, and marking an absent or already marked
            // key does nothing.
            m_Reports.stayStates.MarkForErase(key);
            m_Reports.enterCache.MarkForErase(key);
            message = &kTriggerExit;
        }
        else if (record.status == physx::PxPairFlag::eNOTIFY_TOUCH_FOUND)
        {
            // These are the objects SendTriggerEvent may send to, so one interested receiver among
            // them is enough to keep the pair for stays.
            const bool stays = ReceivesTriggerStay(record.trigger->GetGameObjectPtr()) ||
                               ReceivesTriggerStay(record.other->GetGameObjectPtr()) ||
                               ReceivesTriggerStay(ReportTarget(*record.other).GetGameObjectPtr()) ||
                               ReceivesTriggerStay(ReportTarget(*record.trigger).GetGameObjectPtr());
            TriggerStateMap& map = stays ? m_Reports.stayStates : m_Reports.enterCache;
            map.entries[key] = TriggerStayState{false, record.trigger, record.other};
            message = &kTriggerEnter;
        }
        else
            continue;
        // Sent after the maps are updated, so a receiver that removes one of the colliders finds
        // the new entry and can mark it.
        SendTriggerEvent(*record.trigger, *record.other, *message);
    }
    m_Reports.recordedTriggers.clear();
}

void PhysicsManager::ProcessTriggerStays()
{
    // Entries are only marked while stays go out, so the iteration stays valid;
    // a pair entered by a receiver may or may not get its first stay now.
    for (auto& [key, state] : m_Reports.stayStates.entries)
    {
        if (state.pendingErase)
            continue;
        // A collider that has rebuilt its shape no longer matches the key. Such an entry is stale
        // and gets marked instead of sent; the kit reports the new shape as a pair of its own.
        if (state.trigger->GetShape() == key.trigger && state.other->GetShape() == key.other)
            SendTriggerEvent(*state.trigger, *state.other, kTriggerStay);
        else
        {
            state.pendingErase = true;
            m_Reports.stayStates.pendingErase.push_back(key);
        }
    }
}

void PhysicsManager::ProcessContacts()
{
    // The table order is the sending order: a pair whose events hold both found and lost gives
    // both sides the enter before the exit.
    static const struct
    {
        int event;
        const MessageIdentifier* message;
    } kDeliveries[] = {
        {Collision::kTouchFound, &kCollisionEnter},
        {Collision::kTouchLost, &kCollisionExit},
        {Collision::kTouchPersists, &kCollisionStay},
    };
    for (size_t i = 0; i < m_Reports.recordedCollisions.size(); ++i)
    {
        Collision& collision = m_Reports.recordedCollisions[i];
        // A side is represented by its body when it has one, otherwise by its collider, so
        // contacts of a compound body arrive at the body's game object.
        Vorla::Component* sides[2] = {
            collision.body0 != nullptr ? static_cast<Vorla::Component*>(collision.body0) : collision.collider0,
            collision.body1 != nullptr ? static_cast<Vorla::Component*>(collision.body1) : collision.collider1};
        for (const auto& delivery : kDeliveries)
        {
            if ((collision.events & delivery.event) == 0)
                continue;
            for (uint8_t side = 0; side < 2; ++side)
            {
                if (sides[side] == nullptr || sides[side]->GetGameObjectPtr() == nullptr)
                    continue;
                // Both sides share one record, and this index, 0 or 1, tells the receiver which
                // side it is. It must be set before each send.
                collision.flipped = side;
                MessageData data;
                data.type = delivery.message->parameterType;
                // The message carries the address of the record, not a copy, so it is valid only
                // until the records are cleared below.
                data.data = reinterpret_cast<intptr_t>(&collision);
                sides[side]->SendMessageAny(*delivery.message, data);
            }
        }
    }
    m_Reports.recordedCollisions.clear();
}

// Must not run while stays are being sent, because it invalidates the iterator of an erased entry.
void PhysicsManager::ExecuteDeferredTriggerErase()
{
    m_Reports.stayStates.ExecuteDeferredErase();
    m_Reports.enterCache.ExecuteDeferredErase();
}

// Forgets the pairs without sending exits.
void PhysicsManager::ClearReports()
{
    m_Reports.recordedTriggers.clear();
    m_Reports.recordedCollisions.clear();
    m_Reports.stayStates.Clear();
    m_Reports.enterCache.Clear();
}

void PhysicsManager::AddToTriggerStayStatesIfRequired(const Rigidbody* body)
{
    CopyEnteredToStays(m_Reports, body);
}

void PhysicsManager::AddToTriggerStayStatesIfRequired(const Collider* collider)
{
    CopyEnteredToStays(m_Reports, collider);
}

// Marks in the stay map as well as in the enter cache, so no later stay reads a collider of this
// body.
void PhysicsManager::RemoveFromTriggerEnterCacheIfRequired(const Rigidbody* body)
{
    MarkEntriesOf(m_Reports.enterCache, body);
    MarkEntriesOf(m_Reports.stayStates, body);
}

void PhysicsManager::RemoveFromTriggerEnterCacheIfRequired(const Collider* collider)
{
    MarkEntriesOf(m_Reports.enterCache, collider);
    MarkEntriesOf(m_Reports.stayStates, collider);
}
