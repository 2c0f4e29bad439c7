/*
 * Loads real scene files through the scene manager, the preload manager and the persistent
 * manager, and checks what is left in memory afterwards. The fixture writes a scene file and a
 * shared assets file into a temporary folder, makes that folder the current directory and records
 * scene notifications and timings through hooks. The tests cover each loading mode, an
 * asynchronous load stepped by hand, a missing shared file, preload lists taken from bundles, the
 * player's first scene and the repair of a damaged transform. The managers are global, so SetUp
 * and TearDown rebuild and clear them in a fixed order.
 */
#include "Runtime/SceneManager/LoadSceneOperation.h"

#include "Runtime/AssetBundles/AssetBundleManager.h"

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Modules/IAudio.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/File.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerEngineHooks.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/PreloadManager/LoadModuleHooks.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Loaded, unloaded and active-changed events go into one list as text, so a single comparison
// checks their order as well as their handles and modes.
std::vector<std::string> s_Notifications;
std::vector<SceneLoadTiming> s_Timings;
std::vector<std::string> s_TimingNames;

void OnLoaded(int32_t handle, int mode) { s_Notifications.push_back("loaded " + std::to_string(handle) + " " + std::to_string(mode)); }
void OnUnloaded(int32_t handle) { s_Notifications.push_back("unloaded " + std::to_string(handle)); }
void OnActiveChanged(int32_t previous, int32_t next)
{
    s_Notifications.push_back("active " + std::to_string(previous) + " " + std::to_string(next));
}
// Initialize-on-load methods: the class and method lookups find everything and
// the invocation records the method's name.
std::vector<std::string> s_InitializeOnLoad;
const std::string s_BeforeMethod = "Before";
const std::string s_AfterMethod = "After";
// Returns some non-null pointer to stand for the class. FindNamedMethod ignores it, so what it
// points to does not matter.
void* FindAnyClass(const char*, const char*, const char*) { return &s_InitializeOnLoad; }
// The address of the name string serves as the method handle, and RecordInvoke casts it back to
// read the name. The strings are static, so the handles stay valid. Any name other than "Before"
// resolves to "After".
void* FindNamedMethod(void*, const char* name) { return const_cast<std::string*>(name == s_BeforeMethod ? &s_BeforeMethod : &s_AfterMethod); }
void RecordInvoke(void* method) { s_InitializeOnLoad.push_back(*static_cast<std::string*>(method)); }

int s_ManagedCollections = 0;
void CountManagedCollection() { ++s_ManagedCollections; }

// Counts the video-texture pauses a load asks of audio and whether the
// watched object was still there at the first.
class PauseRecordingAudio : public IAudio
{
public:
    uint64_t GetDSPClock() override { return 0; }
    uint32_t GetDSPSampleRate() override { return 0; }
    uint32_t GetDSPBlockSize() override { return 0; }
    FMOD::DSP* GetOrCreateDSPFromCustomFilter(AudioCustomFilter*) override { return nullptr; }
    AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour*) override { return nullptr; }
    void DeleteAudioCustomFilter(AudioCustomFilter*) override {}
    FMOD::DSP* GetDSPFromAudioCustomFilter(AudioCustomFilter*) override { return nullptr; }
    void SetBypassOnDSP(FMOD::DSP*, bool) override {}
    void PauseVideoTextures() override
    {
        // The watched object is looked up at the first pause only, because a later one could come
        // after the old scene is gone. If no pause is asked for, watchedAlive stays false, which
        // is what loads that keep the game scene expect.
        if (pauses++ == 0)
            watchedAlive = Object::IDToPointer(watched) != nullptr;
    }
    int32_t watched = 0;
    int pauses = 0;
    bool watchedAlive = false;
};

void OnTiming(const SceneLoadTiming& timing, const core::string& name)
{
    s_Timings.push_back(timing);
    s_TimingNames.push_back(name.c_str());
}

// The stored scene: a root game object (1, transform 2, referencer 3 pointing
// at the shared asset) with a child (4, transform 5), a render-settings level
// manager (6) and a global manager (7) that a scene never loads. The shared
// file holds the preload data (1) listing the asset (2), and a texture (3).
class LoadSceneOperationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsurePlayerObjectClasses();
        ManagerContextInitializeClasses();
        InitializeBatchDelete();
        InitializeAsyncReadManager();
        InitPathNamePersistentManager();
        // Recreating the scene manager drops scenes left over from earlier tests, so scene counts
        // start from a known state.
        StaticDestroyRuntimeSceneManager();
        StaticInitializeRuntimeSceneManager();
        s_Notifications.clear();
        s_Timings.clear();
        s_TimingNames.clear();
        SetSceneManagerScriptingHooks({&OnLoaded, &OnUnloaded, &OnActiveChanged});
        RuntimeSceneManager::sceneTiming.Register(&OnTiming);

        const std::string folder = MakeTestFolder("scenes");
        ASSERT_FALSE(folder.empty());
        m_Folder = folder.c_str();
        // The player's names, relative to the data folder as the current directory.
        m_PreviousDirectory = File::GetCurrentDirectory();
        File::SetCurrentDirectory(m_Folder);
        m_ScenePath = "level0";
        m_SharedPath = "sharedassets0.assets";
        // Has to come last: it needs the folder, both file names and the managers set up above.
        WriteFiles();
    }
    void TearDown() override
    {
        // Released before anything else, so no load is still running while the objects, the scene
        // manager and the persistent manager are taken down.
        ReleasePreloadManager();
        RuntimeSceneManager::sceneTiming.Unregister(&OnTiming);
        SetSceneManagerScriptingHooks({});
        DestroyAll();
        // Destroying and initializing again leaves a fresh scene manager behind, in place of one
        // that remembers this test's scenes.
        StaticDestroyRuntimeSceneManager();
        StaticInitializeRuntimeSceneManager();
        CleanupPersistentManager();
        CleanupAsyncReadManager();
        CleanupBatchDelete();
        File::SetCurrentDirectory(m_PreviousDirectory);
        // The slots from kGlobalManagerCount upwards belong to level managers. A load may have put
        // a scene's render settings there, and DestroyAll has destroyed that object, so the
        // pointers must be cleared.
        for (int slot = kGlobalManagerCount; slot < kManagerCount; ++slot)
            SetManagerPtrInContext(slot, nullptr);
    }

    // Copies the IDs into a vector of its own, so callers can destroy objects while they go
    // through the list.
    static std::vector<int32_t> IDsOf(const Vorla::Type* type)
    {
        dynamic_array<int32_t> ids(kMemTempAlloc);
        Object::FindInstanceIDsOfType(type, ids);
        return std::vector<int32_t>(ids.begin(), ids.end());
    }

    // Destroys game objects first, from their roots, and then the loose objects by type. IDs are
    // used instead of pointers because destroying one object can take others from the list with
    // it; such an ID then gives null and is skipped.
    static void DestroyAll()
    {
        for (int32_t id : IDsOf(TypeOf<GameObject>()))
        {
            GameObject* go = static_cast<GameObject*>(Object::IDToPointer(id));
            // A child is left to the destruction of its root. A game object without a transform
            // has no parent to go with, so it counts as a root.
            if (go != nullptr && (go->QueryComponent<Transform>() == nullptr ||
                                  go->QueryComponent<Transform>()->GetParent() == nullptr))
                DestroyObjectHighLevel(go);
        }
        for (const Vorla::Type* type : {TypeOf<TestAsset>(), TypeOf<PreloadData>(), TypeOf<Texture2DStandInTag>(),
                                        TypeOf<RenderSettingsStandInTag>(), TypeOf<TestReferencer>()})
        {
            // The list is fetched anew for each type, so components that already went with their
            // game objects are not in it.
            for (int32_t id : IDsOf(type))
                DestroySingleObject(Object::IDToPointer(id));
        }
    }

    static Object* NewOfType(const Vorla::Type* type)
    {
        return Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault);
    }

    GameObject* MakeGameObject(const char* name, Transform* parent = nullptr)
    {
        return NewPlayerTestGameObject(name, parent);
    }

    // Builds both files from temporary objects and destroys those objects again. What a test finds
    // afterwards can then only come from loading.
    void WriteFiles()
    {
        TestAsset* asset = NewPlayerTestObject<TestAsset>();
        asset->m_Amount = 2.5f;
        Object* texture = NewOfType(TypeOf<Texture2DStandInTag>());
        PreloadData* preload = NewPlayerTestObject<PreloadData>();
        // Only the asset is listed. The texture is in the file but neither listed nor referenced,
        // which lets the tests tell a whole-file load and a collection of unused assets apart from
        // a load of the listed objects.
        preload->m_Assets.push_back(PPtr<Object>(asset->GetInstanceID()));
        SerializedFileWriter shared(true);
        shared.AddObject(*preload, 1);
        shared.AddObject(*asset, 2);
        shared.AddObject(*texture, 3);
        ASSERT_TRUE(shared.WriteToFile(m_Folder + "/" + m_SharedPath));

        GameObject* root = MakeGameObject("Root");
        TestReferencer* referencer = NewPlayerTestObject<TestReferencer>();
        referencer->m_Value = 7;
        referencer->m_Target = PPtr<Object>(asset->GetInstanceID());
        root->AddComponentInternal(referencer);
        GameObject* child = MakeGameObject("Child", root->QueryComponent<Transform>());
        Object* settings = NewOfType(TypeOf<RenderSettingsStandInTag>());
        TimeManager* time = NewPlayerTestObject<TimeManager>();

        SerializedFileWriter scene(true);
        FileIdentifier external;
        external.pathName = m_SharedPath;
        const int32_t sharedIndex = scene.AddExternal(external);
        // Tells the writer that this instance ID stands for object 2 of the shared file, the
        // number the asset was given above. The referencer's target is then stored as a reference
        // into that file, as the asset itself is not added to the scene.
        scene.AddExternalReference(asset->GetInstanceID(), sharedIndex, 2);
        scene.AddObject(*root, 1);
        scene.AddObject(*root->QueryComponent<Transform>(), 2);
        scene.AddObject(*referencer, 3);
        scene.AddObject(*child, 4);
        scene.AddObject(*child->QueryComponent<Transform>(), 5);
        scene.AddObject(*settings, 6);
        scene.AddObject(*time, 7);
        ASSERT_TRUE(scene.WriteToFile(m_Folder + "/" + m_ScenePath));

        // Destroying the root takes its child, both transforms and the referencer with it. The
        // remaining objects belong to no game object and are destroyed one by one.
        DestroyObjectHighLevel(root);
        for (Object* object : {static_cast<Object*>(asset), texture, static_cast<Object*>(preload), settings,
                               static_cast<Object*>(time)})
            DestroySingleObject(object);
    }

    // Loads synchronously with build index 3, the number that the timing record and the log
    // message are checked against later.
    VorlaScene* Load(int mode)
    {
        return GetSceneManager().LoadScene("Assets/Scenes/Main.vorla", m_ScenePath, m_SharedPath, VorlaGUID(), 3, mode);
    }

    // The loaded scene's root game object, found by name among objects in memory.
    static GameObject* FindGameObject(const char* name)
    {
        for (int32_t id : IDsOf(TypeOf<GameObject>()))
        {
            GameObject* go = static_cast<GameObject*>(Object::IDToPointer(id));
            if (go != nullptr && std::string(go->GetName()) == name)
                return go;
        }
        return nullptr;
    }

    // Answers null unless there is exactly one referencer, so a leftover or a second copy fails a
    // test just as a missing one does.
    static TestReferencer* LoadedReferencer()
    {
        std::vector<int32_t> ids = IDsOf(TypeOf<TestReferencer>());
        return ids.size() == 1 ? static_cast<TestReferencer*>(Object::IDToPointer(ids[0])) : nullptr;
    }

    core::string m_Folder;
    core::string m_PreviousDirectory;
    core::string m_ScenePath;
    core::string m_SharedPath;
};

std::string H(VorlaScene* scene)
{
    return std::to_string(scene->GetHandle());
}
} // namespace

TEST_F(LoadSceneOperationTest, EveryLoadingModeHasItsOutcome)
{
    // One row per loading mode. The columns vary independently: the plain additive mode wakes the
    // scene but registers no managers, and the single mode without awake unloads unused assets
    // although it keeps the game scene.
    struct Case
    {
        int mode;
        bool awakes;
        bool registersManagers;
        bool replacesGameScene;
        bool unloadsUnusedAssets;
        // Before the awake sequence (when it runs) and after the integration.
        std::vector<std::string> runsInitializeOnLoad;
    };
    const std::vector<std::string> none;
    const Case cases[] = {
        {RuntimeSceneManager::kLoadSceneSingle, true, true, true, true, none},
        {RuntimeSceneManager::kLoadSceneAdditive, true, false, false, false, none},
        {RuntimeSceneManager::kLoadSceneSingleAdditive, true, true, true, false, {"Before", "After"}},
        {RuntimeSceneManager::kLoadSceneSingleWithoutAwake, false, false, false, true, none},
        {RuntimeSceneManager::kLoadSceneAdditiveWithoutAwake, false, false, false, false, {"After"}},
        {RuntimeSceneManager::kLoadSceneMode5, true, false, false, false, none},
    };
    RuntimeInitializeOnLoadManager* initializeOnLoad = static_cast<RuntimeInitializeOnLoadManager*>(
        NewOfType(TypeOf<RuntimeInitializeOnLoadManager>()));
    initializeOnLoad->m_AssemblyNames.push_back("Game.dll");
    initializeOnLoad->m_NamespaceNames.push_back("");
    initializeOnLoad->m_ClassInfos.push_back(RuntimeInitializeOnLoadManager::ClassInfo());
    // "Before" becomes entry 0 and "After" entry 1 of the method list. The order lists below hold
    // 0 and 1 to match, so swapping the names here would swap which one runs before the awake
    // sequence.
    for (const std::string* name : {&s_BeforeMethod, &s_AfterMethod})
    {
        RuntimeInitializeOnLoadManager::ClassMethodInfo method;
        method.methodName = name->c_str();
        initializeOnLoad->m_ClassMethodInfos.push_back(method);
    }
    initializeOnLoad->m_BeforeMethodExecutionOrders.push_back(0);
    initializeOnLoad->m_AfterMethodExecutionOrders.push_back(1);
    SetManagerPtrInContext(kRuntimeInitializeOnLoadManager, initializeOnLoad);
    SetRuntimeInitializeOnLoadScriptingHooks({&FindAnyClass, &FindNamedMethod, &RecordInvoke});
    // The current hooks are copied and one member is changed, so the other engine hooks stay as
    // they were.
    PlayerEngineHooks engineHooks = GetPlayerEngineHooks();
    engineHooks.garbageCollectManagedHeap = &CountManagedCollection;
    SetPlayerEngineHooks(engineHooks);

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        RuntimeSceneManager& scenes = GetSceneManager();
        // Each mode starts from a bootstrap scene, which gives the load an active scene and a
        // render-settings manager to replace or to leave alone.
        scenes.PrepareNewBootstrapScene();
        VorlaScene* boot = scenes.GetActiveScene();
        ASSERT_NE(boot, nullptr);
        const std::string bootHandle = H(boot);
        Object* bootManager = GetManagerPtrFromContext(kRenderSettings);
        ASSERT_NE(bootManager, nullptr);
        // Two game objects tell a replaced scene from a kept one: "Old" belongs to the bootstrap
        // scene and must go with it, while "Keeper" is marked to survive loads.
        GameObject* old = MakeGameObject("Old");
        VorlaScene::AddRootToScene(*boot, *old->QueryComponent<Transform>());
        const int32_t oldID = old->GetInstanceID();
        GameObject* keeper = MakeGameObject("Keeper");
        ASSERT_TRUE(scenes.DontDestroyOnLoad(*keeper));
        const int32_t keeperID = keeper->GetInstanceID();
        // Taken before the load as a baseline. The scene file holds a time manager, and if the
        // load read it in, the count would rise by one.
        const size_t globalManagers = IDsOf(TypeOf<TimeManager>()).size();
        s_InitializeOnLoad.clear();
        s_Notifications.clear();
        s_Timings.clear();
        s_ManagedCollections = 0;

        LogCapture log;
        PauseRecordingAudio audio;
        audio.watched = oldID;
        // The recorder is a local object, so it is installed just for the load and removed again
        // before it goes out of scope.
        SetIAudio(&audio);
        VorlaScene* scene = Load(c.mode);
        SetIAudio(nullptr);
        // A load that replaces the game scene pauses video textures once,
        // before the old scene goes.
        EXPECT_EQ(c.replacesGameScene ? 1 : 0, audio.pauses);
        EXPECT_EQ(c.replacesGameScene, audio.watchedAlive);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(VorlaScene::kLoaded, scene->GetLoadingState());
        EXPECT_EQ(1, scene->GetRefCount()) << "only the scenes list holds the record";

        // Objects and references of both files are in memory.
        GameObject* root = FindGameObject("Root");
        ASSERT_NE(root, nullptr);
        TestReferencer* referencer = LoadedReferencer();
        ASSERT_NE(referencer, nullptr);
        EXPECT_EQ(7, referencer->m_Value);
        PersistentManager& pm = GetPersistentManager();
        const int32_t assetID = pm.GetInstanceIDFromPathAndFileID(m_SharedPath, 2);
        EXPECT_EQ(assetID, referencer->m_Target.GetInstanceID());
        TestAsset* asset = dynamic_pptr_cast<TestAsset>(Object::IDToPointer(assetID));
        ASSERT_NE(asset, nullptr);
        EXPECT_FLOAT_EQ(2.5f, asset->m_Amount);
        // Nothing references the texture: the collection queued after the load takes it.
        EXPECT_EQ(c.unloadsUnusedAssets, Object::IDToPointer(pm.GetInstanceIDFromPathAndFileID(m_SharedPath, 3)) == nullptr);
        // Objects from the scene file belong to the running scene and are not persistent, while
        // the asset from the shared file stays tied to its file.
        EXPECT_FALSE(root->IsPersistent());
        EXPECT_TRUE(asset->IsPersistent());
        EXPECT_EQ(globalManagers, IDsOf(TypeOf<TimeManager>()).size()) << "global managers stay out of scenes";
        EXPECT_EQ(0u, pm.GetActivationQueueSize());

        // The awake sequence: the root joins the scene and the level manager is taken from the file.
        EXPECT_EQ(c.awakes ? std::vector<int>{kDidLoadFromDisk} : std::vector<int>{}, referencer->awakeModes);
        EXPECT_EQ(c.awakes ? 1 : 0, scene->GetRootCount());
        // A scene numbers its level managers from 0, while the context counts them after the
        // global managers, so the offset has to be subtracted.
        Object* sceneManager = scene->GetLevelGameManager(kRenderSettings - kGlobalManagerCount);
        EXPECT_EQ(c.awakes, sceneManager != nullptr);
        Object* contextManager = GetManagerPtrFromContext(kRenderSettings);
        // A scene can have its own render settings without their being the current ones: after an
        // additive load sceneManager is set, yet the context still holds the bootstrap scene's
        // manager.
        if (c.registersManagers)
            EXPECT_EQ(sceneManager, contextManager);
        else
            EXPECT_EQ(bootManager, contextManager);

        // A single load replaces the game scene; the DontDestroyOnLoad object survives it.
        EXPECT_EQ(c.replacesGameScene, Object::IDToPointer(oldID) == nullptr);
        ASSERT_NE(Object::IDToPointer(keeperID), nullptr);
        EXPECT_FALSE(keeper->TestHideFlag(Object::kDontSaveInEditor));
        EXPECT_EQ(c.replacesGameScene, log.Contains("UnloadTime: "));
        // A load that replaces the game scene ends with a full managed collection.
        EXPECT_EQ(c.replacesGameScene ? 1 : 0, s_ManagedCollections);
        if (c.replacesGameScene)
        {
            EXPECT_EQ(1, scenes.GetSceneCount());
            EXPECT_EQ(scene, scenes.GetActiveScene());
            // The old scene is unloaded before the new one becomes active, so the previous handle
            // reported is 0 and not the bootstrap scene's. The loaded notification comes last.
            EXPECT_EQ((std::vector<std::string>{"unloaded " + bootHandle, "active 0 " + H(scene),
                                                "loaded " + H(scene) + " " + std::to_string(c.mode)}),
                      s_Notifications);
            // The only loaded scene cannot be unloaded.
            EXPECT_FALSE(scenes.UnloadScene(scene));
            EXPECT_TRUE(log.Contains("Unloading the last loaded scene Assets/Scenes/Main.vorla(build index: 3), is not "
                                     "supported."));
        }
        else
        {
            EXPECT_EQ(boot, scenes.GetActiveScene());
            EXPECT_EQ((std::vector<std::string>{"loaded " + H(scene) + " " + std::to_string(c.mode)}), s_Notifications);
        }

        ASSERT_EQ(1u, s_Timings.size());
        EXPECT_EQ(3, s_Timings[0].buildIndex);
        EXPECT_EQ("Main", s_TimingNames.back());
        EXPECT_GE(s_Timings[0].totalTime, s_Timings[0].performTime);
        EXPECT_FALSE(log.Contains("Unknown error")) << log.Text();
        EXPECT_EQ(c.runsInitializeOnLoad, s_InitializeOnLoad);

        // Destroyed assets stay destroyed in their manager: start the next mode afresh.
        scenes.UnloadAllScenesWithoutDestroyingGameObjects();
        DestroyAll();
        CleanupPersistentManager();
        InitPathNamePersistentManager();
    }
    SetRuntimeInitializeOnLoadScriptingHooks({nullptr, nullptr, nullptr});
    engineHooks.garbageCollectManagedHeap = nullptr;
    SetPlayerEngineHooks(engineHooks);
    // The slot is cleared before the object is destroyed, so the context does not keep a pointer
    // to it.
    SetManagerPtrInContext(kRuntimeInitializeOnLoadManager, nullptr);
    DestroySingleObject(initializeOnLoad);
}

TEST_F(LoadSceneOperationTest, UnloadingTheActiveSceneAfterAnAdditiveLoadActivatesTheLoadedOne)
{
    RuntimeSceneManager& scenes = GetSceneManager();
    scenes.PrepareNewBootstrapScene();
    VorlaScene* boot = scenes.GetActiveScene();
    const std::string bootHandle = H(boot);
    VorlaScene* scene = Load(RuntimeSceneManager::kLoadSceneAdditive);
    s_Notifications.clear();
    ASSERT_TRUE(scenes.UnloadScene(boot));
    EXPECT_EQ(scene, scenes.GetActiveScene());
    // When the active scene is unloaded by request, the switch comes first and names the old
    // handle as the previous one. In the replacing loads above the unload comes first and the
    // previous handle is 0.
    EXPECT_EQ((std::vector<std::string>{"active " + bootHandle + " " + H(scene), "unloaded " + bootHandle}), s_Notifications);
    EXPECT_NE(FindGameObject("Root"), nullptr);
}

TEST_F(LoadSceneOperationTest, AnAsynchronousLoadCompletesOneStepAfterItsTimeSlicedWorkAndWhenActivationIsAllowed)
{
    RuntimeSceneManager& scenes = GetSceneManager();
    scenes.PrepareNewBootstrapScene();
    VorlaScene* scene = nullptr;
    // The scene record is handed out through the last argument as soon as the load is queued, so
    // its state can be followed while the operation runs.
    LoadSceneOperation* operation = scenes.LoadSceneAsync("Assets/Scenes/Main.vorla", m_ScenePath, m_SharedPath, VorlaGUID(),
                                                          3, RuntimeSceneManager::kLoadSceneAdditive, false, &scene);
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(VorlaScene::kLoading, scene->GetLoadingState());
    // Set before the first step, so that no step can complete the load early.
    operation->SetAllowSceneActivation(false);
    PreloadManager& preload = GetPreloadManager();
    EXPECT_FALSE(preload.UpdatePreloadingSingleStep(kPreloadingNone, 1000));
    // Waits up to 5000 pauses of 1 ms without running any step, so what the load queued for
    // time-sliced integration is still waiting when the loop ends.
    for (int i = 0; i < 5000 && operation->GetState() != PreloadManagerOperation::kPerformed; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(PreloadManagerOperation::kPerformed, operation->GetState());
    // Performing brings the progress to 0.9; the rest is added when the scene is integrated.
    EXPECT_FLOAT_EQ(0.9f, operation->GetProgress());

    // Drained, then held one step, then held until activation is allowed.
    EXPECT_FALSE(preload.UpdatePreloadingSingleStep(kPreloadingNone, 1000));
    EXPECT_NE(Object::IDToPointer(GetPersistentManager().GetInstanceIDFromPathAndFileID(m_SharedPath, 3)), nullptr)
        << "the texture is integrated time-sliced";
    EXPECT_FALSE(preload.UpdatePreloadingSingleStep(kPreloadingNone, 1000));
    EXPECT_FALSE(operation->IsDone());
    EXPECT_EQ(VorlaScene::kLoading, scene->GetLoadingState());
    // The game objects have been read, but they cannot be found among the objects in memory until
    // the operation is integrated.
    EXPECT_EQ(nullptr, FindGameObject("Root"));

    operation->SetAllowSceneActivation(true);
    // The time-sliced work is drained and the extra step has passed, so this one step is enough
    // once activation is allowed, and it is the first to return true.
    EXPECT_TRUE(preload.UpdatePreloadingSingleStep(kPreloadingNone, 1000));
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FLOAT_EQ(1.0f, operation->GetProgress());
    EXPECT_EQ(VorlaScene::kLoaded, scene->GetLoadingState());
    EXPECT_NE(FindGameObject("Root"), nullptr);
    operation->Release();
}

namespace
{
// What the realtime GI is told by a scene load on the preload thread.
std::vector<std::string> s_GICalls;
void RecordGILoading() { s_GICalls.push_back("begin"); }
void RecordGIMaterials() { s_GICalls.push_back("materials"); }
} // namespace

// A scene load tells the realtime GI that loading begins and, once the
// scene's objects are read, asks once for its materials and sky again.
TEST_F(LoadSceneOperationTest, ASceneLoadAsksTheRealtimeGIForItsMaterialsOnce)
{
    // The complete set of hooks is saved and put back right after the load, so other tests keep
    // theirs.
    const LoadModuleHooks saved = GetLoadModuleHooks();
    LoadModuleHooks hooks = saved;
    hooks.beginGILoading = &RecordGILoading;
    hooks.updateGIMaterials = &RecordGIMaterials;
    SetLoadModuleHooks(hooks);
    s_GICalls.clear();
    GetSceneManager().PrepareNewBootstrapScene();
    Load(RuntimeSceneManager::kLoadSceneAdditive);
    SetLoadModuleHooks(saved);
    EXPECT_EQ((std::vector<std::string>{"begin", "materials"}), s_GICalls);
}

TEST_F(LoadSceneOperationTest, AMissingSharedAssetsFileLeavesThePreloadListEmptyAndTheSceneLoads)
{
    GetSceneManager().PrepareNewBootstrapScene();
    // The file was written by SetUp, and the scene still refers to it. Checking the result makes
    // sure that the test really runs without it.
    ASSERT_EQ(0, unlink((m_Folder + "/" + m_SharedPath).c_str()));
    LogCapture log;
    VorlaScene* scene = Load(RuntimeSceneManager::kLoadSceneAdditive);
    EXPECT_EQ(VorlaScene::kLoaded, scene->GetLoadingState());
    TestReferencer* referencer = LoadedReferencer();
    ASSERT_NE(referencer, nullptr);
    // The reference itself was read from the scene file, but no object can be loaded behind it.
    EXPECT_EQ(nullptr, Object::IDToPointer(referencer->m_Target.GetInstanceID()));
    EXPECT_FALSE(log.Contains("Unknown error")) << log.Text();
}

// The shared file's preload slot holds the object a bundle stands for, not
// preload data: when the bundle is registered, the scene's preload list is
// the bundle's range for the scene, which names the only object of a file
// nothing else refers to. Answers whether that object loaded.
namespace
{
bool LoadsTheBundlesPreloadRange(const core::string& folder, const core::string& sharedPath, const core::string& scenePath,
                                 bool registered)
{
    const core::string extraPath = "bundleassets.assets";
    {
        // Overwrites the shared file from SetUp. Object 1, where the preload data used to be, is
        // now a plain asset, and object 2 is still the asset that the scene's referencer points
        // at.
        TestAsset* standIn = NewPlayerTestObject<TestAsset>();
        TestAsset* target = NewPlayerTestObject<TestAsset>();
        SerializedFileWriter shared(true);
        shared.AddObject(*standIn, 1);
        shared.AddObject(*target, 2);
        EXPECT_TRUE(shared.WriteToFile(folder + "/" + sharedPath));
        TestAsset* extra = NewPlayerTestObject<TestAsset>();
        extra->m_Amount = 4.0f;
        SerializedFileWriter extraFile(true);
        extraFile.AddObject(*extra, 1);
        EXPECT_TRUE(extraFile.WriteToFile(folder + "/" + extraPath));
        for (Object* object : {standIn, target, extra})
            DestroySingleObject(object);
    }
    PersistentManager& manager = GetPersistentManager();
    // Asking for the ID does not load the object. The load has to do that, and the final lookup
    // uses the same ID.
    const int32_t extraID = manager.GetInstanceIDFromPathAndFileID(extraPath, 1);
    AssetBundle bundle;
    // Ties the bundle to the shared file: its main object is object 1 of that file, the one found
    // in the preload slot.
    bundle.m_MainObject = PPtr<Object>(manager.GetInstanceIDFromPathAndFileID(sharedPath, 1));
    bundle.m_PreloadTable.push_back(extraID);
    AssetBundle::AssetInfo info;
    // The range starts at entry 0 of the preload table and is 1 long, so it covers just the extra
    // object. It is stored under the scene's path, which is the path that is loaded below.
    info.preloadIndex = 0;
    info.preloadSize = 1;
    bundle.AddAsset(scenePath, info);
    if (registered)
        GetAssetBundleManager().AddAssetBundle("scenes", &bundle);
    GetSceneManager().PrepareNewBootstrapScene();
    VorlaScene* scene = GetSceneManager().LoadScene("Assets/Scenes/Main.vorla", scenePath, sharedPath, VorlaGUID(), 3,
                                                    RuntimeSceneManager::kLoadSceneAdditive);
    // The bundle is a local object, so the manager must not keep a pointer to it after this
    // function returns. The call is also made when the bundle was not registered.
    GetAssetBundleManager().RemoveAssetBundle("scenes");
    EXPECT_EQ(VorlaScene::kLoaded, scene->GetLoadingState());
    // Null is an expected result here and not a failure: it is the answer in the unregistered
    // case, and each caller decides which answer is right.
    auto* extra = dynamic_pptr_cast<TestAsset>(Object::IDToPointer(extraID));
    if (extra == nullptr)
        return false;
    EXPECT_EQ(4.0f, extra->m_Amount);
    DestroySingleObject(extra);
    return true;
}
} // namespace

TEST_F(LoadSceneOperationTest, ASharedFileWhosePreloadSlotIsARegisteredBundlePreloadsTheBundlesRangeForTheScene)
{
    EXPECT_TRUE(LoadsTheBundlesPreloadRange(m_Folder, m_SharedPath, m_ScenePath, true));
}

TEST_F(LoadSceneOperationTest, ASharedFileWhosePreloadSlotIsNoRegisteredBundlePreloadsNothingMore)
{
    // The files and the bundle are the same as in the test above and only the registration is
    // missing, so the difference in the result comes from the bundle lookup alone.
    EXPECT_FALSE(LoadsTheBundlesPreloadRange(m_Folder, m_SharedPath, m_ScenePath, false));
}

TEST_F(LoadSceneOperationTest, PlayerLoadFirstSceneLoadsLevel0WithItsSharedAssets)
{
    LogCapture log;
    // No path is passed in. The first scene is found under the names that SetUp gave the files,
    // "level0" and "sharedassets0.assets", in the current directory. A null result is what a
    // successful load returns.
    EXPECT_EQ(nullptr, PlayerLoadFirstScene(false));

    RuntimeSceneManager& scenes = GetSceneManager();
    ASSERT_EQ(1, scenes.GetSceneCount());
    VorlaScene* scene = scenes.GetActiveScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scenes.GetSceneAt(0), scene);
    // The first scene has build index 0, unlike the 3 that the other tests pass themselves.
    EXPECT_EQ(0, scene->GetBuildIndex());
    EXPECT_EQ("sharedassets0.assets", std::string(scene->GetSharedAssetsPath().c_str()));
    EXPECT_EQ(1, scene->GetRootCount());
    TestReferencer* referencer = LoadedReferencer();
    ASSERT_NE(referencer, nullptr);
    EXPECT_EQ((std::vector<int>{kDidLoadFromDisk}), referencer->awakeModes);
    EXPECT_NE(nullptr, Object::IDToPointer(referencer->m_Target.GetInstanceID()));
    EXPECT_EQ(1u, log.Count("UnloadTime: "));
    // The number after the handle is the loading mode that was reported. Only the last
    // notification is compared, since the load sends others before it.
    EXPECT_EQ("loaded " + H(scene) + " 2", s_Notifications.back());
}

// A damaged first scene: the child's game object no longer lists its transform
// and the root no longer lists the child, and the child's stored position is
// not finite. The repaired transform wakes while its game object takes it back.
TEST_F(LoadSceneOperationTest, AFirstSceneWhoseChildTransformWasForgottenLoadsWithTheChildRepairedUnderItsRoot)
{
    GameObject* root = MakeGameObject("Root");
    Transform* rootTransform = root->QueryComponent<Transform>();
    GameObject* child = MakeGameObject("Child", rootTransform);
    Transform* childTransform = child->QueryComponent<Transform>();
    // Only y is not a number. The finite x and z let the test check that the repair replaces just
    // the bad component.
    childTransform->SetLocalPosition(Vector3f(1.0f, std::nanf(""), 2.0f));
    // Clearing the lists breaks the links in one direction: the root forgets its child and the
    // child forgets its transform, while the transform still knows both. The writer stores the
    // objects in that state.
    rootTransform->GetChildrenInternal().clear();
    child->GetComponentContainerInternal().clear();
    SerializedFileWriter scene(true);
    scene.AddObject(*root, 1);
    scene.AddObject(*rootTransform, 2);
    scene.AddObject(*child, 3);
    scene.AddObject(*childTransform, 4);
    // Replaces the scene file written by SetUp, so the first-scene load below picks up the damaged
    // one.
    ASSERT_TRUE(scene.WriteToFile(m_Folder + "/" + m_ScenePath));
    // The links are restored before the root is destroyed, so that the child and its transform go
    // with it. Left in memory, they would be found by the name search and counted among the
    // transforms below.
    rootTransform->GetChildrenInternal().push_back(childTransform);
    GameObject::AddComponentInternal(*child, childTransform);
    DestroyObjectHighLevel(root);

    LogCapture log;
    EXPECT_EQ(nullptr, PlayerLoadFirstScene(false));
    // Each message must appear exactly once: the child is given a new transform because it lists
    // none, the stored transform finds itself unlisted and is put back, and the two are then
    // merged into one.
    EXPECT_EQ(1u, log.Count("Transform component could not be found on game object. Adding one!")) << log.Text();
    EXPECT_EQ(1u, log.Count("CheckConsistency: GameObject does not reference component Transform. Fixing.")) << log.Text();
    EXPECT_EQ(1u, log.Count("GameObject has multiple Transform components! Merged into single one.")) << log.Text();

    GameObject* loadedRoot = FindGameObject("Root");
    GameObject* loadedChild = FindGameObject("Child");
    ASSERT_NE(loadedRoot, nullptr);
    ASSERT_NE(loadedChild, nullptr);
    Transform* loadedRootTransform = loadedRoot->QueryComponent<Transform>();
    // The root's stored child list was empty, so this link can only have been rebuilt from the
    // parent that the child's transform remembers.
    ASSERT_EQ(1, loadedRootTransform->GetChildrenCount());
    Transform& repaired = loadedRootTransform->GetChild(0);
    EXPECT_EQ(loadedChild, repaired.GetGameObjectPtr());
    // The loaded transform is the child's only one; the one made for it is gone.
    ASSERT_EQ(1, loadedChild->GetComponentCount());
    EXPECT_EQ(&repaired, loadedChild->GetComponentPtrAtIndex(0));
    // Two transforms for two game objects; a third would be the temporary one left behind after
    // the merge.
    EXPECT_EQ(2u, IDsOf(TypeOf<Transform>()).size());
    EXPECT_EQ(loadedRootTransform->GetTransformHierarchy(), repaired.GetTransformHierarchy());
    // Both transforms share one hierarchy, in which the root takes index 0 and its only child
    // index 1.
    EXPECT_EQ(1u, repaired.GetTransformAccess().index);
    const Vector3f position = repaired.GetLocalPosition();
    EXPECT_EQ(1.0f, position.x);
    // The stored value that was not a number is replaced by 0, while x and z keep their stored 1
    // and 2.
    EXPECT_EQ(0.0f, position.y);
    EXPECT_EQ(2.0f, position.z);
}
