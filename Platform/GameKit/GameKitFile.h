#pragma once
// The `--gamekit` file: who the local player is, how sign-in goes, the other
// players, the achievements and leaderboards the game declares, which
// requests fail and how long answers take. One record a line; blank lines
// and lines starting with '#' are skipped; names and texts are the rest of
// their line, byte for byte. Pure functions; any thread.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace gamekit
{
struct PlayerEntry
{
    std::string playerID;
    std::string alias;
    bool isFriend = false;
    std::string photoPath;   // a PNG file (`player-photo`); empty: none
};

struct AchievementEntry
{
    std::string identifier;
    int maximumPoints = 0;
    bool hidden = false;
    std::string title;
    std::string achievedDescription;
    std::string unachievedDescription;
    std::string imagePath;   // a PNG file; empty for none
};

struct BoardEntry
{
    std::string identifier;
    std::string title;
};

enum class SignIn
{
    kDirect,     // the handler signs the player in without a screen
    kScreen,     // a sign-in screen first; the player signs in on it
    kSignedIn,   // already signed in when the game starts
    kRefused,    // the handler reports no player, with signInError if set
};

struct GameKitConfig
{
    std::string localPlayerID = "G:1";
    std::string localAlias = "Player";
    bool underage = false;
    SignIn signIn = SignIn::kDirect;
    // Seconds a sign-in screen stays up before the player is signed in.
    double screenSeconds = 1.0;
    std::optional<std::string> signInError;
    std::string photoPath;   // empty: no photo
    std::vector<PlayerEntry> players;
    std::vector<AchievementEntry> achievements;
    std::vector<BoardEntry> boards;
    // Operation name → the localized description of the error it answers.
    std::map<std::string, std::string> errors;
    // Seconds from a request to its handler.
    double latency = 0.0;
};

// The operations an `error` line may name.
extern const char* const kGameKitOperations[];

// False with "line N: reason" on the first bad line.
bool ParseGameKitFile(const std::string& text, GameKitConfig& config, std::string& error);
// As ParseGameKitFile on the file's bytes; errors start with the path.
// Relative image paths are taken from the file's folder.
bool LoadGameKitFile(const std::string& path, GameKitConfig& config, std::string& error);
} // namespace gamekit
