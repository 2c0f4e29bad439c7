/*
 * Exercises the physics kit through its public interface, from creating a foundation to stepping
 * scenes and querying bounds. Most tests share a fixture that creates foundation, physics and
 * material, and whose tear-down releases them in reverse order and then expects no live
 * allocation. A scene test makes its scene first, adds bodies and steps; the step's tasks go to a
 * dispatcher that gives each its own thread, and a completion task raises an atomic flag before
 * results are fetched. Pair filters are plain functions, one of which reads a file-wide switch so
 * a test can change the verdict between steps. Reported errors are recorded, so refusals can be
 * counted.
 */
#include "Platform/Physics/PxPhysicsAPI.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace physx;

namespace
{
// The count rises on each allocate and falls on each deallocate, null pointers included, so zero
// after the foundation's release means the calls balance.
struct CountingAllocator : PxAllocatorCallback
{
    void* allocate(size_t size, const char*, const char*, int) override
    {
        ++live;
        // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded
        // up to the next 16: 20 becomes 35 & ~15 = 32, while 32 stays 32.
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    void deallocate(void* ptr) override
    {
        --live;
        std::free(ptr);
    }
    // Atomic because tasks on dispatcher threads may allocate while the test thread does the same.
    std::atomic<int> live{0};
};

struct RecordingErrors : PxErrorCallback
{
    void reportError(PxErrorCode::Enum code, const char* message, const char*, int) override
    {
        // One lock covers both vectors, so codes[i] and messages[i] belong to the same report even
        // when several threads report at once. The text is copied into a string, so the caller's
        // buffer need not outlive the call.
        std::lock_guard<std::mutex> lock(mutex);
        codes.push_back(code);
        messages.push_back(message);
    }
    std::mutex mutex;
    std::vector<int> codes;
    std::vector<std::string> messages;
};

// Runs every task on a thread of its own, as a job worker would.
struct ThreadDispatcher : PxCpuDispatcher
{
    void submitTask(PxBaseTask& task) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The task is captured by reference and must stay alive until its release() has returned.
        // release() comes after run() because it lets dependent tasks go ahead. Those may be
        // submitted from this very thread, which is why the list of threads is locked.
        threads.emplace_back([&task] {
            task.run();
            task.release();
        });
    }
    // This is only what the kit is told; submitTask queues nothing, so several tasks can run at
    // the same time.
    PxU32 getWorkerCount() const override { return 1; }
    // Takes one thread at a time and joins it with the lock released: a task still running may
    // call submitTask, which needs the same mutex, and joining under the lock would deadlock. The
    // list is looked at again after each join, so threads started in the meantime are collected
    // too.
    void Join()
    {
        for (;;)
        {
            std::thread t;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (threads.empty())
                    return;
                t = std::move(threads.back());
                threads.pop_back();
            }
            t.join();
        }
    }
    // Destroying a std::thread that is still joinable ends the process, so the list is emptied
    // before the members go.
    ~ThreadDispatcher() override { Join(); }
    std::mutex mutex;
    std::vector<std::thread> threads;
};

struct DoneTask : PxLightCpuTask
{
    // The release store pairs with the acquire load in the waiting loops: whoever sees true also
    // sees what this thread wrote before it.
    void run() override { done.store(true, std::memory_order_release); }
    const char* getName() const override { return "Done"; }
    std::atomic<bool> done{false};
};

PxFilterFlags PassAll(PxFilterObjectAttributes a0, PxFilterData, PxFilterObjectAttributes a1, PxFilterData,
    PxPairFlags& flags, const void*, PxU32)
{
    // The attributes are or-ed, so one trigger shape is enough to make the whole pair a trigger
    // pair, which reports overlap but gets no contact response.
    flags = ((a0 | a1) & PxFilterObjectFlag::eTRIGGER) ? PxPairFlag::eTRIGGER_DEFAULT : PxPairFlag::eCONTACT_DEFAULT;
    return PxFilterFlag::eDEFAULT;
}

// Word 0 = 1 on both shapes means "never collide".
PxFilterFlags SuppressMarked(PxFilterObjectAttributes a0, PxFilterData d0, PxFilterObjectAttributes a1, PxFilterData d1,
    PxPairFlags& flags, const void* block, PxU32 size)
{
    // Both sides must carry the mark. With 1 on the floor and 0 on a box the pair falls through to
    // PassAll and collides.
    if (d0.word0 == 1 && d1.word0 == 1)
        return PxFilterFlag::eSUPPRESS;
    return PassAll(a0, d0, a1, d1, flags, block, size);
}

// Turns every pair away while set, as a layer matrix change would.
std::atomic<bool> s_SuppressAll{false};
PxFilterFlags SuppressWhenAsked(PxFilterObjectAttributes a0, PxFilterData d0, PxFilterObjectAttributes a1, PxFilterData d1,
    PxPairFlags& flags, const void* block, PxU32 size)
{
    // Read on each filter call, so a change affects only pairs filtered after it. The switch
    // outlives a test, so a test that sets it has to clear it again.
    if (s_SuppressAll.load())
        return PxFilterFlag::eSUPPRESS;
    return PassAll(a0, d0, a1, d1, flags, block, size);
}

class PhysicsKit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
        // A failed ASSERT leaves SetUp at once, so the null foundation is not dereferenced in the
        // next call.
        ASSERT_NE(foundation, nullptr);
        physics = PxCreateBasePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
        ASSERT_NE(physics, nullptr);
        material = physics->createMaterial(0.6f, 0.6f, 0.0f);
    }

    // Each object goes before the one that created it: scene, physics, foundation. The threads are
    // joined in between so that no task is still using or freeing kit memory when physics goes and
    // the live count is read.
    void TearDown() override
    {
        if (scene)
            scene->release();
        dispatcher.Join();
        physics->release();
        foundation->release();
        EXPECT_EQ(allocator.live.load(), 0);
    }

    // Overwrites the scene member without releasing what it held, so a test that wants a second
    // scene must release the first itself. The last one is left to TearDown.
    PxScene* MakeScene(PxSimulationFilterShader shader = PassAll)
    {
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        desc.cpuDispatcher = &dispatcher;
        desc.filterShader = shader;
        desc.flags = PxSceneFlag::eENABLE_CCD | PxSceneFlag::eENABLE_PCM;
        scene = physics->createScene(desc);
        return scene;
    }

    // Makes a unit cube of mass 1 whose position is its centre, so y = 0.5 puts it exactly on the
    // floor. MakeScene must have run before. The shape is attached ahead of the mass call because
    // mass centre and inertia are worked out from the shapes.
    PxRigidDynamic* MakeBox(const PxVec3& position)
    {
        PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(position));
        body->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material);
        PxRigidBodyExt::setMassAndUpdateInertia(*body, 1.0f);
        scene->addActor(*body);
        return body;
    }

    // The slab reaches 50 each way in x and z and from y = 0 down to y = -1, so a box centre below
    // -1 shows that the box went through it.
    PxRigidStatic* MakeFloor()
    {
        // Top face at y = 0.
        PxRigidStatic* floor = physics->createRigidStatic(PxTransform(PxVec3(0, -0.5f, 0)));
        floor->createShape(PxBoxGeometry(50, 0.5f, 50), *material);
        scene->addActor(*floor);
        return floor;
    }

    // Runs one whole step and publishes its results. The ASSERT inside ends only this function,
    // not the calling test.
    void Step(PxReal dt = 0.02f)
    {
        DoneTask completion;
        completion.setContinuation(*scene->getTaskManager(), nullptr);
        scene->simulate(dt, &completion);
        // The completion task starts with a reference held here, and simulate adds its own.
        // Dropping ours only after simulate keeps the task from running before the step; not
        // dropping it would leave the loop below waiting for ever.
        completion.removeReference();
        while (!completion.done.load(std::memory_order_acquire))
            std::this_thread::yield();
        ASSERT_TRUE(scene->fetchResults(true));
        // The worker still calls release() on the completion task after run() has set the flag,
        // and that task lives in this stack frame. Joining first keeps it alive until the worker
        // is through.
        dispatcher.Join();
    }

    // The foundation is handed this allocator and the error callback by reference, so both are
    // members, destroyed only after TearDown has released it.
    CountingAllocator allocator;
    RecordingErrors errors;
    ThreadDispatcher dispatcher;
    PxFoundation* foundation = nullptr;
    PxPhysics* physics = nullptr;
    PxMaterial* material = nullptr;
    PxScene* scene = nullptr;
};
} // namespace

TEST(PhysicsKitFoundation, RefusesWrongVersionAndSecondFoundation)
{
    CountingAllocator allocator;
    RecordingErrors errors;
    EXPECT_EQ(PxCreateFoundation(0x03040000, allocator, errors), nullptr);
    PxFoundation* first = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors), nullptr);
    // One report for the wrong version and one for the second foundation.
    EXPECT_EQ(errors.codes.size(), 2u);
    // Only one foundation can exist per process, so it must go before the next test creates its
    // own. The zero count then also shows that the refused calls left nothing allocated.
    first->release();
    EXPECT_EQ(allocator.live.load(), 0);
}

TEST_F(PhysicsKit, ErrorLevelFiltersCodes)
{
    // The mask has bits 0x02 and 0x80 clear and all others set. The two warning codes reported
    // below are filtered out, and the invalid operation passes.
    foundation->setErrorLevel((PxErrorCode::Enum)0xFFFFFF7D);
    const size_t before = errors.codes.size();
    foundation->error(PxErrorCode::eDEBUG_WARNING, __FILE__, __LINE__, "dropped");
    foundation->error(PxErrorCode::ePERF_WARNING, __FILE__, __LINE__, "dropped");
    foundation->error(PxErrorCode::eINVALID_OPERATION, __FILE__, __LINE__, "kept %d", 7);
    ASSERT_EQ(errors.codes.size(), before + 1);
    // The arguments are formatted before the callback gets the message.
    EXPECT_EQ(errors.messages.back(), "kept 7");
}

// A second foundation is refused (null); handing that on must be refused too, not dereferenced.
TEST_F(PhysicsKit, BasePhysicsRefusesRefusedFoundation)
{
    RecordingErrors other;
    PxFoundation* second = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, other);
    ASSERT_EQ(second, nullptr);
    // Any foundation but the process's one is refused by address, never read:
    // a block that merely stands where another foundation would be will do.
    alignas(PxFoundation) unsigned char foreignStorage[sizeof(PxFoundation)] = {};
    PxFoundation& foreign = *reinterpret_cast<PxFoundation*>(foreignStorage);
    // Taken after the refused second foundation, so only the report from PxCreateBasePhysics is
    // counted.
    const size_t before = errors.codes.size();
    EXPECT_EQ(PxCreateBasePhysics(PX_PHYSICS_VERSION, foreign, PxTolerancesScale()), nullptr);
    ASSERT_EQ(errors.codes.size(), before + 1);
    EXPECT_EQ(errors.codes.back(), PxErrorCode::eINVALID_PARAMETER);
    // The refusal must not disturb the physics object already registered.
    EXPECT_EQ(PxGetPhysics(), physics);
}

TEST_F(PhysicsKit, SceneNeedsDispatcherAndShader)
{
    PxSceneDesc desc(physics->getTolerancesScale());
    EXPECT_FALSE(desc.isValid());
    // The fixture's scene stays null here, and TearDown skips it.
    EXPECT_EQ(physics->createScene(desc), nullptr);
    EXPECT_NEAR(desc.bounceThresholdVelocity, 2.0f, 1e-6f);
    EXPECT_NEAR(desc.contactCorrelationDistance, 0.025f, 1e-7f);
}

// The velocity is updated first and the new velocity moves the body, so after k steps the drop is
// g * dt^2 * k(k+1)/2 with dt^2 = 0.0004. Step 1 gives 10 - 0.003924 = 9.996076, where explicit
// Euler would still be at 10; step 30 gives about 8.175.
TEST_F(PhysicsKit, FreeFallIsSemiImplicitEuler)
{
    MakeScene();
    PxRigidDynamic* box = MakeBox(PxVec3(0, 10, 0));
    float y = 10.0f, v = 0.0f;
    for (int k = 1; k <= 30; ++k)
    {
        Step();
        v += -9.81f * 0.02f;
        y += v * 0.02f;
        ASSERT_NEAR(box->getGlobalPose().p.y, y, 1e-4f) << "step " << k;
        ASSERT_NEAR(y, 10.0f - 9.81f * 0.0004f * k * (k + 1) / 2.0f, 1e-4f);
    }
}

TEST_F(PhysicsKit, BoxComesToRestOnFloor)
{
    MakeScene();
    MakeFloor();
    PxRigidDynamic* box = MakeBox(PxVec3(0, 3, 0));
    // 400 steps are 8 simulated seconds. The fall of 2.5 takes about 0.7 of them, and the rest is
    // for bouncing out and settling.
    for (int k = 0; k < 400; ++k)
        Step();
    EXPECT_NEAR(box->getGlobalPose().p.y, 0.5f, 0.04f);
    EXPECT_NEAR(box->getLinearVelocity().magnitude(), 0.0f, 0.05f);
    PxSimulationStatistics stats;
    scene->getSimulationStatistics(stats);
    EXPECT_EQ(stats.nbDynamicBodies, 1u);
    EXPECT_EQ(stats.nbStaticBodies, 1u);
}

TEST_F(PhysicsKit, SuppressedAndTriggerPairsDoNotCollide)
{
    MakeScene(SuppressMarked);
    PxRigidStatic* floor = MakeFloor();
    PxShape* floorShape = nullptr;
    floor->getShapes(&floorShape, 1);
    // Marking the floor alone suppresses nothing. The box marked below falls through it, while the
    // solid box, whose word 0 stays 0, has to land on it.
    floorShape->setSimulationFilterData(PxFilterData(1, 0, 0, 0));

    PxRigidDynamic* suppressed = MakeBox(PxVec3(-5, 1, 0));
    PxShape* shape = nullptr;
    suppressed->getShapes(&shape, 1);
    shape->setSimulationFilterData(PxFilterData(1, 0, 0, 0));

    PxRigidDynamic* trigger = physics->createRigidDynamic(PxTransform(PxVec3(5, 1, 0)));
    trigger->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material, PxShapeFlag::eTRIGGER_SHAPE);
    scene->addActor(*trigger);

    PxRigidDynamic* solid = MakeBox(PxVec3(0, 1, 0));
    for (int k = 0; k < 100; ++k)
        Step();
    // 100 steps of free fall drop a body by about 19.8, so one that passes the floor is far below
    // -3 by now.
    EXPECT_LT(suppressed->getGlobalPose().p.y, -3.0f);
    EXPECT_LT(trigger->getGlobalPose().p.y, -3.0f);
    EXPECT_NEAR(solid->getGlobalPose().p.y, 0.5f, 0.04f);
}

// A new filter data runs the pair filter again, also for a pair in contact.
TEST_F(PhysicsKit, NewFilterDataRefiltersATouchingPair)
{
    MakeScene(SuppressMarked);
    PxRigidStatic* floor = MakeFloor();
    PxShape* floorShape = nullptr;
    floor->getShapes(&floorShape, 1);
    floorShape->setSimulationFilterData(PxFilterData(1, 0, 0, 0));
    PxRigidDynamic* box = MakeBox(PxVec3(0, 0.5f, 0));
    for (int k = 0; k < 50; ++k)
        Step();
    // Contact must exist first, or the test would only show that a new pair is filtered.
    ASSERT_NEAR(box->getGlobalPose().p.y, 0.5f, 0.04f);
    PxShape* shape = nullptr;
    box->getShapes(&shape, 1);
    shape->setSimulationFilterData(PxFilterData(1, 0, 0, 0));
    for (int k = 0; k < 50; ++k)
        Step();
    // One second of free fall is about 5.0, which takes the box from 0.5 to about -4.5.
    EXPECT_LT(box->getGlobalPose().p.y, -1.0f);
}

// A pair keeps the verdict the filter gave when the pair was found: an answer
// that changes later reaches a resting pair only when the kit is told (new
// filter data or flags, a kinematic switch, the actor entering the scene
// again, a reset of its filtering), and then the pair's contacts go. For a body of one shape and of two (a
// compound, each child pair with its own verdict), on a box and on a compound.
TEST_F(PhysicsKit, APairTurnedAwayLaterKeepsNoContact)
{
    struct Scene
    {
        std::vector<PxRigidStatic*> floors;
        std::vector<PxRigidDynamic*> bodies;
    };
    // Fetches the shape pointers before calling f, so f may change a shape while the loop runs.
    auto eachShape = [](PxRigidActor* actor, auto&& f) {
        std::vector<PxShape*> shapes(actor->getNbShapes());
        actor->getShapes(shapes.data(), (PxU32)shapes.size());
        for (PxShape* shape : shapes)
            f(*shape);
    };
    // tell is run between steps, while the filter already refuses every pair; falls says whether
    // that call should make the kit ask the filter again.
    struct Case
    {
        const char* what;
        std::function<void(PxScene&, Scene&)> tell;
        bool falls;
    };
    const Case cases[] = {
        {"the kit is not told", [](PxScene&, Scene&) {}, false},
        {"the bodies' filter data set again",
            [&](PxScene&, Scene& s) {
                // The same value is written back: it is the call, not a changed value, that has to
                // trigger the filtering.
                for (PxRigidDynamic* body : s.bodies)
                    eachShape(body, [](PxShape& shape) { shape.setSimulationFilterData(shape.getSimulationFilterData()); });
            },
            true},
        {"the floors' filter data set again",
            [&](PxScene&, Scene& s) {
                for (PxRigidStatic* floor : s.floors)
                    eachShape(floor, [](PxShape& shape) { shape.setSimulationFilterData(shape.getSimulationFilterData()); });
            },
            true},
        {"the bodies' shape flags set again",
            [&](PxScene&, Scene& s) {
                for (PxRigidDynamic* body : s.bodies)
                    eachShape(body, [](PxShape& shape) { shape.setFlags(shape.getFlags()); });
            },
            true},
        {"the bodies' filtering reset",
            [](PxScene& scene, Scene& s) {
                for (PxRigidDynamic* body : s.bodies)
                    scene.resetFiltering(*body);
            },
            true},
        {"the floors' shapes' filtering reset",
            [](PxScene& scene, Scene& s) {
                for (PxRigidStatic* floor : s.floors)
                {
                    std::vector<PxShape*> shapes(floor->getNbShapes());
                    floor->getShapes(shapes.data(), (PxU32)shapes.size());
                    // This overload names the shapes, so the whole list is passed to cover both
                    // halves of the compound floor.
                    scene.resetFiltering(*floor, shapes.data(), (PxU32)shapes.size());
                }
            },
            true},
        {"the bodies taken out of the scene and back",
            [](PxScene& scene, Scene& s) {
                for (PxRigidDynamic* body : s.bodies)
                {
                    // The body keeps its pose while outside the scene, so it comes back touching
                    // the floor and its pairs are found anew.
                    scene.removeActor(*body);
                    scene.addActor(*body);
                }
            },
            true},
        {"the bodies made kinematic and back",
            [](PxScene&, Scene& s) {
                for (PxRigidDynamic* body : s.bodies)
                {
                    // Both switches happen before the next step, so the body is dynamic again when
                    // stepped and can fall.
                    body->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
                    body->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, false);
                }
            },
            true},
    };
    for (const Case& c : cases)
    {
        // Every case starts from a fresh scene, so contacts and verdicts of the previous case
        // cannot leak into it.
        if (scene)
            scene->release();
        MakeScene(SuppressWhenAsked);
        Scene s;
        s.floors.push_back(MakeFloor());
        // Shapes on both sides are compounds too.
        PxRigidStatic* wideFloor = physics->createRigidStatic(PxTransform(PxVec3(10, -0.5f, 0)));
        // The two halves cover x = 6 to 10 and 10 to 14. The plain floor runs beneath at the same
        // height, so a body here touches both floors, and the cases that act on floors go through
        // the whole list.
        wideFloor->createShape(PxBoxGeometry(2, 0.5f, 2), *material)->setLocalPose(PxTransform(PxVec3(-2, 0, 0)));
        wideFloor->createShape(PxBoxGeometry(2, 0.5f, 2), *material)->setLocalPose(PxTransform(PxVec3(2, 0, 0)));
        scene->addActor(*wideFloor);
        s.floors.push_back(wideFloor);
        s.bodies.push_back(MakeBox(PxVec3(0, 0.5f, 0)));
        // At -6 the body has only the plain floor under it. At 10 its two cubes are centred at 9.5
        // and 10.5, one over each half of the wide floor.
        for (float x : {-6.0f, 10.0f})
        {
            PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(x, 0.5f, 0)));
            body->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material)->setLocalPose(PxTransform(PxVec3(-0.5f, 0, 0)));
            body->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material)->setLocalPose(PxTransform(PxVec3(0.5f, 0, 0)));
            PxRigidBodyExt::setMassAndUpdateInertia(*body, 1.0f);
            scene->addActor(*body);
            s.bodies.push_back(body);
        }
        for (int k = 0; k < 50; ++k)
            Step();
        // The switch is still off, so the pairs were accepted and are resting in contact before
        // the verdict changes.
        for (PxRigidDynamic* body : s.bodies)
            ASSERT_NEAR(body->getGlobalPose().p.y, 0.5f, 0.04f) << c.what;
        s_SuppressAll = true;
        c.tell(*scene, s);
        for (int k = 0; k < 50; ++k)
            Step();
        // Cleared before the next case builds its scene, whose pairs must be accepted at first.
        s_SuppressAll = false;
        // Same order as the pushes into s.bodies, since the index picks the label.
        const char* kinds[] = {"one shape on a box", "compound on a box", "compound on a compound"};
        for (size_t i = 0; i < s.bodies.size(); ++i)
        {
            const float y = s.bodies[i]->getGlobalPose().p.y;
            if (c.falls)
                EXPECT_LT(y, -1.0f) << c.what << ", " << kinds[i];
            else
                EXPECT_NEAR(y, 0.5f, 0.04f) << c.what << ", " << kinds[i];
        }
    }
}

// A pair refused when found is filtered again once told, and then collides.
TEST_F(PhysicsKit, APairRefusedWhenFoundCollidesOnceRefiltered)
{
    MakeScene(SuppressWhenAsked);
    MakeFloor();
    s_SuppressAll = true;
    PxRigidDynamic* box = MakeBox(PxVec3(0, 0.5f, 0));
    Step();
    s_SuppressAll = false;
    Step();
    // Two steps of free fall drop the box by 0.003924 * 3 = 0.0118, to about 0.488. Had the pair
    // been accepted on the second step, the box would have been held near 0.496.
    EXPECT_LT(box->getGlobalPose().p.y, 0.49f) << "the refusal is kept";
    scene->resetFiltering(*box);
    // The box has sunk a little and moves at about 0.39 downwards, so it is put back at rest on
    // the surface to start the contact cleanly.
    box->setGlobalPose(PxTransform(PxVec3(0, 0.5f, 0)));
    box->setLinearVelocity(PxVec3(0, 0, 0));
    for (int k = 0; k < 50; ++k)
        Step();
    EXPECT_NEAR(box->getGlobalPose().p.y, 0.5f, 0.04f);
}

// One shape in the actor's frame collides alone, more shapes through the
// compound: adding and detaching shapes switches between them.
TEST_F(PhysicsKit, ShapeChangesKeepTheBodyOnTheFloor)
{
    MakeScene(SuppressMarked);
    MakeFloor();
    PxRigidDynamic* box = MakeBox(PxVec3(0, 0.5f, 0));
    for (int k = 0; k < 25; ++k)
        Step();
    ASSERT_NEAR(box->getGlobalPose().p.y, 0.5f, 0.04f);
    PxShape* second = box->createShape(PxSphereGeometry(0.25f), *material);
    // The sphere spans 0.5 to 1.0 above the box centre, so it never reaches the floor and the
    // resting height stays that of the box.
    second->setLocalPose(PxTransform(PxVec3(0, 0.75f, 0)));
    for (int k = 0; k < 25; ++k)
        Step();
    EXPECT_NEAR(box->getGlobalPose().p.y, 0.5f, 0.04f);
    // Through the compound the filter still sees each child pair.
    second->setSimulationFilterData(PxFilterData(1, 0, 0, 0));
    // The actor holds the shape, so second must not be used after this.
    box->detachShape(*second);
    for (int k = 0; k < 25; ++k)
        Step();
    EXPECT_NEAR(box->getGlobalPose().p.y, 0.5f, 0.04f);
    EXPECT_EQ(box->getNbShapes(), 1u);
}

TEST_F(PhysicsKit, MassAndInertiaFromShapes)
{
    MakeScene();
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(0, 0, 0)));
    PxShape* shape = body->createShape(PxBoxGeometry(0.5f, 1.0f, 1.5f), *material);
    shape->setLocalPose(PxTransform(PxVec3(1, 0, 0)));
    ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*body, 6.0f));
    EXPECT_FLOAT_EQ(body->getMass(), 6.0f);
    const PxTransform cm = body->getCMassLocalPose();
    EXPECT_NEAR(cm.p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(cm.p.y, 0.0f, 1e-5f);
    // A solid box: I = m/3 (b^2 + c^2) with half extents a, b, c.
    const PxVec3 expected(6.0f / 3 * (1 + 2.25f), 6.0f / 3 * (0.25f + 2.25f), 6.0f / 3 * (0.25f + 1));
    const PxVec3 got = body->getMassSpaceInertiaTensor();
    // The mass frame may list the principal axes in another order, so both sides are sorted before
    // comparing. The expected moments are 6.5, 5 and 2.5.
    std::vector<float> a = {got.x, got.y, got.z}, b = {expected.x, expected.y, expected.z};
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-3f);
    // The actor keeps its pose when its mass frame moves.
    EXPECT_NEAR(body->getGlobalPose().p.x, 0.0f, 1e-6f);

    const PxVec3 fixed(0, 0, 0);
    // A mass centre passed in replaces the one found from the shapes, moving it from x = 1 back to
    // 0.
    ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*body, 6.0f, &fixed));
    EXPECT_NEAR(body->getCMassLocalPose().p.x, 0.0f, 1e-6f);
    // This body was not added to the scene, so the test releases it itself.
    body->release();
}

TEST_F(PhysicsKit, ZeroInertiaLocksAxis)
{
    MakeScene();
    PxRigidDynamic* body = MakeBox(PxVec3(0, 10, 0));
    body->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    // A zero component stands for infinite inertia about that axis. The impulse of 5 therefore
    // does nothing about x, but gives roughly 5 / 1 = 5 about y, less damping.
    body->setMassSpaceInertiaTensor(PxVec3(0, 1, 1));
    body->addTorque(PxVec3(5, 5, 0), PxForceMode::eIMPULSE);
    Step();
    EXPECT_NEAR(body->getAngularVelocity().x, 0.0f, 1e-6f);
    EXPECT_GT(body->getAngularVelocity().y, 1.0f);
    EXPECT_NEAR(body->getGlobalPose().p.y, 10.0f, 1e-6f);
}

TEST_F(PhysicsKit, ForceModes)
{
    MakeScene();
    PxRigidDynamic* body = MakeBox(PxVec3(0, 0, 0));
    body->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    // With mass 2 an impulse of 20 changes the velocity by 10, while a velocity change ignores
    // mass. Both show at once, whereas eFORCE waits for the step: 100 / 2 * 0.01 = 0.5.
    body->setMass(2.0f);
    body->addForce(PxVec3(0, 20, 0), PxForceMode::eIMPULSE);
    EXPECT_NEAR(body->getLinearVelocity().y, 10.0f, 1e-5f);
    body->addForce(PxVec3(1, 0, 0), PxForceMode::eVELOCITY_CHANGE);
    EXPECT_NEAR(body->getLinearVelocity().x, 1.0f, 1e-6f);
    body->setLinearVelocity(PxVec3(0, 0, 0));
    body->addForce(PxVec3(0, 0, 100), PxForceMode::eFORCE);
    Step(0.01f);
    EXPECT_NEAR(body->getLinearVelocity().z, 100.0f / 2.0f * 0.01f, 1e-4f);
}

TEST_F(PhysicsKit, KinematicBodyReachesItsTarget)
{
    MakeScene();
    PxRigidDynamic* body = MakeBox(PxVec3(0, 0, 0));
    body->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    body->setKinematicTarget(PxTransform(PxVec3(1, 2, 3)));
    PxTransform target;
    EXPECT_TRUE(body->getKinematicTarget(target));
    Step();
    const PxVec3 p = body->getGlobalPose().p;
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.y, 2.0f, 1e-5f);
    EXPECT_NEAR(p.z, 3.0f, 1e-5f);
    // The step uses the target up, so without a new one the body stays where it is.
    EXPECT_FALSE(body->getKinematicTarget(target));
    // No gravity on a kinematic body.
    Step();
    EXPECT_NEAR(body->getGlobalPose().p.y, 2.0f, 1e-5f);
}

TEST_F(PhysicsKit, CompletionRunsAfterStepOnWorker)
{
    MakeScene();
    MakeBox(PxVec3(0, 1, 0));
    // The sequence of Step is written out here so the state between completion and fetchResults
    // can be checked.
    DoneTask completion;
    completion.setContinuation(*scene->getTaskManager(), nullptr);
    scene->simulate(0.02f, &completion);
    completion.removeReference();
    while (!completion.done.load(std::memory_order_acquire))
        std::this_thread::yield();
    // The step is over before its continuation runs.
    EXPECT_TRUE(scene->checkResults(false));
    EXPECT_TRUE(scene->fetchResults(true));
    // A second simulate before fetchResults is refused.
    const size_t before = errors.codes.size();
    Step();
    // The first call is accepted and the second refused with one error, as the first step's
    // results are still to be fetched. The refusal must leave that step intact, so the fetch below
    // succeeds.
    scene->simulate(0.02f);
    scene->simulate(0.02f);
    EXPECT_EQ(errors.codes.size(), before + 1);
    EXPECT_TRUE(scene->fetchResults(true));
}

// Poses read while a step runs are the poses before it, until fetchResults.
TEST_F(PhysicsKit, PosesArePublishedByFetchResults)
{
    // Only stores tasks, so the step stands still until the test runs them. No lock is needed,
    // because simulate and the loop below submit from the test thread alone.
    struct HeldDispatcher : PxCpuDispatcher
    {
        void submitTask(PxBaseTask& task) override { held.push_back(&task); }
        PxU32 getWorkerCount() const override { return 1; }
        std::vector<PxBaseTask*> held;
    } held;
    PxSceneDesc desc(physics->getTolerancesScale());
    desc.gravity = PxVec3(0, -9.81f, 0);
    desc.cpuDispatcher = &held;
    desc.filterShader = PassAll;
    scene = physics->createScene(desc);
    PxRigidDynamic* box = MakeBox(PxVec3(0, 10, 0));
    scene->simulate(0.02f);
    EXPECT_FALSE(scene->checkResults(false));
    // Running or releasing a task can submit more, so the loop goes on until none is left, and
    // each task is taken off the list before it runs because submitTask pushes to the same vector.
    while (!held.held.empty())
    {
        PxBaseTask* task = held.held.back();
        held.held.pop_back();
        task->run();
        task->release();
    }
    EXPECT_TRUE(scene->checkResults(false));
    // The step is finished, yet the old pose shows until the fetch; afterwards it is about 9.996.
    EXPECT_FLOAT_EQ(box->getGlobalPose().p.y, 10.0f);
    EXPECT_TRUE(scene->fetchResults(true));
    EXPECT_LT(box->getGlobalPose().p.y, 10.0f);
}

TEST_F(PhysicsKit, ShapeLimitAndDetach)
{
    MakeScene();
    PxRigidStatic* actor = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
    PxShape* a = actor->createShape(PxSphereGeometry(1), *material);
    PxShape* b = actor->createShape(PxCapsuleGeometry(0.5f, 1), *material);
    EXPECT_EQ(physics->getNbShapes(), 2u);
    EXPECT_EQ(a->getActor(), actor);
    EXPECT_EQ(b->getGeometryType(), PxGeometryType::eCAPSULE);
    // The actor held the only reference, so detaching destroys the shape, as the kit's shape count
    // shows, and a must not be used again.
    actor->detachShape(*a);
    EXPECT_EQ(actor->getNbShapes(), 1u);
    EXPECT_EQ(physics->getNbShapes(), 1u);
    scene->addActor(*actor);
    EXPECT_EQ(scene->getNbActors(PxActorTypeFlag::eRIGID_STATIC), 1u);
    // Releasing an actor also takes it out of its scene and frees the shape it still holds.
    actor->release();
    EXPECT_EQ(physics->getNbShapes(), 0u);
    EXPECT_EQ(scene->getNbActors(PxActorTypeFlag::eRIGID_STATIC | PxActorTypeFlag::eRIGID_DYNAMIC), 0u);
}

TEST(PhysicsKitExtensions, RegionsFromWorldBounds)
{
    PxBounds3 regions[64];
    // The array needs room for 8 * 8 regions. Axis 1 is up and is not divided, so each region
    // keeps the full height from -250 to 250, while x and z are cut into strips of 500 / 8 = 62.5,
    // the first ending at -187.5.
    const PxU32 n = PxBroadPhaseExt::createRegionsFromWorldBounds(regions, PxBounds3(PxVec3(-250), PxVec3(250)), 8, 1);
    ASSERT_EQ(n, 64u);
    EXPECT_FLOAT_EQ(regions[0].minimum.x, -250);
    EXPECT_FLOAT_EQ(regions[0].maximum.x, -187.5f);
    EXPECT_FLOAT_EQ(regions[0].minimum.y, -250);
    EXPECT_FLOAT_EQ(regions[0].maximum.y, 250);
    EXPECT_FLOAT_EQ(regions[63].maximum.z, 250);
}

TEST(PhysicsKitExtensions, WorldBoundsOfRotatedBox)
{
    const float s = std::sqrt(0.5f);
    // With s = sin 45° = cos 45° the quaternion is a quarter turn about z, which maps the cube
    // onto itself. The bounds stay 1 each way from the centre, so y starts at 5 - 1 = 4. The
    // factor 1.0 adds no inflation.
    const PxBounds3 b = PxGeometryQuery::getWorldBounds(PxBoxGeometry(1, 1, 1),
        PxTransform(PxVec3(0, 5, 0), PxQuat(0, 0, s, s)), 1.0f);
    EXPECT_NEAR(b.minimum.y, 4.0f, 1e-5f);
    EXPECT_NEAR(b.maximum.x, 1.0f, 1e-5f);
}
