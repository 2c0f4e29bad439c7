#pragma once
// The physics classes for the physics tests: registered with the player's
// test classes once per process, the kit started by the manager's class
// initialisation, and a physics manager in its context slot.

#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"

class PhysicsManager;

// Registers and initialises the classes the first time; later calls do nothing.
void EnsurePhysicsTestClasses();
// The manager in context slot 9, created by the first call.
PhysicsManager& GetTestPhysicsManager();

// A named, active game object under the parent (local pose kept) when one is given.
GameObject* NewPhysicsTestGameObject(const char* name, Transform* parent = nullptr);

template<class T>
T* AddPhysicsTestComponent(GameObject& go)
{
    T* component = NewPlayerTestObject<T>();
    component->Reset();
    go.AddComponentInternal(component);
    component->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return component;
}
