#pragma once
// The far side of the NAT type detection client, for tests. On a request it
// pings the client from a peer of its own on another port: a pong means the
// client takes datagrams from anyone (kNatTypeNone); none within
// kProbeWaitMs means only the systems it sent to get through
// (kNatTypePortRestricted). ForceAnswer makes it answer one byte as it is.
// Declare it before the peer it rides on: a peer calls its plug-ins while it
// shuts down.

#include "Platform/RakNet/PeerInterface.h"

#include <optional>
#include <vector>

class NatTypeServer : public RakNet::PluginInterface
{
public:
    static const unsigned kProbeWaitMs = 3000;

    ~NatTypeServer() override;

    void ForceAnswer(uint8_t type) { m_Forced = type; }
    // The probe's port once a probe has run, else 0.
    uint16_t ProbePort() const;

    void Update() override;
    RakNet::PluginReceiveResult OnReceive(RakNet::Packet* packet) override;

private:
    struct Probe
    {
        RakNet::SystemAddress client;
        RakNet::Time since = 0;
    };

    bool StartProbePeer();
    void Answer(const RakNet::SystemAddress& client, uint8_t type);

    std::optional<uint8_t> m_Forced;
    RakNet::PeerInterface* m_ProbePeer = nullptr;
    std::vector<Probe> m_Probes;
};
