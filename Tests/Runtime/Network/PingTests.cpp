#include "Runtime/Network/Ping.h"

#include "Runtime/Jobs/JobFence.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
std::string Hex(const uint8_t* bytes, size_t length)
{
    std::string hex;
    char digits[3];
    for (size_t i = 0; i < length; ++i)
        snprintf(digits, sizeof(digits), "%02x", bytes[i]), hex += digits;
    return hex;
}

std::string PingReference(const std::string& arguments)
{
    return RunCommand(std::string(VORLA_NUMPY_PYTHON) + " " + VORLA_SOURCE_DIR +
                      "/Tests/Runtime/Network/ping_reference.py " + arguments);
}

struct PingResult
{
    int time;
    bool isDone;
};

// Runs one ping as the manager does: a job on the job queue, the queue's
// reference handed to it; the test keeps its own to read the result.
PingResult RunPingJob(const char* ip)
{
    Ping* ping = new Ping(ip);
    ping->Retain();
    JobFence fence;
    ScheduleJobInternal(fence, PingImplJob, ping);
    CompleteFenceInternal(fence);
    const PingResult result = {ping->GetTime(), ping->GetIsDone()};
    ping->Release();
    return result;
}

class PingJobs : public ::testing::Test
{
protected:
    void SetUp() override { CreateJobQueue("Ping Jobs", "Ping Worker", 1); }
    void TearDown() override { DestroyJobQueue(); }
};

bool InsideOwnNamespace()
{
    return std::getenv("VORLA_PING_NAMESPACE") != nullptr;
}

// Runs this binary's PingInNamespace tests in a child inside a network
// namespace of its own: loopback up, ping sockets open to its one group.
int RunInNamespace(const std::string& filter, const std::string& setUp, std::string* output)
{
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0)
        return -1;
    self[length] = 0;
    const std::string command = "unshare -rn sh -c 'ip link set lo up && echo \"0 0\" > /proc/sys/net/ipv4/ping_group_range" +
                                setUp + " && VORLA_PING_NAMESPACE=1 exec " + self + " --gtest_filter=" + filter +
                                "' 2>&1";
    int status = -1;
    *output = RunCommand(command, &status);
    return status;
}

// Echo requests this network namespace has sent, both families.
long EchoRequestsSent()
{
    long sent = 0;
    std::ifstream snmp("/proc/net/snmp");
    std::vector<std::string> names;
    for (std::string line; std::getline(snmp, line);)
    {
        if (line.rfind("Icmp: ", 0) != 0)
            continue;
        std::istringstream fields(line.substr(6));
        std::vector<std::string> row{std::istream_iterator<std::string>(fields), std::istream_iterator<std::string>()};
        if (names.empty())
            names = row;
        else
            for (size_t i = 0; i < names.size() && i < row.size(); ++i)
                if (names[i] == "OutEchos")
                    sent += std::stol(row[i]);
    }
    std::ifstream snmp6("/proc/net/snmp6");
    for (std::string name, value; snmp6 >> name >> value;)
        if (name == "Icmp6OutEchos")
            sent += std::stol(value);
    return sent;
}

bool NamespacesAllowed()
{
    int status = -1;
    RunCommand("unshare -rn true 2>/dev/null", &status);
    return status == 0;
}
}

TEST(PingRequest, MatchesTheReferenceAndItsChecksumFoldsToZero)
{
    for (bool ipv6 : {false, true})
    {
        SCOPED_TRACE(ipv6);
        uint8_t request[kPingRequestSize];
        BuildPingRequest(request, ipv6);
        const std::string hex = Hex(request, sizeof(request));
        EXPECT_EQ(PingReference(ipv6 ? "request v6" : "request v4"), hex + "\n");
        if (!ipv6)
        {
            EXPECT_EQ("0\n", PingReference("checksum " + hex));
        }
    }
}

// Odd lengths add the trailing byte; carries fold back in.
TEST(PingRequest, ChecksumAgreesWithTheReferenceOnOddAndCarryingInput)
{
    const std::vector<std::vector<uint8_t>> inputs = {
        {0x01},
        {0xff, 0xff, 0xff, 0xff, 0x01},
        std::vector<uint8_t>(301, 0xfe),
        {0x45, 0x00, 0x00, 0x73, 0x00, 0x00, 0x40, 0x00, 0x40, 0x11, 0x00, 0x00, 0xc0, 0xa8},
    };
    for (const std::vector<uint8_t>& input : inputs)
    {
        const std::string hex = Hex(input.data(), input.size());
        SCOPED_TRACE(hex);
        EXPECT_EQ(PingReference("checksum " + hex), std::to_string(InternetChecksum(input.data(), input.size())) + "\n");
    }
}

// Refused before any socket is opened: not done, no time.
TEST_F(PingJobs, UnusableAddressesAreRefusedUnsent)
{
    struct Case
    {
        const char* ip;
        const char* message;
    };
    const Case cases[] = {
        {"", "No IP present in PingTime structure."},
        {"::ffff:127.0.0.1", "Ping address is IPv4 mapped to IPv6, but we do not handle mapped addresses."},
        {"::ffff:10.1.2.3", "Ping address is IPv4 mapped to IPv6, but we do not handle mapped addresses."},
        {"999.1.2.3.4", "Incorrectly formatted IP address."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ip);
        LogCapture log;
        const PingResult result = RunPingJob(c.ip);
        EXPECT_EQ(-1, result.time);
        EXPECT_FALSE(result.isDone);
        EXPECT_TRUE(log.Contains(c.message)) << log.Text();
        EXPECT_FALSE(log.Contains("Cannot open socket"));
    }
}

TEST_F(PingJobs, RefusedSocketLogsCannotOpenSocket)
{
    const int probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (probe >= 0)
    {
        close(probe);
        GTEST_SKIP() << "this machine opens ping sockets to this user; nothing to refuse";
    }
    LogCapture log;
    const PingResult result = RunPingJob("127.0.0.1");
    EXPECT_EQ(-1, result.time);
    EXPECT_FALSE(result.isDone);
    EXPECT_TRUE(log.Contains("Cannot open socket"));
}

TEST(PingNamespace, LoopbackAnswersInsideANamespaceOfItsOwn)
{
    if (InsideOwnNamespace())
        GTEST_SKIP() << "already inside";
    if (!NamespacesAllowed())
        GTEST_SKIP() << "network namespaces are not allowed on this machine";
    std::string output;
    EXPECT_EQ(0, RunInNamespace("PingInNamespace.Answered:PingInNamespace.MappedAddressSendsNothing", "", &output))
        << output;
    EXPECT_NE(std::string::npos, output.find("[  PASSED  ] 2 tests")) << output;
}

TEST(PingNamespace, UnansweredPingEndsDoneWithoutATime)
{
    if (InsideOwnNamespace())
        GTEST_SKIP() << "already inside";
    if (!NamespacesAllowed())
        GTEST_SKIP() << "network namespaces are not allowed on this machine";
    std::string output;
    EXPECT_EQ(0, RunInNamespace("PingInNamespace.Unanswered", " && echo 1 > /proc/sys/net/ipv4/icmp_echo_ignore_all",
                                &output))
        << output;
    EXPECT_NE(std::string::npos, output.find("[  PASSED  ] 1 test")) << output;
}


// Runs only in the child RunInNamespace starts.
class PingInNamespace : public PingJobs
{
protected:
    void SetUp() override
    {
        if (!InsideOwnNamespace())
            GTEST_SKIP() << "runs inside a network namespace of its own";
        PingJobs::SetUp();
    }
    void TearDown() override
    {
        if (InsideOwnNamespace())
            PingJobs::TearDown();
    }
};

// Both families: the IPv6 request goes out without a checksum, which the
// kernel fills in for ping sockets.
TEST_F(PingInNamespace, Answered)
{
    for (const char* ip : {"127.0.0.1", "::1"})
    {
        SCOPED_TRACE(ip);
        LogCapture log;
        const PingResult result = RunPingJob(ip);
        EXPECT_TRUE(result.isDone);
        EXPECT_GE(result.time, 0);
        EXPECT_LT(result.time, 1000);
        EXPECT_FALSE(log.Contains("Cannot open socket")) << log.Text();
    }
}

// The namespace's own counters show what went out.
TEST_F(PingInNamespace, MappedAddressSendsNothing)
{
    const long before = EchoRequestsSent();
    const PingResult refused = RunPingJob("::ffff:127.0.0.1");
    EXPECT_FALSE(refused.isDone);
    EXPECT_EQ(before, EchoRequestsSent());
    const PingResult answered = RunPingJob("127.0.0.1");
    EXPECT_TRUE(answered.isDone);
    EXPECT_EQ(before + 1, EchoRequestsSent());
}

TEST_F(PingInNamespace, Unanswered)
{
    const PingResult result = RunPingJob("127.0.0.1");
    EXPECT_TRUE(result.isDone);
    EXPECT_EQ(-1, result.time);
}
