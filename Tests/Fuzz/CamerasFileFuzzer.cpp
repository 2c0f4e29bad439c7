// The `--cameras` file: the bytes parsed as the capture stand-in's cameras,
// whose values stay within the limits the devices rely on, or one error line.
#include "Platform/AVFoundation/CamerasFile.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    avfoundation::CamerasConfig config;
    std::string error;
    // A refusal is a normal outcome, provided that the error starts with "line ". An empty or
    // shorter message compares unequal and aborts.
    if (!avfoundation::ParseCamerasFile(std::string(reinterpret_cast<const char*>(data), size), config, error))
    {
        if (error.compare(0, 5, "line ") != 0)
            std::abort();
        return 0;
    }
    for (const avfoundation::CameraEntry& camera : config.cameras)
    {
        // An accepted camera has a name, at least one preset and one rate range, sides from 1 to
        // 4096 and a position from 0 to 2. A width of 4097 aborts.
        if (camera.name.empty() || camera.presets == 0 || camera.rates.empty() || camera.width < 1 || camera.height < 1 ||
            camera.width > 4096 || camera.height > 4096 || camera.position < 0 || camera.position > 2)
            std::abort();
        // The lowest rate has to be finite, above zero and no higher than the highest, so a range
        // of 30 to 15 aborts.
        for (const avfoundation::CameraFrameRateRange& range : camera.rates)
            if (!std::isfinite(range.minFrameRate) || !(range.minFrameRate > 0) || range.minFrameRate > range.maxFrameRate)
                std::abort();
        // Each comparison demands that a source and its data go together. A kImages camera with no
        // images compares true with true and aborts, and so does a card camera that has images, as
        // false equals false.
        if ((camera.source == avfoundation::CameraSource::kImages) == camera.images.empty() ||
            (camera.source == avfoundation::CameraSource::kMovie) == camera.movie.empty())
            std::abort();
    }
    const avfoundation::CameraPermissions& permissions = config.permissions;
    if (permissions.video < 0 || permissions.video > 3 || permissions.audio < 0 || permissions.audio > 3)
        std::abort();
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    // The first seed mixes card, image and movie cameras with permissions and answers. The second
    // gives its camera presets but no rates, and accepting it with an empty rate list would trip
    // the check above.
    return SaveFuzzSeed(folder, "seed-every-record",
                        FuzzBytes("# all\ncamera Back Camera\n  position back\n  size 1920 1080\n"
                                  "  presets 352x288 640x480 1280x720 1920x1080\n  rates 1-30 1-60 24\n  card\n"
                                  "camera Front Camera\n  position front\n  presets 640x480\n  rates 1-30\n"
                                  "  image a.png\n  image b.png\n  lock refused\n"
                                  "camera Film\n  position unspecified\n  presets 1280x720\n  rates 15-30\n  movie clip.mp4\n"
                                  "  unavailable\npermission video authorized\npermission audio denied\n"
                                  "answer video denied\nanswer audio granted\n")) &&
           SaveFuzzSeed(folder, "seed-bad-line", FuzzBytes("camera X\n  presets 640x480\n"));
}
