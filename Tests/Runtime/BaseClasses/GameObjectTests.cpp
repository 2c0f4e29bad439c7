/*
 * Checks game objects and their components: queries, activation through a hierarchy, messages, and
 * repair of damaged component lists. Test components write their callbacks to a shared log, which
 * tests clear just before the step they examine and then compare as a whole, so that order counts
 * too. Message tests rebuild the global message handler and let their callbacks write to a second
 * record. The fixture keeps the game objects it makes and takes them down from the deepest
 * upwards.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Transform/Transform.h"

#include "Tests/Support/LogCapture.h"
#include "Tests/Runtime/BaseClasses/ObjectTestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
class GameObjectTest : public ::testing::Test
{
protected:
    void SetUp() override { g_TestObjectLog.clear(); }
    void TearDown() override
    {
        // Deepest first: each leaves its parent, then goes.
        std::stable_sort(m_Objects.begin(), m_Objects.end(), [](GameObject* a, GameObject* b) {
            return Depth(a) > Depth(b);
        });
        for (GameObject* go : m_Objects)
        {
            // A game object made without a transform has no parent to leave.
            if (Transform* t = go->QueryComponent<Transform>())
                t->RemoveFromParent(Transform::kRemoveFromParentDestroy);
            DestroyTestGameObject(go);
        }
        // Message callbacks are global, so those registered by one test would otherwise still be
        // there in the next.
        ResetMessageCallbacks();
    }

    // A game object without a transform cannot be in a hierarchy and counts as depth 0.
    static int Depth(GameObject* go)
    {
        Transform* t = go->QueryComponent<Transform>();
        return t != nullptr ? GetTransformDepth(*t) : 0;
    }

    GameObject* Make(const char* name, std::initializer_list<const Vorla::Type*> components = {})
    {
        GameObject* go = NewTestGameObject(name, components);
        m_Objects.push_back(go);
        return go;
    }
    // A game object whose transform comes first, for hierarchies.
    GameObject* MakeWithTransform(const char* name, std::initializer_list<const Vorla::Type*> components = {})
    {
        // Made empty on purpose, so that the transform added next lands at index 0.
        GameObject* go = Make(name);
        Transform* transform = NewTestObject<Transform>();
        transform->Reset();
        go->AddComponentInternal(transform);
        // The cast is not checked, so the listed types must be component types.
        for (const Vorla::Type* type : components)
            go->AddComponentInternal(static_cast<Vorla::Component*>(NewStandIn(type)));
        return go;
    }
    // Both game objects need a transform, since neither lookup is tested for null.
    static void SetParent(GameObject* child, GameObject* parent)
    {
        child->QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>(),
                                                      Transform::kSetParentKeepLocalPose);
    }
    static bool InList(const GameObjectList& list, const GameObject* go)
    {
        // The walk ends at the list's own end node, not at a null pointer.
        for (const GameObjectListNode* n = list.First(); n != list.End(); n = n->next)
        {
            if (n->owner == go)
                return true;
        }
        return false;
    }

    std::vector<GameObject*> m_Objects;
};
} // namespace

TEST_F(GameObjectTest, NewGameObject)
{
    GameObject* go = Make("Fresh");
    EXPECT_EQ(go->GetComponentCount(), 0);
    // A new game object starts inactive, so tests have to activate it before they can expect any
    // component to wake.
    EXPECT_FALSE(go->IsSelfActive());
    EXPECT_FALSE(go->IsActive());
    EXPECT_EQ(go->GetLayer(), 0u);
    EXPECT_EQ(go->GetTag(), 0u);
    EXPECT_EQ(go->GetSupportedMessages(), 0u);
    EXPECT_STREQ(go->GetName(), "Fresh");
    EXPECT_EQ(go->GetType(), TypeOf<GameObject>());
    EXPECT_EQ(TypeOf<GameObject>()->GetPersistentTypeID(), 1);
    EXPECT_STREQ(TypeOf<Vorla::Component>()->GetName(), "Component");
    EXPECT_STREQ(TypeOf<Vorla::Component>()->GetNamespace(), "Vorla");
}

TEST_F(GameObjectTest, ComponentQueriesUseCachedTypeIndices)
{
    // Made without a transform, so the components sit at indices 0, 1 and 2 in the order given.
    GameObject* go = Make("Go", {TypeOf<TestComponent>(), TypeOf<OtherTestComponent>(), TypeOf<MeshRenderer>()});
    Vorla::Component* first = go->GetComponentPtrAtIndex(0);
    Vorla::Component* second = go->GetComponentPtrAtIndex(1);
    Vorla::Component* renderer = go->GetComponentPtrAtIndex(2);

    EXPECT_EQ(go->QueryComponentByType(TypeOf<TestComponent>()), first);
    EXPECT_EQ(go->QueryComponentByExactType(TypeOf<OtherTestComponent>()), second);
    // A query by type accepts derived classes, so Renderer finds the MeshRenderer. The exact query
    // on the next line does not.
    EXPECT_EQ(go->QueryComponentByType(TypeOf<Renderer>()), renderer);
    EXPECT_EQ(go->QueryComponentByExactType(TypeOf<Renderer>()), nullptr);
    // Several components match the base class, and the one with the lowest index is returned.
    EXPECT_EQ(go->QueryComponentByType(TypeOf<Vorla::Component>()), first);
    EXPECT_EQ(go->QueryComponentByType(TypeOf<Transform>()), nullptr);
    EXPECT_EQ(go->GetComponentIndex(renderer), 2);
    EXPECT_EQ(go->GetComponentIndex(nullptr), -1);
    EXPECT_EQ(go->GetComponentTypeIndexAtIndex(1), TypeOf<OtherTestComponent>()->GetRuntimeTypeIndex());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(go->GetComponentPtrAtIndex(i)->GetGameObjectPtr(), go);
    // Components take their game object's name.
    EXPECT_STREQ(first->GetName(), "Go");
    // A component has no name of its own here, so renaming it renames the game object.
    first->SetName("Renamed");
    EXPECT_STREQ(go->GetName(), "Renamed");
}

TEST_F(GameObjectTest, AddingAComponentFinalisesIt)
{
    GameObject* go = Make("Go");
    // Set before anything is added, to show that a new component takes over the hide flags of its
    // game object.
    go->SetHideFlags(Object::kHideInHierarchy);
    TestComponent* inactiveAdd = NewTestObject<TestComponent>();
    // Bit 3 is the value 8 that appears in the log line about messages.
    inactiveAdd->supportedMessages = 1u << 3;
    g_TestObjectLog.clear();
    go->AddComponentInternal(inactiveAdd);
    EXPECT_EQ(inactiveAdd->GetHideFlags(), Object::kHideInHierarchy);
    EXPECT_EQ(go->GetSupportedMessages(), 1u << 3);

    go->Activate();
    TestComponent* activeAdd = NewTestObject<TestComponent>();
    // The same bit again: 8 combined with 8 is still 8, so the second component is not told about
    // a change in the messages.
    activeAdd->supportedMessages = 1u << 3;
    go->AddComponentInternal(activeAdd);
    // The first component wakes twice, in mode 0 when it is added to the inactive object and in
    // mode 8 on activation. The second wakes once, straight in mode 8.
    const std::vector<std::string> expected = {
        "messages TestComponent 8", "awake Go.TestComponent mode 0", // added while inactive
        "awake Go.TestComponent mode 8",                               // activation
        "awake Go.TestComponent mode 8",                               // added while active; bits unchanged
    };
    EXPECT_EQ(g_TestObjectLog, expected);
}

TEST_F(GameObjectTest, SupportedMessagesAreTheOrOfTheComponentsAndZeroWhileDestroying)
{
    TestComponent* a = NewTestObject<TestComponent>();
    TestComponent* b = NewTestObject<TestComponent>();
    a->supportedMessages = 0x1;
    b->supportedMessages = 0x4;
    GameObject* go = Make("Go");
    go->AddComponentInternal(a);
    go->AddComponentInternal(b);
    // The two masks 0x1 and 0x4 combine to 0x5.
    EXPECT_EQ(go->GetSupportedMessages(), 0x5u);

    g_TestObjectLog.clear();
    go->WillDestroyGameObject();
    EXPECT_EQ(g_TestObjectLog, (std::vector<std::string>{"will destroy Go.TestComponent", "will destroy Go.TestComponent"}));
    // Marking the mask dirty forces it to be worked out again. It comes out as 0 although both
    // components are still attached.
    go->SetSupportedMessagesDirty();
    EXPECT_EQ(go->GetSupportedMessages(), 0u);

    LogCapture log;
    // Once destruction has begun, activation is refused with one log entry and the object stays
    // inactive.
    go->Activate();
    EXPECT_EQ(log.Count("GameObjects can not be made active when they are being destroyed."), 1u);
    EXPECT_FALSE(go->IsActive());
}

TEST_F(GameObjectTest, ActivationWakesTheSubtreeAfterTheTraversalByBucket)
{
    // The script behaviour is added ahead of the test component, so waking in plain list order
    // would put it first.
    GameObject* parent = MakeWithTransform("Parent", {TypeOf<MonoBehaviour>(), TypeOf<TestComponent>()});
    GameObject* child = MakeWithTransform("Child", {TypeOf<TestComponent>()});
    SetParent(child, parent);
    g_TestObjectLog.clear();
    child->SetSelfActive(true); // parent inactive: nothing wakes
    EXPECT_FALSE(child->IsActive());
    EXPECT_TRUE(g_TestObjectLog.empty());

    // One call wakes both levels, because the child's own flag was set earlier. The child comes
    // before its parent, and the script comes last although it belongs to the parent.
    parent->SetSelfActive(true);
    const std::vector<std::string> expected = {
        "awake Child.TestComponent mode 8",
        "awake Parent.TestComponent mode 8",
        "awake MonoBehaviour mode 8", // script behaviours last
    };
    EXPECT_EQ(g_TestObjectLog, expected);
    EXPECT_TRUE(parent->IsActive());
    EXPECT_TRUE(child->IsActive());
}

TEST_F(GameObjectTest, ChildWithItsOwnFlagClearedWakesOnlyWhenSetLater)
{
    GameObject* parent = MakeWithTransform("Parent", {TypeOf<TestComponent>()});
    GameObject* child = MakeWithTransform("Child", {TypeOf<TestComponent>()});
    SetParent(child, parent);
    g_TestObjectLog.clear();
    // The child's own flag was not set, so the parent's activation passes it by.
    parent->Activate();
    EXPECT_EQ(g_TestObjectLog, (std::vector<std::string>{"awake Parent.TestComponent mode 8"}));
    EXPECT_FALSE(child->IsActive());

    g_TestObjectLog.clear();
    // The parent is active by now, so setting the child's flag wakes the child at once.
    child->Activate();
    EXPECT_EQ(g_TestObjectLog, (std::vector<std::string>{"awake Child.TestComponent mode 8"}));
    EXPECT_TRUE(child->IsActive());
}

TEST_F(GameObjectTest, DeactivationReachesTheDeepestDescendantsFirst)
{
    GameObject* root = MakeWithTransform("Root", {TypeOf<TestComponent>()});
    GameObject* middle = MakeWithTransform("Middle", {TypeOf<TestComponent>(), TypeOf<OtherTestComponent>()});
    GameObject* leaf = MakeWithTransform("Leaf", {TypeOf<TestComponent>()});
    SetParent(middle, root);
    SetParent(leaf, middle);
    // Going from the leaf upwards, the first two calls just set own flags. The object becomes
    // active when root is activated.
    leaf->Activate();
    middle->Activate();
    root->Activate();
    ASSERT_TRUE(leaf->IsActive());

    g_TestObjectLog.clear();
    root->Deactivate();
    // Children come before parents, and within Middle the components follow their order in the
    // list.
    const std::vector<std::string> expected = {
        "deactivate Leaf.TestComponent",
        "deactivate Middle.TestComponent",
        "deactivate Middle.OtherTestComponent",
        "deactivate Root.TestComponent",
    };
    EXPECT_EQ(g_TestObjectLog, expected);
    EXPECT_FALSE(leaf->IsActive());
    // Deactivating an ancestor changes whether the leaf is active but leaves its own flag set, so
    // it can wake again together with the root.
    EXPECT_TRUE(leaf->IsSelfActive());
}

namespace
{
// Runs while its game object is still deactivating, which makes the call a nested one.
void ReactivateOwner(TestComponent& self)
{
    self.GetGameObject().SetSelfActive(true);
}
} // namespace

TEST_F(GameObjectTest, ReentryDuringActivationIsRefused)
{
    GameObject* go = Make("Go", {TypeOf<TestComponent>()});
    go->Activate();
    static_cast<TestComponent*>(go->GetComponentPtrAtIndex(0))->onDeactivate = &ReactivateOwner;
    LogCapture log;
    go->Deactivate();
    EXPECT_EQ(log.Count("GameObject is already being activated or deactivated."), 1u);
    // The state returns to 0, so the refused call has not left the object stuck between the two
    // states.
    EXPECT_EQ(go->GetActivationState(), 0u);
}

TEST_F(GameObjectTest, PersistentGameObjectIsNeverActive)
{
    GameObject* go = Make("Prefab", {TypeOf<TestComponent>()});
    // Persistence outweighs the own flag: the flag is stored, but the object does not become
    // active or join an active list.
    go->SetIsPersistent(true);
    g_TestObjectLog.clear();
    go->SetSelfActive(true);
    EXPECT_TRUE(go->IsSelfActive());
    EXPECT_FALSE(go->IsActive());
    EXPECT_FALSE(go->IsActiveListMember());
    // Other log lines are allowed here. The test rules out waking and nothing else.
    for (const std::string& line : g_TestObjectLog)
        EXPECT_EQ(line.find("awake"), std::string::npos) << line;
}

TEST_F(GameObjectTest, ActiveListsFollowTagAndActivity)
{
    GameObject* untagged = Make("Untagged");
    GameObject* tagged = Make("Tagged");
    // A tag other than 0 decides which of the two lists an active object joins, and it is in one
    // of them at a time.
    tagged->SetTag(5);
    untagged->Activate();
    tagged->Activate();
    GameObjectManager& manager = GetGameObjectManager();
    EXPECT_TRUE(InList(manager.activeNodes, untagged));
    EXPECT_FALSE(InList(manager.taggedNodes, untagged));
    EXPECT_TRUE(InList(manager.taggedNodes, tagged));
    EXPECT_FALSE(InList(manager.activeNodes, tagged));

    // Changing the tag of an active object moves it at once, without a new activation.
    tagged->SetTag(0);
    EXPECT_TRUE(InList(manager.activeNodes, tagged));
    EXPECT_FALSE(InList(manager.taggedNodes, tagged));
    untagged->Deactivate();
    EXPECT_FALSE(InList(manager.activeNodes, untagged));
}

namespace
{
std::vector<std::string> g_Received;
// The receiver arrives as a bare pointer to the component that handles the message.
void LayersChangedHandler(void* receiver, int, MessageData&)
{
    g_Received.push_back(std::string("layers ") + static_cast<Object*>(receiver)->GetClassName());
}
// Also records the object carried by the message, which for a removal is the component that was
// taken out.
void RemovedHandler(void* receiver, int, MessageData& data)
{
    g_Received.push_back(std::string("removed ") + static_cast<Object*>(receiver)->GetClassName() + " got " +
                         data.GetObject()->GetClassName());
}
// Changes the component list while a message is being sent through it. The next pair is erased
// from the container directly, so the removal itself sends no message.
void RemoveNextComponent(void* receiver, int, MessageData&)
{
    Vorla::Component* self = static_cast<Vorla::Component*>(receiver);
    // The components share one class, so the instance ID is what tells them apart.
    g_Received.push_back(std::string("visit ") + std::to_string(self->GetInstanceID()));
    GameObject& go = self->GetGameObject();
    const int index = go.GetComponentIndex(self);
    if (index + 1 < go.GetComponentCount())
    {
        Vorla::Component* next = go.GetComponentPtrAtIndex(index + 1);
        go.GetComponentContainerInternal().erase(go.GetComponentContainerInternal().begin() + index + 1);
        // Destroyed after its entry has been erased, so the list does not hold a pointer to a dead
        // object.
        DestroySingleObject(next);
    }
}
} // namespace

TEST_F(GameObjectTest, SetLayerRangeAndMessage)
{
    // The handler is emptied and set up again from the root type, then callbacks are registered
    // and finally resolved. Messages are sent after that last step, so that the new callback takes
    // part.
    MessageHandler::Get().Cleanup();
    MessageHandler::Get().Initialize(TypeOf<Object>());
    MessageHandler::Get().RegisterMessageCallback(TypeOf<TestComponent>(), kLayersChanged, &LayersChangedHandler, nullptr);
    MessageHandler::Get().ResolveCallbacks();
    GameObject* go = Make("Go", {TypeOf<TestComponent>(), TypeOf<MeshRenderer>(), TypeOf<OtherTestComponent>()});
    g_Received.clear();

    LogCapture log;
    // The first value outside the range, since valid layers run from 0 to 31. The layer stays 0
    // and no message goes out.
    go->SetLayer(32);
    EXPECT_EQ(log.Count("A game object can only be in one layer. The layer needs to be in the range [0...31]"), 1u);
    EXPECT_EQ(go->GetLayer(), 0u);
    EXPECT_TRUE(g_Received.empty());

    go->SetLayer(31);
    EXPECT_EQ(go->GetLayer(), 31u);
    // Layer 31 is the highest bit of a 32-bit mask, 1 shifted left by 31.
    EXPECT_EQ(go->GetLayerMask(), 0x80000000u);
    // The callback registered for TestComponent also serves OtherTestComponent, while MeshRenderer
    // has none and is skipped.
    EXPECT_EQ(g_Received, (std::vector<std::string>{"layers TestComponent", "layers OtherTestComponent"}));
}

TEST_F(GameObjectTest, SendingDuringARestrictedPhaseWarnsAndStillDelivers)
{
    MessageHandler::Get().Cleanup();
    MessageHandler::Get().Initialize(TypeOf<Object>());
    MessageHandler::Get().RegisterMessageCallback(TypeOf<TestComponent>(), kLayersChanged, &LayersChangedHandler, nullptr);
    MessageHandler::Get().ResolveCallbacks();
    GameObject* go = Make("Go", {TypeOf<TestComponent>()});
    g_Received.clear();

    // Set around the one send and restored before the checks. The restriction produces a warning
    // and does not hold the message back.
    const ExecutionRestrictions previous = SetExecutionRestrictions(kDisableSendMessage);
    LogCapture log;
    MessageData data;
    go->SendMessageAny(kLayersChanged, data);
    SetExecutionRestrictions(previous);
    EXPECT_EQ(log.Count("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate"), 1u);
    EXPECT_EQ(g_Received, (std::vector<std::string>{"layers TestComponent"}));
    // The answer depends on the message: a callback exists for the first identifier and not for
    // the second.
    EXPECT_TRUE(go->WillHandleMessage(kLayersChanged));
    EXPECT_FALSE(go->WillHandleMessage(kCullSceneChanged));
}

TEST_F(GameObjectTest, HandlerThatRemovesTheNextComponentDoesNotVisitIt)
{
    MessageHandler::Get().Cleanup();
    MessageHandler::Get().Initialize(TypeOf<Object>());
    MessageHandler::Get().RegisterMessageCallback(TypeOf<TestComponent>(), kCullSceneChanged, &RemoveNextComponent, nullptr);
    MessageHandler::Get().ResolveCallbacks();
    GameObject* go = Make("Go", {TypeOf<TestComponent>(), TypeOf<TestComponent>(), TypeOf<TestComponent>()});
    const int32_t first = go->GetComponentPtrAtIndex(0)->GetInstanceID();
    const int32_t third = go->GetComponentPtrAtIndex(2)->GetInstanceID();
    g_Received.clear();
    MessageData data;
    go->SendMessageAny(kCullSceneChanged, data);
    // The first visit erases index 1, so the third component moves from index 2 to 1 and is
    // visited next. It has no successor, so nothing more is removed and two components remain.
    EXPECT_EQ(g_Received, (std::vector<std::string>{"visit " + std::to_string(first), "visit " + std::to_string(third)}));
    EXPECT_EQ(go->GetComponentCount(), 2);
}

TEST_F(GameObjectTest, RemovingAComponentTellsTheOthers)
{
    MessageHandler::Get().Cleanup();
    MessageHandler::Get().Initialize(TypeOf<Object>());
    // This registration also passes a data type, unlike the others, because the handler reads an
    // object from the message.
    MessageHandler::Get().RegisterMessageCallback(TypeOf<TestComponent>(), kDidRemoveComponent, &RemovedHandler,
                                                  TypeOf<Vorla::Component>());
    MessageHandler::Get().ResolveCallbacks();
    GameObject* go = Make("Go", {TypeOf<TestComponent>(), TypeOf<OtherTestComponent>()});
    Vorla::Component* removed = go->GetComponentPtrAtIndex(1);
    g_Received.clear();
    go->RemoveComponentAtIndex(1);
    EXPECT_EQ(g_Received, (std::vector<std::string>{"removed TestComponent got OtherTestComponent"}));
    // A removed component has lost its game object, so its name falls back to its class name.
    EXPECT_EQ(removed->GetGameObjectPtr(), nullptr);
    EXPECT_STREQ(removed->GetName(), "OtherTestComponent");
    // Removal detaches the component without destroying it, so the test has to do that itself.
    DestroySingleObject(removed);
}

TEST_F(GameObjectTest, CheckConsistencyRepairsTheComponentList)
{
    GameObject* go = Make("Loaded");
    GameObject* other = Make("Other");
    TestComponent* kept = NewTestObject<TestComponent>();
    TestComponent* orphan = NewTestObject<TestComponent>();
    OtherTestComponent* foreign = NewTestObject<OtherTestComponent>();
    // Sets one side of the link: foreign points at the other game object, whose list does not
    // contain it.
    foreign->SetGameObjectInternal(other);
    GameObject::AddComponentInternal(*go, kept);
    go->GetComponentContainerInternal().push_back(go->GetComponentContainerInternal()[0]); // duplicate
    GameObject::ComponentPair missing;
    // A pair without a component stands for one that could not be loaded.
    go->GetComponentContainerInternal().push_back(missing);
    GameObject::ComponentPair orphanPair;
    // The orphan is in the list but points at no game object, which is repaired by setting the
    // reference.
    orphanPair.SetComponentPtr(orphan);
    go->GetComponentContainerInternal().push_back(orphanPair);
    GameObject::ComponentPair foreignPair;
    foreignPair.SetComponentPtr(foreign);
    go->GetComponentContainerInternal().push_back(foreignPair);

    LogCapture log;
    go->CheckConsistency();
    EXPECT_EQ(log.Count("Object GameObject (named 'Loaded') has multiple entries of the same TestComponent component. "
                        "Removing it!"),
              1u);
    EXPECT_EQ(log.Count("Component could not be loaded when loading game object. Cleaning up!"), 1u);
    EXPECT_EQ(log.Count("Component (TestComponent) has a broken GameObject reference. Fixing!"), 1u);
    EXPECT_EQ(log.Count("Failed to load component (OtherTestComponent)! Removing it!"), 1u);
    // The missing transform is added in front.
    EXPECT_EQ(log.Count("Transform component could not be found on game object. Adding one!"), 1u);
    // Five entries go in. The duplicate, the empty pair and the foreign component are dropped, and
    // with the added transform three remain.
    ASSERT_EQ(go->GetComponentCount(), 3);
    EXPECT_TRUE(go->GetComponentPtrAtIndex(0)->Is<Transform>());
    EXPECT_EQ(go->GetComponentPtrAtIndex(1), kept);
    EXPECT_EQ(go->GetComponentPtrAtIndex(2), orphan);
    EXPECT_EQ(orphan->GetGameObjectPtr(), go);
    // The foreign component is hidden and not destroyed, and it keeps its reference to the other
    // game object.
    EXPECT_EQ(foreign->GetHideFlags(), Object::kHideAndDontSave);
    EXPECT_EQ(foreign->GetGameObjectPtr(), other);
    // No component list holds it, so the fixture's teardown would not reach it.
    DestroySingleObject(foreign);
}

TEST_F(GameObjectTest, ComponentConsistencyReattachesToItsGameObject)
{
    GameObject* go = Make("Go");
    TestComponent* component = NewTestObject<TestComponent>();
    // The component knows its game object but is missing from the list, the opposite of the orphan
    // case above.
    component->SetGameObjectInternal(go);
    LogCapture log;
    component->CheckConsistency();
    EXPECT_EQ(log.Count("CheckConsistency: GameObject does not reference component TestComponent. Fixing."), 1u);
    EXPECT_EQ(go->GetComponentIndex(component), 0);
    component->CheckConsistency();
    // The log is not cleared between the calls, so a count that is still 1 shows that the second
    // check found nothing to repair.
    EXPECT_EQ(log.Count("Fixing."), 1u);
}

TEST_F(GameObjectTest, SetEnabledOnAClassWithoutEnabledStateWarns)
{
    GameObject* go = Make("Go", {TypeOf<TestComponent>()});
    Vorla::Component* component = go->GetComponentPtrAtIndex(0);
    EXPECT_FALSE(component->HasEnabled());
    // A class without an enabled state reports itself as enabled.
    EXPECT_TRUE(component->GetEnabled());
    LogCapture log;
    // The call has no state to change, so it results in the warning alone.
    component->SetEnabled(false);
    EXPECT_EQ(log.Count("Component of class 'TestComponent' does not support SetEnabled calls. Do not call SetEnabled "
                        "on this class."),
              1u);
}

TEST_F(GameObjectTest, CopyPropertiesAndTransformParentChange)
{
    GameObject* source = Make("Source");
    source->SetLayer(7);
    source->SetTag(3);
    source->Activate();
    GameObject* copy = MakeWithTransform("Copy");
    // The copy was inactive. It takes over the set flag along with name, layer and tag, and
    // becomes active because it has no parent to hold it back.
    source->CopyProperties(*copy);
    EXPECT_EQ(copy->GetLayer(), 7u);
    EXPECT_EQ(copy->GetTag(), 3u);
    EXPECT_STREQ(copy->GetName(), "Source");
    EXPECT_TRUE(copy->IsSelfActive());
    EXPECT_TRUE(copy->IsActive());

    // A new inactive parent deactivates a known-active object.
    GameObject* parent = MakeWithTransform("Parent");
    SetParent(copy, parent);
    EXPECT_FALSE(copy->IsActive());
    // The copy's own flag outlasted the inactive parent, so activating the parent is enough to
    // bring it back.
    parent->Activate();
    EXPECT_TRUE(copy->IsActive());
    // Once detached, the copy no longer depends on the former parent, whose deactivation must
    // leave it active.
    copy->QueryComponent<Transform>()->SetParent(nullptr, Transform::kSetParentKeepLocalPose);
    parent->Deactivate();
    EXPECT_TRUE(copy->IsActive());
}
