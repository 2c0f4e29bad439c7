#pragma once
// The engine side of the native plug-in interface: the interface registry,
// device events and render markers sent to plug-ins, and the queries of
// rendering- and shader-extension plug-ins. The registry and the graphics
// interface live from the ordered runtime start-up to its clean-up;
// registrations happen on the main thread before rendering.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/PluginInterface/IVorlaInterface.h"

#include <cstddef>
#include <cstdint>

enum ShaderGpuProgramType : int;

IVorlaInterfaces* GetVorlaInterfaces();

// On the thread that creates or destroys the real device: an initialize
// event makes `renderer` the plug-ins' renderer; then the device-event
// callbacks and every plug-in's set-graphics-device function hear of it.
void PluginsSetGraphicsDevice(void* device, int renderer, GfxDeviceEventType event);
// On the real device's thread: every plug-in's render-event function, each
// between the real device's BeforePluginRender and AfterPluginRender.
// Nothing without a device.
void PluginsRenderMarker(int eventID);
size_t PluginsGetCount();

enum GfxDeviceRenderingExtQueryMethod : int
{
    kGfxDeviceRenderingExtQueryOverride = 0,
    kGfxDeviceRenderingExtQueryAny = 1,
    kGfxDeviceRenderingExtQueryCallAll = 2,
};

struct RenderingExtPluginDesc
{
    uint64_t reserved;
    void (*event)(int eventType, void* data);
    bool (*query)(int queryType);
};

struct ShaderExtPluginDesc
{
    uint64_t reserved[2];
    uint32_t gpuProgramTypeMask;
    uint32_t variantMask;
};

// Nothing loads extension plug-ins into these lists in this system.
dynamic_array<RenderingExtPluginDesc>& GetRenderingExtPlugins();
dynamic_array<ShaderExtPluginDesc>& GetShaderExtPlugins();

void PluginsIssueRenderingExtEvent(int eventType, void* data);
// Every query function is called; method 1 answers whether one said true,
// method 0 whether none did, method 2 and an empty list false.
bool PluginsIssueRenderingExtQuery(int queryType, GfxDeviceRenderingExtQueryMethod method);
bool VorlaShaderExtIsCustomPluginVariantNeeded(unsigned value, unsigned);
bool VorlaShaderExtCanCompileGPUProgram(ShaderGpuProgramType type);
