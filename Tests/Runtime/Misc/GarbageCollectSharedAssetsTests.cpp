/*
 * Checks which loaded objects GarbageCollectSharedAssets destroys and which it keeps. Each case
 * builds a small graph of objects, notes their instance IDs, runs a collection and asks by ID what
 * is still loaded, because the pointer to a destroyed object can no longer be read. The fixture's
 * Collect helper takes the counts from the console lines, so the printed numbers are tested along
 * with the survivors. Hooks, callbacks and managers are process-wide, so what a case installs is
 * taken out again by the case or by TearDown. The last case reaches the same collection through
 * the preload queue.
 */
#include "Runtime/Misc/GarbageCollectSharedAssets.h"

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/AssetReferenceStorage.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/PreloadManager/UnloadUnusedAssetsOperation.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>
#include <unistd.h>

namespace
{
// Collect recognises the collector's two lines by these formats, so they must change together with
// the logged ones. Without a match the counts stay at -1 and the expectations in Collect fail.
const char* const kUnloadingFormat = "\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n";
const char* const kTotalFormat =
    "Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: %f ms)\n\n";

class GarbageCollectSharedAssetsTest : public ::testing::Test
{
protected:
    // The classes are registered before any object is produced, and the scene manager is rebuilt
    // so that a case does not start with the scenes of an earlier one.
    void SetUp() override
    {
        EnsurePlayerObjectClasses();
        ManagerContextInitializeClasses();
        StaticDestroyRuntimeSceneManager();
        StaticInitializeRuntimeSceneManager();
        InitializeBatchDelete();
        // Earlier tests in the same process leave unreferenced objects; collect
        // them first so each case counts only its own.
        LogCapture quiet;
        GarbageCollectSharedAssets(false);
    }
    void TearDown() override
    {
        // Runs even when a failed ASSERT has left a case early, so hooks that point at a fake on
        // that case's stack are not called by the next case.
        SetManagedLivenessHooks({});
        CleanupBatchDelete();
    }

    // The tag chooses the class, and callers cast the result to the concrete type where they need
    // its fields. Passing true for persistent marks the object as loaded from a file although no
    // file stands behind it.
    template<class Tag>
    static Object* NewStandIn(bool persistent, int hideFlags = 0)
    {
        Object* object = Object::Produce(TypeOf<Tag>(), TypeOf<Tag>(), 0, kMemBaseObject, kCreateObjectDefault);
        object->SetIsPersistent(persistent);
        object->SetHideFlags(static_cast<Object::HideFlags>(hideFlags));
        return object;
    }
    static Object* NewTexture(bool persistent, int hideFlags = 0) { return NewStandIn<Texture2DStandInTag>(persistent, hideFlags); }

    // The transform is added first, so it has index 0 and the given component index 1; later cases
    // read and remove components by these indices. With null the game object has only its
    // transform. The result is a scene object until the caller marks its parts persistent.
    static GameObject* NewGameObjectWith(Vorla::Component* component)
    {
        GameObject* go = NewPlayerTestObject<GameObject>();
        go->Reset();
        Transform* t = NewPlayerTestObject<Transform>();
        t->Reset();
        go->AddComponentInternal(t);
        if (component != nullptr)
            go->AddComponentInternal(component);
        return go;
    }

    // Collects and reports what the two console lines said.
    static int Collect(bool includeManagedObjects, int* objectsNow = nullptr)
    {
        // The capture has to exist before the collection starts, or the two lines would be missed.
        LogCapture log;
        GarbageCollectSharedAssets(includeManagedObjects);
        std::vector<LogCapture::Line> lines = log.Lines();
        // Starting at -1 keeps a missing line apart from a collection that unloaded nothing, which
        // prints 0.
        int unloaded = -1;
        int now = -1;
        size_t totals = 0;
        for (const LogCapture::Line& line : lines)
        {
            if (line.format == kUnloadingFormat)
            {
                // Both numbers must be read: a line with "Unloading 5 unused" and "now: 12." gives
                // unloaded 5 and now 12.
                EXPECT_EQ(2, sscanf(line.text.c_str(), "\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.", &unloaded, &now));
            }
            if (line.format == kTotalFormat)
            {
                ++totals;
                // The times vary from run to run, so only their form is checked; the character
                // class also rejects a negative or non-numeric time.
                EXPECT_TRUE(std::regex_match(line.text, std::regex("Total: [0-9.]+ ms \\(FindLiveObjects: [0-9.]+ ms CreateObjectMapping: [0-9.]+ ms "
                                                                   "MarkObjects: [0-9.]+ ms  DeleteObjects: [0-9.]+ ms\\)\n\n")))
                    << line.text;
            }
        }
        EXPECT_EQ(1u, totals);
        // The printed count is compared with the real one directly after the collection, before
        // anything else can create or destroy objects.
        EXPECT_EQ(static_cast<int>(Object::GetLoadedObjectCount()), now);
        if (objectsNow != nullptr)
            *objectsNow = now;
        return unloaded;
    }

    // Looks only among loaded objects. InstanceIDToObject would load a collected asset from its
    // file again and make it appear to have survived.
    static bool Alive(int32_t instanceID) { return Object::IDToPointer(instanceID) != nullptr; }
};
} // namespace

TEST_F(GarbageCollectSharedAssetsTest, UnreferencedAssetsGoAndWhatIsInUseStays)
{
    // A scene component's reference keeps a loaded texture.
    Object* sceneTexture = NewTexture(true);
    // The chain is game object, component, texture. The game object is not persistent, and it
    // stays although nothing refers to it.
    TestReferencer* referencer = NewPlayerTestObject<TestReferencer>();
    referencer->m_Target = PPtr<Object>(sceneTexture->GetInstanceID());
    GameObject* go = NewGameObjectWith(referencer);

    // A material that nothing uses goes with the texture only it uses.
    TestAsset* material = static_cast<TestAsset*>(NewStandIn<TestAsset>(true));
    Object* materialTexture = NewTexture(true);
    material->m_Other = PPtr<Object>(materialTexture->GetInstanceID());

    // Being created at run time does not protect a texture: this one goes, while the next two stay
    // because of their flag, one created and one marked as loaded.
    Object* scriptTexture = NewTexture(false);
    Object* keptScriptTexture = NewTexture(false, Object::kDontUnloadUnusedAsset);
    Object* neverUnloadedLoadedTexture = NewTexture(true, Object::kDontUnloadUnusedAsset);

    // Managers stay, but the resource list keeps nothing alive; a scene keeps
    // its level managers.
    ResourceManager* resources = static_cast<ResourceManager*>(
        Object::Produce(TypeOf<ResourceManager>(), TypeOf<ResourceManager>(), 0, kMemManager, kCreateObjectDefault));
    Object* resourceTexture = NewTexture(true);
    resources->m_Container.insert({"textures/stone", PPtr<Object>(resourceTexture->GetInstanceID())});
    SetManagerPtrInContext(kResourceManager, resources);
    VorlaScene* scene = GetSceneManager().CreateScene();
    // The context numbers the global managers first, so subtracting their count turns the context
    // slot into the index within the scene.
    Object* levelManager = scene->GetLevelGameManager(kRenderSettings - kGlobalManagerCount);
    ASSERT_NE(nullptr, levelManager);
    // Produced directly and attached to no scene, so unlike the one above it has nothing to keep
    // it.
    Object* strayLevelManager = NewStandIn<RenderSettingsStandInTag>(false);

    // Another system's tracked reference keeps an asset until released.
    Object* trackedTexture = NewTexture(false);
    // Allocated on the heap so that the reference can be ended with delete halfway through the
    // case.
    auto* tracked = new AssetReference(trackedTexture->GetInstanceID());

    // The IDs are collected now, since the pointers to the objects in the second list are invalid
    // after the collection.
    const std::vector<int32_t> kept = {sceneTexture->GetInstanceID(), go->GetInstanceID(), referencer->GetInstanceID(),
                                       keptScriptTexture->GetInstanceID(), neverUnloadedLoadedTexture->GetInstanceID(),
                                       resources->GetInstanceID(), levelManager->GetInstanceID(), trackedTexture->GetInstanceID()};
    const std::vector<int32_t> gone = {material->GetInstanceID(), materialTexture->GetInstanceID(),
                                       scriptTexture->GetInstanceID(), strayLevelManager->GetInstanceID(),
                                       resourceTexture->GetInstanceID()};
    const int before = static_cast<int>(Object::GetLoadedObjectCount());

    int now = 0;
    // Five objects go: the material, its texture, the script's texture, the stray level manager
    // and the texture in the resource list. The exact count also catches an object that is
    // destroyed without being in either list.
    EXPECT_EQ(static_cast<int>(gone.size()), Collect(false, &now));
    EXPECT_EQ(before - static_cast<int>(gone.size()), now);
    for (int32_t id : kept)
        EXPECT_TRUE(Alive(id)) << id;
    for (int32_t id : gone)
        EXPECT_FALSE(Alive(id)) << id;

    // Nothing more is unreached the second time.
    EXPECT_EQ(0, Collect(false));

    const int32_t trackedID = trackedTexture->GetInstanceID();
    EXPECT_EQ(1u, AssetReferenceStorage::Get().GetReferenceCount(trackedID));
    // Ending the only tracked reference takes the count from 1 to 0, and the next collection
    // removes just this texture.
    delete tracked;
    EXPECT_EQ(0u, AssetReferenceStorage::Get().GetReferenceCount(trackedID));
    EXPECT_EQ(1, Collect(false));
    EXPECT_FALSE(Alive(trackedID));

    // The manager context outlives the case, so the slot is emptied for the cases that follow.
    SetManagerPtrInContext(kResourceManager, nullptr);
}

TEST_F(GarbageCollectSharedAssetsTest, LoadedGameObjectsAndTheirHierarchyStayTogether)
{
    // A game object loaded from a file (a prefab) that a scene component refers to.
    TestReferencer* user = NewPlayerTestObject<TestReferencer>();
    NewGameObjectWith(user);
    TestReferencer* prefabPart = NewPlayerTestObject<TestReferencer>();
    GameObject* prefab = NewGameObjectWith(prefabPart);
    GameObject* child = NewGameObjectWith(nullptr);
    // The user refers only to the prefab's game object. The child can be reached solely through
    // the link between the two transforms, so its survival shows that the hierarchy is followed.
    child->QueryComponent<Transform>()->SetParent(prefab->QueryComponent<Transform>(), Transform::kSetParentKeepLocalPose);
    Object* prefabTexture = NewTexture(true);
    prefabPart->m_Target = PPtr<Object>(prefabTexture->GetInstanceID());
    std::vector<Object*> prefabObjects = {prefab, prefab->QueryComponent<Transform>(), prefabPart, child,
                                          child->QueryComponent<Transform>()};
    // Marked only after the prefab is assembled. Left as scene objects they would stay without any
    // reference, and the case would prove nothing.
    for (Object* object : prefabObjects)
        object->SetIsPersistent(true);
    user->m_Target = PPtr<Object>(prefab->GetInstanceID());

    // The same shape that nothing refers to goes entirely.
    GameObject* unused = NewGameObjectWith(NewPlayerTestObject<TestReferencer>());
    std::vector<int32_t> unusedIDs;
    // Index 0 is the transform and index 1 the referencer, so with the game object these are the
    // three objects that have to go.
    for (Object* object : {static_cast<Object*>(unused), static_cast<Object*>(unused->GetComponentPtrAtIndex(0)),
                           static_cast<Object*>(unused->GetComponentPtrAtIndex(1))})
    {
        object->SetIsPersistent(true);
        unusedIDs.push_back(object->GetInstanceID());
    }

    // Three is the unused game object with its two components; the prefab's five objects and its
    // texture are not among them.
    EXPECT_EQ(3, Collect(false));
    for (Object* object : prefabObjects)
        EXPECT_TRUE(Alive(object->GetInstanceID()));
    EXPECT_TRUE(Alive(prefabTexture->GetInstanceID()));
    for (int32_t id : unusedIDs)
        EXPECT_FALSE(Alive(id));
}

TEST_F(GarbageCollectSharedAssetsTest, AssetsLoadedFromAFileGoTogetherAndComeBackWhenUsedAgain)
{
    // Both managers are needed for loading by path and are taken down in reverse order at the end
    // of the case.
    InitializeAsyncReadManager();
    InitPathNamePersistentManager();
    const std::string folder = MakeTestFolder("gc");
    ASSERT_FALSE(folder.empty());
    const core::string path = core::string(folder.c_str()) + "/sharedassets9.assets";
    {
        // A material (1) using a texture (2), and a texture (3) nothing uses.
        TestAsset* material = static_cast<TestAsset*>(NewStandIn<TestAsset>(false));
        Object* texture = NewTexture(false);
        Object* spare = NewTexture(false);
        material->m_Other = PPtr<Object>(texture->GetInstanceID());
        material->m_Amount = 0.5f;
        // The numbers given to AddObject are the file IDs by which the objects are looked up
        // below.
        SerializedFileWriter writer(true);
        writer.AddObject(*material, 1);
        writer.AddObject(*texture, 2);
        writer.AddObject(*spare, 3);
        ASSERT_TRUE(writer.WriteToFile(path));
        // The originals are destroyed once the file is written, so what is found later can only
        // have been loaded from it.
        for (Object* object : {static_cast<Object*>(material), texture, spare})
            DestroySingleObject(object);
    }
    PersistentManager& manager = GetPersistentManager();
    // Asking for an ID does not load the object. The casts and InstanceIDToObject calls below do
    // that.
    const int32_t materialID = manager.GetInstanceIDFromPathAndFileID(path, 1);
    const int32_t textureID = manager.GetInstanceIDFromPathAndFileID(path, 2);
    const int32_t spareID = manager.GetInstanceIDFromPathAndFileID(path, 3);
    TestAsset* material = dynamic_instanceID_cast<TestAsset>(materialID);
    ASSERT_NE(nullptr, material);
    ASSERT_NE(nullptr, InstanceIDToObject(spareID));
    // The reference was written as file ID 2 and must come back as the instance ID that the
    // persistent manager gives that object.
    ASSERT_EQ(textureID, material->m_Other.GetInstanceID());
    ASSERT_NE(nullptr, InstanceIDToObject(textureID));
    EXPECT_TRUE(material->IsPersistent());

    // A scene component using the material keeps both; the unused texture goes.
    TestReferencer* user = NewPlayerTestObject<TestReferencer>();
    user->m_Target = PPtr<Object>(materialID);
    GameObject* go = NewGameObjectWith(user);
    // Only the spare texture goes; the texture in use is kept through the material, two steps away
    // from the component.
    EXPECT_EQ(1, Collect(false));
    EXPECT_TRUE(Alive(materialID));
    EXPECT_TRUE(Alive(textureID));
    EXPECT_FALSE(Alive(spareID));

    // Without the user the material goes with its texture, and both load again.
    go->RemoveComponentAtIndex(1);
    DestroySingleObject(user);
    EXPECT_EQ(2, Collect(false));
    EXPECT_FALSE(Alive(materialID));
    EXPECT_FALSE(Alive(textureID));
    // The ID stays valid across the unloading but the old pointer does not, so the material is
    // fetched again. Its 0.5 can now only come from the file.
    material = dynamic_instanceID_cast<TestAsset>(materialID);
    ASSERT_NE(nullptr, material);
    EXPECT_FLOAT_EQ(0.5f, material->m_Amount);
    EXPECT_NE(nullptr, InstanceIDToObject(textureID));
    // Nothing refers to the reloaded pair, so both go again.
    EXPECT_EQ(2, Collect(false));

    // Restarted before the persistent manager is cleaned up, and left initialised because TearDown
    // cleans it up once more.
    CleanupBatchDelete();
    InitializeBatchDelete();
    CleanupPersistentManager();
    CleanupAsyncReadManager();
}

// Neither bundle has a reference or a flag, so only its class can keep it. The plain texture shows
// that the pass did collect.
TEST_F(GarbageCollectSharedAssetsTest, AssetBundlesAreNeverUnloaded)
{
    Object* loadedBundle = NewStandIn<AssetBundleStandInTag>(true);
    Object* madeBundle = NewStandIn<AssetBundleStandInTag>(false);
    const int32_t unusedID = NewTexture(true)->GetInstanceID();
    EXPECT_EQ(1, Collect(false));
    EXPECT_TRUE(Alive(loadedBundle->GetInstanceID()));
    EXPECT_TRUE(Alive(madeBundle->GetInstanceID()));
    EXPECT_FALSE(Alive(unusedID));
}

namespace
{
// Holds both sides of the fake: the IDs it will report, set by the case, and what the collector
// did with the hooks. A capacity of -1 means that no pass has begun.
struct FakeLiveness
{
    std::vector<int32_t> fromStatics;
    // Reported when the pass starts from this object's script object.
    int32_t rootObject = 0;
    std::vector<int32_t> fromRoot;
    int capacity = -1;
    int begun = 0, ended = 0, rootsAsked = 0;
    bool worldCallbacksGiven = false;
    std::vector<std::string> willDestroy;
    ManagedLivenessHooks::Report report = nullptr;
    void* reportUserData = nullptr;
};
// FakeBegin and FakeWillDestroy receive no pass pointer and find the fake here; the other hooks
// get it as their pass argument.
FakeLiveness* s_Fake = nullptr;

// Keeps the report callback and its user data for the hooks that follow, and returns the fake as
// the pass handle the collector hands back to them.
void* FakeBegin(int capacity, ManagedLivenessHooks::Report report, void* userData, void (*started)(), void (*stopped)())
{
    s_Fake->capacity = capacity;
    s_Fake->report = report;
    s_Fake->reportUserData = userData;
    s_Fake->worldCallbacksGiven = started != nullptr && stopped != nullptr;
    ++s_Fake->begun;
    return s_Fake;
}
// Counts every object the pass is started from, but reports IDs only for the one chosen as root.
void FakeFromObject(Object& object, void* pass)
{
    FakeLiveness& fake = *static_cast<FakeLiveness*>(pass);
    ++fake.rootsAsked;
    if (object.GetInstanceID() == fake.rootObject)
        fake.report(fake.fromRoot.data(), static_cast<int>(fake.fromRoot.size()), fake.reportUserData);
}
void FakeFromStatics(void* pass)
{
    FakeLiveness& fake = *static_cast<FakeLiveness*>(pass);
    fake.report(fake.fromStatics.data(), static_cast<int>(fake.fromStatics.size()), fake.reportUserData);
}
void FakeEnd(void* pass) { ++static_cast<FakeLiveness*>(pass)->ended; }
// Only the class name is kept, because the object is gone by the time the case looks at the list.
void FakeWillDestroy(Object& behaviour)
{
    // Still alive when told.
    EXPECT_NE(nullptr, Object::IDToPointer(behaviour.GetInstanceID()));
    s_Fake->willDestroy.push_back(behaviour.GetClassName());
}
} // namespace

TEST_F(GarbageCollectSharedAssetsTest, ScriptObjectsKeepWhatTheManagedLivenessPassReports)
{
    FakeLiveness fake;
    // Set before the hooks are installed, since FakeBegin reads it without checking for null.
    s_Fake = &fake;
    SetManagedLivenessHooks({&FakeBegin, &FakeFromObject, &FakeFromStatics, &FakeEnd, &FakeWillDestroy});

    // A script component whose script object holds a texture.
    MonoBehaviourStandIn* behaviour = static_cast<MonoBehaviourStandIn*>(NewStandIn<MonoBehaviourStandInTag>(false));
    NewGameObjectWith(behaviour);
    Object* heldTexture = NewTexture(true);
    Object* script = NewStandIn<TestAsset>(true);
    // Two kinds of reference are set up: the script asset is held by an ordinary field of the
    // behaviour, while the texture is known only through what the fake reports.
    behaviour->m_Target = PPtr<Object>(script->GetInstanceID());
    fake.rootObject = behaviour->GetInstanceID();
    fake.fromRoot = {heldTexture->GetInstanceID()};
    // A script object without game object, held by a live script variable.
    Object* held = NewStandIn<MonoBehaviourStandInTag>(false);
    // The entries 0 and 123456 were not taken from an object made here; the counts below must come
    // out the same with them in the list.
    fake.fromStatics = {held->GetInstanceID(), 0, 123456};
    const int32_t unheldID = NewStandIn<MonoBehaviourStandInTag>(false)->GetInstanceID();
    const int32_t unreferencedTextureID = NewTexture(true)->GetInstanceID();

    // Taken after the last object is made, because the collector must pass the number of loaded
    // objects as the capacity.
    const int live = static_cast<int>(Object::GetLoadedObjectCount());
    EXPECT_EQ(2, Collect(true));
    EXPECT_EQ(live, fake.capacity);
    EXPECT_TRUE(fake.worldCallbacksGiven);
    EXPECT_EQ(1, fake.begun);
    EXPECT_EQ(1, fake.ended);
    // One is the behaviour on the game object, the other the one reported from the statics, so
    // objects found by the pass are followed in turn.
    EXPECT_EQ(2, fake.rootsAsked);   // both reached script behaviours
    for (Object* object : {static_cast<Object*>(behaviour), heldTexture, script, held})
        EXPECT_TRUE(Alive(object->GetInstanceID())) << object->GetClassName();
    EXPECT_FALSE(Alive(unheldID));
    EXPECT_FALSE(Alive(unreferencedTextureID));
    // Two objects went, but only the unheld behaviour is announced; the texture is no script
    // object.
    EXPECT_EQ((std::vector<std::string>{"MonoBehaviour"}), fake.willDestroy);

    // Without the managed objects no pass runs and what only scripts held goes;
    // the behaviour's own references still keep its script.
    const int32_t heldID = held->GetInstanceID();
    const int32_t heldTextureID = heldTexture->GetInstanceID();
    // The two are the behaviour held by the static and the texture held by the script object. The
    // count of begun passes stays at 1.
    EXPECT_EQ(2, Collect(false));
    EXPECT_EQ(1, fake.begun);
    EXPECT_FALSE(Alive(heldID));
    EXPECT_FALSE(Alive(heldTextureID));
    EXPECT_TRUE(Alive(script->GetInstanceID()));
    s_Fake = nullptr;
}

namespace
{
Object* s_CreatedWhileMarking = nullptr;
// Runs while the collector marks its roots, so the new object appears in the middle of a pass.
void CreateObjectWhileMarking(GarbageCollectorThreadState&)
{
    s_CreatedWhileMarking = NewPlayerTestObject<TestAsset>();
}
} // namespace

TEST_F(GarbageCollectSharedAssetsTest, ObjectsCreatedWhileMarkingAreReportedAndUnreachedOnesStillGo)
{
    const int32_t unusedID = NewTexture(true)->GetInstanceID();
    GlobalCallbacks::Get().garbageCollectSharedAssetsMarkRoots.Register(&CreateObjectWhileMarking);
    LogCapture log;
    // Called directly, because Collect keeps its log to itself and this case has to look for the
    // warning.
    GarbageCollectSharedAssets(false);
    // Removed right after the single pass, or collections in later cases would create objects as
    // well.
    GlobalCallbacks::Get().garbageCollectSharedAssetsMarkRoots.Unregister(&CreateObjectWhileMarking);
    EXPECT_EQ(1u, log.Count("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes."));
    EXPECT_FALSE(Alive(unusedID));
    ASSERT_NE(nullptr, s_CreatedWhileMarking);
    // Nothing refers to the new object, yet this pass must leave it alone. The collection in the
    // next SetUp can take it.
    EXPECT_TRUE(Alive(s_CreatedWhileMarking->GetInstanceID()));
}

namespace
{
// Atomic because Perform may read it on another thread than the one that runs the collection.
std::atomic<int> s_Collections{0};
void CountCollection(GarbageCollectorThreadState&) { ++s_Collections; }

// Notes how many collections had run when its Perform started; -1 means that Perform was not
// called.
class RecordingOperation : public PreloadManagerOperation
{
public:
    RecordingOperation() : PreloadManagerOperation(kMemTempAlloc) {}
    void Perform() override { collectionsBeforePerform = s_Collections.load(); }
    void IntegrateMainThread() override { m_Progress = 1.0f; }
    int collectionsBeforePerform = -1;
};
} // namespace

TEST_F(GarbageCollectSharedAssetsTest, UnloadOperationCollectsOnTheMainThreadBeforeTheNextPerform)
{
    const int32_t unusedID = NewTexture(true)->GetInstanceID();
    s_Collections = 0;
    GlobalCallbacks::Get().garbageCollectSharedAssetsMarkRoots.Register(&CountCollection);
    LogCapture log;
    // Creating the operation also queues it: only the second one is added by hand, yet both
    // complete. It therefore stands ahead of the recording one.
    UnloadUnusedAssetsOperation* unload = CreateUnloadUnusedAssetsOperation(true);
    RecordingOperation* next = VORLA_NEW(RecordingOperation, kMemTempAlloc)();
    GetPreloadManager().AddToQueue(next);
    EXPECT_FALSE(unload->GetAllowParallelExecution());
    EXPECT_TRUE(unload->GetIncludeManagedObjects());
    // One of the two references belongs to this case and is given back with Release at the end.
    EXPECT_EQ(2, unload->GetRefCount());
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    GlobalCallbacks::Get().garbageCollectSharedAssetsMarkRoots.Unregister(&CountCollection);

    EXPECT_TRUE(unload->IsDone());
    EXPECT_FLOAT_EQ(1.0f, unload->GetProgress());
    // A value of 0 would mean that the next operation started before the unloading had collected.
    EXPECT_EQ(1, next->collectionsBeforePerform);
    EXPECT_EQ(1, s_Collections.load());
    EXPECT_FALSE(Alive(unusedID));
    EXPECT_TRUE(log.Contains("\nUnloading 1 unused Assets to reduce memory usage."));
    // Both operations are released only after their last results have been read, and the preload
    // manager goes after them.
    unload->Release();
    next->Release();
    ReleasePreloadManager();
}
