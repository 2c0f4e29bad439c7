// The whole player on llvmpipe with a command buffer on each event of the
// first scene's camera: on a frame the camera's render raises the forward,
// image-filter, post-layer and after-everything events once each, in drawing order.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/RenderEventsContext.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/CommandBufferRecorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace playerscene;

namespace
{
// One slot per frame number, 0 to 7. A slot grows by appending, so its text keeps both the order
// and any repeats of that frame's events.
std::string s_FrameEvents[8];

void RecordEvent(int eventID)
{
    const uint64_t frame = CountingController::Frame();
    if (frame < 8)
        s_FrameEvents[frame] += " " + std::to_string(eventID);
}

class CameraEventController : public CountingController
{
    void BeforeFrame(uint64_t frame) override
    {
        dynamic_array<Camera*>& cameras = Camera::GetAllCameras();
        // Buffers go in on frame 2 alone: adding them on each frame would make an event's ID
        // appear several times. Frames 3 and 4 then run with the full set already in place.
        if (frame == 2 && !cameras.empty())
        {
            for (int eventID = 0; eventID < RenderEventsContext::kCameraEventCount; ++eventID)
            {
                RenderingCommandBuffer* buffer =
                    VORLA_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer, "Camera event");
                // The event's own number is the marker's argument, so RecordEvent can tell which
                // event's buffer ran.
                CommandBufferRecorder(*buffer).InsertCustomMarkerCallback(&RecordEvent, eventID);
                cameras[0]->GetRenderEventsContext().AddCommandBuffer(eventID, buffer, 1);
                buffer->Release();
            }
        }
    }
};

void RunWithEventBuffers()
{
    shellprocesstest::PrepareProcess();
    const int status = shellprocesstest::RunApplication(*new CameraEventController(), 5);
    std::fprintf(stderr, "frame 3 events:%s\nframe 4 events:%s\n", s_FrameEvents[3].c_str(), s_FrameEvents[4].c_str());
    std::exit(status);
}

TEST(CameraEventFrameDeathTest, ACameraRaisesItsDrawingEventsOnceAFrameInOrder)
{
    // Events that have a buffer but are not raised, such as 0 to 9, leave no number. The order is
    // that of drawing, not of the numbers: 23 and 24 come before 18.
    EXPECT_EXIT(RunWithEventBuffers(), ::testing::ExitedWithCode(0),
                "frame 3 events: 10 11 12 13 16 17 23 24 18 19 20\nframe 4 events: 10 11 12 13 16 17 23 24 18 19 20\n");
}
} // namespace
