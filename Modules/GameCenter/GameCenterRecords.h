#pragma once
// The records handed to the social platform's script side. Each matches its
// script struct field for field, in order, with natural alignment, so the
// native side can fill one alone or in place in a script array. Texts
// GameKit does not supply stay null.

#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <cstddef>
#include <cstdint>

namespace GameCenter
{
struct GcUserProfileToManaged
{
    ScriptingStringPtr userName;
    ScriptingStringPtr userID;
    int32_t isFriend;
    ScriptingObjectPtr image;   // the placeholder when first sent
};

struct GcAchievementDescriptionToManaged
{
    ScriptingStringPtr m_Identifier;
    ScriptingStringPtr m_Title;
    ScriptingObjectPtr m_Image;   // null when sent; the image follows in a call of its own
    ScriptingStringPtr m_AchievedDescription;
    ScriptingStringPtr m_UnachievedDescription;
    int32_t m_Hidden;
    int32_t m_Points;
};

struct GcAchievementData
{
    ScriptingStringPtr m_Identifier;
    double m_PercentCompleted;
    int32_t m_Completed;
    int32_t m_Hidden;
    int32_t m_LastReportedDate;   // whole seconds since 1970-01-01 00:00:00 UTC
};

struct GcScoreToManaged
{
    ScriptingStringPtr m_LeaderboardID;
    int32_t m_ValueLow;    // low 32 bits of the 64-bit value
    int32_t m_ValueHigh;   // high 32 bits
    int32_t m_Date;        // whole seconds since 1970-01-01 00:00:00 UTC
    ScriptingStringPtr m_FormattedValue;
    ScriptingStringPtr m_PlayerID;
    int32_t m_Rank;
};

static_assert(offsetof(GcUserProfileToManaged, isFriend) == 16 && offsetof(GcUserProfileToManaged, image) == 24 &&
              sizeof(GcUserProfileToManaged) == 32);
static_assert(offsetof(GcAchievementDescriptionToManaged, m_AchievedDescription) == 24 &&
              offsetof(GcAchievementDescriptionToManaged, m_Hidden) == 40 &&
              offsetof(GcAchievementDescriptionToManaged, m_Points) == 44 && sizeof(GcAchievementDescriptionToManaged) == 48);
static_assert(offsetof(GcAchievementData, m_PercentCompleted) == 8 && offsetof(GcAchievementData, m_Completed) == 16 &&
              offsetof(GcAchievementData, m_LastReportedDate) == 24 && sizeof(GcAchievementData) == 32);
static_assert(offsetof(GcScoreToManaged, m_ValueLow) == 8 && offsetof(GcScoreToManaged, m_Date) == 16 &&
              offsetof(GcScoreToManaged, m_FormattedValue) == 24 && offsetof(GcScoreToManaged, m_Rank) == 40 &&
              sizeof(GcScoreToManaged) == 48);
} // namespace GameCenter
