/*
 * Plays the part of GameKit from an installed configuration. Install fills one shared State and
 * Uninstall empties it; a class lookup needs Install, then the bundle's load, then
 * ClassFromString. Requests take what they need from the configuration when they are made and pass
 * the caller's handler to DeliverHandler, which runs it later on the main queue or a separate
 * thread. A generation counter ties each pending handler to the installation it was requested
 * under.
 */
#include "Platform/GameKit/GameKit.h"

#include "Platform/UIKit/RunLoop.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace gamekit
{
const char* const kGameKitBundlePath = "/System/Library/Frameworks/GameKit.framework";

namespace
{
const GKClass kClasses[] = {
    {"GKScore"}, {"GKAchievement"}, {"GKAchievementDescription"}, {"GKLeaderboard"},
    {"GKPlayer"}, {"GKGameCenterViewController"}, {"GKLocalPlayer"},
};

struct State
{
    bool installed = false;
    bool bundleLoaded = false;
    GameKitConfig config;
    std::string persistentFolder;
    std::shared_ptr<GKLocalPlayer> localPlayer;
    std::shared_ptr<uikit::UIViewController> signInScreen;
    bool ownThread = false;
    // Guards only the thread list below; the other fields have no lock of their own.
    std::mutex threadsMutex;
    // Holds at most one thread, the newest: each new one takes over its predecessor and joins it,
    // so joining this one waits for the whole chain.
    std::vector<std::thread> threads;

    // At exit, handlers still running finish first.
    ~State()
    {
        for (std::thread& thread : threads)
        {
            if (thread.joinable())
                thread.join();
        }
    }
};

State& GetState()
{
    static State state;
    return state;
}

// Handlers posted under an earlier installation see another generation and
// do nothing.
std::atomic<uint64_t> s_Generation{0};
// Atomic because handlers may set it on their own thread while another thread asks
// isAuthenticated.
std::atomic<bool> s_Authenticated{false};
bool s_OlderScreens = false;
bool s_OlderFriends = false;

GKBundle s_Bundle;
} // namespace

GKBundle* GKBundle::bundleWithPath(const std::string& path)
{
    return GetState().installed && path == kGameKitBundlePath ? &s_Bundle : nullptr;
}

bool GKBundle::load()
{
    State& state = GetState();
    state.bundleLoaded = state.installed;
    return state.bundleLoaded;
}

const GKClass* ClassFromString(const char* name)
{
    const State& state = GetState();
    // Being installed is not enough: until load has run, known names give null too.
    if (!state.installed || !state.bundleLoaded || name == nullptr)
        return nullptr;
    for (const GKClass& gkClass : kClasses)
    {
        if (std::strcmp(gkClass.name, name) == 0)
            return &gkClass;
    }
    return nullptr;
}

std::shared_ptr<GKLocalPlayer> GKLocalPlayer::localPlayer()
{
    return GetState().localPlayer;
}

bool GKLocalPlayer::isAuthenticated() const
{
    return s_Authenticated.load();
}

bool GKLocalPlayer::isUnderage() const
{
    return GetState().config.underage;
}

void GKLocalPlayer::setAuthenticateHandler(AuthenticateHandler handler)
{
    if (!handler)
        return;
    const GameKitConfig& config = GetState().config;
    switch (config.signIn)
    {
    case SignIn::kSignedIn:
    case SignIn::kDirect:
        DeliverHandler([handler] {
            // Set before the call, so a handler that asks isAuthenticated already sees the result.
            // The flag changes only when the handler is delivered, not when it is set.
            s_Authenticated = true;
            handler(nullptr, nullptr);
        });
        break;
    case SignIn::kScreen:
    {
        // The handler runs twice: with a latency of 0.5 and screenSeconds of 3, the screen comes
        // at 0.5 s and the result at 3.5 s. The first closure shares ownership of the screen,
        // which keeps the raw pointer valid during the call.
        std::shared_ptr<uikit::UIViewController> screen = GetState().signInScreen;
        DeliverHandler([handler, screen] { handler(screen.get(), nullptr); });
        DeliverHandler([handler] {
            s_Authenticated = true;
            handler(nullptr, nullptr);
        }, config.screenSeconds);
        break;
    }
    case SignIn::kRefused:
    {
        // Without a configured signInError the handler gets neither screen nor error, and only
        // isAuthenticated tells that sign-in failed.
        GKErrorPtr error;
        if (config.signInError)
            error = std::make_shared<GKError>(GKError{2, *config.signInError});
        DeliverHandler([handler, error] {
            s_Authenticated = false;
            handler(nullptr, error);
        });
        break;
    }
    }
}

void GKLocalPlayer::loadPhotoForSize(int, PhotoHandler handler)
{
    if (!handler)
        return;
    // Path and error are copied now, but the image is read only when the handler runs. An empty
    // path gives no image.
    const std::string path = GetState().config.photoPath;
    GKErrorPtr error = ErrorFor("photo");
    DeliverHandler([handler, path, error] {
        handler(path.empty() ? nullptr : uikit::UIImage::imageWithContentsOfFile(path), error);
    });
}

void GKPlayer::loadPlayersForIdentifiers(const std::vector<std::string>& identifiers, PlayersHandler handler)
{
    if (!handler)
        return;
    GKErrorPtr error = ErrorFor("players");
    std::vector<std::shared_ptr<GKPlayer>> players;
    for (const std::string& identifier : identifiers)
    {
        // The outer loop over the ids keeps the order asked, and an id asked twice gives two
        // entries. The break takes the first configured player with that id. An error leaves the
        // list empty. The objects are new for each request, so compare players by playerID, not by
        // pointer.
        for (const PlayerEntry& entry : GetState().config.players)
        {
            if (error == nullptr && entry.playerID == identifier)
            {
                players.push_back(std::make_shared<GKPlayer>(entry.playerID, entry.alias, entry.isFriend));
                break;
            }
        }
    }
    DeliverHandler([handler, players, error] { handler(players, error); });
}

void GKPlayer::loadPhotoForSize(int, PhotoHandler handler)
{
    if (handler)
        DeliverHandler([handler] { handler(nullptr, nullptr); });
}

void GKLocalPlayer::loadFriendPlayers(PlayersHandler handler)
{
    if (!handler)
        return;
    GKErrorPtr error = ErrorFor("friends");
    std::vector<std::shared_ptr<GKPlayer>> friends;
    for (const PlayerEntry& entry : GetState().config.players)
    {
        if (error == nullptr && entry.isFriend)
            friends.push_back(std::make_shared<GKPlayer>(entry.playerID, entry.alias, true));
    }
    DeliverHandler([handler, friends, error] { handler(friends, error); });
}

bool GKLocalPlayer::respondsToLoadFriendPlayers() const
{
    return !s_OlderFriends;
}

void GKLocalPlayer::loadFriends(IdentifiersHandler handler)
{
    if (!handler)
        return;
    GKErrorPtr error = ErrorFor("friends");
    std::vector<std::string> friends;
    for (const PlayerEntry& entry : GetState().config.players)
    {
        if (error == nullptr && entry.isFriend)
            friends.push_back(entry.playerID);
    }
    DeliverHandler([handler, friends, error] { handler(friends, error); });
}

void SetOlderFriends(bool older)
{
    s_OlderFriends = older;
}

std::shared_ptr<GKGameCenterViewController> GKGameCenterViewController::Create()
{
    return IsInstalled() ? std::make_shared<GKGameCenterViewController>() : nullptr;
}

bool GKGameCenterViewController::respondsToLeaderboardIdentifier() const
{
    return !s_OlderScreens;
}

void SetOlderScreens(bool older)
{
    s_OlderScreens = older;
}

void GKGameCenterViewController::Finish()
{
    // The delegate is not owned: it must outlive this screen or be cleared first.
    if (m_Delegate != nullptr)
        m_Delegate->gameCenterViewControllerDidFinish(this);
}

void Install(const GameKitConfig& config, const std::string& persistentFolder)
{
    // Ends the earlier installation first, so its handlers are finished or void before the state
    // they may read is replaced.
    Uninstall();
    State& state = GetState();
    state.installed = true;
    state.config = config;
    state.persistentFolder = persistentFolder;
    state.localPlayer = std::make_shared<GKLocalPlayer>(config.localPlayerID, config.localAlias);
    state.signInScreen = std::make_shared<uikit::UIViewController>();
    // Only kSignedIn counts as authenticated before a handler is set; kDirect has to wait for its
    // delivery.
    s_Authenticated = config.signIn == SignIn::kSignedIn;
}

void Uninstall()
{
    // The generation goes up before the join, so queued handlers wake to a mismatch and return at
    // once, while one already running is waited for. Only then is the state cleared. The test
    // switches keep their settings.
    ++s_Generation;
    WaitForHandlerThreads();
    State& state = GetState();
    state.installed = false;
    state.bundleLoaded = false;
    state.config = GameKitConfig();
    state.persistentFolder.clear();
    state.localPlayer.reset();
    state.signInScreen.reset();
    s_Authenticated = false;
}

bool IsInstalled()
{
    return GetState().installed;
}

const GameKitConfig& InstalledConfig()
{
    return GetState().config;
}

std::string ReportsFolder()
{
    const State& state = GetState();
    return state.installed ? state.persistentFolder + "/GameKit" : std::string();
}

void SetHandlersOnOwnThread(bool ownThread)
{
    GetState().ownThread = ownThread;
}

void WaitForHandlerThreads()
{
    State& state = GetState();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(state.threadsMutex);
        // The list is swapped out so that the join happens without the lock; a running handler may
        // call DeliverHandler, which needs it. Never call this from a handler's own thread, which
        // would then join itself.
        threads.swap(state.threads);
    }
    for (std::thread& thread : threads)
        thread.join();
}

void DeliverHandler(std::function<void()> work, double extraSeconds)
{
    State& state = GetState();
    const uint64_t generation = s_Generation.load();
    // The generation is taken at the request and compared at the run: work requested under 1 does
    // nothing once an Uninstall has made it 2.
    auto guarded = [work = std::move(work), generation] {
        if (s_Generation.load() == generation)
            work();
    };
    if (state.ownThread)
    {
        // Off the main queue the order is the order of the requests: one
        // thread runs each request's handlers after the previous one's.
        std::lock_guard<std::mutex> lock(state.threadsMutex);
        std::thread previous = state.threads.empty() ? std::thread() : std::move(state.threads.back());
        if (!state.threads.empty())
            state.threads.pop_back();
        // With requests A, B and C, C joins B and B joins A, so they run in that order. The lambda
        // is mutable because join changes the captured thread. Neither latency nor extraSeconds
        // applies on this path.
        state.threads.emplace_back([guarded = std::move(guarded), previous = std::move(previous)]() mutable {
            if (previous.joinable())
                previous.join();
            guarded();
        });
        return;
    }
    const double delay = state.config.latency + extraSeconds;
    // Even without a delay the work is posted, not called here, so a request returns before its
    // handler runs.
    if (delay > 0.0)
        uikit::RunLoop::Main().PostMainQueueAfter(delay, std::move(guarded));
    else
        uikit::RunLoop::Main().PostMainQueue(std::move(guarded));
}

GKErrorPtr ErrorFor(const char* operation)
{
    const GameKitConfig& config = GetState().config;
    const auto found = config.errors.find(operation);
    if (found == config.errors.end())
        return nullptr;
    // Each call makes a new error object. Both friend requests ask for "friends", so one
    // configured entry fails them both.
    return std::make_shared<GKError>(GKError{3, found->second});
}
} // namespace gamekit
