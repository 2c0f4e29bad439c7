// The social platform's requests in a whole player run over the GameKit
// stand-in: players and friends with their photos, descriptions with their
// images, achievements and the progress cache, reset, scores and the
// leaderboard query. Script code is a test class standing in for
// GameCenterPlatform (and one for the script leaderboard), recording each
// call with the queue's length at that moment.
#include "Classes/VorlaAppController.h"
#include "Modules/GameCenter/GameCenter.h"
#include "Modules/GameCenter/GameCenterRecords.h"
#include "Modules/GameCenter/GcLeaderboard.h"
#include "Modules/GameCenter/GcRequests.h"
#include "Platform/GameKit/GameKit.h"
#include "Platform/GameKit/GameKitReports.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Platform/ManagedRuntime/DravikObject.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/ChildChecks.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace GameCenter;

constexpr int kFrames = 30;
constexpr double kClock = 1000000.0;
std::vector<std::string> s_Timeline;
std::vector<std::string> s_Logged;
ScriptingObjectPtr s_Delegate = nullptr;
int s_Tick = 0;

std::string Text(const DravikString* text)
{
    return text != nullptr ? dravik_string_to_utf8(text) : "null";
}

std::string Seen(const DravikObject* target)
{
    return target == nullptr ? "null" : static_cast<const void*>(target) == static_cast<const void*>(s_Delegate) ? "same" : "other";
}

std::string Texture(DravikObject* wrapper)
{
    Texture2D* texture = dynamic_cast<Texture2D*>(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(wrapper)));
    return texture == nullptr ? "none" : std::to_string(texture->GetDataWidth()) + "x" + std::to_string(texture->GetDataHeight());
}

void Record(const std::string& line)
{
    s_Timeline.push_back(line);
}

// For calls made at once: what waits in the queue then.
std::string Queued()
{
    return " queued " + std::to_string(GetQueuedCallbackCount());
}

std::string Profile(const GcUserProfileToManaged& record)
{
    return Text(reinterpret_cast<DravikString*>(record.userID)) + " " + Text(reinterpret_cast<DravikString*>(record.userName)) + " " +
           std::to_string(record.isFriend) + " " + Texture(reinterpret_cast<DravikObject*>(record.image));
}

std::string Score(const GcScoreToManaged& score)
{
    return Text(reinterpret_cast<DravikString*>(score.m_LeaderboardID)) + " " + Text(reinterpret_cast<DravikString*>(score.m_PlayerID)) +
           " low " + std::to_string(score.m_ValueLow) + " high " + std::to_string(score.m_ValueHigh) + " as " +
           Text(reinterpret_cast<DravikString*>(score.m_FormattedValue)) + " rank " + std::to_string(score.m_Rank) + " date " +
           std::to_string(score.m_Date);
}

std::string Scores(DravikArray* array)
{
    if (array == nullptr)
        return "no array";
    std::string text = std::to_string(dravik_array_length(array)) + ":";
    for (uint32_t i = 0; i < dravik_array_length(array); ++i)
        text += " [" + Score(*static_cast<GcScoreToManaged*>(dravik_array_addr(array, sizeof(GcScoreToManaged), i))) + "]";
    return text;
}

// GameCenterPlatform's callbacks.
void ClearFriends(int32_t n) { Record("clear friends " + std::to_string(n)); }
void SetFriends(GcUserProfileToManaged record, int32_t i) { Record("friend " + std::to_string(i) + " " + Profile(record)); }
void SetFriendImage(DravikObject* image, int32_t i) { Record("friend image " + std::to_string(i) + " " + Texture(image) + Queued()); }
void TriggerFriendsCallbackWrapper(DravikObject* target, int32_t result) { Record("friends answer " + Seen(target) + " " + std::to_string(result)); }
void ClearUsers(int32_t n) { Record("clear users " + std::to_string(n)); }
void SetUser(GcUserProfileToManaged record, int32_t i) { Record("user " + std::to_string(i) + " " + Profile(record)); }
void SetUserImage(DravikObject* image, int32_t i) { Record("user image " + std::to_string(i) + " " + Texture(image) + Queued()); }
void TriggerUsersCallbackWrapper(DravikObject* target) { Record("users answer " + Seen(target)); }
void ClearAchievementDescriptions(int32_t n) { Record("clear descriptions " + std::to_string(n)); }
void SetAchievementDescription(GcAchievementDescriptionToManaged record, int32_t i)
{
    Record("description " + std::to_string(i) + " " + Text(reinterpret_cast<DravikString*>(record.m_Identifier)) + " '" +
           Text(reinterpret_cast<DravikString*>(record.m_Title)) + "' " + Text(reinterpret_cast<DravikString*>(record.m_AchievedDescription)) +
           " " + Text(reinterpret_cast<DravikString*>(record.m_UnachievedDescription)) + " hidden " + std::to_string(record.m_Hidden) +
           " points " + std::to_string(record.m_Points) + (record.m_Image == nullptr ? "" : " with an image"));
}
void SetAchievementDescriptionImage(DravikObject* image, int32_t i) { Record("description image " + std::to_string(i) + " " + Texture(image) + Queued()); }
void TriggerAchievementDescriptionCallback(DravikObject* target) { Record("descriptions answer " + Seen(target)); }
void AchievementCallbackWrapper(DravikObject* target, DravikArray* array)
{
    std::string text = "achievements " + Seen(target) + " " + (array == nullptr ? "no array" : std::to_string(dravik_array_length(array)) + ":");
    for (uint32_t i = 0; array != nullptr && i < dravik_array_length(array); ++i)
    {
        const GcAchievementData& a = *static_cast<GcAchievementData*>(dravik_array_addr(array, sizeof(GcAchievementData), i));
        char percent[32];
        std::snprintf(percent, sizeof(percent), "%g", a.m_PercentCompleted);
        text += " [" + Text(reinterpret_cast<DravikString*>(a.m_Identifier)) + " " + percent + " completed " + std::to_string(a.m_Completed) +
                " hidden " + std::to_string(a.m_Hidden) + " date " + std::to_string(a.m_LastReportedDate) + "]";
    }
    Record(text);
}
void ProgressCallbackWrapper(DravikObject* target, int32_t success) { Record("progress " + Seen(target) + " " + std::to_string(success)); }
void TriggerResetAchievementCallback(int32_t success) { Record("reset " + std::to_string(success)); }
void ScoreCallbackWrapper(DravikObject* target, int32_t success) { Record("score reported " + Seen(target) + " " + std::to_string(success)); }
void ScoreLoaderCallbackWrapper(DravikObject* target, DravikArray* array) { Record("scores " + Seen(target) + " " + Scores(array)); }
void LeaderboardCallbackWrapper(DravikObject* target, int32_t success) { Record("board answer " + Seen(target) + " " + std::to_string(success)); }

// The script leaderboard's fields, filled by the native side.
void BoardSetScores(DravikObject*, DravikArray* array) { Record("board scores " + Scores(array)); }
void BoardSetLocalScore(DravikObject*, GcScoreToManaged score) { Record("board local " + Score(score)); }
void BoardSetMaxRange(DravikObject*, uint32_t range) { Record("board max range " + std::to_string(range)); }
void BoardSetTitle(DravikObject*, DravikString* title) { Record("board title " + Text(title)); }

#define NS "VorlaEngine.SocialPlatforms.GameCenter."
constexpr uint32_t kStatic = kDravikMethodPublic | kDravikMethodStatic;
const DravikMethodDefinition kPlatformMethods[] = {
    {"ClearFriends", "System.Void", "System.Int32", kStatic, DravikThunkFor<&ClearFriends>},
    {"SetFriends", "System.Void", NS "GcUserProfileData,System.Int32", kStatic, DravikThunkFor<&SetFriends>},
    {"SetFriendImage", "System.Void", "System.Object,System.Int32", kStatic, DravikThunkFor<&SetFriendImage>},
    {"TriggerFriendsCallbackWrapper", "System.Void", "System.Object,System.Int32", kStatic, DravikThunkFor<&TriggerFriendsCallbackWrapper>},
    {"ClearUsers", "System.Void", "System.Int32", kStatic, DravikThunkFor<&ClearUsers>},
    {"SetUser", "System.Void", NS "GcUserProfileData,System.Int32", kStatic, DravikThunkFor<&SetUser>},
    {"SetUserImage", "System.Void", "System.Object,System.Int32", kStatic, DravikThunkFor<&SetUserImage>},
    {"TriggerUsersCallbackWrapper", "System.Void", "System.Object", kStatic, DravikThunkFor<&TriggerUsersCallbackWrapper>},
    {"ClearAchievementDescriptions", "System.Void", "System.Int32", kStatic, DravikThunkFor<&ClearAchievementDescriptions>},
    {"SetAchievementDescription", "System.Void", NS "GcAchievementDescriptionData,System.Int32", kStatic,
     DravikThunkFor<&SetAchievementDescription>},
    {"SetAchievementDescriptionImage", "System.Void", "System.Object,System.Int32", kStatic, DravikThunkFor<&SetAchievementDescriptionImage>},
    {"TriggerAchievementDescriptionCallback", "System.Void", "System.Object", kStatic, DravikThunkFor<&TriggerAchievementDescriptionCallback>},
    {"AchievementCallbackWrapper", "System.Void", "System.Object," NS "GcAchievementData[]", kStatic, DravikThunkFor<&AchievementCallbackWrapper>},
    {"ProgressCallbackWrapper", "System.Void", "System.Object,System.Int32", kStatic, DravikThunkFor<&ProgressCallbackWrapper>},
    {"TriggerResetAchievementCallback", "System.Void", "System.Int32", kStatic, DravikThunkFor<&TriggerResetAchievementCallback>},
    {"ScoreCallbackWrapper", "System.Void", "System.Object,System.Int32", kStatic, DravikThunkFor<&ScoreCallbackWrapper>},
    {"ScoreLoaderCallbackWrapper", "System.Void", "System.Object," NS "GcScoreData[]", kStatic, DravikThunkFor<&ScoreLoaderCallbackWrapper>},
    {"LeaderboardCallbackWrapper", "System.Void", "System.Object,System.Int32", kStatic, DravikThunkFor<&LeaderboardCallbackWrapper>},
};
const DravikMethodDefinition kBoardMethods[] = {
    {"SetScores", "System.Void", NS "GcScoreData[]", kDravikMethodPublic, DravikInstanceThunkFor<&BoardSetScores>},
    {"SetLocalScore", "System.Void", NS "GcScoreData", kDravikMethodPublic, DravikInstanceThunkFor<&BoardSetLocalScore>},
    {"SetMaxRange", "System.Void", "System.UInt32", kDravikMethodPublic, DravikInstanceThunkFor<&BoardSetMaxRange>},
    {"SetTitle", "System.Void", "System.String", kDravikMethodPublic, DravikInstanceThunkFor<&BoardSetTitle>},
};
const DravikFieldDefinition kProfileFields[] = {
    {"userName", "System.String", offsetof(GcUserProfileToManaged, userName)},
    {"userID", "System.String", offsetof(GcUserProfileToManaged, userID)},
    {"isFriend", "System.Int32", offsetof(GcUserProfileToManaged, isFriend)},
    {"image", "System.Object", offsetof(GcUserProfileToManaged, image)},
};
const DravikFieldDefinition kDescriptionFields[] = {
    {"m_Identifier", "System.String", offsetof(GcAchievementDescriptionToManaged, m_Identifier)},
    {"m_Title", "System.String", offsetof(GcAchievementDescriptionToManaged, m_Title)},
    {"m_Image", "System.Object", offsetof(GcAchievementDescriptionToManaged, m_Image)},
    {"m_AchievedDescription", "System.String", offsetof(GcAchievementDescriptionToManaged, m_AchievedDescription)},
    {"m_UnachievedDescription", "System.String", offsetof(GcAchievementDescriptionToManaged, m_UnachievedDescription)},
    {"m_Hidden", "System.Int32", offsetof(GcAchievementDescriptionToManaged, m_Hidden)},
    {"m_Points", "System.Int32", offsetof(GcAchievementDescriptionToManaged, m_Points)},
};
const DravikFieldDefinition kAchievementFields[] = {
    {"m_Identifier", "System.String", offsetof(GcAchievementData, m_Identifier)},
    {"m_PercentCompleted", "System.Double", offsetof(GcAchievementData, m_PercentCompleted)},
    {"m_Completed", "System.Int32", offsetof(GcAchievementData, m_Completed)},
    {"m_Hidden", "System.Int32", offsetof(GcAchievementData, m_Hidden)},
    {"m_LastReportedDate", "System.Int32", offsetof(GcAchievementData, m_LastReportedDate)},
};
const DravikFieldDefinition kScoreFields[] = {
    {"m_LeaderboardID", "System.String", offsetof(GcScoreToManaged, m_LeaderboardID)},
    {"m_ValueLow", "System.Int32", offsetof(GcScoreToManaged, m_ValueLow)},
    {"m_ValueHigh", "System.Int32", offsetof(GcScoreToManaged, m_ValueHigh)},
    {"m_Date", "System.Int32", offsetof(GcScoreToManaged, m_Date)},
    {"m_FormattedValue", "System.String", offsetof(GcScoreToManaged, m_FormattedValue)},
    {"m_PlayerID", "System.String", offsetof(GcScoreToManaged, m_PlayerID)},
    {"m_Rank", "System.Int32", offsetof(GcScoreToManaged, m_Rank)},
};
constexpr uint32_t kValue = kDravikClassPublic | kDravikClassSequentialLayout | kDravikClassSealed;
const char* const kNamespace = "VorlaEngine.SocialPlatforms.GameCenter";
const DravikClassDefinition kClasses[] = {
    {kNamespace, "GcUserProfileData", "System.ValueType", kValue, sizeof(GcUserProfileToManaged), kProfileFields},
    {kNamespace, "GcAchievementDescriptionData", "System.ValueType", kValue, sizeof(GcAchievementDescriptionToManaged), kDescriptionFields},
    {kNamespace, "GcAchievementData", "System.ValueType", kValue, sizeof(GcAchievementData), kAchievementFields},
    {kNamespace, "GcScoreData", "System.ValueType", kValue, sizeof(GcScoreToManaged), kScoreFields},
    {kNamespace, "GameCenterPlatform", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kPlatformMethods},
    {kNamespace, "GcLeaderboard", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kBoardMethods},
};
#undef NS

bool KeepLogLines(LogType, const char* format, va_list args)
{
    char buffer[1024];
    va_list copy;
    va_copy(copy, args);
    std::vsnprintf(buffer, sizeof(buffer), format, copy);
    va_end(copy);
    if (std::strncmp(buffer, "Failed", 6) == 0 || std::strncmp(buffer, "Nr ", 3) == 0)
        s_Logged.push_back(buffer);
    return false;
}

// A step runs at its frame, on the main thread, as script code would.
struct Step
{
    int frame;
    std::function<void()> run;
};

struct Scenario
{
    const char* name;
    const char* gameKitFile;
    // Records kept by an earlier run, "GameKit/<file>" → text.
    std::map<std::string, std::string> kept;
    std::vector<Step> steps;
    std::vector<std::string> timeline;
    // Lines logged for GameKit's answers, in order; null: not checked.
    std::vector<std::string> logged = {};
    // The achievements file at the end; empty: not checked.
    std::string keptAchievementsAtEnd = "";
    bool olderFriends = false;
};

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

ScriptingArrayPtr StringArray(const std::vector<const char*>& texts)
{
    ScriptingArrayPtr array = scripting_array_new(scripting_class_from_name(scripting_get_corlib(), "System", "String"), sizeof(void*),
                                                  uint32_t(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i)
        *static_cast<ScriptingStringPtr*>(scripting_array_element_ptr(array, uint32_t(i), sizeof(void*))) =
            texts[i] != nullptr ? scripting_string_new(texts[i]) : nullptr;
    return array;
}

// The script leaderboard of a query and its native half, as the binding makes them.
GcLeaderboard* s_Board = nullptr;
ScriptingGCHandle s_BoardObject;

void StartQuery(ScriptingArrayPtr ids, int from, int count, int playerScope)
{
    ScriptingClassPtr boardClass =
        scripting_class_from_name(scripting_domain_assembly_open(scripting_domain_get(), "VorlaEngine.GameCenterModule.dll"), kNamespace,
                                  "GcLeaderboard");
    s_BoardObject.ReleaseAndClear();
    s_BoardObject.AcquireStrong(scripting_object_new(boardClass));
    s_Board = new GcLeaderboard();
    Record(std::string("loading before ") + (s_Board->Loading() ? "true" : "false"));
    s_Board->RegisterManagedSelf(s_BoardObject.GetCachedObject());
    s_Board->CreateAndLoadScores(ids, "hs", from, count, playerScope, gamekit::GKLeaderboardTimeScopeAllTime, s_Delegate);
    Record(std::string("loading after ") + (s_Board->Loading() ? "true" : "false"));
}

class RequestsController : public VorlaAppController
{
public:
    explicit RequestsController(const Scenario& scenario) : m_Scenario(scenario) {}

    void repaintDisplayLink() override
    {
        ++s_Tick;
        if (s_Tick == 1)
        {
            dravik_image_add_classes(dravik_image_register("VorlaEngine.GameCenterModule.dll"), kClasses);
            s_Delegate = CreateEmptyUserImage();
            m_Held.AcquireStrong(s_Delegate);
        }
        for (const Step& step : m_Scenario.steps)
        {
            if (step.frame == s_Tick)
                step.run();
        }
        VorlaAppController::repaintDisplayLink();
    }

    const Scenario& m_Scenario;
    ScriptingGCHandle m_Held;
};

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "\n  [" + line + "]";
    return text;
}

// 8 x 6 and 4 x 2 PNG files from PIL.
void WriteImages(const std::string& folder)
{
    RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"from PIL import Image; Image.new('RGBA', (8, 6), (200, 10, 10, 255)).save('" + folder +
               "/a.png'); Image.new('RGBA', (4, 2), (10, 200, 10, 255)).save('" + folder + "/b.png')\"");
}

void RunScenario(const Scenario& scenario)
{
    ChildChecks check;
    const std::string folder = MakeTestFolder("gamecenter-requests");
    WriteImages(folder);
    RunCommand("mkdir -p " + folder + "/GameKit");
    for (const auto& [name, text] : scenario.kept)
        std::ofstream(folder + "/GameKit/" + name, std::ios::binary) << text;
    shellprocesstest::StartRuntimeOnBuiltBundle();
    SetLogEntryHandler(&KeepLogLines);
    shellprocesstest::InstallShell();
    gamekit::GameKitConfig config;
    std::string error;
    std::string text = scenario.gameKitFile;
    for (std::string::size_type at = text.find("@/"); at != std::string::npos; at = text.find("@/"))
        text.replace(at, 1, folder);
    check(gamekit::ParseGameKitFile(text, config, error), error);
    gamekit::Install(config, folder);
    gamekit::SetReportClock([] { return kClock; });
    gamekit::SetOlderFriends(scenario.olderFriends);
    RequestsController* controller = new RequestsController(scenario);
    const int status = shellprocesstest::RunApplication(*controller, kFrames + 1);
    check(status == 0, "the run's exit status");
    check(s_Timeline == scenario.timeline, "timeline" + Joined(s_Timeline));
    if (!scenario.logged.empty())
        check(s_Logged == scenario.logged, "logged" + Joined(s_Logged));
    if (!scenario.keptAchievementsAtEnd.empty())
        check(ReadFile(folder + "/GameKit/achievements.txt") == scenario.keptAchievementsAtEnd,
              "kept achievements " + ReadFile(folder + "/GameKit/achievements.txt"));
    check(GetQueuedCallbackCount() == 0, "every queued call taken");
    std::exit(check.failures == 0 ? 0 : 1);
}

void LoadAchievements() { GcAchievement::LoadAchievements(s_Delegate); }
std::function<void()> Report(const char* identifier, double progress)
{
    return [identifier, progress] { GcAchievement::ReportProgress(identifier, progress, s_Delegate); };
}

const char* const kPlayers = "local G:42 Ann\nplayer G:7 friend Bo\nplayer G:8 other Cy\nplayer G:9 friend Di\n";
// 86400 is 1970-01-02.
const char* const kKeptAt60 = "a\t60\t86400\n";
const char* const kKeptAt100 = "a\t100\t86400\n";

const Scenario kScenarios[] = {
    // 50 under the cached 60 is refused without asking GameKit (the kept
    // date stays); 70 updates the cached object and reports it.
    {"ProgressUnderTheCachedValueIsRefusedOverItReported", "local G:42 Ann\n", {{"achievements.txt", kKeptAt60}},
     {{2, LoadAchievements}, {4, Report("a", 50)}, {8, Report("a", 70)}},
     {"achievements same 1: [a 60 completed 0 hidden 0 date 86400]", "progress same 0", "progress same 1"},
     {"Nr 0: a - 0 - 1970-01-02 00:00:00 +0000\n"}, "a\t70\t1000000\n"},
    // A cached completed achievement stays refused after a reset, until
    // achievements are loaded again.
    {"CompletedStaysRefusedAfterResetUntilReloaded", "local G:42 Ann\n", {{"achievements.txt", kKeptAt100}},
     {{2, LoadAchievements},
      {4, [] { GcAchievement::ResetAllAchievements(); }},
      {7, Report("a", 120)},
      {10, LoadAchievements},
      {12, Report("a", 30)}},
     {"achievements same 1: [a 100 completed 1 hidden 0 date 86400]", "reset 1", "progress same 0", "achievements same 0:",
      "progress same 1"},
     {}, "a\t30\t1000000\n"},
    // The first report without a cache loads every achievement first and
    // builds the cache from them; an identifier not in it is added.
    {"FirstProgressLoadsTheCacheFirst", "local G:42 Ann\n", {{"achievements.txt", kKeptAt60}},
     {{2, Report("a", 50)}, {5, Report("b", 10)}, {8, Report("b", 10)}},
     {"progress same 0", "progress same 1", "progress same 0"}, {}, "a\t60\t86400\nb\t10\t1000000\n"},
    {"FailedLoadsAnswerEmptyAndKeepTheCache", "local G:42 Ann\nerror achievements Offline\n", {{"achievements.txt", kKeptAt60}},
     {{2, LoadAchievements}, {4, Report("a", 50)}},
     {"achievements same 0:", "progress same 0"}, {"Failed to load achievements Offline\n"}},
    // Three descriptions: each record at once, then each image; the answer
    // is queued only by the third image handler.
    {"ThreeDescriptionsAnswerAfterTheThirdImage",
     "achievement a 10 shown A one\nachieved got it\nunachieved not yet\nimage @/a.png\nachievement b 20 hidden B\nimage "
     "@/b.png\nachievement c 5 shown C\nimage @/a.png\n",
     {},
     {{2, [] { GcAchievementDescription::LoadAchievementDescriptions(s_Delegate); }}},
     {"clear descriptions 3", "description 0 a 'A one' got it not yet hidden 0 points 10", "description 1 b 'B' null null hidden 1 points 20",
      "description 2 c 'C' null null hidden 0 points 5", "description image 0 8x6 queued 0", "description image 1 4x2 queued 0",
      "description image 2 8x6 queued 0", "descriptions answer same"}},
    // A failed image sends none but counts towards the answer.
    {"FailedImageCountsTowardsTheAnswer", "achievement a 10 shown A\nimage @/missing.png\nachievement b 20 shown B\nimage @/b.png\n", {},
     {{2, [] { GcAchievementDescription::LoadAchievementDescriptions(s_Delegate); }}},
     {"clear descriptions 2", "description 0 a 'A' null null hidden 0 points 10", "description 1 b 'B' null null hidden 0 points 20",
      "description image 1 4x2 queued 0", "descriptions answer same"}},
    {"NoDescriptionsClearAtOnceAndAnswerQueued", "local G:42 Ann\n", {},
     {{2, [] { GcAchievementDescription::LoadAchievementDescriptions(s_Delegate); }}},
     {"clear descriptions 0", "descriptions answer same"}},
    {"FailedDescriptionsClearQueuedAndAnswer", "achievement a 10 shown A\nerror descriptions No network\n", {},
     {{2, [] { GcAchievementDescription::LoadAchievementDescriptions(s_Delegate); }}},
     {"clear descriptions 0", "descriptions answer same"}, {"Failed to load achievement descriptions No network\n"}},
    // Friends: every player counts as a friend; each photo follows (other
    // players have none: neither image nor error converts at 0 x 0).
    {"FriendsWithTheirPhotos", kPlayers, {}, {{2, [] { GcLocalUser::GetInstance()->LoadFriends(s_Delegate); }}},
     {"clear friends 2", "friend 0 G:7 Bo 1 76x76", "friend 1 G:9 Di 1 76x76", "friend image 0 0x0 queued 0", "friend image 1 0x0 queued 0",
      "friends answer same 1"}},
    {"NoFriendsClearAndAnswerOne", "local G:42 Ann\n", {}, {{2, [] { GcLocalUser::GetInstance()->LoadFriends(s_Delegate); }}},
     {"clear friends 0", "friends answer same 1"}},
    // Older systems list the friends' identifiers; their players load next.
    {"FriendsThroughIdentifiersOnOlderSystems", kPlayers, {}, {{2, [] { GcLocalUser::GetInstance()->LoadFriends(s_Delegate); }}},
     {"clear friends 2", "friend 0 G:7 Bo 1 76x76", "friend 1 G:9 Di 1 76x76", "friend image 0 0x0 queued 0", "friend image 1 0x0 queued 0",
      "friends answer same 1"},
     {}, "", true},
    // Players by identifier: friendship from the friends' identifiers, or
    // from each player's own flag on older systems; unknown ids left out.
    {"UsersByIdentifierAreTestedAgainstTheFriends", kPlayers, {},
     {{2, [] { GcLocalUser::LoadUsers(StringArray({"G:8", "G:7", nullptr, "G:1"}), s_Delegate); }}},
     {"clear users 2", "user 0 G:8 Cy 0 76x76", "user 1 G:7 Bo 1 76x76", "user image 0 0x0 queued 0", "user image 1 0x0 queued 0",
      "users answer same"}},
    {"UsersByIdentifierOnOlderSystems", kPlayers, {},
     {{2, [] { GcLocalUser::LoadUsers(StringArray({"G:9", "G:8"}), s_Delegate); }}},
     {"clear users 2", "user 0 G:9 Di 1 76x76", "user 1 G:8 Cy 0 76x76", "user image 0 0x0 queued 0", "user image 1 0x0 queued 0",
      "users answer same"},
     {}, "", true},
    // An empty list or a failed load answers without clearing anyone.
    {"NoUsersOrAFailedLoadAnswerWithoutClearing", "local G:42 Ann\nplayer G:7 friend Bo\nerror players Offline\n", {},
     {{2, [] { GcLocalUser::LoadUsers(StringArray({}), s_Delegate); }},
      {4, [] { GcLocalUser::LoadUsers(StringArray({"G:7"}), s_Delegate); }}},
     {"users answer same", "users answer same"}},
    // A report comes back from the one-board load, which asks for the
    // all-time top score only; a value of 2^32 - 1 splits into -1 and 0.
    {"OneBoardLoadAnswersTheTopScoreOnly", "local G:42 Ann\n",
     {{"scores.txt", "hs\tG:8\t4294967295\t86400\nhs\tG:7\t3\t0\nother\tG:7\t9999999999\t0\n"}},
     {{2, [] { GcScore::ReportScore(5, "hs", s_Delegate); }}, {4, [] { GcScore::LoadScores("hs", s_Delegate); }},
      {6, [] { GcScore::LoadScores("none", s_Delegate); }}},
     {"score reported same 1", "scores same 1: [hs G:8 low -1 high 0 as 4294967295 rank 1 date 86400]", "scores same 0:"},
     {"Nr 0: G:8 - 4294967295 - 1970-01-02 00:00:00 +0000\n"}},
    {"FailedScoreCallsAnswerZeroAndEmpty", "local G:42 Ann\nerror report-score Offline\nerror scores Offline\n", {},
     {{2, [] { GcScore::ReportScore(5, "hs", s_Delegate); }}, {4, [] { GcScore::LoadScores("hs", s_Delegate); }}},
     {"score reported same 0", "scores same 0:"}, {"Failed to load scores Offline\n"}},
    // The query fills the script board, then its delegate hears; Loading
    // is false before the GameKit board exists and true while it loads.
    {"LeaderboardQueryFillsTheBoard", "local G:42 Ann\nplayer G:7 friend Bo\nplayer G:8 other Cy\nboard hs High scores\nerror players No\n",
     {{"scores.txt", "hs\tG:8\t30\t0\nhs\tG:42\t20\t86400\nhs\tG:7\t10\t0\n"}},
     {{2, [] { StartQuery(StringArray({}), 2, 5, gamekit::GKLeaderboardPlayerScopeGlobal); }}},
     {"loading before false", "loading after true", "board scores 2: [hs G:42 low 20 high 0 as 20 rank 2 date 86400] [hs G:7 low 10 high 0 as 10 rank 3 date 0]",
      "board local hs G:42 low 20 high 0 as 20 rank 2 date 86400", "board max range 3", "board title High scores",
      "board answer same 1"},
     // The empty filter loads no players (whose load would fail).
     {"Nr 0: G:42 - 20 - 1970-01-02 00:00:00 +0000\n", "Nr 1: G:7 - 10 - 1970-01-01 00:00:00 +0000\n"}},
    // A player filter ranks only those players; friends scope keeps the
    // local player and friends.
    {"LeaderboardQueryOfSomePlayers", "local G:42 Ann\nplayer G:7 friend Bo\nplayer G:8 other Cy\n",
     {{"scores.txt", "hs\tG:8\t30\t0\nhs\tG:42\t20\t0\nhs\tG:7\t10\t0\n"}},
     {{2, [] { StartQuery(StringArray({"G:8", "G:7"}), 1, 10, gamekit::GKLeaderboardPlayerScopeGlobal); }},
      {6, [] { delete s_Board; StartQuery(nullptr, 1, 10, gamekit::GKLeaderboardPlayerScopeFriendsOnly); }}},
     {"loading before false", "loading after false", "board scores 2: [hs G:8 low 30 high 0 as 30 rank 1 date 0] [hs G:7 low 10 high 0 as 10 rank 2 date 0]",
      "board max range 2", "board title null", "board answer same 1", "loading before false", "loading after true",
      "board scores 2: [hs G:42 low 20 high 0 as 20 rank 1 date 0] [hs G:7 low 10 high 0 as 10 rank 2 date 0]",
      "board local hs G:42 low 20 high 0 as 20 rank 1 date 0", "board max range 2", "board title null", "board answer same 1"}},
    // Failed player load: a plain board and the load goes on; failed scores
    // answer 0 and leave the board alone.
    {"LeaderboardQueryFailures", "local G:42 Ann\nerror players No network\nerror scores Offline\n",
     {{"scores.txt", "hs\tG:42\t20\t0\n"}},
     {{2, [] { StartQuery(StringArray({"G:7"}), 1, 10, gamekit::GKLeaderboardPlayerScopeGlobal); }}},
     {"loading before false", "loading after false", "board answer same 0"},
     {"Failed to init leaderboard with player ids No network\n", "Failed to load scores Offline\n"}},
};
} // namespace

class GameCenterRequestsDeathTest : public ::testing::TestWithParam<Scenario>
{
};

TEST_P(GameCenterRequestsDeathTest, PlayerRun)
{
    EXPECT_EXIT(RunScenario(GetParam()), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Social, GameCenterRequestsDeathTest, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });
