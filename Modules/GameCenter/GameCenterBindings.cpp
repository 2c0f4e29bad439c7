#include "Modules/GameCenter/GameCenterBindings.h"

#include "Modules/GameCenter/GameCenterScreens.h"
#include "Modules/GameCenter/GcLocalUser.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <string>

namespace
{
ScriptingStringPtr WholeString(const std::string& text)
{
    return scripting_string_new(text.c_str(), text.size());
}

GameCenter::GcLocalUser& LocalUser()
{
    return *GameCenter::GcLocalUser::GetInstance();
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

void GameCenterPlatform_CUSTOM_Internal_ShowAchievementsUI()
{
    GameCenter::GcAchievementDescription::ShowAchievementsUI();
}

void GameCenterPlatform_CUSTOM_Internal_ShowLeaderboardUI()
{
    GameCenter::GcLeaderboard::ShowLeaderboardUI();
}

void GameCenterPlatform_CUSTOM_Internal_ShowSpecificLeaderboardUI(ICallString leaderboardID, int32_t timeScope)
{
    GameCenter::GcLeaderboard::ShowLeaderboardUI(leaderboardID.ToUTF8().c_str(), timeScope);
}

#define GC_CALL_NAME(Class, Method) "VorlaEngine.SocialPlatforms.GameCenter." #Class "::" #Method
#define GC_REGISTER(Class, Method)                                                                                  \
    void Register_VorlaEngine_SocialPlatforms_GameCenter_##Class##_##Method()                                       \
    {                                                                                                               \
        scripting_add_internal_call<&Class##_CUSTOM_##Method>(GC_CALL_NAME(Class, Method));                         \
    }

GC_REGISTER(GameCenterPlatform, Internal_Authenticate)
GC_REGISTER(GameCenterPlatform, Internal_Authenticated)
GC_REGISTER(GameCenterPlatform, Internal_UserName)
GC_REGISTER(GameCenterPlatform, Internal_UserID)
GC_REGISTER(GameCenterPlatform, Internal_Underage)
GC_REGISTER(GameCenterPlatform, Internal_UserImage)
GC_REGISTER(GameCenterPlatform, Internal_ShowAchievementsUI)
GC_REGISTER(GameCenterPlatform, Internal_ShowLeaderboardUI)
GC_REGISTER(GameCenterPlatform, Internal_ShowSpecificLeaderboardUI)

namespace
{
void RegisterGameCenterInternalCalls()
{
    Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_Authenticate();
    Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_Authenticated();
    Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_UserName();
    Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_UserID();
    Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_Underage();
    Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_UserImage();
    Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_ShowAchievementsUI();
    Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_ShowLeaderboardUI();
    Register_VorlaEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_ShowSpecificLeaderboardUI();
}

// Enters the calls into the list of all internal calls before the runtime starts.
void AddGameCenterInternalCalls(void*)
{
    AddInternalCallRegistration(&RegisterGameCenterInternalCalls);
}

RegisterRuntimeInitializeAndCleanup s_InternalCallsRegistration(&AddGameCenterInternalCalls, nullptr, 0);
} // namespace

void RegisterModuleICalls_GameCenter()
{
}
