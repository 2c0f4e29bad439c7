/*
 * Checks that the links between a UserList and its users stay consistent from both ends while
 * nodes are added, moved and removed, even in the middle of a message delivery. When two lists are
 * linked, an entry holds the other side and its index there, so moving an entry has to update the
 * counterpart. The delivery tests register RecordAndDetach as a message callback; it notes who was
 * reached and removes nodes chosen through globals, and the tests compare that record with an
 * expected order.
 */
#include "Runtime/BaseClasses/UserList.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"

#include "Tests/Runtime/BaseClasses/ObjectTestEnvironment.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace
{
class UserListTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Nodes and lists go first, while the objects they were made with still exist. The
        // callbacks are reset as well, so that none registered here reaches the next test.
        m_Nodes.clear();
        m_Lists.clear();
        for (Object* o : m_Objects)
            DestroySingleObject(o);
        ResetMessageCallbacks();
    }
    Object* MakeObject()
    {
        m_Objects.push_back(NewTestObject<TestObject>());
        return m_Objects.back();
    }
    UserListNode& MakeNode()
    {
        // Held by pointer so that the returned reference stays valid when the vector grows.
        m_Nodes.push_back(std::make_unique<UserListNode>(MakeObject()));
        return *m_Nodes.back();
    }
    UserList& MakeList()
    {
        m_Lists.push_back(std::make_unique<UserList>(MakeObject()));
        return *m_Lists.back();
    }

    std::vector<Object*> m_Objects;
    std::vector<std::unique_ptr<UserList>> m_Lists;
    std::vector<std::unique_ptr<UserListNode>> m_Nodes;
};
} // namespace

TEST_F(UserListTest, AddingANodeMovesItBetweenLists)
{
    UserList& a = MakeList();
    UserList& b = MakeList();
    UserListNode& node = MakeNode();
    a.AddUser(node);
    EXPECT_EQ(node.GetList(), &a);
    EXPECT_EQ(node.GetIndex(), 0);
    b.AddUser(MakeNode());
    b.AddUser(node);
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(node.GetList(), &b);
    EXPECT_EQ(node.GetIndex(), 1);
    node.Clear();
    EXPECT_FALSE(node.IsInList());
    EXPECT_EQ(node.GetIndex(), -1);
    EXPECT_EQ(b.size(), 1u);
}

TEST_F(UserListTest, RemovingTheFirstOfThreeMovesTheThirdAndUpdatesItsCounterpart)
{
    UserList& list = MakeList();
    UserListNode& first = MakeNode();
    UserListNode& second = MakeNode();
    UserListNode& third = MakeNode();
    list.AddUser(first);
    list.AddUser(second);
    list.AddUser(third);
    // The last entry fills the hole, so order is not kept: third drops from index 2 to 0 and
    // second stays at 1.
    first.Clear(); // removes entry 0
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].other, &third);
    EXPECT_EQ(third.GetIndex(), 0);
    EXPECT_EQ(second.GetIndex(), 1);

    // The same with mutual links: the counterpart entry in the other list
    // learns the new index.
    UserList& hub = MakeList();
    UserList& x = MakeList();
    UserList& y = MakeList();
    UserList& z = MakeList();
    hub.AddUser(x);
    hub.AddUser(y);
    hub.AddUser(z);
    x.Clear(); // removes hub's entry 0
    ASSERT_EQ(hub.size(), 2u);
    EXPECT_EQ(hub[0].other, &z);
    EXPECT_EQ(z[0].indexInOther, 0);
    EXPECT_EQ(y[0].indexInOther, 1);
}

TEST_F(UserListTest, ClearingALinkedListRemovesTheBackEntries)
{
    UserList& a = MakeList();
    UserList& b = MakeList();
    UserList& c = MakeList();
    UserListNode& node = MakeNode();
    a.AddUser(b);
    c.AddUser(b);
    a.AddUser(node);
    ASSERT_EQ(b.size(), 2u);
    // Before this, b holds a's entry at 0 and c's at 1. Clearing a removes the first, c's moves
    // down to 0, and c[0].indexInOther must change from 1 to 0.
    a.Clear();
    EXPECT_EQ(a.size(), 0u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].other, &c);
    EXPECT_EQ(c[0].indexInOther, 0);
    EXPECT_FALSE(node.IsInList());
}

namespace
{
std::map<Object*, UserListNode*> g_NodeOf;
std::vector<Object*> g_Received;
std::vector<UserListNode*> g_AlsoRemove;

// The callback is given the receiving object, not its node, so g_NodeOf supplies the node to
// detach. Objects missing from that map are just recorded.
void RecordAndDetach(void* receiver, int, MessageData&)
{
    Object* object = static_cast<Object*>(receiver);
    g_Received.push_back(object);
    auto found = g_NodeOf.find(object);
    if (found == g_NodeOf.end())
        return;
    found->second->Clear();
    for (UserListNode* other : g_AlsoRemove)
        other->Clear();
    g_AlsoRemove.clear();
}
} // namespace

TEST_F(UserListTest, UsersThatDetachDuringDeliveryDoNotStopIt)
{
    // The handler is reached through a global accessor, so it is set up afresh here; the callback
    // has to be registered and resolved before the message is sent.
    MessageHandler::Get().Cleanup();
    MessageHandler::Get().Initialize(TypeOf<Object>());
    MessageHandler::Get().RegisterMessageCallback(TypeOf<TestObject>(), kDidModifyMesh, &RecordAndDetach, nullptr);
    MessageHandler::Get().ResolveCallbacks();

    UserList& list = MakeList();
    std::vector<UserListNode*> nodes;
    for (int i = 0; i < 5; ++i)
    {
        nodes.push_back(&MakeNode());
        list.AddUser(*nodes.back());
    }
    // The second user detaches itself when it receives the message.
    g_NodeOf.clear();
    g_NodeOf[nodes[1]->GetTarget()] = nodes[1];
    g_Received.clear();
    list.SendMessage(kDidModifyMesh);
    // Delivery runs from the last entry to the first. When entry 1 leaves, the last user, already
    // served, moves into its place, so the walk on to 0 neither skips nor repeats anyone.
    std::vector<Object*> expected = {nodes[4]->GetTarget(), nodes[3]->GetTarget(), nodes[2]->GetTarget(),
                                     nodes[1]->GetTarget(), nodes[0]->GetTarget()};
    EXPECT_EQ(g_Received, expected);
    EXPECT_EQ(list.size(), 4u);
}

TEST_F(UserListTest, TwoRemovalsInOneDeliveryStayInRange)
{
    MessageHandler::Get().Cleanup();
    MessageHandler::Get().Initialize(TypeOf<Object>());
    MessageHandler::Get().RegisterMessageCallback(TypeOf<TestObject>(), kDidModifyMesh, &RecordAndDetach, nullptr);
    MessageHandler::Get().ResolveCallbacks();

    UserList& list = MakeList();
    std::vector<UserListNode*> nodes;
    for (int i = 0; i < 5; ++i)
    {
        nodes.push_back(&MakeNode());
        list.AddUser(*nodes.back());
    }
    // The last user detaches itself and the first one.
    g_NodeOf.clear();
    g_NodeOf[nodes[4]->GetTarget()] = nodes[4];
    g_AlsoRemove = {nodes[0]};
    g_Received.clear();
    // Node 4 leaves first, giving 0, 1, 2, 3; then node 0 leaves and 3 moves into its slot, giving
    // 3, 1, 2. The next index would be 3, past the end of three entries, so delivery has to go on
    // from 2, which gives the order 4, 2, 1, 3.
    list.SendMessage(kDidModifyMesh);
    // Every remaining user is reached once; the removed first one is not.
    std::vector<Object*> expected = {nodes[4]->GetTarget(), nodes[2]->GetTarget(), nodes[1]->GetTarget(),
                                     nodes[3]->GetTarget()};
    EXPECT_EQ(g_Received, expected);
    EXPECT_EQ(list.size(), 3u);
}
