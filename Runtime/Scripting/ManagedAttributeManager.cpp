/*
 * Asks the script side about a class's attributes by passing the class's System.Type to a method
 * handle from the core scripting record. The manager object holds no state of its own;
 * InitializeClass and CleanupClass bracket its lifetime. A missing record, handle or class and a
 * managed exception all give null or 0, so callers cannot tell a failed query from an absent
 * attribute.
 */
#include "Runtime/Scripting/ManagedAttributeManager.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace
{
ManagedAttributeManager* gManager = nullptr;

// Shared by the two queries that return an object; an exception is swallowed and whatever came
// back with it is dropped.
ScriptingObjectPtr InvokeWithType(ScriptingMethodPtr method, ScriptingClassPtr klass)
{
    if (method == nullptr || klass == nullptr)
        return nullptr;
    ScriptingInvocation invocation(method);
    invocation.AddObject(ToScriptingObject(scripting_class_get_object(klass)));
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    return exception == nullptr ? result : nullptr;
}
} // namespace

void ManagedAttributeManager::InitializeClass()
{
    if (gManager == nullptr)
        gManager = VORLA_NEW(ManagedAttributeManager, kMemManager)();
}

void ManagedAttributeManager::CleanupClass()
{
    if (gManager != nullptr)
        VORLA_DELETE(gManager, kMemManager);
}

ScriptingArrayPtr ManagedAttributeManager::GetRequiredComponents(ScriptingClassPtr klass)
{
    const CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    return core != nullptr ? reinterpret_cast<ScriptingArrayPtr>(InvokeWithType(core->getRequiredComponents, klass)) : nullptr;
}

ScriptingClassPtr ManagedAttributeManager::GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass)
{
    const CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    if (core == nullptr)
        return nullptr;
    ScriptingObjectPtr type = InvokeWithType(core->getParentTypeDisallowingMultipleInclusion, klass);
    return scripting_class_from_systemtypeinstance(reinterpret_cast<ScriptingSystemTypeObjectPtr>(type));
}

int ManagedAttributeManager::GetDefaultExecutionOrder(ScriptingClassPtr klass)
{
    const CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    if (core == nullptr || core->getDefaultExecutionOrderFor == nullptr || klass == nullptr)
        return 0;
    // Invoked here and not through InvokeWithType, because the result is an int and not an object.
    ScriptingInvocation invocation(core->getDefaultExecutionOrderFor);
    invocation.AddObject(ToScriptingObject(scripting_class_get_object(klass)));
    ScriptingExceptionPtr exception = nullptr;
    const int order = invocation.Invoke<int>(&exception);
    return exception == nullptr ? order : 0;
}

ManagedAttributeManager* GetManagedAttributeManagerPtr()
{
    return gManager;
}

ManagedAttributeManager& GetManagedAttributeManager()
{
    // There is no null test, so call this only between InitializeClass and CleanupClass.
    return *gManager;
}
