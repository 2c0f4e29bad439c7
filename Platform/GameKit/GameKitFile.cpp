/*
 * Turns the text of a `--gamekit` file into a GameKitConfig, one record at a time, and stops at
 * the first line it refuses. The first word of a line picks a branch; the branch cuts the line
 * with Split, checks the word count and values, and stores the result. Order matters for some
 * records: photos attach to a player already read, and descriptions and images attach to the
 * latest achievement. LoadGameKitFile wraps the parser with file reading and, after a successful
 * parse, resolves the image paths against the file's location.
 */
#include "Platform/GameKit/GameKitFile.h"

#include "Platform/Foundation/OptionFile.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace gamekit
{
// Ends in a null pointer because IsOperation walks the list without a count; new names go before
// it.
const char* const kGameKitOperations[] = {
    "photo", "friends", "players", "achievements", "descriptions", "report-achievement",
    "reset-achievements", "report-score", "scores", "boards", nullptr,
};

namespace
{
// Counts players, achievements and boards together, not each kind alone.
constexpr size_t kMaxEntries = 4096;
// The parser adds 64 bytes to this for the key and the other leading words, so a line of 1088
// bytes passes and one of 1089 is refused.
constexpr size_t kMaxTextBytes = 1024;
constexpr double kMaxSeconds = 3600.0;

bool Fail(std::string& error, size_t line, const std::string& reason)
{
    return foundation::FailOptionFileLine(error, line, reason);
}

// The words of the line up to `count`, and the rest of the line after them
// and one blank (empty when there is none).
struct Line
{
    std::vector<std::string> words;
    std::string rest;
};

// Fewer words than `count` leave `rest` empty, so callers check the word count before they index.
// Just one separator is dropped: "player G:2 friend  Ann" cut at 3 words gives the rest " Ann",
// with the second blank kept as part of the alias.
Line Split(const std::string& line, size_t count)
{
    Line out;
    size_t at = 0;
    while (out.words.size() < count)
    {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string::npos)
            return out;
        // The last word has no blank after it; the search then gives npos, and the minimum turns
        // that into the line's end.
        const size_t end = std::min(line.find_first_of(" \t", at), line.size());
        out.words.push_back(line.substr(at, end - at));
        at = end;
    }
    if (at < line.size())
        out.rest = line.substr(at + 1);
    return out;
}

// The whole text must be one number: "2.5" passes, "2.5s" stops before its end, "1e400" sets errno
// and "nan" is not finite. `value` is written even when the text is refused, so it means something
// only after true.
bool ReadSeconds(const std::string& text, double& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == 0 && errno == 0 && std::isfinite(value) && value >= 0.0 && value <= kMaxSeconds;
}

// Unlike ReadSeconds, leaves `value` alone on failure. The upper bound of 100000 also keeps the
// narrowing to int exact.
bool ReadPoints(const std::string& text, int& value)
{
    char* end = nullptr;
    errno = 0;
    const long long read = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != 0 || errno != 0 || read < 0 || read > 100000)
        return false;
    value = static_cast<int>(read);
    return true;
}

bool IsOperation(const std::string& name)
{
    for (const char* const* op = kGameKitOperations; *op != nullptr; ++op)
    {
        if (name == *op)
            return true;
    }
    return false;
}
} // namespace

bool ParseGameKitFile(const std::string& text, GameKitConfig& config, std::string& error)
{
    // Resets to the defaults first, so nothing survives from an earlier parse. After a failure the
    // config holds the records read before the bad line.
    config = GameKitConfig();
    foundation::OptionFileLines lines(text);
    while (lines.Next())
    {
        const size_t number = lines.Number();
        const std::string& line = lines.Line();
        if (line.size() > kMaxTextBytes + 64)
            return Fail(error, number, "line too long");
        // Tested before the record's kind is known: once 4096 entries are held, a further
        // `latency` or `error` line is refused too.
        if (config.players.size() + config.achievements.size() + config.boards.size() >= kMaxEntries)
            return Fail(error, number, "too many records");
        // Relies on Next stopping only at lines that have at least one word.
        const std::string& key = lines.Words()[0];
        if (key == "local")
        {
            // "local G:7 Ann Lee" gives the id "G:7" and the alias "Ann Lee"; an id cannot hold
            // blanks, an alias can.
            const Line l = Split(line, 2);
            if (l.words.size() != 2 || l.rest.empty())
                return Fail(error, number, "local wants a player id and an alias");
            config.localPlayerID = l.words[1];
            config.localAlias = l.rest;
        }
        else if (key == "underage")
        {
            // Asks for two words so that a stray second one shows up in the count.
            if (Split(line, 2).words.size() != 1)
                return Fail(error, number, "underage takes nothing");
            config.underage = true;
        }
        else if (key == "signin")
        {
            const Line l = Split(line, 2);
            // A bare `signin` gives an empty word here, which matches no case and ends in the
            // error below.
            const std::string how = l.words.size() > 1 ? l.words[1] : "";
            if (how == "direct" && l.rest.empty())
                config.signIn = SignIn::kDirect;
            else if (how == "signed-in" && l.rest.empty())
                config.signIn = SignIn::kSignedIn;
            else if (how == "screen" && ReadSeconds(l.rest, config.screenSeconds))
                config.signIn = SignIn::kScreen;
            else if (how == "refused")
            {
                config.signIn = SignIn::kRefused;
                if (!l.rest.empty())
                    config.signInError = l.rest;
            }
            else
                return Fail(error, number, "signin wants direct, signed-in, screen SECONDS or refused [TEXT]");
        }
        else if (key == "photo")
        {
            const Line l = Split(line, 1);
            if (l.rest.empty())
                return Fail(error, number, "photo wants a PNG file");
            config.photoPath = l.rest;
        }
        else if (key == "player")
        {
            const Line l = Split(line, 3);
            if (l.words.size() != 3 || l.rest.empty() || (l.words[2] != "friend" && l.words[2] != "other"))
                return Fail(error, number, "player wants an id, friend or other, and an alias");
            config.players.push_back(PlayerEntry{l.words[1], l.rest, l.words[2] == "friend", std::string()});
        }
        else if (key == "player-photo")
        {
            const Line l = Split(line, 2);
            PlayerEntry* player = nullptr;
            // Runs to the end of the list, so with a repeated id the photo goes to the last player
            // that has it.
            for (PlayerEntry& entry : config.players)
            {
                if (l.words.size() == 2 && entry.playerID == l.words[1])
                    player = &entry;
            }
            if (player == nullptr || l.rest.empty())
                return Fail(error, number, "player-photo wants the id of a player above and a PNG file");
            player->photoPath = l.rest;
        }
        else if (key == "achievement")
        {
            const Line l = Split(line, 4);
            AchievementEntry entry;
            // The count comes first because the later tests index the words. For "achievement a1
            // 50 hidden First win" they are the id "a1", 50 points and the hidden flag, with
            // "First win" as the rest.
            if (l.words.size() != 4 || !ReadPoints(l.words[2], entry.maximumPoints) ||
                (l.words[3] != "hidden" && l.words[3] != "shown"))
                return Fail(error, number, "achievement wants an id, points 0 to 100000, hidden or shown, and a title");
            entry.identifier = l.words[1];
            entry.hidden = l.words[3] == "hidden";
            entry.title = l.rest;
            config.achievements.push_back(entry);
        }
        else if (key == "achieved" || key == "unachieved" || key == "image")
        {
            if (config.achievements.empty())
                return Fail(error, number, "'" + key + "' before the first achievement");
            // These lines carry no id: they change the latest achievement, and a repeated line
            // replaces the earlier text.
            AchievementEntry& entry = config.achievements.back();
            const std::string rest = Split(line, 1).rest;
            if (key == "image" && rest.empty())
                return Fail(error, number, "image wants a PNG file");
            (key == "achieved" ? entry.achievedDescription : key == "unachieved" ? entry.unachievedDescription : entry.imagePath) = rest;
        }
        else if (key == "board")
        {
            const Line l = Split(line, 2);
            if (l.words.size() != 2)
                return Fail(error, number, "board wants an id and a title");
            config.boards.push_back(BoardEntry{l.words[1], l.rest});
        }
        else if (key == "error")
        {
            const Line l = Split(line, 2);
            if (l.words.size() != 2 || !IsOperation(l.words[1]))
                return Fail(error, number, "error wants an operation and a text");
            if (l.rest.empty())
                return Fail(error, number, "error wants a text");
            // A second line for the same operation replaces the first.
            config.errors[l.words[1]] = l.rest;
        }
        else if (key == "latency")
        {
            // Cuts at three words while two are wanted, so "latency 1 2" is refused instead of
            // losing the 2.
            const Line l = Split(line, 3);
            if (l.words.size() != 2 || !ReadSeconds(l.words[1], config.latency))
                return Fail(error, number, "latency wants seconds 0 to 3600");
        }
        else
            return Fail(error, number, "unknown record '" + key + "'");
    }
    // Next also ends the loop on a bad byte, so without this test a file cut short there would
    // pass as complete.
    if (lines.Failed())
        return Fail(error, lines.Number(), "NUL byte");
    return true;
}

bool LoadGameKitFile(const std::string& path, GameKitConfig& config, std::string& error)
{
    // The lambda fills the caller's config directly, so a failed load can leave it partly filled,
    // as ParseGameKitFile does.
    if (!foundation::LoadOptionFile(path, "GameKit", error, [&](const std::string& text, std::string& message) {
            return ParseGameKitFile(text, config, message);
        }))
        return false;
    // The photo, the player photos and the achievement images are the paths a record can set; a
    // new record with a path needs its own call here.
    foundation::ResolveBesideOptionFile(path, config.photoPath);
    for (PlayerEntry& entry : config.players)
        foundation::ResolveBesideOptionFile(path, entry.photoPath);
    for (AchievementEntry& entry : config.achievements)
        foundation::ResolveBesideOptionFile(path, entry.imagePath);
    return true;
}
} // namespace gamekit
