/*
 * Checks immediate destruction of objects: the order in which they go, how long lists are batched,
 * and which requests are refused. A destroy call unregisters its objects on the calling thread and
 * hands them in batches to a worker thread that runs the destructors. An observer on the worker
 * records what it handles, so a test has to join the worker before it reads the full record.
 * Refused requests are recognised by their log text and by objects and component counts that stay
 * as they were.
 */
#include "Runtime/BaseClasses/BatchDelete.h"

#include "Tests/Runtime/Transform/TransformTestFixture.h"
#include "Tests/Support/LogCapture.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>

namespace
{
// Guards the two records below, which the worker writes and the test thread reads.
std::mutex g_DeletedMutex;
std::vector<Object*> g_Deleted;
std::thread::id g_WorkerThread;

// Runs on the worker. The pointer later serves as a lookup key and is not followed, because the
// object may be gone by then.
void RecordDeletion(Object* object)
{
    std::lock_guard<std::mutex> lock(g_DeletedMutex);
    g_Deleted.push_back(object);
    g_WorkerThread = std::this_thread::get_id();
}

class BatchDeleteTest : public TransformTest
{
protected:
    void SetUp() override
    {
        TransformTest::SetUp();
        g_Deleted.clear();
        // The observer is in place before the worker starts, so the first object is recorded as
        // well.
        SetBatchDeleteWorkerObserver(&RecordDeletion);
        InitializeBatchDelete();
    }
    void TearDown() override
    {
        // Joining first means that the worker is no longer running when the observer is taken
        // away.
        CleanupBatchDelete();
        SetBatchDeleteWorkerObserver(nullptr);
        TransformTest::TearDown();
    }
    // Joins the worker so that every committed batch has run.
    std::vector<std::string> DrainAndName()
    {
        // Cleanup returns after the worker has finished, so the record can then be read without
        // the lock. Starting again leaves a running system for TearDown to clean up.
        CleanupBatchDelete();
        InitializeBatchDelete();
        std::vector<std::string> names;
        // An object that was not named gives an empty string, which does not matter to tests that
        // look at the count alone.
        for (Object* object : g_Deleted)
            names.push_back(m_Names[object]);
        return names;
    }
    void Name(Transform* t, const std::string& name)
    {
        m_Names[t] = name + ".Transform";
        m_Names[t->GetGameObjectPtr()] = name;
    }
    // Takes an object that the test destroys itself off the fixture's list, so that it is not
    // handled again at teardown. It must be on the list, and still alive, when this is called.
    void Forget(Transform* t) { m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), t->GetGameObjectPtr())); }

    std::map<Object*, std::string> m_Names;
};

TEST_F(BatchDeleteTest, HierarchyGoesChildrenFirstComponentsBeforeTheirGameObjects)
{
    Transform* root = Make("root");
    Transform* a = Make("a", root);
    Transform* a1 = Make("a1", a);
    Transform* b = Make("b", root);
    for (auto [t, name] : {std::pair{root, "root"}, {a, "a"}, {a1, "a1"}, {b, "b"}})
        Name(t, name);
    // The IDs are saved now because the pointers must not be followed once the objects are
    // destroyed.
    const int32_t rootID = root->GetGameObjectPtr()->GetInstanceID();
    const int32_t a1ID = a1->GetInstanceID();
    for (Transform* t : {root, a, a1, b})
        Forget(t);

    DestroyObjectHighLevel(Object::IDToPointer(rootID));
    EXPECT_EQ(Object::IDToPointer(rootID), nullptr);
    EXPECT_EQ(Object::IDToPointer(a1ID), nullptr);
    // Children go before their parent and siblings keep their order, so a1 precedes a, and the
    // whole branch of a precedes b. Within one game object the transform goes first.
    const std::vector<std::string> expected = {"a1.Transform", "a1", "a.Transform", "a",
                                               "b.Transform",  "b",  "root.Transform", "root"};
    EXPECT_EQ(DrainAndName(), expected);
    EXPECT_NE(g_WorkerThread, std::this_thread::get_id());
}

TEST_F(BatchDeleteTest, LongListsAreSplitIntoBatchesOf256)
{
    // Objects that log nothing: the worker runs their destructors while the
    // main thread commits the next batch.
    std::vector<int32_t> ids;
    for (int i = 0; i < 600; ++i)
        ids.push_back(NewTestObject<OtherTestObject>()->GetInstanceID());
    ids.push_back(123456);  // unknown: an empty slot
    // With 601 entries and room for 256 in a batch, the list takes three batches, the last one
    // partly filled.
    BatchDeleteObjectInternal(ids.data(), static_cast<int>(ids.size()));
    for (int32_t id : ids)
        EXPECT_EQ(Object::IDToPointer(id), nullptr);
    DrainAndName();
    // The unknown ID is passed over and does not reach the observer, so the count is 600 and not
    // 601.
    EXPECT_EQ(g_Deleted.size(), 600u);
}

// Atomic because the test thread sets it while the worker is polling it.
std::atomic<bool> g_WorkerReleased{false};
std::string g_WorkerName;

// Holds the worker on its first object until the test lets it go.
void RecordDeletionAfterRelease(Object* object)
{
    // The name is taken once, on the first object. The test reads it after the worker has been
    // joined, so it needs no lock.
    if (g_WorkerName.empty())
    {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        g_WorkerName = name;
    }
    while (!g_WorkerReleased.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    RecordDeletion(object);
}

TEST_F(BatchDeleteTest, CleanupWritesTheEndMarkerAndJoinsTheWorkerAfterEveryBatch)
{
    g_WorkerReleased = false;
    g_WorkerName.clear();
    // Swapped in while no batch is pending, so the worker meets this observer on its very first
    // object.
    SetBatchDeleteWorkerObserver(&RecordDeletionAfterRelease);
    std::vector<int32_t> ids;
    for (int i = 0; i < 600; ++i)
        ids.push_back(NewTestObject<OtherTestObject>()->GetInstanceID());
    BatchDeleteObjectInternal(ids.data(), static_cast<int>(ids.size()));
    // Unregistered at once; the destructors wait on the held worker.
    EXPECT_EQ(Object::IDToPointer(ids.back()), nullptr);
    // The worker is held before it records anything, so this stays empty however the threads are
    // scheduled.
    EXPECT_TRUE(g_Deleted.empty());

    // The release has to come before the cleanup, which waits for the worker and would otherwise
    // not return.
    g_WorkerReleased = true;
    CleanupBatchDelete();
    EXPECT_FALSE(IsBatchDeleteInitialized());
    // The 600 objects need three batches, so a worker that stopped at the first or second would
    // leave the count short.
    EXPECT_EQ(g_Deleted.size(), 600u);
    // The system keeps the first 15 characters of a thread's name.
    EXPECT_EQ(g_WorkerName, std::string("BatchDeleteObjects").substr(0, 15));
}

TEST_F(BatchDeleteTest, RefusalsAreLoggedAndLeaveTheObjects)
{
    // With the transform the holder has three components, and FlareLayer requires Camera. This is
    // what makes the removal of Camera fail below.
    Transform* t = Make("holder", nullptr, {TypeOf<Camera>(), TypeOf<FlareLayer>()});
    GameObject& go = t->GetGameObject();
    LogCapture log;

    DestroyObjectHighLevel(t);
    EXPECT_TRUE(log.Contains("Can't destroy Transform component of 'holder'. If you want to destroy the game object, "
                             "please call 'Destroy' on the game object instead. Destroying the transform component is "
                             "not allowed."));
    log.Clear();
    // The second argument changes the wording: this message writes Transform with a capital in its
    // last sentence, where the one above does not.
    DestroyObjectHighLevel(t, true);
    EXPECT_TRUE(log.Contains("Can't destroy Transform component of 'holder'. If you want to destroy the game object, "
                             "please call 'Destroy' on the game object instead. Destroying the Transform component is "
                             "not allowed."));

    Vorla::Component* component = go.QueryComponentByExactType(TypeOf<Camera>());
    log.Clear();
    DestroyObjectHighLevel(component);
    EXPECT_TRUE(log.Contains("Can't remove Camera because FlareLayer depends on it"));

    log.Clear();
    // Both kinds of target are tried under the restriction, and the former setting is put back
    // before the results are checked.
    const ExecutionRestrictions previous = SetExecutionRestrictions(kDisableImmediateDestruction);
    DestroyObjectHighLevel(component, true);
    DestroyObjectHighLevel(&go);
    SetExecutionRestrictions(previous);
    EXPECT_TRUE(log.Contains("Destroying components immediately is not permitted during physics trigger/contact, "
                             "animation event callbacks or OnValidate. You must use Destroy instead."));
    EXPECT_TRUE(log.Contains("Destroying GameObjects immediately is not permitted during physics trigger/contact, "
                             "animation event callbacks or OnValidate. You must use Destroy instead."));
    // Transform, Camera and FlareLayer are still there after the refusals so far.
    EXPECT_EQ(go.GetComponentCount(), 3);

    // The flag is set for one check and then removed, so that it does not affect the removals that
    // follow.
    go.SetHideFlags(Object::kDontAllowDestruction);
    log.Clear();
    EXPECT_FALSE(CheckAllowDestruction(&go));
    EXPECT_TRUE(log.Contains("Destroying object \"holder\" is not allowed at this time."));
    go.SetHideFlags(Object::kHideFlagsNone);

    // Without its dependant the component leaves its game object at once.
    DestroyObjectHighLevel(go.QueryComponentByExactType(TypeOf<FlareLayer>()));
    DestroyObjectHighLevel(component);
    EXPECT_EQ(go.GetComponentCount(), 1);
}
GameObject* g_Sibling = nullptr;

// Run from a component's deactivation while its parent deactivates.
void DestroyDuringDeactivation(TestComponent& self)
{
    // Each call runs into a different rule: the component's game object is deactivating, the game
    // object itself is deactivating, and the sibling's parent is deactivating.
    DestroyObjectHighLevel(&self);
    DestroyObjectHighLevel(self.GetGameObjectPtr());
    DestroyObjectHighLevel(g_Sibling);
}

TEST_F(BatchDeleteTest, NothingIsDestroyedDuringAnActivationPassOrTwice)
{
    Transform* parent = Make("parent");
    Transform* a = Make("a", parent, {TypeOf<TestComponent>()});
    Transform* b = Make("b", parent);
    g_Sibling = b->GetGameObjectPtr();
    // Index 0 holds the transform, so the test component is at index 1.
    TestComponent* component = static_cast<TestComponent*>(a->GetGameObject().GetComponentPtrAtIndex(1));
    component->onDeactivate = &DestroyDuringDeactivation;
    LogCapture log;
    parent->GetGameObject().Deactivate();
    // The hook is removed so that a later deactivation does not repeat the attempts.
    component->onDeactivate = nullptr;
    EXPECT_EQ(log.Count("Cannot destroy Component while GameObject is being activated or deactivated."), 1u);
    EXPECT_EQ(log.Count("Cannot destroy GameObject while it is being activated or deactivated."), 1u);
    EXPECT_EQ(log.Count("Cannot destroy GameObject while it's parent is being activated or deactivated."), 1u);
    EXPECT_EQ(a->GetGameObject().GetComponentCount(), 2);
    EXPECT_EQ(parent->GetChildrenCount(), 2);

    // A game object already being destroyed, and its components, refuse a
    // second destruction.
    log.Clear();
    // Marks the game object as being destroyed without destroying it, which leaves it available
    // for the two attempts below.
    a->GetGameObject().WillDestroyGameObject();
    DestroyObjectHighLevel(component);
    DestroyObjectHighLevel(a->GetGameObjectPtr());
    EXPECT_EQ(log.Count("Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable "
                        "or OnDestroy."),
              2u);
    // Both refusals leave the transform and the test component attached.
    EXPECT_EQ(a->GetGameObject().GetComponentCount(), 2);
}

std::vector<std::string> g_Told;
void RecordDestroyedGameObject(GameObject& gameObject)
{
    // The suffix would show a callback that arrives after the game object has been marked.
    g_Told.push_back(std::string(gameObject.GetName()) + (gameObject.IsDestroying() ? " marked" : ""));
}

TEST_F(BatchDeleteTest, EachGameObjectIsToldParentsFirstBeforeItIsMarked)
{
    Transform* root = Make("root");
    Transform* a = Make("a", root);
    Transform* a1 = Make("a1", a);
    Transform* b = Make("b", root);
    for (Transform* t : {root, a, a1, b})
        Forget(t);
    g_Told.clear();
    GameObject::RegisterDestroyedCallback(&RecordDestroyedGameObject);
    DestroyObjectHighLevel(root->GetGameObjectPtr());
    GameObject::RegisterDestroyedCallback(nullptr);
    // Parents are told before their children, the reverse of the order in which the worker
    // destroys them. No entry carries the suffix, so each call came before the marking.
    EXPECT_EQ(g_Told, (std::vector<std::string>{"root", "a", "a1", "b"}));
}

TEST_F(BatchDeleteTest, AssetBundlesAreNotDestroyedDirectly)
{
    Object* bundle = NewStandIn(TypeOf<AssetBundleStandIn>());
    LogCapture log;
    DestroyObjectHighLevel(bundle);
    EXPECT_TRUE(log.Contains("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy "
                             "an AssetBundle."));
    ASSERT_EQ(Object::IDToPointer(bundle->GetInstanceID()), bundle);
    // The lower-level call does not apply the refusal, so the test can still remove its object.
    DestroySingleObject(bundle);

    // A texture goes through the same call and is destroyed, so the refusal above depends on the
    // type.
    Object* texture = NewStandIn(TypeOf<Texture2D>());
    const int32_t id = texture->GetInstanceID();
    DestroyObjectHighLevel(texture);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
}
// Kept outside the test because the query below is a lambda without captures and cannot hold the
// pointer itself.
const Vorla::Component* g_BeingDestroyed = nullptr;

TEST_F(BatchDeleteTest, AScriptComponentAlreadyBeingDestroyedIsRefused)
{
    Transform* t = Make("holder", nullptr, {TypeOf<MonoBehaviour>(), TypeOf<MonoBehaviour>()});
    GameObject& go = t->GetGameObject();
    g_BeingDestroyed = go.GetComponentPtrAtIndex(1);
    SetScriptDestructionBegunQuery([](const Vorla::Component& c) { return &c == g_BeingDestroyed; });
    LogCapture log;
    DestroyObjectHighLevel(go.GetComponentPtrAtIndex(1));
    EXPECT_TRUE(log.Contains("Destroying object multiple times. Don't use DestroyImmediate on the same object in "
                             "OnDisable or OnDestroy."));
    EXPECT_EQ(go.GetComponentCount(), 3);
    // The second behaviour has the same type but is not reported as being destroyed, so it goes
    // and the count falls from three to two.
    DestroyObjectHighLevel(go.GetComponentPtrAtIndex(2));
    SetScriptDestructionBegunQuery(nullptr);
    EXPECT_EQ(go.GetComponentCount(), 2);
}
} // namespace
