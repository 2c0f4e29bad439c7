// Datagrams from a connected sender into a running peer: the input is split
// into datagrams (a 16-bit length before each), sent from a socket that has
// connected to the peer, and fenced by an unconnected ping whose answer means
// the peer has handled them all; every packet the peer then delivers lies
// within what it allocated. Exercises acknowledgement, ordering, sequencing,
// fragment joining and the system messages on any bytes.
#include "Platform/RakNet/DatagramFormat.h"
#include "Platform/RakNet/MessageIdentifiers.h"
#include "Platform/RakNet/PeerInterface.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// Keeps one running peer and one loopback UDP socket for the life of the process, so numbering and
// ordering state left by one input meets the next. An input first makes sure the socket counts as
// connected, then its datagrams go out, then a ping, and after the pong the peer's queue is
// drained and checked. Setup failures and missing answers abort, which the fuzzer reports as a
// crash. The seed writer builds the same length-prefixed framing that the input loop takes apart.
struct Harness
{
    RakNet::PeerInterface* peer = nullptr;
    int socket = -1;
    sockaddr_in peerAddress{};
    RakNet::SystemAddress self;

    Harness()
    {
        peer = RakNet::PeerFactory::GetInstance();
        RakNet::SocketDescriptor descriptor;
        if (peer->Startup(4, 1, &descriptor, 1) != RakNet::StartupResult::kStarted)
            std::abort();
        peer->SetMaximumIncomingConnections(4);
        // The harness acknowledges nothing by itself, so the connection has to outlast long
        // silences from this side.
        peer->SetTimeoutTime(3600000, RakNet::kUnassignedSystemAddress);
        socket = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port is still zero here, so the system picks a free one; getsockname then reads it
        // back to build the address the peer knows this socket by.
        if (bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            std::abort();
        socklen_t length = sizeof(address);
        getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
        self = RakNet::SystemAddress(address.sin_addr.s_addr, ntohs(address.sin_port));
        peerAddress.sin_family = AF_INET;
        peerAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        peerAddress.sin_port = htons(peer->GetInternalID().port);
    }

    void Send(const std::vector<uint8_t>& bytes) { Send(bytes.data(), bytes.size()); }
    void Send(const uint8_t* bytes, size_t length)
    {
        // The result is not looked at: a length that UDP over IPv4 refuses, above 65507 bytes,
        // sends nothing and the input goes on.
        sendto(socket, bytes, length, 0, reinterpret_cast<const sockaddr*>(&peerAddress), sizeof(peerAddress));
    }

    // Waits for a datagram of `kind` from the peer, dropping others.
    bool Await(RakNet::DatagramKind kind)
    {
        // Larger than the biggest UDP datagram, so recv cannot cut one short.
        uint8_t buffer[70000];
        RakNet::Time deadline = RakNet::GetTimeMS() + 5000;
        while (RakNet::GetTimeMS() < deadline)
        {
            pollfd descriptor{socket, POLLIN, 0};
            // Waiting in slices of 100 ms brings the loop back to its deadline even when the peer
            // stays silent.
            if (poll(&descriptor, 1, 100) <= 0)
                continue;
            ssize_t got = recv(socket, buffer, sizeof(buffer), 0);
            if (got >= 2 && buffer[0] == RakNet::kDatagramMarker && buffer[1] == uint8_t(kind))
                return true;
        }
        return false;
    }

    void EnsureConnected()
    {
        // Connects on the first input, and again if the bytes of an earlier one ended the
        // connection.
        if (peer->IsConnected(self))
            return;
        Send(RakNet::WriteConnectRequest(RakNet::NetGUID(77), ""));
        if (!Await(RakNet::DatagramKind::kConnectReply))
            std::abort();
    }

    void Drain()
    {
        while (RakNet::Packet* packet = peer->Receive())
        {
            if (packet->length == 0 || packet->bitSize != packet->length * 8)
                std::abort();
            // The volatile read keeps this access in the build, so a length beyond the allocation
            // shows under a memory checker. The zero-length check above keeps length - 1 from
            // wrapping.
            volatile uint8_t last = packet->data[packet->length - 1];
            (void)last;
            peer->DeallocatePacket(packet);
        }
    }
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Harness harness;
    harness.EnsureConnected();
    size_t offset = 0;
    while (offset + 2 <= size)
    {
        // The length is big-endian: bytes 01 02 give 258. With 10 bytes left it is cut to 10, and
        // a lone last byte is ignored.
        size_t length = size_t(data[offset]) << 8 | data[offset + 1];
        offset += 2;
        length = std::min(length, size - offset);
        harness.Send(data + offset, length);
        offset += length;
    }
    harness.Send(RakNet::WriteUnconnectedPing(42, false));
    if (!harness.Await(RakNet::DatagramKind::kUnconnectedPong))
        std::abort();
    harness.Drain();
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    using namespace RakNet;
    auto framed = [](const std::vector<std::vector<uint8_t>>& datagrams) {
        std::string out;
        for (const std::vector<uint8_t>& datagram : datagrams)
        {
            out.push_back(char(datagram.size() >> 8));
            out.push_back(char(datagram.size()));
            out.append(datagram.begin(), datagram.end());
        }
        return out;
    };
    // A splitCount of zero means an unsplit message, and one order value fills both the ordering
    // and the sequencing index.
    auto data = [](uint8_t reliability, uint32_t number, uint32_t order, std::vector<uint8_t> payload, bool system,
                   uint16_t splitIndex = 0, uint16_t splitCount = 0) {
        DataHeader header;
        header.reliability = reliability;
        header.reliableNumber = number;
        header.orderIndex = order;
        header.sequenceIndex = order;
        header.system = system;
        header.split = splitCount != 0;
        header.splitIndex = splitIndex;
        header.splitCount = splitCount;
        return WriteData(header, payload.data(), payload.size());
    };
    // The seeds reach the less usual paths: message 1 before message 0, a repeated number 0 with a
    // falling order index, fragment 1 of 2 before fragment 0, and acknowledgements of numbers 0
    // and 99.
    std::vector<std::string> seeds = {
        framed({data(3, 1, 1, {200, 2}, false), data(3, 0, 0, {200, 1}, false), data(2, 2, 0, {201}, false)}),
        framed({data(1, 0, 5, {202}, false), data(1, 0, 4, {202}, false), data(0, 0, 0, {2, 0, 0, 0, 0, 0, 0, 0, 9}, true)}),
        framed({data(3, 3, 2, {203, 1, 2}, false, 1, 2), data(3, 4, 2, {4, 5}, false, 0, 2)}),
        framed({data(3, 5, 3, {kIdRPC, 0, 0, 1, 'x', 0, 0, 0, 0}, false), WriteAck(0), WriteAck(99)}),
        framed({data(3, 6, 4, {1}, true)}),
    };
    return SaveFuzzSeeds(folder, seeds);
}
