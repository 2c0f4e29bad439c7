#pragma once
// One pass of the player loop over the phase table, the per-pass flags that
// steps consult, and the frame-rate queries. Main thread only.

#include "Runtime/Misc/PlayerLoopCallbacks.h"

// Runs every registered step of the phase table once, in its fixed order.
// A nested call (a step that ends up here again) is refused with an error.
void PlayerLoop();

bool IsWorldPlayingThisFrame();
bool NeedToPerformRendering();
void SetNeedToPerformRendering(bool needToPerformRendering);

// Sleeps 10 ms; the preload manager calls it while it waits for its operations.
void SceneLoadingLoop();

// -1 means no target.
int GetTargetFrameRate();
void SetTargetFrameRate(int rate);
// The effective rate: the screen's refresh rate over the v-sync count when the
// quality level asks for v-sync, else the target; -1 when there is none,
// never above 1000.
float GetActualTargetFrameRate();

// What the loop asks of the time manager, the managers, the quality settings
// and the screen. The owners may install themselves at start-up; the defaults
// ask the manager context whether the world plays and the quality settings in
// it for the v-sync count, the time manager in it for the fixed steps (none
// without one), and the screen manager for its current refresh rate (none
// without one).
struct PlayerLoopServices
{
    bool (*isWorldPlaying)();
    // True while another fixed step is due; the time manager advances its
    // fixed clock on each call and so bounds the FixedUpdate repetitions.
    bool (*stepFixedTime)();
    // The current quality level's v-sync count, or -1 when there are no
    // quality settings.
    int (*getVSyncCount)();
    // The refresh rate of the screen's current resolution; 0 or less when the
    // screen reports none.
    int (*getScreenRefreshRate)();
};

// Null members fall back to the defaults above.
void SetPlayerLoopServices(const PlayerLoopServices& services);
const PlayerLoopServices& GetPlayerLoopServices();

// Presentation state shared by the present steps and frame rendering.
bool GetHasFrameToPresent();
void SetHasFrameToPresent(bool hasFrame);
bool GetIsFirstFrame();
void SetIsFirstFrame(bool isFirstFrame);
