#pragma once
// Asks a NAT type detection server this peer is connected to how the path to
// this peer behaves. The server probes the peer and answers with 108 and one
// NatType byte, which reaches the caller as it came; a 108 nobody asked for,
// or from another system, is dropped. Calls come from the peer's caller thread.

#include "PeerInterface.h"

namespace RakNet
{
class NatTypeDetectionClient : public PluginInterface
{
public:
    // False when not attached or not connected to the server.
    bool DetectNATType(const SystemAddress& server);
    bool IsInProgress() const { return m_InProgress; }

    void OnDetach() override;
    PluginReceiveResult OnReceive(Packet* packet) override;
    void OnClosedConnection(const SystemAddress& address, NetGUID guid, uint8_t reason) override;

private:
    bool m_InProgress = false;
    SystemAddress m_Server;
};
}
