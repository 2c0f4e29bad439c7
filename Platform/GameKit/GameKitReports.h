#pragma once
// Scores, leaderboards, achievements and their descriptions of the GameKit
// stand-in. What the game reports is kept in "GameKit/" of the persistent
// folder ("scores.txt", "achievements.txt", one tab-separated record a line),
// so a later run finds it. Requests answer through handlers as GameKit.h
// says; an `error` line of the file for the operation fails the request.

#include "Platform/GameKit/GameKit.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gamekit
{
class GKScore
{
public:
    std::string leaderboardIdentifier;
    int64_t value = 0;
    std::string formattedValue;
    double date = 0.0;   // seconds since 1970-01-01 00:00:00 UTC
    std::string playerID;
    int64_t rank = 0;    // 1 for the best; 0 until loaded from a leaderboard

    typedef std::function<void(GKErrorPtr)> ReportHandler;
    // Each score is the local player's, dated now; the file keeps every score.
    static void reportScores(std::vector<std::shared_ptr<GKScore>> scores, ReportHandler handler);
};

enum GKLeaderboardPlayerScope
{
    GKLeaderboardPlayerScopeGlobal = 0,
    GKLeaderboardPlayerScopeFriendsOnly = 1,
};

class GKLeaderboard
{
public:
    GKLeaderboard() = default;
    // initWithPlayers: only these players' scores count.
    explicit GKLeaderboard(const std::vector<std::shared_ptr<GKPlayer>>& players);

    std::string identifier;
    std::string title;
    int timeScope = GKLeaderboardTimeScopeAllTime;
    int playerScope = GKLeaderboardPlayerScopeGlobal;
    // The ranks asked for: from `rangeLocation` (1 for the best), `rangeLength` of them.
    uint64_t rangeLocation = 1;
    uint64_t rangeLength = 25;
    void setRange(uint64_t location, uint64_t length)
    {
        rangeLocation = location;
        rangeLength = length;
    }
    // Empty: every player; else the players of initWithPlayers.
    const std::vector<std::string>& playerIDs() const { return m_PlayerIDs; }

    // While a score load has not answered yet; any thread.
    bool isLoading() const;
    // After a load: the local player's ranked score (null when it has none)
    // and the number of ranked scores.
    std::shared_ptr<GKScore> localPlayerScore() const;
    uint64_t maxRange() const;

    typedef std::function<void(std::vector<std::shared_ptr<GKLeaderboard>>, GKErrorPtr)> BoardsHandler;
    typedef std::function<void(std::vector<std::shared_ptr<GKScore>>, GKErrorPtr)> ScoresHandler;
    static void loadLeaderboards(BoardsHandler handler);
    // Each player's best score on this board, best first, ranked from 1,
    // within the players and scope asked; the range's ranks are answered.
    void loadScores(ScoresHandler handler);

private:
    struct LoadState;
    std::vector<std::string> m_PlayerIDs;
    std::shared_ptr<LoadState> m_State;
};

class GKAchievement
{
public:
    std::string identifier;
    double percentComplete = 0.0;
    double lastReportedDate = 0.0;
    bool hidden = false;
    // Whether GameKit shows its banner when this report completes it.
    bool showsCompletionBanner = false;
    bool completed() const { return percentComplete >= 100.0; }

    typedef std::function<void(GKErrorPtr)> ReportHandler;
    typedef std::function<void(std::vector<std::shared_ptr<GKAchievement>>, GKErrorPtr)> LoadHandler;
    // Progress never goes down: the higher of the kept and the reported stays.
    static void reportAchievements(std::vector<std::shared_ptr<GKAchievement>> achievements, ReportHandler handler);
    static void loadAchievements(LoadHandler handler);
    static void resetAchievements(ReportHandler handler);
};

class GKAchievementDescription
{
public:
    std::string identifier;
    std::string title;
    std::string achievedDescription;
    std::string unachievedDescription;
    int maximumPoints = 0;
    bool hidden = false;
    std::string imagePath;

    typedef std::function<void(std::vector<std::shared_ptr<GKAchievementDescription>>, GKErrorPtr)> LoadHandler;
    typedef std::function<void(std::shared_ptr<uikit::UIImage>, GKErrorPtr)> ImageHandler;
    static void loadAchievementDescriptions(LoadHandler handler);
    void loadImage(ImageHandler handler);
};

// Seconds since 1970 the stand-in dates reports with; null: the system clock.
void SetReportClock(std::function<double()> clock);
} // namespace gamekit
