#pragma once

// Delegates as native code makes and calls them.

struct DravikObject;
struct DravikClass;
struct DravikMethod;

// A delegate of the class bound to the method; an instance method is bound to
// the override the target's class uses. Null when the runtime cannot allocate.
DravikObject* dravik_delegate_new(DravikClass* delegateClass, DravikObject* target, DravikMethod* method);
// Calls every method of the invocation list in order with the same parameters
// (as dravik_runtime_invoke takes them); the result is the last one's.
DravikObject* dravik_delegate_invoke(DravikObject* delegate, void** params, DravikObject** exception);
DravikObject* dravik_delegate_combine(DravikObject* a, DravikObject* b);
DravikObject* dravik_delegate_remove(DravikObject* source, DravikObject* value);
DravikObject* dravik_delegate_get_target(DravikObject* delegate);
DravikMethod* dravik_delegate_get_method(DravikObject* delegate);
