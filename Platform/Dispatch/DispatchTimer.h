#pragma once
// A repeating timer source: fires its handler on its queue at the start time
// and then once per interval, on the dispatch clock (DispatchClock.h).
// Created suspended: nothing fires before Resume. Firings never overlap: a
// firing that falls due while the handler is still queued or running is
// folded into it. Cancel stops all later firings (a handler already running
// finishes); destroying the source cancels it. Any thread, also from its own
// handler.

#include "Platform/Dispatch/DispatchQueue.h"

#include <memory>

namespace dispatch
{
struct TimerState;

class TimerSource
{
public:
    explicit TimerSource(Queue* queue);
    ~TimerSource();
    TimerSource(const TimerSource&) = delete;
    TimerSource& operator=(const TimerSource&) = delete;

    // The first firing comes startDelay seconds after Resume (0: at once),
    // then every interval (> 0). Leeway is the slack the caller allows; we
    // fire on time. On a resumed source the timer starts again from now.
    void SetTimer(double startDelaySeconds, double intervalSeconds, double leewaySeconds);
    void SetEventHandler(Block handler);
    void Resume();
    void Cancel();
    bool IsCancelled() const;
    // Firings whose handler has run to its end (tests and diagnostics).
    uint64_t GetFiredCount() const;

private:
    std::shared_ptr<TimerState> m_State;
};
} // namespace dispatch
