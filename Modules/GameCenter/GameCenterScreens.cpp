/*
 * Puts GameKit's achievements or leaderboard screen over the player's root view controller and
 * takes it down again. A static show call makes the wrapper if there is none and keeps it in a
 * global shared pointer; the wrapper creates the screen, becomes its delegate and presents it,
 * which takes focus from the player. GameKit's finish call moves the wrapper out of its global,
 * dismisses the screen and gives focus back, so the next show starts with a new wrapper.
 */
#include "Modules/GameCenter/GameCenterScreens.h"

#include "Classes/VorlaAppController.h"
#include "Modules/GameCenter/GameCenter.h"
#include "Runtime/Misc/PlayerPause.h"

namespace GameCenter
{
std::shared_ptr<AchievementWrapper> m_AchievementWrapper;
std::shared_ptr<LeaderboardWrapper> m_LeaderboardWrapper;

namespace
{
std::shared_ptr<gamekit::GKGameCenterViewController> NewScreen()
{
    return QueryGKGameCenterViewControllerClass() != nullptr ? gamekit::GKGameCenterViewController::Create() : nullptr;
}

void Present(gamekit::GKGameCenterViewController& screen)
{
    if (uikit::UIViewController* root = VorlaGetGLViewController())
        root->presentViewController(&screen);
    SetPlayerFocus(false);
}

void Dismiss()
{
    if (uikit::UIViewController* root = VorlaGetGLViewController())
        root->dismissViewController();
    SetPlayerFocus(true);
}
} // namespace

void AchievementWrapper::showAchievementsUI()
{
    m_AchievementsView = NewScreen();
    // Without the GameKit class nothing is presented and the player keeps its focus. The wrapper
    // stays in its global and serves the next show call.
    if (m_AchievementsView == nullptr)
        return;
    m_AchievementsView->setGameCenterDelegate(this);
    m_AchievementsView->setViewState(gamekit::GKGameCenterViewControllerStateAchievements);
    Present(*m_AchievementsView);
}

void AchievementWrapper::gameCenterViewControllerDidFinish(gamekit::GKGameCenterViewController*)
{
    // Dropping the wrapper may free this object: keep it until the end.
    std::shared_ptr<AchievementWrapper> self = std::move(m_AchievementWrapper);
    Dismiss();
}

void LeaderboardWrapper::showLeaderboardUI(const std::string& identifier, int timeScope)
{
    m_LeaderboardController = NewScreen();
    if (m_LeaderboardController == nullptr)
        return;
    m_LeaderboardController->setGameCenterDelegate(this);
    m_LeaderboardController->setViewState(gamekit::GKGameCenterViewControllerStateLeaderboards);
    if (!identifier.empty())
    {
        GKGameCenterViewControllerSetLeaderboardIdentifier(*m_LeaderboardController, identifier);
        m_LeaderboardController->setLeaderboardTimeScope(timeScope);
    }
    Present(*m_LeaderboardController);
}

void LeaderboardWrapper::gameCenterViewControllerDidFinish(gamekit::GKGameCenterViewController*)
{
    // As for achievements: the local keeps this object, and through m_LeaderboardController the
    // screen, alive until Dismiss has returned.
    std::shared_ptr<LeaderboardWrapper> self = std::move(m_LeaderboardWrapper);
    Dismiss();
}

void GcAchievementDescription::ShowAchievementsUI()
{
    if (m_AchievementWrapper == nullptr)
        m_AchievementWrapper = std::make_shared<AchievementWrapper>();
    m_AchievementWrapper->showAchievementsUI();
}

void GcLeaderboard::ShowLeaderboardUI()
{
    // The time scope only fills the parameter here: showLeaderboardUI applies it just along with a
    // non-empty identifier.
    ShowLeaderboardUI(std::string(), gamekit::GKLeaderboardTimeScopeAllTime);
}

void GcLeaderboard::ShowLeaderboardUI(const std::string& identifier, int timeScope)
{
    if (m_LeaderboardWrapper == nullptr)
        m_LeaderboardWrapper = std::make_shared<LeaderboardWrapper>();
    m_LeaderboardWrapper->showLeaderboardUI(identifier, timeScope);
}

void GKGameCenterViewControllerSetLeaderboardIdentifier(gamekit::GKGameCenterViewController& controller,
                                                        const std::string& identifier)
{
    if (controller.respondsToLeaderboardIdentifier())
        controller.setLeaderboardIdentifier(identifier);
    else
        controller.setLeaderboardCategory(identifier);
}
} // namespace GameCenter
