#pragma once
// The loader's tests act as its owner: a player's private part holding the
// loader, callbacks that record what the loader reports, and a main run loop
// the test turns on a virtual clock. Clips are made by the ffmpeg tool.

#include "Modules/Video/Public/Media/AVFoundation/AVFoundationVideoPlayback.h"
#include "Platform/UIKit/RunLoop.h"
#include "Tests/Platform/AVFoundation/MovieTestKit.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// What the loader told its owner.
struct LoaderEvents
{
    int ready = 0;
    int reachedEnd = 0;
    int seeksCompleted = 0;
    std::vector<std::string> errors;

    static void Ready(void* target) { ++static_cast<LoaderEvents*>(target)->ready; }
    static void ReachedEnd(void* target) { ++static_cast<LoaderEvents*>(target)->reachedEnd; }
    static void SeekCompleted(void* target) { ++static_cast<LoaderEvents*>(target)->seeksCompleted; }
    static void Error(void* target, const core::string& message) { static_cast<LoaderEvents*>(target)->errors.push_back(message.c_str()); }
};

class MediaLoaderTest : public ::testing::Test
{
protected:
    // Clips shared by the suite: made once.
    static std::string Folder()
    {
        static const std::string folder = MakeTestFolder("media-loader");
        return folder;
    }
    // folder/name made by ffmpeg with the arguments the first time it is asked for.
    static std::string Clip(const std::string& name, const std::string& arguments)
    {
        const std::string path = Folder() + "/" + name;
        if (FileBytes(path).empty())
            return MakeTestMovie(Folder(), name, arguments);
        return path;
    }
    // 2 s of a 320 × 240 test pattern at 30 frames/s with a 1 kHz stereo tone
    // in English.
    static std::string ToneClip()
    {
        return Clip("tone.mp4", "-f lavfi -i testsrc2=size=320x240:rate=30:duration=2 -f lavfi -i sine=frequency=1000:sample_rate=48000:duration=2 "
                                "-ac 2 -c:v libx264 -preset ultrafast -g 15 -pix_fmt yuv420p -c:a aac -b:a 128k -metadata:s:a:0 language=eng -shortest");
    }

    void SetUp() override
    {
        uikit::RunLoop::Main().Reset();
        uikit::RunLoop::Main().SetClock([this] { return m_Now; });
        m_Owner = std::make_unique<AVFoundationVideoPlayback::PlayerPriv>(m_SplitAlpha);
        Listen();
    }
    void TearDown() override
    {
        m_Owner.reset();
        uikit::RunLoop::Main().RunPostedWork();
        uikit::RunLoop::Main().Reset();
        uikit::RunLoop::Main().SetClock(nullptr);
    }

    AVFoundationMediaLoader& Loader() { return m_Owner->GetLoader(); }
    void Listen()
    {
        Loader().SetReadyCallback(&LoaderEvents::Ready, &m_Events);
        Loader().SetErrorCallback(&LoaderEvents::Error, &m_Events);
        Loader().SetReachedEndCallback(&LoaderEvents::ReachedEnd, &m_Events);
    }

    // Turns the run loop (the clock standing still) until the condition
    // holds; false when it never did within the turns.
    bool TurnUntil(const std::function<bool()>& condition, int turns = 3000)
    {
        for (int i = 0; i < turns; ++i)
        {
            if (condition())
                return true;
            uikit::RunLoop::Main().RunOnce();
        }
        return condition();
    }
    // Ready, or false once an error came.
    bool WaitReady()
    {
        return TurnUntil([this] { return Loader().IsReady() || !m_Events.errors.empty(); }) && Loader().IsReady();
    }
    // The clock moves on by a frame, then one turn.
    void Frame(double seconds = 1.0 / 60.0)
    {
        m_Now += seconds;
        uikit::RunLoop::Main().RunOnce();
    }

    bool m_SplitAlpha = false;
    double m_Now = 0.0;
    LoaderEvents m_Events;
    std::unique_ptr<AVFoundationVideoPlayback::PlayerPriv> m_Owner;
};
