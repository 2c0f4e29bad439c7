// A camera's shadow map cache over the temporary texture pool: the first
// record of a light stays, and every map stored goes back to the pool once.
#include "Runtime/Camera/ShadowMapCache.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
// SetUp builds from the bottom up: object classes, device, caps, buffer manager, then the cache.
// TearDown destroys the cache first, because its maps belong to the pool, which must still exist
// to take them back.
class ShadowMapCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        graphicstests::EnsureGraphicsObjectClasses();
        m_Device.Start();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxRenderTextureSize = 4096;
        caps.npotRenderTextureSupport = 2;
        caps.supportsRenderTextureFormat[kRTFormatDepth] = true;
        RenderBufferManager::InitRenderBufferManager();
        m_Cache = CreateShadowMapCache();
    }
    void TearDown() override
    {
        DestroyShadowMapCache(m_Cache);
        // The pooled textures are freed while both the manager and the device are still alive.
        GetRenderBufferManager().Cleanup();
        RenderBufferManager::CleanupRenderBufferManager();
        m_Device.TearDown();
        ShaderPassContextCleanup();
    }
    // Takes a buffer from the pool and does not release it, so successive calls return different
    // textures and the cache's clear has to give them back.
    ShadowCachingData NewShadowMap(int cascades)
    {
        ShadowCachingData record;
        record.shadowMap = GetRenderBufferManager().GetTempBuffer(256, 256, kDepthFormatMin16bits_NoStencil,
                                                                  kRTFormatDepth, 0, 1);
        record.cascadeCount = cascades;
        return record;
    }
    int InUse() const { return GetRenderBufferManager().GetInUseCount(); }

    CameraRecordingDevice m_Device;
    ShadowMapCache* m_Cache = nullptr;
};
} // namespace

TEST_F(ShadowMapCacheTest, ASecondStoreKeepsTheFirstAndOneClearReleasesBothOnce)
{
    EXPECT_EQ(nullptr, FindShadowMapInCache(m_Cache, 7));
    const ShadowCachingData first = NewShadowMap(2);
    const ShadowCachingData second = NewShadowMap(4);
    ASSERT_NE(nullptr, first.shadowMap);
    ASSERT_NE(nullptr, second.shadowMap);
    ASSERT_NE(first.shadowMap, second.shadowMap);
    StoreShadowMapInCache(m_Cache, first, 7);
    StoreShadowMapInCache(m_Cache, second, 7);
    const ShadowCachingData* found = FindShadowMapInCache(m_Cache, 7);
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(first.shadowMap, found->shadowMap);
    // The cascade count identifies the record as well: 2 came with the first store, 4 with the
    // second.
    EXPECT_EQ(2, found->cascadeCount);
    EXPECT_EQ(nullptr, FindShadowMapInCache(m_Cache, 8));
    // The loop that rendered the dropped map still samples it until the clear.
    EXPECT_EQ(2, InUse());

    LogCapture log;
    ClearShadowMapCache(m_Cache);
    EXPECT_EQ(0, InUse());
    EXPECT_EQ(nullptr, FindShadowMapInCache(m_Cache, 7));
    // A second clear finds nothing left to release, and a null cache is accepted.
    ClearShadowMapCache(m_Cache);
    ClearShadowMapCache(nullptr);
    EXPECT_EQ(0, InUse());
    // Both maps are back in the pool, including the one that FindShadowMapInCache never returned.
    EXPECT_EQ(2, GetRenderBufferManager().GetFreeCount());
    // The pool logs this message when handed a texture it does not count as in use, so its absence
    // rules out a double release.
    EXPECT_FALSE(log.Contains("Attempting to release RenderTexture that were not gotten as a temp buffer"));
}

TEST_F(ShadowMapCacheTest, OneMapUnderTwoLightsIsReleasedOnce)
{
    const ShadowCachingData shared = NewShadowMap(1);
    ASSERT_NE(nullptr, shared.shadowMap);
    StoreShadowMapInCache(m_Cache, shared, 1);
    StoreShadowMapInCache(m_Cache, shared, 2);
    // Repeats both the key and the map, so the texture has now been stored three times under two
    // lights.
    StoreShadowMapInCache(m_Cache, shared, 2);
    LogCapture log;
    ClearShadowMapCache(m_Cache);
    EXPECT_EQ(0, InUse());
    // Three stores of one texture must end as a single free entry.
    EXPECT_EQ(1, GetRenderBufferManager().GetFreeCount());
    EXPECT_FALSE(log.Contains("Attempting to release RenderTexture that were not gotten as a temp buffer"));
}
