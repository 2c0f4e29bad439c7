#pragma once
// A method of a UI script class found once per name. The UI image's classes
// and their methods stay registered for the process's life, so the modules'
// and inputs' calls asked every frame need not search the class again.

#include "Platform/ManagedRuntime/DravikMetadata.h"

#include <algorithm>
#include <cstddef>

namespace UIScripts
{
// A method name as a template argument: Invoke<"Process", 0>(module).
template<size_t N>
struct MethodName
{
    char text[N];
    constexpr MethodName(const char (&name)[N]) { std::copy_n(name, N, text); }
};

// ClassOf gives the class searched (with its parents); a name it lacks stays null.
template<auto ClassOf, MethodName Name, int Parameters>
DravikMethod* CachedMethod()
{
    static DravikMethod* const method = dravik_class_get_method_from_name(ClassOf(), Name.text, Parameters);
    return method;
}
} // namespace UIScripts
