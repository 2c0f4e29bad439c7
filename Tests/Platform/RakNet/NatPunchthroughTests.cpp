/*
 * Runs NAT punchthrough between three peers in one process: a facilitator and two clients that
 * connect to it in SetUp. A test starts an attempt with OpenNAT, then pumps the peers until the
 * outcome arrives as an ordinary received packet, whose ID byte names the result. The sender
 * address and GUID of that packet, and the bytes after the ID, tell which system the result
 * concerns. Failures are provoked by unknown GUIDs, a target that leaves, or datagram hooks that
 * cut the direct path.
 */
#include "Platform/RakNet/MessageIdentifiers.h"
#include "Platform/RakNet/NatPunchthroughClient.h"
#include "Tests/Platform/RakNet/FarSides/NatFacilitator.h"
#include "Tests/Platform/RakNet/PeerTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Skips the ID byte and reads the 64-bit GUID behind it. A packet too short for that records a
// test failure but doesn't stop the caller.
uint64_t GuidAfterId(const ReceivedPacket& packet)
{
    RakNet::BitStream in(packet.bytes.data(), packet.bytes.size(), false);
    in.IgnoreBytes(1);
    uint64_t guid = 0;
    EXPECT_TRUE(in.Read(guid));
    return guid;
}

// Each test gets fresh peers and plug-ins, with both clients already connected to the facilitator
// but not to each other.
class NatPunchthrough : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so tests can rely on three
        // started, connected peers.
        ASSERT_TRUE(facilitatorPeer.started && initiator.started && target.started);
        // The plug-ins go on before any connection is made, so each is in place when its peer
        // first connects.
        facilitatorPeer.peer->AttachPlugin(&facilitator);
        initiator.peer->AttachPlugin(&initiatorNat);
        target.peer->AttachPlugin(&targetNat);
        ASSERT_TRUE(ConnectPeers(initiator, facilitatorPeer));
        ASSERT_TRUE(ConnectPeers(target, facilitatorPeer));
    }
    // All three peers take part in an attempt, so all are pumped together. The result is false if
    // the condition hasn't come true within limitMs.
    bool Pump(const std::function<bool()>& condition, unsigned limitMs = 15000)
    {
        return PumpUntil({&facilitatorPeer, &initiator, &target}, condition, limitMs);
    }
    RakNet::NetGUID TargetGuid() const { return target.peer->GetMyGUID(); }

    // The plug-ins outlive the peers, which call them while shutting down.
    NatFacilitator facilitator;
    RakNet::NatPunchthroughClient initiatorNat;
    RakNet::NatPunchthroughClient targetNat;
    // Members are destroyed in reverse order of declaration, so the peers have to stay below the
    // plug-ins.
    TestPeer facilitatorPeer;
    TestPeer initiator;
    TestPeer target;
};
}

// Both sides hear of the success; the initiator's packet carries where the
// target answers, and connecting there is what the caller does next.
TEST_F(NatPunchthrough, OpensAPathBothSidesHearOf)
{
    // A true result only means that the attempt has begun; its outcome comes later as a packet.
    ASSERT_TRUE(initiatorNat.OpenNAT(TargetGuid(), facilitatorPeer.Address()));
    ASSERT_TRUE(Pump([&] {
        return initiator.Count(RakNet::kIdNatPunchthroughSucceeded) && target.Count(RakNet::kIdNatPunchthroughSucceeded);
    }));
    const ReceivedPacket& mine = *initiator.First(RakNet::kIdNatPunchthroughSucceeded);
    // The packet is the ID plus one byte that tells the roles apart: 1 at the side that called
    // OpenNAT, 0 at the target.
    ASSERT_EQ(2u, mine.bytes.size());
    EXPECT_EQ(1, mine.bytes[1]);
    EXPECT_EQ(target.Address(), mine.from);
    EXPECT_EQ(TargetGuid(), mine.guid);
    const ReceivedPacket& theirs = *target.First(RakNet::kIdNatPunchthroughSucceeded);
    EXPECT_EQ(0, theirs.bytes[1]);
    EXPECT_EQ(initiator.Address(), theirs.from);
    EXPECT_EQ(initiator.peer->GetMyGUID(), theirs.guid);
    // The pongs of the punch are the plug-ins' own.
    EXPECT_EQ(0u, initiator.Count(RakNet::kIdPong));
    EXPECT_EQ(0u, target.Count(RakNet::kIdPong));
    // The facilitator drops its record of an attempt once it is over.
    EXPECT_EQ(0u, facilitator.PendingCount());

    // ToString(false) gives the address without the port, which Connect takes as a separate
    // argument.
    ASSERT_EQ(RakNet::ConnectResult::kStarted,
              initiator.peer->Connect(mine.from.ToString(false).c_str(), mine.from.port, nullptr, 0));
    EXPECT_TRUE(Pump([&] { return initiator.peer->IsConnected(target.Address()); }));
}

TEST_F(NatPunchthrough, TargetNotAtTheFacilitatorGives69)
{
    // An unknown GUID and the initiator's own GUID must get the same answer: asking for oneself
    // counts as a target that isn't there.
    const RakNet::NetGUID strangers[] = {RakNet::NetGUID(12345), initiator.peer->GetMyGUID()};
    for (const RakNet::NetGUID& stranger : strangers)
    {
        // Without this the second round would find the first round's packet, and the count would
        // go to 2 instead of 1.
        initiator.received.clear();
        ASSERT_TRUE(initiatorNat.OpenNAT(stranger, facilitatorPeer.Address()));
        ASSERT_TRUE(Pump([&] { return initiator.Count(RakNet::kIdNatTargetNotConnected) == 1; }));
        const ReceivedPacket& packet = *initiator.First(RakNet::kIdNatTargetNotConnected);
        EXPECT_EQ(stranger.g, GuidAfterId(packet));
        EXPECT_EQ(facilitatorPeer.Address(), packet.from);
    }
    EXPECT_EQ(0u, target.Count(RakNet::kIdNatPunchthroughSucceeded));
}

// A target without the plug-in never answers the facilitator; when it leaves,
// the initiator hears that the target was lost.
TEST_F(NatPunchthrough, TargetLeavingBeforeItAnswersGives71)
{
    TestPeer silent;
    ASSERT_TRUE(ConnectPeers(silent, facilitatorPeer));
    ASSERT_TRUE(initiatorNat.OpenNAT(silent.peer->GetMyGUID(), facilitatorPeer.Address()));
    // The first packet is the accepted notice from connecting. The second is the facilitator's
    // message, which reaches the caller because no plug-in takes it. Pump doesn't cover the extra
    // peer, hence the direct call.
    ASSERT_TRUE(PumpUntil({&facilitatorPeer, &initiator, &silent}, [&] { return silent.received.size() > 1; }));
    EXPECT_EQ(1u, facilitator.PendingCount());

    silent.peer->CloseConnection(facilitatorPeer.Address(), true);
    ASSERT_TRUE(Pump([&] { return initiator.Count(RakNet::kIdNatConnectionToTargetLost) == 1; }));
    EXPECT_EQ(silent.peer->GetMyGUID().g, GuidAfterId(*initiator.First(RakNet::kIdNatConnectionToTargetLost)));
    EXPECT_EQ(0u, facilitator.PendingCount());
}

// Datagrams between the two sides are lost (the facilitator still reaches
// both): each side gives up after its attempts and says whether it initiated.
TEST_F(NatPunchthrough, UnansweredPingsGive73OnBothSides)
{
    // Taken up front and captured by value, so the hooks need nothing from the peers while they
    // run.
    const RakNet::SystemAddress initiatorAddress = initiator.Address(), targetAddress = target.Address();
    initiator.peer->SetDatagramHook([=](const RakNet::SystemAddress& to, const uint8_t*, size_t) {
        // True in the first field drops the datagram. Only those to the other client match, so
        // traffic with the facilitator goes on.
        return RakNet::DatagramFate{to == targetAddress, 0};
    });
    target.peer->SetDatagramHook([=](const RakNet::SystemAddress& to, const uint8_t*, size_t) {
        return RakNet::DatagramFate{to == initiatorAddress, 0};
    });
    ASSERT_TRUE(initiatorNat.OpenNAT(TargetGuid(), facilitatorPeer.Address()));
    ASSERT_TRUE(Pump([&] {
        return initiator.Count(RakNet::kIdNatPunchthroughFailed) && target.Count(RakNet::kIdNatPunchthroughFailed);
    }));
    // What one end should report: its own role, and the GUID and address of the other end rather
    // than the facilitator's.
    struct Side
    {
        const ReceivedPacket* packet;
        bool initiated;
        RakNet::NetGUID other;
        RakNet::SystemAddress otherAddress;
    };
    const Side sides[] = {
        {initiator.First(RakNet::kIdNatPunchthroughFailed), true, TargetGuid(), targetAddress},
        {target.First(RakNet::kIdNatPunchthroughFailed), false, initiator.peer->GetMyGUID(), initiatorAddress},
    };
    for (const Side& side : sides)
    {
        RakNet::BitStream in(side.packet->bytes.data(), side.packet->bytes.size(), false);
        in.IgnoreBytes(1);
        // Starts as the opposite of the expected value, so the comparison can't pass on a flag
        // that was never read.
        bool initiated = !side.initiated;
        ASSERT_TRUE(in.Read(initiated));
        EXPECT_EQ(side.initiated, initiated);
        EXPECT_EQ(side.other, side.packet->guid);
        EXPECT_EQ(side.otherAddress, side.packet->from);
    }
    EXPECT_EQ(0u, initiator.Count(RakNet::kIdNatPunchthroughSucceeded) + target.Count(RakNet::kIdNatPunchthroughSucceeded));
}

TEST_F(NatPunchthrough, OpenNATNeedsTheFacilitatorConnection)
{
    // Attached to no peer, so it has no connection to ask through.
    RakNet::NatPunchthroughClient detached;
    EXPECT_FALSE(detached.OpenNAT(TargetGuid(), facilitatorPeer.Address()));
    // The target is running, but the initiator has no connection to it, and that alone makes
    // OpenNAT refuse.
    EXPECT_FALSE(initiatorNat.OpenNAT(TargetGuid(), target.Address()));
}
