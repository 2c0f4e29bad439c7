#include "Runtime/Scripting/InternalCalls.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/Bindings/CoreModuleBindings.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace
{
// Room for every binding group of the engine and its modules.
constexpr int kMaxRegistrations = 256;
InternalCallRegistrationFunction gRegistrations[kMaxRegistrations];
int gRegistrationCount = 0;
} // namespace

void AddInternalCallRegistration(InternalCallRegistrationFunction registration)
{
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

const void* ResolveInternalCall(const void*& slot, const char* callerSignature)
{
    if (slot == nullptr)
        slot = scripting_resolve_internal_call(callerSignature);
    return slot;
}

namespace Marshalling
{
ScriptingExceptionPtr CreateNullExceptionForVorlaEngineObject(ScriptingObjectPtr object)
{
    return Scripting::CreateNullExceptionObject(object);
}
} // namespace Marshalling
