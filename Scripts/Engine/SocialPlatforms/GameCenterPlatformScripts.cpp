// GameCenterPlatform, its records and GcLeaderboard. Public operations refuse
// a player who is not signed in at once; the others start native work through
// internal calls, and the native module answers through the static callbacks
// below, called by name.

#include "Scripts/Engine/SocialPlatforms/GameCenterScripts.h"
#include "Scripts/Engine/SocialPlatforms/SocialPlatformValues.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Engine/LoggingScripts.h"

#include <cstddef>
#include <string>

namespace VorlaEngineScripts
{
namespace
{
using namespace SocialPlatforms;

// These macros join string literals at compile time, so PLATFORM "Internal_UserID()" becomes the
// one literal "VorlaEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_UserID()".
// PLATFORM and QUERY expand GC where they are used, so GC has to stay defined until their last
// use; all of them are undefined again after the class table.
#define SP "VorlaEngine.SocialPlatforms."
#define GC "VorlaEngine.SocialPlatforms.GameCenter."
#define PLATFORM GC "GameCenterPlatform::"
#define QUERY GC "GcLeaderboard::"

// The one log type used here: refusals, empty results and bad indexes all go out as ordinary log
// entries, and none of them raises by being logged.
constexpr int32_t kLogTypeLog = 3;

// Goes through void*, so the compiler checks nothing: the pointer must be to a managed object that
// begins with its DravikObject header. The Gc records passed by value have no such header and must
// be converted first.
DravikObject* Object(void* self)
{
    return static_cast<DravikObject*>(self);
}

void Log(const char* message)
{
    DebugLogText(kLogTypeLog, message);
}

// Resolves the name again on each call. Code that needs a result repeatedly keeps it in a
// function-local static, as Authenticate and RunBaseFinalizer do with their methods.
DravikClass* ClassNamed(const char* fullName)
{
    return dravik_class_from_type(dravik_type_from_name(fullName, nullptr));
}

// Gives a refused load something to deliver: script handlers receive an array of length 0 rather
// than null and can loop over it unchecked. Callers name the interface element type that the
// handler's delegate declares.
DravikArray* EmptyArrayOf(const char* elementClass)
{
    return dravik_array_new(ClassNamed(elementClass), 0);
}

// Treats a null array as empty, so the loops over native records run zero times and never touch
// the data of a null array.
uint32_t LengthOf(DravikArray* array)
{
    return array != nullptr ? dravik_array_length(array) : 0;
}

// ---- delegates ----

void InvokeBool(DravikObject* callback, bool value)
{
    // A null callback means that the caller does not want an answer, so it is skipped here and
    // most callers pass theirs on unchecked.
    if (callback == nullptr)
        return;
    // Invocation arguments follow the runtime's convention: a value type is passed by its address,
    // a reference type as the object pointer itself. Here the bool is a local parameter, which
    // stays alive for the duration of the call.
    void* params[] = {&value};
    dravik_delegate_invoke(callback, params, nullptr);
}

void InvokeArray(DravikObject* callback, DravikArray* value)
{
    if (callback == nullptr)
        return;
    // The array is a reference, so the pointer itself is the argument; taking its address as
    // InvokeBool does would hand the delegate a pointer to a pointer.
    void* params[] = {value};
    dravik_delegate_invoke(callback, params, nullptr);
}

void InvokeSignIn(DravikObject* callback, bool value, DravikString* error)
{
    if (callback == nullptr)
        return;
    // Mixes both conventions: the bool by address, the string as the object pointer. The order
    // must follow Action<bool, string>.
    void* params[] = {&value, error};
    dravik_delegate_invoke(callback, params, nullptr);
}

// Wraps a one-argument sign-in delegate so it can stand where the
// two-argument form is expected; the error text is dropped.
struct SignInAdapterScript
{
    // The header has to come first, because Object() and the runtime treat a pointer to this
    // struct as a pointer to a managed object.
    DravikObject header;
    DravikObject* callback;   // Action<bool>
    static constexpr const char* kScriptClassName = GC "GameCenterPlatform/SignInAdapter";
};
// Pins the field directly behind a 16-byte object header, the same layout that the field table
// reports to the runtime through offsetof.
static_assert(offsetof(SignInAdapterScript, callback) == 16);

// Target of the delegate built in Authenticate. The unnamed string parameter must stay: the method
// is looked up with two parameters and has to fit Action<bool, string>. A null inner callback is
// tolerated by InvokeBool.
void SignInAdapterInvoke(SignInAdapterScript* self, bool success, DravikString*)
{
    InvokeBool(self->callback, success);
}

// ---- internal calls ----

void Internal_Authenticate()
{
    // Only starts the sign-in and carries no callback. The delegate waits in
    // s_PendingSignInCallback until AuthenticateCallbackWrapper is called with the result.
    VORLA_INTERNAL_CALL(void, PLATFORM "Internal_Authenticate()");
}

// Asks the native side directly. The m_Authenticated flag of the local user is a copy of this
// answer, taken when PopulateLocalUser last ran.
bool Internal_Authenticated()
{
    return VORLA_INTERNAL_CALL(bool, PLATFORM "Internal_Authenticated()");
}

DravikString* Internal_UserName()
{
    return VORLA_INTERNAL_CALL(DravikString*, PLATFORM "Internal_UserName()");
}

DravikString* Internal_UserID()
{
    return VORLA_INTERNAL_CALL(DravikString*, PLATFORM "Internal_UserID()");
}

bool Internal_Underage()
{
    return VORLA_INTERNAL_CALL(bool, PLATFORM "Internal_Underage()");
}

Texture2DScript* Internal_UserImage()
{
    return VORLA_INTERNAL_CALL(Texture2DScript*, PLATFORM "Internal_UserImage()");
}

// The delegate crosses into native code as a plain System.Object. TriggerFriendsCallbackWrapper
// takes it back as its first argument, after the friend records were delivered through
// ClearFriends and SetFriends.
void Internal_LoadFriends(DravikObject* callback)
{
    VORLA_INTERNAL_CALL(void, PLATFORM "Internal_LoadFriends(System.Object)", callback);
}

// Answered in pieces: ClearAchievementDescriptions sizes the array, SetAchievementDescription
// fills it, and TriggerAchievementDescriptionCallback hands it to the delegate given here.
void Internal_LoadAchievementDescriptions(DravikObject* callback)
{
    VORLA_INTERNAL_CALL(void, PLATFORM "Internal_LoadAchievementDescriptions(System.Object)", callback);
}

// Unlike friends and descriptions, achievements come back in one step, as an array of records
// passed to AchievementCallbackWrapper.
void Internal_LoadAchievements(DravikObject* callback)
{
    VORLA_INTERNAL_CALL(void, PLATFORM "Internal_LoadAchievements(System.Object)", callback);
}

void Internal_ReportProgress(DravikString* id, double progress, DravikObject* callback)
{
    VORLA_INTERNAL_CALL(void, PLATFORM "Internal_ReportProgress(System.String,System.Double,System.Object)", id, progress, callback);
}

// The signature text is part of the name by which the call is found, so it must agree with the C++
// argument types and their order: a 64-bit score, then the board, then the callback.
void Internal_ReportScore(int64_t score, DravikString* board, DravikObject* callback)
{
    VORLA_INTERNAL_CALL(void, PLATFORM "Internal_ReportScore(System.Int64,System.String,System.Object)", score, board, callback);
}

// Loads scores by board name alone and delivers them to the callback as an array.
// GcLeaderboardInternalLoadScores is the other form, with range and filters, whose results are
// written into a Leaderboard object.
void Internal_LoadScores(DravikString* board, DravikObject* callback)
{
    VORLA_INTERNAL_CALL(void, PLATFORM "Internal_LoadScores(System.String,System.Object)", board, callback);
}

void Internal_ShowAchievementsUI()
{
    VORLA_INTERNAL_CALL(void, PLATFORM "Internal_ShowAchievementsUI()");
}

void Internal_ShowLeaderboardUI()
{
    VORLA_INTERNAL_CALL(void, PLATFORM "Internal_ShowLeaderboardUI()");
}

void Internal_LoadUsers(DravikArray* ids, DravikObject* callback)
{
    VORLA_INTERNAL_CALL(void, PLATFORM "Internal_LoadUsers(System.String[],System.Object)", ids, callback);
}

// Takes no delegate, which is why ResetAllAchievements stores its callback in a static first.
void Internal_ResetAllAchievements()
{
    VORLA_INTERNAL_CALL(void, PLATFORM "Internal_ResetAllAchievements()");
}

void Internal_ShowDefaultAchievementBanner(bool value)
{
    VORLA_INTERNAL_CALL(void, PLATFORM "Internal_ShowDefaultAchievementBanner(System.Boolean)", value);
}

// The time scope is an enum on the script side and crosses as its 32-bit integer value.
void Internal_ShowSpecificLeaderboardUI(DravikString* board, int32_t timeScope)
{
    VORLA_INTERNAL_CALL(void, PLATFORM "Internal_ShowSpecificLeaderboardUI(System.String,System.Int32)", board, timeScope);
}

// An instance call: the query object goes first, ahead of the arguments listed in the signature.
// The scores arrive through the query's SetScores, SetLocalScore, SetMaxRange and SetTitle, while
// the callback only learns success or failure.
void GcLeaderboardInternalLoadScores(GcLeaderboardScript* self, DravikString* board, int32_t from, int32_t count, DravikArray* filter,
                                     int32_t userScope, int32_t timeScope, DravikObject* callback)
{
    VORLA_INTERNAL_CALL(void,
                        QUERY "Internal_LoadScores(System.String,System.Int32,System.Int32,System.String[],System.Int32,System.Int32,"
                              "System.Object)",
                        Object(self), board, from, count, filter, userScope, timeScope, callback);
}

bool GcLeaderboardLoading(GcLeaderboardScript* self)
{
    return VORLA_INTERNAL_CALL(bool, QUERY "Loading()", Object(self));
}

// Called from the finalizer below, and also exposed to script code as a method of its own.
void GcLeaderboardDispose(GcLeaderboardScript* self)
{
    VORLA_INTERNAL_CALL(void, QUERY "Dispose()", Object(self));
}

// ---- records ----

void UserProfileDataAddToArray(GcUserProfileDataScript* self, DravikArray*& array, int32_t number)
{
    // The sign is tested before the cast, since -1 as unsigned would be 4294967295. For an array
    // of length 3, numbers 0 to 2 are stored; 3 and -1 are logged and the record is dropped,
    // without an exception reaching the native caller.
    if (array != nullptr && number >= 0 && uint32_t(number) < dravik_array_length(array))
        dravik_array_set_ref(array, uint32_t(number), Object(GcUserProfileDataToUserProfile(self)));
    else
        Log(("Failed to add a user profile at index " + std::to_string(number) + ": outside the array.").c_str());
}

// ---- GameCenterPlatform ----

void GameCenterPlatformClassConstructor()
{
    // Starts the three arrays empty rather than null, so a trigger that arrives before any records
    // still has an array to deliver. The local user is left out on purpose of this step and made
    // on first use by LocalUserCreated.
    GameCenterPlatformStatics& s = GameCenterStatics();
    s.s_AchievementDescriptions = EmptyArrayOf(SP "AchievementDescription");
    s.s_FriendProfiles = EmptyArrayOf(SP "UserProfile");
    s.s_UserProfiles = EmptyArrayOf(SP "UserProfile");
    s.s_LeaderboardQueries = dravik_list_new(ScriptClassOf<GcLeaderboardScript>(), 0);
}

// Nothing to set up per instance: the platform's declared fields are all static, so separate
// platform objects share one local user, one pending sign-in and one list of queries.
void GameCenterPlatformConstruct(GameCenterPlatformScript*) {}

// Creates the local user on first request and returns the same object from then on, so script code
// may hold on to it across sign-ins.
LocalUserScript* LocalUserCreated()
{
    GameCenterPlatformStatics& s = GameCenterStatics();
    if (s.s_LocalUser == nullptr)
        s.s_LocalUser = NewLocalUser();
    return s.s_LocalUser;
}

// Copies the native player's state into the existing object instead of replacing it, so references
// handed out earlier see the new values. Friends are not touched; they arrive through
// TriggerFriendsCallbackWrapper. Native code may also call this by name.
void PopulateLocalUser()
{
    LocalUserScript* user = LocalUserCreated();
    user->m_Authenticated = Internal_Authenticated();
    user->base.m_UserName = Internal_UserName();
    user->base.m_ID = Internal_UserID();
    user->m_Underage = Internal_Underage();
    user->base.m_Image = Internal_UserImage();
}

LocalUserScript* GetLocalUser(GameCenterPlatformScript*)
{
    LocalUserScript* user = LocalUserCreated();
    // Refreshes only while the object still carries the default ID although the native side
    // reports a signed-in player. Once PopulateLocalUser has stored a real ID, the comparison
    // fails and later calls return the cached values without five more internal calls.
    if (Internal_Authenticated() && dravik_string_equal_utf8(user->base.m_ID, kDefaultID, std::char_traits<char>::length(kDefaultID)))
        PopulateLocalUser();
    return GameCenterStatics().s_LocalUser;
}

// The gate in front of the interface's load, report and show operations. It goes through
// GetLocalUser, so a player who is signed in natively but not yet copied is picked up here rather
// than refused.
bool VerifyAuthentication(GameCenterPlatformScript* self)
{
    if (GetLocalUser(self)->m_Authenticated)
        return true;
    // Reached with the cached flag false. The caller decides what the refusal looks like: false to
    // a callback, an empty array, or nothing beyond this log entry.
    Log("Not signed in to the social platform: sign in first.");
    return false;
}

// Finds an overload by name, by its count of two parameters and by the full type name of the
// second. Name and count alone are not enough, because both Authenticate overloads take two
// parameters and differ only in Action<bool> against Action<bool, string>. Returns null when
// nothing matches.
DravikMethod* InterfaceMethod(const char* name, const char* secondParameter)
{
    DravikClass* platform = ClassNamed(SP "ISocialPlatform");
    for (DravikMethod* method : dravik_class_get_methods(platform))
        if (std::string(dravik_method_get_name(method)) == name && dravik_method_get_param_count(method) == 2 &&
            dravik_type_get_name(dravik_method_get_param_type(method, 1)) == secondParameter)
            return method;
    return nullptr;
}

void AuthenticateWithText(GameCenterPlatformScript*, DravikObject*, DravikObject* callback)
{
    // The callback must be stored before the native call, since the answer could arrive during it
    // and would then find the slot empty. There is a single slot, so a second request made before
    // the answer replaces the first callback. The user argument is ignored: the platform has one
    // local user.
    GameCenterStatics().s_PendingSignInCallback = callback;
    Internal_Authenticate();
}

// Turns the one-argument form into the two-argument form, so that there is a single sign-in path.
// The chain of references is delegate, adapter, original callback; the delegate kept in the
// pending slot thereby keeps the other two reachable.
void Authenticate(GameCenterPlatformScript* self, DravikObject* user, DravikObject* callback)
{
    auto* adapter = reinterpret_cast<SignInAdapterScript*>(dravik_object_new(ScriptClassOf<SignInAdapterScript>()));
    adapter->callback = callback;
    DravikObject* wrapped = dravik_delegate_new(ClassNamed("System.Action`2<System.Boolean,System.String>"), Object(adapter),
                                                dravik_class_get_method_from_name(ScriptClassOf<SignInAdapterScript>(), "Invoke", 2));
    // Looked up once, on the first call, and kept for the life of the process. The type name must
    // be spelled exactly as in the method table, or the lookup finds nothing.
    static DravikMethod* const twoArguments = InterfaceMethod("Authenticate", "System.Action`2<System.Boolean,System.String>");
    void* params[] = {user, wrapped};
    // Dispatches through the interface method rather than calling AuthenticateWithText directly,
    // so a class that supplies its own two-argument implementation gets the call.
    dravik_runtime_invoke_virtual(twoArguments, Object(self), params, nullptr);
}

// A refusal calls the callback with false before this function returns, whereas a started load
// answers through TriggerFriendsCallbackWrapper. Handlers must therefore cope with running inside
// the call that registered them. The user argument is not used.
void LoadFriends(GameCenterPlatformScript* self, DravikObject*, DravikObject* callback)
{
    if (!VerifyAuthentication(self))
        InvokeBool(callback, false);
    else
        Internal_LoadFriends(callback);
}

// Refusal delivers an empty IUserProfile array at once. Otherwise the ids go to native code
// unchecked, and the profiles come back through ClearUsers, SetUser and
// TriggerUsersCallbackWrapper.
void LoadUsers(GameCenterPlatformScript* self, DravikArray* ids, DravikObject* callback)
{
    if (!VerifyAuthentication(self))
        InvokeArray(callback, EmptyArrayOf(SP "IUserProfile"));
    else
        Internal_LoadUsers(ids, callback);
}

// From the callback alone, a refusal looks the same as a load that found nothing: both give an
// empty array. Only the log text tells them apart.
void LoadAchievementDescriptions(GameCenterPlatformScript* self, DravikObject* callback)
{
    if (!VerifyAuthentication(self))
        InvokeArray(callback, EmptyArrayOf(SP "IAchievementDescription"));
    else
        Internal_LoadAchievementDescriptions(callback);
}

void LoadAchievements(GameCenterPlatformScript* self, DravikObject* callback)
{
    if (!VerifyAuthentication(self))
        InvokeArray(callback, EmptyArrayOf(SP "IAchievement"));
    else
        Internal_LoadAchievements(callback);
}

// The progress value is passed on as given, with no range check here. The answer returns through
// the shared BoolCallbackWrapper.
void ReportProgress(GameCenterPlatformScript* self, DravikString* id, double progress, DravikObject* callback)
{
    if (!VerifyAuthentication(self))
        InvokeBool(callback, false);
    else
        Internal_ReportProgress(id, progress, callback);
}

void ReportScore(GameCenterPlatformScript* self, int64_t score, DravikString* board, DravikObject* callback)
{
    if (!VerifyAuthentication(self))
        InvokeBool(callback, false);
    else
        Internal_ReportScore(score, board, callback);
}

// One of two LoadScores overloads in the method table. This one takes a board ID and gives the
// scores to the callback, without creating a query or touching a Leaderboard object.
void LoadScoresOfBoard(GameCenterPlatformScript* self, DravikString* board, DravikObject* callback)
{
    if (!VerifyAuthentication(self))
        InvokeArray(callback, EmptyArrayOf(SP "IScore"));
    else
        Internal_LoadScores(board, callback);
}

// The board as a Leaderboard: another implementation of the interface is
// the runtime's invalid cast; null stays null.
LeaderboardScript* AsLeaderboard(DravikObject* board)
{
    // The null test comes first because a null reference casts to any class in managed code, while
    // isinst returns null for null too and would turn it into a cast error.
    if (board != nullptr && dravik_object_isinst(board, ScriptClassOf<LeaderboardScript>()) == nullptr)
        dravik_raise_exception(dravik_get_exception_invalid_cast());
    return reinterpret_cast<LeaderboardScript*>(board);
}

// Allocates the object and sets its one managed field directly, which is the same work
// GcLeaderboardConstruct does, so no constructor is invoked.
GcLeaderboardScript* NewQuery(LeaderboardScript* board)
{
    auto* query = reinterpret_cast<GcLeaderboardScript*>(dravik_object_new(ScriptClassOf<GcLeaderboardScript>()));
    query->m_GenericLeaderboard = board;
    return query;
}

void LoadScoresIntoBoard(GameCenterPlatformScript* self, DravikObject* board, DravikObject* callback)
{
    // Sign-in is checked before the board is looked at, so a signed-out player gets false even for
    // a null board or one of the wrong class, and no query is created.
    if (!VerifyAuthentication(self))
    {
        InvokeBool(callback, false);
        return;
    }
    LeaderboardScript* leaderboard = AsLeaderboard(board);
    GcLeaderboardScript* query = NewQuery(leaderboard);
    // The static list keeps the query reachable while native code works on it, and it is where
    // GetLoading later looks the board up. It must be added before the load starts, so that the
    // query can be found from the first moment.
    dravik_list_add(GameCenterStatics().s_LeaderboardQueries, query);
    dravik_raise_if_null(leaderboard);
    DravikArray* filter = leaderboard->m_UserIDs;
    // An empty user list means no filter, and that is expressed to native code as null. A board
    // with m_UserIDs of length 0 and one with null thus send the same request.
    if (LengthOf(filter) == 0)
        filter = nullptr;
    GcLeaderboardInternalLoadScores(query, leaderboard->m_ID, leaderboard->m_Range.from, leaderboard->m_Range.count, filter,
                                    leaderboard->m_UserScope, leaderboard->m_TimeScope, callback);
}

// Compares object identity, not board IDs: two Leaderboard objects with the same ID count as
// different boards.
bool GcLeaderboardContains(GcLeaderboardScript* self, LeaderboardScript* board)
{
    return self->m_GenericLeaderboard == board;
}

// Answers for boards that were given to LoadScores as objects; any other board, like a signed-out
// player, gives false. Searches the queries in the order they were added and asks native code
// about the first match.
bool GetLoading(GameCenterPlatformScript* self, DravikObject* board)
{
    if (!VerifyAuthentication(self))
        return false;
    DravikObject* queries = GameCenterStatics().s_LeaderboardQueries;
    for (int32_t i = 0; i < dravik_list_count(queries); ++i)
    {
        // The list returns the address of its element slot, so one more dereference is needed to
        // reach the query object.
        auto* query = *static_cast<GcLeaderboardScript**>(dravik_list_element_addr(queries, i));
        if (GcLeaderboardContains(query, AsLeaderboard(board)))
            return GcLeaderboardLoading(query);
    }
    return false;
}

// Has no callback, so a signed-out player sees no window and the log entry is the only trace of
// the refusal.
void ShowAchievementsUI(GameCenterPlatformScript* self)
{
    if (VerifyAuthentication(self))
        Internal_ShowAchievementsUI();
}

void ShowLeaderboardUI(GameCenterPlatformScript* self)
{
    if (VerifyAuthentication(self))
        Internal_ShowLeaderboardUI();
}

// Needs no sign-in: this only makes an empty script object. Setting its ID and range and then
// passing it to LoadScores is what reaches the native side.
LeaderboardScript* CreateLeaderboard(GameCenterPlatformScript*)
{
    return NewLeaderboard();
}

AchievementScript* CreateAchievement(GameCenterPlatformScript*)
{
    return NewDefaultAchievement();
}

// Stored before the native call for the same reason as in the sign-in: the internal call cannot
// carry the delegate, and the answer reads it from this slot.
void ResetAllAchievements(DravikObject* callback)
{
    GameCenterStatics().s_ResetCallback = callback;
    Internal_ResetAllAchievements();
}

void ShowDefaultAchievementCompletionBanner(bool value)
{
    Internal_ShowDefaultAchievementBanner(value);
}

// Static overload of ShowLeaderboardUI that opens one board. It goes straight to native code,
// without asking VerifyAuthentication as the parameterless form does.
void ShowSpecificLeaderboardUI(DravikString* board, int32_t timeScope)
{
    Internal_ShowSpecificLeaderboardUI(board, timeScope);
}

// ---- callbacks the native module calls by name ----

// Bools the native side passes may arrive as ints; any non-zero byte is true.
void AuthenticateCallbackWrapper(int32_t result, DravikString* error)
{
    // The user is refreshed before the callback is looked at: the handler must already see the new
    // name and ID, and the refresh is wanted even when nobody waits for the answer.
    PopulateLocalUser();
    GameCenterPlatformStatics& s = GameCenterStatics();
    if (s.s_PendingSignInCallback == nullptr)
        return;
    DravikObject* callback = s.s_PendingSignInCallback;
    // Cleared before the handler runs, so a handler that starts another sign-in keeps its newly
    // stored callback, and a repeated native answer does not call the old one twice.
    s.s_PendingSignInCallback = nullptr;
    // Only the value 1 counts as success here; 0, 2 or a negative result all reach the handler as
    // false, together with the error text.
    InvokeSignIn(callback, result == 1, error);
}

// Keeps the array, and the objects of an earlier load in it, while its
// length matches; a negative length is the runtime's overflow, as for any
// new array.
void ReplaceUnlessLength(DravikArray*& array, DravikClass* elementClass, int32_t size)
{
    // Both sides are compared as 64-bit signed values. Without the widening a size of -1 would
    // turn into 4294967295 in an unsigned comparison; this way a negative size matches no array
    // and goes on to the overflow error. With an array of 5, size 5 keeps it and size 4 replaces
    // it.
    if (array != nullptr && int64_t(dravik_array_length(array)) == size)
        return;
    if (size < 0)
        dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System", "OverflowException",
                                                              "Arithmetic operation resulted in an overflow."));
    // Assigns through the reference, so the caller's static slot itself changes. The elements of
    // the new array start as null until the set calls fill them.
    array = dravik_array_new(elementClass, uint32_t(size));
}

// Takes the array by reference because it may have to be replaced, which the method table
// expresses as a by-reference array parameter. ClearFriends and ClearUsers use it for their two
// slots.
void SafeClearArray(DravikArray*& array, int32_t size)
{
    ReplaceUnlessLength(array, ScriptClassOf<UserProfileScript>(), size);
}

// First step of a description load. It has to come before SetAchievementDescription, which stores
// only into the array as sized here and does not grow it.
void ClearAchievementDescriptions(int32_t size)
{
    ReplaceUnlessLength(GameCenterStatics().s_AchievementDescriptions, ScriptClassOf<AchievementDescriptionScript>(), size);
}

void SetAchievementDescription(GcAchievementDescriptionDataScript record, int32_t number)
{
    // Stricter than the profile setters: a null array or a bad index raises here, where
    // UserProfileDataAddToArray only logs. The record was passed by value, so taking its address
    // for the conversion is fine within this call.
    DravikArray* array = GameCenterStatics().s_AchievementDescriptions;
    dravik_raise_if_null(array);
    // An index outside the array is the runtime's index error.
    dravik_array_set_ref(array, uint32_t(number), Object(GcAchievementDescriptionDataToAchievementDescription(&record)));
}

void SetAchievementDescriptionImage(Texture2DScript* texture, int32_t number)
{
    DravikArray* array = GameCenterStatics().s_AchievementDescriptions;
    // The image may come separately from its record. A number with no slot is logged and dropped;
    // the null and sign tests come first so that the length is read from a real array and the cast
    // sees no negative number.
    if (array == nullptr || number < 0 || uint32_t(number) >= dravik_array_length(array))
    {
        Log(("Achievement description image " + std::to_string(number) + " has no description.").c_str());
        return;
    }
    auto* description = reinterpret_cast<AchievementDescriptionScript*>(dravik_array_get_ref(array, uint32_t(number)));
    // An index within the array can still hold null if no description was stored there yet, and
    // that raises. So the description for a number has to be set before its image.
    dravik_raise_if_null(description);
    description->m_Image = texture;
}

void TriggerAchievementDescriptionCallback(DravikObject* callback)
{
    DravikArray* array = GameCenterStatics().s_AchievementDescriptions;
    // Returns before the log, so an empty result is reported only when someone is waiting for it.
    if (callback == nullptr || array == nullptr)
        return;
    if (dravik_array_length(array) == 0)
        Log("No achievement descriptions returned.");
    // Passes the static array itself, not a copy. The handler gets AchievementDescription[] where
    // IAchievementDescription[] is declared, which array covariance allows. A later load of the
    // same length writes into this same array.
    InvokeArray(callback, array);
}

void ClearFriends(int32_t size)
{
    SafeClearArray(GameCenterStatics().s_FriendProfiles, size);
}

void ClearUsers(int32_t size)
{
    SafeClearArray(GameCenterStatics().s_UserProfiles, size);
}

// Each call converts one record into a new UserProfile and puts it at the given number, replacing
// what an earlier load left there. ClearFriends must have sized the array before.
void SetFriends(GcUserProfileDataScript record, int32_t number)
{
    UserProfileDataAddToArray(&record, GameCenterStatics().s_FriendProfiles, number);
}

void SetUser(GcUserProfileDataScript record, int32_t number)
{
    UserProfileDataAddToArray(&record, GameCenterStatics().s_UserProfiles, number);
}

void SafeSetUserImage(DravikArray*& array, Texture2DScript* texture, int32_t number)
{
    // Same range rule as for descriptions: with two profiles, numbers 0 and 1 pass, while 2 and -1
    // are logged and ignored.
    if (array == nullptr || number < 0 || uint32_t(number) >= dravik_array_length(array))
    {
        Log(("Failed to set the image of user " + std::to_string(number) + ": outside the array.").c_str());
        return;
    }
    auto* profile = reinterpret_cast<UserProfileScript*>(dravik_array_get_ref(array, uint32_t(number)));
    // A slot within range but still null raises, so SetFriends or SetUser has to have filled the
    // number before its image arrives.
    dravik_raise_if_null(profile);
    profile->m_Image = texture;
}

void SetFriendImage(Texture2DScript* texture, int32_t number)
{
    SafeSetUserImage(GameCenterStatics().s_FriendProfiles, texture, number);
}

void SetUserImage(Texture2DScript* texture, int32_t number)
{
    SafeSetUserImage(GameCenterStatics().s_UserProfiles, texture, number);
}

void TriggerFriendsCallbackWrapper(DravikObject* callback, int32_t result)
{
    GameCenterPlatformStatics& s = GameCenterStatics();
    // The local user receives the array before the callback runs, so a handler can read the
    // friends at once. This happens for a failed result too, and the user then shares the array
    // with the static slot instead of owning a copy.
    if (s.s_FriendProfiles != nullptr)
        LocalUserCreated()->m_Friends = s.s_FriendProfiles;
    InvokeBool(callback, result == 1);
}

// Carries no success flag: the handler gets whatever profiles the static array holds, as an
// interface-typed array through covariance.
void TriggerUsersCallbackWrapper(DravikObject* callback)
{
    InvokeArray(callback, GameCenterStatics().s_UserProfiles);
}

void AchievementCallbackWrapper(DravikObject* callback, DravikArray* records)
{
    // Without a receiver the conversion is skipped altogether, so no achievement objects are
    // allocated.
    if (callback == nullptr)
        return;
    const uint32_t count = LengthOf(records);
    if (count == 0)
        Log("No achievements returned.");
    // Allocated for a count of 0 as well, so the handler gets an empty array for null or empty
    // records. The records lie inline in their array as value types, which is why the loop steps a
    // typed data pointer, while the new objects are stored as references.
    DravikArray* achievements = dravik_array_new(ScriptClassOf<AchievementScript>(), count);
    for (uint32_t i = 0; i < count; ++i)
        dravik_array_set_ref(achievements, i, Object(GcAchievementDataToAchievement(dravik_array_data<GcAchievementDataScript>(records) + i)));
    InvokeArray(callback, achievements);
}

// The result comes as an int or a bool; its first byte holds it either way.
void BoolCallbackWrapper(DravikObject* callback, uint8_t result)
{
    // One function behind three registered names, for leaderboard, progress and score reports.
    // Taking a single byte makes 1 and 255 both true.
    InvokeBool(callback, result != 0);
}

// Converts native score records into Score objects, one for one and in the same order. Null or
// empty records give an empty array, never null. Both the score callback and
// GcLeaderboardSetScores rely on this.
DravikArray* ScoresOf(DravikArray* records)
{
    const uint32_t count = LengthOf(records);
    DravikArray* scores = dravik_array_new(ScriptClassOf<ScoreScript>(), count);
    for (uint32_t i = 0; i < count; ++i)
        dravik_array_set_ref(scores, i, Object(GcScoreDataToScore(dravik_array_data<GcScoreDataScript>(records) + i)));
    return scores;
}

void ScoreLoaderCallbackWrapper(DravikObject* callback, DravikArray* records)
{
    // Tested here although InvokeArray tests it too, because the argument would otherwise be
    // converted before the callback is found to be null.
    if (callback != nullptr)
        InvokeArray(callback, ScoresOf(records));
}

void TriggerResetAchievementCallback(uint8_t result)
{
    // Takes the delegate from the slot that ResetAllAchievements filled; if null was stored,
    // InvokeBool does nothing.
    InvokeBool(GameCenterStatics().s_ResetCallback, result != 0);
}

// ---- GcLeaderboard ----

void GcLeaderboardConstruct(GcLeaderboardScript* self, LeaderboardScript* board)
{
    // Ties the query to the board that will receive its results. The native part is reached
    // through the internal calls, not set up here.
    self->m_GenericLeaderboard = board;
}

void GcLeaderboardSetScores(GcLeaderboardScript* self, DravikArray* records)
{
    // Results for a query without a board are dropped quietly. The same test guards the other
    // three setters, since native code calls them by name on the query and not on the board.
    if (self->m_GenericLeaderboard != nullptr)
        self->m_GenericLeaderboard->m_Scores = ScoresOf(records);
}

void GcLeaderboardSetLocalScore(GcLeaderboardScript* self, GcScoreDataScript record)
{
    // The record is this function's own copy, so the conversion may read it through its address;
    // the resulting Score object is what the board keeps.
    if (self->m_GenericLeaderboard != nullptr)
        self->m_GenericLeaderboard->m_LocalUserScore = GcScoreDataToScore(&record);
}

void GcLeaderboardSetMaxRange(GcLeaderboardScript* self, uint32_t value)
{
    if (self->m_GenericLeaderboard != nullptr)
        self->m_GenericLeaderboard->m_MaxRange = value;
}

void GcLeaderboardSetTitle(GcLeaderboardScript* self, DravikString* title)
{
    if (self->m_GenericLeaderboard != nullptr)
        self->m_GenericLeaderboard->m_Title = title;
}

void RunBaseFinalizer(DravikObject* self)
{
    // Looked up once and cached. The method is skipped when System.Object has no Finalize or when
    // it has no code to run, so the finalizer does not depend on the class library supplying one.
    static DravikMethod* const baseFinalize = dravik_class_get_method_from_name(ClassNamed("System.Object"), "Finalize", 0);
    if (baseFinalize != nullptr && dravik_method_get_thunk(baseFinalize) != nullptr)
        dravik_runtime_invoke(baseFinalize, self, nullptr, nullptr);
}

// The base finaliser runs before an exception of Dispose goes on.
void GcLeaderboardFinalize(GcLeaderboardScript* self)
{
    try
    {
        GcLeaderboardDispose(self);
    }
    catch (const DravikManagedException&)
    {
        // Stands in for a finally block: on a managed exception the base finalizer runs first,
        // then the plain throw passes on the same exception. The normal path runs it after the try
        // block, so each path calls it once.
        RunBaseFinalizer(&self->header);
        throw;
    }
    RunBaseFinalizer(&self->header);
}

// ---- tables ----

constexpr uint32_t kCtor = kDravikMethodPublic | kDravikMethodSpecialName | kDravikMethodHideBySig;
// A static constructor takes no caller, so it is private; the special-name flag marks .cctor as a
// name with meaning to the runtime.
constexpr uint32_t kCctor = kDravikMethodPrivate | kDravikMethodStatic | kDravikMethodSpecialName;
// Flags of a method that fulfils an interface in a class that does not open it for overriding:
// virtual with a slot of its own so that interface calls can dispatch to it, and final so that
// derived classes cannot override it.
constexpr uint32_t kImplements = kDravikMethodPublic | kDravikMethodHideBySig | kDravikMethodVirtual | kDravikMethodNewSlot |
                                 kDravikMethodFinal;
// The special-name flag marks get_localUser as a property accessor rather than an ordinary method.
constexpr uint32_t kAccessor = kImplements | kDravikMethodSpecialName;
constexpr uint32_t kPublic = kDravikMethodPublic | kDravikMethodHideBySig;
constexpr uint32_t kPublicStatic = kPublic | kDravikMethodStatic;
constexpr uint32_t kPrivateStatic = kDravikMethodPrivate | kDravikMethodHideBySig | kDravikMethodStatic;
constexpr uint32_t kInternal = kDravikMethodFamily | kDravikMethodHideBySig;
constexpr uint32_t kInternalStatic = kInternal | kDravikMethodStatic;
constexpr uint32_t kPrivate = kDravikMethodPrivate | kDravikMethodHideBySig;
constexpr uint32_t kFinalizer = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kPrivateStaticField = kDravikFieldPrivate | kDravikFieldStatic;
// Attached to the methods that native code finds by name. Those names and parameter lists are a
// contract with the native module: renaming one in the tables breaks the call without a compile
// error.
const DravikAttributeDefinition kRequiredByNativeCode[] = {{"VorlaEngine.RequiredByNativeCodeAttribute"}};

// Joins literals like the macros at the top: ACTION_ARRAY("IScore") gives
// "System.Action`1<VorlaEngine.SocialPlatforms.IScore[]>". The argument must be a string literal
// without the namespace.
#define ACTION_BOOL "System.Action`1<System.Boolean>"
#define ACTION_ARRAY(element) "System.Action`1<" SP element "[]>"

// The offsets count from the start of GameCenterPlatformStatics, not from a platform instance,
// because every entry is a static field.
const DravikFieldDefinition kPlatformFields[] = {
    {"s_PendingSignInCallback", "System.Action`2<System.Boolean,System.String>", offsetof(GameCenterPlatformStatics, s_PendingSignInCallback),
     kPrivateStaticField},
    {"s_AchievementDescriptions", SP "AchievementDescription[]", offsetof(GameCenterPlatformStatics, s_AchievementDescriptions),
     kPrivateStaticField},
    {"s_FriendProfiles", SP "UserProfile[]", offsetof(GameCenterPlatformStatics, s_FriendProfiles), kPrivateStaticField},
    {"s_UserProfiles", SP "UserProfile[]", offsetof(GameCenterPlatformStatics, s_UserProfiles), kPrivateStaticField},
    {"s_ResetCallback", ACTION_BOOL, offsetof(GameCenterPlatformStatics, s_ResetCallback), kPrivateStaticField},
    {"s_LocalUser", SP "LocalUser", offsetof(GameCenterPlatformStatics, s_LocalUser), kPrivateStaticField},
    {"s_LeaderboardQueries", "System.Collections.Generic.List`1<" GC "GcLeaderboard>", offsetof(GameCenterPlatformStatics, s_LeaderboardQueries),
     kPrivateStaticField},
};

// Static functions use DravikThunkFor, instance methods DravikInstanceThunkFor, whose first C++
// parameter is the object; the static flag in each entry has to agree with that choice. Overloads
// such as the two LoadScores are told apart by their parameter text alone, so that text must match
// the C++ signature. The Internal_ entries repeat the names and parameters used in the
// internal-call strings above.
const DravikMethodDefinition kPlatformMethods[] = {
    {".cctor", "System.Void", "", kCctor, DravikThunkFor<&GameCenterPlatformClassConstructor>},
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&GameCenterPlatformConstruct>},
    // The social-platform interface.
    {"get_localUser", SP "ILocalUser", "", kAccessor, DravikInstanceThunkFor<&GetLocalUser>},
    {"Authenticate", "System.Void", SP "ILocalUser," ACTION_BOOL, kImplements, DravikInstanceThunkFor<&Authenticate>},
    {"Authenticate", "System.Void", SP "ILocalUser,System.Action`2<System.Boolean,System.String>", kImplements,
     DravikInstanceThunkFor<&AuthenticateWithText>},
    {"LoadFriends", "System.Void", SP "ILocalUser," ACTION_BOOL, kImplements, DravikInstanceThunkFor<&LoadFriends>},
    {"LoadUsers", "System.Void", "System.String[]," ACTION_ARRAY("IUserProfile"), kImplements, DravikInstanceThunkFor<&LoadUsers>},
    {"LoadAchievementDescriptions", "System.Void", ACTION_ARRAY("IAchievementDescription"), kImplements,
     DravikInstanceThunkFor<&LoadAchievementDescriptions>},
    {"LoadAchievements", "System.Void", ACTION_ARRAY("IAchievement"), kImplements, DravikInstanceThunkFor<&LoadAchievements>},
    {"ReportProgress", "System.Void", "System.String,System.Double," ACTION_BOOL, kImplements, DravikInstanceThunkFor<&ReportProgress>},
    {"ReportScore", "System.Void", "System.Int64,System.String," ACTION_BOOL, kImplements, DravikInstanceThunkFor<&ReportScore>},
    {"LoadScores", "System.Void", "System.String," ACTION_ARRAY("IScore"), kImplements, DravikInstanceThunkFor<&LoadScoresOfBoard>},
    {"LoadScores", "System.Void", SP "ILeaderboard," ACTION_BOOL, kImplements, DravikInstanceThunkFor<&LoadScoresIntoBoard>},
    {"GetLoading", "System.Boolean", SP "ILeaderboard", kImplements, DravikInstanceThunkFor<&GetLoading>},
    {"ShowAchievementsUI", "System.Void", "", kImplements, DravikInstanceThunkFor<&ShowAchievementsUI>},
    {"ShowLeaderboardUI", "System.Void", "", kImplements, DravikInstanceThunkFor<&ShowLeaderboardUI>},
    {"CreateLeaderboard", SP "ILeaderboard", "", kImplements, DravikInstanceThunkFor<&CreateLeaderboard>},
    {"CreateAchievement", SP "IAchievement", "", kImplements, DravikInstanceThunkFor<&CreateAchievement>},
    // GameKit's own, without a sign-in check.
    {"ResetAllAchievements", "System.Void", ACTION_BOOL, kPublicStatic, DravikThunkFor<&ResetAllAchievements>},
    {"ShowDefaultAchievementCompletionBanner", "System.Void", "System.Boolean", kPublicStatic,
     DravikThunkFor<&ShowDefaultAchievementCompletionBanner>},
    {"ShowLeaderboardUI", "System.Void", "System.String," SP "TimeScope", kPublicStatic, DravikThunkFor<&ShowSpecificLeaderboardUI>},
    {"VerifyAuthentication", "System.Boolean", "", kPrivate, DravikInstanceThunkFor<&VerifyAuthentication>},
    // Called by the native module by name.
    {"AchievementCallbackWrapper", "System.Void", ACTION_ARRAY("IAchievement") "," GC "GcAchievementData[]", kInternalStatic,
     DravikThunkFor<&AchievementCallbackWrapper>, kRequiredByNativeCode},
    {"AuthenticateCallbackWrapper", "System.Void", "System.Int32,System.String", kInternalStatic, DravikThunkFor<&AuthenticateCallbackWrapper>,
     kRequiredByNativeCode},
    {"ClearAchievementDescriptions", "System.Void", "System.Int32", kInternalStatic, DravikThunkFor<&ClearAchievementDescriptions>,
     kRequiredByNativeCode},
    {"ClearFriends", "System.Void", "System.Int32", kInternalStatic, DravikThunkFor<&ClearFriends>, kRequiredByNativeCode},
    {"ClearUsers", "System.Void", "System.Int32", kInternalStatic, DravikThunkFor<&ClearUsers>, kRequiredByNativeCode},
    {"LeaderboardCallbackWrapper", "System.Void", ACTION_BOOL ",System.Boolean", kInternalStatic, DravikThunkFor<&BoolCallbackWrapper>,
     kRequiredByNativeCode},
    {"PopulateLocalUser", "System.Void", "", kInternalStatic, DravikThunkFor<&PopulateLocalUser>, kRequiredByNativeCode},
    {"ProgressCallbackWrapper", "System.Void", ACTION_BOOL ",System.Boolean", kInternalStatic, DravikThunkFor<&BoolCallbackWrapper>,
     kRequiredByNativeCode},
    {"SafeSetUserImage", "System.Void", SP "UserProfile[]&,VorlaEngine.Texture2D,System.Int32", kInternalStatic,
     DravikThunkFor<&SafeSetUserImage>, kRequiredByNativeCode},
    {"ScoreCallbackWrapper", "System.Void", ACTION_BOOL ",System.Boolean", kInternalStatic, DravikThunkFor<&BoolCallbackWrapper>,
     kRequiredByNativeCode},
    {"ScoreLoaderCallbackWrapper", "System.Void", ACTION_ARRAY("IScore") "," GC "GcScoreData[]", kInternalStatic,
     DravikThunkFor<&ScoreLoaderCallbackWrapper>, kRequiredByNativeCode},
    {"SetAchievementDescription", "System.Void", GC "GcAchievementDescriptionData,System.Int32", kInternalStatic,
     DravikThunkFor<&SetAchievementDescription>, kRequiredByNativeCode},
    {"SetAchievementDescriptionImage", "System.Void", "VorlaEngine.Texture2D,System.Int32", kInternalStatic,
     DravikThunkFor<&SetAchievementDescriptionImage>, kRequiredByNativeCode},
    {"SetFriendImage", "System.Void", "VorlaEngine.Texture2D,System.Int32", kInternalStatic, DravikThunkFor<&SetFriendImage>,
     kRequiredByNativeCode},
    {"SetFriends", "System.Void", GC "GcUserProfileData,System.Int32", kInternalStatic, DravikThunkFor<&SetFriends>, kRequiredByNativeCode},
    {"SetUser", "System.Void", GC "GcUserProfileData,System.Int32", kInternalStatic, DravikThunkFor<&SetUser>, kRequiredByNativeCode},
    {"SetUserImage", "System.Void", "VorlaEngine.Texture2D,System.Int32", kInternalStatic, DravikThunkFor<&SetUserImage>,
     kRequiredByNativeCode},
    {"TriggerAchievementDescriptionCallback", "System.Void", ACTION_ARRAY("IAchievementDescription"), kInternalStatic,
     DravikThunkFor<&TriggerAchievementDescriptionCallback>, kRequiredByNativeCode},
    {"TriggerFriendsCallbackWrapper", "System.Void", ACTION_BOOL ",System.Int32", kInternalStatic, DravikThunkFor<&TriggerFriendsCallbackWrapper>,
     kRequiredByNativeCode},
    {"TriggerResetAchievementCallback", "System.Void", "System.Boolean", kInternalStatic, DravikThunkFor<&TriggerResetAchievementCallback>,
     kRequiredByNativeCode},
    {"TriggerUsersCallbackWrapper", "System.Void", ACTION_ARRAY("IUserProfile"), kInternalStatic, DravikThunkFor<&TriggerUsersCallbackWrapper>,
     kRequiredByNativeCode},
    {"SafeClearArray", "System.Void", SP "UserProfile[]&,System.Int32", kPrivateStatic, DravikThunkFor<&SafeClearArray>},
    // The internal calls.
    {"Internal_Authenticate", "System.Void", "", kPrivateStatic, DravikThunkFor<&Internal_Authenticate>},
    {"Internal_Authenticated", "System.Boolean", "", kPrivateStatic, DravikThunkFor<&Internal_Authenticated>},
    {"Internal_UserName", "System.String", "", kPrivateStatic, DravikThunkFor<&Internal_UserName>},
    {"Internal_UserID", "System.String", "", kPrivateStatic, DravikThunkFor<&Internal_UserID>},
    {"Internal_Underage", "System.Boolean", "", kPrivateStatic, DravikThunkFor<&Internal_Underage>},
    {"Internal_UserImage", "VorlaEngine.Texture2D", "", kPrivateStatic, DravikThunkFor<&Internal_UserImage>},
    {"Internal_LoadFriends", "System.Void", "System.Object", kPrivateStatic, DravikThunkFor<&Internal_LoadFriends>},
    {"Internal_LoadAchievementDescriptions", "System.Void", "System.Object", kPrivateStatic,
     DravikThunkFor<&Internal_LoadAchievementDescriptions>},
    {"Internal_LoadAchievements", "System.Void", "System.Object", kPrivateStatic, DravikThunkFor<&Internal_LoadAchievements>},
    {"Internal_ReportProgress", "System.Void", "System.String,System.Double,System.Object", kPrivateStatic,
     DravikThunkFor<&Internal_ReportProgress>},
    {"Internal_ReportScore", "System.Void", "System.Int64,System.String,System.Object", kPrivateStatic, DravikThunkFor<&Internal_ReportScore>},
    {"Internal_LoadScores", "System.Void", "System.String,System.Object", kPrivateStatic, DravikThunkFor<&Internal_LoadScores>},
    {"Internal_ShowAchievementsUI", "System.Void", "", kPrivateStatic, DravikThunkFor<&Internal_ShowAchievementsUI>},
    {"Internal_ShowLeaderboardUI", "System.Void", "", kPrivateStatic, DravikThunkFor<&Internal_ShowLeaderboardUI>},
    {"Internal_LoadUsers", "System.Void", "System.String[],System.Object", kPrivateStatic, DravikThunkFor<&Internal_LoadUsers>},
    {"Internal_ResetAllAchievements", "System.Void", "", kPrivateStatic, DravikThunkFor<&Internal_ResetAllAchievements>},
    {"Internal_ShowDefaultAchievementBanner", "System.Void", "System.Boolean", kPrivateStatic,
     DravikThunkFor<&Internal_ShowDefaultAchievementBanner>},
    {"Internal_ShowSpecificLeaderboardUI", "System.Void", "System.String,System.Int32", kPrivateStatic,
     DravikThunkFor<&Internal_ShowSpecificLeaderboardUI>},
};

const DravikFieldDefinition kSignInAdapterFields[] = {
    {"callback", ACTION_BOOL, offsetof(SignInAdapterScript, callback), kDravikFieldPublic},
};
// Authenticate looks this method up as "Invoke" with two parameters, so the name and the parameter
// count must change together with that lookup.
const DravikMethodDefinition kSignInAdapterMethods[] = {
    {"Invoke", "System.Void", "System.Boolean,System.String", kPublic, DravikInstanceThunkFor<&SignInAdapterInvoke>},
};

// The native pointer is only described here. The functions above pass the whole query object to
// the internal calls and do not read the pointer themselves.
const DravikFieldDefinition kGcLeaderboardFields[] = {
    {"m_NativeLeaderboard", "System.IntPtr", offsetof(GcLeaderboardScript, m_NativeLeaderboard), kDravikFieldPrivate},
    {"m_GenericLeaderboard", SP "Leaderboard", offsetof(GcLeaderboardScript, m_GenericLeaderboard), kDravikFieldPrivate},
};
// The four setters carry the native-code attribute, as they are how results get back into the
// board. Contains, Loading and Dispose are for the script side.
const DravikMethodDefinition kGcLeaderboardMethods[] = {
    {".ctor", "System.Void", SP "Leaderboard", kInternal | kDravikMethodSpecialName, DravikInstanceThunkFor<&GcLeaderboardConstruct>},
    {"Finalize", "System.Void", "", kFinalizer, DravikInstanceThunkFor<&GcLeaderboardFinalize>},
    {"Contains", "System.Boolean", SP "Leaderboard", kInternal, DravikInstanceThunkFor<&GcLeaderboardContains>},
    {"SetScores", "System.Void", GC "GcScoreData[]", kInternal, DravikInstanceThunkFor<&GcLeaderboardSetScores>, kRequiredByNativeCode},
    {"SetLocalScore", "System.Void", GC "GcScoreData", kInternal, DravikInstanceThunkFor<&GcLeaderboardSetLocalScore>, kRequiredByNativeCode},
    {"SetMaxRange", "System.Void", "System.UInt32", kInternal, DravikInstanceThunkFor<&GcLeaderboardSetMaxRange>, kRequiredByNativeCode},
    {"SetTitle", "System.Void", "System.String", kInternal, DravikInstanceThunkFor<&GcLeaderboardSetTitle>, kRequiredByNativeCode},
    {"Internal_LoadScores", "System.Void",
     "System.String,System.Int32,System.Int32,System.String[],System.Int32,System.Int32,System.Object", kInternal,
     DravikInstanceThunkFor<&GcLeaderboardInternalLoadScores>},
    {"Loading", "System.Boolean", "", kInternal, DravikInstanceThunkFor<&GcLeaderboardLoading>},
    {"Dispose", "System.Void", "", kInternal, DravikInstanceThunkFor<&GcLeaderboardDispose>},
};

// Offsets come from the C++ struct, so reordering its members keeps this table right but changes
// the record that native code fills.
const DravikFieldDefinition kUserProfileDataFields[] = {
    {"userName", "System.String", offsetof(GcUserProfileDataScript, userName)},
    {"userID", "System.String", offsetof(GcUserProfileDataScript, userID)},
    {"isFriend", "System.Int32", offsetof(GcUserProfileDataScript, isFriend)},
    {"image", "VorlaEngine.Texture2D", offsetof(GcUserProfileDataScript, image)},
};
const DravikMethodDefinition kUserProfileDataMethods[] = {
    {"ToUserProfile", SP "UserProfile", "", kPublic, DravikInstanceThunkFor<&GcUserProfileDataToUserProfile>},
    {"AddToArray", "System.Void", SP "UserProfile[]&,System.Int32", kPublic, DravikInstanceThunkFor<&UserProfileDataAddToArray>},
};

// The hidden flag is a 32-bit integer in the record; the conversion to the script object turns any
// non-zero value into true.
const DravikFieldDefinition kAchievementDescriptionDataFields[] = {
    {"m_Identifier", "System.String", offsetof(GcAchievementDescriptionDataScript, m_Identifier)},
    {"m_Title", "System.String", offsetof(GcAchievementDescriptionDataScript, m_Title)},
    {"m_Image", "VorlaEngine.Texture2D", offsetof(GcAchievementDescriptionDataScript, m_Image)},
    {"m_AchievedDescription", "System.String", offsetof(GcAchievementDescriptionDataScript, m_AchievedDescription)},
    {"m_UnachievedDescription", "System.String", offsetof(GcAchievementDescriptionDataScript, m_UnachievedDescription)},
    {"m_Hidden", "System.Int32", offsetof(GcAchievementDescriptionDataScript, m_Hidden)},
    {"m_Points", "System.Int32", offsetof(GcAchievementDescriptionDataScript, m_Points)},
};
const DravikMethodDefinition kAchievementDescriptionDataMethods[] = {
    {"ToAchievementDescription", SP "AchievementDescription", "", kPublic,
     DravikInstanceThunkFor<&GcAchievementDescriptionDataToAchievementDescription>},
};

// The date is a signed 32-bit count of seconds since 1970, a range that ends in January 2038. It
// becomes DateTime ticks only in GcAchievementDataToAchievement.
const DravikFieldDefinition kAchievementDataFields[] = {
    {"m_Identifier", "System.String", offsetof(GcAchievementDataScript, m_Identifier)},
    {"m_PercentCompleted", "System.Double", offsetof(GcAchievementDataScript, m_PercentCompleted)},
    {"m_Completed", "System.Int32", offsetof(GcAchievementDataScript, m_Completed)},
    {"m_Hidden", "System.Int32", offsetof(GcAchievementDataScript, m_Hidden)},
    {"m_LastReportedDate", "System.Int32", offsetof(GcAchievementDataScript, m_LastReportedDate)},
};
const DravikMethodDefinition kAchievementDataMethods[] = {
    {"ToAchievement", SP "Achievement", "", kPublic, DravikInstanceThunkFor<&GcAchievementDataToAchievement>},
};

// A score is 64 bits wide but travels as two 32-bit halves, which GcScoreDataToScore puts
// together; neither half is meaningful as a score alone.
const DravikFieldDefinition kScoreDataFields[] = {
    {"m_LeaderboardID", "System.String", offsetof(GcScoreDataScript, m_LeaderboardID)},
    {"m_ValueLow", "System.Int32", offsetof(GcScoreDataScript, m_ValueLow)},
    {"m_ValueHigh", "System.Int32", offsetof(GcScoreDataScript, m_ValueHigh)},
    {"m_Date", "System.Int32", offsetof(GcScoreDataScript, m_Date)},
    {"m_FormattedValue", "System.String", offsetof(GcScoreDataScript, m_FormattedValue)},
    {"m_PlayerID", "System.String", offsetof(GcScoreDataScript, m_PlayerID)},
    {"m_Rank", "System.Int32", offsetof(GcScoreDataScript, m_Rank)},
};
const DravikMethodDefinition kScoreDataMethods[] = {
    {"ToScore", SP "Score", "", kPublic, DravikInstanceThunkFor<&GcScoreDataToScore>},
};

// The same interface that InterfaceMethod searches. Declaring it here is what lets Authenticate
// dispatch through the interface to this class.
const char* const kPlatformInterfaces[] = {SP "ISocialPlatform"};

// Sequential layout keeps the fields in declared order, which the records need because native code
// and C++ read them as plain structs. Sealed fits value types, from which nothing can derive.
constexpr uint32_t kRecord = kDravikClassPublic | kDravikClassSequentialLayout | kDravikClassSealed;
constexpr uint32_t kNested = kDravikClassNestedPrivate | kDravikClassSealed;
// The platform entry also states the size of its statics block, the memory that GameCenterStatics
// returns, so a new static needs both a struct member and a field entry. The adapter entry names
// GameCenterPlatform as its enclosing class, matching the slash in its script class name.
const DravikClassDefinition kClasses[] = {
    {kGameCenterNamespace, "GcUserProfileData", "System.ValueType", kRecord, sizeof(GcUserProfileDataScript), kUserProfileDataFields,
     kUserProfileDataMethods},
    {kGameCenterNamespace, "GcAchievementDescriptionData", "System.ValueType", kRecord, sizeof(GcAchievementDescriptionDataScript),
     kAchievementDescriptionDataFields, kAchievementDescriptionDataMethods},
    {kGameCenterNamespace, "GcAchievementData", "System.ValueType", kRecord, sizeof(GcAchievementDataScript), kAchievementDataFields,
     kAchievementDataMethods},
    {kGameCenterNamespace, "GcScoreData", "System.ValueType", kRecord, sizeof(GcScoreDataScript), kScoreDataFields, kScoreDataMethods},
    {kGameCenterNamespace, "GcLeaderboard", nullptr, kDravikClassPublic | kDravikClassSealed, sizeof(GcLeaderboardScript),
     kGcLeaderboardFields, kGcLeaderboardMethods},
    {kGameCenterNamespace, "GameCenterPlatform", nullptr, kDravikClassPublic, sizeof(GameCenterPlatformScript), kPlatformFields,
     kPlatformMethods, {}, kPlatformInterfaces, nullptr, sizeof(GameCenterPlatformStatics)},
    {kGameCenterNamespace, "SignInAdapter", nullptr, kNested, sizeof(SignInAdapterScript), kSignInAdapterFields, kSignInAdapterMethods, {},
     {}, GC "GameCenterPlatform"},
};
#undef ACTION_BOOL
#undef ACTION_ARRAY
#undef QUERY
#undef PLATFORM
#undef GC
#undef SP
} // namespace

// Returns a reference into the runtime's own storage for the class, so writes through it are what
// script code sees in the static fields.
GameCenterPlatformStatics& GameCenterStatics()
{
    return *static_cast<GameCenterPlatformStatics*>(dravik_class_get_static_data(ScriptClassOf<GameCenterPlatformScript>()));
}

// Only isFriend equal to 1 makes a friend, unlike the other flags, where any non-zero value
// counts. The record has no presence information, so each profile starts as offline.
UserProfileScript* GcUserProfileDataToUserProfile(GcUserProfileDataScript* self)
{
    return NewUserProfile(self->userName, self->userID, self->isFriend == 1, kUserStateOffline, self->image);
}

AchievementDescriptionScript* GcAchievementDescriptionDataToAchievementDescription(GcAchievementDescriptionDataScript* self)
{
    return NewAchievementDescription(self->m_Identifier, self->m_Title, self->m_Image, self->m_AchievedDescription,
                                     self->m_UnachievedDescription, self->m_Hidden != 0, self->m_Points);
}

// Serves both as the script method ToAchievement and as the converter that
// AchievementCallbackWrapper calls on each array element; it only reads the record.
AchievementScript* GcAchievementDataToAchievement(GcAchievementDataScript* self)
{
    return NewAchievement(self->m_Identifier, self->m_PercentCompleted, self->m_Completed != 0, self->m_Hidden != 0,
                          DateTimeTicksFromUnixSeconds(self->m_LastReportedDate));
}

ScoreScript* GcScoreDataToScore(GcScoreDataScript* self)
{
    // The low half taken as unsigned, so -1 there gives 4294967295.
    const uint64_t bits = (uint64_t(uint32_t(self->m_ValueHigh)) << 32) | uint64_t(uint32_t(self->m_ValueLow));
    // High 1 and low 5 give 4294967301. High -1 and low -1 give all 64 bits set, which the signed
    // cast turns back into -1, so negative scores survive the split.
    return NewScore(self->m_LeaderboardID, int64_t(bits), self->m_PlayerID, DateTimeTicksFromUnixSeconds(self->m_Date),
                    self->m_FormattedValue, self->m_Rank);
}

std::span<const DravikClassDefinition> GetGameCenterScriptClasses()
{
    // The span points at a constant static table, so it stays valid for the whole run and the
    // caller has nothing to free.
    return kClasses;
}
} // namespace VorlaEngineScripts
