/*
 * Renders cameras on a recording device and checks what a render does around the scene: pre- and
 * post-render messages, clears, shader values, target rectangles and event buffers. The message
 * callbacks are plain functions, so file-scope counters and camera pointers carry the tests'
 * wishes to them and their findings back; SetUp resets these. A typical test sets one pointer,
 * culls, renders with a callback that counts scene draws, and then compares the counts and the
 * log. Other tests read the device's record or the numbers that marker buffers leave in a list.
 */
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Camera/CameraCullingParameters.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderEventsContext.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/Graphics/Mesh/MeshTestSupport.h"
#include "Tests/Support/CommandBufferRecorder.h"
#include "Tests/Support/LogCapture.h"

#include <cstdio>
#include <sstream>
#include <vector>

namespace
{
int s_PreRenders = 0;
int s_PostRenders = 0;
// A camera set here makes OnPreRender act on it during the next render; with null the matching
// action is skipped.
Camera* s_RenderAgain = nullptr;
Camera* s_InvalidateOnPreRender = nullptr;
Camera* s_DestroyOnPreRender = nullptr;
bool s_DestroyAllowed = true;

// "OnPreRender" reaches every component of the camera's object; a script
// there may render the camera again or make it unrenderable.
void OnPreRender(void*, int, MessageData&)
{
    // Counted before anything else, so a nested render that got as far as sending its own message
    // would show up as a second count.
    ++s_PreRenders;
    if (Camera* camera = s_RenderAgain)
    {
        // The nested attempt uses its own results, so those of the outer render, still in use,
        // aren't touched. The camera must refuse this render: otherwise the callback would be
        // entered again with the pointer still set, without end.
        CullResults inner;
        camera->Cull(inner);
        camera->Render(inner, *g_SharedPassContext, 0, nullptr);
    }
    // An empty viewport is what makes the camera unrenderable here.
    if (s_InvalidateOnPreRender != nullptr)
        s_InvalidateOnPreRender->SetNormalizedViewportRect(Rectf(0, 0, 0, 0));
    // Asks for permission without destroying anything, so the test can go on using the camera
    // whatever the answer is.
    if (s_DestroyOnPreRender != nullptr)
        s_DestroyAllowed = CheckAllowDestruction(s_DestroyOnPreRender);
}

void OnPostRender(void*, int, MessageData&)
{
    ++s_PostRenders;
}

// Counts the draws of the culled scene and the flags' standalone bit.
struct CountingRender : Camera::PerformRenderFunction
{
    int calls = 0;
    void operator()(Camera&, RenderingPath, CullResults&) override { ++calls; }
};

class CameraRenderTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // The message handler serves the whole process, so the callbacks are registered once and
        // not for each test. They stay registered, which is why the variables they use must be
        // reset every time.
        static bool registered = false;
        if (!registered)
        {
            registered = true;
            // Bound to Transform because the camera's object has that component anyway, so no
            // script has to be added to receive the message.
            MessageHandler::Get().RegisterMessageCallback(TypeOf<Transform>(), kPreRender, &OnPreRender, nullptr);
            MessageHandler::Get().RegisterMessageCallback(TypeOf<Transform>(), kPostRender, &OnPostRender, nullptr);
            // Comes after both registrations, so that it takes them both in.
            MessageHandler::Get().ResolveCallbacks();
        }
        s_PreRenders = s_PostRenders = 0;
        s_RenderAgain = s_InvalidateOnPreRender = s_DestroyOnPreRender = nullptr;
        s_DestroyAllowed = true;
        m_Device.Start();
    }
    void TearDown() override
    {
        m_Device.TearDown();
        // Exists only in tests that called UseColorSpace. The manager pointer is cleared first, so
        // that it doesn't outlive the object.
        if (m_Player != nullptr)
        {
            SetManagerPtrInContext(kPlayerSettings, nullptr);
            DestroySingleObject(m_Player);
        }
        CameraTest::TearDown();
    }
    // The clears the device recorded.
    std::vector<std::string> Clears()
    {
        std::vector<std::string> clears;
        // A record entry starts with the name of the call, so a match at position 0 picks the
        // clears and skips entries that merely contain the word.
        for (const core::string& entry : m_Device.Device().GetRecord())
            if (entry.find("Clear(") == 0)
                clears.push_back(entry.c_str());
        return clears;
    }
    // To be called at most once per test: a second call would overwrite m_Player, and TearDown
    // would destroy just the later object.
    void UseColorSpace(int space)
    {
        m_Player = NewPlayerTestObject<PlayerSettings>();
        m_Player->m_ActiveColorSpace = space;
        SetManagerPtrInContext(kPlayerSettings, m_Player);
    }

    CameraRecordingDevice m_Device;
    PlayerSettings* m_Player = nullptr;
};
} // namespace

TEST_F(CameraRenderTest, RenderingTheCameraFromItsOwnPreRenderWarnsAndTheOuterRenderCompletes)
{
    Camera* camera = NewCamera("again");
    // The pre-render message of the outer render now triggers a second render of the same camera.
    s_RenderAgain = camera;
    CountingRender render;
    LogCapture log;
    CullResults results;
    camera->Cull(results);
    camera->CustomRender(results, *g_SharedPassContext, nullptr, 0, &render, nullptr);
    EXPECT_EQ(1u, log.Count("Attempting to render from a camera that is currently rendering. Create a copy of the "
                            "camera (Camera.CopyFrom) if you wish to do this."))
        << log.Text();
    // One scene draw and one message of each kind belong to the outer render; the nested one was
    // turned away before it sent its own.
    EXPECT_EQ(1, render.calls);
    EXPECT_EQ(1, s_PreRenders);
    EXPECT_EQ(1, s_PostRenders);
    EXPECT_FALSE(camera->IsCurrentlyRendering());
}

TEST_F(CameraRenderTest, APreRenderScriptCannotDestroyTheCameraAndTheMarkGoesAfterwards)
{
    Camera* camera = NewCamera("kept");
    s_DestroyOnPreRender = camera;
    CountingRender render;
    LogCapture log;
    CullResults results;
    camera->Cull(results);
    camera->CustomRender(results, *g_SharedPassContext, nullptr, 0, &render, nullptr);
    // Noted in the middle of the render, while the camera was marked as not to be destroyed. The
    // same question after the render, in the last line, must get the opposite answer.
    EXPECT_FALSE(s_DestroyAllowed);
    EXPECT_EQ(1u, log.Count("Destroying object \"kept\" is not allowed at this time.")) << log.Text();
    EXPECT_EQ(1, render.calls);
    EXPECT_TRUE(CheckAllowDestruction(camera));
}

TEST_F(CameraRenderTest, ACameraInvalidatedByItsPreRenderDrawsNothingAndRendersAgainLater)
{
    Camera* camera = NewCamera("invalid");
    s_InvalidateOnPreRender = camera;
    CountingRender render;
    LogCapture log;
    {
        // The scope ends the first cull's results before the camera is culled again further down.
        CullResults results;
        camera->Cull(results);
        camera->CustomRender(results, *g_SharedPassContext, nullptr, 0, &render, nullptr);
    }
    EXPECT_EQ(1u, log.Count("After executing OnPreRender callback Camera is no longer valid to render.")) << log.Text();
    EXPECT_EQ(0, render.calls);
    // The render stops between the two messages: pre-render has run, but the scene and the
    // post-render message are skipped. The rendering mark must be cleared on this early way out
    // too, or the later render would be refused as a nested one.
    EXPECT_EQ(0, s_PostRenders);
    EXPECT_FALSE(camera->IsCurrentlyRendering());

    // Both the hook and the viewport have to be put back; with the hook still set, the next
    // pre-render would empty the viewport again.
    s_InvalidateOnPreRender = nullptr;
    camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    CullResults results;
    camera->Cull(results);
    camera->CustomRender(results, *g_SharedPassContext, nullptr, 0, &render, nullptr);
    EXPECT_EQ(1, render.calls);
}

TEST_F(CameraRenderTest, ADisabledCameraRendersOnlyStandalone)
{
    Camera* camera = NewCamera("disabled");
    camera->SetEnabled(false);
    CountingRender render;
    CullResults results;
    camera->Cull(results);
    camera->CustomRender(results, *g_SharedPassContext, nullptr, 0, &render, nullptr);
    EXPECT_EQ(0, render.calls);

    // The standalone render draws although the camera is disabled. The message counts of 1 below
    // cover both renders, so the refused one sent no message at all.
    camera->StandaloneCustomRender(0, nullptr, core::string(), &render);
    EXPECT_EQ(1, render.calls);
    EXPECT_EQ(1, s_PreRenders);
    EXPECT_EQ(1, s_PostRenders);
    EXPECT_FALSE(camera->IsStandaloneRendering());
}

TEST_F(CameraRenderTest, AReplacementRenderSendsNeitherPreNorPostRender)
{
    Camera* camera = NewCamera("replaced");
    Shader* replacement = NewPlayerTestObject<Shader>();
    CountingRender render;
    // Needs no cull beforehand, as the call takes no cull results. The string is the tag by which
    // the replacement shader is matched.
    camera->StandaloneCustomRender(0, replacement, core::string("RenderType"), &render);
    EXPECT_EQ(1, render.calls);
    EXPECT_EQ(0, s_PreRenders);
    EXPECT_EQ(0, s_PostRenders);
    DestroySingleObject(replacement);
}

TEST_F(CameraRenderTest, ClearsTakeTheBackgroundByClearFlagsAndColourSpace)
{
    // An expected string begins with the bit mask of what is cleared, followed by the background's
    // four channels. Mask 7 is everything, 6 leaves out the colour bit and 1 is colour alone.
    struct Case
    {
        int clearFlags;
        int colorSpace;
        bool colorOnly;
        const char* expected; // null: no clear
    };
    // In the last row 0.5 becomes ((0.5 + 0.055) / 1.055)^2.4 = 0.214041 and 0.25 becomes about
    // 0.050876, while 1 stays 1. This row has to be the last one: the colour space it sets stays
    // in force until TearDown, and the rows before it expect unconverted values.
    const Case cases[] = {
        {1, 0, false, "Clear(7,0.5,0.25,1,1,1,0)"},        // no skybox material: all three bits
        {2, 0, false, "Clear(7,0.5,0.25,1,1,1,0)"},
        {3, 0, false, "Clear(6,0.5,0.25,1,1,1,0)"},
        {4, 0, false, nullptr},
        {2, 0, true, "Clear(1,0.5,0.25,1,1,1,0)"},
        {2, 1, false, "Clear(7,0.214041,0.0508761,1,1,1,0)"}, // gamma-to-linear, alpha kept
    };
    for (const Case& c : cases)
    {
        Camera* camera = NewCamera("clear");
        if (c.colorSpace == 1 && m_Player == nullptr)
            UseColorSpace(1);
        camera->SetClearFlags(c.clearFlags);
        camera->SetBackgroundColor(ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
        // Drops what earlier rows and the new camera's setup have recorded, so that a row sees
        // just its own clear.
        m_Device.Device().ClearRecord();
        camera->ClearNoSkybox(c.colorOnly);
        const std::vector<std::string> clears = Clears();
        if (c.expected == nullptr)
            EXPECT_TRUE(clears.empty()) << c.clearFlags;
        else
            EXPECT_EQ(clears, std::vector<std::string>{c.expected}) << c.clearFlags << " " << c.colorSpace;
    }
}

TEST_F(CameraRenderTest, CameraShaderValuesMatchNumpyForNearPoint3AndFar1000)
{
    Camera* camera = NewCamera("values", Vector3f(1, 2, 3));
    camera->SetNear(0.3f);
    camera->SetFar(1000.0f);
    // Sets the camera's built-in values on the device without drawing anything; all checks below
    // read them back from there.
    camera->SetupRender(*g_SharedPassContext, 0);
    const BuiltinShaderParamValues& values = m_Device.Device().GetBuiltinParamValues();
    const Rectf rect = camera->GetCameraRect(true, true);

    char input[128];
    // Nine significant digits are enough to carry a float through text without changing it, so
    // Python starts from the same values as the camera.
    std::snprintf(input, sizeof(input), "%.9g %.9g %.9g %.9g\n", 0.3f, 1000.0f, rect.width, rect.height);
    // Everything is computed in 32-bit floats, so the results round much like the engine's. With n
    // = 0.3 and f = 1000, r is about 3333.33, and the last four values are about -3332.33,
    // 3333.33, -3.33233 and 3.33333.
    const std::string program = R"(
import sys, numpy as np
n, f, w, h = [np.float32(v) for v in sys.stdin.read().split()]
one = np.float32(1)
r = f * (one / n)
values = [1, n, f, one / f,  w, h, one + one / w, one + one / h,  one - r, r, (one - r) / f, r / f]
sys.stdout.buffer.write(np.array(values, dtype=np.float32).tobytes())
)";
    const std::vector<float> expected =
        meshtests::As<float>(meshtests::RunPython(program, std::vector<uint8_t>(input, input + std::strlen(input))));
    // Three vectors of four floats. If the script fails or prints something else, the test stops
    // here and the loop doesn't read past the end.
    ASSERT_EQ(expected.size(), 12u);
    const Vector4f got[3] = {values.GetVectorParam(kShaderVecProjectionParams),
                             values.GetVectorParam(kShaderVecScreenParams),
                             values.GetVectorParam(kShaderVecZBufferParams)};
    const char* names[3] = {"_ProjectionParams", "_ScreenParams", "_ZBufferParams"};
    for (int v = 0; v < 3; ++v)
    {
        EXPECT_STREQ(GetBuiltinVectorParamName(v == 0 ? kShaderVecProjectionParams
                                               : v == 1 ? kShaderVecScreenParams
                                                        : kShaderVecZBufferParams),
                     names[v]);
        // Element i of vector v is expected at v * 4 + i, so the first screen value is number 4.
        // The tolerance is relative, because the values range from 0.001 to over 3000.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[v][i], expected[size_t(v * 4 + i)], std::fabs(expected[size_t(v * 4 + i)]) * 1e-6f)
                << names[v] << "[" << i << "]";
    }
    const Vector4f position = values.GetVectorParam(kShaderVecWorldSpaceCameraPos);
    EXPECT_EQ(position, Vector4f(1, 2, 3, 0));
    EXPECT_STREQ(GetBuiltinMatrixParamName(kShaderMatWorldToCamera), "vorla_WorldToCamera");
    EXPECT_STREQ(GetBuiltinMatrixParamName(kShaderMatCameraInvProjection), "vorla_CameraInvProjection");
    // The camera looks down +z: world-to-camera flips z back, so a point in front has positive z.
    const Vector3f front = values.GetMatrixParam(kShaderMatWorldToCamera).MultiplyPoint3(Vector3f(1, 2, 8));
    EXPECT_NEAR(front.z, 5.0f, 1e-5f);
    EXPECT_FALSE(g_SharedPassContext->keywords.IsEnabled(kKeywordHDROn));
    // Billboards turn to the camera: the tangent is its right, the normal points back at it.
    EXPECT_EQ(values.GetVectorParam(kShaderVecBillboardTangent), Vector4f(1, 0, 0, 0));
    EXPECT_EQ(values.GetVectorParam(kShaderVecBillboardNormal), Vector4f(0, 0, -1, 0));
    const Vector4f billboardCamera = values.GetVectorParam(kShaderVecBillboardCameraParams);
    EXPECT_EQ(Vector3f(billboardCamera.x, billboardCamera.y, billboardCamera.z), Vector3f(1, 2, 3));
    EXPECT_NEAR(billboardCamera.w, 4.712389f, 1e-5f);
}

namespace
{
// Filled by the marker buffers and, in one test, directly by the post-render callback, so both
// kinds of step appear in a single order. Each test that uses it clears it first.
std::vector<int> s_Events;
void RecordEvent(int eventID)
{
    s_Events.push_back(eventID);
}

// The caller owns the one reference of the returned buffer and has to release it. The number is
// just what gets recorded; the event that triggers the buffer is chosen when it is added to a
// camera.
RenderingCommandBuffer* EventBuffer(int eventID)
{
    RenderingCommandBuffer* buffer = VORLA_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer, "Camera event");
    CommandBufferRecorder(*buffer).InsertCustomMarkerCallback(&RecordEvent, eventID);
    return buffer;
}
} // namespace

// A stack drawn through its intermediate texture whose first camera clears
// no colour starts from what the back buffer shows: the camera grabs it.
TEST_F(CameraRenderTest, AFirstCameraClearingNoColourGrabsTheTargetIntoTheIntermediate)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // A copy, while caps refers to the global itself. This fixture doesn't restore the
    // capabilities in TearDown, so the test does it at its end.
    const GraphicsCaps saved = caps;
    caps.maxRenderTextureSize = 4096;
    caps.npotRenderTextureSupport = 2;
    for (int format = 0; format < kRTFormatCount; ++format)
        caps.supportsRenderTextureFormat[format] = true;
    RenderBufferManager::InitRenderBufferManager();
    Camera* camera = NewCamera("over");
    // Forces the intermediate texture, without which there would be nothing to grab into.
    camera->SetForceIntoRenderTexture(true);
    // Counts the grabs since the record was last cleared, which the loop does for each row.
    auto grabs = [this] {
        int count = 0;
        for (const core::string& entry : m_Device.Device().GetRecord())
            count += entry.find("GrabIntoRenderTexture(") == 0 ? 1 : 0;
        return count;
    };
    // Clearing depth or nothing leaves the old colours visible, so they must be fetched once. A
    // solid colour would cover them, and the grab is left out.
    struct Case
    {
        int clearFlags;
        int grabs;
    } cases[] = {{kCameraClearDepth, 1}, {kCameraClearNothing, 1}, {kCameraClearSolidColor, 0}};
    for (const Case& c : cases)
    {
        camera->SetClearFlags(c.clearFlags);
        m_Device.Device().ClearRecord();
        LogCapture log; // no copy shader in this process
        GetRenderManager().RenderCameras(0, nullptr);
        EXPECT_EQ(c.grabs, grabs()) << "clear flags " << c.clearFlags;
    }
    // The camera goes before the pool that its intermediate texture came from.
    Destroy(camera);
    GetRenderBufferManager().Cleanup();
    RenderBufferManager::CleanupRenderBufferManager();
    caps = saved;
}

// A target texture gives the pixel rectangle its size before it is created;
// an intermediate texture the camera renders into this frame is rendered whole.
TEST_F(CameraRenderTest, TargetAndIntermediateTexturesGiveTheRectangles)
{
    RenderTexture* target = NewPlayerTestObject<RenderTexture>();
    target->SetWidth(64);
    target->SetHeight(32);
    Camera* camera = NewCamera("target");
    camera->SetTargetTextureBuffers(target, target->GetInstanceID(), 0, nullptr, RenderSurfaceHandle(), nullptr);
    // The texture was never created, so its 64 x 32 can only come from the size set on it.
    EXPECT_EQ(Rectf(0, 0, 64, 32), camera->GetCameraRect(true, true));
    EXPECT_EQ(2.0f, camera->GetAspect());
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0, 0.5f, 1));
    // The left half is cut off: x = 0.5 x 64 = 32, and the width is again 32 at full height.
    EXPECT_EQ(Rectf(32, 0, 32, 32), camera->GetCameraRect(true, true));
    EXPECT_EQ(Rectf(32, 0, 32, 32), camera->GetRenderRectangle()) << "its own target";

    RenderTexture* intermediate = NewPlayerTestObject<RenderTexture>();
    intermediate->SetWidth(200);
    intermediate->SetHeight(100);
    camera->SetCurrentTargetTexture(intermediate);
    // The half-width viewport no longer counts here: the rectangle is the whole 200 x 100 of the
    // intermediate texture, starting at 0.
    EXPECT_EQ(Rectf(0, 0, 200, 100), camera->GetRenderRectangle());
    Destroy(camera);
    DestroySingleObject(intermediate);
    DestroySingleObject(target);
}

// Destroying a camera releases the GPU surfaces of the texture it targets.
TEST_F(CameraRenderTest, DestroyingACameraReleasesItsTargetTexture)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCaps saved = caps;
    caps.maxRenderTextureSize = 4096;
    // Create must succeed for this test to show anything, so the format and the size limit are set
    // to allow it.
    caps.supportsRenderTextureFormat[GetGfxDevice().GetDefaultRTFormat()] = true;
    RenderTexture* texture = NewPlayerTestObject<RenderTexture>();
    texture->SetWidth(64);
    texture->SetHeight(32);
    ASSERT_TRUE(texture->Create());
    Camera* camera = NewCamera("target");
    camera->SetTargetTextureBuffers(texture, texture->GetInstanceID(), 0, nullptr, RenderSurfaceHandle(), nullptr);
    ASSERT_EQ(texture, camera->GetTargetTexture());
    Destroy(camera);
    // Only the surfaces are gone; the texture object itself is still alive, so it can be asked
    // here and is destroyed separately.
    EXPECT_FALSE(texture->IsCreated());
    DestroySingleObject(texture);
    caps = saved;
}

// The post layers raise their two events around the post-render callback,
// before the after-everything event.
TEST_F(CameraRenderTest, PostLayerEventsRunAroundThePostRenderCallback)
{
    Camera* camera = NewCamera("post layers");
    RenderEventsContext& events = camera->GetRenderEventsContext();
    RenderingCommandBuffer* buffers[] = {EventBuffer(RenderEventsContext::kCameraEventBeforePostLayers),
                                         EventBuffer(RenderEventsContext::kCameraEventAfterPostLayers),
                                         EventBuffer(RenderEventsContext::kCameraEventAfterEverything)};
    // Added in the reverse of the order in which they should run, so the expected order can't be a
    // by-product of insertion.
    events.AddCommandBuffer(RenderEventsContext::kCameraEventAfterEverything, buffers[2], 1);
    events.AddCommandBuffer(RenderEventsContext::kCameraEventAfterPostLayers, buffers[1], 1);
    events.AddCommandBuffer(RenderEventsContext::kCameraEventBeforePostLayers, buffers[0], 1);

    s_Events.clear();
    CountingRender render;
    CullResults results;
    camera->Cull(results);
    camera->CustomRender(results, *g_SharedPassContext, nullptr, 0, &render, [](Camera&) { RecordEvent(-1); });
    // -1 is the post-render callback, between 23 before and 24 after the post layers. Event 20
    // comes last in spite of its lower number, as numbers don't set the order.
    EXPECT_EQ(s_Events, (std::vector<int>{23, -1, 24, 20}));
    // The buffers outlive the camera through the references that EventBuffer returned, which are
    // given up after it.
    Destroy(camera);
    for (RenderingCommandBuffer* buffer : buffers)
        buffer->Release();
}

// Buffers of the after-everything event run once per render, also for a
// replacement render, those with pass mask 0 never; each is cleaned up after
// the render, and the camera's clean-up drops its references.
TEST_F(CameraRenderTest, TheAfterEverythingEventRunsItsBuffersAndTheCameraCleansThemUp)
{
    Camera* camera = NewCamera("events");
    // The buffers record 20, 99 and 11, so the list tells which of them ran. 99 would betray the
    // buffer with pass mask 0, and 11 the one on an event that this render doesn't raise.
    RenderingCommandBuffer* runs = EventBuffer(20);
    RenderingCommandBuffer* never = EventBuffer(99);
    RenderingCommandBuffer* otherEvent = EventBuffer(11);
    RenderEventsContext& events = camera->GetRenderEventsContext();
    events.AddCommandBuffer(RenderEventsContext::kCameraEventAfterEverything, runs, 1);
    events.AddCommandBuffer(RenderEventsContext::kCameraEventAfterEverything, never, 0);
    events.AddCommandBuffer(11, otherEvent, 1);

    s_Events.clear();
    CountingRender render;
    CullResults results;
    camera->Cull(results);
    camera->CustomRender(results, *g_SharedPassContext, nullptr, 0, &render, nullptr);
    EXPECT_EQ(s_Events, std::vector<int>{20});
    {
        LogCapture log;
        // Used as a probe: a buffer that is no longer set up for execution finds nothing and logs
        // a message, so one message proves that the clean-up took place.
        EXPECT_EQ(runs->FindTempRTPair(Lumaq::FastPropertyName("_Any")), nullptr);
        EXPECT_EQ(log.Count("FindTempRTPair _Any called while command buffer is not setup for execution"), 1u)
            << "cleaned up after the render";
    }
    Shader* replacement = NewPlayerTestObject<Shader>();
    camera->StandaloneCustomRender(0, replacement, core::string("RenderType"), &render);
    // The list wasn't cleared in between, so the second 20 comes from the replacement render.
    EXPECT_EQ(s_Events, (std::vector<int>{20, 20}));
    DestroySingleObject(replacement);

    // One reference is the test's and the other the camera's. Destroying the camera must bring the
    // count down to 1 for all three buffers, including the two that did not run.
    EXPECT_EQ(runs->GetRefCount(), 2);
    Destroy(camera);
    for (RenderingCommandBuffer* buffer : {runs, never, otherEvent})
    {
        EXPECT_EQ(buffer->GetRefCount(), 1);
        buffer->Release();
    }
}
