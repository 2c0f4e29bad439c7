/*
 * Keeps the interface registry and the graphics interface that plug-ins call, and passes engine
 * events on to them. Start-up creates the map and fills the function table, then registers the
 * graphics interface through that same table. Device events and render markers walk the plug-in
 * registry, while the rendering and shader extension queries walk two separate lists. The renderer
 * and the next event id are atomics, so they can be read or advanced without a lock; the map and
 * the lists have none.
 */
#include "Runtime/PluginInterface/PluginInterface.h"

#include "Runtime/Containers/vector_map.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Misc/VorlaPluginRegistry.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/RuntimeStatic.h"

#include <atomic>

namespace
{
typedef vector_map<VorlaInterfaceGUID, IVorlaInterface*, std::less<VorlaInterfaceGUID>,
                   stl_allocator<std::pair<VorlaInterfaceGUID, IVorlaInterface*>, kMemPermanentId>>
    InterfaceMap;

// Null until start-up creates the map; lookups then give null and registrations are dropped
// without a report.
InterfaceMap* s_Interfaces = nullptr;
IVorlaInterfaces s_InterfacesTable = {};
IVorlaGraphics s_Graphics = {};
// Holds the last initialized renderer; a shutdown event does not reset it.
std::atomic<int> s_PluginRenderer{kGfxRendererNull};
// Starts above the event numbers 6 to 8 that the rendering extension callbacks use.
std::atomic<int> s_NextEventID{9};

RuntimeStatic<dynamic_array<RenderingExtPluginDesc>> s_RenderingExtPlugins("RenderingExtPlugins", nullptr,
                                                                            kMemPermanent, 16,
                                                                            kRuntimeStaticCreateOnFirstAccess, 0);
RuntimeStatic<dynamic_array<ShaderExtPluginDesc>> s_ShaderExtPlugins("ShaderExtPlugins", nullptr, kMemPermanent, 16,
                                                                     kRuntimeStaticCreateOnFirstAccess, 0);

IVorlaInterface* GetInterface(VorlaInterfaceGUID guid)
{
    if (s_Interfaces == nullptr)
        return nullptr;
    InterfaceMap::iterator it = s_Interfaces->find(guid);
    return it != s_Interfaces->end() ? it->second : nullptr;
}

void RegisterInterface(VorlaInterfaceGUID guid, IVorlaInterface* ptr)
{
    // insert_one keeps the entry already stored under the GUID, so the first registration wins.
    if (s_Interfaces != nullptr)
        s_Interfaces->insert_one(guid, ptr);
}

IVorlaInterface* GetInterfaceSplit(uint64_t high, uint64_t low) { return GetInterface(VorlaInterfaceGUID{high, low}); }
void RegisterInterfaceSplit(uint64_t high, uint64_t low, IVorlaInterface* ptr)
{
    RegisterInterface(VorlaInterfaceGUID{high, low}, ptr);
}

GfxDeviceRenderer GetRenderer() { return GfxDeviceRenderer(s_PluginRenderer.load()); }

void RegisterDeviceEventCallback(IVorlaGraphicsDeviceEventCallback callback)
{
    GlobalCallbacks::Get().pluginGfxDeviceEvent.Register(callback);
}

void UnregisterDeviceEventCallback(IVorlaGraphicsDeviceEventCallback callback)
{
    GlobalCallbacks::Get().pluginGfxDeviceEvent.Unregister(callback);
}

// fetch_add gives the old value, so adding count yields the end of the range. With the counter at
// 9, a count of 3 returns 12 and reserves 9, 10 and 11. Concurrent callers get ranges that don't
// overlap, because the add is a single atomic step.
int ReserveEventIDRange(int count) { return s_NextEventID.fetch_add(count) + count; }

void InitializeInterfaceRegistry(void*)
{
    s_Interfaces = VORLA_NEW(InterfaceMap, kMemPermanent)();
    // The table is filled in slot order, so this list must follow the member order of
    // IVorlaInterfaces. Until it runs the slots are null, even though GetVorlaInterfaces already
    // returns the table's address.
    s_InterfacesTable = {GetInterface, RegisterInterface, GetInterfaceSplit, RegisterInterfaceSplit};
}

void CleanupInterfaceRegistry(void*)
{
    VORLA_DELETE(s_Interfaces, kMemPermanent);
}

void InitializeGraphicsInterface(void*)
{
    s_Graphics.GetRenderer = GetRenderer;
    s_Graphics.RegisterDeviceEventCallback = RegisterDeviceEventCallback;
    s_Graphics.UnregisterDeviceEventCallback = UnregisterDeviceEventCallback;
    s_Graphics.ReserveEventIDRange = ReserveEventIDRange;
    // Goes through the table, so the registry's initializer must have run: before it, this slot is
    // a null function pointer. The map stores the address of a static object, which it does not
    // own.
    GetVorlaInterfaces()->RegisterInterface(kIVorlaGraphicsGUID, &s_Graphics);
}

// The registry must exist before anything registers in it.
RegisterRuntimeInitializeAndCleanup s_InterfaceRegistryRegistration(InitializeInterfaceRegistry,
                                                                    CleanupInterfaceRegistry, -1);
// Order 0 comes after the registry's -1. There is no clean-up function because the interface is
// static storage.
RegisterRuntimeInitializeAndCleanup s_GraphicsInterfaceRegistration(InitializeGraphicsInterface, nullptr, 0);
} // namespace

IVorlaInterfaces* GetVorlaInterfaces()
{
    return &s_InterfacesTable;
}

void PluginsSetGraphicsDevice(void* device, int renderer, GfxDeviceEventType event)
{
    // Stored before anyone is notified, so a callback that asks for the renderer during the
    // initialize event gets the new one.
    if (event == kGfxDeviceEventInitialize)
        s_PluginRenderer.store(renderer);
    // Registered callbacks hear of the event before the set-graphics-device functions of the
    // plug-ins do.
    GlobalCallbacks::Get().pluginGfxDeviceEvent.Invoke(event);
    VorlaPluginRegistry& registry = VorlaPluginRegistry::Get();
    for (size_t i = 0; i < registry.GetPluginCount(); ++i)
    {
        const VorlaPluginRegistry::Plugin& plugin = registry.GetPlugin(i);
        if (plugin.setGraphicsDevice != nullptr)
            plugin.setGraphicsDevice(device, renderer, event);
    }
}

void PluginsRenderMarker(int eventID)
{
    GfxDevice* device = GetUncheckedRealGfxDevice();
    if (device == nullptr)
        return;
    VorlaPluginRegistry& registry = VorlaPluginRegistry::Get();
    for (size_t i = 0; i < registry.GetPluginCount(); ++i)
    {
        const VorlaPluginRegistry::Plugin& plugin = registry.GetPlugin(i);
        // Skipped before the device is touched, so a plug-in without a render function costs no
        // Before/After pair.
        if (plugin.renderEvent == nullptr)
            continue;
        // Each plug-in gets its own pair, so the device can deal with state one plug-in changed
        // before the next one runs.
        device->BeforePluginRender();
        plugin.renderEvent(eventID);
        device->AfterPluginRender();
    }
}

size_t PluginsGetCount()
{
    return VorlaPluginRegistry::Get().GetPluginCount();
}

dynamic_array<RenderingExtPluginDesc>& GetRenderingExtPlugins() { return *s_RenderingExtPlugins; }
dynamic_array<ShaderExtPluginDesc>& GetShaderExtPlugins() { return *s_ShaderExtPlugins; }

void PluginsIssueRenderingExtEvent(int eventType, void* data)
{
    for (const RenderingExtPluginDesc& plugin : GetRenderingExtPlugins())
        if (plugin.event != nullptr)
            plugin.event(eventType, data);
}

bool PluginsIssueRenderingExtQuery(int queryType, GfxDeviceRenderingExtQueryMethod method)
{
    const dynamic_array<RenderingExtPluginDesc>& plugins = GetRenderingExtPlugins();
    // Without this exit an empty list would answer true for the override method, since nobody said
    // yes. A list whose plug-ins have no query function does get that true.
    if (plugins.empty())
        return false;
    bool anyTrue = false;
    // No early exit on the first true: the remaining plug-ins must still receive the query.
    for (const RenderingExtPluginDesc& plugin : plugins)
        if (plugin.query != nullptr && plugin.query(queryType))
            anyTrue = true;
    switch (method)
    {
        case kGfxDeviceRenderingExtQueryOverride: return !anyTrue;
        case kGfxDeviceRenderingExtQueryAny: return anyTrue;
        default: return false;
    }
}

bool VorlaShaderExtIsCustomPluginVariantNeeded(unsigned value, unsigned)
{
    // Only the low five bits of the value pick the mask bit, which keeps the shift below 32: 33
    // tests bit 1, the same as 1. The second argument is ignored.
    for (const ShaderExtPluginDesc& plugin : GetShaderExtPlugins())
        if ((plugin.variantMask & (1u << (value & 31))) != 0)
            return true;
    return false;
}

bool VorlaShaderExtCanCompileGPUProgram(ShaderGpuProgramType type)
{
    // One plug-in with the type's bit set is enough; an empty list answers false. The type is
    // reduced to 0 to 31 as in the variant test.
    for (const ShaderExtPluginDesc& plugin : GetShaderExtPlugins())
        if ((plugin.gpuProgramTypeMask & (1u << (unsigned(type) & 31))) != 0)
            return true;
    return false;
}
