#pragma once
// Fresh folders for a test's files, under HOME (which the test main points at
// a temporary directory of its own).

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

// "<prefix>-XXXXXX" made anew; empty when it cannot be made.
inline std::string MakeTestFolder(const char* prefix)
{
    std::string templ = std::string(std::getenv("HOME")) + "/" + prefix + "-XXXXXX";
    return mkdtemp(templ.data()) != nullptr ? templ : std::string();
}

// The names of the folder's files ending in the suffix, sorted.
inline std::vector<std::string> FilesEndingWith(const std::string& folder, const std::string& suffix)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
            if (std::string name = entry->d_name;
                name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                names.push_back(name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The file's bytes; empty when it cannot be read.
inline std::string FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}
