#pragma once
// Small movies made by ffmpeg for a test, and what ffprobe and ffmpeg say of
// them: the references the media stand-in is checked against.

#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/UIKit/RunLoop.h"
#include "Tests/Support/RunCommand.h"

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

// ffmpeg's lavfi input and output options into folder/name; empty path when
// ffmpeg failed.
inline std::string MakeTestMovie(const std::string& folder, const std::string& name, const std::string& arguments)
{
    const std::string path = folder + "/" + name;
    int status = -1;
    RunCommand(std::string(VORLA_FFMPEG) + " -nostdin -hide_banner -loglevel error -y " + arguments + " '" + path + "' 2>&1", &status);
    return status == 0 ? path : std::string();
}

// The presentation times of the first video stream's frames, in seconds.
inline std::vector<double> ProbeFrameTimes(const std::string& path)
{
    const std::string out = RunCommand(std::string(VORLA_FFPROBE) +
                                       " -v error -select_streams v:0 -show_entries frame=best_effort_timestamp_time -of csv=p=0 '" +
                                       path + "'");
    std::vector<double> times;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line != "N/A")
            times.push_back(std::strtod(line.c_str(), nullptr));
    return times;
}

// One value of the first video stream or the container, as ffprobe prints it.
inline std::string ProbeEntry(const std::string& path, const std::string& entries)
{
    std::string out = RunCommand(std::string(VORLA_FFPROBE) + " -v error -select_streams v:0 -show_entries " + entries +
                                 " -of default=noprint_wrappers=1:nokey=1 '" + path + "'");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// Every frame as tightly packed BGRA rows, decoded by the ffmpeg tool.
inline std::string DecodeBGRAFrames(const std::string& path)
{
    return RunCommand(std::string(VORLA_FFMPEG) + " -nostdin -v error -i '" + path + "' -map 0:v:0 -f rawvideo -pix_fmt bgra -");
}

// Loads the asset's keys and turns the main run loop until the completion
// ran (on the main queue for files, on a global queue otherwise); false
// when it never came.
inline bool LoadAssetKeys(const std::shared_ptr<avfoundation::AVURLAsset>& asset, const std::vector<std::string>& keys)
{
    std::shared_ptr<std::promise<void>> done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    asset->loadValuesAsynchronouslyForKeys(keys, [done] { done->set_value(); });
    for (int turn = 0; turn < 6000; ++turn)
    {
        uikit::RunLoop::Main().RunPostedWork();
        if (finished.wait_for(std::chrono::milliseconds(turn == 0 ? 0 : 5)) == std::future_status::ready)
            return true;
    }
    return false;
}
