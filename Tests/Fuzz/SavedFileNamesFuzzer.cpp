// Typed texts of the saved-file screen: as a search, the listing names only
// files of the folder; as a new report name, the report and its companion
// either move inside the folder to the names the rule gives, or nothing
// moves (a '/' or NUL is refused). Nothing ever appears outside the folder.
#include "Platform/CoreBluetooth/MeterProtocol.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibIO.h"
#include "Scripts/App/SavedFiles.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace
{
const char* const kReport = "54321-000-260307.txt";

const std::string& Folder()
{
    static const std::string folder = [] {
        QuietFuzzLog();
        const std::string box = FuzzScratchFolder() + "/box";
        mkdir(box.c_str(), 0755);
        std::ofstream(box + "/" + kReport) << "report\n";
        std::ofstream(box + "/_" + kReport) << "54321,A\n";
        return box;
    }();
    return folder;
}

bool IsFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = Folder();
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const std::string& name : corlib_directory_file_names(folder, text))
        if (name.find('/') != std::string::npos || !IsFile(folder + "/" + name))
            std::abort();
    if (corlib_directory_file_names(FuzzScratchFolder(), "*").size() != 0)
        std::abort();

    const std::string newName = App::RenamedReportName(kReport, text);
    const App::RenameResult result = App::RenameReport(folder, kReport, text);
    const bool refused = text.find('/') != std::string::npos || text.find('\0') != std::string::npos;
    if (refused != (result == App::RenameResult::kRefusedName))
        std::abort();
    if (result == App::RenameResult::kMoved)
    {
        if (newName != kReport && (IsFile(folder + "/" + kReport) || !IsFile(folder + "/" + newName) || !IsFile(folder + "/_" + newName)))
            std::abort();
        // Back for the next input.
        corlib_file_move(folder + "/" + newName, folder + "/" + kReport);
        corlib_file_move(folder + "/_" + newName, folder + "/_" + kReport);
    }
    if (result == App::RenameResult::kCompanionNotMoved)   // a companion name one byte too long
        corlib_file_move(folder + "/" + newName, folder + "/" + kReport);
    if (!IsFile(folder + "/" + kReport) || !IsFile(folder + "/_" + kReport))
        std::abort();
    if (corlib_directory_file_names(FuzzScratchFolder(), "*").size() != 0)
        std::abort();
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    return SaveFuzzSeed(folder, "seed-name", FuzzBytes("Hall 2")) && SaveFuzzSeed(folder, "seed-wildcards", FuzzBytes("*-00?-*")) &&
           SaveFuzzSeed(folder, "seed-slash", FuzzBytes("../x")) && SaveFuzzSeed(folder, "seed-nul", FuzzBytes("Hall\0x"));
}
