#include "Platform/UIKit/RunLoop.h"

#include "Platform/UIKit/DisplayLink.h"

#include <algorithm>
#include <thread>

namespace uikit
{
RunLoop& RunLoop::Main()
{
    static RunLoop s_Main;
    return s_Main;
}

void RunLoop::PerformNextTurn(Work work)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_NextTurn.push_back(std::move(work));
        m_FirstDue.store(-kNever, std::memory_order_release);
    }
    m_WorkPosted.notify_one();
}

void RunLoop::PostMainQueue(Work work)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_MainQueue.push_back(std::move(work));
        m_FirstDue.store(-kNever, std::memory_order_release);
    }
    m_WorkPosted.notify_one();
}

void RunLoop::PostMainQueueAfter(double delaySeconds, Work work)
{
    const double due = Now() + (delaySeconds > 0.0 ? delaySeconds : 0.0);
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Timers.push_back(Timer{due, m_TimerOrder++, std::move(work)});
        if (due < m_FirstDue.load(std::memory_order_relaxed))
            m_FirstDue.store(due, std::memory_order_release);
    }
    m_WorkPosted.notify_one();
}

void RunLoop::SetClock(Clock clock)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_ClockThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    m_Clock = std::move(clock);
}

double RunLoop::Now()
{
    // Only the thread that sets the clock writes it: that thread reads it in
    // place, the others take a copy under the lock.
    if (m_ClockThread.load(std::memory_order_relaxed) == std::this_thread::get_id())
        return m_Clock ? m_Clock() : RealClock();
    Clock clock;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        clock = m_Clock;
    }
    return clock ? clock() : RealClock();
}

double RunLoop::RealClock()
{
    static const std::chrono::steady_clock::time_point s_Origin = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - s_Origin).count();
}

size_t RunLoop::GetTimerCount()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Timers.size();
}

void RunLoop::AcceptInput()
{
    if (m_InputSource != nullptr)
        m_InputSource(m_FramesFired);
}

bool RunLoop::HasPendingWork()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return !m_NextTurn.empty() || !m_MainQueue.empty();
}

bool RunLoop::HasActiveLinks() const
{
    for (const DisplayLink* link : m_Links)
    {
        if (!link->IsPaused())
            return true;
    }
    return false;
}

bool RunLoop::RunOnce()
{
    AcceptInput();

    const bool hadWork = RunPostedOnce();

    if (!HasActiveLinks())
    {
        // Nothing scheduled: wait for work instead of spinning.
        if (!hadWork && !m_FreeRunning)
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_WorkPosted.wait_for(lock, std::chrono::milliseconds(16),
                                  [this]() { return !m_NextTurn.empty() || !m_MainQueue.empty(); });
        }
        return hadWork;
    }

    if (!m_FreeRunning && !hadWork && !HasPendingWork())
    {
        // Sleep until the earliest link is due.
        std::chrono::steady_clock::time_point earliest = std::chrono::steady_clock::time_point::max();
        for (const DisplayLink* link : m_Links)
        {
            if (!link->IsPaused())
                earliest = std::min(earliest, link->m_NextFire);
        }
        std::this_thread::sleep_until(earliest);
    }

    // A target may invalidate links, its own among them. The list is copied
    // into the spare of the turn before; a nested turn makes its own.
    std::vector<DisplayLink*> links;
    links.swap(m_SpareLinks);
    links.assign(m_Links.begin(), m_Links.end());
    const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    for (DisplayLink* link : links)
    {
        if (std::find(m_Links.begin(), m_Links.end(), link) == m_Links.end())
            continue;
        if (link->FireIfDue(now, m_FreeRunning))
            ++m_FramesFired;
    }
    links.clear();
    m_SpareLinks.swap(links);
    return true;
}

bool RunLoop::RunPostedOnce()
{
    // Work posted while this runs waits for the next time.
    std::vector<Work> nextTurn;
    std::vector<Work> mainQueue;
    std::vector<Timer> due;
    // A nanosecond of slack: due times add up seconds that the frame clock
    // reaches as a quotient.
    const double now = Now() + 1e-9;
    // Most turns find nothing due: they skip both locks. A post that this
    // load misses was not ordered before the turn, so it waits for the next
    // one, as work posted during the turn does.
    if (now < m_FirstDue.load(std::memory_order_acquire))
        return false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        nextTurn.swap(m_SpareNextTurn);
        mainQueue.swap(m_SpareMainQueue);
        due.swap(m_SpareDue);
        nextTurn.swap(m_NextTurn);
        mainQueue.swap(m_MainQueue);
        // Due timers move out in posting order, the later ones close up.
        size_t kept = 0;
        double firstDue = kNever;
        for (size_t i = 0; i < m_Timers.size(); ++i)
        {
            if (m_Timers[i].due <= now)
            {
                due.push_back(std::move(m_Timers[i]));
                continue;
            }
            firstDue = std::min(firstDue, m_Timers[i].due);
            if (kept++ != i)
                m_Timers[kept - 1] = std::move(m_Timers[i]);
        }
        m_Timers.erase(m_Timers.begin() + static_cast<std::ptrdiff_t>(kept), m_Timers.end());
        m_FirstDue.store(firstDue, std::memory_order_release);
    }
    std::sort(due.begin(), due.end(),
              [](const Timer& a, const Timer& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
    for (Work& work : nextTurn)
        work();
    for (Work& work : mainQueue)
        work();
    for (Timer& timer : due)
        timer.work();
    const bool ran = !nextTurn.empty() || !mainQueue.empty() || !due.empty();
    // The work's captures go now, outside the lock, as before.
    nextTurn.clear();
    mainQueue.clear();
    due.clear();
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_SpareNextTurn.swap(nextTurn);
        m_SpareMainQueue.swap(mainQueue);
        m_SpareDue.swap(due);
    }
    return ran;
}

void RunLoop::RunPostedWork()
{
    while (RunPostedOnce())
    {
    }
}

void RunLoop::Reset()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_NextTurn.clear();
        m_MainQueue.clear();
        m_Timers.clear();
        m_FirstDue.store(kNever, std::memory_order_release);
    }
    const std::vector<DisplayLink*> links = m_Links;
    for (DisplayLink* link : links)
        link->Invalidate();
    m_FramesFired = 0;
}

void RunLoop::AddLink(DisplayLink* link)
{
    if (std::find(m_Links.begin(), m_Links.end(), link) == m_Links.end())
        m_Links.push_back(link);
}

void RunLoop::RemoveLink(DisplayLink* link)
{
    m_Links.erase(std::remove(m_Links.begin(), m_Links.end(), link), m_Links.end());
}
} // namespace uikit
