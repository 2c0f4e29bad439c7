// Bytes a database server, a facilitator or a NAT type server can send: a
// table read from them keeps every cell inside the bytes and serializes back
// to itself; the database requests read or refuse them whole; the
// punchthrough and NAT type plug-ins take them as packets from a connected
// system without reading past them (datagrams to anyone but that system are
// dropped, so a punch the bytes ask for goes nowhere).
#include "Platform/RakNet/DataTable.h"
#include "Platform/RakNet/DatabaseRequests.h"
#include "Platform/RakNet/MessageIdentifiers.h"
#include "Platform/RakNet/NatPunchthroughClient.h"
#include "Platform/RakNet/NatTypeDetectionClient.h"
#include "Platform/RakNet/PluginMessageIDs.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Two real peers in one process, connected over loopback once and kept for all inputs. Each input
// first goes through the table and request readers, which need no connection. If the peers did
// connect, the same bytes are then wrapped as packets that seem to come from the partner and
// handed straight to two freshly attached plug-ins. The plug-ins live for a single input, while
// the peers and their connection carry over to the next.
struct ConnectedPeers
{
    RakNet::PeerInterface* self = RakNet::PeerFactory::GetInstance();
    RakNet::PeerInterface* other = RakNet::PeerFactory::GetInstance();
    bool connected = false;

    ConnectedPeers()
    {
        RakNet::SocketDescriptor socket(0);
        // An early return leaves connected false; since the object is built once, the plug-in half
        // is then skipped for the rest of the run.
        if (self->Startup(2, 1, &socket, 1) != RakNet::StartupResult::kStarted ||
            other->Startup(2, 1, &socket, 1) != RakNet::StartupResult::kStarted)
            return;
        other->SetMaximumIncomingConnections(2);
        const RakNet::SystemAddress partner = other->GetInternalID();
        // The hook outlives this constructor, so it holds its own copy of the partner address. It
        // is in place before Connect, and datagrams to the partner still pass.
        self->SetDatagramHook([partner](const RakNet::SystemAddress& to, const uint8_t*, size_t) {
            return RakNet::DatagramFate{to != partner, 0};
        });
        if (self->Connect("127.0.0.1", partner.port, nullptr, 0) != RakNet::ConnectResult::kStarted)
            return;
        const RakNet::Time end = RakNet::GetTimeMS() + 10000;
        while (!connected && RakNet::GetTimeMS() < end)
        {
            // Both queues are emptied while waiting, so packets announcing the connection do not
            // pile up or reach a later input.
            Drain(self);
            Drain(other);
            connected = self->IsConnected(partner);
            RakNet::SleepMS(1);
        }
    }
    static void Drain(RakNet::PeerInterface* peer)
    {
        while (RakNet::Packet* packet = peer->Receive())
            peer->DeallocatePacket(packet);
    }
};

void CheckTable(const uint8_t* data, size_t size)
{
    RakNet::DataTable table;
    if (!table.Deserialize(data, size))
    {
        // A refused table must be left empty, with no columns or rows from the part that was read
        // before the failure.
        if (table.GetColumnCount() != 0 || table.GetRowCount() != 0)
            std::abort();
        return;
    }
    for (unsigned r = 0; r < table.GetRowCount(); ++r)
        for (unsigned c = 0; c < table.GetColumnCount(); ++c)
            if (table.GetRowByIndex(r)->GetCell(c)->GetLength() > size)
                std::abort();
    RakNet::BitStream again;
    table.Serialize(again);
    RakNet::DataTable back;
    // The shape is compared before the cells, because the loops below index the second table with
    // the first one's counts.
    if (!back.Deserialize(again.GetData(), again.GetNumberOfBytesUsed()) ||
        back.GetRowCount() != table.GetRowCount() || back.GetColumnCount() != table.GetColumnCount())
        std::abort();
    for (unsigned r = 0; r < table.GetRowCount(); ++r)
        for (unsigned c = 0; c < table.GetColumnCount(); ++c)
            if (*back.GetRowByIndex(r)->GetCell(c) != *table.GetRowByIndex(r)->GetCell(c))
                std::abort();
}

// Whether the request was accepted does not matter here; what is checked is that the read
// position, counted in bits, stays within the input: at most 72 for 9 bytes.
template <typename Request>
void CheckRequest(const uint8_t* data, size_t size)
{
    RakNet::BitStream in(data, size, false);
    Request request;
    RakNet::ReadDatabaseRequest(in, request);
    if (in.GetReadOffset() > size * 8)
        std::abort();
}

// Each call makes its own packet, so one plug-in cannot see what another did to the bytes. The
// packet comes from the peer and goes back to it when the plug-in lets it continue; on another
// result Feed leaves it alone. Update then runs so that work the packet started is carried on.
void Feed(RakNet::PeerInterface* peer, RakNet::PluginInterface& plugin, const RakNet::SystemAddress& from,
          RakNet::NetGUID guid, const uint8_t* data, size_t size)
{
    RakNet::Packet* packet = peer->AllocatePacket(unsigned(size));
    std::memcpy(packet->data, data, size);
    packet->systemAddress = from;
    packet->guid = guid;
    if (plugin.OnReceive(packet) == RakNet::PluginReceiveResult::kContinue)
        peer->DeallocatePacket(packet);
    plugin.Update();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    CheckTable(data, size);
    CheckRequest<RakNet::DatabaseUpdateRequest>(data, size);
    CheckRequest<RakNet::DatabaseQueryRequest>(data, size);
    CheckRequest<RakNet::DatabaseRemoveRequest>(data, size);

    static ConnectedPeers peers;
    // An empty input has no message id byte for a plug-in to look at.
    if (!peers.connected || size == 0)
        return 0;
    const RakNet::SystemAddress partner = peers.other->GetInternalID();
    const RakNet::NetGUID partnerGuid = peers.other->GetMyGUID();
    RakNet::NatPunchthroughClient punch;
    RakNet::NatTypeDetectionClient detector;
    peers.self->AttachPlugin(&punch);
    peers.self->AttachPlugin(&detector);
    // Starts a detection towards the partner first, so the bytes meet a detector with a request
    // under way.
    detector.DetectNATType(partner);
    Feed(peers.self, punch, partner, partnerGuid, data, size);
    Feed(peers.self, detector, partner, partnerGuid, data, size);
    // The plug-ins are locals and the peers are static, so both must be detached before this
    // function returns or the peer would keep pointers to dead objects.
    peers.self->DetachPlugin(&punch);
    peers.self->DetachPlugin(&detector);
    ConnectedPeers::Drain(peers.self);
    ConnectedPeers::Drain(peers.other);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    RakNet::DataTable table;
    table.AddColumn("Game name", RakNet::CellType::kString);
    table.AddColumn("IP address", RakNet::CellType::kBinary);
    table.AddColumn("Port", RakNet::CellType::kNumeric);
    RakNet::DataTable::Row* row = table.AddRow(7);
    row->GetCell(0)->SetString("Room");
    // The text has 8 characters and is padded with 8 zeros to the 16 bytes given as the length.
    row->GetCell(1)->SetBinary("10.0.0.7\0\0\0\0\0\0\0\0", 16);
    row->GetCell(2)->SetNumeric(25000);
    // Only the second cell of this row is set, so the seed also holds cells that were left as
    // created.
    table.AddRow(8)->GetCell(1)->SetBinary("1234567890abcdefghij", 20);
    RakNet::BitStream tableBits;
    tableBits.Write(uint8_t(RakNet::kIdDatabaseQueryReply));
    table.Serialize(tableBits);

    RakNet::DatabaseUpdateRequest update;
    update.tableName = "Race";
    update.cells.resize(1);
    update.cells[0].columnName = "Port";
    update.cells[0].cellValue.SetNumeric(1);
    RakNet::BitStream updateBits;
    RakNet::WriteDatabaseRequest(updateBits, update);

    RakNet::BitStream punchNow;
    punchNow.Write(uint8_t(RakNet::kIdNatPunchNow));
    punchNow.Write(uint64_t(99));
    // The address value is written with its bits flipped: 0x0100007F becomes 0xFEFFFF80.
    punchNow.Write(uint32_t(~0x0100007Fu));
    punchNow.Write(uint16_t(9));
    punchNow.Write(uint8_t(1));

    const auto bytesOf = [](const RakNet::BitStream& bits) {
        return std::string(reinterpret_cast<const char*>(bits.GetData()), bits.GetNumberOfBytesUsed());
    };
    // The table goes in twice: without its id byte, as CheckTable reads it from byte 0, and with
    // the id in front.
    return SaveFuzzSeeds(folder, {
                                     bytesOf(tableBits).substr(1),
                                     bytesOf(tableBits),
                                     bytesOf(updateBits),
                                     bytesOf(punchNow),
                                     FuzzBytes("\x52\x00\x00\x00\x00\x00\x00\x00\x05"),
                                     FuzzBytes("\x6c\x03"),
                                     FuzzBytes("\x1c\x00\x00\x00\x00\x00\x00\x00\x01"),
                                 });
}
