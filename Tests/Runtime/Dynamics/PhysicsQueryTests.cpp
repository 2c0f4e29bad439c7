// The scene queries over the physics kit: what the filter lets through
// (inside starts, triggers, layers, bodies without collision detection),
// all-hits casts beyond one kit buffer, distances, moved colliders, hit
// positions against a numpy reference, the raycast interface and the
// particle queries.
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysXRaycast.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsQuery.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The direction has unit length, so hit distances are world units. A unit box centred at x = c on
// this ray is entered at c - 0.5, which is where most of the expected distances come from.
const Ray kAlongX(Vector3f(0, 0, 0), Vector3f(1, 0, 0));

// Tests share one set of managers and one scene, so whatever a test leaves behind would be hit by
// the next one's casts. TearDown therefore removes the objects and resets the trigger setting.
class PhysicsQueryTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsurePhysicsTestManagers(); }

    void TearDown() override
    {
        DestroyPhysicsTestObjects(m_Objects);
        // The trigger test changes this setting on the shared manager. Queries with the UseGlobal
        // interaction in later tests depend on it being true.
        GetTestPhysicsManager().SetQueriesHitTriggers(true);
    }

    // Makes a box whose object is recorded for TearDown, so the returned pointer is borrowed.
    // Nothing scales the object, so size is also the world size.
    BoxCollider* NewBox(const char* name, const Vector3f& position, const Vector3f& size = Vector3f(1, 1, 1))
    {
        GameObject* go = NewPhysicsTestGameObject(name);
        go->QueryComponent<Transform>()->SetPosition(position);
        m_Objects.push_back(go);
        BoxCollider* box = AddPhysicsTestComponent<BoxCollider>(*go);
        box->SetSize(size);
        return box;
    }

    // Copies the colliders out of the array that RaycastAll returns by reference, because the next
    // cast overwrites that array. The hits keep the order of the query; callers compare contents
    // only where a single hit is expected, and otherwise just the count.
    static std::vector<Collider*> AllHits(const Ray& ray, float distance, int mask = -1,
                                          QueryTriggerInteraction triggers = kQueryTriggerInteractionUseGlobal)
    {
        std::vector<Collider*> colliders;
        for (const RaycastHit& hit : GetPhysicsQuery().RaycastAll(ray, distance, mask, triggers))
            colliders.push_back(hit.collider);
        return colliders;
    }

    std::vector<GameObject*> m_Objects;
};

TEST_F(PhysicsQueryTest, ARayStartingInsideABoxSkipsItAndFindsTheBoxesBeyond)
{
    // Spans -1 to 1, so the ray's origin lies inside it. If it counted as a hit at distance 0, it
    // would beat the near face of the second box at 4.5.
    BoxCollider* around = NewBox("around", Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    BoxCollider* beyond = NewBox("beyond", Vector3f(5, 0, 0));

    RaycastHit hit;
    ASSERT_TRUE(GetPhysicsQuery().Raycast(kAlongX, 100, hit, -1, kQueryTriggerInteractionUseGlobal));
    EXPECT_EQ(hit.collider, beyond);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    EXPECT_EQ(AllHits(kAlongX, 100), std::vector<Collider*>{beyond});
    EXPECT_TRUE(GetPhysicsQuery().RaycastTest(kAlongX, 100, -1, kQueryTriggerInteractionUseGlobal));
    // Only the box the ray starts in lies within reach.
    EXPECT_FALSE(GetPhysicsQuery().RaycastTest(kAlongX, 3, -1, kQueryTriggerInteractionUseGlobal));
    (void)around;
}

TEST_F(PhysicsQueryTest, TriggersCountWithInteractionTwoOrWithTheSettingUnderZero)
{
    // The trigger stands in front of the solid box, so the closest hit alone tells whether
    // triggers count.
    BoxCollider* trigger = NewBox("trigger", Vector3f(3, 0, 0));
    trigger->SetIsTrigger(true);
    BoxCollider* solid = NewBox("solid", Vector3f(6, 0, 0));
    struct Case
    {
        // Held as an int so that 3 can be tried as well, which the table expects to behave like 0.
        int interaction;
        bool setting;
        Collider* expected;
    };
    // 2 hits triggers even with the setting off, and 1 skips them even with it on. 0 and 3 follow
    // the setting, so {3, false} passes through the trigger and reaches the solid box.
    const Case cases[] = {
        {2, false, trigger}, {1, true, solid},     {0, true, trigger},
        {0, false, solid},   {3, true, trigger},   {3, false, solid},
    };
    for (const Case& c : cases)
    {
        GetTestPhysicsManager().SetQueriesHitTriggers(c.setting);
        const QueryTriggerInteraction interaction = QueryTriggerInteraction(c.interaction);
        RaycastHit hit;
        ASSERT_TRUE(GetPhysicsQuery().Raycast(kAlongX, 100, hit, -1, interaction));
        EXPECT_EQ(hit.collider, c.expected) << c.interaction << " " << c.setting;
        // Both boxes lie on the ray, so an all-hits cast gives two hits when triggers count and
        // one when they do not. This checks that both kinds of cast filter alike.
        EXPECT_EQ(AllHits(kAlongX, 100, -1, interaction).size(), c.expected == trigger ? 2u : 1u);
    }
}

TEST_F(PhysicsQueryTest, TheMaskSkipsLayersAndDetectCollisionsOffHidesABody)
{
    BoxCollider* layerTwo = NewBox("layer two", Vector3f(2, 0, 0));
    layerTwo->GetGameObject().SetLayer(2);
    BoxCollider* bodiless = NewBox("no detection", Vector3f(4, 0, 0));
    Rigidbody* body = AddPhysicsTestComponent<Rigidbody>(bodiless->GetGameObject());
    body->SetIsKinematic(true);
    // Hides the body's collider from queries although its layer passes the mask, which leaves the
    // box at 6 as the first hit.
    body->SetDetectCollisions(false);
    BoxCollider* last = NewBox("last", Vector3f(6, 0, 0));

    // -5 has all bits set except bit 2, so it lets through all layers but layer 2.
    EXPECT_EQ(AllHits(kAlongX, 100, -5), std::vector<Collider*>{last});
    RaycastHit hit;
    ASSERT_TRUE(GetPhysicsQuery().Raycast(kAlongX, 100, hit, -5, kQueryTriggerInteractionUseGlobal));
    EXPECT_EQ(hit.collider, last);
    // With the bit of layer 2 alone, the two boxes on the other layer drop out.
    ASSERT_TRUE(GetPhysicsQuery().Raycast(kAlongX, 100, hit, 1 << 2, kQueryTriggerInteractionUseGlobal));
    EXPECT_EQ(hit.collider, layerTwo);

    body->SetDetectCollisions(true);
    // The box at 4 is found again without a simulation step in between, and it is nearer than the
    // one at 6.
    ASSERT_TRUE(GetPhysicsQuery().Raycast(kAlongX, 100, hit, -5, kQueryTriggerInteractionUseGlobal));
    EXPECT_EQ(hit.collider, bodiless);
}

TEST_F(PhysicsQueryTest, ThreeHundredCollidersOnALineGiveThreeHundredHitsOfFaceIdAllOnes)
{
    // Centres run from 2 to 600 in steps of 2, so the last near face, at 599.5, is well within the
    // cast's 1000. A set is used because the order of the hits is not part of the check.
    std::set<Collider*> boxes;
    for (int i = 0; i < 300; ++i)
        boxes.insert(NewBox("row", Vector3f(2.0f + 2.0f * i, 0, 0)));

    // Bound as a reference on purpose: the array belongs to the query, and the end of the test
    // looks at how the next cast changes it.
    const dynamic_array<RaycastHit>& hits = GetPhysicsQuery().RaycastAll(kAlongX, 1000, -1, kQueryTriggerInteractionUseGlobal);
    ASSERT_EQ(hits.size(), 300u);
    std::set<Collider*> found;
    for (const RaycastHit& hit : hits)
    {
        found.insert(hit.collider);
        // A box has no triangles to name, so the index keeps the all-ones value that PhysX uses
        // for no face.
        EXPECT_EQ(hit.faceID, 0xFFFFFFFFu);
        // Each hit lies on the near face of its box.
        const Vector3f centre = hit.collider->GetGameObject().QueryComponent<Transform>()->GetPosition();
        EXPECT_NEAR(hit.distance, centre.x - 0.5f, 1e-3f);
        EXPECT_NEAR(hit.point.x, centre.x - 0.5f, 1e-3f);
        EXPECT_NEAR(hit.normal.x, -1.0f, 1e-4f);
    }
    // Together with the count of 300 this rules out duplicates: a collider reported twice would
    // leave the set one short.
    EXPECT_EQ(found, boxes);

    // A second cast reuses the same array.
    EXPECT_EQ(&GetPhysicsQuery().RaycastAll(kAlongX, 5, -1, kQueryTriggerInteractionUseGlobal), &hits);
    // The near faces are at 1.5, 3.5, 5.5 and so on, and two of them lie within 5. The new count
    // shows through the old reference because both casts fill the same array.
    EXPECT_EQ(hits.size(), 2u);
}

TEST_F(PhysicsQueryTest, InfinityReachesAsFarAsTheLargestFloatAndNegativeReachesNothing)
{
    BoxCollider* far = NewBox("far", Vector3f(2e5f, 0, 0), Vector3f(10, 10, 10));
    const float infinity = std::numeric_limits<float>::infinity();
    // Both lengths have to behave the same, so an infinite distance must neither be refused nor
    // turn the result into NaN.
    for (float distance : {infinity, FLT_MAX})
    {
        RaycastHit hit;
        ASSERT_TRUE(GetPhysicsQuery().Raycast(kAlongX, distance, hit, -1, kQueryTriggerInteractionUseGlobal)) << distance;
        EXPECT_EQ(hit.collider, far);
        // Neighbouring floats near 200000 are about 0.016 apart, so the tolerance allows roughly
        // three steps.
        EXPECT_NEAR(hit.distance, 2e5f - 5.0f, 0.05f);
        EXPECT_EQ(AllHits(kAlongX, distance).size(), 1u);
    }
    // The far box is still in the scene, so a negative length taken as unlimited would hit it and
    // fail here.
    EXPECT_FALSE(GetPhysicsQuery().RaycastTest(kAlongX, -1, -1, kQueryTriggerInteractionUseGlobal));
}

TEST_F(PhysicsQueryTest, AMissLeavesTheHitUntouchedAndAMovedColliderIsFoundWhereItIs)
{
    BoxCollider* box = NewBox("moved", Vector3f(3, 0, 0));
    // Starts with a null collider, and 77 stands in as a distance no cast here would give. Both
    // must survive the miss, so callers may keep earlier contents after a false result.
    RaycastHit hit{};
    hit.distance = 77;
    const Ray up(Vector3f(0, 0, 0), Vector3f(0, 1, 0));
    EXPECT_FALSE(GetPhysicsQuery().Raycast(up, 100, hit, -1, kQueryTriggerInteractionUseGlobal));
    EXPECT_EQ(hit.distance, 77.0f);
    EXPECT_EQ(hit.collider, nullptr);

    // No step between the move and the cast.
    box->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0, 8, 0));
    ASSERT_TRUE(GetPhysicsQuery().Raycast(up, 100, hit, -1, kQueryTriggerInteractionUseGlobal));
    EXPECT_EQ(hit.collider, box);
    EXPECT_NEAR(hit.distance, 7.5f, 1e-4f);
    // The box has left the x axis, so a cast there must not find it at its old place. The hit
    // above at 7.5 is the lower face of the box now centred at 8.
    EXPECT_FALSE(GetPhysicsQuery().RaycastTest(kAlongX, 100, -1, kQueryTriggerInteractionUseGlobal));
}

// Closest hits on turned boxes against numpy: the ray in each box's frame
// through the slab test, the nearest entry over all boxes.
const char* const kSlabReference = R"(
import numpy as np, sys
data = np.array([float(v) for v in sys.argv[1].split()], dtype=np.float64)
nboxes = int(data[0]); boxes = data[1:1 + nboxes * 10].reshape(nboxes, 10)
rays = data[1 + nboxes * 10:].reshape(-1, 6)
def matrix(x, y, z, w):
    return np.array([[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
                     [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
                     [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]])
for o, d in ((r[:3], r[3:] / np.linalg.norm(r[3:])) for r in rays):
    best = (-1, np.inf, np.zeros(3))
    for i, b in enumerate(boxes):
        m = matrix(*b[3:7]); half = b[7:] / 2
        lo, ld = m.T @ (o - b[:3]), m.T @ d
        with np.errstate(divide='ignore', invalid='ignore'):
            t1, t2 = (-half - lo) / ld, (half - lo) / ld
        tn, tf = np.minimum(t1, t2), np.maximum(t1, t2)
        near, far = np.nanmax(tn), np.nanmin(tf)
        if near <= far and near > 0 and near < best[1]:
            axis = int(np.nanargmax(tn)); n = np.zeros(3); n[axis] = -np.sign(ld[axis])
            best = (i, near, m @ n)
    print(best[0], '%.7f' % (best[1] if best[0] >= 0 else -1), *('%.7f' % v for v in best[2]))
)";

// Sends one table of boxes and rays both to the engine and to the Python program, then compares
// them ray by ray. The program prints one line per ray: box index, distance and normal. A miss is
// printed as index -1 with distance -1 and a zero normal.
TEST_F(PhysicsQueryTest, ClosestHitsOnTurnedBoxesMatchANumpySlabTest)
{
    struct Box
    {
        Vector3f position;
        Quaternionf rotation;
        Vector3f size;
    };
    const float s = std::sqrt(0.5f);
    // The rotations must have unit length, because the program's matrix() does not normalise them.
    // In the third box the first components give 0.04 + 0.16 + 0.01 = 0.21, so w is sqrt(0.79) =
    // 0.8888194.
    const Box boxes[] = {
        {Vector3f(5, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 2, 3)},
        {Vector3f(0, 6, 1), Quaternionf(0, 0, s, s), Vector3f(2, 1, 1)},
        {Vector3f(-4, -2, 3), Quaternionf(0.2f, 0.4f, 0.1f, 0.8888194f), Vector3f(1.5f, 0.5f, 2.5f)},
        {Vector3f(1, -5, -4), Quaternionf(0.5f, 0.5f, 0.5f, 0.5f), Vector3f(3, 0.25f, 1)},
        {Vector3f(9, 3, -2), Quaternionf(-0.3f, 0.1f, 0.6f, 0.7348469f), Vector3f(0.7f, 4, 0.7f)},
    };
    const Ray rays[] = {
        Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)),        Ray(Vector3f(0, 0, 0), Vector3f(0, 1, 0.2f)),
        Ray(Vector3f(0, 0, 0), Vector3f(-4, -2, 3)),      Ray(Vector3f(0, 0, 0), Vector3f(1, -5, -4)),
        Ray(Vector3f(0, 0, 0), Vector3f(9, 3.2f, -2.1f)), Ray(Vector3f(-8, 1, 3), Vector3f(1, -0.7f, 0.05f)),
        Ray(Vector3f(3, 3, 3), Vector3f(0.3f, -1, -1)),   Ray(Vector3f(0, 0, 0), Vector3f(0, 0, -1)),
        Ray(Vector3f(12, 0, 0), Vector3f(-1, 0.01f, 0)),  Ray(Vector3f(9, 10, -2), Vector3f(0.02f, -1, 0.01f)),
    };
    std::vector<Collider*> colliders;
    std::ostringstream input;
    // The count comes first because the program uses it to split the flat list: ten numbers per
    // box, then six per ray. The order of the fields must match its slices, position, rotation,
    // size.
    input << std::size(boxes);
    for (const Box& b : boxes)
    {
        BoxCollider* box = NewBox("turned", b.position, b.size);
        box->GetGameObject().QueryComponent<Transform>()->SetRotation(b.rotation);
        // Kept in table order, so the index printed by the program picks the matching collider.
        colliders.push_back(box);
        input << ' ' << b.position.x << ' ' << b.position.y << ' ' << b.position.z << ' ' << b.rotation.x << ' '
              << b.rotation.y << ' ' << b.rotation.z << ' ' << b.rotation.w << ' ' << b.size.x << ' ' << b.size.y
              << ' ' << b.size.z;
    }
    // Nine significant digits restore a float exactly, so the program works on the same ray values
    // as the engine.
    input.precision(9);
    for (const Ray& r : rays)
        input << ' ' << r.m_Origin.x << ' ' << r.m_Origin.y << ' ' << r.m_Origin.z << ' ' << r.m_Direction.x << ' '
              << r.m_Direction.y << ' ' << r.m_Direction.z;

    // Program and data travel in environment variables. The shell expands them inside double
    // quotes without parsing the result again, so the line breaks, quotes and spaces in them each
    // stay within one argument.
    setenv("VORLA_SLAB_PROGRAM", kSlabReference, 1);
    setenv("VORLA_SLAB_INPUT", input.str().c_str(), 1);
    // Starts as a failure, so the check below does not pass by accident if the command never sets
    // it.
    int status = -1;
    std::istringstream expected(
        RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"$VORLA_SLAB_PROGRAM\" \"$VORLA_SLAB_INPUT\"", &status));
    ASSERT_EQ(status, 0);
    // Counts rays that hit, so that the test cannot pass with an empty scene where engine and
    // program agree on missing everything.
    int hits = 0;
    for (const Ray& r : rays)
    {
        int index;
        float distance;
        Vector3f normal;
        // Fatal, because a missing or short line would put all later rays against the wrong
        // results.
        ASSERT_TRUE(expected >> index >> distance >> normal.x >> normal.y >> normal.z);
        // The table's directions have various lengths. The program normalises its own copy, so the
        // engine's ray must be normalised too for the distances to be comparable.
        const Ray unit(r.m_Origin, Normalize(r.m_Direction));
        RaycastHit hit;
        const bool found = GetPhysicsQuery().Raycast(unit, 100, hit, -1, kQueryTriggerInteractionUseGlobal);
        ASSERT_EQ(found, index >= 0) << r.m_Direction.x << "," << r.m_Direction.y << "," << r.m_Direction.z;
        if (!found)
            continue;
        ++hits;
        EXPECT_EQ(hit.collider, colliders[size_t(index)]);
        EXPECT_NEAR(hit.distance, distance, 2e-4f);
        // Built from the program's distance, so the hit point is checked against the reference and
        // not against the engine's own distance.
        const Vector3f point = unit.GetPoint(distance);
        EXPECT_NEAR(Magnitude(hit.point - point), 0.0f, 2e-4f);
        EXPECT_NEAR(Magnitude(hit.normal - normal), 0.0f, 1e-3f);
        EXPECT_EQ(hit.faceID, 0xFFFFFFFFu);
    }
    // The table meets most boxes and misses at least once.
    EXPECT_GE(hits, 7);
    EXPECT_LT(hits, int(std::size(rays)));
}

TEST_F(PhysicsQueryTest, TheInstalledInterfaceCastsAndNamesTheBodysGameObject)
{
    IRaycast* raycast = GetRaycastInterface();
    // Checks which implementation is installed, and also that the pointer is not null before it is
    // used.
    ASSERT_NE(dynamic_cast<PhysXRaycast*>(raycast), nullptr);

    BoxCollider* alone = NewBox("alone", Vector3f(3, 0, 0));
    GameObject* bodyObject = NewPhysicsTestGameObject("body");
    m_Objects.push_back(bodyObject);
    bodyObject->QueryComponent<Transform>()->SetPosition(Vector3f(6, 0, 0));
    AddPhysicsTestComponent<Rigidbody>(*bodyObject)->SetIsKinematic(true);
    // The child has no body of its own and stays at its parent's place, so its box belongs to the
    // kinematic body at x = 6.
    GameObject* child = NewPhysicsTestGameObject("child", bodyObject->QueryComponent<Transform>());
    BoxCollider* childBox = AddPhysicsTestComponent<BoxCollider>(*child);

    RaycastHit hit;
    ASSERT_TRUE(raycast->Raycast(kAlongX, 100, -1, kQueryTriggerInteractionUseGlobal, hit));
    // The box at 3 is the closest and has no body, so the hit leads to the collider's own object.
    EXPECT_EQ(raycast->GetGameObjectForRaycastHit(hit), &alone->GetGameObject());
    dynamic_array<RaycastHit> all(kMemTempAlloc);
    // One hit is already in the array when the cast runs. Three entries afterwards show that
    // RaycastAll appends its two hits and does not clear the array.
    all.push_back(hit);
    raycast->RaycastAll(kAlongX, 100, -1, kQueryTriggerInteractionUseGlobal, all);
    ASSERT_EQ(all.size(), 3u);
    // Skips the entry put in by hand. The cast's hits are searched by collider because their order
    // is not assumed.
    for (size_t i = 1; i < all.size(); ++i)
    {
        if (all[i].collider == childBox)
        {
            // With a body above it, the hit names the body's object and not the child that carries
            // the collider.
            EXPECT_EQ(raycast->GetGameObjectForRaycastHit(all[i]), bodyObject);
        }
    }
    hit.collider = nullptr;
    EXPECT_EQ(raycast->GetGameObjectForRaycastHit(hit), nullptr);

    // Before the global managers load there is nothing to cast against.
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // The checks up to the restore are not fatal ones, so the manager is put back even when one
    // fails. TearDown needs it.
    SetManagerPtrInContext(kPhysicsManager, nullptr);
    EXPECT_FALSE(raycast->Raycast(kAlongX, 100, -1, kQueryTriggerInteractionUseGlobal, hit));
    // Must be emptied here, since the cast appends and old entries would otherwise look like hits.
    all.clear();
    raycast->RaycastAll(kAlongX, 100, -1, kQueryTriggerInteractionUseGlobal, all);
    EXPECT_TRUE(all.empty());
    SetManagerPtrInContext(kPhysicsManager, manager);
}

struct CollectedColliders : IPhysics::IUserCollect
{
    // Keeps the colliders in the order they are reported, which the overlap test below compares.
    void Collect(Collider* collider, const physx::PxQueryHit&) override { colliders.push_back(collider); }
    std::vector<Collider*> colliders;
};

TEST_F(PhysicsQueryTest, TheBoxOverlapCollectsEveryTouchingColliderWhateverTheMaskAndTriggerSay)
{
    // Both filters would exclude this box: mask -5 leaves out layer 2, and the interaction ignores
    // triggers. It is collected all the same.
    BoxCollider* trigger = NewBox("trigger on layer two", Vector3f(0, 0, 0));
    trigger->SetIsTrigger(true);
    trigger->GetGameObject().SetLayer(2);
    BoxCollider* turned = NewBox("turned", Vector3f(2.0f, 0, 0));
    // A quaternion takes half the angle, so 0.3926991 turns the box by 0.785 radians, or 45
    // degrees, about z.
    const float half = 0.3926991f;
    turned->GetGameObject().QueryComponent<Transform>()->SetRotation(Quaternionf(0, 0, std::sin(half), std::cos(half)));
    NewBox("away", Vector3f(0, 5, 0));

    // Half extents 1 from the origin reach x = 1; the turned box's corner reaches 2 - 0.707.
    CollectedColliders collected;
    // Returns false although a collider was collected, so the result does not tell whether
    // anything was found. A caller has to look at its collector.
    EXPECT_FALSE(GetPhysicsQuery().OverlapBoxUserCollect(Vector3f(0, 0, 0), Vector3f(1, 1, 1), Quaternionf(0, 0, 0, 1), -5,
                                                         kQueryTriggerInteractionIgnore, collected));
    EXPECT_EQ(collected.colliders, std::vector<Collider*>{trigger});

    // Turned by 45 degrees about z, the query's corner reaches the turned box.
    collected.colliders.clear();
    // The query's corner now reaches sqrt(2) = 1.414 along x, past the turned box's corner at
    // 1.293. The mask is 0 this time and still excludes nothing.
    GetPhysicsQuery().OverlapBoxUserCollect(Vector3f(0, 0, 0), Vector3f(1, 1, 1),
                                            Quaternionf(0, 0, std::sin(half), std::cos(half)), 0,
                                            kQueryTriggerInteractionIgnore, collected);
    EXPECT_EQ(collected.colliders, (std::vector<Collider*>{trigger, turned}));
}

// Packs one particle's move into lane 0 of a batch of four. Coordinates are stored per axis across
// the lanes, so the unused lanes need values as well.
BatchedRaycasts OneParticle(int index, const Vector3f& start, const Vector3f& end, float radius)
{
    BatchedRaycasts batch{};
    for (int lane = 0; lane < 4; ++lane)
    {
        // Lanes past the first repeat it far away under an index nobody counts.
        const Vector3f away(1000, 1000, 1000);
        const Vector3f s = lane == 0 ? start : away, e = lane == 0 ? end : away;
        // The spare lanes get indices 1001 to 1003. The tests pass a count of at most 100, so
        // these lanes are past the limit and give no results.
        batch.particleIndices[lane] = lane == 0 ? index : 1000 + lane;
        batch.startX[lane] = s.x;
        batch.startY[lane] = s.y;
        batch.startZ[lane] = s.z;
        batch.endX[lane] = e.x;
        batch.endY[lane] = e.y;
        batch.endZ[lane] = e.z;
        batch.radius[lane] = radius;
    }
    return batch;
}

TEST_F(PhysicsQueryTest, AParticleFallingOntoAFloorStopsOneRadiusAboveIt)
{
    // The slab is 1 thick and centred at -0.5, which puts its top at y = 0. A particle of radius
    // 0.2 falling from 1 to -1 therefore stops with its centre at 0.2.
    BoxCollider* floor = NewBox("floor", Vector3f(0, -0.5f, 0), Vector3f(10, 1, 10));
    IRaycast* raycast = GetRaycastInterface();
    dynamic_array<BatchedRaycasts> batches(kMemTempAlloc);
    batches.push_back(OneParticle(7, Vector3f(1, 1, 2), Vector3f(1, -1, 2), 0.2f));
    // The last three flags scale the push by volume, speed and angle, in that order. They are off
    // here because a floor without a body takes none.
    BatchedRaycastParameters parameters{-1, 16, 1.0f, true, false, false, false};
    dynamic_array<BatchedRaycastResult> results(kMemTempAlloc);
    dynamic_array<BatchedColliderResult> forces(kMemTempAlloc);
    raycast->FindParticleIntersections(0.02f, batches, 100, parameters, results, forces);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].particleIndex, 7);
    EXPECT_EQ(results[0].colliderInstanceID, floor->GetInstanceID());
    // Without a Rigidbody, the collider's own ID stands in for the body's.
    EXPECT_EQ(results[0].bodyInstanceID, floor->GetInstanceID());
    EXPECT_NEAR(results[0].position.y, 0.2f, 1e-3f);
    EXPECT_NEAR(results[0].position.x, 1.0f, 1e-4f);
    EXPECT_NEAR(results[0].normal.y, 1.0f, 1e-3f);
    // The move is 2 long, so this shows that direction is normalised.
    EXPECT_NEAR(results[0].direction.y, -1.0f, 1e-6f);
    // A static floor takes no force.
    EXPECT_TRUE(forces.empty());

    // A particle that starts inside is pushed out and leaves against the surface normal.
    results.clear();
    // The whole path, from -0.1 to -0.3, lies inside the slab. The expected normal points down,
    // opposite to that of the top face.
    batches[0] = OneParticle(8, Vector3f(1, -0.1f, 2), Vector3f(1, -0.3f, 2), 0.2f);
    raycast->FindParticleIntersections(0.02f, batches, 100, parameters, results, forces);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_NEAR(results[0].normal.y, -1.0f, 1e-3f);

    // Past the count limit, or without shapes to gather, nothing is answered.
    results.clear();
    // The limit is exclusive: index 8 is dropped at a count of 8, while it was answered at 100.
    raycast->FindParticleIntersections(0.02f, batches, 8, parameters, results, forces);
    parameters.maxShapes = 0;
    raycast->FindParticleIntersections(0.02f, batches, 100, parameters, results, forces);
    // One check covers both calls, because results are appended and the array was not cleared
    // between them.
    EXPECT_TRUE(results.empty());
}

TEST_F(PhysicsQueryTest, AParticleHittingAMovingBodyPushesItAlongItsVelocityScaledAsAsked)
{
    BoxCollider* floor = NewBox("body", Vector3f(0, -0.5f, 0), Vector3f(10, 1, 10));
    Rigidbody* body = AddPhysicsTestComponent<Rigidbody>(floor->GetGameObject());
    // Without gravity, and with no simulation step in the test, the body stays put, so all cases
    // meet the same surface.
    body->SetUseGravity(false);
    // The playing state is global and decides whether bodies are pushed at all, so the old value
    // is kept and put back at the end.
    const bool wasPlaying = IsWorldPlaying();
    SetIsWorldPlaying(true);
    IRaycast* raycast = GetRaycastInterface();
    // d = (1.5, -2, 0) over 0.02 s: speed 125, n = (0.6, -0.8, 0), 0.8 against the up normal;
    // radius 0.2 has volume 4/3 pi 0.008 = 0.0335103.
    dynamic_array<BatchedRaycasts> batches(kMemTempAlloc);
    batches.push_back(OneParticle(3, Vector3f(0, 1, 2), Vector3f(1.5f, -1, 2), 0.2f));
    struct Case
    {
        bool angle, speed, volume;
        float timeStep, scale;
    };
    // The factors are switched on one at a time and then together: 2 * 0.8 * 125 * 0.0335103 is
    // about 6.702. The zero time steps check that dividing the distance by the time does not leak
    // an infinity or NaN into the force.
    const Case cases[] = {
        {false, false, false, 0.02f, 2.0f},
        {true, false, false, 0.02f, 2.0f * 0.8f},
        {false, true, false, 0.02f, 2.0f * 125.0f},
        {false, false, true, 0.02f, 2.0f * 0.0335103f},
        {true, true, true, 0.02f, 2.0f * 0.8f * 125.0f * 0.0335103f},
        // No time passed: no speed, no push (rather than a NaN force).
        {false, false, false, 0.0f, 0.0f},
        {true, true, true, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // The flags go in as volume, speed, angle, the reverse of their order in Case.
        BatchedRaycastParameters parameters{-1, 16, 2.0f, true, c.volume, c.speed, c.angle};
        dynamic_array<BatchedRaycastResult> results(kMemTempAlloc);
        dynamic_array<BatchedColliderResult> forces(kMemTempAlloc);
        raycast->FindParticleIntersections(c.timeStep, batches, 100, parameters, results, forces);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].bodyInstanceID, body->GetInstanceID());
        ASSERT_EQ(forces.size(), 1u);
        const Vector3f expected = Vector3f(0.6f, -0.8f, 0) * c.scale;
        // The tolerance grows with the force, 0.25 at a scale of 250, but does not fall below
        // 0.001 for small or zero forces.
        EXPECT_NEAR(Magnitude(forces[0].force - expected), 0.0f, 1e-3f * std::max(1.0f, c.scale))
            << c.angle << c.speed << c.volume << " " << c.timeStep;
        EXPECT_EQ(forces[0].body, body);
        // The sweep's sphere (0.849 r) meets the top, then steps back 0.151 r along the slant.
        EXPECT_NEAR(forces[0].position.y, 0.849f * 0.2f + 0.151f * 0.2f * 0.8f, 1e-4f);
    }

    // A kinematic body, or a world that is not playing, takes no push.
    dynamic_array<BatchedRaycastResult> results(kMemTempAlloc);
    dynamic_array<BatchedColliderResult> forces(kMemTempAlloc);
    const BatchedRaycastParameters parameters{-1, 16, 2.0f, true, false, false, false};
    // The two calls each break one condition: first a dynamic body while the world is not playing,
    // then a playing world with a kinematic body.
    SetIsWorldPlaying(false);
    raycast->FindParticleIntersections(0.02f, batches, 100, parameters, results, forces);
    SetIsWorldPlaying(true);
    body->SetIsKinematic(true);
    raycast->FindParticleIntersections(0.02f, batches, 100, parameters, results, forces);
    // Both calls still report the collision; only the push is left out. The count of two also
    // relies on results being appended.
    EXPECT_EQ(results.size(), 2u);
    EXPECT_TRUE(forces.empty());
    SetIsWorldPlaying(wasPlaying);
}

TEST_F(PhysicsQueryTest, ParticleOverlapsAnswerPerLaneForTheGivenColliders)
{
    BoxCollider* box = NewBox("box", Vector3f(0, 0, 0));
    BoxCollider* other = NewBox("other", Vector3f(0, 5, 0));
    BatchedOverlaps batch{};
    // Lanes 0 and 1 sweep along x at heights 0 and 2. Lanes 2 and 3 start and end at the same
    // point, so they test a sphere at rest.
    const Vector3f starts[4] = {Vector3f(-2, 0, 0), Vector3f(-2, 2, 0), Vector3f(0, 0.6f, 0), Vector3f(0, 5, 0)};
    const Vector3f ends[4] = {Vector3f(2, 0, 0), Vector3f(2, 2, 0), Vector3f(0, 0.6f, 0), Vector3f(0, 5, 0)};
    for (int lane = 0; lane < 4; ++lane)
    {
        batch.startX[lane] = starts[lane].x;
        batch.startY[lane] = starts[lane].y;
        batch.startZ[lane] = starts[lane].z;
        batch.endX[lane] = ends[lane].x;
        batch.endY[lane] = ends[lane].y;
        batch.endZ[lane] = ends[lane].z;
        batch.radius[lane] = 0.2f;
        // Neither 0 nor 1, so a lane that was never answered cannot pass for one that found
        // nothing.
        batch.answers[lane] = -1;
    }
    dynamic_array<BatchedOverlaps> batches(kMemTempAlloc);
    batches.push_back(batch);
    // Only this box is asked about, although the other one is also in the scene.
    Collider* colliders[] = {box};
    GetRaycastInterface()->FindParticleOverlaps(batches, colliders, 1);
    // Through the box; above it; resting within a radius of its top; inside the other box, which is not asked about.
    EXPECT_EQ(batches[0].answers[0], 1);
    // The sphere's lowest point is at 1.8, well above the box's top at 0.5.
    EXPECT_EQ(batches[0].answers[1], 0);
    // The centre is 0.1 above the top, which is less than the radius of 0.2, so a lane that does
    // not move can still overlap.
    EXPECT_EQ(batches[0].answers[2], 1);
    EXPECT_EQ(batches[0].answers[3], 0);
    (void)other;
}
} // namespace
