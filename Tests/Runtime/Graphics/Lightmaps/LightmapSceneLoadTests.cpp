// Scene files with lightmap settings loaded and unloaded through the scene
// manager: the second scene, loaded additively, appends its lightmaps and
// its renderers' indices move past the first scene's; unloading the first
// moves them back down.
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/File.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Support/TempFolder.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Checks how lightmap indices move when real scene files are loaded and unloaded. SetUp writes
// level0 with three lightmaps and level1 with two into a test folder; Run loads both through the
// scene manager, unloads the first, and compares the renderers' indices after the second load and
// after the unload. Renderers are looked up by game object name, because the loaded objects are
// not the ones that were written. The test at the end calls Run in a child process and judges it
// by the exit code.
class LightmapSceneLoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        graphicstests::EnsureGraphicsObjectClasses();
        ManagerContextInitializeClasses();
        // Only what the other tests of this executable run without is set up, and taken down after.
        m_HadPersistentManager = GetPersistentManagerPtr() != nullptr;
        m_HadSceneManager = GetSceneManagerPtr() != nullptr;
        InitializeAsyncReadManager();
        if (!m_HadPersistentManager)
            InitPathNamePersistentManager();
        // Starts from a fresh scene manager, so no scene of an earlier test is counted.
        StaticDestroyRuntimeSceneManager();
        StaticInitializeRuntimeSceneManager();
        const std::string folder = MakeTestFolder("lightmap-scenes");
        ASSERT_FALSE(folder.empty());
        m_Folder = folder.c_str();
        m_PreviousDirectory = File::GetCurrentDirectory();
        // Run passes the bare names level0 and level1 to LoadScene, so they must resolve against
        // this folder.
        File::SetCurrentDirectory(m_Folder);
        // 0 and 2 are the first and last index of three lightmaps. 0xFFFF here and 0xFFFE in
        // level1 name no lightmap and must come through every shift unchanged.
        WriteScene("level0", 3, {0, 2, 0xFFFF});
        WriteScene("level1", 2, {0, 1, 0xFFFE});
    }
    void TearDown() override
    {
        ReleasePreloadManager();
        // The ids are a copy and each is resolved again, because destroying one game object may
        // take others with it; an id that no longer resolves is skipped.
        for (int32_t id : IDsOf(TypeOf<GameObject>()))
            if (GameObject* go = static_cast<GameObject*>(Object::IDToPointer(id)))
                DestroyObjectHighLevel(go);
        StaticDestroyRuntimeSceneManager();
        // SetUp destroyed the manager that was there, so this creates a new one in its place and
        // does not bring back the old state.
        if (m_HadSceneManager)
            StaticInitializeRuntimeSceneManager();
        if (!m_HadPersistentManager)
            CleanupPersistentManager();
        CleanupAsyncReadManager();
        File::SetCurrentDirectory(m_PreviousDirectory);
        // The slots from kGlobalManagerCount up hold the managers that come with a scene. They are
        // emptied so that a later lookup does not return one of this test's.
        for (int slot = kGlobalManagerCount; slot < kManagerCount; ++slot)
            SetManagerPtrInContext(slot, nullptr);
    }

    static std::vector<int32_t> IDsOf(const Vorla::Type* type)
    {
        dynamic_array<int32_t> ids(kMemTempAlloc);
        Object::FindInstanceIDsOfType(type, ids);
        // Copied out of the temporary allocation, so callers can hold the list while they destroy
        // objects.
        return std::vector<int32_t>(ids.begin(), ids.end());
    }

    // One root game object per renderer, named by the file and the renderer's index.
    void WriteScene(const char* path, int lightmaps, const std::vector<uint16_t>& indices)
    {
        SerializedFileWriter scene(true);
        std::vector<Object*> written;
        // Path ids must be unique within the file. Three objects per renderer give level0 the ids
        // 1 to 9, and its settings get 10.
        int64_t pathID = 1;
        for (size_t i = 0; i < indices.size(); ++i)
        {
            GameObject* go = NewPlayerTestGameObject((std::string(path) + "-" + std::to_string(i)).c_str());
            MeshRenderer* renderer = NewPlayerTestObject<MeshRenderer>();
            go->AddComponentInternal(renderer);
            renderer->GetRendererData().lightmapIndex = indices[i];
            scene.AddObject(*go, pathID++);
            scene.AddObject(*go->QueryComponent<Transform>(), pathID++);
            scene.AddObject(*renderer, pathID++);
            // Only the game object is remembered for the cleanup, since its transform and renderer
            // go with it.
            written.push_back(go);
        }
        LightmapSettings* settings = NewPlayerTestObject<LightmapSettings>();
        settings->Reset();
        dynamic_array<LightmapData> stored(kMemTempAlloc);
        // The records name no textures: the index shifts depend only on how many there are.
        stored.resize_initialized(size_t(lightmaps), LightmapData());
        settings->SetLightmaps(stored);
        scene.AddObject(*settings, pathID++);
        ASSERT_TRUE(scene.WriteToFile(m_Folder + "/" + path));
        // IndexOf takes the first game object with a matching name, so the source objects have to
        // be gone before the loaded ones of the same name appear.
        for (Object* go : written)
            DestroyObjectHighLevel(static_cast<GameObject*>(go));
        // The settings hang on no game object and are destroyed by themselves.
        DestroySingleObject(settings);
    }

    static uint16_t IndexOf(const std::string& name)
    {
        for (int32_t id : IDsOf(TypeOf<GameObject>()))
        {
            GameObject* go = static_cast<GameObject*>(Object::IDToPointer(id));
            if (go != nullptr && name == go->GetName())
                if (MeshRenderer* renderer = go->QueryComponent<MeshRenderer>())
                    return renderer->GetRendererData().lightmapIndex;
        }
        // No expected list contains this value, so a renderer that is not found fails the
        // comparison.
        return 0xFFFD;
    }

    core::string m_Folder;
    core::string m_PreviousDirectory;
    bool m_HadPersistentManager = false;
    bool m_HadSceneManager = false;
};

// Loads and unloads through the scene manager; what differs from the
// expected goes to stderr and fails the exit code.
class LightmapSceneLoad : public LightmapSceneLoadTest
{
public:
    // Test declares TestBody pure virtual; the override lets the child process create the class
    // directly, without TEST_F.
    void TestBody() override {}
    std::string Run()
    {
        SetUp();
        std::string errors;
        // Collects mismatches instead of stopping, so one run reports all that differ.
        auto expect = [&errors](bool ok, const char* what) {
            if (!ok)
                errors += std::string(what) + "\n";
        };
        RuntimeSceneManager& scenes = GetSceneManager();
        VorlaScene* first = scenes.LoadScene("Assets/First.vorla", "level0", "", VorlaGUID(), 0,
                                             RuntimeSceneManager::kLoadSceneSingle);
        LightmapSettings* active = GetLightmapSettingsPtr();
        // The checks below dereference both pointers.
        if (first == nullptr || active == nullptr)
            return "the first scene or its lightmap settings did not load";
        expect(active->GetLightmaps().size() == 3, "three lightmaps after the first load");
        expect(active->GetLightmapSceneRanges().size() == 1 &&
                   active->GetLightmapSceneRanges()[0].sceneHandle == first->GetHandle(),
               "the first scene's range");
        VorlaScene* second = scenes.LoadScene("Assets/Second.vorla", "level1", "", VorlaGUID(), 1,
                                              RuntimeSceneManager::kLoadSceneAdditive);
        if (second == nullptr)
            return "the second scene did not load";
        expect(active == GetLightmapSettingsPtr(), "the first scene's settings stay active");
        expect(active->GetSharedData().lightmapCount == 5, "five lightmaps after the additive load");
        // level1 stores 0 and 1, which become 3 and 4 behind the three lightmaps of level0; level0
        // keeps its own.
        expect((std::vector<uint16_t>{IndexOf("level0-0"), IndexOf("level0-1"), IndexOf("level0-2"),
                                      IndexOf("level1-0"), IndexOf("level1-1"), IndexOf("level1-2")}) ==
                   (std::vector<uint16_t>{0, 2, 0xFFFF, 3, 4, 0xFFFE}),
               "indices after the additive load");
        // The active scene goes; its lightmaps with it, the second scene's renderers move down.
        expect(scenes.UnloadScene(first), "the first scene unloads");
        // The settings in active belonged to the unloaded scene, so the pointer is fetched again.
        LightmapSettings* now = GetLightmapSettingsPtr();
        expect(now != nullptr && now->GetLightmaps().size() == 2, "two lightmaps after the unload");
        // Three lightmaps are gone from the front, so 3 and 4 return to 0 and 1.
        expect((std::vector<uint16_t>{IndexOf("level1-0"), IndexOf("level1-1"), IndexOf("level1-2")}) ==
                   (std::vector<uint16_t>{0, 1, 0xFFFE}),
               "indices after the unload");
        TearDown();
        return errors;
    }
};
} // namespace

// In a child process: loading scenes replaces process-wide managers the other tests share.
TEST(LightmapSceneLoadDeathTest, AnAdditiveSceneAppendsItsLightmapsAndUnloadingTheFirstMovesItsIndicesBack)
{
    // The binary runs threads by now: a forked child could wait on a lock one of them held.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement ends the child itself through std::exit, with code 0 only when Run returned no
    // errors.
    EXPECT_EXIT(
        {
            LightmapSceneLoad load;
            const std::string errors = load.Run();
            std::fputs(errors.c_str(), stderr);
            std::exit(errors.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
