#pragma once
// A timer bound to the display: it calls its target at the preferred rate
// from the run loop it was added to. Main thread only.

#include <chrono>
#include <functional>

namespace uikit
{
class RunLoop;

class DisplayLink
{
public:
    typedef std::function<void()> Target;

    explicit DisplayLink(Target target);
    ~DisplayLink();
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    // 0 or less: the screen's own rate (60). Through the system's methods:
    // nothing where the system lacks it.
    void SetPreferredFramesPerSecond(int framesPerSecond);
    int GetPreferredFramesPerSecond() const { return m_PreferredFramesPerSecond; }
    static void SystemSetPreferredFramesPerSecond(DisplayLink& link, int framesPerSecond);
    // The older form: fire every that many screen frames (values below 1 are
    // ignored). A preferred rate above 0 takes precedence.
    void SetFrameInterval(int screenFrames);
    int GetFrameIntervalFrames() const { return m_FrameInterval; }
    // A paused link is skipped without losing its place in the run loop.
    void SetPaused(bool paused) { m_Paused = paused; }
    bool IsPaused() const { return m_Paused; }

    void AddToRunLoop(RunLoop& runLoop);
    // Removes the link from its run loop for good; it never fires again.
    void Invalidate();
    bool IsValid() const { return m_RunLoop != nullptr; }

    // How long between two frames at the current rate.
    std::chrono::nanoseconds GetFrameInterval() const;

private:
    friend class RunLoop;
    // Fires when due (always when free running); true when it fired.
    bool FireIfDue(std::chrono::steady_clock::time_point now, bool freeRunning);

    Target m_Target;
    RunLoop* m_RunLoop = nullptr;
    int m_PreferredFramesPerSecond = 0;
    int m_FrameInterval = 1;
    bool m_Paused = false;
    std::chrono::steady_clock::time_point m_NextFire;
};
} // namespace uikit
