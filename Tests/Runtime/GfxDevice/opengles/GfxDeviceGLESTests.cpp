// Creating the OpenGL ES device on llvmpipe: the level from the renderer and
// the shell's selected API, the shell's context made current, the wrapper
// and capabilities loaded and the engine's context made the master.

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include "Platform/EAGL/EAGLContext.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxContextGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// The ES 2.0 renderer gives the ES2 level whatever API is selected. For the ES 3.x renderer the
// selected API decides: 2, 3 and 4 have their own levels, and the other tested values, 1, 5 and 6,
// end at ES31AEP. Desktop GL ignores the selection, and renderers that are not GL stay
// uninitialized.
TEST(GLESDeviceLevel, FromTheRendererAndTheSelectedAPI)
{
    struct Case
    {
        GfxDeviceRenderer renderer;
        int selected;
        int level;
    };
    const Case cases[] = {
        { kGfxRendererOpenGLES20, 2, kGfxLevelES2 },     { kGfxRendererOpenGLES20, 3, kGfxLevelES2 },
        { kGfxRendererOpenGLES3x, 3, kGfxLevelES3 },     { kGfxRendererOpenGLES3x, 2, kGfxLevelES2 },
        { kGfxRendererOpenGLES3x, 4, kGfxLevelES31 },    { kGfxRendererOpenGLES3x, 5, kGfxLevelES31AEP },
        { kGfxRendererOpenGLES3x, 6, kGfxLevelES31AEP }, { kGfxRendererOpenGLES3x, 1, kGfxLevelES31AEP },
        { kGfxRendererOpenGLCore, 3, kGfxLevelCore45 },  { kGfxRendererMetal, 3, kGfxLevelUninitialized },
        { kGfxRendererNull, 3, kGfxLevelUninitialized },
    };
    for (const Case& c : cases)
        EXPECT_EQ(GLESDeviceLevelForRenderer(c.renderer, c.selected), c.level) << c.renderer << " " << c.selected;
}

// Stands in for the application's context. The hooks capture nothing, so what they share with the
// tests lives at namespace scope. The tests own this context; the device merely borrows it.
std::unique_ptr<eagl::EAGLContext> s_ShellContext;
int s_SelectedAPI = 3;
// Zero means that the create hook has not run since SetUp.
int s_CreatedWithAPI = 0;
// Records the hook calls in order, with a space after acquire and release, so one string
// comparison checks both which hooks ran and their sequence.
std::string s_Calls;

class GfxDeviceGLESTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The context has to exist before the hooks that hand it out are used. If it cannot be
        // created, the fatal assertion skips the test body, but TearDown still runs.
        s_ShellContext.reset(eagl::EAGLContext::InitWithAPI(eagl::kEAGLRenderingAPIOpenGLES3));
        ASSERT_NE(s_ShellContext, nullptr) << "EGL with Mesa's llvmpipe is required";
        s_Calls.clear();
        s_CreatedWithAPI = 0;
        GfxDeviceShellHooks shell = {};
        shell.getSelectedRenderingAPI = [] { return s_SelectedAPI; };
        SetGfxDeviceShellHooks(shell);
        ContextGLESHooks hooks = {};
        // Notes the API asked for, then hands out the same ES 3 context whatever the number, with
        // the success of making it current as the result.
        hooks.create = [](int api) {
            s_CreatedWithAPI = api;
            return eagl::EAGLContext::SetCurrentContext(s_ShellContext.get());
        };
        hooks.acquire = [] { s_Calls += "acquire "; eagl::EAGLContext::SetCurrentContext(s_ShellContext.get()); };
        hooks.release = [] { s_Calls += "release "; eagl::EAGLContext::SetCurrentContext(nullptr); };
        // Only logs the call: the context must outlive the device and is released in TearDown.
        hooks.destroy = [] { s_Calls += "destroy"; };
        SetContextGLESHooks(hooks);
    }
    void TearDown() override
    {
        // The hooks and capabilities are global and would leak into later tests, so they go back
        // to their defaults. The context is made not current before it is destroyed.
        SetContextGLESHooks(ContextGLESHooks{});
        SetGfxDeviceShellHooks(GfxDeviceShellHooks{});
        GetGraphicsCapsGLES() = GraphicsCapsGLES{};
        GraphicsCaps::CleanupGraphicsCapsMemory();
        eagl::EAGLContext::SetCurrentContext(nullptr);
        s_ShellContext.reset();
    }
};

TEST_F(GfxDeviceGLESTest, SelectedAPIThreeGivesTheES30LevelOnTheShellsContext)
{
    s_SelectedAPI = 3;
    // Log capture has to begin before the device is created, because the lines checked below are
    // written during creation.
    LogCapture log;
    GfxDevice* device = CreateGLESGfxDevice(kGfxRendererOpenGLES3x);
    ASSERT_NE(device, nullptr);
    GfxDeviceGLES& gles = *static_cast<GfxDeviceGLES*>(device);
    EXPECT_EQ(s_CreatedWithAPI, 3);
    EXPECT_EQ(g_RequestedGLLevel, kGfxLevelES3);
    EXPECT_EQ(GetGraphicsCapsGLES().featureLevel, kGfxLevelES3) << "the 3.2 context keeps the level asked for";
    EXPECT_EQ(device->GetRenderer(), kGfxRendererOpenGLES3x);
    // The global pointer and the shared device state both refer to the wrapper inside this device,
    // so neither may be used after the device is gone.
    EXPECT_EQ(gGL, &gles.GetApi());
    EXPECT_EQ(g_DeviceStateGLES->api, &gles.GetApi());
    EXPECT_TRUE(gles.GetApi().IsCacheOn());
    ASSERT_NE(gles.GetContext(), nullptr);
    EXPECT_EQ(gles.GetContext()->GetCurrentHandle(), GfxContextGLES::kEngineContext);
    EXPECT_EQ(gles.GetContext()->GetMaster(), gles.GetContext()->GetCurrent());
    // The wrapper holds the shell's own context as its handle, which shows that the device did not
    // create a second one.
    EXPECT_EQ(gles.GetApi().GetContext(), reinterpret_cast<gl::ContextHandle>(s_ShellContext.get()));
    EXPECT_TRUE(log.Contains("OPENGL LOG: Creating OpenGL ES 3.2 graphics device ; Context level  <OpenGL ES 3.0> ; Context handle "))
        << log.Text();
    EXPECT_TRUE(log.Contains("Renderer: llvmpipe")) << log.Text();

    // Handing the context to another thread flushes and lets it go.
    device->ReleaseThreadOwnership();
    EXPECT_EQ(eagl::EAGLContext::GetCurrentContext(), nullptr);
    device->AcquireThreadOwnership();
    EXPECT_EQ(eagl::EAGLContext::GetCurrentContext(), s_ShellContext.get());
    // Drops the entries from creation and from the thread handover, leaving just what the
    // destructor does. It takes the context back before the destroy hook runs, and clears the
    // global wrapper pointer.
    s_Calls.clear();
    VORLA_DELETE(device, kMemGfxDevice);
    EXPECT_EQ(s_Calls, "acquire destroy");
    EXPECT_EQ(gGL, nullptr);
}

// The create hook still supplies an ES 3 context here, so the ES2 feature level must come from the
// renderer asked for and not from what the context could do.
TEST_F(GfxDeviceGLESTest, RendererEightAsksTheShellForAnES2Context)
{
    GfxDevice* device = CreateGLESGfxDevice(kGfxRendererOpenGLES20);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(s_CreatedWithAPI, 2);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererOpenGLES20);
    EXPECT_EQ(GetGraphicsCapsGLES().featureLevel, kGfxLevelES2);
    VORLA_DELETE(device, kMemGfxDevice);
}

// A failing create hook and a missing one both have to end in a null device with the global
// wrapper pointer left unset, so callers can test the result of creation.
TEST_F(GfxDeviceGLESTest, WithoutAShellContextThereIsNoDevice)
{
    ContextGLESHooks hooks = {};
    hooks.create = [](int) { return false; };
    SetContextGLESHooks(hooks);
    EXPECT_EQ(CreateGLESGfxDevice(kGfxRendererOpenGLES3x), nullptr);
    // Nothing installed and nothing current: no GL call is made either.
    SetContextGLESHooks(ContextGLESHooks{});
    EXPECT_EQ(CreateGLESGfxDevice(kGfxRendererOpenGLES3x), nullptr);
    EXPECT_EQ(gGL, nullptr);
}
} // namespace
