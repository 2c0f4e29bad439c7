/*
 * Wraps a peer in an object that starts it, keeps a copy of every packet it hands out and shuts it
 * down at the end. Nothing is received unless a peer is pumped, so the waiting helper pumps all
 * peers it is given in turn until a condition on their lists holds or time runs out. Connecting is
 * built on the same loop.
 */
#pragma once
// Kit peers for tests: started on 127.0.0.1 with a free port, pumped until a
// condition holds (generous limits; the wait is never the check itself).

#include "Platform/RakNet/MessageIdentifiers.h"
#include "Platform/RakNet/PeerInterface.h"

#include <functional>
#include <initializer_list>
#include <vector>

// A copy that stays valid after the peer has taken its packet back. An empty packet reports ID 0.
struct ReceivedPacket
{
    std::vector<uint8_t> bytes;
    RakNet::SystemAddress from;
    RakNet::NetGUID guid;
    uint8_t id() const { return bytes.empty() ? 0 : bytes[0]; }
};

class TestPeer
{
public:
    explicit TestPeer(unsigned maxConnections = 8, unsigned maxIncoming = 8)
        : peer(RakNet::PeerFactory::GetInstance())
    {
        RakNet::SocketDescriptor descriptor;
        // A constructor cannot return a failure, so the result is kept for tests to check.
        started = peer->Startup(maxConnections, 1, &descriptor, 1) == RakNet::StartupResult::kStarted;
        peer->SetMaximumIncomingConnections(maxIncoming);
    }
    ~TestPeer()
    {
        // Shutdown has to come before the instance is destroyed. The destructor owns the peer,
        // which is why copying is ruled out.
        peer->Shutdown(0);
        RakNet::PeerFactory::DestroyInstance(peer);
    }
    TestPeer(const TestPeer&) = delete;
    TestPeer& operator=(const TestPeer&) = delete;

    RakNet::SystemAddress Address() const { return peer->GetInternalID(); }
    uint16_t Port() const { return Address().port; }

    // Takes every waiting packet (RPCs dispatched unless `ignoreRPC`).
    void Pump(bool ignoreRPC = false)
    {
        while (RakNet::Packet* packet = ignoreRPC ? peer->ReceiveIgnoreRPC() : peer->Receive())
        {
            // The bytes are copied before the packet is freed, as its data must not be read
            // afterwards.
            received.push_back({std::vector<uint8_t>(packet->data, packet->data + packet->length),
                                packet->systemAddress, packet->guid});
            peer->DeallocatePacket(packet);
        }
    }
    size_t Count(uint8_t id) const
    {
        size_t count = 0;
        for (const ReceivedPacket& packet : received)
            count += packet.id() == id;
        return count;
    }
    // Returns null if no packet has the ID. The pointer leads into the received list, so pumping
    // again may invalidate it.
    const ReceivedPacket* First(uint8_t id) const
    {
        for (const ReceivedPacket& packet : received)
            if (packet.id() == id)
                return &packet;
        return nullptr;
    }

    RakNet::PeerInterface* peer;
    bool started = false;
    std::vector<ReceivedPacket> received;
};

inline bool PumpUntil(std::initializer_list<TestPeer*> peers, const std::function<bool()>& condition,
                      unsigned limitMs = 15000, bool ignoreRPC = false)
{
    RakNet::Time deadline = RakNet::GetTimeMS() + limitMs;
    while (true)
    {
        for (TestPeer* peer : peers)
            peer->Pump(ignoreRPC);
        // Tested after each round of pumping and before the deadline, so the condition is checked
        // at least once even with a limit of 0.
        if (condition())
            return true;
        if (RakNet::GetTimeMS() > deadline)
            return false;
        RakNet::SleepMS(1);
    }
}

// Connects `client` to `server` and waits for both ends to see it.
inline bool ConnectPeers(TestPeer& client, TestPeer& server, const char* password = nullptr)
{
    int length = password ? int(std::char_traits<char>::length(password)) : 0;
    // Connect merely starts the attempt. The outcome comes as a packet on each side, so both peers
    // have to be pumped for it to finish.
    if (client.peer->Connect("127.0.0.1", server.Port(), password, length) != RakNet::ConnectResult::kStarted)
        return false;
    return PumpUntil({&client, &server}, [&] {
        return client.Count(RakNet::kIdConnectionRequestAccepted) > 0 && server.Count(RakNet::kIdNewIncomingConnection) > 0;
    });
}
