#pragma once
// The physics classes for the physics tests: registered with the player's
// test classes once per process, the kit started by the manager's class
// initialisation, and a physics manager in its context slot.

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"

#include <vector>

class PhysicsManager;

// A component whose game object handles "OnCollisionStay".
class CollisionStayListener : public Vorla::Component
{
    VORLA_DECLARE_OBJECT(CollisionStayListener, Vorla::Component)
public:
    uint32_t CalculateSupportedMessages() override;
};

// A component whose game object receives "OnDidVelocityChange".
class VelocityChangeListener : public Vorla::Component
{
    VORLA_DECLARE_OBJECT(VelocityChangeListener, Vorla::Component)
public:
    uint32_t CalculateSupportedMessages() override;
};

// Registers and initialises the classes the first time; later calls do nothing.
void EnsurePhysicsTestClasses();
// The manager in context slot 9, created by the first call (with a time
// manager in its slot when none is there).
PhysicsManager& GetTestPhysicsManager();

// The manager and the batch delete a physics fixture needs, once per process:
// for a suite's set-up.
void EnsurePhysicsTestManagers();
// Destroys the objects a test made (with their components) and empties the list.
void DestroyPhysicsTestObjects(std::vector<GameObject*>& objects);

// A named, active game object under the parent (local pose kept) when one is given.
GameObject* NewPhysicsTestGameObject(const char* name, Transform* parent = nullptr);

// Added as code adds a component: reset, attached, awoken.
template<class T>
T* AddPhysicsTestComponent(GameObject& go)
{
    return static_cast<T*>(AddComponentUnchecked(go, TypeOf<T>()));
}
