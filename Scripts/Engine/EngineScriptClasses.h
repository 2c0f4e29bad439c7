#pragma once
// The engine's own script classes (namespace VorlaEngine), registered with the
// managed runtime as the assemblies "VorlaEngine.dll" (the main assembly,
// which forwards to its modules) and "VorlaEngine.CoreModule.dll".
// Incomplete: only the classes the scripting bridge needs so far.

#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/ManagedRuntime/DravikObject.h"

#include <cstddef>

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
} // namespace VorlaEngineScripts

// Registers the classes once; the runtime must have started.
void RegisterEngineScriptClasses();
