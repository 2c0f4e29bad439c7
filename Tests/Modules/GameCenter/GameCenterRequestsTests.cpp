// The social platform's requests in a whole player run over the GameKit
// stand-in: players and friends with their photos, descriptions with their
// images, achievements and the progress cache, reset, scores and the
// leaderboard query. The answers go through the script side's
// GameCenterPlatform to the delegates script code passes, which record what
// they receive.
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
#include "Scripts/Engine/SocialPlatforms/GameCenterScripts.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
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
using namespace VorlaEngineScripts;

constexpr int kFrames = 30;
constexpr double kClock = 1000000.0;
// 100 ns ticks since 0001-01-01 of 1970-01-01.
constexpr int64_t kEpochTicks = 621355968000000000;
std::vector<std::string> s_Timeline;
std::vector<std::string> s_Logged;
int s_Tick = 0;

std::string Text(const DravikString* text)
{
    return text != nullptr ? dravik_string_to_utf8(text) : "null";
}

std::string Texture(const void* wrapper)
{
    if (wrapper == nullptr)
        return "no image";
    Texture2D* texture = dynamic_cast<Texture2D*>(Scripting::GetCachedPtrFromScriptingWrapper(static_cast<ScriptingObjectPtr>(const_cast<void*>(wrapper))));
    return texture == nullptr ? "none" : std::to_string(texture->GetDataWidth()) + "x" + std::to_string(texture->GetDataHeight());
}

std::string Seconds(int64_t ticks)
{
    return std::to_string((ticks - kEpochTicks) / 10000000);
}

std::string Element(DravikObject* element)
{
    if (element == nullptr)
        return "null";
    const std::string name = dravik_class_get_name(dravik_object_get_class(element));
    if (name == "Achievement")
    {
        const auto* a = reinterpret_cast<AchievementScript*>(element);
        char percent[32];
        std::snprintf(percent, sizeof(percent), "%g", a->m_PercentCompleted);
        return Text(a->m_Id) + " " + percent + (a->m_Completed ? " completed" : "") + (a->m_Hidden ? " hidden" : "") + " at " +
               Seconds(a->m_LastReportedDate);
    }
    if (name == "AchievementDescription")
    {
        const auto* d = reinterpret_cast<AchievementDescriptionScript*>(element);
        return Text(d->m_Id) + " '" + Text(d->m_Title) + "' " + Text(d->m_AchievedDescription) + " / " + Text(d->m_UnachievedDescription) +
               (d->m_Hidden ? " hidden" : "") + " points " + std::to_string(d->m_Points) + " " + Texture(d->m_Image);
    }
    if (name == "UserProfile")
    {
        const auto* u = reinterpret_cast<UserProfileScript*>(element);
        return Text(u->m_ID) + " " + Text(u->m_UserName) + (u->m_IsFriend ? " friend" : "") + " " + Texture(u->m_Image);
    }
    if (name == "Score")
    {
        const auto* c = reinterpret_cast<ScoreScript*>(element);
        return Text(c->m_LeaderboardID) + " " + Text(c->m_UserID) + " " + std::to_string(c->m_Value) + " as " + Text(c->m_FormattedValue) +
               " rank " + std::to_string(c->m_Rank) + " at " + Seconds(c->m_Date);
    }
    return name;
}

std::string Elements(DravikArray* array)
{
    if (array == nullptr)
        return "null";
    std::string text = std::to_string(dravik_array_length(array));
    for (uint32_t i = 0; i < dravik_array_length(array); ++i)
        text += " [" + Element(dravik_array_get_ref(array, i)) + "]";
    return text;
}

// The script leaderboard of a query and its native half, as the binding makes them.
GcLeaderboard* s_Board = nullptr;
ScriptingGCHandle s_BoardObject;

std::string BoardFields()
{
    const auto* query = reinterpret_cast<GcLeaderboardScript*>(s_BoardObject.GetCachedObject());
    const LeaderboardScript* board = query != nullptr ? query->m_GenericLeaderboard : nullptr;
    if (board == nullptr)
        return " no board";
    return " scores " + Elements(board->m_Scores) + " local " + Element(board->m_LocalUserScore != nullptr ? &board->m_LocalUserScore->header : nullptr) + " max range " +
           std::to_string(board->m_MaxRange) + " title " + Text(board->m_Title);
}

// The delegates script code passes: each records its tag and what it got.
struct TaggedScript
{
    DravikObject header;
    DravikString* tag;
};

void TaggedOnBool(TaggedScript* self, bool value)
{
    const std::string tag = Text(self->tag);
    std::string line = tag + (value ? " true" : " false");
    if (tag == "friends")
        line += " " + Elements(GameCenterStatics().s_FriendProfiles);
    if (tag == "board")
        line += BoardFields();
    s_Timeline.push_back(line);
}

void TaggedOnArray(TaggedScript* self, DravikObject* array)
{
    s_Timeline.push_back(Text(self->tag) + " " + Elements(reinterpret_cast<DravikArray*>(array)));
}

const DravikFieldDefinition kTaggedFields[] = {{"tag", "System.String", offsetof(TaggedScript, tag)}};
const DravikMethodDefinition kTaggedMethods[] = {
    {"OnBool", "System.Void", "System.Boolean", kDravikMethodPublic, DravikInstanceThunkFor<&TaggedOnBool>},
    {"OnArray", "System.Void", "System.Object", kDravikMethodPublic, DravikInstanceThunkFor<&TaggedOnArray>},
};
const DravikClassDefinition kTestClasses[] = {
    {"RequestTests", "Tagged", nullptr, kDravikClassPublic, sizeof(TaggedScript), kTaggedFields, kTaggedMethods},
};

DravikClass* TaggedClass()
{
    return dravik_class_from_name(dravik_image_loaded("GameCenterRequestTests.dll"), "RequestTests", "Tagged");
}

DravikObject* Tagged(const char* tag, const std::string& delegateType, const char* method)
{
    auto* tagged = reinterpret_cast<TaggedScript*>(dravik_object_new(TaggedClass()));
    tagged->tag = dravik_string_new(tag);
    return dravik_delegate_new(dravik_class_from_type(dravik_type_from_name(delegateType.c_str(), nullptr)), &tagged->header,
                               dravik_class_get_method_from_name(TaggedClass(), method, 1));
}

// Action<bool> and Action<IX[]>; each made afresh, held by the request.
ScriptingObjectPtr Bool(const char* tag)
{
    return reinterpret_cast<ScriptingObjectPtr>(Tagged(tag, "System.Action`1<System.Boolean>", "OnBool"));
}
ScriptingObjectPtr Array(const char* tag, const char* element)
{
    return reinterpret_cast<ScriptingObjectPtr>(
        Tagged(tag, std::string("System.Action`1<VorlaEngine.SocialPlatforms.") + element + "[]>", "OnArray"));
}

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
    // GameKit's handlers on threads of their own.
    bool ownThread = false;
};

// Its name, not its bytes, in test listings.
void PrintTo(const Scenario& scenario, std::ostream* out)
{
    *out << scenario.name;
}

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

void StartQuery(ScriptingArrayPtr ids, int from, int count, int playerScope, int timeScope = gamekit::GKLeaderboardTimeScopeAllTime)
{
    ScriptingImagePtr image = scripting_domain_assembly_open(scripting_domain_get(), kGameCenterAssembly);
    auto* query = reinterpret_cast<GcLeaderboardScript*>(scripting_object_new(scripting_class_from_name(image, kGameCenterNamespace, "GcLeaderboard")));
    query->m_GenericLeaderboard =
        reinterpret_cast<LeaderboardScript*>(scripting_object_new(scripting_class_from_name(image, "VorlaEngine.SocialPlatforms", "Leaderboard")));
    s_BoardObject.ReleaseAndClear();
    s_BoardObject.AcquireStrong(reinterpret_cast<ScriptingObjectPtr>(query));
    s_Board = new GcLeaderboard();
    s_Timeline.push_back(std::string("loading before ") + (s_Board->Loading() ? "true" : "false"));
    s_Board->RegisterManagedSelf(s_BoardObject.GetCachedObject());
    s_Board->CreateAndLoadScores(ids, "hs", from, count, playerScope, timeScope, Bool("board"));
    s_Timeline.push_back(std::string("loading after ") + (s_Board->Loading() ? "true" : "false"));
}

class RequestsController : public VorlaAppController
{
public:
    explicit RequestsController(const Scenario& scenario) : m_Scenario(scenario) {}

    void repaintDisplayLink() override
    {
        ++s_Tick;
        if (s_Tick == 1)
            dravik_image_add_classes(dravik_image_register("GameCenterRequestTests.dll"), kTestClasses);
        for (const Step& step : m_Scenario.steps)
        {
            if (step.frame == s_Tick)
                step.run();
        }
        VorlaAppController::repaintDisplayLink();
    }

    const Scenario& m_Scenario;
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
    gamekit::SetHandlersOnOwnThread(scenario.ownThread);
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

void LoadAchievements() { GcAchievement::LoadAchievements(Array("achievements", "IAchievement")); }
std::function<void()> Report(const char* identifier, double progress)
{
    return [identifier, progress] { GcAchievement::ReportProgress(identifier, progress, Bool("progress")); };
}
// What GameKit keeps now, and the cached object's progress.
std::function<void()> Kept(const char* identifier)
{
    return [identifier] {
        std::string kept = ReadFile(gamekit::ReportsFolder() + "/achievements.txt");
        for (char& c : kept)
            c = c == '\t' ? ' ' : c == '\n' ? ';' : c;
        char cached[32];
        std::snprintf(cached, sizeof(cached), "%g", (*achievementCache)[identifier]->percentComplete);
        s_Timeline.push_back("kept " + kept + " cached " + cached);
    };
}

const char* const kPlayers = "local G:42 Ann\nplayer G:7 friend Bo\nplayer G:8 other Cy\nplayer G:9 friend Di\n";
// Bo's photo is 8 x 6, Cy's 4 x 2; Di has none.
const char* const kPlayersWithPhotos = "local G:42 Ann\nplayer G:7 friend Bo\nplayer G:8 other Cy\nplayer G:9 friend Di\n"
                                       "player-photo G:7 @/a.png\nplayer-photo G:8 @/b.png\n";
// 86400 is 1970-01-02.
const char* const kKeptAt60 = "a\t60\t86400\n";
const char* const kKeptAt100 = "a\t100\t86400\n";

const Scenario kScenarios[] = {
    // 50 under the cached 60 is refused without asking GameKit (the kept
    // date stays); 70 updates the cached object and reports it.
    {"ProgressUnderTheCachedValueIsRefusedOverItReported", "local G:42 Ann\n", {{"achievements.txt", kKeptAt60}},
     {{2, LoadAchievements}, {4, Report("a", 50)}, {6, Kept("a")}, {8, Report("a", 70)}, {11, Kept("a")}},
     {"achievements 1 [a 60 at 86400]", "progress false", "kept a 60 86400; cached 60", "progress true",
      "kept a 70 1000000; cached 70"},
     {"Nr 0: a - 0 - 1970-01-02 00:00:00 +0000\n"}, "a\t70\t1000000\n"},
    // GameKit refusing the report or the reset answers 0.
    {"FailedReportAndResetAnswerFalse", "local G:42 Ann\nerror report-achievement Offline\nerror reset-achievements Offline\n",
     {{"achievements.txt", kKeptAt60}},
     {{2, Report("a", 70)},
      {6, [] {
           GameCenterStatics().s_ResetCallback = reinterpret_cast<DravikObject*>(Bool("reset"));
           GcAchievement::ResetAllAchievements();
       }}},
     {"progress false", "reset false"}, {}, kKeptAt60},
    // A cached completed achievement stays refused after a reset, until
    // achievements are loaded again.
    {"CompletedStaysRefusedAfterResetUntilReloaded", "local G:42 Ann\n", {{"achievements.txt", kKeptAt100}},
     {{2, LoadAchievements},
      {4, [] {
           GameCenterStatics().s_ResetCallback = reinterpret_cast<DravikObject*>(Bool("reset"));
           GcAchievement::ResetAllAchievements();
       }},
      {7, Report("a", 120)},
      {10, LoadAchievements},
      {12, Report("a", 30)}},
     {"achievements 1 [a 100 completed at 86400]", "reset true", "progress false", "achievements 0", "progress true"}, {},
     "a\t30\t1000000\n"},
    // The first report without a cache loads every achievement first and
    // builds the cache from them; an identifier not in it is added.
    {"FirstProgressLoadsTheCacheFirst", "local G:42 Ann\n", {{"achievements.txt", kKeptAt60}},
     {{2, Report("a", 50)},
      {5, [] {
           GcAchievement::ShowDefaultAchievementBanner(true);
           GcAchievement::ReportProgress("b", 10, Bool("progress"));
       }},
      {8, Report("b", 10)},
      // The banner flag went with the report made after it was set.
      {10, [] {
           s_Timeline.push_back(std::string("banner a ") + ((*achievementCache)["a"]->showsCompletionBanner ? "on" : "off") + ", b " +
                                ((*achievementCache)["b"]->showsCompletionBanner ? "on" : "off"));
       }}},
     {"progress false", "progress true", "progress false", "banner a off, b on"}, {}, "a\t60\t86400\nb\t10\t1000000\n"},
    {"FailedLoadsAnswerEmptyAndLeaveNoCache", "local G:42 Ann\nerror achievements Offline\n", {{"achievements.txt", kKeptAt60}},
     {{2, LoadAchievements}, {4, Report("a", 50)}},
     {"achievements 0", "progress false"}, {"Failed to load achievements Offline\n"}, kKeptAt60},
    // Three descriptions: the answer comes after the third image handler,
    // with every image in place.
    {"ThreeDescriptionsAnswerAfterTheThirdImage",
     "achievement a 10 shown A one\nachieved got it\nunachieved not yet\nimage @/a.png\nachievement b 20 hidden B\nimage "
     "@/b.png\nachievement c 5 shown C\nimage @/a.png\n",
     {},
     {{2, [] { GcAchievementDescription::LoadAchievementDescriptions(Array("descriptions", "IAchievementDescription")); }}},
     {"descriptions 3 [a 'A one' got it / not yet points 10 8x6] [b 'B' null / null hidden points 20 4x2] [c 'C' null / null points 5 8x6]"}},
    // A failed image sends none but counts towards the answer.
    {"FailedImageCountsTowardsTheAnswer", "achievement a 10 shown A\nimage @/missing.png\nachievement b 20 shown B\nimage @/b.png\n", {},
     {{2, [] { GcAchievementDescription::LoadAchievementDescriptions(Array("descriptions", "IAchievementDescription")); }}},
     {"descriptions 2 [a 'A' null / null points 10 no image] [b 'B' null / null points 20 4x2]"}},
    {"NoDescriptionsAnswerEmpty", "local G:42 Ann\n", {},
     {{2, [] { GcAchievementDescription::LoadAchievementDescriptions(Array("descriptions", "IAchievementDescription")); }}},
     {"descriptions 0"}},
    {"FailedDescriptionsAnswerEmpty", "achievement a 10 shown A\nerror descriptions No network\n", {},
     {{2, [] { GcAchievementDescription::LoadAchievementDescriptions(Array("descriptions", "IAchievementDescription")); }}},
     {"descriptions 0"}, {"Failed to load achievement descriptions No network\n"}},
    // Friends: every player counts as a friend; each photo replaces the
    // placeholder of its own player (without one, neither image nor error
    // converts at 0 x 0).
    {"FriendsWithTheirPhotos", kPlayersWithPhotos, {}, {{2, [] { GcLocalUser::GetInstance()->LoadFriends(Bool("friends")); }}},
     {"friends true 2 [G:7 Bo friend 8x6] [G:9 Di friend 0x0]"}},
    // The friends' load error is not looked at: no list, and still true.
    {"FailedFriendsLoadAnswersTrue", "local G:42 Ann\nplayer G:7 friend Bo\nerror friends Offline\n", {},
     {{2, [] { GcLocalUser::GetInstance()->LoadFriends(Bool("friends")); }}}, {"friends true 0"}},
    // Handlers off the main thread answer at once there and queue the rest
    // for the player loop.
    {"DescriptionsHandledOffTheMainThread", "achievement a 10 shown A\nimage @/a.png\nachievement b 20 shown B\nimage @/b.png\n", {},
     {{2, [] { GcAchievementDescription::LoadAchievementDescriptions(Array("descriptions", "IAchievementDescription")); }}},
     {"descriptions 2 [a 'A' null / null points 10 8x6] [b 'B' null / null points 20 4x2]"}, {}, "", false, true},
    {"NoFriendsAnswerTrue", "local G:42 Ann\n", {}, {{2, [] { GcLocalUser::GetInstance()->LoadFriends(Bool("friends")); }}},
     {"friends true 0"}},
    // Older systems list the friends' identifiers; their players load next.
    {"FriendsThroughIdentifiersOnOlderSystems", kPlayers, {}, {{2, [] { GcLocalUser::GetInstance()->LoadFriends(Bool("friends")); }}},
     {"friends true 2 [G:7 Bo friend 0x0] [G:9 Di friend 0x0]"}, {}, "", true},
    // Players by identifier: friendship from the friends' identifiers, or
    // from each player's own flag on older systems; unknown ids and null
    // elements are left out.
    {"UsersByIdentifierAreTestedAgainstTheFriends", kPlayersWithPhotos, {},
     {{2, [] { GcLocalUser::LoadUsers(StringArray({"G:8", "G:7", nullptr, "G:1"}), Array("users", "IUserProfile")); }}},
     {"users 2 [G:8 Cy 4x2] [G:7 Bo friend 8x6]"}},
    {"UsersByIdentifierOnOlderSystems", kPlayers, {},
     {{2, [] { GcLocalUser::LoadUsers(StringArray({"G:9", "G:8"}), Array("users", "IUserProfile")); }}},
     {"users 2 [G:9 Di friend 0x0] [G:8 Cy 0x0]"}, {}, "", true},
    // An empty list or no players found answers without clearing: the
    // script side hands back the previous load's players.
    {"NoUsersAnswerWithoutClearing", kPlayers, {},
     {{2, [] { GcLocalUser::LoadUsers(StringArray({"G:7"}), Array("users", "IUserProfile")); }},
      {5, [] { GcLocalUser::LoadUsers(StringArray({}), Array("users", "IUserProfile")); }},
      {8, [] { GcLocalUser::LoadUsers(StringArray({"G:5"}), Array("users", "IUserProfile")); }}},
     {"users 1 [G:7 Bo friend 0x0]", "users 1 [G:7 Bo friend 0x0]", "users 1 [G:7 Bo friend 0x0]"}},
    {"FailedUsersLoadAnswers", "local G:42 Ann\nplayer G:7 friend Bo\nerror players Offline\n", {},
     {{2, [] { GcLocalUser::LoadUsers(StringArray({"G:7"}), Array("users", "IUserProfile")); }}},
     {"users 0"}},
    // A report comes back from the one-board load, which asks for the
    // all-time top score only; 2^32 - 1 crosses as its two halves.
    {"OneBoardLoadAnswersTheTopScoreOnly", "local G:42 Ann\n",
     {{"scores.txt", "hs\tG:8\t4294967295\t86400\nhs\tG:7\t3\t0\nother\tG:7\t9999999999\t0\n"}},
     {{2, [] { GcScore::ReportScore(5, "hs", Bool("reported")); }}, {4, [] { GcScore::LoadScores("hs", Array("scores", "IScore")); }},
      {6, [] { GcScore::LoadScores("none", Array("scores", "IScore")); }}},
     {"reported true", "scores 1 [hs G:8 4294967295 as 4294967295 rank 1 at 86400]", "scores 0"},
     {"Nr 0: G:8 - 4294967295 - 1970-01-02 00:00:00 +0000\n"}},
    {"FailedScoreCallsAnswerFalseAndEmpty", "local G:42 Ann\nerror report-score Offline\nerror scores Offline\n", {},
     {{2, [] { GcScore::ReportScore(5, "hs", Bool("reported")); }}, {4, [] { GcScore::LoadScores("hs", Array("scores", "IScore")); }}},
     {"reported false", "scores 0"}, {"Failed to load scores Offline\n"}},
    // The query fills the script board, then its delegate hears; Loading
    // is false before the GameKit board exists and true while it loads.
    {"LeaderboardQueryFillsTheBoard", "local G:42 Ann\nplayer G:7 friend Bo\nplayer G:8 other Cy\nboard hs High scores\nerror players No\n",
     {{"scores.txt", "hs\tG:8\t30\t0\nhs\tG:42\t20\t86400\nhs\tG:7\t10\t0\n"}},
     {{2, [] { StartQuery(StringArray({}), 2, 5, gamekit::GKLeaderboardPlayerScopeGlobal); }}},
     {"loading before false", "loading after true",
      "board true scores 2 [hs G:42 20 as 20 rank 2 at 86400] [hs G:7 10 as 10 rank 3 at 0] local hs G:42 20 as 20 rank 2 at 86400 max "
      "range 3 title High scores"},
     // The empty filter loads no players (whose load would fail).
     {"Nr 0: G:42 - 20 - 1970-01-02 00:00:00 +0000\n", "Nr 1: G:7 - 10 - 1970-01-01 00:00:00 +0000\n"}},
    // A player filter ranks only those players; friends scope keeps the
    // local player and friends.
    {"LeaderboardQueryOfSomePlayers", "local G:42 Ann\nplayer G:7 friend Bo\nplayer G:8 other Cy\n",
     {{"scores.txt", "hs\tG:8\t30\t0\nhs\tG:42\t20\t0\nhs\tG:7\t10\t0\n"}},
     {{2, [] { StartQuery(StringArray({"G:8", "G:7"}), 1, 10, gamekit::GKLeaderboardPlayerScopeGlobal); }},
      {6, [] {
           delete s_Board;
           StartQuery(nullptr, 1, 10, gamekit::GKLeaderboardPlayerScopeFriendsOnly);
       }}},
     {"loading before false", "loading after false",
      "board true scores 2 [hs G:8 30 as 30 rank 1 at 0] [hs G:7 10 as 10 rank 2 at 0] local null max range 2 title null",
      "loading before false", "loading after true",
      "board true scores 2 [hs G:42 20 as 20 rank 1 at 0] [hs G:7 10 as 10 rank 2 at 0] local hs G:42 20 as 20 rank 1 at 0 max range 2 "
      "title null"}},
    // Failed player load: a plain board and the load goes on; failed scores
    // answer false and leave the board alone.
    {"LeaderboardQueryFailures", "local G:42 Ann\nerror players No network\nerror scores Offline\n", {{"scores.txt", "hs\tG:42\t20\t0\n"}},
     {{2, [] { StartQuery(StringArray({"G:7"}), 1, 10, gamekit::GKLeaderboardPlayerScopeGlobal); }}},
     {"loading before false", "loading after false", "board false scores null local null max range 0 title null"},
     {"Failed to init leaderboard with player ids No network\n", "Failed to load scores Offline\n"}},
    // The query's time scope reaches GameKit (today keeps the last day's
    // scores); a filter of players none of whom GameKit knows ranks nobody.
    {"LeaderboardQueryOfTodayAndOfUnknownPlayers", "local G:42 Ann\nplayer G:7 friend Bo\n",
     {{"scores.txt", "hs\tG:7\t30\t0\nhs\tG:42\t20\t999990\n"}},
     {{2, [] { StartQuery(nullptr, 1, 10, gamekit::GKLeaderboardPlayerScopeGlobal, gamekit::GKLeaderboardTimeScopeToday); }},
      {6, [] {
           delete s_Board;
           StartQuery(StringArray({"G:1"}), 1, 10, gamekit::GKLeaderboardPlayerScopeGlobal);
       }}},
     {"loading before false", "loading after true",
      "board true scores 1 [hs G:42 20 as 20 rank 1 at 999990] local hs G:42 20 as 20 rank 1 at 999990 max range 1 title null",
      "loading before false", "loading after false", "board true scores 0 local null max range 0 title null"}},
    // Disposed while its players load: the load still answers the delegate.
    {"LeaderboardDisposedWhileLoadingStillAnswers", "local G:42 Ann\nplayer G:7 friend Bo\n", {{"scores.txt", "hs\tG:7\t20\t0\n"}},
     {{2, [] {
          StartQuery(StringArray({"G:7"}), 1, 10, gamekit::GKLeaderboardPlayerScopeGlobal);
          delete s_Board;
          s_Board = nullptr;
      }}},
     {"loading before false", "loading after false", "board true scores 1 [hs G:7 20 as 20 rank 1 at 0] local null max range 1 title null"}},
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
