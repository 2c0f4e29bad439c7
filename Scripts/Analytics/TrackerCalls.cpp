/*
 * Reaches managed classes by name at run time, so the analytics code needs no compiled link to
 * them. CallMethod looks a method up on the target's own class, while TextOf, ObjectEquals and
 * ObjectHash share one helper that starts from System.Object's declaration. Both routes end in a
 * virtual invoke, so an override on the value's class is what runs.
 */
#include "Scripts/Analytics/TrackerCalls.h"

#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/ObjectScripts.h"

#include <string>
#include <vector>

namespace AnalyticsScripts
{
using namespace VorlaEngineScripts;

DravikClass* TrackerClass(const char* name)
{
    return dravik_class_from_name(dravik_image_loaded(kAnalyticsPackageAssembly), kAnalyticsNamespace, name);
}

DravikObject* CallMethod(DravikObject* target, const char* name, std::initializer_list<void*> arguments)
{
    // Must come first, since the class is read out of the target on the next line.
    dravik_raise_if_null(target);
    DravikClass* klass = dravik_object_get_class(target);
    DravikMethod* method = dravik_class_get_method_from_name(klass, name, static_cast<int>(arguments.size()));
    // Name and parameter count are the whole lookup key. The message names the class and the
    // method, such as Some.Type.Method.
    if (method == nullptr)
        dravik_raise_exception(dravik_get_exception_missing_method((dravik_class_get_full_name(klass) + "." + name).c_str()));
    std::vector<void*> parameters(arguments);
    // With no exception slot passed, whatever the callee raises unwinds through this call.
    return dravik_runtime_invoke_virtual(method, target, parameters.empty() ? nullptr : parameters.data(), nullptr);
}

namespace
{
// The class library's overloads of a name must not be taken for the Object slot.
DravikObject* CallObjectSlot(DravikObject* value, const char* name, std::initializer_list<void*> arguments)
{
    dravik_raise_if_null(value);
    DravikClass* object = dravik_class_from_name(dravik_get_corlib(), "System", "Object");
    std::vector<void*> parameters(arguments);
    // The lookup uses System.Object, but the virtual invoke then picks the override of the value's
    // class.
    return dravik_runtime_invoke_virtual(dravik_class_get_method_from_name(object, name, static_cast<int>(arguments.size())), value,
                                         parameters.empty() ? nullptr : parameters.data(), nullptr);
}
} // namespace

DravikString* TextOf(DravikObject* value)
{
    return reinterpret_cast<DravikString*>(CallObjectSlot(value, "ToString", {}));
}

bool ObjectEquals(DravikObject* value, DravikObject* other)
{
    // The invoke returns a boxed Boolean, so the result is read through its unboxed address.
    return *static_cast<bool*>(dravik_object_unbox(CallObjectSlot(value, "Equals", {other})));
}

int32_t ObjectHash(DravikObject* value)
{
    return *static_cast<int32_t*>(dravik_object_unbox(CallObjectSlot(value, "GetHashCode", {})));
}

bool IsMissingEngineObject(DravikObject* object)
{
    if (object == nullptr)
        return true;
    static DravikClass* const engineObject = dravik_class_from_type(dravik_type_from_name("VorlaEngine.Object", nullptr));
    // The type test has to precede the cast: CompareBaseObjects reads its argument as an engine
    // object, which a plain managed value is not.
    return dravik_object_isinst(object, engineObject) != nullptr &&
           CompareBaseObjects(reinterpret_cast<ObjectScript*>(object), nullptr);
}
} // namespace AnalyticsScripts
