#include "Platform/Dispatch/DispatchTimer.h"

#include "Platform/Dispatch/DispatchClock.h"
#include "Platform/Dispatch/DispatchInternal.h"

namespace dispatch
{
TimerSource::TimerSource(Queue* queue) : m_State(std::make_shared<TimerState>())
{
    m_State->queue = queue;
}

TimerSource::~TimerSource()
{
    Cancel();
}

void TimerSource::SetTimer(double startDelaySeconds, double intervalSeconds, double /*leewaySeconds*/)
{
    bool reschedule;
    double delay;
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        m_State->startDelay = startDelaySeconds > 0.0 ? startDelaySeconds : 0.0;
        // A zero interval would fire without end in one pass of the clock.
        m_State->interval = intervalSeconds > 1e-6 ? intervalSeconds : 1e-6;
        reschedule = m_State->resumed && !m_State->cancelled;
        delay = m_State->startDelay;
    }
    if (reschedule)
    {
        internal::Unschedule(m_State.get());
        internal::ScheduleTimer(Now() + delay, m_State);
    }
}

void TimerSource::SetEventHandler(Block handler)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->handler = std::move(handler);
}

void TimerSource::Resume()
{
    double delay;
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        if (m_State->resumed || m_State->cancelled)
            return;
        m_State->resumed = true;
        delay = m_State->startDelay;
    }
    internal::ScheduleTimer(Now() + delay, m_State);
}

void TimerSource::Cancel()
{
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        if (m_State->cancelled)
            return;
        m_State->cancelled = true;
    }
    internal::Unschedule(m_State.get());
}

bool TimerSource::IsCancelled() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->cancelled;
}

uint64_t TimerSource::GetFiredCount() const
{
    return m_State->fired.load();
}

namespace internal
{
namespace
{
// Ends a firing when the last copy of its block goes: after the handler ran,
// or unrun when the run loop dropped it, so the timer can fire again.
struct Firing
{
    std::shared_ptr<TimerState> timer;
    Block done;
    ~Firing()
    {
        {
            std::lock_guard<std::mutex> lock(timer->mutex);
            timer->inFlight = false;
        }
        if (done)
            done();
    }
};
} // namespace

bool FireTimer(const std::shared_ptr<TimerState>& timer, Block done)
{
    {
        std::lock_guard<std::mutex> lock(timer->mutex);
        if (timer->cancelled || timer->inFlight)
            return false;
        timer->inFlight = true;
    }
    std::shared_ptr<Firing> firing = std::make_shared<Firing>();
    firing->timer = timer;
    firing->done = std::move(done);
    Submit(timer->queue, [firing]() {
        const std::shared_ptr<TimerState>& state = firing->timer;
        Block handler;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (!state->cancelled)
                handler = state->handler;
        }
        // The state outlives its source here: a handler may cancel and
        // destroy the source that fired it.
        if (handler)
        {
            handler();
            ++state->fired;
        }
    });
    return true;
}
} // namespace internal
} // namespace dispatch
