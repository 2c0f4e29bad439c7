// The avatar and binding set-up and the release of the generic bindings
// follow with their real body; until then the animator binds nothing and so never
// becomes initialized.
#include "Runtime/Animation/Animator.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

void Animator::SetupAvatarDataSet(const jorvel::animation::AvatarConstant* constant, AvatarDataSet& set, bool)
{
    set.m_AvatarConstant = constant;
}
void Animator::SetupAnimationClipsCache() {}
void Animator::CreateBindings() {}
void Animator::SetupBindingsDataSet(VorlaEngine::Animation::AnimationSetBindings*, BindingsDataSet&, AvatarDataSet&) {}
void Animator::SetupPlayableConstant() {}
void Animator::CreatePlayableMemory() {}
void Animator::ClearBindings() {}
void Animator::UpdateOverrideControllerBindings() {}
void Animator::WriteDefaultValuesNoDirty() {}
Transform& Animator::GetAvatarRoot()
{
    return *GetGameObject().QueryComponent<Transform>();
}

void Animator::DestroyAnimatorGenericBindings(VorlaEngine::Animation::AnimatorGenericBindingConstant*, jorvel::memory::Allocator&) {}
void Animator::DestroyAvatarBindingConstant(VorlaEngine::Animation::AvatarBindingConstant*, jorvel::memory::Allocator&) {}
