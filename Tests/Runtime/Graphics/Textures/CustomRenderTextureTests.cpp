/*
 * Runs custom render textures on a device that records its calls as text, and reads from those
 * records what was drawn and in which order. Zone settings are turned into centres, sizes and
 * passes by RebuildZonesIfDirty, which some tests call directly. Others request updates with
 * Update() on a texture and have the manager carry them out in its own Update. That first runs
 * once with the record cleared afterwards, so that only the requested work is counted. Ticks drive
 * the double buffer and the real-time period.
 */
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Tests/Runtime/Graphics/Textures/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using texturetests::TextureDeviceTest;

namespace
{
typedef CustomRenderTexture::UpdateZoneInfo Zone;

// The same size is used on every axis. By default a zone uses pass -1, which stands for the
// texture's shader pass, and asks for no swap.
Zone MakeZone(float x, float y, float z, float size, int pass = -1, bool swap = false)
{
    Zone zone;
    zone.center = Vector3f(x, y, z);
    zone.size = Vector3f(size, size, size);
    zone.passIndex = pass;
    zone.needSwap = swap;
    return zone;
}

// Custom render textures over the recording device, with the manager made
// as class initialisation makes it.
class CustomRenderTextureTest : public TextureDeviceTest
{
protected:
    void SetUp() override
    {
        // The base class goes first because the device used below comes from it.
        TextureDeviceTest::SetUp();
        // A reference to the shared capabilities, written in place so that every size, format and
        // dimension used by these tests is allowed.
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxRenderTextureSize = 4096;
        caps.npotRenderTextureSupport = 2;
        for (int format = 0; format < kRTFormatCount; ++format)
            caps.supportsRenderTextureFormat[format] = true;
        caps.hasRenderToCubemap = true;
        caps.has3DTextures = true;
        caps.hasRenderTo3D = true;
        CustomRenderTextureManager::InitializeClass();
        // Drops whatever the setup itself sent to the device.
        Device().ClearRecord();
    }
    void TearDown() override
    {
        // No texture may be the active target while the ones made here are destroyed. The textures
        // go before the manager and the manager before the base, the reverse of the setup.
        RenderTexture::SetActive(nullptr);
        for (CustomRenderTexture* texture : m_Made)
            DestroySingleObject(texture);
        CustomRenderTextureManager::CleanupClass();
        TextureDeviceTest::TearDown();
    }

    // The fixture keeps the texture and destroys it in TearDown, so a test must not destroy it
    // itself.
    CustomRenderTexture* Make(const char* name, int width, int height, TextureDimension dimension = kTexDim2D,
                              int depth = 1)
    {
        CustomRenderTexture* texture = static_cast<CustomRenderTexture*>(Object::Produce(
            TypeOf<CustomRenderTexture>(), TypeOf<CustomRenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        texture->SetName(name);
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->SetDimension(dimension);
        texture->SetVolumeDepth(depth);
        texture->SetDepthFormat(kDepthFormatNone);
        // Comes after the setters so that the texture wakes up with its final size and dimension.
        texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        m_Made.push_back(texture);
        return texture;
    }

    // (face, slice) of each render-target binding since the record was cleared.
    std::vector<std::pair<int, int>> Bindings()
    {
        std::vector<std::pair<int, int>> out;
        for (const core::string& entry : Device().RecordOf("SetRenderTargets"))
        {
            unsigned count, flags;
            int depth, mip, face, slice;
            // An entry counts only if all six numbers are read. "SetRenderTargets(1,0,0,2,0,0)"
            // gives face 2, slice 0; the face is -1 where no cube face is chosen.
            if (std::sscanf(entry.c_str(), "SetRenderTargets(%u,%d,%d,%d,%d,%u)", &count, &depth, &mip, &face, &slice,
                            &flags) == 6)
                out.emplace_back(face, slice);
        }
        return out;
    }

    std::vector<CustomRenderTexture*> m_Made;
};

// The parts of an update pass that the batching decides: its shader pass, the number of its zones
// and whether it starts with a swap.
struct PassShape
{
    int pass, count;
    bool swap;
};

void ExpectPasses(const CustomRenderTexture& texture, const std::vector<PassShape>& expected)
{
    const dynamic_array<CustomRenderTexture::UpdatePassData>& passes = texture.GetUpdatePasses();
    // Guards the indexing below. It leaves only this helper, so the calling test carries on after
    // a mismatch.
    ASSERT_EQ(passes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(passes[i].passIndex, expected[i].pass) << i;
        EXPECT_EQ(passes[i].zoneCount, expected[i].count) << i;
        EXPECT_EQ(passes[i].needSwap, expected[i].swap) << i;
    }
}
} // namespace

// Without zones one zone covers the whole texture, in either space.
TEST_F(CustomRenderTextureTest, NoZonesGiveOneZoneOverTheWholeTexture)
{
    CustomRenderTexture* texture = Make("whole", 64, 32, kTexDim3D, 4);
    texture->RebuildZonesIfDirty();
    ExpectPasses(*texture, {{-1, 1, false}});
    EXPECT_EQ(texture->GetZoneCenters()[0].x, 0.5f);
    EXPECT_EQ(texture->GetZoneSizesAndRotations()[0].z, 1.0f);
    // Changing the space must make the zones dirty, or the next rebuild would keep the normalised
    // values.
    texture->SetUpdateZoneSpace(CustomRenderTexture::kZoneSpacePixel);
    texture->RebuildZonesIfDirty();
    ExpectPasses(*texture, {{-1, 1, false}});
    const Vector4f center = texture->GetZoneCenters()[0], size = texture->GetZoneSizesAndRotations()[0];
    // In pixels the centre is half of 64 x 32 x 4 and the size is all of it.
    EXPECT_EQ(center.x, 32.0f);
    EXPECT_EQ(center.y, 16.0f);
    EXPECT_EQ(center.z, 2.0f);
    EXPECT_EQ(size.x, 64.0f);
    EXPECT_EQ(size.y, 32.0f);
    EXPECT_EQ(size.z, 4.0f);
    EXPECT_EQ(texture->GetZonePrimitiveIDs()[0], 0.0f);
}

// Zones batch 16 to a pass; a swap, or a pass other than the default ones,
// starts a new batch; -1 and the shader pass count as the same pass.
TEST_F(CustomRenderTextureTest, ZonesBatchSixteenToAPassAndASwapStartsANewOne)
{
    CustomRenderTexture* texture = Make("zones", 64, 64);
    texture->SetShaderPass(2);
    // One more than a pass holds, so the last zone falls into a second pass.
    std::vector<Zone> zones(17, MakeZone(0.5f, 0.5f, 0.5f, 0.1f));
    texture->SetUpdateZones(zones.data(), zones.size());
    texture->RebuildZonesIfDirty();
    ExpectPasses(*texture, {{-1, 16, false}, {-1, 1, false}});
    EXPECT_EQ(texture->GetZonePrimitiveIDs().size(), 17u);
    // The IDs number the zones across the whole texture and do not start again at 0 with the
    // second pass.
    EXPECT_EQ(texture->GetZonePrimitiveIDs()[16], 16.0f);

    zones = {MakeZone(0.1f, 0.1f, 0, 0.1f, -1), MakeZone(0.2f, 0.1f, 0, 0.1f, 2), MakeZone(0.3f, 0.1f, 0, 0.1f, 2, true),
             MakeZone(0.4f, 0.1f, 0, 0.1f, 1), MakeZone(0.5f, 0.1f, 0, 0.1f, 1)};
    texture->SetUpdateZones(zones.data(), zones.size());
    texture->RebuildZonesIfDirty();
    // Zones 0 and 1 share a pass because -1 means shader pass 2 here, and the batch keeps the
    // index of its first zone. Zone 2 has the same pass but asks for a swap, and zones 3 and 4 use
    // pass 1, so each of these begins a batch.
    ExpectPasses(*texture, {{-1, 2, false}, {2, 1, true}, {1, 2, false}});
}

// Wrapping adds a moved copy per edge a zone's bounding circle crosses, and
// the corner copy where two edges are crossed.
TEST_F(CustomRenderTextureTest, WrappedZonesGetCopiesAcrossTheEdgesTheyCross)
{
    CustomRenderTexture* texture = Make("wrap", 100, 50);
    texture->SetWrapUpdateZones(true);
    // The circle's radius is half the diagonal, about 0.141: 0.95 + 0.141 passes the right edge,
    // while 0.5 keeps clear of the top and bottom. The copy lies one width to the left, at 0.95 -
    // 1 = -0.05.
    const Zone right = MakeZone(0.95f, 0.5f, 0.0f, 0.2f);
    texture->SetUpdateZones(&right, 1);
    texture->RebuildZonesIfDirty();
    ASSERT_EQ(texture->GetZoneCenters().size(), 2u);
    EXPECT_NEAR(texture->GetZoneCenters()[1].x, -0.05f, 1e-6f);
    EXPECT_EQ(texture->GetZoneCenters()[1].y, 0.5f);
    // The copy keeps the ID and size of its zone, so both are drawn as the same zone.
    EXPECT_EQ(texture->GetZonePrimitiveIDs()[1], 0.0f);
    EXPECT_EQ(texture->GetZoneSizesAndRotations()[1].x, 0.2f);

    // In pixels: the lower-left corner crosses both edges, so three copies.
    texture->SetUpdateZoneSpace(CustomRenderTexture::kZoneSpacePixel);
    // The radius is about 7.07, more than both 2 and 3. The copies move by the texture's 100
    // pixels in x, by its 50 in y, and by both.
    const Zone corner = MakeZone(2.0f, 3.0f, 0.0f, 10.0f);
    texture->SetUpdateZones(&corner, 1);
    texture->RebuildZonesIfDirty();
    const dynamic_array<Vector4f>& centers = texture->GetZoneCenters();
    ASSERT_EQ(centers.size(), 4u);
    EXPECT_EQ(centers[1].x, 102.0f);
    EXPECT_EQ(centers[1].y, 3.0f);
    EXPECT_EQ(centers[2].x, 2.0f);
    EXPECT_EQ(centers[2].y, 53.0f);
    EXPECT_EQ(centers[3].x, 102.0f);
    EXPECT_EQ(centers[3].y, 53.0f);
}

// A cube map updates the faces of its mask only; a volume with zones the
// slices they touch.
TEST_F(CustomRenderTextureTest, UpdatesDrawTheMaskedFacesAndTheSlicesTheZonesTouch)
{
    CustomRenderTexture* cube = Make("cube", 16, 16, kTexDimCUBE);
    // 5 is binary 101 and selects faces 0 and 2.
    cube->SetCubemapFaceMask(5);
    GetCustomRenderTextureManager().Update(true);
    Device().ClearRecord();
    cube->Update();
    GetCustomRenderTextureManager().Update(true);
    // A binding of (-1, 0) follows the drawn faces and is part of the expected order.
    EXPECT_EQ(Bindings(), (std::vector<std::pair<int, int>>{{0, 0}, {2, 0}, {-1, 0}}));

    CustomRenderTexture* volume = Make("volume", 8, 8, kTexDim3D, 8);
    // Over 8 slices the zone reaches from 0.375 * 8 = 3 to 0.625 * 8 = 5; the upper end is not
    // included, which leaves slices 3 and 4.
    const Zone zone = MakeZone(0.5f, 0.5f, 0.5f, 0.25f);
    volume->SetUpdateZones(&zone, 1);
    GetCustomRenderTextureManager().Update(true);
    Device().ClearRecord();
    volume->Update();
    GetCustomRenderTextureManager().Update(true);
    EXPECT_EQ(Bindings(), (std::vector<std::pair<int, int>>{{-1, 3}, {-1, 4}, {-1, 0}}));
}

// A texture whose initialisation texture is another custom render texture
// depends on it and is updated after it, whatever the order of the requests.
TEST_F(CustomRenderTextureTest, ATextureIsUpdatedAfterTheTexturesItReads)
{
    // Three different sizes let the recorded viewports tell which texture was drawn.
    CustomRenderTexture* reader = Make("reader", 32, 32);
    CustomRenderTexture* middle = Make("middle", 24, 24);
    CustomRenderTexture* source = Make("source", 16, 16);
    reader->SetInitializationTexture(middle);
    middle->SetInitializationTexture(source);
    reader->ComputeTextureDependencies();
    middle->ComputeTextureDependencies();
    // Children are the textures one reads from, parents the ones that read it.
    EXPECT_EQ(reader->GetChildren().size(), 1u);
    EXPECT_EQ(middle->GetParents().count_one(reader->GetInstanceID()), 1u);
    sorted_vector<int32_t> all;
    reader->GetDependenciesRecursive(all);
    // Reader reaches source only through middle; it is not counted among its own dependencies.
    EXPECT_EQ(all.size(), 2u);
    EXPECT_EQ(all.count_one(source->GetInstanceID()), 1u);

    GetCustomRenderTextureManager().Update(true);
    Device().ClearRecord();
    // Requested in exactly the wrong order, so the expected order can only come from the
    // dependencies.
    reader->Update();
    middle->Update();
    source->Update();
    GetCustomRenderTextureManager().Update(true);
    const dynamic_array<core::string> viewports = Device().RecordOf("SetViewport");
    // Further viewports may follow; only the first three are compared.
    ASSERT_GE(viewports.size(), 3u);
    EXPECT_STREQ(viewports[0].c_str(), "SetViewport(0,0,16,16)");
    EXPECT_STREQ(viewports[1].c_str(), "SetViewport(0,0,24,24)");
    EXPECT_STREQ(viewports[2].c_str(), "SetViewport(0,0,32,32)");
}

// The double buffer is made on the first tick as "<name>_2", hidden, with the
// texture's description, and replaced when the texture's size changes.
TEST_F(CustomRenderTextureTest, TheDoubleBufferFollowsTheTexturesSize)
{
    CustomRenderTexture* texture = Make("Water", 32, 16);
    texture->SetDoubleBuffered(true);
    texture->Tick(0.0f);
    RenderTexture* buffer = texture->GetDoubleBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_STREQ(buffer->GetName(), "Water_2");
    EXPECT_EQ(buffer->GetHideFlags(), Object::kHideAndDontSave);
    EXPECT_EQ(buffer->GetWidth(), 32);
    EXPECT_TRUE(buffer->IsCreated());
    // The ID is kept rather than the pointer, because the buffer is destroyed later and its
    // address could be used again.
    const int firstID = buffer->GetInstanceID();
    // A tick without a change must keep the buffer instead of making a new one.
    texture->Tick(0.0f);
    EXPECT_EQ(texture->GetDoubleBuffer()->GetInstanceID(), firstID);

    texture->Release();
    texture->SetWidth(64);
    texture->Tick(0.0f);
    ASSERT_NE(texture->GetDoubleBuffer(), nullptr);
    EXPECT_NE(texture->GetDoubleBuffer()->GetInstanceID(), firstID);
    EXPECT_EQ(texture->GetDoubleBuffer()->GetWidth(), 64);
    // The old buffer must be destroyed, not merely replaced in the texture.
    EXPECT_EQ(InstanceIDToObject(firstID), nullptr);

    texture->SetDoubleBuffered(false);
    // Switching the double buffer off takes effect at the next tick, which drops the buffer.
    texture->Tick(0.0f);
    EXPECT_EQ(texture->GetDoubleBuffer(), nullptr);
}

// In real time a texture updates once its period has accumulated.
TEST_F(CustomRenderTextureTest, ARealTimeTextureWaitsForItsPeriod)
{
    CustomRenderTexture* texture = Make("timed", 8, 8);
    texture->SetUpdateMode(CustomRenderTexture::kUpdateRealtime);
    texture->SetUpdatePeriod(0.5f);
    // The sums are 0.25, 0.375 and 0.5, where reaching the period is enough, then 0.375 and 0.625
    // after the restart. All the deltas are exact in binary, so the comparison at 0.5 does not
    // suffer from rounding.
    const struct
    {
        float delta;
        bool updates;
    } frames[] = {{0.25f, false}, {0.125f, false}, {0.125f, true}, {0.375f, false}, {0.25f, true}};
    for (const auto& frame : frames)
    {
        texture->Tick(frame.delta);
        // Asked once after every tick. The false in the fourth frame shows that an update uses up
        // the accumulated time.
        EXPECT_EQ(texture->UpdateSlices(), frame.updates);
    }
}
