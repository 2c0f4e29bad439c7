/*
 * Loads a named file from the catalog folder into memory. A name passes two checks: its components
 * are examined as text, then the resolved path must lie under the resolved folder, which also
 * covers symbolic links. The folder is shared state behind a mutex, and a load works from its own
 * copy, so a concurrent change affects only later loads.
 */
#include "Platform/Foundation/DataAsset.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>

namespace foundation
{
namespace
{
    std::mutex g_Mutex;
    std::string g_CatalogFolder;

    bool NameIsSafe(const std::string& name)
    {
        if (name.empty())
            return false;
        size_t start = 0;
        for (;;)
        {
            // Walks the components between slashes: "a/b" passes, while "/a", "a//b" and "a/" each
            // produce an empty part and are refused.
            size_t slash = name.find('/', start);
            std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            if (part.empty() || part == "." || part == "..")
                return false;
            if (slash == std::string::npos)
                return true;
            start = slash + 1;
        }
    }

    // Real path of an existing file or folder, empty when it cannot be resolved.
    std::string Resolve(const std::string& path)
    {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved) == nullptr)
            return std::string();
        return std::string(resolved);
    }
}

void DataAsset::SetCatalogFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_CatalogFolder = folder;
}

std::string DataAsset::CatalogFolder()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_CatalogFolder;
}

std::unique_ptr<DataAsset> DataAsset::WithName(const std::string& name)
{
    std::string folder = CatalogFolder();
    if (folder.empty() || !NameIsSafe(name))
        return nullptr;
    // Both sides are resolved so the prefix test compares real paths. It includes the trailing
    // slash, so root "/x/cat" does not match "/x/cat2/f".
    std::string root = Resolve(folder);
    std::string file = Resolve(folder + "/" + name);
    // Links may lead out of the catalog; what they reach is no asset of it.
    if (root.empty() || file.empty() || file.compare(0, root.size() + 1, root + "/") != 0)
        return nullptr;
    struct stat info;
    if (stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    FILE* handle = std::fopen(file.c_str(), "rb");
    if (handle == nullptr)
        return nullptr;
    std::unique_ptr<DataAsset> asset(new DataAsset());
    asset->m_Name = name;
    asset->m_Data.resize(size_t(info.st_size));
    // An empty file skips the read and yields an asset with no bytes, not null.
    size_t got = asset->m_Data.empty() ? 0 : std::fread(asset->m_Data.data(), 1, asset->m_Data.size(), handle);
    std::fclose(handle);
    // A file that shrank after the stat comes up short and is refused.
    if (got != asset->m_Data.size())
        return nullptr;
    return asset;
}
} // namespace foundation
