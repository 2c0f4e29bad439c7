#pragma once
// Script side of the audio components and clips: AudioBehaviour,
// AudioSource, AudioListener, AudioClip with its reader callbacks, and
// AudioSettings with the configuration event and the callbacks native code
// makes. Members reach the native objects through internal calls; a null or
// destroyed component raises the null-reference exception for engine
// objects. Main thread.

#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/GeometryScripts.h"

#include <cstdint>

namespace VorlaAudioScripts
{
struct AudioSourceExtensionScript;
struct AudioListenerExtensionScript;

struct AudioBehaviourScript
{
    VorlaEngineScripts::BehaviourScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.AudioBehaviour";
};

// The extensions are made on demand and stay null while no plug-in serves the source.
struct AudioSourceScript
{
    AudioBehaviourScript base;
    AudioSourceExtensionScript* spatializerExtension;
    AudioSourceExtensionScript* ambisonicExtension;
    static constexpr const char* kScriptClassName = "VorlaEngine.AudioSource";
};
static_assert(offsetof(AudioSourceScript, spatializerExtension) == 24 && offsetof(AudioSourceScript, ambisonicExtension) == 32);

struct AudioListenerScript
{
    AudioBehaviourScript base;
    AudioListenerExtensionScript* spatializerExtension;
    static constexpr const char* kScriptClassName = "VorlaEngine.AudioListener";
};
static_assert(offsetof(AudioListenerScript, spatializerExtension) == 24);

// The callbacks of a clip a script fills itself; null until set.
struct AudioClipScript
{
    VorlaEngineScripts::ObjectScript base;
    DravikObject* m_PCMReaderCallback;        // AudioClip.PCMReaderCallback (float[])
    DravikObject* m_PCMSetPositionCallback;   // AudioClip.PCMSetPositionCallback (int)
    static constexpr const char* kScriptClassName = "VorlaEngine.AudioClip";
};
static_assert(offsetof(AudioClipScript, m_PCMReaderCallback) == 24 && offsetof(AudioClipScript, m_PCMSetPositionCallback) == 32);

struct AudioSettingsStatics
{
    DravikObject* OnAudioConfigurationChanged;   // AudioSettings.AudioConfigurationChangeHandler (bool)
};

// Engine object equality: a destroyed object counts as null.
bool IsAlive(void* object);

AudioClipScript* AudioSourceGetClip(AudioSourceScript* self);
bool AudioSourceIsPlaying(AudioSourceScript* self);
bool AudioSourceSpatializeInternal(AudioSourceScript* self);
void AudioSourcePlayOneShot(AudioSourceScript* self, AudioClipScript* clip);
// An ambisonic clip first gets the source a decoder extension, when a plug-in gives one.
void AudioSourcePlayOneShotScaled(AudioSourceScript* self, AudioClipScript* clip, float volumeScale);
int32_t AudioSourceGetNumExtensionProperties(AudioSourceScript* self);
VorlaEngineScripts::PropertyNameScript AudioSourceReadExtensionName(AudioSourceScript* self, int32_t index);
VorlaEngineScripts::PropertyNameScript AudioSourceReadExtensionPropertyName(AudioSourceScript* self, int32_t index);
float AudioSourceReadExtensionPropertyValue(AudioSourceScript* self, int32_t index);
void AudioSourceClearExtensionProperties(AudioSourceScript* self, VorlaEngineScripts::PropertyNameScript extensionName);
// The extension the source has, else a new instance of the type when it is
// an AudioSourceExtension (else null), kept as that extension.
AudioSourceExtensionScript* AudioSourceAddSpatializerExtension(AudioSourceScript* self, DravikObject* type);
AudioSourceExtensionScript* AudioSourceAddAmbisonicExtension(AudioSourceScript* self, DravikObject* type);

int32_t AudioListenerGetNumExtensionProperties(AudioListenerScript* self);
VorlaEngineScripts::PropertyNameScript AudioListenerReadExtensionName(AudioListenerScript* self, int32_t index);
VorlaEngineScripts::PropertyNameScript AudioListenerReadExtensionPropertyName(AudioListenerScript* self, int32_t index);
float AudioListenerReadExtensionPropertyValue(AudioListenerScript* self, int32_t index);
void AudioListenerClearExtensionProperties(AudioListenerScript* self, VorlaEngineScripts::PropertyNameScript extensionName);
AudioListenerExtensionScript* AudioListenerAddExtension(AudioListenerScript* self, DravikObject* type);

bool AudioClipAmbisonic(AudioClipScript* self);

DravikString* AudioSettingsGetSpatializerPluginName();
DravikString* AudioSettingsGetAmbisonicDecoderPluginName();

std::span<const DravikClassDefinition> GetAudioComponentScriptClasses();
} // namespace VorlaAudioScripts
