#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/VorlaVersion.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <iterator>
#include <string>
#include <vector>

namespace
{
const std::string kData = VORLA_BUILT_PLAYER_DATA;

// The file's bytes stay alive for the reader; the test keeps them until the end.
std::vector<std::vector<char>> s_Bytes;

SerializedFile* Open(const char* name)
{
    std::ifstream in(kData + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    s_Bytes.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<char>& bytes = s_Bytes.back();
    SerializedFile* file = VORLA_NEW(SerializedFile, kMemTempAlloc)(kMemTempAlloc);
    CacheReaderBase* cacher = VORLA_NEW(MemoryCacheReader, kMemTempAlloc)(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 256);
    EXPECT_EQ(file->InitializeReadFromCacher(cacher, 0), 0) << name;
    return file;
}

// Local identifier -> persistent class ID of every object in the file.
std::map<int64_t, int32_t> ClassIDs(const SerializedFile& file)
{
    std::map<int64_t, int32_t> ids;
    for (const auto& entry : file.GetObjects())
        ids[entry.first] = file.GetTypes()[entry.second.typeID].GetPersistentTypeID();
    return ids;
}

TEST(BuiltPlayerData, GlobalManagersSitAtTheirSlotIdentifiers)
{
    EnsurePlayerObjectClasses();
    SerializedFile* file = Open("globalgamemanagers");
    const std::map<int64_t, int32_t> ids = ClassIDs(*file);
    const std::map<int64_t, int32_t> expected = {
        { kPlayerSettings + 1, 129 }, { kInputManager + 1, 13 }, { kTagManager + 1, 78 }, { kGraphicsSettings + 1, 30 }, { kTimeManager + 1, 5 },
        { kDelayedCallManager + 1, 98 }, { kBuildSettings + 1, 141 }, { kQualitySettings + 1, 47 },
        { kRuntimeInitializeOnLoadManager + 1, 300 }, { kCloudWebServicesManager + 1, 301 },
    };
    for (const auto& [localID, classID] : expected)
    {
        ASSERT_TRUE(ids.count(localID)) << localID;
        EXPECT_EQ(ids.at(localID), classID) << localID;
    }

    BuildSettings* settings = static_cast<BuildSettings*>(
        Object::Produce(TypeOf<BuildSettings>(), TypeOf<BuildSettings>(), 0, kMemManager, kCreateObjectDefault));
    file->ReadObject(kBuildSettings + 1, kCreateObjectDefault, false, nullptr, nullptr, *settings);
    EXPECT_FALSE(VorlaVersion(settings->m_Version.c_str()) < VorlaVersion("5.0.0a1"));
    EXPECT_GT(settings->GetSceneCount(), 0);
    // OpenGL ES 3, then OpenGL ES 2.
    ASSERT_EQ(settings->m_GraphicsAPIs.size(), 2u);
    EXPECT_EQ(settings->m_GraphicsAPIs[0], 11);
    EXPECT_EQ(settings->m_GraphicsAPIs[1], 8);
    DestroySingleObject(settings);
    file->Release();
}

TEST(BuiltPlayerData, FirstSceneHoldsGameObjectsWithTransforms)
{
    EnsurePlayerObjectClasses();
    SerializedFile* file = Open("level0");
    int gameObjects = 0;
    int transforms = 0;
    for (const auto& entry : ClassIDs(*file))
    {
        gameObjects += entry.second == 1;
        // Plain transforms and the canvas tree's rect transforms.
        transforms += entry.second == 4 || entry.second == 224;
    }
    EXPECT_GE(gameObjects, 2);
    EXPECT_EQ(gameObjects, transforms);
    file->Release();
}

TEST(BuiltPlayerData, AssetsFilesOpenWithPreloadData)
{
    EnsurePlayerObjectClasses();
    for (const char* name : { "globalgamemanagers.assets", "sharedassets0.assets" })
    {
        SerializedFile* file = Open(name);
        const std::map<int64_t, int32_t> ids = ClassIDs(*file);
        ASSERT_TRUE(ids.count(1)) << name;
        EXPECT_EQ(ids.at(1), 150) << name;
        file->Release();
    }
}

TEST(BuiltPlayerData, BootConfigAndTheOtherFilesExist)
{
    EnsurePlayerObjectClasses();
    std::ifstream boot(kData + "/boot.config");
    ASSERT_TRUE(boot.good());
    for (const char* name : { "globalgamemanagers.assets", "sharedassets0.assets", "vorla default resources" })
    {
        SerializedFile* file = Open(name);
        file->Release();
    }
    struct stat info;
    EXPECT_TRUE(stat((kData + "/Managed").c_str(), &info) == 0 && S_ISDIR(info.st_mode));
}
} // namespace
