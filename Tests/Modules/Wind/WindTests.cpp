/*
 * Checks how wind zones reach boxes, how the manager sums them, and how an update carries that sum
 * into the SpeedTree winds and their shader properties. Both managers are singletons shared by the
 * tests, so the fixture requires an empty zone list at the start and empties what a test
 * registered at the end. Zones sit on real game objects and are registered with WindManager; the
 * SpeedTree winds are locals that a test pushes into the other manager's lists by pointer.
 * Expected vectors are worked out by hand from position, rotation and strength.
 */
#include "Modules/Terrain/SpeedTreeWindManager.h"
#include "Modules/Wind/Public/WindManager.h"
#include "Platform/SpeedTree/SpeedTreeWind.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace graphicstests;

namespace
{
class WindTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureGraphicsObjectClasses();
        ASSERT_NE(SpeedTreeWindManager::GetInstancePtr(), nullptr);
        // The tests compare sums with exact vectors, so a zone left registered would add itself to
        // the results.
        ASSERT_TRUE(WindManager::GetInstance().GetZones().empty());
    }
    void TearDown() override
    {
        // Zones go before their game objects, because a zone follows the Transform of its object:
        // the directional test turns the Transform after the zone is made and expects the wind to
        // turn with it.
        m_Zones.clear();
        for (GameObject* go : m_Objects)
            DestroyGameObject(go);
        SpeedTreeWindManager& manager = *SpeedTreeWindManager::GetInstancePtr();
        // The entries point at locals of the test body, which are gone by now. Clearing drops
        // those pointers before another Update could follow them.
        manager.GetGlobalWinds().clear();
        manager.GetLocalWinds().clear();
    }
    // The object and the zone are both recorded for TearDown. Zones are held by unique_ptr, so the
    // returned reference stays valid when a later call makes the vector grow.
    WindZone& NewZone(WindZone::WindZoneMode mode, const Vector3f& position, float strength)
    {
        GameObject* go = NewActiveGameObject("zone");
        m_Objects.push_back(go);
        Transform& transform = *go->QueryComponent<Transform>();
        transform.SetPosition(position);
        m_Zones.push_back(std::make_unique<WindZone>(transform));
        WindZone& zone = *m_Zones.back();
        zone.SetMode(mode);
        zone.SetWindMain(strength);
        zone.AddToManager();
        return zone;
    }
    std::vector<GameObject*> m_Objects;
    std::vector<std::unique_ptr<WindZone>> m_Zones;
};

// Compares component by component with an absolute tolerance, since the expected vectors come from
// square roots and rotations.
void ExpectNear(const Vector3f& expected, const Vector3f& actual)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-5f);
    EXPECT_NEAR(expected.y, actual.y, 1e-5f);
    EXPECT_NEAR(expected.z, actual.z, 1e-5f);
}
} // namespace

TEST_F(WindTest, ASphericalZoneReachesOnlyInsideItsRadiusAtFullStrength)
{
    struct Case
    {
        float distance;
        bool reaches;
    };
    // A box of half-height 1 whose near face is `distance` from the zone.
    for (const Case& c : {Case{10.0f, false}, Case{10.5f, false}, Case{9.9f, true}, Case{0.0f, true}})
    {
        WindZone& zone = NewZone(WindZone::kSpherical, Vector3f(0, 0, 0), 3.0f);
        zone.SetRadius(10.0f);
        // Reach is judged by the box's near face, not its centre: for 9.9 the centre lies at 10.9,
        // outside the radius of 10, and the zone still reaches. At exactly 10.0 it does not.
        const AABB box(Vector3f(c.distance + 1.0f, 0, 0), Vector3f(1, 1, 1));
        Vector4f wind;
        EXPECT_EQ(c.reaches, zone.ComputeWindVector(box, wind)) << c.distance;
        const Vector3f sum = WindManager::GetInstance().ComputeWindVector(box, WindZone::kSpherical);
        if (c.reaches)
        {
            // Towards a quarter of the box's height above its centre, unattenuated.
            const Vector3f target(c.distance + 1.0f, 0.5f, 0);
            // For distance 0 the target is (1, 0.5, 0), of length about 1.118, so the direction is
            // about (0.894, 0.447, 0). The zone keeps direction and strength apart in xyz and w;
            // the manager's sum has them multiplied.
            const Vector3f expected = target / Magnitude(target);
            ExpectNear(expected, Vector3f(wind.x, wind.y, wind.z));
            EXPECT_EQ(3.0f, wind.w);
            ExpectNear(expected * 3.0f, sum);
        }
        else
            ExpectNear(Vector3f(0, 0, 0), sum);
        // Spherical zones are not part of the directional wind.
        ExpectNear(Vector3f(0, 0, 0), WindManager::GetInstance().ComputeWindVector(box, WindZone::kDirectional));
        // Destroying the zone must also unregister it. Otherwise the 0.0 case would still see the
        // zone of the 9.9 case and sum to strength 6 instead of 3.
        m_Zones.clear();
    }
}

TEST_F(WindTest, ADirectionalZoneAlongXBlowsAlongXEverywhere)
{
    WindZone& zone = NewZone(WindZone::kDirectional, Vector3f(100, 5, -3), 2.5f);
    Transform& transform = *m_Objects.back()->QueryComponent<Transform>();
    // Forward (0, 0, 1) turned a quarter around y points along +x.
    transform.SetRotation(Quaternionf(0, std::sqrt(0.5f), 0, std::sqrt(0.5f)));
    // Neither the empty box at the origin nor one far from the zone's position changes the result,
    // as a directional zone has no reach to test.
    for (const AABB& box : {AABB::zero, AABB(Vector3f(-50, 20, 7), Vector3f(3, 3, 3))})
    {
        Vector4f wind;
        EXPECT_TRUE(zone.ComputeWindVector(box, wind));
        ExpectNear(Vector3f(2.5f, 0, 0), WindManager::GetInstance().ComputeWindVector(box, WindZone::kDirectional));
    }
    // Two zones add up; a removed one no longer counts.
    WindZone& second = NewZone(WindZone::kDirectional, Vector3f(0, 0, 0), 1.0f);
    // The second zone is not rotated, so it adds its strength of 1 along +z.
    ExpectNear(Vector3f(2.5f, 0, 1.0f), WindManager::GetInstance().ComputeWindVector(AABB::zero, WindZone::kDirectional));
    second.RemoveFromManager();
    ExpectNear(Vector3f(2.5f, 0, 0), WindManager::GetInstance().ComputeWindVector(AABB::zero, WindZone::kDirectional));
}

TEST_F(WindTest, UpdateFeedsFlaggedWindsAndAdvancesTheOthersUnchanged)
{
    SpeedTreeWindManager& manager = *SpeedTreeWindManager::GetInstancePtr();
    SpeedTreeWind calm, steady, local;
    // The first three values are the direction and the fourth is the strength.
    const float east[4] = {0, 0, 1, 7};
    calm.SetDirectionAndStrength(east);
    steady.SetDirectionAndStrength(east);
    // The second member is the update request: calm asks for new wind, steady does not.
    manager.GetGlobalWinds().push_back({&calm, 1});
    manager.GetGlobalWinds().push_back({&steady, 0});
    SpeedTreeLocalWind localWind{AABB(Vector3f(5, 0, 0), Vector3f(1, 1, 1)), &local, 1};
    manager.GetLocalWinds().push_back(&localWind);

    // No zones: strength 0, direction kept.
    manager.Update(1.5f);
    EXPECT_EQ(0.0f, calm.GetStrength());
    EXPECT_EQ(1.0f, calm.GetDirection()[2]);
    EXPECT_EQ(1, calm.GetAdvanceCount());
    EXPECT_EQ(1.5, calm.GetLastAdvanceTime());
    // A request is used up by the update that serves it, so it has to be set again before the next
    // one.
    EXPECT_EQ(0, manager.GetGlobalWinds()[0].updateRequested);
    EXPECT_EQ(7.0f, steady.GetStrength());
    // A wind without a request takes the other path: its strength of 7 stays and its time is
    // recorded, but the advance count does not move.
    EXPECT_EQ(0, steady.GetAdvanceCount());
    EXPECT_EQ(1.5, steady.GetLastAdvanceWithoutUpdateTime());
    EXPECT_EQ(1.5f, manager.GetLastUpdateTime());

    // The directional wind is cached per update; the local wind adds the spherical zones on its box.
    NewZone(WindZone::kDirectional, Vector3f(0, 0, 0), 2.0f);
    // The box's centre is (5, 0, 0) and its half-height 1, so the zone aims at (5, 0.5, 0),
    // straight above its own position. The near face is 3 away, inside the radius.
    WindZone& sphere = NewZone(WindZone::kSpherical, Vector3f(5, -4, 0), 4.0f);
    sphere.SetRadius(10.0f);
    manager.GetGlobalWinds()[0].updateRequested = 1;
    localWind.updateRequested = 1;
    manager.Update(2.0f);
    EXPECT_EQ(2.0f, calm.GetStrength());
    ExpectNear(Vector3f(0, 0, 1), Vector3f(calm.GetDirection()[0], calm.GetDirection()[1], calm.GetDirection()[2]));
    ExpectNear(Vector3f(0, 0, 2), manager.GetCachedGlobalWindVector());
    // (0, 0, 2) + 4 x (0, 1, 0): the sphere blows straight up into the box.
    const Vector3f expected(0, 4, 2);
    // The strength is the length of the summed vector, the square root of 20 or about 4.47, and
    // the direction is that vector normalised.
    EXPECT_NEAR(Magnitude(expected), local.GetStrength(), 1e-5f);
    ExpectNear(expected / Magnitude(expected), Vector3f(local.GetDirection()[0], local.GetDirection()[1], local.GetDirection()[2]));
    EXPECT_EQ(0, localWind.updateRequested);
}

TEST_F(WindTest, TheStepIsInstalledAndTheNoWindSheetsHaveTheirProperties)
{
    EXPECT_NE(nullptr, gPlayerLoopCallbacks.PreUpdate.WindUpdate);
    ShaderPropertySheet* sheet = VORLA_NEW(ShaderPropertySheet, kMemWind)(kMemWind);
    // A foreign property is set first, to show that preparing the sheet drops what it held before.
    sheet->SetFloat(Lumaq::FastPropertyName("_Other"), 3.0f);
    SpeedTreeWindManager::PrepareWindProperties(*sheet, true);
    EXPECT_FALSE(sheet->HasProperty(Lumaq::FastPropertyName("_Other")));
    for (const char* name : {"_ST_WindVector", "_ST_WindGlobal", "_ST_WindBranchAdherences"})
        EXPECT_GE(sheet->FindVectorPropertyIndex(Lumaq::FastPropertyName(name)), 0) << name;
    EXPECT_LT(sheet->FindVectorPropertyIndex(Lumaq::FastPropertyName("_ST_WindBranch")), 0);
    EXPECT_GE(sheet->FindFloatPropertyIndex(Lumaq::FastPropertyName("_WindEnabled")), 0);
    sheet->ComputeHash();
    // Index 1 holds the hash for the sheet prepared with true, index 0 the one for false.
    EXPECT_EQ(SpeedTreeWindManager::GetEmptyWindPropertyHashes()[1], sheet->GetValueHash());

    // The same sheet is prepared again, so a property left from the first layout must not disturb
    // the match with the other hash.
    SpeedTreeWindManager::PrepareWindProperties(*sheet, false);
    for (const char* name : {"_ST_WindBranch", "_ST_WindLeaf2Twitch", "_ST_WindFrondRipple"})
        EXPECT_GE(sheet->FindVectorPropertyIndex(Lumaq::FastPropertyName(name)), 0) << name;
    EXPECT_LT(sheet->FindVectorPropertyIndex(Lumaq::FastPropertyName("_ST_WindAnimation")), 0);
    sheet->ComputeHash();
    EXPECT_EQ(SpeedTreeWindManager::GetEmptyWindPropertyHashes()[0], sheet->GetValueHash());
    EXPECT_NE(SpeedTreeWindManager::GetEmptyWindPropertyHashes()[0], SpeedTreeWindManager::GetEmptyWindPropertyHashes()[1]);
    // Gives up the reference held since the sheet was created.
    sheet->Release();
}
