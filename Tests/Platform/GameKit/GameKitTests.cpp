#include "Platform/GameKit/GameKit.h"
#include "Platform/GameKit/GameKitReports.h"

#include "Platform/UIKit/RunLoop.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace gamekit;

namespace
{
// The main run loop on a virtual clock stepped in display frames.
class GameKitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Work left in the shared loop is dropped before the clock is replaced, so nothing from an
        // earlier test runs on this test's time.
        uikit::RunLoop::Main().Reset();
        uikit::RunLoop::Main().SetClock([this] { return m_Now; });
    }
    void TearDown() override
    {
        // The installed clock reads a member of this fixture, so it has to be gone before the
        // fixture is destroyed. Work still posted is dropped as well, since its handlers may refer
        // to the finished test's locals.
        Uninstall();
        SetHandlersOnOwnThread(false);
        uikit::RunLoop::Main().Reset();
        uikit::RunLoop::Main().SetClock(nullptr);
    }
    void AdvanceFrames(int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            // The time is computed from the frame count rather than by adding 1/60 each time, so
            // rounding errors do not pile up and frame 6 is 0.1 seconds.
            m_Now = static_cast<double>(++m_Frames) / 60.0;
            uikit::RunLoop::Main().RunPostedWork();
        }
    }
    // A text that does not parse fails the test but does not stop it; the config then comes back
    // as far as it was filled.
    static GameKitConfig Parsed(const char* text)
    {
        GameKitConfig config;
        std::string error;
        EXPECT_TRUE(ParseGameKitFile(text, config, error)) << error;
        return config;
    }

    struct Run
    {
        bool screen;
        bool authenticated;
        std::string error;   // "-" for none
        // A recorded run holds the fixture's total frame count, while the expected tables count
        // from the request, so the start is subtracted before comparing.
        long frame;
    };
    std::vector<Run> m_Runs;
    void Authenticate()
    {
        std::shared_ptr<GKLocalPlayer> player = GKLocalPlayer::localPlayer();
        ASSERT_NE(player, nullptr);
        // The handler can run more than once, first with a screen to show and later with the
        // result. It holds a reference to the player so that it can ask for the state at the
        // moment of each call.
        player->setAuthenticateHandler([this, player](uikit::UIViewController* screen, GKErrorPtr error) {
            m_Runs.push_back(Run{screen != nullptr, player->isAuthenticated(), error ? error->localizedDescription : "-", m_Frames});
        });
    }

    double m_Now = 0.0;
    // It keeps counting through all cases of a test, and gtest makes a new fixture for the next
    // test.
    long m_Frames = 0;
};
} // namespace

TEST_F(GameKitTest, BundleAndClassesExistOnlyOnceInstalled)
{
    const char* names[] = {"GKScore", "GKAchievement", "GKAchievementDescription", "GKLeaderboard",
                           "GKPlayer", "GKGameCenterViewController", "GKLocalPlayer"};
    // With nothing installed, the lookups must answer null so that a caller can tell that GameKit
    // is absent.
    EXPECT_EQ(GKBundle::bundleWithPath(kGameKitBundlePath), nullptr);
    EXPECT_EQ(GKLocalPlayer::localPlayer(), nullptr);
    EXPECT_EQ(GKGameCenterViewController::Create(), nullptr);
    for (const char* name : names)
        EXPECT_EQ(ClassFromString(name), nullptr) << name;

    Install(GameKitConfig(), "/tmp/none");
    EXPECT_EQ(GKBundle::bundleWithPath("/System/Library/Frameworks/Other.framework"), nullptr);
    // Classes are found only after the bundle has loaded.
    EXPECT_EQ(ClassFromString("GKLocalPlayer"), nullptr);
    GKBundle* bundle = GKBundle::bundleWithPath("/System/Library/Frameworks/GameKit.framework");
    ASSERT_NE(bundle, nullptr);
    ASSERT_TRUE(bundle->load());
    for (const char* name : names)
    {
        ASSERT_NE(ClassFromString(name), nullptr) << name;
        EXPECT_STREQ(ClassFromString(name)->name, name);
    }
    EXPECT_EQ(ClassFromString("GKTurnBasedMatch"), nullptr);
    EXPECT_EQ(ReportsFolder(), "/tmp/none/GameKit");

    // Uninstalling takes back the loaded state too, so a class found a moment ago is gone again.
    Uninstall();
    EXPECT_EQ(ClassFromString("GKPlayer"), nullptr);
    EXPECT_EQ(GKBundle::bundleWithPath(kGameKitBundlePath), nullptr);
}

TEST_F(GameKitTest, SignInRunsTheHandlerOnTheMainQueueAfterTheLatency)
{
    struct Case
    {
        const char* file;
        std::vector<Run> runs;
    };
    // At 60 frames a second a latency of 0.1 is 6 frames. With no latency the handler still waits
    // for the next frame. For the screen case the result comes 0.5 seconds, or 30 frames, after
    // the screen: 6 + 30 = 36, so the latency is counted once.
    const Case cases[] = {
        {"latency 0.1\n", {{false, true, "-", 6}}},
        {"signin signed-in\n", {{false, true, "-", 1}}},
        {"signin refused\nlatency 0.05\n", {{false, false, "-", 3}}},
        {"signin refused The user cancelled\n", {{false, false, "The user cancelled", 1}}},
        // The screen comes first, the result when the player is done with it.
        {"signin screen 0.5\nlatency 0.1\n", {{true, false, "-", 6}, {false, true, "-", 36}}},
    };
    for (const Case& c : cases)
    {
        m_Runs.clear();
        Install(Parsed(c.file), "/tmp/none");
        // Only the signed-in mode has an authenticated player before a handler is set; the others
        // change state through the handler's run.
        EXPECT_EQ(GKLocalPlayer::localPlayer()->isAuthenticated(), std::string(c.file) == "signin signed-in\n");
        const long start = m_Frames;
        Authenticate();
        EXPECT_TRUE(m_Runs.empty()) << "handlers never run inside the call";
        // Sixty frames go well past the latest expected run at 36, so an extra call would show in
        // the count below.
        AdvanceFrames(60);
        ASSERT_EQ(m_Runs.size(), c.runs.size()) << c.file;
        for (size_t i = 0; i < c.runs.size(); ++i)
        {
            EXPECT_EQ(m_Runs[i].screen, c.runs[i].screen) << c.file << i;
            EXPECT_EQ(m_Runs[i].authenticated, c.runs[i].authenticated) << c.file << i;
            EXPECT_EQ(m_Runs[i].error, c.runs[i].error) << c.file << i;
            EXPECT_EQ(m_Runs[i].frame - start, c.runs[i].frame) << c.file << i;
        }
    }
}

TEST_F(GameKitTest, UninstallDropsHandlersNotYetRun)
{
    Install(Parsed("latency 0.5\n"), "/tmp/none");
    Authenticate();
    Uninstall();
    // The old request was due at frame 30. A new install is in place when that moment passes, so
    // the handler must have been dropped, not merely held back while nothing was installed.
    Install(GameKitConfig(), "/tmp/none");
    AdvanceFrames(60);
    EXPECT_TRUE(m_Runs.empty());
}

TEST_F(GameKitTest, HandlersOnTheirOwnThreadRunInRequestOrderOffTheMainThread)
{
    // The error record decides the answer to the photo request, so the handler gets no image and
    // the text "No photo".
    Install(Parsed("photo /nonexistent.png\nerror photo No photo\n"), "/tmp/none");
    SetHandlersOnOwnThread(true);
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::string> order;
    std::vector<bool> offMain;
    std::shared_ptr<GKLocalPlayer> player = GKLocalPlayer::localPlayer();
    player->setAuthenticateHandler([&](uikit::UIViewController*, GKErrorPtr) {
        order.push_back("signin");
        offMain.push_back(std::this_thread::get_id() != mainThread);
    });
    player->loadPhotoForSize(0, [&](std::shared_ptr<uikit::UIImage> photo, GKErrorPtr error) {
        order.push_back(std::string("photo ") + (photo ? "image" : "none") + " " + (error ? error->localizedDescription : "-"));
        offMain.push_back(std::this_thread::get_id() != mainThread);
    });
    // No frame is stepped here, as these handlers do not use the run loop. The two vectors have no
    // lock, so they may be read only after this wait.
    WaitForHandlerThreads();
    EXPECT_EQ(order, (std::vector<std::string>{"signin", "photo none No photo"}));
    EXPECT_EQ(offMain, (std::vector<bool>{true, true}));
    EXPECT_TRUE(player->isAuthenticated());
}

TEST_F(GameKitTest, GameCenterScreenTellsItsDelegateWhenClosed)
{
    Install(GameKitConfig(), "/tmp/none");
    struct Delegate : GKGameCenterControllerDelegate
    {
        GKGameCenterViewController* finished = nullptr;
        void gameCenterViewControllerDidFinish(GKGameCenterViewController* controller) override { finished = controller; }
    } delegate;
    std::shared_ptr<GKGameCenterViewController> screen = GKGameCenterViewController::Create();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->leaderboardTimeScope(), GKLeaderboardTimeScopeAllTime);
    // Closing without a delegate must be harmless; the second call, with one set, is the one that
    // reports.
    screen->Finish();
    screen->setGameCenterDelegate(&delegate);
    screen->Finish();
    EXPECT_EQ(delegate.finished, screen.get());
}

namespace
{
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    // Nothing is copied from a file that could not be opened, so that reads as an empty text.
    text << file.rdbuf();
    return text.str();
}
} // namespace

TEST_F(GameKitTest, ReportedScoresAndAchievementsAreKeptForTheNextRun)
{
    const std::string folder = MakeTestFolder("gamekit-reports");
    ASSERT_FALSE(folder.empty());
    // A fixed time makes the last field of the kept score lines predictable.
    SetReportClock([] { return 86400.5; });
    Install(Parsed("local G:42 Ann\nboard high Highest\nachievement first 10 hidden First\n"), folder);
    std::vector<std::string> answers;
    auto score = [](const char* board, int64_t value) {
        auto s = std::make_shared<GKScore>();
        s->leaderboardIdentifier = board;
        s->value = value;
        return s;
    };
    // One call with two scores gives one answer. The first value is above the 32-bit signed range,
    // so it has to stay 64 bits wide through the file. The board "other" is not in the
    // configuration, yet its score is kept.
    GKScore::reportScores({score("high", 4294967295LL), score("other", 9)}, [&](GKErrorPtr e) { answers.push_back(e ? e->localizedDescription : "saved"); });
    auto progress = [](const char* id, double percent) {
        auto a = std::make_shared<GKAchievement>();
        a->identifier = id;
        a->percentComplete = percent;
        return a;
    };
    GKAchievement::reportAchievements({progress("first", 60)}, [&](GKErrorPtr e) { answers.push_back(e ? "?" : "kept 60"); });
    // A lower percentage is accepted without an error but does not lower what is kept: the load
    // further down still finds 60.
    GKAchievement::reportAchievements({progress("first", 50)}, [&](GKErrorPtr e) { answers.push_back(e ? "?" : "kept 50"); });
    AdvanceFrames(1);
    EXPECT_EQ(answers, (std::vector<std::string>{"saved", "kept 60", "kept 50"}));
    // The fields are board, player, value and time, separated by tabs.
    EXPECT_EQ(ReadFile(folder + "/GameKit/scores.txt"), "high\tG:42\t4294967295\t86400.5\nother\tG:42\t9\t86400.5\n");

    // The next run: another player's lower score ranks below the kept one.
    Install(Parsed("local G:7 Bo\nboard high Highest\nachievement first 10 hidden First\nerror scores Offline\n"), folder);
    // The error record here names "scores", the loading of scores, so reporting still works. No
    // frame runs before the next Install, yet this score is among those loaded below, so keeping
    // it does not wait for a handler.
    GKScore::reportScores({score("high", 12)}, nullptr);
    Install(Parsed("local G:7 Bo\nboard high Highest\nachievement first 10 hidden First\n"), folder);
    std::vector<std::shared_ptr<GKScore>> loaded;
    GKLeaderboard board;
    board.identifier = "high";
    board.loadScores([&](std::vector<std::shared_ptr<GKScore>> scores, GKErrorPtr) { loaded = scores; });
    std::vector<std::shared_ptr<GKAchievement>> achievements;
    GKAchievement::loadAchievements([&](std::vector<std::shared_ptr<GKAchievement>> a, GKErrorPtr) { achievements = a; });
    AdvanceFrames(1);
    // The score on "other" is left out, and the two players on "high" are ranked by value from 1.
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0]->playerID, "G:42");
    EXPECT_EQ(loaded[0]->value, 4294967295LL);
    EXPECT_EQ(loaded[0]->rank, 1);
    EXPECT_DOUBLE_EQ(loaded[0]->date, 86400.5);
    EXPECT_EQ(loaded[1]->playerID, "G:7");
    EXPECT_EQ(loaded[1]->rank, 2);
    // The progress was reported while G:42 was the local player and is found under G:7. The hidden
    // flag comes from the configuration, not from the report.
    ASSERT_EQ(achievements.size(), 1u);
    EXPECT_DOUBLE_EQ(achievements[0]->percentComplete, 60.0);
    EXPECT_TRUE(achievements[0]->hidden);

    // An error line fails the request and keeps nothing; a reset clears.
    Install(Parsed("error report-achievement Offline\n"), folder);
    GKAchievement::reportAchievements({progress("first", 100)}, [&](GKErrorPtr e) { answers.push_back(e ? e->localizedDescription : "kept"); });
    GKAchievement::resetAchievements([&](GKErrorPtr e) { answers.push_back(e ? "?" : "reset"); });
    AdvanceFrames(1);
    EXPECT_EQ(answers.back(), "reset");
    // The refused report answers before the reset, in the order the requests were made.
    EXPECT_EQ(answers[answers.size() - 2], "Offline");
    EXPECT_EQ(ReadFile(folder + "/GameKit/achievements.txt"), "");
    SetReportClock(nullptr);
}

// Which kept scores a board ranks: a board of players counts only them (an
// empty list counts nobody), a time scope only the scores of its last day or
// week on the report clock.
TEST_F(GameKitTest, BoardsRankTheirPlayersWithinTheTimeScope)
{
    const std::string folder = MakeTestFolder("gamekit-board-scopes");
    ASSERT_FALSE(folder.empty());
    const double now = 10 * 86400.0;
    SetReportClock([now] { return now; });
    Install(Parsed("local G:42 Ann\nplayer G:7 friend Bo\nplayer G:8 other Cy\n"), folder);
    std::ostringstream kept;
    // Seventeen digits carry a double through text unchanged, so times a second on either side of
    // a limit stay on their side.
    kept.precision(17);
    // G:8's best is old; within the week G:8 still has a lower one.
    kept << "hs\tG:8\t90\t0\n"
         << "hs\tG:8\t40\t" << now - 3 * 86400.0 << "\n"
         << "hs\tG:7\t50\t" << now - 86400.0 + 1 << "\n"
         << "hs\tG:42\t30\t" << now - 86400.0 - 1 << "\n";
    // Nothing has been reported yet, so the folder for the hand-written scores may not exist. The
    // file is written after Install and still counts, so scores have to be read when a board
    // loads.
    mkdir((folder + "/GameKit").c_str(), 0755);
    std::ofstream(folder + "/GameKit/scores.txt", std::ios::binary) << kept.str();
    const std::vector<std::shared_ptr<GKPlayer>> none;
    const std::vector<std::shared_ptr<GKPlayer>> bo = {std::make_shared<GKPlayer>("G:7", "Bo")};
    const struct
    {
        const char* name;
        // Null stands for a board made without a list, which ranks everyone; a pointer to an empty
        // list makes a board that ranks nobody.
        const std::vector<std::shared_ptr<GKPlayer>>* players;
        int timeScope;
        // The day limit is 864000 - 86400 = 777600. G:7's score is from 777601 and counts today,
        // while G:42's from 777599 does not. For the week G:8 falls back from 90 to 40 and drops
        // behind G:7's 50.
        const char* ranked;
    } cases[] = {
        {"everyone, all time", nullptr, GKLeaderboardTimeScopeAllTime, "G:8=90 G:7=50 G:42=30"},
        {"everyone, week", nullptr, GKLeaderboardTimeScopeWeek, "G:7=50 G:8=40 G:42=30"},
        {"everyone, today", nullptr, GKLeaderboardTimeScopeToday, "G:7=50"},
        {"Bo only", &bo, GKLeaderboardTimeScopeAllTime, "G:7=50"},
        {"an empty list of players", &none, GKLeaderboardTimeScopeAllTime, ""},
    };
    for (const auto& c : cases)
    {
        auto board = c.players != nullptr ? std::make_shared<GKLeaderboard>(*c.players) : std::make_shared<GKLeaderboard>();
        board->identifier = "hs";
        board->timeScope = c.timeScope;
        std::string ranked;
        // The handler writes to a local of this loop pass, so the frame that runs it has to come
        // before the pass ends.
        board->loadScores([&ranked](std::vector<std::shared_ptr<GKScore>> scores, GKErrorPtr) {
            for (const std::shared_ptr<GKScore>& score : scores)
                ranked += (ranked.empty() ? "" : " ") + score->playerID + "=" + std::to_string(score->value);
        });
        AdvanceFrames(1);
        EXPECT_EQ(ranked, c.ranked) << c.name;
        // Each ranked entry holds one equals sign, so counting them gives the number of scores,
        // which is 0 for the empty list.
        EXPECT_EQ(board->maxRange(), static_cast<uint64_t>(std::count(ranked.begin(), ranked.end(), '='))) << c.name;
    }
    // The clock outlives the fixture's own cleanup, which does not touch it, so the test has to
    // take it back.
    SetReportClock(nullptr);
}

TEST_F(GameKitTest, PlayersAndFriendsComeFromTheFile)
{
    Install(Parsed("player G:7 friend Bo\nplayer G:8 other Cy\nplayer G:9 friend Di\n"), "/tmp/none");
    std::vector<std::string> answers;
    // Builds a handler that labels its answer. The label is captured by value because the
    // parameter is gone when the handler runs; a star marks a friend and an error's text comes
    // last.
    auto names = [&](const char* what) {
        return [&answers, what](std::vector<std::shared_ptr<GKPlayer>> players, GKErrorPtr error) {
            std::string line = std::string(what) + ":";
            for (const std::shared_ptr<GKPlayer>& p : players)
                line += " " + p->playerID() + "/" + p->alias() + (p->isFriend() ? "*" : "");
            answers.push_back(line + (error ? " " + error->localizedDescription : ""));
        };
    };
    GKLocalPlayer::localPlayer()->loadFriendPlayers(names("friends"));
    // The answer follows the order asked for, not the file's, so G:9 precedes G:8. The unknown G:1
    // is left out without an error.
    GKPlayer::loadPlayersForIdentifiers({"G:9", "G:1", "G:8"}, names("players"));
    EXPECT_TRUE(answers.empty());
    AdvanceFrames(1);
    EXPECT_EQ(answers, (std::vector<std::string>{"friends: G:7/Bo* G:9/Di*", "players: G:9/Di* G:8/Cy"}));

    Install(Parsed("player G:7 friend Bo\nerror friends Offline\n"), "/tmp/none");
    answers.clear();
    GKLocalPlayer::localPlayer()->loadFriendPlayers(names("friends"));
    AdvanceFrames(1);
    // With an error record the handler gets the text and an empty list, although the file does
    // have a friend.
    EXPECT_EQ(answers, (std::vector<std::string>{"friends: Offline"}));
}
