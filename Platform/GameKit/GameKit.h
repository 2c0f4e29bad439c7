#pragma once
// The GameKit stand-in. The framework bundle and its seven classes exist only
// once Install has run (the player's `--gamekit FILE`); before that the bundle
// does not open and no class is found, as on a system without GameKit.
// Handlers run on the main queue, `latency` seconds after the request (the
// test switch SetHandlersOnOwnThread moves them to a thread of their own).
// Install, Uninstall and the switch: main thread; the rest as noted.

#include "Platform/GameKit/GameKitFile.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gamekit
{
extern const char* const kGameKitBundlePath;   // "/System/Library/Frameworks/GameKit.framework"

// An error a handler receives.
struct GKError
{
    int code = 0;
    std::string localizedDescription;
};
typedef std::shared_ptr<const GKError> GKErrorPtr;

// A class of the framework, as a lookup by name finds it.
struct GKClass
{
    const char* name;
};

class GKBundle
{
public:
    // Null unless GameKit is installed and the path is the framework's.
    static GKBundle* bundleWithPath(const std::string& path);
    bool load();
};

// The class called `name` once the bundle has loaded: "GKScore",
// "GKAchievement", "GKAchievementDescription", "GKLeaderboard", "GKPlayer",
// "GKGameCenterViewController", "GKLocalPlayer"; else null.
const GKClass* ClassFromString(const char* name);

class GKPlayer
{
public:
    typedef std::function<void(std::shared_ptr<uikit::UIImage> photo, GKErrorPtr error)> PhotoHandler;
    typedef std::function<void(std::vector<std::shared_ptr<GKPlayer>> players, GKErrorPtr error)> PlayersHandler;

    GKPlayer(std::string playerID, std::string alias, bool isFriend = false)
        : m_PlayerID(std::move(playerID)), m_Alias(std::move(alias)), m_IsFriend(isFriend) {}
    virtual ~GKPlayer() = default;
    const std::string& playerID() const { return m_PlayerID; }
    const std::string& alias() const { return m_Alias; }
    // A friend of the local player (the file's `player ID friend`).
    bool isFriend() const { return m_IsFriend; }

    // The players of the file with those ids, in the order asked; unknown
    // ids are left out.
    static void loadPlayersForIdentifiers(const std::vector<std::string>& identifiers, PlayersHandler handler);
    // Size 0 is the small photo. The local player has the file's photo;
    // other players have none: the handler gets neither image nor error.
    virtual void loadPhotoForSize(int size, PhotoHandler handler);

private:
    std::string m_PlayerID;
    std::string m_Alias;
    bool m_IsFriend = false;
};

class GKLocalPlayer : public GKPlayer
{
public:
    // The handler gets a sign-in screen to present, or none and the result
    // (isAuthenticated, with an error or none); it may run several times.
    typedef std::function<void(uikit::UIViewController* screen, GKErrorPtr error)> AuthenticateHandler;
    // Null unless GameKit is installed.
    static std::shared_ptr<GKLocalPlayer> localPlayer();

    bool isAuthenticated() const;
    bool isUnderage() const;
    // Starts sign-in (again, when the handler is replaced).
    void setAuthenticateHandler(AuthenticateHandler handler);
    // Size 0 is the small photo; the stand-in has one photo for both sizes.
    void loadPhotoForSize(int size, PhotoHandler handler) override;
    // The file's friends, in file order.
    void loadFriendPlayers(PlayersHandler handler);
    // The selector probe: false under the test switch SetOlderFriends.
    bool respondsToLoadFriendPlayers() const;
    // Older systems' form: the friends' identifiers, in file order.
    typedef std::function<void(std::vector<std::string> identifiers, GKErrorPtr error)> IdentifiersHandler;
    void loadFriends(IdentifiersHandler handler);

    GKLocalPlayer(std::string playerID, std::string alias) : GKPlayer(std::move(playerID), std::move(alias)) {}
};

class GKGameCenterViewController;

class GKGameCenterControllerDelegate
{
public:
    virtual ~GKGameCenterControllerDelegate() = default;
    virtual void gameCenterViewControllerDidFinish(GKGameCenterViewController* controller) = 0;
};

enum GKGameCenterViewControllerState
{
    GKGameCenterViewControllerStateLeaderboards = 0,
    GKGameCenterViewControllerStateAchievements = 1,
};

enum GKLeaderboardTimeScope
{
    GKLeaderboardTimeScopeToday = 0,
    GKLeaderboardTimeScopeWeek = 1,
    GKLeaderboardTimeScopeAllTime = 2,
};

// GameKit's achievements and leaderboards screen.
class GKGameCenterViewController : public uikit::UIViewController
{
public:
    // Null unless GameKit is installed (alloc/init).
    static std::shared_ptr<GKGameCenterViewController> Create();

    // Not owned.
    void setGameCenterDelegate(GKGameCenterControllerDelegate* delegate) { m_Delegate = delegate; }
    GKGameCenterControllerDelegate* gameCenterDelegate() const { return m_Delegate; }
    void setViewState(int state) { m_ViewState = state; }
    int viewState() const { return m_ViewState; }
    // The selector probe of newer systems: this one has `leaderboardIdentifier`
    // unless the test switch SetOlderScreens is on.
    bool respondsToLeaderboardIdentifier() const;
    void setLeaderboardIdentifier(const std::string& identifier) { m_LeaderboardIdentifier = identifier; }
    // The older systems' name for the same.
    void setLeaderboardCategory(const std::string& category) { m_LeaderboardCategory = category; }
    const std::string& leaderboardIdentifier() const { return m_LeaderboardIdentifier; }
    const std::string& leaderboardCategory() const { return m_LeaderboardCategory; }
    void setLeaderboardTimeScope(int scope) { m_TimeScope = scope; }
    int leaderboardTimeScope() const { return m_TimeScope; }

    // The user closes the screen: its delegate hears of it.
    void Finish();

private:
    GKGameCenterControllerDelegate* m_Delegate = nullptr;
    int m_ViewState = GKGameCenterViewControllerStateLeaderboards;
    std::string m_LeaderboardIdentifier;
    std::string m_LeaderboardCategory;
    int m_TimeScope = GKLeaderboardTimeScopeAllTime;
};

// The platform's state from the file; reports go under
// persistentFolder + "/GameKit". Replaces an earlier installation.
void Install(const GameKitConfig& config, const std::string& persistentFolder);
// No GameKit again; handlers not yet run are dropped, own-thread ones joined.
void Uninstall();
bool IsInstalled();
const GameKitConfig& InstalledConfig();
// The folder reports are kept in; empty when not installed.
std::string ReportsFolder();

// Test switch: screens as older systems have them, without `leaderboardIdentifier`.
void SetOlderScreens(bool older);

// Test switch: a local player as older systems have it, without
// `loadFriendPlayersWithCompletionHandler:`.
void SetOlderFriends(bool older);

// Test switch: handlers run on a thread of their own instead of the main queue.
void SetHandlersOnOwnThread(bool ownThread);
// Waits for the handlers running on their own threads (tests).
void WaitForHandlerThreads();

// Runs `work` as a handler of a request: on the main queue after the
// latency, or on its own thread; dropped when GameKit is uninstalled first.
void DeliverHandler(std::function<void()> work, double extraSeconds = 0.0);
// The error the file gives the operation, or null.
GKErrorPtr ErrorFor(const char* operation);
} // namespace gamekit
