/*
 * Collects the native binding groups, runs them at start-up and checks script-side call sites
 * against what they registered. Added registration functions wait in a fixed array until
 * RegisterAllStrippedInternalCalls runs them, while call sites link themselves into a list from
 * their constructors. ResolveInternalCall and CheckInternalCallSites both compare the defined type
 * with the caller's; a mismatch raises an exception in the first and is logged and counted in the
 * second.
 */
#include "Runtime/Scripting/InternalCalls.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/Bindings/CoreModuleBindings.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

namespace
{
// Room for every binding group of the engine and its modules.
constexpr int kMaxRegistrations = 256;
InternalCallRegistrationFunction gRegistrations[kMaxRegistrations];
int gRegistrationCount = 0;
} // namespace

void AddInternalCallRegistration(InternalCallRegistrationFunction registration)
{
    // A function added twice runs once. This test comes before the limit, so a repeat is silent
    // even when 256 are held, while a 257th different function is logged and dropped.
    for (int i = 0; i < gRegistrationCount; ++i)
        if (gRegistrations[i] == registration)
            return;
    if (gRegistrationCount == kMaxRegistrations)
    {
        ErrorString("Too many internal call registrations");
        return;
    }
    gRegistrations[gRegistrationCount++] = registration;
}

void RegisterAllStrippedInternalCalls()
{
    RegisterObjectBindings();
    RegisterGameObjectBindings();
    RegisterMonoBehaviourBindings();
    RegisterResourcesBindings();
    RegisterValueTypeBindings();
    RegisterApplicationBindings();
    RegisterTransformBindings();
    RegisterInputBindings();
    for (int i = 0; i < gRegistrationCount; ++i)
        gRegistrations[i]();
}

void RegisterAllInternalCalls()
{
    RegisterAllStrippedInternalCalls();
}

namespace
{
// Head of the site list. Its constant initialiser takes effect before any constructor runs, so
// sites in every source file can link themselves in.
InternalCallSite* gSites = nullptr;

bool SameType(const char* definedType, const char* callerType)
{
    // Compared as text, since equal names need not share an address. A missing defined type counts
    // as different.
    return definedType != nullptr && std::strcmp(definedType, callerType) == 0;
}

// The type out of the compiler's "... [with F = type]".
core::string TypeText(const char* typeName)
{
    if (typeName == nullptr)
        return "no type";
    const char* start = std::strstr(typeName, "F = ");
    // The last bracket is taken, so one inside the type does not cut it short: "[with F = void
    // (*)(int)]" gives "void (*)(int)".
    const char* end = std::strrchr(typeName, ']');
    if (start == nullptr || end == nullptr || end < start)
        return typeName;
    start += 4;
    return core::string(start, size_t(end - start));
}

void LogTypeMismatch(const char* signature, const char* definedType, const char* callerType)
{
    ErrorString(Format("Internal call %s is defined as %s but called as %s; the call is refused", signature,
                       TypeText(definedType).c_str(), TypeText(callerType).c_str())
                    .c_str());
}
} // namespace

const void* ResolveInternalCall(const void*& slot, const char* callerSignature, const char* callerType)
{
    if (slot != nullptr)
        return slot;
    const char* definedType = nullptr;
    const void* function = scripting_resolve_internal_call(callerSignature, &definedType);
    if (!SameType(definedType, callerType))
    {
        LogTypeMismatch(callerSignature, definedType, callerType);
        scripting_raise_exception(scripting_exception_from_name_msg(scripting_get_corlib(), "System", "MissingMethodException", callerSignature));
    }
    slot = function;
    return slot;
}

// Runs during static initialisation, before main: no allocation, no lock.
InternalCallSite::InternalCallSite(const char* signature_, const char* type_) : signature(signature_), type(type_), next(gSites)
{
    gSites = this;
}

int CheckInternalCallSites()
{
    int mismatches = 0;
    for (const InternalCallSite* site = gSites; site != nullptr; site = site->next)
    {
        const char* definedType = nullptr;
        // A signature that is not registered at all is passed over here; it raises when it is
        // first called.
        if (scripting_lookup_internal_call(site->signature, &definedType) == nullptr || SameType(definedType, site->type))
            continue;
        LogTypeMismatch(site->signature, definedType, site->type);
        ++mismatches;
    }
    return mismatches;
}

namespace Marshalling
{
ScriptingExceptionPtr CreateNullExceptionForVorlaEngineObject(ScriptingObjectPtr object)
{
    return Scripting::CreateNullExceptionObject(object);
}
} // namespace Marshalling
