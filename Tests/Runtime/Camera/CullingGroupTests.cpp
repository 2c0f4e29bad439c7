/*
 * Runs a culling group against one camera and records the events that each cull sends out. The
 * observer appends every call to a shared list, and the test compares those batches after each
 * CullOnce. A cull yields two batches, the first for visible spheres and the second for the
 * others, even when they are empty.
 */
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CullingGroupManager.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"

#include <vector>

namespace
{
std::vector<std::vector<CullingGroupEvent>> s_Batches;

void RecordEvents(CullingGroup&, const CullingGroupEvent* events, int count)
{
    // The events are copied so that they can be checked after the cull has returned; a count of 0
    // still adds an empty batch.
    s_Batches.emplace_back(events, events + count);
}

class CullingGroupTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // The list is static and would otherwise carry batches over from an earlier test.
        s_Batches.clear();
        SetCullingGroupEventsObserver(&RecordEvents);
        m_Color = {};
        m_Color.width = 640;
        m_Color.height = 480;
        m_Color.colorSurface = true;
    }
    void TearDown() override
    {
        SetCullingGroupEventsObserver(nullptr);
        CameraTest::TearDown();
    }
    Camera* Viewer()
    {
        Camera* camera = NewCamera("viewer");
        // The handle refers to a member of the fixture because the camera goes on using the
        // surface after this method returns.
        RenderSurfaceHandle handle(&m_Color);
        camera->SetTargetTextureBuffers(nullptr, 0, 1, &handle, RenderSurfaceHandle(), nullptr);
        return camera;
    }
    void CullOnce(Camera& camera)
    {
        CullResults results;
        camera.Cull(results);
        ASSERT_TRUE(results.isValid);
    }
    RenderSurfaceBase m_Color;
};
} // namespace

TEST_F(CullingGroupTest, BandChangeWhileVisibleIsOneEvent)
{
    ASSERT_NE(nullptr, GetCullingGroupManagerPtr());
    Camera* camera = Viewer();
    // The group reads this array in place: the test later changes an element without setting it
    // again, and the next cull sees the change. The array must therefore outlive the group's use
    // of it.
    Vector4f spheres[2] = { Vector4f(0, 0, 10, 1), Vector4f(0, 0, -10, 1) };
    CullingGroup group;
    group.SetBoundingSpheres(spheres, 2);
    EXPECT_EQ(2u, group.GetStateArray().size());
    EXPECT_EQ(2u, group.GetPreviousStateArray().size());
    // Thresholds are on squared distance. A sphere 10 away gives 100, between 25 and 400, so band
    // 1; at 30 it gives 900, past both, so band 2.
    const float bands[2] = { 25.0f, 400.0f };
    group.SetBandThresholds(bands, 2);
    group.SetTargetCameraID(camera->GetInstanceID());
    group.SetEnabled(true);

    // The first: sphere 0 appears in band 1; sphere 1 (behind) changes band but is not visible.
    CullOnce(*camera);
    ASSERT_EQ(2u, s_Batches.size());
    ASSERT_EQ(1u, s_Batches[0].size());
    EXPECT_EQ(0, s_Batches[0][0].index);
    EXPECT_EQ(0, s_Batches[0][0].prevState);
    EXPECT_EQ(kCullingGroupVisibleBit | 1, s_Batches[0][0].thisState);
    ASSERT_EQ(1u, s_Batches[1].size());
    EXPECT_EQ(1, s_Batches[1][0].index);
    // Band 1 without the visible bit, since the sphere lies behind the camera at the same
    // distance.
    EXPECT_EQ(1, s_Batches[1][0].thisState);

    // Nothing changed: both batches still go out, empty.
    s_Batches.clear();
    CullOnce(*camera);
    ASSERT_EQ(2u, s_Batches.size());
    EXPECT_TRUE(s_Batches[0].empty());
    EXPECT_TRUE(s_Batches[1].empty());

    // Farther, still visible: one event.
    spheres[0] = Vector4f(0, 0, 30, 1);
    s_Batches.clear();
    CullOnce(*camera);
    ASSERT_EQ(2u, s_Batches.size());
    ASSERT_EQ(1u, s_Batches[0].size());
    EXPECT_EQ(kCullingGroupVisibleBit | 1, s_Batches[0][0].prevState);
    EXPECT_EQ(kCullingGroupVisibleBit | 2, s_Batches[0][0].thisState);
    EXPECT_TRUE(s_Batches[1].empty());

    // The state arrays follow the count.
    group.SetBoundingSphereCount(1);
    EXPECT_EQ(1u, group.GetStateArray().size());
    EXPECT_EQ(1u, group.GetPreviousStateArray().size());
    group.SetEnabled(false);
}
