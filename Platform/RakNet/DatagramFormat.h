#pragma once
// The datagrams peers exchange, and the RPC message inside a packet. Every
// reader here takes bytes from any sender: each length is checked against
// what the datagram holds, and a malformed one is refused whole.

#include "NetTime.h"
#include "SystemAddress.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace RakNet
{
constexpr uint8_t kDatagramMarker = 0xA7;
constexpr uint8_t kOrderingChannels = 32;
constexpr size_t kMaxRPCNameLength = 255;
// Reliable messages longer than one fragment travel as numbered fragments.
constexpr size_t kMaxFragmentBytes = 60000;
constexpr uint16_t kMaxFragments = 280;

// Messages peers exchange beside the caller's, carried as system data.
enum SystemMessage : uint8_t
{
    kSystemDisconnect = 1,
    kSystemPing = 2,
    kSystemPong = 3,
};

enum class DatagramKind : uint8_t
{
    kConnectRequest = 1,
    kConnectReply = 2,
    kUnconnectedPing = 3,
    kUnconnectedPong = 4,
    kAck = 5,
    kData = 6,
};

struct DataHeader
{
    bool system = false;
    uint8_t reliability = 0;
    uint8_t channel = 0;
    uint32_t reliableNumber = 0;
    uint32_t orderIndex = 0;
    uint32_t sequenceIndex = 0;
    // A fragment of a reliable message: which message, which piece, how many.
    bool split = false;
    uint32_t splitId = 0;
    uint16_t splitIndex = 0;
    uint16_t splitCount = 0;
};

// A parsed datagram; `payload` points into the parsed bytes.
struct DatagramView : DataHeader
{
    DatagramKind kind = DatagramKind::kData;
    NetGUID guid;
    std::string password;
    // Connect reply: 0 accepted, else the refusing message ID.
    uint8_t result = 0;
    Time time = 0;
    bool onlyIfAccepting = false;
    std::vector<uint32_t> acks;
    const uint8_t* payload = nullptr;
    size_t payloadLength = 0;
};

bool ParseDatagram(const uint8_t* data, size_t length, DatagramView* view);

std::vector<uint8_t> WriteConnectRequest(NetGUID guid, const std::string& password);
std::vector<uint8_t> WriteConnectReply(uint8_t result, NetGUID guid);
std::vector<uint8_t> WriteUnconnectedPing(Time time, bool onlyIfAccepting);
std::vector<uint8_t> WriteUnconnectedPong(Time time, NetGUID guid);
std::vector<uint8_t> WriteAck(uint32_t reliableNumber);
std::vector<uint8_t> WriteData(const DataHeader& header, const uint8_t* payload, size_t length);

// An RPC message: ID 11, u8 flags (1: a time stamp follows), [u64 time stamp],
// the name as a compressed string, u32 argument bit count, then (from the next
// byte boundary) the argument bits.
struct RPCMessageView
{
    bool hasTimestamp = false;
    Time timestamp = 0;
    std::string name;
    uint32_t argumentBits = 0;
    const uint8_t* arguments = nullptr;
};

bool ParseRPCMessage(const uint8_t* data, size_t length, RPCMessageView* view);
}
