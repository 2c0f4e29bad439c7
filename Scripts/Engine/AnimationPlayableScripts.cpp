#include "Scripts/Engine/AnimationPlayableScripts.h"

#include <cstddef>

namespace VorlaEngineScripts
{
namespace
{
constexpr uint32_t kValueType = kDravikClassPublic | kDravikClassSealed | kDravikClassSequentialLayout;
constexpr const char* kHandleType = "VorlaEngine.Playables.PlayableHandle";
// Every type holds the handle alone, at offset 0.
const DravikFieldDefinition kHandleFields[] = {
    {"m_Handle", kHandleType, 0, kDravikFieldPrivate},
};
constexpr uint32_t kSize = sizeof(PlayableHandleScript);
constexpr const char* kNamespace = "VorlaEngine.Animations";

const DravikClassDefinition kClasses[] = {
    {kNamespace, "AnimationClipPlayable", "System.ValueType", kValueType, kSize, kHandleFields},
    {kNamespace, "AnimationLayerMixerPlayable", "System.ValueType", kValueType, kSize, kHandleFields},
    {kNamespace, "AnimationMixerPlayable", "System.ValueType", kValueType, kSize, kHandleFields},
    {kNamespace, "AnimationMotionXToDeltaPlayable", "System.ValueType", kValueType, kSize, kHandleFields},
    {kNamespace, "AnimationOffsetPlayable", "System.ValueType", kValueType, kSize, kHandleFields},
    {kNamespace, "AnimatorControllerPlayable", "System.ValueType", kValueType, kSize, kHandleFields},
};
} // namespace

std::span<const DravikClassDefinition> GetAnimationPlayableScriptClasses()
{
    return kClasses;
}
} // namespace VorlaEngineScripts
