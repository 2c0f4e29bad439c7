// The records an earlier run kept in "GameKit/" of the persistent folder,
// read back: the bytes up to the first NUL as the scores file, the rest as
// the achievements file. Boards answer ranked scores within their range and
// players; achievements come back with identifiers and finite numbers, also
// after a report rewrote the file.
#include "Platform/GameKit/GameKit.h"
#include "Platform/GameKit/GameKitReports.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace
{
// Turns one input into two saved files, installs the GameKit layer over them and aborts when an
// answer breaks a rule, which libFuzzer reports as a crash. CheckBoard and CheckAchievements each
// start a load, wait for the handler threads and then read the flag the handler set. The files are
// written before Install, and the closing calls undo the thread switch and the installation
// because the next input runs in the same process.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// firstRank has to match the board's range: 1 when the range was left alone, 2 after setRange(2,
// 3), where the score at index 1 must then have rank 3. An empty answer passes.
void CheckBoard(gamekit::GKLeaderboard& board, uint64_t firstRank)
{
    bool answered = false;
    board.loadScores([&](std::vector<std::shared_ptr<gamekit::GKScore>> scores, gamekit::GKErrorPtr error) {
        answered = true;
        Check(error == nullptr);
        for (size_t i = 0; i < scores.size(); ++i)
        {
            Check(scores[i] != nullptr && scores[i]->leaderboardIdentifier == board.identifier && !scores[i]->playerID.empty());
            Check(scores[i]->rank == int64_t(firstRank + i) && std::isfinite(scores[i]->date));
            Check(scores[i]->formattedValue == std::to_string(scores[i]->value));
            Check(i == 0 || scores[i - 1]->value >= scores[i]->value);
        }
        Check(scores.size() <= board.rangeLength);
    });
    // The handler writes to answered by reference, so its thread has to finish before the flag is
    // read or this frame goes away.
    gamekit::WaitForHandlerThreads();
    Check(answered && !board.isLoading());
    // Null is accepted, since the scores file may hold no row for the local player.
    if (std::shared_ptr<gamekit::GKScore> local = board.localPlayerScore())
        Check(local->playerID == "G:42" && local->rank >= 1 && uint64_t(local->rank) <= board.maxRange());
}

// After the report, "fuzz" is there at 50 or more.
void CheckAchievements(bool reported)
{
    bool answered = false;
    gamekit::GKAchievement::loadAchievements([&](std::vector<std::shared_ptr<gamekit::GKAchievement>> achievements, gamekit::GKErrorPtr error) {
        answered = true;
        Check(error == nullptr);
        bool found = false;
        for (const std::shared_ptr<gamekit::GKAchievement>& achievement : achievements)
        {
            Check(achievement != nullptr && !achievement->identifier.empty());
            Check(achievement->identifier.find_first_of("\t\n") == std::string::npos);
            Check(std::isfinite(achievement->percentComplete) && std::isfinite(achievement->lastReportedDate));
            // A later entry with the same identifier overwrites found, so the last one decides.
            if (achievement->identifier == "fuzz")
                found = achievement->percentComplete >= 50.0;
        }
        // Before the report the input may or may not hold "fuzz", so found counts only when
        // reported is true.
        Check(found || !reported);
    });
    gamekit::WaitForHandlerThreads();
    Check(answered);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const size_t split = bytes.find('\0');
    const std::string folder = FuzzScratchFolder() + "/persistent";
    mkdir(folder.c_str(), 0755);
    mkdir((folder + "/GameKit").c_str(), 0755);
    std::ofstream(folder + "/GameKit/scores.txt", std::ios::binary | std::ios::trunc) << bytes.substr(0, split);
    // With no NUL, split + 1 would wrap to 0 and the whole input would land here as well as in the
    // scores file.
    std::ofstream(folder + "/GameKit/achievements.txt", std::ios::binary | std::ios::trunc)
        << (split == std::string::npos ? std::string() : bytes.substr(split + 1));
    gamekit::GameKitConfig config;
    config.localPlayerID = "G:42";
    config.players.push_back(gamekit::PlayerEntry{"G:7", "Bo", true});
    gamekit::Install(config, folder);
    gamekit::SetHandlersOnOwnThread(true);

    gamekit::GKLeaderboard everyone;
    everyone.identifier = "hs";
    CheckBoard(everyone, 1);
    gamekit::GKLeaderboard friends({std::make_shared<gamekit::GKPlayer>("G:42", "Ann"), std::make_shared<gamekit::GKPlayer>("G:7", "Bo")});
    friends.identifier = "hs";
    friends.playerScope = gamekit::GKLeaderboardPlayerScopeFriendsOnly;
    friends.setRange(2, 3);
    CheckBoard(friends, 2);

    CheckAchievements(false);
    auto achievement = std::make_shared<gamekit::GKAchievement>();
    achievement->identifier = "fuzz";
    achievement->percentComplete = 50.0;
    // Stays false if the handler gets an error or never runs, so one check covers both.
    bool reported = false;
    gamekit::GKAchievement::reportAchievements({achievement}, [&](gamekit::GKErrorPtr error) { reported = error == nullptr; });
    gamekit::WaitForHandlerThreads();
    Check(reported);
    CheckAchievements(true);
    gamekit::SetHandlersOnOwnThread(false);
    gamekit::Uninstall();
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    return SaveFuzzSeed(folder, "seed-both",
                        FuzzBytes("hs\tG:42\t20\t86400\nhs\tG:7\t30\t0.5\nhs\tG:8\t9223372036854775807\t1e300\nother\tG:7\t1\t0\n"
                                  "\0a\t60\t86400\nb\t100\t0\n")) &&
           SaveFuzzSeed(folder, "seed-bad-fields", FuzzBytes("hs\tG:42\tx\t0\n\t\t\t\nhs\tG:7\t-5\tnan\n\0a\tinf\t0\n\t1\t2\nc\t1\n"));
}
