/*
 * Keeps a game object's component list, its cached active state and its place in the global active
 * lists, and relays messages to its components. Activity changes run through one recursion over
 * the transform children, which recomputes the cache, deactivates components at once and queues
 * those to awaken until the whole subtree is done. Both halves of the component link, the list
 * entry here and the back reference in the component, are set together, and CheckConsistency
 * repairs lists where they disagree. Edits to the list or the name bump HierarchyVersion.
 */
#include "Runtime/BaseClasses/GameObject.h"

#include "Runtime/BaseClasses/HierarchyVersion.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"

#include <cstdio>

namespace
{
GameObjectManager* gGameObjectManager = nullptr;
GameObject::DestroyedCallbackFunction* gDestroyedCallback = nullptr;

// Null both for a root and for an object without a Transform, so IsActive treats the two alike.
GameObject* TransformParent(GameObject& go)
{
    Transform* transform = go.QueryComponent<Transform>();
    Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
    return parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
}
int TransformChildCount(GameObject& go)
{
    Transform* transform = go.QueryComponent<Transform>();
    return transform != nullptr ? transform->GetChildrenCount() : 0;
}
// The index must be below TransformChildCount. That count is 0 without a Transform, so a valid
// index implies the query finds one.
GameObject* TransformChild(GameObject& go, int index)
{
    return go.QueryComponent<Transform>()->GetChild(index).GetGameObjectPtr();
}
} // namespace

GameObjectManager* GetGameObjectManagerPtr()
{
    return gGameObjectManager;
}

GameObjectManager& GetGameObjectManager()
{
    return *gGameObjectManager;
}

GameObject::GameObject(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_Component(label), m_Layer(0), m_Tag(0), m_IsActive(false),
      m_IsActiveCached(kActiveCacheUnknown), m_ActivationState(0), m_SupportedMessages(0)
{
    // The manager's lists link this embedded node, and owner leads from a list entry back to the
    // object.
    m_ActiveGONode.owner = this;
}

GameObject::~GameObject()
{
    HierarchyVersion::Bump();
    m_ActiveGONode.RemoveFromList();
}

void GameObject::InitializeClass()
{
    if (gGameObjectManager == nullptr)
        gGameObjectManager = VORLA_NEW(GameObjectManager, kMemBaseObject)();
}

void GameObject::CleanupClass()
{
    VORLA_DELETE(gGameObjectManager, kMemBaseObject);
}

void GameObject::Reset()
{
    Super::Reset();
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::SetName(const char* name)
{
    HierarchyVersion::Bump();
    m_Name.assign(name, GetMemoryLabel());
}

void GameObject::SetHideFlags(HideFlags flags)
{
    Super::SetHideFlags(flags);
    // Components carry the same flags as their object; FinalizeAddComponentInternal gives them to
    // components added later.
    for (const ComponentPair& pair : m_Component)
    {
        if (Vorla::Component* component = pair.GetComponentPtr())
            component->SetHideFlags(flags);
    }
}

// The first match in list order wins, and a component of a derived class matches too. The test
// reads only the type index in the pair.
Vorla::Component* GameObject::QueryComponentByType(const Vorla::Type* type) const
{
    for (const ComponentPair& pair : m_Component)
    {
        if (RTTI::IsDerivedFromIndex(pair.GetTypeIndex(), *type))
            return pair.GetComponentPtr();
    }
    return nullptr;
}

// Unlike QueryComponentByType, this passes over components of derived classes.
Vorla::Component* GameObject::QueryComponentByExactType(const Vorla::Type* type) const
{
    for (const ComponentPair& pair : m_Component)
    {
        if (pair.GetTypeIndex() == type->GetRuntimeTypeIndex())
            return pair.GetComponentPtr();
    }
    return nullptr;
}

int GameObject::GetComponentIndex(const Vorla::Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].GetComponentPtr() == component)
            return static_cast<int>(i);
    }
    return -1;
}

// The component must already be in the list, because the message bits are recomputed from it. The
// back reference and hide flags are set before AwakeFromLoad, so the component can reach its game
// object while it awakes.
void GameObject::FinalizeAddComponentInternal(Vorla::Component* component)
{
    HierarchyVersion::Bump();
    component->SetGameObjectInternal(this);
    component->SetHideFlags(GetHideFlags());
    SetSupportedMessagesDirty();
    component->AwakeFromLoad(IsActive() ? kActivateAwakeFromLoad : kDefaultAwakeFromLoad);
}

void GameObject::AddComponentInternal(Vorla::Component* component)
{
    ComponentPair pair;
    pair.SetComponentPtr(component);
    m_Component.push_back(pair);
    HierarchyVersion::Bump();
    FinalizeAddComponentInternal(component);
}

// Links the two objects and nothing more: no hide flags, message bits or awake call. The game
// object's own AwakeFromLoad recomputes the message bits when it runs.
void GameObject::AddComponentInternal(GameObject& gameObject, Vorla::Component* component)
{
    ComponentPair pair;
    pair.SetComponentPtr(component);
    gameObject.m_Component.push_back(pair);
    HierarchyVersion::Bump();
    component->SetGameObjectInternal(&gameObject);
}

void GameObject::AddFirstTransformComponentInternal(Vorla::Component* transform)
{
    ComponentPair pair;
    pair.SetComponentPtr(transform);
    // The transform goes to the front because ReplaceTransformComponentInternal expects it in
    // entry 0.
    m_Component.insert(m_Component.begin(), pair);
    HierarchyVersion::Bump();
    FinalizeAddComponentInternal(transform);
}

// Entry 0 must hold a Transform, as the cast is unchecked. The new transform takes over from the
// old one while the old one is still attached; only then is the entry swapped and the old one
// detached and destroyed.
void GameObject::ReplaceTransformComponentInternal(Transform* transform)
{
    Transform* old = static_cast<Transform*>(m_Component[0].GetComponentPtr());
    transform->TakePlaceOf(*old);
    m_Component[0].SetComponentPtr(transform);
    HierarchyVersion::Bump();
    old->SetGameObjectInternal(nullptr);
    if (transform->Is<UI::RectTransform>())
    {
        // Seeds the anchored position from the local x and y: a local position of (3, 4, 5) gives
        // (3, 4), and z is not used.
        const Vector3f position = transform->GetSerializedLocalPosition();
        static_cast<UI::RectTransform*>(transform)->SetAnchoredPositionWithoutNotification(
            Vector2f(position.x, position.y));
    }
    FinalizeAddComponentInternal(transform);
    DestroySingleObject(old);
    transform->RegisterChangeSystemInterests();
}

// The index must be valid. The component is detached but not destroyed, so it remains the caller's
// concern.
void GameObject::RemoveComponentAtIndex(int index)
{
    Vorla::Component* component = m_Component[index].GetComponentPtr();
    m_Component.erase(m_Component.begin() + index);
    HierarchyVersion::Bump();
    if (component != nullptr)
        component->SetGameObjectInternal(nullptr);
    MessageData data;
    data.SetData(static_cast<Object*>(component), TypeOf<Vorla::Component>());
    // Sent after the entry is gone, so the removed component does not receive the message itself.
    // The data holds null if the entry's component was missing.
    SendMessageAny(kDidRemoveComponent, data);
    SetSupportedMessagesDirty();
}

// Computes the state on first use and then answers from the cache, so whatever changes the inputs
// must reset the cache. The object's own flag is not enough: with the flag set under an inactive
// parent the result is 0. Asking the parent fills its cache as well, up the chain.
bool GameObject::IsActive() const
{
    if (m_IsActiveCached != kActiveCacheUnknown)
        return m_IsActiveCached != 0;

    // An object that still belongs to a stored file is never active.
    m_IsActiveCached = m_IsActive && !IsPersistent() ? 1 : 0;
    if (m_IsActiveCached)
    {
        if (GameObject* parent = TransformParent(const_cast<GameObject&>(*this)))
            m_IsActiveCached = parent->IsActive() ? 1 : 0;
    }
    return m_IsActiveCached != 0;
}

void GameObject::Activate()
{
    // This tests the effective state, so an object held inactive only by its parent still goes on.
    if (IsActive())
        return;
    if (IsDestroying())
    {
        ErrorStringObject("GameObjects can not be made active when they are being destroyed.", GetInstanceID());
        return;
    }
    // Set before the recursion, which derives the new state from this flag. Under an inactive
    // parent the object stays inactive for now but follows when the parent is activated.
    m_IsActive = true;
    ActivateAwakeRecursively(kNormalDeactivate);
}

void GameObject::Deactivate(DeactivateOperation operation)
{
    // An object already inactive, perhaps through its parent, has nothing to shut down, so only
    // its flag is cleared.
    if (IsActive())
    {
        m_IsActive = false;
        ActivateAwakeRecursively(operation);
    }
    else
        m_IsActive = false;
}

void GameObject::SetSelfActive(bool active)
{
    if (active)
        Activate();
    else
        Deactivate(kNormalDeactivate);
}

void GameObject::ActivateAwakeRecursively(DeactivateOperation operation)
{
    // Components awake only after the whole subtree has its new state and list membership. The
    // operation matters solely to components being deactivated.
    AwakeFromLoadQueue queue(kMemTempAlloc);
    ActivateAwakeRecursivelyInternal(operation, queue);
    queue.AwakeFromLoad(kActivateAwakeFromLoad, false);
}

// Recomputes this object's state, visits the children, then handles its own components if the
// state changed. Suppose a parent goes active with child A flagged on and child B flagged off: the
// parent and A go from 0 to 1 and queue their components, while B stays at 0 and queues none.
void GameObject::ActivateAwakeRecursivelyInternal(DeactivateOperation operation, AwakeFromLoadQueue& queue)
{
    // Stops a handler from activating or deactivating an object that is still in the middle of its
    // own pass.
    if ((m_ActivationState & (kActivatingChildren | kActivatingComponents | kDeactivatingChildren |
                              kDeactivatingComponents)) != 0)
    {
        ErrorStringObject("GameObject is already being activated or deactivated.", GetInstanceID());
        return;
    }
    HierarchyVersion::Bump();

    bool changed;
    bool active;
    if (m_IsActiveCached == kActiveCacheUnknown)
    {
        active = IsActive();
        // With no earlier state to compare, the components are processed whatever the result is.
        changed = true;
    }
    else
    {
        const bool wasActive = m_IsActiveCached != 0;
        // Without this reset IsActive would return the old value and no change would be seen.
        m_IsActiveCached = kActiveCacheUnknown;
        active = IsActive();
        changed = active != wasActive;
    }

    m_ActivationState = active ? kActivatingChildren : kDeactivatingChildren;
    // Children follow the recomputation because their IsActive reads this object's cache. They
    // also precede this object's own components, so the deepest components are deactivated or
    // queued first.
    for (int i = 0; i < TransformChildCount(*this); ++i)
    {
        if (GameObject* child = TransformChild(*this, i))
            child->ActivateAwakeRecursivelyInternal(operation, queue);
    }

    if (changed)
    {
        m_ActivationState = active ? kActivatingComponents : kDeactivatingComponents;
        // A handler may add or remove components: the count is re-read.
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            Vorla::Component* component = m_Component[i].GetComponentPtr();
            if (component == nullptr)
                continue;
            if (active)
            {
                // Renews the back reference before the component is queued to awake.
                component->SetGameObjectInternal(this);
                queue.Add(*component);
            }
            else
                component->Deactivate(operation);
        }
        if (active)
            UpdateActiveGONode();
        else
            m_ActiveGONode.RemoveFromList();
    }
    m_ActivationState = 0;
}

void GameObject::TransformParentHasChanged()
{
    // An unknown cache means the state has not been worked out yet, so the next IsActive call will
    // take the new parent into account by itself.
    if (m_IsActiveCached != kActiveCacheUnknown)
        ActivateAwakeRecursively(kNormalDeactivate);
}

void GameObject::UpdateActiveGONode()
{
    // The lists' order decides which of two objects of one name a path finds.
    HierarchyVersion::Bump();
    // Leaves the current list first, since a tag change can move the node to the other one.
    // Inactive objects end up in neither list.
    m_ActiveGONode.RemoveFromList();
    if (!IsActive() || gGameObjectManager == nullptr)
        return;
    // Tag 0 means untagged. Pushing to the front puts the most recently updated object first in
    // its list.
    if (m_Tag != 0)
        gGameObjectManager->taggedNodes.PushFront(m_ActiveGONode);
    else
        gGameObjectManager->activeNodes.PushFront(m_ActiveGONode);
}

void GameObject::SetLayer(uint32_t layer)
{
    // A rejected layer leaves the old one in place and sends no message. The parameter is
    // unsigned, so -1 arrives as 4294967295 and is refused too.
    if (layer > 31)
    {
        ErrorStringObject("A game object can only be in one layer. The layer needs to be in the range [0...31]",
                          GetInstanceID());
        return;
    }
    m_Layer = layer;
    MessageData data;
    SendMessageAny(kLayersChanged, data);
}

void GameObject::SetTag(uint16_t tag)
{
    m_Tag = tag;
    // Changing between zero and nonzero switches lists. An unlisted object gets the right list
    // when it becomes active.
    if (m_ActiveGONode.IsInList())
        UpdateActiveGONode();
}

uint64_t GameObject::GetCullSceneMask() const
{
    Transform* transform = QueryComponent<Transform>();
    return GetSceneCullingMaskOrActive(transform != nullptr ? transform->GetScene() : nullptr);
}

void GameObject::CopyProperties(GameObject& other) const
{
    HierarchyVersion::Bump();
    other.m_Layer = m_Layer;
    other.m_Tag = m_Tag;
    other.m_IsActive = m_IsActive;
    other.m_Name = m_Name;
    // The copy may have another parent or belong to a stored file, so it must work out its own
    // state. Components are not copied.
    other.m_IsActiveCached = kActiveCacheUnknown;
}

void GameObject::SetSupportedMessagesDirty()
{
    const uint32_t oldMessages = m_SupportedMessages;
    // Cleared first so that an object being destroyed is left with no bits at all.
    m_SupportedMessages = 0;
    if (IsDestroying())
        return;
    uint32_t messages = 0;
    for (const ComponentPair& pair : m_Component)
    {
        // The result is the union of the bits: components asking for 0x1 and 0x4 give 0x5.
        if (Vorla::Component* component = pair.GetComponentPtr())
            messages |= component->CalculateSupportedMessages();
    }
    m_SupportedMessages = messages;
    // Components hear only of a real change; adding one that wants bits already present notifies
    // nobody.
    if (messages == oldMessages)
        return;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Vorla::Component* component = m_Component[i].GetComponentPtr())
            component->SupportedMessagesDidChange(messages);
    }
}

void GameObject::RegisterDestroyedCallback(DestroyedCallbackFunction* callback)
{
    // There is a single callback: a new one replaces the last, and null turns it off.
    gDestroyedCallback = callback;
}

void GameObject::InvokeDestroyedCallback()
{
    if (gDestroyedCallback != nullptr)
        gDestroyedCallback(*this);
}

void GameObject::WillDestroyGameObject()
{
    // The flag goes up before the components are told, so that an Activate call from one of them
    // is refused.
    m_ActivationState |= kDestroying;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Vorla::Component* component = m_Component[i].GetComponentPtr())
            component->WillDestroyComponent();
    }
}

void GameObject::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    // The restriction only warns; the message is still delivered.
    if ((GetExecutionRestrictions() & kDisableSendMessage) != 0)
        WarningStringObject("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate",
                            GetInstanceID());

    MessageHandler& handler = MessageHandler::Get();
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const uint32_t classIndex = m_Component[i].GetTypeIndex();
        // Only components whose class has a callback for this message are called, in list order.
        // They share one data object, so a later handler sees what an earlier one wrote, and the
        // size is read again each pass in case a handler changes the list.
        if (handler.HasMessageCallback(classIndex, message.messageID))
            handler.HandleMessage(m_Component[i].GetComponentPtr(), classIndex, message, data);
    }
}

bool GameObject::WillHandleMessage(const MessageIdentifier& message)
{
    MessageHandler& handler = MessageHandler::Get();
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const uint32_t classIndex = m_Component[i].GetTypeIndex();
        // A registered callback is not enough; the handler must also accept the message for this
        // particular component. The first that does settles the answer.
        if (handler.HasMessageCallback(classIndex, message.messageID) &&
            handler.WillHandleMessage(m_Component[i].GetComponentPtr(), classIndex, message))
            return true;
    }
    return false;
}

void GameObject::AwakeFromLoad(AwakeFromLoadMode mode)
{
    HierarchyVersion::Bump();
    Super::AwakeFromLoad(mode);
    // The stored flag may differ from the one behind the cached state. The cache must be dropped
    // before UpdateActiveGONode, which calls IsActive to choose the list.
    if (mode == kDidLoadFromDisk)
        m_IsActiveCached = kActiveCacheUnknown;
    SetSupportedMessagesDirty();
    UpdateActiveGONode();
}

void GameObject::CheckConsistency()
{
    HierarchyVersion::Bump();
    Super::CheckConsistency();
    // Entries may be dropped or refreshed below.
    HierarchyVersion::Bump();

    // Duplicate entries of one component (a missing one counts as ID 0).
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const int32_t id = m_Component[i].component.GetInstanceID();
        // The first entry of each ID stays and later ones go: IDs 10, 0, 10, 0 become 10, 0. After
        // an erase the next entry moves into position j, so j does not advance.
        for (size_t j = i + 1; j < m_Component.size();)
        {
            if (m_Component[j].component.GetInstanceID() != id)
            {
                ++j;
                continue;
            }
            Vorla::Component* first = m_Component[i].GetComponentPtr();
            char text[1024];
            std::snprintf(text, sizeof(text),
                          "Object %s (named '%s') has multiple entries of the same %s component. Removing it!",
                          GetClassName(), GetName(), first != nullptr ? first->GetClassName() : "");
            ErrorStringObject(text, GetInstanceID());
            m_Component.erase(m_Component.begin() + j);
        }
    }

    for (size_t i = 0; i < m_Component.size();)
    {
        // Drops entries whose object cannot be found, including what the first pass left of the
        // missing ones.
        if (IsObjectAvailable(m_Component[i].component.GetInstanceID()))
        {
            ++i;
            continue;
        }
        ErrorStringObject("Component could not be loaded when loading game object. Cleaning up!", GetInstanceID());
        m_Component.erase(m_Component.begin() + i);
    }

    // Storing each resolved pointer again refreshes the pair once only available components
    // remain.
    for (ComponentPair& pair : m_Component)
        pair.SetComponentPtr(pair.GetComponentPtr());

    for (size_t i = 0; i < m_Component.size();)
    {
        Vorla::Component* component = m_Component[i].GetComponentPtr();
        // A component that names this object as owner stays, one without an owner is adopted, and
        // one owned by another object loses its entry here. An unresolved entry is passed over by
        // treating this object as its owner.
        GameObject* owner = component != nullptr ? component->GetGameObjectPtr() : this;
        if (owner == this)
        {
            ++i;
            continue;
        }
        char text[512];
        if (owner == nullptr)
        {
            component->SetGameObjectInternal(this);
            std::snprintf(text, sizeof(text), "Component (%s) has a broken GameObject reference. Fixing!",
                          component->GetClassName());
            ErrorStringObject(text, GetInstanceID());
            ++i;
            continue;
        }
        std::snprintf(text, sizeof(text), "Failed to load component (%s)! Removing it!", component->GetClassName());
        ErrorStringObject(text, GetInstanceID());
        component->SetHideFlags(kHideAndDontSave);
        m_Component.erase(m_Component.begin() + i);
    }

    EnsureUniqueTransformRepaired();
}

void GameObject::EnsureUniqueTransformRepaired()
{
    if (!EnsureUniqueTransform(*this))
    {
        if (IsPersistent())
            ErrorStringObject("Prefab has multiple Transform components! Removing them automatically would not be safe.",
                              GetInstanceID());
        else
            ErrorStringObject("GameObject has multiple Transform components! Merged into single one.", GetInstanceID());
    }
}

// The flag ties InitializeClass and CleanupClass to the registration; they create and delete the
// manager that holds the active lists.
VORLA_IMPLEMENT_REGISTER_CLASS(GameObject, 1, "", kHasInitializeAndCleanupClass)

template<class TransferFunction>
void GameObject::ComponentPair::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(component, "component");
    // Only the reference is stored, so after reading the pair is set again through SetComponentPtr
    // to bring its type index in line.
    if constexpr (TransferFunction::IsReading())
        SetComponentPtr(component);
}

template<class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    if (!transfer.IgnoresOwnershipFields())
    {
        // Reading and remapping may change the list.
        HierarchyVersion::Bump();
        if (transfer.IsVersionSmallerOrEqual(4))
        {
            // Older files stored (class ID, component) pairs.
            dynamic_array<std::pair<int32_t, ImmediatePtr<Vorla::Component>>> pairs(kMemTempAlloc);
            transfer.Transfer(pairs, "m_Component", kStrongInternalReference);
            for (auto& pair : pairs)
            {
                // The stored class ID is not used, and pairs whose component does not resolve are
                // left out.
                if (pair.second.GetObjectPtr() == nullptr)
                    continue;
                ComponentPair entry;
                entry.SetComponentPtr(pair.second);
                m_Component.push_back(entry);
            }
        }
        else
            transfer.Transfer(m_Component, "m_Component", kStrongInternalReference);
    }
    transfer.Transfer(m_Layer, "m_Layer");
    // The name passes through a temporary string and is assigned back, under this object's memory
    // label, only when reading.
    core::string name(m_Name.c_str(), kMemString);
    transfer.Transfer(name, "m_Name");
    if constexpr (TransferFunction::IsReading())
    {
        HierarchyVersion::Bump();
        m_Name.assign(name.c_str(), GetMemoryLabel());
    }
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.Transfer(m_IsActive, "m_IsActive");
    // For files of version 3 or earlier the flag just read is overridden. IsActive still returns
    // false while the object is persistent.
    if (transfer.IsVersionSmallerOrEqual(3) && IsPersistent())
        m_IsActive = true;
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(GameObject)

void SendMessageToEveryone(const MessageIdentifier& message, MessageData data)
{
    // Works from a snapshot of instance IDs, because a handler may destroy objects still to be
    // visited. Each ID is looked up again just before sending, so a destroyed object yields null
    // and is skipped; objects created meanwhile are not in the snapshot. Activity is also tested
    // at that moment, so one deactivated by an earlier handler gets nothing.
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<GameObject>(), objects);
    dynamic_array<int32_t> instanceIDs(kMemTempAlloc);
    instanceIDs.reserve(objects.size());
    for (Object* object : objects)
        instanceIDs.push_back(object->GetInstanceID());
    for (int32_t instanceID : instanceIDs)
    {
        GameObject* gameObject = static_cast<GameObject*>(Object::IDToPointer(instanceID));
        if (gameObject != nullptr && gameObject->IsActive())
            gameObject->SendMessageAny(message, data);
    }
}
