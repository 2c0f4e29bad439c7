/*
 * Connects script methods of the audio classes to the native audio objects. The static
 * s_Registration carries AddAudioInternalCalls, which queues RegisterAudioInternalCalls, and that
 * function ties each script method name to its C++ function. When a script calls one, an instance
 * call first resolves its script object to the native clip, listener or source and then forwards
 * to it, while the static calls go to the audio manager and cope with its absence. No state is
 * kept here apart from the registration object.
 */
#include "Modules/Audio/Public/ScriptBindings/AudioBindings.h"

#include "Modules/Audio/Public/AudioBehaviour.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
// The length is passed along with the characters, so the text is not measured again. An empty text
// takes the same path, which is why the plug-in name calls need no special case for it.
ScriptingStringPtr NewString(const core::string& text)
{
    return scripting_string_new(text.c_str(), text.size());
}

// GetReference raises the script exception for a null or destroyed object, so the callers can use
// the result without a check. Use GetPtr instead where a missing object is allowed, as
// PlayOneShotHelper does for its clip.
AudioSource& Source(ScriptingObjectPtr self)
{
    return *ScriptingObjectOfType<AudioSource>(self).GetReference();
}

AudioListener& Listener(ScriptingObjectPtr self)
{
    return *ScriptingObjectOfType<AudioListener>(self).GetReference();
}

// The flags of the ambisonic decoder asked for by scripts.
constexpr uint64_t kScriptAmbisonicFlags = 4;
} // namespace

// Without a manager (audio not started) there is no plug-in either.
ScriptingStringPtr AudioSettings_CUSTOM_GetSpatializerPluginName()
{
    AudioManager* manager = GetAudioManagerPtr();
    return NewString(manager != nullptr ? manager->GetCurrentSpatializerDefinitionName() : core::string());
}

// Takes the same path as the spatializer name, but the manager picks the decoder by the flags
// passed in, so scripts are told about the one that matches kScriptAmbisonicFlags.
ScriptingStringPtr AudioSettings_CUSTOM_GetAmbisonicDecoderPluginName()
{
    AudioManager* manager = GetAudioManagerPtr();
    return NewString(manager != nullptr ? manager->GetCurrentAmbisonicDefinitionName(kScriptAmbisonicFlags) : core::string());
}

ScriptingObjectPtr AudioExtensionManager_CUSTOM_GetAudioListener()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? Scripting::ScriptingWrapperFor(manager->GetAudioListener()) : nullptr;
}

// Reads the clip's field directly; it works whether or not the sound is loaded and whether or not
// audio is enabled.
bool AudioClip_Get_Custom_PropAmbisonic(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<AudioClip>(self).GetReference()->m_Ambisonic;
}

int32_t AudioListener_CUSTOM_GetNumExtensionProperties(ScriptingObjectPtr self)
{
    return Listener(self).GetNumExtensionProperties();
}

// The name travels as an integer, not as a string, and comes back through the pointer instead of
// as a return value. When `self` cannot be resolved the exception is raised and *name is not
// written.
void AudioListener_CUSTOM_INTERNAL_CALL_ReadExtensionName(ScriptingObjectPtr self, int32_t index, int32_t* name)
{
    *name = Listener(self).ReadExtensionName(index);
}

void AudioListener_CUSTOM_INTERNAL_CALL_ReadExtensionPropertyName(ScriptingObjectPtr self, int32_t index, int32_t* name)
{
    *name = Listener(self).ReadExtensionPropertyName(index);
}

float AudioListener_CUSTOM_ReadExtensionPropertyValue(ScriptingObjectPtr self, int32_t index)
{
    return Listener(self).ReadExtensionPropertyValue(index);
}

// The name is passed by pointer, matching the INTERNAL_CALL_ form of the read calls. It is read
// without a null check, so the script side must always pass the address of a real value.
void AudioListener_CUSTOM_INTERNAL_CALL_ClearExtensionProperties(ScriptingObjectPtr self, const int32_t* extensionName)
{
    Listener(self).ClearExtensionProperties(*extensionName);
}

ScriptingObjectPtr AudioSource_Get_Custom_PropClip(ScriptingObjectPtr self)
{
    return Scripting::ScriptingWrapperFor(Source(self).GetAudioClip());
}

// Asks IsPlayingScripting, so a change to what scripts see as playing belongs in the source and
// not in this wrapper.
bool AudioSource_Get_Custom_PropIsPlaying(ScriptingObjectPtr self)
{
    return Source(self).IsPlayingScripting();
}

void AudioSource_CUSTOM_PlayOneShotHelper(ScriptingObjectPtr self, ScriptingObjectPtr clip, float volumeScale)
{
    // The clip is resolved before the source on purpose. With Source(self) moved above this check,
    // a null source would raise even when there is no clip to play.
    AudioClip* native = ScriptingObjectOfType<AudioClip>(clip).GetPtr();
    if (native == nullptr)
        return;
    Source(self).PlayOneShot(*native, volumeScale);
}

bool AudioSource_Get_Custom_PropSpatializeInternal(ScriptingObjectPtr self)
{
    return Source(self).GetSpatialize();
}

// Scripts can use this count as the upper bound for the index of the three read calls below: with
// a count of 3, the indices 0 to 2 are valid.
int32_t AudioSource_CUSTOM_GetNumExtensionProperties(ScriptingObjectPtr self)
{
    return Source(self).GetNumExtensionProperties();
}

void AudioSource_CUSTOM_INTERNAL_CALL_ReadExtensionName(ScriptingObjectPtr self, int32_t index, int32_t* name)
{
    *name = Source(self).ReadExtensionName(index);
}

void AudioSource_CUSTOM_INTERNAL_CALL_ReadExtensionPropertyName(ScriptingObjectPtr self, int32_t index, int32_t* name)
{
    *name = Source(self).ReadExtensionPropertyName(index);
}

float AudioSource_CUSTOM_ReadExtensionPropertyValue(ScriptingObjectPtr self, int32_t index)
{
    return Source(self).ReadExtensionPropertyValue(index);
}

void AudioSource_CUSTOM_INTERNAL_CALL_ClearExtensionProperties(ScriptingObjectPtr self, const int32_t* extensionName)
{
    Source(self).ClearExtensionProperties(*extensionName);
}

namespace
{
// A new call needs its function above, its declaration in the header and one entry here. The
// function is a template argument, so its signature is known when the entry is compiled.
void RegisterAudioInternalCalls()
{
    // Each string is the full script class name, two colons and the method name. It has to match
    // the script declaration letter for letter, as nothing here checks it.
    scripting_add_internal_call<&AudioSettings_CUSTOM_GetSpatializerPluginName>("VorlaEngine.AudioSettings::GetSpatializerPluginName");
    scripting_add_internal_call<&AudioSettings_CUSTOM_GetAmbisonicDecoderPluginName>(
        "VorlaEngine.AudioSettings::GetAmbisonicDecoderPluginName");
    scripting_add_internal_call<&AudioExtensionManager_CUSTOM_GetAudioListener>("VorlaEngine.AudioExtensionManager::GetAudioListener");
    // A property is bound through its getter, so the method name carries the get_ prefix.
    scripting_add_internal_call<&AudioClip_Get_Custom_PropAmbisonic>("VorlaEngine.AudioClip::get_ambisonic");
    scripting_add_internal_call<&AudioListener_CUSTOM_GetNumExtensionProperties>("VorlaEngine.AudioListener::GetNumExtensionProperties");
    scripting_add_internal_call<&AudioListener_CUSTOM_INTERNAL_CALL_ReadExtensionName>(
        "VorlaEngine.AudioListener::INTERNAL_CALL_ReadExtensionName");
    scripting_add_internal_call<&AudioListener_CUSTOM_INTERNAL_CALL_ReadExtensionPropertyName>(
        "VorlaEngine.AudioListener::INTERNAL_CALL_ReadExtensionPropertyName");
    scripting_add_internal_call<&AudioListener_CUSTOM_ReadExtensionPropertyValue>("VorlaEngine.AudioListener::ReadExtensionPropertyValue");
    scripting_add_internal_call<&AudioListener_CUSTOM_INTERNAL_CALL_ClearExtensionProperties>(
        "VorlaEngine.AudioListener::INTERNAL_CALL_ClearExtensionProperties");
    scripting_add_internal_call<&AudioSource_Get_Custom_PropClip>("VorlaEngine.AudioSource::get_clip");
    scripting_add_internal_call<&AudioSource_Get_Custom_PropIsPlaying>("VorlaEngine.AudioSource::get_isPlaying");
    scripting_add_internal_call<&AudioSource_CUSTOM_PlayOneShotHelper>("VorlaEngine.AudioSource::PlayOneShotHelper");
    scripting_add_internal_call<&AudioSource_Get_Custom_PropSpatializeInternal>("VorlaEngine.AudioSource::get_spatializeInternal");
    scripting_add_internal_call<&AudioSource_CUSTOM_GetNumExtensionProperties>("VorlaEngine.AudioSource::GetNumExtensionProperties");
    scripting_add_internal_call<&AudioSource_CUSTOM_INTERNAL_CALL_ReadExtensionName>("VorlaEngine.AudioSource::INTERNAL_CALL_ReadExtensionName");
    scripting_add_internal_call<&AudioSource_CUSTOM_INTERNAL_CALL_ReadExtensionPropertyName>(
        "VorlaEngine.AudioSource::INTERNAL_CALL_ReadExtensionPropertyName");
    scripting_add_internal_call<&AudioSource_CUSTOM_ReadExtensionPropertyValue>("VorlaEngine.AudioSource::ReadExtensionPropertyValue");
    scripting_add_internal_call<&AudioSource_CUSTOM_INTERNAL_CALL_ClearExtensionProperties>(
        "VorlaEngine.AudioSource::INTERNAL_CALL_ClearExtensionProperties");
}

// Constructing this static object is what hooks the module in; no other code here calls
// AddAudioInternalCalls. The null argument means there is no cleanup step.
RegisterRuntimeInitializeAndCleanup s_Registration(&AddAudioInternalCalls, nullptr, 0);
} // namespace

// Has external linkage, unlike the helpers around it, because the header declares it and the link
// options refer to it. The parameter is unused and is there to fit the callback's signature.
void AddAudioInternalCalls(void*)
{
    // Hands over the function that lists the calls and does not run it here, so no call is bound
    // at this point.
    AddInternalCallRegistration(&RegisterAudioInternalCalls);
}
