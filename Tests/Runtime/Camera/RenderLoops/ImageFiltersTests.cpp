// The image-filter chains (order, replacement, the temporaries handed from
// one filter to the next) and the blits' failure paths, on the recording
// device with test shaders standing for the copy shaders.
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoops/ImageFilters.h"
#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/CameraQueries.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Tests/Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace renderlooptests;

namespace
{
// One filter call as the callback saw it. The tests read the temporaries' names and sizes after
// DoRender has given them back, which works because the pool keeps them until its Cleanup in
// TearDown.
struct Call
{
    Vorla::Component* component;
    RenderTexture* source;
    RenderTexture* destination;
};
// Callbacks are plain functions with no user data, so calls are collected in a global. SetUp
// empties it, and a test that runs several chains must clear it between them.
std::vector<Call> s_Calls;

// Draws nothing: the tests follow which textures are handed over, not what they contain.
void RecordCall(Vorla::Component* component, RenderTexture* source, RenderTexture* destination)
{
    s_Calls.push_back({component, source, destination});
}

// Has the same signature as RecordCall but another address, to make a second filter on the same
// component. It records nothing, so it must be removed before a test counts calls.
void OtherCallback(Vorla::Component*, RenderTexture*, RenderTexture*)
{
}

// Read by the hook set in SetUp. A test sets it to null to stand for having no current camera.
Camera* s_CurrentCamera = nullptr;

class ImageFiltersTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        s_Calls.clear();
        // Chains run only where render textures need not be powers of two.
        GraphicsCaps& caps = GetGraphicsCaps();
        // The capabilities are global to the device, so they are saved whole and put back in
        // TearDown.
        m_SavedCaps = caps;
        caps.maxRenderTextureSize = 4096;
        caps.npotRenderTextureSupport = 2;
        for (int format = 0; format < kRTFormatCount; ++format)
            caps.supportsRenderTextureFormat[format] = true;
        // The pool is created only if there is none yet. TearDown empties it but does not destroy
        // it, so later tests find it in place.
        if (GetRenderBufferManagerPtr() == nullptr)
            RenderBufferManager::InitRenderBufferManager();
        // A baseline rather than zero, since other code may already hold buffers. A chain that
        // leaks a temporary ends above it.
        m_InUseBefore = GetRenderBufferManager().GetInUseCount();
        // Temporaries sized by the camera take this camera's 64 x 32 viewport.
        m_SavedQueries = GetCameraQueryHooks();
        // Works on a copy, so the hooks not replaced here keep their present behaviour.
        CameraQueryHooks queries = m_SavedQueries;
        s_CurrentCamera = m_Camera;
        // The lambda captures nothing and so reaches the camera through the global.
        queries.getCurrentCamera = [] { return s_CurrentCamera; };
        queries.getScreenViewportRectInt = [](const Camera&) { return RectT<int>(0, 0, 64, 32); };
        SetCameraQueryHooks(queries);
        m_SavedMapper = GetManagerPtrFromContext(kScriptMapper);
        m_Mapper = NewPlayerTestObject<ScriptMapper>();
        SetManagerPtrInContext(kScriptMapper, m_Mapper);
        // Drops what the filters keep between calls, so a copy material found through an earlier
        // mapper does not hide the lookup in this one.
        CleanupImageFilterGlobals(nullptr);
        m_Owner = NewPlayerTestGameObject("Filters");
        // The components end up at indexes 1 to 3, after the transform at 0. They are lights only
        // to have real components whose places can be compared.
        for (int i = 0; i < 3; ++i)
        {
            Light* light = NewPlayerTestObject<Light>();
            m_Owner->AddComponentInternal(light);
        }
    }
    // Undoes SetUp: global state is restored first, then the objects it pointed to are destroyed,
    // and the base fixture goes last.
    void TearDown() override
    {
        CleanupImageFilterGlobals(nullptr);
        SetManagerPtrInContext(kScriptMapper, m_SavedMapper);
        DestroySingleObject(m_Mapper);
        SetCameraQueryHooks(m_SavedQueries);
        GetGraphicsCaps() = m_SavedCaps;
        // A blit may leave one of the test's textures bound, so it is unbound before the textures
        // are destroyed.
        RenderTexture::SetActive(nullptr);
        for (RenderTexture* texture : m_Textures)
            DestroySingleObject(texture);
        // The temporaries the chains handed back stay out of later tests' pool counts.
        GetRenderBufferManager().Cleanup();
        while (m_Owner->GetComponentCount() > 0)
        {
            Vorla::Component* component = m_Owner->GetComponentPtrAtIndex(0);
            // Taken out of the container before being destroyed, so the game object never lists a
            // dead component. Erasing the front moves the rest down, which is why index 0 is read
            // each time.
            m_Owner->GetComponentContainerInternal().erase(m_Owner->GetComponentContainerInternal().begin());
            DestroySingleObject(component);
        }
        DestroySingleObject(m_Owner);
        RenderLoopTest::TearDown();
    }

    // Component i of the filters' game object (0: its transform).
    Vorla::Component* At(int i) { return m_Owner->GetComponentPtrAtIndex(i); }
    // Builds a filter from a component's index and a stage. Stage 0 goes to the after-opaque list;
    // stages 1 and 2 go to the after-transparent list.
    ImageFilter Filter(int component, int stage, ImageFilter::RenderFunc func = &RecordCall, bool toLDR = false)
    {
        return ImageFilter{At(component), func, uint8_t(toLDR ? 1 : 0), stage};
    }
    RenderTexture* NewTexture(int width, int height)
    {
        RenderTexture* texture = NewPlayerTestObject<RenderTexture>();
        texture->SetWidth(width);
        texture->SetHeight(height);
        // Recorded so that TearDown destroys it, even when an assertion ends the test early.
        m_Textures.push_back(texture);
        return texture;
    }
    // The copy shaders are test shaders of one pass under the built-in names.
    void AddCopyShaders()
    {
        // Registers the colour copy alone. A test that needs another copy mode must add that
        // shader itself.
        m_Mapper->AddShader(NewMaterial(1)->GetShader(), core::string("Hidden/BlitCopy"));
    }

    GameObject* m_Owner = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    Object* m_SavedMapper = nullptr;
    CameraQueryHooks m_SavedQueries{};
    std::vector<RenderTexture*> m_Textures;
    int m_InUseBefore = 0;
    GraphicsCaps m_SavedCaps;
};

// Reduces a chain to its components in running order, so the order can be compared in one check.
std::vector<Vorla::Component*> ComponentsOf(const dynamic_array<ImageFilter>& chain)
{
    std::vector<Vorla::Component*> out;
    for (const ImageFilter& filter : chain)
        out.push_back(filter.component);
    return out;
}

TEST_F(ImageFiltersTest, AddingAFilterAgainReplacesItAndAnotherStageMovesIt)
{
    ImageFilters filters;
    filters.AddImageFilter(Filter(1, 1));
    filters.AddImageFilter(Filter(1, 1));
    EXPECT_EQ(filters.GetAfterTransparentFilters().size(), 1u);
    // The same component with another callback is another filter.
    filters.AddImageFilter(Filter(1, 1, &OtherCallback));
    EXPECT_EQ(filters.GetAfterTransparentFilters().size(), 2u);
    // The same component and callback at stage 0 leave the after-transparent list and join the
    // after-opaque one. The filter with OtherCallback stays where it was.
    filters.AddImageFilter(Filter(1, 0));
    EXPECT_EQ(ComponentsOf(filters.GetAfterOpaqueFilters()), std::vector<Vorla::Component*>{At(1)});
    ASSERT_EQ(filters.GetAfterTransparentFilters().size(), 1u);
    EXPECT_EQ(filters.GetAfterTransparentFilters()[0].renderFunc, &OtherCallback);
    // Removing compares component and callback only; an absent filter changes nothing.
    filters.RemoveImageFilter(Filter(2, 1));
    // Differs from the stored filter in both its LDR flag and its stage, and still removes it.
    filters.RemoveImageFilter(ImageFilter{At(1), &RecordCall, 1, 2});
    EXPECT_TRUE(filters.GetAfterOpaqueFilters().empty());
    EXPECT_EQ(filters.GetAfterTransparentFilters().size(), 1u);
}

TEST_F(ImageFiltersTest, FiltersRunByStageThenByTheirComponentsPlace)
{
    ImageFilters filters;
    // Added first but runs last: its stage 2 outweighs its component index 0. Within stage 1,
    // component 1 goes before component 3.
    filters.AddImageFilter(Filter(0, 2));
    filters.AddImageFilter(Filter(3, 1));
    filters.AddImageFilter(Filter(1, 1));
    // Equal keys keep the order they were added in.
    filters.AddImageFilter(Filter(1, 1, &OtherCallback));
    EXPECT_EQ(ComponentsOf(filters.GetAfterTransparentFilters()),
              (std::vector<Vorla::Component*>{At(1), At(1), At(3), At(0)}));
    EXPECT_EQ(filters.GetAfterTransparentFilters()[1].renderFunc, &OtherCallback);
    EXPECT_EQ(GetImageFilterSortIndex(At(3)), 3);
    // A null component gives -1, which is below any real index.
    EXPECT_EQ(GetImageFilterSortIndex(nullptr), -1);

    // Leaves three filters that all use RecordCall, which gives the three recorded calls expected
    // below.
    filters.RemoveImageFilter(Filter(1, 1, &OtherCallback));
    RenderTexture* source = NewTexture(64, 32);
    RenderTexture* destination = NewTexture(64, 32);
    ImageFilters::DoRender(*g_SharedPassContext, source, destination, filters.GetAfterTransparentFilters());
    ASSERT_EQ(s_Calls.size(), 3u);
    EXPECT_EQ(s_Calls[0].component, At(1));
    EXPECT_EQ(s_Calls[0].source, source);
    // Each filter reads what the one before wrote; the last writes the destination.
    EXPECT_EQ(s_Calls[1].component, At(3));
    EXPECT_EQ(s_Calls[1].source, s_Calls[0].destination);
    EXPECT_EQ(s_Calls[2].component, At(0));
    EXPECT_EQ(s_Calls[2].source, s_Calls[1].destination);
    EXPECT_EQ(s_Calls[2].destination, destination);
    // Three filters need two temporaries between them. The third call is not in this loop because
    // it writes the caller's destination.
    for (const Call& call : {s_Calls[0], s_Calls[1]})
    {
        ASSERT_NE(call.destination, nullptr);
        EXPECT_STREQ(call.destination->GetName(), "ImageEffects Temp");
        EXPECT_EQ(call.destination->GetWidth(), 64);
        EXPECT_EQ(call.destination->GetDepthFormat(), kDepthFormatNone);
    }
    // Back at the baseline, so both temporaries were returned to the pool.
    EXPECT_EQ(GetRenderBufferManager().GetInUseCount(), m_InUseBefore);
}

// From an HDR source the temporaries keep the camera's HDR format until a
// filter says its output is low dynamic range.
TEST_F(ImageFiltersTest, TemporariesAfterAnLDRFilterTakeTheLDRFormat)
{
    GraphicsSettings* settings = NewPlayerTestObject<GraphicsSettings>();
    settings->Reset();
    Object* savedSettings = GetManagerPtrFromContext(kGraphicsSettings);
    SetManagerPtrInContext(kGraphicsSettings, settings);
    // Each tier is set, so the result does not depend on which one is active.
    for (int tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
    {
        settings->GetTierSettings(tier).useHDR = true;
        settings->GetTierSettings(tier).hdrMode = 1;
    }
    // Asked for after the settings are in place, because the formats depend on them.
    const RenderTextureFormat hdr = GetRenderTextureColorFormat(true, false, true);
    const RenderTextureFormat ldr = GetRenderTextureColorFormat(false, false, true);
    // If both formats were equal, the comparison with hdr below could not tell the two cases
    // apart.
    ASSERT_NE(hdr, ldr);
    RenderTexture* source = NewTexture(32, 32);
    source->SetColorFormat(hdr);
    RenderTexture* destination = NewTexture(32, 32);
    // The LDR format may be the device's default, which the pool resolves.
    struct Case
    {
        bool firstToLDR;
        bool writtenHDR[2];
    };
    // Two temporaries are written per run. In the second case the first filter turns the chain to
    // LDR, and the second one's output stays LDR although that filter has no flag of its own.
    const Case cases[] = {{false, {true, true}}, {true, {false, false}}};
    for (const Case& c : cases)
    {
        ImageFilters filters;
        filters.AddImageFilter(Filter(1, 1, &RecordCall, c.firstToLDR));
        filters.AddImageFilter(Filter(2, 1));
        filters.AddImageFilter(Filter(3, 1));
        // The same checks index from the first call, so the calls of the previous case must be
        // gone.
        s_Calls.clear();
        ImageFilters::DoRender(*g_SharedPassContext, source, destination, filters.GetAfterTransparentFilters());
        ASSERT_EQ(s_Calls.size(), 3u);
        for (int i = 0; i < 2; ++i)
        {
            ASSERT_NE(s_Calls[size_t(i)].destination, nullptr);
            EXPECT_EQ(s_Calls[size_t(i)].destination->GetColorFormat() == hdr, c.writtenHDR[i])
                << c.firstToLDR << " " << i;
        }
    }
    // The former settings are put back before the test's own object is destroyed, so the context
    // does not point to a dead manager.
    SetManagerPtrInContext(kGraphicsSettings, savedSettings);
    DestroySingleObject(settings);
}

TEST_F(ImageFiltersTest, OneFilterReadingItsDestinationWritesATemporaryCopiedBack)
{
    // Needed for the copy from the temporary back into the texture.
    AddCopyShaders();
    ImageFilters filters;
    filters.AddImageFilter(Filter(1, 1));
    RenderTexture* texture = NewTexture(48, 24);
    ImageFilters::DoRender(*g_SharedPassContext, texture, texture, filters.GetAfterTransparentFilters());
    ASSERT_EQ(s_Calls.size(), 1u);
    EXPECT_EQ(s_Calls[0].source, texture);
    ASSERT_NE(s_Calls[0].destination, nullptr);
    EXPECT_NE(s_Calls[0].destination, texture);
    // The width comes from the source texture, 48, and not from the camera's viewport of 64.
    EXPECT_EQ(s_Calls[0].destination->GetWidth(), 48);
    EXPECT_STREQ(s_Calls[0].destination->GetName(), "ImageEffects Temp");
    // The copy back binds the destination; the temporary went back to the pool.
    EXPECT_EQ(RenderTexture::GetActive(0), texture);
    EXPECT_EQ(GetRenderBufferManager().GetInUseCount(), m_InUseBefore);
}

TEST_F(ImageFiltersTest, AFirstFilterAfterTheUpscaleReadsACopyOfTheSource)
{
    AddCopyShaders();
    ImageFilters filters;
    // Stage 2 puts this filter after the upscale, so it may not read the source directly even
    // though source and destination differ.
    filters.AddImageFilter(Filter(2, 2));
    RenderTexture* source = NewTexture(64, 32);
    // Set on the source so that the check on the copy's flags can show that the copy does not
    // inherit it.
    source->SetUseDynamicScale(true);
    RenderTexture* destination = NewTexture(64, 32);
    ImageFilters::DoRender(*g_SharedPassContext, source, destination, filters.GetAfterTransparentFilters());
    ASSERT_EQ(s_Calls.size(), 1u);
    ASSERT_NE(s_Calls[0].source, nullptr);
    EXPECT_NE(s_Calls[0].source, source);
    EXPECT_STREQ(s_Calls[0].source->GetName(), "ImageEffects Temp");
    // The copy follows the camera's size, not dynamic scaling.
    EXPECT_EQ(s_Calls[0].source->GetCreationFlags() & RenderTexture::kDynamicScale, 0u);
    EXPECT_EQ(s_Calls[0].destination, destination);
    EXPECT_EQ(GetRenderBufferManager().GetInUseCount(), m_InUseBefore);

    // Without filters the chain is one copy; equal textures: nothing at all.
    s_Calls.clear();
    ImageFilters::DoRender(*g_SharedPassContext, source, destination, dynamic_array<ImageFilter>(kMemTempAlloc));
    // With no callback to record, the bound destination is the evidence that the copy took place.
    EXPECT_EQ(RenderTexture::GetActive(0), destination);
    EXPECT_TRUE(s_Calls.empty());
}

// Blits without a source copy the screen: the current camera's rectangle,
// else the whole destination.
TEST_F(ImageFiltersTest, ABlitWithoutSourceGrabsTheCameraRectangleAndOneOntoItselfDoesNothing)
{
    CameraQueryHooks queries = GetCameraQueryHooks();
    // Replaces one more hook on top of those from SetUp. TearDown puts the saved set back, so the
    // test need not undo it.
    queries.getRenderRectangle = [](const Camera&) { return Rectf(2, 3, 20, 10); };
    SetCameraQueryHooks(queries);
    RenderTexture* target = NewTexture(64, 32);
    ASSERT_TRUE(target->Create());
    // The cast relies on the tests running on the recording device.
    auto& device = static_cast<GfxDeviceRecording&>(GetGfxDevice());
    // Collects the rectangle of each screen grab by dropping the text up to the first comma, which
    // leaves for example "2,3,20,10)".
    auto grabs = [&device] {
        std::vector<std::string> out;
        for (const core::string& entry : device.GetRecord())
            if (entry.find("GrabIntoRenderTexture(") == 0)
                out.push_back(std::string(entry.c_str()).substr(entry.find(',') + 1));
        return out;
    };
    ImageFilters::Blit(*g_SharedPassContext, nullptr, target, 0, Vector2f(1, 1), Vector2f(0, 0), false);
    // Without a camera the second blit falls back to the whole target, 0,0,64,32.
    s_CurrentCamera = nullptr;
    ImageFilters::Blit(*g_SharedPassContext, nullptr, target, 0, Vector2f(1, 1), Vector2f(0, 0), false);
    // Counted before the blit of the target onto itself, so one extra device call of any kind
    // would show up as a difference.
    const size_t records = device.GetRecord().size();
    ImageFilters::Blit(*g_SharedPassContext, target, target, 0, Vector2f(1, 1), Vector2f(0, 0), false);
    EXPECT_EQ(grabs(), (std::vector<std::string>{"2,3,20,10)", "0,0,64,32)"}));
    EXPECT_EQ(device.GetRecord().size(), records);
}

TEST_F(ImageFiltersTest, APassOutsideTheFirstSubShaderIsLoggedWithTheCounts)
{
    Material* material = NewMaterial(2);
    material->SetName("Two");
    RenderTexture* target = NewTexture(8, 8);
    LogCapture log;
    // The material has passes 0 and 1, so 3 is out of range. The call also asks for the target to
    // be set, yet the bad pass must stop it before that happens.
    ImageFilters::Blit(*g_SharedPassContext, nullptr, target, 0, material, 3, ImageFilters::kBlitSetRenderTarget, -1,
                       Vector2f(1, 1), Vector2f(0, 0));
    EXPECT_NE(log.Text().find("Invalid pass number (3) for Graphics.Blit (Material \"Two\" with 2 passes)"),
              std::string::npos)
        << log.Text();
    // Nothing was drawn or bound.
    EXPECT_NE(RenderTexture::GetActive(0), target);
}

TEST_F(ImageFiltersTest, AMissingCopyShaderIsLoggedAndLookedForAgainAtTheNextCall)
{
    {
        // Captured in its own block, so this message cannot be mistaken for one logged later in
        // the test.
        LogCapture log;
        EXPECT_EQ(ImageFilters::GetBlitCopyMaterial(ImageFilters::kBlitCopyDepth), nullptr);
        EXPECT_NE(log.Text().find("Unable to blit. Shader is not yet initialized!"), std::string::npos) << log.Text();
    }
    Shader* depthCopy = NewMaterial(1)->GetShader();
    m_Mapper->AddShader(depthCopy, core::string("Hidden/BlitCopyDepth"));
    // Succeeds after the failure above, so a failed lookup must not be remembered.
    Material* material = ImageFilters::GetBlitCopyMaterial(ImageFilters::kBlitCopyDepth);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetShader(), depthCopy);
    EXPECT_EQ(int(material->GetHideFlags()), 61);
    // The same pointer as before: once found, the material is kept and not built again for each
    // call.
    EXPECT_EQ(ImageFilters::GetBlitCopyMaterial(ImageFilters::kBlitCopyDepth), material);
    // Each mode has its own shader: the colour copy is still missing.
    LogCapture log;
    EXPECT_EQ(ImageFilters::GetBlitCopyMaterial(ImageFilters::kBlitCopy), nullptr);
    DestroySingleObject(material);
}
} // namespace
