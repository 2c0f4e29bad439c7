#include "Runtime/VirtualFileSystem/ShellFolders.h"

#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/SystemInfo.h"

#include <climits>
#include <unistd.h>

namespace
{
core::string& ApplicationDirOverride()
{
    static core::string path;
    return path;
}
}

void SetShellApplicationDir(const char* path)
{
    ApplicationDirOverride() = path ? path : "";
}

core::string ShellApplicationDir()
{
    if (!ApplicationDirOverride().empty())
        return ApplicationDirOverride();
    char buffer[PATH_MAX + 1];
    ssize_t length = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    if (length <= 0)
        return core::string();
    buffer[length] = 0;
    return DeleteLastPathNameComponent(core::string(buffer));
}

core::string ShellLibraryDir()
{
    return GetSystemInfoProvider().GetLibraryPath();
}

core::string ShellCachesDir()
{
    return GetSystemInfoProvider().GetTemporaryCachePath();
}

bool ShellSetFileFlags(const char* path, uint32_t mask, uint32_t values)
{
    return GetSystemInfoProvider().SetFileFlags(path, mask, values);
}
