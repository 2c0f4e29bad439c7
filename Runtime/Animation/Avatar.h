#pragma once
// An avatar: the skeleton, poses and optional human of a character as one
// Jorvel avatar constant, which the avatar does not own, and the list of
// animators that use it. In memory only (see AnimationAssetObjects.h). Main
// thread.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/UserList.h"

namespace jorvel { namespace animation { struct AvatarConstant; } }

class Avatar : public NamedObject
{
    VORLA_DECLARE_OBJECT(Avatar, NamedObject)
public:
    // Null when the avatar has none.
    const jorvel::animation::AvatarConstant* GetAsset() const { return m_AvatarConstant; }
    void SetAsset(const jorvel::animation::AvatarConstant* constant) { m_AvatarConstant = constant; }
    bool IsValid() const { return m_AvatarConstant != nullptr; }
    // True when the constant has a human whose skeleton has nodes.
    bool IsHuman() const;

    // An animator enters its avatar-user node here and leaves by clearing it.
    UserList& GetUserList() { return m_UserList; }
    const UserList& GetUserList() const { return m_UserList; }

private:
    const jorvel::animation::AvatarConstant* m_AvatarConstant = nullptr;
    UserList m_UserList;
};

void RegisterClass_Avatar();
