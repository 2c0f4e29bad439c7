#pragma once
// The far side of the connection tester, for tests: a kit peer that answers
// NAT-type detection requests (NatTypeServer) and takes the 253 request for a
// connect-back: it connects from its own address to the port asked for, or
// refuses with 254, or stays silent. Pump it each frame.

#include "Tests/Platform/RakNet/FarSides/NatTypeServer.h"
#include "Tests/Platform/RakNet/PeerTestSupport.h"

#include <vector>

class ConnectionTesterService
{
public:
    enum class Mode
    {
        kConnectBack,
        kRefuse,
        kSilent,
    };

    ConnectionTesterService();

    void SetMode(Mode mode) { m_Mode = mode; }
    NatTypeServer& NatTypes() { return m_NatTypes; }
    TestPeer& Peer() { return m_Peer; }
    RakNet::SystemAddress Address() const { return m_Peer.Address(); }

    void Pump();

    // Every 253 request as it came, whole.
    std::vector<std::vector<uint8_t>> requests;

private:
    Mode m_Mode = Mode::kConnectBack;
    // Before the peer: a peer calls its plug-ins while it shuts down.
    NatTypeServer m_NatTypes;
    TestPeer m_Peer;
};
