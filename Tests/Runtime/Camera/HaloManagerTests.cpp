/*
 * Checks the halo list, the fade of near halos, the vertices of one halo and the path from the
 * list to the geometry jobs. Halos are reached through the handles that AddHalo returns.
 * PrepareGeometryJobs leaves out those that are too near or on an unseen layer and splits the rest
 * into job records, RenderGeometryJob writes the vertices of one record, and ReleaseGeometryJobMem
 * frees the records. The last test takes the place of the device by pointing each record at its
 * part of a plain buffer.
 */
#include "Runtime/Camera/HaloManager.h"

#include "Runtime/GfxDevice/GeometryJobs.h"

#include <gtest/gtest.h>

#include <vector>

TEST(HaloManager, HandlesGrowFromTheLastAndDeletionKeepsOrder)
{
    HaloManager manager;
    EXPECT_EQ(1, manager.AddHalo());
    EXPECT_EQ(2, manager.AddHalo());
    EXPECT_EQ(3, manager.AddHalo());
    // A handle that was never given out is ignored, and the list keeps its three halos.
    manager.DeleteHalo(7, nullptr);
    EXPECT_EQ(3u, manager.GetHalos().size());
    manager.DeleteHalo(2, nullptr);
    ASSERT_EQ(2u, manager.GetHalos().size());
    EXPECT_EQ(1, manager.GetHalos()[0].handle);
    EXPECT_EQ(3, manager.GetHalos()[1].handle);
    // This leaves handle 1 as the last in the list, and a new handle is one more than the last,
    // hence 2 again.
    manager.DeleteHalo(3, nullptr);
    // The last handle is handed out again.
    EXPECT_EQ(2, manager.AddHalo());
    EXPECT_TRUE(manager.HasAnyHalos(nullptr));
}

TEST(HaloManager, NearHalosFadeByDepth)
{
    struct Case
    {
        float z;
        uint8_t red;
    };
    // f = floor(255 (-z / size - 1) + 0.5) + 1, channel x f / 256.
    const Case cases[] = {{-1.5f, uint8_t(200 * 129 / 256)}, {-2.0f, 200}, {-5.0f, 200}, {-1.0f, uint8_t(200 * 1 / 256)}};
    // At z = -1.5 and size 1, f is floor(127.5 + 0.5) + 1 = 129, which turns 200 into 100. At -1.0
    // f is 1 and red drops to 0; from -2.0 on f stays at 256 and the colour is unchanged.
    for (const Case& c : cases)
        EXPECT_EQ(c.red, FadeHaloColor(ColorRGBA32(200, 100, 50, 255), c.z, 1.0f).r) << c.z;
    const ColorRGBA32 half = FadeHaloColor(ColorRGBA32(200, 100, 50, 255), -1.5f, 1.0f);
    EXPECT_EQ(100 * 129 / 256, half.g);
    EXPECT_EQ(50 * 129 / 256, half.b);
    // Alpha fades with the same factor as the colour channels: 255 * 129 / 256 is 128.
    EXPECT_EQ(255 * 129 / 256, half.a);
}

TEST(HaloManager, MonoGeometryIsAFanAroundTheRaisedCentre)
{
    Vector3f p[HaloManager::kVerticesPerHalo];
    GetHaloVertexPositionsMono(p, Vector3f(1, 2, -5), 2.0f, -5.0f);
    // These vertices all sit at the centre, raised towards the viewer by 0.333 of the size: 2 *
    // 0.333 = 0.666.
    for (int v : {0, 1, 3, 19, 20})
        EXPECT_EQ(Vector3f(1, 2, -5 + 0.666f), p[v]) << v;
    EXPECT_EQ(Vector3f(-1, 2, -5), p[2]);
    EXPECT_EQ(Vector3f(-1, 0, -5), p[4]);
    EXPECT_EQ(Vector3f(3, 4, -5), p[12]);
    // The same point as vertex 2, which closes the fan around the centre.
    EXPECT_EQ(Vector3f(-1, 2, -5), p[18]);
}

TEST(HaloManager, HalosInFrontGoToJobsOfSixtyFourAndOneDraw)
{
    struct Case
    {
        int inFront;
        std::vector<uint32_t> jobVertices;
    };
    // 64 fills one job exactly; 65 spills one halo into a second.
    const Case cases[] = {{0, {}}, {1, {21}}, {64, {64 * 21}}, {65, {64 * 21, 21}}};
    for (const Case& c : cases)
    {
        HaloManager manager;
        for (int i = 0; i < c.inFront; ++i)
        {
            HaloManager::Halo* halo = manager.FindHalo(manager.AddHalo());
            // The x coordinate carries the halo's number, so the order of the written vertices can
            // be checked at the end.
            halo->position = Vector3f(float(i), 0, -1.5f);
        }
        // Nearer than its size: not drawn; on a layer the camera does not see: not drawn.
        manager.FindHalo(manager.AddHalo())->position = Vector3f(0, 0, -0.9f);
        HaloManager::Halo* hidden = manager.FindHalo(manager.AddHalo());
        hidden->position = Vector3f(0, 0, -5.0f);
        hidden->layers = 1u << 3;

        DynamicVBOGeometryJobData* records = nullptr;
        uint32_t total = 0;
        const unsigned jobs = manager.PrepareGeometryJobs(Matrix4x4f::identity, ~(1u << 3), Vector3f(0, 0, 0), false,
                                                          &records, &total);
        // Stops the test on a mismatch, because the loop below indexes jobVertices by job.
        ASSERT_EQ(c.jobVertices.size(), jobs) << c.inFront;
        EXPECT_EQ(uint32_t(c.inFront * 21), total);
        if (jobs == 0)
        {
            // Without jobs no records are allocated, so there is nothing to release before moving
            // on.
            EXPECT_EQ(nullptr, records);
            continue;
        }
        std::vector<float> vertices(size_t(total) * HaloManager::kVertexStride / sizeof(float));
        uint8_t* out = reinterpret_cast<uint8_t*>(vertices.data());
        for (unsigned j = 0; j < jobs; ++j)
        {
            EXPECT_EQ(c.jobVertices[j], records[j].vertexCount) << c.inFront << " job " << j;
            records[j].vertexData = out;
            HaloManager::RenderGeometryJob(records, j);
            // The jobs write back to back: with 65 halos the second starts after 64 * 21 vertices.
            out += records[j].vertexCount * HaloManager::kVertexStride;
        }
        // The last drawn halo's centre, raised by a third of its size: the last one in front.
        const float* last = vertices.data() + (size_t(total) - 1) * HaloManager::kVertexStride / sizeof(float);
        EXPECT_FLOAT_EQ(float(c.inFront - 1), last[0]);
        EXPECT_FLOAT_EQ(-1.5f + 0.333f, last[2]);
        HaloManager::ReleaseGeometryJobMem(records);
    }
}
