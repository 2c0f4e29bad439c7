#pragma once
// Opens a path to another peer through a facilitator both are connected to.
// The initiator asks the facilitator (OpenNAT); the facilitator checks that
// the target is connected, asks the target's plug-in whether it is there and
// then tells both sides each other's address. Each side then pings the other
// (the kit's unconnected ping) until a pong comes back or the attempts run out.
// The outcome reaches the caller as a packet:
//   69  the target is not connected to the facilitator (u64 target GUID; from the facilitator)
//   71  the facilitator lost the target before the punch began (u64 target GUID)
//   73  no pong came back: one bit, set on the initiator's side; the packet's
//       GUID and address are the other side's
//   74  a pong came back: one byte, 1 on the initiator's side; the packet's
//       address is where the other side answers, so the initiator connects there
// Both sides need the plug-in attached. Calls come from the peer's caller thread.

#include "PeerInterface.h"

#include <vector>

namespace RakNet
{
class NatPunchthroughClient : public PluginInterface
{
public:
    static const unsigned kPunchAttempts = 20;
    static const unsigned kPunchIntervalMs = 100;

    // False when not attached or not connected to the facilitator.
    bool OpenNAT(NetGUID destination, const SystemAddress& facilitator);

    void OnDetach() override;
    void Update() override;
    PluginReceiveResult OnReceive(Packet* packet) override;

private:
    struct Punch
    {
        NetGUID remote;
        SystemAddress address;
        bool initiator = false;
        unsigned pingsSent = 0;
        Time nextPingAt = 0;
    };

    void StartPunch(Packet* packet);
    void PushOutcome(const Punch& punch, bool succeeded);

    std::vector<Punch> m_Punches;
};
}
