/*
 * Runs pairs or trios of real peers over loopback and checks what each delivery mode promises when
 * datagrams are dropped, delayed or split. Most tests connect their peers, may install a datagram
 * hook that decides the fate of outgoing datagrams, send numbered messages and pump until the
 * expected counts arrive. Received packets pile up in each test peer in arrival order, so order,
 * duplicates and gaps are checked after the wait from that list. The first byte of a message
 * serves as its ID, which is how the tests tell their streams apart. The other tests cover plug-in
 * callbacks, fixed numeric values and byte-exact passage of messages.
 */
#include "PeerTestSupport.h"

#include "Platform/RakNet/DatagramFormat.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <random>
#include <set>

using namespace RakNet;

namespace
{
// Drops and delays data and acknowledgements at random (fixed seed), so
// datagrams are lost, resent and overtaken.
DatagramHook LossyHook(unsigned seed, std::mutex& mutex, unsigned& dropped, unsigned& delayed)
{
    // The hook is a copyable callable, so the generator sits behind a shared pointer: copies then
    // draw from one sequence instead of each replaying it from the seed.
    auto random = std::make_shared<std::mt19937>(seed);
    return [random, &mutex, &dropped, &delayed](const SystemAddress&, const uint8_t* data, size_t length) {
        DatagramFate fate;
        // The second byte holds the datagram kind, so the length is tested before it is read.
        // Anything but data and acknowledgements passes with the default fate, which keeps the
        // loss away from other kinds of traffic.
        if (length < 2 || (data[1] != uint8_t(DatagramKind::kData) && data[1] != uint8_t(DatagramKind::kAck)))
            return fate;
        // Both peers' hooks share this mutex and the two counters, so the draw and the count
        // happen under one lock.
        std::lock_guard<std::mutex> lock(mutex);
        // The roll is 0 to 99: 0 to 24 drops, 25 to 49 delays and 50 to 99 passes, so about a
        // quarter is lost and a quarter is late.
        unsigned roll = (*random)() % 100;
        if (roll < 25)
        {
            fate.drop = true;
            ++dropped;
        }
        else if (roll < 50)
        {
            // A second draw gives 5 to 64 ms. A remainder of 0 waits 5 ms and one of 59 waits 64
            // ms, so datagrams sent close together can swap places.
            fate.delayMs = 5 + (*random)() % 60;
            ++delayed;
        }
        return fate;
    };
}

// Builds a five-byte message: the ID, then the number with its high byte first. Numbered(204, 3)
// gives 204, 0, 0, 0, 3, a layout the hook of the sequencing test relies on when it looks at
// payload byte 4.
BitStream Numbered(uint8_t id, uint32_t number)
{
    BitStream stream;
    stream.Write(id);
    stream.Write(number);
    return stream;
}

// Undoes Numbered: the ID has to be read first to bring the stream to the number.
uint32_t NumberOf(const ReceivedPacket& packet)
{
    BitStream in(packet.bytes.data(), packet.bytes.size(), false);
    uint8_t id = 0;
    uint32_t number = 0;
    in.Read(id);
    in.Read(number);
    return number;
}
}

// Under loss and reordering in both directions, reliable ordered messages
// arrive once each and in order per channel, reliable ones once each.
TEST(LoopbackPeer, ReliableDeliveryOutlastsLossAndReordering)
{
    TestPeer sender, receiver;
    ASSERT_TRUE(ConnectPeers(sender, receiver));
    std::mutex mutex;
    unsigned dropped = 0, delayed = 0;
    // Data flows one way and acknowledgements the other, so both ends get a hook. Different seeds
    // keep the two directions from losing datagrams in step.
    sender.peer->SetDatagramHook(LossyHook(7, mutex, dropped, delayed));
    receiver.peer->SetDatagramHook(LossyHook(11, mutex, dropped, delayed));

    const uint32_t count = 150;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Three independent streams. Channel 5 counts from 1000, so a message that slipped into
        // the wrong channel would show by its value: for i = 2 the streams carry 2, 1002 and 2.
        BitStream ordered0 = Numbered(200, i), ordered5 = Numbered(201, 1000 + i), reliable = Numbered(202, i);
        // Send returns 0 when it refuses a message, so a nonzero result means it was accepted, not
        // that it has arrived.
        ASSERT_NE(0u, sender.peer->Send(&ordered0, kHighPriority, kReliableOrdered, 0, receiver.Address(), false));
        ASSERT_NE(0u, sender.peer->Send(&ordered5, kHighPriority, kReliableOrdered, 5, receiver.Address(), false));
        ASSERT_NE(0u, sender.peer->Send(&reliable, kHighPriority, kReliable, 0, receiver.Address(), false));
    }
    // The counts are compared for equality, so a duplicate that pushes a count past 150 makes the
    // wait run out and the test fail.
    ASSERT_TRUE(PumpUntil({&sender, &receiver}, [&] {
        return receiver.Count(200) == count && receiver.Count(201) == count && receiver.Count(202) == count;
    }, 30000));
    {
        // The counters are read under the lock because the hooks are still installed and may be
        // counting. The lower bounds show that the link really was bad; without them a hook that
        // never fired would go unnoticed.
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_GT(dropped, 50u);
        EXPECT_GT(delayed, 50u);
    }

    // The vectors keep arrival order for the ordered channels. Plain reliable messages may come in
    // any order, so a multiset holds them, and it still shows duplicates where a set would hide
    // them.
    std::vector<uint32_t> channel0, channel5;
    std::multiset<uint32_t> unordered;
    for (const ReceivedPacket& packet : receiver.received)
    {
        if (packet.id() == 200)
            channel0.push_back(NumberOf(packet));
        else if (packet.id() == 201)
            channel5.push_back(NumberOf(packet));
        else if (packet.id() == 202)
            unordered.insert(NumberOf(packet));
    }
    // Indexing up to count is in range because the wait ended with exactly that many of each ID,
    // and the list grows only when a peer is pumped.
    for (uint32_t i = 0; i < count; ++i)
    {
        EXPECT_EQ(i, channel0[i]);
        EXPECT_EQ(1000 + i, channel5[i]);
        EXPECT_EQ(1u, unordered.count(i)) << i;
    }
    // Resends have all been acknowledged: nothing arrives twice later on.
    sender.peer->SetDatagramHook(nullptr);
    receiver.peer->SetDatagramHook(nullptr);
    // The marker goes out with the hooks removed and follows the earlier messages on ordered
    // channel 0. Waiting for it gives leftover resends time to show up before the counts are taken
    // again.
    BitStream marker = Numbered(203, 0);
    sender.peer->Send(&marker, kHighPriority, kReliableOrdered, 0, receiver.Address(), false);
    ASSERT_TRUE(PumpUntil({&sender, &receiver}, [&] { return receiver.Count(203) == 1; }));
    EXPECT_EQ(count, receiver.Count(200));
    EXPECT_EQ(count, receiver.Count(202));
}

// A sequenced message overtaken by a later one of its channel is dropped;
// the other channel is not affected.
TEST(LoopbackPeer, SequencedMessagesNeverArriveAfterLaterOnes)
{
    TestPeer sender, receiver;
    ASSERT_TRUE(ConnectPeers(sender, receiver));
    std::mutex mutex;
    // The data datagram carrying message 3 of channel 0 waits 150 ms.
    sender.peer->SetDatagramHook([&](const SystemAddress&, const uint8_t* data, size_t length) {
        DatagramFate fate;
        DatagramView view;
        // The view is filled in by the parse, so its fields are looked at only after that
        // succeeds. System messages and acknowledgements pass at once.
        if (!ParseDatagram(data, length, &view) || view.kind != DatagramKind::kData || view.system)
            return fate;
        // Five bytes is the size Numbered produces, and byte 4 is the low byte of the number. The
        // numbers run from 0 to 9, so that byte alone picks out message 3; the channel test leaves
        // message 3 of channel 1 untouched.
        if (view.reliability == kUnreliableSequenced && view.channel == 0 && view.payloadLength == 5 &&
            view.payload[4] == 3)
            fate.delayMs = 150;
        // The marker is held for 400 ms, well beyond the 150 ms of message 3. If it came first,
        // the test could end before message 3 arrived, and its absence would prove nothing.
        if (view.reliability == kReliableOrdered && view.payload[0] == 210)
            fate.delayMs = 400;
        return fate;
    });
    for (uint32_t i = 0; i < 10; ++i)
    {
        BitStream first = Numbered(204, i), second = Numbered(205, i);
        sender.peer->Send(&first, kHighPriority, kUnreliableSequenced, 0, receiver.Address(), false);
        sender.peer->Send(&second, kHighPriority, kUnreliableSequenced, 1, receiver.Address(), false);
    }
    // Sent after the late datagram is due, so it arrives behind it.
    BitStream marker = Numbered(210, 0);
    sender.peer->Send(&marker, kHighPriority, kReliableOrdered, 0, receiver.Address(), false);
    ASSERT_TRUE(PumpUntil({&sender, &receiver}, [&] { return receiver.Count(210) == 1; }));

    std::vector<uint32_t> channel0, channel1;
    for (const ReceivedPacket& packet : receiver.received)
        if (packet.id() == 204)
            channel0.push_back(NumberOf(packet));
        else if (packet.id() == 205)
            channel1.push_back(NumberOf(packet));
    // Messages 4 to 9 get through while 3 is held. When 3 turns up after 150 ms, a later number
    // has already been delivered on channel 0, so it is discarded and the list jumps from 2 to 4.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 4, 5, 6, 7, 8, 9}), channel0);
    // All ten arrive here, number 3 included, because each channel keeps its own sequence.
    EXPECT_EQ(10u, channel1.size());
}

// The hub is connected to both others, which are not connected to each other. That shape lets the
// test tell a direct send, a broadcast with an exception and a broadcast to all apart by counting.
TEST(LoopbackPeer, SendsToTheTargetOrBroadcastToEveryoneElse)
{
    TestPeer hub, left, right;
    ASSERT_TRUE(ConnectPeers(left, hub));
    ASSERT_TRUE(ConnectPeers(right, hub));
    BitStream one = Numbered(220, 1), all = Numbered(221, 2);
    EXPECT_NE(0u, hub.peer->Send(&one, kHighPriority, kReliableOrdered, 0, left.Address(), false));
    // With the broadcast flag set, the address names the peer to leave out instead of the target.
    // This send reaches the right peer alone.
    EXPECT_NE(0u, hub.peer->Send(&all, kHighPriority, kReliableOrdered, 0, left.Address(), true));
    // The unassigned address matches no peer, so nobody is left out. Together with the send before
    // it, the left peer ends with 0 + 1 = 1 and the right with 1 + 1 = 2.
    EXPECT_NE(0u, hub.peer->Send(&all, kHighPriority, kReliableOrdered, 0, kUnassignedSystemAddress, true));
    ASSERT_TRUE(PumpUntil({&hub, &left, &right}, [&] { return left.Count(221) == 1 && right.Count(221) == 2; }));
    EXPECT_EQ(1u, left.Count(220));
    EXPECT_EQ(0u, right.Count(220));
    const ReceivedPacket* packet = left.First(220);
    EXPECT_EQ(hub.Address(), packet->from);
    EXPECT_EQ(hub.peer->GetMyGUID(), packet->guid);

    // Refused: not connected, empty, too long, bad channel.
    std::vector<char> huge(60001, 'x');
    // The left peer knows the right one's address but has no connection to it, so the send is
    // refused with 0 instead of being queued.
    EXPECT_EQ(0u, left.peer->Send("x", 1, kHighPriority, kReliable, 0, right.Address(), false));
    EXPECT_EQ(0u, left.peer->Send("x", 0, kHighPriority, kReliable, 0, hub.Address(), false));
    // 60001 bytes is too long for the unreliable kinds. Reliable messages are not held to that
    // size: a later test sends 1000001 bytes in fragments.
    EXPECT_EQ(0u, left.peer->Send(huge.data(), int(huge.size()), kHighPriority, kUnreliable, 0, hub.Address(), false));
    EXPECT_EQ(0u, left.peer->Send(huge.data(), int(huge.size()), kHighPriority, kUnreliableSequenced, 0, hub.Address(),
                                  false));
    EXPECT_EQ(0u, left.peer->Send("x", 1, kHighPriority, kReliable, 32, hub.Address(), false));
    // The payload is filled with 'x', so its first byte doubles as the packet ID that Count and
    // First look for.
    EXPECT_NE(0u, left.peer->Send(huge.data(), 60000, kHighPriority, kReliable, 0, hub.Address(), false));
    ASSERT_TRUE(PumpUntil({&hub, &left}, [&] { return hub.Count('x') == 1; }));
    EXPECT_EQ(60000u, hub.First('x')->bytes.size());
}

// A plug-in sees packets first, may keep them, hears of connections, and can
// push packets of its own.
TEST(LoopbackPeer, PluginsSeePacketsFirst)
{
    // Logs the first byte of each packet offered and counts the callbacks. ID 230 stands for a
    // packet the plug-in keeps; the others go on to the caller.
    struct Recorder : PluginInterface
    {
        std::vector<uint8_t> seen;
        int newConnections = 0, closed = 0, updates = 0;
        void Update() override { ++updates; }
        PluginReceiveResult OnReceive(Packet* packet) override
        {
            // The ID is noted before the branch because the packet may be freed further down and
            // must not be read after that.
            seen.push_back(packet->data[0]);
            if (packet->data[0] != 230)
                return PluginReceiveResult::kContinue;
            // Returning kStop means the packet is not handed to the caller, so the plug-in has to
            // give it back itself. With kContinue it must leave the packet alone, as
            // TestPeer::Pump frees it after copying.
            GetPeer()->DeallocatePacket(packet);
            return PluginReceiveResult::kStop;
        }
        // One counter tells both directions apart: an incoming connection adds 1 and an outgoing
        // one 100. The expected total of 1 therefore means one incoming and no outgoing.
        void OnNewConnection(const SystemAddress&, NetGUID, bool incoming) override { newConnections += incoming ? 1 : 100; }
        void OnClosedConnection(const SystemAddress&, NetGUID, uint8_t) override { ++closed; }
    } recorder;
    TestPeer client, server;
    // Attached before the connection is made, since the log is expected to begin with the
    // new-connection packet.
    server.peer->AttachPlugin(&recorder);
    EXPECT_EQ(server.peer, recorder.GetPeer());
    ASSERT_TRUE(ConnectPeers(client, server));
    // The two one-byte messages are 230 (0xE6) and 231 (0xE7). They share an ordered channel, so
    // once 231 has arrived, 230 has already been through the plug-in and its count of 0 is final.
    client.peer->Send("\xe6", 1, kHighPriority, kReliableOrdered, 0, server.Address(), false);
    client.peer->Send("\xe7", 1, kHighPriority, kReliableOrdered, 0, server.Address(), false);
    ASSERT_TRUE(PumpUntil({&client, &server}, [&] { return server.Count(231) == 1; }));
    EXPECT_EQ(0u, server.Count(230));
    EXPECT_EQ((std::vector<uint8_t>{kIdNewIncomingConnection, 230, 231}), recorder.seen);
    EXPECT_EQ(1, recorder.newConnections);
    EXPECT_GT(recorder.updates, 0);

    Packet* own = server.peer->AllocatePacket(2);
    own->data[0] = 232;
    own->data[1] = 7;
    // The peer takes over the packet here. It comes out of the next Receive like any other and
    // Pump frees it, so the test must not free it as well. No network is involved, so one Pump is
    // enough.
    server.peer->PushBackPacket(own, true);
    server.Pump();
    ASSERT_NE(nullptr, server.First(232));
    EXPECT_EQ(7, server.First(232)->bytes[1]);

    server.peer->CloseConnection(client.Address(), false);
    // There is no pump between the close and this check, so the callback has to have run by the
    // time CloseConnection returns.
    EXPECT_EQ(1, recorder.closed);
    server.peer->DetachPlugin(&recorder);
    EXPECT_EQ(nullptr, recorder.GetPeer());

    // Destroying a peer lets go of the plug-ins still attached.
    Recorder left;
    PeerInterface* doomed = PeerFactory::GetInstance();
    doomed->AttachPlugin(&left);
    // The second attach of the same plug-in must do no harm: destroying the peer once still has to
    // clear its back pointer.
    doomed->AttachPlugin(&left);
    EXPECT_EQ(doomed, left.GetPeer());
    PeerFactory::DestroyInstance(doomed);
    EXPECT_EQ(nullptr, left.GetPeer());
}

// A reliable message longer than a datagram travels in fragments, lost and
// overtaken on the way, and still arrives whole and in its place in the order.
TEST(LoopbackPeer, LongReliableMessagesArriveWholeAndInOrder)
{
    TestPeer sender, receiver;
    ASSERT_TRUE(ConnectPeers(sender, receiver));
    std::mutex mutex;
    unsigned dropped = 0, delayed = 0;
    sender.peer->SetDatagramHook(LossyHook(3, mutex, dropped, delayed));
    receiver.peer->SetDatagramHook(LossyHook(5, mutex, dropped, delayed));

    std::vector<uint8_t> longMessage(1000001);
    // Each byte comes from bits 24 to 31 of a product with the index, so neighbours differ and a
    // fragment put in the wrong place shows. Index 1 gives 0x9E3779B1 and so 0x9E; index 2 gives
    // 0x3C.
    for (size_t i = 0; i < longMessage.size(); ++i)
        longMessage[i] = uint8_t(i * 2654435761u >> 24);
    // Set after the loop, which would otherwise overwrite the ID with 0.
    longMessage[0] = 250;
    BitStream before = Numbered(251, 1), after = Numbered(251, 2);
    ASSERT_NE(0u, sender.peer->Send(&before, kHighPriority, kReliableOrdered, 0, receiver.Address(), false));
    ASSERT_NE(0u, sender.peer->Send(reinterpret_cast<const char*>(longMessage.data()), int(longMessage.size()),
                                    kHighPriority, kReliableOrdered, 0, receiver.Address(), false));
    ASSERT_NE(0u, sender.peer->Send(&after, kHighPriority, kReliableOrdered, 0, receiver.Address(), false));
    // The same buffer cut to 120000 bytes, so it also starts with ID 250 and is told from the
    // ordered message by its size. It overlaps the long one on the wire, so fragments of two
    // messages have to be kept apart.
    ASSERT_NE(0u, sender.peer->Send(reinterpret_cast<const char*>(longMessage.data()), 120000, kHighPriority,
                                    kReliable, 3, receiver.Address(), false));
    ASSERT_TRUE(PumpUntil({&sender, &receiver}, [&] { return receiver.Count(251) == 2 && receiver.Count(250) == 2; },
                          60000));
    // Records the ordered channel alone: 0 stands for the long message, 1 and 2 for the markers
    // around it. The shorter reliable message carries no promise about its place and is left out.
    std::vector<uint8_t> order;
    for (const ReceivedPacket& packet : receiver.received)
    {
        if (packet.id() == 250 && packet.bytes.size() == longMessage.size())
        {
            EXPECT_TRUE(packet.bytes == longMessage);
            order.push_back(0);
        }
        else if (packet.id() == 250)
        {
            EXPECT_EQ(120000u, packet.bytes.size());
            EXPECT_TRUE(std::equal(packet.bytes.begin(), packet.bytes.end(), longMessage.begin()));
        }
        else if (packet.id() == 251)
            order.push_back(uint8_t(NumberOf(packet)));
    }
    // Marker 2 is far smaller and can reach the receiver long before the last fragment, yet it has
    // to wait until the long message is complete.
    EXPECT_EQ((std::vector<uint8_t>{1, 0, 2}), order);
}

// The numbers callers write into their own messages and compare packets
// against, as the peers on the far side of the wire know them.
TEST(LoopbackPeer, NumbersCallersRelyOn)
{
    struct Case
    {
        const char* name;
        int value;
        int expected;
    };
    // The expected values are written out as literals, so inserting or reordering an enumerator
    // fails here under its name instead of silently changing what goes over the wire.
    const Case cases[] = {
        {"high priority", kHighPriority, 1},
        {"low priority", kLowPriority, 3},
        {"unreliable sequenced", kUnreliableSequenced, 1},
        {"reliable", kReliable, 2},
        {"reliable ordered", kReliableOrdered, 3},
        {"internal ping", kIdInternalPing, 1},
        {"RPC", kIdRPC, 11},
        {"accepted", kIdConnectionRequestAccepted, 14},
        {"attempt failed", kIdConnectionAttemptFailed, 15},
        {"already connected", kIdAlreadyConnected, 16},
        {"new incoming", kIdNewIncomingConnection, 17},
        {"no free incoming", kIdNoFreeIncomingConnections, 18},
        {"disconnection", kIdDisconnectionNotification, 19},
        {"lost", kIdConnectionLost, 20},
        {"key mismatch", kIdPublicKeyMismatch, 21},
        {"banned", kIdConnectionBanned, 22},
        {"invalid password", kIdInvalidPassword, 23},
        {"modified", kIdModifiedPacket, 26},
        {"time stamp", kIdTimestamp, 27},
        {"pong", kIdPong, 28},
        {"NAT target not connected", kIdNatTargetNotConnected, 69},
        {"NAT target lost", kIdNatConnectionToTargetLost, 71},
        {"NAT punch failed", kIdNatPunchthroughFailed, 73},
        {"NAT punch succeeded", kIdNatPunchthroughSucceeded, 74},
        {"NAT type detected", kIdNatTypeDetectionResult, 108},
        {"first engine ID", kIdUserFirst, 127},
        {"no NAT", kNatTypeNone, 0},
        {"full cone", kNatTypeFullCone, 1},
        {"address restricted", kNatTypeAddressRestricted, 2},
        {"port restricted", kNatTypePortRestricted, 3},
        {"symmetric", kNatTypeSymmetric, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.value) << c.name;
}

// Engine messages pass through untouched, whatever their first byte: the
// engine's own IDs, and a time-stamp marker with the sender's kit time that the
// receiver reads back against its own clock.
TEST(LoopbackPeer, EngineMessagesAndTimeStampsArriveAsSent)
{
    TestPeer a, b;
    ASSERT_TRUE(ConnectPeers(a, b));
    std::vector<std::vector<uint8_t>> messages;
    // Four bytes per message, the last being the complement of the ID: 127 (0x7F) ends in 0x80 and
    // 200 (0xC8) in 0x37. A mixed-up or altered message therefore differs at both ends.
    for (int id : {127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 200, 202, 253, 254, 255})
        messages.push_back({uint8_t(id), 0x01, 0x02, uint8_t(id ^ 0xFF)});
    Time sentAt = GetTimeMS();
    BitStream stamped;
    // The layout is one marker byte, eight bytes of time, one ID byte and four bytes of number,
    // which makes the 14 bytes checked at the end.
    stamped.Write(uint8_t(kIdTimestamp));
    stamped.Write(uint64_t(sentAt));
    stamped.Write(uint8_t(127));
    stamped.Write(uint32_t(0x01020304));
    messages.push_back(std::vector<uint8_t>(stamped.GetData(), stamped.GetData() + stamped.GetNumberOfBytesUsed()));
    for (const std::vector<uint8_t>& message : messages)
        ASSERT_NE(0u, a.peer->Send(reinterpret_cast<const char*>(message.data()), int(message.size()), kHighPriority,
                                   kReliableOrdered, 0, b.Address(), false));
    // Taking the size after the sends still works, because packets enter the list only through
    // Pump. It skips the connection packet, and the comparisons below are offset by it.
    size_t before = b.received.size();
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return b.received.size() == before + messages.size(); }));
    // Sent again in an unreliable mode, after the ordered messages have all arrived, so it is the
    // last entry. Its expected copy is added to the list to keep the indices in step.
    ASSERT_NE(0u, a.peer->Send(&stamped, kHighPriority, kUnreliableSequenced, 0, b.Address(), false));
    messages.push_back(messages.back());
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return b.received.size() == before + messages.size(); }));
    for (size_t i = 0; i < messages.size(); ++i)
    {
        EXPECT_EQ(messages[i], b.received[before + i].bytes) << i;
        EXPECT_EQ(a.Address(), b.received[before + i].from) << i;
    }
    const std::vector<uint8_t>& last = b.received.back().bytes;
    ASSERT_EQ(14u, last.size());
    Time read = 0;
    // Bytes 1 to 8 hold the time with the high byte first, so each step shifts the sum up by eight
    // bits. An ending of 0x01, 0x02 adds up to 1 * 256 + 2 = 258.
    for (int i = 1; i < 9; ++i)
        read = (read << 8) | last[i];
    EXPECT_EQ(sentAt, read);
    // Both peers run in one process and share a clock, so the time read back cannot lie in the
    // future.
    EXPECT_LE(read, GetTimeMS());
}
