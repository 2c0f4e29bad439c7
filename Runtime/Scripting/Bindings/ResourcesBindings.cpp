#include "Runtime/Scripting/Bindings/CoreModuleBindings.h"

#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/TextAsset.h"

namespace
{
void** FirstField(ScriptingObjectPtr object)
{
    return reinterpret_cast<void**>(reinterpret_cast<char*>(object) + kScriptingObjectHeaderSize);
}

ScriptingStringPtr TextAsset_Get_Custom_PropText(ScriptingObjectPtr self)
{
    return scripting_string_new(ScriptingObjectOfType<TextAsset>(self)->GetText().c_str());
}

void AsyncOperation_CUSTOM_InternalDestroy(ScriptingObjectPtr self)
{
    if (self == nullptr || *FirstField(self) == nullptr)
        return;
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
    VORLA_ICALL_ENTRY("VorlaEngine.TextAsset::get_text", TextAsset_Get_Custom_PropText),
    VORLA_ICALL_ENTRY("VorlaEngine.AsyncOperation::InternalDestroy", AsyncOperation_CUSTOM_InternalDestroy),
    VORLA_ICALL_ENTRY("VorlaEngine.NoAllocHelpers::ExtractArrayFromList", NoAllocHelpers_CUSTOM_ExtractArrayFromList),
};
} // namespace

void RegisterResourcesBindings()
{
    RegisterInternalCallTable(kResourcesCalls);
}
