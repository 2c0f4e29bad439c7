#include "Scripts/Engine/AnimatorScripts.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"

namespace VorlaEngineScripts
{
namespace
{
constexpr uint32_t kPublic = kDravikMethodPublic | kDravikMethodHideBySig;
const DravikMethodDefinition kMethods[] = {
    {"SetTrigger", "System.Void", "System.String", kPublic, DravikInstanceThunkFor<&AnimatorSetTrigger>},
    {"ResetTrigger", "System.Void", "System.String", kPublic, DravikInstanceThunkFor<&AnimatorResetTrigger>},
    {"get_hasBoundPlayables", "System.Boolean", "", kPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&AnimatorHasBoundPlayables>},
};
const DravikClassDefinition kClasses[] = {
    {"VorlaEngine", "Animator", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(AnimatorScript), {}, kMethods},
};
} // namespace

void AnimatorSetTrigger(AnimatorScript* self, DravikString* name)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Animator::SetTrigger(System.String)", self, name);
}

void AnimatorResetTrigger(AnimatorScript* self, DravikString* name)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Animator::ResetTrigger(System.String)", self, name);
}

bool AnimatorHasBoundPlayables(AnimatorScript* self)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Animator::get_hasBoundPlayables()", self);
}

std::span<const DravikClassDefinition> GetAnimatorScriptClasses()
{
    return kClasses;
}
} // namespace VorlaEngineScripts
