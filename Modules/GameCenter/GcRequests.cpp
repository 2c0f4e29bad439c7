/*
 * Runs the social platform's requests to GameKit and turns the answers into script records, arrays
 * and callback calls. A typical request holds the script delegate in a shared handle, starts a
 * GameKit load and, in the completion, attaches the thread to the script domain, fills records and
 * calls the platform's callbacks. Friend, user and description requests also load an image for
 * each item and answer the delegate when the last one is in. The achievement cache is shared by
 * loading and reporting, and decides whether a progress report goes out.
 */
#include "Modules/GameCenter/GcRequests.h"

#include "Modules/GameCenter/GameCenter.h"
#include "Modules/GameCenter/GameCenterRecords.h"
#include "Modules/GameCenter/GameCenterScriptingClasses.h"
#include "Platform/GameKit/GameKit.h"
#include "Platform/GameKit/GameKitReports.h"
#include "Runtime/Containers/sorted_vector.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScopedThreadAttach.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

#include <cmath>
#include <ctime>
#include <limits>

namespace GameCenter
{
bool GcAchievement::s_ShowBanner = false;
// Achievements by identifier, as last loaded or reported. Null until a load has succeeded, which
// is how reportProgress knows that it must load first.
std::shared_ptr<AchievementCache> achievementCache;

namespace
{

ScriptingDomainPtr Domain()
{
    if (s_ScriptingDomain == nullptr)
        s_ScriptingDomain = scripting_domain_get();
    return s_ScriptingDomain;
}

// GameKit gives no text as an empty one here: it stays null.
ScriptingStringPtr StringOrNull(const std::string& text)
{
    return text.empty() ? nullptr : scripting_string_new(text.c_str(), text.size());
}

// Whole seconds since 1970, fraction cut off, wrapped to 32 bits; a time
// past what 64 bits hold saturates there first rather than being undefined.
int32_t SecondsToInt32(double seconds)
{
    // Converting a NaN or an infinity to an integer is undefined, so both give 0.
    if (!std::isfinite(seconds))
        return 0;
    const double whole = std::trunc(seconds);
    int64_t value = 0;
    // The limit is 2^63, which a double holds exactly. The largest int64_t is one less and has no
    // double of its own, hence >= and not >.
    if (whole >= 9.2233720368547758e18)
        value = std::numeric_limits<int64_t>::max();
    else if (whole <= -9.2233720368547758e18)
        value = std::numeric_limits<int64_t>::min();
    else
        value = static_cast<int64_t>(whole);
    // Keeps the low 32 bits: 2147483648, one second past the signed range, comes out as
    // -2147483648. The saturated maximum ends as -1 and the saturated minimum as 0.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// As a date describes itself: "2026-12-30 16:20:26 +0000".
std::string DateDescription(double seconds)
{
    if (!std::isfinite(seconds))
        return "(null)";
    // Cut toward zero, so -0.5 prints as 1970-01-01 00:00:00 and not as the second before.
    const std::time_t time = static_cast<std::time_t>(std::trunc(seconds));
    std::tm parts = {};
    char text[64] = "";
    // gmtime_r fails on a year it cannot hold, and strftime returns 0 when the text does not fit;
    // both print as a missing date.
    if (gmtime_r(&time, &parts) == nullptr || std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S +0000", &parts) == 0)
        return "(null)";
    return text;
}

std::shared_ptr<gamekit::GKLocalPlayer> LocalPlayer()
{
    return QueryGKLocalPlayerClass() != nullptr ? gamekit::GKLocalPlayer::localPlayer() : nullptr;
}

// The completion of a request runs once, whichever handler gets there.
RequestCompletion Once(RequestCompletion completion)
{
    // The flag is shared because the returned function gets copied into several handlers, and all
    // copies must see the same one.
    auto done = std::make_shared<std::atomic<bool>>(false);
    return [completion = std::move(completion), done] {
        // exchange returns the former value, so of two threads arriving together only one reads
        // false and runs the completion. An empty completion is skipped.
        if (!done->exchange(true) && completion)
            completion();
    };
}

// How CallBoard treats the arguments before it invokes the script method.
enum class BoardCall
{
    // Neither checked nor converted; the caller answers for the match with the method's
    // parameters.
    kPlain,
    // Only when the pack matches the method's parameters.
    kChecked,
    // The arguments are objects converted to the parameter types (a box
    // becomes its value).
    kConverting,
};

// A call on the script board by name, when it has the method.
void CallBoard(ScriptingObjectPtr board, const char* name, const ScriptingArguments& arguments, BoardCall kind)
{
    ScriptingInvocation invocation(board, name);
    if (invocation.method == nullptr)
        return;
    invocation.Arguments().CopyFromOther(arguments);
    if (kind == BoardCall::kChecked && !invocation.Arguments().CheckArgumentsAgainstMethod(invocation.method))
        return;
    // The exception handed back is not looked at: a setter that fails does not keep the calls
    // after it from being made.
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception, kind == BoardCall::kConverting);
}
} // namespace

HeldScriptObject::HeldScriptObject(ScriptingObjectPtr object, ScriptingGCHandleWeakness weakness)
{
    // No handle is taken for null, so a request made without a delegate carries an empty handle
    // and Object gives null.
    if (object != nullptr)
        m_Handle.Acquire(object, weakness);
}

HeldScriptObject::~HeldScriptObject()
{
    m_Handle.ReleaseAndClear();
}

ScriptingObjectPtr HeldScriptObject::Object() const
{
    if (m_Handle.GetHandle() == ScriptingGCHandle::kEmpty)
        return nullptr;
    // A strong handle keeps its target alive, so the cached pointer stays usable. A weak one has
    // to be resolved each time and gives null once the object has been collected.
    return m_Handle.GetWeakness() == GCHANDLE_STRONG ? m_Handle.GetCachedObject() : m_Handle.Resolve();
}

ScriptingGCHandle HeldScriptObject::Take()
{
    // Ownership moves to the caller: the handle is copied out and the member reset without a
    // release, so the destructor has no claim on it any more. A second Take gives an empty handle,
    // so a request may take its delegate only once.
    ScriptingGCHandle handle = m_Handle;
    m_Handle = ScriptingGCHandle();
    return handle;
}

HeldScriptObjectPtr HoldDelegate(ScriptingObjectPtr delegate)
{
    // Strong, because until GameKit answers this handle may be all that keeps the delegate alive.
    return std::make_shared<HeldScriptObject>(delegate, GCHANDLE_STRONG);
}

ScriptingClassPtr GetGcAchievementDataClass()
{
    return GetGameCenterScriptingClasses().gcAchievementData;
}

ScriptingClassPtr GetGcScoreDataClass()
{
    return GetGameCenterScriptingClasses().gcScoreData;
}

// Friends and players.

void GcLocalUser::LoadFriends(ScriptingObjectPtr callback)
{
    HeldScriptObjectPtr delegate = HoldDelegate(callback);
    // The delegate is taken when the completion runs, not now. Once, applied inside loadFriends,
    // keeps a second run from sending an empty handle.
    PlayerWrapper::loadFriends([delegate] { TriggerCallbackOnMainThread("TriggerFriendsCallbackWrapper", delegate->Take(), 1); });
}

void GcLocalUser::LoadUsers(ScriptingArrayPtr userIds, ScriptingObjectPtr callback)
{
    std::shared_ptr<const std::vector<std::string>> identifiers = ScriptingArrayToNSArray(userIds);
    HeldScriptObjectPtr delegate = HoldDelegate(callback);
    // The false picks the script's user list (ClearUsers, SetUser, SetUserImage) instead of its
    // friend list.
    PlayerWrapper::loadUserIds(identifiers, false,
                               [delegate] { TriggerCallbackOnMainThread("TriggerUsersCallbackWrapper", delegate->Take()); });
}

void PlayerWrapper::loadFriends(RequestCompletion userCallback)
{
    userCallback = Once(std::move(userCallback));
    std::shared_ptr<gamekit::GKLocalPlayer> local = LocalPlayer();
    // Without GameKit, as every request: nothing happens.
    if (local == nullptr)
        return;
    // The newer call delivers player objects directly. The older one gives only identifiers, which
    // loadUserIds resolves to players in a second load.
    if (local->respondsToLoadFriendPlayers())
    {
        // The error is not examined: a missing list counts as empty.
        local->loadFriendPlayers([userCallback](GKPlayers players, gamekit::GKErrorPtr) {
            // Whoever is in this list is a friend, so the test is a constant. The pointer to the
            // handler's own parameter is enough, as processUsers reads the list only before it
            // returns.
            processUsers(&players, true, userCallback, [](const gamekit::GKPlayer&) { return true; });
        });
        return;
    }
    local->loadFriends([userCallback](std::vector<std::string> identifiers, gamekit::GKErrorPtr) {
        loadUserIds(std::make_shared<const std::vector<std::string>>(std::move(identifiers)), true, userCallback);
    });
}

void PlayerWrapper::loadUserIds(std::shared_ptr<const std::vector<std::string>> userIds, bool withCondition,
                                RequestCompletion userCallback)
{
    // Coming from loadFriends the completion is wrapped already; a second guard around the first
    // changes nothing.
    userCallback = Once(std::move(userCallback));
    // With nothing to load the request still answers, at once and without clearing the script's
    // list.
    if (userIds == nullptr || userIds->empty() || QueryGKPlayerClass() == nullptr)
    {
        userCallback();
        return;
    }
    gamekit::GKPlayer::loadPlayersForIdentifiers(*userIds, [withCondition, userCallback](GKPlayers players, gamekit::GKErrorPtr error) {
        // No players or a failed load: the script side keeps what it had.
        if (players.empty() || error != nullptr)
        {
            userCallback();
            return;
        }
        if (withCondition)
        {
            processUsers(&players, true, userCallback, [](const gamekit::GKPlayer&) { return true; });
            return;
        }
        // Decides where the friend flag comes from: a freshly loaded friend list where the newer
        // call exists, else each player's own isFriend.
        std::shared_ptr<gamekit::GKLocalPlayer> local = LocalPlayer();
        if (local != nullptr && local->respondsToLoadFriendPlayers())
        {
            // The players are captured by copy, since the outer handler's parameter is gone when
            // the friends arrive. The friends' error is not examined: with an empty list each user
            // is flagged 0 and the request goes on.
            local->loadFriendPlayers([players, userCallback](GKPlayers friends, gamekit::GKErrorPtr) {
                processNonFriendUsersUsingNewAPI(players, userCallback, &friends);
            });
            return;
        }
        processUsers(&players, false, userCallback, [](const gamekit::GKPlayer& player) { return player.isFriend(); });
    });
}

void PlayerWrapper::processNonFriendUsersUsingNewAPI(const GKPlayers& users, RequestCompletion userCallback, const GKPlayers* withFriends)
{
    auto friendIDs = std::make_shared<sorted_vector<std::string>>();
    if (withFriends != nullptr)
    {
        for (const std::shared_ptr<gamekit::GKPlayer>& player : *withFriends)
        {
            // Friends without an identifier are left out; otherwise a user whose identifier is
            // empty as well would match them and count as a friend.
            if (player != nullptr && !player->playerID().empty())
                friendIDs->insert_one(player->playerID());
        }
    }
    processUsers(&users, false, std::move(userCallback),
                 [friendIDs](const gamekit::GKPlayer& player) { return friendIDs->count_one(player.playerID()) != 0; });
}

void PlayerWrapper::processUsers(const GKPlayers* users, bool withCondition, RequestCompletion userCallback, FriendTest isFriendCallback)
{
    // GameKit may answer on a thread of its own, which has to be attached before it makes script
    // objects or calls script methods.
    ScopedThreadAttach attach(Domain());
    const int count = users != nullptr ? static_cast<int>(users->size()) : 0;
    // withCondition picks the list: friends when true, users when false. The clear call carries
    // the count, so it has to come before the calls that set items by index.
    TriggerCallback(withCondition ? "ClearFriends" : "ClearUsers", count);
    // This request's own count of finished photos.
    auto finished = std::make_shared<std::atomic<int>>(0);
    for (int i = 0; i < count; ++i)
    {
        const std::shared_ptr<gamekit::GKPlayer>& player = (*users)[i];
        GcUserProfileToManaged record = {};
        // A null player still gets a record, blank but for the placeholder image, so that the
        // indices agree with the count already announced.
        if (player != nullptr)
        {
            record.userName = StringOrNull(player->alias());
            record.userID = StringOrNull(player->playerID());
            record.isFriend = isFriendCallback && isFriendCallback(*player) ? 1 : 0;
        }
        record.image = CreateEmptyUserImage();
        // The record lives in this loop pass only, so it goes out with the direct call and not
        // with the queued one.
        TriggerCallback(withCondition ? "SetFriends" : "SetUser", CallbackValue::Record(&record), i);
        // Asked for only after the record is sent: the photo answer can come at once, as it does
        // for a null player, and a record sent later would put the placeholder over it.
        loadUserPhotoAsyncAndTriggerCallbackWhenNeeded(player, withCondition, i, count, finished, userCallback);
    }
    // Without players no photo answer will come to run the completion.
    if (count == 0)
        userCallback();
}

void PlayerWrapper::loadUserPhotoAsyncAndTriggerCallbackWhenNeeded(const std::shared_ptr<gamekit::GKPlayer>& user, bool withCondition,
                                                                   int index, int totalSize, std::shared_ptr<std::atomic<int>> finished,
                                                                   RequestCompletion userCallback)
{
    auto answer = [withCondition, index, totalSize, finished, userCallback](std::shared_ptr<uikit::UIImage> photo, gamekit::GKErrorPtr error) {
        ScopedThreadAttach attach(Domain());
        TriggerCallback(withCondition ? "SetFriendImage" : "SetUserImage", CallbackValue::Object(CreateUserImage(photo.get(), error.get())),
                        index);
        // Failed photos count too, so the total is always reached once each load has answered. The
        // atomic increment gives each answer its own number: with 3 users, whichever comes last
        // reads 3 and runs the completion.
        if (++*finished == totalSize)
            userCallback();
    };
    // There is nobody to ask for a photo, but leaving the answer out would keep the count one
    // short and the delegate waiting.
    if (user == nullptr)
    {
        answer(nullptr, nullptr);
        return;
    }
    user->loadPhotoForSize(0, answer);
}

// Achievement descriptions.

void GcAchievementDescription::LoadAchievementDescriptions(ScriptingObjectPtr callback)
{
    AchievementWrapper::loadAchievementDescriptions(HoldDelegate(callback));
}

void AchievementWrapper::loadAchievementDescriptions(HeldScriptObjectPtr callback)
{
    if (QueryGKAchievementDescriptionClass() == nullptr)
        return;
    gamekit::GKAchievementDescription::loadAchievementDescriptions(
        [callback](std::vector<std::shared_ptr<gamekit::GKAchievementDescription>> descriptions, gamekit::GKErrorPtr error) {
            if (error != nullptr)
            {
                printf_console("Failed to load achievement descriptions %s\n", error->localizedDescription.c_str());
                // A failed load empties the script's list and then answers the delegate all the
                // same.
                TriggerCallbackOnMainThread("ClearAchievementDescriptions", 0);
                TriggerCallbackOnMainThread("TriggerAchievementDescriptionCallback", callback->Take());
                return;
            }
            ScopedThreadAttach attach(Domain());
            const int count = static_cast<int>(descriptions.size());
            TriggerCallback("ClearAchievementDescriptions", count);
            // No descriptions means no image answers, and those are what triggers the final
            // callback further down.
            if (count == 0)
            {
                TriggerCallbackOnMainThread("TriggerAchievementDescriptionCallback", callback->Take());
                return;
            }
            // Shared by the image handlers, which can run after this function has returned and its
            // locals are gone.
            auto finished = std::make_shared<std::atomic<int>>(0);
            for (int i = 0; i < count; ++i)
            {
                const gamekit::GKAchievementDescription& description = *descriptions[i];
                GcAchievementDescriptionToManaged record = {};
                record.m_Identifier = StringOrNull(description.identifier);
                record.m_Title = StringOrNull(description.title);
                record.m_AchievedDescription = StringOrNull(description.achievedDescription);
                record.m_UnachievedDescription = StringOrNull(description.unachievedDescription);
                record.m_Hidden = description.hidden ? 1 : 0;
                record.m_Points = description.maximumPoints;
                TriggerCallback("SetAchievementDescription", CallbackValue::Record(&record), i);
                descriptions[i]->loadImage([callback, finished, count, i](std::shared_ptr<uikit::UIImage> image, gamekit::GKErrorPtr imageError) {
                    // A failed image sends none but counts all the same.
                    const int done = ++*finished;
                    // Without an error a texture is sent even for a null image; GCImageToTexture2D
                    // then makes a 0 x 0 one.
                    if (imageError == nullptr)
                    {
                        ScopedThreadAttach imageAttach(Domain());
                        TriggerCallback("SetAchievementDescriptionImage", CallbackValue::Object(GCImageToTexture2D(image.get())), i);
                    }
                    // Each handler got its own number from the increment, so one alone reads the
                    // full count and the delegate is taken once.
                    if (done == count)
                        TriggerCallbackOnMainThread("TriggerAchievementDescriptionCallback", callback->Take());
                });
            }
        });
}

// Achievements.

void GcAchievement::LoadAchievements(ScriptingObjectPtr callback)
{
    AchievementWrapper::loadAchievements(HoldDelegate(callback));
}

void AchievementWrapper::loadAchievements(HeldScriptObjectPtr callback)
{
    if (QueryGKAchievementClass() == nullptr)
        return;
    gamekit::GKAchievement::loadAchievements([callback](std::vector<std::shared_ptr<gamekit::GKAchievement>> achievements,
                                                        gamekit::GKErrorPtr error) {
        ScopedThreadAttach attach(Domain());
        ScriptingClassPtr recordClass = GetGcAchievementDataClass();
        // After an error the script gets an array of length 0, not null, provided the record class
        // was found; the cache keeps its former content.
        const uint32_t count = error != nullptr ? 0 : static_cast<uint32_t>(achievements.size());
        ScriptingArrayPtr array = recordClass != nullptr ? scripting_array_new(recordClass, sizeof(GcAchievementData), count) : nullptr;
        if (error != nullptr)
            printf_console("Failed to load achievements %s\n", error->localizedDescription.c_str());
        else
        {
            auto cache = std::make_shared<AchievementCache>();
            for (uint32_t i = 0; i < count; ++i)
            {
                const std::shared_ptr<gamekit::GKAchievement>& achievement = achievements[i];
                printf_console("Nr %d: %s - %d - %s\n", int(i), achievement->identifier.c_str(), achievement->completed() ? 1 : 0,
                               DateDescription(achievement->lastReportedDate).c_str());
                (*cache)[achievement->identifier] = achievement;
                // Without the script class there is no array to fill, but the loop goes on because
                // the cache is still wanted.
                if (array == nullptr)
                    continue;
                // Filled in place, which works only while the record and the script struct have
                // the same layout. At 32 bytes a record, element 2 starts 64 bytes after element
                // 0.
                GcAchievementData& element = *static_cast<GcAchievementData*>(scripting_array_element_ptr(array, i, sizeof(GcAchievementData)));
                element.m_Identifier = StringOrNull(achievement->identifier);
                element.m_PercentCompleted = achievement->percentComplete;
                element.m_Completed = achievement->completed() ? 1 : 0;
                element.m_Hidden = achievement->hidden ? 1 : 0;
                element.m_LastReportedDate = SecondsToInt32(achievement->lastReportedDate);
            }
            // Replaced as a whole after the loop, so entries that GameKit no longer lists
            // disappear, and with them those that only a report had added.
            achievementCache = cache;
        }
        // The direct call needs just the object, so the handle is not taken; it is released along
        // with the last copy of the handler.
        TriggerCallback("AchievementCallbackWrapper", CallbackValue::Object(callback->Object()), CallbackValue::Array(array));
    });
}

void GcAchievement::ReportProgress(const std::string& identifier, double progress, ScriptingObjectPtr callback)
{
    HeldScriptObjectPtr delegate = HoldDelegate(callback);
    // Each path through reportProgress runs this completion at most once, as Take requires.
    AchievementWrapper::reportProgress(progress, identifier, [delegate](int success) {
        TriggerCallbackOnMainThread("ProgressCallbackWrapper", delegate->Take(), success);
    });
}

void AchievementWrapper::reportProgress(double progress, const std::string& identifier, std::function<void(int success)> userCallback)
{
    if (QueryGKAchievementClass() == nullptr)
        return;
    // With a cache the progress can be compared right away. Without one the achievements are
    // loaded first, so that the comparison has GameKit's state to go by.
    if (achievementCache != nullptr)
    {
        reportProgressWithCache(progress, identifier, std::move(userCallback));
        return;
    }
    gamekit::GKAchievement::loadAchievements([progress, identifier, userCallback](std::vector<std::shared_ptr<gamekit::GKAchievement>> achievements,
                                                                                  gamekit::GKErrorPtr error) {
        if (error != nullptr)
        {
            userCallback(0);
            return;
        }
        // Another request may have filled the cache while this load ran. That one is kept, as it
        // may already carry progress reported in the meantime.
        if (achievementCache == nullptr)
        {
            auto cache = std::make_shared<AchievementCache>();
            for (const std::shared_ptr<gamekit::GKAchievement>& achievement : achievements)
                (*cache)[achievement->identifier] = achievement;
            achievementCache = cache;
        }
        reportProgressWithCache(progress, identifier, userCallback);
    });
}

void AchievementWrapper::reportProgressWithCache(double progress, const std::string& identifier, std::function<void(int success)> userCallback)
{
    std::shared_ptr<gamekit::GKAchievement> achievement;
    const auto found = achievementCache->find(identifier);
    if (found != achievementCache->end() && found->second != nullptr)
    {
        achievement = found->second;
        // Done already, or no step forward: nothing is reported.
        if (achievement->percentComplete >= 100.0 || !(progress > achievement->percentComplete))
        {
            // With 50 cached, a report of 50 or 40 ends here with 0, while 60 goes on. The negated
            // comparison refuses a NaN as well.
            userCallback(0);
            return;
        }
        achievement->showsCompletionBanner = GcAchievement::s_ShowBanner;
        // This is the cached object itself, so the next report is compared with the new progress
        // without another load.
        achievement->percentComplete = progress;
    }
    else
    {
        // GameKit lists only achievements that have some progress, so a first report finds no
        // entry. Nothing is compared here: a first report of 0 goes out too. The new object enters
        // the cache, and the second report is measured against it.
        achievement = std::make_shared<gamekit::GKAchievement>();
        achievement->identifier = identifier;
        achievement->percentComplete = progress;
        achievement->showsCompletionBanner = GcAchievement::s_ShowBanner;
        (*achievementCache)[achievement->identifier] = achievement;
    }
    reportSingleAchievement(achievement, std::move(userCallback));
}

void AchievementWrapper::reportSingleAchievement(std::shared_ptr<gamekit::GKAchievement> achievement, std::function<void(int success)> completion)
{
    gamekit::GKAchievement::reportAchievements({std::move(achievement)},
                                               [completion](gamekit::GKErrorPtr error) { completion(error == nullptr ? 1 : 0); });
}

void GcAchievement::ResetAllAchievements()
{
    if (QueryGKAchievementClass() == nullptr)
        return;
    // The cache keeps what it had: a cached completed achievement stays
    // refused until achievements are loaded again.
    gamekit::GKAchievement::resetAchievements([](gamekit::GKErrorPtr error) {
        TriggerCallbackOnMainThread("TriggerResetAchievementCallback", error == nullptr ? 1 : 0);
    });
}

void GcAchievement::ShowDefaultAchievementBanner(bool show)
{
    // Read at the moment a report is made, so a change affects only reports that come after it.
    s_ShowBanner = show;
}

// Scores.

void GcScore::ReportScore(int64_t value, const std::string& leaderboardIdentifier, ScriptingObjectPtr callback)
{
    if (QueryGKScoreClass() == nullptr)
        return;
    auto score = std::make_shared<gamekit::GKScore>();
    score->leaderboardIdentifier = leaderboardIdentifier;
    score->value = value;
    HeldScriptObjectPtr delegate = HoldDelegate(callback);
    // The completion is told of failure while the script side expects success, hence the reversal:
    // true goes out as 0.
    ReportSingleScore(score, [delegate](bool failed) {
        TriggerCallbackOnMainThread("ScoreCallbackWrapper", delegate->Take(), failed ? 0 : 1);
    });
}

void GcScore::LoadScores(const std::string& leaderboardIdentifier, ScriptingObjectPtr callback)
{
    if (QueryGKLeaderboardClass() == nullptr)
        return;
    auto leaderboard = std::make_shared<gamekit::GKLeaderboard>();
    GKLeaderboardSetIdentifier(*leaderboard, leaderboardIdentifier);
    leaderboard->timeScope = gamekit::GKLeaderboardTimeScopeAllTime;
    // Ranks start at 1, so this asks for the top score alone: first rank 1, length 1.
    leaderboard->setRange(1, 1);
    // No script board and a false flag: the scores go to the delegate as an array instead of into
    // a board's fields.
    PerformLoadScores(leaderboard, nullptr, false, HoldDelegate(callback));
}

std::shared_ptr<std::vector<std::string>> ScriptingArrayToNSArray(ScriptingArrayPtr array)
{
    // A null array gives a null list, which the users of this function treat like an empty one.
    if (array == nullptr)
        return nullptr;
    auto list = std::make_shared<std::vector<std::string>>();
    const uint32_t count = scripting_array_length(array);
    for (uint32_t i = 0; i < count; ++i)
    {
        // The elements are string pointers themselves, hence the second dereference. The list can
        // come out shorter than the array: "a", null, "b" gives two entries.
        ScriptingStringPtr text = *static_cast<ScriptingStringPtr*>(scripting_array_element_ptr(array, i, sizeof(ScriptingStringPtr)));
        // A null element has no text to give; a platform list holds no nulls.
        if (text != nullptr)
            list->push_back(scripting_cpp_string_for(text).c_str());
    }
    return list;
}

std::string GKScoreGetPlayerID(const gamekit::GKScore& score)
{
    // The stand-in's scores carry no player object: their own identifier is it.
    return score.playerID;
}

void GKScoreToManaged(const gamekit::GKScore& score, GcScoreToManaged& record)
{
    // Split as unsigned, so that the shift brings in no sign bits. 5000000000 becomes high 1 and
    // low 705032704; -2 becomes high -1 and low -2.
    const uint64_t value = static_cast<uint64_t>(score.value);
    record.m_LeaderboardID = StringOrNull(score.leaderboardIdentifier);
    record.m_ValueLow = static_cast<int32_t>(static_cast<uint32_t>(value));
    record.m_ValueHigh = static_cast<int32_t>(static_cast<uint32_t>(value >> 32));
    record.m_Date = SecondsToInt32(score.date);
    record.m_FormattedValue = StringOrNull(score.formattedValue);
    record.m_PlayerID = StringOrNull(GKScoreGetPlayerID(score));
    record.m_Rank = static_cast<int32_t>(score.rank);
}

void GKLeaderboardSetIdentifier(gamekit::GKLeaderboard& leaderboard, const std::string& identifier)
{
    leaderboard.identifier = identifier;
}

void ReportSingleScore(std::shared_ptr<gamekit::GKScore> score, std::function<void(bool failed)> completion)
{
    gamekit::GKScore::reportScores({std::move(score)}, [completion](gamekit::GKErrorPtr error) { completion(error != nullptr); });
}

void PerformLoadScores(std::shared_ptr<gamekit::GKLeaderboard> leaderboard, HeldScriptObjectPtr scriptBoard, bool boardFlag,
                       HeldScriptObjectPtr delegate)
{
    // The handler captures the shared pointer as well, which keeps the board alive during the load
    // and lets its local score, range and title be read afterwards.
    gamekit::GKLeaderboard& board = *leaderboard;
    board.loadScores([leaderboard, scriptBoard, boardFlag, delegate](std::vector<std::shared_ptr<gamekit::GKScore>> scores,
                                                                     gamekit::GKErrorPtr error) {
        ScopedThreadAttach attach(Domain());
        ScriptingClassPtr recordClass = GetGcScoreDataClass();
        const uint32_t count = static_cast<uint32_t>(scores.size());
        ScriptingArrayPtr array = recordClass != nullptr ? scripting_array_new(recordClass, sizeof(GcScoreToManaged), count) : nullptr;
        if (error != nullptr)
        {
            printf_console("Failed to load scores %s\n", error->localizedDescription.c_str());
            // A failed load leaves the script board's fields as they were; its delegate just hears
            // 0.
            if (boardFlag)
                TriggerCallbackOnMainThread("LeaderboardCallbackWrapper", delegate->Take(), 0);
        }
        else
        {
            for (uint32_t i = 0; i < count; ++i)
            {
                const gamekit::GKScore& score = *scores[i];
                printf_console("Nr %d: %s - %s - %s\n", int(i), GKScoreGetPlayerID(score).c_str(), score.formattedValue.c_str(),
                               DateDescription(score.date).c_str());
                if (array != nullptr)
                    GKScoreToManaged(score, *static_cast<GcScoreToManaged*>(scripting_array_element_ptr(array, i, sizeof(GcScoreToManaged))));
            }
            if (boardFlag)
            {
                // A board the collector has taken gets nothing; its delegate still hears.
                if (ScriptingObjectPtr target = scriptBoard != nullptr ? scriptBoard->Object() : nullptr)
                {
                    ScriptingArguments arguments;
                    arguments.AddArray(array);
                    // Checked against the method's parameters, so a mismatch skips SetScores alone
                    // and the remaining fields are still set.
                    CallBoard(target, "SetScores", arguments, BoardCall::kChecked);
                    PopulateManagedFields(*leaderboard, target);
                }
                // Sent after the board is filled, so a delegate that reads the board finds scores,
                // range and title in place.
                TriggerCallbackOnMainThread("LeaderboardCallbackWrapper", delegate->Take(), 1);
            }
        }
        // This path answers after an error too; the array then goes out as it was created, with no
        // element filled in.
        if (!boardFlag)
            TriggerCallback("ScoreLoaderCallbackWrapper", CallbackValue::Object(delegate->Object()), CallbackValue::Array(array));
    });
}

void PopulateManagedFields(const gamekit::GKLeaderboard& leaderboard, ScriptingObjectPtr scriptBoard)
{
    // Null when GameKit has no score of the local player here; the script board then keeps the
    // local score it had.
    if (std::shared_ptr<gamekit::GKScore> local = leaderboard.localPlayerScore())
    {
        GcScoreToManaged record = {};
        GKScoreToManaged(*local, record);
        ScriptingArguments arguments;
        arguments.AddStruct(&record);
        CallBoard(scriptBoard, "SetLocalScore", arguments, BoardCall::kPlain);
    }
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    // Boxing needs the runtime's own class for the type. Without it only the range is left out,
    // and the title is still set.
    if (common != nullptr && common->uInt32 != nullptr)
    {
        // Boxing copies as many bytes as the class holds, so the source must be a 32-bit variable
        // and not maxRange's own result type.
        const uint32_t maxRange = static_cast<uint32_t>(leaderboard.maxRange());
        ScriptingArguments arguments;
        arguments.AddObject(scripting_value_box(common->uInt32, &maxRange));
        CallBoard(scriptBoard, "SetMaxRange", arguments, BoardCall::kConverting);
    }
    ScriptingArguments title;
    // An empty title reaches the script as null, by the same rule as the other texts.
    title.AddScriptingString(StringOrNull(leaderboard.title));
    CallBoard(scriptBoard, "SetTitle", title, BoardCall::kPlain);
}
} // namespace GameCenter
