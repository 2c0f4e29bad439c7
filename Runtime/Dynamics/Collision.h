#pragma once
// The native contact record: what "OnCollisionEnter", "OnCollisionStay" and
// "OnCollisionExit" carry to their receivers. Made from the kit's contact
// pairs during fetchResults and freed once the step's reports are delivered.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

class Collider;
class Rigidbody;

struct ContactPoint
{
    Collider* thisCollider = nullptr;  // collider 0 of the record
    Collider* otherCollider = nullptr; // collider 1 of the record
    Vector3f point = Vector3f(0, 0, 0);
    // Points from the other collider's shape to this one's.
    Vector3f normal = Vector3f(0, 0, 0);
    float separation = 0.0f;
};

class Collision
{
public:
    // The kit pair's touch events: 4 found, 8 persists, 16 lost.
    enum Events
    {
        kTouchFound = 4,
        kTouchPersists = 8,
        kTouchLost = 16,
    };

    Collision() : contacts(kMemPhysics) {}

    int events = 0;
    // 0 while the record goes to side 0, 1 while it goes to side 1.
    uint8_t flipped = 0;
    // Null for a static actor.
    Rigidbody* body0 = nullptr;
    Rigidbody* body1 = nullptr;
    Collider* collider0 = nullptr;
    Collider* collider1 = nullptr;
    // The sum of the points' impulses when the kit gave impulses, else zero.
    Vector3f impulse = Vector3f(0, 0, 0);
    // Velocity of actor 0 minus that of actor 1; an actor that is not a
    // moving body counts as still.
    Vector3f relativeVelocity = Vector3f(0, 0, 0);
    dynamic_array<ContactPoint> contacts;
};
