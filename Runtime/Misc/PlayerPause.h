#pragma once
// How the shell tells the engine that the application pauses or resumes,
// gains or loses focus, runs low on memory or quits. Main thread only.

enum PlayerPause
{
    kPlayerRunning = 0,
    // A frame is still being drawn before the pause.
    kPlayerPausing = 1,
    kPlayerPaused = 2,
};

// Ignored before the build settings are loaded, and for pausing while paused.
// The pause callbacks run for running and paused only, when asked for.
void SetPlayerPause(PlayerPause pause, bool invokeCallbacks = true);
PlayerPause GetPlayerPause();

// Ignored before the build settings are loaded.
void SetPlayerFocus(bool focused);
void NotifyPlayerLowMemory();
// Always true: nothing here can cancel the quit.
bool NotifyPlayerQuit(bool forceQuit);
