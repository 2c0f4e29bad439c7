#include "Runtime/BaseClasses/TagManager.h"

#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tests/Runtime/BaseClasses/ManagerContextTestFixture.h"
#include "Tests/Runtime/BaseClasses/ObjectTestEnvironment.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
class ManagerLoadersTest : public ManagerContextTest
{
protected:
    void SetUp() override
    {
        ManagerContextTest::SetUp();
        const std::string folder = MakeTestFolder("managers");
        ASSERT_FALSE(folder.empty());
        m_Folder = folder.c_str();
    }

    // A managers file holding only the tag manager, in slot 2's place.
    core::string WriteManagersFile()
    {
        TagManager* tags = NewTestObject<TagManager>(kMemManager);
        tags->RegisterTag(20000, "Written");
        SerializedFileWriter writer(true);
        writer.AddObject(*tags, kTagManager + 1);
        const core::string path = m_Folder + "/globalgamemanagers";
        EXPECT_TRUE(writer.WriteToFile(path));
        DestroySingleObject(tags);
        return path;
    }

    core::string m_Folder;
};

TEST_F(ManagerLoadersTest, AMissingSettingsManagerFailsWithItsClassAndIndex)
{
    const core::string path = WriteManagersFile();
    SetManagerPtrInContext(kPlayerSettings, nullptr);
    EXPECT_EQ(PlayerLoadSettingsAndInput(path),
              core::string("Failed to load PlayerSettings (internal index #0).\r\nMost likely data file is corrupted, or "
                           "built with mismatching\r\neditor and platform support versions."));
    EXPECT_FALSE(IsManagerContextAvailable(kPlayerSettings));
}

TEST_F(ManagerLoadersTest, GlobalManagersFillTheSelectedKnownSlots)
{
    const core::string path = WriteManagersFile();
    const core::string assets = m_Folder + "/globalgamemanagers.assets";
    EXPECT_EQ(PlayerLoadGlobalManagers(path, assets, ~(1u << kTagManager)),
              core::string("PreloadData is missing. It should always be there."));
    EXPECT_FALSE(IsManagerContextAvailable(kTagManager));

    EXPECT_EQ(PlayerLoadGlobalManagers(path, assets, 0xFFFFFFFFu),
              core::string("PreloadData is missing. It should always be there."));
    ASSERT_TRUE(IsManagerContextAvailable(kTagManager));
    EXPECT_EQ(GetTagManager().StringToTag("Written"), 20000);
    EXPECT_TRUE(GetTagManager().IsPersistent());
    EXPECT_FALSE(IsManagerContextAvailable(kNavMeshProjectSettings));
}
} // namespace
