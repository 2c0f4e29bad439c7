#include "Tests/Runtime/Network/FarSides/MasterServerFarSide.h"

namespace
{
const char* const kOwnColumns[] = {"Row", "System address", "Last ping", "Updated"};
const RakNet::CellType kOwnTypes[] = {RakNet::CellType::kNumeric, RakNet::CellType::kString, RakNet::CellType::kNumeric,
                                      RakNet::CellType::kNumeric};
const char* const kHostColumns[] = {"NAT", "Game name", "Connected players", "Player limit", "Password protected",
                                    "IP address", "Port", "Comment", "Identifier"};
const RakNet::CellType kHostTypes[] = {RakNet::CellType::kNumeric, RakNet::CellType::kString, RakNet::CellType::kNumeric,
                                       RakNet::CellType::kNumeric, RakNet::CellType::kNumeric, RakNet::CellType::kBinary,
                                       RakNet::CellType::kNumeric, RakNet::CellType::kString, RakNet::CellType::kString};
}

MasterServerFarSide::MasterServerFarSide()
{
    m_Peer.peer->AttachPlugin(&m_Database);
    m_Database.SetCreateTablesOnUpdate(false);
    m_Database.SetRowCallback([this](const std::string&, RakNet::DataTable::Row& row, const RakNet::SystemAddress& sender,
                                     bool added) {
        updates.push_back({row.rowId, added, sender});
        if (!added)
            return;
        row.cells[0].SetNumeric(row.rowId);
        row.cells[1].SetString(sender.ToString());
        row.cells[12].SetString("host-" + std::to_string(row.rowId));
        RakNet::BitStream answer;
        answer.Write(uint8_t(200));
        answer.Write(uint32_t(row.rowId));
        m_Peer.peer->Send(&answer, RakNet::kHighPriority, RakNet::kReliableOrdered, 0, sender, false);
    });
}

RakNet::DataTable& MasterServerFarSide::AddGameType(const std::string& gameType)
{
    RakNet::DataTable& table = m_Database.AddTable(gameType);
    for (size_t i = 0; i < 4; ++i)
        table.AddColumn(kOwnColumns[i], kOwnTypes[i]);
    for (size_t i = 0; i < 9; ++i)
        table.AddColumn(kHostColumns[i], kHostTypes[i]);
    return table;
}

RakNet::DataTable::Row* MasterServerFarSide::AddRow(const std::string& gameType)
{
    return m_Database.AddRow(gameType, RakNet::kUnassignedSystemAddress);
}

bool MasterServerFarSide::Send(const std::vector<uint8_t>& bytes, const RakNet::SystemAddress& target)
{
    return m_Peer.peer->Send(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()), RakNet::kHighPriority,
                             RakNet::kReliableOrdered, 0, target, false) != 0;
}
