#pragma once
// The engine's clocks: the fixed clock advances in equal fixed steps, the
// frame clock once per frame from the real time (scaled and clamped), and the
// active clock is a copy of whichever of the two is current. Readers of the
// current time read the active clock, so the same code sees fixed-step values
// inside FixedUpdate and frame values elsewhere. Main thread only.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/SerializeObject.h"

// Real seconds since the process started. The shell installs its own answer;
// until then a monotonic clock started at the first call answers.
double GetTimeSinceStartup();
// Null restores the default.
void SetTimeSinceStartupFunction(double (*function)());
// The installed answer; null while the default answers.
double (*GetTimeSinceStartupFunction())();

class TimeManager : public GlobalGameManager
{
    VORLA_DECLARE_OBJECT(TimeManager, GlobalGameManager)
    VORLA_DECLARE_SERIALIZE_OBJECT(TimeManager)
public:
    struct ClockState
    {
        double curTime;
        double lastTime;
        double unscaledTime;
        float deltaTime;
        float unscaledDeltaTime;
        float smoothDeltaTime;
        float smoothingWeight;
        float invDeltaTime;
    };

    // The stored settings to their defaults.
    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Repairs out-of-range settings.
    void CheckConsistency() override;

    // The world always plays in the player; false only clears the clocks the
    // same way.
    void ResetTime(bool isWorldPlaying);
    // Once per frame.
    virtual void Update();
    // Called until it answers false; each true is one fixed step, with the
    // active clock on the fixed clock.
    bool StepFixedTime();
    bool HasFixedTimeStep() const;
    // Any pause change: the next frame advances by exactly 0.02 x time scale.
    void SetPause(bool pause);
    void DidFinishLoadingScene();
    double GetRealtime() const;

    ClockState fixedClock;
    ClockState frameClock;
    ClockState activeClock;

    bool firstFrameAfterReset;
    bool stepAfterPause;
    bool firstFixedStep;
    int frameCount;
    int renderFrameCount;
    double frameTimeOffset;
    double zeroTime;
    double levelLoadOffset;

    float maximumDeltaTime;
    float timeScale;
    float maximumParticleDeltaTime;

    // Convenience readers of the active clock.
    double GetCurTime() const { return activeClock.curTime; }
    float GetDeltaTime() const { return activeClock.deltaTime; }
    float GetFixedDeltaTime() const { return fixedClock.deltaTime; }
    int GetFrameCount() const { return frameCount; }
};

// The instance in the manager context; null before the global managers exist.
TimeManager* GetTimeManagerPtr();
TimeManager& GetTimeManager();

void RegisterClass_TimeManager();
