#pragma once
// A named scene object owning an ordered list of components; activation of
// whole hierarchies, layers, tags, supported-message bits and the repairs done
// after loading. Main thread only.

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObjectManager.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/ConstantString.h"

class AwakeFromLoadQueue;
class Transform;

class GameObject : public EditorExtension
{
    VORLA_DECLARE_OBJECT(GameObject, EditorExtension)
    VORLA_DECLARE_SERIALIZE_OBJECT(GameObject)
public:
    struct ComponentPair
    {
        enum : uint32_t { kNoComponentTypeIndex = 0x80000000u };

        uint32_t typeIndex = kNoComponentTypeIndex;
        ImmediatePtr<Vorla::Component> component;

        Vorla::Component* GetComponentPtr() const { return component; }
        uint32_t GetTypeIndex() const { return typeIndex; }
        void SetComponentPtr(Vorla::Component* c)
        {
            component = c;
            typeIndex = c != nullptr ? c->GetRuntimeTypeIndex() : static_cast<uint32_t>(kNoComponentTypeIndex);
        }

        // Stored as one field "component"; the type index is recomputed after reading.
        DECLARE_SERIALIZE(ComponentPair)
    };
    typedef dynamic_array<ComponentPair> Container;

    enum ActivationState : uint32_t
    {
        kActivatingChildren = 1,
        kActivatingComponents = 2,
        kDeactivatingChildren = 4,
        kDeactivatingComponents = 8,
        kDestroying = 16,
    };

    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Repairs after loading: duplicate, missing and foreign components, then
    // the transform.
    void CheckConsistency() override;
    void Reset() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    void SetHideFlags(HideFlags flags) override;

    // Component list; queries compare cached type indices.
    int GetComponentCount() const { return static_cast<int>(m_Component.size()); }
    Vorla::Component& GetComponentAtIndex(int index) const { return *m_Component[index].GetComponentPtr(); }
    Vorla::Component* GetComponentPtrAtIndex(int index) const { return m_Component[index].GetComponentPtr(); }
    uint32_t GetComponentTypeIndexAtIndex(int index) const { return m_Component[index].GetTypeIndex(); }
    const Container& GetComponentContainerInternal() const { return m_Component; }
    // Counts as a change of the list (the caller may edit it).
    Container& GetComponentContainerInternal()
    {
        HierarchyVersion::Bump();
        return m_Component;
    }

    Vorla::Component* QueryComponentByType(const Vorla::Type* type) const;
    Vorla::Component* QueryComponentByExactType(const Vorla::Type* type) const;
    template<class T> T* QueryComponent() const { return static_cast<T*>(QueryComponentByType(TypeOf<T>())); }
    int GetComponentIndex(const Vorla::Component* component) const;

    // Appends and finalises (game object, hide flags, supported messages, awake).
    void AddComponentInternal(Vorla::Component* component);
    // Only appends and sets the component's game object; for the loader and the cloner.
    static void AddComponentInternal(GameObject& gameObject, Vorla::Component* component);
    void AddFirstTransformComponentInternal(Vorla::Component* transform);
    // Replaces the transform at position 0 by one of another transform class
    // (a rect transform): place, children and pose carry over; the old one is destroyed.
    void ReplaceTransformComponentInternal(Transform* transform);
    void RemoveComponentAtIndex(int index);
    // The transform step of the load repairs: one transform, at position 0,
    // with the error naming what was merged.
    void EnsureUniqueTransformRepaired();

    // Activation.
    bool IsActive() const;
    bool IsSelfActive() const { return m_IsActive; }
    void Activate();
    void Deactivate(DeactivateOperation operation = kNormalDeactivate);
    void SetSelfActive(bool active);
    // The stored flag alone, nothing awakened: for writers of scene files,
    // whose objects come alive when the file loads.
    void SetStoredActive(bool active) { m_IsActive = active; }
    void ActivateAwakeRecursively(DeactivateOperation operation = kNormalDeactivate);
    void TransformParentHasChanged();
    void UpdateActiveGONode();
    bool IsActiveListMember() const { return m_ActiveGONode.IsInList(); }
    uint32_t GetActivationState() const { return m_ActivationState; }

    uint32_t GetLayer() const { return m_Layer; }
    void SetLayer(uint32_t layer);
    uint32_t GetLayerMask() const { return 1u << m_Layer; }
    uint16_t GetTag() const { return m_Tag; }
    void SetTag(uint16_t tag);

    // The culling mask of the scene holding the transform, else of the
    // active scene, else all bits.
    uint64_t GetCullSceneMask() const;

    void CopyProperties(GameObject& other) const;

    uint32_t GetSupportedMessages() const { return m_SupportedMessages; }
    void SetSupportedMessagesDirty();
    void WillDestroyGameObject();
    // Marks every component reachable for the unused-asset collector, which
    // defines this beside its other fast paths.
    void MarkGameObjectAndComponentDependencies(GarbageCollectorThreadState& state) const;
    // Told of each game object of a hierarchy about to be destroyed, before it
    // and its components are marked; its owner (the scripting layer) installs
    // it. Null: nobody is told.
    typedef void DestroyedCallbackFunction(GameObject& gameObject);
    static void RegisterDestroyedCallback(DestroyedCallbackFunction* callback);
    void InvokeDestroyedCallback();
    bool IsDestroying() const { return (m_ActivationState & kDestroying) != 0; }

    // Delivers to every component whose class handles the message; the count
    // is re-read after each delivery.
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);
    bool WillHandleMessage(const MessageIdentifier& message);

private:
    void ActivateAwakeRecursivelyInternal(DeactivateOperation operation, AwakeFromLoadQueue& queue);
    void FinalizeAddComponentInternal(Vorla::Component* component);

    enum : uint8_t { kActiveCacheUnknown = 255 };

    Container m_Component;
    uint32_t m_Layer;
    uint16_t m_Tag;
    bool m_IsActive;
    mutable uint8_t m_IsActiveCached;
    uint32_t m_ActivationState;
    uint32_t m_SupportedMessages;
    ConstantString m_Name;
    GameObjectListNode m_ActiveGONode;
};

void RegisterClass_GameObject();

// Sends the message to every game object that still exists and is active
// when its turn comes (the list is taken first). Main thread.
void SendMessageToEveryone(const MessageIdentifier& message, MessageData data);
