// Colliders over the physics kit: box sizes and their warning, the actor a
// shape lands on, filter words, the shape limit, the ignore sets and the
// stored forms against an independent writer.
#include "Platform/Physics/PxPhysicsAPI.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsScene.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace physx;

namespace
{
// Matched against captured log text, so a change to the collider's wording has to be repeated
// here.
const char* const kNegativeSizeText = "BoxColliders does not support negative scale or size.";
// The 262143 in the text is 2^18 - 1. The limit test moves the shape count to one below that
// number and then creates two colliders.
const char* const kShapeLimitText =
    "Could not create Collider. You cannot have more than 262143 Colliders enabled in total, including Tree "
    "Colliders. Try to disable some Colliders or merge adjacent Colliders together.";

// Shared fixture: it makes game objects and components over the test physics manager and clears up
// after each test. The helpers look at the kit's own shape and the manager's queue, so a test
// compares what the collider wrote, not what its getters report.
class ColliderTest : public ::testing::Test
{
protected:
    // Runs once for the suite, before its first test. Tests declared with plain TEST do not pass
    // through here and have to bring the managers up themselves.
    static void SetUpTestSuite() { EnsurePhysicsTestManagers(); }

    void TearDown() override
    {
        // The list holds roots alone, so a child goes with its parent. A test that detaches a
        // child has to add it to the list, and one that destroys a root itself has to erase it
        // first.
        DestroyPhysicsTestObjects(m_Objects);
        // The queue belongs to the manager, which outlives the test. A record left in it would be
        // logged by a later test's simulation step.
        GetTestPhysicsManager().GetPendingDiagnostics().clear();
    }

    GameObject* NewObject(const char* name, GameObject* parent = nullptr)
    {
        GameObject* go =
            NewPhysicsTestGameObject(name, parent != nullptr ? parent->QueryComponent<Transform>() : nullptr);
        // A child is not listed, because destroying its parent already covers it and listing both
        // would destroy it twice.
        if (parent == nullptr)
            m_Objects.push_back(go);
        return go;
    }
    BoxCollider* NewBox(const char* name, GameObject* parent = nullptr)
    {
        return AddPhysicsTestComponent<BoxCollider>(*NewObject(name, parent));
    }

    // Reads the half extents back from the kit shape. The collider must have a shape, as the
    // pointer is not checked here. A shape that is not a box fails the expectation but still
    // returns, since ASSERT cannot be used in a function that returns a value.
    static Vector3f HalfExtents(const BoxCollider& box)
    {
        PxBoxGeometry geometry;
        EXPECT_TRUE(box.GetShape()->getBoxGeometry(geometry));
        return Vector3f(geometry.halfExtents.x, geometry.halfExtents.y, geometry.halfExtents.z);
    }
    // Counts how often this very record, compared by address, is linked in the manager's queue. A
    // result of 0 means not queued, 1 queued, and 2 would mean that it had been linked twice.
    static int QueuedCount(const PhysicsDiagnostic& diagnostic)
    {
        int count = 0;
        for (ListNode<PhysicsDiagnostic>& node : GetTestPhysicsManager().GetPendingDiagnostics())
            count += node.GetData() == &diagnostic ? 1 : 0;
        return count;
    }

    std::vector<GameObject*> m_Objects;
};

TEST_F(ColliderTest, ANegativeSizeIsForcedPositiveAndQueuesOneWarning)
{
    BoxCollider* box = NewBox("negative");
    ASSERT_NE(box->GetShape(), nullptr);
    // Creating the shape computes extents before the shape exists: no warning.
    EXPECT_EQ(QueuedCount(box->GetNegativeSizeDiagnostic()), 0);

    box->SetSize(Vector3f(1, -2, 1));
    // Half of the size with the sign dropped: (1, -2, 1) gives (0.5, 1, 0.5).
    const Vector3f e = HalfExtents(*box);
    EXPECT_EQ(e.x, 0.5f);
    EXPECT_EQ(e.y, 1.0f);
    EXPECT_EQ(e.z, 0.5f);
    EXPECT_EQ(QueuedCount(box->GetNegativeSizeDiagnostic()), 1);
    EXPECT_TRUE(box->GetNegativeSizeDiagnostic().warning);
    // Both calls compute the negative size again while the record is still waiting. It must stay
    // linked once, so repeated changes between two steps end in a single log line.
    box->SetSize(Vector3f(1, -2, 1));
    box->ScaleChanged();
    EXPECT_EQ(QueuedCount(box->GetNegativeSizeDiagnostic()), 1);
    {
        // The next step logs it as a warning and empties the queue.
        LogCapture log;
        GetTestPhysicsManager().Simulate(0.02f);
        EXPECT_EQ(log.Count(kNegativeSizeText), 1u);
        EXPECT_EQ(QueuedCount(box->GetNegativeSizeDiagnostic()), 0);
        const std::vector<LogCapture::Line> lines = log.Lines();
        // Stops the test here when nothing was logged, as lines[0] would read past the end of an
        // empty vector.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].channel, LogType_Warning);
    }
    // The step unlinked the record, so the same bad size can queue it again. The warning is held
    // back while it is pending, not for the collider's lifetime.
    box->SetSize(Vector3f(1, -2, 1));
    EXPECT_EQ(QueuedCount(box->GetNegativeSizeDiagnostic()), 1);

    // A positive size unlinks the record again.
    box->SetSize(Vector3f(1, 2, 1));
    EXPECT_EQ(QueuedCount(box->GetNegativeSizeDiagnostic()), 0);
}

TEST_F(ColliderTest, AZeroSizeBecomesTheFloatEpsilonWithoutWarning)
{
    BoxCollider* box = NewBox("flat");
    box->SetSize(Vector3f(0, 1, 1));
    const Vector3f e = HalfExtents(*box);
    // The minimum applies to the half extent itself: x ends at 2^-23, not at half of that. The
    // other axes keep their plain halves.
    EXPECT_EQ(e.x, 1.1920929e-7f);
    EXPECT_EQ(e.x, FLT_EPSILON);
    EXPECT_EQ(e.y, 0.5f);
    // Zero counts as flat, not negative, so it is corrected silently.
    EXPECT_EQ(QueuedCount(box->GetNegativeSizeDiagnostic()), 0);
}

TEST_F(ColliderTest, ABoxWithoutBodyGetsAStaticActorAtItsWorldCentre)
{
    GameObject* go = NewObject("static");
    Transform* t = go->QueryComponent<Transform>();
    t->SetPosition(Vector3f(1, 2, 3));
    // A quarter turn about z.
    const Quaternionf rotation(0, 0, 0.70710678f, 0.70710678f);
    t->SetRotation(rotation);
    BoxCollider* box = AddPhysicsTestComponent<BoxCollider>(*go);
    // Set after the shape exists, so this also checks that a new centre moves the actor already
    // made.
    box->SetCenter(Vector3f(1, 0, 0));

    ASSERT_NE(box->GetShape(), nullptr);
    PxRigidActor* actor = box->GetActor();
    EXPECT_NE(actor->isRigidStatic(), nullptr);
    // A static actor stands for no Rigidbody, so its user data stays null. The way back to the
    // component goes through the shape's user data.
    EXPECT_EQ(actor->userData, nullptr);
    EXPECT_EQ(box->GetRigidbody(), nullptr);
    EXPECT_EQ(box->GetShape()->userData, box);
    // The value 1 in word 2 marks a shape on a static actor; a shape on a body's actor carries 2
    // in the same two bits.
    EXPECT_EQ(box->GetShape()->getSimulationFilterData().word2, 1u);
    // The centre (1, 0, 0) turned a quarter about z lands at (1, 3, 3).
    const PxTransform pose = actor->getGlobalPose();
    EXPECT_NEAR(pose.p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(pose.p.y, 3.0f, 1e-5f);
    EXPECT_NEAR(pose.p.z, 3.0f, 1e-5f);
    // A quaternion and its negation are the same rotation, so the components are compared without
    // their signs.
    EXPECT_NEAR(std::fabs(pose.q.z), std::fabs(rotation.z), 1e-5f);
    EXPECT_NEAR(std::fabs(pose.q.w), std::fabs(rotation.w), 1e-5f);
}

TEST_F(ColliderTest, ABoxBelowAnActiveBodyJoinsItsActorRelativeToTheBody)
{
    GameObject* root = NewObject("body");
    Transform* rootTransform = root->QueryComponent<Transform>();
    rootTransform->SetPosition(Vector3f(0, 10, 0));
    // The body's scale is left out of the shape's local pose.
    rootTransform->SetLocalScale(Vector3f(2, 2, 2));
    Rigidbody* body = AddPhysicsTestComponent<Rigidbody>(*root);
    GameObject* child = NewObject("child", root);
    // This is a world position. Under the root's scale of 2 the child's local x is 0.5, yet the
    // shape's local pose below must hold 1, the real distance from the body.
    child->QueryComponent<Transform>()->SetPosition(Vector3f(1, 10, 0));
    BoxCollider* box = AddPhysicsTestComponent<BoxCollider>(*child);

    ASSERT_NE(box->GetShape(), nullptr);
    EXPECT_EQ(box->GetRigidbody(), body);
    EXPECT_EQ(box->GetActor(), static_cast<PxRigidActor*>(body->GetActor()));
    // The mask keeps the two bits that tell static from body. The higher bits of the word carry
    // the detection mode and the disabled state.
    EXPECT_EQ(box->GetShape()->getSimulationFilterData().word2 & 0x3u, 2u);
    const PxTransform local = box->GetShape()->getLocalPose();
    EXPECT_NEAR(local.p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(local.p.y, 0.0f, 1e-5f);
    EXPECT_NEAR(local.p.z, 0.0f, 1e-5f);

    // A second box on the body shares its actor; the first keeps its shape.
    PxShape* firstShape = box->GetShape();
    BoxCollider* second = AddPhysicsTestComponent<BoxCollider>(*root);
    EXPECT_EQ(second->GetActor(), box->GetActor());
    EXPECT_EQ(box->GetShape(), firstShape);
    // Two shapes, not three: adding the second box neither rebuilt nor duplicated the first.
    EXPECT_EQ(body->GetActor()->getNbShapes(), 2u);

    // Without the body the box moves to a static actor of its own.
    box->RecreateCollider(body);
    ASSERT_NE(box->GetShape(), nullptr);
    EXPECT_EQ(box->GetRigidbody(), nullptr);
    EXPECT_NE(box->GetActor()->isRigidStatic(), nullptr);
}

TEST_F(ColliderTest, ANewParentWithAnotherBodyMovesTheShape)
{
    GameObject* root = NewObject("body root");
    Rigidbody* body = AddPhysicsTestComponent<Rigidbody>(*root);
    GameObject* child = NewObject("moving child", root);
    BoxCollider* box = AddPhysicsTestComponent<BoxCollider>(*child);
    ASSERT_EQ(box->GetRigidbody(), body);
    PxShape* before = box->GetShape();
    // Same body: the shape stays.
    box->ParentingChanged();
    EXPECT_EQ(box->GetShape(), before);

    child->QueryComponent<Transform>()->SetParent(nullptr);
    // Once detached, the child is a root of its own and no longer goes with its old parent, so the
    // clean-up has to be told about it.
    m_Objects.push_back(child);
    box->ParentingChanged();
    ASSERT_NE(box->GetShape(), nullptr);
    EXPECT_EQ(box->GetRigidbody(), nullptr);
    EXPECT_NE(box->GetActor()->isRigidStatic(), nullptr);
}

TEST_F(ColliderTest, WorldBoundsComeFromTheShapeOrTheTransform)
{
    GameObject* go = NewObject("bounds");
    go->QueryComponent<Transform>()->SetPosition(Vector3f(1, 2, 3));
    BoxCollider* box = AddPhysicsTestComponent<BoxCollider>(*go);
    box->SetSize(Vector3f(2, 4, 6));
    box->SetCenter(Vector3f(0, 1, 0));
    // The size (2, 4, 6) halves to (1, 2, 3), and the centre offset (0, 1, 0) lifts the position
    // (1, 2, 3) to (1, 3, 3).
    AABB bounds = box->GetBounds();
    EXPECT_NEAR(bounds.m_Center.x, 1.0f, 1e-5f);
    EXPECT_NEAR(bounds.m_Center.y, 3.0f, 1e-5f);
    EXPECT_NEAR(bounds.m_Center.z, 3.0f, 1e-5f);
    EXPECT_NEAR(bounds.m_Extent.x, 1.0f, 1e-5f);
    EXPECT_NEAR(bounds.m_Extent.y, 2.0f, 1e-5f);
    EXPECT_NEAR(bounds.m_Extent.z, 3.0f, 1e-5f);

    // Disabling takes the shape away. The bounds then fall back to the transform's position with
    // no extent, and the centre offset is dropped: y is 2 here, not 3.
    box->SetEnabled(false);
    bounds = box->GetBounds();
    EXPECT_EQ(bounds.m_Center.y, 2.0f);
    EXPECT_EQ(bounds.m_Extent.x, 0.0f);
}

// A shape on a turned body: its world box is the body's pose times the
// shape's local pose, so the child's offset and the box turn with the body.
TEST_F(ColliderTest, WorldBoundsOfAShapeOnATurnedBody)
{
    GameObject* root = NewObject("turned body");
    Transform* rootTransform = root->QueryComponent<Transform>();
    rootTransform->SetPosition(Vector3f(0, 10, 0));
    // A quarter turn about z: local x becomes world y.
    rootTransform->SetRotation(Quaternionf(0, 0, 0.70710678f, 0.70710678f));
    AddPhysicsTestComponent<Rigidbody>(*root)->SetIsKinematic(true);
    GameObject* child = NewObject("offset child", root);
    child->QueryComponent<Transform>()->SetLocalPosition(Vector3f(1, 0, 0));
    BoxCollider* box = AddPhysicsTestComponent<BoxCollider>(*child);
    box->SetSize(Vector3f(2, 4, 6));
    // The offset (1, 0, 0) turns into (0, 1, 0) and is added to (0, 10, 0), giving (0, 11, 0). The
    // half extents (1, 2, 3) swap x and y under the same turn and become (2, 1, 3).
    const AABB bounds = box->GetBounds();
    EXPECT_NEAR(bounds.m_Center.x, 0.0f, 1e-4f);
    EXPECT_NEAR(bounds.m_Center.y, 11.0f, 1e-4f);
    EXPECT_NEAR(bounds.m_Center.z, 0.0f, 1e-4f);
    EXPECT_NEAR(bounds.m_Extent.x, 2.0f, 1e-4f);
    EXPECT_NEAR(bounds.m_Extent.y, 1.0f, 1e-4f);
    EXPECT_NEAR(bounds.m_Extent.z, 3.0f, 1e-4f);
}

// The two engine messages colliders take: a layer change rewrites word 0's
// layer, "ForceRecreateCollider" builds the shape again from the component.
TEST_F(ColliderTest, LayerAndRecreateMessagesReachTheShape)
{
    GameObject* go = NewObject("messages");
    // Gives the object a handler for the stay message, so word 0 carries report flags that a layer
    // change has to leave alone.
    AddPhysicsTestComponent<CollisionStayListener>(*go);
    BoxCollider* box = AddPhysicsTestComponent<BoxCollider>(*go);
    ASSERT_NE(box->GetShape(), nullptr);
    // No collider method is called after this, so the new word 0 can only have come through the
    // layer message.
    go->SetLayer(9);
    // The layer sits in the low byte and the report flags 0x21C start at bit 8: 0x21C00 + 9 is
    // 0x21C09. The query words carry the same value.
    EXPECT_EQ(box->GetShape()->getSimulationFilterData().word0, 0x21C00u + 9u);
    EXPECT_EQ(box->GetShape()->getQueryFilterData().word0, 0x21C00u + 9u);

    // Spoil the kit shape behind the component's back; re-creation repairs it.
    box->GetShape()->setSimulationFilterData(PxFilterData(0, 0, 0, 0));
    box->GetShape()->setContactOffset(0.5f);
    MessageData data;
    go->SendMessageAny(kForceRecreateCollider, data);
    // The shape is fetched again after the message, since re-creation may have replaced the one
    // spoiled above.
    ASSERT_NE(box->GetShape(), nullptr);
    const PxFilterData rebuilt = box->GetShape()->getSimulationFilterData();
    EXPECT_EQ(rebuilt.word0, 0x21C00u + 9u);
    EXPECT_EQ(rebuilt.word2, 1u);
    // The collider's address is split over words 1 and 3 and put together again from both, which
    // is how a filter gets from a shape's words to its component.
    EXPECT_EQ(Collider::WordsToPointer(rebuilt.word1, rebuilt.word3), box);
    EXPECT_EQ(box->GetShape()->getContactOffset(), box->GetContactOffset());
}

TEST_F(ColliderTest, ANonFinitePoseLogsThePathAndKeepsTheLastLocalPose)
{
    GameObject* root = NewObject("finite root");
    AddPhysicsTestComponent<Rigidbody>(*root);
    GameObject* child = NewObject("nan child", root);
    // An offset of 1 in y gives the pose a value that can be told apart from a pose reset to zero.
    child->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 1, 0));
    BoxCollider* box = AddPhysicsTestComponent<BoxCollider>(*child);
    ASSERT_NE(box->GetShape(), nullptr);
    LogCapture log;
    box->SetCenter(Vector3f(std::nanf(""), 0, 0));
    EXPECT_TRUE(log.Contains("Infinity or NaN floating point numbers appear when calculating the transform matrix for "
                             "a Collider. "));
    // The NaN must not reach the kit. The shape keeps the pose from before the bad centre, with y
    // still at 1.
    EXPECT_NEAR(box->GetShape()->getLocalPose().p.y, 1.0f, 1e-5f);
}

TEST_F(ColliderTest, TransformChangesReachTheStaticActorAndTheBoxSize)
{
    GameObject* go = NewObject("moved");
    BoxCollider* box = AddPhysicsTestComponent<BoxCollider>(*go);
    box->SetCenter(Vector3f(0, 0, 1));
    Transform* t = go->QueryComponent<Transform>();
    t->SetPosition(Vector3f(5, 0, 0));
    t->SetLocalScale(Vector3f(2, -3, 4));
    // The hooks are called by hand, as the position and scale were set straight on the transform.
    // The pose needs the new scale too, because the centre offset is multiplied by it.
    box->PoseChanged(false);
    box->ScaleChanged();
    // The centre is scaled with the object: (5, 0, 4).
    const PxTransform pose = box->GetActor()->getGlobalPose();
    EXPECT_NEAR(pose.p.x, 5.0f, 1e-5f);
    EXPECT_NEAR(pose.p.z, 4.0f, 1e-5f);
    // Half of the unit box times the scale without its signs: (2, -3, 4) gives (1, 1.5, 2).
    const Vector3f e = HalfExtents(*box);
    EXPECT_EQ(e.x, 1.0f);
    EXPECT_EQ(e.y, 1.5f);
    EXPECT_EQ(e.z, 2.0f);
    // The negative scale queues the warning like a negative size.
    EXPECT_EQ(QueuedCount(box->GetNegativeSizeDiagnostic()), 1);
}

TEST_F(ColliderTest, TriggerShapesNeverSimulate)
{
    GameObject* go = NewObject("trigger");
    AddPhysicsTestComponent<Rigidbody>(*go);
    BoxCollider* box = AddPhysicsTestComponent<BoxCollider>(*go);
    ASSERT_NE(box->GetShape(), nullptr);
    // Bit 0 is the simulation flag, bit 1 the scene query flag and bit 2 the trigger flag, so 0x3
    // is a solid shape and 0x6 a trigger that queries can still find. PhysX does not allow the
    // simulation and trigger flags on one shape together, so one has to be cleared before the
    // other is raised.
    EXPECT_EQ(box->GetShape()->getFlags() & 0x7u, 0x3u);
    box->SetIsTrigger(true);
    EXPECT_EQ(box->GetShape()->getFlags() & 0x7u, 0x6u);
    // Bit 3, the kit's visualization flag, has to survive the switch to a trigger.
    EXPECT_EQ(box->GetShape()->getFlags() & 0x8u, 0x8u);
    box->SetIsTrigger(false);
    EXPECT_EQ(box->GetShape()->getFlags() & 0x7u, 0x3u);
}

TEST_F(ColliderTest, WordZeroCarriesTheLayerAndTheContactReportFlags)
{
    GameObject* go = NewObject("stay");
    // The highest layer of 32, which fills the five layer bits: 0x21C00 + 31 is 0x21C1F, with
    // nothing spilling into the report flags.
    go->SetLayer(31);
    AddPhysicsTestComponent<CollisionStayListener>(*go);
    BoxCollider* box = AddPhysicsTestComponent<BoxCollider>(*go);
    ASSERT_NE(box->GetShape(), nullptr);
    const PxFilterData simulation = box->GetShape()->getSimulationFilterData();
    EXPECT_EQ(simulation.word0, 0x21C00u + 31u);
    EXPECT_EQ(box->GetShape()->getQueryFilterData().word0, 0x21C00u + 31u);
    // The static or body mark belongs to the simulation words; the query words leave word 2 at
    // zero.
    EXPECT_EQ(box->GetShape()->getQueryFilterData().word2, 0u);
    EXPECT_EQ(Collider::WordsToPointer(simulation.word1, simulation.word3), box);

    GameObject* plain = NewObject("plain");
    plain->SetLayer(5);
    BoxCollider* quiet = AddPhysicsTestComponent<BoxCollider>(*plain);
    // With no collision handler on the object, word 0 is the bare layer number.
    EXPECT_EQ(quiet->GetShape()->getSimulationFilterData().word0, 5u);
    // A handler added later reaches the static shape through the message mask.
    AddPhysicsTestComponent<CollisionStayListener>(*plain);
    EXPECT_EQ(quiet->GetShape()->getSimulationFilterData().word0, 0x21C00u + 5u);
    // A layer change keeps the report flags.
    go->SetLayer(7);
    box->SetupLayer();
    EXPECT_EQ(box->GetShape()->getSimulationFilterData().word0, 0x21C00u + 7u);
}

TEST_F(ColliderTest, ContactReportFlagsFollowTheHandledCollisionMessages)
{
    // Turns a message into its bit in a 32-bit mask. IDs that lie 32 apart would share a bit.
    auto bit = [](const MessageIdentifier& message) { return 1u << (message.messageID % 32); };
    struct Case
    {
        uint32_t mask;
        uint32_t flags;
    };
    // Enter and exit ask for the same flags, 0x214. Stay adds the bit 0x8, which makes 0x21C and
    // already includes the other two. Trigger messages ask for no contact reports.
    const Case cases[] = {
        {0, 0},
        {bit(kCollisionEnter), 0x214},
        {bit(kCollisionExit), 0x214},
        {bit(kCollisionStay), 0x21C},
        {bit(kCollisionEnter) | bit(kCollisionStay), 0x21C},
        {bit(kTriggerStay), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Collider::ContactPairFlagsForMessages(c.mask), c.flags) << std::hex << c.mask;

    // On a body's actor the body's object counts too.
    GameObject* root = NewObject("listening body");
    AddPhysicsTestComponent<CollisionStayListener>(*root);
    AddPhysicsTestComponent<Rigidbody>(*root);
    GameObject* child = NewObject("quiet child", root);
    child->SetLayer(2);
    BoxCollider* box = AddPhysicsTestComponent<BoxCollider>(*child);
    ASSERT_EQ(box->GetRigidbody(), root->QueryComponent<Rigidbody>());
    // The flags come from the listener on the body's object, while the layer is the child's own 2.
    EXPECT_EQ(box->GetShape()->getSimulationFilterData().word0, 0x21C00u + 2u);
}

TEST_F(ColliderTest, ContinuousDetectionAndDisabledCollisionsRewriteWordTwo)
{
    BoxCollider* box = NewBox("ccd");
    struct Case
    {
        int mode;
        uint32_t bits;
    };
    // Run in this order, mode 0 also shows that the bits of mode 2 are cleared and not piled up.
    // Mode 7 is outside the known modes and counts as off. With the static mark the words are 0x5,
    // 0xD, 0x1 and 0x1.
    for (const Case& c : {Case{1, 0x4}, Case{2, 0xC}, Case{0, 0x0}, Case{7, 0x0}})
    {
        box->SetCCDMode(c.mode);
        EXPECT_EQ(box->GetShape()->getSimulationFilterData().word2, 0x1u | c.bits) << c.mode;
    }
    box->SetDisableCollision(true);
    // Disabling collisions sets bit 0x10 beside the static mark and leaves the rest of the word as
    // it was.
    EXPECT_EQ(box->GetShape()->getSimulationFilterData().word2, 0x11u);
    box->SetDisableCollision(false);
    EXPECT_EQ(box->GetShape()->getSimulationFilterData().word2, 0x1u);
}

TEST_F(ColliderTest, TogglingEnabledRecreatesTheShapeAndTheSameValueDoesNothing)
{
    BoxCollider* box = NewBox("toggle");
    PxShape* first = box->GetShape();
    ASSERT_NE(first, nullptr);
    // Setting the value it already has must not rebuild the shape, since pointers to the old one
    // would go stale.
    box->SetEnabled(true);
    EXPECT_EQ(box->GetShape(), first);
    box->SetEnabled(false);
    EXPECT_EQ(box->GetShape(), nullptr);
    // Without a shape there is nothing to move, so the collider also gives up its transform
    // notifications and takes them back when enabled.
    EXPECT_FALSE(box->IsRegisteredForTransformChanges());
    box->SetEnabled(true);
    // Not compared with the first pointer: that shape is gone, and the new one may be given the
    // same address.
    EXPECT_NE(box->GetShape(), nullptr);
    EXPECT_TRUE(box->IsRegisteredForTransformChanges());
}

TEST_F(ColliderTest, TheLastAllowedShapeIsMadeAndTheNextIsRefused)
{
    PxPhysics& physics = *gPhysicsSDK;
    // Stand the kit's count just below the limit instead of making 262142 shapes.
    const int before = int(physics.getNbShapes());
    // Leaves room for exactly one more shape. With 10 shapes before, the filler is 262132 and the
    // count stands at 262142.
    const int filler = int(Collider::kMaxShapeCount) - 1 - before;
    // Changes the kit's counter alone; no shapes are made. The same amount has to be taken off
    // again at the end.
    physics.onShapeCountChanged(filler);
    BoxCollider* last = NewBox("last");
    EXPECT_NE(last->GetShape(), nullptr);
    EXPECT_EQ(physics.getNbShapes(), Collider::kMaxShapeCount);
    {
        LogCapture log;
        BoxCollider* refused = NewBox("refused");
        EXPECT_EQ(refused->GetShape(), nullptr);
        // Adding the component may try to create the shape more than once, so the count has a
        // lower bound only. The direct call below is held to exactly one.
        EXPECT_GE(log.Count(kShapeLimitText), 1u);
        // One error per refused creation; nothing else is logged.
        log.Clear();
        refused->CreateWithoutIgnoreAttach();
        EXPECT_EQ(refused->GetShape(), nullptr);
        EXPECT_EQ(log.Count(kShapeLimitText), 1u);
        EXPECT_EQ(log.Lines().size(), 1u);
    }
    // Gives the count back, without which later tests would be refused their shapes. The checks
    // above are EXPECT and not ASSERT, so a failure still gets as far as this line.
    physics.onShapeCountChanged(-filler);
}

TEST_F(ColliderTest, IgnoringIsOneSidedAndSelfIsRefused)
{
    BoxCollider* a = NewBox("a");
    BoxCollider* b = NewBox("b");
    a->IgnoreCollision(a, true);
    // The call on itself is dropped without a trace: the set stays empty.
    EXPECT_TRUE(a->GetIgnoredColliders().empty());
    b->IgnoreCollision(a, true);
    EXPECT_TRUE(b->ShouldIgnoreCollision(a));
    EXPECT_FALSE(a->ShouldIgnoreCollision(b));
    b->IgnoreCollision(a, false);
    EXPECT_FALSE(b->ShouldIgnoreCollision(a));
}

// The filter words a collider writes, read by the scene's pair filter.
TEST_F(ColliderTest, ThePairFilterReadsTheIgnoreSetOfTheFirstShapesCollider)
{
    BoxCollider* a = NewBox("first");
    BoxCollider* b = NewBox("second");
    b->SetCCDMode(1);
    a->SetCCDMode(2);
    const PxFilterData da = a->GetShape()->getSimulationFilterData();
    const PxFilterData db = b->GetShape()->getSimulationFilterData();
    PxPairFlags flags = 0;
    // The arguments go in pairs, attributes and words of the first shape, then those of the
    // second. The flags are filled in by the call and end as 0xC01, since both groups share bit 0.
    EXPECT_EQ(_SimulationFilterShader(0, da, 0, db, flags, nullptr, 0), PxFilterFlag::eDEFAULT);
    EXPECT_EQ(flags, 0x401u | 0x801u);

    // The words copied above stay good after this call. They hold the collider's address and not
    // its rules, so the filter looks into the set as it is at the time of the call.
    b->IgnoreCollision(a, true);
    flags = 0;
    EXPECT_EQ(_SimulationFilterShader(0, db, 0, da, flags, nullptr, 0), PxFilterFlag::eSUPPRESS);
    // Only the set of the first shape's collider is asked.
    EXPECT_EQ(_SimulationFilterShader(0, da, 0, db, flags, nullptr, 0), PxFilterFlag::eDEFAULT);

    b->IgnoreCollision(a, false);
    b->SetDisableCollision(true);
    // The disabled state lives in word 2 itself, so the second shape's words have to be read
    // again; the earlier copy would still let the pair through. One disabled shape is enough to
    // suppress it.
    EXPECT_EQ(_SimulationFilterShader(0, da, 0, b->GetShape()->getSimulationFilterData(), flags, nullptr, 0),
              PxFilterFlag::eSUPPRESS);
}

// B ignores A alone; once A is gone, a new collider at A's address must not
// inherit the rule.
TEST_F(ColliderTest, DestroyingAColliderRemovesItFromEverySetThatNamesIt)
{
    BoxCollider* a = NewBox("a");
    BoxCollider* b = NewBox("b");
    BoxCollider* c = NewBox("c");
    b->IgnoreCollision(a, true);
    c->IgnoreCollision(a, true);
    // Makes the pair a and c mutual, so destroying a has to undo rules that a holds as well as
    // rules that name it.
    a->IgnoreCollision(c, true);
    // Destroys the component alone. Its game object stays in the list and is cleaned up at the
    // end.
    DestroyObjectHighLevel(a);
    EXPECT_TRUE(b->GetIgnoredColliders().empty());
    EXPECT_TRUE(c->GetIgnoredColliders().empty());

    // And the other way: the survivor's own rules about a destroyed collider go too.
    c->IgnoreCollision(b, true);
    b->IgnoreCollision(c, true);
    GameObject* cObject = &c->GetGameObject();
    // Taken off the list before it is destroyed, otherwise the clean-up would destroy the same
    // object again.
    std::erase(m_Objects, cObject);
    DestroyObjectHighLevel(cObject);
    EXPECT_TRUE(b->GetIgnoredColliders().empty());
}

// The stored forms through Python's struct, field by field.
std::vector<uint8_t> PythonBytes(const std::string& body)
{
    const std::string program = "import struct, sys\n" + body + "\nsys.stdout.buffer.write(out)\n";
    // The program travels in an environment variable, so quotes in it need no escaping: the shell
    // expands the quoted name to one argument and does not parse the contents again. Each call
    // overwrites the last program.
    setenv("VORLA_COLLIDER_PROGRAM", program.c_str(), 1);
    int status = -1;
    const std::string out =
        RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"$VORLA_COLLIDER_PROGRAM\"",
                   &status);
    EXPECT_EQ(status, 0);
    // Copied by range, because the data holds zero bytes that would end a C string early.
    return std::vector<uint8_t>(out.begin(), out.end());
}

// A box collider's fields as the older writer declared them.
struct BoxColliderVersion1
{
    PPtr<Object> m_GameObject;
    PPtr<Object> m_Material;
    bool m_IsTrigger = false;
    bool m_Enabled = true;
    Vector3f m_Extents{0, 0, 0};
    Vector3f m_Center{0, 0, 0};
    static const char* GetTypeString() { return "BoxCollider"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version is what sets this layout apart: one stores half extents as m_Extents, two
        // stores the full m_Size.
        transfer.SetVersion(1);
        transfer.Transfer(m_GameObject, "m_GameObject");
        // The type string is written out because the member is a PPtr<Object>, whose own name
        // would not match the material field.
        transfer.TransferWithTypeString(m_Material, "m_Material", "PPtr<PhysicMaterial>");
        transfer.Transfer(m_IsTrigger, "m_IsTrigger");
        transfer.Transfer(m_Enabled, "m_Enabled");
        // The two bools take two bytes; the alignment pads them to four, which the Python side
        // writes as 'xx'.
        transfer.Align();
        transfer.Transfer(m_Extents, "m_Extents");
        transfer.Transfer(m_Center, "m_Center");
    }
};

TEST_F(ColliderTest, TheStoredFormMatchesAnIndependentWriter)
{
    BoxCollider* box = NewBox("stored");
    box->SetIsTrigger(true);
    box->SetSize(Vector3f(2, 3, 4));
    box->SetCenter(Vector3f(0.5f, -1, 0.25f));
    const int go = box->GetGameObject().GetInstanceID();
    // In struct's '<' mode nothing is padded unless asked for, so the sum is exact: two references
    // of 12 bytes, 4 for the bools with padding, and two vectors of 12 make 52 bytes. The second
    // reference is null, as no material is set.
    const std::vector<uint8_t> expected = PythonBytes(
        "out = struct.pack('<iq', " + std::to_string(go) +
        ", 0) + struct.pack('<iq', 0, 0) + struct.pack('<??xx', True, True) + struct.pack('<3f', 2, 3, 4) + "
        "struct.pack('<3f', 0.5, -1, 0.25)");
    EXPECT_EQ(WriteStreamed(*box), expected);

    // Read back into a fresh collider.
    BoxCollider* copy = NewBox("copy");
    std::vector<uint8_t> bytes = expected;
    // Its own game object: read with the other's, it would point at an object
    // the clean-up destroys first.
    const int32_t own = copy->GetGameObject().GetInstanceID();
    // The instance ID is the first field, so overwriting the first four bytes redirects the
    // reference and leaves the rest as Python wrote it.
    std::memcpy(bytes.data(), &own, sizeof(own));
    MemoryCacheReader reader(bytes.data(), bytes.size(), 64);
    StreamedBinaryRead<false> transfer;
    CachedReader& cache = transfer.Init(0);
    cache.InitRead(reader, 0, bytes.size());
    copy->VirtualRedirectTransfer(transfer);
    cache.End();
    // The values read here differ from what a new collider starts with, so they must have come
    // from the bytes.
    EXPECT_TRUE(copy->GetIsTrigger());
    EXPECT_EQ(copy->GetSize().y, 3.0f);
    EXPECT_EQ(copy->GetCenter().z, 0.25f);
}

TEST_F(ColliderTest, TheTypeTreeNamesTheFieldsInOrderAtVersionTwo)
{
    BoxCollider* box = NewBox("tree");
    TypeTree tree;
    GenerateTypeTreeTransfer transfer(tree, 0, box, sizeof(BoxCollider));
    box->VirtualRedirectTransfer(transfer);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "BoxCollider");
    EXPECT_EQ(root.GetNode().m_Version, 2);
    std::vector<std::string> fields;
    // Collects name and type together in stored order, so a renamed, retyped or moved field shows
    // up in one comparison.
    for (TypeTreeIterator it = root.Children(); !it.IsNull(); it = it.Next())
        fields.push_back(std::string(it.Name()) + ":" + it.Type());
    const std::vector<std::string> expected = {"m_GameObject:PPtr<GameObject>", "m_Material:PPtr<PhysicMaterial>",
                                               "m_IsTrigger:bool", "m_Enabled:bool", "m_Size:Vector3f",
                                               "m_Center:Vector3f"};
    EXPECT_EQ(fields, expected);
    EXPECT_EQ(FindNode(tree, "m_Enabled").GetNode().m_MetaFlag & 0x101u, 0x101u);
}

TEST_F(ColliderTest, AVersionOneFormReadsItsExtentsAsTwiceTheSize)
{
    BoxCollider* box = NewBox("old");
    const int go = box->GetGameObject().GetInstanceID();
    BoxColliderVersion1 old;
    TypeTree tree;
    GenerateTree(old, tree);
    // Bytes of the old layout with half extents (1, 2, 3), to be read through the version one tree
    // into the present class.
    const std::vector<uint8_t> bytes = PythonBytes(
        "out = struct.pack('<iq', " + std::to_string(go) +
        ", 0) + struct.pack('<iq', 0, 0) + struct.pack('<??xx', False, True) + struct.pack('<3f', 1, 2, 3) + "
        "struct.pack('<3f', 0, 0.5, 0)");
    SafeReadObjectAs(*box, tree, bytes, "BoxCollider");
    // The old half extents are doubled on reading: (1, 2, 3) becomes the size (2, 4, 6).
    EXPECT_EQ(box->GetSize().x, 2.0f);
    EXPECT_EQ(box->GetSize().y, 4.0f);
    EXPECT_EQ(box->GetSize().z, 6.0f);
    EXPECT_EQ(box->GetCenter().y, 0.5f);
    // Waking the loaded collider gives its existing shape the loaded size.
    box->AwakeFromLoad(kDefaultAwakeFromLoad);
    // Halving the loaded size gives (1, 2, 3) again, the numbers stored in the old form, so the
    // shape is as large as the old data meant it to be.
    const Vector3f e = HalfExtents(*box);
    EXPECT_EQ(e.x, 1.0f);
    EXPECT_EQ(e.y, 2.0f);
    EXPECT_EQ(e.z, 3.0f);
}
} // namespace

namespace
{
// The capsule's record with its fields set directly; its class has no
// factory, so the test makes one by hand.
class TestCapsule : public CapsuleCollider
{
public:
    TestCapsule() : CapsuleCollider(kMemBaseObject, kCreateObjectDefault) {}
    // Does nothing, so no kit shape is made and the extents can be worked out from the fields
    // alone.
    void Create(const Rigidbody*) override {}
    // Writes the fields directly, past the setters, so no shape is touched.
    void Set(float radius, float height, int direction)
    {
        m_Radius = radius;
        m_Height = height;
        m_Direction = direction;
    }
};

TEST(CapsuleCollider, ExtentsFollowTheDirectionAndStayAboveTheMinimum)
{
    struct Case
    {
        float radius, height;
        int direction;
        Vector3f scale;
        float expectedRadius, expectedHeight;
    };
    // The radius grows with the larger scale across the axis, and the height is the cylinder left
    // between the caps. In the second row the radius is 0.5 * 4 = 2 and the height 2 * 3 - 2 * 2 =
    // 2; in the third, 2 * 2 - 2 * 2 = 0 is raised to 1e-5. The last row keeps a height of exactly
    // 3, so the caps are taken off before the radius is raised to the minimum.
    const Case cases[] = {
        {0.5f, 2.0f, 1, Vector3f(1, 1, 1), 0.5f, 1.0f},
        {0.5f, 2.0f, 1, Vector3f(2, 3, -4), 2.0f, 2.0f},
        {0.5f, 2.0f, 0, Vector3f(2, 3, 4), 2.0f, 1e-5f},
        {0.5f, 0.5f, 2, Vector3f(1, 1, 1), 0.5f, 1e-5f},
        {0.0f, 3.0f, 1, Vector3f(1, 1, 1), 1e-5f, 3.0f},
    };
    for (const Case& c : cases)
    {
        TestCapsule capsule;
        capsule.Set(c.radius, c.height, c.direction);
        // x is the radius and y the full height of the cylinder, not half of it.
        const Vector2f e = capsule.GetGlobalExtents(c.scale);
        EXPECT_FLOAT_EQ(e.x, c.expectedRadius) << c.radius << " " << c.height << " " << c.direction;
        EXPECT_FLOAT_EQ(e.y, c.expectedHeight) << c.radius << " " << c.height << " " << c.direction;
    }
}
} // namespace

namespace
{
TEST(CapsuleCollider, SetHeightRewritesTheHalfHeightAndKeepsTheRadius)
{
    // Called for its effect: no fixture has started the managers for this test, and gPhysicsSDK is
    // used right below.
    GetTestPhysicsManager();
    // A capsule shape on a static actor of the test's own, handed to the record.
    class ShapedCapsule : public TestCapsule
    {
    public:
        void Attach(PxShape* shape) { m_Shape = shape; }
    };
    PxMaterial* material = nullptr;
    // Borrows the first material the kit knows. The return value is the number of entries written,
    // so 1 means that the pointer is set.
    ASSERT_EQ(gPhysicsSDK->getMaterials(&material, 1, 0), 1u);
    PxRigidStatic* actor = gPhysicsSDK->createRigidStatic(PxTransform());
    ASSERT_NE(actor, nullptr);
    // The radius 0.7 differs on purpose from the 0.5 given to the record below. If SetHeight
    // rewrote the whole geometry, the shape's radius would change and show it.
    PxShape* shape = actor->createShape(PxCapsuleGeometry(0.7f, 0.25f), *material, 0x3);
    ASSERT_NE(shape, nullptr);
    ShapedCapsule capsule;
    capsule.Set(0.5f, 2.0f, 1);
    capsule.Attach(shape);
    // Height 4 less twice the radius 0.5 leaves a cylinder of 3.
    capsule.SetHeight(4.0f);
    EXPECT_EQ(capsule.GetHeight(), 4.0f);
    PxCapsuleGeometry geometry;
    ASSERT_TRUE(shape->getCapsuleGeometry(geometry));
    EXPECT_FLOAT_EQ(geometry.halfHeight, 1.5f);
    EXPECT_EQ(geometry.radius, 0.7f);
    // The shape goes away with its actor, while the capsule lives on to the end of the scope. It
    // has to let go of the pointer first.
    capsule.Attach(nullptr);
    actor->release();
}

// Adds nothing to the fixture. It gives the controller tests a suite name of their own and
// inherits the manager start and the clean-up.
class ControllerTest : public ColliderTest
{
};

TEST_F(ControllerTest, TheManagerHooksFollowTheScene)
{
    // The kit start made one for the first scene.
    ASSERT_NE(gPhysicsScene, nullptr);
    ASSERT_NE(gControllerManager, nullptr);
    EXPECT_EQ(&gControllerManager->getScene(), gPhysicsScene);
    // With a manager in place the update leaves one that belongs to the current scene.
    CharacterController::UpdateControllerManager();
    ASSERT_NE(gControllerManager, nullptr);
    EXPECT_EQ(&gControllerManager->getScene(), gPhysicsScene);
    CharacterController::CleanupControllerManager();
    EXPECT_EQ(gControllerManager, nullptr);
    // A second clean-up finds no manager and must do nothing.
    CharacterController::CleanupControllerManager();
    EXPECT_EQ(gControllerManager, nullptr);
    // Without a manager an update makes none.
    CharacterController::UpdateControllerManager();
    EXPECT_EQ(gControllerManager, nullptr);
    // Creation has to be asked for explicitly. It also puts the global back, which a repeated run
    // of this test expects at its start.
    CharacterController::CreateControllerManager();
    ASSERT_NE(gControllerManager, nullptr);
    EXPECT_EQ(&gControllerManager->getScene(), gPhysicsScene);
}

// Two controllers, each a body with a box; the filter asks the layer matrix,
// then the layer and collider ignore rules of the actors' first shapes.
TEST_F(ControllerTest, TheFilterRefusesIgnoredLayersAndIgnoredColliders)
{
    PhysicsManager& manager = GetTestPhysicsManager();
    GameObject* goA = NewObject("controller a");
    GameObject* goB = NewObject("controller b");
    goA->SetLayer(3);
    goB->SetLayer(4);
    Rigidbody* bodyA = AddPhysicsTestComponent<Rigidbody>(*goA);
    Rigidbody* bodyB = AddPhysicsTestComponent<Rigidbody>(*goB);
    BoxCollider* boxA = AddPhysicsTestComponent<BoxCollider>(*goA);
    BoxCollider* boxB = AddPhysicsTestComponent<BoxCollider>(*goB);
    PxController a, b;
    // The user data leads the filter to the collider, and with it to the layer; the actor leads it
    // to the shapes whose rules are asked.
    a.setUserData(boxA);
    a.setActor(bodyA->GetActor());
    b.setUserData(boxB);
    b.setActor(bodyB->GetActor());

    EXPECT_TRUE(gControllerFilterCallback.filter(a, b));
    manager.IgnoreCollision(3, 4, true);
    EXPECT_FALSE(gControllerFilterCallback.filter(a, b));
    // The layer matrix has no direction, so swapping the controllers changes nothing, unlike the
    // collider rule further down.
    EXPECT_FALSE(gControllerFilterCallback.filter(b, a));
    // The matrix belongs to the manager and outlives this test, so the rule has to be taken back
    // for the tests that follow.
    manager.IgnoreCollision(3, 4, false);
    EXPECT_TRUE(gControllerFilterCallback.filter(a, b));

    // The collider rule is asked of the first controller's collider.
    boxA->IgnoreCollision(boxB, true);
    EXPECT_FALSE(gControllerFilterCallback.filter(a, b));
    EXPECT_TRUE(gControllerFilterCallback.filter(b, a));
    boxA->IgnoreCollision(boxB, false);

    // A controller without an actor passes on the layer rule alone.
    PxController bare;
    // Still has a collider, and so a layer to look up, but no actor whose first shape could be
    // asked for an ignore rule. Layers 3 and 4 collide again by now, so the pair passes.
    bare.setUserData(boxB);
    EXPECT_TRUE(gControllerFilterCallback.filter(a, bare));
}
} // namespace
