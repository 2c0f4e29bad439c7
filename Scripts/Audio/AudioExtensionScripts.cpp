#include "Scripts/Audio/AudioExtensionScripts.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibReflection.h"

#include <cstddef>
#include <string>

namespace VorlaAudioScripts
{
using VorlaEngineScripts::PropertyNameScript;
using VorlaEngineScripts::ScriptClassOf;

namespace
{
struct ManagerClass
{
    static constexpr const char* kScriptClassName = "VorlaEngine.AudioExtensionManager";
};

constexpr const char* kModuleAssemblyName = "VorlaEngine.AudioModule, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

PropertyNameScript PropertyNameOf(DravikString* name)
{
    PropertyNameScript result{0};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.PropertyNameUtils::PropertyNameFromString_Injected(System.String,VorlaEngine.PropertyName&)", name,
                        &result);
    return result;
}

// A virtual operation of the extension classes, run as the object's class overrides it.
void CallVirtual(DravikObject* target, DravikClass* declaring, const char* name, int count, void** params)
{
    DravikMethod* method = dravik_class_get_method_from_name(declaring, name, count);
    dravik_runtime_invoke_virtual(method, target, params, nullptr);
}

DravikObject* Object(void* script)
{
    return static_cast<DravikObject*>(script);
}

void SourceExtensionPlay(AudioSourceExtensionScript* extension)
{
    CallVirtual(Object(extension), ScriptClassOf<AudioSourceExtensionScript>(), "Play", 0, nullptr);
}

void SourceExtensionStop(AudioSourceExtensionScript* extension)
{
    CallVirtual(Object(extension), ScriptClassOf<AudioSourceExtensionScript>(), "Stop", 0, nullptr);
}

void SourceExtensionUpdate(AudioSourceExtensionScript* extension)
{
    CallVirtual(Object(extension), ScriptClassOf<AudioSourceExtensionScript>(), "ExtensionUpdate", 0, nullptr);
}

void ListenerExtensionUpdate(AudioListenerExtensionScript* extension)
{
    CallVirtual(Object(extension), ScriptClassOf<AudioListenerExtensionScript>(), "ExtensionUpdate", 0, nullptr);
}

template<class Extension>
void WriteExtensionProperty(Extension* extension, PropertyNameScript propertyName, float value)
{
    void* params[] = {&propertyName, &value};
    CallVirtual(Object(extension), ScriptClassOf<Extension>(), "WriteExtensionProperty", 2, params);
}

DravikString* TypeNameOf(DravikObject* object)
{
    return dravik_string_new(dravik_class_get_name(dravik_object_get_class(object)));
}

// List element i of a list of references.
template<class T>
T*& ElementAt(DravikObject* list, int32_t index)
{
    return *static_cast<T**>(dravik_list_element_addr(list, index));
}

void RemoveLast(DravikObject* list)
{
    DravikMethod* removeAt = dravik_class_get_method_from_name(dravik_object_get_class(list), "RemoveAt", 1);
    int32_t last = dravik_list_count(list) - 1;
    void* params[] = {&last};
    dravik_runtime_invoke(removeAt, list, params, nullptr);
}

// ---- AudioSourceExtension, AudioListenerExtension ----

void SourceExtensionConstruct(AudioSourceExtensionScript* self)
{
    DravikMethod* baseConstructor = dravik_class_get_method_from_name(ScriptClassOf<VorlaEngineScripts::ScriptableObjectScript>(), ".ctor", 0);
    dravik_runtime_invoke(baseConstructor, self, nullptr, nullptr);
    self->m_ExtensionManagerUpdateIndex = -1;
}

void EmptyWrite(DravikObject*, PropertyNameScript, float) {}
void Empty(DravikObject*) {}

AudioSourceScript* SourceExtensionGetSource(AudioSourceExtensionScript* self)
{
    return self->m_audioSource;
}

void SourceExtensionSetSource(AudioSourceExtensionScript* self, AudioSourceScript* source)
{
    self->m_audioSource = source;
}

AudioListenerScript* ListenerExtensionGetListener(AudioListenerExtensionScript* self)
{
    return self->m_audioListener;
}

void ListenerExtensionSetListener(AudioListenerExtensionScript* self, AudioListenerScript* listener)
{
    self->m_audioListener = listener;
}

// ---- Definitions ----

void DefinitionConstruct(AudioExtensionDefinitionScript* self, DravikString* nameSpace, DravikString* subnamespace, DravikString* typeName)
{
    self->m_Namespace = nameSpace;
    self->m_Subnamespace = subnamespace;
    self->m_TypeName = typeName;
    self->m_ExtensionType = nullptr;
}

void SpatializerDefinitionConstruct(AudioSpatializerExtensionDefinitionScript* self, PropertyNameScript name,
                                    AudioExtensionDefinitionScript* definition)
{
    self->spatializerName = name;
    self->definition = definition;
}

void AmbisonicDefinitionConstruct(AudioAmbisonicExtensionDefinitionScript* self, PropertyNameScript name,
                                  AudioExtensionDefinitionScript* definition)
{
    self->ambisonicPluginName = name;
    self->definition = definition;
}

std::string Utf8(DravikString* text)
{
    return text != nullptr ? dravik_string_to_utf8(text) : std::string();
}

// ---- AudioExtensionManager ----

void ManagerClassConstructor()
{
    AudioExtensionManagerStatics& s = ExtensionManagerStatics();
    s.m_ListenerSpatializerExtensionDefinitions = dravik_list_new(ScriptClassOf<AudioSpatializerExtensionDefinitionScript>(), 0);
    s.m_SourceSpatializerExtensionDefinitions = dravik_list_new(ScriptClassOf<AudioSpatializerExtensionDefinitionScript>(), 0);
    s.m_SourceAmbisonicDecoderExtensionDefinitions = dravik_list_new(ScriptClassOf<AudioAmbisonicExtensionDefinitionScript>(), 0);
    s.m_SourceExtensionsToUpdate = dravik_list_new(ScriptClassOf<AudioSourceExtensionScript>(), 0);
}

DravikObject* ManagerGetAudioListener()
{
    return VORLA_INTERNAL_CALL(DravikObject*, "VorlaEngine.AudioExtensionManager::GetAudioListener()");
}
} // namespace

DravikObject* AudioExtensionDefinitionGetExtensionType(AudioExtensionDefinitionScript* self)
{
    dravik_raise_if_null(self);
    if (self->m_ExtensionType != nullptr)
        return self->m_ExtensionType;
    const std::string name = Utf8(self->m_Namespace) + "." + Utf8(self->m_Subnamespace) + "." + Utf8(self->m_TypeName);
    DravikClass* klass = dravik_class_from_qualified_name((name + ", " + kModuleAssemblyName).c_str());
    if (klass == nullptr)
        klass = dravik_class_from_qualified_name(name.c_str());
    self->m_ExtensionType = klass != nullptr ? dravik_class_get_type_object(klass) : nullptr;
    return self->m_ExtensionType;
}

AudioExtensionManagerStatics& ExtensionManagerStatics()
{
    return *static_cast<AudioExtensionManagerStatics*>(dravik_class_get_static_data(ScriptClassOf<ManagerClass>()));
}

// The built-in set is empty in this system.
void AudioExtensionManagerRegisterBuiltinDefinitions()
{
    ExtensionManagerStatics().m_BuiltinDefinitionsRegistered = true;
}

AudioSourceExtensionScript* AudioExtensionManagerAddSpatializerExtension(AudioSourceScript* source)
{
    if (!AudioSourceSpatializeInternal(source))
        return nullptr;
    if (IsAlive(source->spatializerExtension))
        return source->spatializerExtension;
    AudioExtensionManagerRegisterBuiltinDefinitions();
    const PropertyNameScript plugin = PropertyNameOf(AudioSettingsGetSpatializerPluginName());
    DravikObject* definitions = ExtensionManagerStatics().m_SourceSpatializerExtensionDefinitions;
    for (int32_t i = 0; i < dravik_list_count(definitions); ++i)
    {
        AudioSpatializerExtensionDefinitionScript* definition = ElementAt<AudioSpatializerExtensionDefinitionScript>(definitions, i);
        dravik_raise_if_null(definition);
        if (definition->spatializerName.id != plugin.id)
            continue;
        AudioSourceExtensionScript* extension =
            AudioSourceAddSpatializerExtension(source, AudioExtensionDefinitionGetExtensionType(definition->definition));
        if (!IsAlive(extension))
            continue;
        extension->m_audioSource = source;
        source->spatializerExtension = extension;
        AudioExtensionManagerWriteSourceExtensionProperties(extension, TypeNameOf(Object(extension)));
        return extension;
    }
    return nullptr;
}

AudioSourceExtensionScript* AudioExtensionManagerAddAmbisonicDecoderExtension(AudioSourceScript* source)
{
    dravik_raise_if_null(source);
    if (IsAlive(source->ambisonicExtension))
        return source->ambisonicExtension;
    AudioExtensionManagerRegisterBuiltinDefinitions();
    const PropertyNameScript plugin = PropertyNameOf(AudioSettingsGetAmbisonicDecoderPluginName());
    DravikObject* definitions = ExtensionManagerStatics().m_SourceAmbisonicDecoderExtensionDefinitions;
    for (int32_t i = 0; i < dravik_list_count(definitions); ++i)
    {
        AudioAmbisonicExtensionDefinitionScript* definition = ElementAt<AudioAmbisonicExtensionDefinitionScript>(definitions, i);
        dravik_raise_if_null(definition);
        if (definition->ambisonicPluginName.id != plugin.id)
            continue;
        AudioSourceExtensionScript* extension =
            AudioSourceAddAmbisonicExtension(source, AudioExtensionDefinitionGetExtensionType(definition->definition));
        if (!IsAlive(extension))
            continue;
        extension->m_audioSource = source;
        source->ambisonicExtension = extension;
        return extension;
    }
    return nullptr;
}

AudioListenerExtensionScript* AudioExtensionManagerAddListenerSpatializerExtension(AudioListenerScript* listener)
{
    dravik_raise_if_null(listener);
    if (IsAlive(listener->spatializerExtension))
        return listener->spatializerExtension;
    AudioExtensionManagerRegisterBuiltinDefinitions();
    DravikObject* definitions = ExtensionManagerStatics().m_ListenerSpatializerExtensionDefinitions;
    // Asked every frame: without definitions no name can match, and reading
    // the plug-in names would make two managed strings a frame.
    if (dravik_list_count(definitions) == 0)
        return nullptr;
    const PropertyNameScript spatializer = PropertyNameOf(AudioSettingsGetSpatializerPluginName());
    const PropertyNameScript ambisonic = PropertyNameOf(AudioSettingsGetAmbisonicDecoderPluginName());
    for (int32_t i = 0; i < dravik_list_count(definitions); ++i)
    {
        AudioSpatializerExtensionDefinitionScript* definition = ElementAt<AudioSpatializerExtensionDefinitionScript>(definitions, i);
        dravik_raise_if_null(definition);
        if (definition->spatializerName.id != spatializer.id && definition->spatializerName.id != ambisonic.id)
            continue;
        AudioListenerExtensionScript* extension =
            AudioListenerAddExtension(listener, AudioExtensionDefinitionGetExtensionType(definition->definition));
        if (!IsAlive(extension))
            continue;
        extension->m_audioListener = listener;
        listener->spatializerExtension = extension;
        AudioExtensionManagerWriteListenerExtensionProperties(extension, TypeNameOf(Object(extension)));
        return extension;
    }
    return nullptr;
}

void AudioExtensionManagerWriteSourceExtensionProperties(AudioSourceExtensionScript* extension, DravikString* extensionName)
{
    dravik_raise_if_null(extension);
    PropertyNameScript& stored = ExtensionManagerStatics().m_SpatializerExtensionName;
    if (stored.id == 0)
        stored = PropertyNameOf(extensionName);
    AudioSourceScript* source = extension->m_audioSource;
    for (int32_t i = 0;; ++i)
    {
        if (i >= AudioSourceGetNumExtensionProperties(source))
        {
            AudioSourceClearExtensionProperties(source, stored);
            return;
        }
        if (AudioSourceReadExtensionName(source, i).id == stored.id)
            WriteExtensionProperty(extension, AudioSourceReadExtensionPropertyName(source, i), AudioSourceReadExtensionPropertyValue(source, i));
    }
}

void AudioExtensionManagerWriteListenerExtensionProperties(AudioListenerExtensionScript* extension, DravikString* extensionName)
{
    dravik_raise_if_null(extension);
    PropertyNameScript& stored = ExtensionManagerStatics().m_ListenerSpatializerExtensionName;
    if (stored.id == 0)
        stored = PropertyNameOf(extensionName);
    AudioListenerScript* listener = extension->m_audioListener;
    for (int32_t i = 0;; ++i)
    {
        if (i >= AudioListenerGetNumExtensionProperties(listener))
        {
            AudioListenerClearExtensionProperties(listener, stored);
            return;
        }
        if (AudioListenerReadExtensionName(listener, i).id == stored.id)
            WriteExtensionProperty(extension, AudioListenerReadExtensionPropertyName(listener, i),
                                   AudioListenerReadExtensionPropertyValue(listener, i));
    }
}

void AudioExtensionManagerGetReadyToPlay(AudioSourceExtensionScript* extension)
{
    if (!IsAlive(extension))
        return;
    SourceExtensionPlay(extension);
    AudioExtensionManagerAddExtensionToManager(extension);
}

void AudioExtensionManagerAddExtensionToManager(AudioSourceExtensionScript* extension)
{
    AudioExtensionManagerRegisterBuiltinDefinitions();
    dravik_raise_if_null(extension);
    if (extension->m_ExtensionManagerUpdateIndex != -1)
        return;
    DravikObject* list = ExtensionManagerStatics().m_SourceExtensionsToUpdate;
    dravik_list_add(list, extension);
    extension->m_ExtensionManagerUpdateIndex = dravik_list_count(list) - 1;
}

void AudioExtensionManagerRemoveExtensionFromManager(AudioSourceExtensionScript* extension)
{
    dravik_raise_if_null(extension);
    DravikObject* list = ExtensionManagerStatics().m_SourceExtensionsToUpdate;
    const int32_t position = extension->m_ExtensionManagerUpdateIndex;
    const int32_t count = dravik_list_count(list);
    if (position >= 0 && position < count)
    {
        AudioSourceExtensionScript* last = ElementAt<AudioSourceExtensionScript>(list, count - 1);
        ElementAt<AudioSourceExtensionScript>(list, position) = last;
        last->m_ExtensionManagerUpdateIndex = position;
        RemoveLast(list);
    }
    extension->m_ExtensionManagerUpdateIndex = -1;
}

void AudioExtensionManagerUpdate()
{
    AudioExtensionManagerRegisterBuiltinDefinitions();
    DravikObject* listener = ManagerGetAudioListener();
    if (listener != nullptr && dravik_object_isinst(listener, ScriptClassOf<AudioListenerScript>()) != nullptr && IsAlive(listener))
        if (AudioListenerExtensionScript* extension =
                AudioExtensionManagerAddListenerSpatializerExtension(reinterpret_cast<AudioListenerScript*>(listener)))
            ListenerExtensionUpdate(extension);

    AudioExtensionManagerStatics& s = ExtensionManagerStatics();
    DravikObject* list = s.m_SourceExtensionsToUpdate;
    for (int32_t i = 0; i < dravik_list_count(list); ++i)
        SourceExtensionUpdate(ElementAt<AudioSourceExtensionScript>(list, i));

    // About an eighth of the list a frame: a large list is examined over several frames.
    if (s.m_NextStopIndex >= dravik_list_count(list))
        s.m_NextStopIndex = 0;
    const int32_t count = dravik_list_count(list);
    if (count == 0)
        return;
    const int32_t visits = count / 8 + 1;
    for (int32_t visit = 0; visit < visits && dravik_list_count(list) > 0; ++visit)
    {
        AudioSourceExtensionScript* extension = ElementAt<AudioSourceExtensionScript>(list, s.m_NextStopIndex);
        AudioSourceScript* source = extension->m_audioSource;
        const bool keeps = IsAlive(source) && VorlaEngineScripts::GetEnabled(&source->base.base) && AudioSourceIsPlaying(source);
        if (keeps)
            ++s.m_NextStopIndex;
        else
        {
            SourceExtensionStop(extension);
            AudioExtensionManagerRemoveExtensionFromManager(extension);
        }
        if (s.m_NextStopIndex >= dravik_list_count(list))
            s.m_NextStopIndex = 0;
    }
}

namespace
{
// ---- Tables ----

constexpr uint32_t kPublic = kDravikMethodPublic | kDravikMethodHideBySig;
constexpr uint32_t kVirtual = kDravikMethodPublic | kDravikMethodHideBySig | kDravikMethodVirtual | kDravikMethodNewSlot;
constexpr uint32_t kCtor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kStatic = kDravikMethodPublic | kDravikMethodStatic;
constexpr uint32_t kPrivateStatic = kDravikMethodPrivate | kDravikMethodStatic;
constexpr uint32_t kCctor = kDravikMethodPrivate | kDravikMethodStatic | kDravikMethodSpecialName;
constexpr uint32_t kStaticField = kDravikFieldPrivate | kDravikFieldStatic;

constexpr const char* kSourceExtension = "VorlaEngine.AudioSourceExtension";
constexpr const char* kListenerExtension = "VorlaEngine.AudioListenerExtension";
constexpr const char* kDefinition = "VorlaEngine.AudioExtensionDefinition";
constexpr const char* kSpatializerDefinition = "VorlaEngine.AudioSpatializerExtensionDefinition";
constexpr const char* kAmbisonicDefinition = "VorlaEngine.AudioAmbisonicExtensionDefinition";

const DravikFieldDefinition kSourceExtensionFields[] = {
    {"m_audioSource", "VorlaEngine.AudioSource", offsetof(AudioSourceExtensionScript, m_audioSource), kDravikFieldFamily},
    {"m_ExtensionManagerUpdateIndex", "System.Int32", offsetof(AudioSourceExtensionScript, m_ExtensionManagerUpdateIndex),
     kDravikFieldFamily | kDravikFieldNotSerialized},
};
const DravikMethodDefinition kSourceExtensionMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&SourceExtensionConstruct>},
    {"WriteExtensionProperty", "System.Void", "VorlaEngine.PropertyName,System.Single", kVirtual, DravikInstanceThunkFor<&EmptyWrite>},
    {"Play", "System.Void", "", kVirtual, DravikInstanceThunkFor<&Empty>},
    {"Stop", "System.Void", "", kVirtual, DravikInstanceThunkFor<&Empty>},
    {"ExtensionUpdate", "System.Void", "", kVirtual, DravikInstanceThunkFor<&Empty>},
    {"get_audioSource", "VorlaEngine.AudioSource", "", kAccessor, DravikInstanceThunkFor<&SourceExtensionGetSource>},
    {"set_audioSource", "System.Void", "VorlaEngine.AudioSource", kAccessor, DravikInstanceThunkFor<&SourceExtensionSetSource>},
};
const DravikFieldDefinition kListenerExtensionFields[] = {
    {"m_audioListener", "VorlaEngine.AudioListener", offsetof(AudioListenerExtensionScript, m_audioListener), kDravikFieldFamily},
};
const DravikMethodDefinition kListenerExtensionMethods[] = {
    {"WriteExtensionProperty", "System.Void", "VorlaEngine.PropertyName,System.Single", kVirtual, DravikInstanceThunkFor<&EmptyWrite>},
    {"ExtensionUpdate", "System.Void", "", kVirtual, DravikInstanceThunkFor<&Empty>},
    {"get_audioListener", "VorlaEngine.AudioListener", "", kAccessor, DravikInstanceThunkFor<&ListenerExtensionGetListener>},
    {"set_audioListener", "System.Void", "VorlaEngine.AudioListener", kAccessor, DravikInstanceThunkFor<&ListenerExtensionSetListener>},
};

const DravikFieldDefinition kDefinitionFields[] = {
    {"m_Namespace", "System.String", offsetof(AudioExtensionDefinitionScript, m_Namespace), kDravikFieldPrivate},
    {"m_Subnamespace", "System.String", offsetof(AudioExtensionDefinitionScript, m_Subnamespace), kDravikFieldPrivate},
    {"m_TypeName", "System.String", offsetof(AudioExtensionDefinitionScript, m_TypeName), kDravikFieldPrivate},
    {"m_ExtensionType", "System.Type", offsetof(AudioExtensionDefinitionScript, m_ExtensionType), kDravikFieldPrivate},
};
const DravikMethodDefinition kDefinitionMethods[] = {
    {".ctor", "System.Void", "System.String,System.String,System.String", kCtor, DravikInstanceThunkFor<&DefinitionConstruct>},
    {"GetExtensionType", "System.Type", "", kPublic, DravikInstanceThunkFor<&AudioExtensionDefinitionGetExtensionType>},
};
const DravikFieldDefinition kSpatializerDefinitionFields[] = {
    {"spatializerName", "VorlaEngine.PropertyName", offsetof(AudioSpatializerExtensionDefinitionScript, spatializerName), kDravikFieldPublic},
    {"definition", kDefinition, offsetof(AudioSpatializerExtensionDefinitionScript, definition), kDravikFieldPublic},
};
const DravikMethodDefinition kSpatializerDefinitionMethods[] = {
    {".ctor", "System.Void", "VorlaEngine.PropertyName,VorlaEngine.AudioExtensionDefinition", kCtor,
     DravikInstanceThunkFor<&SpatializerDefinitionConstruct>},
};
const DravikFieldDefinition kAmbisonicDefinitionFields[] = {
    {"ambisonicPluginName", "VorlaEngine.PropertyName", offsetof(AudioAmbisonicExtensionDefinitionScript, ambisonicPluginName),
     kDravikFieldPublic},
    {"definition", kDefinition, offsetof(AudioAmbisonicExtensionDefinitionScript, definition), kDravikFieldPublic},
};
const DravikMethodDefinition kAmbisonicDefinitionMethods[] = {
    {".ctor", "System.Void", "VorlaEngine.PropertyName,VorlaEngine.AudioExtensionDefinition", kCtor,
     DravikInstanceThunkFor<&AmbisonicDefinitionConstruct>},
};

#define VORLA_LIST(T) "System.Collections.Generic.List`1<" T ">"
const DravikFieldDefinition kManagerFields[] = {
    {"m_ListenerSpatializerExtensionDefinitions", VORLA_LIST("VorlaEngine.AudioSpatializerExtensionDefinition"),
     offsetof(AudioExtensionManagerStatics, m_ListenerSpatializerExtensionDefinitions), kStaticField},
    {"m_SourceSpatializerExtensionDefinitions", VORLA_LIST("VorlaEngine.AudioSpatializerExtensionDefinition"),
     offsetof(AudioExtensionManagerStatics, m_SourceSpatializerExtensionDefinitions), kStaticField},
    {"m_SourceAmbisonicDecoderExtensionDefinitions", VORLA_LIST("VorlaEngine.AudioAmbisonicExtensionDefinition"),
     offsetof(AudioExtensionManagerStatics, m_SourceAmbisonicDecoderExtensionDefinitions), kStaticField},
    {"m_SourceExtensionsToUpdate", VORLA_LIST("VorlaEngine.AudioSourceExtension"),
     offsetof(AudioExtensionManagerStatics, m_SourceExtensionsToUpdate), kStaticField},
    {"m_NextStopIndex", "System.Int32", offsetof(AudioExtensionManagerStatics, m_NextStopIndex), kStaticField},
    {"m_BuiltinDefinitionsRegistered", "System.Boolean", offsetof(AudioExtensionManagerStatics, m_BuiltinDefinitionsRegistered), kStaticField},
    {"m_SpatializerExtensionName", "VorlaEngine.PropertyName", offsetof(AudioExtensionManagerStatics, m_SpatializerExtensionName), kStaticField},
    {"m_ListenerSpatializerExtensionName", "VorlaEngine.PropertyName",
     offsetof(AudioExtensionManagerStatics, m_ListenerSpatializerExtensionName), kStaticField},
};
#undef VORLA_LIST
const DravikMethodDefinition kManagerMethods[] = {
    {".cctor", "System.Void", "", kCctor, DravikThunkFor<&ManagerClassConstructor>},
    {"GetAudioListener", "VorlaEngine.Object", "", kPrivateStatic, DravikThunkFor<&ManagerGetAudioListener>},
    {"RegisterBuiltinDefinitions", "System.Void", "", kStatic, DravikThunkFor<&AudioExtensionManagerRegisterBuiltinDefinitions>},
    {"AddSpatializerExtension", kSourceExtension, "VorlaEngine.AudioSource", kStatic,
     DravikThunkFor<&AudioExtensionManagerAddSpatializerExtension>},
    {"AddAmbisonicDecoderExtension", kSourceExtension, "VorlaEngine.AudioSource", kStatic,
     DravikThunkFor<&AudioExtensionManagerAddAmbisonicDecoderExtension>},
    {"AddSpatializerExtension", kListenerExtension, "VorlaEngine.AudioListener", kStatic,
     DravikThunkFor<&AudioExtensionManagerAddListenerSpatializerExtension>},
    {"WriteExtensionProperties", "System.Void", "VorlaEngine.AudioSourceExtension,System.String", kStatic,
     DravikThunkFor<&AudioExtensionManagerWriteSourceExtensionProperties>},
    {"WriteExtensionProperties", "System.Void", "VorlaEngine.AudioListenerExtension,System.String", kStatic,
     DravikThunkFor<&AudioExtensionManagerWriteListenerExtensionProperties>},
    {"GetReadyToPlay", "System.Void", kSourceExtension, kStatic, DravikThunkFor<&AudioExtensionManagerGetReadyToPlay>},
    {"AddExtensionToManager", "System.Void", kSourceExtension, kStatic, DravikThunkFor<&AudioExtensionManagerAddExtensionToManager>},
    {"RemoveExtensionFromManager", "System.Void", kSourceExtension, kStatic,
     DravikThunkFor<&AudioExtensionManagerRemoveExtensionFromManager>},
    {"Update", "System.Void", "", kStatic, DravikThunkFor<&AudioExtensionManagerUpdate>},
};

constexpr uint32_t kClass = kDravikClassPublic;
constexpr uint32_t kStaticClass = kDravikClassPublic | kDravikClassSealed | kDravikClassAbstract;

const DravikClassDefinition kClasses[] = {
    {"VorlaEngine", "AudioSourceExtension", "VorlaEngine.ScriptableObject", kClass, sizeof(AudioSourceExtensionScript), kSourceExtensionFields,
     kSourceExtensionMethods},
    {"VorlaEngine", "AudioListenerExtension", "VorlaEngine.ScriptableObject", kClass, sizeof(AudioListenerExtensionScript),
     kListenerExtensionFields, kListenerExtensionMethods},
    {"VorlaEngine", "AudioExtensionDefinition", nullptr, kClass, sizeof(AudioExtensionDefinitionScript), kDefinitionFields, kDefinitionMethods},
    {"VorlaEngine", "AudioSpatializerExtensionDefinition", nullptr, kClass, sizeof(AudioSpatializerExtensionDefinitionScript),
     kSpatializerDefinitionFields, kSpatializerDefinitionMethods},
    {"VorlaEngine", "AudioAmbisonicExtensionDefinition", nullptr, kClass, sizeof(AudioAmbisonicExtensionDefinitionScript),
     kAmbisonicDefinitionFields, kAmbisonicDefinitionMethods},
    {"VorlaEngine", "AudioExtensionManager", nullptr, kStaticClass, sizeof(DravikObject), kManagerFields, kManagerMethods, {}, {}, nullptr,
     sizeof(AudioExtensionManagerStatics)},
};
} // namespace

std::span<const DravikClassDefinition> GetAudioExtensionScriptClasses()
{
    return kClasses;
}
} // namespace VorlaAudioScripts
