#include "Runtime/Utilities/SystemInfo.h"

#include <cstdlib>
#include <new>
#include <pwd.h>
#include <unistd.h>

namespace
{
    SystemInfoProvider* g_InstalledProvider = nullptr;

    // Never destroyed: engine strings must not be freed after the memory
    // manager has shut down at exit.
    SystemInfoProvider& DefaultProvider()
    {
        alignas(SystemInfoProvider) static unsigned char s_Storage[sizeof(SystemInfoProvider)];
        static SystemInfoProvider* s_Default = new (s_Storage) SystemInfoProvider();
        return *s_Default;
    }

    core::string HomeFolder()
    {
        const char* home = std::getenv("HOME");
        if (home != nullptr && *home != '\0')
            return core::string(home);
        if (passwd* entry = getpwuid(getuid()))
        {
            if (entry->pw_dir != nullptr)
                return core::string(entry->pw_dir);
        }
        return core::string("/tmp");
    }
}

int SystemInfoProvider::GetProcessorCount()
{
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? int(count) : 1;
}

core::string SystemInfoProvider::GetPersistentDataPath()
{
    if (!m_Persistent.empty())
        return m_Persistent;
    return HomeFolder() + "/.local/share/vorla-player";
}

core::string SystemInfoProvider::GetLibraryPath()
{
    if (!m_Library.empty())
        return m_Library;
    return GetPersistentDataPath() + "/Library";
}

core::string SystemInfoProvider::GetTemporaryCachePath()
{
    if (!m_Caches.empty())
        return m_Caches;
    return GetLibraryPath() + "/Caches";
}

bool SystemInfoProvider::SetFileFlags(const char*, uint32_t, uint32_t)
{
    return true;
}

core::string SystemInfoProvider::GetApplicationIdentifier()
{
    return core::string();
}

core::string SystemInfoProvider::GetApplicationVersion()
{
    return core::string();
}

core::string SystemInfoProvider::GetApplicationInstallerName()
{
    return core::string();
}

int SystemInfoProvider::GetApplicationInstallMode()
{
    return 0;
}

int SystemInfoProvider::GetApplicationSandboxType()
{
    return 2;
}

core::string SystemInfoProvider::GetAdvertisingIdentifier()
{
    return core::string();
}

bool SystemInfoProvider::IsAdvertisingTrackingEnabled()
{
    return false;
}

core::string SystemInfoProvider::GetDeviceUniqueIdentifier()
{
    return core::string();
}

core::string SystemInfoProvider::GetDeviceName()
{
    return core::string();
}

core::string SystemInfoProvider::GetDeviceModel()
{
    return core::string();
}

core::string SystemInfoProvider::GetOperatingSystem()
{
    return core::string();
}

core::string SystemInfoProvider::GetProcessorType()
{
    return core::string();
}

int SystemInfoProvider::GetProcessorFrequencyMHz()
{
    return 0;
}

int SystemInfoProvider::GetPhysicalMemoryMB()
{
    return 0;
}

int SystemInfoProvider::GetSystemLanguage()
{
    return 42;
}

bool SystemInfoProvider::IsGyroAvailable()
{
    return false;
}

bool SystemInfoProvider::IsHeadingAvailable()
{
    return false;
}

bool SystemInfoProvider::SupportsVibration()
{
    return false;
}

bool SystemInfoProvider::SupportsAudio()
{
    return false;
}

bool SystemInfoProvider::IsARKitLoaded()
{
    return false;
}

void SystemInfoProvider::SetFolderOptions(const char* persistent, const char* library, const char* caches)
{
    m_Persistent = persistent != nullptr ? persistent : "";
    m_Library = library != nullptr ? library : "";
    m_Caches = caches != nullptr ? caches : "";
}

void SetSystemInfoProvider(SystemInfoProvider* provider)
{
    g_InstalledProvider = provider;
}

SystemInfoProvider& GetSystemInfoProvider()
{
    return g_InstalledProvider != nullptr ? *g_InstalledProvider : DefaultProvider();
}

namespace systeminfo
{
    int GetProcessorCount()
    {
        return GetSystemInfoProvider().GetProcessorCount();
    }

    core::string GetPersistentDataPath()
    {
        return GetSystemInfoProvider().GetPersistentDataPath();
    }

    core::string GetTemporaryCachePath()
    {
        return GetSystemInfoProvider().GetTemporaryCachePath();
    }
}
