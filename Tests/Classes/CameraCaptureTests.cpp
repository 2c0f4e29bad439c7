// The shell's camera capture over the capture stand-in, on a virtual clock,
// with Metal (the stand-in device on lavapipe) making the frame textures:
// preset and frame-rate choice, permissions, rotation, the frames the engine
// is handed and its CPU copy (against ffmpeg's own flip of the picture), and
// the completion of an authorisation request.
#include "Classes/CameraCapture.h"

#include "Classes/ShellContextGLES.h"
#include "Classes/UI/DisplayManager.h"
#include "Classes/UI/RenderSurfaces.h"
#include "Classes/UI/RenderingSurfaceGLES.h"
#include "Classes/UI/VorlaView.h"
#include "Classes/VorlaAppController.h"
#include "Classes/VorlaForwarding.h"
#include "Platform/EAGL/EAGLContext.h"
#include "Platform/UIKit/UIScreen.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Platform/CoreVideo/CVBase.h"
#include "Platform/Foundation/AssertionHandler.h"
#include "Platform/Metal/Metal.h"
#include "PlatformDependent/iPhonePlayer/ModuleSupport/WebCamTexture.h"
#include "Runtime/Input/PlatformEvents.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Tests/Platform/AVFoundation/MovieTestKit.h"
#include "Tests/Platform/CoreBluetooth/VirtualClock.h"
#include "Tests/Support/TempFolder.h"

#include "Tests/Classes/ShellGLESDevice.h"
#include "Tests/Classes/ShellMetalDevice.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace avfoundation;

namespace
{
// The list is shared and grows as the shell asserts. Tests compare it whole, so each relies on
// starting with it empty and accounts for its own entries in order.
std::vector<std::string>& s_Assertions = ShellMetalDevice::Assertions();

// Frames counted on the record the camera texture would hand over: its
// new-frame flag is raised by each frame and cleared here.
int CountFrame(WebCamCaptureRecord& record)
{
    // A flag is read here, not a tally: several frames between two calls count as one. A caller
    // that needs the exact number must call at least once per frame.
    const int count = record.newFrame;
    record.newFrame = 0;
    return count;
}

class CameraCaptureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(m_Metal.Create());
        device = m_Metal.device;
        // The baseline is taken once the Metal device exists, so whatever the device itself keeps
        // is not mistaken for something a capture left behind.
        live = corevideo::CFLiveObjectCount();
    }
    void TearDown() override
    {
        // Replacing the cameras comes before the device is destroyed, because an installed camera
        // holds on to its picture and frame pool. It also keeps this test's cameras from reaching
        // the next one.
        InstallCaptureDevices(DefaultCamerasConfig());
        m_Metal.Destroy();
    }
    // Parses a cameras text and installs it, with image names taken relative to the test's folder.
    // A text that fails to parse ends only this helper: the test records the failure and runs on
    // with the cameras installed before.
    void Install(const std::string& text)
    {
        CamerasConfig config;
        std::string error;
        ASSERT_TRUE(ParseCamerasFile(text, config, error)) << error;
        for (CameraEntry& camera : config.cameras)
            for (std::string& image : camera.images)
                image = folder + "/" + image;
        InstallCaptureDevices(config);
    }
    // Looks the camera up in the installed list at each call, so it follows the latest Install.
    // The index counts video devices from 0, and one past the end throws.
    std::shared_ptr<AVCaptureDevice> Camera(size_t index) { return AVCaptureDevice::devicesWithMediaType(AVMediaTypeVideo).at(index); }

    // Declared first, so it is constructed before the clock and the Metal device and destroyed
    // after them.
    mtl::MTLAutoreleasePool pool;
    mtl::MTLDevice* device = nullptr;
    // Time stands still unless a test moves it: frames and permission answers arrive only during
    // RunPosted or Advance.
    VirtualClock clock;
    std::string folder = MakeTestFolder("camera-capture");
    int64_t live = 0;
    ShellMetalDevice m_Metal;
};

// Callers put a space in front to indent the line under its camera. The closing newline lets the
// next setting follow directly.
const char* const kEveryPreset = "presets 352x288 640x480 1280x720 1920x1080\n";

// Only the width counts; ties keep the smaller preset; a preset the session
// cannot set is passed over.
TEST_F(CameraCaptureTest, PresetIsTheNearestWidthTheSessionCanSet)
{
    // The second camera stops at 640x480, which is how a nearer preset comes to be refused.
    Install(std::string("camera All\n ") + kEveryPreset + " rates 1-30\ncamera Small\n presets 352x288 640x480\n rates 1-30\n");
    struct Case
    {
        size_t camera;
        int width;
        const char* preset;
    };
    // 496 is 144 from both 352 and 640, so the smaller wins; 497 is 145 from one and 143 from the
    // other. 1000 is nearer to 1280 (280 away) than to 640 (360 away), but camera 1 cannot set
    // 1280x720 and falls back to 640x480.
    const Case cases[] = {
        {0, 496, AVCaptureSessionPreset352x288},  {0, 497, AVCaptureSessionPreset640x480},
        {0, 1000, AVCaptureSessionPreset1280x720}, {1, 1000, AVCaptureSessionPreset640x480},
        {0, 0, AVCaptureSessionPreset352x288},    {0, 4000, AVCaptureSessionPreset1920x1080},
        {0, std::numeric_limits<int>::max(), AVCaptureSessionPreset1920x1080},
    };
    for (const Case& c : cases)
    {
        CameraCaptureController controller;
        // The height of 9999 is far from every preset's, so a choice that weighed the height would
        // show up here.
        ASSERT_TRUE(controller.initCapture(Camera(c.camera), c.width, 9999, 30.0f));
        EXPECT_EQ(controller.captureSession()->sessionPreset(), c.preset) << c.width << " on camera " << c.camera;
    }
    EXPECT_TRUE(s_Assertions.empty());

    // Widths nearer the start value than to every preset: the high preset,
    // after the assertion; so with nothing to set it on.
    CameraCaptureController bare;
    EXPECT_EQ(bare.pickPresetFromWidth(640, 480), AVCaptureSessionPresetHigh);
    // -6000 is 6352 away from the narrowest preset. From the lowest int the distance to 352
    // exceeds what an int can hold, so it has to be worked out in a wider type.
    for (int width : {-6000, std::numeric_limits<int>::min()})
    {
        CameraCaptureController controller;
        // Failing to find a preset does not fail the set-up: the assertion is recorded and
        // initCapture still returns true.
        ASSERT_TRUE(controller.initCapture(Camera(0), width, 480, 30.0f));
        EXPECT_EQ(controller.captureSession()->sessionPreset(), AVCaptureSessionPresetHigh) << width;
    }
    // One assertion comes from the controller without a session and one from each of the two
    // widths.
    EXPECT_EQ(s_Assertions, std::vector<std::string>(3, "Cannot pick capture preset"));
}

// The nearest rate a range offers decides; the first of equal distance wins;
// the device then runs at the range's durations.
TEST_F(CameraCaptureTest, FrameRateRangeIsTheNearestAndSetsTheDeviceDurations)
{
    Install(std::string("camera Two\n ") + kEveryPreset + " rates 1-30 1-60\ncamera One\n " + kEveryPreset +
            " rates 1-30\ncamera Three\n " + kEveryPreset + " rates 5-30 2-10 1-60 1-24\n");
    struct Case
    {
        size_t camera;
        float fps;
        double minRate, maxRate;
    };
    // A rate inside a range is at distance 0, so 24 on camera 0 and 7 on camera 2 take the first
    // range that holds them. For 0 on camera 2 the distances are 5, 2, 1 and 1, and the first 1 is
    // 1-60. For 120 they are 90, 110, 60 and 96.
    const Case cases[] = {
        {0, 60, 1, 60}, {1, 60, 1, 30}, {0, 24, 1, 30}, {2, 0, 1, 60}, {2, 7, 5, 30}, {2, 120, 1, 60},
    };
    for (const Case& c : cases)
    {
        CameraCaptureController controller;
        ASSERT_TRUE(controller.initCapture(Camera(c.camera), 640, 480, c.fps));
        // initCapture has already applied its choice. Asking again with the same rate gives the
        // range against which the device's durations are checked.
        const std::shared_ptr<AVFrameRateRange> range = controller.pickFrameRateRange(c.fps);
        ASSERT_TRUE(range);
        EXPECT_EQ(range->minFrameRate(), c.minRate) << c.fps << " on camera " << c.camera;
        EXPECT_EQ(range->maxFrameRate(), c.maxRate) << c.fps << " on camera " << c.camera;
        // Durations are the inverse of rates: the shortest belongs to the highest rate, 1/60 s for
        // 1-60. CMTimeCompare compares the times themselves, whatever timescale each is written
        // in.
        EXPECT_EQ(CMTimeCompare(Camera(c.camera)->activeVideoMinFrameDuration(), range->minFrameDuration()), 0);
        EXPECT_EQ(CMTimeCompare(Camera(c.camera)->activeVideoMaxFrameDuration(), range->maxFrameDuration()), 0);
        // With a range applied to the device, the output's own limit must stay unset, so that the
        // rate is governed in one place only.
        EXPECT_FALSE(CMTIME_IS_VALID(controller.captureOutput()->minFrameDuration()));
    }
    EXPECT_TRUE(s_Assertions.empty());
}

// Without an active format the output limits the rate; a refused lock
// leaves every rate alone.
TEST_F(CameraCaptureTest, WithoutARangeTheOutputLimitsTheRateAndARefusedLockChangesNothing)
{
    Install(std::string("camera Plain\n ") + kEveryPreset + " rates 1-30 1-60\ncamera Busy\n " + kEveryPreset +
            " rates 1-30 1-60\n lock refused\n");
    // The format is removed before initCapture, since that is where the rate is chosen and
    // applied.
    Camera(0)->setActiveFormat(nullptr);
    CameraCaptureController plain;
    EXPECT_FALSE(plain.pickFrameRateRange(15.0f)) << "no device yet";
    ASSERT_TRUE(plain.initCapture(Camera(0), 640, 480, 15.0f));
    EXPECT_EQ(CMTimeCompare(plain.captureOutput()->minFrameDuration(), CMTimeMake(1, 15)), 0);
    // The device keeps its 1/30 s: the 15 fps limit went to the output alone.
    EXPECT_EQ(CMTimeCompare(Camera(0)->activeVideoMinFrameDuration(), CMTimeMake(1, 30)), 0);
    // Rates past int32 are held at its end; no rate at all limits nothing.
    struct Case
    {
        float fps;
        CMTime duration;
    };
    // The rate is cut to a whole number, so 29.9 gives 1/29 and not 1/30. The largest int becomes
    // 2147483648 as a float, one more than int32 holds, so it must be clamped before conversion.
    // Zero, negative and NaN rates leave the duration invalid, which means no limit.
    const Case cases[] = {
        {29.9f, CMTimeMake(1, 29)},
        {static_cast<float>(std::numeric_limits<int>::max()), CMTimeMake(1, std::numeric_limits<int32_t>::max())},
        {1e20f, CMTimeMake(1, std::numeric_limits<int32_t>::max())},
        {0.0f, kCMTimeInvalid},
        {-1e20f, kCMTimeInvalid},
        {std::numeric_limits<float>::quiet_NaN(), kCMTimeInvalid},
    };
    for (const Case& c : cases)
    {
        Camera(0)->setActiveFormat(nullptr);
        CameraCaptureController controller;
        ASSERT_TRUE(controller.initCapture(Camera(0), 640, 480, c.fps));
        const CMTime limit = controller.captureOutput()->minFrameDuration();
        EXPECT_EQ(CMTIME_IS_VALID(limit), CMTIME_IS_VALID(c.duration)) << c.fps;
        // Validity is compared first, and the times only where a limit is expected, as an invalid
        // time has no length to compare.
        if (CMTIME_IS_VALID(c.duration))
        {
            EXPECT_EQ(CMTimeCompare(limit, c.duration), 0) << c.fps;
        }
    }

    CameraCaptureController busy;
    // A 1-60 range exists here, but the device cannot be locked to apply it. The output is not
    // used instead: it stands in for a missing range, not for a refused lock.
    ASSERT_TRUE(busy.initCapture(Camera(1), 640, 480, 60.0f));
    EXPECT_EQ(CMTimeCompare(Camera(1)->activeVideoMinFrameDuration(), CMTimeMake(1, 30)), 0);
    EXPECT_FALSE(CMTIME_IS_VALID(busy.captureOutput()->minFrameDuration()));
    EXPECT_TRUE(s_Assertions.empty());
}

TEST_F(CameraCaptureTest, PermissionsAnswerAndRefusedVideoMakesNoCapture)
{
    struct Case
    {
        const char* permissions;
        int video, audio;
        bool creates;
    };
    // The answers are 0 for not yet asked, 1 for authorized and 2 for denied or restricted. Only a
    // refusal of video prevents a capture: an unasked permission does not, and neither does
    // refused audio.
    const Case cases[] = {
        {"", 0, 0, true},
        {"permission video authorized\npermission audio denied\n", 1, 2, true},
        {"permission video denied\npermission audio authorized\n", 2, 1, false},
        {"permission video restricted\npermission audio restricted\n", 2, 2, false},
    };
    for (const Case& c : cases)
    {
        Install(std::string("camera C\n ") + kEveryPreset + " rates 1-30\n" + c.permissions);
        EXPECT_EQ(VorlaGetAVCapturePermission(1), c.video) << c.permissions;
        EXPECT_EQ(VorlaGetAVCapturePermission(2), c.audio) << c.permissions;
        // Only 1 (video) and 2 (audio) are known kinds. Any other tried here answers 2, like a
        // refusal, whatever the permissions are.
        EXPECT_EQ(VorlaGetAVCapturePermission(3), 2);
        EXPECT_EQ(VorlaGetAVCapturePermission(0), 2);
        void* capture = VorlaInitCameraCapture(0, 640, 480, 30, nullptr);
        EXPECT_EQ(capture != nullptr, c.creates) << c.permissions;
        // Stopping is also how a capture that was never started is disposed of.
        if (capture)
            VorlaStopCameraCapture(capture);
    }
    // This camera is listed and permitted, but no input can be opened on it, so the creation fails
    // at a later step than a wrong index does.
    Install(std::string("camera C\n ") + kEveryPreset + " rates 1-30\n unavailable\n");
    EXPECT_EQ(VorlaInitCameraCapture(0, 640, 480, 30, nullptr), nullptr) << "no input";
    EXPECT_EQ(VorlaInitCameraCapture(1, 640, 480, 30, nullptr), nullptr) << "no such camera";
    EXPECT_EQ(VorlaInitCameraCapture(-1, 640, 480, 30, nullptr), nullptr);
    // The failed creations count too: each must release whatever it had made before giving up.
    EXPECT_EQ(corevideo::CFLiveObjectCount(), live);
}

// Enumeration callback: userData is the vector to append to. The name is copied into a string, so
// it need not outlive the call.
void Collect(void* userData, const char* name, int isFront)
{
    static_cast<std::vector<std::string>*>(userData)->push_back(std::string(name) + (isFront ? " front" : " other"));
}

TEST_F(CameraCaptureTest, DevicesAreListedInOrderWithTheirFrontFlag)
{
    // Rear has no position line and Desk an unspecified one. Both must come out as not front,
    // since the flag marks only cameras known to face the user.
    Install(std::string("camera Rear\n ") + kEveryPreset + " rates 1-30\ncamera Selfie\n position front\n " + kEveryPreset +
            " rates 1-30\ncamera Desk\n position unspecified\n " + kEveryPreset + " rates 1-30\n");
    std::vector<std::string> listed;
    VorlaEnumVideoCaptureDevices(&listed, &Collect);
    EXPECT_EQ(listed, (std::vector<std::string>{"Rear other", "Selfie front", "Desk other"}));
}

// The interface orientation and the camera's side; a null capture is
// answered as a camera that does not face the user.
TEST_F(CameraCaptureTest, RotationFollowsTheInterfaceAndTheCamerasSide)
{
    // The test relies on the default cameras' order: the back one at index 0 and the front one at
    // index 1.
    InstallCaptureDevices(DefaultCamerasConfig());
    void* back = VorlaInitCameraCapture(0, 640, 480, 30, nullptr);
    void* front = VorlaInitCameraCapture(1, 640, 480, 30, nullptr);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(VorlaCameraCaptureVideoRotationDeg(front), 90) << "no view: portrait";
    VorlaView* view = VorlaView::initFromMainScreen();
    ASSERT_EQ(VorlaView::mainView(), view);
    struct Case
    {
        int orientation, back, front;
    };
    // In orientations 1 and 2 both sides need the same turn. In 3 and 4 they are half a turn
    // apart, 0 against 180 degrees, so a mix-up of the sides shows only there.
    for (const Case& c : {Case{1, 90, 90}, Case{2, 270, 270}, Case{3, 0, 180}, Case{4, 180, 0}})
    {
        view->willRotateToOrientation(c.orientation, 0);
        ASSERT_EQ(VorlaCurrentOrientation(), c.orientation);
        EXPECT_EQ(VorlaCameraCaptureVideoRotationDeg(back), c.back) << c.orientation;
        EXPECT_EQ(VorlaCameraCaptureVideoRotationDeg(front), c.front) << c.orientation;
        EXPECT_EQ(VorlaCameraCaptureVideoRotationDeg(nullptr), c.back) << c.orientation;
    }
    // Checked before the next view is made, because that one adds an assertion on purpose.
    EXPECT_TRUE(s_Assertions.empty());
    delete view;
    // A new view that was never rotated has no known orientation. The rotation is then 0 and the
    // assertion is recorded, unlike the case without a view, which counts as portrait.
    VorlaView* unknown = VorlaView::initFromMainScreen();
    EXPECT_EQ(VorlaCameraCaptureVideoRotationDeg(back), 0);
    EXPECT_EQ(s_Assertions, (std::vector<std::string>{"bad orientation returned from VorlaCurrentOrientation()"}));
    delete unknown;
    VorlaStopCameraCapture(back);
    VorlaStopCameraCapture(front);
}

// Each frame's texture goes to the engine with its record; the size follows
// the frames; the CPU copy is the picture turned upside down with its BGRA
// bytes unchanged, as ffmpeg flips and writes it.
TEST_F(CameraCaptureTest, FramesReachTheEngineAndTheCopyIsTheLastFrameBottomRowFirst)
{
    ASSERT_FALSE(MakeTestMovie(folder, "card.png", "-f lavfi -i testsrc2=size=352x288 -frames:v 1").empty());
    const std::string flipped = RunCommand(std::string(VORLA_FFMPEG) + " -nostdin -v error -i '" + folder +
                                           "/card.png' -vf vflip -pix_fmt bgra -f rawvideo -");
    // 405504 bytes. A failed ffmpeg run would give a short or empty string, so the reference is
    // checked before anything is compared with it.
    ASSERT_EQ(flipped.size(), 352u * 288 * 4);
    Install(std::string("camera C\n ") + kEveryPreset + " rates 1-30\n image card.png\n");
    WebCamCaptureRecord record;
    // 400 is 48 from 352 and 240 from 640, so the session runs at 352x288. The size asked for
    // differs from the picture's, so the extents read later can only come from the frames.
    void* capture = VorlaInitCameraCapture(0, 400, 300, 30, &record);
    ASSERT_NE(capture, nullptr);
    // Starting from -1 shows that the zeros were really written.
    int width = -1, height = -1;
    VorlaCameraCaptureExtents(capture, &width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_FALSE(VorlaCameraCaptureVerticallyMirrored(capture)) << "no frame yet";
    // No capture at all answers as one before its first frame.
    width = height = -1;
    VorlaCameraCaptureExtents(nullptr, &width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_FALSE(VorlaCameraCaptureVerticallyMirrored(nullptr));

    VorlaStartCameraCapture(capture);
    // Delivers the frame due at time 0, which has to be counted before the clock moves on.
    clock.RunPosted();
    int frames = CountFrame(record);
    // Half steps of a frame, so that each step sees one frame at most.
    for (int step = 0; step < 31; ++step)
    {
        // 31 steps end at about 0.517 s: past the frame at 0.5 s, so rounding cannot lose it, and
        // short of the next at 0.533 s. That makes 15 frames after the one at 0.
        clock.Advance(1.0 / 60);
        frames += CountFrame(record);
    }
    ASSERT_EQ(frames, 16) << "30 fps: at 0 and every 1/30 s up to 0.5 s";
    EXPECT_NE(record.nativeTexture, 0u);
    // The opaque handle is the controller's own address, so it can be cast straight back to look
    // inside.
    const CameraCaptureController* controller = static_cast<const CameraCaptureController*>(capture);
    // The record carries only the handle of a texture that the sampling keeps, so the two must
    // name the same one.
    EXPECT_EQ(record.nativeTexture, CMVideoSampling_LastSampledTexture(const_cast<CMVideoSampling*>(&controller->_cmVideoSampling)));
    VorlaCameraCaptureExtents(capture, &width, &height);
    EXPECT_EQ(width, 352);
    EXPECT_EQ(height, 288);
    EXPECT_FALSE(VorlaCameraCaptureVerticallyMirrored(capture)) << "Metal textures are not flipped";

    // The filler makes any byte the copy fails to write show up as a difference.
    std::string copy(352u * 288 * 4, '\x5a');
    VorlaCameraCaptureReadToMemory(capture, copy.data(), width, height);
    // Compared inside EXPECT_TRUE so that a failure does not print both pictures' bytes.
    EXPECT_TRUE(copy == flipped) << "bottom row first, BGRA as is";
    EXPECT_TRUE(s_Assertions.empty());

    // Any other size would overrun one of the two pictures: refused, nothing written.
    std::string small(16u * 16 * 4, '\x5a');
    // The size must equal the last frame's exactly. This buffer holds 1024 bytes, while the frame
    // needs 405504.
    VorlaCameraCaptureReadToMemory(capture, small.data(), 16, 16);
    EXPECT_EQ(s_Assertions, (std::vector<std::string>{"w == controller->_width && h == controller->_height"}));
    EXPECT_EQ(small, std::string(16u * 16 * 4, '\x5a'));

    VorlaPauseCameraCapture(capture);
    clock.Advance(0.5);
    EXPECT_EQ(CountFrame(record), 0) << "paused";
    VorlaStartCameraCapture(capture);
    clock.Advance(0.1);
    // About three frames fall in 0.1 s, yet the result is 1, as the flag is only raised again by
    // the later ones.
    EXPECT_EQ(CountFrame(record), 1);
    // The handle must not be used after this. The clock still runs on for half a second, so that
    // anything left scheduled would act now.
    VorlaStopCameraCapture(capture);
    clock.Advance(0.5);
    // The camera keeps its decoded picture and its frame pool while it is installed.
    InstallCaptureDevices(DefaultCamerasConfig());
    EXPECT_EQ(corevideo::CFLiveObjectCount(), live) << "the session, the sampling and the frames are gone";
}

CallObjectState Resume(Object*, void*)
{
    return 0;
}

// Sets the bool it is handed. That bool is a local of the test, so it has to live until the
// operation completes.
CallObjectState NoteCompleted(void* flag)
{
    *static_cast<bool*>(flag) = true;
    return 0;
}

// Nothing pending: nothing happens. A request is done once the platform has
// answered and the event delivery has run its completion; the shell's
// reference then ends and the caller's is the last.
TEST_F(CameraCaptureTest, AuthorisationRequestCompletesThroughTheEventDelivery)
{
    // The hooks are shared by the process, so the earlier set is kept and put back at the end.
    const PlatformEventHooks previous = GetPlatformEventHooks();
    InstallCameraCapture();
    EXPECT_EQ(GetPlatformEventHooks().fireAVCaptureAuth, &FireAVCaptureAuth);
    FireAVCaptureAuth();

    // An "answer" line is what the request will be told, not a permission already held, so the
    // status is still open when the request is made.
    Install(std::string("camera C\n ") + kEveryPreset + " rates 1-30\nanswer video denied\n");
    AsyncOperation* operation = VorlaRequestAVCaptureAuthorization(1);
    AsyncOperation* joined = VorlaRequestAVCaptureAuthorization(1);
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(joined, operation) << "a second request joins the waiting one";
    // Joining gave the caller a reference of its own, which must be released separately.
    joined->Release();
    bool completed = false;
    operation->SetCoroutineCallback(&Resume, nullptr, &completed, &NoteCompleted);
    // One reference is the test's and one is the shell's, held until the completion has run.
    EXPECT_EQ(operation->GetRefCount(), 2);
    EXPECT_FALSE(operation->IsDone());
    EXPECT_EQ(operation->GetPriority(), 0);
    // Priority and scene activation are fixed for this kind of operation: the setters are accepted
    // and change nothing.
    operation->SetPriority(5);
    EXPECT_EQ(operation->GetPriority(), 0);
    EXPECT_TRUE(operation->GetAllowSceneActivation());
    operation->SetAllowSceneActivation(false);
    EXPECT_TRUE(operation->GetAllowSceneActivation());

    // Delivering early must complete nothing. The order is fixed: the request, the platform's
    // answer on the clock's next turn, then a delivery that finds the flag raised.
    iphone::DeliverPlatformEvents();
    EXPECT_FALSE(operation->IsDone()) << "the platform answers on the next turn";
    clock.RunPosted();
    EXPECT_FALSE(operation->IsDone()) << "the answer only raises the flag";
    iphone::DeliverPlatformEvents();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(operation->GetProgress(), 1.0f);
    EXPECT_TRUE(completed);
    EXPECT_EQ(operation->GetRefCount(), 1);
    EXPECT_EQ(VorlaGetAVCapturePermission(1), 2) << "the file's answer";
    operation->Release();

    // Audio this time, for which the cameras text gives no answer; the request completes all the
    // same.
    AsyncOperation* next = VorlaRequestAVCaptureAuthorization(2);
    EXPECT_FALSE(next->IsDone()) << "a new request after the last one";
    clock.RunPosted();
    iphone::DeliverPlatformEvents();
    EXPECT_TRUE(next->IsDone());
    next->Release();
    SetPlatformEventHooks(previous);
}

// Under OpenGL ES, as the player on llvmpipe makes its device: each frame is
// a GL texture of the picture in the main display's context, reported flipped.
class CameraCaptureGLESTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(m_Shell.Create());
        m_Device = m_Shell.Device();
    }
    void TearDown() override
    {
        // As in the Metal fixture, the cameras go before the graphics device that their frames
        // were made with.
        InstallCaptureDevices(DefaultCamerasConfig());
        m_Shell.Destroy();
    }
    // GL's own read of the texture, RGBA rows from t = 0.
    std::string Read(GLuint texture, int width, int height)
    {
        ApiGLES& gl = *gGL;
        GLuint framebuffer = 0;
        gl.glGenFramebuffers(1, &framebuffer);
        // GL_FRAMEBUFFER attaches to the draw binding while glReadPixels reads from the read
        // binding, so the framebuffer is bound to both targets.
        VorlaBindFramebuffer(0, framebuffer);
        VorlaBindFramebuffer(1, framebuffer);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        // Four bytes a pixel keep every row a multiple of 4, so GL's default row alignment adds no
        // padding and the string can be compared with packed rows.
        std::string rgba(static_cast<size_t>(width) * height * 4, '\0');
        gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        VorlaBindFramebuffer(0, 0);
        VorlaBindFramebuffer(1, 0);
        gl.glDeleteFramebuffers(1, &framebuffer);
        return rgba;
    }

    VirtualClock clock;
    std::string folder = MakeTestFolder("camera-capture-gles");
    ShellGLESDevice m_Shell;
    // Borrowed from m_Shell, and valid only between its Create and Destroy.
    GfxDevice* m_Device = nullptr;
};

TEST_F(CameraCaptureGLESTest, FramesAreFlippedGLTexturesOfThePicture)
{
    ASSERT_FALSE(MakeTestMovie(folder, "card.png", "-f lavfi -i testsrc2=size=352x288 -frames:v 1").empty());
    // Decoded as RGBA to match glReadPixels, and without vflip, because the rows are expected in
    // the picture's own order.
    const std::string rgba = RunCommand(std::string(VORLA_FFMPEG) + " -nostdin -v error -i '" + folder +
                                        "/card.png' -pix_fmt rgba -f rawvideo -");
    ASSERT_EQ(rgba.size(), 352u * 288 * 4);
    CamerasConfig config;
    std::string error;
    // The image is given with its full path, as this fixture has no helper to add the folder.
    ASSERT_TRUE(ParseCamerasFile(std::string("camera C\n ") + kEveryPreset + " rates 1-30\n image " + folder + "/card.png\n", config,
                                 error))
        << error;
    InstallCaptureDevices(config);
    // Set before the capture starts, since each frame's texture is registered with the current
    // device.
    SetGfxDevice(m_Device);
    WebCamCaptureRecord record;
    // An arbitrary ID, set before the first frame because the frame is registered under whatever
    // the record holds.
    record.textureID = TextureID(0x5eed);
    void* capture = VorlaInitCameraCapture(0, 352, 288, 30, &record);
    ASSERT_NE(capture, nullptr);
    VorlaStartCameraCapture(capture);
    clock.RunPosted();
    ASSERT_EQ(record.newFrame, 1);
    const GLuint name = static_cast<GLuint>(record.nativeTexture);
    ASSERT_NE(name, 0u);
    EXPECT_EQ(m_Device->GetNativeTexturePointer(record.textureID), intptr_t(name)) << "registered under the record's ID";
    EXPECT_TRUE(gGL->glIsTexture(name));
    // The picture's top row lies at t = 0, which GL treats as the bottom, so the engine is told
    // that the frames are flipped. The Metal test expects the opposite.
    EXPECT_TRUE(VorlaCameraCaptureVerticallyMirrored(capture));
    EXPECT_TRUE(Read(name, 352, 288) == rgba) << "the picture's rows from t = 0, as the buffer holds them";
    VorlaStopCameraCapture(capture);
    // The registration is made under the record's ID and is removed here by the test, while the
    // device is still alive.
    m_Device->UnregisterNativeTexture(record.textureID);
    SetGfxDevice(nullptr);
}
} // namespace
