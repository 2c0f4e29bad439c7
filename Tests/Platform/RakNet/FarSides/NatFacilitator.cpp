#include "NatFacilitator.h"

#include "Platform/RakNet/PluginMessageIDs.h"

void NatFacilitator::SendGuidMessage(uint8_t id, RakNet::NetGUID guid, const RakNet::SystemAddress& target)
{
    RakNet::BitStream out;
    out.Write(id);
    out.Write(guid.g);
    m_Peer->Send(&out, RakNet::kHighPriority, RakNet::kReliableOrdered, 0, target, false);
}

void NatFacilitator::SendPunchNow(const RakNet::SystemAddress& to, RakNet::NetGUID other,
                                  const RakNet::SystemAddress& otherAddress, bool initiator)
{
    RakNet::BitStream out;
    out.Write(uint8_t(RakNet::kIdNatPunchNow));
    out.Write(other.g);
    out.Write(uint32_t(~otherAddress.binaryAddress));
    out.Write(otherAddress.port);
    out.Write(uint8_t(initiator ? 1 : 0));
    m_Peer->Send(&out, RakNet::kHighPriority, RakNet::kReliableOrdered, 0, to, false);
}

void NatFacilitator::Request(RakNet::Packet* packet)
{
    RakNet::BitStream in(packet->data, packet->length, false);
    in.IgnoreBytes(1);
    RakNet::NetGUID target;
    if (!in.Read(target.g))
        return;
    const RakNet::SystemAddress targetAddress = m_Peer->GetSystemAddressFromGuid(target);
    if (target == packet->guid || targetAddress.IsUnassigned() || !m_Peer->IsConnected(targetAddress))
    {
        SendGuidMessage(RakNet::kIdNatTargetNotConnected, target, packet->systemAddress);
        return;
    }
    m_Pending.push_back({packet->guid, packet->systemAddress, target, targetAddress, RakNet::GetTimeMS()});
    SendGuidMessage(RakNet::kIdNatTargetQuery, packet->guid, targetAddress);
}

void NatFacilitator::TargetReady(RakNet::Packet* packet)
{
    RakNet::BitStream in(packet->data, packet->length, false);
    in.IgnoreBytes(1);
    RakNet::NetGUID initiator;
    if (!in.Read(initiator.g))
        return;
    for (auto it = m_Pending.begin(); it != m_Pending.end(); ++it)
        if (it->initiator == initiator && it->targetAddress == packet->systemAddress)
        {
            const Pending pending = *it;
            m_Pending.erase(it);
            if (!m_Peer->IsConnected(pending.initiatorAddress))
                return;
            SendPunchNow(pending.initiatorAddress, pending.target, pending.targetAddress, true);
            SendPunchNow(pending.targetAddress, pending.initiator, pending.initiatorAddress, false);
            return;
        }
}

void NatFacilitator::Update()
{
    const RakNet::Time now = RakNet::GetTimeMS();
    for (size_t i = 0; i < m_Pending.size();)
        if (now - m_Pending[i].since > kTargetSilenceMs)
        {
            const Pending lost = m_Pending[i];
            m_Pending.erase(m_Pending.begin() + i);
            SendGuidMessage(RakNet::kIdNatConnectionToTargetLost, lost.target, lost.initiatorAddress);
        }
        else
            ++i;
}

RakNet::PluginReceiveResult NatFacilitator::OnReceive(RakNet::Packet* packet)
{
    if (packet->length == 0)
        return RakNet::PluginReceiveResult::kContinue;
    if (packet->data[0] == RakNet::kIdNatPunchthroughRequest)
        Request(packet);
    else if (packet->data[0] == RakNet::kIdNatTargetReady)
        TargetReady(packet);
    else
        return RakNet::PluginReceiveResult::kContinue;
    m_Peer->DeallocatePacket(packet);
    return RakNet::PluginReceiveResult::kStop;
}

void NatFacilitator::OnClosedConnection(const RakNet::SystemAddress& address, RakNet::NetGUID, uint8_t)
{
    for (size_t i = 0; i < m_Pending.size();)
    {
        const Pending pending = m_Pending[i];
        if (pending.targetAddress == address || pending.initiatorAddress == address)
        {
            m_Pending.erase(m_Pending.begin() + i);
            if (pending.targetAddress == address)
                SendGuidMessage(RakNet::kIdNatConnectionToTargetLost, pending.target, pending.initiatorAddress);
        }
        else
            ++i;
    }
}
