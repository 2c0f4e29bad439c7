#pragma once
// What the core asks the shell about the machine and the app's folders. The
// shell installs its own provider at start-up; until then the Linux defaults
// below answer (processor count from the OS, folders from the options given
// to SetFolderOptions or under ~/.local/share/vorla-player).

#include "Runtime/Core/String.h"

#include <cstdint>

class SystemInfoProvider
{
public:
    virtual ~SystemInfoProvider() {}

    virtual int GetProcessorCount();
    // The app's persistent data (documents) folder.
    virtual core::string GetPersistentDataPath();
    virtual core::string GetLibraryPath();
    // The app's caches folder.
    virtual core::string GetTemporaryCachePath();
    // Sets platform file flags (mask bits to value) on a path. The default
    // changes nothing and answers true.
    virtual bool SetFileFlags(const char* path, uint32_t mask, uint32_t value);

    // The installed application: bundle identifier, version text,
    // installer name, install mode (1 store, 2 development, 3 ad hoc,
    // 4 enterprise, 0 unknown) and sandbox type (1 modified system,
    // 2 unmodified). The defaults know no application: empty texts, mode 0,
    // sandbox 2.
    virtual core::string GetApplicationIdentifier();
    virtual core::string GetApplicationVersion();
    virtual core::string GetApplicationInstallerName();
    virtual int GetApplicationInstallMode();
    virtual int GetApplicationSandboxType();

    // The advertising identifier (empty when the device has none) and
    // whether the user allows ad tracking. Read afresh on every call.
    virtual core::string GetAdvertisingIdentifier();
    virtual bool IsAdvertisingTrackingEnabled();

    // The device: unique identifier, user-visible name, hardware model,
    // system description and processor. Empty texts and 0 by default.
    virtual core::string GetDeviceUniqueIdentifier();
    virtual core::string GetDeviceName();
    virtual core::string GetDeviceModel();
    virtual core::string GetOperatingSystem();
    virtual core::string GetProcessorType();
    virtual int GetProcessorFrequencyMHz();
    virtual int GetPhysicalMemoryMB();
    // The shell's language number; by default the unknown language (42).
    virtual int GetSystemLanguage();

    // Sensors and features; all false by default.
    virtual bool IsGyroAvailable();
    virtual bool IsHeadingAvailable();
    virtual bool SupportsVibration();
    virtual bool SupportsAudio();
    virtual bool IsARKitLoaded();

    // Folders given on the command line; an empty text keeps the default.
    void SetFolderOptions(const char* persistent, const char* library, const char* caches);

private:
    core::string m_Persistent;
    core::string m_Library;
    core::string m_Caches;
};

// Null restores the default provider. Main thread, at start-up or clean-up.
void SetSystemInfoProvider(SystemInfoProvider* provider);
SystemInfoProvider& GetSystemInfoProvider();

namespace systeminfo
{
    int GetProcessorCount();
    core::string GetPersistentDataPath();
    core::string GetTemporaryCachePath();
}
