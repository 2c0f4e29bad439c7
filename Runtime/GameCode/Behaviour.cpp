/*
 * Keeps a component's membership of its update managers in step with its enabled flag and its game
 * object's active state. AwakeFromLoad and SetEnabled both go through UpdateEnabledState, while
 * Deactivate leaves the managers directly. m_IsAdded records the current membership, so the add
 * and remove calls made here alternate, and each change also bumps the hierarchy version.
 */
#include "Runtime/GameCode/Behaviour.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/HierarchyVersion.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Serialize/TransferFunctions.h"

Behaviour::Behaviour(MemLabelId label, ObjectCreationMode mode) : Super(label, mode), m_Enabled(1), m_IsAdded(false)
{
}

Behaviour::~Behaviour()
{
}

void Behaviour::InitializeClass()
{
    CreateBehaviourManagers();
}

void Behaviour::CleanupClass()
{
    DestroyBehaviourManagers();
}

void Behaviour::UpdateEnabledState(bool active)
{
    const bool enabled = m_Enabled != 0;
    if (active && enabled == m_IsAdded)
        return;
    if (active && enabled && !m_IsAdded)
    {
        // Set before the call, so that a nested UpdateEnabledState already sees the behaviour as
        // added.
        m_IsAdded = true;
        HierarchyVersion::Bump();
        AddToManager();
    }
    else if (m_IsAdded)
    {
        m_IsAdded = false;
        HierarchyVersion::Bump();
        RemoveFromManager();
    }
}

void Behaviour::SetEnabled(bool enabled)
{
    if ((m_Enabled != 0) == enabled)
        return;
    m_Enabled = enabled ? 1 : 0;
    // Without a game object the behaviour counts as inactive: the flag is stored, but nothing is
    // added.
    GameObject* gameObject = GetGameObjectPtr();
    UpdateEnabledState(gameObject != nullptr && gameObject->IsActive());
}

void Behaviour::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    GameObject* gameObject = GetGameObjectPtr();
    UpdateEnabledState(gameObject != nullptr && gameObject->IsActive());
}

void Behaviour::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    if (m_IsAdded)
    {
        m_IsAdded = false;
        HierarchyVersion::Bump();
        RemoveFromManager();
    }
}

template<class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", 257);
    transfer.Align();
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(Behaviour)
VORLA_IMPLEMENT_REGISTER_ABSTRACT_CLASS(Behaviour, 8, "", kHasInitializeAndCleanupClass)
