/*
 * Tells whether an avatar's constant describes a human and registers the avatar class as an
 * in-memory one under class ID 90.
 */
#include "Runtime/Animation/Avatar.h"

#include "Runtime/Animation/AnimationAssetObjects.h"
#include "Runtime/jorvel/animation/Avatar.h"

Avatar::Avatar(MemLabelId label, ObjectCreationMode mode) : Super(label, mode), m_UserList(this)
{
}

Avatar::~Avatar()
{
}

// A null constant gives false, so callers may ask before SetAsset has run.
bool Avatar::IsHuman() const
{
    return m_AvatarConstant != nullptr && m_AvatarConstant->IsHuman();
}

void RegisterClass_Avatar()
{
    animationassets::RegisterInMemoryClass<Avatar>(90);
}
