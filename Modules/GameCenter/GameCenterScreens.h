#pragma once
// GameKit's own achievements and leaderboard screens, each presented by a
// wrapper controller that is also the screen's delegate; while a screen is
// up the player has no focus. Main thread.

#include "Modules/GameCenter/GcLeaderboard.h"
#include "Platform/GameKit/GameKit.h"
#include "Platform/UIKit/UIViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gamekit
{
class GKAchievement;
class GKLeaderboard;
} // namespace gamekit

namespace GameCenter
{
class HeldScriptObject;

class AchievementWrapper : public uikit::UIViewController, public gamekit::GKGameCenterControllerDelegate
{
public:
    void showAchievementsUI();
    void gameCenterViewControllerDidFinish(gamekit::GKGameCenterViewController* controller) override;

    std::shared_ptr<gamekit::GKGameCenterViewController> m_AchievementsView;

    // Class-level request operations (GcRequests.cpp); success is 1 or 0.
    static void loadAchievementDescriptions(std::shared_ptr<HeldScriptObject> callback);
    static void loadAchievements(std::shared_ptr<HeldScriptObject> callback);
    static void reportProgress(double progress, const std::string& identifier, std::function<void(int success)> userCallback);
    static void reportProgressWithCache(double progress, const std::string& identifier,
                                        std::function<void(int success)> userCallback);
    static void reportSingleAchievement(std::shared_ptr<gamekit::GKAchievement> achievement,
                                        std::function<void(int success)> completion);
};

class LeaderboardWrapper : public uikit::UIViewController, public gamekit::GKGameCenterControllerDelegate
{
public:
    // An empty identifier shows every leaderboard at GameKit's time scope.
    void showLeaderboardUI(const std::string& identifier, int timeScope);
    void gameCenterViewControllerDidFinish(gamekit::GKGameCenterViewController* controller) override;

    std::shared_ptr<gamekit::GKGameCenterViewController> m_LeaderboardController;

    // A plain leaderboard, or one of the players with those identifiers
    // (GcRequests.cpp); a failed player load falls back to a plain one.
    static void performCreateLeaderboard(std::shared_ptr<const std::vector<std::string>> playerIDs,
                                         std::function<void(std::shared_ptr<gamekit::GKLeaderboard>)> withCallback);
};

// The one live wrapper of each screen; empty when none is shown.
extern std::shared_ptr<AchievementWrapper> m_AchievementWrapper;
extern std::shared_ptr<LeaderboardWrapper> m_LeaderboardWrapper;

struct GcAchievementDescription
{
    static void ShowAchievementsUI();
    // Defined with the requests (GcRequests.cpp).
    static void LoadAchievementDescriptions(ScriptingObjectPtr callback);
};

// setLeaderboardIdentifier: where the controller has it, else the older
// setLeaderboardCategory:.
void GKGameCenterViewControllerSetLeaderboardIdentifier(gamekit::GKGameCenterViewController& controller,
                                                        const std::string& identifier);
} // namespace GameCenter
