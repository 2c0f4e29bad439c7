/*
 * Drives the physics manager's fixed step by hand and checks what comes out of it: transforms
 * written back, poses shown between steps, messages sent and moves carried into the kit. The
 * fixture puts its own time manager in the context slot, and a test sets the fixed and active
 * clocks directly before it calls Simulate or Update. Expected positions come from the integration
 * rule worked out in the test, or from Eigen for a turned rotation. The physics manager is shared
 * by the whole process, so a test has to leave it without its objects and with its layer settings
 * restored.
 */
#include "Platform/Physics/PxPhysicsAPI.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <cmath>

#include <vector>

namespace
{
// Holds a job queue and a time manager of its own for each test. Objects in m_Objects are
// destroyed in TearDown while both still exist.
class PhysicsStepTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The kit's step runs as engine jobs.
        CreateJobQueue("Physics Step Jobs", "Physics Step Worker", 3);
        // On its first call this may fill the time slot itself. The fixture's manager takes the
        // slot afterwards, so each test starts with clocks fresh from Reset.
        EnsurePhysicsTestManagers();
        m_Time = static_cast<TimeManager*>(
            Object::Produce(TypeOf<TimeManager>(), TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Time->Reset();
        SetManagerPtrInContext(kTimeManager, m_Time);
    }

    void TearDown() override
    {
        DestroyPhysicsTestObjects(m_Objects);
        // The slot is emptied before the manager is destroyed, so it does not point at a dead
        // object between tests.
        SetManagerPtrInContext(kTimeManager, nullptr);
        DestroySingleObject(m_Time);
        DestroyJobQueue();
    }

    // A unit box with a body, at the position.
    Rigidbody* NewBody(const Vector3f& position, Transform* parent = nullptr)
    {
        GameObject* go = NewPhysicsTestGameObject("Box", parent);
        // Only a box without a parent is listed. For a parented one the caller lists the root of
        // the hierarchy, as the depth test does.
        if (parent == nullptr)
            m_Objects.push_back(go);
        // Placed before the components are added: adding the body also awakes it, and its actor
        // then starts from this position.
        go->QueryComponent<Transform>()->SetPosition(position);
        AddPhysicsTestComponent<BoxCollider>(*go);
        return AddPhysicsTestComponent<Rigidbody>(*go);
    }

    static Transform& TransformOf(Rigidbody& body) { return *body.GetGameObject().QueryComponent<Transform>(); }

    TimeManager* m_Time = nullptr;
    std::vector<GameObject*> m_Objects;
};
} // namespace

// The kit updates the velocity first and moves by the new velocity. From rest, step 1 gives v =
// -0.1962 and y = 9.996076, step 2 gives v = -0.3924 and y = 9.988228.
TEST_F(PhysicsStepTest, FallingBodyIsWrittenBackEachStep)
{
    PhysicsManager& manager = GetTestPhysicsManager();
    Rigidbody* body = NewBody(Vector3f(0, 10, 0));
    ASSERT_NE(body->GetActor(), nullptr);
    float y = 10.0f, v = 0.0f;
    for (int k = 1; k <= 20; ++k)
    {
        manager.Simulate(0.02f);
        v += -9.81f * 0.02f;
        y += v * 0.02f;
        // Asserted rather than expected, so the run stops at the first step that drifts instead of
        // reporting the same drift up to 20 times.
        ASSERT_NEAR(TransformOf(*body).GetPosition().y, y, 1e-4f) << "step " << k;
    }
    EXPECT_FALSE(manager.IsInSimulation());
}

TEST_F(PhysicsStepTest, ABodyTooDeepIsFiledAndWrittenBackWithTheDeepestList)
{
    PhysicsManager& manager = GetTestPhysicsManager();
    GameObject* root = NewPhysicsTestGameObject("Level0");
    m_Objects.push_back(root);
    Transform* parent = root->QueryComponent<Transform>();
    // Level0 and 69 children make a chain of 70 objects, so the box made below has 70 ancestors.
    for (int level = 1; level < 70; ++level)
        parent = NewPhysicsTestGameObject("Level", parent)->QueryComponent<Transform>();
    LogCapture log;
    Rigidbody* body = NewBody(Vector3f(0, 10, 0), parent);
    EXPECT_GE(log.Count("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange"), 1u);
    bool filed = false;
    // The body has to be found in the last list, the one that takes what is too deep for a list of
    // its own depth.
    for (ListNode<Rigidbody>& node : manager.GetBodiesAtDepth(PhysicsManager::kDepthListCount - 1))
        filed = filed || node.GetData() == body;
    EXPECT_TRUE(filed);
    manager.Simulate(0.02f);
    // Any fall is enough here: it shows that the last list is written back as well.
    EXPECT_LT(TransformOf(*body).GetPosition().y, 10.0f);
}

TEST_F(PhysicsStepTest, InterpolationShowsTheStoredPoseBeforeTheStepAndTheKitPoseAfter)
{
    PhysicsManager& manager = GetTestPhysicsManager();
    Rigidbody* body = NewBody(Vector3f(0, 10, 0));
    body->SetInterpolation(kInterpolate);
    manager.Simulate(0.02f);
    // The second step runs at fixed time 1.0, the point from which the shown times below are
    // measured.
    m_Time->fixedClock.curTime = 1.0;
    manager.Simulate(0.02f);
    // 0.0004 is the step squared. The first step falls by one such unit times g and the second by
    // two more, so the poses are 9.996076 and 9.988228.
    const float before = 10.0f - 9.81f * 0.0004f * 1;
    const float after = 10.0f - 9.81f * 0.0004f * 3;
    ASSERT_NEAR(TransformOf(*body).GetPosition().y, after, 1e-4f);

    struct Case
    {
        double now;
        float y;
    };
    // 0.99 lies before the fixed time and shows the stored pose, 1.05 is more than a step past it
    // and stays at the new one, and 1.01 is half of 0.02 s past it: 9.992152. That halfway case
    // runs last, which leaves the transform 0.0039 away from the simulated pose for the reset
    // below to undo.
    for (const Case& c : {Case{0.99, before}, Case{1.05, after}, Case{1.01, (before + after) / 2}})
    {
        m_Time->activeClock.curTime = c.now;
        manager.Update();
        EXPECT_NEAR(TransformOf(*body).GetPosition().y, c.y, 1e-4f) << c.now;
    }
    // Back to the simulated pose before the frame's fixed steps.
    manager.ResetInterpolatedTransformPosition();
    EXPECT_NEAR(TransformOf(*body).GetPosition().y, after, 1e-4f);
}

TEST_F(PhysicsStepTest, ExtrapolationWithoutSpinKeepsTheRotation)
{
    PhysicsManager& manager = GetTestPhysicsManager();
    Rigidbody* body = NewBody(Vector3f(0, 10, 0));
    body->SetUseGravity(false);
    body->SetInterpolation(kExtrapolate);
    // A turn of 45 degrees about y: sine and cosine of 22.5 degrees.
    const Quaternionf turned = Normalize(Quaternionf(0, 0.3826834f, 0, 0.9238795f));
    TransformOf(*body).SetRotation(turned);
    manager.Simulate(0.02f);
    body->SetVelocity(Vector3f(1, 0, 0));
    m_Time->fixedClock.curTime = 2.0;
    manager.Simulate(0.02f);
    // The base for the extrapolation is the pose after the second step. Showing 2.5 against fixed
    // time 2.0 then adds 0.5 s at 1 m/s.
    const float x = TransformOf(*body).GetPosition().x;
    m_Time->activeClock.curTime = 2.5;
    manager.Update();
    EXPECT_NEAR(TransformOf(*body).GetPosition().x, x + 0.5f, 1e-4f);
    const Quaternionf q = TransformOf(*body).GetRotation();
    // With no spin there is no axis to turn about, so the rotation must come through unchanged and
    // not as the result of normalising a zero vector.
    EXPECT_NEAR(q.y, turned.y, 1e-5f);
    EXPECT_NEAR(q.w, turned.w, 1e-5f);
}

namespace
{
// Written by the callback below; the test clears the count just before the step it measures.
int g_VelocityMessages = 0;
Vector3f g_LastVelocity;

void OnDidVelocityChange(void*, int, MessageData& data)
{
    ++g_VelocityMessages;
    // The message carries the address of the vector as an integer, so the value is copied out
    // here.
    g_LastVelocity = *reinterpret_cast<const Vector3f*>(data.data);
}
} // namespace

// The write-back hands the body's velocity to a game object whose supported
// messages include "OnDidVelocityChange"; one without gets nothing.
TEST_F(PhysicsStepTest, WriteBackSendsTheVelocityToAReceiver)
{
    // The callback table belongs to the process, so the static flag keeps a repeated run of the
    // test from registering twice.
    static bool s_Registered = false;
    if (!s_Registered)
    {
        s_Registered = true;
        MessageHandler::Get().RegisterMessageCallback(TypeOf<VelocityChangeListener>(), kDidVelocityChange,
                                                      &OnDidVelocityChange, TypeOf<Vector3f>());
        MessageHandler::Get().ResolveCallbacks();
    }
    PhysicsManager& manager = GetTestPhysicsManager();
    Rigidbody* listening = NewBody(Vector3f(0, 10, 0));
    AddPhysicsTestComponent<VelocityChangeListener>(listening->GetGameObject());
    // This second body has no listener. It falls as well, so a count of 1 rather than 2 shows that
    // the receiver is checked.
    NewBody(Vector3f(5, 10, 0));
    g_VelocityMessages = 0;
    manager.Simulate(0.02f);
    EXPECT_EQ(g_VelocityMessages, 1);
    EXPECT_NEAR(g_LastVelocity.y, -9.81f * 0.02f, 1e-5f);
    EXPECT_EQ(g_LastVelocity.x, 0.0f);
}

// Spin about a world axis turns the kit rotation by angle |w| x elapsed,
// the turn applied on the left (world frame); Eigen is the reference.
TEST_F(PhysicsStepTest, ExtrapolationTurnsTheRotationByTheSpin)
{
    PhysicsManager& manager = GetTestPhysicsManager();
    Rigidbody* body = NewBody(Vector3f(0, 10, 0));
    body->SetUseGravity(false);
    body->SetInterpolation(kExtrapolate);
    TransformOf(*body).SetRotation(Normalize(Quaternionf(0, 0.3826834f, 0, 0.9238795f)));
    manager.Simulate(0.02f);
    body->SetAngularVelocity(Vector3f(2, 0, 0));
    m_Time->fixedClock.curTime = 3.0;
    manager.Simulate(0.02f);
    // Rotation and spin are read back after the step, since Update extrapolates from the kit's
    // state and the step may have changed the spin that was set.
    const physx::PxQuat kit = body->GetActor()->getGlobalPose().q;
    const physx::PxVec3 w = body->GetActor()->getAngularVelocity();
    m_Time->activeClock.curTime = 3.25;
    manager.Update();

    const Eigen::Vector3f spin(w.x, w.y, w.z);
    // Eigen's constructor takes w first, the engine's takes it last. The angle is about 2 x 0.25 =
    // 0.5 radians.
    const Eigen::Quaternionf expected =
        Eigen::Quaternionf(Eigen::AngleAxisf(spin.norm() * 0.25f, spin.normalized())) *
        Eigen::Quaternionf(kit.w, kit.x, kit.y, kit.z);
    const Quaternionf q = TransformOf(*body).GetRotation();
    const float dot = q.x * expected.x() + q.y * expected.y() + q.z * expected.z() + q.w * expected.w();
    // q and -q are the same rotation, so the absolute dot product is compared; 1 means equal.
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f);
}

// Without the transfer the actor would still be near (0, 10, 0). With it, the second step starts
// at y = 20 and falls by less than a centimetre, which the bounds 19.9 and 20 allow for.
TEST_F(PhysicsStepTest, AScriptMoveReachesTheKitBeforeTheNextStep)
{
    PhysicsManager& manager = GetTestPhysicsManager();
    Rigidbody* body = NewBody(Vector3f(0, 10, 0));
    manager.Simulate(0.02f);
    TransformOf(*body).SetPosition(Vector3f(5, 20, 0));
    manager.Simulate(0.02f);
    const physx::PxVec3 p = body->GetActor()->getGlobalPose().p;
    EXPECT_NEAR(p.x, 5.0f, 1e-5f);
    EXPECT_LT(p.y, 20.0f);
    EXPECT_GT(p.y, 19.9f);
}

// Over 256 bodies the poses are stored by several jobs; each entry gets the
// pose before the step and is enabled again.
TEST_F(PhysicsStepTest, PosesBeforeTheStepAreStoredByJobs)
{
    PhysicsManager& manager = GetTestPhysicsManager();
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 600; ++i)
    {
        // Rows of 30, two units apart in x and y, keep the unit boxes from touching: body 599 is
        // at x = 58, y = 48.
        bodies.push_back(NewBody(Vector3f((float)(i % 30) * 2.0f, 10.0f + (float)(i / 30) * 2.0f, 0)));
        bodies.back()->SetInterpolation(kInterpolate);
    }
    manager.Simulate(0.02f);
    std::vector<float> before;
    for (Rigidbody* body : bodies)
    {
        ASSERT_NE(body->GetInterpolationInfo(), nullptr);
        // Disabled by hand, so the zero checked later must come from the second step.
        body->GetInterpolationInfo()->disabled = 1;
        before.push_back(TransformOf(*body).GetPosition().y);
    }
    manager.Simulate(0.02f);
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        const RigidbodyInterpolationInfo& info = *bodies[i]->GetInterpolationInfo();
        EXPECT_EQ(info.disabled, 0) << i;
        // The second step moves a body by about 0.008, far above the tolerance, so storing the
        // pose after the step would fail here.
        EXPECT_NEAR(info.position.y, before[i], 1e-5f) << i;
    }
}

// Layers that stop colliding while a body rests between them: the body no
// longer rests on the old contact and falls.
TEST_F(PhysicsStepTest, LayersIgnoredWhileRestingLetTheBodyFall)
{
    PhysicsManager& manager = GetTestPhysicsManager();
    GameObject* floor = NewPhysicsTestGameObject("Floor");
    m_Objects.push_back(floor);
    floor->SetLayer(8);
    // The floor is 1 thick and centred at -0.5, which puts its top at 0. A unit box centred at 0.5
    // therefore starts in resting contact.
    floor->QueryComponent<Transform>()->SetPosition(Vector3f(0, -0.5f, 0));
    AddPhysicsTestComponent<BoxCollider>(*floor)->SetSize(Vector3f(20, 1, 20));
    GameObject* box = NewPhysicsTestGameObject("Box");
    m_Objects.push_back(box);
    box->SetLayer(9);
    box->QueryComponent<Transform>()->SetPosition(Vector3f(0, 0.5f, 0));
    AddPhysicsTestComponent<BoxCollider>(*box);
    AddPhysicsTestComponent<Rigidbody>(*box);
    Transform& transform = *box->QueryComponent<Transform>();
    for (int k = 0; k < 30; ++k)
        manager.Simulate(0.02f);
    ASSERT_NEAR(transform.GetPosition().y, 0.5f, 0.02f);
    // From rest, 30 free steps fall 9.81 x 0.0004 x 465 = 1.82, so the box ends near -1.32, well
    // under the -0.5 checked below.
    manager.IgnoreCollision(8, 9, true);
    for (int k = 0; k < 30; ++k)
        manager.Simulate(0.02f);
    // Put back because the manager outlives the test and the ignored pair would carry over into
    // later ones.
    manager.IgnoreCollision(8, 9, false);
    EXPECT_LT(transform.GetPosition().y, -0.5f);
}
