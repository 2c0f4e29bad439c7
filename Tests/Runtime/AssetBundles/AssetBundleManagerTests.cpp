/*
 * Checks how a bundle manager widens and orders a preload list, how a bundle looks up asset paths,
 * and how scene names become archive paths. The first fixture sets up a persistent manager for
 * each test, so a file path and a local ID give an instance ID without any loaded object. The
 * collecting calls rewrite the list they are given, which is why the tests compare the whole list
 * afterwards. The second fixture writes an archive to disk, opens a reader on it and links that
 * reader to a bundle, because scene paths are built from the reader's key prefix.
 */
#include "Runtime/AssetBundles/AssetBundleManager.h"

#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Runtime/VirtualFileSystem/ArchiveTestWriter.h"
#include "Tests/Runtime/VirtualFileSystem/VirtualFileSystemTestSupport.h"
#include "Tests/Support/TempFolder.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
class AssetBundleManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsurePlayerObjectClasses();
        InitPathNamePersistentManager();
    }
    void TearDown() override { CleanupPersistentManager(); }

    // The object need not be loaded, nor the file exist. The same path and local ID give the same
    // instance ID again, which lets a test name an object in several places.
    int32_t ID(const char* path, int64_t local)
    {
        return GetPersistentManager().GetInstanceIDFromPathAndFileID(path, local);
    }
    // A standard vector lets one expectation compare order, content and length together.
    static std::vector<int32_t> Vec(const dynamic_array<int32_t>& a) { return std::vector<int32_t>(a.begin(), a.end()); }

    AssetBundleManager manager;
    std::vector<ConstantString> noDependencies;
};
}

TEST_F(AssetBundleManagerTest, PreloadListLosesDuplicatesAndComesBackInFileOrder)
{
    int32_t firstNine = ID("first.assets", 9);
    int32_t secondTwo = ID("second.assets", 2);
    int32_t firstFour = ID("first.assets", 4);
    int32_t secondMinus = ID("second.assets", -7);
    // Five entries name four objects. The result goes by file and then by signed local ID, so
    // first.assets gives 4, 9 and second.assets gives -7, 2. The IDs were requested in a different
    // order, so order of creation within a file does not decide it.
    dynamic_array<int32_t> list{secondTwo, firstNine, firstFour, secondTwo, secondMinus};
    manager.CollectPreloadDataDependencies(nullptr, noDependencies, list, false, false);
    EXPECT_EQ((std::vector<int32_t>{firstFour, firstNine, secondMinus, secondTwo}), Vec(list));
}

TEST_F(AssetBundleManagerTest, AScriptNotInMemoryIsSortedFirstByTheTypeItsFileRecords)
{
    // The type of an object that is not in memory has to be read from its file, and this test has
    // real files to read.
    InitializeAsyncReadManager();
    const std::string folder = MakeTestFolder("preload");
    ASSERT_FALSE(folder.empty());
    const core::string assets = (folder + "/first.assets").c_str();
    const core::string scripts = (folder + "/scripts.assets").c_str();
    // Both files hold one object under local ID 5, so the objects differ in file and type but not
    // in local ID.
    for (const auto& [path, type] : {std::pair{assets, TypeOf<TestAsset>()}, std::pair{scripts, TypeOf<MonoScriptStandInTag>()}})
    {
        Object* object = Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault);
        SerializedFileWriter writer(true);
        writer.AddObject(*object, 5);
        ASSERT_TRUE(writer.WriteToFile(path));
        // With the object gone, its type can be learned from the written file alone.
        DestroySingleObject(object);
    }
    const int32_t asset = ID(assets.c_str(), 5);
    const int32_t script = ID(scripts.c_str(), 5);
    ASSERT_EQ(nullptr, Object::IDToPointer(script));

    dynamic_array<int32_t> list{asset, script};
    // The asset comes first in the input and its file was registered first, yet the script has to
    // lead the result.
    manager.CollectPreloadDataDependencies(nullptr, noDependencies, list, false, false);
    EXPECT_EQ((std::vector<int32_t>{script, asset}), Vec(list));
    // The fourth argument keeps scripts and drops the rest. The list passed in is the sorted one
    // from the call above.
    manager.CollectPreloadDataDependencies(nullptr, noDependencies, list, true, false);
    EXPECT_EQ((std::vector<int32_t>{script}), Vec(list));
    // Finding out the type must not load the script as a side effect.
    EXPECT_EQ(nullptr, Object::IDToPointer(script));
    // The persistent manager goes down before the read manager. A fresh one is then created
    // because TearDown cleans one up again.
    CleanupPersistentManager();
    CleanupAsyncReadManager();
    InitPathNamePersistentManager();
}

TEST_F(AssetBundleManagerTest, ScriptsOnlyWithoutScriptsIsEmptyAndEmptyListIsUntouched)
{
    // Neither ID has a script type recorded for it, so the scripts-only filter leaves nothing.
    dynamic_array<int32_t> list{ID("first.assets", 1), ID("first.assets", 2)};
    manager.CollectPreloadDataDependencies(nullptr, noDependencies, list, true, false);
    EXPECT_TRUE(list.empty());

    dynamic_array<int32_t> empty;
    manager.CollectPreloadDataDependencies(nullptr, noDependencies, empty, false, false);
    EXPECT_TRUE(empty.empty());
}

TEST_F(AssetBundleManagerTest, PreloadRangesAreFollowedThroughBundlesAndTheirDependencies)
{
    int32_t asset = ID("bundle.assets", 10);
    int32_t texture = ID("bundle.assets", 20);
    int32_t shader = ID("other.assets", 5);
    int32_t shaderInclude = ID("other.assets", 3);

    AssetBundle other;
    other.m_PreloadTable = {shaderInclude};
    // The braces hold a start index into the preload table, a count and the asset. Here one entry
    // from index 0 ties shaderInclude to the shader.
    other.AddAsset("assets/shader.shader", {0, 1, PPtr<Object>(shader)});
    AssetBundle bundle;
    bundle.m_PreloadTable = {texture, shader};
    bundle.AddAsset("assets/thing.asset", {0, 2, PPtr<Object>(asset)});
    // A dependency is held by name, so it must match the name under which the other bundle is
    // registered with the manager.
    bundle.m_Dependencies.push_back(ConstantString("other", kMemManager));
    manager.AddAssetBundle("other", &other);

    dynamic_array<int32_t> list{asset};
    // The asset's range 0, 2 adds texture and shader. The shader is then found in the dependency,
    // whose range 0, 1 adds shaderInclude. Sorting gives bundle.assets 10, 20 and then
    // other.assets 3, 5.
    manager.CollectPreloadDataDependencies(&bundle, bundle.m_Dependencies, list, false, false);
    EXPECT_EQ((std::vector<int32_t>{asset, texture, shaderInclude, shader}), Vec(list));

    // A case-preserving bundle's preload data is not collected.
    bundle.m_IsCasePreserving = true;
    // A fresh list is needed, since the previous call already expanded the first one.
    dynamic_array<int32_t> kept{asset};
    manager.CollectPreloadDataDependencies(&bundle, bundle.m_Dependencies, kept, false, false);
    EXPECT_EQ((std::vector<int32_t>{asset}), Vec(kept));
}

TEST_F(AssetBundleManagerTest, ObjectsInMemoryAreNotSearchedFurther)
{
    TestAsset* loaded = NewPlayerTestObject<TestAsset>();
    int32_t extra = ID("bundle.assets", 30);
    AssetBundle bundle;
    bundle.m_PreloadTable = {extra};
    // The range would add extra if it were followed, but the object is already in memory, so the
    // list must keep its single entry.
    bundle.AddAsset("assets/loaded.asset", {0, 1, PPtr<Object>(loaded->GetInstanceID())});
    dynamic_array<int32_t> list{loaded->GetInstanceID()};
    manager.CollectPreloadDataRecursively(&bundle, noDependencies, list, false);
    EXPECT_EQ((std::vector<int32_t>{loaded->GetInstanceID()}), Vec(list));
    DestroySingleObject(loaded);
}

TEST(AssetBundle, PathWithDirectoryIsLookedUpLowerCasedInTheContainerOnly)
{
    AssetBundle bundle;
    bundle.m_Container.insert({"assets/textures/stone.png", {0, 0, PPtr<Object>(2)}});
    bundle.m_NameOnlyContainer.insert({"stone", {0, 0, PPtr<Object>(4)}});
    // This key has a directory although it sits in the name-only map, so a lookup that wrongly
    // fell back to this map would find it.
    bundle.m_NameOnlyContainer.insert({"assets/other.png", {0, 0, PPtr<Object>(6)}});

    // Backslashes become slashes and capitals become small letters, which gives the container key
    // assets/textures/stone.png.
    AssetBundle::Range range = bundle.GetPathRange("Assets\\Textures\\Stone.PNG");
    ASSERT_NE(range.first, range.second);
    EXPECT_EQ(2, range.first->second.asset.GetInstanceID());
    // The name-only map is never searched for a path with a directory.
    range = bundle.GetPathRange("Assets/Other.png");
    EXPECT_EQ(range.first, range.second);
    // Without a directory the name is still lower-cased, and it is the name-only map that answers,
    // with object 4.
    range = bundle.GetPathRange("Stone");
    ASSERT_NE(range.first, range.second);
    EXPECT_EQ(4, range.first->second.asset.GetInstanceID());

    // The path now keeps its capitals, so it no longer matches the lower-case key that was
    // inserted above.
    bundle.m_IsCasePreserving = true;
    range = bundle.GetPathRange("Assets/Textures/Stone.png");
    EXPECT_EQ(range.first, range.second);
}

TEST_F(AssetBundleManagerTest, UnknownSceneLeavesTheOutputsUntouched)
{
    // Recognisable values show whether a failed lookup wrote to its outputs. The bare name and the
    // full path are both tried.
    core::string path = "p", file = "f", shared = "s";
    EXPECT_FALSE(manager.GetAssetBundleScenePaths("Nowhere", path, file, shared));
    EXPECT_FALSE(manager.GetAssetBundleScenePaths("Assets/Nowhere.vorla", path, file, shared));
    EXPECT_EQ("p", path);
    EXPECT_EQ("f", file);
    EXPECT_EQ("s", shared);

    // Registered but without archive storage: still false.
    AssetBundle bundle;
    bundle.AddAsset("assets/scenes/level.vorla", {0, 0, PPtr<Object>()});
    manager.AddScene("Assets/Scenes/Level.vorla", &bundle);
    AssetBundle* found = nullptr;
    core::string scenePath;
    // A bare scene name finds the bundle, and the path comes back as the container spells it, not
    // as it was registered.
    manager.GetAssetBundleAndScenePathBySceneName("Level", found, scenePath);
    EXPECT_EQ(&bundle, found);
    EXPECT_EQ("assets/scenes/level.vorla", scenePath);
    EXPECT_FALSE(manager.GetAssetBundleScenePaths("Level", path, file, shared));
}

TEST_F(AssetBundleManagerTest, FinishedBundleLoadsKeepTheirPreloadObjects)
{
    // Lets the test decide whether an operation counts as done.
    struct Op : AssetBundleLoadAssetOperation
    {
        bool done = false;
        bool IsDone() override { return done; }
    };
    Op finished, running;
    finished.done = true;
    finished.m_PreloadAssets = {8, 4};
    finished.m_PreloadDependencies = {6, 4};
    running.m_PreloadAssets = {10};
    manager.AddLoadAssetOperation(&finished);
    manager.AddLoadAssetOperation(&running);
    // The output starts with 2 to show that collecting adds to it. The finished operation brings
    // 8, 4 and 6, 4, the repeated 4 is kept once, and the running operation's 10 stays out.
    dynamic_array<int32_t> out{2};
    manager.CollectPreloadObjectsFromAssetBundleLoadAssetOperations(out);
    EXPECT_EQ((std::vector<int32_t>{2, 4, 6, 8}), Vec(out));
}

namespace
{
class AssetBundleScenePathsTest : public VirtualFileSystemTest
{
protected:
    void SetUp() override
    {
        VirtualFileSystemTest::SetUp();
        EnsurePlayerObjectClasses();
        const std::string path = PathOf("scenes.vorla3d");
        WriteText(path, archivetest::WriteArchive({{"BuildPlayer-Level", "scene"}, {"BuildPlayer-Level.sharedAssets", "shared"}},
                                                  archivetest::Options()));
        reader = VORLA_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
        ASSERT_EQ(0, reader->Initialize(path.c_str(), 0));
        ASSERT_TRUE(reader->IsDirectoryRead());
        // The prefix becomes the directory part of the scene paths, as in
        // archive:/CAB-12ab/BuildPlayer-Level.
        reader->SetKeyPrefix("CAB-12ab/");
        bundle.m_ArchiveStorage = reader;
        bundle.AddAsset("Assets/Scenes/Level.vorla", {0, 0, PPtr<Object>()});
        manager.AddScene("Assets/Scenes/Level.vorla", &bundle);
    }
    void TearDown() override
    {
        // The bundle outlives this method as a member of the fixture, so it must let go of the
        // reader before the reader is released.
        bundle.m_ArchiveStorage = nullptr;
        reader->MakeStorageUnused();
        reader->Release();
        VirtualFileSystemTest::TearDown();
    }

    ArchiveStorageReader* reader = nullptr;
    AssetBundle bundle;
    AssetBundleManager manager;
};
}

TEST_F(AssetBundleScenePathsTest, ScenePathsLieUnderTheArchiveKeyPrefix)
{
    struct Case
    {
        const char* hash;   // null: the scene has no hash name
        const char* sceneFile;
        const char* sharedAssetsFile;
    };
    // Without a hash the files are named BuildPlayer- plus the scene name. With one, the scene
    // file takes the hash and the shared file takes the archive's own name. The archive holds no
    // file called 5f1e0c, so the paths are composed without requiring that the file exists.
    const Case cases[] = {
        {nullptr, "archive:/CAB-12ab/BuildPlayer-Level", "archive:/CAB-12ab/BuildPlayer-Level.sharedAssets"},
        {"5f1e0c", "archive:/CAB-12ab/5f1e0c", "archive:/CAB-12ab/CAB-12ab.sharedAssets"},
    };
    for (const Case& c : cases)
    {
        // The bundle is shared by both cases, so a hash from an earlier case must not linger.
        bundle.m_SceneHashes.clear();
        if (c.hash != nullptr)
            bundle.m_SceneHashes.insert(core::string("Assets/Scenes/Level.vorla"), core::string(c.hash));
        // By name through the container, by path through the scene map.
        for (const char* name : {"Level", "Assets/Scenes/Level.vorla"})
        {
            core::string path, file, shared;
            ASSERT_TRUE(manager.GetAssetBundleScenePaths(name, path, file, shared)) << name;
            EXPECT_STREQ("Assets/Scenes/Level.vorla", path.c_str()) << name;
            EXPECT_STREQ(c.sceneFile, file.c_str()) << name;
            EXPECT_STREQ(c.sharedAssetsFile, shared.c_str()) << name;
        }
    }
}
