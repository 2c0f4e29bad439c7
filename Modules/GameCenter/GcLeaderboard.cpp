/*
 * Creates a GameKit leaderboard for a script query, sets it up and starts its score load.
 * CreateAndLoadScores turns the script's arguments into native ones, performCreateLeaderboard
 * delivers a board at once or after a player load, and the callback configures that board and
 * passes it to PerformLoadScores. The callback can outlive the GcLeaderboard, so it reaches it
 * through a shared cell that the destructor empties.
 */
#include "Modules/GameCenter/GcLeaderboard.h"

#include "Modules/GameCenter/GameCenter.h"
#include "Modules/GameCenter/GameCenterScreens.h"
#include "Modules/GameCenter/GcRequests.h"
#include "Platform/GameKit/GameKitReports.h"
#include "Runtime/Logging/LogAssert.h"

namespace GameCenter
{
// The cell holds a bare pointer back to this object. Callbacks that copy the shared pointer keep
// the cell alive, not the object, and must test its content before use.
GcLeaderboard::GcLeaderboard() : m_Self(std::make_shared<GcLeaderboard*>(this)) {}

GcLeaderboard::~GcLeaderboard()
{
    *m_Self = nullptr;
}

void GcLeaderboard::RegisterManagedSelf(ScriptingObjectPtr managedSelf)
{
    m_ManagedSelf = std::make_shared<HeldScriptObject>(managedSelf, GCHANDLE_WEAK);
}

void GcLeaderboard::CreateAndLoadScores(ScriptingArrayPtr userIds, const std::string& identifier, int from, int count, int playerScope,
                                        int timeScope, ScriptingObjectPtr callback)
{
    HeldScriptObjectPtr delegate = HoldDelegate(callback);
    // Nothing is started without GameKit's leaderboard class: the delegate hears nothing and its
    // handle goes with the local.
    if (QueryGKLeaderboardClass() == nullptr)
        return;
    std::shared_ptr<const std::vector<std::string>> playerIDs = ScriptingArrayToNSArray(userIds);
    std::shared_ptr<GcLeaderboard*> self = m_Self;
    HeldScriptObjectPtr managedSelf = m_ManagedSelf;
    LeaderboardWrapper::performCreateLeaderboard(
        playerIDs, [self, managedSelf, delegate, identifier, from, count, playerScope, timeScope](std::shared_ptr<gamekit::GKLeaderboard> board) {
            // Disposed meanwhile: the load still answers the delegate.
            if (GcLeaderboard* owner = *self)
                owner->m_Leaderboard = board;
            // Identifier, scopes and range have to be in place before PerformLoadScores, which
            // starts the load straight away.
            GKLeaderboardSetIdentifier(*board, identifier);
            board->timeScope = timeScope;
            board->playerScope = playerScope;
            // Sign-extended, as GameKit's unsigned range takes them.
            board->setRange(static_cast<uint64_t>(static_cast<int64_t>(from)), static_cast<uint64_t>(static_cast<int64_t>(count)));
            PerformLoadScores(board, managedSelf, true, delegate);
        });
}

bool GcLeaderboard::Loading() const
{
    return m_Leaderboard != nullptr && m_Leaderboard->isLoading();
}

void LeaderboardWrapper::performCreateLeaderboard(std::shared_ptr<const std::vector<std::string>> playerIDs,
                                                  std::function<void(std::shared_ptr<gamekit::GKLeaderboard>)> withCallback)
{
    // An empty filter is no filter: a plain board, no players loaded.
    if (playerIDs == nullptr || playerIDs->empty() || QueryGKPlayerClass() == nullptr)
    {
        withCallback(std::make_shared<gamekit::GKLeaderboard>());
        return;
    }
    gamekit::GKPlayer::loadPlayersForIdentifiers(*playerIDs, [withCallback](std::vector<std::shared_ptr<gamekit::GKPlayer>> players,
                                                                            gamekit::GKErrorPtr error) {
        // A failed player load still yields a board, so the callback runs on each path and the
        // scores come without a player filter.
        if (error != nullptr)
        {
            printf_console("Failed to init leaderboard with player ids %s\n", error->localizedDescription.c_str());
            withCallback(std::make_shared<gamekit::GKLeaderboard>());
            return;
        }
        withCallback(std::make_shared<gamekit::GKLeaderboard>(players));
    });
}
} // namespace GameCenter
