#pragma once
// The clock of delayed blocks and timer sources, in seconds: the steady
// clock, or a virtual clock that tests install and advance by hand, so that
// timers fire without anyone sleeping.

#include <cstddef>

namespace dispatch
{
double Now();

// While one exists it is the dispatch clock (at most one at a time); it
// starts at 0. Nothing delayed fires until Advance, which moves the time
// forward and fires every due block and timer in due order, each at its due
// time. Advance returns when the blocks it fired on global queues have run;
// blocks for the main queue are posted to the run loop and left to it. So a
// block fired by Advance on a global queue must not wait for the main queue
// when Advance runs on the main thread.
class VirtualClock
{
public:
    VirtualClock();
    ~VirtualClock();
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    double Now() const;
    // Advance(0) fires what is due now (a timer resumed with no start delay).
    void Advance(double seconds);
    // Delayed blocks and running timers waiting on the clock.
    size_t GetPendingCount() const;
};
} // namespace dispatch
