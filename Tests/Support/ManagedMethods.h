#pragma once
// Finding a managed method as a script call names it: by name and the type
// names of its parameters.
#include "Platform/ManagedRuntime/DravikMetadata.h"

#include <initializer_list>
#include <string>

// The method of that name whose parameters have these type names; null when none.
inline DravikMethod* FindMethod(DravikClass* klass, const char* name, std::initializer_list<const char*> parameters)
{
    for (DravikMethod* candidate : dravik_class_get_methods(klass))
    {
        if (std::string(dravik_method_get_name(candidate)) != name || dravik_method_get_param_count(candidate) != int(parameters.size()))
            continue;
        int i = 0;
        bool same = true;
        for (const char* type : parameters)
            same = same && dravik_type_get_name(dravik_method_get_param_type(candidate, i++)) == type;
        if (same)
            return candidate;
    }
    return nullptr;
}
