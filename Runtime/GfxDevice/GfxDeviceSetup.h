#pragma once
// The process's one graphics device: how drawing is threaded, which back end
// serves it, its creation, the global accessors and its destruction.
// Creation and destruction run on the main thread.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Misc/PlayerGfxDevice.h"

#include <pthread.h>

class GfxDevice;

// The main device exists exactly when IsGfxDevice() (the player's accessor)
// answers true. Both require it.
GfxDevice& GetGfxDevice();
GfxDevice* GetUncheckedGfxDevice();
// Harnesses that build a device by hand publish it (null forgets it);
// InitializeGfxDevice does this itself.
void SetGfxDevice(GfxDevice* device);
GfxDevice& GetRealGfxDevice();
GfxDevice* GetUncheckedRealGfxDevice();
void SetRealGfxDevice(GfxDevice* device);
// Also passes the handle to an existing real device.
void SetRealGfxDeviceThreadID(pthread_t thread);
bool IsRealGfxDeviceThread();

// The automatic choice: no person in control 1; multi-threaded rendering
// switched off in existing player settings 0; else 2 on two or more
// processors and 0 on one. Any other request is itself the mode.
GfxThreadingMode ChooseGfxThreadingMode(int requested, bool humanControlling, bool hasPlayerSettings,
                                        bool mtRenderingRuntime, int processorCount);
// The OpenGL ES renderers always run direct; the flags are not consulted.
GfxThreadingMode AdjustThreadingModeForAPI(GfxThreadingMode mode, GfxDeviceRenderer renderer, GfxCreateDeviceFlags flags);
// 2 -> 8, 3 -> 11, 4 -> 16; any other API the null renderer 4.
GfxDeviceRenderer RendererForRenderingAPI(int api);
GfxThreadingMode GetGfxThreadingMode();
// Device creation resolves the mode itself; harnesses that build a client by
// hand set it first.
void SetGfxThreadingMode(GfxThreadingMode mode);

// Creates and publishes the device; null on failure, without a message.
GfxDevice* InitializeGfxDevice();
// Restores the previous threading mode on failure.
GfxDevice* CreateGfxDevice(GfxDeviceRenderer renderer, GfxCreateDeviceFlags flags);
GfxDevice* CreateClientGfxDevice(GfxDeviceRenderer renderer, GfxCreateDeviceFlags flags);
// Makes the calling thread the real-device thread, then the back end; null
// for a renderer without one.
GfxDevice* CreateRealGfxDevice(GfxDeviceRenderer renderer);
// Nothing without a device; a second call does nothing.
void DestroyGfxDevice();
void DestroyRealGfxDevice();
void GfxDeviceWaitForAllRenderJobsToComplete();
