#include "Runtime/Utilities/SplitAtEvery.h"

#include <gtest/gtest.h>

// Empty parts are kept where separators meet or stand at either end: the
// bridge's token texts count positions by them.
TEST(SplitAtEvery, KeepsEveryPartEmptyOnesIncluded)
{
    using Parts = std::vector<std::string>;
    struct Case
    {
        const char* text;
        char separator;
        Parts parts;
    } cases[] = {
        {"", ',', {""}},
        {"abc", ',', {"abc"}},
        {"a,b", ',', {"a", "b"}},
        {"a,,b", ',', {"a", "", "b"}},
        {",", ',', {"", ""}},
        {",a,", ',', {"", "a", ""}},
        {"3/7/2026", '/', {"3", "7", "2026"}},
        {"A-B|02,01", '|', {"A-B", "02,01"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitAtEvery(c.text, c.separator), c.parts) << '"' << c.text << '"';
}
