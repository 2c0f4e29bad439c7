/*
 * Finds a built-in resource by mapping the requested script class to a native type, asking the
 * manager for that type and name, and returning the resource's wrapper.
 */
#include "Runtime/Scripting/ScriptingBuiltinResource.h"

#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

ScriptingObjectPtr GetScriptingBuiltinResourceFromManager(BuiltinResourceManager& manager, ScriptingSystemTypeObjectPtr type,
                                                          const core::string& name)
{
    if (name.empty())
        Scripting::RaiseArgumentException("Invalid path");
    ScriptingClassPtr klass = scripting_class_from_systemtypeinstance(type);
    const Vorla::Type* native = Scripting::GetTypeFromScriptingClass(klass);
    if (native == nullptr)
        return nullptr;
    ScriptingObjectPtr wrapper = Scripting::ScriptingWrapperFor(manager.GetResource(native, name.c_str()));
    if (wrapper == nullptr)
        return nullptr;
    ScriptingClassPtr found = scripting_object_get_class(wrapper);
    // The resource was looked up by native type, which can be broader than the requested script
    // class, so the wrapper's own class is compared as well; a mismatch gives null, not an
    // exception.
    return found == klass || scripting_class_is_subclass_of(found, klass) ? wrapper : nullptr;
}

ScriptingObjectPtr GetScriptingBuiltinResource(ScriptingSystemTypeObjectPtr type, const core::string& name)
{
    return GetScriptingBuiltinResourceFromManager(GetBuiltinResourceManager(), type, name);
}
