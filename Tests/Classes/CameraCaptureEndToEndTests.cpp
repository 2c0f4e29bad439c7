// The camera texture through the whole player in the test's own process: a
// cameras file whose back camera plays a 1920 x 1080 movie, a scene of one
// full-screen raw image, and the app's photo screen's use of the texture
// (the last camera not facing the user, the texture on the raw image, its
// rows flipped when the frames are mirrored). The captures of frames 30 and
// 60 must show the movie's frames of those times (what the camera filmed at
// each), as ffmpeg decodes them and PIL fits them to the capture; the
// texture's CPU copy of the same frame must hold ffmpeg's BGRA bytes of it,
// bottom row first.
#include "Classes/CameraCapture.h"
#include "Platform/AVFoundation/AVCaptureDevice.h"
#include "Platform/AVFoundation/CamerasFile.h"
#include "PlatformDependent/iPhonePlayer/ModuleSupport/WebCamTexture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Scripts/UI/RawImage.h"
#include "Tests/Platform/AVFoundation/MovieTestKit.h"
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace playerscene;
using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
constexpr int kMovieWidth = 1920, kMovieHeight = 1080, kMovieRate = 30, kMovieFrames = 90;
constexpr int kCaptureEvery = 30, kLastCapture = 60;
// Mean absolute difference, in levels of 255 over all channels, between a
// capture and the movie frame PIL fits to it. The right frame measures 0.3
// (GL's bilinear sampling against PIL's filter; the YUV conversions agree,
// see the CPU copy); the movie's neighbouring frames measure 3.5 and more,
// so 1.5 leaves room for another rasteriser and still refuses a frame early
// or late, or the picture upside down (8 and more).
constexpr double kMeanTolerance = 1.5;
// The same over the bytes of the CPU copy against ffmpeg's own BGRA decoding
// of the frame: both convert through libswscale and measure 0; 0.5 allows for
// a conversion of another build that rounds some bytes the other way.
constexpr double kCopyTolerance = 0.5;
// Opened on an even frame of the 60 fps clock, the 30 fps camera films on
// the frames captured.
constexpr int kOpenFrame = 2;
// The camera is stopped after the last capture; the run goes a few frames on.
constexpr int kStopFrame = kLastCapture + 1, kPlayerFrames = kLastCapture + 4;
const char* const kImageName = "CameraImage";
const char* const kPictureName = "CameraPicture";

// The scene: a camera clearing to grey and an overlay canvas with one raw
// image stretched over the whole screen, showing a 16 x 16 magenta picture
// until the camera's frames replace it (as the camera texture reports 16 x 16
// before its first frame).
int MakeScene(Scene& scene)
{
    scene.AddCamera();
    GameObject* canvas = scene.AddCanvas();
    Texture2D* picture = New<Texture2D>();
    picture->SetName(kPictureName);
    if (!picture->InitTexture(16, 16, kTexFormatRGBA32, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D))
        return 1;
    std::vector<ColorRGBA32> magenta(16 * 16, ColorRGBA32(255, 0, 255, 255));
    picture->SetPixels32(0, magenta.data(), int(magenta.size()));
    scene.objects.push_back(picture);
    GameObject* imageObject = scene.Add(kImageName, canvas, 0, 0, 100, 100);
    auto* image = reinterpret_cast<RawImageScript*>(scene.AddGraphic(*imageObject, "RawImage"));
    if (image == nullptr)
    {
        std::fprintf(stderr, "no raw image\n");
        return 1;
    }
    // Anchored to the canvas's corners: the image covers whatever size the
    // canvas takes on the screen.
    auto* rect = imageObject->QueryComponent<UI::RectTransform>();
    rect->SetAnchorMin(Vector2f(0, 0));
    rect->SetAnchorMax(Vector2f(1, 1));
    rect->SetSizeDelta(Vector2f(0, 0));
    image->m_Texture = reinterpret_cast<ObjectScript*>(Scripting::ScriptingWrapperFor(picture));
    return 0;
}

struct Observed
{
    int frames = 0;           // frames the texture was handed
    int updates = 0;          // frames the texture's update adopted
    double lastFrameTime = -1;   // the run loop's clock when the last frame came
    int width = 0, height = 0;
    int sizeBeforeFrames = 0;    // the texture's width and height before its first frame
    std::vector<double> shownTimes;   // lastFrameTime as each capture was drawn
    std::string device;
    bool mirrored = false;
    std::string failure;
};

Observed& Seen()
{
    static Observed observed;
    return observed;
}

class CameraController : public CountingController
{
public:
    explicit CameraController(std::string frames) : m_Frames(std::move(frames)) {}

protected:
    void BeforeFrame(uint64_t frame) override
    {
        if (frame == kOpenFrame)
            Open();
        Update();
        if (frame == kStopFrame && m_Texture != nullptr)
            m_Texture->Stop();
        // The picture this frame draws is the camera's last frame so far.
        if (frame % kCaptureEvery == 0 && frame <= kLastCapture)
        {
            Seen().shownTimes.push_back(Seen().lastFrameTime);
            CopyToMemory(frame);
        }
    }

private:
    // The photo screen's choice: the last listed camera that does not face
    // the user, at the movie's size.
    void Open()
    {
        Observed& seen = Seen();
        GameObject* imageObject = Named(kImageName);
        MonoBehaviour* behaviour = imageObject != nullptr ? imageObject->QueryComponent<MonoBehaviour>() : nullptr;
        if (behaviour == nullptr)
        {
            seen.failure = "the scene's raw image is missing";
            return;
        }
        m_Image = reinterpret_cast<RawImageScript*>(behaviour->GetInstance());
        WebCamDeviceNames devices(kMemWebCam);
        WebCamTexture::GetDeviceNames(devices);
        for (const WebCamDeviceName& device : devices)
            if ((device.flags & kWebCamFrontFacing) == 0)
                seen.device = device.name.c_str();
        if (seen.device.empty())
        {
            seen.failure = "no back camera listed";
            return;
        }
        m_Texture = static_cast<WebCamTexture*>(
            CreateWebCamTextureForScript(nullptr, core::string(seen.device.c_str()), kMovieWidth, kMovieHeight, float(kMovieRate)));
        if (m_Texture == nullptr)
        {
            seen.failure = "no camera texture";
            return;
        }
        seen.sizeBeforeFrames = m_Texture->GetDataWidth() * 1000 + m_Texture->GetDataHeight();
        m_Texture->Play();
        if (!m_Texture->IsRunning())
        {
            seen.failure = "the capture did not open";
            return;
        }
        RawImageSetTexture(m_Image, reinterpret_cast<ObjectScript*>(Scripting::ScriptingWrapperFor(m_Texture)));
    }

    // The video textures' per-frame update, and what the photo screen does
    // with the picture's orientation.
    void Update()
    {
        const WebCamCaptureRecord* record = m_Texture != nullptr ? m_Texture->GetCaptureRecord() : nullptr;
        Observed& seen = Seen();
        if (record != nullptr && record->newFrame)
        {
            ++seen.frames;
            seen.lastFrameTime = uikit::RunLoop::Main().Now();
        }
        BaseVideoTexture::UpdateVideoTextures();
        if (m_Texture == nullptr || !m_Texture->IsFrameUpdated())
            return;
        ++seen.updates;
        seen.width = m_Texture->GetDataWidth();
        seen.height = m_Texture->GetDataHeight();
        // A picture flipped in its texture is drawn with its rows reversed.
        seen.mirrored = m_Texture->IsVideoVerticallyMirrored();
        RawImageSetUVRect(m_Image, seen.mirrored ? RectScript{0, 1, 1, -1} : RectScript{0, 0, 1, 1});
    }

    // The texture's CPU copy of the frame drawn, into "copy-NNNNN.bgra" of
    // the captures' folder.
    void CopyToMemory(uint64_t frame)
    {
        if (m_Texture == nullptr || !m_Texture->IsRunning())
            return;
        const uint32_t* pixels = m_Texture->GetImageBuffer();
        if (pixels == nullptr)
            return;
        char name[32];
        std::snprintf(name, sizeof(name), "/copy-%05d.bgra", int(frame));
        std::ofstream(m_Frames + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(pixels), std::streamsize(size_t(m_Texture->GetDataWidth()) * m_Texture->GetDataHeight() * 4));
    }

    std::string m_Frames;
    WebCamTexture* m_Texture = nullptr;
    RawImageScript* m_Image = nullptr;
};

// The body of a death test: the cameras file installed as the player's entry
// installs it, the player run with a capture every 30 frames. Writes the clock time of the camera frame behind each capture, one
// a line, to "times.txt" of the captures' folder; exits 0 when the run went as
// planned.
[[noreturn]] void RunCameraPlayer(const std::string& bundle, const std::string& cameras, const std::string& frames)
{
    UseHeadlessClock(false);
    avfoundation::CamerasConfig config;
    std::string error;
    if (!avfoundation::LoadCamerasFile(cameras, config, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(2);
    }
    avfoundation::InstallCaptureDevices(config);
    HereOptions options;
    options.frames = frames;
    options.every = kCaptureEvery;
    options.frame = &CountingController::Frame;
    const int status = RunPlayerHere("camera-capture", bundle, *new CameraController(frames), kPlayerFrames, options);
    const Observed& seen = Seen();
    std::fprintf(stderr, "status=%d device=%s frames=%d updates=%d size=%dx%d before=%d mirrored=%d %s\n", status, seen.device.c_str(),
                 seen.frames, seen.updates, seen.width, seen.height, seen.sizeBeforeFrames, seen.mirrored ? 1 : 0, seen.failure.c_str());
    {
        std::ofstream times(frames + "/times.txt");
        times.precision(17);
        for (double t : seen.shownTimes)
            times << t << "\n";
    }
    // A 30 fps camera on the 60 fps clock: about a frame every other frame.
    const bool ok = status == 0 && seen.failure.empty() && seen.device == "Back Camera" && seen.sizeBeforeFrames == 16016 &&
                    seen.frames >= kLastCapture / 2 - 2 && seen.updates == seen.frames && seen.width == kMovieWidth &&
                    seen.height == kMovieHeight && seen.mirrored;
    std::exit(ok ? 0 : 1);
}

// The index of the last frame presented at or before the time; -1 for none.
int FrameAt(const std::vector<double>& times, double seconds)
{
    int index = -1;
    for (size_t i = 0; i < times.size() && times[i] <= seconds + 1e-9; ++i)
        index = int(i);
    return index;
}

struct Match
{
    int best = -1;
    double bestMean = 1e9;
    std::string lines;
};

// The movie frame nearest the capture among first..last, by the reference.
Match NearestMovieFrame(const std::string& png, const std::string& movie, int first, int last)
{
    Match match;
    int status = -1;
    match.lines = RunReference("camera_capture_reference.py", png,
                               "'" + movie + "' '" VORLA_FFMPEG "' " + std::to_string(kMovieWidth) + " " + std::to_string(kMovieHeight) +
                                   " " + std::to_string(first) + " " + std::to_string(last),
                               &status);
    if (status != 0)
        return match;
    std::istringstream lines(match.lines);
    int index = 0;
    double mean = 0;
    while (lines >> index >> mean)
        if (mean < match.bestMean)
        {
            match.bestMean = mean;
            match.best = index;
        }
    return match;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The movie's frame of that index as tightly packed BGRA rows, top row first.
std::string DecodeBGRAFrame(const std::string& movie, int index)
{
    return RunCommand(std::string(VORLA_FFMPEG) + " -nostdin -v error -i '" + movie + "' -map 0:v:0 -vf 'select=eq(n\\," +
                      std::to_string(index) + ")' -vsync 0 -f rawvideo -pix_fmt bgra -");
}

// The mean absolute byte difference between the rows of `bottomFirst` and
// those of `topFirst` taken in reverse.
double MeanDifferenceUpsideDown(const std::string& bottomFirst, const std::string& topFirst)
{
    const size_t row = size_t(kMovieWidth) * 4;
    uint64_t total = 0;
    for (size_t y = 0; y < size_t(kMovieHeight); ++y)
    {
        const char* a = bottomFirst.data() + y * row;
        const char* b = topFirst.data() + (size_t(kMovieHeight) - 1 - y) * row;
        for (size_t i = 0; i < row; ++i)
            total += uint64_t(std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i]))));
    }
    return double(total) / double(bottomFirst.size());
}

std::vector<double> ReadTimes(const std::string& path)
{
    std::vector<double> times;
    std::ifstream in(path);
    for (double t = 0; in >> t;)
        times.push_back(t);
    return times;
}

// The run with the back camera filming `source` (its cameras-file line
// given), whose frames were shown at `sourceTimes`: each capture must show
// the frame of its time, and the CPU copy hold its bytes.
void ExpectEachCaptureShowsItsFrame(const std::string& folder, const std::string& source, const std::string& sourceLine,
                                    const std::vector<double>& sourceTimes)
{
    const int sourceFrames = int(sourceTimes.size());
    // The phone's two cameras, the back one filming the source.
    const std::string cameras = folder + "/cameras.txt";
    {
        std::ofstream out(cameras);
        out << "camera Back Camera\n"
               "  position back\n"
               "  size 1920 1080\n"
               "  presets 352x288 640x480 1280x720 1920x1080\n"
               "  rates 1-30\n"
               "  " << sourceLine << "\n"
               "camera Front Camera\n"
               "  position front\n"
               "  size 1280 720\n"
               "  presets 352x288 640x480 1280x720\n"
               "  rates 1-30\n"
               "  card\n"
               "permission video authorized\n";
    }
    const std::string bundle = CopyOfBuiltBundle("camera-capture");
    ASSERT_FALSE(bundle.empty());
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeScene), ::testing::ExitedWithCode(0), "");
    const std::string frames = MakeTestFolder("camera-capture-frames");
    EXPECT_EXIT(RunCameraPlayer(bundle, cameras, frames), ::testing::ExitedWithCode(0), "");
    const std::vector<double> shown = ReadTimes(frames + "/times.txt");
    ASSERT_EQ(shown.size(), size_t(kLastCapture / kCaptureEvery));
    for (int capture = 1; capture <= kLastCapture / kCaptureEvery; ++capture)
    {
        const int frame = capture * kCaptureEvery;
        const double seconds = frame / 60.0;
        // Opened on frame 2, the 30 fps camera films on every even frame: the
        // picture drawn is the one it filmed at the frame's own time.
        const double filmed = shown[capture - 1];
        EXPECT_NEAR(filmed, seconds, 1e-9) << "capture " << frame;
        const int expected = sourceFrames == 1 ? 0 : FrameAt(sourceTimes, filmed);
        ASSERT_GE(expected, 0);
        const Match match =
            NearestMovieFrame(Capture(frames, frame), source, std::max(0, expected - 2), std::min(sourceFrames - 1, expected + 2));
        EXPECT_EQ(match.best, expected) << "capture " << frame << ", filmed at " << filmed << ":\n" << match.lines;
        EXPECT_LT(match.bestMean, kMeanTolerance) << "capture " << frame << ":\n" << match.lines;
        // The CPU copy of that frame: the source frame's BGRA rows, bottom
        // row first.
        char name[32];
        std::snprintf(name, sizeof(name), "/copy-%05d.bgra", frame);
        const std::string copy = ReadBytes(frames + name);
        const std::string decoded = DecodeBGRAFrame(source, expected);
        ASSERT_EQ(copy.size(), size_t(kMovieWidth) * kMovieHeight * 4) << "capture " << frame;
        ASSERT_EQ(decoded.size(), copy.size());
        EXPECT_LT(MeanDifferenceUpsideDown(copy, decoded), kCopyTolerance) << "capture " << frame;
    }
}
} // namespace

TEST(CameraCaptureEndToEndDeathTest, ACameraTextureOnAFullScreenRawImageShowsTheBackCamerasMovieFrameOfEachCapture)
{
    const std::string folder = MakeTestFolder("camera-capture");
    const std::string movie = MakeTestMovie(folder, "back.mp4",
                                            "-f lavfi -i testsrc2=size=1920x1080:rate=30 -frames:v " + std::to_string(kMovieFrames) +
                                                " -c:v libx264 -preset ultrafast -pix_fmt yuv420p");
    ASSERT_FALSE(movie.empty());
    const std::vector<double> movieTimes = ProbeFrameTimes(movie);
    ASSERT_EQ(movieTimes.size(), size_t(kMovieFrames));
    ExpectEachCaptureShowsItsFrame(folder, movie, "movie back.mp4", movieTimes);
}

// A camera filming a still picture shows it in every capture, flipped back
// upright through the raw image as the frames are mirrored.
TEST(CameraCaptureEndToEndDeathTest, ACameraTextureOfABackCameraFilmingAPictureShowsThePicture)
{
    const std::string folder = MakeTestFolder("camera-capture-picture");
    const std::string picture = MakeTestMovie(folder, "back.png", "-f lavfi -i testsrc2=size=1920x1080 -frames:v 1");
    ASSERT_FALSE(picture.empty());
    ExpectEachCaptureShowsItsFrame(folder, picture, "image back.png", {0.0});
}
