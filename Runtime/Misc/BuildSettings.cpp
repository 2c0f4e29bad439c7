/*
 * Holds the description of how the player was built, reads and writes it in a fixed field order,
 * and serves scene names from it. Transfer fills the serialized fields and ends the process on
 * data that is too old. AwakeFromLoad then derives the level names, so GetScenePathName returns
 * empty strings until it has run. The remaining functions complete scene paths and fetch the
 * manager from its context slot.
 */
#include "Runtime/Misc/BuildSettings.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/VorlaPluginRegistry.h"
#include "Runtime/Serialize/SerializeTraitsUtility.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/VorlaVersion.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace
{
bool StartsWithNoCase(const core::string& text, const char* prefix, size_t length)
{
    if (text.size() < length)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        // The casts matter: std::tolower is undefined for negative values other than EOF, and a
        // plain char can be negative for bytes above 127.
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

bool EndsWithNoCase(const core::string& text, const char* suffix, size_t length)
{
    if (text.size() < length)
        return false;
    const size_t start = text.size() - length;
    for (size_t i = 0; i < length; ++i)
    {
        if (std::tolower(static_cast<unsigned char>(text[start + i])) != std::tolower(static_cast<unsigned char>(suffix[i])))
            return false;
    }
    return true;
}
} // namespace

BuildSettings::BuildSettings(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode),
      scenes(label),
      preloadedPlugins(label),
      enabledVRDevices(label),
      buildTags(label),
      reservedBeforeShadows{},
      reservedAfterShadows(0),
      hasShadows(true),
      hasSoftShadows(true),
      hasLocalLightShadows(true),
      enableDynamicBatching(true),
      isDebugBuild(true),
      usesOnMouseEvents(true),
      hasClusterRendering(false),
      m_Version("1.6.0"),
      m_GraphicsAPIs(label),
      m_LevelNames(label)
{
    GlobalCallbacks::Get().initializedPreloadedPlugins.RegisterOnce(&PluginsInitializePreloadedPlugins);
}

BuildSettings::~BuildSettings()
{
}

void BuildSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The names are derived, not serialized, and clearing first keeps a repeated load from adding
    // them twice. Three scenes give "level0" to "level2".
    m_LevelNames.clear();
    for (size_t i = 0; i < scenes.size(); ++i)
        m_LevelNames.push_back(Format("level%d", static_cast<int>(i)));
}

core::string BuildSettings::GetScenePathName(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_LevelNames.size()))
        return core::string();
    return m_LevelNames[index];
}

// Adds only what is missing and keeps the case of the input: "Scenes/Main" becomes
// "Assets/Scenes/Main.vorla", while "assets/Main.VORLA" comes back unchanged.
core::string BuildSettings::ConvertDisplayScenePathToScenePath(const core::string& path)
{
    core::string result = path;
    // The prefix must be a whole folder name, so "AssetsOld/Main" still gets "Assets/" in front.
    // The size test also keeps path[6] from being read when the path ends after the prefix.
    const bool inAssets = StartsWithNoCase(path, "assets", 6) && (path.size() == 6 || path[6] == '/');
    if (!inAssets)
        result = "Assets/" + result;
    if (!EndsWithNoCase(result, ".vorla", 6))
        result += ".vorla";
    return result;
}

void CheckBuildSettingsVersion(const core::string& version)
{
    // Strictly less, so 5.0.0a1 itself passes. std::exit does not return, so a reading Transfer
    // stops before the fields behind the version.
    if (VorlaVersion(version.c_str()) < VorlaVersion("5.0.0a1"))
    {
        ErrorString("Incompatible build settings.");
        std::exit(1);
    }
}

template<class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A remapping transfer handles the base class fields only; if constexpr also keeps the rest
    // from being instantiated for it.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        // The reserved slots are read and written by layout only: type trees
        // do not name them, so the tolerant reader skips them.
        constexpr bool kByLayout = !TransferFunction::IsGeneratingTypeTree() && !TransferFunction::IsSafeBinaryRead();
        transfer.SetVersion(2);
        // The order of these calls is the stored layout for reading and writing alike; moving or
        // inserting one shifts everything behind it for a transfer that goes by layout.
        transfer.Transfer(scenes, "scenes");
        transfer.Transfer(preloadedPlugins, "preloadedPlugins");
        transfer.Transfer(enabledVRDevices, "enabledVRDevices");
        transfer.Transfer(buildTags, "buildTags");
        transfer.Transfer(buildGUID, "buildGUID");
        if constexpr (kByLayout)
        {
            for (uint8_t& reserved : reservedBeforeShadows)
                transfer.Transfer(reserved, "reserved");
        }
        transfer.Transfer(hasShadows, "hasShadows");
        transfer.Transfer(hasSoftShadows, "hasSoftShadows");
        transfer.Transfer(hasLocalLightShadows, "hasLocalLightShadows");
        if constexpr (kByLayout)
            transfer.Transfer(reservedAfterShadows, "reserved");
        transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
        transfer.Transfer(isDebugBuild, "isDebugBuild");
        transfer.Transfer(usesOnMouseEvents, "usesOnMouseEvents");
        transfer.Transfer(hasClusterRendering, "hasClusterRendering");
        // By layout, 14 small fields come before this point (6 reserved, 3 flags, 1 reserved, 4
        // flags), so the position is realigned before the string.
        transfer.Align();
        transfer.Transfer(m_Version, "m_Version");
        if constexpr (TransferFunction::IsReading())
            CheckBuildSettingsVersion(m_Version);
        transfer.Transfer(m_AuthToken, "m_AuthToken");
        transfer.Transfer(runtimeClassHashes, "runtimeClassHashes");
        transfer.Transfer(scriptHashes, "scriptHashes");
        transfer.Transfer(m_GraphicsAPIs, "m_GraphicsAPIs");
    }
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(BuildSettings)

BuildSettings& GetBuildSettings()
{
    // The cast is unchecked: the slot must really hold a BuildSettings.
    return static_cast<BuildSettings&>(GetManagerFromContext(kBuildSettings));
}

BuildSettings* GetBuildSettingsPtr()
{
    return static_cast<BuildSettings*>(GetManagerPtrFromContext(kBuildSettings));
}

VORLA_IMPLEMENT_REGISTER_CLASS(BuildSettings, 141, "", kNoClassCallbacks)
