#include "Scripts/Engine/PlayableScripts.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Engine/FinalizeAfter.h"

#include <cstddef>
#include <cstring>
#include <limits>

namespace VorlaEngineScripts
{
namespace
{
constexpr int32_t kNullPlayableVersion = 10;
constexpr int32_t kNullOutputVersion = std::numeric_limits<int32_t>::max();

DravikObject* Object(void* self)
{
    return static_cast<DravikObject*>(self);
}

DravikClass* CoreClass(const char* nameSpace, const char* name)
{
    return dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), nameSpace, name);
}

template<class T>
T Unboxed(DravikObject* boxed)
{
    return *static_cast<T*>(dravik_object_unbox(boxed));
}

// The class library's hashes: an integer is itself; a pointer folds its halves.
int32_t PointerHash(const void* pointer)
{
    const uint64_t bits = reinterpret_cast<uintptr_t>(pointer);
    return int32_t(uint32_t(bits) ^ uint32_t(bits >> 32));
}

// ---- PlayableHandle ----

struct PlayableStatics
{
    PlayableScript m_NullPlayable;
};

struct PlayableOutputStatics
{
    PlayableOutputHandleScript m_NullPlayableOutput;
};

struct PlayableBindingScript
{
    DravikObject* streamName;
    int32_t streamType;
    DravikObject* sourceObject;
    DravikObject* sourceBindingType;
};

struct PlayableBindingStatics
{
    DravikArray* None;
    double DefaultDuration;
};

template<class Statics>
Statics& StaticsOf(const char* nameSpace, const char* name)
{
    return *static_cast<Statics*>(dravik_class_get_static_data(CoreClass(nameSpace, name)));
}

bool CompareVersion(PlayableHandleScript x, PlayableHandleScript y)
{
    return x.m_Handle == y.m_Handle && x.m_Version == y.m_Version;
}

bool PlayableHandleObjectEquals(PlayableHandleScript* self, DravikObject* other)
{
    if (other == nullptr || dravik_object_get_class(other) != ScriptClassOf<PlayableHandleScript>())
        return false;
    return CompareVersion(*self, Unboxed<PlayableHandleScript>(other));
}

int32_t PlayableHandleHashCode(PlayableHandleScript* self)
{
    return PointerHash(self->m_Handle) ^ self->m_Version;
}

bool PlayableHandleIsValidMember(PlayableHandleScript* self)
{
    return PlayableHandleIsValid(*self);
}

DravikObject* PlayableHandleGetPlayableTypeMember(PlayableHandleScript* self)
{
    return PlayableHandleGetPlayableType(*self);
}

// ---- PlayableOutputHandle ----

PlayableOutputHandleScript PlayableOutputHandleNull()
{
    return PlayableOutputHandleScript{nullptr, kNullOutputVersion};
}

bool OutputCompareVersion(PlayableOutputHandleScript x, PlayableOutputHandleScript y)
{
    return x.m_Handle == y.m_Handle && x.m_Version == y.m_Version;
}

bool PlayableOutputHandleObjectEquals(PlayableOutputHandleScript* self, DravikObject* other)
{
    if (other == nullptr || dravik_object_get_class(other) != ScriptClassOf<PlayableOutputHandleScript>())
        return false;
    return OutputCompareVersion(*self, Unboxed<PlayableOutputHandleScript>(other));
}

int32_t PlayableOutputHandleHashCode(PlayableOutputHandleScript* self)
{
    return PointerHash(self->m_Handle) ^ self->m_Version;
}

// ---- Typed wrappers: one handle each ----

struct PlayableOutputScript
{
    PlayableOutputHandleScript m_Handle;
};

void PlayableConstruct(PlayableScript* self, PlayableHandleScript handle)
{
    self->m_Handle = handle;
}

PlayableHandleScript WrapperGetHandle(PlayableScript* self)
{
    return self->m_Handle;
}

bool WrapperEquals(PlayableScript* self, PlayableScript other)
{
    return PlayableHandleEquals(self->m_Handle, other.m_Handle);
}

void PlayableClassConstructor()
{
    StaticsOf<PlayableStatics>("VorlaEngine.Playables", "Playable").m_NullPlayable = PlayableScript{{nullptr, kNullPlayableVersion}};
}

void PlayableOutputConstruct(PlayableOutputScript* self, PlayableOutputHandleScript handle)
{
    self->m_Handle = handle;
}

PlayableOutputHandleScript PlayableOutputGetHandle(PlayableOutputScript* self)
{
    return self->m_Handle;
}

bool PlayableOutputEquals(PlayableOutputScript* self, PlayableOutputScript other)
{
    return OutputCompareVersion(self->m_Handle, other.m_Handle);
}

PlayableOutputScript PlayableOutputNull()
{
    return PlayableOutputScript{StaticsOf<PlayableOutputStatics>("VorlaEngine.Playables", "PlayableOutput").m_NullPlayableOutput};
}

void PlayableOutputClassConstructor()
{
    StaticsOf<PlayableOutputStatics>("VorlaEngine.Playables", "PlayableOutput").m_NullPlayableOutput = PlayableOutputHandleNull();
}

// ---- PlayableBinding ----

void PlayableBindingClassConstructor()
{
    PlayableBindingStatics& s = StaticsOf<PlayableBindingStatics>("VorlaEngine.Playables", "PlayableBinding");
    s.None = dravik_array_new(CoreClass("VorlaEngine.Playables", "PlayableBinding"), 0);
    s.DefaultDuration = std::numeric_limits<double>::infinity();
}

DravikObject* BindingStreamName(PlayableBindingScript* self) { return self->streamName; }
void BindingSetStreamName(PlayableBindingScript* self, DravikObject* value) { self->streamName = value; }
int32_t BindingStreamType(PlayableBindingScript* self) { return self->streamType; }
void BindingSetStreamType(PlayableBindingScript* self, int32_t value) { self->streamType = value; }
DravikObject* BindingSourceObject(PlayableBindingScript* self) { return self->sourceObject; }
void BindingSetSourceObject(PlayableBindingScript* self, DravikObject* value) { self->sourceObject = value; }
DravikObject* BindingSourceBindingType(PlayableBindingScript* self) { return self->sourceBindingType; }
void BindingSetSourceBindingType(PlayableBindingScript* self, DravikObject* value) { self->sourceBindingType = value; }

// ---- PlayableAsset and PlayableBehaviour ----

void PlayableAssetConstruct(PlayableAssetScript* self)
{
    DravikMethod* base = dravik_class_get_method_from_name(ScriptClassOf<ScriptableObjectScript>(), ".ctor", 0);
    dravik_runtime_invoke(base, self, nullptr, nullptr);
}

double PlayableAssetDuration(PlayableAssetScript*)
{
    return StaticsOf<PlayableBindingStatics>("VorlaEngine.Playables", "PlayableBinding").DefaultDuration;
}

DravikMethod* AssetMethod(const char* name, int parameters)
{
    return dravik_class_get_method_from_name(ScriptClassOf<PlayableAssetScript>(), name, parameters);
}

void PlayableBehaviourConstruct(DravikObject*) {}

// The base's frame calls do nothing; the director calls only overrides.
void BehaviourHandleCall(DravikObject*, PlayableHandleScript) {}
void BehaviourFrameCall(DravikObject*, PlayableHandleScript, FrameDataScript) {}
void BehaviourProcessFrame(DravikObject*, PlayableHandleScript, FrameDataScript, DravikObject*) {}

DravikObject* PlayableBehaviourClone(DravikObject* self)
{
    return dravik_object_clone(self);
}

// ---- AnimationCurve and Gradient ----


void AnimationCurveConstructWithKeys(AnimationCurveScript* self, DravikArray* keys)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.AnimationCurve::Init(VorlaEngine.Keyframe[])", Object(self), keys);
}

void AnimationCurveConstruct(AnimationCurveScript* self)
{
    AnimationCurveConstructWithKeys(self, nullptr);
}

void AnimationCurveCleanup(DravikObject* self)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.AnimationCurve::Cleanup()", self);
}

void GradientConstruct(GradientScript* self)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Gradient::Init()", Object(self));
}

void GradientCleanup(DravikObject* self)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Gradient::Cleanup()", self);
}

// ---- Tables ----

constexpr uint32_t kPublic = kDravikMethodPublic;
constexpr uint32_t kGetter = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kCtor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
constexpr uint32_t kPrivateStatic = kDravikMethodPrivate | kDravikMethodStatic;
constexpr uint32_t kStaticGetter = kPublicStatic | kDravikMethodSpecialName;
constexpr uint32_t kOperator = kPublicStatic | kDravikMethodSpecialName;
constexpr uint32_t kCctor = kPrivateStatic | kDravikMethodSpecialName;
constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodVirtual;
constexpr uint32_t kFinalizer = kDravikMethodFamily | kDravikMethodVirtual;
const DravikAttributeDefinition kRequiredByNativeCode[] = {{"VorlaEngine.RequiredByNativeCodeAttribute"}};

const DravikFieldDefinition kHandleFields[] = {
    {"m_Handle", "System.IntPtr", offsetof(PlayableHandleScript, m_Handle), kDravikFieldFamily},
    {"m_Version", "System.Int32", offsetof(PlayableHandleScript, m_Version), kDravikFieldFamily},
};
const DravikMethodDefinition kPlayableHandleMethods[] = {
    {"get_Null", "VorlaEngine.Playables.PlayableHandle", "", kStaticGetter, DravikThunkFor<&PlayableHandleNull>},
    {"op_Equality", "System.Boolean", "VorlaEngine.Playables.PlayableHandle,VorlaEngine.Playables.PlayableHandle", kOperator,
     DravikThunkFor<&PlayableHandleEquals>},
    {"CompareVersion", "System.Boolean", "VorlaEngine.Playables.PlayableHandle,VorlaEngine.Playables.PlayableHandle", kPrivateStatic,
     DravikThunkFor<&CompareVersion>},
    {"Equals", "System.Boolean", "System.Object", kOverride, DravikInstanceThunkFor<&PlayableHandleObjectEquals>},
    {"GetHashCode", "System.Int32", "", kOverride, DravikInstanceThunkFor<&PlayableHandleHashCode>},
    {"IsValid", "System.Boolean", "", kPublic, DravikInstanceThunkFor<&PlayableHandleIsValidMember>},
    {"GetPlayableType", "System.Type", "", kPublic, DravikInstanceThunkFor<&PlayableHandleGetPlayableTypeMember>},
    {"SetInputCount", "System.Void", "System.Int32", kPublic, DravikInstanceThunkFor<&PlayableHandleSetInputCount>},
    {"SetOutputCount", "System.Void", "System.Int32", kPublic, DravikInstanceThunkFor<&PlayableHandleSetOutputCount>},
};
const DravikMethodDefinition kPlayableOutputHandleMethods[] = {
    {"get_Null", "VorlaEngine.Playables.PlayableOutputHandle", "", kStaticGetter, DravikThunkFor<&PlayableOutputHandleNull>},
    {"op_Equality", "System.Boolean", "VorlaEngine.Playables.PlayableOutputHandle,VorlaEngine.Playables.PlayableOutputHandle", kOperator,
     DravikThunkFor<&OutputCompareVersion>},
    {"CompareVersion", "System.Boolean", "VorlaEngine.Playables.PlayableOutputHandle,VorlaEngine.Playables.PlayableOutputHandle",
     kPrivateStatic, DravikThunkFor<&OutputCompareVersion>},
    {"Equals", "System.Boolean", "System.Object", kOverride, DravikInstanceThunkFor<&PlayableOutputHandleObjectEquals>},
    {"GetHashCode", "System.Int32", "", kOverride, DravikInstanceThunkFor<&PlayableOutputHandleHashCode>},
};

const DravikFieldDefinition kPlayableFields[] = {
    {"m_Handle", "VorlaEngine.Playables.PlayableHandle", offsetof(PlayableScript, m_Handle), kDravikFieldPrivate},
    {"m_NullPlayable", "VorlaEngine.Playables.Playable", offsetof(PlayableStatics, m_NullPlayable),
     kDravikFieldPrivate | kDravikFieldStatic},
};
const DravikMethodDefinition kPlayableMethods[] = {
    {".cctor", "System.Void", "", kCctor, DravikThunkFor<&PlayableClassConstructor>},
    {".ctor", "System.Void", "VorlaEngine.Playables.PlayableHandle", kCtor, DravikInstanceThunkFor<&PlayableConstruct>},
    {"get_Null", "VorlaEngine.Playables.Playable", "", kStaticGetter, DravikThunkFor<&PlayableNull>},
    {"GetHandle", "VorlaEngine.Playables.PlayableHandle", "", kPublic, DravikInstanceThunkFor<&WrapperGetHandle>},
    {"Equals", "System.Boolean", "VorlaEngine.Playables.Playable", kPublic, DravikInstanceThunkFor<&WrapperEquals>},
};
// CameraPlayable, MaterialEffectPlayable and TextureMixerPlayable: a handle, its getter and equality.
const DravikFieldDefinition kTypedPlayableFields[] = {
    {"m_Handle", "VorlaEngine.Playables.PlayableHandle", offsetof(PlayableScript, m_Handle), kDravikFieldPrivate},
};
const DravikMethodDefinition kCameraPlayableMethods[] = {
    {"GetHandle", "VorlaEngine.Playables.PlayableHandle", "", kPublic, DravikInstanceThunkFor<&WrapperGetHandle>},
    {"Equals", "System.Boolean", "VorlaEngine.Experimental.Playables.CameraPlayable", kPublic, DravikInstanceThunkFor<&WrapperEquals>},
};
const DravikMethodDefinition kMaterialEffectPlayableMethods[] = {
    {"GetHandle", "VorlaEngine.Playables.PlayableHandle", "", kPublic, DravikInstanceThunkFor<&WrapperGetHandle>},
    {"Equals", "System.Boolean", "VorlaEngine.Experimental.Playables.MaterialEffectPlayable", kPublic,
     DravikInstanceThunkFor<&WrapperEquals>},
};
const DravikMethodDefinition kTextureMixerPlayableMethods[] = {
    {"GetHandle", "VorlaEngine.Playables.PlayableHandle", "", kPublic, DravikInstanceThunkFor<&WrapperGetHandle>},
    {"Equals", "System.Boolean", "VorlaEngine.Experimental.Playables.TextureMixerPlayable", kPublic,
     DravikInstanceThunkFor<&WrapperEquals>},
};

// Typed outputs wrap the output handle alone.
const DravikFieldDefinition kTypedOutputFields[] = {
    {"m_Handle", "VorlaEngine.Playables.PlayableOutputHandle", offsetof(PlayableOutputScript, m_Handle), kDravikFieldPrivate},
};
const DravikFieldDefinition kPlayableOutputFields[] = {
    {"m_Handle", "VorlaEngine.Playables.PlayableOutputHandle", offsetof(PlayableOutputScript, m_Handle), kDravikFieldPrivate},
    {"m_NullPlayableOutput", "VorlaEngine.Playables.PlayableOutputHandle", offsetof(PlayableOutputStatics, m_NullPlayableOutput),
     kDravikFieldPrivate | kDravikFieldStatic},
};
const DravikMethodDefinition kPlayableOutputMethods[] = {
    {".cctor", "System.Void", "", kCctor, DravikThunkFor<&PlayableOutputClassConstructor>},
    {".ctor", "System.Void", "VorlaEngine.Playables.PlayableOutputHandle", kCtor, DravikInstanceThunkFor<&PlayableOutputConstruct>},
    {"get_Null", "VorlaEngine.Playables.PlayableOutput", "", kStaticGetter, DravikThunkFor<&PlayableOutputNull>},
    {"GetHandle", "VorlaEngine.Playables.PlayableOutputHandle", "", kPublic, DravikInstanceThunkFor<&PlayableOutputGetHandle>},
    {"Equals", "System.Boolean", "VorlaEngine.Playables.PlayableOutput", kPublic, DravikInstanceThunkFor<&PlayableOutputEquals>},
};

const DravikFieldDefinition kGraphFields[] = {
    {"m_Handle", "System.IntPtr", offsetof(PlayableGraphScript, m_Handle), kDravikFieldFamily},
    {"m_Version", "System.Int32", offsetof(PlayableGraphScript, m_Version), kDravikFieldFamily},
};

const DravikMethodDefinition kGraphMethods[] = {
    {"CreateScriptPlayable", "VorlaEngine.Playables.PlayableHandle", "System.Type", kPublic,
     DravikInstanceThunkFor<&PlayableGraphCreateScriptPlayable>},
};

const DravikFieldDefinition kFrameDataFields[] = {
    {"m_FrameID", "System.UInt64", offsetof(FrameDataScript, m_FrameID), kDravikFieldFamily},
    {"m_DeltaTime", "System.Double", offsetof(FrameDataScript, m_DeltaTime), kDravikFieldFamily},
    {"m_Weight", "System.Single", offsetof(FrameDataScript, m_Weight), kDravikFieldFamily},
    {"m_EffectiveWeight", "System.Single", offsetof(FrameDataScript, m_EffectiveWeight), kDravikFieldFamily},
    {"m_EffectiveParentDelay", "System.Double", offsetof(FrameDataScript, m_EffectiveParentDelay), kDravikFieldFamily},
    {"m_EffectiveParentSpeed", "System.Single", offsetof(FrameDataScript, m_EffectiveParentSpeed), kDravikFieldFamily},
    {"m_EffectiveSpeed", "System.Single", offsetof(FrameDataScript, m_EffectiveSpeed), kDravikFieldFamily},
    {"m_Flags", "System.Int32", offsetof(FrameDataScript, m_Flags), kDravikFieldFamily},
};

const DravikFieldDefinition kDataStreamTypeFields[] = {
    VORLA_ENUM_MEMBER("VorlaEngine.Playables.DataStreamType", "Animation", 0),
    VORLA_ENUM_MEMBER("VorlaEngine.Playables.DataStreamType", "Audio", 1),
    VORLA_ENUM_MEMBER("VorlaEngine.Playables.DataStreamType", "Texture", 2),
    VORLA_ENUM_MEMBER("VorlaEngine.Playables.DataStreamType", "None", 3),
};
const DravikFieldDefinition kPlayableBindingFields[] = {
    {"<streamName>k__BackingField", "System.String", offsetof(PlayableBindingScript, streamName), kDravikFieldPrivate},
    {"<streamType>k__BackingField", "VorlaEngine.Playables.DataStreamType", offsetof(PlayableBindingScript, streamType),
     kDravikFieldPrivate},
    {"<sourceObject>k__BackingField", "VorlaEngine.Object", offsetof(PlayableBindingScript, sourceObject), kDravikFieldPrivate},
    {"<sourceBindingType>k__BackingField", "System.Type", offsetof(PlayableBindingScript, sourceBindingType), kDravikFieldPrivate},
    {"None", "VorlaEngine.Playables.PlayableBinding[]", offsetof(PlayableBindingStatics, None),
     kDravikFieldPublic | kDravikFieldStatic | kDravikFieldInitOnly},
    {"DefaultDuration", "System.Double", offsetof(PlayableBindingStatics, DefaultDuration),
     kDravikFieldPublic | kDravikFieldStatic | kDravikFieldInitOnly},
};
const DravikMethodDefinition kPlayableBindingMethods[] = {
    {".cctor", "System.Void", "", kCctor, DravikThunkFor<&PlayableBindingClassConstructor>},
    {"get_streamName", "System.String", "", kGetter, DravikInstanceThunkFor<&BindingStreamName>},
    {"set_streamName", "System.Void", "System.String", kGetter, DravikInstanceThunkFor<&BindingSetStreamName>},
    {"get_streamType", "VorlaEngine.Playables.DataStreamType", "", kGetter, DravikInstanceThunkFor<&BindingStreamType>},
    {"set_streamType", "System.Void", "VorlaEngine.Playables.DataStreamType", kGetter, DravikInstanceThunkFor<&BindingSetStreamType>},
    {"get_sourceObject", "VorlaEngine.Object", "", kGetter, DravikInstanceThunkFor<&BindingSourceObject>},
    {"set_sourceObject", "System.Void", "VorlaEngine.Object", kGetter, DravikInstanceThunkFor<&BindingSetSourceObject>},
    {"get_sourceBindingType", "System.Type", "", kGetter, DravikInstanceThunkFor<&BindingSourceBindingType>},
    {"set_sourceBindingType", "System.Void", "System.Type", kGetter, DravikInstanceThunkFor<&BindingSetSourceBindingType>},
};

const DravikMethodDefinition kPlayableAssetMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&PlayableAssetConstruct>},
    {"get_duration", "System.Double", "", kGetter | kDravikMethodVirtual | kDravikMethodNewSlot, DravikInstanceThunkFor<&PlayableAssetDuration>},
    {"CreatePlayable", "VorlaEngine.Playables.Playable", "VorlaEngine.Playables.PlayableGraph,VorlaEngine.GameObject",
     kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodAbstract, nullptr},
    {"Internal_CreatePlayable", "System.Void",
     "VorlaEngine.Playables.PlayableAsset,VorlaEngine.Playables.PlayableGraph,VorlaEngine.GameObject,System.IntPtr", kPrivateStatic,
     DravikThunkFor<&PlayableAssetInternalCreatePlayable>, kRequiredByNativeCode},
    {"Internal_GetPlayableAssetDuration", "System.Void", "VorlaEngine.Playables.PlayableAsset,System.IntPtr", kPrivateStatic,
     DravikThunkFor<&PlayableAssetInternalGetPlayableAssetDuration>, kRequiredByNativeCode},
};
constexpr uint32_t kNewVirtual = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot;
constexpr const char* kHandleParameter = "VorlaEngine.Playables.PlayableHandle";
constexpr const char* kFrameParameters = "VorlaEngine.Playables.PlayableHandle,VorlaEngine.Playables.FrameData";
const DravikMethodDefinition kPlayableBehaviourMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&PlayableBehaviourConstruct>},
    {"Clone", "System.Object", "", kNewVirtual, DravikInstanceThunkFor<&PlayableBehaviourClone>},
    {"OnGraphStart", "System.Void", kHandleParameter, kNewVirtual, DravikInstanceThunkFor<&BehaviourHandleCall>},
    {"OnGraphStop", "System.Void", kHandleParameter, kNewVirtual, DravikInstanceThunkFor<&BehaviourHandleCall>},
    {"OnPlayableCreate", "System.Void", kHandleParameter, kNewVirtual, DravikInstanceThunkFor<&BehaviourHandleCall>},
    {"OnPlayableDestroy", "System.Void", kHandleParameter, kNewVirtual, DravikInstanceThunkFor<&BehaviourHandleCall>},
    {"OnBehaviourPlay", "System.Void", kFrameParameters, kNewVirtual, DravikInstanceThunkFor<&BehaviourFrameCall>},
    {"OnBehaviourPause", "System.Void", kFrameParameters, kNewVirtual, DravikInstanceThunkFor<&BehaviourFrameCall>},
    {"OnBehaviourDelay", "System.Void", kFrameParameters, kNewVirtual, DravikInstanceThunkFor<&BehaviourFrameCall>},
    {"PrepareData", "System.Void", kFrameParameters, kNewVirtual, DravikInstanceThunkFor<&BehaviourFrameCall>},
    {"PrepareFrame", "System.Void", kFrameParameters, kNewVirtual, DravikInstanceThunkFor<&BehaviourFrameCall>},
    {"ProcessFrame", "System.Void", "VorlaEngine.Playables.PlayableHandle,VorlaEngine.Playables.FrameData,System.Object",
     kNewVirtual, DravikInstanceThunkFor<&BehaviourProcessFrame>},
};

const DravikFieldDefinition kKeyframeFields[] = {
    {"m_Time", "System.Single", offsetof(KeyframeScript, m_Time), kDravikFieldPrivate},
    {"m_Value", "System.Single", offsetof(KeyframeScript, m_Value), kDravikFieldPrivate},
    {"m_InTangent", "System.Single", offsetof(KeyframeScript, m_InTangent), kDravikFieldPrivate},
    {"m_OutTangent", "System.Single", offsetof(KeyframeScript, m_OutTangent), kDravikFieldPrivate},
};
const DravikFieldDefinition kAnimationCurveFields[] = {
    {"m_Ptr", "System.IntPtr", offsetof(AnimationCurveScript, m_Ptr), kDravikFieldFamily},
};
const DravikMethodDefinition kAnimationCurveMethods[] = {
    {".ctor", "System.Void", "VorlaEngine.Keyframe[]", kCtor, DravikInstanceThunkFor<&AnimationCurveConstructWithKeys>},
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&AnimationCurveConstruct>},
    {"Finalize", "System.Void", "", kFinalizer, DravikInstanceThunkFor<&FinalizeAfter<&AnimationCurveCleanup>>},
};
const DravikFieldDefinition kGradientFields[] = {
    {"m_Ptr", "System.IntPtr", offsetof(GradientScript, m_Ptr), kDravikFieldFamily},
};
const DravikMethodDefinition kGradientMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&GradientConstruct>},
    {"Finalize", "System.Void", "", kFinalizer, DravikInstanceThunkFor<&FinalizeAfter<&GradientCleanup>>},
};

constexpr uint32_t kValue = kDravikClassPublic | kDravikClassSealed;
const DravikClassDefinition kPlayableClasses[] = {
    {"VorlaEngine.Playables", "PlayableHandle", "System.ValueType", kValue, sizeof(PlayableHandleScript), kHandleFields,
     kPlayableHandleMethods},
    {"VorlaEngine.Playables", "PlayableOutputHandle", "System.ValueType", kValue, sizeof(PlayableOutputHandleScript), kHandleFields,
     kPlayableOutputHandleMethods},
    {"VorlaEngine.Playables", "Playable", "System.ValueType", kValue, sizeof(PlayableScript), kPlayableFields, kPlayableMethods, {}, {},
     nullptr, sizeof(PlayableStatics)},
    {"VorlaEngine.Playables", "PlayableOutput", "System.ValueType", kValue, sizeof(PlayableOutputScript), kPlayableOutputFields,
     kPlayableOutputMethods, {}, {}, nullptr, sizeof(PlayableOutputStatics)},
    {"VorlaEngine.Experimental.Playables", "CameraPlayable", "System.ValueType", kValue, sizeof(PlayableScript), kTypedPlayableFields,
     kCameraPlayableMethods},
    {"VorlaEngine.Experimental.Playables", "MaterialEffectPlayable", "System.ValueType", kValue, sizeof(PlayableScript),
     kTypedPlayableFields, kMaterialEffectPlayableMethods},
    {"VorlaEngine.Experimental.Playables", "TextureMixerPlayable", "System.ValueType", kValue, sizeof(PlayableScript),
     kTypedPlayableFields, kTextureMixerPlayableMethods},
    {"VorlaEngine.Playables", "ScriptPlayableOutput", "System.ValueType", kValue, sizeof(PlayableOutputScript), kTypedOutputFields},
    {"VorlaEngine.Experimental.Playables", "TexturePlayableOutput", "System.ValueType", kValue, sizeof(PlayableOutputScript),
     kTypedOutputFields},
    {"VorlaEngine.Playables", "PlayableGraph", "System.ValueType", kValue, sizeof(PlayableGraphScript), kGraphFields, kGraphMethods},
    {"VorlaEngine.Playables", "FrameData", "System.ValueType", kValue, sizeof(FrameDataScript), kFrameDataFields},
    {"VorlaEngine.Playables", "DataStreamType", "System.Enum", kValue, 0, kDataStreamTypeFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {"VorlaEngine.Playables", "PlayableBinding", "System.ValueType", kValue, sizeof(PlayableBindingScript), kPlayableBindingFields,
     kPlayableBindingMethods, {}, {}, nullptr, sizeof(PlayableBindingStatics)},
    {"VorlaEngine.Playables", "PlayableAsset", "VorlaEngine.ScriptableObject", kDravikClassPublic | kDravikClassAbstract,
     sizeof(PlayableAssetScript), {}, kPlayableAssetMethods},
    {"VorlaEngine.Playables", "PlayableBehaviour", nullptr, kDravikClassPublic | kDravikClassAbstract, sizeof(DravikObject), {},
     kPlayableBehaviourMethods},
    {"VorlaEngine", "Keyframe", "System.ValueType", kValue, sizeof(KeyframeScript), kKeyframeFields},
    {"VorlaEngine", "AnimationCurve", nullptr, kValue, sizeof(AnimationCurveScript), kAnimationCurveFields, kAnimationCurveMethods},
    {"VorlaEngine", "Gradient", nullptr, kDravikClassPublic, sizeof(GradientScript), kGradientFields, kGradientMethods},
};
} // namespace

PlayableHandleScript PlayableHandleNull()
{
    return PlayableHandleScript{nullptr, kNullPlayableVersion};
}

bool PlayableHandleEquals(PlayableHandleScript x, PlayableHandleScript y)
{
    return CompareVersion(x, y);
}

bool PlayableHandleIsValid(PlayableHandleScript handle)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Playables.PlayableHandle::IsValid_Injected(VorlaEngine.Playables.PlayableHandle&)",
                               &handle);
}

DravikObject* PlayableHandleGetPlayableType(PlayableHandleScript handle)
{
    return VORLA_INTERNAL_CALL(DravikObject*,
                               "VorlaEngine.Playables.PlayableHandle::GetPlayableType_Injected(VorlaEngine.Playables.PlayableHandle&)",
                               &handle);
}

bool PlayableHandleIsPlayableOfType(PlayableHandleScript handle, DravikObject* type)
{
    return PlayableHandleGetPlayableType(handle) == type;
}

void PlayableHandleSetInputCount(PlayableHandleScript* handle, int32_t count)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Playables.PlayableHandle::SetInputCount_Injected(VorlaEngine.Playables.PlayableHandle&,System.Int32)",
                        handle, count);
}

void PlayableHandleSetOutputCount(PlayableHandleScript* handle, int32_t count)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Playables.PlayableHandle::SetOutputCount_Injected(VorlaEngine.Playables.PlayableHandle&,System.Int32)",
                        handle, count);
}

PlayableHandleScript PlayableGraphCreateScriptPlayable(PlayableGraphScript* graph, DravikObject* behaviourType)
{
    PlayableHandleScript handle = PlayableHandleNull();
    VORLA_INTERNAL_CALL(void,
                        "VorlaEngine.Playables.PlayableGraph::CreateScriptPlayable_Injected(VorlaEngine.Playables.PlayableGraph&,System.Type,VorlaEngine.Playables.PlayableHandle&)",
                        graph, behaviourType, &handle);
    return handle;
}

PlayableScript PlayableNull()
{
    return StaticsOf<PlayableStatics>("VorlaEngine.Playables", "Playable").m_NullPlayable;
}

void PlayableAssetInternalCreatePlayable(PlayableAssetScript* asset, PlayableGraphScript graph, DravikObject* owner, void* result)
{
    PlayableScript playable = PlayableNull();
    if (!CompareBaseObjects(&asset->base.base, nullptr))
    {
        static DravikMethod* const create = AssetMethod("CreatePlayable", 2);
        void* params[] = {&graph, owner};
        playable = Unboxed<PlayableScript>(dravik_runtime_invoke_virtual(create, Object(asset), params, nullptr));
    }
    std::memcpy(result, &playable.m_Handle, sizeof(PlayableHandleScript));
}

void PlayableAssetInternalGetPlayableAssetDuration(PlayableAssetScript* asset, void* result)
{
    static DravikMethod* const duration = AssetMethod("get_duration", 0);
    const double value = Unboxed<double>(dravik_runtime_invoke_virtual(duration, Object(asset), nullptr, nullptr));
    std::memcpy(result, &value, sizeof(double));
}

AnimationCurveScript* NewAnimationCurve(DravikArray* keys)
{
    auto* curve = reinterpret_cast<AnimationCurveScript*>(dravik_object_new(ScriptClassOf<AnimationCurveScript>()));
    AnimationCurveConstructWithKeys(curve, keys);
    return curve;
}

GradientScript* NewGradient()
{
    auto* gradient = reinterpret_cast<GradientScript*>(dravik_object_new(ScriptClassOf<GradientScript>()));
    GradientConstruct(gradient);
    return gradient;
}

std::span<const DravikClassDefinition> GetPlayableScriptClasses()
{
    return kPlayableClasses;
}
} // namespace VorlaEngineScripts
