#pragma once
// Internal calls: native functions registered under "Ns.Class::Method" before
// the runtime starts; script code resolves each on first use by its caller
// signature "Ns.Class::Method(Types)", which the runtime finds exactly or by
// the part before "(".

#include "Runtime/ScriptingBackend/InternalCallAbi.h"

// Registration functions of the binding groups, run in the order added.
// Add them at start-up, before InitializeDravikFromMain.
typedef void (*InternalCallRegistrationFunction)();
void AddInternalCallRegistration(InternalCallRegistrationFunction registration);
// Runs the engine's own groups, then every added registration; the
// runtime start calls it first.
void RegisterAllStrippedInternalCalls();
void RegisterAllInternalCalls();

// Script side of a call: the function in the wrapper's slot, resolved on the
// first call. An unregistered signature raises System.MissingMethodException
// carrying it and leaves the slot null, so the next call tries again; so does
// one registered with a type other than callerType, after an error naming
// both. Called only from managed code. Two threads resolving the same call
// store the same address, so the slot needs no lock.
const void* ResolveInternalCall(const void*& slot, const char* callerSignature, const char* callerType);

// Calls the internal call through the function type made from R and the
// argument types (InternalCallAbi.h), resolving it into slot first.
template<class R, class... A>
R InvokeInternalCall(const void*& slot, const char* callerSignature, A... arguments)
{
    using F = InternalCallFunction<R, A...>;
    // The resolved slot is read in place: scripts make these calls by the thousand a frame.
    const void* resolved = slot != nullptr ? slot : ResolveInternalCall(slot, callerSignature, InternalCallTypeName<F>());
    F function = reinterpret_cast<F>(const_cast<void*>(resolved));
    if constexpr (std::is_void_v<R>)
        function(InternalCallArgument<A>::ToAbi(arguments)...);
    else
        return InternalCallArgument<R>::FromAbi(function(InternalCallArgument<A>::ToAbi(arguments)...));
}

// One call site of an internal call with the type it calls through, listed
// when the program starts, so that every call linked in can be checked
// against its registration before any of them runs.
struct InternalCallSite
{
    InternalCallSite(const char* signature, const char* type);

    const char* signature;
    const char* type;
    const void* slot = nullptr;
    InternalCallSite* next;
};

// Logs an error for each listed call site whose signature is registered with
// another type and gives their number; run once the registrations are in.
int CheckInternalCallSites();
