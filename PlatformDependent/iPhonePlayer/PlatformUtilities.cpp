#include "PlatformDependent/iPhonePlayer/PlatformUtilities.h"

#include "Platform/Foundation/PropertyList.h"
#include "PlatformDependent/iPhonePlayer/ShellPaths.h"

#include <cstring>
#include <link.h>
#include <optional>
#include <unistd.h>

namespace
{
    // The player's own manifest, used when the bundle brings no Info.plist.
    const struct
    {
        const char* key;
        const char* value;
    } kManifest[] = {
        {"CFBundleIdentifier", "com.vorla.player"},
        {"CFBundleShortVersionString", "1.0"},
        {"CFBundleVersion", "1"},
        {"CFBundleExecutable", "vorla-player"},
    };

    bool g_BundleInfoRead = false;
    std::optional<foundation::PropertyListValue> g_BundleInfo;

    bool g_LaunchScreenLooked = false;
    char* g_LaunchScreen = nullptr;
}

const char* VorlaBundleInfoString(const char* key)
{
    if (key == nullptr)
        return nullptr;
    if (!g_BundleInfoRead)
    {
        const char* folder = VorlaApplicationDir();
        if (folder != nullptr)
            g_BundleInfo = foundation::ReadPropertyListFile(std::string(folder) + "/Info.plist");
        g_BundleInfoRead = true;
    }
    if (g_BundleInfo)
    {
        const foundation::PropertyListValue* value = g_BundleInfo->Find(key);
        return value != nullptr && value->kind == foundation::PropertyListValue::kString ? value->text.c_str() : nullptr;
    }
    for (const auto& entry : kManifest)
    {
        if (std::strcmp(entry.key, key) == 0)
            return entry.value;
    }
    return nullptr;
}

void VorlaResetBundleInfo()
{
    g_BundleInfoRead = false;
    g_BundleInfo.reset();
}

namespace iphone
{
    const char* GetLaunchScreenXib()
    {
        if (!g_LaunchScreenLooked)
        {
            const char* name = VorlaBundleInfoString("UILaunchStoryboardName");
            g_LaunchScreen = name != nullptr ? strdup(name) : nullptr;
            g_LaunchScreenLooked = true;
        }
        return g_LaunchScreen;
    }

    bool SetFileFlags(const char* path, uint32_t mask, uint32_t flags)
    {
        if ((mask & (1u | 8u)) == 0)
            return true;
        if ((mask & 8u) != 0 || (flags & (1u | 8u)) != 0)
            return VorlaUpdateNoBackupFlag(path, (flags & (1u | 8u)) != 0 ? 1 : 0) > 0;
        return true;
    }
}

core::string GetApplicationExecutablePath()
{
    char buffer[4096];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return core::string();
    buffer[length] = '\0';
    return core::string(buffer);
}

namespace
{
    struct DylibList
    {
        dynamic_array<core::string>* names;
        const core::string* executable;
    };

    int CollectDylib(dl_phdr_info* info, size_t, void* data)
    {
        DylibList& list = *static_cast<DylibList*>(data);
        // The executable itself comes first, with an empty name.
        if (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0')
            return 0;
        core::string name(info->dlpi_name);
        if (name != *list.executable)
            list.names->push_back(name);
        return 0;
    }
}

dynamic_array<core::string> GetLoadedDylibs()
{
    dynamic_array<core::string> names;
    core::string executable = GetApplicationExecutablePath();
    DylibList list = {&names, &executable};
    dl_iterate_phdr(&CollectDylib, &list);
    return names;
}
