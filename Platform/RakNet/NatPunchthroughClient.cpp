#include "NatPunchthroughClient.h"

#include "PluginMessageIDs.h"

#include <algorithm>
#include <cstring>

namespace RakNet
{
bool NatPunchthroughClient::OpenNAT(NetGUID destination, const SystemAddress& facilitator)
{
    if (m_Peer == nullptr || !m_Peer->IsConnected(facilitator))
        return false;
    BitStream out;
    out.Write(uint8_t(kIdNatPunchthroughRequest));
    out.Write(destination.g);
    return m_Peer->Send(&out, kHighPriority, kReliableOrdered, 0, facilitator, false) != 0;
}

void NatPunchthroughClient::OnDetach()
{
    m_Punches.clear();
    PluginInterface::OnDetach();
}

void NatPunchthroughClient::Update()
{
    if (m_Peer == nullptr)
        return;
    const Time now = GetTimeMS();
    for (size_t i = 0; i < m_Punches.size();)
    {
        Punch& punch = m_Punches[i];
        if (now < punch.nextPingAt)
        {
            ++i;
            continue;
        }
        // One interval more after the last ping lets its pong arrive.
        if (punch.pingsSent == kPunchAttempts)
        {
            const Punch failed = punch;
            m_Punches.erase(m_Punches.begin() + i);
            PushOutcome(failed, false);
            continue;
        }
        m_Peer->Ping(punch.address.ToString(false).c_str(), punch.address.port, false);
        ++punch.pingsSent;
        punch.nextPingAt = now + kPunchIntervalMs;
        ++i;
    }
}

void NatPunchthroughClient::StartPunch(Packet* packet)
{
    BitStream in(packet->data, packet->length, false);
    in.IgnoreBytes(1);
    Punch punch;
    uint32_t complement = 0;
    uint8_t initiator = 0;
    if (!in.Read(punch.remote.g) || !in.Read(complement) || !in.Read(punch.address.port) || !in.Read(initiator))
        return;
    punch.address.binaryAddress = ~complement;
    punch.initiator = initiator != 0;
    auto same = [&](const Punch& p) { return p.remote == punch.remote; };
    m_Punches.erase(std::remove_if(m_Punches.begin(), m_Punches.end(), same), m_Punches.end());
    m_Punches.push_back(punch);
    Update();
}

void NatPunchthroughClient::PushOutcome(const Punch& punch, bool succeeded)
{
    BitStream out;
    if (succeeded)
    {
        out.Write(uint8_t(kIdNatPunchthroughSucceeded));
        out.Write(uint8_t(punch.initiator ? 1 : 0));
    }
    else
    {
        out.Write(uint8_t(kIdNatPunchthroughFailed));
        out.WriteBit(punch.initiator);
    }
    Packet* packet = m_Peer->AllocatePacket(unsigned(out.GetNumberOfBytesUsed()));
    if (packet == nullptr)
        return;
    std::memcpy(packet->data, out.GetData(), out.GetNumberOfBytesUsed());
    packet->bitSize = unsigned(out.GetNumberOfBitsUsed());
    packet->systemAddress = punch.address;
    packet->guid = punch.remote;
    m_Peer->PushBackPacket(packet, false);
}

PluginReceiveResult NatPunchthroughClient::OnReceive(Packet* packet)
{
    if (packet->length == 0)
        return PluginReceiveResult::kContinue;
    switch (packet->data[0])
    {
        case kIdNatTargetQuery:
        {
            // Only a system this peer is connected to stands for a facilitator.
            if (m_Peer->IsConnected(packet->systemAddress) && packet->length >= 9)
            {
                BitStream reply;
                reply.Write(uint8_t(kIdNatTargetReady));
                reply.Write(packet->data + 1, 8);
                m_Peer->Send(&reply, kHighPriority, kReliableOrdered, 0, packet->systemAddress, false);
            }
            m_Peer->DeallocatePacket(packet);
            return PluginReceiveResult::kStop;
        }
        case kIdNatPunchNow:
            if (m_Peer->IsConnected(packet->systemAddress))
                StartPunch(packet);
            m_Peer->DeallocatePacket(packet);
            return PluginReceiveResult::kStop;
        case kIdPong:
        {
            auto it = std::find_if(m_Punches.begin(), m_Punches.end(),
                                   [&](const Punch& p) { return p.address == packet->systemAddress; });
            if (it == m_Punches.end())
                return PluginReceiveResult::kContinue;
            const Punch done = *it;
            m_Punches.erase(it);
            m_Peer->DeallocatePacket(packet);
            PushOutcome(done, true);
            return PluginReceiveResult::kStop;
        }
        default:
            return PluginReceiveResult::kContinue;
    }
}
}
