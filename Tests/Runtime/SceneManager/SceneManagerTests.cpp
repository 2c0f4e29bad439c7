/*
 * Exercises the scene manager behind GetSceneManager: which scene is active, who may be unloaded,
 * and what loading, merging and unloading do to root transforms, level managers and culling masks.
 * The fixture rebuilds that global manager around each test and installs hooks that turn its
 * callbacks into strings in one shared list. Several tests compare those strings exactly, so the
 * order of notices matters as much as their content. Scenes are made in memory and put into the
 * wanted state by hand, and game objects are then attached to them as roots or children.
 */
#include "Runtime/SceneManager/SceneManager.h"

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The hooks are free functions with no context argument, so they write to this shared list. A test
// that checks notices clears it after its own preparation, because calls such as SetActiveScene
// add entries too.
std::vector<std::string> s_Notifications;

// A load of handle 7 with kLoadSceneSingle is recorded as "loaded 7 0".
void OnLoaded(int32_t handle, int mode) { s_Notifications.push_back("loaded " + std::to_string(handle) + " " + std::to_string(mode)); }
void OnUnloaded(int32_t handle) { s_Notifications.push_back("unloaded " + std::to_string(handle)); }
// The previous handle is 0 when no scene was active before.
void OnActiveChanged(int32_t previous, int32_t next)
{
    s_Notifications.push_back("active " + std::to_string(previous) + " " + std::to_string(next));
}

class SceneManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsurePlayerObjectClasses();
        InitializeBatchDelete();
        // TearDown leaves a live manager behind, so that one has to go before this test gets its
        // own.
        StaticDestroyRuntimeSceneManager();
        StaticInitializeRuntimeSceneManager();
        s_Notifications.clear();
        // Installed last, so nothing that happens while the manager is rebuilt reaches the list.
        SetSceneManagerScriptingHooks({&OnLoaded, &OnUnloaded, &OnActiveChanged});
    }
    void TearDown() override
    {
        // The hooks come off first, so destroying the test's scenes sends no notices. A fresh
        // manager is then left in place for whatever runs next, and batch deletion is cleaned up
        // only after the old manager is gone.
        SetSceneManagerScriptingHooks({});
        StaticDestroyRuntimeSceneManager();
        StaticInitializeRuntimeSceneManager();
        CleanupBatchDelete();
    }

    RuntimeSceneManager& Manager() { return GetSceneManager(); }

    // Sets the loaded state directly instead of going through BeginIntegrateMainThread and
    // EndIntegrateMainThread. The scene counts as loaded but is not made active, so tests that
    // need an active scene call SetActiveScene themselves.
    VorlaScene* LoadedScene(const char* path, int buildIndex)
    {
        VorlaScene* scene = Manager().CreateSceneForLoading(path, "sharedassets0.assets", VorlaGUID(), buildIndex);
        scene->SetLoadingState(VorlaScene::kLoaded);
        return scene;
    }

    // A parent takes precedence over the scene: when both are passed, the object is only parented
    // and belongs to a scene through its root. With neither, the helper attaches it to nothing.
    // The IsSceneRoot check keeps a transform that is already a root from being added a second
    // time.
    GameObject* Make(const char* name, VorlaScene* scene, Transform* parent = nullptr)
    {
        GameObject* go = NewPlayerTestGameObject(name);
        Transform* t = &TransformOf(go);
        go->AddComponentInternal(NewPlayerTestObject<TestReferencer>());
        if (parent != nullptr)
            t->SetParent(parent, Transform::kSetParentKeepLocalPose);
        else if (scene != nullptr && !t->IsSceneRoot())
            VorlaScene::AddRootToScene(*scene, *t);
        return go;
    }
    // Dereferences the query result unchecked, so the object must still have a transform.
    static Transform& TransformOf(GameObject* go) { return *go->QueryComponent<Transform>(); }
};
}

TEST_F(SceneManagerTest, LastLoadedSceneCannotBeUnloaded)
{
    VorlaScene* scene = LoadedScene("Assets/Scenes/Menu.vorla", 3);
    // The name is derived from the path by dropping the folders and the extension.
    EXPECT_EQ("Menu", scene->GetName());
    LogCapture log;
    // This is the only loaded scene, so the call must fail with a message and leave the scene's
    // state as it was.
    EXPECT_FALSE(Manager().UnloadScene(scene));
    EXPECT_NE(std::string::npos,
              log.Text().find("Unloading the last loaded scene Assets/Scenes/Menu.vorla(build index: 3), is not "
                              "supported. Please use SceneManager.LoadScene()/EditorSceneManager.OpenScene() to "
                              "switch to another scene."));
    EXPECT_EQ(VorlaScene::kLoaded, scene->GetLoadingState());

    // Loading or unloading scenes and unknown ones are refused silently.
    VorlaScene* loading = Manager().CreateSceneForLoading("Assets/B.vorla", "", VorlaGUID(), 1);
    Manager().AddWaitingForLoadingScene(*loading);
    // A second capture is needed because the first already holds the refusal text from above.
    LogCapture quiet;
    EXPECT_FALSE(Manager().UnloadScene(loading));
    EXPECT_FALSE(Manager().UnloadScene(&Manager().GetDontDestroyOnLoadScene()));
    EXPECT_TRUE(quiet.Text().empty());
}

TEST_F(SceneManagerTest, ActiveSceneIsTheIntegratingSceneUntilOneIsActive)
{
    VorlaScene* scene = Manager().CreateSceneForLoading("Assets/First.vorla", "sharedassets0.assets", VorlaGUID(), 0);
    Manager().AddWaitingForLoadingScene(*scene);
    // A scene that is merely waiting to load does not count as active; the fallback starts with
    // BeginIntegrateMainThread.
    EXPECT_EQ(nullptr, Manager().GetActiveScene());
    Manager().BeginIntegrateMainThread(scene);
    EXPECT_EQ(scene, Manager().GetActiveScene());

    // A root made during integration joins the integrating scene.
    GameObject* go = Make("loaded", nullptr);
    // Make was given no scene, so the root has to reach the integrating scene through the engine's
    // own path, not through the helper.
    TransformOf(go).AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(scene, TransformOf(go).GetSceneInternal());

    Manager().EndIntegrateMainThread(scene, RuntimeSceneManager::kLoadSceneSingle);
    EXPECT_EQ(VorlaScene::kLoaded, scene->GetLoadingState());
    EXPECT_EQ(scene, Manager().GetActiveScene());
    EXPECT_EQ(nullptr, Manager().GetIntegratingScene());
    std::string h = std::to_string(scene->GetHandle());
    // Activation is announced before the load. The previous handle is 0 even though GetActiveScene
    // already returned this scene during integration, so that fallback is not treated as a real
    // activation. For handle 7 the list reads "active 0 7", "loaded 7 0".
    EXPECT_EQ((std::vector<std::string>{"active 0 " + h, "loaded " + h + " 0"}), s_Notifications);
    EXPECT_EQ(1, scene->GetRefCount());
}

TEST_F(SceneManagerTest, DontDestroyOnLoadSceneIsFoundByHandleAndTakesRootsOnly)
{
    VorlaScene& ddol = Manager().GetDontDestroyOnLoadScene();
    EXPECT_EQ(&ddol, Manager().GetScene(ddol.GetHandle()));
    EXPECT_EQ("DontDestroyOnLoad", ddol.GetPath());
    EXPECT_EQ(VorlaScene::kLoaded, ddol.GetLoadingState());
    EXPECT_LT(ddol.GetHandle(), 0);

    VorlaScene* scene = LoadedScene("Assets/A.vorla", 0);
    GameObject* root = Make("root", scene);
    GameObject* child = Make("child", scene, &TransformOf(root));
    // Two objects were made, but the child hangs under the root and is not counted.
    ASSERT_EQ(1, scene->GetRootCount());

    LogCapture log;
    // The argument is a component, which is resolved to its game object. That object has a parent,
    // so the call is refused and the whole hierarchy stays in its scene.
    EXPECT_FALSE(Manager().DontDestroyOnLoad(*child->QueryComponent<TestReferencer>()));
    EXPECT_NE(std::string::npos,
              log.Text().find("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects."));
    EXPECT_EQ(scene, TransformOf(root).GetSceneInternal());

    EXPECT_TRUE(Manager().DontDestroyOnLoad(*root->QueryComponent<TestReferencer>()));
    EXPECT_EQ(&ddol, TransformOf(root).GetSceneInternal());
    EXPECT_EQ(0, scene->GetRootCount());
    EXPECT_EQ(1, ddol.GetRootCount());

    std::set<int32_t> kept;
    // The collected set covers descendants as well, so the child is kept although only the root
    // was moved.
    Manager().CollectDontDestroyOnLoadObjects(kept);
    EXPECT_TRUE(kept.count(root->GetInstanceID()));
    EXPECT_TRUE(kept.count(child->GetInstanceID()));
    // Destroying a root must also remove it from the root list of the scene it was moved to.
    DestroyObjectHighLevel(root);
    EXPECT_EQ(0, ddol.GetRootCount());
}

TEST_F(SceneManagerTest, UnloadingAllScenesKeepsObjectsAndLoadingScenes)
{
    VorlaScene* first = LoadedScene("Assets/A.vorla", 0);
    Manager().SetActiveScene(first);
    GameObject* go = Make("kept", first);
    VorlaScene* loading = Manager().CreateSceneForLoading("Assets/B.vorla", "", VorlaGUID(), 1);
    Manager().AddWaitingForLoadingScene(*loading);
    int32_t goID = go->GetInstanceID();
    // Drops the notice caused by SetActiveScene, so the count below covers the unloading alone.
    s_Notifications.clear();

    Manager().UnloadAllScenesWithoutDestroyingGameObjects();
    EXPECT_EQ(nullptr, Manager().GetActiveScene());
    ASSERT_EQ(1, Manager().GetSceneCount());
    EXPECT_EQ(loading, Manager().GetSceneAt(0));
    EXPECT_EQ(go, Object::IDToPointer(goID));
    // The object outlives its scene, so its transform must no longer refer to that scene or count
    // as one of its roots.
    EXPECT_EQ(nullptr, TransformOf(go).GetSceneInternal());
    EXPECT_FALSE(TransformOf(go).IsSceneRoot());
    EXPECT_EQ(1u, s_Notifications.size());
    // No scene owns the object any more, so the test has to destroy it.
    DestroyObjectHighLevel(go);

    // Scenes still waiting to load survive the previous call and need this separate one.
    Manager().ClearAndUnloadWaitingForLoadingScenes();
    EXPECT_EQ(0, Manager().GetSceneCount());
}

TEST_F(SceneManagerTest, UnloadingTheActiveSceneActivatesTheNextBeforeTheUnloadNotice)
{
    VorlaScene* first = LoadedScene("Assets/A.vorla", 0);
    VorlaScene* second = LoadedScene("Assets/B.vorla", 1);
    ASSERT_TRUE(Manager().SetActiveScene(first));
    // Activating the scene that is already active changes nothing and reports false.
    EXPECT_FALSE(Manager().SetActiveScene(first));
    GameObject* root = Make("root", first);
    Make("child", first, &TransformOf(root));
    // The ID and the handle are read now because neither root nor first may be used after the
    // unload.
    int32_t rootID = root->GetInstanceID();
    int32_t firstHandle = first->GetHandle();
    s_Notifications.clear();

    EXPECT_TRUE(Manager().UnloadScene(first));
    EXPECT_EQ(second, Manager().GetActiveScene());
    EXPECT_EQ(nullptr, Object::IDToPointer(rootID));
    EXPECT_EQ(nullptr, Manager().GetScene(firstHandle));
    // With handles 7 and 8 the list reads "active 7 8", "unloaded 7": a listener hears of the
    // unload when the replacement is already active.
    EXPECT_EQ((std::vector<std::string>{"active " + std::to_string(firstHandle) + " " + std::to_string(second->GetHandle()),
                                        "unloaded " + std::to_string(firstHandle)}),
              s_Notifications);
}

TEST_F(SceneManagerTest, UnloadingAnAdditiveSceneTakesItsHierarchiesDownTheHighLevelWay)
{
    // Keeps a second scene loaded, since unloading the last one would be refused.
    LoadedScene("Assets/A.vorla", 0);
    VorlaScene* additive = LoadedScene("Assets/B.vorla", 1);
    GameObject* root = NewRecordedHierarchy();
    // The new hierarchy may already be registered as a root, so it is taken out before being added
    // to the additive scene.
    if (TransformOf(root).IsSceneRoot())
        VorlaScene::RemoveRootFromScene(TransformOf(root), false);
    VorlaScene::AddRootToScene(*additive, TransformOf(root));
    const int32_t rootID = root->GetInstanceID();
    // Both recordings start after the setup, so they hold only what the unload causes.
    g_ComponentLog.clear();
    StartRecordingDeletions();

    ASSERT_TRUE(Manager().UnloadScene(additive));
    EXPECT_EQ(nullptr, Object::IDToPointer(rootID));
    EXPECT_EQ(kRecordedHierarchyDestructionLog, g_ComponentLog);
    EXPECT_EQ(kRecordedHierarchyDeletions, StopRecordingDeletions());
}

TEST_F(SceneManagerTest, AddingARectTransformReplacesTheTransformInItsPlace)
{
    for (bool underParent : {false, true})
    {
        SCOPED_TRACE(underParent ? "under a parent" : "a scene root");
        VorlaScene* scene = LoadedScene("Assets/A.vorla", 0);
        // The siblings before and after enclose the target, so a replacement that was removed and
        // appended at the end of the roots would show up as a wrong order.
        GameObject* before = Make("before", scene);
        GameObject* parent = underParent ? Make("parent", scene) : nullptr;
        GameObject* go = Make("target", scene, parent != nullptr ? &TransformOf(parent) : nullptr);
        GameObject* after = Make("after", scene);
        Transform* old = &TransformOf(go);
        old->SetLocalPosition(Vector3f(3.0f, 4.0f, 0.0f));
        GameObject* a = Make("a", scene, old);
        GameObject* b = Make("b", scene, old);
        const int32_t oldID = old->GetInstanceID();

        LogCapture log;
        core::string error;
        Vorla::Component* added = AddComponent(*go, TypeOf<UI::RectTransform>(), &error);
        EXPECT_TRUE(log.Text().empty()) << log.Text();
        EXPECT_TRUE(error.empty()) << error.c_str();
        ASSERT_NE(added, nullptr);
        UI::RectTransform* rect = static_cast<UI::RectTransform*>(added);
        EXPECT_EQ(rect, go->GetComponentPtrAtIndex(0));
        // A RectTransform also passes Is<Transform>, so a total of one proves that the old
        // transform has left the component list.
        int transforms = 0;
        for (int i = 0; i < go->GetComponentCount(); ++i)
            transforms += go->GetComponentPtrAtIndex(i)->Is<Transform>() ? 1 : 0;
        EXPECT_EQ(1, transforms);
        EXPECT_EQ(nullptr, Object::IDToPointer(oldID));

        EXPECT_EQ(parent != nullptr ? &TransformOf(parent) : nullptr, rect->GetParent());
        if (parent != nullptr)
        {
            EXPECT_EQ(rect, &TransformOf(parent).GetChild(0));
        }
        ASSERT_EQ(2, rect->GetChildrenCount());
        EXPECT_EQ(&TransformOf(a), &rect->GetChild(0));
        EXPECT_EQ(&TransformOf(b), &rect->GetChild(1));
        for (GameObject* child : {a, b})
        {
            EXPECT_EQ(rect, TransformOf(child).GetParent());
            EXPECT_EQ(rect->GetTransformHierarchy(), TransformOf(child).GetTransformHierarchy());
        }
        // The old local position (3, 4, 0) must survive the swap, and here it also gives an
        // anchored position of (3, 4).
        EXPECT_EQ(Vector2f(3.0f, 4.0f), rect->GetAnchoredPosition());
        EXPECT_EQ(Vector3f(3.0f, 4.0f, 0.0f), rect->GetLocalPosition());

        std::vector<Transform*> roots;
        scene->ForEachRoot([&](Transform& t) { roots.push_back(&t); });
        std::vector<Transform*> expected{&TransformOf(before)};
        // The middle root is the new rect itself in the first round and the untouched parent in
        // the second.
        expected.push_back(parent != nullptr ? &TransformOf(parent) : rect);
        expected.push_back(&TransformOf(after));
        EXPECT_EQ(expected, roots);
        for (GameObject* root : {before, parent != nullptr ? parent : go, after})
            DestroyObjectHighLevel(root);
        // Gives the second round a fresh manager. Ending on SetUp keeps the pairs matched, because
        // the framework calls TearDown once more after the test.
        TearDown();
        SetUp();
    }
}

// A damaged scene can give one game object two transforms: a scene root and
// one under a parent outside the scene. The kept one stays under its parent
// and never joins the scene's roots, so destroying the parent's hierarchy
// leaves no root pointing at a freed transform.
TEST_F(SceneManagerTest, MergingIntoATransformUnderAParentKeepsItOutOfTheSceneRoots)
{
    VorlaScene* scene = LoadedScene("Assets/A.vorla", 0);
    GameObject* parent = Make("parent", nullptr);
    GameObject* kept = Make("kept", nullptr, &TransformOf(parent));
    GameObject* merged = Make("merged", scene);
    GameObject* after = Make("after", scene);
    // The first transform is merged into the second, which stays where it is. They sit on two
    // separate objects here, and the merged one remains a scene root afterwards.
    MergeTransformComponents(TransformOf(merged), TransformOf(kept), false);
    ASSERT_FALSE(TransformOf(kept).IsSceneRoot());
    EXPECT_EQ(&TransformOf(parent), TransformOf(kept).GetParent());

    DestroyObjectHighLevel(parent);
    // The roots are walked only after the parent's hierarchy is gone, so a leftover entry for the
    // kept transform would appear here.
    std::vector<Transform*> roots;
    scene->ForEachRoot([&](Transform& t) { roots.push_back(&t); });
    EXPECT_EQ((std::vector<Transform*>{&TransformOf(merged), &TransformOf(after)}), roots);
    for (GameObject* go : {merged, after})
        DestroyObjectHighLevel(go);
}

TEST_F(SceneManagerTest, MergingMovesRootsInOrderAndUnloadsTheSource)
{
    VorlaScene* source = LoadedScene("Assets/A.vorla", 0);
    VorlaScene* destination = LoadedScene("Assets/B.vorla", 1);
    GameObject* d = Make("d", destination);
    GameObject* a = Make("a", source);
    GameObject* b = Make("b", source);
    Manager().MergeScenes(*source, *destination);
    std::vector<Transform*> roots;
    destination->ForEachRoot([&](Transform& t) { roots.push_back(&t); });
    // The destination's own root stays first and the source's roots follow in their old order. The
    // source scene is gone afterwards, which brings the scene count from two to one.
    EXPECT_EQ((std::vector<Transform*>{&TransformOf(d), &TransformOf(a), &TransformOf(b)}), roots);
    EXPECT_EQ(1, Manager().GetSceneCount());
    for (GameObject* go : {d, a, b})
        DestroyObjectHighLevel(go);
}

TEST_F(SceneManagerTest, LevelManagersComeFromTheLoadedObjectsOrAreMadeFresh)
{
    ManagerContextInitializeClasses();
    const Vorla::Type* renderSettings = TypeOf<RenderSettingsStandInTag>();
    ASSERT_EQ(renderSettings, GetManagerContext().m_ManagerTypes[kRenderSettings]);

    VorlaScene* scene = LoadedScene("Assets/A.vorla", 0);
    // Two objects of one type force the duplicate case: the first one queued becomes the scene's
    // manager and the second only produces the message.
    Object* first = Object::Produce(renderSettings, renderSettings, 0, kMemManager, kCreateObjectDefault);
    Object* second = Object::Produce(renderSettings, renderSettings, 0, kMemManager, kCreateObjectDefault);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(*first);
    queue.Add(*second);
    {
        LogCapture log;
        scene->ExtractLevelGameManagers(&queue);
        EXPECT_NE(std::string::npos, log.Text().find("Multiple managers are loaded of type: RenderSettings"));
    }
    // Level managers come after the global ones in the numbering, so the global count is
    // subtracted to get an index that starts at 0 within the scene.
    EXPECT_EQ(first, scene->GetLevelGameManager(kRenderSettings - kGlobalManagerCount));
    // The scene did not take the duplicate, so the test destroys it.
    DestroySingleObject(second);

    // Without one in the file, a default manager is made and named after its type.
    VorlaScene* fresh = Manager().CreateScene();
    Object* made = fresh->GetLevelGameManager(kRenderSettings - kGlobalManagerCount);
    ASSERT_NE(nullptr, made);
    EXPECT_NE(first, made);
    EXPECT_EQ(renderSettings, made->GetType());

    ASSERT_TRUE(Manager().SetActiveScene(scene));
    // Activating a scene publishes its level managers in the global context. Unloading a scene
    // that is not active must leave that entry alone, while unloading the active scene's managers
    // must clear it.
    EXPECT_EQ(first, GetManagerPtrFromContext(kRenderSettings));
    EXPECT_TRUE(Manager().UnloadScene(fresh));
    EXPECT_EQ(first, GetManagerPtrFromContext(kRenderSettings));
    scene->UnloadLevelGameManagers();
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(kRenderSettings));
}

TEST_F(SceneManagerTest, CullSceneMaskIsTheTransformsSceneElseTheActiveOneElseAllBits)
{
    GameObject* loose = Make("loose", nullptr);
    GameObject* bare = NewPlayerTestGameObject("bare");
    Vorla::Component* transform = bare->GetComponentPtrAtIndex(0);
    // The transform is taken out of the container before it is destroyed, so the object is left
    // without a transform and without a pointer to a freed one.
    bare->GetComponentContainerInternal().erase(bare->GetComponentContainerInternal().begin());
    DestroySingleObject(transform);
    // No scene exists yet, so neither the transform nor an active scene can supply a mask and all
    // 64 bits are set.
    EXPECT_EQ(~uint64_t(0), loose->GetCullSceneMask());

    VorlaScene* first = LoadedScene("Assets/A.vorla", 0);
    VorlaScene* second = LoadedScene("Assets/B.vorla", 1);
    EXPECT_EQ(uint64_t(1) << 63, first->GetSceneCullingMask());
    // The two masks share no bit (0 and 2 against 4 and 5), so each result below shows which scene
    // it came from.
    first->SetSceneCullingMask(0x5);
    second->SetSceneCullingMask(0x30);
    GameObject* root = Make("root", second);
    GameObject* child = Make("child", nullptr, &TransformOf(root));
    ASSERT_TRUE(Manager().SetActiveScene(first));
    // The child was made without a scene and gets the mask through its root, which lies in the
    // second scene, even though the first is active.
    EXPECT_EQ(0x30u, child->GetCullSceneMask());
    EXPECT_EQ(0x30u, root->GetCullSceneMask());
    ASSERT_EQ(nullptr, TransformOf(loose).GetScene());
    // A transform outside any scene and an object with no transform at all both fall back to the
    // active scene's mask.
    EXPECT_EQ(0x5u, loose->GetCullSceneMask());
    EXPECT_EQ(0x5u, bare->GetCullSceneMask());
    DestroySingleObject(bare);
}
