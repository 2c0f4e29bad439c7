#pragma once
// The engine's cache of the displays the shell knows: at most 8 slots, reused
// but never removed, so a display keeps its index while it is connected.
// Main thread only.

#include <cstdint>

struct VorlaDisplayDevice
{
    // Opaque handle of one display connection; null for a free slot.
    void* display;
    // Valid only while the slot's size has been read since the last change.
    int32_t renderingWidth;
    int32_t renderingHeight;
};

enum { kMaxDisplayDevices = 8 };

// What the cache asks of the shell's display manager and of scripts, which
// install themselves at start-up. Until then sizes read as 0 × 0 and scripts
// are not told.
struct DisplayListHooks
{
    void (*displayRenderingResolution)(void* display, int32_t* width, int32_t* height);
    void (*displaySystemResolution)(void* display, int32_t* width, int32_t* height);
    // The script side's list, rebuilt from the handles (null for free slots).
    void (*recreateScriptingDisplayList)(void* const* displays, uint32_t count);
    void (*fireScriptingDisplaysUpdated)();
};
// Null members fall back to the defaults above.
void SetDisplayListHooks(const DisplayListHooks& hooks);
// The installed members, defaults included: change one and set them back.
const DisplayListHooks& GetDisplayListHooks();

// Frees the slots of displays no longer listed, puts new ones into the
// lowest free slots (a ninth is ignored), invalidates every size and raises
// the displays-updated event.
void VorlaUpdateDisplayList(void* const* displays, uint32_t count);
void VorlaInvalidateDisplayDataCache(void* display);
// Null for a negative index, one not below the used count, or a free slot.
// Reads the slot's size once after each change.
VorlaDisplayDevice* VorlaDisplayManager_GetDisplayDeviceAt(int index);
uint32_t VorlaDisplayManager_UsedSlotCount();
void VorlaUpdateScriptingDisplayListFromCache();
// Refreshes the script-side list and raises its displays-updated event.
void FireDisplaysUpdated();

// The display's rendering or system size through the display manager; 0 x 0
// before it is installed.
void VorlaDisplayManager_DisplayRenderingResolution(void* display, int32_t* width, int32_t* height);
void VorlaDisplayManager_DisplaySystemResolution(void* display, int32_t* width, int32_t* height);

bool VorlaDisplayManager_Initialize();
bool VorlaDisplayManager_DisplayActiveAt(int index);
// This platform has no mouse: (0, 0) on display 0.
int VorlaDisplayManager_RelativeMouseAt(float x, float y, float* relativeX, float* relativeY);
