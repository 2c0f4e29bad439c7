// The thread pool (System.Threading.ThreadPool, WaitCallback) and the
// asynchronous calls of delegates: System.IAsyncResult, System.AsyncCallback
// and the result record BeginInvoke hands out.

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibRegistration.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/ManagedRuntime/DravikGC.h"
#include "Platform/ManagedRuntime/DravikInternal.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikMonitor.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
constexpr uint32_t kPublic = kDravikMethodPublic | kDravikMethodHideBySig;
constexpr uint32_t kStatic = kPublic | kDravikMethodStatic;
constexpr uint32_t kAccessor = kPublic | kDravikMethodSpecialName;
// The interface table pairs these flags with a null code pointer, since an abstract accessor has
// no body.
constexpr uint32_t kInterfaceAccessor = kAccessor | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodAbstract;
// Final as well as virtual: the accessor fills an interface slot, but a derived class cannot
// override it.
constexpr uint32_t kImplementation = kAccessor | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
// Workers the pool starts on first use; the pool never grows.
constexpr int kPoolThreads = 2;

DravikClass* CorlibClass(const char* nameSpace, const char* name)
{
    return dravik_class_from_name(dravik_get_corlib(), nameSpace, name);
}

// ---- the pool: work items (a one-argument callback and its state) held by
// strong handles while they wait, run in order by the workers.

struct WorkItem
{
    uint32_t callback;
    // Zero means the callback was queued without a state, so RunItem and DravikThreadPoolStop test
    // it before they resolve or free it.
    uint32_t state;
};

// The mutex guards the queue, the worker list and the stop flag, and each of them is touched only
// with it held.
struct Pool
{
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<WorkItem> items;
    // Empty until the first item is queued and again after a stop, which is how Queue knows that
    // it has to start threads.
    std::vector<std::thread> workers;
    bool stop = false;
};

Pool& ThePool()
{
    // Allocated on first use and never deleted, so no destructor runs at process exit; destroying
    // a std::thread that is still joinable would terminate the process.
    static Pool* pool = new Pool();
    return *pool;
}

// Called without the pool's lock. Both targets are read before their handles are freed, because a
// freed handle no longer leads to its object. What the callback raises is caught in exception and
// passed on as unhandled, so it does not unwind through WorkerLoop.
void RunItem(const WorkItem& item)
{
    DravikObject* callback = dravik_gchandle_get_target(item.callback);
    DravikObject* state = item.state != 0 ? dravik_gchandle_get_target(item.state) : nullptr;
    dravik_gchandle_free(item.callback);
    if (item.state != 0)
        dravik_gchandle_free(item.state);
    void* params[] = {state};
    DravikObject* exception = nullptr;
    dravik_delegate_invoke(callback, params, &exception);
    if (exception)
        dravik_unhandled_exception(exception);
}

// Each worker attaches itself to the runtime before it touches managed objects and detaches as its
// last act. The lock is held at all times in the loop except while waiting and while an item runs.
void WorkerLoop()
{
    Pool& pool = ThePool();
    dravik_thread_attach(dravik_get_root_domain());
    std::unique_lock<std::mutex> lock(pool.mutex);
    while (true)
    {
        // The predicate covers spurious wake-ups and also items queued before this worker first
        // came to wait, whose notification it missed.
        pool.wake.wait(lock, [&] { return pool.stop || !pool.items.empty(); });
        // Stop is tested before the queue is read, so items still waiting stay there and
        // DravikThreadPoolStop frees their handles.
        if (pool.stop)
            break;
        WorkItem item = pool.items.front();
        pool.items.pop_front();
        // The callback runs unlocked: it may queue more work, which would deadlock on this
        // non-recursive mutex, and the other worker can take items meanwhile.
        lock.unlock();
        RunItem(item);
        lock.lock();
    }
    lock.unlock();
    dravik_thread_detach(dravik_thread_current());
}

// Shared path of both QueueUserWorkItem overloads and of BeginInvoke. A null callback is refused
// before the lock is taken; false is returned only while the pool is stopping.
bool Queue(DravikObject* callback, DravikObject* state)
{
    dravik_raise_if_null(callback);
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (pool.stop)
        return false;
    // The handles are made only after the stop test, so a refused item leaves none behind to free.
    pool.items.push_back({dravik_gchandle_new(callback, false), state != nullptr ? dravik_gchandle_new(state, false) : 0});
    // The new threads block on the mutex until this function returns, then find the item through
    // the predicate of their wait.
    if (pool.workers.empty())
        for (int i = 0; i < kPoolThreads; ++i)
            pool.workers.emplace_back(WorkerLoop);
    pool.wake.notify_one();
    return true;
}

bool QueueUserWorkItem(DravikObject* callback, DravikObject* state)
{
    return Queue(callback, state);
}

bool QueueUserWorkItemNoState(DravikObject* callback)
{
    return Queue(callback, nullptr);
}

// ---- the asynchronous call of a delegate

struct AsyncResultObject
{
    // Must stay first: AsResult and the &self->header expressions convert between the record and a
    // plain object pointer at the same address.
    DravikObject header;
    DravikObject* asyncState;
    DravikObject* asyncDelegate;
    DravikObject* callback;        // AsyncCallback, or null
    DravikArray* arguments;        // the call's parameters as objects (values boxed)
    DravikObject* result;          // Invoke's result, boxed for values; null for none
    DravikObject* exception;       // what Invoke raised, or null
    DravikObject* waitHandle;      // EventWaitHandle, manual reset, set once the call is done
    // The delegate's own Invoke, looked up by BeginInvoke so that Execute needs no lookup. The
    // field table declares it as IntPtr, not as an object reference.
    const DravikMethod* invoke;
    // Written by Execute and read by ResultIsCompleted, both under the record's monitor.
    bool completed;
    bool endInvokeCalled;
};
static_assert(offsetof(AsyncResultObject, asyncState) == 16);

// An unchecked cast; dravik_delegate_end_invoke tests the class first because its argument comes
// from the caller.
AsyncResultObject* AsResult(DravikObject* o)
{
    return reinterpret_cast<AsyncResultObject*>(o);
}

DravikMethod* MethodOf(DravikClass* klass, const char* name, int count)
{
    return dravik_class_get_method_from_name(klass, name, count);
}

// Runs the constructor that takes the initial state and the reset mode. Values are passed by
// address, so both locals have to live until the invoke returns. A manual reset event stays set,
// so a wait that starts after completion returns at once, however many waiters there are.
DravikObject* NewManualResetHandle()
{
    DravikClass* klass = CorlibClass("System.Threading", "EventWaitHandle");
    DravikObject* handle = dravik_object_new(klass);
    bool initialState = false;
    int32_t manualReset = 1;
    void* params[] = {&initialState, &manualReset};
    dravik_runtime_invoke(MethodOf(klass, ".ctor", 2), handle, params, nullptr);
    return handle;
}

// The pool's work for one call: Invoke, then the completion, then the callback.
void Execute(DravikObject* state)
{
    // The state is the result record that BeginInvoke queued together with the WaitCallback.
    AsyncResultObject* self = AsResult(state);
    DravikObject* exception = nullptr;
    // With an exception slot given, what the delegate raises is kept in the record, and EndInvoke
    // raises it again on the thread that asks for the result.
    DravikObject* result = dravik_runtime_invoke_array(self->invoke, self->asyncDelegate, self->arguments, &exception);
    // Result and exception are stored ahead of completed inside one monitor section, so whoever
    // reads completed as true through ResultIsCompleted finds both in place.
    dravik_monitor_enter(&self->header);
    self->result = result;
    self->exception = exception;
    self->completed = true;
    dravik_monitor_exit(&self->header);
    // Set only after the record is filled, since EndInvoke reads result and exception without the
    // monitor once its wait returns.
    dravik_runtime_invoke(MethodOf(CorlibClass("System.Threading", "EventWaitHandle"), "Set", 0), self->waitHandle, nullptr, nullptr);
    // The callback comes last, with the event already set, so it can call EndInvoke from this
    // worker without blocking on itself.
    if (self->callback)
    {
        void* params[] = {&self->header};
        dravik_delegate_invoke(self->callback, params, nullptr);
    }
}

DravikObject* ResultState(AsyncResultObject* self)
{
    return self->asyncState;
}
DravikObject* ResultWaitHandle(AsyncResultObject* self)
{
    return self->waitHandle;
}
bool ResultIsCompleted(AsyncResultObject* self)
{
    dravik_monitor_enter(&self->header);
    const bool completed = self->completed;
    dravik_monitor_exit(&self->header);
    return completed;
}
bool ResultCompletedSynchronously(AsyncResultObject*)
{
    // BeginInvoke only queues the call, and a pool worker runs it, so it never completes on the
    // caller's own path.
    return false;
}
DravikObject* ResultDelegate(AsyncResultObject* self)
{
    return self->asyncDelegate;
}

// Serves as Invoke for AsyncCallback and WaitCallback alike: each takes a single reference, so the
// argument array is handed on unchanged. The target is the delegate itself.
DravikObject* AsyncCallbackInvoke(const DravikMethod*, void* target, void** args)
{
    return dravik_delegate_invoke(static_cast<DravikObject*>(target), args, nullptr);
}

const DravikMethodDefinition kIAsyncResultMethods[] = {
    {"get_AsyncState", "System.Object", "", kInterfaceAccessor, nullptr},
    {"get_AsyncWaitHandle", "System.Threading.WaitHandle", "", kInterfaceAccessor, nullptr},
    {"get_CompletedSynchronously", "System.Boolean", "", kInterfaceAccessor, nullptr},
    {"get_IsCompleted", "System.Boolean", "", kInterfaceAccessor, nullptr},
};
const char* const kAsyncResultInterfaces[] = {"System.IAsyncResult"};
const DravikFieldDefinition kAsyncResultFields[] = {
    {"async_state", "System.Object", offsetof(AsyncResultObject, asyncState), kDravikFieldPrivate},
    {"async_delegate", "System.Object", offsetof(AsyncResultObject, asyncDelegate), kDravikFieldPrivate},
    {"async_callback", "System.AsyncCallback", offsetof(AsyncResultObject, callback), kDravikFieldPrivate},
    {"call_arguments", "System.Object[]", offsetof(AsyncResultObject, arguments), kDravikFieldPrivate},
    {"return_value", "System.Object", offsetof(AsyncResultObject, result), kDravikFieldPrivate},
    {"exception", "System.Object", offsetof(AsyncResultObject, exception), kDravikFieldPrivate},
    {"handle", "System.Threading.EventWaitHandle", offsetof(AsyncResultObject, waitHandle), kDravikFieldPrivate},
    {"invoke_method", "System.IntPtr", offsetof(AsyncResultObject, invoke), kDravikFieldPrivate},
    {"completed", "System.Boolean", offsetof(AsyncResultObject, completed), kDravikFieldPrivate},
    {"endinvoke_called", "System.Boolean", offsetof(AsyncResultObject, endInvokeCalled), kDravikFieldPrivate},
};
// Execute is listed as a private static method so that BeginInvoke can find it by name with one
// parameter and bind it to a WaitCallback. Renaming it here means changing that lookup too.
const DravikMethodDefinition kAsyncResultMethods[] = {
    {"get_AsyncState", "System.Object", "", kImplementation, DravikInstanceThunkFor<&ResultState>},
    {"get_AsyncWaitHandle", "System.Threading.WaitHandle", "", kImplementation, DravikInstanceThunkFor<&ResultWaitHandle>},
    {"get_CompletedSynchronously", "System.Boolean", "", kImplementation, DravikInstanceThunkFor<&ResultCompletedSynchronously>},
    {"get_IsCompleted", "System.Boolean", "", kImplementation, DravikInstanceThunkFor<&ResultIsCompleted>},
    {"get_AsyncDelegate", "System.Object", "", kAccessor | kDravikMethodVirtual | kDravikMethodNewSlot, DravikInstanceThunkFor<&ResultDelegate>},
    {"Execute", "System.Void", "System.Object", kDravikMethodPrivate | kDravikMethodStatic, DravikThunkFor<&Execute>},
};
const DravikMethodDefinition kAsyncCallbackMethods[] = {
    {"Invoke", "System.Void", "System.IAsyncResult", kPublic | kDravikMethodVirtual | kDravikMethodNewSlot, AsyncCallbackInvoke},
};
const DravikMethodDefinition kWaitCallbackMethods[] = {
    {"Invoke", "System.Void", "System.Object", kPublic | kDravikMethodVirtual | kDravikMethodNewSlot, AsyncCallbackInvoke},
};
// The two overloads share a name and are told apart by their parameter lists, hence a separate
// native function for each.
const DravikMethodDefinition kThreadPoolMethods[] = {
    {"QueueUserWorkItem", "System.Boolean", "System.Threading.WaitCallback", kStatic, DravikThunkFor<&QueueUserWorkItemNoState>},
    {"QueueUserWorkItem", "System.Boolean", "System.Threading.WaitCallback,System.Object", kStatic, DravikThunkFor<&QueueUserWorkItem>},
};

constexpr uint32_t kDelegateClass = kDravikClassPublic | kDravikClassSealed | kDravikClassSerializable;
const DravikClassDefinition kAsyncClasses[] = {
    {"System", "IAsyncResult", nullptr, kDravikClassPublic | kDravikClassInterface | kDravikClassAbstract, 0, {}, kIAsyncResultMethods},
    {"System", "AsyncCallback", "System.MulticastDelegate", kDelegateClass, sizeof(CorlibDelegate), {}, kAsyncCallbackMethods},
    {"System.Runtime.Remoting.Messaging", "AsyncResult", nullptr, kDravikClassPublic, sizeof(AsyncResultObject), kAsyncResultFields,
     kAsyncResultMethods, {}, kAsyncResultInterfaces},
    {"System.Threading", "WaitCallback", "System.MulticastDelegate", kDelegateClass, sizeof(CorlibDelegate), {}, kWaitCallbackMethods},
    {"System.Threading", "ThreadPool", nullptr, kDravikClassPublic | kDravikClassAbstract | kDravikClassSealed, sizeof(DravikObject), {},
     kThreadPoolMethods},
};

DravikClass* AsyncResultClass()
{
    return CorlibClass("System.Runtime.Remoting.Messaging", "AsyncResult");
}
} // namespace

// The method passed in is the delegate's BeginInvoke, whose parameters are those of Invoke
// followed by the callback and the state.
DravikObject* dravik_delegate_begin_invoke(const DravikMethod* method, void* target, void** args)
{
    auto* delegate = static_cast<DravikObject*>(target);
    dravik_raise_if_null(delegate);
    // For a delegate with two parameters BeginInvoke has four, so count is 2, the callback is
    // args[2] and the state args[3].
    const int count = dravik_method_get_param_count(method) - 2;
    DravikMethod* invoke = MethodOf(dravik_object_get_class(delegate), "Invoke", count);
    // A negative count means a signature without room for callback and state; it is refused
    // whatever the lookup returned.
    if (count < 0 || invoke == nullptr)
        dravik_raise_exception(dravik_get_exception_missing_method("Invoke"));

    // Values are boxed for the queue: the caller's variables are gone by the time the call runs.
    DravikArray* arguments = dravik_array_new(DravikCorlib().object, uint32_t(count));
    for (int i = 0; i < count; ++i)
    {
        DravikType* type = dravik_method_get_param_type(method, i);
        DravikClass* klass = dravik_type_get_class(type);
        const bool value = klass != nullptr && !dravik_type_is_byref(type) && dravik_class_is_valuetype(klass);
        dravik_array_set_ref(arguments, uint32_t(i), value ? dravik_value_box(klass, args[i]) : static_cast<DravikObject*>(args[i]));
    }

    AsyncResultObject* result = AsResult(dravik_object_new(AsyncResultClass()));
    result->asyncDelegate = delegate;
    result->callback = static_cast<DravikObject*>(args[count]);
    result->asyncState = static_cast<DravikObject*>(args[count + 1]);
    result->arguments = arguments;
    result->invoke = invoke;
    result->waitHandle = NewManualResetHandle();
    // Execute is static, so the delegate has no target; the record travels as the state. Every
    // field is filled before Queue, because a worker may start on the record at once.
    DravikObject* execute = dravik_delegate_new(CorlibClass("System.Threading", "WaitCallback"), nullptr, MethodOf(AsyncResultClass(), "Execute", 1));
    if (!Queue(execute, &result->header))
        dravik_raise_exception(dravik_get_exception_invalid_operation("The thread pool has stopped."));
    return &result->header;
}

// Blocks until Execute has set the event, then raises the stored exception or returns the stored
// result, which is null when there is none.
DravikObject* dravik_delegate_end_invoke(const DravikMethod*, void* target, void** args)
{
    auto* delegate = static_cast<DravikObject*>(target);
    auto* given = static_cast<DravikObject*>(args[0]);
    if (given == nullptr)
        dravik_raise_exception(dravik_get_exception_argument_null("result"));
    // The class test comes first and short-circuits, so asyncDelegate is read only from a real
    // result record. A mismatch is raised before endInvokeCalled is set and so does not use up the
    // one permitted call.
    if (dravik_object_isinst(given, AsyncResultClass()) == nullptr || AsResult(given)->asyncDelegate != delegate)
        dravik_raise_exception(dravik_get_exception_argument("result", "The IAsyncResult object provided does not match this delegate."));
    AsyncResultObject* self = AsResult(given);
    // Test and set happen in one monitor section, so of two threads ending the same call exactly
    // one goes on.
    dravik_monitor_enter(&self->header);
    const bool again = self->endInvokeCalled;
    self->endInvokeCalled = true;
    dravik_monitor_exit(&self->header);
    if (again)
        dravik_raise_exception(dravik_get_exception_invalid_operation("EndInvoke can only be called once for each asynchronous operation."));
    dravik_runtime_invoke(MethodOf(CorlibClass("System.Threading", "EventWaitHandle"), "WaitOne", 0), self->waitHandle, nullptr, nullptr);
    if (self->exception)
        dravik_raise_exception(self->exception);
    return self->result;
}

// Waits for running callbacks, drops the waiting ones and leaves the pool ready to start again. It
// must not run on a pool worker, as a thread cannot join itself.
void DravikThreadPoolStop()
{
    Pool& pool = ThePool();
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        pool.stop = true;
        // The threads are moved out so they can be joined without the mutex, which they need in
        // order to leave their loop. The emptied list also makes a later Queue start new ones.
        workers.swap(pool.workers);
        pool.wake.notify_all();
    }
    for (std::thread& worker : workers)
        worker.join();
    std::lock_guard<std::mutex> lock(pool.mutex);
    // Work that never ran lets its objects go; a later start begins empty.
    for (const WorkItem& item : pool.items)
    {
        dravik_gchandle_free(item.callback);
        if (item.state != 0)
            dravik_gchandle_free(item.state);
    }
    pool.items.clear();
    // Cleared only after the join: reset earlier, it could be missed by an old worker, which would
    // go on waiting and block the join.
    pool.stop = false;
}

// The lookups by name above find AsyncResult and WaitCallback only once this has added them to the
// image.
void corlib_register_async(DravikImage* corlib)
{
    dravik_image_add_classes(corlib, kAsyncClasses);
}
