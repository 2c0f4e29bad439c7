// The GI overlay's selection and runtime textures over the process's GI
// manager: cycling through the mapping's GI-lit renderers, the sizes of the
// views, and the input-workspace view of a system's lit sample points.
#include "Runtime/GI/Enlighten/OverlayManager.h"

#include "Runtime/GI/Enlighten/EnlightenRuntimeTextures.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Tests/Runtime/GI/Enlighten/GIManagerTestSupport.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using gitests::GIManagerTest;

namespace
{
// The process's manager, which the overlay reaches, on the fixture's settings.
class OverlayTest : public GIManagerTest
{
protected:
    void SetUp() override
    {
        GIManagerTest::SetUp();
        // The process's manager outlives a test, so only the first test to get here creates it. It
        // is separate from the manager the base fixture makes for each test.
        if (EnlightenRuntimeManager::Get() == nullptr)
            EnlightenRuntimeManager::InitializeClass();
        m_Global = EnlightenRuntimeManager::Get();
    }
    void TearDown() override
    {
        // The manager is emptied but not destroyed, since the next test uses it again. This comes
        // first, while the renderers, textures and settings of this test still exist.
        m_Global->Clear();
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        GIManagerTest::TearDown();
    }

    // The renderer is destroyed by TearDown through m_Objects, so a test must not destroy it
    // itself.
    MeshRenderer* NewRenderer()
    {
        MeshRenderer* renderer = NewPlayerTestObject<MeshRenderer>();
        m_Objects.push_back(renderer);
        return renderer;
    }
    // systemId is the index of a system in the mapping, in the order of the AddSystem calls. The
    // remap tables are built from the lists, so they are rebuilt after each new record.
    void AddRecord(MeshRenderer* renderer, int systemId)
    {
        EnlightenRendererInformation record;
        record.renderer = PPtr<Object>(renderer);
        record.systemId = systemId;
        Mapping().GetRenderers().push_back(record);
        Mapping().BuildRemapTables();
    }

    EnlightenRuntimeManager* m_Global = nullptr;
    // Objects the test owns, both renderers and the textures it had created; TearDown destroys
    // them before the settings go.
    std::vector<Object*> m_Objects;
};

// One 10 x 1 system: ten sample points along x, facing +z.
GIPrecompute::WrittenScene WriteTenPointSystem(const std::string& folder)
{
    // The output of 10 x 1 texels gives one sample point for each texel, and the tests below rely
    // on that count of ten.
    GIPrecompute::SceneDesc desc;
    std::string error;
    EXPECT_TRUE(GIPrecompute::ParseScene("system A 10 1 0.5 0.5 0.5\nquad 0 0 0  1 0 0  0 1 0  0 0 1 1\n", desc, error))
        << error;
    GIPrecompute::WrittenScene written;
    EXPECT_TRUE(GIPrecompute::WriteScene(desc, folder, written, error)) << error;
    return written;
}
} // namespace

TEST_F(OverlayTest, CyclingStepsWrapBothWaysAndSelectTheEntrysObjectAndSystem)
{
    gitests::AddAtlas(Mapping(), 16, Hash128(1, 1));
    gitests::AddSystem(Mapping(), 0, 0, 0, Hash128(10, 1), Hash128(20, 1));
    gitests::AddSystem(Mapping(), 0, 4, 0, Hash128(10, 2), Hash128(20, 2));
    MeshRenderer* renderers[3] = {NewRenderer(), NewRenderer(), NewRenderer()};
    AddRecord(renderers[0], 0);
    AddRecord(renderers[1], 0);
    AddRecord(renderers[2], 1);
    // Indexed by renderer: the first two share system 0. The overlay selects by input hash, the
    // (10, n) values, and not by radiosity hash, the (20, n) values.
    const Hash128 systemOf[3] = {Hash128(10, 1), Hash128(10, 1), Hash128(10, 2)};

    OverlayManager overlay;
    struct Case
    {
        int step;
        int index;
    };
    // Every step continues from the index the one before it left, starting at 0, and wraps at
    // three renderers. From 1 a step of 4 gives 5, which wraps to 2; from there a step of -4 gives
    // -2, which wraps to 1. A step of 0 stays where it is.
    const Case steps[] = {{1, 1}, {1, 2}, {1, 0}, {-1, 2}, {-1, 1}, {4, 2}, {-4, 1}, {0, 1}};
    for (const Case& c : steps)
    {
        overlay.DoCycleSkipInstances(c.step);
        ASSERT_EQ(c.index, overlay.GetCycleIndex()) << "step " << c.step;
        EXPECT_EQ(renderers[c.index]->GetInstanceID(), overlay.GetSelectedObject().GetInstanceID());
        EXPECT_EQ(systemOf[c.index], overlay.GetSelectedSystem());
    }
}

// The mapping has no renderer records, so there is no count to wrap by, and the index must stay 0.
TEST_F(OverlayTest, WithoutGILitObjectsCyclingSelectsNothing)
{
    OverlayManager overlay;
    overlay.DoCycleSkipInstances(1);
    EXPECT_EQ(0, overlay.GetCycleIndex());
    EXPECT_TRUE(overlay.GetSelectedObject().IsNull());
}

TEST_F(OverlayTest, InputWorkspaceViewHoldsTheLitPointsRowByRowAndOnlyRuntimeViewsGetATexture)
{
    const std::string folder = MakeTestFolder("gi-overlay");
    const GIPrecompute::WrittenScene written = WriteTenPointSystem(folder);
    ASSERT_EQ(1u, written.systems.size());
    // The buffer of 30 floats, the 3 x 4 view and the two spare texels checked below all follow
    // from ten points.
    ASSERT_EQ(10, written.systems[0].pointCount);
    const Hash128 input = written.systems[0].inputSystemHash;
    gitests::AddAtlas(Mapping(), 16, Hash128(1, 1));
    gitests::AddSystem(Mapping(), 0, 0, 0, input, written.systems[0].radiositySystemHash);
    // The sync loads the systems listed in the mapping, so the atlas and the system have to be
    // added before it.
    m_Global->SyncRuntimeData(1, false, core::string(folder.c_str()));
    HLRTManager* kit = m_Global->GetUpdateManager();
    ASSERT_NE(nullptr, kit);

    // A point light off the system's end: each point gets a different amount.
    Enlighten::PointLight light;
    light.m_Type = Enlighten::LIGHT_TYPE_POINT;
    light.m_Guid = Geo::GeoGuid{5, 5};
    const float intensity[4] = {0.9f, 0.6f, 0.3f, 1};
    // The quad spans x from 0 to 1 and faces +z, so this places the light slightly in front of its
    // plane and beyond its last point.
    const float position[4] = {1.2f, 0.5f, 0.3f, 1};
    std::memcpy(light.m_Intensity, intensity, sizeof(intensity));
    std::memcpy(light.m_Position, position, sizeof(position));
    light.m_Radius = 1.5f;
    kit->EnqueueCommand(Enlighten::UpdateLightCommandGeneric<Enlighten::PointLight>(light));
    // The light is only queued until here; the update has to take it up before the lighting is
    // copied out below.
    kit->Update();

    struct SizeCase
    {
        GITextureType type;
        bool has;
        int width, height;
    };
    // Ten points fill four rows of three with two texels left over, while the other runtime views
    // use the system's output size of 10 x 1. Baked is no runtime view and reports no size.
    const SizeCase sizes[] = {{kGITextureTypeInputWorkspace, true, 3, 4},
                              {kGITextureTypeIrradiance, true, 10, 1},
                              {kGITextureTypeCharting, true, 10, 1},
                              {kGITextureTypeBaked, false, 0, 0}};
    for (const SizeCase& c : sizes)
    {
        int width = 0, height = 0;
        EXPECT_EQ(c.has, GetRuntimeTextureSize(input, c.type, width, height)) << c.type;
        // Width and height are packed into one number, 304 for 3 x 4 and 1001 for 10 x 1. For a
        // type without a size both must still be the 0 they were set to.
        EXPECT_EQ(c.has ? c.width * 100 + c.height : 0, width * 100 + height) << c.type;
    }

    // Three floats for each of the ten points. The copy command holds a pointer to this buffer, so
    // it must stay alive until FlushCommands has run the copy.
    std::vector<float> lighting(30, -1.0f);
    kit->EnqueueCommand(Enlighten::CopyInputLightingBufferInfo{Geo::GeoGuid{input.hashData.u64[0], input.hashData.u64[1]},
                                                               lighting.data(), 10});
    kit->FlushCommands();
    Texture2D* texture = dynamic_instanceID_cast<Texture2D>(m_Global->CreateRuntimeTexture(input, kGITextureTypeInputWorkspace));
    ASSERT_NE(nullptr, texture);
    // Handed to TearDown before the next ASSERT, which would leave the test at once and leak the
    // texture.
    m_Objects.push_back(texture);
    ASSERT_EQ(3, texture->GetDataWidth());
    ASSERT_EQ(4, texture->GetDataHeight());
    ColorRGBA32 texels[12];
    ASSERT_TRUE(texture->GetPixels32(0, texels, 12));
    // Point i sits in texel i, counted along the rows: point 4 is the middle texel of the second
    // row, as 4 = 1 * 3 + 1.
    for (int i = 0; i < 10; ++i)
    {
        // Clamps to 0 to 1 and rounds to the nearest byte, so 0.5 becomes 128 and 1.2 becomes 255.
        const auto byte = [](float v) { return int(std::min(std::max(v, 0.0f), 1.0f) * 255.0f + 0.5f); };
        EXPECT_EQ(byte(lighting[3 * i]), texels[i].r) << "point " << i;
        EXPECT_EQ(byte(lighting[3 * i + 1]), texels[i].g) << "point " << i;
        EXPECT_EQ(byte(lighting[3 * i + 2]), texels[i].b) << "point " << i;
        EXPECT_EQ(255, texels[i].a);
    }
    EXPECT_NE(texels[0].r, texels[9].r) << "the light reaches the points unequally";
    // The texels past the last point are clear in alpha too, which tells them from a point that is
    // merely unlit and has alpha 255.
    EXPECT_EQ(ColorRGBA32(0, 0, 0, 0), texels[10]);
    EXPECT_EQ(ColorRGBA32(0, 0, 0, 0), texels[11]);

    // An instance ID of 0 means that no texture was made.
    EXPECT_EQ(0, m_Global->CreateRuntimeTexture(input, kGITextureTypeBaked));
    // The charting view has a size but no runtime data: its texture does not outlive the failure.
    const size_t objects = Object::GetLoadedObjectCount();
    EXPECT_EQ(0, m_Global->CreateRuntimeTexture(input, kGITextureTypeCharting));
    EXPECT_EQ(objects, Object::GetLoadedObjectCount());
    EXPECT_EQ(0, m_Global->CreateRuntimeTexture(Hash128(7, 7), kGITextureTypeInputWorkspace)) << "no such system";
}

TEST_F(OverlayTest, TheCachedTextureIsRebuiltOnlyWhenItsHashChangesAndAViewWithoutOneCachesNothing)
{
    const std::string folder = MakeTestFolder("gi-overlay");
    const GIPrecompute::WrittenScene written = WriteTenPointSystem(folder);
    gitests::AddAtlas(Mapping(), 16, Hash128(1, 1));
    gitests::AddSystem(Mapping(), 0, 0, 0, written.systems[0].inputSystemHash, written.systems[0].radiositySystemHash);
    MeshRenderer* renderer = NewRenderer();
    AddRecord(renderer, 0);
    m_Global->SyncRuntimeData(1, false, core::string(folder.c_str()));

    OverlayManager overlay;
    overlay.DoCycleSkipInstances(1);
    ASSERT_EQ(renderer->GetInstanceID(), overlay.GetSelectedObject().GetInstanceID());
    // An object is selected, so the missing texture is due to the view type alone.
    overlay.SetTextureType(kGITextureTypeBaked);
    overlay.UpdateCachedTexture();
    EXPECT_EQ(nullptr, overlay.GetCachedTexture());

    overlay.SetTextureType(kGITextureTypeInputWorkspace);
    overlay.UpdateCachedTexture();
    Texture2D* first = overlay.GetCachedTexture();
    ASSERT_NE(nullptr, first);
    // The ID is kept because the pointer must not be used once the texture has been destroyed; the
    // last check looks the object up by it.
    const int32_t firstID = first->GetInstanceID();
    EXPECT_STREQ("Vorla GI (3x4) Input Workspace", first->GetName());
    // Neither the selection, the view nor the data has changed since the last call, so the same
    // object must come back.
    overlay.UpdateCachedTexture();
    EXPECT_EQ(first, overlay.GetCachedTexture());
    // The view type is part of the hash, so switching views on the same system is enough to cause
    // a rebuild.
    EXPECT_NE(m_Global->GetRuntimeTextureHash(written.systems[0].inputSystemHash, kGITextureTypeInputWorkspace),
              m_Global->GetRuntimeTextureHash(written.systems[0].inputSystemHash, kGITextureTypeAlbedo));
    overlay.SetTextureType(kGITextureTypeBaked);
    overlay.UpdateCachedTexture();
    EXPECT_EQ(nullptr, overlay.GetCachedTexture()) << "the old view's texture is destroyed";
    EXPECT_EQ(nullptr, Object::IDToPointer(firstID));
}

// The irradiance view is the system's block of the atlas; its hash follows
// the output uploads and the albedo view's does not.
TEST_F(OverlayTest, IrradianceViewIsTheSystemsAtlasBlockAndItsHashChangesWithEachUpload)
{
    const std::string folder = MakeTestFolder("gi-overlay");
    const GIPrecompute::WrittenScene written = WriteTenPointSystem(folder);
    const Hash128 input = written.systems[0].inputSystemHash;
    const Hash128 radiosity = written.systems[0].radiositySystemHash;
    gitests::AddAtlas(Mapping(), 16, Hash128(1, 1));
    // The offset is not zero, so a view read from the atlas origin would not match. The block
    // covers x = 3 to 12 in row 2, which fits the atlas of 16.
    gitests::AddSystem(Mapping(), 0, 3, 2, input, radiosity);
    GI().m_EnableRealtimeLightmaps = true;
    m_Global->SyncRuntimeData(1, false, core::string(folder.c_str()));
    HLRTManager* kit = m_Global->GetUpdateManager();
    ASSERT_NE(nullptr, kit);
    // A uniform sky: the stand-in's output is the indirect light, here the sky's.
    std::vector<float> sky(size_t(4) * 4 * 6 * 4, 0.0f);
    // Six faces of 4 x 4 texels with four floats each make 384 floats; the loop sets three of
    // every four.
    for (size_t i = 0; i < sky.size(); i += 4)
    {
        // Red is above green and green above blue, so a texel lit by this sky has unequal
        // channels, while an unlit one would not pass the red against blue check below.
        sky[i] = 0.6f;
        sky[i + 1] = 0.3f;
        sky[i + 2] = 0.15f;
    }
    kit->EnqueueUpdateEmissiveEnvironment(m_Global->GetEnvironmentGuid(), 4, sky.data());

    // Both hashes are read after the sync and before the updates, so a difference can only come
    // from what the updates do.
    const Hash128 albedoBefore = m_Global->GetRuntimeTextureHash(input, kGITextureTypeAlbedo);
    const Hash128 irradianceBefore = m_Global->GetRuntimeTextureHash(input, kGITextureTypeIrradiance);
    m_Global->Update();
    m_Global->Update();
    EXPECT_EQ(albedoBefore, m_Global->GetRuntimeTextureHash(input, kGITextureTypeAlbedo));
    EXPECT_NE(irradianceBefore, m_Global->GetRuntimeTextureHash(input, kGITextureTypeIrradiance));

    // The atlas is looked up by radiosity hash, while the views go by input hash.
    Texture2D* atlas = m_Global->GetSystemTexture(radiosity, kDynamicTextureIrradiance);
    ASSERT_NE(nullptr, atlas);
    Texture2D* view = dynamic_instanceID_cast<Texture2D>(m_Global->CreateRuntimeTexture(input, kGITextureTypeIrradiance));
    ASSERT_NE(nullptr, view);
    m_Objects.push_back(view);
    ASSERT_EQ(10, view->GetDataWidth());
    ASSERT_EQ(1, view->GetDataHeight());
    ColorRGBAf expected[10], got[10];
    // The same ten texels are read twice, at (3, 2) in the atlas and at the origin of the view.
    ASSERT_TRUE(atlas->GetPixels(3, 2, 10, 1, 0, expected, 0));
    ASSERT_TRUE(view->GetPixels(0, 0, 10, 1, 0, got, 0));
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_GT(expected[i].r, expected[i].b) << "texel " << i << " is lit by the sky";
        // Compared exactly: the view must hold the atlas values unchanged, without filtering or a
        // conversion to bytes.
        EXPECT_EQ(expected[i].r, got[i].r) << i;
        EXPECT_EQ(expected[i].g, got[i].g) << i;
        EXPECT_EQ(expected[i].b, got[i].b) << i;
    }
}
