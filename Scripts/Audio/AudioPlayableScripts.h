#pragma once
// Script side of the audio playables (namespace VorlaEngine.Audio): value
// types holding one playable handle each, compared by their handles, and the
// audio output holding its output handle. Nothing in this system makes
// audio playables yet; native code looks the types up by name. Main thread.

#include "Scripts/Engine/PlayableScripts.h"

#include <span>

namespace VorlaAudioScripts
{
struct AudioClipPlayableScript
{
    VorlaEngineScripts::PlayableHandleScript m_Handle;
    static constexpr const char* kScriptClassName = "VorlaEngine.Audio.AudioClipPlayable";
};
struct AudioMixerPlayableScript
{
    VorlaEngineScripts::PlayableHandleScript m_Handle;
    static constexpr const char* kScriptClassName = "VorlaEngine.Audio.AudioMixerPlayable";
};
struct AudioPlayableOutputScript
{
    VorlaEngineScripts::PlayableOutputHandleScript m_Handle;
    static constexpr const char* kScriptClassName = "VorlaEngine.Audio.AudioPlayableOutput";
};

std::span<const DravikClassDefinition> GetAudioPlayableScriptClasses();
} // namespace VorlaAudioScripts
