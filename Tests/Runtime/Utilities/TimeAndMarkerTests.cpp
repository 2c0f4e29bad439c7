/*
 * Covers four small utilities: Unix time to ticks, time units to nanoseconds, the copy buffer, and
 * the linked list of static profiler markers. The last two keep state for the whole process, so
 * their tests put it back at the end.
 */
#include "Runtime/Utilities/CopyPasteBuffer.h"
#include "Runtime/Utilities/DateTime.h"
#include "Runtime/Utilities/ProfilerMarker.h"
#include "Runtime/Utilities/TimeConversion.h"

#include <gtest/gtest.h>

#include <ctime>

TEST(DateTime, UnixTimeConversion)
{
    DateTime t;
    EXPECT_EQ(0, t.ticks);
    UnixTimeToVorlaTime(0, t);
    // The Unix epoch lies 719162 days after 0001-01-01, and a day has 86400 seconds of 10000000
    // ticks. For the date below, 946684800 seconds are 10957 days more, which makes 730119.
    EXPECT_EQ(INT64_C(621355968000000000), t.ticks);
    UnixTimeToVorlaTime(1, t);
    EXPECT_EQ(INT64_C(621355968010000000), t.ticks);
    // 2000-01-01 00:00:00: 730119 days after 0001-01-01.
    UnixTimeToVorlaTime(946684800, t);
    EXPECT_EQ(INT64_C(730119) * 86400 * 10000000, t.ticks);
}

TEST(TimeConversion, TicksToNanoseconds)
{
    EXPECT_EQ(125u, TimeToNanoseconds(3, TimeConversionRatio{125, 3}));
    // A zero denominator gives 0 instead of a division by zero.
    EXPECT_EQ(0u, TimeToNanoseconds(3, TimeConversionRatio{125, 0}));
    EXPECT_EQ(12345u, TimeToNanoseconds(12345));
}

TEST(CopyPasteBuffer, SetAndGetCopy)
{
    // Holds only while no earlier test in the process has left text in the buffer.
    EXPECT_EQ("", GetCopyBuffer());
    SetCopyBuffer("copied text");
    core::string copy = GetCopyBuffer();
    EXPECT_EQ("copied text", copy);
    copy = "changed";
    EXPECT_EQ("copied text", GetCopyBuffer());
    SetCopyBuffer("");
    EXPECT_EQ("", GetCopyBuffer());
}

namespace
{
// Objects in one source file are constructed from top to bottom and each marker puts itself at the
// head of the list, so B links to A. A marker declared between them would break that.
profiling::Marker s_MarkerA("TestMarkerA", 13, profiling::Marker::kFlagNone);
profiling::Marker s_MarkerB("TestMarkerB", 7, profiling::Marker::kFlagNone);
}

TEST(ProfilerMarker, StaticMarkersListNewestFirst)
{
    static const char kName[] = "GC.Collect";
    EXPECT_EQ(&s_MarkerA, s_MarkerB.next);

    profiling::Marker* previousHead = profiling::s_LastStaticMarker;
    profiling::Marker marker(kName, 13, profiling::Marker::kFlagNone);
    EXPECT_EQ(&marker, profiling::s_LastStaticMarker);
    EXPECT_EQ(previousHead, marker.next);
    EXPECT_EQ(13, marker.group);
    EXPECT_EQ(0u, marker.reserved32);
    EXPECT_EQ(0u, marker.reserved64);
    EXPECT_EQ(kName, marker.name.c_str()); // refers to the characters, no copy
    EXPECT_TRUE(marker.name.is_external());
    EXPECT_EQ(kMemProfilerId, marker.name.get_memory_label().identifier);
    // Takes the local marker off the list; otherwise the head would point to a dead stack object
    // after the return.
    profiling::s_LastStaticMarker = previousHead;
}
