#pragma once
// Queries of script attributes on classes (required components, single
// inclusion, default execution order), answered by the script side's
// AttributeHelperEngine. Nothing is cached. Main thread.

#include "Runtime/ScriptingBackend/ScriptingTypes.h"

class ManagedAttributeManager
{
public:
    static void InitializeClass();
    static void CleanupClass();

    // A managed array of System.Type objects, or null.
    ScriptingArrayPtr GetRequiredComponents(ScriptingClassPtr klass);
    ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass);
    // 0 without the attribute and after an exception.
    int GetDefaultExecutionOrder(ScriptingClassPtr klass);
};

// Null before InitializeClass and after CleanupClass.
ManagedAttributeManager* GetManagedAttributeManagerPtr();
ManagedAttributeManager& GetManagedAttributeManager();
