#pragma once
// The player loop's own steps: time, script behaviours, delayed calls,
// preloading, input bookkeeping, presentation, rendering and end-of-frame
// work, each a guard and a forward. Main thread only.

// Stores the steps in the phase table; the last action of the engine's
// start-up without graphics.
void InitPlayerLoopCallbacks();
// Clears the slots InitPlayerLoopCallbacks filled.
void CleanupPlayerLoopCallbacks();

// Calls FrameEvents.OnBeforeRenderCallback when registered.
void PlayerSendFrameStarted();
// Runs the end-of-frame delayed calls (wait-for-end-of-frame continuations).
void PlayerSendFrameComplete(bool);
void PlayerUpdateCanvases();
void PlayerCleanupCachedData();
