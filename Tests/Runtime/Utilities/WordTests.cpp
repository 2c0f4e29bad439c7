#include "Runtime/Utilities/Word.h"

#include <gtest/gtest.h>

#include <string>

TEST(FormatBytes, UnitChangesAtHalfOfNextUnit)
{
    struct Case { int64_t size; const char* expected; };
    const Case cases[] = {
        {-1, "Unknown"},
        {INT64_MIN, "Unknown"},
        {0, "0 B"},
        {511, "511 B"},
        {512, "0.5 KB"},
        {1536, "1.5 KB"},
        {524287, "512.0 KB"},
        {524288, "0.5 MB"},
        // 1 MiB + 1023 bytes: the integer division drops the partial KiB.
        {1048576 + 1023, "1.0 MB"},
        {536870911, "512.0 MB"},
        {536870912, "0.50 GB"},
        {1610612736, "1.50 GB"},
        {INT64_C(1099511627776), "1024.00 GB"},
    };
    for (const Case& c : cases)
    {
        char buffer[64];
        FormatBytes(c.size, buffer, sizeof(buffer));
        EXPECT_STREQ(c.expected, buffer) << c.size;
    }
}

TEST(FormatBytes, TruncatesToBuffer)
{
    char buffer[4];
    int n = FormatBytes(511, buffer, sizeof(buffer));
    EXPECT_EQ(5, n);
    EXPECT_STREQ("511", buffer);
}
