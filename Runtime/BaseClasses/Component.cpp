/*
 * Gives components their default behaviour, much of which is forwarding to the owning game object
 * through the m_GameObject back reference. The game object's component list is the other half of
 * that link, and CheckConsistency restores it when only the back reference exists. A detached
 * component has a null reference, so the forwarding calls test it first.
 */
#include "Runtime/BaseClasses/Component.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <cstdio>

namespace Vorla
{

Component::Component(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

Component::~Component()
{
}

void Component::CheckConsistency()
{
    GameObject* gameObject = m_GameObject;
    // A detached component has no list to be missing from; -1 means the owner has no entry for it.
    if (gameObject == nullptr || gameObject->GetComponentIndex(this) != -1)
        return;
    char text[512];
    std::snprintf(text, sizeof(text), "CheckConsistency: GameObject does not reference component %s. Fixing.",
                  GetClassName());
    ErrorStringObject(text, gameObject->GetInstanceID());
    // Adds the list entry and also copies the hide flags and calls AwakeFromLoad on this
    // component.
    gameObject->AddComponentInternal(this);
}

const char* Component::GetName() const
{
    GameObject* gameObject = m_GameObject;
    return gameObject != nullptr ? gameObject->GetName() : GetClassName();
}

void Component::SetName(const char* name)
{
    if (GameObject* gameObject = m_GameObject)
        gameObject->SetName(name);
}

void Component::SetEnabled(bool)
{
    char text[512];
    std::snprintf(text, sizeof(text),
                  "Component of class '%s' does not support SetEnabled calls. Do not call SetEnabled on this class.",
                  GetClassName());
    WarningStringObject(text, GetInstanceID());
}

void Component::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    if (GameObject* gameObject = m_GameObject)
        gameObject->SendMessageAny(message, data);
}

template<class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Transfers that ignore ownership leave the current owner untouched.
    if (!transfer.IgnoresOwnershipFields())
    {
        // Reading and remapping may change it.
        HierarchyVersion::Bump();
        transfer.Transfer(m_GameObject, "m_GameObject", kStrongInternalReference);
    }
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(Component)

VORLA_IMPLEMENT_REGISTER_CLASS(Component, 2, "Vorla", kNoClassCallbacks)
} // namespace Vorla
