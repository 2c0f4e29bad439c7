#include "Runtime/Misc/VorlaPluginRegistry.h"

#include "Runtime/Utilities/RuntimeStatic.h"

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

void PluginsInitializePreloadedPlugins()
{
}
