// The video back end in the whole player: the product folder on the frame
// clock, its mix written as with `--audio-out`. At frame 10 code acting as a
// video player opens an MP4 that ffmpeg made (a test pattern with a 1 kHz
// stereo tone) through the loader and plays it, its audio track routed to a
// new 2D audio source. The mix is silent until the sink's fade-in, then
// holds the tone without a gap: ffmpeg's own decode of the track, at its
// level by numpy's fit of a 1 kHz sine. The frame the loader hands out at
// 1.0 s is ffmpeg's BGRA decode of that frame.
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Video/Public/Media/AVFoundation/AVFoundationVideoPlayback.h"
#include "Platform/CoreVideo/CVPixelBuffer.h"
#include "Runtime/Misc/TimeManager.h"
#include "Tests/Platform/AVFoundation/MovieTestKit.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace playerscene;

namespace
{
constexpr uint64_t kOpenFrame = 10;
constexpr uint64_t kPictureFrame = 90;
constexpr int kFrames = 150;
constexpr int kWidth = 160;
constexpr int kHeight = 120;

struct Paths
{
    std::string clip, mix, picture, report;
};
Paths& Files()
{
    static Paths paths;
    return paths;
}

// Opens and plays the clip at frame 10, keeps the frame at 1.0 s at frame 90
// and lets the loader go before the player quits.
class VideoController : public CountingController
{
protected:
    void AfterFrame(uint64_t frame) override
    {
        if (frame == kOpenFrame)
        {
            GameObject& object = CreateGameObject("Screen", "Transform", "AudioSource", nullptr);
            m_Owner = new AVFoundationVideoPlayback::PlayerPriv(false);
            VideoPlayback::AudioTrack track;
            track.audioSource = PPtr<AudioSource>(object.QueryComponent<AudioSource>()->GetInstanceID());
            track.enabled = true;
            track.queueing = true;
            m_Owner->GetVideoPlayback().GetAudioTracks().push_back(track);
            const bool opened = m_Owner->GetLoader().OpenWithURL(Files().clip.c_str());
            m_Owner->GetLoader().Play();
            std::ofstream(Files().report) << opened << '\n';
        }
        else if (frame == kPictureFrame && m_Owner)
        {
            AVFoundationMediaLoader& loader = m_Owner->GetLoader();
            avfoundation::CMTime time = avfoundation::CMTimeMake(1, 1);
            std::ofstream report(Files().report, std::ios::app);
            report << loader.IsPlaying() << ' ' << loader.GetNumAudioTracks() << '\n';
            if (corevideo::CVPixelBufferRef buffer = loader.copyPixelBufferForItemTime(&time))
            {
                std::ofstream picture(Files().picture, std::ios::binary);
                corevideo::CVPixelBufferLockBaseAddress(buffer, corevideo::kCVPixelBufferLock_ReadOnly);
                const char* base = static_cast<const char*>(corevideo::CVPixelBufferGetBaseAddress(buffer));
                for (size_t y = 0; y < corevideo::CVPixelBufferGetHeight(buffer); ++y)
                    picture.write(base + y * corevideo::CVPixelBufferGetBytesPerRow(buffer), corevideo::CVPixelBufferGetWidth(buffer) * 4);
                corevideo::CVPixelBufferUnlockBaseAddress(buffer, corevideo::kCVPixelBufferLock_ReadOnly);
                corevideo::CFRelease(buffer);
            }
        }
        else if (frame == kFrames - 5 && m_Owner)
        {
            delete m_Owner;
            m_Owner = nullptr;
        }
    }

private:
    AVFoundationVideoPlayback::PlayerPriv* m_Owner = nullptr;
};

int RunVideo()
{
    setenv("HOME", MakeTestFolder("video-loader-home").c_str(), 1);
    UseHeadlessClock(false);
    SetTimeSinceStartupFunction(&ClockSeconds);
    SetAudioOutputFile(Files().mix.c_str());
    const int status = RunPlayerHere("", shellprocesstest::ProductBundle(), *new VideoController(), kFrames);
    CloseAudioOutputFile();
    return status;
}

// "START BEFORE HEARD AMPLITUDE REFERENCE RESIDUAL": the first non-zero
// frame of the mix (where the fade-in begins) and the largest sample before
// it; then, over the second from the end of the sink's 64-frame fade-in,
// lined up by numpy with ffmpeg's decode of the clip's audio: the frames of
// it the mix holds, the smaller amplitude of a least-squares 1 kHz sine fit
// per channel, the same fit's amplitude on the decode, and the largest
// difference from the decode (any gap in the tone shows there).
std::string ToneFit(const std::string& mix, const std::string& reference)
{
    const std::string script = "import numpy as n, scipy.io.wavfile as w\n"
                               "from numpy.lib.stride_tricks import sliding_window_view as windows\n"
                               "r, d = w.read('" + mix + "')\n"
                               "ref = n.fromfile('" + reference + "', dtype=n.float32).reshape(-1, 2).astype(n.float64)\n"
                               "loud = n.nonzero(n.abs(d).max(axis=1) > 0)[0]\n"
                               "if len(loud) == 0:\n"
                               "    print('-1 1 0 0 0 1'); raise SystemExit\n"
                               "s = int(loud[0])\n"
                               "before = float(n.abs(d[:s]).max()) if s else 0.0\n"
                               "def fit(x):\n"
                               "    t = n.arange(len(x)) / r\n"
                               "    b = n.stack([n.sin(2 * n.pi * 1000 * t), n.cos(2 * n.pi * 1000 * t)], axis=1)\n"
                               "    return float(n.hypot(*n.linalg.lstsq(b, x, rcond=None)[0]))\n"
                               "part = d[s + 64:s + 64 + r].astype(n.float64)\n"
                               "head = part[:2048, 0]\n"
                               "lag = int(n.argmin(((windows(ref[:r // 10 + 2048, 0], 2048) - head) ** 2).sum(axis=1)))\n"
                               "want = ref[lag:lag + len(part)]\n"
                               "amp = min(fit(part[:, c]) for c in range(2))\n"
                               "res = float(n.abs(part - want).max()) if len(want) == len(part) else 1.0\n"
                               "print('%d %.3g %d %.5g %.5g %.3g' % (s, before, len(part), amp, fit(want[:, 0]), res))\n";
    int status = -1;
    return RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"" + script + "\" 2>&1", &status);
}
} // namespace

TEST(PlayerVideoLoaderDeathTest, AClipThroughTheLoaderPlaysItsToneIntoASourceAndHandsOutFfmpegsFrames)
{
    const std::string folder = MakeTestFolder("player-video-loader");
    ASSERT_FALSE(folder.empty());
    Files().clip = MakeTestMovie(folder, "clip.mp4",
                                 "-f lavfi -i testsrc2=size=160x120:rate=30:duration=3 -f lavfi -i sine=frequency=1000:sample_rate=48000:duration=3 "
                                 "-ac 2 -c:v libx264 -preset ultrafast -g 15 -pix_fmt yuv420p -c:a aac -b:a 192k -shortest");
    ASSERT_FALSE(Files().clip.empty());
    Files().mix = folder + "/mix.wav";
    Files().picture = folder + "/picture.bgra";
    Files().report = folder + "/report.txt";
    EXPECT_EXIT(std::exit(RunVideo()), ::testing::ExitedWithCode(0), "");

    std::ifstream report(Files().report);
    int opened = -1, playing = -1, audioTracks = -1;
    report >> opened >> playing >> audioTracks;
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(playing, 1);
    EXPECT_EQ(audioTracks, 1);

    const std::string reference = folder + "/tone.f32";
    int status = -1;
    RunCommand(std::string(VORLA_FFMPEG) + " -nostdin -v error -y -i '" + Files().clip + "' -map 0:a:0 -f f32le -ac 2 '" + reference + "'", &status);
    ASSERT_EQ(status, 0);
    const std::string fit = ToneFit(Files().mix, reference);
    long start = -1, heard = 0;
    double before = 1, amplitude = 0, wanted = 1, residual = 1;
    ASSERT_EQ(std::sscanf(fit.c_str(), "%ld %lf %ld %lf %lf %lf", &start, &before, &heard, &amplitude, &wanted, &residual), 6) << fit;
    EXPECT_GT(start, 0) << fit;
    EXPECT_EQ(before, 0.0) << fit;
    EXPECT_EQ(heard, 48000) << fit;
    EXPECT_NEAR(amplitude, wanted, wanted * 0.01) << fit;
    EXPECT_LT(residual, 1e-4) << fit;

    // Frame 30 of the clip, as ffmpeg decodes it to BGRA.
    const std::string frames = DecodeBGRAFrames(Files().clip);
    const size_t frameBytes = size_t(kWidth) * kHeight * 4;
    ASSERT_GE(frames.size(), 31 * frameBytes);
    const std::string picture = FileBytes(Files().picture);
    ASSERT_EQ(picture.size(), frameBytes);
    size_t differing = 0;
    for (size_t i = 0; i < frameBytes; ++i)
        differing += std::abs(int(uint8_t(picture[i])) - int(uint8_t(frames[30 * frameBytes + i]))) > 2;
    EXPECT_EQ(differing, 0u);
}
