#pragma once
// The audio extension manager: the script-side registry pairing audio
// sources and the listener with spatializer and ambisonic-decoder extension
// objects made from registered definitions. This system registers no
// definition, so no extension is ever made by the manager; its update still
// asks for the listener and walks its (empty) lists. Main thread.

#include "Scripts/Audio/AudioScripts.h"
#include "Scripts/Engine/ObjectScripts.h"

#include <cstdint>

namespace VorlaAudioScripts
{
// Its virtual operations are empty here; plug-in classes override them.
struct AudioSourceExtensionScript
{
    VorlaEngineScripts::ScriptableObjectScript base;
    AudioSourceScript* m_audioSource;
    int32_t m_ExtensionManagerUpdateIndex;   // -1 while not in the update list
    static constexpr const char* kScriptClassName = "VorlaEngine.AudioSourceExtension";
};
static_assert(offsetof(AudioSourceExtensionScript, m_audioSource) == 24 &&
              offsetof(AudioSourceExtensionScript, m_ExtensionManagerUpdateIndex) == 32);

struct AudioListenerExtensionScript
{
    VorlaEngineScripts::ScriptableObjectScript base;
    AudioListenerScript* m_audioListener;
    static constexpr const char* kScriptClassName = "VorlaEngine.AudioListenerExtension";
};
static_assert(offsetof(AudioListenerExtensionScript, m_audioListener) == 24);

// A type named by three parts joined with dots ("Ns.Sub.Type"), found once.
struct AudioExtensionDefinitionScript
{
    DravikObject header;
    DravikString* m_Namespace;
    DravikString* m_Subnamespace;
    DravikString* m_TypeName;
    DravikObject* m_ExtensionType;   // System.Type, null until found
    static constexpr const char* kScriptClassName = "VorlaEngine.AudioExtensionDefinition";
};
static_assert(offsetof(AudioExtensionDefinitionScript, m_ExtensionType) == 40);

// The plug-in a definition serves, by its property name.
struct AudioSpatializerExtensionDefinitionScript
{
    DravikObject header;
    VorlaEngineScripts::PropertyNameScript spatializerName;
    AudioExtensionDefinitionScript* definition;
    static constexpr const char* kScriptClassName = "VorlaEngine.AudioSpatializerExtensionDefinition";
};
static_assert(offsetof(AudioSpatializerExtensionDefinitionScript, definition) == 24);

struct AudioAmbisonicExtensionDefinitionScript
{
    DravikObject header;
    VorlaEngineScripts::PropertyNameScript ambisonicPluginName;
    AudioExtensionDefinitionScript* definition;
    static constexpr const char* kScriptClassName = "VorlaEngine.AudioAmbisonicExtensionDefinition";
};
static_assert(offsetof(AudioAmbisonicExtensionDefinitionScript, definition) == 24);

struct AudioExtensionManagerStatics
{
    DravikObject* m_ListenerSpatializerExtensionDefinitions;     // List<AudioSpatializerExtensionDefinition>
    DravikObject* m_SourceSpatializerExtensionDefinitions;       // List<AudioSpatializerExtensionDefinition>
    DravikObject* m_SourceAmbisonicDecoderExtensionDefinitions;  // List<AudioAmbisonicExtensionDefinition>
    DravikObject* m_SourceExtensionsToUpdate;                    // List<AudioSourceExtension>
    int32_t m_NextStopIndex;
    bool m_BuiltinDefinitionsRegistered;
    VorlaEngineScripts::PropertyNameScript m_SpatializerExtensionName;
    VorlaEngineScripts::PropertyNameScript m_ListenerSpatializerExtensionName;
};

AudioExtensionManagerStatics& ExtensionManagerStatics();

DravikObject* AudioExtensionDefinitionGetExtensionType(AudioExtensionDefinitionScript* self);

// A null argument raises System.NullReferenceException, as a managed body
// would; only GetReadyToPlay takes null (and does nothing).
void AudioExtensionManagerRegisterBuiltinDefinitions();
AudioSourceExtensionScript* AudioExtensionManagerAddSpatializerExtension(AudioSourceScript* source);
AudioSourceExtensionScript* AudioExtensionManagerAddAmbisonicDecoderExtension(AudioSourceScript* source);
AudioListenerExtensionScript* AudioExtensionManagerAddListenerSpatializerExtension(AudioListenerScript* listener);
void AudioExtensionManagerWriteSourceExtensionProperties(AudioSourceExtensionScript* extension, DravikString* extensionName);
void AudioExtensionManagerWriteListenerExtensionProperties(AudioListenerExtensionScript* extension, DravikString* extensionName);
void AudioExtensionManagerGetReadyToPlay(AudioSourceExtensionScript* extension);
void AudioExtensionManagerAddExtensionToManager(AudioSourceExtensionScript* extension);
void AudioExtensionManagerRemoveExtensionFromManager(AudioSourceExtensionScript* extension);
// Once per audio manager update: the listener's extension, every listed
// extension, then about an eighth of the list checked for sources that
// stopped.
void AudioExtensionManagerUpdate();

std::span<const DravikClassDefinition> GetAudioExtensionScriptClasses();
} // namespace VorlaAudioScripts
