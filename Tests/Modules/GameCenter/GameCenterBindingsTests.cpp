// The social platform's internal calls and class table in whole player runs
// on the built folder, driven through GameCenterPlatform's script API from a
// test frame hook: sign-in answers (at once, or queued after the focus came
// back from a sign-in screen), the leaderboard query's native half, the
// module's registration, and a score reported in one run ranked first by the
// next run's leaderboard query over the same persistent folder.
#include "Classes/VorlaAppController.h"
#include "Modules/GameCenter/GameCenter.h"
#include "Modules/GameCenter/GameCenterBindings.h"
#include "Modules/GameCenter/GameCenterScriptingClasses.h"
#include "Modules/GameCenter/GameCenterScreens.h"
#include "Modules/GameCenter/GcRequests.h"
#include "Platform/GameKit/GameKit.h"
#include "Platform/GameKit/GameKitFile.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Platform/ManagedRuntime/DravikObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Modules/ModuleManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Transform/Transform.h"
#include "Scripts/Engine/SocialPlatforms/GameCenterScripts.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/ChildChecks.h"
#include "Tests/Support/TempFolder.h"

#include "Tests/Modules/GameCenter/FocusTimeline.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
using namespace VorlaEngineScripts;

// Ticks are counted by BindingsController: Start runs on tick 2, Finish on tick kFrames - 1 = 39,
// and RunScenario asks for kFrames + 1 = 41. Delayed answers must arrive between the two, so a
// scenario file with a longer delay needs more frames here.
constexpr int kFrames = 40;
// Global because the script listeners are static functions with no pointer to the controller. Each
// scenario runs in its own death-test child, so the list starts empty there.
std::vector<std::string> s_Timeline;
// True only while Invoke is inside a script call. A listener that runs then adds " inside" to its
// line, which tells an answer given at once from one delivered later.
bool s_InCall = false;
// Set by Start and cleared by Finish, so focus changes outside that span stay out of the compared
// timeline.
bool s_Recording = false;

// A null string reads as null and an empty one as nothing, so the two stay distinct in the
// timeline. A sign-in without an error string gives "signin true null".
std::string Text(DravikString* text)
{
    return text != nullptr ? dravik_string_to_utf8(text) : "null";
}

// The signature must stay in step with its row in kListenerMethods and with the Action type that
// SignIn asks Listener for.
void SignedIn(bool success, DravikString* error)
{
    s_Timeline.push_back(std::string("signin ") + (success ? "true " : "false ") + Text(error) + (s_InCall ? " inside" : ""));
}

void Reported(bool success)
{
    s_Timeline.push_back(std::string("reported ") + (success ? "true" : "false") + (s_InCall ? " inside" : ""));
}

void Loaded(bool success)
{
    s_Timeline.push_back(std::string("loaded ") + (success ? "true" : "false") + (s_InCall ? " inside" : ""));
}

// Listener creates its delegates with a null target, which only works for static methods.
constexpr uint32_t kStatic = kDravikMethodPublic | kDravikMethodStatic;
// Each row pairs a C++ function with its script signature as text. The thunk follows the
// function's C++ type, so a changed parameter has to be changed in the text as well.
const DravikMethodDefinition kListenerMethods[] = {
    {"SignedIn", "System.Void", "System.Boolean,System.String", kStatic, DravikThunkFor<&SignedIn>},
    {"Reported", "System.Void", "System.Boolean", kStatic, DravikThunkFor<&Reported>},
    {"Loaded", "System.Void", "System.Boolean", kStatic, DravikThunkFor<&Loaded>},
};
// The size is that of a bare object: the listeners keep no instance state and write to s_Timeline
// instead.
const DravikClassDefinition kClasses[] = {
    {"GcBindingTests", "Listeners", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kListenerMethods},
};

// Takes the full type name with its generic arguments, as in System.Action`1<System.Boolean>, so
// closed delegate types can be looked up by text.
DravikClass* ClassNamed(const char* fullName)
{
    return dravik_class_from_type(dravik_type_from_name(fullName, nullptr));
}

// Binds one of the kListenerMethods to a delegate of the given type. The result is not rooted
// here; callers pass it to Hold, because an answer may come many frames later.
DravikObject* Listener(const char* delegateType, const char* method)
{
    // The image is registered on the first call only; later calls reuse it, so the listener class
    // is not added twice.
    static DravikImage* const image = [] {
        DravikImage* i = dravik_image_register("GameCenterBindingsTests.dll");
        dravik_image_add_classes(i, kClasses);
        return i;
    }();
    DravikClass* listeners = dravik_class_from_name(image, "GcBindingTests", "Listeners");
    return dravik_delegate_new(ClassNamed(delegateType), nullptr, dravik_class_get_method_from_name(listeners, method, -1));
}

// The platform method of that name whose parameter `index` has that type.
DravikMethod* PlatformMethod(const char* name, int index, const char* parameterType)
{
    // The name alone is not enough where a method is overloaded. For "Authenticate" with index 1,
    // the type of the second parameter picks the overload taking the two-argument delegate. The
    // parameter count is tested before the type is read, so shorter overloads are skipped, and the
    // first match wins.
    for (DravikMethod* method : dravik_class_get_methods(ScriptClassOf<GameCenterPlatformScript>()))
        if (std::strcmp(dravik_method_get_name(method), name) == 0 && dravik_method_get_param_count(method) > index &&
            dravik_type_get_name(dravik_method_get_param_type(method, index)) == parameterType)
            return method;
    return nullptr;
}

// Grows for the whole run and is never cleared, so the checks that read its size depend on their
// order.
std::vector<std::string> s_LookupErrors;
int s_TypeMismatches = 0;
// Installed by RunScenario as the log handler; it sorts messages by their text. Lookup failures
// are kept whole for Logged, while type mismatches of this module's calls are only counted.
bool CountLookupErrors(LogType, const char* format, va_list args)
{
    char buffer[1024];
    // Longer messages are cut to 1023 characters, so the phrases searched for must lie within that
    // part.
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    if (std::strstr(buffer, "Unable to find") != nullptr)
        s_LookupErrors.push_back(buffer);
    if (std::strstr(buffer, "SocialPlatforms.GameCenter") != nullptr && std::strstr(buffer, "is defined as") != nullptr)
        ++s_TypeMismatches;
    return false;
}

// Looks for the text anywhere in a kept message, so whatever the log puts before or after it does
// not matter.
bool Logged(const std::string& line)
{
    for (const std::string& logged : s_LookupErrors)
        if (logged.find(line) != std::string::npos)
            return true;
    return false;
}

void OnFocus(void*, int, MessageData& data)
{
    // The observer is registered before the run starts, so it also hears changes that come before
    // Start; those are dropped here.
    if (s_Recording)
        RecordFocusChange(data.GetBool(), s_Timeline);
}

// Gives the registration the parameterless form that the initializedPreloadedPlugins callback
// takes.
void ObserveFocus()
{
    ObservePlayerFocus(&OnFocus);
}

// A macro rather than a constant, because it is joined to the literals that follow it at compile
// time, also inside VORLA_INTERNAL_CALL.
#define GC_CALL "VorlaEngine.SocialPlatforms.GameCenter."
// Each call's resolution text, as the script stubs name it.
const char* const kResolutionTexts[] = {
    GC_CALL "GameCenterPlatform::Internal_Authenticate()",
    GC_CALL "GameCenterPlatform::Internal_Authenticated()",
    GC_CALL "GameCenterPlatform::Internal_UserName()",
    GC_CALL "GameCenterPlatform::Internal_UserID()",
    GC_CALL "GameCenterPlatform::Internal_Underage()",
    GC_CALL "GameCenterPlatform::Internal_UserImage()",
    GC_CALL "GameCenterPlatform::Internal_LoadFriends(System.Object)",
    GC_CALL "GameCenterPlatform::Internal_LoadAchievementDescriptions(System.Object)",
    GC_CALL "GameCenterPlatform::Internal_LoadAchievements(System.Object)",
    GC_CALL "GameCenterPlatform::Internal_ReportProgress(System.String,System.Double,System.Object)",
    GC_CALL "GameCenterPlatform::Internal_ReportScore(System.Int64,System.String,System.Object)",
    GC_CALL "GameCenterPlatform::Internal_LoadScores(System.String,System.Object)",
    GC_CALL "GameCenterPlatform::Internal_ShowAchievementsUI()",
    GC_CALL "GameCenterPlatform::Internal_ShowLeaderboardUI()",
    GC_CALL "GameCenterPlatform::Internal_LoadUsers(System.String[],System.Object)",
    GC_CALL "GameCenterPlatform::Internal_ResetAllAchievements()",
    GC_CALL "GameCenterPlatform::Internal_ShowDefaultAchievementBanner(System.Boolean)",
    GC_CALL "GameCenterPlatform::Internal_ShowSpecificLeaderboardUI(System.String,System.Int32)",
    GC_CALL "GcLeaderboard::Internal_LoadScores(System.String,System.Int32,System.Int32,System.String[],System.Int32,System.Int32,System.Object)",
    GC_CALL "GcLeaderboard::Loading()",
    GC_CALL "GcLeaderboard::Dispose()",
};

// What Start does after signing in. The sign-in itself happens for every value.
enum class Drive
{
    kSignIn,          // Authenticate with the two-argument delegate
    kQueryDisposed,   // a leaderboard query, then its Dispose twice
    kReportScore,     // sign in, report 1234 and 99 to "high"
    kQueryBoard,      // sign in, load the "high" board
    kScreenAndBanner, // a named board's screen, the completion banner
};

// One player run: its input, the calls to make and the exact lines expected, compared in order and
// in number.
struct Scenario
{
    // Also the suffix of the parameterized test's name, where gtest accepts only letters, digits
    // and underscores and wants no duplicates.
    const char* name;
    // For kSignIn the first line has to be "local", an id and an alias, because RunScenario takes
    // the expected user name from it.
    const char* gameKitFile;   // null: no GameKit
    Drive drive;
    std::vector<std::string> timeline;
};

// Its name, not its bytes, in test listings.
void PrintTo(const Scenario& scenario, std::ostream* out)
{
    *out << scenario.name;
}

// The table as built by the run's first callback, and again after a clean-up.
void CheckTable(std::vector<std::string>& failures)
{
    // Failures are collected instead of ending the run, so one run reports all of them through the
    // controller.
    auto check = [&failures](bool ok, const std::string& what) {
        if (!ok)
            failures.push_back(what);
    };
    // Peek does not build the table, so it has to come before the first Get: that would build the
    // table itself and hide a callback that never did.
    const GameCenterScriptingClasses* built = PeekGameCenterScriptingClasses();
    check(built != nullptr, "the first callback built the table");
    if (built == nullptr)
        return;
    // Reads the table as a plain array of pointers so that new entries are covered without a
    // change here. This holds only while every member has the size of a pointer.
    const void* const* slots = reinterpret_cast<const void* const*>(built);
    int empty = 0;
    for (size_t i = 0; i < sizeof(GameCenterScriptingClasses) / sizeof(void*); ++i)
        empty += slots[i] == nullptr;
    check(empty == 0, std::to_string(empty) + " empty entries");
    check(reinterpret_cast<uintptr_t>(built) % 16 == 0, "16-byte alignment");
    check(built->gameCenterPlatform == ScriptClassOf<GameCenterPlatformScript>() &&
              built->gcScoreData == ScriptClassOf<GcScoreDataScript>() && built->gcAchievementData == ScriptClassOf<GcAchievementDataScript>(),
          "the classes are the module's");
    // Get returns a table that already exists, so only an emptied one shows that the next use
    // builds it again.
    CleanupGameCenterScriptingClasses();
    check(PeekGameCenterScriptingClasses() == nullptr, "clean-up empties the table");
    check(GetGameCenterScriptingClasses().gameCenterPlatform == ScriptClassOf<GameCenterPlatformScript>(), "the next use builds it again");
    // This has to stand before the assembly is taken away: the errors provoked below go into the
    // same list, and their count of 26 assumes it was empty until then.
    check(s_LookupErrors.empty(), std::to_string(s_LookupErrors.size()) + " lookup errors with the module's assembly");

    // The script manager without the module's assembly: every entry is
    // reported missing and left empty.
    MonoManager& scripts = GetMonoManager();
    // A copy, since the manager's own list is replaced below and the full one is needed again to
    // restore it.
    const dynamic_array<core::string> names = scripts.GetAssemblyNames();
    dynamic_array<core::string> without(kMemTempAlloc);
    for (const core::string& name : names)
        if (name != "VorlaEngine.GameCenterModule.dll")
            without.push_back(name);
    scripts.SetAssemblyNames(without);
    scripts.LoadAssemblies();
    // The table built a moment ago still holds the classes found earlier. Without this clean-up
    // the Get below would return it and look nothing up.
    CleanupGameCenterScriptingClasses();
    const GameCenterScriptingClasses& missing = GetGameCenterScriptingClasses();
    check(missing.gameCenterPlatform == nullptr && missing.triggerUsersCallbackWrapper == nullptr && missing.gcUserProfileData == nullptr,
          "missing entries stay empty");
    // The number follows the lookups made while the table is filled, so it changes when an entry
    // is added or removed.
    check(s_LookupErrors.size() == 26, std::to_string(s_LookupErrors.size()) + " lookup errors without the module's assembly");
    // A method is reported under its own name even when its class was not found, so both kinds of
    // message are expected here.
    check(Logged("Unable to find type [VorlaEngine.GameCenterModule.dll]VorlaEngine.SocialPlatforms.GameCenter.GameCenterPlatform") &&
              Logged("Unable to find method AuthenticateCallbackWrapper in "
                     "[VorlaEngine.GameCenterModule.dll]VorlaEngine.SocialPlatforms.GameCenter.GameCenterPlatform") &&
              Logged("Unable to find type [VorlaEngine.GameCenterModule.dll]VorlaEngine.SocialPlatforms.GameCenter.GcScoreData"),
          "the missing class and method are named");
    // The managed domain's clear and fill lists carry the module's pair: the
    // table goes with the domain and comes back with it, without a use.
    RunModuleScriptingClassesClear();
    check(PeekGameCenterScriptingClasses() == nullptr, "the domain's clear list frees the table");
    // The names go back before the assemblies load, and the rebuild comes last because it searches
    // the loaded ones. The full list is in place again for the checks that follow.
    scripts.SetAssemblyNames(names);
    scripts.LoadAssemblies();
    scripts.RebuildCommonScriptingClasses();
    // Peek again, so that a table found here can only come from the rebuild and not from this
    // check.
    const GameCenterScriptingClasses* refilled = PeekGameCenterScriptingClasses();
    check(refilled != nullptr && refilled->gameCenterPlatform == ScriptClassOf<GameCenterPlatformScript>() &&
              refilled->gcUserProfileData == ScriptClassOf<GcUserProfileDataScript>(),
          "the domain's fill list builds it again, found with the assembly back");
}

// The module's entries with the module manager and the player loop, and
// every call resolving by its full text and by its name alone.
void CheckRegistration(std::vector<std::string>& failures)
{
    auto check = [&failures](bool ok, const std::string& what) {
        if (!ok)
            failures.push_back(what);
    };
    check(ModuleManager::Get()->GetRegisterInternalCallsCallbacks().IsRegistered(&RegisterModuleICalls_GameCenter),
          "the internal-call entry is registered");
    check(gPlayerLoopCallbacks.PostLateUpdate.ExecuteGameCenterCallbacks == &GameCenter::ExecuteGameCenterCallbacks, "the player-loop step");
    for (const char* text : kResolutionTexts)
    {
        // Cuts the text at its parameter list: "GcLeaderboard::Dispose()" becomes
        // "GcLeaderboard::Dispose".
        const std::string name(text, std::strchr(text, '(') - text);
        const void* full = scripting_lookup_internal_call(text);
        // Both forms must give the same function; two different non-null results would fail too.
        check(full != nullptr && full == scripting_lookup_internal_call(name.c_str()), std::string("resolves ") + text);
    }
    // Every stub linked in calls through the type its call is registered with.
    CheckInternalCallSites();
    // The count comes from CountLookupErrors, which sees the messages logged by the call above.
    check(s_TypeMismatches == 0, std::to_string(s_TypeMismatches) + " stubs call through another type");
}

// Registered under the user-name call once the stub has made its first call.
ScriptingStringPtr ReplacedUserName()
{
    return scripting_string_new("replaced");
}

// A stub resolves its call once and keeps what it found: a registration made
// after its first call reaches only call sites that have not resolved yet.
void CheckCachedStub(std::vector<std::string>& failures)
{
    DravikMethod* stub = dravik_class_get_method_from_name(ScriptClassOf<GameCenterPlatformScript>(), "Internal_UserName", 0);
    // The result is put in quotes, so an empty name reads '' and cannot be confused with a thrown
    // exception, which has none.
    auto throughStub = [stub] {
        DravikObject* exception = nullptr;
        DravikObject* result = stub != nullptr ? dravik_runtime_invoke(stub, nullptr, nullptr, &exception) : nullptr;
        return exception != nullptr ? std::string("exception") : "'" + Text(reinterpret_cast<DravikString*>(result)) + "'";
    };
    // The first call must come before the replacement, because it is what makes the stub resolve
    // and keep the module's function.
    const std::string first = throughStub();
    scripting_add_internal_call<&ReplacedUserName>(GC_CALL "GameCenterPlatform::Internal_UserName");
    const std::string second = throughStub();
    // This call site runs here for the first time, after the replacement, so it resolves to the
    // new function while the stub still answers with the old one.
    const std::string unresolved = "'" + Text(VORLA_INTERNAL_CALL(DravikString*, GC_CALL "GameCenterPlatform::Internal_UserName()")) + "'";
    // Registers the module's own call once more, so the replacement is not left behind for later
    // lookups.
    Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_UserName();
    if (first != "''" || second != "''" || unresolved != "'replaced'")
        failures.push_back("the stub's calls " + first + " then " + second + ", a new call site " + unresolved);
}

// Drives a scenario from inside the running player. Start makes the script calls early, the frames
// between deliver the queued answers, and Finish gathers results into public members that
// RunScenario reads once the application has ended.
class BindingsController : public VorlaAppController
{
public:
    explicit BindingsController(const Scenario& scenario) : m_Scenario(scenario) {}

    void repaintDisplayLink() override
    {
        ++m_Tick;
        // Runs ahead of the base class's repaint, so the lines Start writes, up to "queued", come
        // before those of callbacks delivered during this tick.
        if (m_Tick == 2)
            Start();
        if (m_Tick == kFrames - 1)
            Finish();
        VorlaAppController::repaintDisplayLink();
    }

    // m_Platform, m_Board and the delegates are raw pointers on the C++ side. The strong handle
    // keeps the object from being collected for as long as the controller exists.
    DravikObject* Hold(DravikObject* object)
    {
        m_Held.emplace_back();
        m_Held.back().AcquireStrong(reinterpret_cast<ScriptingObjectPtr>(object));
        return object;
    }

    // Reference arguments are passed as the object pointer, value arguments as the address of a
    // variable. Instance calls go to m_Platform, so methods of other objects, such as the query's
    // Dispose, are invoked directly instead.
    DravikObject* Invoke(DravikMethod* method, std::vector<void*> params, bool isStatic = false)
    {
        DravikObject* exception = nullptr;
        s_InCall = true;
        DravikObject* result = dravik_runtime_invoke(method, isStatic ? nullptr : m_Platform, params.data(), &exception);
        s_InCall = false;
        // An exception becomes a timeline line, so it fails the comparison even if the caller
        // ignores the null result.
        if (exception != nullptr)
            s_Timeline.push_back("exception");
        return result;
    }

    void SignIn()
    {
        DravikObject* user = Invoke(dravik_class_get_method_from_name(ScriptClassOf<GameCenterPlatformScript>(), "get_localUser", 0), {});
        DravikObject* callback = Hold(Listener("System.Action`2<System.Boolean,System.String>", "SignedIn"));
        // The local user is the first argument and the delegate the second, hence index 1 in the
        // search.
        Invoke(PlatformMethod("Authenticate", 1, "System.Action`2<System.Boolean,System.String>"), {user, callback});
    }

    DravikObject* NewBoard(const char* id)
    {
        DravikObject* board = Hold(Invoke(dravik_class_get_method_from_name(ScriptClassOf<GameCenterPlatformScript>(), "CreateLeaderboard", 0), {}));
        // The id is written straight into the script object's field; a failed creation is passed
        // on as null.
        if (board != nullptr)
            reinterpret_cast<LeaderboardScript*>(board)->m_ID = dravik_string_new(id);
        return board;
    }

    void LoadBoard(DravikObject* board)
    {
        DravikObject* callback = Hold(Listener("System.Action`1<System.Boolean>", "Loaded"));
        Invoke(PlatformMethod("LoadScores", 1, "System.Action`1<System.Boolean>"), {board, callback});
    }

    // The query object the platform made for the last load.
    GcLeaderboardScript* LastQuery()
    {
        // The platform's static list holds references, so an element's address is a pointer to an
        // object pointer. The last element is the newest query; a missing or empty list gives
        // null.
        DravikObject* queries = GameCenterStatics().s_LeaderboardQueries;
        const int count = queries != nullptr ? dravik_list_count(queries) : 0;
        return count > 0 ? *static_cast<GcLeaderboardScript**>(dravik_list_element_addr(queries, count - 1)) : nullptr;
    }

    void Start()
    {
        // Set before the sign-in, because a sign-in screen takes the focus away and that change
        // belongs to the timeline.
        s_Recording = true;
        m_Platform = Hold(dravik_object_new(ScriptClassOf<GameCenterPlatformScript>()));
        DravikObject* exception = nullptr;
        // Allocation alone does not run the constructor; this call does.
        dravik_runtime_object_init(m_Platform, &exception);
        // The steps below need a signed-in player. Their scenarios use "signin signed-in", which
        // answers inside this call, so nothing has to wait for a later frame.
        SignIn();
        if (m_Scenario.drive == Drive::kQueryDisposed)
        {
            DravikObject* board = NewBoard("high");
            LoadBoard(board);
            GcLeaderboardScript* query = LastQuery();
            if (query == nullptr)
                s_Timeline.push_back("no query");
            else
            {
                // The platform's loading state of the board, and the query's
                // own Dispose, as script code reaches them.
                DravikMethod* getLoading = PlatformMethod("GetLoading", 0, "VorlaEngine.SocialPlatforms.ILeaderboard");
                DravikMethod* dispose = dravik_class_get_method_from_name(ScriptClassOf<GcLeaderboardScript>(), "Dispose", 0);
                // The result is a boxed bool. A null box reads as false, and if an exception
                // caused it Invoke has already added its line.
                auto loadingOf = [&] {
                    DravikObject* boxed = Invoke(getLoading, {board});
                    return boxed != nullptr && *static_cast<bool*>(dravik_object_unbox(boxed));
                };
                // Taken in the same tick as the load, while the file's latency still holds the
                // scores back, so true is expected here and false after the first Dispose.
                const bool loading = loadingOf();
                DravikObject* thrown = nullptr;
                dravik_runtime_invoke(dispose, query, nullptr, &thrown);
                const bool after = loadingOf();
                dravik_runtime_invoke(dispose, query, nullptr, &thrown);
                if (thrown != nullptr)
                    s_Timeline.push_back("exception");
                s_Timeline.push_back(std::string("loading ") + (loading ? "true" : "false") + ", after dispose " + (after ? "true" : "false") +
                                     (query->m_NativeLeaderboard == nullptr ? ", pointer zero" : ", pointer kept"));
            }
        }
        if (m_Scenario.drive == Drive::kReportScore)
        {
            // The board keeps each player's best.
            DravikObject* callback = Hold(Listener("System.Action`1<System.Boolean>", "Reported"));
            // The lower score goes last on purpose: if the latest report replaced the best one,
            // the next run would read 99 instead of 1234.
            for (int64_t value : {int64_t(1234), int64_t(99)})
                Invoke(PlatformMethod("ReportScore", 0, "System.Int64"), {&value, dravik_string_new("high"), callback});
        }
        if (m_Scenario.drive == Drive::kQueryBoard)
        {
            // Kept in a member because the scores arrive in a later frame; Finish reads them from
            // the board.
            m_Board = NewBoard("high");
            LoadBoard(m_Board);
        }
        if (m_Scenario.drive == Drive::kScreenAndBanner)
        {
            // Passed by address as the time scope, and expected back unchanged as "scope 1" in the
            // timeline.
            int32_t week = 1;
            Invoke(PlatformMethod("ShowLeaderboardUI", 0, "System.String"), {dravik_string_new("h\u00f6he \u2191"), &week}, true);
            bool banner = true;
            Invoke(PlatformMethod("ShowDefaultAchievementCompletionBanner", 0, "System.Boolean"), {&banner}, true);
            // The wrapper may not exist if no screen was opened; that case becomes "no board"
            // rather than a null access.
            const gamekit::GKGameCenterViewController* screen =
                GameCenter::m_LeaderboardWrapper ? GameCenter::m_LeaderboardWrapper->m_LeaderboardController.get() : nullptr;
            s_Timeline.push_back(screen == nullptr ? std::string("no board")
                                                   : "board '" + screen->leaderboardIdentifier() + "' scope " + std::to_string(screen->leaderboardTimeScope()) +
                                                         (GameCenter::GcAchievement::s_ShowBanner ? " banner" : " no banner"));
        }
        // Counts answers already waiting for the player-loop step. It is 0 even where "loaded
        // true" follows, because that answer has not reached the queue yet.
        s_Timeline.push_back("queued " + std::to_string(GameCenter::GetQueuedCallbackCount()));
    }

    void Finish()
    {
        // Comes first, so that focus changes while the application closes are not recorded.
        s_Recording = false;
        // Without GameKit the name is an empty script string, not null.
        DravikString* name = VORLA_INTERNAL_CALL(DravikString*, GC_CALL "GameCenterPlatform::Internal_UserName()");
        userName = name == nullptr ? "null" : "'" + Text(name) + "'";
        // These checks empty the table, reload the assemblies and provoke lookup errors, so they
        // are kept to one scenario, the one whose error list RunScenario does not test.
        if (m_Scenario.drive == Drive::kSignIn && m_Scenario.gameKitFile == nullptr)
        {
            CheckTable(failures);
            CheckRegistration(failures);
            // Last, because it replaces a registration that CheckRegistration looks up.
            CheckCachedStub(failures);
        }
        if (m_Board != nullptr)
        {
            const LeaderboardScript* board = reinterpret_cast<LeaderboardScript*>(m_Board);
            // A board whose scores never arrived has a null array. It counts as empty, and the
            // comparison in RunScenario then fails on the empty text.
            const uint32_t count = board->m_Scores != nullptr ? dravik_array_length(board->m_Scores) : 0;
            for (uint32_t i = 0; i < count; ++i)
            {
                const ScoreScript* score = *static_cast<ScoreScript**>(dravik_array_addr(board->m_Scores, sizeof(void*), i));
                // One entry per score, as in "G:42 1234 rank 1;", so an extra score shows up in
                // the comparison as well.
                scores += Text(score->m_UserID) + " " + std::to_string(score->m_Value) + " rank " + std::to_string(score->m_Rank) + ";";
            }
            if (board->m_LocalUserScore != nullptr)
                localScore = std::to_string(board->m_LocalUserScore->m_Value) + " rank " + std::to_string(board->m_LocalUserScore->m_Rank);
        }
    }

    // A reference, so the scenario must outlive the controller. It does, as RunScenario ends the
    // process before returning.
    const Scenario& m_Scenario;
    int m_Tick = 0;
    std::vector<ScriptingGCHandle> m_Held;
    DravikObject* m_Platform = nullptr;
    DravikObject* m_Board = nullptr;
    std::string userName;
    std::string scores;
    std::string localScore;
    std::vector<std::string> failures;
};

// Brackets keep the lines apart in a failure message, as in "[queued 0] [focus true] ".
std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "[" + line + "] ";
    return text;
}

// The player's own way in: the `--persistent` folder, then the `--gamekit`
// file read and installed over the persistent folder.
void RunScenario(const Scenario& scenario, const std::string& folder)
{
    // Collects failures over the whole run; only the exit status at the end carries them to the
    // parent process.
    ChildChecks check;
    // Set before the runtime starts, so that everything started below already sees the test's own
    // persistent folder.
    GetShellSystemInfoProvider().SetFolderOptions((folder + "/persistent").c_str(), nullptr, nullptr);
    shellprocesstest::StartRuntimeOnBuiltBundle();
    SetLogEntryHandler(&CountLookupErrors);
    shellprocesstest::InstallShell();
    // Registered before the application runs, because the callback fires during start-up and would
    // otherwise be missed.
    GlobalCallbacks::Get().initializedPreloadedPlugins.Register(&ObserveFocus);
    if (scenario.gameKitFile != nullptr)
    {
        const std::string path = folder + "/gamekit.txt";
        FILE* file = std::fopen(path.c_str(), "w");
        check(file != nullptr && std::fputs(scenario.gameKitFile, file) >= 0 && std::fclose(file) == 0, "the GameKit file written");
        gamekit::GameKitConfig config;
        std::string error;
        check(gamekit::LoadGameKitFile(path, config, error), error);
        // Installed over the same persistent folder in every run, which is how reported scores
        // reach a later process.
        gamekit::Install(config, GetShellSystemInfoProvider().GetPersistentDataPath().c_str());
    }
    // Not deleted here: its members are read after the application has ended, and the process
    // exits at the end of this function.
    BindingsController* controller = new BindingsController(scenario);
    const int status = shellprocesstest::RunApplication(*controller, kFrames + 1);
    check(status == 0, "the run's exit status");
    check(s_Timeline == scenario.timeline, "timeline " + Joined(s_Timeline));
    // The sign-in scenario without GameKit is left out because CheckTable provokes lookup errors
    // there.
    if (scenario.drive != Drive::kSignIn || scenario.gameKitFile != nullptr)
        check(s_LookupErrors.empty(), std::to_string(s_LookupErrors.size()) + " lookup errors");
    if (scenario.gameKitFile == nullptr)
        check(controller->userName == "''", "user name without GameKit " + controller->userName);
    else if (scenario.drive == Drive::kSignIn)
    {
        // The alias of the file's "local" line.
        const std::string local(scenario.gameKitFile, std::strchr(scenario.gameKitFile, '\n'));
        // For "local G:42 Ann" the search starts at 6, behind "local ", finds the space at 10 and
        // takes the rest from 11: "Ann". An alias with spaces would be taken whole.
        check(controller->userName == "'" + local.substr(local.find(' ', std::strlen("local ")) + 1) + "'", "user name " + controller->userName);
    }
    for (const std::string& failure : controller->failures)
        check(false, failure);
    if (scenario.drive == Drive::kQueryBoard)
    {
        check(controller->scores == "G:42 1234 rank 1;", "scores " + controller->scores);
        check(controller->localScore == "1234 rank 1", "local score " + controller->localScore);
    }
    // An answer still waiting here would mean that the player-loop step did not run or that the
    // run was too short.
    check(GameCenter::GetQueuedCallbackCount() == 0, "every queued call taken");
    // Ends the child without returning to gtest. Any failed check gives status 1, which the
    // parent's EXPECT_EXIT rejects.
    std::exit(check.failures == 0 ? 0 : 1);
}

// Timelines are exact. A line ending in "inside" was answered during the script call; one without
// it came in a later frame and so stands after "queued".
const Scenario kScenarios[] = {
    {"WithoutGameKitSignInAnswersInsideTheCall", nullptr, Drive::kSignIn,
     {"signin false GameCenter is not supported inside", "queued 0"}},
    // The name beyond ASCII comes back whole.
    {"SignedInAnswersAtOnce", "local G:42 \xc3\x84nne \xe2\x86\x91\nsignin signed-in\n", Drive::kSignIn, {"signin true null inside", "queued 0"}},
    // The focus comes back before the result is queued, so the answer follows it.
    {"SignInScreenDropsAndRestoresTheFocus", "local G:42 Ann\nsignin screen 0.1\n", Drive::kSignIn,
     {"queued 0", "focus false presented", "focus true", "signin true null"}},
    // Dispose while the scores are still on their way: no longer loading,
    // the pointer zero, and a second Dispose finds nothing to do. The
    // answer still arrives.
    {"LoadingAfterDisposeIsFalse", "local G:42 Ann\nsignin signed-in\nboard high High\nlatency 0.2\n", Drive::kQueryDisposed,
     {"signin true null inside", "loading true, after dispose false, pointer zero", "queued 0", "loaded true"}},
    // A text beyond ASCII reaches the screen as UTF-8, the time scope as
    // given; the banner flag is set.
    {"NamedBoardScreenAndBanner", "local G:42 Ann\nsignin signed-in\n", Drive::kScreenAndBanner,
     {"signin true null inside", "focus false presented", "board 'h\xc3\xb6he \xe2\x86\x91' scope 1 banner", "queued 0"}},
};

// Each run needs a fresh process, since the runtime and the lists above are global. The DeathTest
// suffix makes gtest run these suites before the others.
class GameCenterBindingsDeathTest : public ::testing::TestWithParam<Scenario>
{
};

TEST_P(GameCenterBindingsDeathTest, PlayerRun)
{
    const std::string folder = MakeTestFolder("gamecenter-bindings");
    // The folder is made in the parent, before the child points its runtime at it.
    ASSERT_EQ(mkdir((folder + "/persistent").c_str(), 0755), 0);
    // The empty pattern matches any error output, so only the exit status decides.
    EXPECT_EXIT(RunScenario(GetParam(), folder), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Social, GameCenterBindingsDeathTest, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

// A score reported through the script API in one run comes back ranked
// first from the next run's leaderboard query over the same persistent
// folder, where the stand-in keeps its reports.
TEST(GameCenterRoundTripDeathTest, ReportedScoreRanksFirstInTheNextRun)
{
    // One folder for both children. The files in it are all that passes from the first run to the
    // second, as each process starts with its own memory.
    const std::string folder = MakeTestFolder("gamecenter-roundtrip");
    ASSERT_EQ(mkdir((folder + "/persistent").c_str(), 0755), 0);
    const char* const file = "local G:42 Ann\nsignin signed-in\nboard high High scores\n";
    // Both reports are answered after Start has ended, so their lines follow "queued 0" and carry
    // no "inside".
    const Scenario report{"report", file, Drive::kReportScore, {"signin true null inside", "queued 0", "reported true", "reported true"}};
    const Scenario query{"query", file, Drive::kQueryBoard, {"signin true null inside", "queued 0", "loaded true"}};
    EXPECT_EXIT(RunScenario(report, folder), ::testing::ExitedWithCode(0), "");
    // Checked between the runs, so a missing file points to the reporting run and not to the
    // query.
    EXPECT_EQ(access((folder + "/persistent/GameKit/scores.txt").c_str(), R_OK), 0);
    EXPECT_EXIT(RunScenario(query, folder), ::testing::ExitedWithCode(0), "");
}
} // namespace
