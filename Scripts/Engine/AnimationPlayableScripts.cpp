/*
 * Describes the animation playable structs to the managed runtime: field layouts, method tables
 * and the native bodies behind them. Each playable wraps one handle, which its managed
 * constructor, where the table has one, stores only after a type check. Three of the types also
 * keep a null value in their class's static storage, written by .cctor and read by get_Null, so
 * .cctor has to run first. The tables at the end tie names, offsets and thunks together and are
 * handed out as one span.
 */
#include "Scripts/Engine/AnimationPlayableScripts.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"

#include <cstddef>
#include <string>

namespace VorlaEngineScripts
{
namespace
{
// The static null value of the types that have one, built by their static
// constructors from PlayableHandle.Null.
template<class T>
struct NullStatics
{
    // The runtime learns this member's place from kNullHandleFields and the block's size from
    // kNullStaticsSize, so a new static needs an entry in the field table as well.
    T m_NullPlayable;
};

// Refers straight into the class's static storage. The cast holds only for a type registered with
// kNullStaticsSize; the others declare no such storage.
template<class T>
T& NullValue()
{
    return static_cast<NullStatics<T>*>(dravik_class_get_static_data(ScriptClassOf<T>()))->m_NullPlayable;
}

// Fills the handle directly instead of going through StoreChecked; the null handle names no
// playable whose type could be checked.
template<class T>
void BuildNull()
{
    NullValue<T>() = T{PlayableHandleNull()};
}

// Returns a copy, so a caller that changes its value leaves the shared null as it was.
template<class T>
T GetNull()
{
    return NullValue<T>();
}

// Does not return: StoreChecked relies on this to skip its store when the type is wrong.
[[noreturn]] void RaiseNotOfType(const char* typeName)
{
    const std::string message = std::string("The playable of the handle is not an ") + typeName + ".";
    dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System", "InvalidCastException", message.c_str()));
}

// A live handle must name a playable of T's very type; an invalid one is
// taken as it is.
template<class T>
void StoreChecked(T* self, PlayableHandleScript handle)
{
    // The check comes before the store, so a refused handle leaves m_Handle as it was. Validity is
    // tested first, which lets a null handle through without a type comparison.
    if (PlayableHandleIsValid(handle) && !PlayableHandleIsPlayableOfType<T>(handle))
        RaiseNotOfType(dravik_class_get_name(ScriptClassOf<T>()));
    self->m_Handle = handle;
}

void ConstructController(AnimatorControllerPlayableScript* self, PlayableHandleScript handle)
{
    // The setter reads m_Handle to refuse a second assignment, so it must hold a known invalid
    // handle before the call; leftover bytes could otherwise pass for a live one.
    self->m_Handle = PlayableHandleNull();
    AnimatorControllerPlayableSetHandle(self, handle);
}

template<class T>
PlayableHandleScript GetHandle(T* self)
{
    return self->m_Handle;
}

// Compares the handles alone, with no check that either is still valid.
template<class T>
bool Equals(T* self, T other)
{
    return PlayableHandleEquals(self->m_Handle, other.m_Handle);
}

constexpr uint32_t kValueType = kDravikClassPublic | kDravikClassSealed | kDravikClassSequentialLayout;
constexpr uint32_t kPublic = kDravikMethodPublic | kDravikMethodHideBySig;
// Constructors and getters carry the special-name flag, by which the runtime tells them from
// ordinary methods.
constexpr uint32_t kCtor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kCctor = kDravikMethodPrivate | kDravikMethodStatic | kDravikMethodSpecialName;
constexpr uint32_t kStaticGetter = kDravikMethodPublic | kDravikMethodStatic | kDravikMethodSpecialName;
constexpr const char* kHandleType = "VorlaEngine.Playables.PlayableHandle";
constexpr const char* kNamespace = "VorlaEngine.Animations";

// Every type holds the handle alone, at offset 0.
const DravikFieldDefinition kHandleFields[] = {
    {"m_Handle", kHandleType, 0, kDravikFieldPrivate},
};
// Instance size shared by the six playable types. It is right only while their structs hold
// nothing but the handle; one that gains a field needs its own sizeof, as AnimationPlayableOutput
// has.
constexpr uint32_t kSize = sizeof(PlayableHandleScript);

// A handle's getter and equality: all a type without null value has.
template<class T>
const DravikMethodDefinition kHandleMethods[] = {
    {"GetHandle", kHandleType, "", kPublic, DravikInstanceThunkFor<&GetHandle<T>>},
    {"Equals", "System.Boolean", T::kScriptClassName, kPublic, DravikInstanceThunkFor<&Equals<T>>},
};

// The constructor is StoreChecked itself: it never reads the old m_Handle, so nothing has to be
// cleared beforehand.
const DravikMethodDefinition kLayerMixerMethods[] = {
    {".cctor", "System.Void", "", kCctor, DravikThunkFor<&BuildNull<AnimationLayerMixerPlayableScript>>},
    {"get_Null", AnimationLayerMixerPlayableScript::kScriptClassName, "", kStaticGetter,
     DravikThunkFor<&GetNull<AnimationLayerMixerPlayableScript>>},
    {".ctor", "System.Void", kHandleType, kCtor, DravikInstanceThunkFor<&StoreChecked<AnimationLayerMixerPlayableScript>>},
    {"GetHandle", kHandleType, "", kPublic, DravikInstanceThunkFor<&GetHandle<AnimationLayerMixerPlayableScript>>},
    {"Equals", "System.Boolean", AnimationLayerMixerPlayableScript::kScriptClassName, kPublic,
     DravikInstanceThunkFor<&Equals<AnimationLayerMixerPlayableScript>>},
};
const DravikMethodDefinition kOffsetMethods[] = {
    {".cctor", "System.Void", "", kCctor, DravikThunkFor<&BuildNull<AnimationOffsetPlayableScript>>},
    {"get_Null", AnimationOffsetPlayableScript::kScriptClassName, "", kStaticGetter, DravikThunkFor<&GetNull<AnimationOffsetPlayableScript>>},
    {".ctor", "System.Void", kHandleType, kCtor, DravikInstanceThunkFor<&StoreChecked<AnimationOffsetPlayableScript>>},
    {"GetHandle", kHandleType, "", kPublic, DravikInstanceThunkFor<&GetHandle<AnimationOffsetPlayableScript>>},
    {"Equals", "System.Boolean", AnimationOffsetPlayableScript::kScriptClassName, kPublic,
     DravikInstanceThunkFor<&Equals<AnimationOffsetPlayableScript>>},
};
// Unlike the other tables, this one has a public SetHandle, and its constructor runs through the
// same setter after clearing the field.
const DravikMethodDefinition kControllerMethods[] = {
    {".cctor", "System.Void", "", kCctor, DravikThunkFor<&BuildNull<AnimatorControllerPlayableScript>>},
    {"get_Null", AnimatorControllerPlayableScript::kScriptClassName, "", kStaticGetter,
     DravikThunkFor<&GetNull<AnimatorControllerPlayableScript>>},
    {".ctor", "System.Void", kHandleType, kCtor, DravikInstanceThunkFor<&ConstructController>},
    {"SetHandle", "System.Void", kHandleType, kPublic, DravikInstanceThunkFor<&AnimatorControllerPlayableSetHandle>},
    {"GetHandle", kHandleType, "", kPublic, DravikInstanceThunkFor<&GetHandle<AnimatorControllerPlayableScript>>},
    {"Equals", "System.Boolean", AnimatorControllerPlayableScript::kScriptClassName, kPublic,
     DravikInstanceThunkFor<&Equals<AnimatorControllerPlayableScript>>},
};

// The two offsets count from different bases, m_Handle's from the instance and m_NullPlayable's
// from the static storage, so both being 0 is no overlap.
template<class T>
const DravikFieldDefinition kNullHandleFields[] = {
    {"m_Handle", kHandleType, 0, kDravikFieldPrivate},
    {"m_NullPlayable", T::kScriptClassName, offsetof(NullStatics<T>, m_NullPlayable), kDravikFieldPrivate | kDravikFieldStatic},
};
template<class T>
constexpr uint32_t kNullStaticsSize = sizeof(NullStatics<T>);

const DravikFieldDefinition kOutputFields[] = {
    {"m_Handle", "VorlaEngine.Playables.PlayableOutputHandle", offsetof(AnimationPlayableOutputScript, m_Handle), kDravikFieldPrivate},
};

// Entries are positional. The three types with a null value spell out the empty members in between
// to reach the static storage size at the end; the other rows stop earlier and leave the rest at
// its defaults.
const DravikClassDefinition kClasses[] = {
    {kNamespace, "AnimationClipPlayable", "System.ValueType", kValueType, kSize, kHandleFields, kHandleMethods<AnimationClipPlayableScript>},
    {kNamespace, "AnimationLayerMixerPlayable", "System.ValueType", kValueType, kSize,
     kNullHandleFields<AnimationLayerMixerPlayableScript>, kLayerMixerMethods, {}, {}, nullptr,
     kNullStaticsSize<AnimationLayerMixerPlayableScript>},
    {kNamespace, "AnimationMixerPlayable", "System.ValueType", kValueType, kSize, kHandleFields, kHandleMethods<AnimationMixerPlayableScript>},
    {kNamespace, "AnimationMotionXToDeltaPlayable", "System.ValueType", kValueType, kSize, kHandleFields,
     kHandleMethods<AnimationMotionXToDeltaPlayableScript>},
    {kNamespace, "AnimationOffsetPlayable", "System.ValueType", kValueType, kSize, kNullHandleFields<AnimationOffsetPlayableScript>,
     kOffsetMethods, {}, {}, nullptr, kNullStaticsSize<AnimationOffsetPlayableScript>},
    {kNamespace, "AnimatorControllerPlayable", "System.ValueType", kValueType, kSize,
     kNullHandleFields<AnimatorControllerPlayableScript>, kControllerMethods, {}, {}, nullptr,
     kNullStaticsSize<AnimatorControllerPlayableScript>},
    {kNamespace, "AnimationPlayableOutput", "System.ValueType", kValueType, sizeof(AnimationPlayableOutputScript), kOutputFields},
};
} // namespace

// Native counterpart of the managed constructor, with the same checks: a valid handle of another
// playable type raises InvalidCastException.
AnimatorControllerPlayableScript NewAnimatorControllerPlayable(PlayableHandleScript handle)
{
    AnimatorControllerPlayableScript value{};
    ConstructController(&value, handle);
    return value;
}

void AnimatorControllerPlayableSetHandle(AnimatorControllerPlayableScript* self, PlayableHandleScript handle)
{
    // A valid handle can be set only once. While the held one is invalid, as after construction
    // from a null handle, the setter may still be called.
    if (PlayableHandleIsValid(self->m_Handle))
        dravik_raise_exception(dravik_get_exception_invalid_operation("The AnimatorControllerPlayable already holds a valid handle."));
    StoreChecked(self, handle);
}

std::span<const DravikClassDefinition> GetAnimationPlayableScriptClasses()
{
    // The span views an array of static lifetime, so the caller may keep it without copying.
    return kClasses;
}
} // namespace VorlaEngineScripts
