// The settings and global managers loaded from the built data folder at start-up.
#include "Runtime/BaseClasses/GameManager.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/RuntimeInitialize.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tests/Runtime/BaseClasses/ManagerContextTestFixture.h"
#include "Tests/Runtime/Misc/PlayerStartupTestSupport.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
const core::string kData = VORLA_BUILT_PLAYER_DATA;

// The player's classes, as start-up registers them; once per test process.
void RegisterPlayerClasses()
{
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterAllClasses();
    RegisterClass_GraphicsSettings();
    TypeManager::Get().InitializeAllTypes();
    MessageHandler::Get().Initialize(TypeOf<Object>());
    TypeManager::Get().CallInitializeTypes();
}

class GlobalManagersLoadingTest : public ManagerContextTest
{
protected:
    // The player's classes are registered before the base fixture's SetUp, because the tests look
    // up managers by slot and compare class names, which needs types that are already registered.
    void SetUp() override
    {
        RegisterPlayerClasses();
        ManagerContextTest::SetUp();
    }
};

TEST_F(GlobalManagersLoadingTest, BuiltDataLoadsTheSettingsThenTheGlobalManagers)
{
    const core::string managers = kData + "/globalgamemanagers";
    // An empty string is the success value; a failed load returns the message text instead, as the
    // next test shows. ASSERT ends the test here on failure, because the checks below dereference
    // managers this call has to have put in their slots.
    ASSERT_EQ(PlayerLoadSettingsAndInput(managers), core::string());
    const struct
    {
        int slot;
        const char* className;
    } loaded[] = {{kPlayerSettings, "PlayerSettings"}, {kInputManager, "InputManager"},
                  {kBuildSettings, "BuildSettings"},   {kGraphicsSettings, "GraphicsSettings"},
                  {kQualitySettings, "QualitySettings"}, {kRuntimeInitializeOnLoadManager, "RuntimeInitializeOnLoadManager"}};
    for (const auto& entry : loaded)
    {
        // Availability is asserted before the slot is read, so an empty slot ends the test with
        // its class name instead of dereferencing a null manager on the next line.
        ASSERT_TRUE(IsManagerContextAvailable(entry.slot)) << entry.className;
        EXPECT_STREQ(GetManagerPtrFromContext(entry.slot)->GetClassName(), entry.className);
        EXPECT_TRUE(GetManagerPtrFromContext(entry.slot)->IsPersistent()) << entry.className;
    }
    // The tag manager belongs to the second load. Its slot being empty here shows that the first
    // call stops after the settings group.
    EXPECT_FALSE(IsManagerContextAvailable(kTagManager));
    EXPECT_EQ(GetPlayerSettings().bundleVersion, core::string("1.0"));
    EXPECT_EQ(GetPlayerSettings().m_StackTraceTypes.size(), 6u);
    // Zero is a value read from the loaded settings. Without settings the same call gives -1,
    // which the wrong-class test checks.
    EXPECT_EQ(GetActiveColorSpace(), 0);
    EXPECT_GT(GetBuildSettings().GetSceneCount(), 0);

    // The second load runs on top of the first, with the settings already in their slots, and
    // fills the tag and time manager slots.
    ASSERT_EQ(PlayerLoadGlobalManagers(managers, kData + "/globalgamemanagers.assets", 0xFFFFFFFFu), core::string());
    EXPECT_STREQ(GetManagerPtrFromContext(kTagManager)->GetClassName(), "TagManager");
    EXPECT_STREQ(GetManagerPtrFromContext(kTimeManager)->GetClassName(), "TimeManager");
    EXPECT_EQ(GetPlayerSettingsPtr(), &GetPlayerSettings());
}

TEST_F(GlobalManagersLoadingTest, AnotherClassAtTheSettingsIdentifierFailsNamingTheSlot)
{
    const std::string folder = MakeTestFolder("managers");
    ASSERT_FALSE(folder.empty());
    const core::string path = core::string(folder.c_str()) + "/globalgamemanagers";
    {
        // The object is a real, writable one of the wrong class, so the file itself is well formed
        // and the load can fail only on the class it finds.
        Object* quality =
            Object::Produce(TypeOf<QualitySettings>(), TypeOf<QualitySettings>(), 0, kMemManager, kCreateObjectDefault);
        quality->Reset();
        SerializedFileWriter writer(true);
        // Identifiers in the file are the slot number plus one. The message expected below reports
        // index #0 for PlayerSettings, so slot 0 is looked up under identifier 1, and that is
        // where the QualitySettings object goes.
        writer.AddObject(*quality, kPlayerSettings + 1);
        ASSERT_TRUE(writer.WriteToFile(path));
        // The object has been written by now, so it can go before the load, which reads the file
        // and not this instance.
        DestroySingleObject(quality);
    }
    // The whole text is compared, including the \r\n breaks, so a change to the wording or line
    // endings of the message has to be made here too.
    EXPECT_EQ(PlayerLoadSettingsAndInput(path),
              core::string("Failed to load PlayerSettings (internal index #0).\r\nMost likely data file is corrupted, or "
                           "built with mismatching\r\neditor and platform support versions."));
    // An object of another class never stays in the slot, where typed accessors would cast it.
    EXPECT_FALSE(IsManagerContextAvailable(kPlayerSettings));
    // The accessors must cope with an empty slot: the pointer form gives null and the colour space
    // falls back to -1 instead of reading through a missing object.
    EXPECT_EQ(GetPlayerSettingsPtr(), nullptr);
    EXPECT_EQ(GetActiveColorSpace(), -1);
}

TEST(GlobalManagersLoadingDeathTest, StageOneStopsWhenTheSettingsAreMissing)
{
    // A data folder whose managers file names no settings.
    const char* base = std::getenv("VORLA_TEST_TMP");
    // The folder lies under VORLA_TEST_TMP when that is set, otherwise under /tmp. It is deleted
    // and recreated first, so a file left by an earlier run cannot supply settings.
    const std::string data = std::string(base != nullptr ? base : "/tmp") + "/player-empty-managers/Data";
    ASSERT_EQ(std::system(("rm -rf '" + data + "' && mkdir -p '" + data + "'").c_str()), 0);
    // Nothing is added to the writer, so the managers file exists and can be opened but holds no
    // object. The failure then comes from the missing settings, not from a missing file.
    SerializedFileWriter writer(true);
    ASSERT_TRUE(writer.WriteToFile(core::string(data.c_str()) + "/globalgamemanagers"));
    // The start-up runs in a child process and has to end with code 1. The pattern is matched
    // against the child's error output, so the parentheses are escaped to be taken literally.
    EXPECT_EXIT(InitStageOneAndExit(data), testing::ExitedWithCode(1),
                "PlayerInitEngineNoGraphics settings: Failed to load PlayerSettings \\(internal index #0\\)");
}
} // namespace
