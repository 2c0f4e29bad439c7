// The social-platform interfaces and the value classes handed to script code.

#include "Scripts/Engine/SocialPlatforms/SocialPlatformValues.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibFormatting.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace VorlaEngineScripts
{
namespace SocialPlatforms
{
namespace
{
// Converts a runtime string to UTF-8 so the ToString methods below can join their parts as
// std::string and go back to a runtime string once, through NewString.
std::string Text(const DravikString* s)
{
    return dravik_string_to_utf8(s);
}

// Passes the length explicitly, so the result does not depend on a terminating zero and the text
// is taken for its full size. Each call makes a new runtime string, even for the same default
// text.
DravikString* NewString(const std::string& text)
{
    return dravik_string_new_len(text.data(), text.size());
}

// Uses the capitalised words that System.Boolean.ToString gives in .NET, so the text matches what
// script code prints for a bool. A C++ stream or std::to_string would give 1 or 0.
std::string BoolText(bool value)
{
    return value ? "True" : "False";
}

// Goes through the class library's own number formatter. std::to_string would print a fixed six
// decimals, such as 50.000000, which is not how script code shows a double.
std::string DoubleText(double value)
{
    return corlib_format_floating(value, false, "");
}

// ---- UserProfile ----

void UserProfileConstruct(UserProfileScript* self)
{
    InitUserProfile(self, NewString(kDefaultName), NewString(kDefaultID), false, kUserStateOffline, NewScriptTexture());
}

// Keeps the arguments as given and supplies no defaults. A null image therefore stays null here,
// while the constructor without arguments creates a texture.
void UserProfileConstructFull(UserProfileScript* self, DravikString* name, DravikString* id, bool isFriend, int32_t state,
                              Texture2DScript* image)
{
    InitUserProfile(self, name, id, isFriend, state, image);
}

DravikString* UserProfileUserName(UserProfileScript* self) { return self->m_UserName; }
DravikString* UserProfileID(UserProfileScript* self) { return self->m_ID; }
bool UserProfileIsFriend(UserProfileScript* self) { return self->m_IsFriend; }
int32_t UserProfileState(UserProfileScript* self) { return self->m_State; }
Texture2DScript* UserProfileImage(UserProfileScript* self) { return self->m_Image; }
// The setters replace one reference inside the existing object and touch nothing else, so every
// holder of the same profile sees the change.
void UserProfileSetUserName(UserProfileScript* self, DravikString* name) { self->m_UserName = name; }
void UserProfileSetUserID(UserProfileScript* self, DravikString* id) { self->m_ID = id; }
void UserProfileSetImage(UserProfileScript* self, Texture2DScript* image) { self->m_Image = image; }

// Joins ID, name, friend flag and state; the image is left out. The state appears as its number,
// not its enum name: ID "7", name "Ann", a friend with state 0 gives "7 - Ann - True - 0".
DravikString* UserProfileToString(UserProfileScript* self)
{
    return NewString(Text(self->m_ID) + " - " + Text(self->m_UserName) + " - " + BoolText(self->m_IsFriend) + " - " +
                     std::to_string(self->m_State));
}

// ---- LocalUser ----

void LocalUserConstruct(LocalUserScript* self)
{
    // The base part is filled first, as a derived constructor must do. Without this call the name,
    // ID, state and image inherited from UserProfile would not get their defaults. It works on
    // &self->base, which is the same address as self because base is the first member.
    UserProfileConstruct(&self->base);
    // An empty array rather than null, so a reader can take the length before any friends have
    // been set. Its elements are UserProfile while the script field is declared as IUserProfile[];
    // that is allowed because arrays of reference types are covariant.
    self->m_Friends = dravik_array_new(ScriptClassOf<UserProfileScript>(), 0);
    self->m_Authenticated = false;
    self->m_Underage = false;
}

bool LocalUserAuthenticated(LocalUserScript* self) { return self->m_Authenticated; }
bool LocalUserUnderage(LocalUserScript* self) { return self->m_Underage; }
DravikArray* LocalUserFriends(LocalUserScript* self) { return self->m_Friends; }
// Swaps the whole array reference; no elements are copied or merged, so the earlier list is no
// longer reachable through this user.
void LocalUserSetFriends(LocalUserScript* self, DravikArray* friends) { self->m_Friends = friends; }
void LocalUserSetAuthenticated(LocalUserScript* self, bool value) { self->m_Authenticated = value; }
void LocalUserSetUnderage(LocalUserScript* self, bool value) { self->m_Underage = value; }

// ---- Achievement ----

void AchievementConstructFull(AchievementScript* self, DravikString* id, double percent, bool completed, bool hidden, int64_t date)
{
    InitAchievement(self, id, percent, completed, hidden, date);
}

// Takes just an ID and a progress value. The completed flag stays false whatever the percentage,
// so 100.0 here does not mark the achievement as completed. The date of zero ticks reads as
// 0001-01-01 00:00:00, which stands for no report yet.
void AchievementConstructProgress(AchievementScript* self, DravikString* id, double percent)
{
    InitAchievement(self, id, percent, false, false, 0);
}

void AchievementConstruct(AchievementScript* self)
{
    InitAchievement(self, NewString(kDefaultAchievement), 0.0, false, false, 0);
}

DravikString* AchievementID(AchievementScript* self) { return self->m_Id; }
void AchievementSetID(AchievementScript* self, DravikString* id) { self->m_Id = id; }
double AchievementPercentCompleted(AchievementScript* self) { return self->m_PercentCompleted; }
// Stores the value without clamping it and without updating m_Completed or m_LastReportedDate; the
// three fields are independent of each other.
void AchievementSetPercentCompleted(AchievementScript* self, double value) { self->m_PercentCompleted = value; }
bool AchievementCompleted(AchievementScript* self) { return self->m_Completed; }
bool AchievementHidden(AchievementScript* self) { return self->m_Hidden; }
int64_t AchievementLastReportedDate(AchievementScript* self) { return self->m_LastReportedDate; }

// Order is ID, percentage, completed, hidden, date. The two flags stand next to each other as
// plain True or False, so their order is the sole thing that tells them apart in the output.
DravikString* AchievementToString(AchievementScript* self)
{
    return NewString(Text(self->m_Id) + " - " + DoubleText(self->m_PercentCompleted) + " - " + BoolText(self->m_Completed) + " - " +
                     BoolText(self->m_Hidden) + " - " + DateTimeText(self->m_LastReportedDate));
}

// ---- AchievementDescription ----

void AchievementDescriptionConstruct(AchievementDescriptionScript* self, DravikString* id, DravikString* title, Texture2DScript* image,
                                     DravikString* achieved, DravikString* unachieved, bool hidden, int32_t points)
{
    InitAchievementDescription(self, id, title, image, achieved, unachieved, hidden, points);
}

DravikString* DescriptionID(AchievementDescriptionScript* self) { return self->m_Id; }
void DescriptionSetID(AchievementDescriptionScript* self, DravikString* id) { self->m_Id = id; }
DravikString* DescriptionTitle(AchievementDescriptionScript* self) { return self->m_Title; }
DravikString* DescriptionAchieved(AchievementDescriptionScript* self) { return self->m_AchievedDescription; }
DravikString* DescriptionUnachieved(AchievementDescriptionScript* self) { return self->m_UnachievedDescription; }
bool DescriptionHidden(AchievementDescriptionScript* self) { return self->m_Hidden; }
int32_t DescriptionPoints(AchievementDescriptionScript* self) { return self->m_Points; }
Texture2DScript* DescriptionImage(AchievementDescriptionScript* self) { return self->m_Image; }
// Lets the picture be attached after the description exists, since the constructor accepts
// whatever image it is given, null included.
void DescriptionSetImage(AchievementDescriptionScript* self, Texture2DScript* image) { self->m_Image = image; }

// Prints the points before the hidden flag, the reverse of the constructor's parameter order. The
// image does not appear in the text.
DravikString* DescriptionToString(AchievementDescriptionScript* self)
{
    return NewString(Text(self->m_Id) + " - " + Text(self->m_Title) + " - " + Text(self->m_AchievedDescription) + " - " +
                     Text(self->m_UnachievedDescription) + " - " + std::to_string(self->m_Points) + " - " + BoolText(self->m_Hidden));
}

// ---- Score ----

void ScoreConstructFull(ScoreScript* self, DravikString* board, int64_t value, DravikString* user, int64_t date, DravikString* formatted,
                        int32_t rank)
{
    InitScore(self, board, value, user, date, formatted, rank);
}

// Builds a score from a board and a value alone. User ID and formatted text are defaults, the date
// is the current time and the rank is -1, below any real position. The formatted text is not
// derived from the value, so the two need not agree.
void ScoreConstruct(ScoreScript* self, DravikString* board, int64_t value)
{
    InitScore(self, board, value, NewString(kDefaultID), DateTimeNowTicks(), NewString(kDefaultValue), -1);
}

DravikString* ScoreLeaderboardID(ScoreScript* self) { return self->m_LeaderboardID; }
void ScoreSetLeaderboardID(ScoreScript* self, DravikString* id) { self->m_LeaderboardID = id; }
int64_t ScoreValue(ScoreScript* self) { return self->m_Value; }
// Changes the number alone. m_FormattedValue and m_Date keep what they had, so a score reused for
// a new value still carries the earlier text and time.
void ScoreSetValue(ScoreScript* self, int64_t value) { self->m_Value = value; }
int64_t ScoreDate(ScoreScript* self) { return self->m_Date; }
DravikString* ScoreFormattedValue(ScoreScript* self) { return self->m_FormattedValue; }
DravikString* ScoreUserID(ScoreScript* self) { return self->m_UserID; }
int32_t ScoreRank(ScoreScript* self) { return self->m_Rank; }

// Writes labelled parts, with the leaderboard ID under the label Category. A score of 250 built
// from board "b" alone starts "Rank: '-1' Value: '250' Category: 'b'". The formatted value is left
// out.
DravikString* ScoreToString(ScoreScript* self)
{
    return NewString("Rank: '" + std::to_string(self->m_Rank) + "' Value: '" + std::to_string(self->m_Value) + "' Category: '" +
                     Text(self->m_LeaderboardID) + "' PlayerID: '" + Text(self->m_UserID) + "' Date: '" + DateTimeText(self->m_Date) + "'");
}

// ---- Range ----

void RangeConstruct(RangeScript* self, int32_t from, int32_t count)
{
    self->from = from;
    self->count = count;
}

// ---- Leaderboard ----

void LeaderboardConstruct(LeaderboardScript* self)
{
    InitLeaderboard(self);
}

DravikString* LeaderboardID(LeaderboardScript* self) { return self->m_ID; }
void LeaderboardSetID(LeaderboardScript* self, DravikString* id) { self->m_ID = id; }
int32_t LeaderboardUserScope(LeaderboardScript* self) { return self->m_UserScope; }
void LeaderboardSetUserScope(LeaderboardScript* self, int32_t scope) { self->m_UserScope = scope; }
// Returns the pair by value. Changing the returned copy does not alter the leaderboard; a new
// range has to be handed back through LeaderboardSetRange.
RangeScript LeaderboardRange(LeaderboardScript* self) { return self->m_Range; }
void LeaderboardSetRange(LeaderboardScript* self, RangeScript range) { self->m_Range = range; }
int32_t LeaderboardTimeScope(LeaderboardScript* self) { return self->m_TimeScope; }
void LeaderboardSetTimeScope(LeaderboardScript* self, int32_t scope) { self->m_TimeScope = scope; }
bool LeaderboardLoading(LeaderboardScript* self) { return self->m_Loading; }
ScoreScript* LeaderboardLocalUserScore(LeaderboardScript* self) { return self->m_LocalUserScore; }
uint32_t LeaderboardMaxRange(LeaderboardScript* self) { return self->m_MaxRange; }
DravikArray* LeaderboardScores(LeaderboardScript* self) { return self->m_Scores; }
DravikString* LeaderboardTitle(LeaderboardScript* self) { return self->m_Title; }
void LeaderboardSetScores(LeaderboardScript* self, DravikArray* scores) { self->m_Scores = scores; }
void LeaderboardSetLocalUserScore(LeaderboardScript* self, ScoreScript* score) { self->m_LocalUserScore = score; }
void LeaderboardSetMaxRange(LeaderboardScript* self, uint32_t value) { self->m_MaxRange = value; }
void LeaderboardSetTitle(LeaderboardScript* self, DravikString* title) { self->m_Title = title; }
DravikArray* LeaderboardGetUserFilter(LeaderboardScript* self) { return self->m_UserIDs; }
// Keeps the reference to the array itself, so later changes to its elements are seen through the
// leaderboard too. A null is accepted, and LeaderboardToString allows for it.
void LeaderboardSetUserFilter(LeaderboardScript* self, DravikArray* ids) { self->m_UserIDs = ids; }

// Summarises the query and its results in one line. Scores and user filter are given as counts
// rather than contents, and both scopes as numbers. The local user's score is not included.
DravikString* LeaderboardToString(LeaderboardScript* self)
{
    // Treats a null array as zero elements, because the setters accept null. The unsigned 0u gives
    // both arms of the conditional an unsigned type before the conversion to text.
    const auto count = [](DravikArray* a) { return std::to_string(a != nullptr ? dravik_array_length(a) : 0u); };
    return NewString("ID: '" + Text(self->m_ID) + "' Title: '" + Text(self->m_Title) + "' Loading: '" + BoolText(self->m_Loading) +
                     "' Range: [" + std::to_string(self->m_Range.from) + "," + std::to_string(self->m_Range.count) + "] MaxRange: '" +
                     std::to_string(self->m_MaxRange) + "' Scores: '" + count(self->m_Scores) + "' UserScope: '" +
                     std::to_string(self->m_UserScope) + "' TimeScope: '" + std::to_string(self->m_TimeScope) + "' UserFilter: '" +
                     count(self->m_UserIDs) + "'");
}

// ---- tables ----

constexpr uint32_t kCtor = kDravikMethodPublic | kDravikMethodSpecialName | kDravikMethodHideBySig;
// An interface member has no body, so it is abstract, and the tables pair these flags with a null
// thunk. NewSlot gives it a slot of its own for the implementing classes to fill.
constexpr uint32_t kInterfaceMethod = kDravikMethodPublic | kDravikMethodHideBySig | kDravikMethodVirtual | kDravikMethodNewSlot |
                                      kDravikMethodAbstract;
// SpecialName marks the get_ and set_ methods as property accessors, as CLI metadata expects;
// ordinary interface methods such as LoadScores go without it.
constexpr uint32_t kInterfaceAccessor = kInterfaceMethod | kDravikMethodSpecialName;
// Members that implement an interface's.
constexpr uint32_t kImplements = kDravikMethodPublic | kDravikMethodHideBySig | kDravikMethodVirtual | kDravikMethodNewSlot |
                                 kDravikMethodFinal;
// For properties that satisfy an interface. They must be virtual to be called through the
// interface, and Final then stops a derived class from overriding them.
constexpr uint32_t kAccessor = kImplements | kDravikMethodSpecialName;
// Virtual without NewSlot, so ToString takes over the slot inherited from System.Object. With
// NewSlot it would become a separate method, and a call through an object reference would miss it.
constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodHideBySig | kDravikMethodVirtual;
// Not virtual: for public members that no interface in this group declares, so they are called
// directly on the class.
constexpr uint32_t kPublic = kDravikMethodPublic | kDravikMethodHideBySig;
constexpr uint32_t kPublicAccessor = kPublic | kDravikMethodSpecialName;
// Uses the Family access level, which in CLI terms admits the declaring class and classes derived
// from it. It is meant for members that the interfaces do not expose to script code.
constexpr uint32_t kInternal = kDravikMethodFamily | kDravikMethodHideBySig;
constexpr uint32_t kPrivateField = kDravikFieldPrivate;

// Has to be a string literal, since the tables rely on the joining of adjacent literals: SP
// "Range" becomes one constant full type name with no run-time work. It ends in a dot, unlike kNs.
#define SP "VorlaEngine.SocialPlatforms."

// Each row gives name, return type, parameter types, flags and the native function. The
// implementing rows in kUserProfileMethods repeat name and signature exactly, because that is how
// an interface member finds its implementation.
const DravikMethodDefinition kIUserProfileMethods[] = {
    {"get_userName", "System.String", "", kInterfaceAccessor, nullptr},
    {"get_id", "System.String", "", kInterfaceAccessor, nullptr},
    {"get_isFriend", "System.Boolean", "", kInterfaceAccessor, nullptr},
    {"get_state", SP "UserState", "", kInterfaceAccessor, nullptr},
};
// Lists just what ILocalUser adds. The user name, ID and other profile members come in through
// kILocalUserInterfaces, which names IUserProfile.
const DravikMethodDefinition kILocalUserMethods[] = {
    {"get_authenticated", "System.Boolean", "", kInterfaceAccessor, nullptr},
};
// The ID and percentage can be written through the interface; completed, hidden and the report
// date are read-only here.
const DravikMethodDefinition kIAchievementMethods[] = {
    {"get_id", "System.String", "", kInterfaceAccessor, nullptr},
    {"set_id", "System.Void", "System.String", kInterfaceAccessor, nullptr},
    {"get_percentCompleted", "System.Double", "", kInterfaceAccessor, nullptr},
    {"set_percentCompleted", "System.Void", "System.Double", kInterfaceAccessor, nullptr},
    {"get_completed", "System.Boolean", "", kInterfaceAccessor, nullptr},
    {"get_hidden", "System.Boolean", "", kInterfaceAccessor, nullptr},
    {"get_lastReportedDate", "System.DateTime", "", kInterfaceAccessor, nullptr},
};
// Neither the image nor its setter is part of the interface; they exist on the
// AchievementDescription class alone.
const DravikMethodDefinition kIAchievementDescriptionMethods[] = {
    {"get_id", "System.String", "", kInterfaceAccessor, nullptr},
    {"set_id", "System.Void", "System.String", kInterfaceAccessor, nullptr},
    {"get_title", "System.String", "", kInterfaceAccessor, nullptr},
    {"get_achievedDescription", "System.String", "", kInterfaceAccessor, nullptr},
    {"get_unachievedDescription", "System.String", "", kInterfaceAccessor, nullptr},
    {"get_hidden", "System.Boolean", "", kInterfaceAccessor, nullptr},
    {"get_points", "System.Int32", "", kInterfaceAccessor, nullptr},
};
// Rank, date, user ID and formatted value are not in the interface, so code that holds an IScore
// reaches just the board and the value.
const DravikMethodDefinition kIScoreMethods[] = {
    {"get_leaderboardID", "System.String", "", kInterfaceAccessor, nullptr},
    {"set_leaderboardID", "System.Void", "System.String", kInterfaceAccessor, nullptr},
    {"get_value", "System.Int64", "", kInterfaceAccessor, nullptr},
    {"set_value", "System.Void", "System.Int64", kInterfaceAccessor, nullptr},
};
// Covers the parameters of a query: which board, whose scores, which positions and what period.
// The results of a load are members of the Leaderboard class instead.
const DravikMethodDefinition kILeaderboardMethods[] = {
    {"get_id", "System.String", "", kInterfaceAccessor, nullptr},
    {"set_id", "System.Void", "System.String", kInterfaceAccessor, nullptr},
    {"get_userScope", SP "UserScope", "", kInterfaceAccessor, nullptr},
    {"set_userScope", "System.Void", SP "UserScope", kInterfaceAccessor, nullptr},
    {"get_range", SP "Range", "", kInterfaceAccessor, nullptr},
    {"set_range", "System.Void", SP "Range", kInterfaceAccessor, nullptr},
    {"get_timeScope", SP "TimeScope", "", kInterfaceAccessor, nullptr},
    {"set_timeScope", "System.Void", SP "TimeScope", kInterfaceAccessor, nullptr},
};
// Authenticate and LoadScores each appear twice and differ in their parameters alone, so the
// parameter text is part of a method's identity. Commas inside angle brackets separate type
// arguments: the second Authenticate has two parameters, the latter a callback with two arguments.
// The number after the backquote is the count of type arguments and must match them.
const DravikMethodDefinition kISocialPlatformMethods[] = {
    {"get_localUser", SP "ILocalUser", "", kInterfaceAccessor, nullptr},
    {"Authenticate", "System.Void", SP "ILocalUser,System.Action`1<System.Boolean>", kInterfaceMethod, nullptr},
    {"Authenticate", "System.Void", SP "ILocalUser,System.Action`2<System.Boolean,System.String>", kInterfaceMethod, nullptr},
    {"LoadFriends", "System.Void", SP "ILocalUser,System.Action`1<System.Boolean>", kInterfaceMethod, nullptr},
    {"LoadUsers", "System.Void", "System.String[],System.Action`1<" SP "IUserProfile[]>", kInterfaceMethod, nullptr},
    {"LoadAchievementDescriptions", "System.Void", "System.Action`1<" SP "IAchievementDescription[]>", kInterfaceMethod, nullptr},
    {"LoadAchievements", "System.Void", "System.Action`1<" SP "IAchievement[]>", kInterfaceMethod, nullptr},
    {"ReportProgress", "System.Void", "System.String,System.Double,System.Action`1<System.Boolean>", kInterfaceMethod, nullptr},
    {"ReportScore", "System.Void", "System.Int64,System.String,System.Action`1<System.Boolean>", kInterfaceMethod, nullptr},
    {"LoadScores", "System.Void", "System.String,System.Action`1<" SP "IScore[]>", kInterfaceMethod, nullptr},
    {"LoadScores", "System.Void", SP "ILeaderboard,System.Action`1<System.Boolean>", kInterfaceMethod, nullptr},
    {"GetLoading", "System.Boolean", SP "ILeaderboard", kInterfaceMethod, nullptr},
    {"ShowAchievementsUI", "System.Void", "", kInterfaceMethod, nullptr},
    {"ShowLeaderboardUI", "System.Void", "", kInterfaceMethod, nullptr},
    {"CreateLeaderboard", SP "ILeaderboard", "", kInterfaceMethod, nullptr},
    {"CreateAchievement", SP "IAchievement", "", kInterfaceMethod, nullptr},
};

// Offsets come from offsetof, so the table follows the C++ struct if a member moves. The fields
// have Family access, which lets LocalUser and other derived classes read them directly.
const DravikFieldDefinition kUserProfileFields[] = {
    {"m_UserName", "System.String", offsetof(UserProfileScript, m_UserName), kDravikFieldFamily},
    {"m_ID", "System.String", offsetof(UserProfileScript, m_ID), kDravikFieldFamily},
    {"m_IsFriend", "System.Boolean", offsetof(UserProfileScript, m_IsFriend), kDravikFieldFamily},
    {"m_State", SP "UserState", offsetof(UserProfileScript, m_State), kDravikFieldFamily},
    {"m_Image", "VorlaEngine.Texture2D", offsetof(UserProfileScript, m_Image), kDravikFieldFamily},
};
// Two rows share the name .ctor and are told apart by their parameter lists. A thunk is generated
// from the C++ function's own signature, so the type names in a row must describe the same
// arguments in the same order; the compiler cannot compare the text with the function.
const DravikMethodDefinition kUserProfileMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&UserProfileConstruct>},
    {".ctor", "System.Void", "System.String,System.String,System.Boolean," SP "UserState,VorlaEngine.Texture2D", kCtor,
     DravikInstanceThunkFor<&UserProfileConstructFull>},
    {"get_userName", "System.String", "", kAccessor, DravikInstanceThunkFor<&UserProfileUserName>},
    {"get_id", "System.String", "", kAccessor, DravikInstanceThunkFor<&UserProfileID>},
    {"get_isFriend", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&UserProfileIsFriend>},
    {"get_state", SP "UserState", "", kAccessor, DravikInstanceThunkFor<&UserProfileState>},
    {"get_image", "VorlaEngine.Texture2D", "", kInternal | kDravikMethodSpecialName, DravikInstanceThunkFor<&UserProfileImage>},
    {"SetUserName", "System.Void", "System.String", kInternal, DravikInstanceThunkFor<&UserProfileSetUserName>},
    {"SetUserID", "System.Void", "System.String", kInternal, DravikInstanceThunkFor<&UserProfileSetUserID>},
    {"SetImage", "System.Void", "VorlaEngine.Texture2D", kInternal, DravikInstanceThunkFor<&UserProfileSetImage>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&UserProfileToString>},
};

// Just the fields that LocalUser adds; the inherited ones are described by the parent class.
// Offsets still count from the start of the whole object, which is why m_Friends is at 48,
// straight after the 48 bytes of UserProfileScript.
const DravikFieldDefinition kLocalUserFields[] = {
    {"m_Friends", SP "IUserProfile[]", offsetof(LocalUserScript, m_Friends), kPrivateField},
    {"m_Authenticated", "System.Boolean", offsetof(LocalUserScript, m_Authenticated), kPrivateField},
    {"m_Underage", "System.Boolean", offsetof(LocalUserScript, m_Underage), kPrivateField},
};
// get_authenticated is the one accessor here that fills an interface slot. The IUserProfile
// accessors are inherited from UserProfile and are not repeated.
const DravikMethodDefinition kLocalUserMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&LocalUserConstruct>},
    {"get_authenticated", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&LocalUserAuthenticated>},
    {"get_friends", SP "IUserProfile[]", "", kInternal | kDravikMethodSpecialName, DravikInstanceThunkFor<&LocalUserFriends>},
    {"get_underage", "System.Boolean", "", kInternal | kDravikMethodSpecialName, DravikInstanceThunkFor<&LocalUserUnderage>},
    {"SetFriends", "System.Void", SP "IUserProfile[]", kInternal, DravikInstanceThunkFor<&LocalUserSetFriends>},
    {"SetAuthenticated", "System.Void", "System.Boolean", kInternal, DravikInstanceThunkFor<&LocalUserSetAuthenticated>},
    {"SetUnderage", "System.Void", "System.Boolean", kInternal, DravikInstanceThunkFor<&LocalUserSetUnderage>},
};

// The date is declared as System.DateTime but held as an int64_t tick count. The two must stay the
// same size, eight bytes, for the field to be read correctly from script code.
const DravikFieldDefinition kAchievementFields[] = {
    {"m_Id", "System.String", offsetof(AchievementScript, m_Id), kPrivateField},
    {"m_PercentCompleted", "System.Double", offsetof(AchievementScript, m_PercentCompleted), kPrivateField},
    {"m_Completed", "System.Boolean", offsetof(AchievementScript, m_Completed), kPrivateField},
    {"m_Hidden", "System.Boolean", offsetof(AchievementScript, m_Hidden), kPrivateField},
    {"m_LastReportedDate", "System.DateTime", offsetof(AchievementScript, m_LastReportedDate), kPrivateField},
};
// Where a signature says System.DateTime the C++ function takes or returns int64_t, so ticks pass
// through unchanged. Handing over seconds instead would compile and give a wrong date;
// DateTimeTicksFromUnixSeconds does that conversion.
const DravikMethodDefinition kAchievementMethods[] = {
    {".ctor", "System.Void", "System.String,System.Double,System.Boolean,System.Boolean,System.DateTime", kCtor,
     DravikInstanceThunkFor<&AchievementConstructFull>},
    {".ctor", "System.Void", "System.String,System.Double", kCtor, DravikInstanceThunkFor<&AchievementConstructProgress>},
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&AchievementConstruct>},
    {"get_id", "System.String", "", kAccessor, DravikInstanceThunkFor<&AchievementID>},
    {"set_id", "System.Void", "System.String", kAccessor, DravikInstanceThunkFor<&AchievementSetID>},
    {"get_percentCompleted", "System.Double", "", kAccessor, DravikInstanceThunkFor<&AchievementPercentCompleted>},
    {"set_percentCompleted", "System.Void", "System.Double", kAccessor, DravikInstanceThunkFor<&AchievementSetPercentCompleted>},
    {"get_completed", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&AchievementCompleted>},
    {"get_hidden", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&AchievementHidden>},
    {"get_lastReportedDate", "System.DateTime", "", kAccessor, DravikInstanceThunkFor<&AchievementLastReportedDate>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&AchievementToString>},
};

// Names and offsets must describe the same member. Four of these fields are strings, so a swapped
// offset would still yield a valid string, just the wrong one.
const DravikFieldDefinition kAchievementDescriptionFields[] = {
    {"m_Id", "System.String", offsetof(AchievementDescriptionScript, m_Id), kPrivateField},
    {"m_Title", "System.String", offsetof(AchievementDescriptionScript, m_Title), kPrivateField},
    {"m_Image", "VorlaEngine.Texture2D", offsetof(AchievementDescriptionScript, m_Image), kPrivateField},
    {"m_AchievedDescription", "System.String", offsetof(AchievementDescriptionScript, m_AchievedDescription), kPrivateField},
    {"m_UnachievedDescription", "System.String", offsetof(AchievementDescriptionScript, m_UnachievedDescription), kPrivateField},
    {"m_Hidden", "System.Boolean", offsetof(AchievementDescriptionScript, m_Hidden), kPrivateField},
    {"m_Points", "System.Int32", offsetof(AchievementDescriptionScript, m_Points), kPrivateField},
};
// SetImage is public here, whereas the getter for the same image has Family access. On UserProfile
// both have Family access.
const DravikMethodDefinition kAchievementDescriptionMethods[] = {
    {".ctor", "System.Void", "System.String,System.String,VorlaEngine.Texture2D,System.String,System.String,System.Boolean,System.Int32",
     kCtor, DravikInstanceThunkFor<&AchievementDescriptionConstruct>},
    {"get_id", "System.String", "", kAccessor, DravikInstanceThunkFor<&DescriptionID>},
    {"set_id", "System.Void", "System.String", kAccessor, DravikInstanceThunkFor<&DescriptionSetID>},
    {"get_title", "System.String", "", kAccessor, DravikInstanceThunkFor<&DescriptionTitle>},
    {"get_achievedDescription", "System.String", "", kAccessor, DravikInstanceThunkFor<&DescriptionAchieved>},
    {"get_unachievedDescription", "System.String", "", kAccessor, DravikInstanceThunkFor<&DescriptionUnachieved>},
    {"get_hidden", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&DescriptionHidden>},
    {"get_points", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&DescriptionPoints>},
    {"get_image", "VorlaEngine.Texture2D", "", kInternal | kDravikMethodSpecialName, DravikInstanceThunkFor<&DescriptionImage>},
    {"SetImage", "System.Void", "VorlaEngine.Texture2D", kPublic, DravikInstanceThunkFor<&DescriptionSetImage>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&DescriptionToString>},
};

// Rows follow the struct's order, but the constructors take the user and date before the formatted
// text; the names, not the positions, tie the two together.
const DravikFieldDefinition kScoreFields[] = {
    {"m_LeaderboardID", "System.String", offsetof(ScoreScript, m_LeaderboardID), kPrivateField},
    {"m_Value", "System.Int64", offsetof(ScoreScript, m_Value), kPrivateField},
    {"m_Date", "System.DateTime", offsetof(ScoreScript, m_Date), kPrivateField},
    {"m_FormattedValue", "System.String", offsetof(ScoreScript, m_FormattedValue), kPrivateField},
    {"m_UserID", "System.String", offsetof(ScoreScript, m_UserID), kPrivateField},
    {"m_Rank", "System.Int32", offsetof(ScoreScript, m_Rank), kPrivateField},
};
// Accessors for the board and the value implement IScore. The getters for date, formatted value,
// user ID and rank are not virtual and have Family access.
const DravikMethodDefinition kScoreMethods[] = {
    {".ctor", "System.Void", "System.String,System.Int64,System.String,System.DateTime,System.String,System.Int32", kCtor,
     DravikInstanceThunkFor<&ScoreConstructFull>},
    {".ctor", "System.Void", "System.String,System.Int64", kCtor, DravikInstanceThunkFor<&ScoreConstruct>},
    {"get_leaderboardID", "System.String", "", kAccessor, DravikInstanceThunkFor<&ScoreLeaderboardID>},
    {"set_leaderboardID", "System.Void", "System.String", kAccessor, DravikInstanceThunkFor<&ScoreSetLeaderboardID>},
    {"get_value", "System.Int64", "", kAccessor, DravikInstanceThunkFor<&ScoreValue>},
    {"set_value", "System.Void", "System.Int64", kAccessor, DravikInstanceThunkFor<&ScoreSetValue>},
    {"get_date", "System.DateTime", "", kInternal | kDravikMethodSpecialName, DravikInstanceThunkFor<&ScoreDate>},
    {"get_formattedValue", "System.String", "", kInternal | kDravikMethodSpecialName, DravikInstanceThunkFor<&ScoreFormattedValue>},
    {"get_userID", "System.String", "", kInternal | kDravikMethodSpecialName, DravikInstanceThunkFor<&ScoreUserID>},
    {"get_rank", "System.Int32", "", kInternal | kDravikMethodSpecialName, DravikInstanceThunkFor<&ScoreRank>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&ScoreToString>},
};

// Range has no object header, so its offsets count from the value itself: from is at 0 and count
// at 4. The classes in this group have their first field at 16, after the header.
const DravikFieldDefinition kRangeFields[] = {
    {"from", "System.Int32", offsetof(RangeScript, from)},
    {"count", "System.Int32", offsetof(RangeScript, count)},
};
const DravikMethodDefinition kRangeMethods[] = {
    {".ctor", "System.Void", "System.Int32,System.Int32", kCtor, DravikInstanceThunkFor<&RangeConstruct>},
};

// m_Range is stored inline rather than as a reference: it takes the eight bytes from 76 to 83, and
// m_TimeScope follows at 84. Growing RangeScript would move every later field.
const DravikFieldDefinition kLeaderboardFields[] = {
    {"m_Loading", "System.Boolean", offsetof(LeaderboardScript, m_Loading), kPrivateField},
    {"m_LocalUserScore", SP "IScore", offsetof(LeaderboardScript, m_LocalUserScore), kPrivateField},
    {"m_MaxRange", "System.UInt32", offsetof(LeaderboardScript, m_MaxRange), kPrivateField},
    {"m_Scores", SP "IScore[]", offsetof(LeaderboardScript, m_Scores), kPrivateField},
    {"m_Title", "System.String", offsetof(LeaderboardScript, m_Title), kPrivateField},
    {"m_UserIDs", "System.String[]", offsetof(LeaderboardScript, m_UserIDs), kPrivateField},
    {"m_ID", "System.String", offsetof(LeaderboardScript, m_ID), kPrivateField},
    {"m_UserScope", SP "UserScope", offsetof(LeaderboardScript, m_UserScope), kPrivateField},
    {"m_Range", SP "Range", offsetof(LeaderboardScript, m_Range), kPrivateField},
    {"m_TimeScope", SP "TimeScope", offsetof(LeaderboardScript, m_TimeScope), kPrivateField},
};
// The first eight accessors implement ILeaderboard. The setters for results have Family access,
// while SetUserFilter is public because the filter is an input that the caller chooses before a
// load.
const DravikMethodDefinition kLeaderboardMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&LeaderboardConstruct>},
    {"get_id", "System.String", "", kAccessor, DravikInstanceThunkFor<&LeaderboardID>},
    {"set_id", "System.Void", "System.String", kAccessor, DravikInstanceThunkFor<&LeaderboardSetID>},
    {"get_userScope", SP "UserScope", "", kAccessor, DravikInstanceThunkFor<&LeaderboardUserScope>},
    {"set_userScope", "System.Void", SP "UserScope", kAccessor, DravikInstanceThunkFor<&LeaderboardSetUserScope>},
    {"get_range", SP "Range", "", kAccessor, DravikInstanceThunkFor<&LeaderboardRange>},
    {"set_range", "System.Void", SP "Range", kAccessor, DravikInstanceThunkFor<&LeaderboardSetRange>},
    {"get_timeScope", SP "TimeScope", "", kAccessor, DravikInstanceThunkFor<&LeaderboardTimeScope>},
    {"set_timeScope", "System.Void", SP "TimeScope", kAccessor, DravikInstanceThunkFor<&LeaderboardSetTimeScope>},
    // The results of a load, for script code to read.
    {"get_loading", "System.Boolean", "", kPublicAccessor, DravikInstanceThunkFor<&LeaderboardLoading>},
    {"get_localUserScore", SP "IScore", "", kPublicAccessor, DravikInstanceThunkFor<&LeaderboardLocalUserScore>},
    {"get_maxRange", "System.UInt32", "", kPublicAccessor, DravikInstanceThunkFor<&LeaderboardMaxRange>},
    {"get_scores", SP "IScore[]", "", kPublicAccessor, DravikInstanceThunkFor<&LeaderboardScores>},
    {"get_title", "System.String", "", kPublicAccessor, DravikInstanceThunkFor<&LeaderboardTitle>},
    {"SetScores", "System.Void", SP "IScore[]", kInternal, DravikInstanceThunkFor<&LeaderboardSetScores>},
    {"SetLocalUserScore", "System.Void", SP "IScore", kInternal, DravikInstanceThunkFor<&LeaderboardSetLocalUserScore>},
    {"SetMaxRange", "System.Void", "System.UInt32", kInternal, DravikInstanceThunkFor<&LeaderboardSetMaxRange>},
    {"SetTitle", "System.Void", "System.String", kInternal, DravikInstanceThunkFor<&LeaderboardSetTitle>},
    {"GetUserFilter", "System.String[]", "", kInternal, DravikInstanceThunkFor<&LeaderboardGetUserFilter>},
    {"SetUserFilter", "System.Void", "System.String[]", kPublic, DravikInstanceThunkFor<&LeaderboardSetUserFilter>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&LeaderboardToString>},
};

// A short local name for the shared enum macro, removed again after the three enum tables.
#define ENUM_MEMBER(type, name, value) VORLA_ENUM_MEMBER(type, name, value)
// These numbers are what m_State holds, as a plain int32_t. They have to agree with the C++
// constants such as kUserStateOffline, and UserProfileToString prints them, so renumbering changes
// both.
const DravikFieldDefinition kUserStateFields[] = {
    ENUM_MEMBER(SP "UserState", "Online", 0),  ENUM_MEMBER(SP "UserState", "OnlineAndAway", 1),
    ENUM_MEMBER(SP "UserState", "OnlineAndBusy", 2), ENUM_MEMBER(SP "UserState", "Offline", 3),
    ENUM_MEMBER(SP "UserState", "Playing", 4),
};
// InitLeaderboard starts a board with the global scope, so a query covers all players unless
// script code narrows it.
const DravikFieldDefinition kUserScopeFields[] = {
    ENUM_MEMBER(SP "UserScope", "Global", 0),
    ENUM_MEMBER(SP "UserScope", "FriendsOnly", 1),
};
// The numbers rise with the length of the period. A new leaderboard starts with AllTime, which
// LeaderboardToString shows as 2.
const DravikFieldDefinition kTimeScopeFields[] = {
    ENUM_MEMBER(SP "TimeScope", "Today", 0),
    ENUM_MEMBER(SP "TimeScope", "Week", 1),
    ENUM_MEMBER(SP "TimeScope", "AllTime", 2),
};
#undef ENUM_MEMBER

const char* const kUserProfileInterfaces[] = {SP "IUserProfile"};
// Names both interfaces, although ILocalUser already includes IUserProfile through
// kILocalUserInterfaces.
const char* const kLocalUserInterfaces[] = {SP "ILocalUser", SP "IUserProfile"};
const char* const kILocalUserInterfaces[] = {SP "IUserProfile"};
const char* const kAchievementInterfaces[] = {SP "IAchievement"};
const char* const kAchievementDescriptionInterfaces[] = {SP "IAchievementDescription"};
const char* const kScoreInterfaces[] = {SP "IScore"};
const char* const kLeaderboardInterfaces[] = {SP "ILeaderboard"};
#undef SP

// No trailing dot, because the namespace and the class name are separate columns in kClasses.
constexpr const char* kNs = "VorlaEngine.SocialPlatforms";
// An interface is marked abstract as well, as CLI metadata requires.
constexpr uint32_t kInterface = kDravikClassPublic | kDravikClassInterface | kDravikClassAbstract;
// Used for the enums, which cannot be derived from.
constexpr uint32_t kSealed = kDravikClassPublic | kDravikClassSealed;
// Sequential layout keeps from and count in declared order, so the script value and RangeScript
// agree byte for byte when a range is passed across.
constexpr uint32_t kValue = kDravikClassPublic | kDravikClassSequentialLayout | kDravikClassSealed;
// Ties the tables together, one row per type. Enums and interfaces give size 0 and enums name
// System.Int32 as their underlying type; the other rows give sizeof of the C++ struct, so an
// object has room for every field the C++ code writes. Each parent or interface comes before the
// types that name it: IUserProfile before ILocalUser, UserProfile before LocalUser.
const DravikClassDefinition kClasses[] = {
    {kNs, "UserState", "System.Enum", kSealed, 0, kUserStateFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {kNs, "UserScope", "System.Enum", kSealed, 0, kUserScopeFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {kNs, "TimeScope", "System.Enum", kSealed, 0, kTimeScopeFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {kNs, "Range", "System.ValueType", kValue, sizeof(RangeScript), kRangeFields, kRangeMethods},
    {kNs, "IUserProfile", nullptr, kInterface, 0, {}, kIUserProfileMethods},
    {kNs, "ILocalUser", nullptr, kInterface, 0, {}, kILocalUserMethods, {}, kILocalUserInterfaces},
    {kNs, "IAchievement", nullptr, kInterface, 0, {}, kIAchievementMethods},
    {kNs, "IAchievementDescription", nullptr, kInterface, 0, {}, kIAchievementDescriptionMethods},
    {kNs, "IScore", nullptr, kInterface, 0, {}, kIScoreMethods},
    {kNs, "ILeaderboard", nullptr, kInterface, 0, {}, kILeaderboardMethods},
    {kNs, "ISocialPlatform", nullptr, kInterface, 0, {}, kISocialPlatformMethods},
    {kNs, "UserProfile", nullptr, kDravikClassPublic, sizeof(UserProfileScript), kUserProfileFields, kUserProfileMethods, {},
     kUserProfileInterfaces},
    {kNs, "LocalUser", "VorlaEngine.SocialPlatforms.UserProfile", kDravikClassPublic, sizeof(LocalUserScript), kLocalUserFields,
     kLocalUserMethods, {}, kLocalUserInterfaces},
    {kNs, "Achievement", nullptr, kDravikClassPublic, sizeof(AchievementScript), kAchievementFields, kAchievementMethods, {},
     kAchievementInterfaces},
    {kNs, "AchievementDescription", nullptr, kDravikClassPublic, sizeof(AchievementDescriptionScript), kAchievementDescriptionFields,
     kAchievementDescriptionMethods, {}, kAchievementDescriptionInterfaces},
    {kNs, "Score", nullptr, kDravikClassPublic, sizeof(ScoreScript), kScoreFields, kScoreMethods, {}, kScoreInterfaces},
    {kNs, "Leaderboard", nullptr, kDravikClassPublic, sizeof(LeaderboardScript), kLeaderboardFields, kLeaderboardMethods, {},
     kLeaderboardInterfaces},
};
} // namespace

// 100 ns ticks since 0001-01-01 of 1970-01-01 00:00:00.
constexpr int64_t kUnixEpochTicks = 621355968000000000;
// A tick is 100 ns, so one second holds 10,000,000 of them.
constexpr int64_t kTicksPerSecond = 10000000;

// Turns the whole seconds of the native records into DateTime ticks. One second past the epoch
// gives 621355968010000000, and negative seconds give times before 1970. Any 32-bit count fits
// easily: its product stays near 2.1e16, far below the int64_t limit. Widen to 64 bits before
// multiplying, as the parameter type does here.
int64_t DateTimeTicksFromUnixSeconds(int64_t seconds)
{
    return kUnixEpochTicks + seconds * kTicksPerSecond;
}

// Gives UTC, not local time, because system_clock counts from the Unix epoch in UTC.
int64_t DateTimeNowTicks()
{
    using namespace std::chrono;
    // Nanoseconds divided by 100 are ticks, with any remainder dropped. Converting to nanoseconds
    // first makes the result independent of the clock's own period, which differs between
    // platforms.
    return kUnixEpochTicks + duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
}

// Formats ticks as year-month-day and 24-hour time, the same in every culture, and drops fractions
// of a second. It expects ticks of zero or more, since the integer divisions round toward zero.
// The Unix epoch, 621355968000000000 ticks, is traced through the steps below and comes out as
// 1970-01-01 00:00:00.
std::string DateTimeText(int64_t ticks)
{
    // Days since 0001-01-01 to a civil date (proleptic Gregorian).
    const int64_t seconds = ticks / kTicksPerSecond;
    // For the epoch, 62135596800 seconds make 719162 whole days with none left over.
    const int64_t days = seconds / 86400;
    const int64_t secondOfDay = seconds % 86400;
    // Shift to days since 0000-03-01.
    const int64_t z = days + 306;
    // The calendar repeats every 400 years, which is 146097 days. The epoch falls in era 4, with
    // 719468 - 584388 = 135080 as its day within the era.
    const int64_t era = z / 146097;
    const int64_t dayOfEra = z - era * 146097;
    // Removes the leap days before dividing by 365: one for each 1460 days, given back for each
    // century without one, and one more for the era's last day. Without the last term that day
    // would give year 400. For the epoch, (135080 - 92 + 3 - 0) / 365 = 369.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    // Subtracts the days of the full years before this one, leap days included, leaving 0 to 365.
    // For the epoch, 135080 - (134685 + 92 - 3) = 306.
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Month number counted from March, 0 to 11. Months run in groups of five with 153 days, such
    // as March to July, and the formula maps a day to its month without a table. Day 306 gives
    // 1532 / 153 = 10, which is January.
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    // (153 * mp + 2) / 5 is the first day of that month within the March-based year. For mp 10 it
    // is 306, so the epoch's day is 306 - 306 + 1 = 1.
    const int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    // Turns the March-based number into a calendar month: 0 to 9 become March to December, 10 and
    // 11 become January and February.
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March-based year that began the year before, so they need
    // one more. The epoch gives 369 + 1600 + 1 = 1970.
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    char text[48];
    // The casts make the arguments match %lld on platforms where int64_t is long. A remainder of
    // 3661 seconds prints as 01:01:01. A four-digit year gives 19 characters, well within the
    // buffer.
    std::snprintf(text, sizeof(text), "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", (long long)year, (long long)month, (long long)day,
                  (long long)(secondOfDay / 3600), (long long)(secondOfDay / 60 % 60), (long long)(secondOfDay % 60));
    return text;
}

// Returns a new square texture on each call, so two default profiles do not share an image.
// Allocation and construction are separate steps, and the constructor has to run on the new object
// before it is handed out.
Texture2DScript* NewScriptTexture()
{
    auto* texture = reinterpret_cast<Texture2DScript*>(dravik_object_new(ScriptClassOf<Texture2DScript>()));
    Texture2DConstruct(texture, kProfileImageSize, kProfileImageSize);
    return texture;
}

// The one place that fills a profile's fields, shared by the script constructors and
// NewUserProfile so that both routes give the same object. The header is left alone; it belongs to
// the allocation.
void InitUserProfile(UserProfileScript* self, DravikString* name, DravikString* id, bool isFriend, int32_t state, Texture2DScript* image)
{
    self->m_UserName = name;
    self->m_ID = id;
    self->m_IsFriend = isFriend;
    self->m_State = state;
    self->m_Image = image;
}

// Creates a profile from C++ without a managed constructor call: it allocates, then fills every
// field directly.
UserProfileScript* NewUserProfile(DravikString* name, DravikString* id, bool isFriend, int32_t state, Texture2DScript* image)
{
    auto* profile = reinterpret_cast<UserProfileScript*>(dravik_object_new(ScriptClassOf<UserProfileScript>()));
    InitUserProfile(profile, name, id, isFriend, state, image);
    return profile;
}

// Uses the same constructor function as script code, so the user starts offline, not
// authenticated, not underage and with no friends.
LocalUserScript* NewLocalUser()
{
    auto* user = reinterpret_cast<LocalUserScript*>(dravik_object_new(ScriptClassOf<LocalUserScript>()));
    LocalUserConstruct(user);
    return user;
}

// The two flags are adjacent parameters of the same type, completed then hidden, so a swapped call
// still compiles.
void InitAchievement(AchievementScript* self, DravikString* id, double percent, bool completed, bool hidden, int64_t date)
{
    self->m_Id = id;
    self->m_PercentCompleted = percent;
    self->m_Completed = completed;
    self->m_Hidden = hidden;
    self->m_LastReportedDate = date;
}

// Expects the date in ticks already; a caller holding Unix seconds converts them first.
AchievementScript* NewAchievement(DravikString* id, double percent, bool completed, bool hidden, int64_t date)
{
    auto* achievement = reinterpret_cast<AchievementScript*>(dravik_object_new(ScriptClassOf<AchievementScript>()));
    InitAchievement(achievement, id, percent, completed, hidden, date);
    return achievement;
}

// The counterpart of the script constructor without arguments, for C++ code that needs a blank
// achievement to hand to a script.
AchievementScript* NewDefaultAchievement()
{
    auto* achievement = reinterpret_cast<AchievementScript*>(dravik_object_new(ScriptClassOf<AchievementScript>()));
    AchievementConstruct(achievement);
    return achievement;
}

// Four parameters are strings, with the image between the title and the two descriptions. The
// compiler cannot catch a mixed-up pair, so keep the order id, title, achieved, unachieved at
// every call.
void InitAchievementDescription(AchievementDescriptionScript* self, DravikString* id, DravikString* title, Texture2DScript* image,
                                DravikString* achieved, DravikString* unachieved, bool hidden, int32_t points)
{
    self->m_Id = id;
    self->m_Title = title;
    self->m_Image = image;
    self->m_AchievedDescription = achieved;
    self->m_UnachievedDescription = unachieved;
    self->m_Hidden = hidden;
    self->m_Points = points;
}

AchievementDescriptionScript* NewAchievementDescription(DravikString* id, DravikString* title, Texture2DScript* image, DravikString* achieved,
                                                        DravikString* unachieved, bool hidden, int32_t points)
{
    auto* description = reinterpret_cast<AchievementDescriptionScript*>(dravik_object_new(ScriptClassOf<AchievementDescriptionScript>()));
    InitAchievementDescription(description, id, title, image, achieved, unachieved, hidden, points);
    return description;
}

// The user comes before the date here, while the struct holds the date first. Assigning by name
// keeps that difference harmless; filling the struct by position would not.
void InitScore(ScoreScript* self, DravikString* board, int64_t value, DravikString* user, int64_t date, DravikString* formatted, int32_t rank)
{
    self->m_LeaderboardID = board;
    self->m_Value = value;
    self->m_UserID = user;
    self->m_Date = date;
    self->m_FormattedValue = formatted;
    self->m_Rank = rank;
}

// For scores whose details are all known. When just the board and value are known, NewBoardScore
// supplies the rest.
ScoreScript* NewScore(DravikString* board, int64_t value, DravikString* user, int64_t date, DravikString* formatted, int32_t rank)
{
    auto* score = reinterpret_cast<ScoreScript*>(dravik_object_new(ScriptClassOf<ScoreScript>()));
    InitScore(score, board, value, user, date, formatted, rank);
    return score;
}

// Runs ScoreConstruct, so each call stamps the score with the moment of creation and a rank of -1.
ScoreScript* NewBoardScore(DravikString* board, int64_t value)
{
    auto* score = reinterpret_cast<ScoreScript*>(dravik_object_new(ScriptClassOf<ScoreScript>()));
    ScoreConstruct(score, board, value);
    return score;
}

// Gives every field a usable value, so a board can be read or printed before any load: no
// reference is left null by design, and the result fields describe an empty result.
void InitLeaderboard(LeaderboardScript* self)
{
    self->m_Loading = false;
    self->m_ID = NewString(kDefaultBoard);
    self->m_Title = NewString(kDefaultBoard);
    self->m_LocalUserScore = NewBoardScore(NewString(kDefaultBoard), 0);
    self->m_MaxRange = 0;
    // The elements are Score while the field is declared IScore[]; array covariance allows it, as
    // with the friends of a local user.
    self->m_Scores = dravik_array_new(ScriptClassOf<ScoreScript>(), 0);
    // System.String is a runtime class and not one of the script structs, so its class is looked
    // up by name. An empty filter means no particular users have been named.
    self->m_UserIDs = dravik_array_new(dravik_class_from_type(dravik_type_from_name("System.String", nullptr)), 0);
    self->m_UserScope = kUserScopeGlobal;
    // Starts at 1 with a count of 10, so by default a query asks for the first ten entries.
    self->m_Range = RangeScript{1, 10};
    self->m_TimeScope = kTimeScopeAllTime;
}

// Every call builds a separate board with its own default score, strings and arrays, so changing
// one does not affect another.
LeaderboardScript* NewLeaderboard()
{
    auto* board = reinterpret_cast<LeaderboardScript*>(dravik_object_new(ScriptClassOf<LeaderboardScript>()));
    InitLeaderboard(board);
    return board;
}
} // namespace SocialPlatforms

// The span views a table with static storage, so it stays valid for the life of the program and
// the caller frees nothing. Its length follows the array, so a new row in kClasses is included
// without further change.
std::span<const DravikClassDefinition> GetSocialPlatformScriptClasses()
{
    return SocialPlatforms::kClasses;
}
} // namespace VorlaEngineScripts
