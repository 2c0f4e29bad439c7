/*
 * Keeps one process-wide registry of plug-in records and answers queries by index or by name. At
 * start-up the names in the build settings are looked up one by one, and each match has its load
 * function run at most once.
 */
#include "Runtime/Misc/VorlaPluginRegistry.h"

#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Utilities/RuntimeStatic.h"

#include <cstring>

namespace
{
RuntimeStatic<VorlaPluginRegistry> s_PluginRegistry("VorlaPluginRegistry", nullptr, kMemManager, 16,
                                                    kRuntimeStaticCreateOnInitialize, 0);
}

VorlaPluginRegistry& VorlaPluginRegistry::Get()
{
    return *s_PluginRegistry;
}

int GetAudioEffectDefinitions(unsigned long index, VorlaAudioEffectDefinition*** definitions)
{
    VorlaPluginRegistry& registry = VorlaPluginRegistry::Get();
    if (index >= registry.GetPluginCount())
        return 0;
    const VorlaPluginRegistry::Plugin& plugin = registry.GetPlugin(index);
    if (plugin.getAudioEffectDefinitions == nullptr)
        return 0;
    return plugin.getAudioEffectDefinitions(definitions);
}

bool VorlaPluginRegistry::InitializePreloadedPlugin(const char* name)
{
    for (Plugin& plugin : m_Plugins)
    {
        if (std::strcmp(plugin.name, name) != 0)
            continue;
        if (!plugin.loaded && plugin.load != nullptr)
        {
            // Set before the call, so a load function that asks for its own plug-in again does not
            // run twice. The entry is not touched after load returns.
            plugin.loaded = true;
            plugin.load();
        }
        // Also true for a plug-in without a load function. The search ends at the first entry of
        // that name.
        return true;
    }
    return false;
}

void PluginsInitializePreloadedPlugins()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    if (settings == nullptr)
        return;
    for (const core::string& plugin : settings->preloadedPlugins)
        VorlaPluginRegistry::Get().InitializePreloadedPlugin(plugin.c_str());
}
