/*
 * Lets scripts load resources, read a text asset's text, end an asynchronous operation and reach a
 * list's backing array. The functions work on script object wrappers, either through engine
 * helpers or by reading the first field behind the object header. The table at the end pairs each
 * function with a script method name, and RegisterResourcesBindings hands that table to the
 * runtime.
 */
#include "Runtime/Scripting/Bindings/CoreModuleBindings.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/PreloadManager/LoadModuleHooks.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingBuiltinResource.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
// Address of the slot directly after the object header. There is no null check, so callers test
// the object first. The slot holds a native pointer in an AsyncOperation wrapper and an array
// reference in a list.
void** FirstField(ScriptingObjectPtr object)
{
    return reinterpret_cast<void**>(reinterpret_cast<char*>(object) + kScriptingObjectHeaderSize);
}

// Returns the first entry under the path that fits the type, so range order decides between
// entries sharing a path. A game object that does not fit can still answer with one of its
// components.
ScriptingObjectPtr Resources_CUSTOM_Load(ICallString path, ScriptingSystemTypeObjectPtr systemTypeInstance)
{
    Scripting::RaiseIfNull(systemTypeInstance);
    ScriptingClassPtr klass = scripting_class_from_systemtypeinstance(systemTypeInstance);
    core::string enginePath = path.ToUTF8();
    // Changes the local copy in place and must come before the lookup, which uses the converted
    // path as its key.
    ConvertSeparatorsToVorla(enginePath.data());

    ResourceManager* resources = GetResourceManagerPtr();
    if (resources == nullptr)
        return nullptr;
    ResourceManager::Range range = resources->GetPathRange(enginePath);
    for (auto entry = range.first; entry != range.second; ++entry)
    {
        const int32_t instanceID = entry->second.GetInstanceID();
        if (instanceID == 0)
            continue;
        // Runs before the next line turns the entry into an object pointer, so dependencies are
        // requested first.
        resources->PreloadDependencies(instanceID);
        Object* object = entry->second;
        if (const LoadModuleHooks& modules = GetLoadModuleHooks(); modules.waitForProceduralTextures != nullptr)
            modules.waitForProceduralTextures();
        if (object == nullptr)
            continue;
        ScriptingObjectPtr wrapper = Scripting::ScriptingWrapperFor(object);
        if (wrapper != nullptr && scripting_class_has_parent(scripting_object_get_class(wrapper), klass))
            return wrapper;
        if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(object))
        {
            if (ScriptingObjectPtr component = QueryComponents(*gameObject, systemTypeInstance, nullptr, false, true, true, 0, true))
                return component;
        }
    }
    return nullptr;
}

ScriptingObjectPtr Resources_CUSTOM_GetBuiltinResource(ScriptingSystemTypeObjectPtr type, ICallString path)
{
    Scripting::RaiseIfNull(type);
    return GetScriptingBuiltinResource(type, path.ToUTF8());
}

ScriptingStringPtr TextAsset_Get_Custom_PropText(ScriptingObjectPtr self)
{
    return scripting_string_new(ScriptingObjectOfType<TextAsset>(self)->GetText().c_str());
}

void AsyncOperation_CUSTOM_InternalDestroy(ScriptingObjectPtr self)
{
    if (self == nullptr || *FirstField(self) == nullptr)
        return;
    // The cached script object is cleared while this reference is still held, because the
    // operation may not outlive Release. The field is then read again, and a null at that point
    // raises instead of returning quietly.
    static_cast<AsyncOperation*>(*FirstField(self))->ClearCachedScriptingObject();
    auto* operation = static_cast<AsyncOperation*>(*FirstField(self));
    if (operation == nullptr)
        Scripting::RaiseNullException("GetRef");
    operation->Release();
}

// The list's backing array, not copied.
ScriptingObjectPtr NoAllocHelpers_CUSTOM_ExtractArrayFromList(ScriptingObjectPtr list)
{
    return list != nullptr ? static_cast<ScriptingObjectPtr>(*FirstField(list)) : nullptr;
}

const InternalCallEntry kResourcesCalls[] = {
    VORLA_ICALL_ENTRY("VorlaEngine.Resources::Load", Resources_CUSTOM_Load),
    VORLA_ICALL_ENTRY("VorlaEngine.Resources::GetBuiltinResource", Resources_CUSTOM_GetBuiltinResource),
    VORLA_ICALL_ENTRY("VorlaEngine.TextAsset::get_text", TextAsset_Get_Custom_PropText),
    VORLA_ICALL_ENTRY("VorlaEngine.AsyncOperation::InternalDestroy", AsyncOperation_CUSTOM_InternalDestroy),
    VORLA_ICALL_ENTRY("VorlaEngine.NoAllocHelpers::ExtractArrayFromList", NoAllocHelpers_CUSTOM_ExtractArrayFromList),
};
} // namespace

void RegisterResourcesBindings()
{
    RegisterInternalCallTable(kResourcesCalls);
}
