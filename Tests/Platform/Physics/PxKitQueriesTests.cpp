// The kit's scene queries: touches handed over in buffer-sized batches,
// blocks against touches, and which filter pass sees what in an overlap.
#include "Platform/Physics/PxPhysicsAPI.h"
#include "Tests/Platform/Physics/PxKitTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace physx;

namespace
{
// Queries run no tasks.
struct NoTasks : PxCpuDispatcher
{
    void submitTask(PxBaseTask&) override {}
    PxU32 getWorkerCount() const override { return 0; }
};

// Answers per shape from the shape's query word 0: 0 none, 1 touch, 2 block.
struct WordFilter : PxQueryFilterCallback
{
    PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape* shape, const PxRigidActor*, PxHitFlags&) override
    {
        preFiltered.push_back(shape);
        return PxQueryHitType::Enum(shape->getQueryFilterData().word0);
    }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit& hit) override
    {
        postFiltered.push_back(hit.shape);
        return PxQueryHitType::Enum(hit.shape->getQueryFilterData().word0);
    }
    std::vector<const PxShape*> preFiltered, postFiltered;
};

struct BatchRecorder : PxRaycastCallback
{
    explicit BatchRecorder(bool more) : PxRaycastCallback(buffer, 128), more(more) {}
    bool processTouches(const PxRaycastHit*, PxU32 count) override
    {
        batches.push_back(count);
        return more;
    }
    PxRaycastHit buffer[128];
    bool more;
    std::vector<PxU32> batches;
};

class KitQueries : public PxKitTests::KitSceneTest
{
protected:
    void SetUp() override
    {
        KitSceneTest::SetUp();
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.cpuDispatcher = &dispatcher;
        desc.filterShader = &PassAll;
        scene = physics->createScene(desc);
        ASSERT_NE(scene, nullptr);
    }
    static PxFilterFlags PassAll(PxFilterObjectAttributes, PxFilterData, PxFilterObjectAttributes, PxFilterData,
        PxPairFlags& flags, const void*, PxU32)
    {
        flags = PxPairFlag::eCONTACT_DEFAULT;
        return PxFilterFlag::eDEFAULT;
    }
    PxShape* AddBox(const PxTransform& pose, PxU32 answer)
    {
        PxRigidStatic* actor = physics->createRigidStatic(pose);
        PxShape* shape = actor->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material);
        shape->setQueryFilterData(PxFilterData(answer, 0, 0, 0));
        scene->addActor(*actor);
        return shape;
    }

    NoTasks dispatcher;
};

TEST_F(KitQueries, TouchesComeInFullBuffersThenTheRestUntilTheCallbackStops)
{
    for (int i = 0; i < 300; ++i)
        AddBox(PxTransform(PxVec3(2.0f + 2.0f * i, 0, 0)), PxQueryHitType::eTOUCH);
    WordFilter filter;
    const PxQueryFilterData data(PxFilterData(), PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER);
    BatchRecorder all(true);
    EXPECT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 1000, all, PxHitFlag::eDISTANCE, data, &filter));
    EXPECT_EQ(all.batches, (std::vector<PxU32>{128, 128, 44}));
    EXPECT_FALSE(all.hasBlock);

    BatchRecorder first(false);
    scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 1000, first, PxHitFlag::eDISTANCE, data, &filter);
    EXPECT_EQ(first.batches, std::vector<PxU32>{128});
    // Dynamic actors only: none here.
    BatchRecorder none(true);
    EXPECT_FALSE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 1000, none, PxHitFlag::eDISTANCE,
        PxQueryFilterData(PxFilterData(), PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER), &filter));
    EXPECT_TRUE(none.batches.empty());
}

TEST_F(KitQueries, TheClosestBlockWinsAndHidesTheTouchesBeyondIt)
{
    PxShape* nearTouch = AddBox(PxTransform(PxVec3(2, 0, 0)), PxQueryHitType::eTOUCH);
    AddBox(PxTransform(PxVec3(8, 0, 0)), PxQueryHitType::eBLOCK);
    PxShape* nearBlock = AddBox(PxTransform(PxVec3(5, 0, 0)), PxQueryHitType::eBLOCK);
    AddBox(PxTransform(PxVec3(6.5f, 0, 0)), PxQueryHitType::eTOUCH);
    WordFilter filter;
    PxRaycastHit touches[8];
    PxRaycastBuffer buffer(touches, 8);
    const PxQueryFilterData data(PxFilterData(), PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER);
    ASSERT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100, buffer, PxHitFlag::eDISTANCE, data, &filter));
    ASSERT_TRUE(buffer.hasBlock);
    EXPECT_EQ(buffer.block.shape, nearBlock);
    EXPECT_FLOAT_EQ(buffer.block.distance, 4.5f);
    ASSERT_EQ(buffer.nbTouches, 1u);
    EXPECT_EQ(buffer.touches[0].shape, nearTouch);

    // Any hit: the first block found ends the query.
    PxRaycastBuffer any;
    const PxQueryFilterData anyData(PxFilterData(), PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER | PxQueryFlag::eANY_HIT);
    ASSERT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100, any, 0, anyData, &filter));
    EXPECT_FLOAT_EQ(any.block.distance, 7.5f);
}

TEST_F(KitQueries, RaysMeetSpheresAndCapsulesWhereTheirSurfacesAre)
{
    // A sphere of radius 1 at x = 5 and a capsule (radius 0.5, half height 1, along x) at z = 4.
    PxRigidStatic* sphereActor = physics->createRigidStatic(PxTransform(PxVec3(5, 0, 0)));
    sphereActor->createShape(PxSphereGeometry(1.0f), *material);
    scene->addActor(*sphereActor);
    PxRigidStatic* capsuleActor = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 4)));
    capsuleActor->createShape(PxCapsuleGeometry(0.5f, 1.0f), *material);
    scene->addActor(*capsuleActor);
    struct Case
    {
        PxVec3 origin, direction;
        float distance;
        PxVec3 normal;
    };
    const float offset = 0.6f;
    const Case cases[] = {
        {PxVec3(0, 0, 0), PxVec3(1, 0, 0), 4.0f, PxVec3(-1, 0, 0)},
        // Off the sphere's centre line: x where the ray meets the surface.
        {PxVec3(0, offset, 0), PxVec3(1, 0, 0), 5.0f - std::sqrt(1.0f - offset * offset),
         PxVec3(-std::sqrt(1.0f - offset * offset), offset, 0)},
        // The capsule's side, then its rounded end.
        {PxVec3(0, 0, 0), PxVec3(0, 0, 1), 3.5f, PxVec3(0, 0, -1)},
        {PxVec3(-3, 0, 4), PxVec3(1, 0, 0), 1.5f, PxVec3(-1, 0, 0)},
    };
    for (const Case& c : cases)
    {
        PxRaycastBuffer buffer;
        ASSERT_TRUE(scene->raycast(c.origin, c.direction, 100, buffer)) << c.distance;
        EXPECT_NEAR(buffer.block.distance, c.distance, 1e-4f);
        EXPECT_NEAR((buffer.block.normal - c.normal).magnitude(), 0.0f, 1e-3f);
        EXPECT_NEAR((buffer.block.position - (c.origin + c.direction * c.distance)).magnitude(), 0.0f, 1e-4f);
        EXPECT_EQ(buffer.block.faceIndex, 0xFFFFFFFFu);
    }
}

TEST_F(KitQueries, AnOverlapPreFiltersByBoundsAndPostFiltersOnlyWhatTouches)
{
    // Turned 45 degrees about y: its bounds reach corners it does not fill.
    const float half = 0.3926991f;
    PxShape* turned =
        AddBox(PxTransform(PxVec3(0, 0, 0), PxQuat(0, std::sin(half), 0, std::cos(half))), PxQueryHitType::eTOUCH);
    PxShape* far = AddBox(PxTransform(PxVec3(10, 0, 0)), PxQueryHitType::eTOUCH);
    WordFilter filter;
    PxOverlapHit touches[4];
    PxOverlapBuffer buffer(touches, 4);
    const PxQueryFilterData data(PxFilterData(),
        PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER | PxQueryFlag::ePOSTFILTER);
    // A small box in the bounds' corner, clear of the turned box.
    EXPECT_FALSE(scene->overlap(PxBoxGeometry(0.05f, 0.05f, 0.05f), PxTransform(PxVec3(0.6f, 0, 0.6f)), buffer, data, &filter));
    EXPECT_EQ(filter.preFiltered, std::vector<const PxShape*>{turned});
    EXPECT_TRUE(filter.postFiltered.empty());

    ASSERT_TRUE(scene->overlap(PxBoxGeometry(0.05f, 0.05f, 0.05f), PxTransform(PxVec3(0.6f, 0, 0)), buffer, data, &filter));
    EXPECT_EQ(filter.postFiltered, std::vector<const PxShape*>{turned});
    ASSERT_EQ(buffer.nbTouches, 1u);
    EXPECT_EQ(buffer.touches[0].shape, turned);
    (void)far;
}
} // namespace
