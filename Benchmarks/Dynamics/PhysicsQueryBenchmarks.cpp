// One all-hits ray cast through 300 box colliders on a line through the
// physics query object, beside the same boxes in a plain Bullet world cast
// with Bullet's all-hits callback (the anchor).
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsQuery.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

namespace
{
constexpr int kColliders = 300;
constexpr float kReach = 1000.0f;

float BoxX(int i)
{
    return 2.0f + 2.0f * i;
}

void BM_RaycastAll_300(benchmark::State& state)
{
    GetTestPhysicsManager();
    if (!IsBatchDeleteInitialized())
        InitializeBatchDelete();
    std::vector<GameObject*> objects;
    for (int i = 0; i < kColliders; ++i)
    {
        GameObject* go = NewPhysicsTestGameObject("Box");
        go->QueryComponent<Transform>()->SetPosition(Vector3f(BoxX(i), 0, 0));
        AddPhysicsTestComponent<BoxCollider>(*go);
        objects.push_back(go);
    }
    const Ray ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0));
    for (auto _ : state)
    {
        const dynamic_array<RaycastHit>& hits =
            GetPhysicsQuery().RaycastAll(ray, kReach, -1, kQueryTriggerInteractionUseGlobal);
        if (hits.size() != size_t(kColliders))
            state.SkipWithError("the cast missed boxes");
        benchmark::DoNotOptimize(hits.data());
    }
    for (GameObject* go : objects)
        DestroyObjectHighLevel(go);
}
BENCHMARK(BM_RaycastAll_300)->Unit(benchmark::kMicrosecond);

// The anchor: the same boxes as static objects of a plain Bullet world.
void BM_BulletRayTestAllHits_300(benchmark::State& state)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    btBoxShape shape(btVector3(0.5f, 0.5f, 0.5f));
    std::vector<std::unique_ptr<btCollisionObject>> boxes;
    for (int i = 0; i < kColliders; ++i)
    {
        boxes.emplace_back(new btCollisionObject());
        boxes.back()->setCollisionShape(&shape);
        boxes.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(BoxX(i), 0, 0)));
        world.addCollisionObject(boxes.back().get());
    }
    world.updateAabbs();
    const btVector3 from(0, 0, 0), to(kReach, 0, 0);
    for (auto _ : state)
    {
        btCollisionWorld::AllHitsRayResultCallback hits(from, to);
        world.rayTest(from, to, hits);
        if (hits.m_collisionObjects.size() != kColliders)
            state.SkipWithError("the cast missed boxes");
        benchmark::DoNotOptimize(hits.m_hitPointWorld.size());
    }
    for (auto& box : boxes)
        world.removeCollisionObject(box.get());
}
BENCHMARK(BM_BulletRayTestAllHits_300)->Unit(benchmark::kMicrosecond);
} // namespace
