// Rigid bodies over the physics kit: mass limits, force modes, freeze
// constraints, pose checks, explicit mass properties, kinematic targets,
// interpolation records, root motion (by hand and from a playing animator)
// and the stored forms against an independent writer.
#include "Platform/Physics/PxPhysicsAPI.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Animation/RootMotionData.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/AnimationAssets.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace physx;

namespace
{
// The tests count log lines by these texts, so the wording and spelling have to match the engine's
// messages exactly.
const char* const kUnitLengthText = "Rotation quaternions must be unit length.";
const char* const kInertiaText = "Inertia tensor must be larger then zero in all coordinates.";

// Shares one job queue per suite and gives each test a time manager of its own. Bodies are made on
// objects listed in m_Objects, newest last.
class RigidbodyTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        EnsurePhysicsTestManagers();
        CreateJobQueue("Body Test Jobs", "Body Test Worker", 2);
    }
    static void TearDownTestSuite() { DestroyJobQueue(); }

    void SetUp() override
    {
        m_Time = static_cast<TimeManager*>(
            Object::Produce(TypeOf<TimeManager>(), TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Time->Reset();
        SetManagerPtrInContext(kTimeManager, m_Time);
    }

    void TearDown() override
    {
        DestroyPhysicsTestObjects(m_Objects);
        SetManagerPtrInContext(kTimeManager, nullptr);
        DestroySingleObject(m_Time);
    }

    // The object goes to the end of the list. A test that destroys it early must also pop that
    // entry, or TearDown would destroy it a second time.
    GameObject* NewObject(const char* name, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* go = NewPhysicsTestGameObject(name);
        m_Objects.push_back(go);
        go->QueryComponent<Transform>()->SetPosition(position);
        return go;
    }
    // A body alone (no shapes), optionally without gravity.
    Rigidbody* NewBody(const char* name, const Vector3f& position = Vector3f(0, 0, 0), bool gravity = true)
    {
        Rigidbody* body = AddPhysicsTestComponent<Rigidbody>(*NewObject(name, position));
        // Set after the component was added, so the change goes through the setter to an actor
        // that already exists.
        body->SetUseGravity(gravity);
        return body;
    }
    // A body with a unit box collider on its object.
    Rigidbody* NewBoxBody(const char* name, const Vector3f& position = Vector3f(0, 0, 0), bool gravity = true)
    {
        Rigidbody* body = NewBody(name, position, gravity);
        // The collider joins a body that is already awake, which makes the body work out its mass
        // properties again from the new shape.
        AddPhysicsTestComponent<BoxCollider>(body->GetGameObject());
        return body;
    }

    static Transform& TransformOf(Rigidbody& body) { return *body.GetGameObject().QueryComponent<Transform>(); }
    // Reads the diagonal from the kit's actor and not from the body, so the tests see what the
    // simulation uses.
    static Vector3f Tensor(Rigidbody& body) { return Vector3f(body.GetActor()->getMassSpaceInertiaTensor().x,
                                                              body.GetActor()->getMassSpaceInertiaTensor().y,
                                                              body.GetActor()->getMassSpaceInertiaTensor().z); }

    TimeManager* m_Time = nullptr;
    std::vector<GameObject*> m_Objects;
};

TEST_F(RigidbodyTest, MassIsKeptWithinItsLimits)
{
    Rigidbody* body = NewBoxBody("mass");
    struct Case
    {
        float in, stored;
    };
    // The limits are 1e-7 and 1e9. NaN compares false with both of them, so it has a case of its
    // own and must end at the lower limit; infinity ends at the upper one.
    const Case cases[] = {
        {0.0f, 1e-7f}, {-5.0f, 1e-7f}, {2e9f, 1e9f}, {std::numeric_limits<float>::quiet_NaN(), 1e-7f},
        {std::numeric_limits<float>::infinity(), 1e9f}, {3.5f, 3.5f},
    };
    for (const Case& c : cases)
    {
        body->SetMass(c.in);
        EXPECT_EQ(body->GetMass(), c.stored) << c.in;
        // The box's implicit tensor makes the kit take the mass from the shapes.
        EXPECT_EQ(body->GetActor()->getMass(), c.stored) << c.in;
    }
}

TEST_F(RigidbodyTest, ForceModesConvertAsTheirTableSays)
{
    // Mass 2, force (0, 10, 0), one step of 0.02 s without gravity: a force
    // adds F/m dt, an impulse F/m, the mass-multiplied modes m F.
    struct Case
    {
        int mode;
        float velocity;
    };
    // Mode 0 gives 10 / 2 x 0.02 = 0.1, mode 1 gives 10 / 2 = 5, mode 2 gives 2 x 10 / 2 = 10 and
    // mode 5 gives 2 x 10 / 2 x 0.02 = 0.2. Modes 3 and 4 and the numbers outside the table, -1
    // and 6, come out as mode 0 does.
    const Case cases[] = {
        {0, 0.1f}, {1, 5.0f}, {2, 10.0f}, {3, 0.1f}, {4, 0.1f}, {5, 0.2f}, {-1, 0.1f}, {6, 0.1f},
    };
    for (const Case& c : cases)
    {
        // A new body for each mode, so no velocity is left over from the case before.
        Rigidbody* body = NewBody("force", Vector3f(0, 0, 0), false);
        body->SetMass(2.0f);
        body->AddForce(Vector3f(0, 10, 0), c.mode);
        GetTestPhysicsManager().Simulate(0.02f);
        EXPECT_NEAR(body->GetVelocity().y, c.velocity, 1e-5f) << "mode " << c.mode;
        DestroyObjectHighLevel(&body->GetGameObject());
        // The object just destroyed is the last entry of the list; dropping it keeps TearDown from
        // destroying it again.
        m_Objects.pop_back();
    }

    // Mode 2 on mass 2 is the impulse (0, 20, 0): the velocity changes at once.
    Rigidbody* body = NewBody("impulse", Vector3f(0, 0, 0), false);
    body->SetMass(2.0f);
    body->AddForce(Vector3f(0, 10, 0), 2);
    // Read without a step in between, unlike the loop above.
    EXPECT_NEAR(body->GetVelocity().y, 10.0f, 1e-6f);
}

TEST_F(RigidbodyTest, ForcesAreIgnoredWhenZeroKinematicOrOutsideTheScene)
{
    Rigidbody* body = NewBody("ignored", Vector3f(0, 0, 0), false);
    // Mode 1 is used throughout because it shows in the velocity at once, so an ignored call can
    // be told without a step.
    body->AddForce(Vector3f(0, 0, 0), 1);
    EXPECT_EQ(body->GetVelocity().y, 0.0f);

    body->SetIsKinematic(true);
    body->AddForce(Vector3f(0, 10, 0), 1);
    body->AddForceAtPosition(Vector3f(0, 10, 0), Vector3f(1, 0, 0), 1);
    EXPECT_EQ(body->GetVelocity().y, 0.0f);

    Rigidbody* outside = NewBody("outside", Vector3f(0, 0, 0), false);
    // Deactivating takes the actor out of the scene but keeps it, so the next call meets an actor
    // that exists and has no scene.
    outside->Deactivate(kNormalDeactivate);
    ASSERT_NE(outside->GetActor(), nullptr);
    EXPECT_FALSE(outside->IsInScene());
    outside->AddForce(Vector3f(0, 10, 0), 1);
    EXPECT_EQ(outside->GetVelocity().y, 0.0f);

    // Off the centre an impulse also turns the body.
    Rigidbody* turned = NewBoxBody("turned", Vector3f(0, 0, 0), false);
    // The arm (0.5, 0, 0) crossed with (0, 10, 0) is (0, 0, 5), a turn in the positive z
    // direction. The linear part is the same as for a push at the centre: 10 on the default mass
    // of 1.
    turned->AddForceAtPosition(Vector3f(0, 10, 0), Vector3f(0.5f, 0, 0), 1);
    EXPECT_NEAR(turned->GetVelocity().y, 10.0f, 1e-5f);
    EXPECT_GT(turned->GetAngularVelocity().z, 0.0f);
}

TEST_F(RigidbodyTest, FrozenPositionKeepsTheTransformsCentreAndZeroesItsVelocity)
{
    Rigidbody* body = NewBoxBody("frozen", Vector3f(3, 10, 0));
    // Freezing is tested on two paths: the body's own setter, which drops the component at once,
    // and the step, which has to undo what reached the actor directly.
    body->SetConstraints(kFreezePositionX);
    body->SetVelocity(Vector3f(5, 0, 0));
    EXPECT_EQ(body->GetVelocity().x, 0.0f);
    // Velocity set on the actor behind the body's back is removed after the step.
    body->GetActor()->setLinearVelocity(PxVec3(5, 0, 0));
    for (int k = 0; k < 10; ++k)
    {
        GetTestPhysicsManager().Simulate(0.02f);
        // Left alone, 5 m/s would carry x to 3.1 in the first step, so the position has to be held
        // as well as the velocity cleared.
        EXPECT_FLOAT_EQ(TransformOf(*body).GetPosition().x, 3.0f) << k;
        EXPECT_EQ(body->GetVelocity().x, 0.0f) << k;
    }
    // y still falls.
    EXPECT_LT(TransformOf(*body).GetPosition().y, 10.0f);
}

TEST_F(RigidbodyTest, FrozenRotationZeroesThatTensorComponent)
{
    Rigidbody* body = NewBoxBody("turn");
    const Vector3f before = Tensor(*body);
    EXPECT_GT(before.x, 0.0f);
    body->SetConstraints(kFreezeRotationX);
    const Vector3f after = Tensor(*body);
    // The kit reads a zero component of the tensor as infinite inertia, which is how a rotation
    // about that axis is blocked.
    EXPECT_EQ(after.x, 0.0f);
    EXPECT_FLOAT_EQ(after.y, before.y);
    EXPECT_FLOAT_EQ(after.z, before.z);
    // Removing the bit gives the shapes' tensor back.
    body->SetConstraints(0);
    // The old value can only return if it is worked out from the shapes again, as the frozen
    // tensor no longer holds it.
    EXPECT_FLOAT_EQ(Tensor(*body).x, before.x);
}

TEST_F(RigidbodyTest, VelocitiesLoseTheirFrozenComponents)
{
    Rigidbody* body = NewBody("velocity", Vector3f(0, 0, 0), false);
    // Position bits act on the linear velocity and rotation bits on the angular one, each on its
    // own axis only.
    body->SetConstraints(kFreezePositionY);
    body->SetVelocity(Vector3f(1, 2, 3));
    const Vector3f v = body->GetVelocity();
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 3.0f);

    // This replaces the whole mask, so the y position bit set above is gone from here on.
    body->SetConstraints(kFreezeRotationZ);
    body->SetAngularVelocity(Vector3f(1, 2, 3));
    const Vector3f w = body->GetAngularVelocity();
    EXPECT_EQ(w.x, 1.0f);
    EXPECT_EQ(w.y, 2.0f);
    EXPECT_EQ(w.z, 0.0f);
}

TEST_F(RigidbodyTest, RotationsMustBeOfUnitLength)
{
    Rigidbody* body = NewBody("rotation", Vector3f(0, 0, 0), false);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        Quaternionf q;
        bool accepted;
    };
    // The length may be slightly off: 1.005 passes while 0.98 does not. A NaN component must be
    // refused too, although it fails every ordinary comparison.
    const Case cases[] = {
        {Quaternionf(0, 0, 0, 2), false},      {Quaternionf(0, 0, 0, 1.005f), true},
        {Quaternionf(0, 0, 0, 0.98f), false},  {Quaternionf(nan, 0, 0, 1), false},
        {Quaternionf(0, 0.70710678f, 0, 0.70710678f), true},
    };
    for (const Case& c : cases)
    {
        // Both setters share the check. The body is not kinematic, so MoveRotation also reaches
        // the actor's pose at once and one comparison serves for both.
        for (int move = 0; move < 2; ++move)
        {
            // Back to the identity before the log is captured, so a refused rotation shows as w
            // still being 1.
            body->SetRotation(Quaternionf(0, 0, 0, 1));
            LogCapture log;
            if (move)
                body->MoveRotation(c.q);
            else
                body->SetRotation(c.q);
            // A refused call logs one line and an accepted one logs nothing.
            EXPECT_EQ(log.Count(kUnitLengthText), c.accepted ? 0u : 1u) << c.q.w << " move " << move;
            const PxQuat q = body->GetActor()->getGlobalPose().q;
            if (c.accepted)
                EXPECT_EQ(q.y, c.q.y);
            else
                EXPECT_EQ(q.w, 1.0f);
        }
    }
}

TEST_F(RigidbodyTest, ExplicitInertiaTensorNeedsPositiveComponents)
{
    Rigidbody* body = NewBoxBody("tensor");
    EXPECT_TRUE(body->HasImplicitInertiaTensor());
    {
        LogCapture log;
        // One component that is not positive refuses the whole vector.
        body->SetInertiaTensor(Vector3f(1, 0, 1));
        EXPECT_EQ(log.Count(kInertiaText), 1u);
    }
    // Refused, yet explicit from now on: the shapes no longer decide it.
    EXPECT_FALSE(body->HasImplicitInertiaTensor());
    // The refused call left the tensor that came from the box, which is above zero in all axes.
    const Vector3f kept = Tensor(*body);
    EXPECT_GT(kept.y, 0.0f);
    {
        LogCapture log;
        // This is the float epsilon. It is refused although it is above zero, so a component has
        // to be larger than that.
        body->SetInertiaTensor(Vector3f(1.1920929e-7f, 1, 1));
        EXPECT_EQ(log.Count(kInertiaText), 1u);
        body->SetInertiaTensor(Vector3f(2, 3, 4));
        // The count is still 1, so the valid tensor added no message of its own.
        EXPECT_EQ(log.Count(kInertiaText), 1u);
    }
    EXPECT_EQ(Tensor(*body).z, 4.0f);
    // A size change re-runs the mass distribution; the explicit tensor stays.
    body->GetGameObject().QueryComponent<BoxCollider>()->SetSize(Vector3f(4, 4, 4));
    // A box of size 4 would give a different tensor, so finding 2 and 4 here means the new shape
    // was not used for it.
    EXPECT_EQ(Tensor(*body).x, 2.0f);
    EXPECT_EQ(Tensor(*body).z, 4.0f);
}

TEST_F(RigidbodyTest, ExplicitCentreOfMassSurvivesShapeChanges)
{
    Rigidbody* body = NewBoxBody("centre");
    body->GetGameObject().QueryComponent<BoxCollider>()->SetCenter(Vector3f(1, 0, 0));
    // As long as the centre is implicit it follows the shape, so moving the box by 1 moves the
    // centre by 1.
    EXPECT_NEAR(body->GetCenterOfMass().x, 1.0f, 1e-6f);
    body->SetCenterOfMass(Vector3f(0, 2, 0));
    EXPECT_FALSE(body->HasImplicitCenterOfMass());
    // Moved to the other side: if the shape still decided, x would come back as -1.
    body->GetGameObject().QueryComponent<BoxCollider>()->SetCenter(Vector3f(-1, 0, 0));
    EXPECT_NEAR(body->GetCenterOfMass().x, 0.0f, 1e-6f);
    EXPECT_NEAR(body->GetCenterOfMass().y, 2.0f, 1e-6f);
}

TEST_F(RigidbodyTest, OnlyTriggerShapesGiveCentreZeroAndTheUnitTensor)
{
    Rigidbody* body = NewBoxBody("trigger");
    BoxCollider* box = body->GetGameObject().QueryComponent<BoxCollider>();
    // Size and centre are chosen so that the defaults stand out. With mass 1, the x component is
    // (16 + 36) / 12 = 4.33 and the centre is away from the origin.
    box->SetSize(Vector3f(2, 4, 6));
    box->SetCenter(Vector3f(1, 1, 1));
    EXPECT_NE(Tensor(*body).x, 1.0f);
    // Triggers do not count towards the mass, so this leaves no shape to work from and the body
    // falls back to fixed values.
    box->SetIsTrigger(true);
    const Vector3f t = Tensor(*body);
    EXPECT_EQ(t.x, 1.0f);
    EXPECT_EQ(t.y, 1.0f);
    EXPECT_EQ(t.z, 1.0f);
    EXPECT_EQ(body->GetCenterOfMass().x, 0.0f);
    EXPECT_EQ(body->GetCenterOfMass().z, 0.0f);
}

// A kinematic body is moved by a target that the kit reaches during the next step. The transform
// drives it until a script sets a position on the body.
TEST_F(RigidbodyTest, KinematicBodiesFollowTheirTransformByTarget)
{
    Rigidbody* body = NewBoxBody("kinematic", Vector3f(0, 1, 0));
    body->SetIsKinematic(true);
    EXPECT_TRUE(body->GetIsKinematic());
    Transform& transform = TransformOf(*body);
    PhysicsManager& manager = GetTestPhysicsManager();
    manager.Simulate(0.02f);

    // A move below the tolerance gives no new target.
    PxTransform target;
    // Brings the actor level with the transform first, so that the move of 1e-6 below is the only
    // difference left.
    body->WritePose(false);
    transform.SetPosition(Vector3f(1e-6f, 1, 0));
    body->WritePose(false);
    // The kit returns false when no target is waiting, which is how the skipped move is seen.
    EXPECT_FALSE(body->GetActor()->getKinematicTarget(target));

    transform.SetPosition(Vector3f(0, 2, 0));
    body->WritePose(false);
    // WritePose only sets the target; the actor itself gets there in the step that follows.
    ASSERT_TRUE(body->GetActor()->getKinematicTarget(target));
    EXPECT_EQ(target.p.y, 2.0f);
    EXPECT_TRUE(body->IsTransformDriven());
    manager.Simulate(0.02f);
    EXPECT_NEAR(body->GetActor()->getGlobalPose().p.y, 2.0f, 1e-5f);
    // Gravity does not move it.
    manager.Simulate(0.02f);
    EXPECT_NEAR(transform.GetPosition().y, 2.0f, 1e-5f);

    // A script position is a target too, and the transform no longer drives it.
    body->SetPosition(Vector3f(0, 3, 0));
    EXPECT_FALSE(body->IsTransformDriven());
    ASSERT_TRUE(body->GetActor()->getKinematicTarget(target));
    EXPECT_EQ(target.p.y, 3.0f);
}

// The record exists while the body interpolates and is in the scene. Switching to kinematic must
// keep the same record, and leaving the scene must remove it.
TEST_F(RigidbodyTest, InterpolationRecordFollowsTheSceneNotTheKinematicState)
{
    PhysicsManager& manager = GetTestPhysicsManager();
    Rigidbody* body = NewBoxBody("interpolated");
    EXPECT_EQ(body->GetInterpolationInfo(), nullptr);
    body->SetInterpolation(kInterpolate);
    RigidbodyInterpolationInfo* info = body->GetInterpolationInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->body, body);
    // A new record starts disabled, since no step has stored a pose in it yet.
    EXPECT_EQ(info->disabled, 1);
    EXPECT_EQ(info->rotation.w, 1.0f);
    EXPECT_TRUE(info->node.IsInList());

    body->SetIsKinematic(true);
    // Compared by address: the record has to be kept, not freed and made again.
    EXPECT_EQ(body->GetInterpolationInfo(), info);

    // Out of the scene the record goes, and it leaves the manager's list.
    body->Deactivate(kNormalDeactivate);
    // The record is gone, so the list is searched by body instead of by the old pointer.
    EXPECT_EQ(body->GetInterpolationInfo(), nullptr);
    for (ListNode<RigidbodyInterpolationInfo>& node : manager.GetInterpolatedBodies())
        EXPECT_NE(node->body, body);
}

TEST_F(RigidbodyTest, ReplacingTheActorKeepsTheSettingsAndMovesTheColliders)
{
    Rigidbody* body = NewBoxBody("replaced", Vector3f(0, 0, 0), false);
    BoxCollider* box = body->GetGameObject().QueryComponent<BoxCollider>();
    body->SetMass(3.0f);
    body->SetDrag(0.5f);
    body->SetConstraints(kFreezeRotationY);
    body->SetCollisionDetectionMode(1);
    body->SetInertiaTensor(Vector3f(2, 3, 4));
    body->SetVelocity(Vector3f(1, 0, 0));
    // Used only for the comparison below. Create releases this actor, so the pointer must not be
    // followed afterwards.
    PxRigidDynamic* old = body->GetActor();
    EXPECT_EQ(box->GetActor(), old);

    // Makes the new actor without putting it in the scene; the body then has to hand over its
    // settings and its velocity.
    body->Create(false);
    PxRigidDynamic* actor = body->GetActor();
    ASSERT_NE(actor, nullptr);
    EXPECT_FALSE(body->IsInScene());
    EXPECT_EQ(actor->getScene(), nullptr);
    EXPECT_EQ(actor->getMass(), 3.0f);
    EXPECT_EQ(actor->getLinearDamping(), 0.5f);
    EXPECT_EQ(actor->getMassSpaceInertiaTensor().z, 4.0f);
    EXPECT_EQ(actor->getLinearVelocity().x, 1.0f);
    // Collision detection mode 1 shows on the actor as the flag for continuous detection.
    EXPECT_NE(actor->getRigidBodyFlags() & PxRigidBodyFlag::eENABLE_CCD, 0u);
    EXPECT_NE(actor->getActorFlags() & PxActorFlag::eDISABLE_GRAVITY, 0u);
    // The link back from the actor to its body has to be set again, as the new actor starts
    // without it.
    EXPECT_EQ(actor->userData, body);
    // The box left the released actor for a static actor of its own.
    ASSERT_NE(box->GetShape(), nullptr);
    EXPECT_EQ(box->GetRigidbody(), nullptr);
    // The depth lists hold bodies that are in the scene, so the body has left its list as well.
    EXPECT_FALSE(body->GetDepthListNode().IsInList());

    // Waking again in the scene, with the activation bit, brings the box back.
    body->AwakeFromLoad(kActivateAwakeFromLoad);
    EXPECT_TRUE(body->IsInScene());
    EXPECT_EQ(box->GetRigidbody(), body);
    EXPECT_TRUE(body->GetDepthListNode().IsInList());
}

TEST_F(RigidbodyTest, RemovingTheBodyLeavesItsCollidersOnStaticActors)
{
    Rigidbody* body = NewBoxBody("removed");
    BoxCollider* box = body->GetGameObject().QueryComponent<BoxCollider>();
    PhysicsManager& manager = GetTestPhysicsManager();
    ASSERT_EQ(box->GetRigidbody(), body);
    // Turned on so that removing the body also has a record to take out of the manager's list.
    body->SetInterpolation(kInterpolate);
    // Destroys the component alone. The game object and its box stay, and the object is still the
    // fixture's to destroy.
    DestroyObjectHighLevel(body);
    ASSERT_NE(box->GetShape(), nullptr);
    EXPECT_EQ(box->GetRigidbody(), nullptr);
    // The kit returns null here for an actor of another kind, so a result that is not null means
    // the box sits on a static actor.
    EXPECT_NE(box->GetActor()->isRigidStatic(), nullptr);
    for (ListNode<RigidbodyInterpolationInfo>& node : manager.GetInterpolatedBodies())
        EXPECT_NE(node->body, body);
    // The manager is shared, so empty lists also depend on the tests before this one having
    // destroyed their bodies.
    for (int depth = 0; depth < PhysicsManager::kDepthListCount; ++depth)
        EXPECT_TRUE(manager.GetBodiesAtDepth(depth).empty()) << depth;
    // The scene now holds no dynamic actor: a step does nothing.
    manager.Simulate(0.02f);
}

TEST_F(RigidbodyTest, ContactReportsRewriteEveryShapesFlags)
{
    Rigidbody* body = NewBoxBody("reports");
    GameObject* child = NewPhysicsTestGameObject("child", &TransformOf(*body));
    AddPhysicsTestComponent<BoxCollider>(*child);
    // The shape array below has two places, so the count is fixed here before it is filled.
    ASSERT_EQ(body->GetActor()->getNbShapes(), 2u);
    body->GetGameObject().SetLayer(5);
    // Writes the new layer into the box's own filter data. The child keeps its layer, which is why
    // its low byte is not compared.
    body->GetGameObject().QueryComponent<BoxCollider>()->SetupLayer();
    body->SupportedMessagesDidChange(1u << (kCollisionStay.messageID % 32));
    PxShape* shapes[2];
    body->GetActor()->getShapes(shapes, 2, 0);
    // The low byte of word 0 is the layer and the bits above it are the report flags: 0x21C
    // shifted up by 8, plus 5, is 0x21C05.
    EXPECT_EQ(shapes[0]->getSimulationFilterData().word0, 0x21C05u);
    EXPECT_EQ(shapes[1]->getSimulationFilterData().word0 >> 8, 0x21Cu);
    body->SupportedMessagesDidChange(0);
    // Without a supported message the report flags are cleared and the layer stays.
    EXPECT_EQ(shapes[0]->getSimulationFilterData().word0, 5u);
}

TEST_F(RigidbodyTest, SettingsThatFreeASleepingBodyWakeIt)
{
    // The first function prepares the body and the second makes the change under test; neither
    // captures anything, so plain function pointers will do.
    struct Case
    {
        const char* name;
        void (*before)(Rigidbody&);
        void (*change)(Rigidbody&);
        bool wakes;
    };
    // A change wakes the body when it lets the body move where it could not before. Taking gravity
    // away or adding a freeze bit gives it no new way to move, so it goes on sleeping.
    const Case cases[] = {
        {"gravity back on", [](Rigidbody& b) { b.SetUseGravity(false); }, [](Rigidbody& b) { b.SetUseGravity(true); }, true},
        {"gravity off", [](Rigidbody&) {}, [](Rigidbody& b) { b.SetUseGravity(false); }, false},
        {"a freeze bit removed", [](Rigidbody& b) { b.SetConstraints(kFreezePositionY | kFreezeRotationX); },
         [](Rigidbody& b) { b.SetConstraints(kFreezeRotationX); }, true},
        {"a freeze bit added", [](Rigidbody&) {}, [](Rigidbody& b) { b.SetConstraints(kFreezePositionY); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rigidbody* body = NewBoxBody("sleeper", Vector3f(0, 0, 0));
        c.before(*body);
        // Put to sleep after the preparation, as those setters could wake the body themselves.
        body->GetActor()->putToSleep();
        ASSERT_TRUE(body->IsSleeping());
        c.change(*body);
        EXPECT_EQ(body->IsSleeping(), !c.wakes);
        DestroyObjectHighLevel(&body->GetGameObject());
        m_Objects.pop_back();
    }
}

TEST_F(RigidbodyTest, SettingsReachEveryShapeOfTheBody)
{
    // 260 shapes pass the list the body keeps on the stack and end in a
    // batch of 4 when the report flags go out 8 at a time.
    for (int count : {3, 260})
    {
        SCOPED_TRACE(count);
        Rigidbody* body = NewBoxBody("many");
        // The parts hang under the body's object and are not listed; they go when that object is
        // destroyed.
        for (int i = 1; i < count; ++i)
            AddPhysicsTestComponent<BoxCollider>(*NewPhysicsTestGameObject("part", &TransformOf(*body)));
        // A wrong count stops the test here, before the array below is sized and filled by it.
        ASSERT_EQ(body->GetActor()->getNbShapes(), PxU32(count));
        // Three settings are written in a row into the same filter data, so each one must also
        // keep the bits the others have set.
        body->SetDetectCollisions(false);
        body->SetCollisionDetectionMode(2);
        body->SupportedMessagesDidChange(1u << (kCollisionStay.messageID % 32));
        std::vector<PxShape*> shapes(static_cast<size_t>(count));
        body->GetActor()->getShapes(shapes.data(), PxU32(count), 0);
        int reached = 0;
        for (PxShape* shape : shapes)
        {
            const PxFilterData data = shape->getSimulationFilterData();
            // Word 2: 0x10 collisions off, 0x4 | 0x8 continuous against static and moving.
            reached += (data.word2 & 0x1C) == 0x1C && (data.word0 >> 8) == 0x21C;
        }
        EXPECT_EQ(reached, count);
        DestroyObjectHighLevel(&body->GetGameObject());
        m_Objects.pop_back();
    }
}

// Root motion arrives as the animator sends it: a message to the game object.
void SendRootMotion(GameObject& go, RootMotionData& motion)
{
    // The message carries the address of the caller's structure, so the receiver's didApply is
    // seen by the caller after the call.
    MessageData data;
    data.type = TypeOf<RootMotionData>();
    data.data = reinterpret_cast<intptr_t>(&motion);
    go.SendMessageAny(kAnimatorMoveBuiltin, data);
}

TEST_F(RigidbodyTest, RootMotionMovesAKinematicBodyByTheDelta)
{
    Rigidbody* body = NewBoxBody("rootKinematic", Vector3f(1, 0, 0));
    body->SetIsKinematic(true);
    RootMotionData motion;
    motion.deltaPosition = Vector3f(0.5f, 0, 0.25f);
    motion.targetRotation = Quaternionf(0, 0.70710678f, 0, 0.70710678f);
    SendRootMotion(body->GetGameObject(), motion);
    EXPECT_TRUE(motion.didApply);
    PxTransform target;
    // The target is the old position plus the delta, x = 1 + 0.5, and takes the rotation the
    // message gives.
    ASSERT_TRUE(body->GetActor()->getKinematicTarget(target));
    EXPECT_FLOAT_EQ(target.p.x, 1.5f);
    EXPECT_FLOAT_EQ(target.p.z, 0.25f);
    EXPECT_FLOAT_EQ(target.q.y, 0.70710678f);
    // The transform is left to the body's step.
    EXPECT_EQ(TransformOf(*body).GetPosition().x, 1.0f);
    GetTestPhysicsManager().Simulate(0.02f);
    EXPECT_NEAR(TransformOf(*body).GetPosition().x, 1.5f, 1e-5f);

    // Applied motion is not applied twice.
    RootMotionData again = motion;
    SendRootMotion(body->GetGameObject(), again);
    EXPECT_FALSE(body->GetActor()->getKinematicTarget(target));
}

TEST_F(RigidbodyTest, RootMotionSetsADynamicBodysVelocity)
{
    Rigidbody* body = NewBoxBody("rootDynamic", Vector3f(0, 5, 0));
    body->SetVelocity(Vector3f(0, -2, 0));
    // Turned a quarter about y: the delta is given in world space.
    const Quaternionf quarter(0, 0.70710678f, 0, 0.70710678f);
    body->SetRotation(quarter);
    // The velocity is the delta times this value: 0.02 x 50 = 1 and 0.04 x 50 = 2.
    m_Time->activeClock.invDeltaTime = 50.0f;
    RootMotionData motion;
    motion.deltaPosition = Vector3f(0.02f, 0.04f, 0);
    motion.targetRotation = quarter;
    motion.gravityWeight = 0.25f;
    SendRootMotion(body->GetGameObject(), motion);
    EXPECT_TRUE(motion.didApply);
    // Desired (1, 2, 0); y = 0.25 x -2 + 0.75 x 2 = 1.
    const Vector3f v = body->GetVelocity();
    // Had the delta been taken in the body's own turned space, x would be 0 and the motion would
    // show up in z.
    EXPECT_NEAR(v.x, 1.0f, 1e-5f);
    EXPECT_NEAR(v.y, 1.0f, 1e-5f);
    EXPECT_NEAR(v.z, 0.0f, 1e-5f);
    EXPECT_EQ(TransformOf(*body).GetPosition().y, 5.0f);
    // Gravity acts with weight 0.25 only: the step adds 0.25 g dt on top.
    GetTestPhysicsManager().Simulate(0.02f);
    // The full weight would take off 0.1962; a quarter of it takes off 0.049, which leaves about
    // 0.951.
    EXPECT_NEAR(body->GetVelocity().y, 1.0f - 0.25f * 9.81f * 0.02f, 1e-4f);
}

// The animator and its assets join the physics classes; installed before
// main, so the physics registration runs this one first.
void (*s_ClassesBeforeAnimator)() = nullptr;

// Registers a class only when its type id is not known yet, because other test classes may have
// brought it in before and a class must not be registered twice.
template<void (*Register)()>
void RegisterUnlessKnown(int32_t persistentTypeID)
{
    if (TypeManager::Get().FindTypeByPersistentTypeID(persistentTypeID) == nullptr)
        Register();
}

void RegisterAnimatorClasses()
{
    // The hook found at installation runs first, so the checks below already see the classes it
    // registered.
    if (s_ClassesBeforeAnimator != nullptr)
        s_ClassesBeforeAnimator();
    // The animator watches the renderers below it.
    RegisterUnlessKnown<&RegisterClass_Renderer>(25);
    // Comes after Renderer, the class it derives from.
    RegisterUnlessKnown<&RegisterClass_MeshRenderer>(23);
    RegisterAnimationAssetClasses();
    RegisterUnlessKnown<&RegisterClass_Animator>(95);
}

// The constructor of the static object below runs before main and puts the animator's classes at
// the front of the hook chain, keeping the hook it found.
struct InstallAnimatorClasses
{
    InstallAnimatorClasses()
    {
        s_ClassesBeforeAnimator = g_RegisterMorePlayerTestClasses;
        g_RegisterMorePlayerTestClasses = &RegisterAnimatorClasses;
    }
} s_InstallAnimatorClasses;

// A clip moves the root of an animator on the body's object: (0, 0, 0) at 0,
// (1, 0.4, 0.5) at 0.5 s, (1.5, 0.4, 1.5) at 1 s.
const std::vector<jorvel_test::RootPathKey> kRootPath = {{0.0f, 0, 0, 0}, {0.5f, 1, 0.4f, 0.5f}, {1.0f, 1.5f, 0.4f, 1.5f}};

// The path between its keys, straight from the key values.
Vector3f RootPathAt(float time)
{
    // Takes the first segment that ends at or after the time, so a time on a key belongs to the
    // segment before it. Key times must rise, or the division would be by zero. At 0.6 the
    // fraction is 0.2 of the second segment, which gives (1.1, 0.4, 0.7).
    for (size_t k = 1; k < kRootPath.size(); ++k)
    {
        const jorvel_test::RootPathKey& a = kRootPath[k - 1];
        const jorvel_test::RootPathKey& b = kRootPath[k];
        if (time <= b.time)
        {
            const float f = (time - a.time) / (b.time - a.time);
            return Vector3f(a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z));
        }
    }
    // Past the last key the path stays at that key.
    const jorvel_test::RootPathKey& last = kRootPath.back();
    return Vector3f(last.x, last.y, last.z);
}

// Adds a clip, a playable graph and a hand-driven director frame to the body fixture, so root
// motion comes out of a real animator instead of a message made by the test.
class RigidbodyAnimatorTest : public RigidbodyTest
{
protected:
    void SetUp() override
    {
        // The base goes first, so the time manager is in its slot before the director and the clip
        // are made.
        RigidbodyTest::SetUp();
        // One director for the process, unless start-up made one.
        if (GetDirectorManagerPtr() == nullptr)
            new DirectorManager();
        m_Clip = jorvel_test::BuildClip(jorvel_test::RootPathClipDesc(kRootPath));
    }
    void TearDown() override
    {
        // Null when the test never started the clip or stopped before the graph was made.
        if (m_Graph != nullptr)
        {
            GetDirectorManager().ScheduleGraphDestroy(m_Graph->Handle());
            // The graph is only scheduled for destruction above; this carries it out. It has to be
            // gone before the base destroys the animator that its output points to.
            GetDirectorManager().UpdatePlayingGraphs();
        }
        RigidbodyTest::TearDown();
    }

    // An animator applying root motion on the body's object, playing the clip
    // from its start in a graph of the test's own.
    Animator& PlayRootPath(Rigidbody& body)
    {
        Animator& animator = *AddPhysicsTestComponent<Animator>(body.GetGameObject());
        animator.SetApplyRootMotion(true);
        // The object has nothing visible to draw, so culling must not be able to stop the
        // animation.
        animator.SetCullingMode(Animator::kCullingAlwaysAnimate);
        m_Graph = GetDirectorManager().ConstructPlayableGraph();
        m_Graph->SetTimeUpdateMode(DirectorUpdateMode::GameTime);
        AnimationPlayableOutput* output = m_Graph->CreateOutput<AnimationPlayableOutput>("root path");
        AnimationClipPlayable* playable = m_Graph->ConstructPlayable<AnimationClipPlayable>();
        // The playable gets a plain pointer while m_Clip stays the owner, so the clip must outlive
        // the graph, which TearDown takes care of.
        playable->SetClip(m_Clip.get());
        output->SetSourcePlayable(playable);
        output->SetTargetAnimator(&animator);
        m_Graph->Play();
        // Play is only a request until the director has processed the state changes.
        GetDirectorManager().ProcessPlayStateChanges();
        return animator;
    }

    // One frame of the director's stages from the update to the late update,
    // as the player loop runs them: the graph advances, the animator's two
    // passes run (root motion goes out in the first).
    void AnimatorFrame(float delta)
    {
        DirectorManager& director = GetDirectorManager();
        director.OnSampleTime();
        // Written after the sampling, which would otherwise put measured times over the fixed
        // delta.
        director.GetFrameTime().deltaTime = delta;
        director.GetFrameTime().unscaledDeltaTime = delta;
        // A dynamic body turns the motion into a velocity with this value, so it has to match the
        // delta the graph advances by.
        m_Time->activeClock.invDeltaTime = 1.0f / delta;
        // The order matters: the graph's time advances in the update, and the animation stages
        // then evaluate the clip at that new time.
        for (DirectorStage stage :
             {DirectorStage::Update, DirectorStage::AnimationBegin, DirectorStage::AnimationEnd, DirectorStage::LateUpdate})
        {
            director.ProcessPlayStateChanges();
            director.ExecutePrepareFrames(stage);
            director.ExecuteProcessCallbacks(stage);
        }
    }

    jorvel_test::TestClip m_Clip;
    PlayableGraph* m_Graph = nullptr;
};

TEST_F(RigidbodyAnimatorTest, AnAnimatorsRootMotionMovesAKinematicBodysTarget)
{
    // Turned a quarter about y: the clip's motion is the root's own, the
    // target moves by it in world space: (x, y, z) -> (z, y, -x).
    Rigidbody* body = NewBoxBody("walker", Vector3f(1, 0, 2));
    const Quaternionf quarter(0, 0.70710678f, 0, 0.70710678f);
    TransformOf(*body).SetRotation(quarter);
    body->SetIsKinematic(true);
    PlayRootPath(*body);

    Vector3f expected(1, 0, 2);
    float time = 0.0f;
    // The second frame crosses the key at 0.5 s.
    for (float delta : {0.4f, 0.2f})
    {
        SCOPED_TRACE(delta);
        // Frame one covers 0 to 0.4 and gives (0.8, 0.32, 0.4); frame two covers 0.4 to 0.6 and
        // gives (0.3, 0.08, 0.3).
        const Vector3f d = RootPathAt(time + delta) - RootPathAt(time);
        const Vector3f start = expected;
        time += delta;
        // The quarter turn applied to the delta: the target goes from (1, 0, 2) to (1.4, 0.32,
        // 1.2) and then to (1.7, 0.4, 0.9).
        expected += Vector3f(d.z, d.y, -d.x);
        AnimatorFrame(delta);
        PxTransform target;
        ASSERT_TRUE(body->GetActor()->getKinematicTarget(target));
        EXPECT_NEAR(target.p.x, expected.x, 1e-5f);
        EXPECT_NEAR(target.p.y, expected.y, 1e-5f);
        EXPECT_NEAR(target.p.z, expected.z, 1e-5f);
        // The clip does not turn: the target keeps the body's rotation.
        EXPECT_NEAR(std::fabs(target.q.y), 0.70710678f, 1e-5f);
        EXPECT_NEAR(std::fabs(target.q.w), 0.70710678f, 1e-5f);
        // The animator left the transform where it was; the step moves it.
        const Vector3f before = TransformOf(*body).GetPosition();
        EXPECT_NEAR(before.x, start.x, 1e-5f);
        EXPECT_NEAR(before.y, start.y, 1e-5f);
        EXPECT_NEAR(before.z, start.z, 1e-5f);
        // Uses up the target, so the next frame starts from the place the body has reached.
        GetTestPhysicsManager().Simulate(0.02f);
        const Vector3f after = TransformOf(*body).GetPosition();
        EXPECT_NEAR(after.x, expected.x, 1e-5f);
        EXPECT_NEAR(after.y, expected.y, 1e-5f);
        EXPECT_NEAR(after.z, expected.z, 1e-5f);
    }
}

TEST_F(RigidbodyAnimatorTest, AnAnimatorsRootMotionSetsADynamicBodysVelocity)
{
    Rigidbody* body = NewBody("runner", Vector3f(0, 5, 0));
    body->SetVelocity(Vector3f(0, -2, 0));
    PlayRootPath(*body);

    const float delta = 0.2f;
    // At 0.2 s the path is 0.4 of the way through its first segment: (0.4, 0.16, 0.2). Over 0.2 s
    // that is 2 m/s in x and 1 m/s in z.
    const Vector3f d = RootPathAt(delta) - RootPathAt(0.0f);
    AnimatorFrame(delta);
    // Velocity = delta / dt across the ground; a generic clip's gravity
    // weight is 1, so the body keeps its own vertical speed.
    const Vector3f v = body->GetVelocity();
    EXPECT_NEAR(v.x, d.x / delta, 1e-4f);
    // The clip also rises by 0.16, which would be 0.8 m/s; finding -2 shows that this part is
    // dropped.
    EXPECT_NEAR(v.y, -2.0f, 1e-5f);
    EXPECT_NEAR(v.z, d.z / delta, 1e-4f);
    const Vector3f before = TransformOf(*body).GetPosition();
    // A dynamic body gets only a velocity from the animator, so nothing has moved before the step.
    EXPECT_EQ(before.x, 0.0f);
    EXPECT_EQ(before.y, 5.0f);
    EXPECT_EQ(before.z, 0.0f);
    GetTestPhysicsManager().Simulate(0.02f);
    const Vector3f after = TransformOf(*body).GetPosition();
    EXPECT_NEAR(after.x, d.x / delta * 0.02f, 1e-5f);
    EXPECT_NEAR(after.z, d.z / delta * 0.02f, 1e-5f);
}

// The stored forms through Python's struct.
std::vector<uint8_t> PythonBytes(const std::string& body)
{
    // The given code has to leave its bytes in a variable named out; the import and the write are
    // added around it.
    const std::string program = "import struct, sys\n" + body + "\nsys.stdout.buffer.write(out)\n";
    // Passed in the environment and expanded inside double quotes, so the quotes in the program
    // need no escaping for the shell.
    setenv("VORLA_BODY_PROGRAM", program.c_str(), 1);
    // Starts as a failure, so a command that never sets it does not pass the check.
    int status = -1;
    const std::string out = RunCommand(
        std::string(VORLA_NUMPY_PYTHON) + " -c \"$VORLA_BODY_PROGRAM\"", &status);
    EXPECT_EQ(status, 0);
    return std::vector<uint8_t>(out.begin(), out.end());
}

// A body's fields as the older writer declared them.
struct RigidbodyVersion1
{
    // The order of the members in Transfer is the stored layout, so it must not be changed. The
    // defaults are not used for the bytes, which the tests write themselves.
    PPtr<Object> m_GameObject;
    float m_Mass = 1, m_Drag = 0, m_AngularDrag = 0.05f;
    bool m_UseGravity = true, m_IsKinematic = false;
    uint8_t m_Interpolate = 0;
    // A single flag in the place where the current form keeps a mask of constraint bits.
    bool m_FreezeRotation = false;
    int m_CollisionDetection = 0;
    // The same type name as the current class, so the generated tree can be read into a Rigidbody.
    static const char* GetTypeString() { return "Rigidbody"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Mass, "m_Mass");
        transfer.Transfer(m_Drag, "m_Drag");
        transfer.Transfer(m_AngularDrag, "m_AngularDrag");
        transfer.Transfer(m_UseGravity, "m_UseGravity");
        transfer.Transfer(m_IsKinematic, "m_IsKinematic");
        transfer.Transfer(m_Interpolate, "m_Interpolate");
        transfer.Transfer(m_FreezeRotation, "m_FreezeRotation");
        // Four fields of one byte each come before this, so the next int is already on a boundary
        // of four and no padding is written.
        transfer.Align();
        transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
    }
};

TEST_F(RigidbodyTest, TheStoredFormMatchesAnIndependentWriter)
{
    Rigidbody* body = NewBody("stored");
    body->SetMass(2.5f);
    body->SetDrag(0.25f);
    body->SetAngularDrag(0.5f);
    body->SetUseGravity(false);
    body->SetIsKinematic(true);
    body->SetInterpolation(kExtrapolate);
    body->SetConstraints(kFreezePositionY | kFreezeRotationZ);
    body->SetCollisionDetectionMode(2);
    const int go = body->GetGameObject().GetInstanceID();
    // The little-endian packing adds no padding of its own, so the x stands for the byte that
    // aligns the ints after the two bools and the interpolation byte. 0x44 is the position bit
    // 0x04 with the rotation bit 0x40. The whole record is 36 bytes.
    const std::vector<uint8_t> expected = PythonBytes(
        "out = struct.pack('<iq', " + std::to_string(go) +
        ", 0) + struct.pack('<3f', 2.5, 0.25, 0.5) + struct.pack('<??Bx', False, True, 2) + "
        "struct.pack('<ii', 0x44, 2)");
    EXPECT_EQ(WriteStreamed(*body), expected);

    // Read back into a fresh body, naming its own game object.
    Rigidbody* copy = NewBody("copy");
    std::vector<uint8_t> bytes = expected;
    const int32_t copyObject = copy->GetGameObject().GetInstanceID();
    // The first four bytes name the game object. Without the change the copy would refer to the
    // object of the first body.
    std::memcpy(bytes.data(), &copyObject, sizeof(copyObject));
    MemoryCacheReader reader(bytes.data(), bytes.size(), 64);
    StreamedBinaryRead<false> transfer;
    CachedReader& cache = transfer.Init(0);
    cache.InitRead(reader, 0, bytes.size());
    copy->VirtualRedirectTransfer(transfer);
    cache.End();
    EXPECT_EQ(copy->GetMass(), 2.5f);
    EXPECT_EQ(copy->GetAngularDrag(), 0.5f);
    EXPECT_TRUE(copy->GetIsKinematic());
    EXPECT_EQ(copy->GetInterpolation(), 2);
    EXPECT_EQ(copy->GetConstraints(), 0x44);
    EXPECT_EQ(copy->GetCollisionDetectionMode(), 2);

    TypeTree tree;
    GenerateTypeTreeTransfer generate(tree, 0, body, sizeof(Rigidbody));
    body->VirtualRedirectTransfer(generate);
    // Version 2 is the form with the constraint mask in place of the single flag.
    EXPECT_EQ(tree.Root().GetNode().m_Version, 2);
    std::vector<std::string> fields;
    // Name and type are compared in order, so a renamed, moved or retyped field fails even when
    // the bytes happen to agree.
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
        fields.push_back(std::string(it.Name()) + ":" + it.Type());
    const std::vector<std::string> names = {"m_GameObject:PPtr<GameObject>", "m_Mass:float", "m_Drag:float",
                                            "m_AngularDrag:float", "m_UseGravity:bool", "m_IsKinematic:bool",
                                            "m_Interpolate:UInt8", "m_Constraints:int", "m_CollisionDetection:int"};
    EXPECT_EQ(fields, names);
    // Masked first, so only these bits have to be set and other flags on the node do not matter.
    EXPECT_EQ(FindNode(tree, "m_Constraints").GetNode().m_MetaFlag & 0xC00001u, 0xC00001u);
    EXPECT_EQ(FindNode(tree, "m_CollisionDetection").GetNode().m_MetaFlag & 0x800000u, 0x800000u);
}

TEST_F(RigidbodyTest, AStoredMassOutsideItsLimitsIsBroughtWithinThemOnLoad)
{
    // Loaded as a scene loads it: read, checked, then awoken from disk on its
    // active object, which re-applies none of the settings.
    struct Case
    {
        const char* stored;
        float mass;
    };
    // The stored values are Python expressions, which is how infinity gets into the bytes.
    const Case cases[] = {{"2e9", 1e9f}, {"float('inf')", 1e9f}, {"-3", 1e-7f}, {"4", 4.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        GameObject* go = NewObject("loaded", Vector3f(0, 5, 0));
        // Made without the usual helper, which would attach and awake the body before the bytes
        // have been read.
        Rigidbody* body = NewPlayerTestObject<Rigidbody>();
        body->Reset();
        const std::vector<uint8_t> bytes =
            PythonBytes(std::string("out = struct.pack('<iq', 0, 0) + struct.pack('<3f', ") + c.stored +
                        ", 0, 0.05) + struct.pack('<??Bx', True, False, 0) + struct.pack('<ii', 0, 0)");
        MemoryCacheReader reader(bytes.data(), bytes.size(), 64);
        StreamedBinaryRead<false> transfer;
        CachedReader& cache = transfer.Init(0);
        cache.InitRead(reader, 0, bytes.size());
        body->VirtualRedirectTransfer(transfer);
        cache.End();
        // Has to run before the awake: the awake from disk does not go through the mass setter, so
        // the actor gets the value the field holds by then.
        body->CheckConsistency();
        GameObject::AddComponentInternal(*go, body);
        body->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(body->GetMass(), c.mass);
        EXPECT_EQ(body->GetActor()->getMass(), c.mass);
        // Whatever its mass, it falls.
        GetTestPhysicsManager().Simulate(0.02f);
        // An infinite or tiny mass that reached the kit could spoil the motion; gravity must give
        // each case the same -0.1962.
        EXPECT_NEAR(body->GetVelocity().y, -9.81f * 0.02f, 1e-4f);
    }
}

TEST_F(RigidbodyTest, AVersionOneFreezeRotationLoadsAllRotationBits)
{
    RigidbodyVersion1 old;
    TypeTree tree;
    // The tree describes the old layout, and the reader uses it to match the stored fields to
    // those of the current class.
    GenerateTree(old, tree);
    for (bool freeze : {true, false})
    {
        Rigidbody* body = NewBody("old");
        // A bit the stored data does not have. The load must replace the mask, so without the old
        // flag the result is 0 and not this bit.
        body->SetConstraints(kFreezePositionX);
        const int go = body->GetGameObject().GetInstanceID();
        const std::vector<uint8_t> bytes = PythonBytes(
            "out = struct.pack('<iq', " + std::to_string(go) + ", 0) + struct.pack('<3f', " + (freeze ? "4" : "0") +
            ", 0, 0.05) + "
            "struct.pack('<??B?', True, False, 1, " + (freeze ? "True" : "False") + ") + struct.pack('<i', 1)");
        SafeReadObjectAs(*body, tree, bytes, "Rigidbody");
        // The old flag stands for all three rotation axes: 0x10, 0x20 and 0x40 together are 0x70.
        EXPECT_EQ(body->GetConstraints(), freeze ? 0x70 : 0) << freeze;
        // A stored mass of 0 is raised by the consistency check.
        body->CheckConsistency();
        EXPECT_EQ(body->GetMass(), freeze ? 4.0f : 1e-7f);
        // The fields on both sides of the old flag have to arrive unchanged, which shows that the
        // reader kept its place in the bytes.
        EXPECT_EQ(body->GetInterpolation(), 1);
        EXPECT_EQ(body->GetCollisionDetectionMode(), 1);
    }
}
} // namespace
