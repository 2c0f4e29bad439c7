/*
 * Drives the update, fixed and late behaviour managers directly and compares the calls they make
 * with exact expected lists. A test builds its behaviours with Add, changes them in mid-pass
 * through onUpdate, and reads one pass back through RunUpdate. The managers and g_BehaviourLog are
 * global, so the fixture clears the log before a test and destroys its objects afterwards; a
 * behaviour left behind would show up in the next test's lists.
 */
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

namespace
{
class BehaviourManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before Add, which produces objects from their registered types.
        EnsurePlayerObjectClasses();
        g_BehaviourLog.clear();
    }
    void TearDown() override
    {
        for (GameObject* gameObject : m_GameObjects)
        {
            // Index 0 is taken repeatedly because each erase shifts the rest down. A game object
            // whose behaviour a test has already destroyed skips the loop.
            while (gameObject->GetComponentCount() > 0)
            {
                Vorla::Component* component = gameObject->GetComponentPtrAtIndex(0);
                // Unlinked before it is destroyed, so the game object is not left holding a
                // pointer to a dead component.
                gameObject->GetComponentContainerInternal().erase(gameObject->GetComponentContainerInternal().begin());
                DestroySingleObject(component);
            }
            DestroySingleObject(gameObject);
        }
    }

    // A behaviour on its own active game object named `name`.
    TestBehaviour* Add(const char* name, int executionOrder = 0, bool active = true)
    {
        GameObject* gameObject = NewPlayerTestObject<GameObject>();
        gameObject->Reset();
        gameObject->SetName(name);
        if (active)
            gameObject->Activate();
        m_GameObjects.push_back(gameObject);
        TestBehaviour* behaviour = NewPlayerTestObject<TestBehaviour>();
        // Set before the behaviour is attached: AddToManager reads the order when it links the
        // nodes, so a later change would not move them.
        behaviour->executionOrder = executionOrder;
        gameObject->AddComponentInternal(behaviour);
        return behaviour;
    }

    std::vector<std::string> RunUpdate()
    {
        g_BehaviourLog.clear();
        GetBehaviourManager().Update();
        return g_BehaviourLog;
    }

    // In order of Add, so [0] owns the first behaviour and back() the newest.
    std::vector<GameObject*> m_GameObjects;
};

typedef std::vector<std::string> Log;
} // namespace

TEST_F(BehaviourManagerTest, ExecutionOrderAscendingThenOrderOfAddition)
{
    Add("b", 0);
    Add("c", 100);
    Add("a", -100);
    Add("d", 0);
    // Orders -100, 0, 0, 100: b and d tie at 0 and keep their order of addition, although c and a
    // were added between them.
    EXPECT_EQ(RunUpdate(), (Log{"a update", "b update", "d update", "c update"}));
    EXPECT_EQ(RunUpdate(), (Log{"a update", "b update", "d update", "c update"}));

    // RunUpdate clears the log only for its own pass, so these two passes need it done here.
    g_BehaviourLog.clear();
    GetFixedBehaviourManager().Update();
    GetLateBehaviourManager().Update();
    EXPECT_EQ(g_BehaviourLog, (Log{"a fixed", "b fixed", "d fixed", "c fixed", "a late", "b late", "d late", "c late"}));
}

TEST_F(BehaviourManagerTest, BehaviourEnabledDuringPassStartsNextPass)
{
    TestBehaviour* first = Add("first");
    TestBehaviour* late = Add("late");
    late->SetEnabled(false);
    // late stands after first in the same order, so the running pass has yet to reach its place
    // when it is enabled.
    first->onUpdate = [late](TestBehaviour&) { late->SetEnabled(true); };
    EXPECT_EQ(RunUpdate(), (Log{"first update"}));
    first->onUpdate = nullptr;
    EXPECT_EQ(RunUpdate(), (Log{"first update", "late update"}));
}

TEST_F(BehaviourManagerTest, BehaviourRemovedDuringPassIsNotCalled)
{
    TestBehaviour* first = Add("first");
    TestBehaviour* self = Add("self");
    TestBehaviour* later = Add("later");
    TestBehaviour* last = Add("last");
    // Covers two removals in one pass: a behaviour still ahead, and the one being called. last
    // shows that the pass carries on beyond both.
    first->onUpdate = [later](TestBehaviour&) { later->SetEnabled(false); };
    self->onUpdate = [](TestBehaviour& me) { me.SetEnabled(false); };
    EXPECT_EQ(RunUpdate(), (Log{"first update", "self update", "last update"}));
    EXPECT_EQ(RunUpdate(), (Log{"first update", "last update"}));
    (void)last;
}

TEST_F(BehaviourManagerTest, BehaviourDestroyedDuringPassIsNotCalled)
{
    TestBehaviour* first = Add("first");
    Add("victim");
    GameObject* owner = m_GameObjects.back();
    first->onUpdate = [owner](TestBehaviour&) {
        Vorla::Component* component = owner->GetComponentPtrAtIndex(0);
        owner->GetComponentContainerInternal().erase(owner->GetComponentContainerInternal().begin());
        // Frees the victim while the pass is under way, so the pass must not reach it through a
        // stale pointer.
        DestroySingleObject(component);
    };
    EXPECT_EQ(RunUpdate(), (Log{"first update"}));
}

TEST_F(BehaviourManagerTest, EnableStateRules)
{
    TestBehaviour* a = Add("a");
    TestBehaviour* b = Add("b");
    EXPECT_TRUE(a->IsAddedToManager());

    // Re-enabling moves a behaviour to the end of its order's list.
    a->SetEnabled(false);
    EXPECT_FALSE(a->IsAddedToManager());
    a->SetEnabled(true);
    EXPECT_EQ(RunUpdate(), (Log{"b update", "a update"}));

    // Setting the current value neither removes nor re-adds.
    b->SetEnabled(true);
    EXPECT_EQ(RunUpdate(), (Log{"b update", "a update"}));

    // Inactive game object: never added, whatever the switch says.
    TestBehaviour* hidden = Add("hidden", 0, false);
    EXPECT_FALSE(hidden->IsAddedToManager());
    hidden->SetEnabled(false);
    hidden->SetEnabled(true);
    EXPECT_FALSE(hidden->IsAddedToManager());
    EXPECT_EQ(RunUpdate(), (Log{"b update", "a update"}));

    // Deactivating the game object removes; activating adds again.
    m_GameObjects[0]->SetSelfActive(false);
    EXPECT_FALSE(a->IsAddedToManager());
    EXPECT_EQ(RunUpdate(), (Log{"b update"}));
    m_GameObjects[0]->SetSelfActive(true);
    EXPECT_TRUE(a->IsAddedToManager());
    EXPECT_EQ(RunUpdate(), (Log{"b update", "a update"}));
}

TEST_F(BehaviourManagerTest, StoredFormIsEnabledByteAfterComponentFields)
{
    TestBehaviour* behaviour = Add("stored");
    behaviour->SetEnabled(false);
    TypeTree tree;
    GenerateTypeTreeTransfer generate(tree, 0, behaviour, sizeof(TestBehaviour));
    behaviour->VirtualRedirectTransfer(generate);
    const TypeTreeIterator enabled = FindNode(tree, "m_Enabled");
    ASSERT_FALSE(enabled.IsNull());
    EXPECT_STREQ(enabled.Type(), "UInt8");
    EXPECT_EQ(enabled.GetNode().m_ByteSize, 1);
    // 257 is 256 + 1; the mask demands both bits and ignores the others.
    EXPECT_EQ(enabled.GetNode().m_MetaFlag & 257u, 257u);
    EXPECT_TRUE(enabled.Next().IsNull());
    EXPECT_FALSE(FindNode(tree, "m_GameObject").IsNull());

    // The byte is padded to 4; reading it back switches the behaviour.
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter writer(data, 64);
    StreamedBinaryWrite<false> write;
    CachedWriter& out = write.Init(0);
    out.InitWrite(writer);
    behaviour->VirtualRedirectTransfer(write);
    out.CompleteWriting();
    ASSERT_EQ(data.size() % 4, 0u);
    // One value byte and three of padding end the data: with 16 bytes, the value is at 12 and the
    // padding at 13 to 15. It is 0 because the behaviour was disabled above.
    EXPECT_EQ(data[data.size() - 4], 0);
    data[data.size() - 4] = 1;

    MemoryCacheReader reader(data.data(), data.size(), 64);
    StreamedBinaryRead<false> read;
    CachedReader& in = read.Init(0);
    in.InitRead(reader, 0, data.size());
    behaviour->VirtualRedirectTransfer(read);
    // The read must consume exactly what was written, padding included.
    EXPECT_EQ(in.End(), data.size());
    EXPECT_TRUE(behaviour->GetEnabled());
}
