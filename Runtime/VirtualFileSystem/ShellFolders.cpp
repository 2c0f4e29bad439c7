#include "Runtime/VirtualFileSystem/ShellFolders.h"

#include "Runtime/Utilities/PathNameUtility.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace
{
core::string PersistentFolder()
{
    const char* home = std::getenv("HOME");
    return AppendPathName(core::string(home ? home : ""), ".local/share/vorla-player");
}
}

core::string ShellApplicationDir()
{
    char buffer[PATH_MAX + 1];
    ssize_t length = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    if (length <= 0)
        return core::string();
    buffer[length] = 0;
    return DeleteLastPathNameComponent(core::string(buffer));
}

core::string ShellLibraryDir()
{
    return AppendPathName(PersistentFolder(), "Library");
}

core::string ShellCachesDir()
{
    return AppendPathName(PersistentFolder(), "Caches");
}

bool ShellSetFileFlags(const char*, uint32_t, uint32_t)
{
    return true;
}
