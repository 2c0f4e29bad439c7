// Point averaging over the plug-in's lists: counts, statistics views, the
// five states of a series, saves by hand and on loss, and a writer that
// keeps failing.
#include "Scripts/App/PointAvgManager.h"

#include "Runtime/Utilities/SystemInfo.h"
#include "Tests/Scripts/App/AveragingScreenTestSupport.h"

#include <unistd.h>

using namespace App;
using namespace AppTests;
using namespace VorlaEngineScripts;

namespace
{
// The script's deviceId, the lines passed to Hear and the calls to SetPresent share this id, so
// the tests feed and silence the very meter the screen is set to.
const char* const kId = "0000D431";

// Each test starts with a screen whose meter has already sent one line, so it can record at once.
// Hear replaces the current line, PointAvgRecord adds a point from it, and the label helpers read
// back what the screen shows.
struct PointTest : AppScreenTest
{
    PointAvgManagerScript* point = nullptr;
    ScreenParts parts{};

    void SetUp() override
    {
        AppScreenTest::SetUp();
        point = reinterpret_cast<PointAvgManagerScript*>(NewScreen("PointAvgManager", "point"));
        parts = MakeScreenParts(*this);
        parts.Into(point);
        point->countText = parts.counter;
        point->deviceId = dravik_string_new(kId);
        Hear(kId, Line("54321", "3", "C"));
    }
    std::string Count() { return LabelText(parts.counter); }
    std::string Value(Quantity q) { return LabelText(parts.values[q]); }
    // The line must be heard before the record, because a point takes its values from the line
    // that is current at that moment.
    void RecordWith(const char* velocity, const char* co2 = "400")
    {
        Hear(kId, Line("54321", "3", "C", velocity, "120.5", "25.0", "50.0", co2));
        PointAvgRecord(point);
    }
};
} // namespace

TEST_F(PointTest, CountsStopAtAThousandPoints)
{
    PointAvgRecord(point);
    EXPECT_EQ(Count(), "Points: 1");
    // With the point above this makes 1001 calls. The last one must leave both the count and the
    // lists at 1000.
    for (int i = 0; i < 1000; ++i)
        PointAvgRecord(point);
    EXPECT_EQ(Count(), "Points: 1000");
    EXPECT_EQ(point->count, 1000);
    EXPECT_EQ(dravik_list_count(point->lists.times), 1000);
}

TEST_F(PointTest, StatisticsCountInvalidReadingsAsZero)
{
    PointAvgUpdate(point);
    EXPECT_EQ(Value(kVelocity), "5.25") << "live view";
    EXPECT_EQ(LabelText(parts.units[kVelocity]), "m/s");
    RecordWith("10.0", "400");
    RecordWith("10.0", "401");
    // The reading "#99" still counts as a point, with value 0: velocity averages (10 + 10 + 0) / 3
    // = 6.6666665 and its minimum drops to 0.
    RecordWith("#99", "401");
    PointAvgUpdate(point);
    EXPECT_EQ(Value(kVelocity), "#99\nAVG 6.6666665  MIN 0  MAX 10");
    // The mean of 400, 401 and 401 is about 400.67, yet 400 is expected, so the CO2 average is cut
    // to a whole number and not rounded.
    EXPECT_EQ(Value(kCo2), "401\nAVG 400  MIN 400  MAX 401");
    Hear(kId, Line("54321", "1", "F"));
    PointAvgUpdate(point);
    EXPECT_FALSE(Active(parts.rows[kHumidity]) || Active(parts.rows[kCo2]) || Active(parts.rows[kWetBulb]) || Active(parts.rows[kDewPoint]));
    EXPECT_EQ(LabelText(parts.units[kVelocity]), "ft/min") << "units follow the current line";
}

TEST_F(PointTest, TheFiveStatesOfASeries)
{
    struct Step
    {
        const char* action;
        int32_t count;
        bool saved;
        size_t files;
    };
    // A save without points writes nothing, and a repeated save adds no files. Recording after a
    // save starts a new series, so the count is 1 and not 2. A full series that is saved refuses
    // the record instead and stays saved at 1000 until Reset. The file column is a running total,
    // two per written series.
    const Step steps[] = {
        {"Save", 0, false, 0},   {"Reset", 0, false, 0}, {"Record", 1, false, 0}, {"Save", 1, true, 2},   {"Save", 1, true, 2},
        {"Record", 1, false, 2}, {"Reset", 0, false, 2}, {"Fill", 1000, false, 2}, {"Record", 1000, false, 2}, {"Save", 1000, true, 4},
        {"Record", 1000, true, 4}, {"Save", 1000, true, 4}, {"Reset", 0, false, 4},
    };
    for (const Step& step : steps)
    {
        const std::string action = step.action;
        // Fill is no method of the script but a loop from 0 up to the limit. The other actions are
        // called by name, and an empty result means that no exception came out.
        if (action == "Fill")
            while (point->count < 1000)
                PointAvgRecord(point);
        else
            EXPECT_EQ(Call(point, "PointAvgManager", step.action), "");
        EXPECT_EQ(point->count, step.count) << step.action;
        EXPECT_EQ(point->saved, step.saved) << step.action;
        EXPECT_EQ(Files().size(), step.files) << step.action;
    }
    EXPECT_EQ(Count(), "Points: -");
}

TEST_F(PointTest, ASaveShowsTheNoticeForTwoSecondsAndNoPointsShowNone)
{
    PointAvgSave(point);
    EXPECT_FALSE(Active(parts.savedNotice));
    EXPECT_TRUE(Files().empty());
    PointAvgRecord(point);
    Tick(0.0f);
    PointAvgSave(point);
    EXPECT_TRUE(Active(parts.savedNotice));
    // The label goes back to the dash after a save, while the report itself still states one
    // point.
    EXPECT_EQ(Count(), "Points: -");
    // 110 frames of 1/60 second are about 1.83 seconds, so the notice is still up. The 20 frames
    // below bring it to about 2.17 seconds, past its end.
    for (int frame = 0; frame < 110; ++frame)
        Tick(1.0f / 60.0f);
    EXPECT_TRUE(Active(parts.savedNotice));
    for (int frame = 0; frame < 20; ++frame)
        Tick(1.0f / 60.0f);
    EXPECT_FALSE(Active(parts.savedNotice));
    const std::vector<std::string> files = Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], "54321-000-2637.txt");
    EXPECT_EQ(files[1], "_54321-000-2637.txt");
    EXPECT_NE(Read(files[0]).find("Points: 1\n"), std::string::npos) << Read(files[0]);
}

TEST_F(PointTest, ASilentMeterIsSavedOnceAndRecordsAreRefused)
{
    PointAvgRecord(point);
    PointAvgRecord(point);
    SetPresent(kId, false);
    // Only the first of these updates may save. The later ones see the same loss and must add no
    // files.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(Call(point, "PointAvgManager", "Update"), "");
    EXPECT_EQ(Files().size(), 2u);
    EXPECT_TRUE(point->saved);
    EXPECT_TRUE(Active(parts.lostNotice));
    PointAvgRecord(point);
    // An accepted record would have begun a new series after the save and given 1.
    EXPECT_EQ(point->count, 2) << "no record while silent";
    Hear(kId, Line("54321", "3", "C"));
    PointAvgUpdate(point);
    EXPECT_FALSE(Active(parts.lostNotice));
}

TEST_F(PointTest, AFailingWriterIsTriedOncePerLoss)
{
    BlockReports("54321");
    PointAvgRecord(point);
    EXPECT_EQ(Call(point, "PointAvgManager", "Save"), "System.IO.IOException") << "the writer fails";
    EXPECT_FALSE(point->saved);
    SetPresent(kId, false);
    EXPECT_EQ(Call(point, "PointAvgManager", "Update"), "System.IO.IOException");
    // The notice must appear even though the save in that same update threw.
    EXPECT_TRUE(Active(parts.lostNotice));
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(Call(point, "PointAvgManager", "Update"), "") << "not again while the same loss lasts";
    EXPECT_FALSE(point->saved);
    Hear(kId, Line("54321", "3", "C"));
    // This update lets the script see that the meter is back. It ends the first loss, so the next
    // silence counts as a new one.
    PointAvgUpdate(point);
    SetPresent(kId, false);
    EXPECT_EQ(Call(point, "PointAvgManager", "Update"), "System.IO.IOException") << "a new loss tries again";
    // The names were blocked by directories, which rmdir can remove only while they are empty. The
    // points outlived every failed attempt, so a save by hand now succeeds although the meter is
    // still silent.
    rmdir((persistent + "/54321-000-2637.txt").c_str());
    rmdir((persistent + "/_54321-000-2637.txt").c_str());
    PointAvgSave(point);
    EXPECT_TRUE(point->saved);
    EXPECT_EQ(Files().size(), 2u);
}

TEST_F(PointTest, AnUnknownModelWritesTwoEmptyFilesAndCountsAsSaved)
{
    Hear(kId, Line("54321", "9", "C"));
    PointAvgRecord(point);
    Tick(0.0f);
    PointAvgSave(point);
    EXPECT_TRUE(point->saved);
    EXPECT_TRUE(Active(parts.savedNotice));
    const std::vector<std::string> files = Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(Read(files[0]), "\n") << "the writer's line break alone";
    EXPECT_EQ(Read(files[1]), "\n");
}
