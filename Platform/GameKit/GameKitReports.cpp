/*
 * Keeps reported scores and achievement progress in two text files and answers the load requests
 * from them and from the installed config. Apart from loadImage, a request first asks ErrorFor
 * whether its operation is set to fail, then does its file work within the call, and hands copies
 * of the results to DeliverHandler for the caller's handler. Scores are stored unranked, one line
 * a report; loadScores works out best scores and ranks anew each time. Achievements are held one
 * line an identifier and rewritten as a whole. A leaderboard shares a locked LoadState with its
 * undelivered loads.
 */
#include "Platform/GameKit/GameKitReports.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <sys/stat.h>

namespace gamekit
{
namespace
{
// Empty by default, and then Now falls back to the system clock.
std::function<double()> s_ReportClock;

double Now()
{
    if (s_ReportClock)
        return s_ReportClock();
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string ReportFile(const char* name)
{
    return ReportsFolder() + "/" + name;
}

// Tab-separated fields of each line; a line with another count of fields,
// or a field that is no number where one is wanted, is skipped.
std::vector<std::vector<std::string>> ReadRecords(const std::string& path, size_t fields)
{
    std::vector<std::vector<std::string>> records;
    // A file that cannot be opened gives no lines, so before the first report the result is simply
    // empty.
    std::ifstream file(path, std::ios::binary);
    std::string line;
    while (std::getline(file, line))
    {
        std::vector<std::string> record;
        std::istringstream in(line);
        std::string field;
        // An empty field in the middle counts, one at the end does not: "a", tab, tab, "b" makes
        // three fields, while "a", tab, "b", tab makes two.
        while (std::getline(in, field, '\t'))
            record.push_back(field);
        // Also drops records with an empty first field, so a score without a board or an
        // achievement without an identifier can be written but is not read back.
        if (record.size() == fields && !record[0].empty())
            records.push_back(record);
    }
    return records;
}

bool ReadDouble(const std::string& text, double& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == 0 && errno == 0 && std::isfinite(value);
}

// Text beyond the 64-bit range sets errno and is refused rather than clamped.
bool ReadInt64(const std::string& text, int64_t& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    return !text.empty() && *end == 0 && errno == 0;
}

// Tabs and line breaks would split a record: names keep neither.
std::string Field(std::string text)
{
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return text;
}

// Written under another name and renamed over the file, so a failed write
// leaves the old file whole.
bool WriteFile(const std::string& path, const std::string& text)
{
    // The result is ignored since the folder usually exists already; if it could not be made,
    // opening the temporary file fails below.
    mkdir(ReportsFolder().c_str(), 0755);
    const std::string temporary = path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        // The flush brings out errors that buffering would hide until the stream closes, when
        // nobody could see them. The block then closes the stream before the rename.
        if (!(file << text) || !file.flush())
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

GKErrorPtr WriteError()
{
    return std::make_shared<GKError>(GKError{4, "The report could not be saved."});
}

// Keyed by identifier, so of two lines with the same one the later wins, and the results come out
// in identifier order. `hidden` is not in the file; loadAchievements fills it in.
std::map<std::string, std::shared_ptr<GKAchievement>> KeptAchievements()
{
    std::map<std::string, std::shared_ptr<GKAchievement>> kept;
    for (const std::vector<std::string>& record : ReadRecords(ReportFile("achievements.txt"), 3))
    {
        auto achievement = std::make_shared<GKAchievement>();
        achievement->identifier = record[0];
        // Both numbers must read or the record is left out, and then it is also missing from the
        // next rewrite.
        if (ReadDouble(record[1], achievement->percentComplete) && ReadDouble(record[2], achievement->lastReportedDate))
            kept[achievement->identifier] = achievement;
    }
    return kept;
}

bool KeepAchievements(const std::map<std::string, std::shared_ptr<GKAchievement>>& kept)
{
    std::ostringstream text;
    // Seventeen digits bring a double back unchanged from text.
    text.precision(17);
    for (const auto& [identifier, achievement] : kept)
        text << identifier << '\t' << achievement->percentComplete << '\t' << achievement->lastReportedDate << '\n';
    return WriteFile(ReportFile("achievements.txt"), text.str());
}

// Falls back to false for an identifier the config does not declare, since reports are not checked
// against the declared achievements.
bool IsHidden(const std::string& identifier)
{
    for (const AchievementEntry& entry : InstalledConfig().achievements)
    {
        if (entry.identifier == identifier)
            return entry.hidden;
    }
    return false;
}
} // namespace

void SetReportClock(std::function<double()> clock)
{
    s_ReportClock = std::move(clock);
}

void GKScore::reportScores(std::vector<std::shared_ptr<GKScore>> scores, ReportHandler handler)
{
    GKErrorPtr error = ErrorFor("report-score");
    if (error == nullptr)
    {
        // The old records are copied ahead of the new ones and the whole file is written again,
        // which lets an append use WriteFile's rename.
        std::ifstream old(ReportFile("scores.txt"), std::ios::binary);
        std::ostringstream text;
        // Streaming an empty buffer would fail the stream.
        if (old && old.peek() != std::ifstream::traits_type::eof())
            text << old.rdbuf();
        // With the default six digits a date such as 1700000000.25 would be written as 1.7e+09.
        text.precision(17);
        const std::string player = InstalledConfig().localPlayerID;
        for (const std::shared_ptr<GKScore>& score : scores)
        {
            // Changes the caller's own score objects, and they keep the player and date even if
            // the write below fails.
            score->playerID = player;
            score->date = Now();
            // Board, player, value, date: loadScores asks for exactly these four fields in this
            // order.
            text << Field(score->leaderboardIdentifier) << '\t' << Field(player) << '\t' << score->value << '\t' << score->date << '\n';
        }
        if (!WriteFile(ReportFile("scores.txt"), text.str()))
            error = WriteError();
    }
    // Without a handler the report is still kept; only the answer is left out.
    if (handler)
        DeliverHandler([handler, error] { handler(error); });
}

void GKLeaderboard::loadLeaderboards(BoardsHandler handler)
{
    GKErrorPtr error = ErrorFor("boards");
    std::vector<std::shared_ptr<GKLeaderboard>> boards;
    if (error == nullptr)
    {
        for (const BoardEntry& entry : InstalledConfig().boards)
        {
            auto board = std::make_shared<GKLeaderboard>();
            board->identifier = entry.identifier;
            board->title = entry.title;
            boards.push_back(board);
        }
    }
    if (handler)
        DeliverHandler([handler, boards, error] { handler(boards, error); });
}

// Held by shared pointer from both the leaderboard and its undelivered loads, so an answer can
// still arrive after the leaderboard is gone. The mutex guards all the other fields. `pending` is
// a count, not a flag, because loads may overlap.
struct GKLeaderboard::LoadState
{
    std::mutex mutex;
    int pending = 0;
    std::shared_ptr<GKScore> localPlayerScore;
    uint64_t maxRange = 0;
};

GKLeaderboard::GKLeaderboard(const std::vector<std::shared_ptr<GKPlayer>>& players)
{
    for (const std::shared_ptr<GKPlayer>& player : players)
    {
        // Null players are passed over. If that leaves no identifier at all, the list is empty and
        // every player counts.
        if (player != nullptr)
            m_PlayerIDs.push_back(player->playerID());
    }
}

bool GKLeaderboard::isLoading() const
{
    // No state exists until the first loadScores.
    if (m_State == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->pending > 0;
}

std::shared_ptr<GKScore> GKLeaderboard::localPlayerScore() const
{
    if (m_State == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->localPlayerScore;
}

uint64_t GKLeaderboard::maxRange() const
{
    if (m_State == nullptr)
        return 0;
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->maxRange;
}

void GKLeaderboard::loadScores(ScoresHandler handler)
{
    GKErrorPtr error = ErrorFor("scores");
    std::vector<std::shared_ptr<GKScore>> scores;
    std::shared_ptr<GKScore> local;
    uint64_t maxRange = 0;
    const GameKitConfig& config = InstalledConfig();
    // A player must pass both filters: the list given at construction, when there is one, and the
    // scope. The local player passes the friends scope without being listed as a friend.
    auto counts = [&](const std::string& player) {
        if (!m_PlayerIDs.empty() && std::find(m_PlayerIDs.begin(), m_PlayerIDs.end(), player) == m_PlayerIDs.end())
            return false;
        if (playerScope != GKLeaderboardPlayerScopeFriendsOnly || player == config.localPlayerID)
            return true;
        return std::any_of(config.players.begin(), config.players.end(),
                           [&](const PlayerEntry& entry) { return entry.isFriend && entry.playerID == player; });
    };
    // Sets the title within the call, even when the load is going to fail; an undeclared board
    // keeps the title it had.
    for (const BoardEntry& entry : config.boards)
    {
        if (entry.identifier == identifier)
            title = entry.title;
    }
    if (error == nullptr)
    {
        std::map<std::string, std::shared_ptr<GKScore>> best;
        for (const std::vector<std::string>& record : ReadRecords(ReportFile("scores.txt"), 4))
        {
            auto score = std::make_shared<GKScore>();
            score->leaderboardIdentifier = record[0];
            score->playerID = record[1];
            // A score of nobody names no player to rank.
            if (record[0] != identifier || record[1].empty() || !counts(record[1]) || !ReadInt64(record[2], score->value) ||
                !ReadDouble(record[3], score->date))
                continue;
            std::shared_ptr<GKScore>& kept = best[score->playerID];
            // Strictly greater, so of two equal scores the one reported earlier stays.
            if (kept == nullptr || score->value > kept->value)
                kept = score;
        }
        std::vector<std::shared_ptr<GKScore>> ranked;
        for (const auto& [player, score] : best)
            ranked.push_back(score);
        // The map yields players in identifier order and the stable sort keeps that order among
        // ties. Tied players still get separate ranks: values 90, 70, 70 rank 1, 2, 3.
        std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a->value > b->value; });
        // Counts all ranked players, not just those within the range asked for.
        maxRange = ranked.size();
        for (size_t i = 0; i < ranked.size(); ++i)
        {
            ranked[i]->rank = static_cast<int64_t>(i + 1);
            ranked[i]->formattedValue = std::to_string(ranked[i]->value);
            // Found whatever the range, so the local score is known even when its rank is not
            // among the answered ones.
            if (ranked[i]->playerID == config.localPlayerID)
                local = ranked[i];
            const uint64_t rank = i + 1;
            // With location 3 and length 2, rank 4 gives 1 < 2 and is answered, rank 5 gives 2 and
            // is not. Subtracting avoids the overflow that location plus length could cause, and
            // the first test keeps the subtraction from wrapping.
            if (rank >= rangeLocation && rank - rangeLocation < rangeLength)
                scores.push_back(ranked[i]);
        }
    }
    if (m_State == nullptr)
        m_State = std::make_shared<LoadState>();
    std::shared_ptr<LoadState> state = m_State;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        // Raised before the answer is queued, so isLoading is true as soon as the request is made.
        ++state->pending;
    }
    // Queued even without a handler, because the count has to come down and the results have to be
    // published.
    DeliverHandler([handler, scores, error, state, local, maxRange] {
        {
            // The lock ends before the handler runs: a handler that calls isLoading or maxRange
            // takes the same mutex, which is not recursive. A failed load leaves the results of
            // the previous one in place.
            std::lock_guard<std::mutex> lock(state->mutex);
            --state->pending;
            if (error == nullptr)
            {
                state->localPlayerScore = local;
                state->maxRange = maxRange;
            }
        }
        if (handler)
            handler(scores, error);
    });
}

void GKAchievement::reportAchievements(std::vector<std::shared_ptr<GKAchievement>> achievements, ReportHandler handler)
{
    GKErrorPtr error = ErrorFor("report-achievement");
    if (error == nullptr)
    {
        std::map<std::string, std::shared_ptr<GKAchievement>> kept = KeptAchievements();
        for (const std::shared_ptr<GKAchievement>& reported : achievements)
        {
            // Indexing adds a null entry for a new identifier, filled just below. The same
            // identifier twice in one call meets the same entry.
            std::shared_ptr<GKAchievement>& entry = kept[Field(reported->identifier)];
            if (entry == nullptr)
            {
                entry = std::make_shared<GKAchievement>();
                entry->identifier = Field(reported->identifier);
            }
            // With 40 kept, a report of 25 leaves 40 and one of 150 gives 100. The date moves on
            // in either case. Unlike with scores, the reported objects are not changed.
            entry->percentComplete = std::clamp(std::max(entry->percentComplete, reported->percentComplete), 0.0, 100.0);
            entry->lastReportedDate = Now();
        }
        if (!KeepAchievements(kept))
            error = WriteError();
    }
    if (handler)
        DeliverHandler([handler, error] { handler(error); });
}

void GKAchievement::loadAchievements(LoadHandler handler)
{
    GKErrorPtr error = ErrorFor("achievements");
    std::vector<std::shared_ptr<GKAchievement>> achievements;
    if (error == nullptr)
    {
        // Only achievements reported at some time appear here; declared ones without progress come
        // through loadAchievementDescriptions.
        for (const auto& [identifier, achievement] : KeptAchievements())
        {
            achievement->hidden = IsHidden(identifier);
            achievements.push_back(achievement);
        }
    }
    if (handler)
        DeliverHandler([handler, achievements, error] { handler(achievements, error); });
}

void GKAchievement::resetAchievements(ReportHandler handler)
{
    GKErrorPtr error = ErrorFor("reset-achievements");
    // An empty map writes an empty file, which reads back as no progress. When the operation is
    // set to fail, the file is not touched.
    if (error == nullptr && !KeepAchievements({}))
        error = WriteError();
    if (handler)
        DeliverHandler([handler, error] { handler(error); });
}

void GKAchievementDescription::loadAchievementDescriptions(LoadHandler handler)
{
    GKErrorPtr error = ErrorFor("descriptions");
    std::vector<std::shared_ptr<GKAchievementDescription>> descriptions;
    if (error == nullptr)
    {
        for (const AchievementEntry& entry : InstalledConfig().achievements)
        {
            auto description = std::make_shared<GKAchievementDescription>();
            description->identifier = entry.identifier;
            description->title = entry.title;
            description->achievedDescription = entry.achievedDescription;
            description->unachievedDescription = entry.unachievedDescription;
            description->maximumPoints = entry.maximumPoints;
            description->hidden = entry.hidden;
            description->imagePath = entry.imagePath;
            descriptions.push_back(description);
        }
    }
    if (handler)
        DeliverHandler([handler, descriptions, error] { handler(descriptions, error); });
}

void GKAchievementDescription::loadImage(ImageHandler handler)
{
    // Copied so that the delivery does not need this object, which may be gone by then.
    const std::string path = imagePath;
    if (handler)
        DeliverHandler([handler, path] {
            // The image is read at delivery, not at the request. An empty path and an unreadable
            // file both end as a null image with the same error.
            std::shared_ptr<uikit::UIImage> image = path.empty() ? nullptr : uikit::UIImage::imageWithContentsOfFile(path);
            handler(image, image == nullptr ? std::make_shared<GKError>(GKError{5, "The image could not be loaded."}) : nullptr);
        });
}
} // namespace gamekit
