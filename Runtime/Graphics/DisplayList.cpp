#include "Runtime/Graphics/DisplayList.h"

#include "Runtime/Input/PlatformEvents.h"

namespace
{
struct DisplayDeviceCache
{
    uint32_t count;
    VorlaDisplayDevice slots[kMaxDisplayDevices];
};

DisplayDeviceCache s_DisplayDeviceCache;
bool s_DisplayDeviceCacheValid[kMaxDisplayDevices];

void NoRenderingResolution(void*, int32_t* width, int32_t* height)
{
    *width = 0;
    *height = 0;
}
void NoScriptingList(void* const*, uint32_t) {}
void NoScriptingEvent() {}

DisplayListHooks s_Hooks = {&NoRenderingResolution, &NoRenderingResolution, &NoScriptingList, &NoScriptingEvent};

bool Listed(void* display, void* const* displays, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        if (displays[i] == display)
            return true;
    return false;
}
} // namespace

void SetDisplayListHooks(const DisplayListHooks& hooks)
{
    s_Hooks.displayRenderingResolution =
        hooks.displayRenderingResolution ? hooks.displayRenderingResolution : &NoRenderingResolution;
    s_Hooks.displaySystemResolution = hooks.displaySystemResolution ? hooks.displaySystemResolution : &NoRenderingResolution;
    s_Hooks.recreateScriptingDisplayList =
        hooks.recreateScriptingDisplayList ? hooks.recreateScriptingDisplayList : &NoScriptingList;
    s_Hooks.fireScriptingDisplaysUpdated =
        hooks.fireScriptingDisplaysUpdated ? hooks.fireScriptingDisplaysUpdated : &NoScriptingEvent;
}

const DisplayListHooks& GetDisplayListHooks()
{
    return s_Hooks;
}

void VorlaUpdateDisplayList(void* const* displays, uint32_t count)
{
    DisplayDeviceCache& cache = s_DisplayDeviceCache;
    for (uint32_t s = 0; s < cache.count; ++s)
        if (cache.slots[s].display != nullptr && !Listed(cache.slots[s].display, displays, count))
            cache.slots[s].display = nullptr;

    for (uint32_t i = 0; i < count; ++i)
    {
        bool held = false;
        for (uint32_t s = 0; s < cache.count && !held; ++s)
            held = cache.slots[s].display == displays[i];
        if (held)
            continue;
        uint32_t slot = cache.count;
        for (uint32_t s = 0; s < cache.count; ++s)
        {
            if (cache.slots[s].display == nullptr)
            {
                slot = s;
                break;
            }
        }
        if (slot == cache.count)
        {
            if (cache.count == kMaxDisplayDevices)
                continue;
            ++cache.count;
        }
        cache.slots[slot].display = displays[i];
    }

    for (uint32_t s = 0; s < cache.count; ++s)
        s_DisplayDeviceCacheValid[s] = false;
    iphone::ShouldFireDisplaysUpdated();
}

void VorlaInvalidateDisplayDataCache(void* display)
{
    for (uint32_t s = 0; s < s_DisplayDeviceCache.count; ++s)
    {
        if (s_DisplayDeviceCache.slots[s].display == display)
        {
            s_DisplayDeviceCacheValid[s] = false;
            return;
        }
    }
}

VorlaDisplayDevice* VorlaDisplayManager_GetDisplayDeviceAt(int index)
{
    if (index < 0 || static_cast<uint32_t>(index) >= s_DisplayDeviceCache.count)
        return nullptr;
    VorlaDisplayDevice& device = s_DisplayDeviceCache.slots[index];
    if (device.display == nullptr)
        return nullptr;
    if (!s_DisplayDeviceCacheValid[index])
    {
        s_DisplayDeviceCacheValid[index] = true;
        s_Hooks.displayRenderingResolution(device.display, &device.renderingWidth, &device.renderingHeight);
    }
    return &device;
}

uint32_t VorlaDisplayManager_UsedSlotCount()
{
    return s_DisplayDeviceCache.count;
}

void VorlaUpdateScriptingDisplayListFromCache()
{
    void* handles[kMaxDisplayDevices];
    for (uint32_t s = 0; s < s_DisplayDeviceCache.count; ++s)
        handles[s] = s_DisplayDeviceCache.slots[s].display;
    s_Hooks.recreateScriptingDisplayList(handles, s_DisplayDeviceCache.count);
}

void FireDisplaysUpdated()
{
    VorlaUpdateScriptingDisplayListFromCache();
    s_Hooks.fireScriptingDisplaysUpdated();
}

void VorlaDisplayManager_DisplayRenderingResolution(void* display, int32_t* width, int32_t* height)
{
    s_Hooks.displayRenderingResolution(display, width, height);
}

void VorlaDisplayManager_DisplaySystemResolution(void* display, int32_t* width, int32_t* height)
{
    s_Hooks.displaySystemResolution(display, width, height);
}

bool VorlaDisplayManager_Initialize()
{
    return true;
}

bool VorlaDisplayManager_DisplayActiveAt(int index)
{
    return index == 0;
}

int VorlaDisplayManager_RelativeMouseAt(float, float, float* relativeX, float* relativeY)
{
    *relativeX = 0.0f;
    *relativeY = 0.0f;
    return 0;
}
