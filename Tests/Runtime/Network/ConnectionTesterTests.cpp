#include "Runtime/Network/ConnectionTester.h"

#include "Platform/RakNet/MessageIdentifiers.h"
#include "Tests/Runtime/Network/FarSides/ConnectionTesterService.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
double s_Now = 1000.0;
double VirtualClock()
{
    return s_Now;
}

// Plays the network manager: the game peer, the tester, one Update a frame,
// and the connect-back check on the game peer's new incoming connections.
class ConnectionTesterFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Now = 1000.0;
        ASSERT_TRUE(service.Peer().started && game.started);
    }

    void Start(int phase)
    {
        tester = std::make_unique<ConnectionTester>(service.Address(), phase, game.Port(), &VirtualClock);
    }

    void Frame()
    {
        service.Pump();
        const size_t seen = game.received.size();
        game.Pump();
        for (size_t i = seen; i < game.received.size(); ++i)
            if (game.received[i].id() == RakNet::kIdNewIncomingConnection &&
                game.received[i].from == tester->GetTesterAddress())
                tester->ReportConnectedBack();
        result = tester->Update();
    }

    // Frames until the test has ended (generous limit on the kit's clock).
    bool RunUntilEnded(unsigned limitMs = 15000)
    {
        const RakNet::Time deadline = RakNet::GetTimeMS() + limitMs;
        while (RakNet::GetTimeMS() < deadline)
        {
            Frame();
            if (!tester->IsTesting())
                return true;
            RakNet::SleepMS(1);
        }
        return false;
    }

    bool RunUntil(const std::function<bool()>& condition, unsigned limitMs = 15000)
    {
        const RakNet::Time deadline = RakNet::GetTimeMS() + limitMs;
        while (RakNet::GetTimeMS() < deadline)
        {
            Frame();
            if (condition())
                return true;
            RakNet::SleepMS(1);
        }
        return false;
    }

    LogCapture log;
    ConnectionTesterService service;
    TestPeer game;
    std::unique_ptr<ConnectionTester> tester;
    int result = ConnectionTester::kResultNone;
};
}

TEST_F(ConnectionTesterFixture, ConnectBackReachesTheGamePortAndGivesReachable)
{
    Start(ConnectionTester::kPhaseConnectBack);
    EXPECT_EQ(ConnectionTester::kResultNone, tester->Update());
    ASSERT_TRUE(RunUntilEnded());
    EXPECT_EQ(ConnectionTester::kResultReachable, result);
    EXPECT_EQ(ConnectionTester::kResultReachable, tester->Update());
    EXPECT_FALSE(tester->GetPeer()->IsActive());
    EXPECT_TRUE(log.Contains("Connection Tester requesting test on external IP and port " + std::to_string(game.Port())));

    // The request as a reference writes it: ID 253, then the game port as a big-endian int32.
    ASSERT_EQ(1u, service.requests.size());
    const std::string expected = RunCommand(std::string(VORLA_NUMPY_PYTHON) +
                                            " -c \"import struct,sys; print(struct.pack('>Bi', 253, int(sys.argv[1])).hex())\" " +
                                            std::to_string(game.Port()));
    std::string written;
    char digits[3];
    for (uint8_t byte : service.requests[0])
        snprintf(digits, sizeof(digits), "%02x", byte), written += digits;
    EXPECT_EQ(expected, written + "\n");
}

TEST_F(ConnectionTesterFixture, RefusalByTheServiceGivesThree)
{
    service.SetMode(ConnectionTesterService::Mode::kRefuse);
    Start(ConnectionTester::kPhaseConnectBack);
    ASSERT_TRUE(RunUntilEnded());
    EXPECT_EQ(ConnectionTester::kResultServiceRefused, result);
}

// The service's NAT type byte, as the kit detected it or forced, and the result it gives.
TEST_F(ConnectionTesterFixture, NatTypesMapToResultCodes)
{
    struct Case
    {
        int forced; // -1: the real probe, which loopback passes (no NAT)
        int expected;
        bool invalid;
    };
    const Case cases[] = {
        {-1, ConnectionTester::kResultReachable, false},
        {RakNet::kNatTypeFullCone, ConnectionTester::kResultFullCone, false},
        {RakNet::kNatTypeAddressRestricted, ConnectionTester::kResultAddressRestricted, false},
        {RakNet::kNatTypePortRestricted, ConnectionTester::kResultPortRestricted, false},
        {RakNet::kNatTypeSymmetric, ConnectionTester::kResultSymmetric, false},
        {RakNet::kNatTypeUnknown, ConnectionTester::kResultError, true},
        {9, ConnectionTester::kResultError, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.forced);
        if (c.forced >= 0)
            service.NatTypes().ForceAnswer(uint8_t(c.forced));
        log.Clear();
        Start(ConnectionTester::kPhaseNatTypeDetection);
        ASSERT_TRUE(RunUntilEnded());
        EXPECT_EQ(c.expected, result);
        EXPECT_TRUE(log.Contains("Starting NAT connection test."));
        EXPECT_EQ(c.invalid, log.Contains("Connection Tester returned invalid NAT type."));
        EXPECT_TRUE(service.requests.empty());
        tester.reset();
    }
}

TEST_F(ConnectionTesterFixture, SilentServiceTimesOutAfterSixtySeconds)
{
    service.SetMode(ConnectionTesterService::Mode::kSilent);
    Start(ConnectionTester::kPhaseConnectBack);
    ASSERT_TRUE(RunUntil([&] { return !service.requests.empty(); }));
    s_Now += 60.0;
    Frame();
    EXPECT_TRUE(tester->IsTesting());
    EXPECT_EQ(ConnectionTester::kResultNone, result);
    EXPECT_FALSE(log.Contains("Timeout during connection test"));

    s_Now += 1.0;
    Frame();
    EXPECT_EQ(ConnectionTester::kResultError, result);
    EXPECT_FALSE(tester->IsTesting());
    EXPECT_EQ(1u, log.Count("Timeout during connection test"));
    // Kept for the frames after: the manager copies the result every frame.
    Frame();
    EXPECT_EQ(ConnectionTester::kResultError, result);
    EXPECT_EQ(1u, log.Count("Timeout during connection test"));
}

// Refusals of the connection end the test with -2 and their message.
TEST_F(ConnectionTesterFixture, RefusedConnectionsEndTheTestWithAnError)
{
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        const char* message;
    };
    const Case cases[] = {
        {"banned", [&] { service.Peer().peer->AddToBanList("127.0.0.*"); },
         "The connection tester has banned this connection."},
        {"full", [&] { service.Peer().peer->SetMaximumIncomingConnections(0); },
         "The connection tester is not accepting new connections, test finished."},
        {"disconnected",
         [&] {
             service.SetMode(ConnectionTesterService::Mode::kSilent);
             ASSERT_TRUE(RunUntil([&] { return !service.requests.empty(); }));
             service.Peer().peer->CloseConnection(service.Peer().First(253)->from, true);
         },
         "Disconnected from connection tester."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        log.Clear();
        service.requests.clear();
        service.Peer().received.clear();
        const bool afterStart = std::string(c.name) == "disconnected";
        if (!afterStart)
            c.arrange();
        Start(ConnectionTester::kPhaseConnectBack);
        if (afterStart)
            c.arrange();
        ASSERT_TRUE(RunUntilEnded());
        EXPECT_EQ(ConnectionTester::kResultError, result);
        EXPECT_TRUE(log.Contains(c.message)) << log.Text();
        tester.reset();
        service.Peer().peer->ClearBanList();
        service.Peer().peer->SetMaximumIncomingConnections(8);
        service.SetMode(ConnectionTesterService::Mode::kConnectBack);
    }
}

TEST_F(ConnectionTesterFixture, NoServiceAtTheAddressFailsToConnect)
{
    TestPeer closed;
    const RakNet::SystemAddress nobody = closed.Address();
    closed.peer->Shutdown(0);
    tester = std::make_unique<ConnectionTester>(nobody, ConnectionTester::kPhaseConnectBack, game.Port(), &VirtualClock);
    ASSERT_TRUE(RunUntilEnded(20000));
    EXPECT_EQ(ConnectionTester::kResultError, result);
    EXPECT_TRUE(log.Contains("Failed to connect to connection tester at " + nobody.ToString()));
}

// Info messages follow the debug level; errors print at any level.
TEST_F(ConnectionTesterFixture, InfoMessagesFollowTheDebugLevel)
{
    service.NatTypes().ForceAnswer(9);
    Start(ConnectionTester::kPhaseNatTypeDetection);
    tester->SetDebugLevel(0);
    ASSERT_TRUE(RunUntilEnded());
    EXPECT_FALSE(log.Contains("Starting NAT connection test."));
    EXPECT_TRUE(log.Contains("Connection Tester returned invalid NAT type."));
}
