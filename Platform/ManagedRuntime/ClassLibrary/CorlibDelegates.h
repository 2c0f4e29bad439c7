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

// Bodies of a delegate type's asynchronous pair, for its class table.
// BeginInvoke(parameters..., System.AsyncCallback, System.Object) boxes the
// parameters, queues Invoke on the thread pool and answers the call's
// System.IAsyncResult; EndInvoke(System.IAsyncResult) waits for the call,
// raises what it raised and answers its result (null for none).
DravikObject* dravik_delegate_begin_invoke(const DravikMethod* method, void* target, void** args);
DravikObject* dravik_delegate_end_invoke(const DravikMethod* method, void* target, void** args);
