#pragma once

// Calls into class-library methods by name and parameter types, for tests of
// the classes that have no native caller yet.

#include "Tests/Platform/ManagedRuntime/DravikTestSupport.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Tests/Support/ManagedMethods.h"
#include "Tests/Support/RunCommand.h"

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

// Runs the Python program with these shell words as its arguments: the lines
// it printed; a run that fails fails the test.
inline std::vector<std::string> PythonLines(const std::string& program, const std::vector<std::string>& arguments)
{
    std::string command = std::string(VORLA_NUMPY_PYTHON) + " -c '" + program + "'";
    for (const std::string& argument : arguments)
        command += " " + argument;
    int status = 0;
    std::istringstream out(RunCommand(command, &status));
    EXPECT_EQ(status, 0) << command;
    std::vector<std::string> lines;
    for (std::string line; std::getline(out, line);)
        lines.push_back(line);
    return lines;
}

// Invokes it (virtually on an object); the exception, if one came, in *exception.
inline DravikObject* CallMethod(DravikClass* klass, DravikObject* self, const char* name, std::initializer_list<const char*> parameters,
                                std::vector<void*> arguments, DravikObject** exception)
{
    DravikMethod* method = FindMethod(klass, name, parameters);
    EXPECT_NE(method, nullptr) << name;
    *exception = nullptr;
    if (method == nullptr)
        return nullptr;
    void** args = arguments.empty() ? nullptr : arguments.data();
    return self != nullptr ? dravik_runtime_invoke_virtual(method, self, args, exception) : dravik_runtime_invoke(method, nullptr, args, exception);
}

// The same where no exception may come.
inline DravikObject* CallOk(DravikClass* klass, DravikObject* self, const char* name, std::initializer_list<const char*> parameters,
                            std::vector<void*> arguments = {})
{
    DravikObject* exception = nullptr;
    DravikObject* result = CallMethod(klass, self, name, parameters, std::move(arguments), &exception);
    EXPECT_EQ(exception, nullptr) << name << ": " << (exception ? dravik_class_get_name(dravik_object_get_class(exception)) : "");
    return result;
}

// A new object of the class built by the constructor with those parameters.
inline DravikObject* Construct(DravikClass* klass, std::initializer_list<const char*> parameters, std::vector<void*> arguments,
                               DravikObject** exception)
{
    DravikObject* self = dravik_object_new(klass);
    DravikMethod* ctor = FindMethod(klass, ".ctor", parameters);
    EXPECT_NE(ctor, nullptr);
    *exception = nullptr;
    if (ctor != nullptr)
        dravik_runtime_invoke(ctor, self, arguments.empty() ? nullptr : arguments.data(), exception);
    return *exception == nullptr ? self : nullptr;
}

inline std::string ExceptionName(DravikObject* exception)
{
    return exception != nullptr ? dravik_class_get_name(dravik_object_get_class(exception)) : "none";
}

inline std::string ExceptionMessage(DravikObject* exception)
{
    return exception != nullptr ? dravik_string_to_utf8(reinterpret_cast<CorlibException*>(exception)->message) : "";
}

template <class T>
T Unboxed(DravikObject* boxed)
{
    return boxed != nullptr ? *static_cast<T*>(dravik_object_unbox(boxed)) : T{};
}
