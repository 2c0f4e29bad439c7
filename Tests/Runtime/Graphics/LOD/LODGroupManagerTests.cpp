#include "Runtime/Graphics/LODGroupManager.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <bit>

namespace
{
// Two levels switching at 10 and 20, the first cross-fading over the last 4 units before its switch.
LODGroupManager::LODGroupDesc TwoLevels()
{
    LODGroupManager::LODGroupDesc desc;
    desc.worldSize = 1.0f;
    desc.lodCount = 2;
    desc.lodDistances[0] = 10.0f;
    desc.lodDistances[1] = 20.0f;
    desc.maxDistance = 20.0f;
    desc.lodFadeData[0] = std::bit_cast<uint32_t>(4.0f);
    return desc;
}
} // namespace

TEST(LODGroupManager, ThirtyPercentIntoTheFadeSpanShowsBothLevels)
{
    const LODGroupManager::LODGroupDesc desc = TwoLevels();
    uint8_t mask = 0;
    float fade = 0.0f;
    LODGroupManager::CalculateLODMask(desc, 0, 1, mask, fade, 10.0f - 0.3f * 4.0f, 0.0f);
    EXPECT_EQ(uint8_t(1 | (1 << 1)), mask);
    EXPECT_NEAR(0.3f, fade, 1e-5f);

    // Before the span: the first level alone.
    LODGroupManager::CalculateLODMask(desc, 0, 1, mask, fade, 5.0f, 0.0f);
    EXPECT_EQ(1, mask);
    EXPECT_EQ(0.0f, fade);
    // Past the first switch: the second; beyond the last: culled.
    LODGroupManager::CalculateLODMask(desc, 0, 1, mask, fade, 12.0f, 0.0f);
    EXPECT_EQ(2, mask);
    LODGroupManager::CalculateLODMask(desc, 0, 1, mask, fade, 25.0f, 0.0f);
    EXPECT_EQ(0, mask);
}

TEST(LODGroupManager, RendererFadeFromItsGroup)
{
    // A renderer in levels 0 and 1 while the group fades between 1 and 2.
    EXPECT_FLOAT_EQ(1.0f - 0.2f, LODGroupManager::CalculateLODFade(0x6, 0x3, 0.2f));
    // Tiny fades are raised to 0.001.
    EXPECT_FLOAT_EQ(0.001f, LODGroupManager::CalculateLODFade(0x6, 0xC, 0.0001f));
    // Fully inside the group's levels: no fade.
    EXPECT_EQ(0.0f, LODGroupManager::CalculateLODFade(0x6, 0x6, 0.2f));
}

TEST(LODGroupManager, LastOfEightLevelsDoesNotCrossFadeIntoCulled)
{
    LODGroupManager manager(kMemTempAlloc);
    const uint32_t index = manager.AddLODGroup();
    EXPECT_EQ(1u, index);
    LODGroupRecord record;
    record.instanceID = 0;
    record.fadeMode = kLODFadeCrossFade;
    record.lodCount = 8;
    for (int i = 0; i < 8; ++i)
    {
        record.lods[i].screenRelativeHeight = 0.8f / float(i + 1);
        record.lods[i].fadeTransitionWidth = 0.1f;
        record.lods[i].rendererCount = 1;
    }
    LogCapture log;
    manager.UpdateLODGroupParameters(index, record, Vector3f(0, 0, 0), 2.0f);
    EXPECT_EQ(1u, log.Count("Cross-fading from LOD7 to Culled is disabled.")) << log.Text();
    const LODGroupManager::LODGroupDesc& desc = manager.GetDesc(index);
    EXPECT_NE(0u, desc.lodFadeData[6]);
    EXPECT_EQ(0u, desc.lodFadeData[7]);
    EXPECT_FLOAT_EQ(2.0f / 0.1f, desc.maxDistance);

    // Without renderers in the last level, no warning.
    record.lods[7].rendererCount = 0;
    log.Clear();
    manager.UpdateLODGroupParameters(index, record, Vector3f(0, 0, 0), 2.0f);
    EXPECT_EQ("", log.Text());

    // An animated cross-fade of the last level fades in from the seventh and needs no culled bit.
    record.lods[7].rendererCount = 1;
    record.animateCrossFading = true;
    log.Clear();
    manager.UpdateLODGroupParameters(index, record, Vector3f(0, 0, 0), 2.0f);
    EXPECT_EQ("", log.Text());
    EXPECT_EQ(LODGroupManager::kLODFadeAnimatedFirst, manager.GetDesc(index).lodFadeData[0]);
    EXPECT_EQ(LODGroupManager::kLODFadeAnimatedLater, manager.GetDesc(index).lodFadeData[7]);
}

TEST(LODGroupManager, CameraArraysGrowToTheDescriptorCount)
{
    LODGroupManager manager(kMemTempAlloc);
    LODGroupRecord record;
    record.lodCount = 1;
    record.lods[0].screenRelativeHeight = 0.5f;
    record.lods[0].rendererCount = 1;
    const uint32_t a = manager.AddLODGroup();
    manager.UpdateLODGroupParameters(a, record, Vector3f(0, 0, 5), 10.0f);
    const uint32_t b = manager.AddLODGroup();
    manager.UpdateLODGroupParameters(b, record, Vector3f(0, 0, 500), 10.0f);
    dynamic_array<uint8_t> masks(kMemTempAlloc);
    dynamic_array<float> fades(kMemTempAlloc);
    LODParameters parameters;
    parameters.isOrthographic = 0;
    parameters.cameraPosition = Vector3f(0, 0, 0);
    parameters.fieldOfView = 60.0f;
    manager.CalculateLODMasks(parameters, 0.0f, masks, fades);
    ASSERT_EQ(3u, masks.size());
    ASSERT_EQ(3u, fades.size());
    EXPECT_EQ(1, masks[a]);
    EXPECT_EQ(0, masks[b]);
}
