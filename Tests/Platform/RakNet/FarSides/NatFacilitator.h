#pragma once
// The far side of the NAT punchthrough client, for tests: a facilitator
// riding on a started peer that both sides are connected to. It answers an
// open request with 69 when the target is not connected, asks the target's
// plug-in whether it is there, and once it answers tells both sides each
// other's address. A target that goes away (or stays silent for
// kTargetSilenceMs) before answering gives the initiator 71.
// Declare it before the peer it rides on: a peer calls its plug-ins while it
// shuts down.

#include "Platform/RakNet/PeerInterface.h"

#include <vector>

class NatFacilitator : public RakNet::PluginInterface
{
public:
    static const unsigned kTargetSilenceMs = 5000;

    size_t PendingCount() const { return m_Pending.size(); }

    void Update() override;
    RakNet::PluginReceiveResult OnReceive(RakNet::Packet* packet) override;
    void OnClosedConnection(const RakNet::SystemAddress& address, RakNet::NetGUID guid, uint8_t reason) override;

private:
    struct Pending
    {
        RakNet::NetGUID initiator;
        RakNet::SystemAddress initiatorAddress;
        RakNet::NetGUID target;
        RakNet::SystemAddress targetAddress;
        RakNet::Time since = 0;
    };

    void Request(RakNet::Packet* packet);
    void TargetReady(RakNet::Packet* packet);
    void SendGuidMessage(uint8_t id, RakNet::NetGUID guid, const RakNet::SystemAddress& target);
    void SendPunchNow(const RakNet::SystemAddress& to, RakNet::NetGUID other, const RakNet::SystemAddress& otherAddress,
                      bool initiator);

    std::vector<Pending> m_Pending;
};
