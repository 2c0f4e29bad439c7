#pragma once

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikMetadata.h"

namespace VorlaEngineScripts
{
// The class library's finalizer of the object after our own clean-up; an
// exception of the clean-up is raised again once it has run.
template<void (*CleanUp)(DravikObject*)>
void FinalizeAfter(DravikObject* self)
{
    static DravikMethod* const baseFinalize =
        dravik_class_get_method_from_name(dravik_class_from_name(dravik_get_corlib(), "System", "Object"), "Finalize", 0);
    auto runBase = [self] {
        if (dravik_method_get_thunk(baseFinalize) != nullptr)
            dravik_runtime_invoke(baseFinalize, self, nullptr, nullptr);
    };
    try
    {
        CleanUp(self);
    }
    catch (const DravikManagedException&)
    {
        runBase();
        throw;
    }
    runBase();
}
}
