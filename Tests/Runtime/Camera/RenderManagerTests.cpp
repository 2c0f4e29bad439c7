/*
 * Checks how the render manager orders cameras, defers changes made while it walks them, and picks
 * the current camera. A function registered with the engine-wide before-render callback appends
 * the current camera's name to a shared list and can run one piece of test code in the middle of a
 * frame. The fixture installs that function and empty camera render hooks before a test and undoes
 * both afterwards. Tests then compare two views: the registered onscreen order and the names a
 * whole frame rendered.
 */
#include "Runtime/Camera/CameraRenderHooks.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"

#include <cmath>
#include <functional>
#include <string>

namespace
{
std::vector<std::string> s_Rendered;
std::function<void(Camera&)> s_DuringRender;

// Cameras announce each render to the engine-wide callbacks as current camera.
void RecordRender()
{
    Camera& camera = GetRenderManager().GetCurrentCamera();
    s_Rendered.push_back(camera.GetGameObject().GetName());
    if (s_DuringRender)
    {
        // The action is taken out and cleared before it runs, so it fires once per arming. With a,
        // b and c registered it runs during a's render and not again for b or c.
        auto during = s_DuringRender;
        s_DuringRender = nullptr;
        during(camera);
    }
}

class RenderManagerTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        m_Device.Start();
        m_Saved = GetCameraRenderHooks();
        SetCameraRenderHooks(CameraRenderHooks{});
        GlobalCallbacks::Get().beforeCameraRender.Register(&RecordRender);
        s_Rendered.clear();
        s_DuringRender = nullptr;
    }
    void TearDown() override
    {
        GlobalCallbacks::Get().beforeCameraRender.Unregister(&RecordRender);
        SetCameraRenderHooks(m_Saved);
        m_Device.TearDown();
        CameraTest::TearDown();
    }
    Camera* At(const char* name, float depth)
    {
        Camera* camera = NewCamera(name);
        camera->SetDepth(depth);
        return camera;
    }
    std::vector<std::string> Order() const
    {
        std::vector<std::string> names;
        // Destroyed cameras leave entries that resolve to null.
        for (const PPtr<Camera>& entry : GetRenderManager().GetOnscreenCameras())
            if (Camera* camera = entry)
                names.push_back(camera->GetGameObject().GetName());
        return names;
    }
    std::vector<std::string> RenderFrame()
    {
        // Cleared first, so the result covers this frame alone.
        s_Rendered.clear();
        GetRenderManager().RenderOffscreenCameras();
        GetRenderManager().RenderCameras(0, nullptr);
        return s_Rendered;
    }
    CameraRenderHooks m_Saved;
    CameraRecordingDevice m_Device;
};

typedef std::vector<std::string> Names;
} // namespace

TEST_F(RenderManagerTest, EnablingRegistersByDepthWithRegistrationOrderBreakingTies)
{
    At("a", 1);
    At("b", 0);
    At("c", 1);
    At("nan", std::nanf(""));
    // Depth 0.5 lies between b's 0 and a's 1, so d goes into the middle although it is registered
    // last, past the NaN entry.
    At("d", 0.5f);
    // NaN is never greater: it goes behind everything there was, and nothing passes it.
    EXPECT_EQ(Names({"b", "d", "a", "c", "nan"}), Order());
    EXPECT_EQ(Names({"b", "d", "a", "c", "nan"}), RenderFrame());
}

TEST_F(RenderManagerTest, ChangesDuringAWalkWaitForItsEndAndTheLaterCallWins)
{
    Camera* a = At("a", 0);
    Camera* b = At("b", 1);
    Camera* c = At("c", 2);
    s_DuringRender = [&](Camera&) {
        // Added then removed: stays removed. Removed then added: stays added.
        GetRenderManager().AddCamera(c);
        GetRenderManager().RemoveCamera(c);
        GetRenderManager().RemoveCamera(b);
        GetRenderManager().AddCamera(b);
        EXPECT_TRUE(GetRenderManager().IsInsideRenderOrCull());
    };
    // The walk under way still renders c, although it was removed during a's render. The removal
    // only shows in the order and frame that follow.
    EXPECT_EQ(Names({"a", "b", "c"}), RenderFrame());
    EXPECT_EQ(Names({"a", "b"}), Order());
    EXPECT_EQ(Names({"a", "b"}), RenderFrame());
    (void)a;
}

TEST_F(RenderManagerTest, ACameraDisabledDuringAnothersRenderIsSkipped)
{
    At("a", 0);
    Camera* b = At("b", 1);
    At("c", 2);
    s_DuringRender = [&](Camera&) { b->SetEnabled(false); };
    EXPECT_EQ(Names({"a", "c"}), RenderFrame());
    b->SetEnabled(true);
    EXPECT_EQ(Names({"a", "b", "c"}), RenderFrame());
}

TEST_F(RenderManagerTest, RemovingTheCurrentCameraOutsideRenderingMakesTheFirstOnscreenCurrent)
{
    Camera* a = At("a", 0);
    Camera* b = At("b", 1);
    RenderFrame();
    // After a frame the last rendered camera, here b, stays current.
    ASSERT_EQ(b, GetRenderManager().GetCurrentCameraPtr());
    b->SetEnabled(false);
    EXPECT_EQ(a, GetRenderManager().GetCurrentCameraPtr());
    a->SetEnabled(false);
    EXPECT_EQ(nullptr, GetRenderManager().GetCurrentCameraPtr());
}

TEST_F(RenderManagerTest, DestroyedCamerasLeaveTheListsAndMotionVectorsAskEnabledOnes)
{
    Camera* a = At("a", 0);
    Camera* b = At("b", 1);
    EXPECT_FALSE(GetRenderManager().AreCamerasUsingMotionVectors());
    b->SetDepthTextureMode(kDepthTexMotionVectorsBit);
    EXPECT_TRUE(GetRenderManager().AreCamerasUsingMotionVectors());
    // The motion vector bit stays set on b, so only its disabled state can turn the answer to
    // false.
    b->SetEnabled(false);
    EXPECT_FALSE(GetRenderManager().AreCamerasUsingMotionVectors());
    Destroy(a);
    // One camera is destroyed and the other disabled, so nothing may be left to list or render.
    EXPECT_EQ(Names(), Order());
    EXPECT_EQ(Names(), RenderFrame());
}
