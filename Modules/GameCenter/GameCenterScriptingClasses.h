#pragma once
// The social platform's script classes and callback methods as the native
// module reaches them, looked up by name in "VorlaEngine.GameCenterModule.dll".
// Built on first use; refilled and freed with the managed domain. A slot is
// null when its class or method is missing (logged when the table is built).

#include "Runtime/ScriptingBackend/ScriptingTypes.h"

struct GameCenterScriptingClasses
{
    ScriptingClassPtr gameCenterPlatform;
    ScriptingMethodPtr achievementCallbackWrapper;
    ScriptingMethodPtr authenticateCallbackWrapper;
    ScriptingMethodPtr clearAchievementDescriptions;
    ScriptingMethodPtr clearFriends;
    ScriptingMethodPtr clearUsers;
    ScriptingMethodPtr leaderboardCallbackWrapper;
    ScriptingMethodPtr populateLocalUser;
    ScriptingMethodPtr progressCallbackWrapper;
    ScriptingMethodPtr safeSetUserImage;
    ScriptingMethodPtr scoreCallbackWrapper;
    ScriptingMethodPtr scoreLoaderCallbackWrapper;
    ScriptingMethodPtr setAchievementDescription;
    ScriptingMethodPtr setAchievementDescriptionImage;
    ScriptingMethodPtr setFriendImage;
    ScriptingMethodPtr setFriends;
    ScriptingMethodPtr setUser;
    ScriptingMethodPtr setUserImage;
    ScriptingMethodPtr triggerAchievementDescriptionCallback;
    ScriptingMethodPtr triggerFriendsCallbackWrapper;
    ScriptingMethodPtr triggerResetAchievementCallback;
    ScriptingMethodPtr triggerUsersCallbackWrapper;
    ScriptingClassPtr gcAchievementData;
    ScriptingClassPtr gcAchievementDescriptionData;
    ScriptingClassPtr gcScoreData;
    ScriptingClassPtr gcUserProfileData;
};
static_assert(sizeof(GameCenterScriptingClasses) == 26 * sizeof(void*));

// The table, built first when it is empty.
const GameCenterScriptingClasses& GetGameCenterScriptingClasses();
const GameCenterScriptingClasses* GetGameCenterScriptingClassesPtr();
// The table as it stands: null until built; never builds.
const GameCenterScriptingClasses* PeekGameCenterScriptingClasses();
void InitializeGameCenterScriptingClasses();
void CleanupGameCenterScriptingClasses();
