#pragma once
// The social platform's requests: friends and players by identifier with
// their photos, achievement descriptions with their images, achievements,
// progress through a local cache, reset, and scores. Each starts on the main
// thread from an internal call, talks to GameKit asynchronously and answers
// GameCenterPlatform by name, partly at once from the GameKit handler and
// partly queued for the player loop. A request holds its delegate strongly
// until its final answer.

#include "Modules/GameCenter/GameCenterScreens.h"
#include "Modules/GameCenter/GcLocalUser.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gamekit
{
class GKPlayer;
class GKAchievement;
class GKScore;
class GKLeaderboard;
} // namespace gamekit

namespace GameCenter
{
struct GcScoreToManaged;

// A script object held by native work: a request's delegate strongly from
// the internal call on, a leaderboard's own script object weakly. The final
// answer may take the handle (a queued record then releases it after
// delivery); whatever is left is released when the last holder lets go.
class HeldScriptObject
{
public:
    HeldScriptObject(ScriptingObjectPtr object, ScriptingGCHandleWeakness weakness);
    ~HeldScriptObject();
    HeldScriptObject(const HeldScriptObject&) = delete;
    HeldScriptObject& operator=(const HeldScriptObject&) = delete;

    // Null once taken, or once the collector has taken a weakly held object.
    ScriptingObjectPtr Object() const;
    // The handle for a queued answer; empty afterwards.
    ScriptingGCHandle Take();

private:
    ScriptingGCHandle m_Handle;
};
typedef std::shared_ptr<HeldScriptObject> HeldScriptObjectPtr;
// A strong hold on a request's delegate (null stays null).
HeldScriptObjectPtr HoldDelegate(ScriptingObjectPtr delegate);

typedef std::vector<std::shared_ptr<gamekit::GKPlayer>> GKPlayers;
// Answers whether a player is a friend of the local player.
typedef std::function<bool(const gamekit::GKPlayer&)> FriendTest;
// Runs once, when a request's last piece has answered.
typedef std::function<void()> RequestCompletion;
// success: 1 or 0.
typedef std::function<void(int success)> SuccessCompletion;

// Class-level operations for players; no instance state. withCondition is
// the friends flag: true for the local player's friends.
class PlayerWrapper
{
public:
    static void loadFriends(RequestCompletion userCallback);
    static void loadUserIds(std::shared_ptr<const std::vector<std::string>> userIds, bool withCondition,
                            RequestCompletion userCallback);
    static void processUsers(const GKPlayers* users, bool withCondition, RequestCompletion userCallback,
                             FriendTest isFriendCallback);
    static void processNonFriendUsersUsingNewAPI(const GKPlayers& users, RequestCompletion userCallback,
                                                 const GKPlayers* withFriends);
    // The photo of player `index` of `totalSize`; `finished` counts this
    // request's finished photos.
    static void loadUserPhotoAsyncAndTriggerCallbackWhenNeeded(const std::shared_ptr<gamekit::GKPlayer>& user,
                                                               bool withCondition, int index, int totalSize,
                                                               std::shared_ptr<std::atomic<int>> finished,
                                                               RequestCompletion userCallback);
};

struct GcAchievement
{
    static void LoadAchievements(ScriptingObjectPtr callback);
    static void ReportProgress(const std::string& identifier, double progress, ScriptingObjectPtr callback);
    static void ResetAllAchievements();
    static void ShowDefaultAchievementBanner(bool show);

    // Whether GameKit shows its banner for achievements reported from now on.
    static bool s_ShowBanner;
};

struct GcScore
{
    static void ReportScore(int64_t value, const std::string& leaderboardIdentifier, ScriptingObjectPtr callback);
    // The board's all-time top score only.
    static void LoadScores(const std::string& leaderboardIdentifier, ScriptingObjectPtr callback);
};

// Identifier to GameKit achievement: absent (null) until the first
// successful achievements load or progress report; replaced by every
// successful load, added to by reports, never cleared otherwise. No lock:
// the progress flow and the achievements load touch it.
typedef std::map<std::string, std::shared_ptr<gamekit::GKAchievement>> AchievementCache;
extern std::shared_ptr<AchievementCache> achievementCache;

// A new list of the script strings of the array, as UTF-8, in order; null
// for a null array.
std::shared_ptr<std::vector<std::string>> ScriptingArrayToNSArray(ScriptingArrayPtr array);
void GKScoreToManaged(const gamekit::GKScore& score, GcScoreToManaged& record);
std::string GKScoreGetPlayerID(const gamekit::GKScore& score);
void GKLeaderboardSetIdentifier(gamekit::GKLeaderboard& leaderboard, const std::string& identifier);
void ReportSingleScore(std::shared_ptr<gamekit::GKScore> score, std::function<void(bool failed)> completion);
// Loads the prepared board's scores. With `boardFlag` the script board gets
// them and the delegate LeaderboardCallbackWrapper; without, the delegate
// gets them through ScoreLoaderCallbackWrapper.
void PerformLoadScores(std::shared_ptr<gamekit::GKLeaderboard> leaderboard, HeldScriptObjectPtr scriptBoard, bool boardFlag,
                       HeldScriptObjectPtr delegate);
// The local-player score, maximum range and title, to the script board.
void PopulateManagedFields(const gamekit::GKLeaderboard& leaderboard, ScriptingObjectPtr scriptBoard);

// The record classes of the module's assembly; null while it is missing.
ScriptingClassPtr GetGcAchievementDataClass();
ScriptingClassPtr GetGcScoreDataClass();
} // namespace GameCenter
