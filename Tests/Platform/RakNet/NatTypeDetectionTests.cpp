/*
 * Checks NAT type detection with a client peer and a server peer in one process. The client
 * plug-in asks the server, and the answer reaches the caller as a two-byte packet of ID and type.
 * Detect wraps that round trip for tests that only need the type. Others force the server's
 * answer, drop some of the client's datagrams, or have a third peer send results that were never
 * asked for.
 */
#include "Platform/RakNet/MessageIdentifiers.h"
#include "Platform/RakNet/NatTypeDetectionClient.h"
#include "Tests/Platform/RakNet/FarSides/NatTypeServer.h"
#include "Tests/Platform/RakNet/PeerTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Each test starts with the client connected to the server, which DetectNATType requires, and with
// no detection running.
class NatTypeDetection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(serverPeer.started && clientPeer.started);
        serverPeer.peer->AttachPlugin(&server);
        clientPeer.peer->AttachPlugin(&detector);
        ASSERT_TRUE(ConnectPeers(clientPeer, serverPeer));
    }
    // Runs one detection and gives the type byte the caller received, or -1.
    int Detect()
    {
        // Tests may call this repeatedly, so an earlier result must not satisfy the wait below.
        clientPeer.received.clear();
        if (!detector.DetectNATType(serverPeer.Address()))
            return -1;
        // Nothing has been pumped since the call, so the detection must still be open here. It has
        // to be closed by the time the caller holds the result.
        EXPECT_TRUE(detector.IsInProgress());
        if (!PumpUntil({&serverPeer, &clientPeer}, [&] { return clientPeer.Count(RakNet::kIdNatTypeDetectionResult); }))
            return -1;
        const ReceivedPacket& result = *clientPeer.First(RakNet::kIdNatTypeDetectionResult);
        EXPECT_EQ(serverPeer.Address(), result.from);
        EXPECT_FALSE(detector.IsInProgress());
        // A type byte lies between 0 and 255, so -1 can't be mistaken for one.
        return result.bytes.size() == 2 ? result.bytes[1] : -1;
    }

    // The plug-ins outlive the peers, which call them while shutting down.
    NatTypeServer server;
    RakNet::NatTypeDetectionClient detector;
    // Declared after the plug-ins so that they are destroyed first.
    TestPeer serverPeer;
    TestPeer clientPeer;
};
}

TEST_F(NatTypeDetection, LoopbackTakesDatagramsFromAnyPortAndHasNoNat)
{
    EXPECT_EQ(RakNet::kNatTypeNone, Detect());
    EXPECT_NE(0, server.ProbePort());
    // The probe needs a port of its own: from the server's usual port it would say nothing about
    // datagrams from other ports.
    EXPECT_NE(serverPeer.Port(), server.ProbePort());
}

// Only the server's own port gets answers from the client: port restricted.
TEST_F(NatTypeDetection, AnswersOnlyToTheServerPortGivePortRestricted)
{
    const uint16_t serverPort = serverPeer.Port();
    // The client's answers to the probe port are lost, while those to the server's own port still
    // pass.
    clientPeer.peer->SetDatagramHook([=](const RakNet::SystemAddress& to, const uint8_t*, size_t) {
        return RakNet::DatagramFate{to.port != serverPort, 0};
    });
    EXPECT_EQ(RakNet::kNatTypePortRestricted, Detect());
}

TEST_F(NatTypeDetection, TheServersByteReachesTheCallerAsItCame)
{
    // Both values must come through untouched, so a forced 9 makes Detect return 9. The casts give
    // the braced list a single element type.
    for (uint8_t forced : {uint8_t(RakNet::kNatTypePortRestricted), uint8_t(9)})
    {
        server.ForceAnswer(forced);
        EXPECT_EQ(forced, Detect());
    }
}

// A result nobody asked for, or from a system other than the server asked,
// never reaches the caller. The marker after it shows it has been received.
TEST_F(NatTypeDetection, UnaskedResultsAreDropped)
{
    TestPeer stranger;
    ASSERT_TRUE(ConnectPeers(stranger, clientPeer));
    server.ForceAnswer(RakNet::kNatTypeFullCone);
    // Sends a two-byte packet shaped like a real result. Both uses go reliable and ordered on
    // channel 0, so a marker can't overtake the result sent before it.
    const auto sendFromStranger = [&](uint8_t id) {
        const char bytes[2] = {char(id), char(RakNet::kNatTypeSymmetric)};
        return stranger.peer->Send(bytes, 2, RakNet::kHighPriority, RakNet::kReliableOrdered, 0, clientPeer.Address(),
                                   false) != 0;
    };
    const uint8_t marker = RakNet::kIdUserFirst;

    ASSERT_TRUE(sendFromStranger(RakNet::kIdNatTypeDetectionResult));
    ASSERT_TRUE(sendFromStranger(marker));
    ASSERT_TRUE(PumpUntil({&stranger, &clientPeer}, [&] { return clientPeer.Count(marker) == 1; }));
    EXPECT_EQ(0u, clientPeer.Count(RakNet::kIdNatTypeDetectionResult));

    // While the server's answer is on its way.
    ASSERT_TRUE(detector.DetectNATType(serverPeer.Address()));
    // The stranger says symmetric and the server full cone, so the type byte at the end shows
    // whose result was accepted.
    ASSERT_TRUE(sendFromStranger(RakNet::kIdNatTypeDetectionResult));
    ASSERT_TRUE(sendFromStranger(marker));
    ASSERT_TRUE(PumpUntil({&serverPeer, &stranger, &clientPeer}, [&] {
        // The client's list isn't cleared in between, so the second marker brings the count to 2.
        return clientPeer.Count(marker) == 2 && clientPeer.Count(RakNet::kIdNatTypeDetectionResult) == 1;
    }));
    EXPECT_EQ(RakNet::kNatTypeFullCone, clientPeer.First(RakNet::kIdNatTypeDetectionResult)->bytes[1]);
}

TEST_F(NatTypeDetection, DetectionNeedsTheServerConnection)
{
    RakNet::NatTypeDetectionClient detached;
    EXPECT_FALSE(detached.DetectNATType(serverPeer.Address()));
    EXPECT_FALSE(detector.DetectNATType(RakNet::SystemAddress("127.0.0.1", 9)));
    // A refused request must not leave the plug-in waiting for an answer.
    EXPECT_FALSE(detector.IsInProgress());
}
