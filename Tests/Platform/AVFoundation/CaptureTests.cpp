// The capture stand-in: the `--cameras` file, devices and permissions,
// sessions filming on a virtual clock, and what each source films, against
// movies and pictures that ffmpeg makes and decodes.
#include "Platform/AVFoundation/AVCaptureSession.h"
#include "Tests/Platform/AVFoundation/MovieTestKit.h"
#include "Tests/Platform/CoreBluetooth/VirtualClock.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using namespace avfoundation;
using namespace corevideo;

namespace
{
// Holds the awkward forms as well as the plain ones: a comment, a blank line, trailing spaces in a
// name, a space in a picture's name, a CRLF ending, a single-number rate and a camera without a
// size.
const char* const kEveryRecord =
    "# cameras\n"
    "camera Wide Angle\n"
    "  position front\n"
    "  size 800 600\n"
    "  presets 640x480 352x288\n"
    "  rates 1-30 2.5-60 24\n"
    "  image a.png\n"
    "  image b b.png\n"
    "  lock refused\n"
    "\n"
    "camera Film  \n"
    "  position unspecified\n"
    "  presets 1920x1080\n"
    "  rates 30\n"
    "  movie clips/x.mp4\n"
    "  unavailable\n"
    "permission video restricted\n"
    "permission audio authorized\r\n"
    "answer video denied\n";

// Checks each field against the text above, including the values the parser fills in when a record
// is absent.
TEST(CamerasFile, ReadsEveryRecord)
{
    CamerasConfig config;
    std::string error;
    ASSERT_TRUE(ParseCamerasFile(kEveryRecord, config, error)) << error;
    ASSERT_EQ(config.cameras.size(), 2u);
    const CameraEntry& wide = config.cameras[0];
    EXPECT_EQ(wide.name, "Wide Angle");
    EXPECT_EQ(wide.line, 2u);
    // Positions use AVFoundation's numbers: 0 unspecified, 1 back, 2 front.
    EXPECT_EQ(wide.position, 2);
    EXPECT_EQ(wide.width, 800);
    EXPECT_EQ(wide.height, 600);
    // Presets are gathered as bits in a mask, so their order in the file is lost; rates keep
    // theirs.
    EXPECT_EQ(wide.presets, unsigned(kCameraPreset640x480 | kCameraPreset352x288));
    ASSERT_EQ(wide.rates.size(), 3u);
    EXPECT_EQ(wide.rates[1].minFrameRate, 2.5);
    EXPECT_EQ(wide.rates[1].maxFrameRate, 60);
    // A lone number is a range whose ends are equal: 24 reads as 24-24.
    EXPECT_EQ(wide.rates[2].minFrameRate, 24);
    EXPECT_EQ(wide.rates[2].maxFrameRate, 24);
    EXPECT_EQ(wide.source, CameraSource::kImages);
    EXPECT_EQ(wide.images, (std::vector<std::string>{"a.png", "b b.png"}));
    EXPECT_TRUE(wide.lockRefused);
    EXPECT_FALSE(wide.unavailable);
    const CameraEntry& film = config.cameras[1];
    EXPECT_EQ(film.name, "Film  ") << "the rest of the line, byte for byte";
    EXPECT_EQ(film.position, 0);
    // Film has no size line; its width comes from its only preset, 1920x1080.
    EXPECT_EQ(film.width, 1920);
    EXPECT_EQ(film.source, CameraSource::kMovie);
    EXPECT_EQ(film.movie, "clips/x.mp4");
    EXPECT_TRUE(film.unavailable);
    EXPECT_EQ(config.permissions.video, AVAuthorizationStatusRestricted);
    EXPECT_EQ(config.permissions.audio, AVAuthorizationStatusAuthorized);
    // The answer line sets what a later request would give, apart from the current permission.
    // Audio has no answer line and still reads as granted.
    EXPECT_FALSE(config.permissions.videoGranted);
    EXPECT_TRUE(config.permissions.audioGranted);
}

// Messages are compared whole, so both the line number and the wording are fixed here. Missing
// presets or rates are reported at the line of the camera itself, not where its end was noticed.
// Other mistakes are reported at their own line, even when the camera is incomplete as well: the
// case with rates 30-1 also lacks presets, but the bad range is what gets reported.
TEST(CamerasFile, BadLinesSayWhichAndWhy)
{
    // The two records a camera cannot do without; cases use it to make a camera complete, so that
    // only the intended mistake remains.
    const char* const body = "  presets 640x480\n  rates 1-30\n";
    struct Case
    {
        // A std::string because one case holds a NUL byte. That case passes its length, 11, since
        // construction from a plain literal would stop at the NUL.
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"camera A\n  rates 1-30\ncamera B\n" + std::string(body), "line 1: camera 'A' has no presets"},
        {"camera A\n  presets 640x480\n", "line 1: camera 'A' has no frame-rate ranges"},
        {std::string(body) + "camera A\n" + body + "camera B\n", "line 1: 'presets' before the first camera"},
        {"camera A\n" + std::string(body) + "camera B\n  presets 640x480\n", "line 4: camera 'B' has no frame-rate ranges"},
        {"camera\n", "line 1: camera wants a name"},
        {"camera A\n  presets 800x600\n", "line 2: unknown preset '800x600'"},
        {"camera A\n  presets\n", "line 2: presets wants 352x288, 640x480, 1280x720 or 1920x1080"},
        {"camera A\n  rates 30-1\n", "line 2: bad frame-rate range '30-1' (MIN-MAX, 0 < MIN <= MAX <= 1000)"},
        {"camera A\n  rates 0-30\n", "line 2: bad frame-rate range '0-30' (MIN-MAX, 0 < MIN <= MAX <= 1000)"},
        {"camera A\n  rates nan\n", "line 2: bad frame-rate range 'nan' (MIN-MAX, 0 < MIN <= MAX <= 1000)"},
        {"camera A\n  size 0 10\n", "line 2: size wants a width and a height, 1 to 4096"},
        {"camera A\n  size 4097 10\n", "line 2: size wants a width and a height, 1 to 4096"},
        {"camera A\n  position left\n", "line 2: position wants back, front or unspecified"},
        {"camera A\n  image a.png\n  movie m.mp4\n", "line 3: a camera films one source: card, images or a movie"},
        {"camera A\n  card\n  image a.png\n", "line 3: a camera films one source: card, images or a movie"},
        {"camera A\n  movie a.mp4\n  movie b.mp4\n", "line 3: a camera films one movie"},
        {"camera A\n  lock\n", "line 2: lock wants refused"},
        {"permission video yes\n", "line 1: permission wants authorized, denied, restricted or undetermined"},
        {"permission screen denied\n", "line 1: permission wants video or audio and a value"},
        {"answer audio maybe\n", "line 1: answer wants granted or denied"},
        {"camera A\n  zoom 2\n", "line 2: unknown record 'zoom'"},
        {"zoom 2\n", "line 1: 'zoom' before the first camera"},
        {std::string("camera A\0B\n", 11), "line 1: NUL byte"},
    };
    for (const Case& c : cases)
    {
        // Fresh for each case, so no message or camera carries over from the one before.
        CamerasConfig config;
        std::string error;
        EXPECT_FALSE(ParseCamerasFile(c.text, config, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// The file's pictures are checked before launch, relative to its folder.
TEST(CamerasFile, LoadResolvesPicturesAndRefusesOnesThatDoNotDecode)
{
    const std::string folder = MakeTestFolder("cameras-file");
    ASSERT_FALSE(MakeTestMovie(folder, "card.png", "-f lavfi -i testsrc2=size=32x24 -frames:v 1").empty());
    ASSERT_FALSE(MakeTestMovie(folder, "clip.mp4", "-f lavfi -i testsrc2=size=32x24:rate=10 -frames:v 5 -pix_fmt yuv420p").empty());
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before it is loaded.
    std::ofstream(folder + "/broken.png") << "not a picture";
    // Rewrites the same cameras.txt each time; the names inside it are resolved against the folder
    // it lies in.
    auto load = [&](const std::string& text, CamerasConfig& config, std::string& error) {
        std::ofstream(folder + "/cameras.txt", std::ios::trunc) << text;
        return LoadCamerasFile(folder + "/cameras.txt", config, error);
    };
    CamerasConfig config;
    std::string error;
    ASSERT_TRUE(load("camera A\n presets 640x480\n rates 30\n image card.png\ncamera B\n presets 640x480\n rates 30\n movie clip.mp4\n",
                     config, error))
        << error;
    // The loaded names are full paths, so a camera can open them whatever the working directory
    // is.
    EXPECT_EQ(config.cameras[0].images[0], folder + "/card.png");
    EXPECT_EQ(config.cameras[1].movie, folder + "/clip.mp4");

    // The first picture is good and the second is not, so one bad picture is enough to refuse the
    // file. The error gives the camera's line, 1, and not the picture's own line, 5.
    EXPECT_FALSE(load("camera A\n presets 640x480\n rates 30\n image card.png\n image broken.png\n", config, error));
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(error.rfind(folder + "/cameras.txt: line 1: image ", 0), 0u) << error;
    EXPECT_EQ(error.find("broken"), std::string::npos) << "the reason, not the path: " << error;
    EXPECT_FALSE(load("camera A\n presets 640x480\n rates 30\n\ncamera B\n presets 640x480\n rates 30\n movie gone.mp4\n", config, error));
    EXPECT_EQ(error.rfind(folder + "/cameras.txt: line 5: movie cannot open", 0), 0u) << error;
    EXPECT_FALSE(LoadCamerasFile(folder + "/none.txt", config, error));
    EXPECT_EQ(error.rfind("cannot read the cameras file " + folder + "/none.txt: ", 0), 0u) << error;
}

// Frames as a delegate sees them: the sample retained with its clock time.
class Recorder : public AVCaptureVideoDataOutputSampleBufferDelegate
{
public:
    // Each stored frame holds one reference, which has to be given back before the recorder goes.
    ~Recorder() override { Clear(); }
    // Lets go of the retained samples.
    void Clear()
    {
        for (const Frame& frame : frames)
            CFRelease(frame.sample);
        frames.clear();
    }
    void captureOutputDidOutputSampleBuffer(AVCaptureOutput*, CMSampleBufferRef sample, AVCaptureConnection*) override
    {
        // The sample is read long after this callback returns, so the recorder keeps a reference
        // of its own; Clear releases it.
        CFRetain(sample);
        frames.push_back(Frame{sample, now()});
    }
    // Owns one reference to the sample, but copying the struct does not add another. Clear is the
    // place where it is released.
    struct Frame
    {
        CMSampleBufferRef sample;
        double at;
    };
    std::vector<Frame> frames;
    // Must be set before the first frame arrives, as calling an empty std::function throws.
    // CaptureTest::SetUp binds it to the virtual clock.
    std::function<double()> now;
};

// Installs cameras from text and records what a session delivers. Run hands the session to the
// test and the fixture keeps only the output, so the test decides how long the session lives. The
// recorder is declared before the output and is therefore destroyed after it, which matters
// because the output is given the recorder's plain address.
class CaptureTest : public ::testing::Test
{
protected:
    void SetUp() override { recorder.now = [this] { return clock.Now(); }; }
    // The installed cameras are shared by the whole process, so the default ones are put back for
    // the next test.
    void TearDown() override { InstallCaptureDevices(DefaultCamerasConfig()); }

    // Parses the text without LoadCamerasFile, so it has to put the test folder before the picture
    // and movie names itself.
    void Install(const std::string& text)
    {
        CamerasConfig config;
        std::string error;
        ASSERT_TRUE(ParseCamerasFile(text, config, error)) << error;
        for (CameraEntry& camera : config.cameras)
        {
            for (std::string& image : camera.images)
                image = folder + "/" + image;
            // An empty name means the camera has no movie; with the folder in front it would look
            // like one.
            if (!camera.movie.empty())
                camera.movie = folder + "/" + camera.movie;
        }
        InstallCaptureDevices(config);
        // Work posted by the installation runs now, not in the first turn the test looks at.
        clock.RunPosted();
    }
    // A running session of the camera into the recorder.
    std::shared_ptr<AVCaptureSession> Run(size_t camera, const char* preset = AVCaptureSessionPresetHigh)
    {
        std::shared_ptr<AVCaptureSession> session = AVCaptureSession::make();
        AVErrorRef error;
        // The index follows the order of the cameras in the text. at() throws when there is no
        // such camera.
        const std::shared_ptr<AVCaptureDeviceInput> input =
            AVCaptureDeviceInput::deviceInputWithDevice(AVCaptureDevice::devicesWithMediaType(AVMediaTypeVideo).at(camera), &error);
        EXPECT_TRUE(input) << (error ? error->localizedFailureReason : "");
        output = AVCaptureVideoDataOutput::make();
        // The recorder has no lock, so its frames have to come on the main queue.
        output->setSampleBufferDelegate(&recorder, CaptureQueue::kMain);
        // The input goes in before the preset is set, because a session judges a preset by its
        // camera. Frames come only once the test runs the clock.
        session->addInput(input);
        session->addOutput(output);
        session->setSessionPreset(preset);
        session->startRunning();
        return session;
    }

    VirtualClock clock;
    Recorder recorder;
    std::shared_ptr<AVCaptureVideoDataOutput> output;
    // Made when the fixture is constructed, so a test can put movies and pictures in it before it
    // calls Install.
    std::string folder = MakeTestFolder("capture");
};

// Fixes the devices an application meets when no cameras file is given.
TEST_F(CaptureTest, FixedPhoneHasABackAndAFrontCameraWithAllPresets)
{
    InstallCaptureDevices(DefaultCamerasConfig());
    const std::vector<std::shared_ptr<AVCaptureDevice>> devices = AVCaptureDevice::devicesWithMediaType(AVMediaTypeVideo);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0]->localizedName(), "Back Camera");
    EXPECT_EQ(devices[0]->position(), AVCaptureDevicePositionBack);
    EXPECT_EQ(devices[1]->localizedName(), "Front Camera");
    EXPECT_EQ(devices[1]->position(), AVCaptureDevicePositionFront);
    EXPECT_TRUE(AVCaptureDevice::devicesWithMediaType(AVMediaTypeAudio).empty());
    for (const char* preset : {AVCaptureSessionPreset352x288, AVCaptureSessionPreset640x480, AVCaptureSessionPreset1280x720,
                               AVCaptureSessionPreset1920x1080, AVCaptureSessionPresetHigh})
        EXPECT_TRUE(devices[0]->supportsAVCaptureSessionPreset(preset)) << preset;
    // A name outside the known presets is refused even by a camera that supports all of them.
    EXPECT_FALSE(devices[0]->supportsAVCaptureSessionPreset("AVCaptureSessionPresetPhoto"));
    const std::shared_ptr<AVCaptureDeviceFormat>& format = devices[0]->activeFormat();
    ASSERT_TRUE(format);
    EXPECT_EQ(format->width(), 1920);
    ASSERT_EQ(format->videoSupportedFrameRateRanges().size(), 2u);
    EXPECT_EQ(format->videoSupportedFrameRateRanges()[1]->maxFrameRate(), 60);
    // A duration is the inverse of a rate: the fastest rate, 60, gives the shortest frame, 1/60 s,
    // and the slowest, 1, gives the longest, 1 s. CMTimeCompare compares the times, so the
    // timescales need not match.
    EXPECT_EQ(CMTimeCompare(format->videoSupportedFrameRateRanges()[1]->minFrameDuration(), CMTimeMake(1, 60)), 0);
    EXPECT_EQ(CMTimeCompare(format->videoSupportedFrameRateRanges()[1]->maxFrameDuration(), CMTimeMake(1, 1)), 0);
    EXPECT_EQ(AVCaptureDevice::authorizationStatusForMediaType(AVMediaTypeVideo), AVAuthorizationStatusNotDetermined);
    // Something that is not a known media type counts as denied, not as undetermined.
    EXPECT_EQ(AVCaptureDevice::authorizationStatusForMediaType("muxx"), AVAuthorizationStatusDenied);
}

// A 30 fps camera on the 60 Hz clock films every other frame, each sample
// at the clock's time, as a BGRA buffer of the preset's size that both
// texture caches take.
TEST_F(CaptureTest, SessionFilmsAtTheActiveRateInThePresetSize)
{
    // The second range reaches 60, yet the camera starts at 30; the 60 is used further down, once
    // it is configured.
    Install("camera C\n presets 352x288 640x480\n rates 1-30 1-60\n");
    std::shared_ptr<AVCaptureSession> session = Run(0, AVCaptureSessionPreset640x480);
    EXPECT_EQ(session->sessionPreset(), AVCaptureSessionPreset640x480);
    EXPECT_EQ(AVCaptureDevice::devicesWithMediaType(AVMediaTypeVideo)[0]->activeFormat()->width(), 640);
    // Lets the work posted by startRunning run at time 0, before the clock moves.
    clock.RunPosted();
    clock.Advance(1.0);
    ASSERT_EQ(recorder.frames.size(), 31u) << "at 0 and every 1/30 s up to 1 s";
    // The time of delivery and the timestamp inside the sample are checked apart: both must follow
    // the clock.
    for (size_t i = 0; i < recorder.frames.size(); ++i)
    {
        EXPECT_NEAR(recorder.frames[i].at, i / 30.0, 1e-9) << i;
        EXPECT_NEAR(CMTimeGetSeconds(CMSampleBufferGetPresentationTimeStamp(recorder.frames[i].sample)), i / 30.0, 1e-9) << i;
    }
    CVPixelBufferRef image = CMSampleBufferGetImageBuffer(recorder.frames[0].sample);
    EXPECT_EQ(CVPixelBufferGetWidth(image), 640u);
    EXPECT_EQ(CVPixelBufferGetHeight(image), 480u);
    EXPECT_EQ(CVPixelBufferGetPixelFormatType(image), 1111970369u);
    EXPECT_TRUE(CVPixelBufferIsSurfaceBacked(image) && CVPixelBufferIsOpenGLESCompatible(image) && CVPixelBufferIsMetalCompatible(image));

    // A faster configured rate, then a slower output: the slower one wins.
    AVCaptureDevice& device = *AVCaptureDevice::devicesWithMediaType(AVMediaTypeVideo)[0];
    // A device accepts new frame durations only while it is locked; the next test shows the
    // refusal.
    ASSERT_TRUE(device.lockForConfiguration(nullptr));
    device.setActiveVideoMinFrameDuration(CMTimeMake(1, 60));
    device.unlockForConfiguration();
    // The frame already due comes at the old rate.
    clock.Advance(1.0 / 30.0);
    // Drops the frames from the change of rate, so that half a second at 60 fps counts exactly 30.
    recorder.Clear();
    clock.Advance(0.5);
    EXPECT_EQ(recorder.frames.size(), 30u);
    // The device still runs at 1/60 s, but the output asks for at least 1/10 s between frames, so
    // one second brings 10.
    output->setMinFrameDuration(CMTimeMake(1, 10));
    recorder.Clear();
    clock.Advance(1.0);
    EXPECT_EQ(recorder.frames.size(), 10u);

    session->stopRunning();
    const size_t stopped = recorder.frames.size();
    clock.Advance(0.5);
    EXPECT_EQ(recorder.frames.size(), stopped);
    // The same session can be started again, with its input and output still in place.
    session->startRunning();
    clock.Advance(0.5);
    EXPECT_GT(recorder.frames.size(), stopped);
}

// Refusals are written to stderr and leave the old value standing; they do not throw.
TEST_F(CaptureTest, DurationsOutsideTheRangesOrUnlockedAreRefused)
{
    Install("camera C\n presets 640x480\n rates 5-30\ncamera D\n presets 640x480\n rates 1-30\n lock refused\n");
    AVCaptureDevice& device = *AVCaptureDevice::devicesWithMediaType(AVMediaTypeVideo)[0];
    // Without any configuration the shortest frame follows from the top of the range: 30 fps gives
    // 1/30 s.
    EXPECT_EQ(CMTimeCompare(device.activeVideoMinFrameDuration(), CMTimeMake(1, 30)), 0);
    testing::internal::CaptureStderr();
    // Refused for want of the lock. The same value is accepted later, so it is the message, not
    // the final duration, that shows this refusal.
    device.setActiveVideoMinFrameDuration(CMTimeMake(1, 15));
    ASSERT_TRUE(device.lockForConfiguration(nullptr));
    // 1/60 s would be 60 fps, above the range of 5-30, and the 1/2 s after it would be 2 fps,
    // below it. Both are refused; 1/15 s lies inside and is taken.
    device.setActiveVideoMinFrameDuration(CMTimeMake(1, 60));
    device.setActiveVideoMaxFrameDuration(CMTimeMake(1, 2));
    device.setActiveVideoMinFrameDuration(CMTimeMake(1, 15));
    device.unlockForConfiguration();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("not locked for configuration"), std::string::npos) << said;
    EXPECT_NE(said.find("not offered by the active format"), std::string::npos) << said;
    EXPECT_EQ(CMTimeCompare(device.activeVideoMinFrameDuration(), CMTimeMake(1, 15)), 0);
    // The refused 1/2 s left the longest frame at the bottom of the range, 5 fps.
    EXPECT_EQ(CMTimeCompare(device.activeVideoMaxFrameDuration(), CMTimeMake(1, 5)), 0);

    // Camera D carries the lock refused record, so even asking for the lock fails, with the reason
    // in the error.
    AVErrorRef error;
    EXPECT_FALSE(AVCaptureDevice::devicesWithMediaType(AVMediaTypeVideo)[1]->lockForConfiguration(&error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, AVErrorDeviceLockedForUseByAnotherApplication);
}

TEST_F(CaptureTest, SessionSetsOnlyPresetsItsCameraSupports)
{
    // The camera's own size, 800x600, matches none of its presets, so the width read below tells
    // which of the two is in use.
    Install("camera C\n size 800 600\n presets 352x288 640x480\n rates 30\n");
    std::shared_ptr<AVCaptureSession> session = AVCaptureSession::make();
    EXPECT_EQ(session->sessionPreset(), AVCaptureSessionPresetHigh);
    EXPECT_TRUE(session->canSetSessionPreset(AVCaptureSessionPreset1920x1080)) << "any known preset without an input";
    EXPECT_FALSE(session->canSetSessionPreset("AVCaptureSessionPresetPhoto"));
    session->addInput(AVCaptureDeviceInput::deviceInputWithDevice(AVCaptureDevice::devicesWithMediaType(AVMediaTypeVideo)[0], nullptr));
    // With an input the camera's own list decides, and 1280x720 is not in it.
    EXPECT_FALSE(session->canSetSessionPreset(AVCaptureSessionPreset1280x720));
    EXPECT_TRUE(session->canSetSessionPreset(AVCaptureSessionPreset352x288));
    testing::internal::CaptureStderr();
    session->setSessionPreset(AVCaptureSessionPreset1280x720);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot set the preset"), std::string::npos);
    // The refused preset changes nothing: the session stays at High, under which the camera uses
    // the size from its size line.
    EXPECT_EQ(session->sessionPreset(), AVCaptureSessionPresetHigh);
    EXPECT_EQ(AVCaptureDevice::devicesWithMediaType(AVMediaTypeVideo)[0]->activeFormat()->width(), 800);
    // A second input for a camera that is already in the session is refused.
    EXPECT_FALSE(session->canAddInput(
        AVCaptureDeviceInput::deviceInputWithDevice(AVCaptureDevice::devicesWithMediaType(AVMediaTypeVideo)[0], nullptr)));
}

// Denied or restricted video makes no input; not determined does. A
// request answers on the next turn with the file's answer, which then stands.
TEST_F(CaptureTest, PermissionsGateTheInputAndRequestsAnswerOnTheNextTurn)
{
    Install("camera C\n presets 640x480\n rates 30\ncamera Gone\n presets 640x480\n rates 30\n unavailable\n"
            "answer video denied\npermission audio restricted\n");
    const std::vector<std::shared_ptr<AVCaptureDevice>> devices = AVCaptureDevice::devicesWithMediaType(AVMediaTypeVideo);
    AVErrorRef error;
    // No permission line for video means not determined, which still allows an input.
    EXPECT_TRUE(AVCaptureDeviceInput::deviceInputWithDevice(devices[0], &error));
    // The unavailable camera is listed among the devices, but fails when an input is made from it.
    EXPECT_FALSE(AVCaptureDeviceInput::deviceInputWithDevice(devices[1], &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, AVErrorDeviceNotConnected);
    EXPECT_FALSE(AVCaptureDeviceInput::deviceInputWithDevice(nullptr, nullptr));

    std::vector<bool> answers;
    AVCaptureDevice::requestAccessForMediaType(AVMediaTypeVideo, [&](bool granted) { answers.push_back(granted); });
    AVCaptureDevice::requestAccessForMediaType(AVMediaTypeAudio, [&](bool granted) { answers.push_back(granted); });
    EXPECT_TRUE(answers.empty()) << "never inside the call";
    // The status changes within the request itself; only the handler waits for the next turn.
    EXPECT_EQ(AVCaptureDevice::authorizationStatusForMediaType(AVMediaTypeVideo), AVAuthorizationStatusDenied);
    clock.RunPosted();
    // Video is refused by the answer line. Audio is refused because it is restricted, and the
    // request leaves that status as it was.
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));
    EXPECT_EQ(AVCaptureDevice::authorizationStatusForMediaType(AVMediaTypeAudio), AVAuthorizationStatusRestricted);
    // Clears the earlier error, so the check below proves that this call set a new one.
    error.reset();
    // The same camera that gave an input at the start of the test is now refused, since the denial
    // stands.
    EXPECT_FALSE(AVCaptureDeviceInput::deviceInputWithDevice(devices[0], &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, AVErrorApplicationIsNotAuthorizedToUseDevice);
}

// Returns one pixel with blue in the highest byte, then green, red and alpha, so opaque yellow
// reads 0x00FFFFFF and opaque red 0x0000FFFF. Building it from single bytes gives the same value
// on any byte order. The coordinates are not checked against the image's size.
uint32_t PixelAt(CMSampleBufferRef sample, size_t x, size_t y)
{
    CVPixelBufferRef image = CMSampleBufferGetImageBuffer(sample);
    CVPixelBufferLockBaseAddress(image, kCVPixelBufferLock_ReadOnly);
    // Rows may be padded, so the offset uses the buffer's bytes per row and not width * 4. The
    // address is read only while the buffer is locked.
    const uint8_t* p = static_cast<const uint8_t*>(CVPixelBufferGetBaseAddress(image)) + y * CVPixelBufferGetBytesPerRow(image) + x * 4;
    const uint32_t bgra = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    CVPixelBufferUnlockBaseAddress(image, kCVPixelBufferLock_ReadOnly);
    return bgra;
}

// The card: the white square at the top left, eight bars, and the block that
// crosses the strip below them every two seconds.
TEST_F(CaptureTest, CardHasItsBarsAndAMovingBlock)
{
    // At 1 fps one second gives just two frames, at 0 and at 1 s. At 640 pixels each of the eight
    // bars is 80 wide, so x = 70, 120 and 600 fall into the first, second and last.
    Install("camera C\n presets 640x480\n rates 1\n");
    std::shared_ptr<AVCaptureSession> session = Run(0, AVCaptureSessionPreset640x480);
    clock.RunPosted();
    clock.Advance(1.0);
    ASSERT_EQ(recorder.frames.size(), 2u);
    CMSampleBufferRef first = recorder.frames[0].sample;
    EXPECT_EQ(PixelAt(first, 10, 10), 0xFFFFFFFFu) << "the marker";
    EXPECT_EQ(PixelAt(first, 70, 100), 0xFFFFFFFFu) << "white bar";
    EXPECT_EQ(PixelAt(first, 120, 100), 0x00FFFFFFu) << "yellow bar (B, G, R, A)";
    EXPECT_EQ(PixelAt(first, 600, 100), 0x000000FFu) << "black bar";
    EXPECT_EQ(PixelAt(first, 10, 450), 0xFFFFFFFFu) << "the block at the left at time 0";
    // The bare strip, dark grey, where the block has not yet come.
    EXPECT_EQ(PixelAt(first, 320, 450), 0x404040FFu);
    CMSampleBufferRef half = recorder.frames[1].sample;
    // The block has left the place where it was at time 0, so the strip shows there.
    EXPECT_EQ(PixelAt(half, 10, 450), 0x404040FFu);
    EXPECT_EQ(PixelAt(half, 320, 450), 0xFFFFFFFFu) << "half-way across at 1 s";
}

// Mean absolute difference per byte, over all four channels, between a sample and one frame of
// ffmpeg's output. 0 means identical and 255 is the most possible.
double MeanDifference(CMSampleBufferRef sample, const std::string& bgra, size_t frame, size_t width, size_t height)
{
    CVPixelBufferRef image = CMSampleBufferGetImageBuffer(sample);
    EXPECT_EQ(CVPixelBufferGetWidth(image), width);
    EXPECT_EQ(CVPixelBufferGetHeight(image), height);
    CVPixelBufferLockBaseAddress(image, kCVPixelBufferLock_ReadOnly);
    const uint8_t* base = static_cast<const uint8_t*>(CVPixelBufferGetBaseAddress(image));
    // The decoded frames lie end to end without padding: at 160x120 each takes 76800 bytes, so
    // frame 3 starts at byte 230400. The sample's rows may be padded, hence the two different row
    // strides in the loop.
    const uint8_t* expected = reinterpret_cast<const uint8_t*>(bgra.data()) + frame * width * height * 4;
    long total = 0;
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width * 4; ++x)
            total += std::abs(int(base[y * CVPixelBufferGetBytesPerRow(image) + x]) - int(expected[y * width * 4 + x]));
    CVPixelBufferUnlockBaseAddress(image, kCVPixelBufferLock_ReadOnly);
    return double(total) / double(width * height * 4);
}

// The movie loops on the clock: at each time the camera shows the last frame
// presented at or before it (ffprobe's times, ffmpeg's pixels), also after
// the loop and from a session started late.
TEST_F(CaptureTest, MovieShowsItsFrameOfTheClockTimeLooped)
{
    ASSERT_FALSE(MakeTestMovie(folder, "clip.mp4", "-f lavfi -i testsrc2=size=160x120:rate=10 -frames:v 10 -c:v libx264 -pix_fmt yuv420p").empty());
    const std::string movie = folder + "/clip.mp4";
    const std::vector<double> times = ProbeFrameTimes(movie);
    const std::string pixels = DecodeBGRAFrames(movie);
    ASSERT_EQ(times.size(), 10u);
    // The loop's period is the duration the container states, not the time of the last frame,
    // which itself still has to be shown for a while.
    const double duration = std::strtod(ProbeEntry(movie, "format=duration").c_str(), nullptr);
    // The size matches the movie's, and Run leaves the preset at High, so frames come unscaled and
    // can be compared byte by byte.
    Install("camera C\n size 160 120\n presets 640x480\n rates 1-30\n movie clip.mp4\n");
    // Moves the clock before the session exists. A camera that counted from its own start would
    // show the first frame at 0.25 s and fail.
    clock.Advance(0.25);
    std::shared_ptr<AVCaptureSession> session = Run(0);
    clock.RunPosted();
    clock.Advance(2.5);
    // 2.5 s at 30 fps is about 75 frames; the bound leaves some slack and still makes sure that
    // the loop below has enough to check.
    ASSERT_GE(recorder.frames.size(), 70u);
    for (const Recorder::Frame& frame : recorder.frames)
    {
        // With a period of 1 s and a frame each 0.1 s, a sample at 1.25 s maps to 0.25 s, and the
        // search stops at index 2, the frame of 0.2 s. The small allowance lets a time that falls
        // on a frame's start count as reached despite rounding.
        const double movieTime = std::fmod(frame.at, duration);
        size_t expected = 0;
        while (expected + 1 < times.size() && times[expected + 1] <= movieTime + 1e-9)
            ++expected;
        // Not zero, because the camera and ffmpeg may round the conversion from YUV differently.
        EXPECT_LT(MeanDifference(frame.sample, pixels, expected, 160, 120), 1.5) << "at " << frame.at;
        // Neighbouring frames of the card differ clearly.
        const size_t other = (expected + 1) % times.size();
        // Shows that the small difference above means the right frame and not just a similar one.
        // After the last frame the index wraps round to the first.
        EXPECT_GT(MeanDifference(frame.sample, pixels, other, 160, 120), 3.0) << "at " << frame.at;
    }
}

// Pictures of another size are stretched to the preset's; one per frame, in turn.
TEST_F(CaptureTest, ImagesTakeTurnsStretchedToThePreset)
{
    // Neither picture has the preset's size or proportions, so each must be stretched by different
    // amounts across and down.
    ASSERT_FALSE(MakeTestMovie(folder, "a.png", "-f lavfi -i color=c=red:size=64x32 -frames:v 1").empty());
    ASSERT_FALSE(MakeTestMovie(folder, "b.png", "-f lavfi -i color=c=blue:size=16x16 -frames:v 1").empty());
    Install("camera C\n presets 352x288\n rates 10\n image a.png\n image b.png\n");
    std::shared_ptr<AVCaptureSession> session = Run(0, AVCaptureSessionPreset352x288);
    clock.RunPosted();
    // At 10 fps frames fall at 0, 0.1, 0.2 and 0.3 s, so each picture is shown twice.
    clock.Advance(0.3);
    ASSERT_EQ(recorder.frames.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(CVPixelBufferGetWidth(CMSampleBufferGetImageBuffer(recorder.frames[i].sample)), 352u);
        // The pictures' colours went through ffmpeg's YUV on the way to PNG.
        for (size_t corner : {0, 351})
        {
            // The two points are (0, 0) and (351, 63), as 351 % 288 is 63. The second lies on the
            // right edge, which a picture that was not stretched to the full width would leave
            // uncovered.
            const uint32_t pixel = PixelAt(recorder.frames[i].sample, corner, corner % 288);
            // Even frames show the red a.png and odd ones the blue b.png. Each channel is compared
            // by itself, so a small error in one cannot carry into the next.
            const uint32_t expected = i % 2 == 0 ? 0x0000FFFFu : 0xFF0000FFu;
            for (int shift : {24, 16, 8, 0})
                EXPECT_NEAR(int(pixel >> shift & 255), int(expected >> shift & 255), 3) << i << " at " << corner;
        }
    }
}
} // namespace
