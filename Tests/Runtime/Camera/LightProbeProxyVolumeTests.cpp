/*
 * Checks proxy volumes, which sample light probes on a grid and publish the result as 3D textures
 * for rendering. An update works out a volume's box, then its resolution, then, if the volume is
 * marked, blends the probes in jobs into the spare one of two buffers and switches to it. Some
 * tests call single steps of that path and others run the manager's whole Update(). The fixture
 * supplies a recording device, adjusted capabilities and any missing managers. Tests that need a
 * blend also install a small probe set through the lightmap settings.
 */
#include "Runtime/Camera/LightProbeProxyVolume.h"

#include "Runtime/Camera/LightProbeProxyVolumeManager.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"
#include "Tests/Runtime/Graphics/Mesh/MeshTestDevice.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace graphicstests;

namespace
{
// Four probes around the origin with the same coefficients, so any weights
// summing to one give those coefficients back.
struct ProbeSet
{
    // One cell whose zero matrix gives every position the weights (0, 0, 0,
    // 1), so the walk never leaves it (its neighbours are itself).
    LightProbes::LightProbeData data{kMemTempAlloc};
    // Owned here; contexts filled from this set only borrow it.
    SphericalHarmonicsL2 baked[4];

    ProbeSet()
    {
        Tetrahedron& cell = data.m_Tetrahedralization.m_Tetrahedra.emplace_back();
        for (int k = 0; k < 4; ++k)
        {
            cell.indices[k] = k;
            cell.neighbors[k] = 0;
        }
        // The fourth weight is one minus the other three, so zero rows give it the value 1. The
        // cast to void* lets memset write over a class type.
        std::memset(static_cast<void*>(&cell.matrix), 0, sizeof(cell.matrix));
        for (int k = 0; k < 4; ++k)
            data.m_Positions.push_back(Vector3f(float(k), 0, 0));
        // A distinct value in each slot, sh[i] = i + 1, shows in a texel which coefficient it came
        // from.
        for (SphericalHarmonicsL2& sh : baked)
            for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
                sh.sh[i] = float(i + 1);
    }
    // Stores pointers only, so the set must outlive the context.
    void Fill(LightProbeContext& context) const
    {
        context.probeData = &data;
        context.bakedCoefficients = baked;
        context.bakedCount = 4;
    }
};
// The probes as the active lightmap settings name them, for the test's length.
struct ActiveProbes
{
    // The settings find the asset by instance ID, so the asset is created first. The set's data is
    // handed to the asset together with one occlusion entry for each of the four probes.
    explicit ActiveProbes(const ProbeSet& set)
    {
        asset = NewPlayerTestObject<LightProbes>();
        dynamic_array<SphericalHarmonicsL2> coefficients(kMemTempAlloc);
        coefficients.assign(set.baked, set.baked + 4);
        asset->SetBakedData(set.data, coefficients, dynamic_array<LightProbeOcclusion>(4, kMemTempAlloc));
        settings = NewPlayerTestObject<LightmapSettings>();
        settings->SetLightProbesInstanceID(asset->GetInstanceID());
        // Without realtime lightmaps whatever LOD groups the process holds.
        settings->GetSharedData().giSettings.m_EnableRealtimeLightmaps = false;
        // Whatever settings were active are remembered, so the destructor can put them back.
        saved = GetManagerPtrFromContext(kLightmapSettings);
        SetManagerPtrInContext(kLightmapSettings, settings);
    }
    // Undoes the constructor in reverse: the old settings return before the temporary ones are
    // destroyed, and the asset goes last because the settings refer to it.
    ~ActiveProbes()
    {
        SetManagerPtrInContext(kLightmapSettings, saved);
        DestroySingleObject(settings);
        DestroySingleObject(asset);
    }

    LightProbes* asset = nullptr;
    LightmapSettings* settings = nullptr;
    Object* saved = nullptr;
};

// A recording device whose renderer code the test picks.
int s_Renderer = 16;

// Gives each test a device and capabilities under its control and undoes both afterwards. It
// creates a manager only where none exists and remembers that in a flag, so that TearDown leaves
// managers alone that were there before.
class ProxyVolumeTest : public meshtests::RecordingDeviceTest
{
protected:
    void SetUp() override
    {
        EnsureGraphicsObjectClasses();
        meshtests::RecordingDeviceTest::SetUp();
        // The factory captures nothing and reads s_Renderer when it is called, so a test can
        // change the variable and create the device again to get another renderer code.
        ASSERT_NE(ReplaceGfxDevice([](GfxDeviceRenderer) -> GfxDevice* {
                      return VORLA_NEW(meshtests::DeclaringRecordingDevice, kMemGfxDevice)(GfxDeviceRenderer(s_Renderer));
                  }),
                  nullptr);
        // Saved before the overrides below, and written back whole in TearDown.
        m_Caps = GetGraphicsCaps();
        GetGraphicsCaps().has3DTextures = true;
        GetGraphicsCaps().supportsTextureFormat[kTexFormatARGBFloat] = true;
        // Rules out sizes that are not powers of two; the failing-texture test depends on it.
        GetGraphicsCaps().npotTextureSupport = 0;
        if (GetLightProbeProxyVolumeManagerPtr() == nullptr)
        {
            LightProbeProxyVolumeManager::InitializeClass();
            m_OwnManager = true;
        }
        m_Settings = NewPlayerTestObject<GraphicsSettings>();
        m_Settings->Reset();
        // A copy, so the change takes effect only once it is written back with SetTierSettings.
        TierGraphicsSettings tier = m_Settings->GetActiveTierSettings();
        tier.enableLPPV = true;
        m_Settings->SetTierSettings(GetGraphicsCaps().activeTier, tier);
        SetManagerPtrInContext(kGraphicsSettings, m_Settings);
        if (GetRenderManagerPtr() == nullptr)
        {
            RenderManager::InitializeClass();
            m_OwnRenderManager = true;
        }
    }
    void TearDown() override
    {
        // Objects go first, while the managers their components are registered with still exist.
        for (GameObject* go : m_Objects)
            DestroyGameObject(go);
        // The variable outlives the test, so the next one must find the default again.
        s_Renderer = 16;
        SetManagerPtrInContext(kGraphicsSettings, nullptr);
        DestroySingleObject(m_Settings);
        if (m_OwnRenderManager)
            RenderManager::CleanupClass();
        if (m_OwnManager)
            LightProbeProxyVolumeManager::CleanupClass();
        GetGraphicsCaps() = m_Caps;
        meshtests::RecordingDeviceTest::TearDown();
    }

    // The volume belongs to its game object, which TearDown destroys through m_Objects.
    LightProbeProxyVolume* NewVolume(const char* name, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* go = NewActiveGameObject(name);
        go->QueryComponent<Transform>()->SetPosition(position);
        m_Objects.push_back(go);
        return AddNew<LightProbeProxyVolume>(*go);
    }

    // Custom resolution mode takes the counts as given instead of deriving them from box and
    // density. Axes left out get one cell.
    LightProbeProxyVolume* NewFixedVolume(const char* name, uint32_t x, uint32_t y = 1, uint32_t z = 1)
    {
        LightProbeProxyVolume* volume = NewVolume(name);
        volume->m_ResolutionMode = LightProbeProxyVolume::kResolutionCustom;
        volume->m_FixedResolution[0] = x;
        volume->m_FixedResolution[1] = y;
        volume->m_FixedResolution[2] = z;
        return volume;
    }

    // A mesh renderer that asks for a proxy volume, with the bounds given
    // as they would be after the renderers' update.
    MeshRenderer* NewVolumeRenderer(GameObject& parent, const char* name, const AABB& world)
    {
        GameObject* go = NewActiveGameObject(name);
        go->QueryComponent<Transform>()->SetParent(parent.QueryComponent<Transform>());
        go->QueryComponent<Transform>()->SetPosition(world.m_Center);
        MeshRenderer* renderer = AddNew<MeshRenderer>(*go);
        // Usage 2 is what makes the renderer count for a volume; a test below sets 1 to get one
        // that does not.
        renderer->GetRendererData().SetFlagBits(kLightProbeUsageMask, kLightProbeUsageShift, 2);
        // The renderers' own update does not run in these tests, so the cached bounds are written
        // by hand.
        TransformInfo& info = renderer->GetWritableTransformInfo();
        info.worldMatrix.SetTranslate(world.m_Center);
        info.worldAABB = world;
        // The transform sits at the centre of the world box and is not scaled, so the local box is
        // centred on the origin with the same extent.
        info.localAABB = AABB(Vector3f(0, 0, 0), world.m_Extent);
        return renderer;
    }

    GraphicsCaps m_Caps;
    GraphicsSettings* m_Settings = nullptr;
    bool m_OwnManager = false;
    bool m_OwnRenderManager = false;
    std::vector<GameObject*> m_Objects;
};
} // namespace

TEST_F(ProxyVolumeTest, DensityResolutionIsTheNearestPowerOfTwo)
{
    struct Case
    {
        float size;
        uint32_t expected;
    };
    // A damaged box (huge or not a number) must not overflow the conversion.
    const Case cases[] = {{3.0f, 4},   {5.0f, 4},   {6.0f, 8}, {0.1f, 1}, {12.0f, 16}, {100.0f, 32},
                          {1e30f, 32}, {std::numeric_limits<float>::quiet_NaN(), 1}};
    LightProbeProxyVolume* volume = NewVolume("density");
    volume->m_BoundingBoxMode = LightProbeProxyVolume::kBoundsCustom;
    volume->m_ProbeDensity = 1.0f;
    for (const Case& c : cases)
    {
        volume->m_CustomBoxSize = Vector3f(c.size, c.size, c.size);
        // The box must come first, since the resolution is derived from its size.
        GetLightProbeProxyVolumeManager().UpdateBoundingBox(*volume);
        GetLightProbeProxyVolumeManager().UpdateResolution(*volume);
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(volume->m_Resolution[axis], c.expected) << "size " << c.size;
    }
}

TEST_F(ProxyVolumeTest, FixedResolutionAboveTheCapIsStoredCappedAndMarksEveryUpdate)
{
    // Covers both limits and a value within them: 64 is stored as 32, 0 as 1, and 2 as it is.
    LightProbeProxyVolume* volume = NewFixedVolume("fixed", 64, 0, 2);
    for (int update = 0; update < 3; ++update)
    {
        // Cleared by hand, so that a set flag can only come from the call below. The stored 32
        // differs from the requested 64 every time, so each update counts as a change.
        volume->m_NeedsBlend = false;
        GetLightProbeProxyVolumeManager().UpdateResolution(*volume);
        EXPECT_EQ(volume->m_Resolution[0], 32u);
        EXPECT_EQ(volume->m_Resolution[1], 1u);
        EXPECT_EQ(volume->m_Resolution[2], 2u);
        EXPECT_TRUE(volume->m_NeedsBlend) << "update " << update;
    }
    // Within the cap the second update finds nothing changed.
    volume->m_FixedResolution[0] = 8;
    GetLightProbeProxyVolumeManager().UpdateResolution(*volume);
    // The call above went from 32 to 8, a real change, so the flag is cleared once more before the
    // call that matters.
    volume->m_NeedsBlend = false;
    // The y axis still asks for 0 here. Raising it to 1 does not count as a change, unlike cutting
    // 64 down to 32.
    GetLightProbeProxyVolumeManager().UpdateResolution(*volume);
    EXPECT_FALSE(volume->m_NeedsBlend);
}

TEST_F(ProxyVolumeTest, FixedResolutionAboveTheCapIsReblendedInEveryUpdate)
{
    ProbeSet probes;
    ActiveProbes active(probes);
    LightProbeProxyVolume* volume = NewFixedVolume("fixed 64", 64);
    // Each blend writes the buffer rendering does not use, then shows it.
    for (uint32_t update = 0; update < 4; ++update)
    {
        GetLightProbeProxyVolumeManager().Update();
        // Starting from buffer 0, the four updates show 1, 0, 1, 0.
        EXPECT_EQ(volume->m_CurrentBuffer, (update + 1) % 2) << "update " << update;
        // The resolution step marks the volume and the blend in the same Update() clears the mark.
        EXPECT_FALSE(volume->m_NeedsBlend);
    }
    const Texture3D* texture = volume->GetCombinedTexture(volume->m_CurrentBuffer);
    ASSERT_NE(texture, nullptr);
    // A cell takes four texels, laid out along x, so the width is four times the capped 32 cells.
    EXPECT_EQ(texture->GetDataWidth(), 4 * 32);
    // Within the cap the volume rests.
    volume->m_FixedResolution[0] = 32;
    GetLightProbeProxyVolumeManager().Update();
    // Read after one update at the new setting, so only the second update is tested for rest.
    const uint32_t rested = volume->m_CurrentBuffer;
    GetLightProbeProxyVolumeManager().Update();
    EXPECT_EQ(volume->m_CurrentBuffer, rested);
}

TEST_F(ProxyVolumeTest, NeverSetCustomBoxTakesTheHierarchysLocalBox)
{
    LightProbeProxyVolume* volume = NewVolume("custom", Vector3f(1, 0, 0));
    // The volume stands at x = 1, so the local values expected below are the world values minus 1
    // on that axis.
    NewVolumeRenderer(volume->GetGameObject(), "a", AABB(Vector3f(2, 0, 0), Vector3f(1, 1, 1)));
    NewVolumeRenderer(volume->GetGameObject(), "b", AABB(Vector3f(4, 1, 0), Vector3f(0.5f, 0.5f, 0.5f)));
    volume->m_BoundingBoxMode = LightProbeProxyVolume::kBoundsCustom;
    GetLightProbeProxyVolumeManager().UpdateBoundingBox(*volume);
    // World x from 1 to 4.5 is local 0 to 3.5; y from -1 to 1.5; z from -1 to 1.
    EXPECT_EQ(volume->m_CustomBoxSize, Vector3f(3.5f, 2.5f, 2.0f));
    // The middle of each span: (0 + 3.5) / 2 = 1.75 and (-1 + 1.5) / 2 = 0.25.
    EXPECT_EQ(volume->m_CustomBoxCenter, Vector3f(1.75f, 0.25f, 0.0f));
    // The local box holds half the custom size around zero. The custom centre shows up in the
    // world box: 1 + 1.75 = 2.75.
    EXPECT_EQ(volume->m_LocalBox.m_Center, Vector3f(0, 0, 0));
    EXPECT_EQ(volume->m_LocalBox.m_Extent, Vector3f(1.75f, 1.25f, 1.0f));
    EXPECT_EQ(volume->m_WorldBox.m_Center, Vector3f(2.75f, 0.25f, 0.0f));
    // A size set once stays.
    volume->m_CustomBoxSize = Vector3f(1, 1, 1);
    // The renderers would still give 3.5 x 2.5 x 2, but a size other than zero is taken as set and
    // is not replaced.
    GetLightProbeProxyVolumeManager().UpdateBoundingBox(*volume);
    EXPECT_EQ(volume->m_CustomBoxSize, Vector3f(1, 1, 1));
}

TEST_F(ProxyVolumeTest, HierarchyWithoutVolumeRenderersGivesAUnitCube)
{
    LightProbeProxyVolume* volume = NewVolume("empty", Vector3f(3, 0, 0));
    // It has no renderer, so it adds nothing to the box and serves only as a position.
    GameObject* leaf = NewActiveGameObject("leaf");
    leaf->QueryComponent<Transform>()->SetParent(volume->GetGameObject().QueryComponent<Transform>());
    leaf->QueryComponent<Transform>()->SetPosition(Vector3f(5, 6, 7));
    GetLightProbeProxyVolumeManager().UpdateBoundingBox(*volume);
    EXPECT_EQ(volume->m_LocalBox.m_Center, Vector3f(0, 0, 0));
    EXPECT_EQ(volume->m_LocalBox.m_Extent, Vector3f(0.5f, 0.5f, 0.5f));
    // In world space around the first leaf met.
    volume->m_BoundingBoxMode = LightProbeProxyVolume::kBoundsAutomaticWorld;
    GetLightProbeProxyVolumeManager().UpdateBoundingBox(*volume);
    // The leaf's position is used, not the volume's own (3, 0, 0).
    EXPECT_EQ(volume->m_LocalBox.m_Center, Vector3f(5, 6, 7));
    EXPECT_EQ(volume->m_LocalBox.m_Extent, Vector3f(0.5f, 0.5f, 0.5f));
}

TEST_F(ProxyVolumeTest, AnyBoundsModeButLocalAndCustomWorksInWorldSpace)
{
    // No renderers: the unit cube, around the volume's origin in its local
    // space (scaled by 2 into the world, 2 probes an axis), or around its
    // world position as it is (1 probe).
    LightProbeProxyVolume* volume = NewVolume("modes", Vector3f(1, 0, 0));
    // The scale separates the two spaces. A local half extent of 0.5 becomes 1 in the world, which
    // makes an axis 2 units long and gives 2 probes; in world space the cube stays 1 unit long and
    // gets 1.
    volume->GetGameObject().QueryComponent<Transform>()->SetLocalScale(Vector3f(2, 2, 2));
    struct Case
    {
        int mode;
        bool local;
        Vector3f localCenter;
        float worldExtent;
        uint32_t resolution;
    };
    // The values 3 and -1 must take the same path as mode 1, so a damaged stored mode still gives
    // a usable box.
    const Case cases[] = {{0, true, Vector3f(0, 0, 0), 1.0f, 2},
                          {1, false, Vector3f(1, 0, 0), 0.5f, 1},
                          {3, false, Vector3f(1, 0, 0), 0.5f, 1},
                          {-1, false, Vector3f(1, 0, 0), 0.5f, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        volume->m_BoundingBoxMode = LightProbeProxyVolume::BoundingBoxMode(c.mode);
        GetLightProbeProxyVolumeManager().UpdateBoundingBox(*volume);
        GetLightProbeProxyVolumeManager().UpdateResolution(*volume);
        EXPECT_EQ(volume->IsLocalSpace(), c.local);
        EXPECT_EQ(volume->m_LocalBox.m_Center, c.localCenter);
        EXPECT_EQ(volume->m_WorldBox.m_Center, Vector3f(1, 0, 0));
        EXPECT_EQ(volume->m_WorldBox.m_Extent, Vector3f(c.worldExtent, c.worldExtent, c.worldExtent));
        EXPECT_EQ(volume->m_Resolution[0], c.resolution);
        Matrix4x4f localToWorld;
        // The return value tells whether the volume has a local space of its own. If not, the
        // matrix is still written, as the identity.
        EXPECT_EQ(volume->GetLocalToWorldMatrix(localToWorld), c.local);
        if (!c.local)
        {
            // Compares bytes, so even a negative zero would fail.
            EXPECT_EQ(0, std::memcmp(&localToWorld, &Matrix4x4f::identity, sizeof(localToWorld)));
        }
    }
}

TEST_F(ProxyVolumeTest, TheBlendStartsAtTheFirstVolumeRenderersCellEvenWhenUnset)
{
    LightProbeProxyVolume* volume = NewVolume("start");
    GameObject& root = volume->GetGameObject();
    // Bounds are the same for all four renderers, because only their order, state and cell index
    // matter here.
    const AABB bounds(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    MeshRenderer* plain = NewVolumeRenderer(root, "plain", bounds);
    // Overrides the usage set by the helper, so this renderer is passed over. The cell indices 2,
    // 3, 4 and 5 all differ, so the result shows which renderer was read.
    plain->GetRendererData().SetFlagBits(kLightProbeUsageMask, kLightProbeUsageShift, 1);
    plain->GetRendererData().lightProbeTetIndex = 2;
    MeshRenderer* inactive = NewVolumeRenderer(root, "inactive", bounds);
    inactive->GetRendererData().lightProbeTetIndex = 3;
    inactive->GetGameObject().Deactivate();
    MeshRenderer* unset = NewVolumeRenderer(root, "unset", bounds);
    unset->GetRendererData().lightProbeTetIndex = -1;
    MeshRenderer* later = NewVolumeRenderer(root, "later", bounds);
    later->GetRendererData().lightProbeTetIndex = 5;
    const Transform& transform = *root.QueryComponent<Transform>();

    // The first counting renderer (past a plain one and an inactive one) has no cell yet.
    int index = -1;
    LightProbeProxyVolumeUtils::FindTetrahedronIndex(transform, index);
    // The search stops at the first renderer that counts, even though its index is -1. Going on to
    // the next one would have given 5.
    EXPECT_EQ(index, -1);
    unset->GetRendererData().lightProbeTetIndex = 4;
    LightProbeProxyVolumeUtils::FindTetrahedronIndex(transform, index);
    EXPECT_EQ(index, 4);
    // None at all: the index stays.
    unset->GetGameObject().Deactivate();
    later->GetGameObject().Deactivate();
    // A value that no renderer holds, so an unwanted write would show.
    index = 9;
    LightProbeProxyVolumeUtils::FindTetrahedronIndex(transform, index);
    EXPECT_EQ(index, 9);
}

TEST_F(ProxyVolumeTest, SixtyFiveCellsGiveJobsOfSixtyFourAndOne)
{
    LightProbeProxyVolume* volume = NewVolume("jobs", Vector3f(10, 0, 0));
    // 5 * 13 * 1 = 65 cells, one more than a job takes.
    volume->m_Resolution[0] = 5;
    volume->m_Resolution[1] = 13;
    volume->m_Resolution[2] = 1;
    // Each extent is half the cell count, which makes the cells one unit wide.
    volume->m_LocalBox = AABB(Vector3f(0, 0, 0), Vector3f(2.5f, 6.5f, 0.5f));
    volume->m_ProbePositionMode = LightProbeProxyVolume::kProbePositionCellCenter;
    LightProbeContext context;
    dynamic_array<BlendProbesJobInput*> inputs(kMemTempAlloc);
    PrepareBlendJobInputs(*volume, context, 7, nullptr, nullptr, inputs);
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0]->cells.size(), 64u);
    EXPECT_EQ(inputs[1]->cells.size(), 1u);
    // The starting cell passed in reaches the second job too, not just the first.
    EXPECT_EQ(inputs[1]->startTetrahedron, 7);
    // The last cell (x 4, y 12): unit cells from the box corner, moved to world space.
    const BlendProbesJobInput::ProbeData& last = inputs[1]->cells[0];
    // Cell centres lie half a unit in: x is -2.5 + 4.5 = 2 plus the volume's 10, y is -6.5 + 12.5
    // = 6, z is -0.5 + 0.5 = 0.
    EXPECT_EQ(last.position, Vector3f(10 + 2.0f, 6.0f, 0.0f));
    // A row is 4 * 5 = 20 texels wide, so row 12 starts at 240 and this cell at 244. Its other
    // three texels follow one block of 5 apart, at 249, 254 and 259.
    const uint32_t first = 12 * 4 * 5 + 4;
    EXPECT_EQ(last.texels[0], first);
    EXPECT_EQ(last.texels[1], first + 5);
    EXPECT_EQ(last.texels[2], first + 10);
    EXPECT_EQ(last.texels[3], first + 15);
    // The caller owns the prepared inputs and must delete them with the label used here.
    for (BlendProbesJobInput* input : inputs)
        VORLA_DELETE(input, kMemTempJobAlloc);
}

TEST_F(ProxyVolumeTest, TexelsRotateWithoutFourFloatTextures)
{
    ProbeSet probes;
    BlendProbesJobInput input(kMemTempAlloc);
    probes.Fill(input.context);
    // One cell is enough, and its position does not matter, since the probe set gives the same
    // weights everywhere. Its four texels fill the 16 floats of the buffer.
    input.cells.push_back(BlendProbesJobInput::ProbeData{Vector3f(0.1f, 0.1f, 0.1f), {0, 1, 2, 3}});
    float pixels[16];
    input.combined = pixels;
    BlendProbesJobInput* inputs[] = {&input};
    // Channel c: (sh[9c + 3], sh[9c + 1], sh[9c + 2], sh[9c] - sh[9c + 6]) of sh[i] = i + 1.
    const float expected[4][4] = {{4, 2, 3, -6}, {13, 11, 12, -6}, {22, 20, 21, -6}, {1, 1, 1, 1}};
    for (bool fourFloat : {true, false})
    {
        // The job looks at this capability when it runs, so the same input can be used for both
        // layouts.
        GetGraphicsCaps().supportsTextureFormat[kTexFormatARGBFloat] = fourFloat;
        // Clears the first pass, so its values cannot pass for results of the second.
        std::memset(pixels, 0, sizeof(pixels));
        BlendLightProbesJob(inputs, 0);
        for (int t = 0; t < 4; ++t)
        {
            const float* e = expected[t];
            const float order[4] = {e[0], e[1], e[2], e[3]};
            // The last lane moves to the front: red (4, 2, 3, -6) is stored as (-6, 4, 2, 3). The
            // -6 is sh[0] - sh[6] = 1 - 7.
            const float rotated[4] = {e[3], e[0], e[1], e[2]};
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(pixels[t * 4 + k], fourFloat ? order[k] : rotated[k]) << "texel " << t << " lane " << k;
        }
    }
}

TEST_F(ProxyVolumeTest, OnlyTheListedRenderersSupportTheVolumes)
{
    struct Case
    {
        int renderer;
        bool supported;
    };
    const Case cases[] = {{8, false}, {11, false}, {16, true}, {2, true}, {17, true}};
    for (const Case& c : cases)
    {
        // The code is fixed when a device is created, so the old device goes before the variable
        // changes and a new one is made.
        DestroyGfxDevice();
        s_Renderer = c.renderer;
        ASSERT_NE(InitializeGfxDevice(), nullptr);
        // Set again for each new device, so that the renderer code alone decides the result.
        GetGraphicsCaps().has3DTextures = true;
        GetGraphicsCaps().supportsTextureFormat[kTexFormatARGBFloat] = true;
        EXPECT_EQ(LightProbeProxyVolume::HasHardwareSupport(), c.supported) << "renderer " << c.renderer;
    }
    // The device left from the loop has code 17, which is supported, so only the missing 3D
    // textures can turn the answer to false.
    GetGraphicsCaps().has3DTextures = false;
    EXPECT_FALSE(LightProbeProxyVolume::HasHardwareSupport());
}

TEST_F(ProxyVolumeTest, UpdateBlendsIntoTheBufferRenderingDoesNotUseAndPublishesIt)
{
    ProbeSet probes;
    ActiveProbes active(probes);
    LightProbeProxyVolume* volume = NewFixedVolume("blend", 2, 2, 2);
    // The player's renderer update runs the manager last.
    GetRenderManager().UpdateAllRenderers();
    // A reference to the manager's own context, which later updates rewrite.
    const LightProbeProxyVolumeContext& context = GetLightProbeProxyVolumeManager().GetContext();
    ASSERT_TRUE(context.usable);
    ASSERT_EQ(context.samples.size(), 1u);
    // The handle is the volume's place in the manager's list, and its sample has the same index.
    EXPECT_EQ(volume->m_Handle, 0);
    // Buffer 0 was current at the start, so the blend went to buffer 1 and then made it current.
    EXPECT_EQ(volume->m_CurrentBuffer, 1u);
    EXPECT_FALSE(volume->m_NeedsBlend);
    const Texture3D* texture = volume->GetCombinedTexture(1);
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->GetName(), "LPPV_CombinedSHCoefficients");
    EXPECT_EQ(texture->GetHideFlags(), Object::kHideAndDontSave);
    // Four texels for each of the 2 cells along x.
    EXPECT_EQ(texture->GetDataWidth(), 8);
    EXPECT_EQ(texture->GetFormat(), kTexFormatARGBFloat);
    // ActiveProbes turns realtime lightmaps off, so there is no realtime texture and the sample
    // below uses the default 3D texture.
    EXPECT_EQ(volume->GetRealtimeTexture(1), nullptr);
    // The sample's box is wider than the volume so that texel centres land on the probes. With 2
    // cells the centres lie halfway from middle to edge, so an extent of 1 puts them at -0.5 and
    // 0.5, the volume's corners.
    const LightProbeProxyVolumeSample& sample = context.samples[0];
    EXPECT_EQ(sample.combinedTexture, texture->GetTextureID());
    EXPECT_EQ(sample.realtimeTexture, builtintex::GetDefaultTexture(kTexDim3D));
    EXPECT_FLOAT_EQ(sample.texelSizeX, 1.0f / 8.0f);
    // Corner probes on a 2-cell axis: the extents double.
    EXPECT_EQ(sample.probeBox.m_Extent, Vector3f(1, 1, 1));
    EXPECT_TRUE(sample.localSpace);
    // Cell (1, 1, 1)'s red texel: index 1 * 8 * 2 + 1 * 8 + 1.
    const float* red = reinterpret_cast<const float*>(texture->GetData()) + (16 + 8 + 1) * 4;
    // Lane 0 holds sh[3] = 4 and lane 3 holds sh[0] - sh[6] = 1 - 7 = -6.
    EXPECT_EQ(red[0], 4.0f);
    EXPECT_EQ(red[3], -6.0f);

    // Nothing changed: no new blend, the same buffer.
    GetLightProbeProxyVolumeManager().Update();
    EXPECT_EQ(volume->m_CurrentBuffer, 1u);
    // Changed probes mark the volume; the next blend writes the other buffer.
    GlobalCallbacks::Get().lightProbesChanged.Invoke();
    // The callback only sets the mark; the blend waits for the next Update().
    EXPECT_TRUE(volume->m_NeedsBlend);
    GetLightProbeProxyVolumeManager().Update();
    EXPECT_EQ(volume->m_CurrentBuffer, 0u);
    // The published sample must follow the switch, or rendering would go on reading the older
    // buffer.
    EXPECT_EQ(GetLightProbeProxyVolumeManager().GetContext().samples[0].combinedTexture,
              volume->GetCombinedTexture(0)->GetTextureID());
}

TEST_F(ProxyVolumeTest, RealtimeTexturesFollowTheRealtimeLightmapsAtTheNextUpdateInAnyRefreshMode)
{
    ProbeSet probes;
    ActiveProbes active(probes);
    LODGroupManager* lods = GetLODGroupManagerPtr();
    ASSERT_NE(lods, nullptr);
    // Entry 0 is reserved: realtime coefficients need a group besides it.
    if (lods->GetLODGroupCount() < 2)
        lods->AddLODGroup();
    LightProbeProxyVolume* volume = NewFixedVolume("realtime", 2, 2, 2);
    volume->m_RefreshMode = LightProbeProxyVolume::kRefreshViaScripting;
    // In this refresh mode the volume has to be marked by hand to get its first blend.
    volume->m_NeedsBlend = true;
    LightProbeProxyVolumeManager& manager = GetLightProbeProxyVolumeManager();
    manager.Update();
    ASSERT_EQ(volume->m_CurrentBuffer, 1u);
    EXPECT_EQ(volume->GetRealtimeTexture(1), nullptr);

    GISettings& gi = active.settings->GetSharedData().giSettings;
    // Only the setting changes and the volume is not marked, so the next Update() has to notice
    // the difference itself.
    gi.m_EnableRealtimeLightmaps = true;
    manager.Update();
    EXPECT_EQ(volume->m_CurrentBuffer, 0u);
    const Texture3D* realtime = volume->GetRealtimeTexture(0);
    ASSERT_NE(realtime, nullptr);
    // Both buffers get a realtime texture at once, although only buffer 0 has been blended so far.
    EXPECT_NE(volume->GetRealtimeTexture(1), nullptr);
    EXPECT_STREQ(realtime->GetName(), "LPPV_RealtimeSHCoefficients");
    EXPECT_EQ(manager.GetContext().samples[0].realtimeTexture, realtime->GetTextureID());
    // Blended: cell 0's occlusion texel (3 X along its row) holds the mask.
    const float* texels = reinterpret_cast<const float*>(realtime->GetData());
    // The row is 8 texels wide with 2 cells to a block, so the fourth block starts at texel 6,
    // which is float 24.
    EXPECT_EQ(texels[6 * 4], 1.0f);
    EXPECT_EQ(texels[6 * 4 + 3], 1.0f);
    // With the textures in place nothing differs any more, so the buffer stays.
    manager.Update();
    EXPECT_EQ(volume->m_CurrentBuffer, 0u);

    gi.m_EnableRealtimeLightmaps = false;
    manager.Update();
    // Turning the setting off also causes one blend, after which neither buffer has a realtime
    // texture.
    EXPECT_EQ(volume->m_CurrentBuffer, 1u);
    EXPECT_EQ(volume->GetRealtimeTexture(0), nullptr);
    EXPECT_EQ(volume->GetRealtimeTexture(1), nullptr);
    EXPECT_EQ(manager.GetContext().samples[0].realtimeTexture, builtintex::GetDefaultTexture(kTexDim3D));
}

TEST_F(ProxyVolumeTest, VolumeWhoseTextureFailsKeepsTheInvalidSampleAndIsNotBlended)
{
    ProbeSet probes;
    ActiveProbes active(probes);
    // 3 cells make a texture 12 texels wide, which is not a power of two and is refused under the
    // fixture's capabilities.
    LightProbeProxyVolume* volume = NewFixedVolume("npot", 3);
    LogCapture log;
    GetLightProbeProxyVolumeManager().Update();
    EXPECT_NE(log.Text().find("NPOT Texture3D is not supported (12x1x1)"), std::string::npos);
    EXPECT_EQ(volume->GetCombinedTexture(0), nullptr);
    EXPECT_EQ(volume->GetCombinedTexture(1), nullptr);
    // The buffer did not switch, which shows that no blend took place.
    EXPECT_EQ(volume->m_CurrentBuffer, 0u);
    const LightProbeProxyVolumeSample& sample = GetLightProbeProxyVolumeManager().GetContext().samples[0];
    EXPECT_EQ(sample.combinedTexture, builtintex::GetDefaultTexture(kTexDim3D));
    EXPECT_EQ(sample.texelSizeX, 1.0f);
    // The invalid sample has an infinite box and the default texture, so the context still has an
    // entry at this volume's index.
    EXPECT_EQ(sample.probeBox.m_Extent.x, std::numeric_limits<float>::infinity());
}

TEST_F(ProxyVolumeTest, UnusableVolumesStillUpdateTheirBoxesButNeverBlend)
{
    // No ActiveProbes here, so there is no probe data to blend.
    LightProbeProxyVolume* volume = NewVolume("unbaked");
    GetLightProbeProxyVolumeManager().Update();
    EXPECT_FALSE(GetLightProbeProxyVolumeManager().GetContext().usable);
    EXPECT_EQ(volume->m_LocalBox.m_Extent, Vector3f(0.5f, 0.5f, 0.5f));
    // The mark is kept, so the volume can be blended once probes are there.
    EXPECT_TRUE(volume->m_NeedsBlend);
    EXPECT_EQ(volume->GetCombinedTexture(0), nullptr);
    EXPECT_EQ(volume->GetCombinedTexture(1), nullptr);
    // A disabled volume leaves the list; with none left the context stays.
    volume->SetEnabled(false);
    EXPECT_TRUE(GetLightProbeProxyVolumeManager().GetVolumes().empty());
    EXPECT_EQ(volume->m_Handle, -1);
    // With no volumes the update leaves the context alone, so it still holds the one sample from
    // before.
    GetLightProbeProxyVolumeManager().Update();
    EXPECT_EQ(GetLightProbeProxyVolumeManager().GetContext().samples.size(), 1u);
}

TEST_F(ProxyVolumeTest, StoredFormIsTheFieldListOfAnIndependentWriterBothWays)
{
    const std::string stored =
        RunCommand("python3 " VORLA_SOURCE_DIR "/Tests/Runtime/Camera/write_probe_components.py volume");
    // The bytes come from a separate script. Comparing the reader and writer only with each other
    // would miss a mistake they share.
    const std::vector<uint8_t> bytes(stored.begin(), stored.end());
    ASSERT_EQ(72u, bytes.size());
    LightProbeProxyVolume* volume = NewPlayerTestObject<LightProbeProxyVolume>();
    volume->Reset();
    // The return value is the number of bytes read, so all 72 must be used up.
    EXPECT_EQ(72u, ReadValue(*volume, bytes));
    EXPECT_EQ(volume->m_BoundingBoxMode, LightProbeProxyVolume::kBoundsCustom);
    EXPECT_EQ(volume->m_ResolutionMode, LightProbeProxyVolume::kResolutionCustom);
    EXPECT_EQ(volume->m_RefreshMode, LightProbeProxyVolume::kRefreshViaScripting);
    // Reading keeps the 64 as stored; the limit of 32 is applied later, when the resolution is
    // updated.
    EXPECT_EQ(volume->m_FixedResolution[0], 64u);
    EXPECT_EQ(volume->m_FixedResolution[2], 5u);
    EXPECT_EQ(volume->m_ProbeDensity, 0.25f);
    EXPECT_EQ(volume->m_CustomBoxSize, Vector3f(1.5f, 2.5f, 3.5f));
    EXPECT_EQ(volume->m_CustomBoxCenter, Vector3f(-1.0f, 0.5f, 4.0f));
    EXPECT_EQ(volume->m_ProbePositionMode, LightProbeProxyVolume::kProbePositionCellCenter);
    // Writing the same object must give the same bytes, which fixes the order and size of the
    // fields in both directions.
    EXPECT_EQ(bytes, WriteValue(*volume));
    // It has no game object, so TearDown does not reach it.
    DestroySingleObject(volume);
}
