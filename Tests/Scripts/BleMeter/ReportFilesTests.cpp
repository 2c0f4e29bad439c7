/*
 * Saves reports into a test folder and checks the names, bytes, results and log lines that
 * SaveReport produces. A name is the prefix, a three-digit counter and the date, with a leading
 * underscore for a companion; the counter is the first one free for that prefix, whatever date the
 * existing files carry. The fixture fixes the date, so expected names can be written out. Failure
 * cases also check that no file was left behind.
 */
#include "Scripts/BleMeter/ReportFiles.h"

#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/resource.h>
#include <unistd.h>

using namespace BleMeter;

namespace
{
// gtest constructs this anew for each TEST_F, so the date source is set before a test body runs
// and cleared after it.
struct ReportFixture : ::testing::Test
{
    std::string folder = MakeTestFolder("reports");
    ReportFixture()
    {
        // The date is written without padding: 7 March 2026 becomes 2637, while 25 December 2027
        // becomes 271225.
        SetReportDateSource([] { return LocalDate{2026, 3, 7}; });
    }
    // The date source is set outside this object and would otherwise stay in force for later
    // tests.
    ~ReportFixture() override { SetReportDateSource(nullptr); }
    // Binary mode keeps line breaks as stored. A file that can't be opened reads as an empty
    // string.
    std::string Read(const std::string& name)
    {
        std::ifstream in(folder + "/" + name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The temporary stream closes at the end of the statement, so the file exists before the next
    // line runs.
    void Touch(const std::string& name) { std::ofstream(folder + "/" + name) << "x"; }
    std::string Save(const std::string& text, const std::string& prefix, bool companion = false)
    {
        std::string name;
        EXPECT_EQ(SaveReport(folder, text, prefix, companion, &name), ReportResult::kWritten);
        return name;
    }
};
} // namespace

TEST_F(ReportFixture, FirstFreeCounterAndTheNameForm)
{
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    EXPECT_EQ(Save("a", "54321"), "54321-000-2637.txt");
    EXPECT_EQ(Save("b", "54321"), "54321-001-2637.txt");
    SetReportDateSource([] { return LocalDate{2027, 12, 25}; });
    Touch("777-000-990101.txt");
    Touch("777-001-000000.txt");
    // Counters 000 and 001 are taken by files of other dates, so the next is 002: the date plays
    // no part in whether a counter is free.
    EXPECT_EQ(Save("c", "777"), "777-002-271225.txt");
    // Another prefix, and the companion, count on their own.
    EXPECT_EQ(Save("d", "7777"), "7777-000-271225.txt");
    // The three plain 777 files don't hold back the companion, which starts at 000 under its
    // underscore.
    EXPECT_EQ(Save("e", "777", true), "_777-000-271225.txt");
    EXPECT_EQ(Save("f", "777", true), "_777-001-271225.txt");
    std::setlocale(LC_ALL, "C");
}

TEST_F(ReportFixture, ContentsAreUtf8WithoutBomAndOneLineBreak)
{
    // The literal is split before "C" because a hex escape takes every hex digit that follows;
    // unsplit, \xB0C would be one escape.
    const std::string name = Save("Temp\xC3\xA9 25.0 \xC2\xB0" "C,anemometer <b>", "1");
    EXPECT_EQ(Read(name), "Temp\xC3\xA9 25.0 \xC2\xB0" "C,anemometer <b>\n");
    Touch("1-001-2637.txt.bak");
    // A name that merely begins like a report, here with .bak at its end, does not take counter
    // 001. An empty text still yields a file with its line break.
    EXPECT_EQ(Save("", "1"), "1-001-2637.txt");
    EXPECT_EQ(Read("1-001-2637.txt"), "\n");
}

TEST_F(ReportFixture, PatternCharactersInThePrefixAreMatchedAsThemselves)
{
    Touch("a1-000-2637.txt");
    // Read as a pattern, "a?" would match a1-000-2637.txt and push the counter to 001.
    EXPECT_EQ(Save("x", "a?"), "a?-000-2637.txt");
    EXPECT_EQ(Save("x", "a*"), "a*-000-2637.txt");
}

TEST_F(ReportFixture, AllCountersTakenLogsAnErrorAndWritesNothing)
{
    // Fills 000 to 998, which is the whole range: with these taken SaveReport gives up and does
    // not go on to 999.
    for (int n = 0; n < 999; ++n)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "9-%03d-2001.txt", n);
        Touch(name);
    }
    LogCapture log;
    EXPECT_EQ(SaveReport(folder, "x", "9", false), ReportResult::kAllTaken);
    EXPECT_TRUE(log.Contains("Every report counter is taken for 9"));
    // One line is logged for each counter passed over.
    EXPECT_EQ(log.Count("Report counter taken: "), 999u);
    EXPECT_EQ(corlib_directory_file_names(folder, "*").size(), 999u);
}

TEST_F(ReportFixture, PrefixesThatLeaveTheFolderAreRefused)
{
    LogCapture log;
    for (const char* prefix : {"../x", "a/b", "..", "/etc/x"})
    {
        EXPECT_EQ(SaveReport(folder, "x", prefix, false), ReportResult::kRefusedPrefix) << prefix;
        EXPECT_EQ(SaveReport(folder, "x", prefix, true), ReportResult::kRefusedPrefix) << prefix;
    }
    // Four prefixes, each tried as a plain report and as a companion.
    EXPECT_EQ(log.Count("Report prefix refused: "), 8u);
    EXPECT_TRUE(corlib_directory_file_names(folder, "*").empty());
    // "../x" would have landed in the parent folder under a name starting with x.
    EXPECT_TRUE(corlib_directory_file_names(folder + "/..", "x*").empty());
}

TEST_F(ReportFixture, AFolderThatCannotBeWrittenFailsAfterClosing)
{
    LogCapture log;
    EXPECT_EQ(SaveReport(folder + "/missing", "x", "1", false), ReportResult::kWriteFailed);
    // The missing folder shows no taken counters, so the name ends in 000, and the system's reason
    // follows the path.
    EXPECT_TRUE(log.Contains("The report file could not be written: " + folder + "/missing/1-000-2637.txt: No such file or directory"))
        << log.Text();
}

// On a full disk (a child's file size limit stands in for it: every write
// past it comes up short) the report fails with its reason, the previous
// report is whole, and no partial file takes the counter; replacing a file
// there keeps its old contents too.
TEST_F(ReportFixture, AReportSavedOntoAFullDiskLeavesThePreviousOneWhole)
{
    const std::string previous = Save("previous reading", "5");
    ASSERT_EQ(previous, "5-000-2637.txt");
    // The body runs in a child process, so the file size limit never reaches the test process.
    // Ignoring SIGXFSZ makes an oversized write fail with "File too large" instead of killing the
    // child. The limit is 4096 bytes and both texts have 50000. Failed expectations in a child
    // wouldn't reach the parent, so all conditions are folded into the exit code and the log goes
    // to stderr.
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit;
            limit.rlim_cur = limit.rlim_max = 4096;
            setrlimit(RLIMIT_FSIZE, &limit);
            LogCapture log;
            const ReportResult result = SaveReport(folder, std::string(50000, 'r'), "5", false);
            const bool replaced = corlib_file_write_all_text(folder + "/" + previous, std::string(50000, 'o'));
            const std::vector<std::string> names = corlib_directory_file_names(folder, "*");
            const bool logged =
                log.Contains("The report file could not be written: " + folder + "/5-001-2637.txt: File too large");
            std::fprintf(stderr, "%s", log.Text().c_str());
            std::exit(result == ReportResult::kWriteFailed && !replaced && logged && Read(previous) == "previous reading\n" &&
                              names.size() == 1 && names[0] == previous
                          ? 0
                          : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Back in the parent without the limit, 001 is still free because the failed attempt left no
    // file.
    EXPECT_EQ(Save("next reading", "5"), "5-001-2637.txt");
}

// With no persistent folder the path would fall back to the working directory.
TEST_F(ReportFixture, NoFolderFailsWithAnErrorAndWritesNothing)
{
    // With a null buffer getcwd allocates the path, which is why it is freed at the end.
    char* previous = getcwd(nullptr, 0);
    // The working directory becomes the test folder, so a report written to a relative path would
    // show up in the listing below.
    ASSERT_EQ(chdir(folder.c_str()), 0);
    LogCapture log;
    EXPECT_EQ(SaveReport("", "x", "1", false), ReportResult::kWriteFailed);
    EXPECT_EQ(SaveReport("", "x", "1", true), ReportResult::kWriteFailed);
    EXPECT_EQ(log.Count("The report file could not be written: there is no persistent data folder."), 2u);
    EXPECT_TRUE(corlib_directory_file_names(folder, "*").empty());
    EXPECT_EQ(chdir(previous), 0);
    std::free(previous);
}
