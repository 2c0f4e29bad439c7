// One fixed step of 1000 unit boxes resting on a floor through the physics
// manager, beside the same bodies stepped in a plain Bullet world (the
// anchor).
#include "Benchmarks/Support/JobWorkers.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

namespace
{
constexpr int kBoxes = 1000;
constexpr int kRow = 40;
constexpr float kStep = 0.02f;

Vector3f BoxPosition(int i)
{
    return Vector3f((i % kRow) * 1.5f - 30.0f, 0.5f, (i / kRow) * 1.5f - 20.0f);
}

void BM_Simulate_1000Boxes(benchmark::State& state)
{
    // The kit's step runs as engine jobs: a queue is needed.
    BenchmarkJobWorkers workers((int)state.range(0), "Physics Bench Jobs", "Physics Bench Worker");
    PhysicsManager& manager = GetTestPhysicsManager();
    if (!IsBatchDeleteInitialized())
        InitializeBatchDelete();
    TimeManager* time = static_cast<TimeManager*>(
        Object::Produce(TypeOf<TimeManager>(), TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    time->Reset();
    SetManagerPtrInContext(kTimeManager, time);

    std::vector<GameObject*> objects;
    GameObject* floor = NewPhysicsTestGameObject("Floor");
    floor->QueryComponent<Transform>()->SetPosition(Vector3f(0, -0.5f, 0));
    AddPhysicsTestComponent<BoxCollider>(*floor)->SetSize(Vector3f(200, 1, 200));
    objects.push_back(floor);
    for (int i = 0; i < kBoxes; ++i)
    {
        GameObject* go = NewPhysicsTestGameObject("Box");
        go->QueryComponent<Transform>()->SetPosition(BoxPosition(i));
        AddPhysicsTestComponent<BoxCollider>(*go);
        AddPhysicsTestComponent<Rigidbody>(*go);
        objects.push_back(go);
    }
    for (auto _ : state)
        manager.Simulate(kStep);

    for (GameObject* go : objects)
        DestroyObjectHighLevel(go);
    SetManagerPtrInContext(kTimeManager, nullptr);
    DestroySingleObject(time);
}
BENCHMARK(BM_Simulate_1000Boxes)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

// The anchor: the same boxes, floor, gravity and solver in Bullet directly.
void BM_BulletStep_1000Boxes(benchmark::State& state)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0, -9.81f, 0));
    world.getSolverInfo().m_numIterations = 7;

    btBoxShape floorShape(btVector3(100, 0.5f, 100));
    btCollisionObject floor;
    floor.setCollisionShape(&floorShape);
    floor.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
    world.addCollisionObject(&floor);

    btBoxShape boxShape(btVector3(0.5f, 0.5f, 0.5f));
    btVector3 inertia;
    boxShape.calculateLocalInertia(1.0f, inertia);
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    for (int i = 0; i < kBoxes; ++i)
    {
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &boxShape, inertia);
        info.m_friction = 0.6f;
        bodies.emplace_back(new btRigidBody(info));
        const Vector3f p = BoxPosition(i);
        bodies.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
        world.addRigidBody(bodies.back().get());
    }
    for (auto _ : state)
        world.stepSimulation(kStep, 0);
    for (auto& body : bodies)
        world.removeRigidBody(body.get());
    world.removeCollisionObject(&floor);
}
BENCHMARK(BM_BulletStep_1000Boxes)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
