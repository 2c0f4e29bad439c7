#pragma once
// Internal calls: native functions registered under "Ns.Class::Method" before
// the runtime starts; script code resolves each on first use by its caller
// signature "Ns.Class::Method(Types)", which the runtime finds exactly or by
// the part before "(".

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
// carrying it and leaves the slot null, so the next call tries again. Called
// only from managed code. Two threads resolving the same call store the same
// address, so the slot needs no lock.
const void* ResolveInternalCall(const void*& slot, const char* callerSignature);

template<class F>
F GetInternalCall(const void*& slot, const char* callerSignature)
{
    return reinterpret_cast<F>(const_cast<void*>(ResolveInternalCall(slot, callerSignature)));
}
