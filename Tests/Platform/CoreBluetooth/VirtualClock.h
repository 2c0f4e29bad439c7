#pragma once
// The main run loop on a virtual clock: time moves only when a test says,
// in display-frame steps, running what falls due on the way.

#include "Platform/UIKit/RunLoop.h"

#include <cmath>

class VirtualClock
{
public:
    VirtualClock()
    {
        uikit::RunLoop::Main().Reset();
        uikit::RunLoop::Main().SetClock([this] { return m_Now; });
    }
    ~VirtualClock()
    {
        uikit::RunLoop::Main().Reset();
        uikit::RunLoop::Main().SetClock(nullptr);
    }
    double Now() const { return m_Now; }
    // Whole frames of 1/60 s; posted work runs after each.
    void Advance(double seconds)
    {
        const long frames = std::lround(seconds * 60.0);
        for (long i = 0; i < frames; ++i)
        {
            m_Now = static_cast<double>(++m_Frames) / 60.0;
            uikit::RunLoop::Main().RunPostedWork();
        }
    }
    void RunPosted() { uikit::RunLoop::Main().RunPostedWork(); }

private:
    double m_Now = 0.0;
    long m_Frames = 0;
};
