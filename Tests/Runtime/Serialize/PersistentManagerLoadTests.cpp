/*
 * Writes small scenes with the tools writer and loads them back through the persistent manager.
 * Objects arrive on dereference, by a complete load, or by a threaded load that queues them until
 * they are integrated on the main thread. The threading tests stop one side at a chosen point to
 * check that an object is handed over once, and that the manager lock is taken before the
 * integration lock. Later tests store broken links, unusual identifiers or an unsupported version
 * and check what is left after loading.
 */
#include "Runtime/Serialize/PersistentManager.h"

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/LoadProgress.h"

#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tests/Runtime/Transform/TransformTestFixture.h"
#include "Tests/Support/LogCapture.h"

#include "Runtime/Utilities/Word.h"
#include "Tests/Support/TempFolder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

namespace
{
// Source objects and their loaded copies exist in memory together, so the tests tell them apart by
// pointer and instance ID, not by name.
class PersistentManagerLoadTest : public TransformTest
{
protected:
    // The managers start after the base fixture, and TearDown ends them in the opposite order.
    void SetUp() override
    {
        TransformTest::SetUp();
        InitializeAsyncReadManager();
        InitPathNamePersistentManager();
        const std::string folder = MakeTestFolder("pm");
        ASSERT_FALSE(folder.empty());
        m_Folder = folder.c_str();
    }
    void TearDown() override
    {
        // Loaded objects join the fixture's list before the base TearDown runs, so they are dealt
        // with while the persistent manager and the read manager still exist.
        for (GameObject* go : m_Loaded)
            m_Objects.push_back(go);
        TransformTest::TearDown();
        CleanupPersistentManager();
        CleanupAsyncReadManager();
    }

    // root (1, transform 2) with two children (3/4 and 5/6), written by the
    // tools writer with or without type trees.
    core::string WriteScene(const char* name, bool typeTrees)
    {
        Transform* root = Make("Root");
        Transform* left = Make("Left", root);
        Transform* right = Make("Right", root);
        root->SetLocalPosition(Vector3f(1, 2, 3));
        left->SetLocalPosition(Vector3f(-4, 0, 0));
        right->SetLocalScale(Vector3f(2, 2, 2));
        SerializedFileWriter writer(typeTrees);
        // The game object takes the odd number and its transform the even one after it; tests rely
        // on this when they ask for local identifiers 1 to 6.
        int64_t pathID = 1;
        for (Transform* t : {root, left, right})
        {
            writer.AddObject(t->GetGameObject(), pathID++);
            writer.AddObject(*t, pathID++);
        }
        const core::string path = m_Folder + "/" + name;
        EXPECT_TRUE(writer.WriteToFile(path));
        return path;
    }

    // Dereferencing the root by its ID loads it if it is not in memory yet, so this serves both as
    // a trigger for loading and as a check after it. A fatal assertion leaves this helper but does
    // not end the calling test. On success m_Loaded is replaced.
    void ExpectLoadedScene(const core::string& path, Transform* original)
    {
        PersistentManager& manager = GetPersistentManager();
        GameObject* root = dynamic_instanceID_cast<GameObject>(manager.GetInstanceIDFromPathAndFileID(path, 1));
        ASSERT_NE(root, nullptr);
        // The source scene is still in memory, so the result must be a different object from the
        // one that was written.
        ASSERT_NE(root, &original->GetGameObject());
        EXPECT_STREQ(root->GetName(), "Root");
        Transform* t = root->QueryComponent<Transform>();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetInstanceID(), manager.GetInstanceIDFromPathAndFileID(path, 2));
        EXPECT_EQ(&t->GetGameObject(), root);
        ExpectNear(t->GetLocalPosition(), Vector3f(1, 2, 3));
        ASSERT_EQ(t->GetChildrenCount(), 2);
        Transform& left = t->GetChild(0);
        Transform& right = t->GetChild(1);
        EXPECT_STREQ(left.GetGameObject().GetName(), "Left");
        EXPECT_EQ(left.GetParent(), t);
        // Root at (1, 2, 3) plus the local (-4, 0, 0) gives (-3, 2, 3), which shows that the
        // parent link works and not just the stored value.
        ExpectNear(left.GetPosition(), Vector3f(-3, 2, 3));
        ExpectNear(right.GetLocalScale(), Vector3f(2, 2, 2));
        EXPECT_TRUE(root->IsPersistent());
        // The order is Right, Left, Root, children before their parent; tests use index 1 for Left
        // and 2 for Root.
        m_Loaded = {&right.GetGameObject(), &left.GetGameObject(), root};
        // Whatever way the scene came in, nothing may be left waiting for integration.
        EXPECT_EQ(manager.GetActivationQueueSize(), 0u);
    }

    core::string m_Folder;
    std::vector<GameObject*> m_Loaded;
};

TEST_F(PersistentManagerLoadTest, AWrittenFileLoadsBackOnDereference)
{
    for (bool typeTrees : {true, false})
    {
        const core::string path = WriteScene(typeTrees ? "with-trees.assets" : "without-trees.assets", typeTrees);
        // WriteScene has just added Root, Left and Right at the end of the list, so the third from
        // the end is this pass's Root. In the second pass the list holds nine entries and this is
        // index 6.
        ExpectLoadedScene(path, m_Objects[m_Objects.size() - 3]->QueryComponent<Transform>());
        // Handed over now, because the next pass overwrites m_Loaded.
        for (GameObject* go : m_Loaded)
            m_Objects.push_back(go);
        m_Loaded.clear();
    }
}

TEST_F(PersistentManagerLoadTest, LoadFileCompletelyWakesEveryObject)
{
    const core::string path = WriteScene("level0", true);
    Transform* original = m_Objects[0]->QueryComponent<Transform>();
    PersistentManager& manager = GetPersistentManager();
    EXPECT_EQ(manager.LoadFileCompletely(path), 0);
    // IDToPointer looks in memory and loads nothing, so a result proves that the complete load
    // produced the object.
    for (int64_t local = 1; local <= 6; ++local)
        EXPECT_NE(Object::IDToPointer(manager.GetInstanceIDFromPathAndFileID(path, local)), nullptr) << local;
    EXPECT_NE(manager.LoadFileCompletely(m_Folder + "/missing"), 0);
    ExpectLoadedScene(path, original);
}

// The script-object callback sees every produced object before its data is
// read; a result becomes the object's cached script object.
TEST_F(PersistentManagerLoadTest, TheScriptObjectCallbackSeesEveryProducedObject)
{
    const core::string path = WriteScene("level0", false);
    struct Seen
    {
        std::vector<int32_t> ids;
        std::vector<const Vorla::Type*> types;
        // Stays true as long as each game object seen so far still had an empty name, which means
        // that its stored data was not read yet.
        bool readBefore = true;
    } seen;
    // Its address serves as a recognisable script object pointer. Being static, it can be used in
    // the lambda without a capture, which the conversion to a plain function pointer requires.
    static char s_Twin;
    auto callback = [](void* data, int32_t id, const Vorla::Type* type, Object* object) -> ScriptingObjectPtr {
        Seen& s = *static_cast<Seen*>(data);
        s.ids.push_back(id);
        s.types.push_back(type);
        if (type == TypeOf<GameObject>())
        {
            s.readBefore = s.readBefore && static_cast<GameObject*>(object)->GetName()[0] == '\0';
            return reinterpret_cast<ScriptingObjectPtr>(&s_Twin);
        }
        return nullptr;
    };
    PersistentManager& manager = GetPersistentManager();
    manager.SetScriptObjectCallback(callback, &seen);
    ASSERT_EQ(manager.LoadFileCompletely(path), 0);
    // Removed before the test goes on, since the callback data is a local variable.
    manager.SetScriptObjectCallback(nullptr, nullptr);

    std::vector<int32_t> expected;
    for (int64_t local = 1; local <= 6; ++local)
        expected.push_back(manager.GetInstanceIDFromPathAndFileID(path, local));
    // Both lists are sorted because the test is about which objects are seen, not in what order.
    // The copy leaves seen.ids in step with seen.types for the loop below.
    std::vector<int32_t> ids = seen.ids;
    std::sort(ids.begin(), ids.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ids, expected);
    EXPECT_TRUE(seen.readBefore);
    for (size_t i = 0; i < seen.ids.size(); ++i)
    {
        Object* object = Object::IDToPointer(seen.ids[i]);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(seen.types[i], object->GetType());
        ObjectScriptingHandle& handle = object->GetCachedScriptingHandle();
        EXPECT_EQ(handle.cachedObject, seen.types[i] == TypeOf<GameObject>() ? reinterpret_cast<ScriptingObjectPtr>(&s_Twin) : nullptr);
        // The pointer leads to a plain char and not to a script object, so it is cleared before
        // the object is used further or destroyed.
        handle.cachedObject = nullptr;
    }
    ExpectLoadedScene(path, m_Objects[0]->QueryComponent<Transform>());
}

TEST_F(PersistentManagerLoadTest, DestroyedObjectsLeaveTheirFile)
{
    const core::string path = WriteScene("level0", true);
    Transform* original = m_Objects[0]->QueryComponent<Transform>();
    PersistentManager& manager = GetPersistentManager();
    dynamic_array<int64_t> ids;
    manager.GetAllFileIDs(path, ids);
    EXPECT_EQ(ids.size(), 6u);
    ExpectLoadedScene(path, original);
    // Identifier 5 is Right's game object. Taking it out of the file removes its entry and
    // availability, while the object itself stays in memory and is no longer persistent.
    const int32_t rightGameObject = manager.GetInstanceIDFromPathAndFileID(path, 5);
    manager.MakeObjectUnpersistent(rightGameObject, 1);
    // The same array is passed again and then holds 5 entries, so the call replaces the contents
    // and does not append.
    manager.GetAllFileIDs(path, ids);
    EXPECT_EQ(ids.size(), 5u);
    EXPECT_FALSE(manager.IsObjectAvailable(rightGameObject));
    EXPECT_TRUE(manager.IsObjectAvailable(manager.GetInstanceIDFromPathAndFileID(path, 1)));
    EXPECT_FALSE(Object::IDToPointer(rightGameObject)->IsPersistent());
}

TEST_F(PersistentManagerLoadTest, ALoaderThreadAndTheMainThreadTogether)
{
    const core::string path = WriteScene("level1", true);
    Transform* original = m_Objects[0]->QueryComponent<Transform>();
    PersistentManager& manager = GetPersistentManager();
    // Asking for an ID loads nothing; it lets both threads refer to Left's transform before either
    // has read it.
    const int32_t childTransform = manager.GetInstanceIDFromPathAndFileID(path, 4);

    // Null arrays with a count of -1 ask for the whole file. The captured references stay valid
    // because the thread is joined in this test.
    std::thread loader([&manager, &path] { manager.LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, false); });
    // The main thread dereferences while the loader reads: it waits for the
    // batch or takes the object the loader completed.
    Transform* child = dynamic_instanceID_cast<Transform>(childTransform);
    loader.join();
    // Called after the join, so that what the loader queued and the main thread did not take is
    // integrated too.
    manager.IntegrateAllThreadedObjects();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(Object::IDToPointer(childTransform), child);
    ExpectLoadedScene(path, original);
    // m_Loaded[1] is Left and its first component is its transform. It must be the very object the
    // dereference returned, or it was made twice.
    EXPECT_EQ(&m_Loaded[1]->GetComponentPtrAtIndex(0)[0], child);
}

// Shared by the loader and the main thread, hence the atomics. The loader counts objects and sets
// paused; the main thread sets resume to let it go on.
struct LoaderGate
{
    std::atomic<int> read{0};
    std::atomic<bool> paused{false};
    std::atomic<bool> resume{false};
};

// Holds the loader, inside its batch, after its second object.
void HoldAfterTheSecondObject(Object&, void* userData)
{
    LoaderGate& gate = *static_cast<LoaderGate*>(userData);
    // Just the second object stops here. The first and the later ones return at once, but they are
    // still counted, so read ends at the number of objects read.
    if (++gate.read != 2)
        return;
    gate.paused = true;
    while (!gate.resume)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Long enough for the main thread to be waiting on the batch.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Cleared before the loader goes on with the batch, so the main thread can tell from it that
    // the loader has moved.
    gate.paused = false;
}

TEST_F(PersistentManagerLoadTest, TheMainThreadTakesReadObjectsAndWaitsForTheRestOfTheBatch)
{
    const core::string path = WriteScene("level7", true);
    Transform* original = m_Objects[0]->QueryComponent<Transform>();
    PersistentManager& manager = GetPersistentManager();
    const int32_t rootID = manager.GetInstanceIDFromPathAndFileID(path, 1);
    const int32_t childTransformID = manager.GetInstanceIDFromPathAndFileID(path, 4);

    LoaderGate gate;
    LoadProgress progress;
    // The gate and the progress object are locals used by the loader thread, so the join must come
    // before they go out of scope.
    progress.AddCallback(&HoldAfterTheSecondObject, &gate);
    std::thread loader([&] { manager.LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, false, &progress); });
    // From here on Root and its transform, the first two objects in the file, are read, and the
    // loader is held with the rest of the batch open.
    while (!gate.paused)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // Read by the held loader: handed over at once.
    GameObject* root = dynamic_instanceID_cast<GameObject>(rootID);
    // Still paused, so the dereference got Root without waiting for the batch to end.
    EXPECT_TRUE(gate.paused);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Object::IDToPointer(rootID), root);
    // Left's transform is the fourth object, which the held loader has not reached.
    EXPECT_EQ(Object::IDToPointer(childTransformID), nullptr);

    // Not read yet: the dereference waits for the batch, which reads it.
    gate.resume = true;
    Transform* child = dynamic_instanceID_cast<Transform>(childTransformID);
    // After resuming, the loader sleeps 50 milliseconds before it clears the flag. A dereference
    // that did not wait would return while the flag is still true.
    EXPECT_FALSE(gate.paused);
    loader.join();
    ASSERT_NE(child, nullptr);
    // Six calls for six objects: the dereferences on the main thread caused no second read.
    EXPECT_EQ(gate.read.load(), 6);
    manager.IntegrateAllThreadedObjects();
    ExpectLoadedScene(path, original);
    EXPECT_EQ(&m_Loaded[1]->GetComponentPtrAtIndex(0)[0], child);
}

// The main thread takes a read object out of the loader's queue and registers
// it; whenever the integration lock is free the ID is in one of the two
// places, so a loader asking for it finds that same object. Registration waits
// for the object-creation lock, which the test holds to stop the hand-over in
// its middle.
TEST_F(PersistentManagerLoadTest, AHandedOverObjectIsNeverInNeitherPlaceNorMadeTwice)
{
    const core::string path = WriteScene("level8", true);
    PersistentManager& manager = GetPersistentManager();
    // Run on this thread, the threaded load does no integration, so all six objects stay queued
    // for the steps below.
    manager.LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, false);
    ASSERT_EQ(manager.GetActivationQueueSize(), 6u);
    Mutex& integration = manager.GetIntegrationMutex();

    // ReadObject stopped before its registration.
    const int32_t childID = manager.GetInstanceIDFromPathAndFileID(path, 4);
    Object* queuedChild = manager.GetFromActivationQueue(childID);
    ASSERT_NE(queuedChild, nullptr);
    // Registration needs this lock, so the reader thread can take the object from the queue but
    // cannot finish registering it until the unlock below.
    LockObjectCreation();
    Object* taken = nullptr;
    std::thread reader([&] { taken = manager.ReadObject(childID); });
    bool inNeitherPlace = false;
    bool heldByTheHandOver = false;
    // Bounded at 2000 tries of about a millisecond each. It ends early when the reader holds the
    // integration lock, or when the ID is found in neither place.
    for (int attempt = 0; attempt < 2000 && !inNeitherPlace && !heldByTheHandOver; ++attempt)
    {
        // A failed TryLock means that the reader thread keeps the lock across the hand-over, so
        // nobody else can look in the middle of it.
        if (!integration.TryLock())
        {
            heldByTheHandOver = true;
            break;
        }
        // Both places are looked at under one lock, since a move between two separate looks could
        // make the ID seem missing.
        inNeitherPlace = manager.GetFromActivationQueue(childID) == nullptr && Object::IDToPointer(childID) == nullptr;
        integration.Unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    UnlockObjectCreation();
    // The creation lock has to be released before this join, because the reader cannot finish
    // without it.
    reader.join();
    EXPECT_FALSE(inNeitherPlace);
    EXPECT_EQ(taken, queuedChild);
    EXPECT_EQ(Object::IDToPointer(childID), queuedChild);

    // A loader that looked before the hand-over and then waited for the lock.
    const int32_t rootID = manager.GetInstanceIDFromPathAndFileID(path, 1);
    Object* queuedRoot = manager.GetFromActivationQueue(rootID);
    ASSERT_NE(queuedRoot, nullptr);
    // Held so that the loader's request has to wait while the object moves from the queue to its
    // registered place.
    integration.Lock();
    std::atomic<bool> asking{false};
    Object* loaderGot = nullptr;
    std::thread loader([&] {
        asking = true;
        loaderGot = manager.PreallocateObjectThreaded(rootID);
    });
    while (!asking)
        std::this_thread::yield();
    // The flag is set just before the call, so this pause gives the loader time to reach the lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Releases the integration lock itself, so no Unlock follows. The loader then gets the lock
    // and must find the registered object and not make a new one.
    manager.IntegrateObjectAndUnlockIntegrationMutexInternal(rootID);
    loader.join();
    EXPECT_EQ(loaderGot, queuedRoot);
    EXPECT_EQ(Object::IDToPointer(rootID), queuedRoot);
    EXPECT_EQ(manager.GetFromActivationQueue(rootID), nullptr);

    manager.IntegrateAllThreadedObjects();
    ExpectLoadedScene(path, m_Objects[0]->QueryComponent<Transform>());
}

// The manager lock comes before the integration lock. Producing a
// preallocated object takes both in that order (it once took the integration
// lock first, so a loader and a preallocating thread could wait on each
// other); asking afresh for the manager lock under the integration lock is
// reported, taking it again where it is held already is not.
TEST_F(PersistentManagerLoadTest, TheManagerLockIsTakenBeforeTheIntegrationLock)
{
    const core::string path = WriteScene("level9", true);
    PersistentManager& manager = GetPersistentManager();
    Mutex& integration = manager.GetIntegrationMutex();
    const char* const kOutOfOrder = "the manager lock was asked for under the integration lock";
    LogCapture log;
    const int32_t rootID = manager.GetInstanceIDFromPathAndFileID(path, 1);
    // Leaves a preallocated object whose data is not read yet, so that
    // LoadAndIntegrateAllPreallocatedObjects has something to produce.
    ASSERT_NE(manager.PreallocateObjectThreaded(rootID), nullptr);
    manager.LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, false);
    manager.LoadAndIntegrateAllPreallocatedObjects();
    manager.IntegrateAllThreadedObjects();
    ExpectLoadedScene(path, m_Objects[0]->QueryComponent<Transform>());
    EXPECT_EQ(log.Count(kOutOfOrder), 0u);

    // The manager lock is already held by this thread when it is taken again under the integration
    // lock. That cannot make it wait, so the count stays at 0.
    manager.Lock();
    integration.Lock();
    manager.Lock();
    manager.Unlock();
    integration.Unlock();
    manager.Unlock();
    EXPECT_EQ(log.Count(kOutOfOrder), 0u);

#if !defined(__SANITIZE_THREAD__)
    // The thread sanitizer reports this deliberate inversion itself.
    integration.Lock();
    manager.Lock();
    manager.Unlock();
    integration.Unlock();
    EXPECT_EQ(log.Count(kOutOfOrder), 1u);
#endif
}

TEST_F(PersistentManagerLoadTest, ASceneBlockGivesIDsInFileOrder)
{
    const core::string path = WriteScene("level2", true);
    Transform* original = m_Objects[0]->QueryComponent<Transform>();
    PersistentManager& manager = GetPersistentManager();
    // Asking for an unrelated path takes a fresh ID, which marks where the numbering stands before
    // the scene's block.
    const int32_t before = manager.GetInstanceIDFromPathAndFileID("other", 1);
    int64_t locals[6] = {1, 2, 3, 4, 5, 6};
    int32_t ids[6] = {};
    manager.LoadFileCompletelyThreaded(path, locals, ids, 6, true);
    manager.IntegrateAllThreadedObjects();
    for (int i = 0; i < 6; ++i)
    {
        // Local identifier k gets before + 2 + 2k. If before is 10, the six IDs are 14, 16, 18,
        // 20, 22 and 24.
        EXPECT_EQ(ids[i], before + 2 + 2 * (i + 1)) << i;
        ASSERT_NE(Object::IDToPointer(ids[i]), nullptr);
        // Objects loaded as a scene block are not tied to their file, unlike those checked by
        // ExpectLoadedScene.
        EXPECT_FALSE(Object::IDToPointer(ids[i])->IsPersistent());
    }
    GameObject* root = dynamic_pptr_cast<GameObject>(Object::IDToPointer(ids[0]));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->QueryComponent<Transform>()->GetChildrenCount(), 2);
    // Entries 4 and 2 are the game objects of Right and Left; the odd entries are transforms.
    m_Loaded = {static_cast<GameObject*>(Object::IDToPointer(ids[4])), static_cast<GameObject*>(Object::IDToPointer(ids[2])),
                root};
    (void)original;
}

TEST_F(PersistentManagerLoadTest, UnloadedFilesReopenOnTheNextUse)
{
    const core::string path = WriteScene("level3", true);
    Transform* original = m_Objects[0]->QueryComponent<Transform>();
    PersistentManager& manager = GetPersistentManager();
    const int32_t rootID = manager.GetInstanceIDFromPathAndFileID(path, 1);
    // Answering this opens the file, which gives UnloadNonDirtyStreams its one file to close.
    EXPECT_TRUE(manager.IsObjectAvailable(rootID));
    {
        LogCapture log;
        manager.UnloadNonDirtyStreams();
        EXPECT_TRUE(log.Contains("Unloading 1 Unused Serialized files (Serialized files now loaded: 0)"));
    }
    // Unloading forgets no IDs; the file opens again when asked.
    EXPECT_EQ(manager.GetInstanceIDFromPathAndFileID(path, 1), rootID);
    ExpectLoadedScene(path, original);

    // Closed once more, now with the objects loaded, so the request below concerns objects that
    // are in memory while their file is not open.
    manager.UnloadStream(path, false);
    int64_t locals[2] = {3, 4};
    int32_t ids[2] = {};
    manager.LoadFileCompletelyThreaded(path, locals, ids, 2, false);
    // Already loaded objects are not read again.
    EXPECT_EQ(manager.GetActivationQueueSize(), 0u);
}

TEST_F(PersistentManagerLoadTest, ExtractingListedIDsLeavesTheOthersQueued)
{
    const core::string path = WriteScene("level4", true);
    PersistentManager& manager = GetPersistentManager();
    manager.LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, false);
    ASSERT_EQ(manager.GetActivationQueueSize(), 6u);
    // The second ID belongs to no queued object and must be passed over. One entry moves out, so
    // five of the six remain.
    const int32_t wanted[2] = {manager.GetInstanceIDFromPathAndFileID(path, 1), 999999};
    AwakeFromLoadQueue queue(kMemTempAlloc);
    manager.ExtractAwakeFromLoadQueue(wanted, 2, queue);
    EXPECT_EQ(manager.GetActivationQueueSize(), 5u);
    EXPECT_EQ(queue.GetItemArray(AwakeFromLoadQueue::kGameObjectQueue).size(), 1u);
    // The extracted entry is no longer in the manager's queue, so the test does both steps itself:
    // first the registration under its ID, then the waking.
    queue.RegisterObjectInstanceIDs();
    queue.PersistentManagerAwakeFromLoad();
    // Integrates the other five, among them the transform that belongs to the Root extracted
    // above.
    manager.IntegrateAllThreadedObjects();
    ExpectLoadedScene(path, m_Objects[0]->QueryComponent<Transform>());
}

TEST_F(PersistentManagerLoadTest, AFileOfANewerFormatIsUnavailableWithTheVersionText)
{
    const core::string path = WriteScene("level18", true);
    // The format version is the third big-endian word of the header.
    FILE* file = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    const unsigned char version18[4] = {0, 0, 0, 18};
    // Two four-byte words come before it, so the version is at bytes 8 to 11.
    std::fseek(file, 8, SEEK_SET);
    std::fwrite(version18, 1, 4, file);
    std::fclose(file);

    PersistentManager& manager = GetPersistentManager();
    const int32_t rootID = manager.GetInstanceIDFromPathAndFileID(path, 1);
    // The ID is still given out; the failure shows as a null object, as unavailability and as a
    // message kept for the path.
    EXPECT_EQ(InstanceIDToObject(rootID), nullptr);
    EXPECT_FALSE(manager.IsObjectAvailable(rootID));
    EXPECT_EQ(manager.GetLoadErrorMessageFromPath(path),
              Format("Failed to load '%s' because its serialized file version is higher than what this version of Vorla "
                     "supports.",
                     path.c_str()));
}

TEST_F(PersistentManagerLoadTest, ReloadFromDiskRestoresTheStoredData)
{
    const core::string path = WriteScene("level5", true);
    ExpectLoadedScene(path, m_Objects[0]->QueryComponent<Transform>());
    GameObject* root = m_Loaded[2];
    root->SetName("Renamed");
    PersistentManager& manager = GetPersistentManager();
    // The same object is filled again from the file, so the pointer stays valid and the name goes
    // back to the stored one.
    EXPECT_TRUE(manager.ReloadFromDisk(root));
    EXPECT_STREQ(root->GetName(), "Root");

    LogCapture log;
    // The source Root was written to the file but not loaded from it, so it has no stored place to
    // reload from.
    EXPECT_FALSE(manager.ReloadFromDisk(m_Objects[0]));
    EXPECT_TRUE(log.Contains("Trying to reload asset from disk that is not stored on disk"));
    // The stream is closed before the file is removed, so the next reload has to open the path
    // again and finds nothing.
    manager.UnloadStream(path, false);
    std::remove(path.c_str());
    EXPECT_FALSE(manager.ReloadFromDisk(root));
    EXPECT_TRUE(log.Contains("Trying to reload asset but can't find object on disk"));
}
// Integration has to settle links that contradict each other. A child's own parent link wins over
// a parent's list, so Right stays under Left and Left is added to Root, although Root did not list
// it.
TEST_F(PersistentManagerLoadTest, BrokenParentLinksInAFileAreRepairedWhenItsObjectsAreIntegrated)
{
    // In the file: Root lists a child that is not in it, one named by an
    // identifier past the file's last, and Right, which names Left as its
    // parent; Left names Root without being listed by it.
    Transform* root = Make("Root");
    Transform* gone = Make("Gone", root);
    Transform* beyond = Make("Beyond", root);
    Transform* standIn = Make("StandIn", root);
    Transform* elsewhere = Make("Elsewhere");
    Transform* left = Make("Left", elsewhere);
    Transform* right = Make("Right", left);
    (void)gone;
    SerializedFileWriter writer(true);
    writer.AddObject(root->GetGameObject(), 1);
    writer.AddObject(*root, 2);
    writer.AddObject(left->GetGameObject(), 3);
    writer.AddObject(*left, 4);
    writer.AddObject(right->GetGameObject(), 5);
    writer.AddObject(*right, 6);
    // References to objects that are not written are given a path ID in this same file: Beyond
    // becomes the absent 99, StandIn becomes Right's transform (6), and Elsewhere becomes Root's
    // transform (2). Gone gets no entry at all.
    writer.AddExternalReference(beyond->GetInstanceID(), 0, 99);
    writer.AddExternalReference(standIn->GetInstanceID(), 0, 6);
    writer.AddExternalReference(elsewhere->GetInstanceID(), 0, 2);
    const core::string path = m_Folder + "/broken";
    ASSERT_TRUE(writer.WriteToFile(path));

    PersistentManager& manager = GetPersistentManager();
    int64_t locals[6] = {1, 2, 3, 4, 5, 6};
    int32_t ids[6] = {};
    // False means success here; a missing file gives true.
    EXPECT_FALSE(manager.LoadFileCompletelyThreaded(path, locals, ids, 6, true));
    // Capturing starts after the load, so the counts below belong to the integration step.
    LogCapture log;
    manager.IntegrateAllThreadedObjects();

    for (int32_t id : ids)
        ASSERT_NE(Object::IDToPointer(id), nullptr);
    GameObject* loadedRoot = static_cast<GameObject*>(Object::IDToPointer(ids[0]));
    Transform* loadedLeft = static_cast<Transform*>(Object::IDToPointer(ids[3]));
    Transform* loadedRight = static_cast<Transform*>(Object::IDToPointer(ids[5]));
    m_Loaded = {&loadedRight->GetGameObject(), &loadedLeft->GetGameObject(), loadedRoot};
    Transform* loadedRootTransform = loadedRoot->QueryComponent<Transform>();
    ASSERT_EQ(loadedRootTransform->GetChildrenCount(), 1);
    EXPECT_EQ(&loadedRootTransform->GetChild(0), loadedLeft);
    EXPECT_EQ(loadedLeft->GetParent(), loadedRootTransform);
    ASSERT_EQ(loadedLeft->GetChildrenCount(), 1);
    EXPECT_EQ(&loadedLeft->GetChild(0), loadedRight);
    EXPECT_EQ(loadedRight->GetParent(), loadedLeft);
    // One message each for Gone and Beyond. The third listed child, Right, does exist but names
    // Left as its parent, which gives the other message.
    EXPECT_EQ(log.Count("CheckConsistency: Transform child can't be loaded"), 2u);
    EXPECT_EQ(log.Count("CheckConsistency: Transform child has another parent"), 1u);
    EXPECT_EQ(log.Count("CheckConsistency: Transform child is linked multiple times"), 0u);
    EXPECT_EQ(manager.GetActivationQueueSize(), 0u);
}

TEST_F(PersistentManagerLoadTest, ATransformLeftWithoutAGameObjectLeavesItsHierarchy)
{
    // In the file: Middle's game object lists a transform that is not in it,
    // and Middle's transform names a game object that is not in it either.
    Transform* root = Make("Root");
    Transform* middle = Make("Middle", root);
    Transform* leaf = Make("Leaf", middle);
    Transform* sibling = Make("Sibling", root);
    // The pairs are collected before the pointers are exchanged below, because afterwards Middle
    // and its transform no longer lead to each other.
    const std::vector<std::pair<GameObject*, Transform*>> stored = {
        {&root->GetGameObject(), root}, {&middle->GetGameObject(), middle}, {&leaf->GetGameObject(), leaf},
        {&sibling->GetGameObject(), sibling}};
    GameObject* middleObject = &middle->GetGameObject();
    GameObject* absentObject = NewTestGameObject("Absent");
    m_Objects.push_back(absentObject);
    Transform* absentTransform = NewTestObject<Transform>();
    // A reference to the first component entry, through which the transform is replaced and later
    // put back.
    GameObject::ComponentPair& pair = middleObject->GetComponentContainerInternal()[0];
    pair.SetComponentPtr(absentTransform);
    middle->SetGameObjectInternal(absentObject);
    SerializedFileWriter writer(true);
    int64_t pathID = 1;
    for (const auto& entry : stored)
    {
        writer.AddObject(*entry.first, pathID++);
        writer.AddObject(*entry.second, pathID++);
    }
    // Identifiers 98 and 99 are not in the file, which ends at 8, so both links fail when the
    // objects are loaded.
    writer.AddExternalReference(absentObject->GetInstanceID(), 0, 98);
    writer.AddExternalReference(absentTransform->GetInstanceID(), 0, 99);
    const core::string path = m_Folder + "/orphan";
    ASSERT_TRUE(writer.WriteToFile(path));
    // The links are put back once the file is written, so the source objects are whole again for
    // the teardown.
    pair.SetComponentPtr(middle);
    middle->SetGameObjectInternal(middleObject);
    // Destroyed on its own, as no game object holds it now; the absent game object is in
    // m_Objects.
    DestroySingleObject(absentTransform);

    PersistentManager& manager = GetPersistentManager();
    int64_t locals[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    int32_t ids[8] = {};
    EXPECT_FALSE(manager.LoadFileCompletelyThreaded(path, locals, ids, 8, false));
    LogCapture log;
    manager.IntegrateAllThreadedObjects();
    EXPECT_EQ(log.Count("Component could not be loaded when loading game object. Cleaning up!"), 1u);
    EXPECT_EQ(log.Count("Transform component could not be found on game object. Adding one!"), 1u);
    // Root's list still names Middle's transform. Either message may report that link, but
    // together they must come exactly once.
    EXPECT_EQ(log.Count("CheckConsistency: Transform child can't be loaded") +
                  log.Count("CheckConsistency: Transform child has another parent"),
              1u);

    // Two entries per object in the order written: index 2 is Middle's game object, 3 its stray
    // transform, 4 Leaf's game object and 7 Sibling's transform.
    GameObject* loadedRoot = static_cast<GameObject*>(Object::IDToPointer(ids[0]));
    GameObject* loadedMiddle = static_cast<GameObject*>(Object::IDToPointer(ids[2]));
    Transform* strayTransform = static_cast<Transform*>(Object::IDToPointer(ids[3]));
    GameObject* loadedLeaf = static_cast<GameObject*>(Object::IDToPointer(ids[4]));
    Transform* loadedSibling = static_cast<Transform*>(Object::IDToPointer(ids[7]));
    ASSERT_TRUE(loadedRoot && loadedMiddle && strayTransform && loadedLeaf && loadedSibling);
    // The stray transform belongs to no hierarchy; the one made for its game
    // object stands alone, and the leaf below it became a root.
    EXPECT_EQ(strayTransform->GetGameObjectPtr(), nullptr);
    EXPECT_EQ(strayTransform->GetParent(), nullptr);
    EXPECT_EQ(strayTransform->GetChildrenCount(), 0);
    Transform* rootTransform = loadedRoot->QueryComponent<Transform>();
    ASSERT_EQ(rootTransform->GetChildrenCount(), 1);
    EXPECT_EQ(&rootTransform->GetChild(0), loadedSibling);
    Transform* madeTransform = loadedMiddle->QueryComponent<Transform>();
    ASSERT_NE(madeTransform, nullptr);
    EXPECT_NE(madeTransform, strayTransform);
    EXPECT_EQ(madeTransform->GetParent(), nullptr);
    EXPECT_EQ(loadedLeaf->QueryComponent<Transform>()->GetParent(), nullptr);

    // Destroying the hierarchies the high-level way reaches only game objects.
    InitializeBatchDelete();
    // Sibling goes with Root. Middle and Leaf are roots of their own by now and need separate
    // calls, and so does the stray transform, which no game object owns.
    for (GameObject* go : {loadedRoot, loadedMiddle, loadedLeaf})
        DestroyObjectHighLevel(go);
    DestroyObjectHighLevel(strayTransform);
    CleanupBatchDelete();
    // All eight are gone, and m_Loaded was left empty, so TearDown does not handle them a second
    // time.
    for (int32_t id : ids)
        EXPECT_EQ(Object::IDToPointer(id), nullptr) << id;
}

TEST_F(PersistentManagerLoadTest, AFileWhoseBlockWouldOverflowStillLoadsWithOrdinaryIDs)
{
    Transform* root = Make("Root");
    Transform* child = Make("Child", root);
    child->SetLocalPosition(Vector3f(0, 5, 0));
    // IDs in a block lie two apart, so a block reaching 2^40 would need about 2^41 and not fit in
    // 32 bits. The load must go on with ordinary IDs.
    const int64_t huge = INT64_C(1) << 40;
    SerializedFileWriter writer(false);
    writer.AddObject(root->GetGameObject(), 1);
    writer.AddObject(*root, 2);
    writer.AddObject(child->GetGameObject(), huge);
    writer.AddObject(*child, huge + 1);
    const core::string path = m_Folder + "/huge";
    ASSERT_TRUE(writer.WriteToFile(path));

    PersistentManager& manager = GetPersistentManager();
    const int32_t before = manager.GetInstanceIDFromPathAndFileID("other", 1);
    EXPECT_FALSE(manager.LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, true));
    manager.IntegrateAllThreadedObjects();
    // -1 shows that no block was kept for the file.
    EXPECT_EQ(manager.GetRemapper().GetPreallocatedBlockFile(), -1);

    const int32_t rootID = manager.GetInstanceIDFromPathAndFileID(path, 1);
    const int32_t childID = manager.GetInstanceIDFromPathAndFileID(path, huge + 1);
    EXPECT_GT(rootID, before);
    EXPECT_GT(childID, before);
    // Four objects at two IDs each account for at most 8, so the gap between the identifiers used
    // up no IDs.
    EXPECT_LE(manager.GetRemapper().GetHighestInstanceID(), before + 8);
    GameObject* loadedRoot = dynamic_instanceID_cast<GameObject>(rootID);
    Transform* loadedChild = dynamic_instanceID_cast<Transform>(childID);
    ASSERT_NE(loadedRoot, nullptr);
    ASSERT_NE(loadedChild, nullptr);
    m_Loaded = {&loadedChild->GetGameObject(), loadedRoot};
    EXPECT_STREQ(loadedChild->GetGameObject().GetName(), "Child");
    EXPECT_EQ(loadedChild->GetParent(), loadedRoot->QueryComponent<Transform>());
    ExpectNear(loadedChild->GetPosition(), Vector3f(0, 5, 0));
}
// Counts the game objects in memory, the sources the tests made as well as the loaded copies.
size_t CountGameObjectsNamed(const char* name)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<GameObject>(), objects);
    return static_cast<size_t>(std::count_if(objects.begin(), objects.end(), [name](Object* object) {
        return std::strcmp(static_cast<GameObject*>(object)->GetName(), name) == 0;
    }));
}

TEST_F(PersistentManagerLoadTest, IdentifiersOutsideTheBlockAreNotReadAgainWhileLoaded)
{
    // Negative identifiers lie outside any block and keep ordinary IDs, so a
    // second load of the scene finds their objects still in memory.
    Transform* root = Make("Root");
    Transform* odd = Make("Odd");
    SerializedFileWriter writer(true);
    writer.AddObject(root->GetGameObject(), 1);
    writer.AddObject(*root, 2);
    writer.AddObject(odd->GetGameObject(), -2);
    writer.AddObject(*odd, -1);
    const core::string path = m_Folder + "/negative";
    ASSERT_TRUE(writer.WriteToFile(path));

    PersistentManager& manager = GetPersistentManager();
    std::vector<GameObject*> loaded;
    for (int pass = 0; pass < 2; ++pass)
    {
        // The negative identifiers come first, so ids[0] is Odd's game object and ids[2] is
        // Root's.
        int64_t locals[4] = {-2, -1, 1, 2};
        int32_t ids[4] = {};
        EXPECT_FALSE(manager.LoadFileCompletelyThreaded(path, locals, ids, 4, true));
        manager.IntegrateAllThreadedObjects();
        // The first pass produces Odd; in the second it is still loaded, so its entry comes back
        // as 0. Root lies in the block and is produced anew each time.
        if (pass == 0)
            loaded.push_back(dynamic_instanceID_cast<GameObject>(ids[0]));
        else
            EXPECT_EQ(ids[0], 0);
        loaded.push_back(dynamic_instanceID_cast<GameObject>(ids[2]));
    }
    // Two roots, one odd object: nothing was produced twice under one ID.
    ASSERT_EQ(loaded.size(), 3u);
    for (GameObject* go : loaded)
        ASSERT_NE(go, nullptr);
    // Entry 0 is Odd, and 1 and 2 are the Roots of the two passes, which must be different
    // objects.
    EXPECT_NE(loaded[1], loaded[2]);
    // The source and one loaded copy; a second read would make three.
    EXPECT_EQ(CountGameObjectsNamed("Odd"), 2u);
    const int32_t oddID = manager.GetInstanceIDFromPathAndFileID(path, -2);
    EXPECT_EQ(Object::IDToPointer(oddID), loaded[0]);
    EXPECT_STREQ(loaded[0]->GetName(), "Odd");
    EXPECT_EQ(manager.GetActivationQueueSize(), 0u);
    m_Loaded = loaded;
}

// Load callback: the user data must be a vector of int32_t, which is filled in the order of
// reading.
void AppendInstanceID(Object& object, void* ids)
{
    static_cast<std::vector<int32_t>*>(ids)->push_back(object.GetInstanceID());
}

// The same for time-sliced waking, where the ID is passed in place of the object.
void AppendCommand(int32_t instanceID, void* ids)
{
    static_cast<std::vector<int32_t>*>(ids)->push_back(instanceID);
}

TEST_F(PersistentManagerLoadTest, ThreadedLoadsReportProgressAndObjectsIntegrateOneByOne)
{
    const core::string path = WriteScene("level6", true);
    Transform* original = m_Objects[0]->QueryComponent<Transform>();
    PersistentManager& manager = GetPersistentManager();
    std::vector<int32_t> fileOrder;
    for (int64_t local = 1; local <= 6; ++local)
        fileOrder.push_back(manager.GetInstanceIDFromPathAndFileID(path, local));

    // A whole file adds its objects to the total; each is counted, read and
    // handed to the callbacks in file order.
    std::atomic<float> output{0.0f};
    LoadProgress progress(&output, 0.9f, 2.0f);
    std::vector<int32_t> read;
    progress.AddCallback(&AppendInstanceID, &read);
    EXPECT_FALSE(manager.LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, false, &progress));
    // The total starts at 2 and the file adds its 6 objects. With the scale of 0.9, six items done
    // give 6 * 0.9 / 8 = 0.675.
    EXPECT_FLOAT_EQ(8.0f, progress.totalItems);
    EXPECT_FLOAT_EQ(6.0f * 0.9f / 8.0f, output.load());
    EXPECT_EQ(fileOrder, read);
    // Objects already queued are not read again; the listed count stays short of the total.
    manager.LoadObjectsThreaded(&fileOrder[0], 2, &progress, true);
    EXPECT_EQ(6u, read.size());
    EXPECT_FLOAT_EQ(6.0f * 0.9f / 8.0f, output.load());
    // The load of a missing file returns true, the sign of failure.
    EXPECT_TRUE(manager.LoadFileCompletelyThreaded(m_Folder + "/missing", nullptr, nullptr, -1, false, &progress));

    // Waking order: game objects, then transforms; the entries stay queued.
    std::vector<int32_t> commands;
    manager.ExtractTimeSliceAwakeFromLoadQueue(&AppendCommand, &commands);
    EXPECT_EQ((std::vector<int32_t>{fileOrder[0], fileOrder[2], fileOrder[4], fileOrder[1], fileOrder[3], fileOrder[5]}),
              commands);
    EXPECT_EQ(6u, manager.GetActivationQueueSize());

    Mutex& integration = manager.GetIntegrationMutex();
    // The first ID is asked for a second time at the end. Its object is integrated by then, and
    // the call still has to release the lock.
    commands.push_back(commands[0]);
    for (int32_t id : commands)
    {
        integration.Lock();
        manager.IntegrateObjectAndUnlockIntegrationMutexInternal(id);
        bool released = false;
        // Tried from another thread, because a mutex that its owner may take again would let this
        // thread in even if it had not been released.
        std::thread other([&] {
            released = integration.TryLock();
            if (released)
                integration.Unlock();
        });
        other.join();
        EXPECT_TRUE(released) << id;
        EXPECT_NE(nullptr, Object::IDToPointer(id));
    }
    ExpectLoadedScene(path, original);
}
} // namespace
