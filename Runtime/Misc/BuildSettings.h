#pragma once
// How the player data was built: the scenes in build order, plug-ins to load
// early, renderer feature switches, the data version and the graphics APIs
// to try. A global manager in context slot 10. Main thread.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/Containers/stl_allocator.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/VorlaGUID.h"

#include <cstdint>
#include <functional>
#include <map>

class BuildSettings : public GlobalGameManager
{
    VORLA_DECLARE_OBJECT(BuildSettings, GlobalGameManager)
    VORLA_DECLARE_SERIALIZE_OBJECT(BuildSettings)
public:
    // Kept sorted by key.
    typedef std::map<const Vorla::Type*, Hash128, std::less<const Vorla::Type*>,
                     stl_allocator<std::pair<const Vorla::Type* const, Hash128>, kMemManagerId>>
        ClassHashMap;
    typedef std::map<Hash128, Hash128, std::less<Hash128>, stl_allocator<std::pair<const Hash128, Hash128>, kMemManagerId>>
        ScriptHashMap;

    // Rebuilds the level names: one "level%d" per scene.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // "level%d" of the build index; empty for an index outside the scenes.
    core::string GetScenePathName(int index) const;
    int GetSceneCount() const { return static_cast<int>(scenes.size()); }

    static core::string ConvertDisplayScenePathToScenePath(const core::string& path);

    dynamic_array<core::string> scenes;
    dynamic_array<core::string> preloadedPlugins;
    dynamic_array<core::string> enabledVRDevices;
    dynamic_array<core::string> buildTags;
    VorlaGUID buildGUID;
    // Consumed and written back in their places; nothing interprets them.
    uint8_t reservedBeforeShadows[6];
    uint8_t reservedAfterShadows;
    bool hasShadows;
    bool hasSoftShadows;
    bool hasLocalLightShadows;
    bool enableDynamicBatching;
    bool isDebugBuild;
    bool usesOnMouseEvents;
    bool hasClusterRendering;
    core::string m_Version;
    core::string m_AuthToken;
    ClassHashMap runtimeClassHashes;
    ScriptHashMap scriptHashes;
    dynamic_array<int> m_GraphicsAPIs;

private:
    dynamic_array<core::string> m_LevelNames;
};

// Logs "Incompatible build settings." and ends the process with status 1 when
// the stored engine version is older than 5.0.0a1. Reads call it right after
// "m_Version".
void CheckBuildSettingsVersion(const core::string& version);

BuildSettings& GetBuildSettings();
BuildSettings* GetBuildSettingsPtr();

void RegisterClass_BuildSettings();
