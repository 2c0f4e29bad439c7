/*
 * Feeds short scene texts to ParseSceneSource and compares the statements or the error that come
 * back. One test covers a text that parses, checking words, quoting flags, file name and line
 * numbers; the other runs a table of malformed texts. A refused text yields its message in the
 * form "file line N: reason".
 */
#include "Tools/AppScene/SceneSource.h"

#include <gtest/gtest.h>

using appscene::ParseSceneSource;
using appscene::Statement;

TEST(SceneSource, SplitsWordsQuotesEscapesAndComments)
{
    std::vector<Statement> out;
    std::string error;
    ASSERT_TRUE(ParseSceneSource("home.scene",
                                 "# a screen\n"
                                 "\n"
                                 "canvas Home 10\r\n"
                                 "plain BleMeterPlugin#   # a '#' inside a word is kept\n"
                                 "\ttext Home/T 24 4 1 1 1 1 \"A \\\"b\\\" \\\\ #x\\nC\"\n"
                                 "call Home/B @App:AppManager Choose \"\" int 0",
                                 out, error))
        << error;
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].keyword, "canvas");
    // The line ends in \r\n, so a carriage return left in place would show up as "10\r" here.
    EXPECT_EQ(out[0].words, (std::vector<std::string>{"Home", "10"}));
    EXPECT_EQ(out[0].line, 3);
    EXPECT_EQ(out[1].words, (std::vector<std::string>{"BleMeterPlugin#"}));
    EXPECT_EQ(out[2].words.back(), "A \"b\" \\ #x\nC");
    // The flags run parallel to words: seven bare ones, then the quoted text.
    EXPECT_EQ(out[2].quoted, (std::vector<bool>{false, false, false, false, false, false, false, true}));
    // An empty pair of quotes is a word of its own; dropping it would shift int and 0 one place
    // left.
    EXPECT_EQ(out[3].words, (std::vector<std::string>{"Home/B", "@App:AppManager", "Choose", "", "int", "0"}));
    EXPECT_EQ(out[3].file, "home.scene");
    EXPECT_EQ(out[3].line, 6);
}

TEST(SceneSource, RefusesMalformedLinesNamingFileAndLine)
{
    struct Case
    {
        std::string text;
        const char* error;
    };
    // The NUL cases pass an explicit length, 9 and 11 bytes, since a string built from the bare
    // literal would end at the NUL.
    const Case cases[] = {
        {"plain A\ntext A 1 2 \"open\n", "x.scene line 2: an open quote"},
        {"text A \"ends in a backslash\\", "x.scene line 1: an open quote"},
        {"text A \"\\t\"", "x.scene line 1: an unknown escape"},
        {"\"canvas\" A 1", "x.scene line 1: a quoted keyword"},
        {std::string("plain A\0B", 9), "x.scene line 1: a NUL byte"},
        {std::string("text A \"a\0\"", 11), "x.scene line 1: a NUL byte"},
    };
    for (const Case& c : cases)
    {
        std::vector<Statement> out;
        std::string error;
        EXPECT_FALSE(ParseSceneSource("x.scene", c.text, out, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}
