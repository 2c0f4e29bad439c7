#pragma once

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikMetadata.h"

namespace VorlaEngineScripts
{
namespace detail
{
template<class F>
struct FinalizedObject;
template<class T>
struct FinalizedObject<void (*)(T*)>
{
    using type = T;
};
} // namespace detail

// The class library's finalizer of the object after our own clean-up; an
// exception of the clean-up is raised again once it has run. The clean-up
// takes the script object (a struct whose managed header comes first).
template<auto CleanUp>
void FinalizeAfter(typename detail::FinalizedObject<decltype(CleanUp)>::type* self)
{
    static DravikMethod* const baseFinalize =
        dravik_class_get_method_from_name(dravik_class_from_name(dravik_get_corlib(), "System", "Object"), "Finalize", 0);
    auto runBase = [self] {
        if (baseFinalize != nullptr && dravik_method_get_thunk(baseFinalize) != nullptr)
            dravik_runtime_invoke(baseFinalize, reinterpret_cast<DravikObject*>(self), nullptr, nullptr);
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
