// System.Threading: Monitor over the runtime's monitors, the per-thread
// synchronization context, its callback delegate and wait handles.

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibRegistration.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/ManagedRuntime/DravikGC.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikMonitor.h"

#include <cstddef>

namespace
{
// Exposes the System.Threading classes to managed code: tables pair managed names and signatures
// with native functions, and corlib_register_threading hands them to the core image. The Monitor
// functions pass straight through to the runtime's monitor calls. EventWaitHandle builds on the
// same calls, keeping its flag under the monitor of the handle object itself, so setters and
// waiters meet on one lock. The synchronization context lives in one handle per thread, replaced
// by ContextSet and read by ContextCurrent, and needs no lock.
constexpr uint32_t kStatic = kDravikMethodPublic | kDravikMethodHideBySig | kDravikMethodStatic;

void Enter(DravikObject* o)
{
    dravik_monitor_enter(o);
}
bool TryEnter(DravikObject* o)
{
    return dravik_monitor_try_enter(o, 0);
}
bool TryEnterTimeout(DravikObject* o, int32_t timeoutMs)
{
    return dravik_monitor_try_enter(o, timeoutMs);
}
void Exit(DravikObject* o)
{
    dravik_monitor_exit(o);
}
bool IsEntered(DravikObject* o)
{
    return dravik_monitor_is_entered(o);
}
bool Wait(DravikObject* o)
{
    // -1 means no time limit, as in WaitHandleWaitOne.
    return dravik_monitor_wait(o, -1);
}
bool WaitTimeout(DravikObject* o, int32_t timeoutMs)
{
    return dravik_monitor_wait(o, timeoutMs);
}
void Pulse(DravikObject* o)
{
    dravik_monitor_pulse(o);
}
void PulseAll(DravikObject* o)
{
    dravik_monitor_pulse_all(o);
}

// Managed overloads share a name and differ by parameter list, but the native functions need
// distinct names, because &TryEnter as a template argument must pick out one function. The
// parameter text of a row has to match the native signature behind its thunk.
const DravikMethodDefinition kMonitorMethods[] = {
    {"Enter", "System.Void", "System.Object", kStatic, DravikThunkFor<&Enter>},
    {"TryEnter", "System.Boolean", "System.Object", kStatic, DravikThunkFor<&TryEnter>},
    {"TryEnter", "System.Boolean", "System.Object,System.Int32", kStatic, DravikThunkFor<&TryEnterTimeout>},
    {"Exit", "System.Void", "System.Object", kStatic, DravikThunkFor<&Exit>},
    {"IsEntered", "System.Boolean", "System.Object", kStatic, DravikThunkFor<&IsEntered>},
    {"Wait", "System.Boolean", "System.Object", kStatic, DravikThunkFor<&Wait>},
    {"Wait", "System.Boolean", "System.Object,System.Int32", kStatic, DravikThunkFor<&WaitTimeout>},
    {"Pulse", "System.Void", "System.Object", kStatic, DravikThunkFor<&Pulse>},
    {"PulseAll", "System.Void", "System.Object", kStatic, DravikThunkFor<&PulseAll>},
};
// ---- SynchronizationContext: the current one of each thread, held by a
// strong handle (a thread-local pointer is invisible to the collector).

thread_local uint32_t t_CurrentContextHandle = 0;

// Null when the thread has set no context, or has set null.
DravikObject* ContextCurrent()
{
    return t_CurrentContextHandle != 0 ? dravik_gchandle_get_target(t_CurrentContextHandle) : nullptr;
}

void ContextSet(DravikObject* context)
{
    // The old handle goes first: once its number is overwritten nothing could free it, and the
    // strong handle would keep the old context alive. Null is stored as 0, which ContextCurrent
    // reads as no context.
    if (t_CurrentContextHandle != 0)
        dravik_gchandle_free(t_CurrentContextHandle);
    t_CurrentContextHandle = context != nullptr ? dravik_gchandle_new(context, false) : 0;
}

void ContextCtor(DravikObject*) {}

// The base class runs posted and sent work at once on the calling thread.
void ContextRun(DravikObject*, DravikObject* callback, DravikObject* state)
{
    dravik_raise_if_null(callback);
    // Invoke takes a single System.Object, so the argument array holds just the state. Post and
    // Send both come here, so on the base class Post also returns only after the callback has run.
    void* params[] = {state};
    dravik_delegate_invoke(callback, params, nullptr);
}

// ---- EventWaitHandle: a flag under the object's own monitor.

struct WaitHandleObject
{
    // The header must stay first: the functions below pass its address to the monitor calls as the
    // object itself.
    DravikObject header;
    bool signalled;
    bool autoReset;
};

void WaitHandleCtor(WaitHandleObject* self, bool initialState, int32_t mode)
{
    self->signalled = initialState;
    // Mode 0 is EventResetMode.AutoReset in the table below; any other value gives a manual-reset
    // event.
    self->autoReset = mode == 0;
}

bool WaitHandleSet(WaitHandleObject* self)
{
    DravikObject* o = &self->header;
    // The flag changes and the pulse goes out under one hold of the monitor, so a waiter cannot
    // read false and then miss the pulse before it starts waiting.
    dravik_monitor_enter(o);
    self->signalled = true;
    dravik_monitor_pulse_all(o);
    dravik_monitor_exit(o);
    return true;
}

bool WaitHandleReset(WaitHandleObject* self)
{
    // No pulse is needed here, since clearing the flag lets no waiter proceed.
    DravikObject* o = &self->header;
    dravik_monitor_enter(o);
    self->signalled = false;
    dravik_monitor_exit(o);
    return true;
}

// Waits until the flag is set or a wait times out. A flag that is already set returns true without
// waiting, whatever the timeout.
bool WaitHandleWaitOneTimeout(WaitHandleObject* self, int32_t timeoutMs)
{
    DravikObject* o = &self->header;
    dravik_monitor_enter(o);
    bool signalled = self->signalled;
    // A wake-up is no promise that the flag is still set. If two threads wait on an auto-reset
    // event, one Set wakes both; the first to regain the monitor clears the flag, and the second
    // reads false and waits again.
    while (!signalled)
    {
        // With a negative timeout a false result does not end the loop; only the flag does.
        if (!dravik_monitor_wait(o, timeoutMs) && timeoutMs >= 0)
            break;
        signalled = self->signalled;
    }
    // Clearing the flag before the monitor is released lets one Set of an auto-reset event free
    // one waiter. A manual-reset event stays set until Reset.
    if (signalled && self->autoReset)
        self->signalled = false;
    dravik_monitor_exit(o);
    return signalled;
}

bool WaitHandleWaitOne(WaitHandleObject* self)
{
    return WaitHandleWaitOneTimeout(self, -1);
}

constexpr uint32_t kCtor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kVirtual = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot;
constexpr uint32_t kAbstract = kVirtual | kDravikMethodAbstract;
// Unlike kVirtual and kAbstract this carries no new-slot flag, because the WaitOne methods that
// use it implement the abstract ones of WaitHandle.
constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodVirtual;

const DravikMethodDefinition kContextMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&ContextCtor>},
    {"get_Current", "System.Threading.SynchronizationContext", "", kStatic | kDravikMethodSpecialName, DravikThunkFor<&ContextCurrent>},
    {"SetSynchronizationContext", "System.Void", "System.Threading.SynchronizationContext", kStatic, DravikThunkFor<&ContextSet>},
    {"Post", "System.Void", "System.Threading.SendOrPostCallback,System.Object", kVirtual, DravikInstanceThunkFor<&ContextRun>},
    {"Send", "System.Void", "System.Threading.SendOrPostCallback,System.Object", kVirtual, DravikInstanceThunkFor<&ContextRun>},
};
const DravikMethodDefinition kSendOrPostCallbackMethods[] = {
    {"Invoke", "System.Void", "System.Object", kVirtual,
     [](const DravikMethod*, void* target, void** args) { return dravik_delegate_invoke(static_cast<DravikObject*>(target), args, nullptr); }},
};
const DravikFieldDefinition kWaitHandleFields[] = {
    {"_signalled", "System.Boolean", offsetof(WaitHandleObject, signalled), kDravikFieldPrivate},
    {"_autoReset", "System.Boolean", offsetof(WaitHandleObject, autoReset), kDravikFieldPrivate},
};
const DravikMethodDefinition kWaitHandleMethods[] = {
    {".ctor", "System.Void", "System.Boolean,System.Threading.EventResetMode", kCtor, DravikInstanceThunkFor<&WaitHandleCtor>},
    {"Set", "System.Boolean", "", kDravikMethodPublic, DravikInstanceThunkFor<&WaitHandleSet>},
    {"Reset", "System.Boolean", "", kDravikMethodPublic, DravikInstanceThunkFor<&WaitHandleReset>},
    {"WaitOne", "System.Boolean", "", kOverride, DravikInstanceThunkFor<&WaitHandleWaitOne>},
    {"WaitOne", "System.Boolean", "System.Int32", kOverride, DravikInstanceThunkFor<&WaitHandleWaitOneTimeout>},
};
const DravikMethodDefinition kAbstractWaitHandleMethods[] = {
    {"WaitOne", "System.Boolean", "", kAbstract, nullptr},
    {"WaitOne", "System.Boolean", "System.Int32", kAbstract, nullptr},
};
const DravikFieldDefinition kEventResetModeFields[] = {
    {"AutoReset", "System.Threading.EventResetMode", 0, kDravikFieldPublic | kDravikFieldStatic | kDravikFieldLiteral, {}, 0},
    {"ManualReset", "System.Threading.EventResetMode", 0, kDravikFieldPublic | kDravikFieldStatic | kDravikFieldLiteral, {}, 1},
};

// Instance sizes come from the native structs, so a struct that grows needs no change here.
// WaitHandle adds no fields; the flag and mode belong to EventWaitHandle.
const DravikClassDefinition kThreadingClasses[] = {
    {"System.Threading", "Monitor", nullptr, kDravikClassPublic | kDravikClassAbstract | kDravikClassSealed,
     sizeof(DravikObject), {}, kMonitorMethods},
    {"System.Threading", "SynchronizationContext", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kContextMethods},
    {"System.Threading", "SendOrPostCallback", "System.MulticastDelegate", kDravikClassPublic | kDravikClassSealed,
     sizeof(CorlibDelegate), {}, kSendOrPostCallbackMethods},
    {"System.Threading", "EventResetMode", "System.Enum", kDravikClassPublic | kDravikClassSealed, 0, kEventResetModeFields, {},
     {}, {}, nullptr, 0, "System.Int32"},
    {"System.Threading", "WaitHandle", nullptr, kDravikClassPublic | kDravikClassAbstract, sizeof(DravikObject), {},
     kAbstractWaitHandleMethods},
    {"System.Threading", "EventWaitHandle", "System.Threading.WaitHandle", kDravikClassPublic, sizeof(WaitHandleObject),
     kWaitHandleFields, kWaitHandleMethods},
};
} // namespace

void corlib_register_threading(DravikImage* corlib)
{
    dravik_image_add_classes(corlib, kThreadingClasses);
}
