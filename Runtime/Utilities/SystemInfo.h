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
