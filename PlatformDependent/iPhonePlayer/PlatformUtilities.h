#pragma once
// Small platform utilities used across the shell: the bundle's info values,
// the launch storyboard name, the file-flag bridge, the executable path and
// the loaded libraries.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"

#include <cstdint>

namespace foundation
{
struct PropertyListValue;
}

// The bundle's info value for a key: the application folder's "Info.plist"
// when it has one, else the player's build-time manifest. Null when absent.
const foundation::PropertyListValue* VorlaBundleInfoValue(const char* key);
// The same when it is a text; null otherwise.
const char* VorlaBundleInfoString(const char* key);
// Forgets the bundle's info (and the launch storyboard name read from it) so
// the next query reads it again (the entry's --bundle option, tests).
void VorlaResetBundleInfo();

namespace iphone
{
    // "UILaunchStoryboardName", looked up once (also when absent: then null).
    const char* GetLaunchScreenXib();
    // Flag bits 1 and 8 both mean "excluded from backups" here.
    bool SetFileFlags(const char* path, uint32_t mask, uint32_t flags);
}

core::string GetApplicationExecutablePath();
// Every image loaded into the process in load order, without the executable.
dynamic_array<core::string> GetLoadedDylibs();
