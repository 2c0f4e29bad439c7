#pragma once
// Calls of the engine's script classes as managed code makes them, for the
// tests of the script layer: by class, method name and parameter count, with
// the exception caught at the boundary.

#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/BatchDelete.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace EngineScriptTests
{
inline DravikClass* CoreClass(const char* nameSpace, const char* name)
{
    return dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), nameSpace, name);
}

inline DravikClass* EngineClass(const char* name)
{
    return CoreClass("VorlaEngine", name);
}

struct Outcome
{
    DravikObject* result = nullptr;
    DravikObject* exception = nullptr;

    bool Bool() const { return *static_cast<bool*>(dravik_object_unbox(result)); }
    int32_t Int() const { return *static_cast<int32_t*>(dravik_object_unbox(result)); }
    float Float() const { return *static_cast<float*>(dravik_object_unbox(result)); }
    std::string String() const { return dravik_string_to_utf8(reinterpret_cast<DravikString*>(result)); }
    std::string ExceptionClass() const
    {
        return exception != nullptr ? dravik_class_get_full_name(dravik_object_get_class(exception)) : std::string();
    }
    std::string ExceptionMessage() const
    {
        return exception != nullptr ? dravik_string_to_utf8(dravik_exception_get_message(exception)) : std::string();
    }
};

// The class's own method with that name and parameter count; parameters as
// the invoker takes them (references as themselves, values by address).
inline Outcome Call(DravikClass* klass, const char* name, void* target, std::initializer_list<void*> arguments = {})
{
    Outcome outcome;
    DravikMethod* method = dravik_class_get_method_from_name(klass, name, (int)arguments.size());
    EXPECT_NE(method, nullptr) << dravik_class_get_full_name(klass) << "." << name;
    if (method == nullptr)
        return outcome;
    std::vector<void*> parameters(arguments);
    outcome.result = dravik_runtime_invoke(method, target, parameters.empty() ? nullptr : parameters.data(), &outcome.exception);
    return outcome;
}

// The overload whose first parameter has the type name ("System.Int32").
inline Outcome CallOverload(DravikClass* klass, const char* name, const char* firstParameter, void* target,
                            std::initializer_list<void*> arguments)
{
    Outcome outcome;
    for (DravikMethod* method : dravik_class_get_methods(klass))
    {
        if (std::string(dravik_method_get_name(method)) != name || dravik_method_get_param_count(method) != (int)arguments.size() ||
            dravik_type_get_name(dravik_method_get_param_type(method, 0)) != firstParameter)
            continue;
        std::vector<void*> parameters(arguments);
        outcome.result = dravik_runtime_invoke(method, target, parameters.data(), &outcome.exception);
        return outcome;
    }
    ADD_FAILURE() << "no " << name << "(" << firstParameter << ")";
    return outcome;
}

// Destroying hierarchies (and DestroyImmediate from scripts) needs the batch
// deleter, which the scripting environment does not start: tests that do run
// in this fixture.
class BatchDeleteTest : public ::testing::Test
{
protected:
    void SetUp() override { InitializeBatchDelete(); }
    void TearDown() override { CleanupBatchDelete(); }
};

// The references an array holds; none for a null array.
inline std::vector<DravikObject*> Elements(DravikObject* array)
{
    std::vector<DravikObject*> out;
    auto* a = reinterpret_cast<DravikArray*>(array);
    for (uint32_t i = 0; a != nullptr && i < dravik_array_length(a); ++i)
        out.push_back(dravik_array_get_ref(a, i));
    return out;
}

// A new object of the class, its constructor of that parameter count run.
inline DravikObject* New(DravikClass* klass, std::initializer_list<void*> arguments = {})
{
    DravikObject* object = dravik_object_new(klass);
    Outcome constructed = Call(klass, ".ctor", object, arguments);
    EXPECT_EQ(constructed.exception, nullptr) << constructed.ExceptionMessage();
    return object;
}
} // namespace EngineScriptTests
