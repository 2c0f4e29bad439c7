#include "Scripts/Audio/AudioPlayableScripts.h"

namespace VorlaAudioScripts
{
namespace
{
using VorlaEngineScripts::PlayableHandleScript;

template<class T>
PlayableHandleScript GetHandle(T* self)
{
    return self->m_Handle;
}

template<class T>
bool Equals(T* self, T other)
{
    return VorlaEngineScripts::PlayableHandleEquals(self->m_Handle, other.m_Handle);
}

constexpr uint32_t kValueType = kDravikClassPublic | kDravikClassSealed | kDravikClassSequentialLayout;
constexpr uint32_t kPublic = kDravikMethodPublic | kDravikMethodHideBySig;
constexpr const char* kHandleType = "VorlaEngine.Playables.PlayableHandle";
constexpr const char* kNamespace = "VorlaEngine.Audio";

const DravikFieldDefinition kHandleFields[] = {
    {"m_Handle", kHandleType, 0, kDravikFieldPrivate},
};

template<class T>
const DravikMethodDefinition kHandleMethods[] = {
    {"GetHandle", kHandleType, "", kPublic, DravikInstanceThunkFor<&GetHandle<T>>},
    {"Equals", "System.Boolean", T::kScriptClassName, kPublic, DravikInstanceThunkFor<&Equals<T>>},
};

const DravikFieldDefinition kOutputFields[] = {
    {"m_Handle", "VorlaEngine.Playables.PlayableOutputHandle", 0, kDravikFieldPrivate},
};

const DravikClassDefinition kClasses[] = {
    {kNamespace, "AudioClipPlayable", "System.ValueType", kValueType, sizeof(AudioClipPlayableScript), kHandleFields,
     kHandleMethods<AudioClipPlayableScript>},
    {kNamespace, "AudioMixerPlayable", "System.ValueType", kValueType, sizeof(AudioMixerPlayableScript), kHandleFields,
     kHandleMethods<AudioMixerPlayableScript>},
    {kNamespace, "AudioPlayableOutput", "System.ValueType", kValueType, sizeof(AudioPlayableOutputScript), kOutputFields},
};
} // namespace

std::span<const DravikClassDefinition> GetAudioPlayableScriptClasses()
{
    return kClasses;
}
} // namespace VorlaAudioScripts
