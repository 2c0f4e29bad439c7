/*
 * Paces a callback by keeping the next due time and comparing it with the time passed to
 * FireIfDue. AddToRunLoop registers the link and makes it due at once, and the destructor
 * unregisters it, so the run loop must outlive a link still added to it.
 */
#include "Platform/UIKit/DisplayLink.h"

#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/SystemMethods.h"

namespace uikit
{
namespace
{
const int kScreenFramesPerSecond = 60;
}

DisplayLink::DisplayLink(Target target)
    : m_Target(std::move(target))
{
}

DisplayLink::~DisplayLink()
{
    Invalidate();
}

void DisplayLink::SetPreferredFramesPerSecond(int framesPerSecond)
{
    const SystemMethods& methods = GetSystemMethods();
    if (methods.displayLinkSetPreferredFramesPerSecond != nullptr)
        methods.displayLinkSetPreferredFramesPerSecond(*this, framesPerSecond);
}

// Stores the raw request; the cap at 60 is applied in GetFrameInterval, so a request for 120 still
// reads back as 120.
void DisplayLink::SystemSetPreferredFramesPerSecond(DisplayLink& link, int framesPerSecond)
{
    link.m_PreferredFramesPerSecond = framesPerSecond;
}

void DisplayLink::SetFrameInterval(int screenFrames)
{
    if (screenFrames >= 1)
        m_FrameInterval = screenFrames;
}

// Without a preferred rate, an interval of 2 gives 2 × 16,666,666 ns; a preferred rate of 30 gives
// 33,333,333 ns.
std::chrono::nanoseconds DisplayLink::GetFrameInterval() const
{
    const long long screenFrame = 1000000000LL / kScreenFramesPerSecond;
    if (m_PreferredFramesPerSecond <= 0)
        return std::chrono::nanoseconds(screenFrame * m_FrameInterval);
    const int rate = m_PreferredFramesPerSecond > kScreenFramesPerSecond ? kScreenFramesPerSecond : m_PreferredFramesPerSecond;
    return std::chrono::nanoseconds(1000000000LL / rate);
}

void DisplayLink::AddToRunLoop(RunLoop& runLoop)
{
    if (m_RunLoop != nullptr)
        return;
    m_RunLoop = &runLoop;
    m_NextFire = std::chrono::steady_clock::now();
    runLoop.AddLink(this);
}

void DisplayLink::Invalidate()
{
    if (m_RunLoop == nullptr)
        return;
    m_RunLoop->RemoveLink(this);
    m_RunLoop = nullptr;
}

bool DisplayLink::FireIfDue(std::chrono::steady_clock::time_point now, bool freeRunning)
{
    if (m_Paused || (!freeRunning && now < m_NextFire))
        return false;
    // Frames missed while a long frame ran are dropped, not caught up.
    const std::chrono::nanoseconds interval = GetFrameInterval();
    // Stepping from the due time rather than from now keeps the rhythm steady. At 60 a second, a
    // link due at 100 ms but fired at 150 ms would next be due at about 117 ms, already past, so
    // it moves to about 167 ms.
    m_NextFire += interval;
    if (m_NextFire < now)
        m_NextFire = now + interval;
    // The target may destroy the link: call a copy and touch nothing after.
    Target target = m_Target;
    if (target)
        target();
    return true;
}
} // namespace uikit
