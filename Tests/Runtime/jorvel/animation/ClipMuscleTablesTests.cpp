/*
 * Checks the global muscle name and id tables against a list printed by a Python script. The
 * fixture builds the tables before a test and clears them after it, and ReferenceSlots runs the
 * script and returns its lines keyed by slot. Names are stored by slot while the id records are
 * ordered by id, so a record is matched to the list through the slot it carries.
 */
#include "Runtime/jorvel/animation/ClipMuscleTables.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace jorvel::animation;

namespace
{
struct ReferenceSlot
{
    uint32_t crc;
    std::string name;
};

std::map<uint32_t, ReferenceSlot> ReferenceSlots()
{
    // Starts as a failure, so the check below passes only if the command reports success.
    int status = -1;
    std::istringstream lines(
        RunCommand(VORLA_NUMPY_PYTHON " '" VORLA_SOURCE_DIR "/Tests/Runtime/jorvel/animation/clip_muscle_names_reference.py'", &status));
    std::map<uint32_t, ReferenceSlot> slots;
    uint32_t slot = 0;
    ReferenceSlot entry;
    while (lines >> slot >> entry.crc)
    {
        // Drops the one separator after the number. getline then takes the rest of the line, which
        // keeps the spaces inside names such as "Spine Front-Back".
        lines.get();
        std::getline(lines, entry.name);
        slots[slot] = entry;
    }
    EXPECT_EQ(status, 0);
    return slots;
}

struct ClipMuscleTablesTest : ::testing::Test
{
    void SetUp() override { InitializeMuscleClipTables(); }
    void TearDown() override { CleanupMuscleClipTables(); }
};
} // namespace

TEST_F(ClipMuscleTablesTest, NamesAndIdsMatchZlibOverEverySlot)
{
    const std::map<uint32_t, ReferenceSlot> reference = ReferenceSlots();
    // Stops the test on a short list, as at() would throw for a missing slot further down.
    ASSERT_EQ(reference.size(), 200u);
    ASSERT_EQ(s_ClipMuscleNameArray.size(), 200u);
    for (uint32_t i = 0; i < 200; ++i)
        EXPECT_EQ(std::string(s_ClipMuscleNameArray[i].c_str()), reference.at(i).name) << "slot " << i;

    // Fixed names at the edges of the groups, which still catch a mistake shared by the script and
    // the tables. The groups add up: four goals of 7 slots from 14 reach 42, 55 muscles reach 97,
    // two hands of 20 reach 137, and 21 translations of 3 reach 200.
    const struct
    {
        uint32_t slot;
        const char* name;
    } kLandmarks[] = {{0, "MotionT.x"},          {13, "RootQ.w"},
                      {14, "LeftFootT.x"},       {20, "LeftFootQ.w"},
                      {21, "RightFootT.x"},      {41, "RightHandQ.w"},
                      {42, "Spine Front-Back"},  {96, "Right Hand In-Out"},
                      {97, "LeftHand.Thumb.1 Stretched"}, {98, "LeftHand.Thumb.Spread"},
                      {116, "LeftHand.Little.3 Stretched"}, {136, "RightHand.Little.3 Stretched"},
                      {137, "SpineTDOF.x"},      {199, "RightHandTDOF.z"}};
    for (const auto& landmark : kLandmarks)
        EXPECT_STREQ(s_ClipMuscleNameArray[landmark.slot].c_str(), landmark.name);

    // With 200 records, all slots below 200 and none repeated, every slot is listed exactly once.
    bool seen[200] = {};
    for (uint32_t r = 0; r < 200; ++r)
    {
        const MuscleIndexId& record = s_ClipMuscleIndexIDArray[r];
        ASSERT_LT(record.index, 200u);
        EXPECT_FALSE(seen[record.index]) << "slot " << record.index << " listed twice";
        seen[record.index] = true;
        EXPECT_EQ(record.id, reference.at(record.index).crc) << reference.at(record.index).name;
        if (r > 0)
        {
            // Equal ids are allowed to stand next to each other; only a falling id fails.
            EXPECT_LE(s_ClipMuscleIndexIDArray[r - 1].id, record.id) << "record " << r;
        }
    }
}

TEST_F(ClipMuscleTablesTest, CleanupFreesNamesAndSecondSetUpGivesSameTables)
{
    std::vector<std::string> names;
    // Takes copies, because the clean-up releases the strings in the table.
    for (const core::string& name : s_ClipMuscleNameArray)
        names.push_back(name.c_str());
    std::vector<MuscleIndexId> records(s_ClipMuscleIndexIDArray, s_ClipMuscleIndexIDArray + 200);

    CleanupMuscleClipTables();
    EXPECT_TRUE(s_ClipMuscleNameArray.empty());
    // A size of 0 could still keep the buffer; a capacity of 0 shows that it was released too.
    EXPECT_EQ(s_ClipMuscleNameArray.capacity(), 0u);
    // The ID records survive the clean-up.
    EXPECT_EQ(std::memcmp(records.data(), s_ClipMuscleIndexIDArray, sizeof(s_ClipMuscleIndexIDArray)), 0);

    InitializeMuscleClipTables();
    ASSERT_EQ(s_ClipMuscleNameArray.size(), 200u);
    for (uint32_t i = 0; i < 200; ++i)
        EXPECT_EQ(std::string(s_ClipMuscleNameArray[i].c_str()), names[i]);
    EXPECT_EQ(std::memcmp(records.data(), s_ClipMuscleIndexIDArray, sizeof(s_ClipMuscleIndexIDArray)), 0);
}

TEST(MuscleIndexIdSort, ComparesIdsUnsigned)
{
    // Both large values are negative when read as signed, which would reverse the first two
    // results. Equal ids must compare false in either order, as a sort requires of its comparison.
    EXPECT_TRUE(MuscleIndexIdSortFunction({0, 1u}, {1, 0x80000000u}));
    EXPECT_FALSE(MuscleIndexIdSortFunction({0, 0xFFFFFFFFu}, {1, 0x7FFFFFFFu}));
    EXPECT_FALSE(MuscleIndexIdSortFunction({0, 5u}, {1, 5u}));
}
