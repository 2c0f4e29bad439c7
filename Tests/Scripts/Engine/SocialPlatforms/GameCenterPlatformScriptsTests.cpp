// The social platform's script side against small stand-ins for the native
// module's internal calls: the record converters, the answers of a player
// who is not signed in, the sign-in answer, the callbacks' arrays and the
// leaderboard query.
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Scripts/Engine/SocialPlatforms/GameCenterScripts.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace EngineScriptTests;
using namespace VorlaEngineScripts;

namespace
{
// Both are string literals so that the compiler joins them to the literal that follows: SP
// "ILeaderboard" is one full type name, usable in parameter lists and expected texts alike.
#define SP "VorlaEngine.SocialPlatforms."
#define GC "VorlaEngine.SocialPlatforms.GameCenter."

// 100 ns ticks since 0001-01-01 of 1970-01-01.
constexpr int64_t kEpochTicks = 621355968000000000;

std::vector<std::string> gCalls;
bool gSignedIn = false;
// Internal_Authenticate answers inside the call, as the module does without GameKit.
bool gAnswerInsideTheCall = false;
// Only its address is used, as a non-null native handle for a query that is loading.
int gNative = 0;

DravikClass* ClassOf(const char* nameSpace, const char* name)
{
    return dravik_class_from_name(dravik_image_loaded(kGameCenterAssembly), nameSpace, name);
}
DravikClass* Platform() { return ClassOf(kGameCenterNamespace, "GameCenterPlatform"); }
DravikClass* Social(const char* name) { return ClassOf("VorlaEngine.SocialPlatforms", name); }

std::string Text(DravikString* s)
{
    return s == nullptr ? "null" : "'" + dravik_string_to_utf8(s) + "'";
}

// The method with exactly these parameter types ("A,B").
DravikMethod* MethodOf(DravikClass* klass, const char* name, const std::string& parameters)
{
    // Name and parameter count are not enough here: Authenticate has two forms with two parameters
    // each, which differ only in the delegate's type. The type names are therefore joined with
    // commas, without spaces, and must match the wanted text exactly.
    for (DravikMethod* method : dravik_class_get_methods(klass))
    {
        if (std::string(dravik_method_get_name(method)) != name)
            continue;
        std::string types;
        for (int i = 0; i < dravik_method_get_param_count(method); ++i)
            types += (i ? "," : "") + dravik_type_get_name(dravik_method_get_param_type(method, i));
        if (types == parameters)
            return method;
    }
    // This marks the test as failed but does not stop it. Invoke then skips the call and hands
    // back an Outcome without a result, so callers that read the result assert on it first or rely
    // on the method being there.
    ADD_FAILURE() << name << "(" << parameters << ") not found";
    return nullptr;
}

// Arguments follow the runtime's calling form: a reference is passed as itself, a value type by
// its address, which is why tests keep numbers and flags in local variables. The target is null
// for static methods, and for a record struct it is the struct's address.
Outcome Invoke(DravikClass* klass, const char* name, const std::string& parameters, void* target, std::vector<void*> arguments = {})
{
    Outcome outcome;
    DravikMethod* method = MethodOf(klass, name, parameters);
    if (method != nullptr)
        outcome.result = dravik_runtime_invoke(method, target, arguments.empty() ? nullptr : arguments.data(), &outcome.exception);
    return outcome;
}

// ---- the recorder the delegates call ----

void OnBool(DravikString* tag, bool value)
{
    gCalls.push_back(dravik_string_to_utf8(tag) + " " + (value ? "true" : "false"));
}

void OnSignIn(bool value, DravikString* error)
{
    // Text writes a missing string as null and an empty one as '', so the two stay apart in the
    // recorded line.
    gCalls.push_back(std::string("signin ") + (value ? "true " : "false ") + Text(error));
}

void OnArray(DravikObject* array)
{
    if (array == nullptr)
    {
        gCalls.push_back("array null");
        return;
    }
    // The class is taken from the array itself, not from the delegate's declared type. An Action
    // over IAchievement[] can therefore record Achievement[], which tells a converted answer from
    // the empty interface array given without sign-in.
    gCalls.push_back("array " + dravik_class_get_full_name(dravik_object_get_class(array)) + " " +
                     std::to_string(dravik_array_length(reinterpret_cast<DravikArray*>(array))));
}

// The header has to stay first, because an object pointer from the runtime is reinterpreted as
// this struct. The tag lives in the delegate's target, so one method can serve many delegates and
// still show which of them ran.
struct TaggedScript
{
    DravikObject header;
    DravikString* tag;
};
void TaggedOnBool(TaggedScript* self, bool value)
{
    OnBool(self->tag, value);
}

constexpr uint32_t kStatic = kDravikMethodPublic | kDravikMethodStatic;
// The offset, like the instance size in the class table, comes from the struct itself, so the
// runtime's view follows any change to the native layout.
const DravikFieldDefinition kTaggedFields[] = {{"tag", "System.String", offsetof(TaggedScript, tag)}};
const DravikMethodDefinition kTaggedMethods[] = {
    {"OnBool", "System.Void", "System.Boolean", kDravikMethodPublic, DravikInstanceThunkFor<&TaggedOnBool>},
};
// OnArray takes System.Object so that one method fits delegates over any array type; a delegate
// may bind a method whose parameter is a base of its own.
const DravikMethodDefinition kRecorderMethods[] = {
    {"OnSignIn", "System.Void", "System.Boolean,System.String", kStatic, DravikThunkFor<&OnSignIn>},
    {"OnArray", "System.Void", "System.Object", kStatic, DravikThunkFor<&OnArray>},
};
const DravikClassDefinition kTestClasses[] = {
    {"SocialTests", "Tagged", nullptr, kDravikClassPublic, sizeof(TaggedScript), kTaggedFields, kTaggedMethods},
    {"SocialTests", "Recorder", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kRecorderMethods},
};
const char* const kOtherBoardInterfaces[] = {SP "ILeaderboard"};

DravikClass* TestClass(const char* name)
{
    // The static local runs the registration on the first call only, and later calls just look the
    // class up. Its result is kept, so a failed registration is reported by each test that asks
    // for a class.
    static const bool registered = [] {
        static const DravikClassDefinition withInterface[] = {
            {"SocialTests", "OtherBoardOfInterface", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, {}, {}, kOtherBoardInterfaces},
        };
        DravikImage* image = dravik_image_register("SocialPlatformTests.dll");
        return dravik_image_add_classes(image, kTestClasses) && dravik_image_add_classes(image, withInterface);
    }();
    EXPECT_TRUE(registered);
    return dravik_class_from_name(dravik_image_loaded("SocialPlatformTests.dll"), "SocialTests", name);
}

DravikClass* Generic(const char* name)
{
    // A constructed generic such as System.Action`1<System.Boolean> is written as a whole type
    // name, so it is resolved as a type first and the class is taken from that.
    return dravik_class_from_type(dravik_type_from_name(name, nullptr));
}

// Action<bool> that records "tag value".
DravikObject* BoolDelegate(const char* tag)
{
    auto* tagged = reinterpret_cast<TaggedScript*>(dravik_object_new(TestClass("Tagged")));
    tagged->tag = dravik_string_new(tag);
    return dravik_delegate_new(Generic("System.Action`1<System.Boolean>"), &tagged->header,
                               dravik_class_get_method_from_name(TestClass("Tagged"), "OnBool", 1));
}

DravikObject* SignInDelegate()
{
    // The target is null because the recorder's methods are static.
    return dravik_delegate_new(Generic("System.Action`2<System.Boolean,System.String>"), nullptr,
                               dravik_class_get_method_from_name(TestClass("Recorder"), "OnSignIn", 2));
}

DravikObject* ArrayDelegate(const char* element)
{
    // The joined name is a temporary that lives to the end of this statement, long enough for the
    // lookup. For IScore it reads System.Action`1<VorlaEngine.SocialPlatforms.IScore[]>.
    return dravik_delegate_new(Generic(("System.Action`1<" SP + std::string(element) + "[]>").c_str()), nullptr,
                               dravik_class_get_method_from_name(TestClass("Recorder"), "OnArray", 1));
}

// ---- stand-ins for the module's internal calls ----

void FakeAuthenticate()
{
    gCalls.push_back("Internal_Authenticate");
    // The answer is delivered while the script's Authenticate is still running, so it reaches a
    // delegate only if that was stored before the internal call was made.
    if (gAnswerInsideTheCall)
    {
        int32_t result = 0;
        DravikString* error = dravik_string_new("GameCenter is not supported");
        // The result is a value and goes by address; the error string is a reference and goes as
        // it is.
        void* params[] = {&result, error};
        dravik_runtime_invoke(dravik_class_get_method_from_name(Platform(), "AuthenticateCallbackWrapper", 2), nullptr, params, nullptr);
    }
}
bool FakeAuthenticated() { return gSignedIn; }
DravikString* FakeUserName() { return dravik_string_new(gSignedIn ? "Ann" : ""); }
DravikString* FakeUserID() { return dravik_string_new(gSignedIn ? "G:42" : ""); }
// Tied to the sign-in flag so that a true m_Underage on the user shows that this call was really
// read.
bool FakeUnderage() { return gSignedIn; }
DravikObject* FakeUserImage() { return nullptr; }
// The delegate is dropped and never answered. Tests that want an answer call the platform's
// callback methods themselves, as the native side would.
void FakeLoadAchievements(DravikObject*) { gCalls.push_back("Internal_LoadAchievements"); }
void FakeLoadFriends(DravikObject*) { gCalls.push_back("Internal_LoadFriends"); }
void FakeReportProgress(DravikString* id, double progress, DravikObject*)
{
    // std::to_string writes a double with six decimals, so 70 is recorded as 70.000000.
    gCalls.push_back("Internal_ReportProgress " + Text(id) + " " + std::to_string(progress));
}
void FakeShowAchievementsUI() { gCalls.push_back("Internal_ShowAchievementsUI"); }
void FakeResetAllAchievements() { gCalls.push_back("Internal_ResetAllAchievements"); }
void FakeBanner(bool value) { gCalls.push_back(std::string("Internal_ShowDefaultAchievementBanner ") + (value ? "true" : "false")); }
void FakeSpecificBoard(DravikString* id, int32_t timeScope)
{
    gCalls.push_back("Internal_ShowSpecificLeaderboardUI " + Text(id) + " " + std::to_string(timeScope));
}
void FakeQueryLoadScores(GcLeaderboardScript* self, DravikString* id, int32_t from, int32_t count, DravikArray* filter, int32_t userScope,
                         int32_t timeScope, DravikObject*)
{
    self->m_NativeLeaderboard = &gNative;
    gCalls.push_back("GcLeaderboard.Internal_LoadScores " + Text(id) + " " + std::to_string(from) + " " + std::to_string(count) + " " +
                     (filter == nullptr ? "null" : std::to_string(dravik_array_length(filter))) + " " + std::to_string(userScope) + " " +
                     std::to_string(timeScope));
}
bool FakeQueryLoading(GcLeaderboardScript* self) { return self->m_NativeLeaderboard != nullptr; }
// SetUp does not touch this switch; the test that turns it on for the finaliser turns it off again
// right after.
bool gDisposeThrows = false;
void FakeQueryDispose(GcLeaderboardScript* self)
{
    gCalls.push_back("Dispose");
    // The handle is cleared before the exception is raised, so a query counts as no longer loading
    // even when its disposal fails.
    self->m_NativeLeaderboard = nullptr;
    if (gDisposeThrows)
        dravik_raise_exception(dravik_get_exception_invalid_operation("dispose failed"));
}
// The profiles' textures: no native texture in these tests.
void FakeTextureCreate(DravikObject*, int32_t width, int32_t height, int32_t, bool, bool, intptr_t)
{
    // Making an empty profile ends up here, which is why Populate clears the list after filling
    // the local user.
    gCalls.push_back("texture " + std::to_string(width) + "x" + std::to_string(height));
}

void RegisterFakes()
{
    // Internal calls belong to the whole process, so they are registered once however many tests
    // run.
    static const bool registered = [] {
#define PLATFORM GC "GameCenterPlatform::"
        // The text has the form Namespace.Class::Method and has to match the script side's
        // declaration. The native signature comes from the function given as the template
        // argument.
        scripting_add_internal_call<&FakeAuthenticate>(PLATFORM "Internal_Authenticate");
        scripting_add_internal_call<&FakeAuthenticated>(PLATFORM "Internal_Authenticated");
        scripting_add_internal_call<&FakeUserName>(PLATFORM "Internal_UserName");
        scripting_add_internal_call<&FakeUserID>(PLATFORM "Internal_UserID");
        scripting_add_internal_call<&FakeUnderage>(PLATFORM "Internal_Underage");
        scripting_add_internal_call<&FakeUserImage>(PLATFORM "Internal_UserImage");
        scripting_add_internal_call<&FakeLoadAchievements>(PLATFORM "Internal_LoadAchievements");
        scripting_add_internal_call<&FakeLoadFriends>(PLATFORM "Internal_LoadFriends");
        scripting_add_internal_call<&FakeReportProgress>(PLATFORM "Internal_ReportProgress");
        scripting_add_internal_call<&FakeShowAchievementsUI>(PLATFORM "Internal_ShowAchievementsUI");
        scripting_add_internal_call<&FakeResetAllAchievements>(PLATFORM "Internal_ResetAllAchievements");
        scripting_add_internal_call<&FakeBanner>(PLATFORM "Internal_ShowDefaultAchievementBanner");
        scripting_add_internal_call<&FakeSpecificBoard>(PLATFORM "Internal_ShowSpecificLeaderboardUI");
#undef PLATFORM
        scripting_add_internal_call<&FakeQueryLoadScores>(GC "GcLeaderboard::Internal_LoadScores");
        scripting_add_internal_call<&FakeQueryLoading>(GC "GcLeaderboard::Loading");
        scripting_add_internal_call<&FakeQueryDispose>(GC "GcLeaderboard::Dispose");
        scripting_add_internal_call<&FakeTextureCreate>("VorlaEngine.Texture2D::Internal_Create");
        return true;
    }();
    (void)registered;
}

class GameCenterPlatformScripts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterFakes();
        gSignedIn = false;
        gAnswerInsideTheCall = false;
        gCalls.clear();
        platform = New(Platform());
    }

    // The local user as the native side reports it now.
    void Populate()
    {
        // A failed assertion returns from this helper only, not from the test that called it. A
        // test sets gSignedIn before calling Populate, since the user is filled from its value at
        // that moment.
        ASSERT_EQ(Call(Platform(), "PopulateLocalUser", nullptr).exception, nullptr);
        gCalls.clear();
    }

    LocalUserScript* LocalUser()
    {
        // This goes through the property getter rather than the static field, so it also creates a
        // missing user and refreshes one after sign-in.
        return reinterpret_cast<LocalUserScript*>(Invoke(Platform(), "get_localUser", "", platform).result);
    }

    DravikObject* platform = nullptr;
    LogCapture log;
};

TEST_F(GameCenterPlatformScripts, ScoreRecordsCombineTheHalvesWithTheLowOneUnsigned)
{
    struct Case
    {
        int32_t low, high;
        int64_t value;
    };
    // The value is high * 4294967296 plus the low half read as unsigned. {5, 1} gives 4294967296 +
    // 5 = 4294967301, and {-1, 0} gives 4294967295, where a sign-extended low half would give -1.
    for (const Case c : {Case{-1, 0, 4294967295LL}, Case{-1, -1, -1}, Case{5, 1, 4294967301LL}, Case{0, INT32_MIN, INT64_MIN}})
    {
        GcScoreDataScript record{dravik_string_new("high"), c.low, c.high, 86400, dravik_string_new("1,234"), dravik_string_new("G:7"), 3};
        const Outcome outcome = Invoke(ClassOf(kGameCenterNamespace, "GcScoreData"), "ToScore", "", &record);
        ASSERT_EQ(outcome.exception, nullptr) << outcome.ExceptionMessage();
        auto* score = reinterpret_cast<ScoreScript*>(outcome.result);
        EXPECT_EQ(score->m_Value, c.value) << c.low << " " << c.high;
        // The record's date is in seconds and a second has 10000000 ticks, so 86400 adds
        // 864000000000 ticks, exactly one day after the epoch.
        EXPECT_EQ(score->m_Date, kEpochTicks + 86400LL * 10000000);
        EXPECT_EQ(Text(score->m_LeaderboardID) + Text(score->m_FormattedValue) + Text(score->m_UserID), "'high''1,234''G:7'");
        EXPECT_EQ(score->m_Rank, 3);
    }
}

TEST_F(GameCenterPlatformScripts, AchievementRecordsDateFromTheEpochAndReadFlagsAsNonZero)
{
    // The completed flag is 2 on purpose: any non-zero value counts as set here, while the profile
    // further down, also given 2, is not a friend.
    GcAchievementDataScript record{dravik_string_new("first"), 50.5, 2, 0, 86400};
    const Outcome outcome = Invoke(ClassOf(kGameCenterNamespace, "GcAchievementData"), "ToAchievement", "", &record);
    ASSERT_EQ(outcome.exception, nullptr) << outcome.ExceptionMessage();
    auto* achievement = reinterpret_cast<AchievementScript*>(outcome.result);
    EXPECT_EQ(achievement->m_LastReportedDate, kEpochTicks + 86400LL * 10000000);
    EXPECT_TRUE(achievement->m_Completed);
    EXPECT_FALSE(achievement->m_Hidden);
    EXPECT_EQ(achievement->m_PercentCompleted, 50.5);
    // 1970-01-02 00:00:00 in the text form too.
    EXPECT_EQ(Call(Social("Achievement"), "ToString", achievement).String(), "first - 50.5 - True - False - 1970-01-02 00:00:00");

    GcUserProfileDataScript user{dravik_string_new("Bo"), dravik_string_new("G:9"), 2, nullptr};
    auto* profile = reinterpret_cast<UserProfileScript*>(Invoke(ClassOf(kGameCenterNamespace, "GcUserProfileData"), "ToUserProfile", "", &user).result);
    ASSERT_NE(profile, nullptr);
    // Only 1 is a friend; the state is always offline (3).
    EXPECT_FALSE(profile->m_IsFriend);
    EXPECT_EQ(profile->m_State, 3);
}

TEST_F(GameCenterPlatformScripts, NotSignedInRequestsAnswerAtOnceAndCallNothing)
{
    // Run while signed out, so a user left signed in by an earlier test cannot let the requests
    // through.
    Populate();
    DravikObject* board = Invoke(Platform(), "CreateLeaderboard", "", platform).result;
    DravikString* id = dravik_string_new("first");
    double progress = 50;
    Invoke(Platform(), "LoadAchievements", "System.Action`1<" SP "IAchievement[]>", platform, {ArrayDelegate("IAchievement")});
    Invoke(Platform(), "LoadAchievementDescriptions", "System.Action`1<" SP "IAchievementDescription[]>", platform,
           {ArrayDelegate("IAchievementDescription")});
    Invoke(Platform(), "LoadFriends", SP "ILocalUser,System.Action`1<System.Boolean>", platform, {nullptr, BoolDelegate("friends")});
    Invoke(Platform(), "ReportProgress", "System.String,System.Double,System.Action`1<System.Boolean>", platform,
           {id, &progress, BoolDelegate("progress")});
    Invoke(Platform(), "LoadScores", SP "ILeaderboard,System.Action`1<System.Boolean>", platform, {board, BoolDelegate("board")});
    // A missing delegate is never invoked.
    Invoke(Platform(), "LoadScores", SP "ILeaderboard,System.Action`1<System.Boolean>", platform, {board, nullptr});
    Invoke(Platform(), "ShowAchievementsUI", "", platform);
    const Outcome loading = Invoke(Platform(), "GetLoading", SP "ILeaderboard", platform, {board});
    EXPECT_FALSE(loading.Bool());
    // Each request with a delegate is answered straight away, with an empty array or false, and no
    // Internal_ entry appears. The second LoadScores adds nothing because its delegate is null.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"array " SP "IAchievement[] 0", "array " SP "IAchievementDescription[] 0", "friends false",
                                                "progress false", "board false"}));
    // Eight calls are refused: achievements, descriptions, friends, progress, the two score loads,
    // the achievements view and GetLoading. Creating the board is not among them.
    EXPECT_EQ(log.Count("Not signed in"), 8u) << log.Text();

    // These need no sign-in.
    Invoke(Platform(), "ResetAllAchievements", "System.Action`1<System.Boolean>", nullptr, {BoolDelegate("reset")});
    bool on = true;
    Invoke(Platform(), "ShowDefaultAchievementCompletionBanner", "System.Boolean", nullptr, {&on});
    int32_t week = 1;
    Invoke(Platform(), "ShowLeaderboardUI", "System.String," SP "TimeScope", nullptr, {id, &week});
    // The reset answer comes back whenever the native side gives it, and
    // the delegate stays for the next.
    bool result = true;
    Call(Platform(), "TriggerResetAchievementCallback", nullptr, {&result});
    result = false;
    Call(Platform(), "TriggerResetAchievementCallback", nullptr, {&result});
    // The list was not cleared after the refused requests, so the comparison skips their five
    // entries.
    EXPECT_EQ(std::vector<std::string>(gCalls.begin() + 5, gCalls.end()),
              (std::vector<std::string>{"Internal_ResetAllAchievements", "Internal_ShowDefaultAchievementBanner true",
                                        "Internal_ShowSpecificLeaderboardUI 'first' 1", "reset true", "reset false"}));
}

TEST_F(GameCenterPlatformScripts, SignInAnswerRefreshesTheLocalUserBeforeTheDelegateOnce)
{
    Populate();
    Invoke(Platform(), "Authenticate", SP "ILocalUser,System.Action`2<System.Boolean,System.String>", platform, {nullptr, SignInDelegate()});
    // The state changes between the request and its answer, so the user below can only be signed
    // in if the answer itself read it again.
    gSignedIn = true;
    int32_t result = 1;
    Call(Platform(), "AuthenticateCallbackWrapper", nullptr, {&result, nullptr});
    // GameKit reports again: the user is refreshed, no delegate is left.
    Call(Platform(), "AuthenticateCallbackWrapper", nullptr, {&result, nullptr});
    // Two answers arrive but only one signin entry is recorded, as the first answer uses up the
    // stored delegate. The missing error text reaches it as null, not as an empty string.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"Internal_Authenticate", "signin true null"}));
    LocalUserScript* user = LocalUser();
    EXPECT_TRUE(user->m_Authenticated);
    EXPECT_TRUE(user->m_Underage);
    EXPECT_EQ(Text(user->base.m_UserName) + Text(user->base.m_ID), "'Ann''G:42'");

    // The one-argument form drops the text; without GameKit the answer comes
    // inside the call.
    gSignedIn = false;
    gAnswerInsideTheCall = true;
    gCalls.clear();
    const Outcome outcome =
        Invoke(Platform(), "Authenticate", SP "ILocalUser,System.Action`1<System.Boolean>", platform, {nullptr, BoolDelegate("signin")});
    EXPECT_EQ(outcome.exception, nullptr) << outcome.ExceptionMessage();
    // The entry shows that the delegate was already stored when the answer came from within
    // Internal_Authenticate, and that the error text was left out on the way to the one-argument
    // form.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"Internal_Authenticate", "signin false"}));
    EXPECT_FALSE(LocalUser()->m_Authenticated);
}

TEST_F(GameCenterPlatformScripts, LocalUserIsMadeOnFirstReadAndFilledOnceSignedIn)
{
    // Earlier tests may have left a user in the static; without this the first read would not have
    // to make one.
    GameCenterStatics().s_LocalUser = nullptr;
    LocalUserScript* fresh = LocalUser();
    ASSERT_NE(fresh, nullptr);
    // The empty profile: default texts, offline, a 32 x 32 texture.
    EXPECT_EQ(Text(fresh->base.m_ID), "'0'");
    EXPECT_EQ(fresh->base.m_State, 3);
    // One texture for one profile, and nothing before it: making the platform object in SetUp
    // creates no user.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"texture 32x32"}));
    EXPECT_EQ(LocalUser(), fresh);
    // No Populate and no answer follows, so the new id below comes from the getter reading the
    // native side on its own.
    gSignedIn = true;
    EXPECT_EQ(Text(LocalUser()->base.m_ID), "'G:42'");
}

TEST_F(GameCenterPlatformScripts, ProfileArraysKeepTheirObjectsWhileTheLengthMatches)
{
    int32_t two = 2;
    Call(Platform(), "ClearFriends", nullptr, {&two});
    DravikArray* friends = GameCenterStatics().s_FriendProfiles;
    GcUserProfileDataScript record{dravik_string_new("Bo"), dravik_string_new("G:9"), 1, nullptr};
    // The array has two slots, so 0 and 1 are filled while 2 and -1 are refused, which makes the
    // two logged errors checked below.
    for (int32_t number : {0, 1, 2, -1})
        Call(Platform(), "SetFriends", nullptr, {&record, &number});
    EXPECT_EQ(log.Count("Failed to add a user profile"), 2u);
    DravikObject* first = dravik_array_get_ref(friends, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(reinterpret_cast<UserProfileScript*>(first)->m_IsFriend);
    int32_t same = 2, other = 3;
    Call(Platform(), "ClearFriends", nullptr, {&same});
    // The same length keeps the array and the profiles in it; nothing is emptied despite the
    // method's name. Only a different length, such as 3 at the end of this test, brings a new
    // array.
    EXPECT_EQ(GameCenterStatics().s_FriendProfiles, friends);
    EXPECT_EQ(dravik_array_get_ref(friends, 0), first);
    // An image for an index outside is logged and changes nothing.
    DravikObject* texture = dravik_object_new(ScriptClassOf<Texture2DScript>());
    int32_t five = 5, zero = 0;
    Call(Platform(), "SetFriendImage", nullptr, {texture, &five});
    EXPECT_EQ(log.Count("Failed to set the image"), 1u);
    Call(Platform(), "SetFriendImage", nullptr, {texture, &zero});
    EXPECT_EQ(reinterpret_cast<UserProfileScript*>(first)->m_Image, reinterpret_cast<Texture2DScript*>(texture));
    // The friends land on the local user with the answer.
    int32_t result = 1;
    Call(Platform(), "TriggerFriendsCallbackWrapper", nullptr, {BoolDelegate("friends"), &result});
    // The user receives the very same array, not a copy, so the pointers can be compared.
    EXPECT_EQ(LocalUser()->m_Friends, friends);
    EXPECT_EQ(gCalls.back(), "friends true");
    Call(Platform(), "ClearFriends", nullptr, {&other});
    EXPECT_NE(GameCenterStatics().s_FriendProfiles, friends);
    EXPECT_EQ(dravik_array_length(GameCenterStatics().s_FriendProfiles), 3u);
}

TEST_F(GameCenterPlatformScripts, DescriptionsOutsideTheArrayRaiseTheIndexErrorImagesAreLogged)
{
    int32_t two = 2, one = 1, three = 3;
    Call(Platform(), "ClearAchievementDescriptions", nullptr, {&two});
    GcAchievementDescriptionDataScript record{dravik_string_new("first"), dravik_string_new("First"), nullptr, dravik_string_new("done"),
                                              dravik_string_new("todo"), 1, 10};
    EXPECT_EQ(Call(Platform(), "SetAchievementDescription", nullptr, {&record, &one}).exception, nullptr);
    // Index 3 in an array of two raises, unlike SetFriends, which logs an index it cannot use and
    // returns.
    EXPECT_EQ(Call(Platform(), "SetAchievementDescription", nullptr, {&record, &three}).ExceptionClass(), "System.IndexOutOfRangeException");
    // Only the identity of this texture is compared, so it needs no size or native part.
    DravikObject* texture = dravik_object_new(ScriptClassOf<Texture2DScript>());
    Call(Platform(), "SetAchievementDescriptionImage", nullptr, {texture, &three});
    // Setting a valid image after the refused one shows that the bad index did not disturb the
    // array.
    Call(Platform(), "SetAchievementDescriptionImage", nullptr, {texture, &one});
    auto* description = reinterpret_cast<AchievementDescriptionScript*>(dravik_array_get_ref(GameCenterStatics().s_AchievementDescriptions, 1));
    EXPECT_EQ(description->m_Image, reinterpret_cast<Texture2DScript*>(texture));
    EXPECT_TRUE(description->m_Hidden);
    EXPECT_EQ(description->m_Points, 10);
    Call(Platform(), "TriggerAchievementDescriptionCallback", nullptr, {ArrayDelegate("IAchievementDescription")});
    // The length counts slots, not filled entries: only index 1 was set, yet the answer has 2. The
    // array's own class is the concrete one, although the delegate is declared over the interface.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"array " SP "AchievementDescription[] 2"}));
    EXPECT_FALSE(log.Contains("No achievement descriptions"));
}

TEST_F(GameCenterPlatformScripts, AchievementAndScoreAnswersConvertEveryRecord)
{
    // An empty answer is logged but still delivered, as an array of length 0, so the caller always
    // hears back if it gave a delegate.
    DravikArray* none = dravik_array_new(ClassOf(kGameCenterNamespace, "GcAchievementData"), 0);
    Call(Platform(), "AchievementCallbackWrapper", nullptr, {ArrayDelegate("IAchievement"), none});
    EXPECT_EQ(log.Count("No achievements returned"), 1u);
    // Without a delegate nothing happens, not even the log.
    Call(Platform(), "AchievementCallbackWrapper", nullptr, {nullptr, none});
    EXPECT_EQ(log.Count("No achievements returned"), 1u);
    DravikArray* scores = dravik_array_new(ClassOf(kGameCenterNamespace, "GcScoreData"), 3);
    // The records are structs stored inside the array, so they are written straight into its data.
    // The missing formatted value and user id must pass through the conversion as null.
    for (uint32_t i = 0; i < 3; ++i)
        dravik_array_data<GcScoreDataScript>(scores)[i] = GcScoreDataScript{dravik_string_new("high"), int32_t(i), 0, 0, nullptr, nullptr, int32_t(i + 1)};
    Call(Platform(), "ScoreLoaderCallbackWrapper", nullptr, {ArrayDelegate("IScore"), scores});
    EXPECT_EQ(gCalls, (std::vector<std::string>{"array " SP "Achievement[] 0", "array " SP "Score[] 3"}));
}

TEST_F(GameCenterPlatformScripts, LeaderboardQueryIsKeptAndItsLoadingEndsWithDispose)
{
    // Set before Populate, because the requests below are let through by the local user's state
    // and not by asking the native side again.
    gSignedIn = true;
    Populate();
    DravikObject* board = Invoke(Platform(), "CreateLeaderboard", "", platform).result;
    auto* leaderboard = reinterpret_cast<LeaderboardScript*>(board);
    // A new board: from 1, 10 scores, all time, global.
    EXPECT_EQ(leaderboard->m_Range.from, 1);
    EXPECT_EQ(leaderboard->m_Range.count, 10);
    EXPECT_EQ(leaderboard->m_TimeScope, 2);
    EXPECT_EQ(leaderboard->m_UserScope, 0);
    EXPECT_FALSE(Invoke(Platform(), "GetLoading", SP "ILeaderboard", platform, {board}).Bool());
    leaderboard->m_ID = dravik_string_new("high");
    // The query list is static and may hold entries from earlier runs, so the test works with its
    // growth and finds its own query at the old count.
    const int32_t before = dravik_list_count(GameCenterStatics().s_LeaderboardQueries);
    const Outcome load =
        Invoke(Platform(), "LoadScores", SP "ILeaderboard,System.Action`1<System.Boolean>", platform, {board, BoolDelegate("board")});
    ASSERT_EQ(load.exception, nullptr) << load.ExceptionMessage();
    // An empty filter goes as null.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"GcLeaderboard.Internal_LoadScores 'high' 1 10 null 0 2"}));
    DravikObject* queries = GameCenterStatics().s_LeaderboardQueries;
    ASSERT_EQ(dravik_list_count(queries), before + 1);
    // The list hands out the address of its slot, and the slot holds a reference, hence the extra
    // level of pointer.
    auto* query = *static_cast<GcLeaderboardScript**>(dravik_list_element_addr(queries, before));
    EXPECT_EQ(query->m_GenericLeaderboard, leaderboard);
    EXPECT_TRUE(Invoke(Platform(), "GetLoading", SP "ILeaderboard", platform, {board}).Bool());

    // The native side fills the board through the query.
    DravikArray* scores = dravik_array_new(ClassOf(kGameCenterNamespace, "GcScoreData"), 2);
    // Only the second record is filled. The first stays zeroed and is converted too, so the board
    // ends up with two scores, and a low half of -1 again reads as 4294967295.
    dravik_array_data<GcScoreDataScript>(scores)[1] = GcScoreDataScript{dravik_string_new("high"), -1, 0, 0, nullptr, nullptr, 1};
    GcScoreDataScript mine{dravik_string_new("high"), 7, 0, 0, nullptr, dravik_string_new("G:42"), 2};
    uint32_t maxRange = 40;
    DravikString* title = dravik_string_new("High scores");
    DravikClass* queryClass = ScriptClassOf<GcLeaderboardScript>();
    Call(queryClass, "SetScores", query, {scores});
    Call(queryClass, "SetLocalScore", query, {&mine});
    Call(queryClass, "SetMaxRange", query, {&maxRange});
    Call(queryClass, "SetTitle", query, {title});
    // The setters were called on the query, but their results are read from the board, which the
    // query holds by reference.
    ASSERT_EQ(dravik_array_length(leaderboard->m_Scores), 2u);
    EXPECT_EQ(reinterpret_cast<ScoreScript*>(dravik_array_get_ref(leaderboard->m_Scores, 1))->m_Value, 4294967295LL);
    EXPECT_EQ(leaderboard->m_LocalUserScore->m_Value, 7);
    EXPECT_EQ(leaderboard->m_MaxRange, 40u);
    EXPECT_EQ(leaderboard->m_Title, title);
    bool done = true;
    Call(Platform(), "LeaderboardCallbackWrapper", nullptr, {BoolDelegate("board"), &done});
    EXPECT_EQ(gCalls.back(), "board true");

    // Loading after Dispose is false; a second Dispose finds nothing to do.
    EXPECT_EQ(Call(queryClass, "Dispose", query).exception, nullptr);
    EXPECT_FALSE(Invoke(Platform(), "GetLoading", SP "ILeaderboard", platform, {board}).Bool());
    EXPECT_EQ(Call(queryClass, "Dispose", query).exception, nullptr);
    // The finaliser disposes, and passes on what Dispose raised.
    gCalls.clear();
    gDisposeThrows = true;
    // The finaliser is called directly as a method. The handle is already null after the earlier
    // disposals, yet it calls Dispose again, which the single recorded entry below confirms.
    EXPECT_EQ(Call(queryClass, "Finalize", query).ExceptionMessage(), "dispose failed");
    gDisposeThrows = false;
    EXPECT_EQ(gCalls, (std::vector<std::string>{"Dispose"}));
    // Disposing a query does not take it out of the static list.
    EXPECT_EQ(dravik_list_count(queries), before + 1);

    // Another implementation of the board interface is an invalid cast.
    DravikObject* other = dravik_object_new(TestClass("OtherBoardOfInterface"));
    // The test class does implement ILeaderboard, so the argument fits the parameter; what fails
    // is the cast to the platform's own Leaderboard inside the method.
    EXPECT_EQ(Invoke(Platform(), "LoadScores", SP "ILeaderboard,System.Action`1<System.Boolean>", platform, {other, nullptr}).ExceptionClass(),
              "System.InvalidCastException");
    EXPECT_EQ(Invoke(Platform(), "GetLoading", SP "ILeaderboard", platform, {other}).ExceptionClass(), "System.InvalidCastException");
}

// A query whose board is gone takes the native side's results and drops them.
TEST_F(GameCenterPlatformScripts, QueryWithoutABoardIgnoresItsResults)
{
    DravikClass* queryClass = ScriptClassOf<GcLeaderboardScript>();
    // The constructor is given null in place of a board, so each setter has to check for it before
    // writing.
    DravikObject* query = New(queryClass, {nullptr});
    DravikArray* scores = dravik_array_new(ClassOf(kGameCenterNamespace, "GcScoreData"), 1);
    GcScoreDataScript mine{};
    uint32_t maxRange = 4;
    // The four calls run from left to right while the list is built, and the loop then checks that
    // none of them raised.
    for (const Outcome& outcome : {Call(queryClass, "SetScores", query, {scores}), Call(queryClass, "SetLocalScore", query, {&mine}),
                                   Call(queryClass, "SetMaxRange", query, {&maxRange}), Call(queryClass, "SetTitle", query, {nullptr})})
        EXPECT_EQ(outcome.exception, nullptr) << outcome.ExceptionMessage();
    EXPECT_FALSE(Call(queryClass, "Contains", query, {New(Social("Leaderboard"))}).Bool());
    // Contains compares the given board with the stored reference, so null matches a query that
    // has none.
    EXPECT_TRUE(Call(queryClass, "Contains", query, {nullptr}).Bool());
}

// Whether the parts appear in the text in this order.
::testing::AssertionResult InOrder(const std::string& text, std::initializer_list<const char*> parts)
{
    // The search for each part starts after the end of the one before, so a repeated part such as
    // "0" has to be found again further on. Parts match inside longer words or numbers as well, so
    // the tests use values that are unlikely to turn up by chance.
    size_t at = 0;
    for (const char* part : parts)
    {
        const size_t found = text.find(part, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "'" << part << "' missing after " << at << " in " << text;
        at = found + std::strlen(part);
    }
    return ::testing::AssertionSuccess();
}

TEST_F(GameCenterPlatformScripts, TextFormsListTheirPartsInOrder)
{
    // The rank is the record's last field but comes first in the text, and 77 and 1234 cannot be
    // mistaken for digits of the date.
    GcScoreDataScript record{dravik_string_new("boardX"), 1234, 0, 86400, nullptr, dravik_string_new("userY"), 77};
    DravikObject* score = Invoke(ClassOf(kGameCenterNamespace, "GcScoreData"), "ToScore", "", &record).result;
    EXPECT_TRUE(InOrder(Call(Social("Score"), "ToString", score).String(), {"77", "1234", "boardX", "userY", "1970-01-02 00:00:00"}));

    GcAchievementDescriptionDataScript description{dravik_string_new("idA"), dravik_string_new("titleB"), nullptr, dravik_string_new("doneC"),
                                                   dravik_string_new("todoD"), 1, 55};
    DravikObject* made = Invoke(ClassOf(kGameCenterNamespace, "GcAchievementDescriptionData"), "ToAchievementDescription", "", &description).result;
    // The points come before the hidden flag here, the reverse of their order in the record.
    EXPECT_TRUE(InOrder(Call(Social("AchievementDescription"), "ToString", made).String(), {"idA", "titleB", "doneC", "todoD", "55", "True"}));

    GcUserProfileDataScript user{dravik_string_new("nameE"), dravik_string_new("idF"), 1, nullptr};
    DravikObject* profile = Invoke(ClassOf(kGameCenterNamespace, "GcUserProfileData"), "ToUserProfile", "", &user).result;
    // The closing 3 is the offline state, which the record does not contain; the conversion sets
    // it.
    EXPECT_TRUE(InOrder(Call(Social("UserProfile"), "ToString", profile).String(), {"idF", "nameE", "True", "3"}));

    auto* board = reinterpret_cast<LeaderboardScript*>(Invoke(Platform(), "CreateLeaderboard", "", platform).result);
    board->m_ID = dravik_string_new("boardG");
    board->m_Title = dravik_string_new("titleH");
    board->m_Range = RangeScript{21, 37};
    board->m_MaxRange = 4099;
    // Both scopes differ from a new board's 0 and 2, so the text must come from the fields just
    // set. The 1 standing between zeros also shows where the user scope belongs.
    board->m_UserScope = 1;
    board->m_TimeScope = 0;
    EXPECT_TRUE(InOrder(Call(Social("Leaderboard"), "ToString", board).String(),
                        {"boardG", "titleH", "False", "21", "37", "4099", "0", "1", "0", "0"}));
}

TEST_F(GameCenterPlatformScripts, SignedInRequestsReachTheInternalCalls)
{
    gSignedIn = true;
    Populate();
    DravikString* id = dravik_string_new("first");
    double progress = 70;
    Invoke(Platform(), "ReportProgress", "System.String,System.Double,System.Action`1<System.Boolean>", platform,
           {id, &progress, BoolDelegate("progress")});
    Invoke(Platform(), "LoadAchievements", "System.Action`1<" SP "IAchievement[]>", platform, {ArrayDelegate("IAchievement")});
    // Even without a delegate the request goes through to the native side.
    Invoke(Platform(), "LoadFriends", SP "ILocalUser,System.Action`1<System.Boolean>", platform, {nullptr, nullptr});
    Invoke(Platform(), "ShowAchievementsUI", "", platform);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"Internal_ReportProgress 'first' 70.000000", "Internal_LoadAchievements", "Internal_LoadFriends",
                                                "Internal_ShowAchievementsUI"}));
    EXPECT_FALSE(log.Contains("Not signed in"));
}
} // namespace
