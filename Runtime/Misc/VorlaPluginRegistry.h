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
        // Run once when the build settings name the plug-in among those to
        // initialise early; may be null.
        void (*load)();
        bool loaded;
        // Told of graphics device events (device pointer, renderer, event type); may be null.
        void (*setGraphicsDevice)(void* device, int renderer, int eventType);
        // Runs the plug-in's rendering for a render marker's event id; may be null.
        void (*renderEvent)(int eventID);
    };

    explicit VorlaPluginRegistry(MemLabelId label) : m_Plugins(label) {}

    void Register(const Plugin& plugin) { m_Plugins.push_back(plugin); }
    size_t GetPluginCount() const { return m_Plugins.size(); }
    const Plugin& GetPlugin(size_t index) const { return m_Plugins[index]; }
    // Loads the registered plug-in of that name unless it was loaded already;
    // false when none of that name is registered (nothing to load).
    bool InitializePreloadedPlugin(const char* name);

    static VorlaPluginRegistry& Get();

private:
    dynamic_array<Plugin> m_Plugins;
};

// The number of definitions plug-in `index` reports, 0 when it does not
// exist or has no getter (then `definitions` is left alone).
int GetAudioEffectDefinitions(unsigned long index, VorlaAudioEffectDefinition*** definitions);
// Plug-ins are linked into the application, so initialising them early only
// runs the load of each registered plug-in the build settings name in
// "preloadedPlugins". Run once the global settings are loaded.
void PluginsInitializePreloadedPlugins();
