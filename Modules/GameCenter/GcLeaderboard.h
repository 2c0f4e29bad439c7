#pragma once
// The native half of a script leaderboard query, owned by the script
// GcLeaderboard object through its native-pointer field, and GameKit's
// leaderboard screens. Main thread.

#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <memory>
#include <string>

namespace gamekit
{
class GKLeaderboard;
} // namespace gamekit

namespace GameCenter
{
class HeldScriptObject;

class GcLeaderboard
{
public:
    GcLeaderboard();
    // Releases the GameKit leaderboard; a load still running answers all the same.
    ~GcLeaderboard();
    GcLeaderboard(const GcLeaderboard&) = delete;
    GcLeaderboard& operator=(const GcLeaderboard&) = delete;

    // The script object that owns this one; held weakly, as it owns us.
    void RegisterManagedSelf(ScriptingObjectPtr managedSelf);
    // Makes the GameKit leaderboard (of the players with those identifiers
    // when `userIds` is a non-empty array), sets it up and loads its scores
    // into the script object; the delegate hears LeaderboardCallbackWrapper.
    void CreateAndLoadScores(ScriptingArrayPtr userIds, const std::string& identifier, int from, int count, int playerScope,
                             int timeScope, ScriptingObjectPtr callback);
    // The GameKit leaderboard is loading; false while there is none yet.
    bool Loading() const;

    static void ShowLeaderboardUI();
    static void ShowLeaderboardUI(const std::string& identifier, int timeScope);

    std::shared_ptr<gamekit::GKLeaderboard> m_Leaderboard;
    std::shared_ptr<HeldScriptObject> m_ManagedSelf;

private:
    // What a player load still running sees of this object: empty once
    // the script side has disposed of it.
    std::shared_ptr<GcLeaderboard*> m_Self;
};
} // namespace GameCenter
