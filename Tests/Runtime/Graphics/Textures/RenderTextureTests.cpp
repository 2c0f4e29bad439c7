/*
 * Tests render textures against a recording device, from creation and activation to the temporary
 * pool, grab passes and stereo targets. The fixture sets the device capabilities, swaps the camera
 * hooks for a fake camera and starts the buffer manager, then takes this down after the test. The
 * tests call the runtime and judge it by object state, captured log text and the device's record
 * of calls. That record grows until it is cleared, so counts are relative to the last ClearRecord.
 * The fake camera, the scale factors and the buffer manager are shared state, which makes setup
 * and teardown order matter.
 */
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/ScalableBufferManager.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/StereoRenderTexture.h"
#include "Runtime/Shaders/CameraQueries.h"
#include "Runtime/Shaders/GrabPasses.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/Graphics/Textures/TextureTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

using texturetests::TextureDeviceTest;

namespace
{
// What the camera seam answers for the fake camera.
struct FakeCamera
{
    // The rectangle hooks all answer from this one value, so changing it moves every rectangle the
    // fake camera reports.
    RectT<int> viewport;
};
FakeCamera s_Camera;
// While this is false the current-camera hook returns null, which is how a test runs without a
// camera. A test that takes sizes from the camera must set it to true first.
bool s_HasCamera = false;

// The address of s_Camera travels as a Camera pointer although no Camera object lives there. This
// works as long as the pointer comes back to these hooks, which cast it to FakeCamera again; code
// that read Camera members through it would read unrelated memory. The lambdas need no captures
// because they use file statics.
CameraQueryHooks FakeCameraHooks()
{
    // Value-initialised, so a hook that is not assigned below is empty rather than indeterminate.
    CameraQueryHooks hooks = {};
    hooks.getCurrentCamera = []() -> Camera* { return s_HasCamera ? reinterpret_cast<Camera*>(&s_Camera) : nullptr; };
    hooks.getScreenViewportRectInt = [](const Camera& camera) {
        return reinterpret_cast<const FakeCamera&>(camera).viewport;
    };
    hooks.getCameraRect = [](const Camera& camera, bool, bool) {
        const RectT<int>& v = reinterpret_cast<const FakeCamera&>(camera).viewport;
        return Rectf(float(v.x), float(v.y), float(v.width), float(v.height));
    };
    hooks.getRenderRectangle = [](const Camera& camera) {
        const RectT<int>& v = reinterpret_cast<const FakeCamera&>(camera).viewport;
        return Rectf(float(v.x), float(v.y), float(v.width), float(v.height));
    };
    return hooks;
}

// A device with render-texture support: every format, cube colour targets
// (not cube depth), 2/4-sample multisampling without automatic resolve,
// mipmapped targets and dynamic resolution.
class RenderTextureTest : public TextureDeviceTest
{
protected:
    // The base SetUp runs first, so the capability values written here are the last ones set. A
    // test that needs another limit overwrites it through GetGraphicsCaps before it creates its
    // textures.
    void SetUp() override
    {
        TextureDeviceTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxRenderTextureSize = 4096;
        caps.npotRenderTextureSupport = 2;
        for (int format = 0; format < kRTFormatCount; ++format)
            caps.supportsRenderTextureFormat[format] = true;
        caps.hasRenderToCubemap = true;
        caps.hasRenderToCubemapDepth = false;
        caps.hasNativeDepthTexture = true;
        caps.hasMipMappedRenderTextures = true;
        caps.hasMultiSample = true;
        caps.hasMultiSampleAutoResolve = false;
        caps.rtSampleCountMask = FilledRTFormatMask(0x7u);
        caps.rtSampleCountMaskSRGB = FilledRTFormatMask(0x7u);
        caps.depthSampleCountMask[1] = caps.depthSampleCountMask[2] = 0x7u;
        caps.hasDynamicResolution = true;
        // The current hooks must be read before they are replaced, or TearDown would have only the
        // fake ones to put back.
        m_SavedCameras = GetCameraQueryHooks();
        SetCameraQueryHooks(FakeCameraHooks());
        s_HasCamera = false;
        s_Camera.viewport = RectT<int>(0, 0, 800, 600);
        RenderBufferManager::InitRenderBufferManager();
        // Drops the calls recorded during setup, so a test that counts calls starts from zero.
        Device().ClearRecord();
    }
    void TearDown() override
    {
        // Done before any texture goes away, because releasing the active target logs a warning
        // and changes the active target by itself.
        RenderTexture::SetActive(nullptr);
        Lumaq::ClearGrabPassFrameState();
        GetRenderBufferManager().Cleanup();
        Lumaq::GrabPasses::DidClearAllTempRenderTextures();
        RenderBufferManager::CleanupRenderBufferManager();
        // Destroys the textures made by NewRenderTexture. Pooled textures are never added to
        // m_Made; they belong to the buffer manager, which has been shut down by now, so the two
        // sets do not overlap.
        for (RenderTexture* texture : m_Made)
            DestroySingleObject(texture);
        // The scale factors live in a singleton that outlasts the fixture; a factor of 0.5 left
        // behind would shrink the viewports of later tests that use dynamic scale.
        ScalableBufferManager::GetInstance().SetScaleFactors(1.0f, 1.0f);
        SetCameraQueryHooks(m_SavedCameras);
        s_HasCamera = false;
        TextureDeviceTest::TearDown();
    }

    // Returns a described but not yet created texture, so a test can still change its dimension,
    // mips or sample count before Create or SetActive makes the surfaces. The fixture keeps
    // ownership and destroys the texture in TearDown, so tests must not destroy it themselves.
    RenderTexture* NewRenderTexture(int width, int height, RenderTextureFormat format = kRTFormatARGB32)
    {
        RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(
            TypeOf<RenderTexture>(), TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->SetColorFormat(format);
        m_Made.push_back(texture);
        return texture;
    }

    // Counts the recorded calls that match the prefix since the last ClearRecord. The const_cast
    // is there because Device() is reached from a const method.
    size_t CountOf(const char* prefix) const
    {
        return const_cast<RenderTextureTest*>(this)->Device().RecordOf(prefix).size();
    }
    // Gives an empty string when nothing matches, so a comparison with an expected call fails
    // instead of reading past an empty array. The text is copied because the entries die with the
    // local array.
    std::string LastOf(const char* prefix)
    {
        const dynamic_array<core::string> entries = Device().RecordOf(prefix);
        return entries.empty() ? std::string() : std::string(entries.back().c_str());
    }

    CameraQueryHooks m_SavedCameras;
    std::vector<RenderTexture*> m_Made;
};

// Refuses every render-target configuration it is asked about.
class RefusingDevice : public texturetests::TextureRecordingDevice
{
public:
    // Passes the renderer on unchanged; the class differs from the recording device only in its
    // answer about target configurations and in the count of questions.
    explicit RefusingDevice(GfxDeviceRenderer renderer) : TextureRecordingDevice(renderer) {}
    bool IsRenderTargetConfigValid(uint32_t, uint32_t, RenderTextureFormat, DepthBufferFormat) override
    {
        ++asked;
        return false;
    }
    // Number of configurations refused so far, which tells a test how many sizes were tried.
    int asked = 0;
};
} // namespace

// Failures must leave a message and an uncreated texture, while a size above the limit may instead
// be reduced. The capability limit is lowered halfway through, so the order of the cases matters.
TEST_F(RenderTextureTest, CreationRefusesWhatTheDeviceCannotMake)
{
    LogCapture log;
    RenderTexture* empty = NewRenderTexture(0, 64);
    EXPECT_FALSE(empty->Create());
    EXPECT_TRUE(log.Contains("RenderTexture.Create failed: width & height must be larger than 0"));

    // The fixture allows colour cubes but not depth cubes, so it is the depth format together with
    // the cube dimension that is refused here.
    RenderTexture* cube = NewRenderTexture(64, 64, kRTFormatDepth);
    cube->SetDimension(kTexDimCUBE);
    EXPECT_FALSE(cube->Create());
    EXPECT_TRUE(log.Contains("RenderTexture.Create failed: cubemap not supported."));

    GetGraphicsCaps().maxRenderTextureSize = 2048;
    // Twice the limit of 2048 on both sides: creation succeeds and the texture itself then reports
    // 2048 x 2048, not the size that was asked for.
    RenderTexture* big = NewRenderTexture(4096, 4096);
    EXPECT_TRUE(big->Create());
    EXPECT_EQ(big->GetWidth(), 2048);
    EXPECT_EQ(big->GetHeight(), 2048);
    // A rfind from position 0 tests for a prefix. It also proves that a colour surface was made at
    // all, since LastOf returns an empty string otherwise.
    EXPECT_EQ(LastOf("CreateColorRenderSurfacePlatform").rfind("CreateColorRenderSurfacePlatform(", 0), 0u);

    log.Clear();
    // 3000 is over the limit of 2048 as well, but here creation must fail instead of settling for
    // a smaller size. The log was cleared above, so the message has to come from this texture.
    RenderTexture* odd = NewRenderTexture(3000, 3000);
    EXPECT_FALSE(odd->Create());
    EXPECT_TRUE(log.Contains("RenderTexture.Create failed: requested size is too large."));
    EXPECT_FALSE(odd->IsCreated());
}

TEST_F(RenderTextureTest, ADeviceRefusingEverySizeStopsAtTheSmallest)
{
    // The fixture's device is replaced by one that refuses everything.
    ASSERT_NE(ReplaceGfxDevice(&NewRecordingDevice<RefusingDevice>), nullptr);
    // With the limit at 4096 a 256 x 256 request is well within range, so every reduction in this
    // test comes from the device's refusals.
    GetGraphicsCaps().maxRenderTextureSize = 4096;

    LogCapture log;
    RenderTexture* texture = NewRenderTexture(256, 256);
    EXPECT_FALSE(texture->Create());
    EXPECT_TRUE(log.Contains("RenderTexture.Create failed: requested size is too large."));
    // The failed creation leaves its last attempted size on the texture; the original 256 is not
    // put back.
    EXPECT_EQ(texture->GetWidth(), 4);
    EXPECT_EQ(texture->GetHeight(), 4);
    // 256, 128, 64, 32, 16, 8, 4.
    EXPECT_EQ(static_cast<RefusingDevice&>(GetGfxDevice()).asked, 7);
}

// Covers two separate refusals: a setter called too late, and a format value that is invalid even
// on a texture that was not created yet.
TEST_F(RenderTextureTest, SettersOfACreatedTextureAndBadFormatsAreRefused)
{
    LogCapture log;
    RenderTexture* texture = NewRenderTexture(64, 64);
    ASSERT_TRUE(texture->Create());
    // The width is the one the texture already has, so the message shows that the setter objects
    // to the created state and not to a change of value.
    texture->SetWidth(64);
    EXPECT_TRUE(log.Contains("Setting width of already created render texture is not supported!"));
    EXPECT_EQ(texture->GetWidth(), 64);

    RenderTexture* described = NewRenderTexture(64, 64);
    described->SetColorFormat(RenderTextureFormat(28));
    EXPECT_TRUE(log.Contains("Invalid RenderTextureFormat!"));
    // The rejected format must leave the one that NewRenderTexture had set.
    EXPECT_EQ(described->GetColorFormat(), kRTFormatARGB32);
}

TEST_F(RenderTextureTest, ReleasingTheActiveTargetWarnsAndTheBackBufferBecomesActive)
{
    RenderTexture* texture = NewRenderTexture(64, 64);
    // Create is not called first; SetActive receives a texture that is only described and must
    // still succeed.
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    EXPECT_EQ(RenderTexture::GetActive(), texture);
    LogCapture log;
    texture->Release();
    EXPECT_TRUE(log.Contains("Releasing render texture that is set to be RenderTexture.active!"));
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    // GetActive returning null is not enough: the device's own colour target must have moved as
    // well, or drawing would go to a surface that was released.
    EXPECT_EQ(Device().GetActiveTargets().color[0], Device().GetBackBufferColorSurface());
}

// Awaking re-inserts the texture at the front of the list of all render
// textures; doing so while it already stands there must not make its node
// point at itself (the release of all textures would never end).
TEST_F(RenderTextureTest, AwakingTwiceKeepsTheListOfAllTexturesWalkable)
{
    RenderTexture* texture = NewRenderTexture(64, 64);
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    ASSERT_TRUE(texture->Create());
    RenderTexture::ReleaseAll();
    EXPECT_FALSE(texture->IsCreated());
}

TEST_F(RenderTextureTest, GrabbedRectanglesAreClippedToTheTexture)
{
    RenderTexture* texture = NewRenderTexture(64, 64);
    ASSERT_TRUE(texture->Create());
    Device().ClearRecord();
    // The rectangle covers x from -10 to 90. Cut to the 64 texels of the texture it starts at 0
    // and is 64 wide, while the height of 50 already fits.
    texture->GrabPixels(-10, 0, 100, 50);
    EXPECT_EQ(LastOf("GrabIntoRenderTexture"),
              "GrabIntoRenderTexture(" + std::to_string(texture->GetColorSurfaceHandle().object->textureID.m_ID) +
                  ",0,0,64,50)");
}

// The device counts what creation made and forgets it with the surfaces;
// each grab counts once in its frame statistics.
TEST_F(RenderTextureTest, TheDeviceTotalsCreatedTexturesAndCountsGrabs)
{
    GfxDevice& device = Device();
    // The totals are compared as differences from this value, so textures that the device already
    // holds do not disturb them.
    const int64_t before = device.GetRenderTextureBytes();
    RenderTexture* small = NewRenderTexture(64, 32);
    RenderTexture* large = NewRenderTexture(256, 256, kRTFormatARGBHalf);
    ASSERT_TRUE(small->Create());
    ASSERT_TRUE(large->Create());
    // 64 x 32 x 4 colour bytes, 256 x 256 x 8, and 4 depth bytes a texel for both.
    EXPECT_EQ(small->GetRuntimeMemorySize(), 64 * 32 * 8);
    EXPECT_EQ(large->GetRuntimeMemorySize(), 256 * 256 * 12);
    EXPECT_EQ(device.GetRenderTextureBytes() - before, 64 * 32 * 8 + 256 * 256 * 12);
    large->Release();
    EXPECT_EQ(device.GetRenderTextureBytes() - before, 64 * 32 * 8);
    large->Release();
    EXPECT_EQ(device.GetRenderTextureBytes() - before, 64 * 32 * 8) << "a second release subtracts nothing";

    // One grab goes through the member function and one through the static overload that takes
    // surfaces. Both must count, which gives a difference of 2.
    const uint32_t grabs = device.GetFrameStats().m_Client.grabs;
    small->GrabPixels(0, 0, 8, 8);
    RenderTexture::GrabPixels(small->GetColorSurfaceHandle(), RenderSurfaceHandle(), 0, 0, 8, 8);
    EXPECT_EQ(device.GetFrameStats().m_Client.grabs - grabs, 2u);
    small->Release();
    EXPECT_EQ(device.GetRenderTextureBytes(), before);
}

// The colour level takes 262144 bytes and grows by a third to 349525, with the fraction dropped.
// Depth adds 262144 without a share for mips, which makes 611669.
TEST_F(RenderTextureTest, TheSizeEstimateCountsMipsAndDepth)
{
    // 256 x 256 x 4 bytes, a third more for the mips, 4 bytes of 24-bit depth.
    EXPECT_EQ(EstimateRenderTextureSize(256, 256, 1, kRTFormatARGB32, kDepthFormatMin24bits_Stencil, kTexDim2D, true),
              611669);
}

TEST_F(RenderTextureTest, ActivationClampsTheMipAndFallsBackToTheBackBuffer)
{
    RenderTexture* broken = NewRenderTexture(0, 0);
    {
        LogCapture log;
        // A texture of 0 x 0 cannot be created, yet activation reports success, because the back
        // buffer takes its place. The requested mip 3 is dropped with it.
        EXPECT_TRUE(RenderTexture::SetActive(broken, 3));
    }
    EXPECT_EQ(Device().GetActiveTargets().color[0], Device().GetBackBufferColorSurface());
    EXPECT_EQ(Device().GetActiveTargets().mipLevel, 0);

    RenderTexture* mipped = NewRenderTexture(16, 16);
    mipped->SetMipMap(true);
    ASSERT_TRUE(RenderTexture::SetActive(mipped, 5));
    // A 16 x 16 chain has the sizes 16, 8, 4, 2 and 1, which are levels 0 to 4, so the requested
    // level 5 becomes 4.
    EXPECT_EQ(Device().GetActiveTargets().mipLevel, 4);
    RenderTexture::SetActive(nullptr, 5);
    EXPECT_EQ(Device().GetActiveTargets().mipLevel, 0);
}

// The fixture turns automatic resolve off, so a multisampled texture needs a second, resolved
// surface and an explicit resolve call. The counts below add up from the ClearRecord that follows
// the first activation.
TEST_F(RenderTextureTest, LeavingAMultisampledTargetResolvesIt)
{
    RenderTexture* msaa = NewRenderTexture(64, 64);
    msaa->SetAntiAliasing(4);
    ASSERT_TRUE(msaa->Create());
    ASSERT_TRUE(msaa->GetResolvedColorSurfaceHandle().IsValid());
    RenderTexture::SetActive(msaa);
    Device().ClearRecord();
    // Activating the target that is already active does not leave it, so nothing is resolved.
    RenderTexture::SetActive(msaa);
    EXPECT_EQ(CountOf("ResolveColorSurface"), 0u);
    // The flag asks for a resolve although the target stays the same, which brings the count to 1.
    // Switching to the back buffer then adds the second.
    RenderTexture::SetActive(msaa, 0, -1, 0, RenderTexture::kSetActiveResolveKept);
    EXPECT_EQ(CountOf("ResolveColorSurface"), 1u);
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(CountOf("ResolveColorSurface"), 2u);
}

TEST_F(RenderTextureTest, TheViewportFollowsTheMipAndTheDynamicScale)
{
    RenderTexture* texture = NewRenderTexture(256, 128);
    texture->SetMipMap(true);
    // Level 2 divides both sides by 4, so 256 x 128 becomes 64 x 32.
    RenderTexture::SetActive(texture, 2);
    EXPECT_EQ(LastOf("SetViewport"), "SetViewport(0,0,64,32)");

    RenderTexture* scaled = NewRenderTexture(256, 128);
    scaled->SetMipMap(true);
    scaled->SetUseDynamicScale(true);
    // Set before activation because the viewport is computed then. Half of 256 x 128 is 128 x 64,
    // and level 2 of that is 32 x 16.
    ScalableBufferManager::GetInstance().SetScaleFactors(0.5f, 0.5f);
    RenderTexture::SetActive(scaled, 2);
    EXPECT_EQ(LastOf("SetViewport"), "SetViewport(0,0,32,16)");
}

TEST_F(RenderTextureTest, ThePoolSizesFromTheCameraAndRefusesBadRequests)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    // A size of -2 is taken from the camera. Without a current camera there is nothing to derive
    // it from, and the pool answers null.
    EXPECT_EQ(pool.GetTempBuffer(-2, -2, kDepthFormatNone, kRTFormatARGB32, 0, 1), nullptr);
    s_HasCamera = true;
    // The same request now succeeds: -2 means half the camera size, so 800 x 600 gives 400 x 300.
    RenderTexture* half = pool.GetTempBuffer(-2, -2, kDepthFormatNone, kRTFormatARGB32, 0, 1);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->GetWidth(), 400);
    EXPECT_EQ(half->GetHeight(), 300);
    EXPECT_STREQ(half->GetName(), "TempBuffer 1 400x300");
    EXPECT_EQ(int(half->GetHideFlags()), 61);

    // A cube of 100 x 100 is refused while the same request at 128 x 128 succeeds below, so the
    // size alone decides.
    EXPECT_EQ(pool.GetTempBuffer(100, 100, kDepthFormatNone, kRTFormatARGB32, RenderBufferManager::kRBCubemap, 1), nullptr);
    EXPECT_EQ(pool.GetTempBuffer(128, 128, kDepthFormatNone, kRTFormatARGB32, 0, 1, 0, 0), nullptr);
    RenderTexture* cube = pool.GetTempBuffer(128, 128, kDepthFormatNone, kRTFormatARGB32, RenderBufferManager::kRBCubemap, 1);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetDimension(), kTexDimCUBE);

    LogCapture log;
    RenderTexture* stranger = NewRenderTexture(32, 32);
    // The pool did not hand this texture out, so it logs the attempt. The fixture still owns it
    // and destroys it in TearDown.
    pool.ReleaseTempBuffer(stranger);
    EXPECT_TRUE(log.Contains("Attempting to release RenderTexture that were not gotten as a temp buffer"));
}

TEST_F(RenderTextureTest, AReleasedTextureIsReusedAndCollectedAfterItsAge)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* texture = pool.GetTempBuffer(64, 64, kDepthFormatNone, kRTFormatARGB32, 0, 1);
    ASSERT_NE(texture, nullptr);
    // The id is kept because the pointer must not be used once the pool has destroyed the texture;
    // looking the id up tells whether the object still exists.
    const auto id = texture->GetInstanceID();
    pool.ReleaseTempBuffer(texture);
    // An identical request gets the same object back, and the created count stays at 1.
    EXPECT_EQ(pool.GetTempBuffer(64, 64, kDepthFormatNone, kRTFormatARGB32, 0, 1), texture);
    EXPECT_EQ(pool.GetCreatedCount(), 1u);
    pool.ReleaseTempBuffer(texture);
    // With an age limit of 15 the free texture survives fifteen collections. The sixteenth, after
    // the loop, goes past the limit and destroys it.
    for (int collection = 1; collection <= 15; ++collection)
    {
        pool.GarbageCollect(15);
        ASSERT_NE(InstanceIDToObject(id), nullptr) << "collection " << collection;
    }
    pool.GarbageCollect(15);
    EXPECT_EQ(InstanceIDToObject(id), nullptr);
    EXPECT_EQ(pool.GetFreeCount(), 0);
}

TEST_F(RenderTextureTest, UnnamedGrabsGrabEveryTimeAndNamedOnesOncePerFrame)
{
    s_HasCamera = true;
    ShaderPassContext& context = *g_SharedPassContext;
    // A grab without a name is not shared within the frame, so two calls make two grabs. The
    // result is published in the context's property sheet under the common grab texture property.
    Lumaq::GrabPasses::ApplyGrabPassMainThread(Lumaq::FastPropertyName(), context);
    Lumaq::GrabPasses::ApplyGrabPassMainThread(Lumaq::FastPropertyName(), context);
    EXPECT_EQ(CountOf("GrabIntoRenderTexture"), 2u);
    const ShaderPropertySheet::TextureProperty* published = context.properties.FindTextureProperty(Lumaq::kSLPropGrabTexture);
    ASSERT_NE(published, nullptr);
    // The sheet stores a texture id, not an object, so the texture has to be looked up before its
    // name and size can be checked.
    Texture* grabbed = Texture::FindTextureByID(published->texEnv.textureID);
    ASSERT_NE(grabbed, nullptr);
    EXPECT_STREQ(grabbed->GetName(), "GrabPass Temp");
    EXPECT_EQ(static_cast<RenderTexture*>(grabbed)->GetWidth(), 800);
    EXPECT_EQ(static_cast<RenderTexture*>(grabbed)->GetHeight(), 600);

    Device().ClearRecord();
    const Lumaq::FastPropertyName named("_SceneGrab");
    // The second call with the same name finds the grab of this frame and makes no new one, so the
    // count stays at 1.
    Lumaq::GrabPasses::ApplyGrabPassMainThread(named, context);
    Lumaq::GrabPasses::ApplyGrabPassMainThread(named, context);
    EXPECT_EQ(CountOf("GrabIntoRenderTexture"), 1u);
    EXPECT_NE(context.properties.FindTextureProperty(named), nullptr);

    // A new frame grabs the named texture again.
    Lumaq::ClearGrabPassFrameState();
    Lumaq::GrabPasses::ApplyGrabPassMainThread(named, context);
    EXPECT_EQ(CountOf("GrabIntoRenderTexture"), 2u);
}

TEST_F(RenderTextureTest, UnderAnActiveRenderTextureTheGrabTakesItsSize)
{
    s_HasCamera = true;
    RenderTexture* target = NewRenderTexture(512, 256);
    // The fake camera still reports 800 x 600, so a grab of 512 x 256 can only have taken its size
    // from this active target.
    RenderTexture::SetActive(target);
    ShaderPassContext& context = *g_SharedPassContext;
    Lumaq::GrabPasses::ApplyGrabPassMainThread(Lumaq::FastPropertyName(), context);
    const ShaderPropertySheet::TextureProperty* published = context.properties.FindTextureProperty(Lumaq::kSLPropGrabTexture);
    ASSERT_NE(published, nullptr);
    RenderTexture* grabbed = static_cast<RenderTexture*>(Texture::FindTextureByID(published->texEnv.textureID));
    ASSERT_NE(grabbed, nullptr);
    EXPECT_EQ(grabbed->GetWidth(), 512);
    EXPECT_EQ(grabbed->GetHeight(), 256);
    EXPECT_EQ(LastOf("GrabIntoRenderTexture"),
              "GrabIntoRenderTexture(" + std::to_string(grabbed->GetColorSurfaceHandle().object->textureID.m_ID) +
                  ",0,0,512,256)");
    RenderTexture::SetActive(nullptr);
}

// One pooled texture for both eyes, or one per eye for VR usage 1; a second
// allocation is logged and keeps the first textures; releasing
// nothing is logged; going out of scope gives the textures back.
TEST_F(RenderTextureTest, StereoTargetsTakeOneTextureOrOnePerEyeFromThePool)
{
    RenderTextureDesc desc;
    desc.width = 32;
    desc.height = 16;
    desc.depthFormat = kDepthFormatNone;
    struct Case
    {
        int vrUsage;
        bool perEye;
    } cases[] = {{1, true}, {2, false}, {0, false}};
    for (const Case& c : cases)
    {
        // The description is reused from case to case and keeps the last value written, which
        // matters for the block after the loop.
        desc.vrUsage = c.vrUsage;
        StereoRenderTexture stereo;
        EXPECT_TRUE(stereo.IsEmpty());
        stereo.AllocateTemp(desc);
        ASSERT_FALSE(stereo.IsEmpty()) << c.vrUsage;
        RenderTexture* left = stereo.GetEyeTexture(kStereoscopicEyeLeft);
        RenderTexture* right = stereo.GetEyeTexture(kStereoscopicEyeRight);
        EXPECT_EQ(left != right, c.perEye) << c.vrUsage;
        EXPECT_EQ(GetRenderBufferManager().GetInUseCount(), c.perEye ? 2 : 1);
        {
            // This capture has its own scope, so the message about a second allocation is counted
            // apart from the one about releasing nothing.
            LogCapture log;
            stereo.AllocateTemp(desc);
            EXPECT_EQ(log.Count("StereoRenderTexture already allocated."), 1u);
        }
        EXPECT_EQ(stereo.GetEyeTexture(kStereoscopicEyeLeft), left);
        // An unchanged count shows that the refused allocation took no further texture from the
        // pool, which nobody would have given back.
        EXPECT_EQ(GetRenderBufferManager().GetInUseCount(), c.perEye ? 2 : 1);
        stereo.ReleaseTemp();
        EXPECT_TRUE(stereo.IsEmpty());
        EXPECT_EQ(GetRenderBufferManager().GetInUseCount(), 0);
        LogCapture log;
        stereo.ReleaseTemp();
        EXPECT_EQ(log.Count("Can't release a temp StereoRenderTexture that is not allocated."), 1u);
    }
    {
        // The last case left vrUsage at 0, so one texture serves both eyes and the pool counts 1
        // in use. ReleaseTemp is not called; the end of the scope must bring the count back to 0.
        StereoRenderTexture held;
        held.AllocateTemp(desc);
        EXPECT_EQ(GetRenderBufferManager().GetInUseCount(), 1);
    }
    EXPECT_EQ(GetRenderBufferManager().GetInUseCount(), 0);
}
