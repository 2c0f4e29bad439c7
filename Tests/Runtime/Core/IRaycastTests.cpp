/*
 * Checks the overlap test between a list of boxes and four boxes packed into vector lanes, and the
 * registration of module interfaces. The packed form stores one vector per axis, so a box is
 * described by the same lane of all three vectors.
 */
#include "Runtime/Core/Modules/IRaycast.h"
#include "Tests/Support/RaycastStub.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Geometry/AABB.h"

#include <gtest/gtest.h>

namespace
{
// Four unit boxes (extent 0.5) centred at x = 0, 10, 20, 30 on y = z = 0.
struct FourBoxes
{
    // The three vectors hold x, y and z. Lane 2, for example, reads 20, 0, 0 and is the box
    // centred at x = 20.
    Vector4f centres[3] = {Vector4f(0, 10, 20, 30), Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0)};
    Vector4f extents[3] = {Vector4f(0.5f, 0.5f, 0.5f, 0.5f), Vector4f(0.5f, 0.5f, 0.5f, 0.5f), Vector4f(0.5f, 0.5f, 0.5f, 0.5f)};
};
}

TEST(IRaycast, IntersectAnyNeedsOverlapOnAllThreeAxesOfOneLane)
{
    FourBoxes f;
    struct Case
    {
        AABB box;
        bool expected;
    };
    // Boxes overlap on an axis when the centre distance is at most the sum of the extents. Against
    // the lane at 30 that sum is 1, so 30.9 and 31.0 pass and 31.1 fails.
    const Case cases[] = {
        {AABB(Vector3f(30.9f, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)), true},   // last lane, overlapping
        {AABB(Vector3f(31.0f, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)), true},   // touching counts
        {AABB(Vector3f(31.1f, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)), false},
        {AABB(Vector3f(5, 0, 0), Vector3f(1, 1, 1)), false},               // between lanes
        {AABB(Vector3f(10, 0.9f, -0.9f), Vector3f(0.5f, 0.5f, 0.5f)), true},
        {AABB(Vector3f(10, 0, 1.2f), Vector3f(0.5f, 0.5f, 0.5f)), false},  // z apart
        {AABB(Vector3f(15, 0, 0), Vector3f(5, 0.1f, 0.1f)), true},         // long thin box reaching two lanes
    };
    for (const Case& c : cases)
        EXPECT_EQ(IRaycast::IntersectAny(f.centres, f.extents, &c.box, 1), c.expected) << c.box.m_Center.x << "," << c.box.m_Center.z;

    // Just the third box overlaps, so the answer turns on the count: 3 reaches it, 2 stops short,
    // and 0 examines nothing.
    AABB list[] = {cases[2].box, cases[3].box, cases[4].box};
    EXPECT_TRUE(IRaycast::IntersectAny(f.centres, f.extents, list, 3));
    EXPECT_FALSE(IRaycast::IntersectAny(f.centres, f.extents, list, 2));
    EXPECT_FALSE(IRaycast::IntersectAny(f.centres, f.extents, list, 0));
}

TEST(ModuleInterfaces, AbsentUntilSetAndSetBackToNull)
{
    EXPECT_EQ(GetRaycastInterface(), nullptr);
    EXPECT_EQ(GetIPhysics(), nullptr);
    struct NoHits : RaycastStub
    {
        bool Raycast(const Ray&, float, int, QueryTriggerInteraction, RaycastHit&) override { return false; }
    } r;
    SetRaycastInterface(&r);
    EXPECT_EQ(GetRaycastInterface(), &r);
    // The interface is held as a plain pointer to a local object, so it has to be reset before r
    // goes out of scope.
    SetRaycastInterface(nullptr);
    EXPECT_EQ(GetRaycastInterface(), nullptr);
}
