/*
 * Keeps one shared table of the script classes and callback methods that the native Game Center
 * code calls. The entry list names a class or method for each slot in the order of the struct's
 * fields, which lets the struct be filled as a plain array of pointers. The getters pass the
 * table, the entries and the build and cleanup functions to ModuleScriptingRecord, while the peek
 * returns the pointer as it stands. Initialising again puts a new table in place and frees the
 * former one.
 */
#include "Modules/GameCenter/GameCenterScriptingClasses.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"

#include <cstring>

namespace
{
const char* const kAssembly = "VorlaEngine.GameCenterModule.dll";
const char* const kNamespace = "VorlaEngine.SocialPlatforms.GameCenter";
const char* const kPlatform = "GameCenterPlatform";
constexpr size_t kAlignment = 16;

// In the order of the record's slots.
const ScriptingEntryDefinition kEntries[] = {
    {kNamespace, kPlatform, nullptr, false},
    {kNamespace, kPlatform, "AchievementCallbackWrapper", false},
    {kNamespace, kPlatform, "AuthenticateCallbackWrapper", false},
    {kNamespace, kPlatform, "ClearAchievementDescriptions", false},
    {kNamespace, kPlatform, "ClearFriends", false},
    {kNamespace, kPlatform, "ClearUsers", false},
    {kNamespace, kPlatform, "LeaderboardCallbackWrapper", false},
    {kNamespace, kPlatform, "PopulateLocalUser", false},
    {kNamespace, kPlatform, "ProgressCallbackWrapper", false},
    {kNamespace, kPlatform, "SafeSetUserImage", false},
    {kNamespace, kPlatform, "ScoreCallbackWrapper", false},
    {kNamespace, kPlatform, "ScoreLoaderCallbackWrapper", false},
    {kNamespace, kPlatform, "SetAchievementDescription", false},
    {kNamespace, kPlatform, "SetAchievementDescriptionImage", false},
    {kNamespace, kPlatform, "SetFriendImage", false},
    {kNamespace, kPlatform, "SetFriends", false},
    {kNamespace, kPlatform, "SetUser", false},
    {kNamespace, kPlatform, "SetUserImage", false},
    {kNamespace, kPlatform, "TriggerAchievementDescriptionCallback", false},
    {kNamespace, kPlatform, "TriggerFriendsCallbackWrapper", false},
    {kNamespace, kPlatform, "TriggerResetAchievementCallback", false},
    {kNamespace, kPlatform, "TriggerUsersCallbackWrapper", false},
    {kNamespace, "GcAchievementData", nullptr, false},
    {kNamespace, "GcAchievementDescriptionData", nullptr, false},
    {kNamespace, "GcScoreData", nullptr, false},
    {kNamespace, "GcUserProfileData", nullptr, false},
};
// Stops the build when an entry is added to only one of the two lists: 26 entries must face 26
// pointer-sized slots. Two entries in swapped order still pass, and would put a method under the
// wrong field.
static_assert(sizeof(kEntries) / sizeof(kEntries[0]) == sizeof(GameCenterScriptingClasses) / sizeof(void*));

GameCenterScriptingClasses* s_GameCenterScriptingClasses = nullptr;

void FreeTable(GameCenterScriptingClasses* table)
{
    if (table != nullptr)
        VORLA_FREE(kMemScriptManager, table);
}
} // namespace

void InitializeGameCenterScriptingClasses()
{
    // Published before the lookups: a lookup that reaches back into the
    // module finds the table being filled rather than building another.
    GameCenterScriptingClasses* previous = s_GameCenterScriptingClasses;
    auto* table = static_cast<GameCenterScriptingClasses*>(VORLA_MALLOC_ALIGNED(kMemScriptManager, sizeof(GameCenterScriptingClasses), kAlignment));
    // Cleared before it is published, so code that reads a slot not yet filled sees null and not
    // stray memory.
    std::memset(table, 0, sizeof(GameCenterScriptingClasses));
    s_GameCenterScriptingClasses = table;
    // Freed only once the global points to the new table. A pointer that a caller kept from the
    // old table is dead from here on.
    FreeTable(previous);
    FillScriptingRecord(kAssembly, kEntries, reinterpret_cast<void**>(table));
}

void CleanupGameCenterScriptingClasses()
{
    FreeTable(s_GameCenterScriptingClasses);
    // Null again, so that a second cleanup frees nothing and a later initialise finds no previous
    // table.
    s_GameCenterScriptingClasses = nullptr;
}

const GameCenterScriptingClasses* GetGameCenterScriptingClassesPtr()
{
    // Game Kit's handlers may run on a thread of their own.
    return ModuleScriptingRecord(s_GameCenterScriptingClasses, &InitializeGameCenterScriptingClasses, &CleanupGameCenterScriptingClasses,
                                 kAssembly, kEntries);
}

const GameCenterScriptingClasses& GetGameCenterScriptingClasses()
{
    return *GetGameCenterScriptingClassesPtr();
}

const GameCenterScriptingClasses* PeekGameCenterScriptingClasses()
{
    return s_GameCenterScriptingClasses;
}
