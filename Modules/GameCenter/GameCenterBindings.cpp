/*
 * Forwards script calls to the native social classes, turning script strings into UTF-8 on the way
 * in and native text into script strings on the way out. Most functions are a single forward. The
 * leaderboard functions also manage a native object whose pointer lives in a field of the script
 * object, so loading, polling and disposal all start by finding that field. At the end, macros
 * generate one registration function per call, and a static object arranges for all of them to run
 * through a single function.
 */
#include "Modules/GameCenter/GameCenterBindings.h"

#include "Modules/GameCenter/GameCenterScreens.h"
#include "Modules/GameCenter/GcLeaderboard.h"
#include "Modules/GameCenter/GcLocalUser.h"
#include "Modules/GameCenter/GcRequests.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <string>

namespace
{
// Passes the length along with the characters, so the text is not cut at a zero byte inside it and
// an empty text gives an empty script string.
ScriptingStringPtr WholeString(const std::string& text)
{
    return scripting_string_new(text.c_str(), text.size());
}

// Dereferences the instance without a test, so GetInstance has to return an object whenever one of
// the calls below is made.
GameCenter::GcLocalUser& LocalUser()
{
    return *GameCenter::GcLocalUser::GetInstance();
}

// The script object's m_NativeLeaderboard, found by name; null when the
// object has no such field.
GameCenter::GcLeaderboard** NativeLeaderboardSlot(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return nullptr;
    // The name has to match the field in the script class exactly. If the field is renamed there,
    // this returns null and the callers go quiet: loading and disposal do nothing, and Loading
    // answers false.
    ScriptingFieldPtr field = scripting_class_get_field_from_name(scripting_object_get_class(self), "m_NativeLeaderboard");
    if (field == nullptr)
        return nullptr;
    // The offset counts bytes from the start of the object, hence the cast to char pointer: an
    // offset of 24 gives the address 24 bytes after self. The result points into the script object
    // itself, so use it within the call and do not store it.
    return reinterpret_cast<GameCenter::GcLeaderboard**>(reinterpret_cast<char*>(self) + scripting_field_get_offset(field));
}

// Takes the pointer by reference so that clearing it changes the script object's field. That is
// what lets Dispose run twice, or before any load, without deleting anything a second time.
void DestroyNativeLeaderboard(GameCenter::GcLeaderboard*& leaderboard)
{
    // Zeroes the pointer too.
    if (leaderboard != nullptr)
        VORLA_DELETE(leaderboard, kMemScriptManager);
}
} // namespace

void GameCenterPlatform_CUSTOM_Internal_Authenticate()
{
    LocalUser().Authenticate();
}

bool GameCenterPlatform_CUSTOM_Internal_Authenticated()
{
    return LocalUser().GetAuthenticated();
}

ScriptingStringPtr GameCenterPlatform_CUSTOM_Internal_UserName()
{
    return WholeString(LocalUser().GetUserName());
}

ScriptingStringPtr GameCenterPlatform_CUSTOM_Internal_UserID()
{
    return WholeString(LocalUser().GetUserID());
}

bool GameCenterPlatform_CUSTOM_Internal_Underage()
{
    return LocalUser().GetIsUnderage();
}

ScriptingObjectPtr GameCenterPlatform_CUSTOM_Internal_UserImage()
{
    return LocalUser().GetUserImage();
}

void GameCenterPlatform_CUSTOM_Internal_LoadFriends(ScriptingObjectPtr callback)
{
    LocalUser().LoadFriends(callback);
}

void GameCenterPlatform_CUSTOM_Internal_LoadAchievementDescriptions(ScriptingObjectPtr callback)
{
    GameCenter::GcAchievementDescription::LoadAchievementDescriptions(callback);
}

void GameCenterPlatform_CUSTOM_Internal_LoadAchievements(ScriptingObjectPtr callback)
{
    GameCenter::GcAchievement::LoadAchievements(callback);
}

// The UTF-8 text is a temporary that lives until this call returns. ReportProgress must copy the
// id if it needs it later, for instance when the answer arrives; the same holds for the other
// calls here that pass c_str().
void GameCenterPlatform_CUSTOM_Internal_ReportProgress(ICallString id, double progress, ScriptingObjectPtr callback)
{
    GameCenter::GcAchievement::ReportProgress(id.ToUTF8().c_str(), progress, callback);
}

void GameCenterPlatform_CUSTOM_Internal_ReportScore(int64_t score, ICallString category, ScriptingObjectPtr callback)
{
    GameCenter::GcScore::ReportScore(score, category.ToUTF8().c_str(), callback);
}

void GameCenterPlatform_CUSTOM_Internal_LoadScores(ICallString category, ScriptingObjectPtr callback)
{
    GameCenter::GcScore::LoadScores(category.ToUTF8().c_str(), callback);
}

void GameCenterPlatform_CUSTOM_Internal_ShowAchievementsUI()
{
    GameCenter::GcAchievementDescription::ShowAchievementsUI();
}

void GameCenterPlatform_CUSTOM_Internal_ShowLeaderboardUI()
{
    GameCenter::GcLeaderboard::ShowLeaderboardUI();
}

// Goes to a static method with the ids given by the caller, so unlike LoadFriends it does not
// fetch the local user here.
void GameCenterPlatform_CUSTOM_Internal_LoadUsers(ScriptingArrayPtr userIds, ScriptingObjectPtr callback)
{
    GameCenter::GcLocalUser::LoadUsers(userIds, callback);
}

void GameCenterPlatform_CUSTOM_Internal_ResetAllAchievements()
{
    GameCenter::GcAchievement::ResetAllAchievements();
}

void GameCenterPlatform_CUSTOM_Internal_ShowDefaultAchievementBanner(bool value)
{
    GameCenter::GcAchievement::ShowDefaultAchievementBanner(value);
}

// Picks the overload that takes a leaderboard and a time scope; Internal_ShowLeaderboardUI uses
// the one without arguments.
void GameCenterPlatform_CUSTOM_Internal_ShowSpecificLeaderboardUI(ICallString leaderboardID, int32_t timeScope)
{
    GameCenter::GcLeaderboard::ShowLeaderboardUI(leaderboardID.ToUTF8().c_str(), timeScope);
}

// Replaces whatever native leaderboard the script object holds with a new one and starts its
// query. Calling it twice on one object destroys the first leaderboard before the second is
// created, so the field refers to at most one.
void GcLeaderboard_CUSTOM_Internal_LoadScores(ScriptingObjectPtr self, ICallString category, int32_t from, int32_t count,
                                              ScriptingArrayPtr userIDs, int32_t playerScope, int32_t timeScope,
                                              ScriptingObjectPtr callback)
{
    GameCenter::GcLeaderboard** slot = NativeLeaderboardSlot(self);
    // Without the field there is nowhere to keep the native object, so no query starts and the
    // callback is not handed on.
    if (slot == nullptr)
        return;
    // A query object loads once; one started again would otherwise lose its
    // first native half.
    DestroyNativeLeaderboard(*slot);
    GameCenter::GcLeaderboard* leaderboard = VORLA_NEW(GameCenter::GcLeaderboard, kMemScriptManager)();
    *slot = leaderboard;
    // The field and the managed self are both set before the load starts, so anything that happens
    // during CreateAndLoadScores already finds the two halves connected.
    leaderboard->RegisterManagedSelf(self);
    // The order differs from this function's own parameters: the user ids come first. from, count,
    // playerScope and timeScope are all integers, so a swap among them would compile without an
    // error.
    leaderboard->CreateAndLoadScores(userIDs, category.ToUTF8().c_str(), from, count, playerScope, timeScope, callback);
}

// Tests the field, then the pointer in it, then asks the leaderboard. Before the first load and
// after Dispose the pointer is null, so script code that polls gets false.
bool GcLeaderboard_CUSTOM_Loading(ScriptingObjectPtr self)
{
    GameCenter::GcLeaderboard** slot = NativeLeaderboardSlot(self);
    return slot != nullptr && *slot != nullptr && (*slot)->Loading();
}

// The native object is freed only here or by a new load on the same script object, so script code
// has to call this when it is done with the query.
void GcLeaderboard_CUSTOM_Dispose(ScriptingObjectPtr self)
{
    if (GameCenter::GcLeaderboard** slot = NativeLeaderboardSlot(self))
        DestroyNativeLeaderboard(*slot);
}

// Builds the name script code looks the call up by. GcLeaderboard and Loading give a text ending
// in "GcLeaderboard::Loading", so both arguments must be spelled as in the script class.
#define GC_CALL_NAME(Class, Method) "VorlaEngine.SocialPlatforms.GameCenter." #Class "::" #Method
// Defines one registration function by pasting the two names together. For GcLeaderboard and
// Loading it binds GcLeaderboard_CUSTOM_Loading, so a function that breaks the Class_CUSTOM_Method
// pattern does not compile here.
#define GC_REGISTER(Class, Method)                                                                                  \
    void Register_VorlaEngine_SocialPlatforms_GameCenter_##Class##_##Method()                                       \
    {                                                                                                               \
        scripting_add_internal_call<&Class##_CUSTOM_##Method>(GC_CALL_NAME(Class, Method));                         \
    }

// These lines only define the functions. A new call needs its CUSTOM function, a line here and a
// line in RegisterGameCenterInternalCalls.
GC_REGISTER(GameCenterPlatform, Internal_Authenticate)
GC_REGISTER(GameCenterPlatform, Internal_Authenticated)
GC_REGISTER(GameCenterPlatform, Internal_UserName)
GC_REGISTER(GameCenterPlatform, Internal_UserID)
GC_REGISTER(GameCenterPlatform, Internal_Underage)
GC_REGISTER(GameCenterPlatform, Internal_UserImage)
GC_REGISTER(GameCenterPlatform, Internal_LoadFriends)
GC_REGISTER(GameCenterPlatform, Internal_LoadAchievementDescriptions)
GC_REGISTER(GameCenterPlatform, Internal_LoadAchievements)
GC_REGISTER(GameCenterPlatform, Internal_ReportProgress)
GC_REGISTER(GameCenterPlatform, Internal_ReportScore)
GC_REGISTER(GameCenterPlatform, Internal_LoadScores)
GC_REGISTER(GameCenterPlatform, Internal_ShowAchievementsUI)
GC_REGISTER(GameCenterPlatform, Internal_ShowLeaderboardUI)
GC_REGISTER(GameCenterPlatform, Internal_LoadUsers)
GC_REGISTER(GameCenterPlatform, Internal_ResetAllAchievements)
GC_REGISTER(GameCenterPlatform, Internal_ShowDefaultAchievementBanner)
GC_REGISTER(GameCenterPlatform, Internal_ShowSpecificLeaderboardUI)
GC_REGISTER(GcLeaderboard, Internal_LoadScores)
GC_REGISTER(GcLeaderboard, Loading)
GC_REGISTER(GcLeaderboard, Dispose)

namespace
{
// The list is kept by hand. A call defined above but left out here still compiles, yet its name is
// never registered by this function and script code would not find it.
void RegisterGameCenterInternalCalls()
{
    Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_Authenticate();
    Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_Authenticated();
    Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_UserName();
    Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_UserID();
    Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_Underage();
    Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_UserImage();
    Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_LoadFriends();
    Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_LoadAchievementDescriptions();
    Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_LoadAchievements();
    Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_ReportProgress();
    Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_ReportScore();
    Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_LoadScores();
    Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_ShowAchievementsUI();
    Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_ShowLeaderboardUI();
    Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_LoadUsers();
    Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_ResetAllAchievements();
    Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_ShowDefaultAchievementBanner();
    Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_ShowSpecificLeaderboardUI();
    Register_VorlaEngine_SocialPlatforms_GameCenter_GcLeaderboard_Internal_LoadScores();
    Register_VorlaEngine_SocialPlatforms_GameCenter_GcLeaderboard_Loading();
    Register_VorlaEngine_SocialPlatforms_GameCenter_GcLeaderboard_Dispose();
}

// Enters the calls into the list of all internal calls before the runtime starts.
void AddGameCenterInternalCalls(void*)
{
    // Hands over only the function's address; the registrations themselves happen when the list of
    // internal calls is run.
    AddInternalCallRegistration(&RegisterGameCenterInternalCalls);
}

// Constructed during static initialisation, which is how the calls get in line without the module
// manager. There is no cleanup function, hence the null.
RegisterRuntimeInitializeAndCleanup s_InternalCallsRegistration(&AddGameCenterInternalCalls, nullptr, 0);
} // namespace

// RegisterModule_GameCenter takes this function's address, and that reference also makes a linker
// pull this object file out of a static library, together with the static registration object
// above.
void RegisterModuleICalls_GameCenter()
{
}
