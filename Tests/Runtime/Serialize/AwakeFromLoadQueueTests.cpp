#include "Runtime/Serialize/AwakeFromLoadQueue.h"

#include "Tests/Runtime/BaseClasses/ObjectTestEnvironment.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// Declarations are enough, as the tests use these classes only as arguments to TypeOf.
class TerrainData;
class Grid;
class Tilemap;
class Rigidbody;
class Rigidbody2D;
class CompositeCollider2D;
class Animator;
class SortingGroup;
class Shader;
class Material;
class Mesh;
namespace UI { class Canvas; }

namespace
{
// Maps instance ID to execution order; an object without an entry counts as 0.
std::map<int32_t, int32_t> g_ExecutionOrder;
const Vorla::Type* g_CustomType = nullptr;
// 18 lies one past the last bucket, 17, and means that the hook makes no choice, which leaves the
// queue to its built-in rules.
int g_CustomBucket = 18;
void* g_BehaviourBeingTransferred = nullptr;

int32_t TestExecutionOrder(int32_t instanceID, const Vorla::Type*)
{
    auto found = g_ExecutionOrder.find(instanceID);
    return found != g_ExecutionOrder.end() ? found->second : 0;
}
int TestCustomBucket(const Vorla::Type* type)
{
    return type == g_CustomType ? g_CustomBucket : 18;
}
std::vector<void*> g_Exchanges;
// Swaps and hands back the old value, so the caller can restore it later. Each argument is
// recorded to let a test see the order of clearing and restoring.
void* ExchangeBehaviour(void* behaviour)
{
    g_Exchanges.push_back(behaviour);
    void* previous = g_BehaviourBeingTransferred;
    g_BehaviourBeingTransferred = behaviour;
    return previous;
}

class AwakeFromLoadQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_TestObjectLog.clear();
        g_ExecutionOrder.clear();
        // Enough to switch the custom choice off, since no type matches null. g_CustomBucket keeps
        // its value from an earlier test, so set both together.
        g_CustomType = nullptr;
        ObjectScriptingHooks hooks{};
        hooks.getScriptExecutionOrder = &TestExecutionOrder;
        hooks.getCustomAwakeFromLoadQueueFor = &TestCustomBucket;
        hooks.exchangeBehaviourBeingTransferred = &ExchangeBehaviour;
        SetObjectScriptingHooks(hooks);
    }
    void TearDown() override
    {
        // Objects go while the hooks are still installed. Anything in m_Objects is destroyed here,
        // so a test that destroys an object itself must keep it out of the list.
        for (Object* o : m_Objects)
            DestroySingleObject(o);
        SetObjectScriptingHooks(ObjectScriptingHooks{});
    }
    Object* Make(const Vorla::Type* type)
    {
        Object* o = NewStandIn(type);
        m_Objects.push_back(o);
        return o;
    }
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(AwakeFromLoadQueueTest, BucketRules)
{
    struct Case
    {
        const Vorla::Type* type;
        int bucket;
    };
    // Every bucket, and the rules that come before a broader one.
    const Case cases[] = {
        {TypeOf<TimeManager>(), 0},
        {TypeOf<GameObject>(), 1},
        {TypeOf<Transform>(), 2},
        {TypeOf<Texture2D>(), 3},
        {TypeOf<Shader>(), 4},
        {TypeOf<Material>(), 5},
        {TypeOf<TerrainData>(), 6},
        {TypeOf<TestObject>(), 7},
        {TypeOf<Mesh>(), 7},
        {TypeOf<UI::Canvas>(), 8},
        {TypeOf<Grid>(), 9},
        {TypeOf<Tilemap>(), 10},
        {TypeOf<Rigidbody>(), 11},
        {TypeOf<Rigidbody2D>(), 11},
        {TypeOf<CompositeCollider2D>(), 12},
        {TypeOf<MeshRenderer>(), 14},
        {TypeOf<TestComponent>(), 14},
        {TypeOf<Animator>(), 15},
        {TypeOf<SortingGroup>(), 16},
        {TypeOf<MonoBehaviour>(), 17},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AwakeFromLoadQueue::DetermineQueueIndex(c.type), c.bucket) << c.type->GetName();

    // The execution-order manager's choice wins, even for a transform.
    g_CustomType = TypeOf<Transform>();
    // The built-in rule puts a transform into bucket 2, so 16 can only come from the hook.
    g_CustomBucket = 16;
    EXPECT_EQ(AwakeFromLoadQueue::DetermineQueueIndex(TypeOf<Transform>()), 16);
}

TEST_F(AwakeFromLoadQueueTest, WakesInBucketOrderWithBehavioursLast)
{
    Object* renderer = Make(TypeOf<MeshRenderer>());
    Object* gameObject = NewTestObject<GameObject>();
    m_Objects.push_back(gameObject);
    Object* texture = Make(TypeOf<Texture2D>());
    Object* behaviour = Make(TypeOf<MonoBehaviour>());

    AwakeFromLoadQueue queue(kMemTempAlloc);
    // Added in the order 17, 14, 3, 1, the reverse of the expected waking order, so a queue that
    // merely kept insertion order would fail.
    queue.Add(*behaviour);
    queue.Add(*renderer);
    queue.Add(*texture);
    queue.Add(*gameObject);
    EXPECT_EQ(queue.GetItemArray(1).size(), 1u);
    queue.AwakeFromLoad(kActivateAwakeFromLoad, false);
    // The game object logs nothing; it is first because the rest follow it.
    const std::vector<std::string> expected = {"awake Texture2D mode 8", "awake MeshRenderer mode 8",
                                               "awake MonoBehaviour mode 8"};
    EXPECT_EQ(g_TestObjectLog, expected);
}

TEST_F(AwakeFromLoadQueueTest, BehavioursSortByExecutionOrderThenDescendingID)
{
    Object* late = Make(TypeOf<MonoBehaviour>());
    Object* early = Make(TypeOf<MonoBehaviour>());
    Object* tieOlder = Make(TypeOf<MonoBehaviour>());
    Object* tieNewer = Make(TypeOf<MonoBehaviour>());
    // The two tie objects get no entry and share order 0, which gives -50, 0, 0, 100 once sorted.
    g_ExecutionOrder[late->GetInstanceID()] = 100;
    g_ExecutionOrder[early->GetInstanceID()] = -50;

    AwakeFromLoadQueue queue(kMemTempAlloc);
    for (Object* o : {late, early, tieOlder, tieNewer})
        queue.Add(*o);
    queue.AwakeFromLoad(kActivateAwakeFromLoad, false);
    // Items stay in the queue after waking, and this reference shows the same array when the
    // second wake sorts it again.
    const dynamic_array<AwakeFromLoadQueue::Item>& items = queue.GetItemArray(17);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].object, early);
    // Equal order (0): the higher instance ID first; run-time IDs count down.
    EXPECT_EQ(items[1].object, tieOlder);
    EXPECT_EQ(items[2].object, tieNewer);
    EXPECT_EQ(items[3].object, late);

    // Waking for the persistent manager sorts by ascending ID regardless.
    queue.PersistentManagerAwakeFromLoad(17, kDidLoadFromDisk);
    // IDs count down in creation order: late, early, tieOlder, tieNewer. Ascending order is
    // therefore creation order reversed, and the execution orders of 100 and -50 no longer matter.
    EXPECT_EQ(items[0].object, tieNewer);
    EXPECT_EQ(items[1].object, tieOlder);
    EXPECT_EQ(items[2].object, early);
    EXPECT_EQ(items[3].object, late);
}

TEST_F(AwakeFromLoadQueueTest, DestroyedObjectIsSkipped)
{
    Object* kept = Make(TypeOf<Texture2D>());
    // Made without the fixture's helper because the test destroys it itself; the teardown would
    // otherwise destroy it a second time.
    Object* destroyed = NewStandIn(TypeOf<MeshRenderer>());
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(*kept);
    queue.Add(*destroyed);
    // Destroyed while its entry is still queued. The queue has to notice this when waking instead
    // of using the stale pointer, and the log then holds the texture alone.
    DestroySingleObject(destroyed);
    queue.AwakeFromLoad(kDidLoadFromDisk, false);
    EXPECT_EQ(g_TestObjectLog, (std::vector<std::string>{"awake Texture2D mode 3"}));
}

TEST_F(AwakeFromLoadQueueTest, ConsistencyChecksRunGameObjectsAndTransformsFirst)
{
    Object* texture = Make(TypeOf<Texture2D>());
    Object* transform = Make(TypeOf<TestTransform>());
    Object* behaviour = Make(TypeOf<MonoBehaviour>());
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(*behaviour);
    queue.Add(*texture);
    queue.Add(*transform);
    // The second argument asks for the consistency checks; tests that pass false log no "check"
    // lines.
    queue.AwakeFromLoad(kDidLoadFromDisk, true);
    const std::vector<std::string> expected = {
        "check TestTransform", "awake TestTransform mode 3", // bucket 2 checked up front
        "check Texture2D", "awake Texture2D mode 3", "check MonoBehaviour", "awake MonoBehaviour mode 3",
    };
    EXPECT_EQ(g_TestObjectLog, expected);
}

TEST_F(AwakeFromLoadQueueTest, GameObjectBucketWakesUnderTheSendMessageRestriction)
{
    // A test object routed to the game-object bucket records the restriction.
    g_CustomType = TypeOf<TestObject>();
    // By its type the probe belongs in bucket 7. Moving it to 1 puts an object that logs the
    // restriction where game objects wake.
    g_CustomBucket = 1;
    Object* probe = NewTestObject<TestObject>();
    m_Objects.push_back(probe);
    Object* texture = Make(TypeOf<Texture2D>());
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(*probe);
    queue.Add(*texture);

    // Only the address matters, as a recognisable non-null value; nothing here reads it as a
    // behaviour.
    static char behaviour[] = "behaviour";
    g_BehaviourBeingTransferred = behaviour;
    // The fixture doesn't clear this list, so exchanges from earlier tests would shift the indices
    // checked below.
    g_Exchanges.clear();
    queue.PersistentManagerAwakeFromLoad();
    // The restriction must end with the bucket and not leak out to the caller.
    EXPECT_EQ(GetExecutionRestrictions(), kNoRestriction);
    // Each object's consistency is checked before it wakes.
    const std::vector<std::string> expected = {
        "check " + std::to_string(probe->GetInstanceID()),
        "awake " + std::to_string(probe->GetInstanceID()) + " mode 3 restricted",
        "check Texture2D",
        "awake Texture2D mode 3",
    };
    EXPECT_EQ(g_TestObjectLog, expected);
    // The record of the behaviour being transferred is cleared around each
    // bucket and put back.
    EXPECT_EQ(g_BehaviourBeingTransferred, behaviour);
    ASSERT_GE(g_Exchanges.size(), 2u);
    // The first exchange stores null and receives the old pointer; the second puts that pointer
    // back.
    EXPECT_EQ(g_Exchanges[0], nullptr);
    EXPECT_EQ(g_Exchanges[1], behaviour);
}

TEST_F(AwakeFromLoadQueueTest, RegisterObjectInstanceIDsEntersLoadedObjects)
{
    // An object produced with this flag isn't entered in the ID table, so looking up 40 gives null
    // until the queue registers it.
    Object* loaded = Object::Produce(TypeOf<Object>(), TypeOf<Texture2D>(), 40, kMemBaseObject,
                                     kCreateObjectFromNonMainThread);
    ASSERT_NE(loaded, nullptr);
    m_Objects.push_back(loaded);
    EXPECT_EQ(Object::IDToPointer(40), nullptr);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(*loaded);
    queue.RegisterObjectInstanceIDs();
    EXPECT_EQ(Object::IDToPointer(40), loaded);
}

TEST_F(AwakeFromLoadQueueTest, ReserveLeavesTheManagerBucketAlone)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Reserve(8);
    EXPECT_EQ(queue.GetItemArray(0).capacity(), 0u);
    // Starts at 1, as bucket 0 was shown above to have no storage.
    for (int i = 1; i < AwakeFromLoadQueue::kMaxQueues; ++i)
        EXPECT_GE(queue.GetItemArray(i).capacity(), 8u) << i;
    EXPECT_TRUE(queue.IsEmpty());
    queue.Clear();
    // Clear has to give the storage back, not just drop the items: the capacity falls from at
    // least 8 to 0.
    EXPECT_EQ(queue.GetItemArray(3).capacity(), 0u);
}
