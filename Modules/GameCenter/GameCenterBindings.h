#pragma once
// The social platform's internal calls: the native functions behind the
// stubs of GameCenterPlatform and GcLeaderboard. Each is registered under
// "VorlaEngine.SocialPlatforms.GameCenter.<Class>::<Method>", which script
// code resolves with or without its parameter list. Strings arrive as script
// strings and reach the module as UTF-8; delegates and arrays pass through
// as they are. Main thread.

#include "Runtime/Scripting/ICallString.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <cstdint>

void GameCenterPlatform_CUSTOM_Internal_Authenticate();
bool GameCenterPlatform_CUSTOM_Internal_Authenticated();
// A script string of the whole text; "" when there is none, never null.
ScriptingStringPtr GameCenterPlatform_CUSTOM_Internal_UserName();
ScriptingStringPtr GameCenterPlatform_CUSTOM_Internal_UserID();
bool GameCenterPlatform_CUSTOM_Internal_Underage();
ScriptingObjectPtr GameCenterPlatform_CUSTOM_Internal_UserImage();
void GameCenterPlatform_CUSTOM_Internal_LoadFriends(ScriptingObjectPtr callback);
void GameCenterPlatform_CUSTOM_Internal_LoadAchievementDescriptions(ScriptingObjectPtr callback);
void GameCenterPlatform_CUSTOM_Internal_LoadAchievements(ScriptingObjectPtr callback);
void GameCenterPlatform_CUSTOM_Internal_ReportProgress(ICallString id, double progress, ScriptingObjectPtr callback);
void GameCenterPlatform_CUSTOM_Internal_ReportScore(int64_t score, ICallString category, ScriptingObjectPtr callback);
void GameCenterPlatform_CUSTOM_Internal_LoadScores(ICallString category, ScriptingObjectPtr callback);
void GameCenterPlatform_CUSTOM_Internal_ShowAchievementsUI();
void GameCenterPlatform_CUSTOM_Internal_ShowLeaderboardUI();
void GameCenterPlatform_CUSTOM_Internal_LoadUsers(ScriptingArrayPtr userIds, ScriptingObjectPtr callback);
void GameCenterPlatform_CUSTOM_Internal_ResetAllAchievements();
void GameCenterPlatform_CUSTOM_Internal_ShowDefaultAchievementBanner(bool value);
void GameCenterPlatform_CUSTOM_Internal_ShowSpecificLeaderboardUI(ICallString leaderboardID, int32_t timeScope);

// The query's native leaderboard goes into the object's m_NativeLeaderboard
// and lives until Dispose.
void GcLeaderboard_CUSTOM_Internal_LoadScores(ScriptingObjectPtr self, ICallString category, int32_t from, int32_t count,
                                              ScriptingArrayPtr userIDs, int32_t playerScope, int32_t timeScope,
                                              ScriptingObjectPtr callback);
// False without a native leaderboard.
bool GcLeaderboard_CUSTOM_Loading(ScriptingObjectPtr self);
// Destroys the native leaderboard, once; a second call finds none.
void GcLeaderboard_CUSTOM_Dispose(ScriptingObjectPtr self);

void Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_Authenticate();
void Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_Authenticated();
void Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_UserName();
void Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_UserID();
void Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_Underage();
void Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_UserImage();
void Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_LoadFriends();
void Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_LoadAchievementDescriptions();
void Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_LoadAchievements();
void Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_ReportProgress();
void Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_ReportScore();
void Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_LoadScores();
void Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_ShowAchievementsUI();
void Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_ShowLeaderboardUI();
void Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_LoadUsers();
void Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_ResetAllAchievements();
void Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_ShowDefaultAchievementBanner();
void Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_ShowSpecificLeaderboardUI();
void Register_VorlaEngine_SocialPlatforms_GameCenter_GcLeaderboard_Internal_LoadScores();
void Register_VorlaEngine_SocialPlatforms_GameCenter_GcLeaderboard_Loading();
void Register_VorlaEngine_SocialPlatforms_GameCenter_GcLeaderboard_Dispose();

// The module's entry in the module manager's internal-call list. It does
// nothing: the calls above join the list of all internal calls before the
// runtime starts.
void RegisterModuleICalls_GameCenter();
