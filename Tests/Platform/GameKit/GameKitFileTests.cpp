/*
 * Checks the text format that describes a make-believe GameKit: the local player, how sign-in
 * goes, other players, achievements, boards, errors and latency. ParseGameKitFile works on text
 * and reports a bad record by line number. LoadGameKitFile reads from disk, puts the path in front
 * of such errors and resolves relative image names. Some records refine earlier ones, so their
 * order in the file matters.
 */
#include "Platform/GameKit/GameKitFile.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace gamekit;

TEST(GameKitFile, ReadsEveryRecordAndKeepsTextsByteForByte)
{
    // The records achieved, unachieved and image carry no id and belong to the achievement above
    // them, while player-photo names its player. A text field runs to the end of its line, which
    // is why "bo 2.png" and the two spaces in the local alias survive; the "\r" does not become
    // part of the alias.
    const char* text =
        "# a signed-out player who signs in on the screen\n"
        "local G:42 Ann  <Lee>\r\n"
        "underage\n"
        "signin screen 0.5\n"
        "photo face.png\n"
        "  player G:7 friend Bo, the 2nd\n"
        "player G:8 other Cy\n"
        "player-photo G:7 bo 2.png\n"
        "achievement first.win 50 hidden The first win\n"
        "achieved You won!\n"
        "unachieved Win once\n"
        "image badge.png\n"
        "board high.score High score\n"
        "error report-score No network\n"
        "latency 0.25\n";
    GameKitConfig config;
    std::string error;
    ASSERT_TRUE(ParseGameKitFile(text, config, error)) << error;
    EXPECT_EQ(config.localPlayerID, "G:42");
    EXPECT_EQ(config.localAlias, "Ann  <Lee>");
    EXPECT_TRUE(config.underage);
    EXPECT_EQ(config.signIn, SignIn::kScreen);
    EXPECT_DOUBLE_EQ(config.screenSeconds, 0.5);
    EXPECT_EQ(config.photoPath, "face.png");
    ASSERT_EQ(config.players.size(), 2u);
    EXPECT_EQ(config.players[0].alias, "Bo, the 2nd");
    EXPECT_TRUE(config.players[0].isFriend);
    EXPECT_FALSE(config.players[1].isFriend);
    EXPECT_EQ(config.players[0].photoPath, "bo 2.png");
    // A player without a photo record has an empty path.
    EXPECT_EQ(config.players[1].photoPath, "");
    ASSERT_EQ(config.achievements.size(), 1u);
    const AchievementEntry& a = config.achievements[0];
    EXPECT_EQ(a.identifier, "first.win");
    EXPECT_EQ(a.maximumPoints, 50);
    EXPECT_TRUE(a.hidden);
    EXPECT_EQ(a.title, "The first win");
    EXPECT_EQ(a.achievedDescription, "You won!");
    EXPECT_EQ(a.unachievedDescription, "Win once");
    EXPECT_EQ(a.imagePath, "badge.png");
    ASSERT_EQ(config.boards.size(), 1u);
    EXPECT_EQ(config.boards[0].title, "High score");
    EXPECT_EQ(config.errors.at("report-score"), "No network");
    EXPECT_DOUBLE_EQ(config.latency, 0.25);

    ASSERT_TRUE(ParseGameKitFile("signin refused\n", config, error));
    EXPECT_EQ(config.signIn, SignIn::kRefused);
    // A refusal without a text leaves the error unset, which differs from an error with an empty
    // text: GameKitTests expects the handler to get a null error then.
    EXPECT_FALSE(config.signInError.has_value());
    ASSERT_TRUE(ParseGameKitFile("signin refused The user cancelled\n", config, error));
    EXPECT_EQ(config.signInError.value_or(""), "The user cancelled");
}

TEST(GameKitFile, BadLinesNameTheLineAndTheReason)
{
    struct Case
    {
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"local G:1\n", "line 1: local wants a player id and an alias"},
        {"\n# x\nsignin later\n", "line 3: signin wants direct, signed-in, screen SECONDS or refused [TEXT]"},
        {"signin screen\n", "line 1: signin wants direct, signed-in, screen SECONDS or refused [TEXT]"},
        {"signin screen -1\n", "line 1: signin wants direct, signed-in, screen SECONDS or refused [TEXT]"},
        {"player G:2 enemy Dee\n", "line 1: player wants an id, friend or other, and an alias"},
        {"achievement a 100001 shown A\n", "line 1: achievement wants an id, points 0 to 100000, hidden or shown, and a title"},
        {"achieved Yes\n", "line 1: 'achieved' before the first achievement"},
        {"error launch No\n", "line 1: error wants an operation and a text"},
        {"error scores\n", "line 1: error wants a text"},
        {"latency nan\n", "line 1: latency wants seconds 0 to 3600"},
        {"latency 1e9\n", "line 1: latency wants seconds 0 to 3600"},
        {"underage yes\n", "line 1: underage takes nothing"},
        {"photo\n", "line 1: photo wants a PNG file"},
        {"player-photo G:7 bo.png\nplayer G:7 friend Bo\n", "line 1: player-photo wants the id of a player above and a PNG file"},
        {"player G:7 friend Bo\nplayer-photo G:7\n", "line 2: player-photo wants the id of a player above and a PNG file"},
        {"friends 3\n", "line 1: unknown record 'friends'"},
        {std::string("local G:1 A\0B\n", 14), "line 1: NUL byte"},
    };
    for (const Case& c : cases)
    {
        // A new config for each case keeps a player or achievement from an earlier text from
        // satisfying a record that needs one above it.
        GameKitConfig config;
        std::string error;
        EXPECT_FALSE(ParseGameKitFile(c.text, config, error)) << c.text.c_str();
        EXPECT_EQ(error, c.error) << c.text.c_str();
    }
}

// The file as the player reads it: errors start with its path, and relative
// images are found beside it.
TEST(GameKitFile, LoadNamesThePathAndFindsImagesBesideTheFile)
{
    const std::string folder = MakeTestFolder("gamekit-file");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before it is loaded.
    std::ofstream(folder + "/good.txt") << "photo face.png\nplayer G:7 friend Bo\nplayer-photo G:7 bo.png\n"
                                           "achievement a 5 shown A\nimage /abs/badge.png\n"
                                           "achievement b 5 shown B\nimage art/b.png\n";
    std::ofstream(folder + "/bad.txt") << "local G:1 Ann\nsignin later\n";
    GameKitConfig config;
    std::string error;
    ASSERT_TRUE(LoadGameKitFile(folder + "/good.txt", config, error)) << error;
    EXPECT_EQ(config.photoPath, folder + "/face.png");
    ASSERT_EQ(config.players.size(), 1u);
    EXPECT_EQ(config.players[0].photoPath, folder + "/bo.png");
    ASSERT_EQ(config.achievements.size(), 2u);
    // An absolute path stays as written, while "art/b.png" goes below the option file's folder.
    EXPECT_EQ(config.achievements[0].imagePath, "/abs/badge.png");
    EXPECT_EQ(config.achievements[1].imagePath, folder + "/art/b.png");

    EXPECT_FALSE(LoadGameKitFile(folder + "/bad.txt", config, error));
    // The path comes before the line number, and the rest is the message the parser gives for the
    // same text.
    EXPECT_EQ(error, folder + "/bad.txt: line 2: signin wants direct, signed-in, screen SECONDS or refused [TEXT]");
    EXPECT_FALSE(LoadGameKitFile(folder + "/missing.txt", config, error));
    // A file that cannot be opened has no line to name, so the message ends with the system's
    // reason instead.
    EXPECT_EQ(error, "cannot read the GameKit file " + folder + "/missing.txt: No such file or directory");
}
