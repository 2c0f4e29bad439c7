/*
 * Keeps delayed blocks and repeating timers in one list and hands them to their queues when due,
 * on real or virtual time. Schedule and ScheduleTimer add entries; a detached thread takes due
 * ones on the real clock, while VirtualClock::Advance takes them on the caller's thread. Both go
 * through TakeDueLocked, which picks the earliest entry and reschedules timers, and then Fire. One
 * mutex guards the list and the clock state, and it is released before anything is fired.
 */
#include "Platform/Dispatch/DispatchClock.h"

#include "Platform/Dispatch/DispatchInternal.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <thread>
#include <vector>

namespace dispatch
{
namespace
{
typedef std::chrono::steady_clock SteadyClock;

// Zero point of the real clock; due times are seconds from here, and Run adds it back to get a
// time point to sleep until.
const SteadyClock::time_point s_Origin = SteadyClock::now();

double RealNow()
{
    return std::chrono::duration<double>(SteadyClock::now() - s_Origin).count();
}

// Either a one-off block, with timer null, or a timer, whose block stays empty. The order breaks
// ties between equal due times.
struct Entry
{
    double due;
    uint64_t order;
    Queue* queue;
    Block block;
    std::shared_ptr<TimerState> timer;
};

// Delayed blocks and running timers. On the real clock one thread sleeps
// until the earliest is due and hands it to its queue; on a virtual clock
// only Advance fires. Lives as long as the process, like the worker pool.
class Scheduler
{
public:
    static Scheduler& Get()
    {
        // Never deleted, because the detached thread goes on using it until the process ends.
        static Scheduler* s_Scheduler = new Scheduler();
        return *s_Scheduler;
    }

    double Now()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return NowLocked();
    }

    void Add(Entry entry)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Numbered under the lock, replacing the caller's placeholder 0, so ties fire in the
            // order they were added.
            entry.order = m_Order++;
            m_Entries.push_back(std::move(entry));
            if (!m_ThreadStarted)
            {
                m_ThreadStarted = true;
                std::thread([this]() { Run(); }).detach();
            }
        }
        // The new entry may be due before the one the thread is sleeping towards, so it has to
        // wake and work out its wait again.
        m_Changed.notify_all();
    }

    void Remove(const TimerState* timer)
    {
        // No wake-up is needed: at worst the thread wakes at the old due time and finds nothing to
        // fire.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(),
                                       [timer](const Entry& e) { return e.timer.get() == timer; }),
                        m_Entries.end());
    }

    size_t GetCount()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Entries.size();
    }

    // Virtual time restarts at 0 on either switch, and entries already waiting stay in the list
    // with their due times. The notification makes the thread stop or resume its timed sleep.
    void SetVirtual(bool on)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Virtual = on;
            m_VirtualNow = 0.0;
        }
        m_Changed.notify_all();
    }

    void Advance(double seconds)
    {
        double target;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // A negative step counts as zero, so virtual time can't be moved back by the caller.
            target = m_VirtualNow + (seconds > 0.0 ? seconds : 0.0);
        }
        for (;;)
        {
            Entry entry;
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                // A nanosecond of slack: due times and targets are sums of
                // the same seconds taken in different orders.
                if (!TakeDueLocked(target + 1e-9, entry))
                {
                    m_VirtualNow = target;
                    return;
                }
                // The clock shows the entry's due time while it fires, so a block that schedules
                // more work counts from there. If that work is due by the target, a later pass of
                // this loop fires it too. The max keeps time from going back for an entry whose
                // due time has already passed.
                m_VirtualNow = std::max(m_VirtualNow, entry.due);
            }
            FireAndWait(entry);
        }
    }

private:
    double NowLocked() const { return m_Virtual ? m_VirtualNow : RealNow(); }

    // Takes the earliest entry due at or before `now`; a timer's entry stays
    // with its next due time. On the virtual clock every due time of a timer
    // fires; on the real one firings missed while late are skipped.
    bool TakeDueLocked(double now, Entry& out)
    {
        std::vector<Entry>::iterator earliest;
        double interval = 0.0;
        for (;;)
        {
            earliest = std::min_element(m_Entries.begin(), m_Entries.end(), [](const Entry& a, const Entry& b) {
                return a.due != b.due ? a.due < b.due : a.order < b.order;
            });
            if (earliest == m_Entries.end() || earliest->due > now)
                return false;
            if (!earliest->timer)
            {
                out = std::move(*earliest);
                m_Entries.erase(earliest);
                return true;
            }
            bool cancelled;
            {
                // The timer's mutex is taken while m_Mutex is held; taking them in the opposite
                // order elsewhere could deadlock.
                std::lock_guard<std::mutex> timerLock(earliest->timer->mutex);
                interval = earliest->timer->interval;
                cancelled = earliest->timer->cancelled;
            }
            if (!cancelled)
                break;
            // Scheduled by a Resume or SetTimer that raced a Cancel, after
            // the Cancel had already unscheduled the timer.
            m_Entries.erase(earliest);
        }
        // Copied, not moved, because the timer's entry stays in the list for its next firing.
        out = *earliest;
        double next = earliest->due + interval;
        // Jumps to the first due time after now. With due 1.0, interval 0.5 and now 2.2, next
        // starts at 1.5, floor(0.7 / 0.5 + 1) is 2, and the result is 2.5, still on the timer's
        // original grid.
        if (!m_Virtual && next <= now)
            next += interval * std::floor((now - next) / interval + 1.0);
        earliest->due = next;
        // A fresh number puts the timer behind entries already waiting for the same due time.
        earliest->order = m_Order++;
        return true;
    }

    // An empty done means nobody is waiting for the firing to finish.
    static void Fire(Entry& entry, Block done)
    {
        if (entry.timer)
        {
            // On false FireTimer won't run done itself, so it is called here; otherwise
            // FireAndWait would block forever on a folded or cancelled firing.
            if (!internal::FireTimer(entry.timer, done) && done)
                done();
            return;
        }
        if (!done)
        {
            internal::Submit(entry.queue, std::move(entry.block));
            return;
        }
        Block block = std::move(entry.block);
        internal::Submit(entry.queue, [block, done]() {
            block();
            done();
        });
    }

    static void FireAndWait(Entry& entry)
    {
        Queue* queue = entry.timer ? entry.timer->queue : entry.queue;
        // Main-queue work is posted without waiting: if Advance runs on the main thread, the run
        // loop can't get to the block until Advance returns.
        if (IsMainQueue(queue))
        {
            Fire(entry, nullptr);
            return;
        }
        // Shared with the callback, because Finish notifies after dropping its lock, when the
        // waiter may already have returned and let go of its reference.
        std::shared_ptr<internal::SyncWait> wait = std::make_shared<internal::SyncWait>();
        Fire(entry, [wait]() { wait->Finish(); });
        wait->Wait();
    }

    void Run()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;)
        {
            // On a virtual clock the thread sleeps without a deadline and leaves all firing to
            // Advance. The condition is tested again after every wake, so spurious ones do no
            // harm.
            if (m_Virtual || m_Entries.empty())
            {
                m_Changed.wait(lock);
                continue;
            }
            Entry entry;
            if (TakeDueLocked(RealNow(), entry))
            {
                lock.unlock();
                Fire(entry, nullptr);
                // Drops the block and timer references before locking again, so destructors they
                // trigger don't run under m_Mutex.
                entry = Entry();
                lock.lock();
                continue;
            }
            double earliest = m_Entries.front().due;
            for (const Entry& e : m_Entries)
                earliest = std::min(earliest, e.due);
            // An Add or a clock switch ends this sleep early; the loop then looks at the list
            // afresh.
            m_Changed.wait_until(lock, s_Origin + std::chrono::duration_cast<SteadyClock::duration>(
                                                      std::chrono::duration<double>(earliest)));
        }
    }

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<Entry> m_Entries;
    uint64_t m_Order = 0;
    bool m_ThreadStarted = false;
    bool m_Virtual = false;
    double m_VirtualNow = 0.0;
};
} // namespace

double Now()
{
    return Scheduler::Get().Now();
}

VirtualClock::VirtualClock()
{
    Scheduler::Get().SetVirtual(true);
}

VirtualClock::~VirtualClock()
{
    Scheduler::Get().SetVirtual(false);
}

double VirtualClock::Now() const
{
    return Scheduler::Get().Now();
}

void VirtualClock::Advance(double seconds)
{
    Scheduler::Get().Advance(seconds);
}

size_t VirtualClock::GetPendingCount() const
{
    return Scheduler::Get().GetCount();
}

namespace internal
{
void Schedule(double due, Queue* queue, Block block)
{
    Scheduler::Get().Add(Entry{due, 0, queue, std::move(block), nullptr});
}

void ScheduleTimer(double due, const std::shared_ptr<TimerState>& timer)
{
    Scheduler::Get().Add(Entry{due, 0, timer->queue, nullptr, timer});
}

void Unschedule(const TimerState* timer)
{
    Scheduler::Get().Remove(timer);
}
} // namespace internal
} // namespace dispatch
