/*
 * Checks the text and comparison rules of addresses and GUIDs, host name resolution and the
 * millisecond clock, without opening a connection. Most cases come from tables, and the parsing
 * tests also check that a failed call leaves the old value in place.
 */
#include "Platform/RakNet/NetTime.h"
#include "Platform/RakNet/SystemAddress.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

using namespace RakNet;

TEST(SystemAddress, ParsesAndPrintsNumericText)
{
    struct Case
    {
        const char* text;
        bool ok;
        const char* printed;
    };
    const Case cases[] = {
        {"127.0.0.1:5000", true, "127.0.0.1:5000"},
        {"10.1.2.3", true, "10.1.2.3:77"},
        {"255.255.255.255:65535", true, "255.255.255.255:65535"},
        {"127.0.0.1:65536", false, ""},
        {"127.0.0.1:", false, ""},
        {"127.0.0.1:12x", false, ""},
        {"256.0.0.1", false, ""},
        {"1.2.3", false, ""},
        {"1.2.3.4.5", false, ""},
        {"localhost", false, ""},
        {"", false, ""},
        {"01234.0.0.1", false, ""},
    };
    for (const Case& c : cases)
    {
        SystemAddress address(inet_addr("9.9.9.9"), 77);
        EXPECT_EQ(c.ok, address.FromString(c.text)) << c.text;
        EXPECT_EQ(c.ok ? c.printed : "9.9.9.9:77", address.ToString()) << c.text;
    }
    SystemAddress address("127.0.0.1", 80);
    // The address is held in network byte order, hence the htonl around the loopback constant.
    EXPECT_EQ(htonl(INADDR_LOOPBACK), address.binaryAddress);
    EXPECT_EQ("127.0.0.1", address.ToString(false));
    EXPECT_EQ("127.0.0.1|80", address.ToString(true, '|'));
    // Room for five characters and the terminator, so the text is cut to "127.0" and still ends
    // properly.
    char small[6];
    address.ToString(true, small, sizeof(small));
    EXPECT_STREQ("127.0", small);

    EXPECT_TRUE(SystemAddress().IsUnassigned());
    // A name that does not resolve leaves the whole address unassigned; the port of 5 is not kept
    // either.
    EXPECT_EQ(kUnassignedSystemAddress, SystemAddress("no.such.host", 5));
    EXPECT_NE(SystemAddress("127.0.0.1", 1), SystemAddress("127.0.0.1", 2));
    EXPECT_LT(SystemAddress("127.0.0.1", 1), SystemAddress("127.0.0.1", 2));
}

TEST(SystemAddress, HostNamesResolveToLoopbackOrFail)
{
    struct Case
    {
        const char* host;
        const char* resolved;
    };
    const Case cases[] = {
        {"localhost", "127.0.0.1"}, {"LocalHost", "127.0.0.1"}, {"127.0.0.1", "127.0.0.1"},
        {"127.3.2.1", "127.3.2.1"}, {"10.0.0.1", ""},           {"example.com", ""},
        {"", ""},                   {"localhost.", ""},         {"::1", ""},
    };
    for (const Case& c : cases)
    {
        // Filled beforehand so that a failure has to clear the buffer. Sixteen bytes hold the
        // longest dotted address, 15 characters, and its terminator.
        char out[16] = "junk";
        EXPECT_EQ(*c.resolved != 0, ResolveHostName(c.host, out, sizeof(out))) << c.host;
        EXPECT_STREQ(c.resolved, out) << c.host;
    }
    SystemAddress address;
    EXPECT_TRUE(address.SetBinaryAddress("localhost"));
    EXPECT_TRUE(address.IsLoopback());
    EXPECT_FALSE(address.SetBinaryAddress("example.com"));
    // Still loopback: the failed lookup did not touch the address set before.
    EXPECT_TRUE(address.IsLoopback());
}

TEST(NetGUID, TextFormIsTheDecimalValue)
{
    // One below the largest 64-bit value, which is reserved for the unassigned GUID. It would not
    // fit a signed type.
    NetGUID guid(18446744073709551614ull);
    EXPECT_EQ("18446744073709551614", guid.ToString());
    NetGUID parsed;
    EXPECT_TRUE(parsed.IsUnassigned());
    EXPECT_TRUE(parsed.FromString("42"));
    EXPECT_EQ(NetGUID(42), parsed);
    // The last entry is 2 to the 64th, one more than fits, so overflow has to be rejected, not
    // wrapped to 0. A minus sign is refused as well.
    for (const char* bad : {"", "-1", "x", "12a", "18446744073709551616"})
        EXPECT_FALSE(parsed.FromString(bad)) << bad;
    EXPECT_EQ(NetGUID(42), parsed);
    EXPECT_EQ(kUnassignedNetGUID.ToString(), "18446744073709551615");
}

TEST(NetTime, ClockMovesWithSleep)
{
    Time start = GetTimeMS();
    SleepMS(30);
    Time end = GetTimeMS();
    EXPECT_GE(end - start, 30u);
    // The upper bound is loose because a sleep may run well over on a busy machine.
    EXPECT_LT(end - start, 5000u);
}
