// The shell's video player inside the running player, headless, on the
// frame clock: each texture it hands out is read back from the GL ES device
// and matched with the movie's frames as ffmpeg decodes them; the frame it
// shows must be the first whose ffprobe time lies after the player's time.
#include "Classes/VideoPlayer.h"
#include "Platform/AVFoundation/AVAudioSession.h"
#include "Platform/EAGL/EAGLContext.h"
#include "Tests/Platform/AVFoundation/MovieTestKit.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/TempFolder.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace playerscene;
using namespace avfoundation;

namespace
{
// These must agree with the literal size and frame count in MakeMovie's ffmpeg arguments. One RGBA
// frame is 160 * 96 * 4 = 61440 bytes, so the whole decoded movie is 40 * 61440 = 2457600 bytes.
const int kWidth = 160, kHeight = 96, kMovieFrames = 40;

// times[i] and the i-th 61440-byte block of rgba describe the same frame in display order, which
// lets an index found in one be compared with an index found in the other.
struct Movie
{
    std::string path;
    std::vector<double> times;
    std::string rgba;
};

Movie MakeMovie()
{
    Movie movie;
    const std::string folder = MakeTestFolder("video-player");
    // 40 frames at 10 per second last four seconds, 0.1 s apart. The B-frames make decode order
    // differ from display order, so a player that showed frames as they were decoded would fail
    // the match.
    movie.path = MakeTestMovie(folder, "four-seconds.mp4",
                               "-f lavfi -i testsrc2=size=160x96:rate=10 -frames:v 40 -c:v libx264 -bf 2 -g 10 -pix_fmt yuv420p");
    movie.times = ProbeFrameTimes(movie.path);
    movie.rgba = RunCommand(std::string(VORLA_FFMPEG) + " -nostdin -v error -i '" + movie.path + "' -f rawvideo -pix_fmt rgba -");
    return movie;
}

struct Delegate : VideoPlayerDelegate
{
    void onPlayerReady() override { ++ready; }
    void onPlayerDidFinishPlayingVideo() override { ++finished; }
    void onPlayerError(const AVErrorRef&) override { ++errors; }
    int ready = 0, finished = 0, errors = 0;
};

// The movie frame the GL texture shows: the nearest by mean difference.
int MatchFrame(unsigned texture, const std::string& rgba, double* meanDifference)
{
    GLuint framebuffer = 0;
    GLint previous = 0;
    // The player's own framebuffer binding is saved here and put back after the read, so that its
    // next drawing still goes to its own target.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // OpenGL ES cannot read a texture back directly, so the texture is attached to a temporary
    // framebuffer and read through that.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, previous);
    glDeleteFramebuffers(1, &framebuffer);
    int best = -1;
    double bestDifference = 1e9;
    const size_t frameBytes = pixels.size();
    // Frames lie back to back without headers, frame f starting at f * 61440. The buffer must hold
    // whole frames, which the test asserts before the player runs.
    for (size_t f = 0; f * frameBytes < rgba.size(); ++f)
    {
        long total = 0;
        for (size_t i = 0; i < frameBytes; ++i)
            total += std::abs(int(pixels[i]) - int(uint8_t(rgba[f * frameBytes + i])));
        const double mean = double(total) / frameBytes;
        // With the strict comparison the lowest index wins a tie. An empty movie leaves -1 and the
        // starting difference of 1e9.
        if (mean < bestDifference)
        {
            bestDifference = mean;
            best = int(f);
        }
    }
    *meanDifference = bestDifference;
    return best;
}

// Needs ascending times. With frames at 0.0, 0.1, 0.2 and 0.3, both t = 0.25 and t = 0.2 give 3:
// the small margin keeps a frame at the player's own time from counting as after it. Past the last
// frame the result is -1, which matches no real frame.
int FirstFrameAfter(const std::vector<double>& times, double t)
{
    for (size_t i = 0; i < times.size(); ++i)
        if (times[i] > t + 1e-9)
            return int(i);
    return -1;
}

// Steps through the scenario one frame at a time: load, wait for readiness, then checks at fixed
// played frames. The public counters carry the results to PlayToTextures. The movie is held by
// reference and must outlive the controller.
class VideoController : public CountingController
{
public:
    explicit VideoController(const Movie& movie) : m_Movie(movie) {}

    int textures = 0, matched = 0, unchangedKept = 0, resumed = 0, seekWhole = 0, reloadKeptPlayer = 0, worstMatch = 0;
    double worstDifference = 0;
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();

protected:
    void AfterFrame(uint64_t frame) override
    {
        // MatchFrame's GL calls act on the current context, so the one that owns the player's
        // textures is selected first.
        eagl::EAGLContext::SetCurrentContext(VorlaGetMainScreenContextGLES());
        if (frame == 1)
        {
            m_Player.delegate = delegate;
            m_Player.loadVideo(FileURLWithPath(m_Movie.path));
            return;
        }
        // Played frames are counted only from the frame after playToTexture succeeds, so the
        // checks below do not depend on how long loading takes. A false result is tried again in
        // the next frame.
        if (!m_Playing)
        {
            if (delegate->ready == 1)
                m_Playing = m_Player.playToTexture();
            return;
        }
        ++m_PlayedFrames;
        if (m_PlayedFrames == 60)
        {
            // Paused, then the route changes: the next frame request plays again.
            m_Player.pause();
            AVAudioSession::sharedInstance().ChangeRoute(AVAudioSessionRouteChangeReasonOldDeviceUnavailable);
            m_Player.curFrameTexture();
            resumed = m_Player.isPlaying() ? 1 : 0;
        }
        if (m_PlayedFrames == 90)
        {
            // To the nearest whole second, never to the fraction.
            m_Player.seekTo(2.7f);
            // 2.7 tells rounding from truncation, which would give 2.0, and from an exact seek.
            seekWhole = CMTimeGetSeconds(m_Player.player()->currentTime()) == 3.0 ? 1 : 0;
        }
        // The time is read before the texture is requested, since it decides the expected frame.
        // Right after the seek t is 3.0, so with frames at 0.0, 0.1 and so on frame 31 is
        // expected, not 30.
        const double t = CMTimeGetSeconds(m_Player.player()->currentTime());
        const uintptr_t texture = m_Player.curFrameTexture();
        // A second movie plays from the reader's next texture request on;
        // until then the last texture stays.
        if (texture != 0 && m_PlayedFrames <= 120)
        {
            ++textures;
            unchangedKept += m_Player.curFrameTexture() == texture ? 1 : 0;
            double difference = 0;
            const int shown = MatchFrame(unsigned(texture), m_Movie.rgba, &difference);
            const int expected = FirstFrameAfter(m_Movie.times, t);
            if (shown == expected)
                ++matched;
            else
                std::fprintf(stderr, "t=%.4f shows frame %d, expected %d\n", t, shown, expected);
            // The nearest frame is found even for a badly wrong picture, so the largest difference
            // is kept and bounded at the end.
            worstDifference = std::max(worstDifference, difference);
        }
        if (m_PlayedFrames == 120)
        {
            // The address is kept only for comparison: loading a second movie must keep the same
            // player object.
            m_Before = m_Player.player().get();
            m_Player.loadVideo(FileURLWithPath(m_Movie.path));
        }
        if (m_PlayedFrames == 125)
            reloadKeptPlayer = delegate->ready >= 2 && m_Player.player().get() == m_Before ? 1 : 0;
    }

private:
    const Movie& m_Movie;
    VideoPlayer m_Player;
    bool m_Playing = false;
    int m_PlayedFrames = 0;
    const void* m_Before = nullptr;
};

void PlayToTextures(const Movie& movie)
{
    UseHeadlessClock(false);
    shellprocesstest::PrepareProcess();
    VideoController* controller = new VideoController(movie);
    // If playback starts in frame 2, the 125th played frame is frame 127, so a run of 135 leaves
    // few frames for slower loading.
    const int status = shellprocesstest::RunApplication(*controller, 135);
    std::fprintf(stderr, "status=%d textures=%d matched=%d unchanged=%d resumed=%d seek=%d reload=%d worst=%.2f errors=%d\n", status,
                 controller->textures, controller->matched, controller->unchangedKept, controller->resumed, controller->seekWhole,
                 controller->reloadKeptPlayer, controller->worstDifference, controller->delegate->errors);
    // The minimum of 15 textures keeps the equalities from passing as 0 == 0 when no texture was
    // ever handed out.
    const bool ok = status == 0 && controller->textures >= 15 && controller->matched == controller->textures &&
                    controller->unchangedKept == controller->textures && controller->resumed && controller->seekWhole &&
                    controller->reloadKeptPlayer && controller->worstDifference < 1.5 && controller->delegate->errors == 0;
    std::exit(ok ? 0 : 1);
}
} // namespace

TEST(PlayerVideoPlayerDeathTest, TexturesShowTheFirstFrameAfterThePlayerTime)
{
    // The movie is made and its sizes asserted before the death test, so a failed ffmpeg run is
    // reported here and not as a bad exit code.
    const Movie movie = MakeMovie();
    ASSERT_EQ(movie.times.size(), size_t(kMovieFrames));
    ASSERT_EQ(movie.rgba.size(), size_t(kMovieFrames) * kWidth * kHeight * 4);
    EXPECT_EXIT(PlayToTextures(movie), ::testing::ExitedWithCode(0), "");
}
