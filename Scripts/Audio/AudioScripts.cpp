#include "Scripts/Audio/AudioScripts.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Scripts/Audio/AudioExtensionScripts.h"
#include "Scripts/Engine/StaticEventScripts.h"

#include <cstddef>

namespace VorlaAudioScripts
{
using VorlaEngineScripts::PropertyNameScript;

bool IsAlive(void* object)
{
    return !VorlaEngineScripts::CompareBaseObjects(static_cast<VorlaEngineScripts::ObjectScript*>(object), nullptr);
}

// ---- AudioSource ----

AudioClipScript* AudioSourceGetClip(AudioSourceScript* self)
{
    return VORLA_INTERNAL_CALL(AudioClipScript*, "VorlaEngine.AudioSource::get_clip()", self);
}

bool AudioSourceIsPlaying(AudioSourceScript* self)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.AudioSource::get_isPlaying()", self);
}

bool AudioSourceSpatializeInternal(AudioSourceScript* self)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.AudioSource::get_spatializeInternal()", self);
}

namespace
{
void AudioSourcePlayOneShotHelper(AudioSourceScript* self, AudioClipScript* clip, float volumeScale)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.AudioSource::PlayOneShotHelper(VorlaEngine.AudioClip,System.Single)", self, clip, volumeScale);
}
} // namespace

void AudioSourcePlayOneShot(AudioSourceScript* self, AudioClipScript* clip)
{
    AudioSourcePlayOneShotScaled(self, clip, 1.0f);
}

void AudioSourcePlayOneShotScaled(AudioSourceScript* self, AudioClipScript* clip, float volumeScale)
{
    if (IsAlive(clip) && AudioClipAmbisonic(clip))
        if (AudioSourceExtensionScript* extension = AudioExtensionManagerAddAmbisonicDecoderExtension(self))
            AudioExtensionManagerGetReadyToPlay(extension);
    AudioSourcePlayOneShotHelper(self, clip, volumeScale);
}

int32_t AudioSourceGetNumExtensionProperties(AudioSourceScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.AudioSource::GetNumExtensionProperties()", self);
}

namespace
{
void AudioSourceInternalReadExtensionName(AudioSourceScript* self, int32_t index, PropertyNameScript& name)
{
    VORLA_INTERNAL_CALL(
        void, "VorlaEngine.AudioSource::INTERNAL_CALL_ReadExtensionName(VorlaEngine.AudioSource,System.Int32,VorlaEngine.PropertyName&)",
        self, index, &name);
}

void AudioSourceInternalReadExtensionPropertyName(AudioSourceScript* self, int32_t index, PropertyNameScript& name)
{
    VORLA_INTERNAL_CALL(void,
                        "VorlaEngine.AudioSource::INTERNAL_CALL_ReadExtensionPropertyName(VorlaEngine.AudioSource,System.Int32,"
                        "VorlaEngine.PropertyName&)",
                        self, index, &name);
}

void AudioSourceInternalClearExtensionProperties(AudioSourceScript* self, PropertyNameScript& name)
{
    VORLA_INTERNAL_CALL(void,
                        "VorlaEngine.AudioSource::INTERNAL_CALL_ClearExtensionProperties(VorlaEngine.AudioSource,VorlaEngine.PropertyName&)",
                        self, &name);
}
} // namespace

PropertyNameScript AudioSourceReadExtensionName(AudioSourceScript* self, int32_t index)
{
    PropertyNameScript name{0};
    AudioSourceInternalReadExtensionName(self, index, name);
    return name;
}

PropertyNameScript AudioSourceReadExtensionPropertyName(AudioSourceScript* self, int32_t index)
{
    PropertyNameScript name{0};
    AudioSourceInternalReadExtensionPropertyName(self, index, name);
    return name;
}

float AudioSourceReadExtensionPropertyValue(AudioSourceScript* self, int32_t index)
{
    return VORLA_INTERNAL_CALL(float, "VorlaEngine.AudioSource::ReadExtensionPropertyValue(System.Int32)", self, index);
}

void AudioSourceClearExtensionProperties(AudioSourceScript* self, PropertyNameScript extensionName)
{
    AudioSourceInternalClearExtensionProperties(self, extensionName);
}

namespace
{
template<class Extension>
Extension* NewExtension(DravikObject* type)
{
    DravikObject* made = reinterpret_cast<DravikObject*>(VorlaEngineScripts::CreateScriptableObjectInstance(type));
    if (made == nullptr || dravik_object_isinst(made, VorlaEngineScripts::ScriptClassOf<Extension>()) == nullptr)
        return nullptr;
    return reinterpret_cast<Extension*>(made);
}
} // namespace

AudioSourceExtensionScript* AudioSourceAddSpatializerExtension(AudioSourceScript* self, DravikObject* type)
{
    if (IsAlive(self->spatializerExtension))
        return self->spatializerExtension;
    self->spatializerExtension = NewExtension<AudioSourceExtensionScript>(type);
    return self->spatializerExtension;
}

AudioSourceExtensionScript* AudioSourceAddAmbisonicExtension(AudioSourceScript* self, DravikObject* type)
{
    if (IsAlive(self->ambisonicExtension))
        return self->ambisonicExtension;
    self->ambisonicExtension = NewExtension<AudioSourceExtensionScript>(type);
    return self->ambisonicExtension;
}

// ---- AudioListener ----

int32_t AudioListenerGetNumExtensionProperties(AudioListenerScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.AudioListener::GetNumExtensionProperties()", self);
}

namespace
{
void AudioListenerInternalReadExtensionName(AudioListenerScript* self, int32_t index, PropertyNameScript& name)
{
    VORLA_INTERNAL_CALL(
        void, "VorlaEngine.AudioListener::INTERNAL_CALL_ReadExtensionName(VorlaEngine.AudioListener,System.Int32,VorlaEngine.PropertyName&)",
        self, index, &name);
}

void AudioListenerInternalReadExtensionPropertyName(AudioListenerScript* self, int32_t index, PropertyNameScript& name)
{
    VORLA_INTERNAL_CALL(void,
                        "VorlaEngine.AudioListener::INTERNAL_CALL_ReadExtensionPropertyName(VorlaEngine.AudioListener,System.Int32,"
                        "VorlaEngine.PropertyName&)",
                        self, index, &name);
}

void AudioListenerInternalClearExtensionProperties(AudioListenerScript* self, PropertyNameScript& name)
{
    VORLA_INTERNAL_CALL(
        void, "VorlaEngine.AudioListener::INTERNAL_CALL_ClearExtensionProperties(VorlaEngine.AudioListener,VorlaEngine.PropertyName&)",
        self, &name);
}
} // namespace

PropertyNameScript AudioListenerReadExtensionName(AudioListenerScript* self, int32_t index)
{
    PropertyNameScript name{0};
    AudioListenerInternalReadExtensionName(self, index, name);
    return name;
}

PropertyNameScript AudioListenerReadExtensionPropertyName(AudioListenerScript* self, int32_t index)
{
    PropertyNameScript name{0};
    AudioListenerInternalReadExtensionPropertyName(self, index, name);
    return name;
}

float AudioListenerReadExtensionPropertyValue(AudioListenerScript* self, int32_t index)
{
    return VORLA_INTERNAL_CALL(float, "VorlaEngine.AudioListener::ReadExtensionPropertyValue(System.Int32)", self, index);
}

void AudioListenerClearExtensionProperties(AudioListenerScript* self, PropertyNameScript extensionName)
{
    AudioListenerInternalClearExtensionProperties(self, extensionName);
}

AudioListenerExtensionScript* AudioListenerAddExtension(AudioListenerScript* self, DravikObject* type)
{
    if (IsAlive(self->spatializerExtension))
        return self->spatializerExtension;
    self->spatializerExtension = NewExtension<AudioListenerExtensionScript>(type);
    return self->spatializerExtension;
}

// ---- AudioClip ----

bool AudioClipAmbisonic(AudioClipScript* self)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.AudioClip::get_ambisonic()", self);
}

namespace
{
void AudioClipConstruct(AudioClipScript* self)
{
    self->m_PCMReaderCallback = nullptr;
    self->m_PCMSetPositionCallback = nullptr;
}

void AudioClipInvokePCMReaderCallback(AudioClipScript* self, DravikArray* data)
{
    if (self->m_PCMReaderCallback == nullptr)
        return;
    void* params[] = {data};
    dravik_delegate_invoke(self->m_PCMReaderCallback, params, nullptr);
}

void AudioClipInvokePCMSetPositionCallback(AudioClipScript* self, int32_t position)
{
    if (self->m_PCMSetPositionCallback == nullptr)
        return;
    void* params[] = {&position};
    dravik_delegate_invoke(self->m_PCMSetPositionCallback, params, nullptr);
}
} // namespace

// ---- AudioSettings ----

DravikString* AudioSettingsGetSpatializerPluginName()
{
    return VORLA_INTERNAL_CALL(DravikString*, "VorlaEngine.AudioSettings::GetSpatializerPluginName()");
}

DravikString* AudioSettingsGetAmbisonicDecoderPluginName()
{
    return VORLA_INTERNAL_CALL(DravikString*, "VorlaEngine.AudioSettings::GetAmbisonicDecoderPluginName()");
}

namespace
{
struct SettingsClass
{
    static constexpr const char* kScriptClassName = "VorlaEngine.AudioSettings";
};
struct ConfigurationHandler
{
    static constexpr const char* kScriptClassName = "VorlaEngine.AudioSettings/AudioConfigurationChangeHandler";
};

AudioSettingsStatics& SettingsStatics()
{
    return *static_cast<AudioSettingsStatics*>(dravik_class_get_static_data(VorlaEngineScripts::ScriptClassOf<SettingsClass>()));
}

DravikClass* ConfigurationHandlerClass()
{
    return VorlaEngineScripts::ScriptClassOf<ConfigurationHandler>();
}

void AddConfigurationChanged(DravikObject* handler)
{
    VorlaEngineScripts::ChangeStaticEvent(SettingsStatics().OnAudioConfigurationChanged, handler, true, ConfigurationHandlerClass());
}

void RemoveConfigurationChanged(DravikObject* handler)
{
    VorlaEngineScripts::ChangeStaticEvent(SettingsStatics().OnAudioConfigurationChanged, handler, false, ConfigurationHandlerClass());
}

void AudioSettingsInvokeOnAudioConfigurationChanged(bool deviceWasChanged)
{
    DravikObject* handlers = SettingsStatics().OnAudioConfigurationChanged;
    if (handlers == nullptr)
        return;
    void* params[] = {&deviceWasChanged};
    dravik_delegate_invoke(handlers, params, nullptr);
}

void AudioSettingsInvokeOnAudioManagerUpdate()
{
    AudioExtensionManagerUpdate();
}

void AudioSettingsInvokeOnAudioSourcePlay(AudioSourceScript* source)
{
    if (AudioSourceExtensionScript* extension = AudioExtensionManagerAddSpatializerExtension(source))
        AudioExtensionManagerGetReadyToPlay(extension);
    AudioClipScript* clip = AudioSourceGetClip(source);
    if (IsAlive(clip) && AudioClipAmbisonic(clip))
        if (AudioSourceExtensionScript* extension = AudioExtensionManagerAddAmbisonicDecoderExtension(source))
            AudioExtensionManagerGetReadyToPlay(extension);
}

DravikObject* DelegateInvoke(const DravikMethod*, void* target, void** arguments)
{
    return dravik_delegate_invoke(static_cast<DravikObject*>(target), arguments, nullptr);
}

// ---- Tables ----

constexpr uint32_t kPublic = kDravikMethodPublic | kDravikMethodHideBySig;
constexpr uint32_t kPrivate = kDravikMethodPrivate | kDravikMethodHideBySig;
constexpr uint32_t kPrivateStatic = kDravikMethodPrivate | kDravikMethodStatic;
constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
constexpr uint32_t kGetter = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kPrivateGetter = kDravikMethodPrivate | kDravikMethodSpecialName;
constexpr uint32_t kCtor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kEventAccessor = kPublicStatic | kDravikMethodSpecialName;
constexpr uint32_t kInvoke = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot;
constexpr uint32_t kField = kDravikFieldPrivate | kDravikFieldNotSerialized;

const DravikAttributeDefinition kRequiredByNativeCode[] = {{"VorlaEngine.RequiredByNativeCodeAttribute"}};

constexpr const char* kExtension = "VorlaEngine.AudioSourceExtension";
constexpr const char* kListenerExtension = "VorlaEngine.AudioListenerExtension";

const DravikFieldDefinition kAudioSourceFields[] = {
    {"spatializerExtension", kExtension, offsetof(AudioSourceScript, spatializerExtension), kField},
    {"ambisonicExtension", kExtension, offsetof(AudioSourceScript, ambisonicExtension), kField},
};
const DravikMethodDefinition kAudioSourceMethods[] = {
    {"get_clip", "VorlaEngine.AudioClip", "", kGetter, DravikInstanceThunkFor<&AudioSourceGetClip>},
    {"get_isPlaying", "System.Boolean", "", kGetter, DravikInstanceThunkFor<&AudioSourceIsPlaying>},
    {"get_spatialize", "System.Boolean", "", kGetter, DravikInstanceThunkFor<&AudioSourceSpatializeInternal>},
    {"get_spatializeInternal", "System.Boolean", "", kPrivateGetter, DravikInstanceThunkFor<&AudioSourceSpatializeInternal>},
    {"PlayOneShot", "System.Void", "VorlaEngine.AudioClip", kPublic, DravikInstanceThunkFor<&AudioSourcePlayOneShot>},
    {"PlayOneShot", "System.Void", "VorlaEngine.AudioClip,System.Single", kPublic, DravikInstanceThunkFor<&AudioSourcePlayOneShotScaled>},
    {"PlayOneShotHelper", "System.Void", "VorlaEngine.AudioClip,System.Single", kPrivate,
     DravikInstanceThunkFor<&AudioSourcePlayOneShotHelper>},
    {"GetNumExtensionProperties", "System.Int32", "", kPublic, DravikInstanceThunkFor<&AudioSourceGetNumExtensionProperties>},
    {"ReadExtensionName", "VorlaEngine.PropertyName", "System.Int32", kPublic, DravikInstanceThunkFor<&AudioSourceReadExtensionName>},
    {"INTERNAL_CALL_ReadExtensionName", "System.Void", "VorlaEngine.AudioSource,System.Int32,VorlaEngine.PropertyName&", kPrivateStatic,
     DravikThunkFor<&AudioSourceInternalReadExtensionName>},
    {"ReadExtensionPropertyName", "VorlaEngine.PropertyName", "System.Int32", kPublic,
     DravikInstanceThunkFor<&AudioSourceReadExtensionPropertyName>},
    {"INTERNAL_CALL_ReadExtensionPropertyName", "System.Void", "VorlaEngine.AudioSource,System.Int32,VorlaEngine.PropertyName&",
     kPrivateStatic, DravikThunkFor<&AudioSourceInternalReadExtensionPropertyName>},
    {"ReadExtensionPropertyValue", "System.Single", "System.Int32", kPublic, DravikInstanceThunkFor<&AudioSourceReadExtensionPropertyValue>},
    {"ClearExtensionProperties", "System.Void", "VorlaEngine.PropertyName", kPublic,
     DravikInstanceThunkFor<&AudioSourceClearExtensionProperties>},
    {"INTERNAL_CALL_ClearExtensionProperties", "System.Void", "VorlaEngine.AudioSource,VorlaEngine.PropertyName&", kPrivateStatic,
     DravikThunkFor<&AudioSourceInternalClearExtensionProperties>},
    {"AddSpatializerExtension", kExtension, "System.Type", kPublic, DravikInstanceThunkFor<&AudioSourceAddSpatializerExtension>},
    {"AddAmbisonicExtension", kExtension, "System.Type", kPublic, DravikInstanceThunkFor<&AudioSourceAddAmbisonicExtension>},
};

const DravikFieldDefinition kAudioListenerFields[] = {
    {"spatializerExtension", kListenerExtension, offsetof(AudioListenerScript, spatializerExtension), kField},
};
const DravikMethodDefinition kAudioListenerMethods[] = {
    {"GetNumExtensionProperties", "System.Int32", "", kPublic, DravikInstanceThunkFor<&AudioListenerGetNumExtensionProperties>},
    {"ReadExtensionName", "VorlaEngine.PropertyName", "System.Int32", kPublic, DravikInstanceThunkFor<&AudioListenerReadExtensionName>},
    {"INTERNAL_CALL_ReadExtensionName", "System.Void", "VorlaEngine.AudioListener,System.Int32,VorlaEngine.PropertyName&", kPrivateStatic,
     DravikThunkFor<&AudioListenerInternalReadExtensionName>},
    {"ReadExtensionPropertyName", "VorlaEngine.PropertyName", "System.Int32", kPublic,
     DravikInstanceThunkFor<&AudioListenerReadExtensionPropertyName>},
    {"INTERNAL_CALL_ReadExtensionPropertyName", "System.Void", "VorlaEngine.AudioListener,System.Int32,VorlaEngine.PropertyName&",
     kPrivateStatic, DravikThunkFor<&AudioListenerInternalReadExtensionPropertyName>},
    {"ReadExtensionPropertyValue", "System.Single", "System.Int32", kPublic,
     DravikInstanceThunkFor<&AudioListenerReadExtensionPropertyValue>},
    {"ClearExtensionProperties", "System.Void", "VorlaEngine.PropertyName", kPublic,
     DravikInstanceThunkFor<&AudioListenerClearExtensionProperties>},
    {"INTERNAL_CALL_ClearExtensionProperties", "System.Void", "VorlaEngine.AudioListener,VorlaEngine.PropertyName&", kPrivateStatic,
     DravikThunkFor<&AudioListenerInternalClearExtensionProperties>},
    {"AddExtension", kListenerExtension, "System.Type", kPublic, DravikInstanceThunkFor<&AudioListenerAddExtension>},
};

const DravikFieldDefinition kAudioClipFields[] = {
    {"m_PCMReaderCallback", "VorlaEngine.AudioClip/PCMReaderCallback", offsetof(AudioClipScript, m_PCMReaderCallback), kField},
    {"m_PCMSetPositionCallback", "VorlaEngine.AudioClip/PCMSetPositionCallback", offsetof(AudioClipScript, m_PCMSetPositionCallback), kField},
};
const DravikMethodDefinition kAudioClipMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&AudioClipConstruct>},
    {"get_ambisonic", "System.Boolean", "", kGetter, DravikInstanceThunkFor<&AudioClipAmbisonic>},
    {"InvokePCMReaderCallback_Internal", "System.Void", "System.Single[]", kPrivate, DravikInstanceThunkFor<&AudioClipInvokePCMReaderCallback>,
     kRequiredByNativeCode},
    {"InvokePCMSetPositionCallback_Internal", "System.Void", "System.Int32", kPrivate,
     DravikInstanceThunkFor<&AudioClipInvokePCMSetPositionCallback>, kRequiredByNativeCode},
};
// The asynchronous pair of each queues the call on the class library's thread pool.
const DravikMethodDefinition kPCMReaderCallbackMethods[] = {
    {"Invoke", "System.Void", "System.Single[]", kInvoke, &DelegateInvoke},
    {"BeginInvoke", "System.IAsyncResult", "System.Single[],System.AsyncCallback,System.Object", kInvoke, &dravik_delegate_begin_invoke},
    {"EndInvoke", "System.Void", "System.IAsyncResult", kInvoke, &dravik_delegate_end_invoke},
};
const DravikMethodDefinition kPCMSetPositionCallbackMethods[] = {
    {"Invoke", "System.Void", "System.Int32", kInvoke, &DelegateInvoke},
    {"BeginInvoke", "System.IAsyncResult", "System.Int32,System.AsyncCallback,System.Object", kInvoke, &dravik_delegate_begin_invoke},
    {"EndInvoke", "System.Void", "System.IAsyncResult", kInvoke, &dravik_delegate_end_invoke},
};

constexpr const char* kHandler = "VorlaEngine.AudioSettings/AudioConfigurationChangeHandler";
const DravikFieldDefinition kAudioSettingsFields[] = {
    {"OnAudioConfigurationChanged", kHandler, offsetof(AudioSettingsStatics, OnAudioConfigurationChanged),
     kDravikFieldPrivate | kDravikFieldStatic},
};
const DravikMethodDefinition kAudioSettingsMethods[] = {
    {"add_OnAudioConfigurationChanged", "System.Void", kHandler, kEventAccessor, DravikThunkFor<&AddConfigurationChanged>},
    {"remove_OnAudioConfigurationChanged", "System.Void", kHandler, kEventAccessor, DravikThunkFor<&RemoveConfigurationChanged>},
    {"GetSpatializerPluginName", "System.String", "", kPublicStatic, DravikThunkFor<&AudioSettingsGetSpatializerPluginName>},
    {"GetAmbisonicDecoderPluginName", "System.String", "", kPublicStatic, DravikThunkFor<&AudioSettingsGetAmbisonicDecoderPluginName>},
    {"InvokeOnAudioConfigurationChanged", "System.Void", "System.Boolean", kPrivateStatic,
     DravikThunkFor<&AudioSettingsInvokeOnAudioConfigurationChanged>, kRequiredByNativeCode},
    {"InvokeOnAudioManagerUpdate", "System.Void", "", kPrivateStatic, DravikThunkFor<&AudioSettingsInvokeOnAudioManagerUpdate>,
     kRequiredByNativeCode},
    {"InvokeOnAudioSourcePlay", "System.Void", "VorlaEngine.AudioSource", kPrivateStatic,
     DravikThunkFor<&AudioSettingsInvokeOnAudioSourcePlay>, kRequiredByNativeCode},
};
const DravikMethodDefinition kConfigurationChangeHandlerMethods[] = {
    {"Invoke", "System.Void", "System.Boolean", kInvoke, &DelegateInvoke},
    {"BeginInvoke", "System.IAsyncResult", "System.Boolean,System.AsyncCallback,System.Object", kInvoke, &dravik_delegate_begin_invoke},
    {"EndInvoke", "System.Void", "System.IAsyncResult", kInvoke, &dravik_delegate_end_invoke},
};

constexpr uint32_t kSealed = kDravikClassPublic | kDravikClassSealed;
constexpr uint32_t kNestedDelegate = kDravikClassNestedPublic | kDravikClassSealed;
constexpr uint32_t kDelegateSize = sizeof(CorlibDelegate);

const DravikClassDefinition kClasses[] = {
    {"VorlaEngine", "AudioBehaviour", "VorlaEngine.Behaviour", kDravikClassPublic, sizeof(AudioBehaviourScript)},
    {"VorlaEngine", "AudioSource", "VorlaEngine.AudioBehaviour", kSealed, sizeof(AudioSourceScript), kAudioSourceFields, kAudioSourceMethods},
    {"VorlaEngine", "AudioListener", "VorlaEngine.AudioBehaviour", kSealed, sizeof(AudioListenerScript), kAudioListenerFields,
     kAudioListenerMethods},
    {"VorlaEngine", "AudioClip", "VorlaEngine.Object", kSealed, sizeof(AudioClipScript), kAudioClipFields, kAudioClipMethods},
    {"VorlaEngine", "PCMReaderCallback", "System.MulticastDelegate", kNestedDelegate, kDelegateSize, {}, kPCMReaderCallbackMethods, {}, {},
     "VorlaEngine.AudioClip"},
    {"VorlaEngine", "PCMSetPositionCallback", "System.MulticastDelegate", kNestedDelegate, kDelegateSize, {},
     kPCMSetPositionCallbackMethods, {}, {}, "VorlaEngine.AudioClip"},
    {"VorlaEngine", "AudioSettings", nullptr, kSealed, sizeof(DravikObject), kAudioSettingsFields, kAudioSettingsMethods, {}, {}, nullptr,
     sizeof(AudioSettingsStatics)},
    {"VorlaEngine", "AudioConfigurationChangeHandler", "System.MulticastDelegate", kNestedDelegate, kDelegateSize, {},
     kConfigurationChangeHandlerMethods, {}, {}, "VorlaEngine.AudioSettings"},
};
} // namespace

std::span<const DravikClassDefinition> GetAudioComponentScriptClasses()
{
    return kClasses;
}
} // namespace VorlaAudioScripts
