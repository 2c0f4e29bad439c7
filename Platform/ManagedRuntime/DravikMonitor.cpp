/*
 * Gives managed objects a re-entrant lock with wait and pulse, built on one heap record per object
 * that hangs off the object's header. Each entry point fetches or creates that record and holds
 * its mutex only for bookkeeping; ownership itself is the owner and recursion pair, so a thread
 * keeps the monitor between calls without keeping the mutex. Threads that want the monitor sleep
 * on one condition and threads that await a pulse on another, and a woken waiter must take the
 * monitor again before it returns.
 */
#include "Platform/ManagedRuntime/DravikMonitor.h"

#include "Platform/ManagedRuntime/DravikInternal.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"

#include <gc/gc.h>

#include <chrono>
#include <condition_variable>
#include <list>
#include <thread>

namespace
{
// Lives on the stack of the thread inside dravik_monitor_wait. The list holds only its address, so
// the entry must be unlinked before that call returns.
struct Waiter
{
    bool signaled = false;
};

struct MonitorRecord
{
    std::mutex mutex;
    std::condition_variable released;
    std::condition_variable pulsed;
    // A default id, which equals no running thread, marks a free monitor; it goes together with a
    // recursion of 0.
    std::thread::id owner;
    int recursion = 0;
    // In order of arrival, so a single pulse picks the thread that has waited longest.
    std::list<Waiter*> waiters;
    GC_finalization_proc previousFinalizer = nullptr;
    void* previousData = nullptr;
};

// The record goes with the object; a finalizer the object already had runs after.
void FreeMonitor(void* object, void* data)
{
    auto* record = static_cast<MonitorRecord*>(data);
    GC_finalization_proc previous = record->previousFinalizer;
    void* previousData = record->previousData;
    // Cleared before the earlier finalizer runs, so a finalizer that locks the object builds a new
    // record instead of reaching the deleted one.
    static_cast<DravikObject*>(object)->monitor = nullptr;
    delete record;
    if (previous)
        previous(object, previousData);
}

MonitorRecord* Record(DravikObject* object)
{
    dravik_raise_if_null(object);
    void* existing = __atomic_load_n(&object->monitor, __ATOMIC_ACQUIRE);
    if (existing)
        return static_cast<MonitorRecord*>(existing);
    auto* record = new MonitorRecord();
    void* expected = nullptr;
    // Two threads can both find the slot empty. One exchange wins; the loser deletes its record
    // and takes the winner's, which the failed exchange left in expected.
    if (!__atomic_compare_exchange_n(&object->monitor, &expected, record, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
    {
        delete record;
        return static_cast<MonitorRecord*>(expected);
    }
    // Reached only by the winner of the exchange, so a record is registered for freeing once.
    GC_REGISTER_FINALIZER_NO_ORDER(object, FreeMonitor, record, &record->previousFinalizer, &record->previousData);
    return record;
}

[[noreturn]] void RaiseNotOwner()
{
    dravik_raise_exception(dravik_exception_from_name_msg(
        dravik_get_corlib(), "System.Threading", "SynchronizationLockException",
        "Object synchronization method was called from an unsynchronized block of code."));
}

// The caller holds r->mutex through lock; the waits release it while asleep. A time-out returns
// false with owner and recursion untouched.
bool Acquire(MonitorRecord* r, std::unique_lock<std::mutex>& lock, int32_t timeoutMs, int depth)
{
    std::thread::id self = std::this_thread::get_id();
    if (r->owner == self)
    {
        r->recursion += depth;
        return true;
    }
    auto free = [&] { return r->recursion == 0; };
    if (timeoutMs < 0)
        r->released.wait(lock, free);
    else if (!r->released.wait_for(lock, std::chrono::milliseconds(timeoutMs), free))
        return false;
    r->owner = self;
    r->recursion = depth;
    return true;
}
} // namespace

void dravik_monitor_enter(DravikObject* object)
{
    MonitorRecord* r = Record(object);
    std::unique_lock<std::mutex> lock(r->mutex);
    Acquire(r, lock, -1, 1);
}

bool dravik_monitor_try_enter(DravikObject* object, int32_t timeoutMs)
{
    MonitorRecord* r = Record(object);
    std::unique_lock<std::mutex> lock(r->mutex);
    return Acquire(r, lock, timeoutMs, 1);
}

void dravik_monitor_exit(DravikObject* object)
{
    MonitorRecord* r = Record(object);
    std::unique_lock<std::mutex> lock(r->mutex);
    if (r->owner != std::this_thread::get_id() || r->recursion == 0)
    {
        // Unlocked by hand so that the mutex is free whatever way the raise leaves this frame.
        lock.unlock();
        RaiseNotOwner();
    }
    if (--r->recursion == 0)
    {
        r->owner = std::thread::id();
        r->released.notify_one();
    }
}

bool dravik_monitor_is_entered(DravikObject* object)
{
    MonitorRecord* r = Record(object);
    std::lock_guard<std::mutex> lock(r->mutex);
    return r->owner == std::this_thread::get_id() && r->recursion > 0;
}

bool dravik_monitor_wait(DravikObject* object, int32_t timeoutMs)
{
    MonitorRecord* r = Record(object);
    std::unique_lock<std::mutex> lock(r->mutex);
    if (r->owner != std::this_thread::get_id() || r->recursion == 0)
    {
        lock.unlock();
        RaiseNotOwner();
    }
    // All levels are given up at once: a thread that entered three times saves 3, drops to 0 so
    // others can enter, and gets 3 back from Acquire.
    int depth = r->recursion;
    r->owner = std::thread::id();
    r->recursion = 0;
    r->released.notify_one();
    Waiter self;
    auto position = r->waiters.insert(r->waiters.end(), &self);
    auto signaled = [&] { return self.signaled; };
    bool pulsed = true;
    if (timeoutMs < 0)
        r->pulsed.wait(lock, signaled);
    else
        pulsed = r->pulsed.wait_for(lock, std::chrono::milliseconds(timeoutMs), signaled);
    // A pulse unlinks the entry when it sets the flag, so position is still valid only while the
    // flag is false.
    if (!self.signaled)
        r->waiters.erase(position);
    // No limit applies here, even after a time-out, so the call can last longer than timeoutMs.
    Acquire(r, lock, -1, depth);
    return pulsed;
}

void dravik_monitor_pulse(DravikObject* object)
{
    MonitorRecord* r = Record(object);
    std::unique_lock<std::mutex> lock(r->mutex);
    if (r->owner != std::this_thread::get_id() || r->recursion == 0)
    {
        lock.unlock();
        RaiseNotOwner();
    }
    if (!r->waiters.empty())
    {
        r->waiters.front()->signaled = true;
        r->waiters.pop_front();
        // Waiters share one condition, so all wake and those whose own flag is false sleep again;
        // notify_one could wake just a thread that was not chosen.
        r->pulsed.notify_all();
    }
}

void dravik_monitor_pulse_all(DravikObject* object)
{
    MonitorRecord* r = Record(object);
    std::unique_lock<std::mutex> lock(r->mutex);
    if (r->owner != std::this_thread::get_id() || r->recursion == 0)
    {
        lock.unlock();
        RaiseNotOwner();
    }
    for (Waiter* w : r->waiters)
        w->signaled = true;
    r->waiters.clear();
    r->pulsed.notify_all();
}
