// The whole player on llvmpipe with the first scene's camera forced into a
// render texture: the stack draws into its intermediate texture and copies
// it to the back buffer at the end, so the screenshot still shows what
// numpy draws from the camera's matrices.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/TempFolder.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace playerscene;

namespace
{
int s_IntermediateFrames = 0;

// Notes, as each camera renders, whether its stack draws through the intermediate texture.
void BeforeCamera()
{
    const RenderManager* manager = GetRenderManagerPtr();
    const CameraStackRenderingState* state = manager != nullptr ? manager->GetCurrentCameraStackState() : nullptr;
    if (state != nullptr && state->GetTargetType() == kCameraTargetIntermediate)
        ++s_IntermediateFrames;
}

class ForcedIntoTextureController : public CountingController
{
    void BeforeFrame(uint64_t) override
    {
        for (Camera* camera : Camera::GetAllCameras())
            camera->SetForceIntoRenderTexture(true);
    }
};

void RunForcedIntoTexture(std::string folder)
{
    shellprocesstest::PrepareProcess();
    CaptureEvery(folder, 5);
    GlobalCallbacks::Get().beforeCameraRender.Register(&BeforeCamera);
    const int status = shellprocesstest::RunApplication(*new ForcedIntoTextureController(), 6);
    std::fprintf(stderr, "intermediate frames %d\n", s_IntermediateFrames);
    std::exit(status == 0 && s_IntermediateFrames >= 5 ? 0 : 1);
}

TEST(CameraStackFrameDeathTest, AStackDrawnIntoItsIntermediateTextureReachesTheBackBuffer)
{
    const std::string folder = MakeTestFolder("stack-frames");
    EXPECT_EXIT(RunForcedIntoTexture(folder), ::testing::ExitedWithCode(0), "");
    int status = -1;
    const std::string output = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " '" VORLA_SOURCE_DIR
                                          "/Tests/Classes/camera_frame_reference.py' '" + folder + "/frame-00005.png' 2>&1",
                                          &status);
    EXPECT_EQ(0, status) << output;
    EXPECT_NE(output.find(" quad 177662"), std::string::npos) << output;
}
} // namespace
