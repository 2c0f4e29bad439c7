#include "Platform/Physics/PxPhysicsAPI.h"
#include "Tests/Platform/Physics/PxKitTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace physx;

namespace
{
// Runs each task at once on the caller's thread.
struct InlineDispatcher : PxCpuDispatcher
{
    void submitTask(PxBaseTask& task) override
    {
        task.run();
        task.release();
    }
    PxU32 getWorkerCount() const override { return 1; }
};

// Word 0 of a shape's filter data: bit 0 suppresses pairs of two marked
// shapes, bit 1 asks for contact reports with points.
PxFilterFlags ReportingShader(PxFilterObjectAttributes a0, PxFilterData d0, PxFilterObjectAttributes a1, PxFilterData d1,
    PxPairFlags& flags, const void*, PxU32)
{
    if ((d0.word0 & 1) && (d1.word0 & 1))
        return PxFilterFlag::eSUPPRESS;
    if ((a0 | a1) & PxFilterObjectFlag::eTRIGGER)
    {
        flags = PxPairFlag::eTRIGGER_DEFAULT;
        return PxFilterFlag::eDEFAULT;
    }
    flags = PxPairFlag::eCONTACT_DEFAULT;
    if ((d0.word0 | d1.word0) & 2)
        flags |= PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_PERSISTS | PxPairFlag::eNOTIFY_TOUCH_LOST |
                 PxPairFlag::eNOTIFY_CONTACT_POINTS;
    return PxFilterFlag::eDEFAULT;
}

struct Recorder : PxSimulationEventCallback
{
    struct Contact
    {
        PxRigidActor* actors[2];
        PxU32 headerFlags;
        PxShape* shapes[2];
        PxU32 events, flags;
        std::vector<PxContactPairPoint> points;
    };

    void onConstraintBreak(PxConstraintInfo*, PxU32) override {}
    void onWake(PxActor**, PxU32) override {}
    void onSleep(PxActor**, PxU32) override {}
    void onContact(const PxContactPairHeader& header, const PxContactPair* pairs, PxU32 count) override
    {
        for (PxU32 i = 0; i < count; ++i)
        {
            Contact c{{header.actors[0], header.actors[1]}, header.flags, {pairs[i].shapes[0], pairs[i].shapes[1]},
                pairs[i].events, pairs[i].flags, {}};
            c.points.resize(pairs[i].contactCount);
            c.points.resize(pairs[i].extractContacts(c.points.data(), (PxU32)c.points.size()));
            contacts.push_back(c);
        }
    }
    void onTrigger(PxTriggerPair* pairs, PxU32 count) override { triggers.insert(triggers.end(), pairs, pairs + count); }
    void Clear()
    {
        contacts.clear();
        triggers.clear();
    }

    std::vector<Contact> contacts;
    std::vector<PxTriggerPair> triggers;
};

class PhysicsKitReports : public PxKitTests::KitSceneTest
{
protected:
    void SetUp() override
    {
        KitSceneTest::SetUp();
        ASSERT_NE(foundation, nullptr);
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        desc.cpuDispatcher = &dispatcher;
        desc.filterShader = ReportingShader;
        desc.simulationEventCallback = &recorder;
        scene = physics->createScene(desc);
    }

    PxShape* AddBox(PxRigidActor& actor, const PxVec3& half, const PxVec3& at, PxU32 word0,
        PxU32 flags = PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE)
    {
        PxShape* shape = actor.createShape(PxBoxGeometry(half), *material, flags);
        shape->setLocalPose(PxTransform(at));
        shape->setSimulationFilterData(PxFilterData(word0, 0, 0, 0));
        return shape;
    }

    PxRigidDynamic* Body(const PxVec3& at, bool gravity = true)
    {
        PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(at));
        body->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !gravity);
        return body;
    }

    PxRigidStatic* Static(const PxVec3& at) { return physics->createRigidStatic(PxTransform(at)); }

    void Step()
    {
        scene->simulate(0.02f);
        ASSERT_TRUE(scene->fetchResults(true));
    }

    const Recorder::Contact* FindContact(const PxShape* a, const PxShape* b) const
    {
        for (const Recorder::Contact& c : recorder.contacts)
            if ((c.shapes[0] == a && c.shapes[1] == b) || (c.shapes[0] == b && c.shapes[1] == a))
                return &c;
        return nullptr;
    }

    InlineDispatcher dispatcher;
    Recorder recorder;
};
} // namespace

// Each child shape of a compound is a pair of its own: only the one over the
// floor touches it.
TEST_F(PhysicsKitReports, ContactPairsAreFoundPersistAndAreLostPerShape)
{
    PxRigidStatic* floor = Static(PxVec3(-1, -0.5f, 0));
    PxShape* floorShape = AddBox(*floor, PxVec3(0.5f, 0.5f, 0.5f), PxVec3(0), 0);
    scene->addActor(*floor);
    PxRigidDynamic* body = Body(PxVec3(0, 0.49f, 0), false);
    PxShape* left = AddBox(*body, PxVec3(0.5f), PxVec3(-1, 0, 0), 2);
    PxShape* right = AddBox(*body, PxVec3(0.5f), PxVec3(1, 0, 0), 2);
    PxRigidBodyExt::setMassAndUpdateInertia(*body, 1.0f);
    scene->addActor(*body);

    Step();
    ASSERT_EQ(recorder.contacts.size(), 1u);
    const Recorder::Contact* found = FindContact(left, floorShape);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(FindContact(right, floorShape), nullptr);
    EXPECT_EQ(found->events, (PxU32)PxPairFlag::eNOTIFY_TOUCH_FOUND);
    EXPECT_EQ(found->flags, (PxU32)PxContactPairFlag::eINTERNAL_HAS_IMPULSES);
    EXPECT_EQ(found->actors[found->shapes[0] == left ? 0 : 1], body);
    ASSERT_FALSE(found->points.empty());
    // From shape 1 towards shape 0, on shape 1's surface.
    const PxReal up = found->shapes[0] == left ? 1.0f : -1.0f;
    for (const PxContactPairPoint& p : found->points)
    {
        EXPECT_NEAR(p.normal.y, up, 1e-4f);
        EXPECT_NEAR(p.position.y, found->shapes[1] == floorShape ? 0.0f : -0.01f, 0.003f);
        EXPECT_NEAR(p.separation, -0.01f, 0.005f);
        EXPECT_GE(p.position.x, -1.5f - 1e-3f);
        EXPECT_LE(p.position.x, -0.5f + 1e-3f);
    }

    recorder.Clear();
    Step();
    ASSERT_EQ(recorder.contacts.size(), 1u);
    EXPECT_EQ(recorder.contacts[0].events, (PxU32)PxPairFlag::eNOTIFY_TOUCH_PERSISTS);

    recorder.Clear();
    body->setGlobalPose(PxTransform(PxVec3(0, 5, 0)));
    Step();
    ASSERT_EQ(recorder.contacts.size(), 1u);
    EXPECT_EQ(recorder.contacts[0].events, (PxU32)PxPairFlag::eNOTIFY_TOUCH_LOST);
    EXPECT_TRUE(recorder.contacts[0].points.empty());

    recorder.Clear();
    Step();
    EXPECT_TRUE(recorder.contacts.empty());
}

// A trigger overlaps without pushing, pairs with the shapes inside it only,
// and is told when they leave.
TEST_F(PhysicsKitReports, TriggerGhostReportsTheShapesInside)
{
    PxRigidStatic* zone = Static(PxVec3(0, 0, 0));
    PxShape* trigger = AddBox(*zone, PxVec3(1), PxVec3(0), 0, PxShapeFlag::eTRIGGER_SHAPE);
    scene->addActor(*zone);
    PxRigidDynamic* body = Body(PxVec3(0, 0, 0), false);
    PxShape* inside = AddBox(*body, PxVec3(0.25f), PxVec3(0), 0);
    AddBox(*body, PxVec3(0.25f), PxVec3(3, 0, 0), 0);
    PxRigidBodyExt::setMassAndUpdateInertia(*body, 1.0f);
    scene->addActor(*body);

    Step();
    ASSERT_EQ(recorder.triggers.size(), 1u);
    EXPECT_EQ(recorder.triggers[0].triggerShape, trigger);
    EXPECT_EQ(recorder.triggers[0].otherShape, inside);
    EXPECT_EQ(recorder.triggers[0].status, PxPairFlag::eNOTIFY_TOUCH_FOUND);
    EXPECT_EQ(recorder.triggers[0].flags, 0u);
    EXPECT_TRUE(recorder.contacts.empty());

    recorder.Clear();
    for (int k = 0; k < 5; ++k)
        Step();
    EXPECT_TRUE(recorder.triggers.empty());
    EXPECT_NEAR(body->getGlobalPose().p.magnitude(), 0.0f, 1e-6f);
    EXPECT_NEAR(body->getLinearVelocity().magnitude(), 0.0f, 1e-6f);

    // The trigger follows its actor.
    zone->setGlobalPose(PxTransform(PxVec3(0, 10, 0)));
    Step();
    ASSERT_EQ(recorder.triggers.size(), 1u);
    EXPECT_EQ(recorder.triggers[0].status, PxPairFlag::eNOTIFY_TOUCH_LOST);
    EXPECT_EQ(recorder.triggers[0].otherShape, inside);
}

// A shape that leaves ends its pairs at the next step's fetchResults, named
// by flags; the pointers are keys only.
TEST_F(PhysicsKitReports, LeavingShapesEndTheirPairsWithRemovalFlags)
{
    PxRigidStatic* zone = Static(PxVec3(0, 0, 0));
    PxShape* trigger = AddBox(*zone, PxVec3(1), PxVec3(0), 0, PxShapeFlag::eTRIGGER_SHAPE);
    scene->addActor(*zone);
    PxRigidStatic* floor = Static(PxVec3(0, -1.5f, 0));
    PxShape* floorShape = AddBox(*floor, PxVec3(5, 0.5f, 5), PxVec3(0), 0);
    scene->addActor(*floor);
    PxRigidDynamic* body = Body(PxVec3(0, -0.51f, 0), false);
    PxShape* a = AddBox(*body, PxVec3(0.5f), PxVec3(-1, 0, 0), 2);
    PxShape* b = AddBox(*body, PxVec3(0.5f), PxVec3(1, 0, 0), 2);
    PxRigidBodyExt::setMassAndUpdateInertia(*body, 1.0f);
    scene->addActor(*body);
    Step();
    ASSERT_EQ(recorder.triggers.size(), 2u);
    ASSERT_EQ(recorder.contacts.size(), 2u);

    recorder.Clear();
    body->detachShape(*a);
    Step();
    ASSERT_EQ(recorder.triggers.size(), 1u);
    EXPECT_EQ(recorder.triggers[0].triggerShape, trigger);
    EXPECT_EQ(recorder.triggers[0].otherShape, a);
    EXPECT_EQ(recorder.triggers[0].status, PxPairFlag::eNOTIFY_TOUCH_LOST);
    EXPECT_EQ(recorder.triggers[0].flags, (PxU32)PxTriggerPairFlag::eREMOVED_SHAPE_OTHER);
    const Recorder::Contact* lost = nullptr;
    for (const Recorder::Contact& c : recorder.contacts)
        if (c.events == PxPairFlag::eNOTIFY_TOUCH_LOST)
            lost = &c;
    ASSERT_NE(lost, nullptr);
    const int gone = lost->shapes[0] == nullptr ? 0 : 1;
    EXPECT_EQ(lost->shapes[1 - gone], floorShape);
    EXPECT_EQ(lost->flags, gone == 0 ? (PxU32)PxContactPairFlag::eREMOVED_SHAPE_0 : (PxU32)PxContactPairFlag::eREMOVED_SHAPE_1);
    EXPECT_EQ(lost->headerFlags, 0u);
    EXPECT_NE(FindContact(b, floorShape), nullptr);

    recorder.Clear();
    zone->release();
    body->release();
    Step();
    ASSERT_EQ(recorder.triggers.size(), 1u);
    EXPECT_EQ(recorder.triggers[0].triggerShape, trigger);
    EXPECT_EQ(recorder.triggers[0].otherShape, b);
    EXPECT_EQ(recorder.triggers[0].flags, (PxU32)PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER);
    ASSERT_EQ(recorder.contacts.size(), 1u);
    const Recorder::Contact& removed = recorder.contacts[0];
    const int side = removed.actors[0] == nullptr ? 0 : 1;
    EXPECT_EQ(removed.headerFlags, side == 0 ? (PxU32)PxContactPairHeaderFlag::eREMOVED_ACTOR_0
                                             : (PxU32)PxContactPairHeaderFlag::eREMOVED_ACTOR_1);
    EXPECT_EQ(removed.actors[1 - side], floor);
}

// What the filter turns away, or does not ask to hear of, is never reported;
// a trigger pairs with bodies, kinematic or not, but not with static shapes.
TEST_F(PhysicsKitReports, FilterAndActorKindsDecideWhatIsReported)
{
    struct Case
    {
        const char* name;
        bool triggerOnBody, otherIsBody, otherKinematic;
        PxU32 word0;
        bool expectTrigger;
    };
    const Case cases[] = {
        {"static trigger, body", false, true, false, 0, true},
        {"static trigger, kinematic body", false, true, true, 0, true},
        {"body's trigger, static shape", true, false, false, 0, true},
        {"static trigger, static shape", false, false, false, 0, false},
        {"suppressed pair", false, true, false, 1, false},
    };
    for (const Case& c : cases)
    {
        PxRigidActor* zone = c.triggerOnBody ? (PxRigidActor*)Body(PxVec3(0), false) : Static(PxVec3(0));
        AddBox(*zone, PxVec3(1), PxVec3(0), c.word0, PxShapeFlag::eTRIGGER_SHAPE);
        scene->addActor(*zone);
        PxRigidActor* other = c.otherIsBody ? (PxRigidActor*)Body(PxVec3(0), false) : Static(PxVec3(0));
        AddBox(*other, PxVec3(0.5f), PxVec3(0), c.word0);
        if (c.otherKinematic)
            ((PxRigidDynamic*)other)->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
        scene->addActor(*other);
        // Far away, a touching pair that asks for nothing.
        PxRigidDynamic* keeper = Body(PxVec3(50, 0, 0), false);
        AddBox(*keeper, PxVec3(0.5f), PxVec3(0), 0);
        AddBox(*keeper, PxVec3(0.5f), PxVec3(0.5f, 0, 0), 0);
        scene->addActor(*keeper);
        PxRigidStatic* pad = Static(PxVec3(50, -0.99f, 0));
        AddBox(*pad, PxVec3(0.5f), PxVec3(0), 0);
        scene->addActor(*pad);
        recorder.Clear();
        Step();
        Step();
        const size_t found = std::count_if(recorder.triggers.begin(), recorder.triggers.end(),
            [](const PxTriggerPair& p) { return p.status == PxPairFlag::eNOTIFY_TOUCH_FOUND; });
        EXPECT_EQ(found, c.expectTrigger ? 1u : 0u) << c.name;
        EXPECT_TRUE(recorder.contacts.empty()) << c.name;
        zone->release();
        other->release();
        keeper->release();
        pad->release();
    }
}

// Bodies that nothing can push pair only as the scene's flags ask, are
// reported as the shader asks and never solved; two statics never pair.
TEST_F(PhysicsKitReports, KinematicPairsFollowTheSceneFlags)
{
    struct Case
    {
        PxU32 sceneFlags;
        bool kinematicStatic, kinematicKinematic;
    };
    const Case cases[] = {
        {0, false, false},
        {PxSceneFlag::eENABLE_KINEMATIC_PAIRS, false, true},
        {PxSceneFlag::eENABLE_KINEMATIC_STATIC_PAIRS, true, false},
        {PxSceneFlag::eENABLE_KINEMATIC_PAIRS | PxSceneFlag::eENABLE_KINEMATIC_STATIC_PAIRS, true, true},
    };
    for (const Case& c : cases)
    {
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.cpuDispatcher = &dispatcher;
        desc.filterShader = ReportingShader;
        desc.simulationEventCallback = &recorder;
        desc.flags |= c.sceneFlags;
        PxScene* kinematicScene = physics->createScene(desc);
        auto kinematicBox = [&](const PxVec3& at) {
            PxRigidDynamic* body = Body(at, false);
            AddBox(*body, PxVec3(0.5f), PxVec3(0), 2);
            body->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
            kinematicScene->addActor(*body);
            return body;
        };
        PxRigidStatic* wall = Static(PxVec3(0, 0, 0));
        PxShape* wallShape = AddBox(*wall, PxVec3(0.5f), PxVec3(0), 2);
        kinematicScene->addActor(*wall);
        PxRigidStatic* overlapping = Static(PxVec3(0.5f, 0, 0));
        PxShape* overlappingShape = AddBox(*overlapping, PxVec3(0.5f), PxVec3(0), 2);
        kinematicScene->addActor(*overlapping);
        PxRigidDynamic* post = kinematicBox(PxVec3(0, 0, 5));
        PxRigidDynamic* toWall = kinematicBox(PxVec3(-3, 0, 0));
        PxRigidDynamic* toPost = kinematicBox(PxVec3(-3, 0, 5));
        recorder.Clear();
        // Walked in over steps until each overlaps its mark by 0.2.
        for (float to : {-2.5f, -2.0f, -1.5f, -1.0f, -0.8f})
        {
            toWall->setKinematicTarget(PxTransform(PxVec3(to, 0, 0)));
            toPost->setKinematicTarget(PxTransform(PxVec3(to, 0, 5)));
            kinematicScene->simulate(0.02f);
            ASSERT_TRUE(kinematicScene->fetchResults(true));
        }
        kinematicScene->simulate(0.02f);
        ASSERT_TRUE(kinematicScene->fetchResults(true));

        PxShape* toWallShape = nullptr;
        PxShape* toPostShape = nullptr;
        PxShape* postShape = nullptr;
        toWall->getShapes(&toWallShape, 1);
        toPost->getShapes(&toPostShape, 1);
        post->getShapes(&postShape, 1);
        const Recorder::Contact* withWall = FindContact(toWallShape, wallShape);
        const Recorder::Contact* withPost = FindContact(toPostShape, postShape);
        EXPECT_EQ(withWall != nullptr, c.kinematicStatic) << c.sceneFlags;
        EXPECT_EQ(withPost != nullptr, c.kinematicKinematic) << c.sceneFlags;
        EXPECT_EQ(FindContact(wallShape, overlappingShape), nullptr) << c.sceneFlags;
        for (const Recorder::Contact* found : {withWall, withPost})
        {
            if (found == nullptr)
                continue;
            EXPECT_EQ(found->events, (PxU32)PxPairFlag::eNOTIFY_TOUCH_FOUND) << c.sceneFlags;
            EXPECT_EQ(found->flags & PxContactPairFlag::eINTERNAL_HAS_IMPULSES, 0u) << c.sceneFlags;
            ASSERT_FALSE(found->points.empty());
            for (const PxContactPairPoint& p : found->points)
                EXPECT_EQ(p.impulse.magnitude(), 0.0f) << c.sceneFlags;
        }
        // Neither side of a pair moved off its own pose.
        EXPECT_NEAR(toWall->getGlobalPose().p.x, -0.8f, 1e-5f) << c.sceneFlags;
        EXPECT_NEAR(toPost->getGlobalPose().p.x, -0.8f, 1e-5f) << c.sceneFlags;
        EXPECT_LT((post->getGlobalPose().p - PxVec3(0, 0, 5)).magnitude(), 1e-5f) << c.sceneFlags;
        EXPECT_LT(wall->getGlobalPose().p.magnitude(), 1e-5f) << c.sceneFlags;
        EXPECT_NEAR(toPost->getGlobalPose().q.w, 1.0f, 1e-5f) << c.sceneFlags;
        for (PxRigidActor* actor : {(PxRigidActor*)wall, (PxRigidActor*)overlapping, (PxRigidActor*)post,
                 (PxRigidActor*)toWall, (PxRigidActor*)toPost})
            actor->release();
        kinematicScene->release();
    }
}
