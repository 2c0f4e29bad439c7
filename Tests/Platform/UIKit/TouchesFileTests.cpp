/*
 * Feeds literal text to ParseTouchesFile and checks the records or the error that come back, then
 * gives LoadTouchesFile a path that does not exist. Records and error are out parameters built
 * afresh for each call, so no case sees another's results. Error strings are compared whole, so
 * rewording a message in the parser means changing it here as well.
 */
#include "Platform/UIKit/TouchesFile.h"
#include "Platform/UIKit/UITouch.h"

#include <gtest/gtest.h>

using namespace uikit;

TEST(TouchesFile, ReadsEveryRecordKindInFrameOrder)
{
    // Frames 2 and 4 stand after later ones, so file order and frame order differ. Records of one
    // frame keep the order of their lines: began before moved in frame 3, done before cancel in
    // frame 6.
    const std::string text = "# a comment\n"
                             "\n"
                             "3 0 began 10 20\n"
                             "3 0 moved 11.5 -2 2\n"
                             "2 1 lost\n"
                             "5 text Hello, w\xc3\xb6rld  twice\r\n"
                             "6 done\n"
                             "6 cancel\n"
                             "4 1 ended 1e1 0\n";
    std::vector<TouchesFileRecord> records;
    std::string error;
    ASSERT_TRUE(ParseTouchesFile(text, records, error)) << error;
    ASSERT_EQ(records.size(), 7u);
    EXPECT_EQ(records[0].kind, TouchesFileRecord::kLost);
    EXPECT_EQ(records[0].frame, 2u);
    EXPECT_EQ(records[0].finger, 1);
    EXPECT_EQ(records[1].kind, TouchesFileRecord::kTouch);
    EXPECT_EQ(records[1].phase, UITouchPhaseBegan);
    EXPECT_EQ(records[1].x, 10);
    // 0 stands for a line without a tap count; a written 0 is refused, as the bad-line cases show.
    EXPECT_EQ(records[1].tapCount, 0);
    EXPECT_EQ(records[2].phase, UITouchPhaseMoved);
    EXPECT_EQ(records[2].y, -2);
    EXPECT_EQ(records[2].tapCount, 2);
    EXPECT_EQ(records[3].phase, UITouchPhaseEnded);
    EXPECT_EQ(records[3].x, 10);
    EXPECT_EQ(records[4].kind, TouchesFileRecord::kText);
    // The inner double space and the UTF-8 bytes survive, while the carriage return before the
    // line feed is dropped.
    EXPECT_EQ(records[4].text, "Hello, w\xc3\xb6rld  twice");
    EXPECT_EQ(records[5].kind, TouchesFileRecord::kDone);
    EXPECT_EQ(records[6].kind, TouchesFileRecord::kCancel);
    EXPECT_EQ(records[6].line, 8);
}

TEST(TouchesFile, NamesTheFirstBadLine)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    // In "1 0 began 1 2 3 4" the 3 is taken as the tap count, so the first word too many is 4.
    const Case cases[] = {
        {"x 0 began 1 2", "line 1: bad frame \"x\""},
        {"1", "line 1: missing record after the frame"},
        {"1 -1 began 1 2", "line 1: bad finger \"-1\""},
        {"1 0", "line 1: missing phase"},
        {"1 0 pressed 1 2", "line 1: bad phase \"pressed\""},
        {"1 0 began 1", "line 1: missing position"},
        {"1 0 began 1 y", "line 1: bad position"},
        {"1 0 began 1 2 0", "line 1: bad tap count \"0\""},
        {"1 0 began 1 2 3 4", "line 1: unexpected \"4\""},
        {"# ok\n1 0 lost now", "line 2: unexpected \"now\""},
        {"1 done twice", "line 1: unexpected \"twice\""},
    };
    for (const Case& c : cases)
    {
        std::vector<TouchesFileRecord> records;
        std::string error;
        EXPECT_FALSE(ParseTouchesFile(c.text, records, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(TouchesFile, MissingFileNamesThePath)
{
    std::vector<TouchesFileRecord> records;
    std::string error;
    EXPECT_FALSE(LoadTouchesFile("/nonexistent/touches.txt", records, error));
    // The tail is the system's own text for a missing file, so this check depends on that wording.
    EXPECT_EQ(error, "cannot read the touches file /nonexistent/touches.txt: No such file or directory");
}
