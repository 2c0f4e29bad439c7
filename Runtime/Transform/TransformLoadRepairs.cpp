// The repairs a damaged file needs once a transform is loaded: a pose of
// finite values and a unit rotation, a parent chain without loops, and parent
// and children lists that agree, before the hierarchy is built from them.
#include "Runtime/Transform/Transform.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/HierarchyVersion.h"
#include "Runtime/Logging/LogAssert.h"

#include <cmath>

namespace
{
bool HasGameObject(const Transform& transform)
{
    return transform.GetGameObjectPtr() != nullptr;
}
} // namespace

void Transform::CheckConsistency()
{
    HierarchyVersion::Bump();
    // The component's check comes last: it may add this transform to its game
    // object and wake it, which builds the hierarchy from the root down over
    // the children lists and copies the stored pose, so both must already be
    // repaired, up to the root, or the transform gets no node.
    float* values[] = {&m_LocalRotation.x, &m_LocalRotation.y, &m_LocalRotation.z, &m_LocalRotation.w,
                       &m_LocalPosition.x, &m_LocalPosition.y, &m_LocalPosition.z,
                       &m_LocalScale.x,    &m_LocalScale.y,    &m_LocalScale.z};
    for (float* v : values)
    {
        if (!std::isfinite(*v))
            *v = 0.0f;
    }

    const float length = Magnitude(m_LocalRotation);
    if (length < 1e-5f)
        m_LocalRotation = Quaternionf::identity;
    else if (!(std::fabs(length - 1.0f) < 1e-5f))
        m_LocalRotation = m_LocalRotation / length;

    // A damaged file can make the parent chain loop back on itself, which every
    // walk to the root would follow forever: the link that closes the loop is
    // dropped, so that transform becomes a root.
    Transform* slow = this;
    Transform* fast = this;
    while (fast->m_Father != nullptr && fast->m_Father->m_Father != nullptr)
    {
        slow = slow->m_Father;
        fast = fast->m_Father->m_Father;
        if (slow != fast)
            continue;
        Transform* entry = this;
        while (entry != slow)
        {
            entry = entry->m_Father;
            slow = slow->m_Father;
        }
        Transform* last = entry;
        while (last->m_Father != entry)
            last = last->m_Father;
        ErrorStringObject("CheckConsistency: Transform parent chain loops back on itself; the transform becomes a root",
                          last->GetInstanceID());
        last->m_Father = nullptr;
        break;
    }

    // Game objects are repaired before their transforms, so a transform still
    // without one belongs to nobody. It and a hierarchy of game objects stay
    // apart: every walk over such a hierarchy goes from transform to game object.
    for (Transform* t = this; t->m_Father != nullptr; t = t->m_Father)
    {
        Transform& father = *t->m_Father;
        if (HasGameObject(*t) != HasGameObject(father))
        {
            t->m_Father = nullptr;
            break;
        }
        if (father.Find(t) == father.m_Children.end())
            father.m_Children.push_back(t);
    }

    bool cut = false;
    for (size_t i = 0; i < m_Children.size();)
    {
        Transform* child = m_Children[i];
        if (child == nullptr || (HasGameObject(*this) && !HasGameObject(*child)))
        {
            ErrorStringObject("CheckConsistency: Transform child can't be loaded", GetInstanceID());
            m_Children.erase(m_Children.begin() + i);
            cut = cut || child != nullptr;
            continue;
        }
        if (!HasGameObject(*this) && HasGameObject(*child))
        {
            if (child->m_Father == this)
                child->m_Father = nullptr;
            m_Children.erase(m_Children.begin() + i);
            cut = true;
            continue;
        }
        if (child->m_Father != this)
        {
            ErrorStringObject("CheckConsistency: Transform child has another parent", child->GetInstanceID());
            m_Children.erase(m_Children.begin() + i);
            cut = true;
            continue;
        }
        bool removed = false;
        for (size_t j = i + 1; j < m_Children.size();)
        {
            if (m_Children[j] == child)
            {
                m_Children.erase(m_Children.begin() + j);
                removed = true;
            }
            else
                ++j;
        }
        cut = cut || removed;
        if (removed)
            ErrorStringObject("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous "
                              "links from parent",
                              child->GetInstanceID());
        ++i;
    }
    // A wake during the repairs may already have built a block over the old
    // lists; a child cut from them must not stay in it as a node.
    if (cut && m_TransformData.hierarchy != nullptr)
        RebuildTransformHierarchy();

    GameObject* gameObject = GetGameObjectPtr();
    const bool forgotten = gameObject != nullptr && gameObject->GetComponentIndex(this) == -1;
    Super::CheckConsistency();
    if (forgotten)
        DropBareTransformsOf(*gameObject);
}

void Transform::DropBareTransformsOf(GameObject& gameObject)
{
    // Taking this transform back, the game object may already hold one made
    // for it by its own repairs: such a bare one (no parent, no children)
    // carries nothing and goes, without the component messages of a removal.
    GameObject::Container& components = gameObject.GetComponentContainerInternal();
    bool dropped = false;
    for (size_t i = 0; i < components.size();)
    {
        Vorla::Component* component = components[i].GetComponentPtr();
        Transform* other = component != nullptr && component != this && component->Is<Transform>()
                               ? static_cast<Transform*>(component)
                               : nullptr;
        if (other == nullptr || other->m_Father != nullptr || !other->m_Children.empty())
        {
            ++i;
            continue;
        }
        components.erase(components.begin() + i);
        other->SetGameObjectInternal(nullptr);
        DestroySingleObject(other);
        dropped = true;
    }
    if (dropped)
        ErrorStringObject("GameObject has multiple Transform components! Merged into single one.",
                          gameObject.GetInstanceID());
    gameObject.EnsureUniqueTransformRepaired();
}
