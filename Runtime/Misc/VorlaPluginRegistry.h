#pragma once
// The native plug-ins of the process in registration order, and the player's
// queries of them. The registry lives from the ordered runtime start-up to
// its clean-up. Main thread only.

#include "Runtime/Containers/dynamic_array.h"

struct VorlaAudioEffectDefinition;

class VorlaPluginRegistry
{
public:
    struct Plugin
    {
        const char* name;
        // Fills the definitions and answers their number; may be null.
        int (*getAudioEffectDefinitions)(VorlaAudioEffectDefinition*** definitions);
    };

    explicit VorlaPluginRegistry(MemLabelId label) : m_Plugins(label) {}

    void Register(const Plugin& plugin) { m_Plugins.push_back(plugin); }
    size_t GetPluginCount() const { return m_Plugins.size(); }
    const Plugin& GetPlugin(size_t index) const { return m_Plugins[index]; }

    static VorlaPluginRegistry& Get();

private:
    dynamic_array<Plugin> m_Plugins;
};

// The number of definitions plug-in `index` reports, 0 when it does not
// exist or has no getter (then `definitions` is left alone).
int GetAudioEffectDefinitions(unsigned long index, VorlaAudioEffectDefinition*** definitions);
// Plug-ins linked into the application; nothing to do on this platform.
void PluginsInitializePreloadedPlugins();
