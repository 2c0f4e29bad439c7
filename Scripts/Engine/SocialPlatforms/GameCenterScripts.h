#pragma once
// Script side of the GameKit social platform, the assembly
// "VorlaEngine.GameCenterModule.dll": the social-platform interfaces and value
// classes (namespace VorlaEngine.SocialPlatforms), the platform class
// GameCenterPlatform with the static callbacks the native module calls by
// name, the four records that module fills, and GcLeaderboard, the script half
// of one leaderboard query (namespace VorlaEngine.SocialPlatforms.GameCenter).
// The callbacks run on whatever thread the native side calls them from; the
// class state carries no lock.

#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/TextureScripts.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace VorlaEngineScripts
{
constexpr const char* kGameCenterAssembly = "VorlaEngine.GameCenterModule.dll";
constexpr const char* kGameCenterNamespace = "VorlaEngine.SocialPlatforms.GameCenter";

// ---- value classes (VorlaEngine.SocialPlatforms) ----

struct UserProfileScript
{
    DravikObject header;
    DravikString* m_UserName;
    DravikString* m_ID;
    bool m_IsFriend;
    int32_t m_State;   // UserState
    Texture2DScript* m_Image;
    static constexpr const char* kScriptClassName = "VorlaEngine.SocialPlatforms.UserProfile";
};
static_assert(offsetof(UserProfileScript, m_IsFriend) == 32 && offsetof(UserProfileScript, m_State) == 36 &&
              offsetof(UserProfileScript, m_Image) == 40 && sizeof(UserProfileScript) == 48);

struct LocalUserScript
{
    UserProfileScript base;
    DravikArray* m_Friends;   // UserProfile[]
    bool m_Authenticated;
    bool m_Underage;
    static constexpr const char* kScriptClassName = "VorlaEngine.SocialPlatforms.LocalUser";
};
static_assert(offsetof(LocalUserScript, m_Friends) == 48 && offsetof(LocalUserScript, m_Underage) == 57 && sizeof(LocalUserScript) == 64);

struct AchievementScript
{
    DravikObject header;
    DravikString* m_Id;
    double m_PercentCompleted;
    bool m_Completed;
    bool m_Hidden;
    int64_t m_LastReportedDate;   // System.DateTime ticks
    static constexpr const char* kScriptClassName = "VorlaEngine.SocialPlatforms.Achievement";
};
static_assert(offsetof(AchievementScript, m_Completed) == 32 && offsetof(AchievementScript, m_LastReportedDate) == 40 &&
              sizeof(AchievementScript) == 48);

struct AchievementDescriptionScript
{
    DravikObject header;
    DravikString* m_Id;
    DravikString* m_Title;
    Texture2DScript* m_Image;
    DravikString* m_AchievedDescription;
    DravikString* m_UnachievedDescription;
    bool m_Hidden;
    int32_t m_Points;
    static constexpr const char* kScriptClassName = "VorlaEngine.SocialPlatforms.AchievementDescription";
};
static_assert(offsetof(AchievementDescriptionScript, m_Hidden) == 56 && offsetof(AchievementDescriptionScript, m_Points) == 60 &&
              sizeof(AchievementDescriptionScript) == 64);

struct ScoreScript
{
    DravikObject header;
    DravikString* m_LeaderboardID;
    int64_t m_Value;
    int64_t m_Date;   // System.DateTime ticks
    DravikString* m_FormattedValue;
    DravikString* m_UserID;
    int32_t m_Rank;
    static constexpr const char* kScriptClassName = "VorlaEngine.SocialPlatforms.Score";
};
static_assert(offsetof(ScoreScript, m_Value) == 24 && offsetof(ScoreScript, m_Rank) == 56 && sizeof(ScoreScript) == 64);

// A value pair.
struct RangeScript
{
    int32_t from;
    int32_t count;
    static constexpr const char* kScriptClassName = "VorlaEngine.SocialPlatforms.Range";
};
static_assert(sizeof(RangeScript) == 8);

struct LeaderboardScript
{
    DravikObject header;
    bool m_Loading;
    ScoreScript* m_LocalUserScore;
    uint32_t m_MaxRange;
    DravikArray* m_Scores;    // IScore[]
    DravikString* m_Title;
    DravikArray* m_UserIDs;   // the user filter, string[]
    DravikString* m_ID;
    int32_t m_UserScope;      // UserScope
    RangeScript m_Range;
    int32_t m_TimeScope;      // TimeScope
    static constexpr const char* kScriptClassName = "VorlaEngine.SocialPlatforms.Leaderboard";
};
static_assert(offsetof(LeaderboardScript, m_LocalUserScore) == 24 && offsetof(LeaderboardScript, m_UserScope) == 72 &&
              offsetof(LeaderboardScript, m_Range) == 76 && offsetof(LeaderboardScript, m_TimeScope) == 84 && sizeof(LeaderboardScript) == 88);

// ---- records the native module fills (laid out as its own) ----

struct GcUserProfileDataScript
{
    DravikString* userName;
    DravikString* userID;
    int32_t isFriend;
    Texture2DScript* image;
    static constexpr const char* kScriptClassName = "VorlaEngine.SocialPlatforms.GameCenter.GcUserProfileData";
};
static_assert(offsetof(GcUserProfileDataScript, isFriend) == 16 && offsetof(GcUserProfileDataScript, image) == 24 &&
              sizeof(GcUserProfileDataScript) == 32);

struct GcAchievementDescriptionDataScript
{
    DravikString* m_Identifier;
    DravikString* m_Title;
    Texture2DScript* m_Image;
    DravikString* m_AchievedDescription;
    DravikString* m_UnachievedDescription;
    int32_t m_Hidden;
    int32_t m_Points;
    static constexpr const char* kScriptClassName = "VorlaEngine.SocialPlatforms.GameCenter.GcAchievementDescriptionData";
};
static_assert(offsetof(GcAchievementDescriptionDataScript, m_AchievedDescription) == 24 &&
              offsetof(GcAchievementDescriptionDataScript, m_Hidden) == 40 && offsetof(GcAchievementDescriptionDataScript, m_Points) == 44 &&
              sizeof(GcAchievementDescriptionDataScript) == 48);

struct GcAchievementDataScript
{
    DravikString* m_Identifier;
    double m_PercentCompleted;
    int32_t m_Completed;
    int32_t m_Hidden;
    int32_t m_LastReportedDate;   // whole seconds since 1970-01-01 00:00:00
    static constexpr const char* kScriptClassName = "VorlaEngine.SocialPlatforms.GameCenter.GcAchievementData";
};
static_assert(offsetof(GcAchievementDataScript, m_PercentCompleted) == 8 && offsetof(GcAchievementDataScript, m_Completed) == 16 &&
              offsetof(GcAchievementDataScript, m_LastReportedDate) == 24 && sizeof(GcAchievementDataScript) == 32);

struct GcScoreDataScript
{
    DravikString* m_LeaderboardID;
    int32_t m_ValueLow;
    int32_t m_ValueHigh;
    int32_t m_Date;   // whole seconds since 1970-01-01 00:00:00
    DravikString* m_FormattedValue;
    DravikString* m_PlayerID;
    int32_t m_Rank;
    static constexpr const char* kScriptClassName = "VorlaEngine.SocialPlatforms.GameCenter.GcScoreData";
};
static_assert(offsetof(GcScoreDataScript, m_ValueLow) == 8 && offsetof(GcScoreDataScript, m_Date) == 16 &&
              offsetof(GcScoreDataScript, m_FormattedValue) == 24 && offsetof(GcScoreDataScript, m_Rank) == 40 &&
              sizeof(GcScoreDataScript) == 48);

// ---- the platform ----

// One leaderboard query. The native leaderboard is the module's, set by its
// load and destroyed by Dispose (zero when none).
struct GcLeaderboardScript
{
    DravikObject header;
    void* m_NativeLeaderboard;
    LeaderboardScript* m_GenericLeaderboard;
    static constexpr const char* kScriptClassName = "VorlaEngine.SocialPlatforms.GameCenter.GcLeaderboard";
};
static_assert(offsetof(GcLeaderboardScript, m_NativeLeaderboard) == 16 && offsetof(GcLeaderboardScript, m_GenericLeaderboard) == 24);

struct GameCenterPlatformScript
{
    DravikObject header;
    static constexpr const char* kScriptClassName = "VorlaEngine.SocialPlatforms.GameCenter.GameCenterPlatform";
};

// GameCenterPlatform's class state, filled by its class constructor (the
// local user on its first read).
struct GameCenterPlatformStatics
{
    DravikObject* s_PendingSignInCallback;   // Action<bool, string>
    DravikArray* s_AchievementDescriptions;  // AchievementDescription[]
    DravikArray* s_FriendProfiles;           // UserProfile[]
    DravikArray* s_UserProfiles;             // UserProfile[]
    DravikObject* s_ResetCallback;           // Action<bool>
    LocalUserScript* s_LocalUser;
    DravikObject* s_LeaderboardQueries;      // List<GcLeaderboard>, never shrinks
};
GameCenterPlatformStatics& GameCenterStatics();

// The record converters.
UserProfileScript* GcUserProfileDataToUserProfile(GcUserProfileDataScript* self);
AchievementDescriptionScript* GcAchievementDescriptionDataToAchievementDescription(GcAchievementDescriptionDataScript* self);
AchievementScript* GcAchievementDataToAchievement(GcAchievementDataScript* self);
ScoreScript* GcScoreDataToScore(GcScoreDataScript* self);

// Both groups belong to "VorlaEngine.GameCenterModule.dll": the interfaces and
// value classes first, then the platform and its records.
std::span<const DravikClassDefinition> GetSocialPlatformScriptClasses();
std::span<const DravikClassDefinition> GetGameCenterScriptClasses();
} // namespace VorlaEngineScripts
