#include "Runtime/Mono/MonoBehaviourAnimationBinding.h"

#include "Runtime/Core/Modules/GenericPropertyBinding.h"
#include "Runtime/Core/Modules/IAnimation.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/MonoBehaviour.h"

namespace
{
float GetEnabled(Object& behaviour)
{
    return static_cast<MonoBehaviour&>(behaviour).GetEnabled() ? 1.0f : 0.0f;
}

void SetEnabled(Object& behaviour, float value)
{
    static_cast<MonoBehaviour&>(behaviour).SetEnabled(value < -0.001f || value > 0.001f);
}

GenericPropertyBinding& MonoBehaviourPropertyBinding()
{
    static GenericPropertyBinding binding = [] {
        GenericPropertyBinding made;
        made.Register("m_Enabled", TypeOf<bool>(), &GetEnabled, &SetEnabled);
        return made;
    }();
    return binding;
}
} // namespace

void InitializeMonoBehaviourAnimationBindingInterface()
{
    if (IAnimation* animation = GetIAnimation())
        animation->RegisterIAnimationBinding(TypeOf<MonoBehaviour>(), kMonoBehaviourPropertyBinding, &MonoBehaviourPropertyBinding());
}
