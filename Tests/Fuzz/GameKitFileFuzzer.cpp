// The `--gamekit` file: the bytes parsed as the platform's state, whose
// values stay within the limits the stand-in relies on, or one error line.
#include "Platform/GameKit/GameKitFile.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cmath>
#include <cstdlib>

// Checks both outcomes of the parser. A rejected input must leave an error that begins with "line
// ", and an accepted one must give finite, non-negative times, a local player ID, and achievements
// that each have an identifier and no negative points. A broken promise aborts, which the fuzzer
// records as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gamekit::GameKitConfig config;
    std::string error;
    if (!gamekit::ParseGameKitFile(std::string(reinterpret_cast<const char*>(data), size), config, error))
    {
        if (error.compare(0, 5, "line ") != 0)
            std::abort();
        return 0;
    }
    // The isfinite tests are needed because NaN and positive infinity both pass a plain "less than
    // zero" test.
    if (!std::isfinite(config.latency) || config.latency < 0.0 || !std::isfinite(config.screenSeconds) ||
        config.screenSeconds < 0.0 || config.localPlayerID.empty())
        std::abort();
    for (const gamekit::AchievementEntry& entry : config.achievements)
        if (entry.maximumPoints < 0 || entry.identifier.empty())
            std::abort();
    return 0;
}

// The second seed drops the number that follows "signin screen" in the first.
bool WriteFuzzSeeds(const std::string& folder)
{
    return SaveFuzzSeed(folder, "seed-every-record",
                        FuzzBytes("# all\nlocal G:42 Ann\nunderage\nsignin screen 0.5\nphoto face.png\n"
                                  "player G:7 friend Bo\nplayer G:8 other Cy\nplayer-photo G:8 c.png\nachievement a 50 hidden A\n"
                                  "achieved yes\nunachieved no\nimage b.png\nboard hs High\n"
                                  "error report-score No network\nlatency 0.25\nsignin refused No\n")) &&
           SaveFuzzSeed(folder, "seed-bad-line", FuzzBytes("signin screen\n"));
}
