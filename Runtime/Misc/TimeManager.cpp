/*
 * Turns a real-time source into the frame clock and the fixed clock, and copies whichever is
 * current into the active clock. Update moves the frame clock once; StepFixedTime then moves the
 * fixed clock towards it, one step per call, and puts the frame clock back as the active one when
 * it answers false. Offsets against the time source let long frames, pauses and scene loads drop
 * out of scaled time while unscaled time keeps counting them. Resets and loads only set flags,
 * which the next Update and StepFixedTime calls consume.
 */
#include "Runtime/Misc/TimeManager.h"

#include "Runtime/Serialize/TransferFunctions.h"

#include <chrono>
#include <cmath>
#include <cstring>

namespace
{
double DefaultTimeSinceStartup()
{
    // Initialised by the first call, so the default clock starts near 0 at that moment.
    static const std::chrono::steady_clock::time_point s_Start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - s_Start).count();
}

double (*s_TimeSinceStartup)() = &DefaultTimeSinceStartup;

const float kDefaultFixedDeltaTime = 0.02f;
const float kMinimumDeltaTime = 0.00001f;

// Steps of 0.00001 or less, such as those at time scale 0, give 1 instead of a huge or infinite
// inverse.
float InverseOf(float deltaTime)
{
    return deltaTime > kMinimumDeltaTime ? 1.0f / deltaTime : 1.0f;
}
} // namespace

double GetTimeSinceStartup()
{
    return s_TimeSinceStartup();
}

void SetTimeSinceStartupFunction(double (*function)())
{
    s_TimeSinceStartup = function != nullptr ? function : &DefaultTimeSinceStartup;
}

double (*GetTimeSinceStartupFunction())()
{
    // The default is reported as null, so the answer can be handed back to the setter later and
    // restores the same state.
    return s_TimeSinceStartup != &DefaultTimeSinceStartup ? s_TimeSinceStartup : nullptr;
}

TimeManager* GetTimeManagerPtr()
{
    return static_cast<TimeManager*>(GetManagerPtrFromContext(kTimeManager));
}

TimeManager& GetTimeManager()
{
    return static_cast<TimeManager&>(GetManagerFromContext(kTimeManager));
}

TimeManager::TimeManager(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
    std::memset(&fixedClock, 0, sizeof(fixedClock));
    std::memset(&frameClock, 0, sizeof(frameClock));
    std::memset(&activeClock, 0, sizeof(activeClock));
    firstFrameAfterReset = stepAfterPause = firstFixedStep = false;
    frameCount = renderFrameCount = 0;
    frameTimeOffset = zeroTime = levelLoadOffset = 0.0;
    maximumDeltaTime = timeScale = maximumParticleDeltaTime = 0.0f;
    // ResetTime divides by this step, so it must be non-zero before that call. The time scale and
    // the maximums stay 0 until Reset or loading fills them.
    fixedClock.deltaTime = kDefaultFixedDeltaTime;
    ResetTime(IsWorldPlaying());
}

TimeManager::~TimeManager()
{
}

void TimeManager::Reset()
{
    Super::Reset();
    fixedClock.deltaTime = kDefaultFixedDeltaTime;
    maximumDeltaTime = 1.0f / 3.0f;
    timeScale = 1.0f;
    maximumParticleDeltaTime = 0.03f;
}

void TimeManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The stored step may differ from the one the constructor used, so the values derived from it
    // are computed again: 0.02 gives an inverse of 50.
    fixedClock.smoothDeltaTime = fixedClock.deltaTime;
    fixedClock.invDeltaTime = 1.0f / fixedClock.deltaTime;
}

void TimeManager::CheckConsistency()
{
    Super::CheckConsistency();
    // The step is brought into 0.0001 to 10 first because both maximums are then raised to at
    // least the step. A step of 20 with a maximum of 0.33 ends as 10 and 10.
    if (fixedClock.deltaTime < 0.0001f)
        fixedClock.deltaTime = 0.0001f;
    if (fixedClock.deltaTime > 10.0f)
        fixedClock.deltaTime = 10.0f;
    if (maximumDeltaTime < fixedClock.deltaTime)
        maximumDeltaTime = fixedClock.deltaTime;
    if (maximumParticleDeltaTime < fixedClock.deltaTime)
        maximumParticleDeltaTime = fixedClock.deltaTime;
}

void TimeManager::ResetTime(bool)
{
    frameClock.curTime = frameClock.lastTime = frameClock.unscaledTime = 0.0;
    frameClock.deltaTime = frameClock.unscaledDeltaTime = kDefaultFixedDeltaTime;
    frameClock.invDeltaTime = 50.0f;
    frameClock.smoothDeltaTime = frameClock.smoothingWeight = 0.0f;

    fixedClock.curTime = fixedClock.lastTime = fixedClock.unscaledTime = 0.0;
    // The fixed step is a setting and survives the reset; only the values derived from it are
    // renewed.
    fixedClock.unscaledDeltaTime = fixedClock.deltaTime;
    fixedClock.invDeltaTime = 1.0f / fixedClock.deltaTime;

    activeClock = frameClock;

    firstFrameAfterReset = stepAfterPause = firstFixedStep = true;
    frameCount = renderFrameCount = 0;
    levelLoadOffset = 0.0;

    // Both offsets take the same reading, so real time and frame time start together at 0.
    zeroTime = frameTimeOffset = GetTimeSinceStartup();
}

void TimeManager::Update()
{
    ++frameCount;
    ++renderFrameCount;

    const double now = GetTimeSinceStartup();
    const double real = now - zeroTime;
    // Unscaled time follows the source directly, without clamp or scale, and is updated even on
    // the frame that returns early below.
    frameClock.unscaledDeltaTime = static_cast<float>(real - frameClock.unscaledTime);
    frameClock.unscaledTime = real;

    if (firstFrameAfterReset)
    {
        // The first frame after a reset or load leaves scaled time and the active clock as they
        // were. ResetTime sets the pause flag as well, so the second frame then advances by 0.02 x
        // time scale.
        firstFrameAfterReset = false;
        return;
    }

    const double cur = frameClock.curTime;
    double next;
    if (stepAfterPause)
    {
        next = cur + timeScale * kDefaultFixedDeltaTime;
    }
    else
    {
        // The offset was set so that the last frame's time maps to cur, which makes this the real
        // time since that frame. With a maximum of 0.333 and scale 0.5, an elapsed 2 seconds
        // advances the clock by about 0.167.
        const double elapsed = (now - frameTimeOffset) - cur;
        if (elapsed > maximumDeltaTime)
            next = cur + maximumDeltaTime * timeScale;
        else if (elapsed < kMinimumDeltaTime)
            next = cur + kMinimumDeltaTime * timeScale;
        else if (std::fabs(timeScale - 1.0f) <= 1e-6f)
            next = now - frameTimeOffset; // exactly real time: no rounding through float
        else
            next = cur + static_cast<float>(elapsed) * timeScale;
    }

    frameClock.lastTime = cur;
    frameClock.curTime = next;
    frameClock.deltaTime = static_cast<float>(next - cur);
    frameClock.invDeltaTime = InverseOf(frameClock.deltaTime);

    // The weight climbs from 0 towards 1, so early frames are not averaged with an empty history.
    // The first frame gets weight 0.2 and a = 1, the second 0.36 and a of about 0.56; later a
    // settles at 0.2.
    frameClock.smoothingWeight = frameClock.smoothingWeight * 0.8f + 0.2f;
    const float a = 0.2f / frameClock.smoothingWeight;
    frameClock.smoothDeltaTime = frameClock.deltaTime * a + frameClock.smoothDeltaTime * (1.0f - a);

    activeClock = frameClock;
    // Real time that the clamp or the pause step left out is absorbed here and is not caught up on
    // the next frame.
    frameTimeOffset = now - next;

    if (stepAfterPause)
    {
        stepAfterPause = false;
        // Smoothing starts over on the next frame, so the artificial step does not weigh on the
        // average.
        frameClock.smoothingWeight = 0.0f;
    }
}

bool TimeManager::StepFixedTime()
{
    // With a step of 0.02 and frame time 0.05 after a reset, the calls run steps at 0, 0.02 and
    // 0.04, then answer false because 0.06 lies ahead.
    const double next = fixedClock.curTime + fixedClock.deltaTime;
    if (next > frameClock.curTime && !firstFixedStep)
    {
        activeClock = frameClock;
        return false;
    }

    fixedClock.lastTime = fixedClock.curTime;
    // The first step after a reset runs at the current fixed time.
    if (!firstFixedStep)
        fixedClock.curTime = next;

    if (timeScale != 0.0f)
    {
        // Places the fixed time on the unscaled line by its distance from the frame time. Frame
        // 5.0 at unscaled 12.0, fixed 4.9 and scale 0.5 give 11.8. At scale 0 the division is
        // skipped and the old unscaled values stay.
        const double unscaled = frameClock.unscaledTime + (fixedClock.curTime - frameClock.curTime) / timeScale;
        fixedClock.unscaledDeltaTime = static_cast<float>(unscaled - fixedClock.unscaledTime);
        fixedClock.unscaledTime = unscaled;
    }

    activeClock = fixedClock;
    firstFixedStep = false;
    return true;
}

bool TimeManager::HasFixedTimeStep() const
{
    // The same condition under which StepFixedTime would take a step, tested without moving any
    // clock.
    return frameClock.curTime >= fixedClock.curTime + fixedClock.deltaTime || firstFixedStep;
}

void TimeManager::SetPause(bool)
{
    stepAfterPause = true;
}

void TimeManager::DidFinishLoadingScene()
{
    // Added to the frame time, this offset gives 0 at the moment of loading. The two flags keep
    // the loading time itself out of scaled time.
    levelLoadOffset = -frameClock.curTime;
    firstFrameAfterReset = true;
    stepAfterPause = true;
}

double TimeManager::GetRealtime() const
{
    return GetTimeSinceStartup() - zeroTime;
}

template<class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(fixedClock.deltaTime, "Fixed Timestep");
    transfer.Transfer(maximumDeltaTime, "Maximum Allowed Timestep");
    transfer.Transfer(timeScale, "m_TimeScale");
    transfer.Transfer(maximumParticleDeltaTime, "Maximum Particle Timestep");
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(TimeManager)
VORLA_IMPLEMENT_REGISTER_CLASS(TimeManager, 5, "", kNoClassCallbacks)
