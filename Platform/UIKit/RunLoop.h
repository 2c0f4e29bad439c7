#pragma once
// The main run loop: work posted for its next turn, blocks posted on the main
// queue, the display links added to it and the input source that turns
// platform events into touches, keys and text. Main thread only, except
// PostMainQueue and PostMainQueueAfter, which any thread may call.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace uikit
{
class DisplayLink;

class RunLoop
{
public:
    typedef std::function<void()> Work;
    // Called once per turn before the links fire and from AcceptInput, with
    // the display-link frames fired so far.
    typedef void (*InputSource)(uint64_t frameIndex);

    static RunLoop& Main();

    // Runs on the next turn, after everything already posted for it
    // (a zero-delay perform).
    void PerformNextTurn(Work work);
    // Runs on the next turn, in posting order with the other main-queue blocks.
    void PostMainQueue(Work work);
    // A timer: runs on the first turn that begins at or after Now() + delay,
    // after that turn's main-queue blocks; timers due together run in due
    // order, then posting order.
    void PostMainQueueAfter(double delaySeconds, Work work);

    // The clock of the timers, in seconds. Headless runs give it the frame
    // clock, tests a virtual one; null goes back to the real clock (seconds
    // since its first reading). SetClock on the main thread only; Now on any.
    typedef std::function<double()> Clock;
    void SetClock(Clock clock);
    double Now();

    void SetInputSource(InputSource source) { m_InputSource = source; }
    // Takes pending platform input once without waiting.
    void AcceptInput();

    // Free running: a due link fires on every turn, with no waiting (headless
    // runs with a frame limit). Otherwise links keep their rate.
    void SetFreeRunning(bool freeRunning) { m_FreeRunning = freeRunning; }
    bool IsFreeRunning() const { return m_FreeRunning; }

    // One turn: input, the work posted before the turn began (next-turn work,
    // then main-queue blocks), then every link that is due. False when the
    // turn found nothing at all to do and no link is scheduled; unless free
    // running, such a turn first waits up to a screen frame for posted work.
    bool RunOnce();
    // Only the posted work, until none is left; no link fires.
    void RunPostedWork();
    // Frames fired by every link of this run loop.
    uint64_t GetFramesFired() const { return m_FramesFired; }

    // Next-turn work and main-queue blocks; timers do not count.
    bool HasPendingWork();
    size_t GetTimerCount();
    bool HasActiveLinks() const;

    // Drops pending work and links (tests, and the end of the application).
    void Reset();

private:
    friend class DisplayLink;
    // The work posted before the call; true when there was some.
    bool RunPostedOnce();
    void AddLink(DisplayLink* link);
    void RemoveLink(DisplayLink* link);
    static double RealClock();

    std::mutex m_Mutex;
    std::condition_variable m_WorkPosted;
    std::vector<Work> m_NextTurn;
    std::vector<Work> m_MainQueue;
    struct Timer
    {
        double due;
        uint64_t order;
        Work work;
    };
    std::vector<Timer> m_Timers;
    // Emptied buffers of earlier turns, handed back so a turn allocates
    // nothing of its own. Under the mutex.
    std::vector<Work> m_SpareNextTurn;
    std::vector<Work> m_SpareMainQueue;
    std::vector<Timer> m_SpareDue;
    uint64_t m_TimerOrder = 0;
    // When RunPostedOnce next has something to run: the earliest timer's due
    // time, minus infinity while next-turn or main-queue work waits, infinity
    // when nothing does. Written under the mutex, read without it.
    static constexpr double kNever = std::numeric_limits<double>::infinity();
    std::atomic<double> m_FirstDue{kNever};
    Clock m_Clock;
    // The thread that last set m_Clock; it alone may read it without the lock.
    std::atomic<std::thread::id> m_ClockThread{};
    std::vector<DisplayLink*> m_Links;
    // The emptied copy of m_Links a turn fired from, for the next turn.
    std::vector<DisplayLink*> m_SpareLinks;
    InputSource m_InputSource = nullptr;
    bool m_FreeRunning = false;
    uint64_t m_FramesFired = 0;
};
} // namespace uikit
