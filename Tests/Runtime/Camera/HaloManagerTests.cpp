#include "Runtime/Camera/HaloManager.h"

#include <gtest/gtest.h>

TEST(HaloManager, HandlesGrowFromTheLastAndDeletionKeepsOrder)
{
    HaloManager manager;
    EXPECT_EQ(1, manager.AddHalo());
    EXPECT_EQ(2, manager.AddHalo());
    EXPECT_EQ(3, manager.AddHalo());
    manager.DeleteHalo(7, nullptr);
    EXPECT_EQ(3u, manager.GetHalos().size());
    manager.DeleteHalo(2, nullptr);
    ASSERT_EQ(2u, manager.GetHalos().size());
    EXPECT_EQ(1, manager.GetHalos()[0].handle);
    EXPECT_EQ(3, manager.GetHalos()[1].handle);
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
    for (const Case& c : cases)
        EXPECT_EQ(c.red, FadeHaloColor(ColorRGBA32(200, 100, 50, 255), c.z, 1.0f).r) << c.z;
    const ColorRGBA32 half = FadeHaloColor(ColorRGBA32(200, 100, 50, 255), -1.5f, 1.0f);
    EXPECT_EQ(100 * 129 / 256, half.g);
    EXPECT_EQ(50 * 129 / 256, half.b);
    EXPECT_EQ(255 * 129 / 256, half.a);
}

TEST(HaloManager, MonoGeometryIsAFanAroundTheRaisedCentre)
{
    Vector3f p[HaloManager::kVerticesPerHalo];
    GetHaloVertexPositionsMono(p, Vector3f(1, 2, -5), 2.0f, -5.0f);
    for (int v : {0, 1, 3, 19, 20})
        EXPECT_EQ(Vector3f(1, 2, -5 + 0.666f), p[v]) << v;
    EXPECT_EQ(Vector3f(-1, 2, -5), p[2]);
    EXPECT_EQ(Vector3f(-1, 0, -5), p[4]);
    EXPECT_EQ(Vector3f(3, 4, -5), p[12]);
    EXPECT_EQ(Vector3f(-1, 2, -5), p[18]);
}
