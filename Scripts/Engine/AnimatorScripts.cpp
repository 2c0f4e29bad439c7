/*
 * Gives the animator, animation event and bone types of the script world their C++ bodies, and
 * describes those types to the managed runtime. Script calls arrive through the thunks in the
 * method tables; the trigger and playable queries then go on to native code as internal calls. The
 * marshalling overloads convert a value field by field between its script and native layouts. Bone
 * strings are copied to native memory on the way out, so each filled bone form needs its
 * MarshalCleanup afterwards. The field tables take their offsets from the C++ structs, which keeps
 * script code and C++ on the same memory.
 */
#include "Scripts/Engine/AnimatorScripts.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/Allocator/MemoryMacros.h"

#include <cstring>
#include <string>

namespace VorlaEngineScripts
{
namespace
{
void AnimatorSetTriggerString(AnimatorScript* self, DravikString* name)
{
    // The text names the native function by class, method and parameter types, so it must agree
    // exactly with the signature the native side provides.
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Animator::SetTriggerString(System.String)", self, name);
}

void AnimatorResetTriggerString(AnimatorScript* self, DravikString* name)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Animator::ResetTriggerString(System.String)", self, name);
}

// Writes every field up to m_StateSender. The two info structs at the end are not touched, so a
// reader should look at m_Source before using them.
void AnimationEventConstruct(AnimationEventScript* self)
{
    // Both string fields get this one object, so a new event holds strings there and not null.
    DravikString* const literal = dravik_string_empty();
    self->m_Time = 0.0f;
    self->m_FunctionName = literal;
    self->m_StringParameter = literal;
    self->m_ObjectReferenceParameter = nullptr;
    self->m_FloatParameter = 0.0f;
    self->m_IntParameter = 0;
    self->m_MessageOptions = 0;
    // 0 means neither a legacy state nor an animator sent the event, which agrees with the null
    // m_StateSender below.
    self->m_Source = 0;
    self->m_StateSender = nullptr;
}

// Shared by both marshalling directions so that they raise the same exception with the same text.
// It must not return, because its callers are declared noreturn too.
[[noreturn]] void RaiseAnimationEventMarshalling()
{
    dravik_raise_exception(dravik_exception_from_name_msg(
        dravik_get_corlib(), "System.Runtime.InteropServices", "MarshalDirectiveException",
        "Cannot marshal field 'm_StateSender' of type 'AnimationEvent': Reference type field marshaling is not supported."));
}

// Makes a native copy that the caller owns and hands back through FreeNativeString. Null gives
// null, so a missing string stays distinct from an empty one, which still gets a one-byte block
// for its terminator.
char* NativeString(const DravikString* value)
{
    if (value == nullptr)
        return nullptr;
    const std::string utf8 = dravik_string_to_utf8(value);
    // The extra byte holds the terminator: "Hips" has 4 UTF-8 bytes and takes a block of 5. The
    // memory label has to be the one FreeNativeString uses.
    char* copy = static_cast<char*>(VORLA_MALLOC(kMemScriptingNativeRuntime, utf8.size() + 1));
    std::memcpy(copy, utf8.c_str(), utf8.size() + 1);
    return copy;
}

// The reverse of NativeString: builds a new managed string from UTF-8 text and keeps null as null.
// The native text is only read and remains with its owner.
DravikString* ScriptString(const char* value)
{
    return value != nullptr ? dravik_string_new(value) : nullptr;
}

// Takes the pointer by reference so that it can clear the caller's field as well as free the
// block.
void FreeNativeString(char*& value)
{
    if (value != nullptr)
        VORLA_FREE(kMemScriptingNativeRuntime, value);
    // With the field cleared, a second cleanup of the same form finds null and frees nothing.
    value = nullptr;
}

constexpr uint32_t kPublic = kDravikMethodPublic | kDravikMethodHideBySig;
constexpr uint32_t kPrivate = kDravikMethodPrivate | kDravikMethodHideBySig;
constexpr uint32_t kCtor = kDravikMethodPublic | kDravikMethodSpecialName;
// Sealed reference classes use this set; the value types use the next one, which adds sequential
// layout.
constexpr uint32_t kSealedClass = kDravikClassPublic | kDravikClassSealed;
constexpr uint32_t kValueType = kDravikClassPublic | kDravikClassSealed | kDravikClassSequentialLayout;

// Each row gives name, return type, parameter types, flags and thunk. The public trigger methods
// and their private String forms are separate rows, so script code can reach either pair, and both
// end in the same internal call.
const DravikMethodDefinition kAnimatorMethods[] = {
    {"SetTrigger", "System.Void", "System.String", kPublic, DravikInstanceThunkFor<&AnimatorSetTrigger>},
    {"ResetTrigger", "System.Void", "System.String", kPublic, DravikInstanceThunkFor<&AnimatorResetTrigger>},
    {"SetTriggerString", "System.Void", "System.String", kPrivate, DravikInstanceThunkFor<&AnimatorSetTriggerString>},
    {"ResetTriggerString", "System.Void", "System.String", kPrivate, DravikInstanceThunkFor<&AnimatorResetTriggerString>},
    {"get_hasBoundPlayables", "System.Boolean", "", kPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&AnimatorHasBoundPlayables>},
};

// Nine fields of four bytes each, which gives the 36 bytes the header asserts. Type names here
// must keep the width of the C++ members, since the offsets come from those members.
const DravikFieldDefinition kStateInfoFields[] = {
    {"m_Name", "System.Int32", offsetof(AnimatorStateInfoScript, m_Name), kDravikFieldPrivate},
    {"m_Path", "System.Int32", offsetof(AnimatorStateInfoScript, m_Path), kDravikFieldPrivate},
    {"m_FullPath", "System.Int32", offsetof(AnimatorStateInfoScript, m_FullPath), kDravikFieldPrivate},
    {"m_NormalizedTime", "System.Single", offsetof(AnimatorStateInfoScript, m_NormalizedTime), kDravikFieldPrivate},
    {"m_Length", "System.Single", offsetof(AnimatorStateInfoScript, m_Length), kDravikFieldPrivate},
    {"m_Speed", "System.Single", offsetof(AnimatorStateInfoScript, m_Speed), kDravikFieldPrivate},
    {"m_SpeedMultiplier", "System.Single", offsetof(AnimatorStateInfoScript, m_SpeedMultiplier), kDravikFieldPrivate},
    {"m_Tag", "System.Int32", offsetof(AnimatorStateInfoScript, m_Tag), kDravikFieldPrivate},
    {"m_Loop", "System.Int32", offsetof(AnimatorStateInfoScript, m_Loop), kDravikFieldPrivate},
};

const DravikFieldDefinition kClipInfoFields[] = {
    {"m_ClipInstanceID", "System.Int32", offsetof(AnimatorClipInfoScript, m_ClipInstanceID), kDravikFieldPrivate},
    {"m_Weight", "System.Single", offsetof(AnimatorClipInfoScript, m_Weight), kDravikFieldPrivate},
};

// The last two rows are structs stored inside the event, not references: m_AnimatorStateInfo
// starts at 72 and takes 36 bytes, so m_AnimatorClipInfo starts at 108.
const DravikFieldDefinition kAnimationEventFields[] = {
    {"m_Time", "System.Single", offsetof(AnimationEventScript, m_Time), kDravikFieldFamily},
    {"m_FunctionName", "System.String", offsetof(AnimationEventScript, m_FunctionName), kDravikFieldFamily},
    {"m_StringParameter", "System.String", offsetof(AnimationEventScript, m_StringParameter), kDravikFieldFamily},
    {"m_ObjectReferenceParameter", "VorlaEngine.Object", offsetof(AnimationEventScript, m_ObjectReferenceParameter), kDravikFieldFamily},
    {"m_FloatParameter", "System.Single", offsetof(AnimationEventScript, m_FloatParameter), kDravikFieldFamily},
    {"m_IntParameter", "System.Int32", offsetof(AnimationEventScript, m_IntParameter), kDravikFieldFamily},
    {"m_MessageOptions", "System.Int32", offsetof(AnimationEventScript, m_MessageOptions), kDravikFieldFamily},
    {"m_Source", "System.Int32", offsetof(AnimationEventScript, m_Source), kDravikFieldFamily},
    {"m_StateSender", "VorlaEngine.AnimationState", offsetof(AnimationEventScript, m_StateSender), kDravikFieldFamily},
    {"m_AnimatorStateInfo", "VorlaEngine.AnimatorStateInfo", offsetof(AnimationEventScript, m_AnimatorStateInfo), kDravikFieldFamily},
    {"m_AnimatorClipInfo", "VorlaEngine.AnimatorClipInfo", offsetof(AnimationEventScript, m_AnimatorClipInfo), kDravikFieldFamily},
};
const DravikMethodDefinition kAnimationEventMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&AnimationEventConstruct>},
};

// A System.Boolean takes one byte here. m_HasFixedDuration sits at 12 and m_Duration at 16, with
// three bytes of padding between them.
const DravikFieldDefinition kTransitionInfoFields[] = {
    {"m_FullPath", "System.Int32", offsetof(AnimatorTransitionInfoScript, m_FullPath), kDravikFieldPrivate},
    {"m_UserName", "System.Int32", offsetof(AnimatorTransitionInfoScript, m_UserName), kDravikFieldPrivate},
    {"m_Name", "System.Int32", offsetof(AnimatorTransitionInfoScript, m_Name), kDravikFieldPrivate},
    {"m_HasFixedDuration", "System.Boolean", offsetof(AnimatorTransitionInfoScript, m_HasFixedDuration), kDravikFieldPrivate},
    {"m_Duration", "System.Single", offsetof(AnimatorTransitionInfoScript, m_Duration), kDravikFieldPrivate},
    {"m_NormalizedTime", "System.Single", offsetof(AnimatorTransitionInfoScript, m_NormalizedTime), kDravikFieldPrivate},
    {"m_AnyState", "System.Boolean", offsetof(AnimatorTransitionInfoScript, m_AnyState), kDravikFieldPrivate},
    {"m_TransitionType", "System.Int32", offsetof(AnimatorTransitionInfoScript, m_TransitionType), kDravikFieldPrivate},
};

const DravikFieldDefinition kHumanLimitFields[] = {
    {"m_Min", "VorlaEngine.Vector3", offsetof(HumanLimitScript, m_Min), kDravikFieldPrivate},
    {"m_Max", "VorlaEngine.Vector3", offsetof(HumanLimitScript, m_Max), kDravikFieldPrivate},
    {"m_Center", "VorlaEngine.Vector3", offsetof(HumanLimitScript, m_Center), kDravikFieldPrivate},
    {"m_AxisLength", "System.Single", offsetof(HumanLimitScript, m_AxisLength), kDravikFieldPrivate},
    {"m_UseDefaultValues", "System.Int32", offsetof(HumanLimitScript, m_UseDefaultValues), kDravikFieldPrivate},
};

// The two string references fill the first 16 bytes and limit follows in place. The row for limit
// gives no access flag and so takes the default of DravikFieldDefinition.
const DravikFieldDefinition kHumanBoneFields[] = {
    {"m_BoneName", "System.String", offsetof(HumanBoneScript, m_BoneName), kDravikFieldPrivate},
    {"m_HumanName", "System.String", offsetof(HumanBoneScript, m_HumanName), kDravikFieldPrivate},
    {"limit", "VorlaEngine.HumanLimit", offsetof(HumanBoneScript, limit)},
};

// After the two references, position starts at 16, rotation at 28 (16 + 12) and scale at 44 (28 +
// 16), as the header asserts in part.
const DravikFieldDefinition kSkeletonBoneFields[] = {
    {"name", "System.String", offsetof(SkeletonBoneScript, name)},
    {"parentName", "System.String", offsetof(SkeletonBoneScript, parentName)},
    {"position", "VorlaEngine.Vector3", offsetof(SkeletonBoneScript, position)},
    {"rotation", "VorlaEngine.Quaternion", offsetof(SkeletonBoneScript, rotation)},
    {"scale", "VorlaEngine.Vector3", offsetof(SkeletonBoneScript, scale)},
};

// Each row gives namespace, name, base, flags, instance size, fields and methods. The sizes come
// from the same structs as the offsets, so a struct and its field table have to change together.
const DravikClassDefinition kClasses[] = {
    {"VorlaEngine", "Animator", "VorlaEngine.Behaviour", kSealedClass, sizeof(AnimatorScript), {}, kAnimatorMethods},
    {"VorlaEngine", "AnimatorStateInfo", "System.ValueType", kValueType, sizeof(AnimatorStateInfoScript), kStateInfoFields},
    {"VorlaEngine", "AnimatorClipInfo", "System.ValueType", kValueType, sizeof(AnimatorClipInfoScript), kClipInfoFields},
    {"VorlaEngine", "AnimationState", "VorlaEngine.TrackedReference", kSealedClass, sizeof(AnimationStateScript)},
    {"VorlaEngine", "AnimationEvent", nullptr, kSealedClass | kDravikClassSequentialLayout, sizeof(AnimationEventScript),
     kAnimationEventFields, kAnimationEventMethods},
    {"VorlaEngine", "AnimatorTransitionInfo", "System.ValueType", kValueType, sizeof(AnimatorTransitionInfoScript),
     kTransitionInfoFields},
    {"VorlaEngine", "HumanLimit", "System.ValueType", kValueType, sizeof(HumanLimitScript), kHumanLimitFields},
    {"VorlaEngine", "HumanBone", "System.ValueType", kValueType, sizeof(HumanBoneScript), kHumanBoneFields},
    {"VorlaEngine", "SkeletonBone", "System.ValueType", kValueType, sizeof(SkeletonBoneScript), kSkeletonBoneFields},
};
} // namespace

void AnimatorSetTrigger(AnimatorScript* self, DravikString* name)
{
    AnimatorSetTriggerString(self, name);
}

void AnimatorResetTrigger(AnimatorScript* self, DravikString* name)
{
    AnimatorResetTriggerString(self, name);
}

// Asks the native component on each call; nothing is remembered on the script side.
bool AnimatorHasBoundPlayables(AnimatorScript* self)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Animator::get_hasBoundPlayables()", self);
}

// The parameters are unnamed because neither is read: the exception is raised before any
// conversion, whatever the event holds.
void MarshalToNative(const AnimationEventScript&, AnimationEventNative&)
{
    RaiseAnimationEventMarshalling();
}

void MarshalFromNative(const AnimationEventNative&, AnimationEventScript&)
{
    RaiseAnimationEventMarshalling();
}

// Copies field by field because the flags differ in width between the two forms, although both
// structs are 32 bytes long.
void MarshalToNative(const AnimatorTransitionInfoScript& value, AnimatorTransitionInfoNative& native)
{
    native.m_FullPath = value.m_FullPath;
    native.m_UserName = value.m_UserName;
    native.m_Name = value.m_Name;
    // Writes all four bytes of the native flag. Copying the struct as raw memory would carry the
    // script side's padding bytes into it.
    native.m_HasFixedDuration = value.m_HasFixedDuration ? 1 : 0;
    native.m_Duration = value.m_Duration;
    native.m_NormalizedTime = value.m_NormalizedTime;
    native.m_AnyState = value.m_AnyState ? 1 : 0;
    native.m_TransitionType = value.m_TransitionType;
}

void MarshalFromNative(const AnimatorTransitionInfoNative& native, AnimatorTransitionInfoScript& value)
{
    value.m_FullPath = native.m_FullPath;
    value.m_UserName = native.m_UserName;
    value.m_Name = native.m_Name;
    // Any nonzero native value counts as true, so 2 becomes true just as 1 does, and the script
    // bool only ever holds 0 or 1.
    value.m_HasFixedDuration = native.m_HasFixedDuration != 0;
    value.m_Duration = native.m_Duration;
    value.m_NormalizedTime = native.m_NormalizedTime;
    value.m_AnyState = native.m_AnyState != 0;
    value.m_TransitionType = native.m_TransitionType;
}

// Allocates up to two strings and overwrites the pointers already in native without freeing them.
// A form that was filled before must go through MarshalCleanup first.
void MarshalToNative(const HumanBoneScript& value, HumanBoneNative& native)
{
    native.m_BoneName = NativeString(value.m_BoneName);
    native.m_HumanName = NativeString(value.m_HumanName);
    // HumanLimitScript holds only numbers, so one struct serves as both the script and the native
    // form.
    native.limit = value.limit;
}

// Gives value new managed strings. native still owns its text, so MarshalCleanup is needed after
// this call as well.
void MarshalFromNative(const HumanBoneNative& native, HumanBoneScript& value)
{
    value.m_BoneName = ScriptString(native.m_BoneName);
    value.m_HumanName = ScriptString(native.m_HumanName);
    value.limit = native.limit;
}

// Frees only the two strings; limit has nothing to release. The form may be filled again
// afterwards.
void MarshalCleanup(HumanBoneNative& native)
{
    FreeNativeString(native.m_BoneName);
    FreeNativeString(native.m_HumanName);
}

// Follows the same ownership rule as the human bone: both strings are fresh native copies, while
// the position, rotation and scale are plain values.
void MarshalToNative(const SkeletonBoneScript& value, SkeletonBoneNative& native)
{
    native.name = NativeString(value.name);
    native.parentName = NativeString(value.parentName);
    native.position = value.position;
    native.rotation = value.rotation;
    native.scale = value.scale;
}

void MarshalFromNative(const SkeletonBoneNative& native, SkeletonBoneScript& value)
{
    value.name = ScriptString(native.name);
    value.parentName = ScriptString(native.parentName);
    value.position = native.position;
    value.rotation = native.rotation;
    value.scale = native.scale;
}

// Accepts a form whose strings are null, and may be called twice, because FreeNativeString skips
// null and clears what it frees.
void MarshalCleanup(SkeletonBoneNative& native)
{
    FreeNativeString(native.name);
    FreeNativeString(native.parentName);
}

// The span points at a constant array that lives as long as the program, so the caller may keep it
// and must not free it.
std::span<const DravikClassDefinition> GetAnimatorScriptClasses()
{
    return kClasses;
}
} // namespace VorlaEngineScripts
