#pragma once
// The engine's own script classes (namespace VorlaEngine), registered with the
// managed runtime as the assemblies "VorlaEngine.dll" (the main assembly,
// which forwards to its modules) and "VorlaEngine.CoreModule.dll".
// Incomplete: the classes declared so far; later work adds the rest.

#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/ManagedRuntime/DravikObject.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/Scripting/InternalCalls.h"

#include <cstddef>
#include <span>

class Object;

namespace VorlaEngineScripts
{
// VorlaEngine.Object: the base of every engine-object wrapper.
struct ObjectScript
{
    DravikObject header;
    Object* m_CachedPtr;   // the native object, null while unbound or after it is gone
};
static_assert(offsetof(ObjectScript, m_CachedPtr) == 16);

// VorlaEngine.VorlaException: the engine's refusals.
struct VorlaExceptionScript
{
    CorlibException base;
};
static_assert(offsetof(VorlaExceptionScript, base) == 0);

// The script class a script struct stands for, by its kScriptClassName
// ("Ns.Name"); resolved once.
template<class T>
DravikClass* ScriptClassOf()
{
    static DravikClass* const klass = dravik_class_from_type(dravik_type_from_name(T::kScriptClassName, nullptr));
    return klass;
}

template<class T>
DravikObject* ScriptTypeOf()
{
    return dravik_class_get_type_object(ScriptClassOf<T>());
}

// The class's own script code; each group registers its table here.
std::span<const DravikClassDefinition> GetObjectScriptClasses();
std::span<const DravikClassDefinition> GetGameObjectScriptClasses();
std::span<const DravikClassDefinition> GetCoroutineScriptClasses();
std::span<const DravikClassDefinition> GetAttributeScriptClasses();
std::span<const DravikClassDefinition> GetEventScriptClasses();
std::span<const DravikClassDefinition> GetMathScriptClasses();
std::span<const DravikClassDefinition> GetGeometryScriptClasses();
std::span<const DravikClassDefinition> GetVorlaStringScriptClasses();
std::span<const DravikClassDefinition> GetLoggingScriptClasses();
std::span<const DravikClassDefinition> GetApplicationScriptClasses();
std::span<const DravikClassDefinition> GetTransformScriptClasses();
std::span<const DravikClassDefinition> GetInputScriptClasses();
std::span<const DravikClassDefinition> GetPlayerConnectionScriptClasses();
std::span<const DravikClassDefinition> GetImageConversionScriptClasses();
std::span<const DravikClassDefinition> GetTextureScriptClasses();
std::span<const DravikClassDefinition> GetRenderingScriptClasses();
std::span<const DravikClassDefinition> GetMeshScriptClasses();
std::span<const DravikClassDefinition> GetPlayableScriptClasses();
std::span<const DravikClassDefinition> GetMouseEventScriptClasses();
std::span<const DravikClassDefinition> GetJavaBridgeScriptClasses();
// The animation module's assembly ("VorlaEngine.AnimationModule.dll").
std::span<const DravikClassDefinition> GetAnimatorScriptClasses();
std::span<const DravikClassDefinition> GetAnimationPlayableScriptClasses();
std::span<const DravikClassDefinition> GetStateMachineBehaviourScriptClasses();
std::span<const DravikClassDefinition> GetAnimationModuleAttributeClasses();
// The physics module's assembly ("VorlaEngine.PhysicsModule.dll").
std::span<const DravikClassDefinition> GetPhysicsScriptClasses();
// Every group of the core module above, in registration order.
std::span<const std::span<const DravikClassDefinition>> GetEngineScriptClassGroups();
} // namespace VorlaEngineScripts

// A script wrapper's call of an internal call: the signature is resolved on
// first use into the slot of its call site (an unregistered one, or one
// registered with another function type, raises
// System.MissingMethodException in managed code).
#define VORLA_INTERNAL_CALL(Result, signature, ...)                                          \
    ([&]() -> Result {                                                                      \
        struct Site                                                                         \
        {                                                                                   \
            static const char* Signature() { return signature; }                            \
        };                                                                                  \
        return ::VorlaEngineScripts::CallInternal<Result, Site>(__VA_ARGS__);               \
    }())

// One member of a script enum: a literal of the enum's own type.
#define VORLA_ENUM_MEMBER(enumType, name, value) \
    {name, enumType, 0, kDravikFieldPublic | kDravikFieldStatic | kDravikFieldLiteral, {}, value}

namespace VorlaEngineScripts
{
// The call site of one VORLA_INTERNAL_CALL, listed before main.
template<class F, class Site>
struct InternalCallSiteOf
{
    static inline InternalCallSite site{Site::Signature(), InternalCallTypeName<F>()};
};

template<class R, class Site, class... A>
R CallInternal(A... arguments)
{
    InternalCallSite& site = InternalCallSiteOf<InternalCallFunction<R, A...>, Site>::site;
    return InvokeInternalCall<R>(site.slot, site.signature, arguments...);
}
} // namespace VorlaEngineScripts

// Registers the classes once; the runtime must have started.
void RegisterEngineScriptClasses();
