#pragma once
// The audio module's internal calls: plug-in names, the listener the manager
// hears through, clips, listeners and sources as script code reaches them.
// Every instance call turns its script object into the native one first: a
// null script object, or one whose native object is gone, raises the
// null-reference exception for engine objects. Main thread, like all script
// code.

#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <cstdint>

ScriptingStringPtr AudioSettings_CUSTOM_GetSpatializerPluginName();
ScriptingStringPtr AudioSettings_CUSTOM_GetAmbisonicDecoderPluginName();
// The manager's first listener's script object, null when there is none.
ScriptingObjectPtr AudioExtensionManager_CUSTOM_GetAudioListener();

bool AudioClip_Get_Custom_PropAmbisonic(ScriptingObjectPtr self);

int32_t AudioListener_CUSTOM_GetNumExtensionProperties(ScriptingObjectPtr self);
// Out-of-range indices give the empty name (0) and the value 0.
void AudioListener_CUSTOM_INTERNAL_CALL_ReadExtensionName(ScriptingObjectPtr self, int32_t index, int32_t* name);
void AudioListener_CUSTOM_INTERNAL_CALL_ReadExtensionPropertyName(ScriptingObjectPtr self, int32_t index, int32_t* name);
float AudioListener_CUSTOM_ReadExtensionPropertyValue(ScriptingObjectPtr self, int32_t index);
void AudioListener_CUSTOM_INTERNAL_CALL_ClearExtensionProperties(ScriptingObjectPtr self, const int32_t* extensionName);

// Null when the source has no live clip.
ScriptingObjectPtr AudioSource_Get_Custom_PropClip(ScriptingObjectPtr self);
bool AudioSource_Get_Custom_PropIsPlaying(ScriptingObjectPtr self);
// A null or destroyed clip does nothing and raises nothing; only then is the
// source looked at.
void AudioSource_CUSTOM_PlayOneShotHelper(ScriptingObjectPtr self, ScriptingObjectPtr clip, float volumeScale);
bool AudioSource_Get_Custom_PropSpatializeInternal(ScriptingObjectPtr self);
int32_t AudioSource_CUSTOM_GetNumExtensionProperties(ScriptingObjectPtr self);
void AudioSource_CUSTOM_INTERNAL_CALL_ReadExtensionName(ScriptingObjectPtr self, int32_t index, int32_t* name);
void AudioSource_CUSTOM_INTERNAL_CALL_ReadExtensionPropertyName(ScriptingObjectPtr self, int32_t index, int32_t* name);
float AudioSource_CUSTOM_ReadExtensionPropertyValue(ScriptingObjectPtr self, int32_t index);
void AudioSource_CUSTOM_INTERNAL_CALL_ClearExtensionProperties(ScriptingObjectPtr self, const int32_t* extensionName);

// Enters the calls before the runtime starts; kept linked by the library's
// link options.
void AddAudioInternalCalls(void*);
