#pragma once
// An older installation's "values" file, for harnesses whose reader looks up
// the user identifier in it. The persistent folder is pointed at the fuzz
// scratch folder, never the user's.
#include "Runtime/Utilities/SystemInfo.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// The "values" file's path in the folder below the project's (no player
// settings: the project part of the path is empty), the folder made.
inline std::string PrepareLegacyValuesFile(const char* folderBelowProject)
{
    static SystemInfoProvider provider;
    const std::string persistent = FuzzScratchFolder() + "/Persistent";
    provider.SetFolderOptions(persistent.c_str(), "", "");
    SetSystemInfoProvider(&provider);
    const std::filesystem::path folder = persistent + "/Vorla//" + folderBelowProject;
    std::filesystem::create_directories(folder);
    return (folder / "values").string();
}

// Writes the bytes as the file; the identifier lookUp() then finds must lie
// inside them.
template<class LookUp>
void CheckLegacyUserId(const std::string& path, const std::string& bytes, LookUp lookUp)
{
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const core::string id = lookUp();
    if (!id.empty() && bytes.find("\"userid\":\"" + std::string(id.c_str(), id.size()) + "\"") == std::string::npos)
        std::abort();
}
