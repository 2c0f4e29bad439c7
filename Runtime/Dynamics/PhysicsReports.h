#pragma once
// What the physics manager keeps between the kit's report callbacks and the
// delivery of engine messages after the step, and the trigger pairs it keeps
// across steps. Main thread only.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/stl_allocator.h"
#include "Runtime/Dynamics/Collision.h"

#include <map>

class Collider;
struct MessageIdentifier;
namespace physx
{
class PxShape;
}

struct RecordedTrigger
{
    // The kit pair status: 4 touch found, 16 touch lost.
    int status = 0;
    Collider* trigger = nullptr;
    Collider* other = nullptr;
};

// Kit shapes of a trigger pair; only compared, never followed, so a key may
// outlive its shapes.
struct ShapePair
{
    physx::PxShape* trigger = nullptr;
    physx::PxShape* other = nullptr;

    bool operator<(const ShapePair& o) const
    {
        return trigger != o.trigger ? trigger < o.trigger : other < o.other;
    }
    bool operator==(const ShapePair& o) const { return trigger == o.trigger && other == o.other; }
};

struct TriggerStayState
{
    // Marked entries wait in their map's erase queue; they are never
    // delivered and their colliders never read.
    bool pendingErase = false;
    Collider* trigger = nullptr;
    Collider* other = nullptr;
};

// Entries are only marked and queued while messages go out; the manager
// erases them after the step.
struct TriggerStateMap
{
    typedef std::map<ShapePair, TriggerStayState, std::less<ShapePair>,
                     stl_allocator<std::pair<const ShapePair, TriggerStayState>, kMemPhysicsId>>
        Map;
    Map entries;
    dynamic_array<ShapePair> pendingErase{kMemPhysics};

    // Marks and queues the entry under key; false when it is absent or marked already.
    bool MarkForErase(const ShapePair& key);
    void ExecuteDeferredErase();
    void Clear();
};

struct PhysicsReports
{
    dynamic_array<RecordedTrigger> recordedTriggers{kMemPhysics};
    dynamic_array<Collision> recordedCollisions{kMemPhysics};
    // Pairs whose game objects receive "OnTriggerStay".
    TriggerStateMap stayStates;
    // Every other entered pair.
    TriggerStateMap enterCache;
};

// Delivers a trigger message: to A's game object with B, to B's body (or B)
// with A, to B itself when that is another object and B is a trigger, and to
// A's body with B when it sits on another object.
void SendTriggerEvent(Collider& a, Collider& b, const MessageIdentifier& message);
