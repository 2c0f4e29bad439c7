#include "Platform/UIKit/DisplayLink.h"

#include "Platform/UIKit/RunLoop.h"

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
    m_PreferredFramesPerSecond = framesPerSecond;
}

std::chrono::nanoseconds DisplayLink::GetFrameInterval() const
{
    int rate = m_PreferredFramesPerSecond;
    if (rate <= 0 || rate > kScreenFramesPerSecond)
        rate = kScreenFramesPerSecond;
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
