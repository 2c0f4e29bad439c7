// The saved-file screen's file work over reports and companions that an
// independent Python writer leaves in the persistent folder.
#include "Scripts/App/SavedFiles.h"

#include "Platform/ManagedRuntime/DravikObject.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace
{
using App::RenameResult;

// Binary mode keeps line ends as stored, so the comparisons are exact. A file that can't be opened
// also reads as an empty string, so tests that care about absence use Exists.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// F_OK asks only whether the path is there, so a directory would count as well.
bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

// A report and its companion as the writers name them, written by Python.
std::string FolderWithReport()
{
    const std::string folder = MakeTestFolder("saved-files");
    // The line break is escaped for three readers: C++ turns the four backslashes into two, the
    // shell's double quotes turn those into one, and Python reads backslash and n as a newline.
    // The folder goes in as an argument, outside the Python text.
    RunCommand("python3 -c \"import sys; d=sys.argv[1]; n='54321-000-260307.txt'; "
               "open(d+'/'+n,'w',encoding='utf-8').write('report\\\\n'); "
               "open(d+'/_'+n,'w',encoding='utf-8').write('54321,<b>ABC,1.5\\\\n')\" '" + folder + "'");
    return folder;
}

// What the managed runtime gives for a typed text holding U+0000.
std::string FromUtf16(const std::u16string& text)
{
    // Four bytes for each UTF-16 unit is more than UTF-8 can need, and the returned byte count
    // then trims the string. Because lengths are passed and no terminator is sought, a NUL inside
    // the text survives: the six units of "Hall", NUL and "x" give six bytes.
    std::string out(text.size() * 4, '\0');
    out.resize(dravik_utf16_to_utf8(text.data(), text.size(), out.data()));
    return out;
}

// Python writes reports and companions in the writers' names; the search
// keeps its listing order and never shows a companion.
TEST(SavedFiles, SearchListsReportsInTheFolderOrderOfPython)
{
    const std::string folder = MakeTestFolder("saved-search");
    // The cases are an empty search that matches every name, a plain part of a name, a "?"
    // standing for one character, a single report, and a text that no name holds.
    const char* searches[] = {"", "Hall", "-00?-", "54321-001", "none"};
    // Python prints one line for each search, with the names in raw os.listdir order, so a sorted
    // result from SearchReports could fail here. Tabs separate the names because one of them
    // contains a space. The directory Hall-dir matches "Hall" but must be left out, as it is not a
    // file.
    std::string script = "import os,sys\n"
                         "d=sys.argv[1]\n"
                         "names=['%05d-%03d-260307.txt'%(n,c) for n in (54321,12345,777) for c in range(6)]+['54321-Hall 2.txt','_x.txt','x_Hall.txt']\n"
                         "for n in names:\n"
                         "  open(os.path.join(d,n),'w').write('r')\n"
                         "  open(os.path.join(d,'_'+n),'w').write('n,f')\n"
                         "os.mkdir(os.path.join(d,'Hall-dir'))\n"
                         "def hit(n,s):\n"
                         "  import fnmatch\n"
                         "  return fnmatch.fnmatchcase(n,'*'+s+'*')\n"
                         "for s in sys.argv[2:]:\n"
                         "  print('\\t'.join(n for n in os.listdir(d) if os.path.isfile(os.path.join(d,n)) and n[0]!='_' and hit(n,s)))\n";
    std::string command = "python3 -c \"" + script + "\" '" + folder + "'";
    for (const char* search : searches)
        command += std::string(" '") + search + "'";
    std::istringstream expected(RunCommand(command));
    for (const char* search : searches)
    {
        std::string line, ours;
        // A search without hits still prints an empty line, which keeps the lines in step with the
        // searches.
        ASSERT_TRUE(std::getline(expected, line)) << search;
        for (const std::string& name : App::SearchReports(folder, search))
            ours += (ours.empty() ? "" : "\t") + name;
        EXPECT_EQ(ours, line) << search;
    }
    // Three numbers with six counters each give 18 names, and two of the three extra names are
    // listed as well. "_x.txt" starts with an underscore and is hidden like the companions.
    EXPECT_EQ(App::SearchReports(folder, "").size(), 20u);
    EXPECT_TRUE(App::SearchReports(folder, "/").empty());
    // The text leads out of the folder and back to it by its own name. A search with a slash must
    // find nothing, even where such a path exists.
    EXPECT_TRUE(App::SearchReports(folder, "../" + folder.substr(folder.rfind('/') + 1)).empty());
}

TEST(SavedFiles, CompanionFieldsAreReadAsStored)
{
    const std::string folder = FolderWithReport();
    std::vector<std::string> fields;
    ASSERT_TRUE(App::ReadCompanionFields(folder, "54321-000-260307.txt", &fields));
    // The text is split at commas and nothing else is touched: the markup stays, and the last
    // field keeps the file's line break.
    EXPECT_EQ(fields, (std::vector<std::string>{"54321", "<b>ABC", "1.5\n"}));
    EXPECT_FALSE(App::ReadCompanionFields(folder, "54321-009-260307.txt", &fields));
    // The vector still held three fields from the call above, so a failed read must clear it and
    // not merely leave it alone.
    EXPECT_TRUE(fields.empty());
}

TEST(SavedFiles, NewNameKeepsThePrefixBeforeTheFirstDash)
{
    struct Case
    {
        const char* oldName;
        const char* typed;
        const char* newName;
    };
    // The new name is the part before the first dash, a dash, the typed text and ".txt". Renaming
    // a second time therefore replaces the earlier typed text, and a dash in the typed text is
    // kept. Without a dash the whole old name, extension included, becomes the prefix, and a
    // leading dash gives an empty prefix.
    const Case cases[] = {
        {"54321-000-260307.txt", "Hall 2", "54321-Hall 2.txt"},
        {"54321-Hall 2.txt", "a-b", "54321-a-b.txt"},
        {"nodash.txt", "x", "nodash.txt-x.txt"},
        {"-lead.txt", "\xC3\xA9", "-\xC3\xA9.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(App::RenamedReportName(c.oldName, c.typed), c.newName) << c.oldName;
}

TEST(SavedFiles, RenameMovesTheReportAndItsCompanion)
{
    const std::string folder = FolderWithReport();
    LogCapture log;
    EXPECT_EQ(App::RenameReport(folder, "54321-000-260307.txt", "Hall 2"), RenameResult::kMoved);
    EXPECT_EQ(Read(folder + "/54321-Hall 2.txt"), "report\n");
    EXPECT_EQ(Read(folder + "/_54321-Hall 2.txt"), "54321,<b>ABC,1.5\n");
    EXPECT_FALSE(Exists(folder + "/54321-000-260307.txt"));
    EXPECT_FALSE(Exists(folder + "/_54321-000-260307.txt"));
    EXPECT_FALSE(log.Contains("rename"));
}

// A typed '/' or NUL moves nothing: a NUL would cut both names at the file
// system ("54321-Hall" and "_54321-Hall", names no rule gives).
TEST(SavedFiles, RenameRefusesASlashOrANulInTheTypedName)
{
    const std::string folder = FolderWithReport();
    // The explicit lengths matter: without them the constructors would stop at the NUL, leaving
    // "Hall" and an empty string, and the NUL cases would not be tested.
    const std::string typed[] = {"../x", "a/b", FromUtf16(std::u16string(u"Hall\0x", 6)), std::string("\0", 1)};
    for (const std::string& name : typed)
    {
        // A new capture for each name keeps a message logged for an earlier one from satisfying
        // the check.
        LogCapture log;
        EXPECT_EQ(App::RenameReport(folder, "54321-000-260307.txt", name), RenameResult::kRefusedName);
        EXPECT_TRUE(log.Contains("neither '/' nor NUL")) << log.Text();
    }
    // The listing is sorted because os.listdir promises no order. It also shows that the four
    // refused names left no stray file behind.
    const std::string names = RunCommand("python3 -c \"import os,sys; print(sorted(os.listdir(sys.argv[1])))\" '" + folder + "'");
    EXPECT_EQ(names, "['54321-000-260307.txt', '_54321-000-260307.txt']\n");
}

TEST(SavedFiles, AnExistingNameStopsTheRenameAndKeepsThatFile)
{
    const std::string folder = FolderWithReport();
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // rename runs.
    std::ofstream(folder + "/54321-Hall 3.txt") << "keep";
    {
        LogCapture log;
        // A plain POSIX rename would silently replace the existing file, so the taken name has to
        // be detected. The report is moved first, and when that fails the companion is not
        // touched, which keeps the pair together under the old name.
        EXPECT_EQ(App::RenameReport(folder, "54321-000-260307.txt", "Hall 3"), RenameResult::kReportNotMoved);
        EXPECT_TRUE(log.Contains("Cannot rename 54321-000-260307.txt")) << log.Text();
    }
    EXPECT_EQ(Read(folder + "/54321-Hall 3.txt"), "keep");
    EXPECT_EQ(Read(folder + "/54321-000-260307.txt"), "report\n");
    EXPECT_TRUE(Exists(folder + "/_54321-000-260307.txt"));
    EXPECT_FALSE(Exists(folder + "/_54321-Hall 3.txt"));

    // The companion's new name taken: the report has moved, the companion stays.
    std::ofstream(folder + "/_54321-Hall 4.txt") << "other";
    LogCapture log;
    // The report's move is not undone when the companion's fails. The pair is then split between
    // the new and the old name, and this separate result tells the caller so.
    EXPECT_EQ(App::RenameReport(folder, "54321-000-260307.txt", "Hall 4"), RenameResult::kCompanionNotMoved);
    EXPECT_EQ(Read(folder + "/54321-Hall 4.txt"), "report\n");
    EXPECT_EQ(Read(folder + "/_54321-Hall 4.txt"), "other");
    EXPECT_TRUE(Exists(folder + "/_54321-000-260307.txt"));
    EXPECT_TRUE(log.Contains("Cannot rename _54321-000-260307.txt")) << log.Text();
}

TEST(SavedFiles, DeleteRemovesBothAndIgnoresMissingOnes)
{
    const std::string folder = FolderWithReport();
    std::ofstream(folder + "/54321-001-260307.txt") << "alone";
    LogCapture log;
    EXPECT_TRUE(App::DeleteReport(folder, "54321-000-260307.txt"));
    // The second call finds neither file and still succeeds, so deleting can be repeated.
    EXPECT_TRUE(App::DeleteReport(folder, "54321-000-260307.txt"));
    // This report never had a companion. The missing one counts neither as a failure nor as
    // something to log.
    EXPECT_TRUE(App::DeleteReport(folder, "54321-001-260307.txt"));
    EXPECT_FALSE(log.Contains("Cannot delete"));
    EXPECT_EQ(RunCommand("python3 -c \"import os,sys; print(os.listdir(sys.argv[1]))\" '" + folder + "'"), "[]\n");
}
} // namespace
