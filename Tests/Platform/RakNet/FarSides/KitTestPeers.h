#pragma once
// Kit peers for tests of the plug-ins: started on 127.0.0.1, destroyed with
// the rig, and pumped until a condition holds. Every packet a rig peer
// receives is kept as a copy.

#include "Platform/RakNet/PeerInterface.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct ReceivedPacket
{
    RakNet::SystemAddress sender;
    RakNet::NetGUID guid;
    std::vector<uint8_t> bytes;

    uint8_t Id() const { return bytes.empty() ? 0 : bytes[0]; }
};

class KitTestRig
{
public:
    ~KitTestRig();

    // A started peer; `incoming` connections are accepted. Null when it cannot start.
    RakNet::PeerInterface* StartPeer(unsigned maxConnections = 8, unsigned incoming = 8);
    // Connects `client` to `server` and pumps until both see the connection.
    bool Connect(RakNet::PeerInterface* client, RakNet::PeerInterface* server);

    // Receives on every peer (plug-ins update there) until `done` holds; false
    // when `limitMs` passes first.
    bool PumpUntil(const std::function<bool()>& done, unsigned limitMs = 10000);
    // Pumps for a while; for checks that something does not arrive.
    void PumpFor(unsigned ms);

    const std::vector<ReceivedPacket>& Received(RakNet::PeerInterface* peer) const;
    // The first packet `peer` received with that ID, or null.
    const ReceivedPacket* Find(RakNet::PeerInterface* peer, uint8_t id) const;
    size_t Count(RakNet::PeerInterface* peer, uint8_t id) const;
    void Forget(RakNet::PeerInterface* peer);

    // Shuts the peer down and destroys it now (its received packets go too).
    void Destroy(RakNet::PeerInterface* peer);

private:
    struct Entry
    {
        RakNet::PeerInterface* peer;
        std::vector<ReceivedPacket> received;
    };
    void PumpOnce();
    Entry* EntryOf(RakNet::PeerInterface* peer);
    const Entry* EntryOf(RakNet::PeerInterface* peer) const;

    std::vector<std::unique_ptr<Entry>> m_Entries;
};

// The kit's loopback address of a started peer.
RakNet::SystemAddress AddressOf(RakNet::PeerInterface* peer);
