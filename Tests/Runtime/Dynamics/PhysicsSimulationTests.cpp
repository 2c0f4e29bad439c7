/*
 * Checks the manager's step from outside: when Simulate refuses or skips its work, what it logs
 * first, how bodies are filed by depth, and how far rendering lies between steps. The fixture
 * tests share one physics manager, so TearDown destroys the objects and clears the queued
 * diagnostics to keep one test from affecting the next. Log output is read through a LogCapture
 * that must be alive while the call under test runs.
 */
#include "Runtime/Dynamics/PhysicsSimulation.h"

#include "Platform/Physics/PxPhysicsAPI.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class PhysicsSimulationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsurePhysicsTestManagers();
    }

    void TearDown() override
    {
        DestroyPhysicsTestObjects(m_Objects);
        GetTestPhysicsManager().GetPendingDiagnostics().clear();
    }

    GameObject* NewObject(const char* name)
    {
        GameObject* go = NewPhysicsTestGameObject(name);
        m_Objects.push_back(go);
        return go;
    }

    std::vector<GameObject*> m_Objects;
};

// Reads the pose from the PhysX actor rather than from the Transform, so it shows what has been
// synced to the scene so far. The box must already have a shape attached to an actor.
float StaticActorX(const BoxCollider& box)
{
    return box.GetShape()->getActor()->getGlobalPose().p.x;
}
} // namespace

TEST_F(PhysicsSimulationTest, NonPositiveStepWarnsAndSimulatesNothing)
{
    PhysicsManager& manager = GetTestPhysicsManager();
    const double lastTime = manager.GetLastSimulationTime();
    for (float step : {0.0f, -0.02f})
    {
        // A new capture for each value makes the count of one apply to that call alone. Zero is
        // refused just like a negative step.
        LogCapture log;
        manager.Simulate(step);
        EXPECT_EQ(log.Count("Physics.Simulate(...) was called with a negative time. This is not supported therefore "
                            "the simulation was not run."),
                  1u);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].channel, LogType_Warning);
    }
    EXPECT_EQ(manager.GetLastSimulationTime(), lastTime);
    EXPECT_FALSE(manager.IsInSimulation());
}

TEST_F(PhysicsSimulationTest, StaticOnlySceneNeitherSyncsNorSteps)
{
    PhysicsManager& manager = GetTestPhysicsManager();
    GameObject* go = NewObject("Wall");
    BoxCollider* box = AddPhysicsTestComponent<BoxCollider>(*go);
    ASSERT_NE(box->GetShape(), nullptr);
    physx::PxSimulationStatistics statistics;
    // Confirms that the scene holds no dynamic body, including any left by another test. With one
    // present Simulate would sync and step, and the old position expected below would be wrong.
    GetDynamicsScene()->getSimulationStatistics(statistics);
    ASSERT_EQ(statistics.nbDynamicBodies, 0u);

    go->QueryComponent<Transform>()->SetPosition(Vector3f(3, 0, 0));
    manager.Simulate(0.02f);
    EXPECT_FLOAT_EQ(StaticActorX(*box), 0.0f);
    EXPECT_FALSE(manager.IsInSimulation());
    // The change was left pending: the next sync delivers it.
    manager.SyncTransforms();
    EXPECT_FLOAT_EQ(StaticActorX(*box), 3.0f);
}

TEST_F(PhysicsSimulationTest, PendingDiagnosticsAreLoggedOnceAtTheNextStep)
{
    PhysicsManager& manager = GetTestPhysicsManager();
    GameObject* go = NewObject("Crate");
    PhysicsDiagnostic warning;
    warning.message = "A queued warning.";
    warning.object = go;
    warning.warning = true;
    PhysicsDiagnostic error;
    // The warning flag keeps its default here, and the record is expected on the error channel. It
    // also has no object, so a diagnostic without one must be logged too.
    error.message = "A queued error.";
    manager.GetPendingDiagnostics().push_back(warning.node);
    manager.GetPendingDiagnostics().push_back(error.node);
    LogCapture log;
    manager.Simulate(0.02f);
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0].channel, LogType_Warning);
    EXPECT_TRUE(log.Contains("A queued warning."));
    EXPECT_EQ(log.Lines()[1].channel, LogType_Error);
    EXPECT_TRUE(manager.GetPendingDiagnostics().empty());
    // Logging also unlinks the record, which is what allows the same node to be queued again
    // below.
    EXPECT_FALSE(warning.node.IsInList());
    // The same record queued again logs nothing new: repeats are dropped.
    manager.GetPendingDiagnostics().push_back(warning.node);
    log.Clear();
    manager.Simulate(0.02f);
    EXPECT_TRUE(log.Text().empty());
}

TEST_F(PhysicsSimulationTest, DeepBodiesGoToTheLastDepthList)
{
    PhysicsManager& manager = GetTestPhysicsManager();
    struct Case
    {
        int depth;
        int list;
        bool logs;
    };
    // There are 64 lists, 0 to 63. Depth 62 keeps its own list, while 63 already logs the message
    // and 70 is filed under 63 with it.
    for (const Case& c : {Case{0, 0, false}, Case{62, 62, false}, Case{63, 63, true}, Case{70, 63, true}})
    {
        // The node has no body behind it, since only the list links matter. It leaves its list
        // when it goes out of scope, or the next case would count two nodes at depth 1.
        ListNode<Rigidbody> node(nullptr);
        LogCapture log;
        manager.AddBody(c.depth, node);
        EXPECT_EQ(log.Count("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange"),
                  c.logs ? 1u : 0u)
            << c.depth;
        EXPECT_EQ(manager.GetBodiesAtDepth(c.list).size(), 1) << c.depth;
        // Filing again moves the node instead of linking it twice.
        manager.AddBody(1, node);
        EXPECT_EQ(manager.GetBodiesAtDepth(c.list).size(), c.list == 1 ? 1 : 0);
        EXPECT_EQ(manager.GetBodiesAtDepth(1).size(), 1);
    }
}

TEST(PhysicsInterpolation, FractionOfTheLastStep)
{
    struct Case
    {
        double now;
        float expected;
    };
    // Last step of 0.02 s at t = 1.0.
    for (const Case& c : {Case{1.01, 0.5f}, Case{1.0, 0.0f}, Case{0.99, 0.0f}, Case{1.02, 1.0f}, Case{1.5, 1.0f}})
        EXPECT_NEAR(PhysicsInterpolationFraction(c.now, 1.0, 0.02f), c.expected, 1e-5f) << c.now;
    // No step yet: 0 / 0 is not a share.
    EXPECT_EQ(PhysicsInterpolationFraction(0.0, 0.0, 0.0f), 0.0f);
}
