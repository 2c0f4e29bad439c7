// The whole player on llvmpipe with a command buffer on each scene camera's
// after-everything event that clears the target green: since it runs after
// the camera's draws each frame, the screenshot is green throughout.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/RenderEventsContext.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/CommandBufferRecorder.h"
#include "Tests/Support/TempFolder.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

using namespace playerscene;

namespace
{
// Goes into the exit code, so a run that found no camera fails instead of passing with nothing
// tested.
int s_CamerasGiven = 0;

class AfterEverythingController : public CountingController
{
    void BeforeFrame(uint64_t) override
    {
        for (Camera* camera : Camera::GetAllCameras())
        {
            RenderEventsContext& events = camera->GetRenderEventsContext();
            // This runs before each frame, so a camera that already has a buffer is skipped. Each
            // camera gets one buffer, and a camera that turns up on a later frame still gets its
            // own.
            if (events.GetCommandBufferCount() != 0)
                continue;
            RenderingCommandBuffer* buffer = VORLA_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer, "Green");
            const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
            // Only the colour flag is set, so the depth of 1 and stencil of 0 are just filler
            // arguments here.
            CommandBufferRecorder(*buffer).Clear(kGfxClearColor, green, 1.0f, 0);
            events.AddCommandBuffer(RenderEventsContext::kCameraEventAfterEverything, buffer, 1);
            buffer->Release();
            ++s_CamerasGiven;
        }
    }
};

void RunWithTheEvent(std::string folder)
{
    shellprocesstest::PrepareProcess();
    // Every fourth frame of a five-frame run gives frame-00004.png, the file the test opens
    // afterwards. Change these numbers and that name together.
    CaptureEvery(folder, 4);
    const int status = shellprocesstest::RunApplication(*new AfterEverythingController(), 5);
    std::fprintf(stderr, "cameras given the buffer=%d\n", s_CamerasGiven);
    std::exit(status == 0 && s_CamerasGiven > 0 ? 0 : 1);
}

TEST(CameraEventsStartupDeathTest, TheAfterEverythingBufferRunsAfterTheCamerasDrawsEachFrame)
{
    const std::string folder = MakeTestFolder("camera-events");
    EXPECT_EXIT(RunWithTheEvent(folder), ::testing::ExitedWithCode(0), "cameras given the buffer=[1-9]");

    // The screenshot through the independent reader: every pixel green.
    const std::string command =
        "python3 '" VORLA_SOURCE_DIR "/Tests/Classes/UI/read_png.py' '" + folder + "/frame-00004.png'";
    int status = -1;
    const std::string text = RunCommand(command, &status);
    ASSERT_EQ(status, 0);
    std::istringstream lines(text);
    int width = 0, height = 0, depth = 0, colour = 0;
    lines >> width >> height >> depth >> colour;
    ASSERT_GT(width * height, 0);
    size_t pixels = 0, green = 0;
    std::string row;
    // A pixel is eight hex digits, and only the first six are compared, so alpha is ignored. A row
    // of 16 digits is read at offsets 0 and 8, giving two pixels.
    while (lines >> row)
        for (size_t i = 0; i + 7 < row.size(); i += 8, ++pixels)
            if (row.compare(i, 6, "00ff00") == 0)
                ++green;
    // Without this check, truncated reader output could pass, since the green count is compared
    // only with the pixels actually read.
    EXPECT_EQ(pixels, size_t(width) * size_t(height));
    EXPECT_EQ(green, pixels);
}
} // namespace
