#pragma once
// GameKit's own achievements and leaderboard screens, each presented by a
// wrapper controller that is also the screen's delegate; while a screen is
// up the player has no focus. Main thread.

#include "Platform/GameKit/GameKit.h"
#include "Platform/UIKit/UIViewController.h"

#include <memory>
#include <string>

namespace GameCenter
{
class AchievementWrapper : public uikit::UIViewController, public gamekit::GKGameCenterControllerDelegate
{
public:
    void showAchievementsUI();
    void gameCenterViewControllerDidFinish(gamekit::GKGameCenterViewController* controller) override;

    std::shared_ptr<gamekit::GKGameCenterViewController> m_AchievementsView;
};

class LeaderboardWrapper : public uikit::UIViewController, public gamekit::GKGameCenterControllerDelegate
{
public:
    // An empty identifier shows every leaderboard at GameKit's time scope.
    void showLeaderboardUI(const std::string& identifier, int timeScope);
    void gameCenterViewControllerDidFinish(gamekit::GKGameCenterViewController* controller) override;

    std::shared_ptr<gamekit::GKGameCenterViewController> m_LeaderboardController;
};

// The one live wrapper of each screen; empty when none is shown.
extern std::shared_ptr<AchievementWrapper> m_AchievementWrapper;
extern std::shared_ptr<LeaderboardWrapper> m_LeaderboardWrapper;

struct GcAchievementDescription
{
    static void ShowAchievementsUI();
};

struct GcLeaderboard
{
    static void ShowLeaderboardUI();
    static void ShowLeaderboardUI(const std::string& identifier, int timeScope);
};

// setLeaderboardIdentifier: where the controller has it, else the older
// setLeaderboardCategory:.
void GKGameCenterViewControllerSetLeaderboardIdentifier(gamekit::GKGameCenterViewController& controller,
                                                        const std::string& identifier);
} // namespace GameCenter
