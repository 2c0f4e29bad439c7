#pragma once
// One archived session folder made from fuzz words: word 0 names the folder
// (one component, as a folder listing gives it), the next words fill the
// files named, in order.

#include <fstream>
#include <initializer_list>
#include <string>
#include <sys/stat.h>
#include <vector>

struct FuzzArchiveFolder
{
    std::string name;
    std::string path;
};

inline bool FuzzPathExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

inline FuzzArchiveFolder MakeFuzzArchiveFolder(const std::string& root, const std::vector<std::string>& words,
                                               std::initializer_list<const char*> files)
{
    std::string name = words.empty() ? std::string() : words[0];
    for (char& c : name)
        if (c == '/' || c == '\\')
            c = '_';
    if (name.size() > 200)
        name.resize(200);
    if (name.empty() || name == "." || name == "..")
        name = "170000000000001.00000000";
    FuzzArchiveFolder folder{name, root + "/" + name};
    mkdir(folder.path.c_str(), 0755);
    size_t word = 1;
    for (const char* file : files)
    {
        if (word >= words.size())
            break;
        std::ofstream(folder.path + "/" + file, std::ios::binary) << words[word++];
    }
    return folder;
}
