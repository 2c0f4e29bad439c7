#pragma once
// The base of everything attached to a game object: behaviours, renderers,
// colliders, the transform. Main thread only.

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/HierarchyVersion.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeObject.h"

class GameObject;
struct GarbageCollectorThreadState;
struct MessageIdentifier;
struct MessageData;

enum DeactivateOperation
{
    kNormalDeactivate = 0,
    // Before a component alone is destroyed.
    kDeactivateToDestroyComponent = 1,
    // Before a game object hierarchy is destroyed.
    kDeactivateToDestroyHierarchy = 2,
};

namespace Vorla
{
class Component : public EditorExtension
{
    VORLA_DECLARE_OBJECT(Component, EditorExtension)
    VORLA_DECLARE_SERIALIZE_OBJECT(Component)
public:
    void AwakeFromLoad(AwakeFromLoadMode) override {}
    // Re-attaches a component its game object does not list.
    void CheckConsistency() override;
    // The game object's name, or the class name while detached.
    const char* GetName() const override;
    void SetName(const char* name) override;

    // Virtual operations added after Object's, in slot order.
    // Bits (message ID mod 32) of the optimised messages this component wants.
    virtual uint32_t CalculateSupportedMessages() { return 0; }
    virtual void SupportedMessagesDidChange(uint32_t) {}
    virtual void WillDestroyComponent() {}
    virtual void Deactivate(DeactivateOperation) {}
    virtual bool HasEnabled() const { return false; }
    virtual bool GetEnabled() const { return true; }
    virtual void SetEnabled(bool enabled);

    // Null while detached.
    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    GameObject& GetGameObject() const { return *m_GameObject; }
    bool IsAttached() const { return m_GameObject.GetObjectPtr() != nullptr; }
    void SetGameObjectInternal(GameObject* gameObject)
    {
        m_GameObject = gameObject;
        HierarchyVersion::Bump();
    }

    // Forwards to the game object; nothing while detached.
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);

    // Marks the game object reachable for the unused-asset collector, which
    // defines this beside its other fast paths.
    void MarkGameObjectAndComponentDependencies(GarbageCollectorThreadState& state) const;

private:
    ImmediatePtr<GameObject> m_GameObject;
};

void RegisterClass_Component();
} // namespace Vorla
