#pragma once
// The plain functions through which the shell drives the engine: the start-up
// stages, one frame, pause and resume, focus, low memory, input and the
// clean-up. Each failing start-up stage prints its reason and ends the
// process with status 1. Main thread only.

#include "Runtime/Logging/LogAssert.h"

#include <cstdarg>

extern "C" {
void VorlaInitRuntime(int argc, char** argv);
// The bundle is the application folder; its "Data" folder holds the player data.
void VorlaInitApplicationNoGraphics(const char* bundlePath);
void VorlaInitApplicationGraphics();
void VorlaLoadApplication();
void VorlaPlayerLoop();
void VorlaPlayerLoopImpl(bool batchMode);
void VorlaSetPlayerFocus(int focus);
void VorlaLowMemory();
void VorlaPause(int paused);
int VorlaIsPaused();
void VorlaWillPause();
void VorlaWillResume();
void VorlaInputProcess();
void VorlaSetLogEntryHandler(bool (*handler)(LogType type, const char* format, va_list args));
// Once: later calls do nothing, so a termination after a quit does not tear
// the engine down a second time.
void VorlaCleanup();
void PrintWarningIfNotMainThread();
}

// True from the first stage until the clean-up: the engine may be driven.
bool VorlaIsEngineRunning();

// What the entry points call in parts of the shell and the engine that are
// not here yet; each owner installs its members at start-up. A null member is
// skipped, or answers as noted.
struct EngineEntryHooks
{
    // Motion sensors: started with graphics, read before each input step.
    void (*coreMotionStart)();
    void (*updateGyroData)();
    // The engine's splash screen. A null shouldShowSplashScreen means none is
    // shown, and a splash that is not shown counts as finished.
    bool (*shouldShowSplashScreen)();
    void (*beginSplashScreen)();
    bool (*isSplashScreenFinished)();
    // Left its logo stage: fading or finished.
    bool (*isSplashScreenFadeComplete)();
    void (*beginSplashScreenFade)();
    void (*setSplashScreenStatePaused)(bool paused);
};
void SetEngineEntryHooks(const EngineEntryHooks& hooks);
const EngineEntryHooks& GetEngineEntryHooks();
