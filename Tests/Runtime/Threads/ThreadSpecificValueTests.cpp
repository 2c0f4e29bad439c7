/*
 * Shows that a value set on one thread is invisible to others, which start from zero or null.
 */
#include "Runtime/Threads/ThreadSpecificValue.h"

#include <gtest/gtest.h>

#include <thread>

TEST(ThreadSpecificValue, EachThreadSeesItsOwnValueStartingAtZero)
{
    ThreadSpecificValue<int> value;
    ThreadSpecificValue<const char*> text;
    EXPECT_EQ((int)value, 0);
    EXPECT_EQ(text.Get(), nullptr);
    value = 7;
    text = "main";
    // Starts at -1 so that the 0 read by the other thread is told apart from no read at all.
    int seenByOther = -1;
    std::thread([&] {
        seenByOther = value;
        value = 9;
    }).join();
    EXPECT_EQ(seenByOther, 0);
    EXPECT_EQ((int)value, 7);
    EXPECT_STREQ(text.Get(), "main");
}

TEST(ThreadSpecificValue, RecreateResetsEveryThread)
{
    ThreadSpecificValue<intptr_t> value;
    value = -5;
    EXPECT_EQ((intptr_t)value, -5);
    value.Recreate();
    EXPECT_EQ((intptr_t)value, 0);
}
