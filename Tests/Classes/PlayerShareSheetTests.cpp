// The whole player, run headless in this process on the built application
// folder: in its third frame a script share request takes a report of the
// persistent folder and a path naming no file, and shares; a second, empty
// request shares nothing. The engine's log and the outbox folder show what
// was shared.
#include "Runtime/File/FileUtilities.h"
#include "Scripts/App/AppScriptClasses.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <set>
#include <string>

using namespace playerscene;

namespace
{
DravikObject* Call(DravikObject* target, const char* method, std::vector<void*> arguments = {})
{
    DravikMethod* m = dravik_class_get_method_from_name(dravik_object_get_class(target), method, int(arguments.size()));
    DravikObject* exception = nullptr;
    if (m != nullptr)
        dravik_runtime_invoke(m, target, arguments.data(), &exception);
    if (m == nullptr || exception != nullptr)
        std::fprintf(stderr, "call of %s failed\n", method);
    return target;
}

DravikObject* NewShareSheet()
{
    DravikClass* klass = App::AppClass("ShareSheet");
    if (klass == nullptr)
    {
        std::fprintf(stderr, "no ShareSheet class\n");
        return nullptr;
    }
    return Call(dravik_object_new(klass), ".ctor");
}

std::string Listing(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                names.insert(entry->d_name);
        closedir(dir);
    }
    std::string all;
    for (const std::string& name : names)
        all += "[" + name + "]";
    return all;
}

class SharingController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        if (++ticks != 3)
            return;
        const std::string persistent = GetPersistentDataPathApplicationSpecific().c_str();
        const std::string report = persistent + "/54321-000-260307.txt";
        std::ofstream(report) << "report\n";
        std::ofstream(persistent + "/_54321-000-260307.txt") << "54321\n";
        const std::string before = Listing(persistent + "/Outbox");
        // The player's log goes to stdout; the death test reads stderr.
        LogCapture log;
        if (DravikObject* request = NewShareSheet())
        {
            Call(request, "AddFile", {dravik_string_new(report.c_str())});
            Call(request, "AddFile", {dravik_string_new((persistent + "/missing.txt").c_str())});
            Call(request, "Share");
        }
        if (DravikObject* empty = NewShareSheet())
            Call(empty, "Share");
        std::fprintf(stderr, "log: %s\n", log.Text().c_str());
        // The one new outbox folder, and what it holds.
        std::fprintf(stderr, "outbox before: %s after: %s holding %s\n", before.c_str(), Listing(persistent + "/Outbox").c_str(),
                     Listing(persistent + "/Outbox/1").c_str());
        std::fflush(stderr);
    }
    int ticks = 0;
};
} // namespace

TEST(PlayerShareSheetDeathTest, AShareCopiesTheRequestsFilesIntoANewOutboxFolder)
{
    const std::string bundle = CopyOfBuiltBundle("share-sheet");
    ASSERT_FALSE(bundle.empty());
    EXPECT_EXIT(std::exit(RunPlayerHere("share-sheet", bundle, *new SharingController(), 5)), ::testing::ExitedWithCode(0),
                "ShareSheet: no file to share at [^\n]*/missing.txt(.|\n)*"
                "ShareSheet: shared 1 file\\(s\\) to [^\n]*/Outbox/1\n(.|\n)*"
                "outbox before:  after: \\[1\\] holding \\[54321-000-260307.txt\\]\n");
}
