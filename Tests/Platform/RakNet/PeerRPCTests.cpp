/*
 * Sends named calls from one peer to another and checks what the handler on the far side is given.
 * A fixture connects the two peers, registers the handler with the callee and prepares 35 bits of
 * arguments. The handler copies each call into a global list, which the tests inspect after
 * pumping. Calls reach it in two ways: by themselves during Receive, or by hand when a test passes
 * raw packet bytes to HandleRPCPacket. The relay test combines the two, taking a wrapped call off
 * the wire and dispatching its inner part.
 */
#include "PeerTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace RakNet;

namespace
{
// Holds its own copies of the name and argument bytes, so a call can be examined after the handler
// has returned.
struct Call
{
    std::string name;
    std::vector<uint8_t> input;
    uint32_t bits = 0;
    SystemAddress sender;
    Time timestamp = 0;
    PeerInterface* recipient = nullptr;
};
// Global because the handler is a plain function that receives nothing but the call's parameters.
// It outlives each test, so SetUp empties it.
std::vector<Call> g_Calls;

void Record(RPCParameters* parameters)
{
    Call call;
    call.name = parameters->functionName;
    // Arguments are counted in bits, so the byte count is rounded up: 35 bits give 42 / 8 = 5
    // bytes, and 0 bits give 7 / 8 = 0.
    call.input.assign(parameters->input, parameters->input + (parameters->numberOfBitsOfData + 7) / 8);
    call.bits = parameters->numberOfBitsOfData;
    call.sender = parameters->sender;
    call.timestamp = parameters->remoteTimestamp;
    call.recipient = parameters->recipient;
    g_Calls.push_back(call);
}

class PeerRPC : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Calls.clear();
        // A fatal failure in SetUp keeps the test body from running, so the tests can take the
        // connection for granted.
        ASSERT_TRUE(ConnectPeers(caller, callee));
        callee.peer->RegisterRPC("__Record", Record);
        // 32 bits of number and the three single bits 1, 0, 1 make 35. The bits fill the fifth
        // byte from the top and the rest is zero: 10100000, or 0xA0.
        arguments.Write(uint32_t(0xCAFEBABE));
        arguments.Write1();
        arguments.Write0();
        arguments.Write1();
    }
    TestPeer caller, callee;
    BitStream arguments;
};
}

// Receive runs the handler with the argument bits, the sender and the time stamp.
TEST_F(PeerRPC, ReceiveDispatchesByName)
{
    Time stamp = 123456789;
    ASSERT_TRUE(caller.peer->RPC("__Record", &arguments, kHighPriority, kReliableOrdered, 0, callee.Address(), false,
                                 &stamp));
    ASSERT_TRUE(caller.peer->RPC("__Record", nullptr, kHighPriority, kReliableOrdered, 0, callee.Address(), false,
                                 nullptr));
    // A pointer to zero differs from a null pointer: zero asks for the current time to be filled
    // in, while null sends no stamp and the handler sees 0.
    Time now = 0;
    Time before = GetTimeMS();
    ASSERT_TRUE(caller.peer->RPC("__Record", nullptr, kHighPriority, kReliableOrdered, 0, callee.Address(), false, &now));
    // The three calls share an ordered channel, so their places in the list match the order of
    // sending.
    ASSERT_TRUE(PumpUntil({&caller, &callee}, [&] { return g_Calls.size() == 3; }));
    EXPECT_EQ(0u, callee.Count(kIdRPC));

    EXPECT_EQ("__Record", g_Calls[0].name);
    EXPECT_EQ(35u, g_Calls[0].bits);
    EXPECT_EQ((std::vector<uint8_t>{0xCA, 0xFE, 0xBA, 0xBE, 0xA0}), g_Calls[0].input);
    EXPECT_EQ(caller.Address(), g_Calls[0].sender);
    EXPECT_EQ(stamp, g_Calls[0].timestamp);
    EXPECT_EQ(callee.peer, g_Calls[0].recipient);
    EXPECT_EQ(0u, g_Calls[1].bits);
    EXPECT_EQ(0u, g_Calls[1].timestamp);
    EXPECT_GE(g_Calls[2].timestamp, before);

    // Refused on the calling side, so nothing is sent: first for an empty name, then for an
    // address with no connection.
    EXPECT_FALSE(caller.peer->RPC("", nullptr, kHighPriority, kReliableOrdered, 0, callee.Address(), false, nullptr));
    EXPECT_FALSE(caller.peer->RPC("__Record", nullptr, kHighPriority, kReliableOrdered, 0, SystemAddress("127.0.0.1", 9),
                                  false, nullptr));
}

// ReceiveIgnoreRPC hands the packet out; the dispatcher then takes it, from
// any sender the caller names, and reports unknown names and bad packets.
TEST_F(PeerRPC, IgnoredRPCPacketsGoToTheDispatcherByHand)
{
    ASSERT_TRUE(caller.peer->RPC("__Record", &arguments, kHighPriority, kReliableOrdered, 0, callee.Address(), false,
                                 nullptr));
    ASSERT_TRUE(caller.peer->RPC("__Missing", nullptr, kHighPriority, kReliableOrdered, 0, callee.Address(), false,
                                 nullptr));
    // The last argument makes Pump use ReceiveIgnoreRPC; the limit before it is the default,
    // spelled out to reach that parameter.
    ASSERT_TRUE(PumpUntil({&caller, &callee}, [&] { return callee.Count(kIdRPC) == 2; }, 15000, true));
    EXPECT_TRUE(g_Calls.empty());

    // The call to the unknown name was sent second on an ordered channel, so it is the last packet
    // received.
    std::vector<uint8_t> message = callee.received.back().bytes;
    SystemAddress elsewhere("127.0.0.1", 4242);
    // This reference points into the received list, so the callee must not be pumped while it is
    // in use: a growing vector may move its elements.
    const ReceivedPacket& first = *callee.First(kIdRPC);
    // A null result means the call was dispatched; otherwise the result is the error text. The
    // sender is whatever address is passed in, connected or not.
    EXPECT_EQ(nullptr, callee.peer->HandleRPCPacket(first.bytes.data(), int(first.bytes.size()), elsewhere));
    ASSERT_EQ(1u, g_Calls.size());
    EXPECT_EQ(elsewhere, g_Calls[0].sender);
    EXPECT_EQ(35u, g_Calls[0].bits);

    // Behind a time-stamp marker: the marker's time reaches the handler.
    std::vector<uint8_t> stamped = {kIdTimestamp, 0, 0, 0, 0, 0, 0, 0x30, 0x39};
    // The marker byte and eight bytes of time go in front of the unchanged message. The time ends
    // in 0x30, 0x39, which is 48 * 256 + 57 = 12345.
    stamped.insert(stamped.end(), first.bytes.begin(), first.bytes.end());
    EXPECT_EQ(nullptr, callee.peer->HandleRPCPacket(stamped.data(), int(stamped.size()), elsewhere));
    ASSERT_EQ(2u, g_Calls.size());
    EXPECT_EQ(12345u, g_Calls[1].timestamp);
    EXPECT_EQ(35u, g_Calls[1].bits);
    // Removes the stamped call, so the count after the malformed packets can again be compared
    // with 1.
    g_Calls.pop_back();

    const char* error = callee.peer->HandleRPCPacket(message.data(), int(message.size()), elsewhere);
    ASSERT_NE(nullptr, error);
    EXPECT_STREQ("Unknown RPC function '__Missing'", error);

    // Cut short, lying argument count, wrong ID: refused, nothing called.
    std::vector<std::vector<uint8_t>> bad = {
        {},
        {kIdRPC},
        std::vector<uint8_t>(first.bytes.begin(), first.bytes.end() - 1),
        {kIdRPC, 0, 0, 1, 'x', 0, 0, 0, 9},
        {kIdRPC, 2, 0, 1, 'x', 0, 0, 0, 0},
        {12, 0, 0, 1, 'x', 0, 0, 0, 0},
        {kIdTimestamp, 0, 0, 0, 0, 0, 0, 0, 1},
        {kIdTimestamp, 0, 0, 0, 0, 0, 0, 0, 1, kIdTimestamp},
    };
    // The name 'x' is not registered either, yet the malformed text is expected, so the form of a
    // packet is judged before its name is looked up.
    for (const std::vector<uint8_t>& bytes : bad)
        EXPECT_STREQ("Malformed RPC packet", callee.peer->HandleRPCPacket(bytes.data(), int(bytes.size()), elsewhere));
    EXPECT_EQ(1u, g_Calls.size());

    callee.peer->UnregisterRPC("__Record");
    // The same bytes ran the handler earlier; with the name unregistered they now give an error.
    EXPECT_NE(nullptr, callee.peer->HandleRPCPacket(first.bytes.data(), int(first.bytes.size()), elsewhere));
}

// The relay form reaches the target as the relay type, the complement of the
// relay target's address, its port and the complete RPC message.
TEST_F(PeerRPC, RelayFormWrapsTheMessageForTheProxy)
{
    SystemAddress relayTarget("127.0.0.5", 0x1234);
    Time stamp = 77;
    ASSERT_TRUE(caller.peer->RPC("__Record", &arguments, kHighPriority, kReliableOrdered, 0, callee.Address(), false,
                                 &stamp, 134, relayTarget));
    ASSERT_TRUE(PumpUntil({&caller, &callee}, [&] { return callee.Count(134) == 1; }));
    // The packet starts with 134 rather than the RPC ID, so Receive hands it out instead of
    // running the handler.
    EXPECT_TRUE(g_Calls.empty());
    const std::vector<uint8_t>& bytes = callee.First(134)->bytes;
    ASSERT_GT(bytes.size(), 7u);
    EXPECT_EQ((std::vector<uint8_t>{134, 0x80, 0xFF, 0xFF, 0xFA, 0x12, 0x34, kIdRPC}),
              std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8));
    // Skips 1 + 4 + 2 = 7 bytes of type, address and port. The stamp of 77 still reaches the
    // handler, so it travels inside the RPC message and not in front of the wrapper.
    EXPECT_EQ(nullptr, callee.peer->HandleRPCPacket(bytes.data() + 7, int(bytes.size() - 7), relayTarget));
    ASSERT_EQ(1u, g_Calls.size());
    EXPECT_EQ(relayTarget, g_Calls[0].sender);
    EXPECT_EQ(stamp, g_Calls[0].timestamp);
    EXPECT_EQ((std::vector<uint8_t>{0xCA, 0xFE, 0xBA, 0xBE, 0xA0}), g_Calls[0].input);
}
