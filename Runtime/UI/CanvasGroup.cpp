/*
 * Turns a change in a canvas group into a message down its transform tree, and computes the alpha
 * that nested groups produce together. A new alpha, a hierarchy message, a load, and entering or
 * leaving the manager lead to SendCanvasGroupChangedAlways. The message carries no value: canvas
 * renderers answer it by marking their inherited alpha dirty and call CalculateNestedAlpha when
 * they next sync.
 */
#include "Runtime/UI/CanvasGroup.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>

namespace UI
{
namespace
{
// A disabled group is skipped by CalculateNestedAlpha, so hierarchy changes around it need no
// message.
void SendWhenEnabled(void* receiver, int, MessageData&)
{
    CanvasGroup& group = *static_cast<CanvasGroup*>(receiver);
    if (group.GetEnabled())
        group.SendCanvasGroupChangedAlways();
}
} // namespace

CanvasGroup::CanvasGroup(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_Alpha(1), m_Interactable(true), m_BlocksRaycasts(true), m_IgnoreParentGroups(false)
{
}

CanvasGroup::~CanvasGroup()
{
}

void CanvasGroup::InitializeClass()
{
    MessageHandler& handler = MessageHandler::Get();
    handler.RegisterMessageCallback(TypeOf<CanvasGroup>(), kTransformParentChanged, &SendWhenEnabled, nullptr);
    handler.RegisterMessageCallback(TypeOf<CanvasGroup>(), kTransformChildrenChanged, &SendWhenEnabled, nullptr);
}

template<class TransferFunction>
void CanvasGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Alpha, "m_Alpha");
    transfer.Transfer(m_Interactable, "m_Interactable");
    transfer.Transfer(m_BlocksRaycasts, "m_BlocksRaycasts");
    transfer.Transfer(m_IgnoreParentGroups, "m_IgnoreParentGroups");
    transfer.Align();
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(CanvasGroup)
VORLA_IMPLEMENT_REGISTER_CLASS(CanvasGroup, 225, "UI", kHasInitializeAndCleanupClass)

void CanvasGroup::SetAlpha(float alpha)
{
    if (alpha == m_Alpha)
        return;
    m_Alpha = std::clamp(alpha, 0.0f, 1.0f);
    if (GetEnabled())
        SendCanvasGroupChangedAlways();
}

void CanvasGroup::SendCanvasGroupChangedAlways()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    if (Transform* transform = go->QueryComponent<Transform>())
    {
        MessageData data;
        transform->BroadcastMessageAny(kCanvasGroupChanged, data);
    }
}

void CanvasGroup::CheckConsistency()
{
    Super::CheckConsistency();
    // Loading writes m_Alpha without SetAlpha, so the range is restored here: a stored 1.5 becomes
    // 1.
    m_Alpha = std::clamp(m_Alpha, 0.0f, 1.0f);
}

void CanvasGroup::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // A mode with both bit 1 and bit 4 set stays quiet: 5 sends nothing, while 0, 1 and 4 send.
    if ((int(mode) & 1) == 0 || (int(mode) & 4) == 0)
        SendCanvasGroupChangedAlways();
}

void CanvasGroup::AddToManager()
{
    SendCanvasGroupChangedAlways();
}

void CanvasGroup::RemoveFromManager()
{
    // Sent without testing GetEnabled, since renderers must also drop the alpha of a group that
    // stops counting.
    SendCanvasGroupChangedAlways();
}

// With alpha 0.5 on t, 0.8 on its parent and x = 1 the result is 0.4; if the group on t ignores
// its parents it is 0.5.
float CalculateNestedAlpha(Transform* t, const Transform* stop, float x)
{
    float product = 1.0f;
    for (Transform* current = t; current != nullptr && current != stop; current = current->GetParent())
    {
        GameObject* go = current->GetGameObjectPtr();
        CanvasGroup* group = go != nullptr ? go->QueryComponent<CanvasGroup>() : nullptr;
        if (group == nullptr || !group->GetEnabled())
            continue;
        product *= group->GetAlpha();
        if (group->GetIgnoreParentGroups())
            return product;
    }
    return product * x;
}
} // namespace UI
