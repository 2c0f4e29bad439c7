#pragma once
// Making and filling the social platform's value objects from C++, as their
// constructors do; shared by the platform class and its converters.

#include "Scripts/Engine/SocialPlatforms/GameCenterScripts.h"

#include <cstdint>
#include <string>

namespace VorlaEngineScripts
{
namespace SocialPlatforms
{
// One default identifier serves the empty profile, the user of a score made
// from a board and a value, and the local user's "not filled yet" check.
constexpr const char* kDefaultID = "0";
constexpr const char* kDefaultName = "Uninitialized";
constexpr const char* kDefaultAchievement = "unknown";
constexpr const char* kDefaultBoard = "unknown";
constexpr const char* kDefaultValue = "-1";

constexpr int32_t kUserStateOffline = 3;
constexpr int32_t kUserScopeGlobal = 0;
constexpr int32_t kTimeScopeAllTime = 2;
constexpr int32_t kProfileImageSize = 32;

// System.DateTime ticks (no time-zone kind) of whole seconds since
// 1970-01-01 00:00:00, and of now.
int64_t DateTimeTicksFromUnixSeconds(int64_t seconds);
int64_t DateTimeNowTicks();
// "yyyy-MM-dd HH:mm:ss".
std::string DateTimeText(int64_t ticks);

// A new 32 x 32 script texture.
Texture2DScript* NewScriptTexture();

void InitUserProfile(UserProfileScript* self, DravikString* name, DravikString* id, bool isFriend, int32_t state, Texture2DScript* image);
UserProfileScript* NewUserProfile(DravikString* name, DravikString* id, bool isFriend, int32_t state, Texture2DScript* image);
LocalUserScript* NewLocalUser();
void InitAchievement(AchievementScript* self, DravikString* id, double percent, bool completed, bool hidden, int64_t date);
AchievementScript* NewAchievement(DravikString* id, double percent, bool completed, bool hidden, int64_t date);
AchievementScript* NewDefaultAchievement();
void InitAchievementDescription(AchievementDescriptionScript* self, DravikString* id, DravikString* title, Texture2DScript* image,
                                DravikString* achieved, DravikString* unachieved, bool hidden, int32_t points);
AchievementDescriptionScript* NewAchievementDescription(DravikString* id, DravikString* title, Texture2DScript* image, DravikString* achieved,
                                                        DravikString* unachieved, bool hidden, int32_t points);
void InitScore(ScoreScript* self, DravikString* board, int64_t value, DravikString* user, int64_t date, DravikString* formatted, int32_t rank);
ScoreScript* NewScore(DravikString* board, int64_t value, DravikString* user, int64_t date, DravikString* formatted, int32_t rank);
// Dated now, the default value text and identifier, rank -1.
ScoreScript* NewBoardScore(DravikString* board, int64_t value);
void InitLeaderboard(LeaderboardScript* self);
LeaderboardScript* NewLeaderboard();
} // namespace SocialPlatforms
} // namespace VorlaEngineScripts
