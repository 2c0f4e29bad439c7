#include "LightweightDatabaseServer.h"

#include "Platform/RakNet/DatabaseRequests.h"
#include "Platform/RakNet/PluginMessageIDs.h"

#include <algorithm>

RakNet::DataTable& LightweightDatabaseServer::AddTable(const std::string& name, const std::string& password)
{
    Table& table = m_Tables[name];
    table.password = password;
    return table.table;
}

RakNet::DataTable* LightweightDatabaseServer::GetTable(const std::string& name)
{
    auto it = m_Tables.find(name);
    return it == m_Tables.end() ? nullptr : &it->second.table;
}

RakNet::DataTable::Row* LightweightDatabaseServer::AddRow(const std::string& tableName,
                                                          const RakNet::SystemAddress& owner)
{
    auto it = m_Tables.find(tableName);
    if (it == m_Tables.end())
        return nullptr;
    const uint32_t rowId = m_NextRowId++;
    it->second.owners[rowId] = owner;
    return it->second.table.AddRow(rowId);
}

void LightweightDatabaseServer::Refuse(uint8_t id, const std::string& tableName, const RakNet::SystemAddress& target)
{
    RakNet::BitStream out;
    out.Write(id);
    out.WriteCompressedString(tableName);
    m_Peer->Send(&out, RakNet::kHighPriority, RakNet::kReliableOrdered, 0, target, false);
}

LightweightDatabaseServer::Table* LightweightDatabaseServer::Admit(const std::string& name,
                                                                   const std::string& password,
                                                                   const RakNet::SystemAddress& sender)
{
    auto it = m_Tables.find(name);
    if (it == m_Tables.end())
    {
        Refuse(RakNet::kIdDatabaseUnknownTable, name, sender);
        return nullptr;
    }
    if (it->second.password != password)
    {
        Refuse(RakNet::kIdDatabaseIncorrectPassword, name, sender);
        return nullptr;
    }
    return &it->second;
}

void LightweightDatabaseServer::HandleUpdate(RakNet::BitStream& in, const RakNet::SystemAddress& sender)
{
    RakNet::DatabaseUpdateRequest request;
    if (!RakNet::ReadDatabaseRequest(in, request))
    {
        ++m_Malformed;
        return;
    }
    std::copy(request.protocolVersion, request.protocolVersion + 3, m_LastVersion.begin());
    if (m_CreateTables && m_Tables.find(request.tableName) == m_Tables.end())
        AddTable(request.tableName, request.password);
    Table* table = Admit(request.tableName, request.password, sender);
    if (table == nullptr)
        return;

    RakNet::DataTable::Row* row = nullptr;
    if (request.hasRowId)
    {
        auto owner = table->owners.find(request.rowId);
        if (owner != table->owners.end() && owner->second == sender)
            row = table->table.GetRowById(request.rowId);
    }
    else if (request.mode != RakNet::kRowAddNew)
    {
        for (const auto& [rowId, owner] : table->owners)
            if (owner == sender)
            {
                row = table->table.GetRowById(rowId);
                break;
            }
    }
    bool added = false;
    if (row == nullptr)
    {
        // A row identifier names an existing row of the sender's; one it does
        // not own is never taken over, nor made anew under that number.
        if (request.mode == RakNet::kRowUpdateExisting || request.hasRowId)
            return;
        const uint32_t rowId = m_NextRowId++;
        table->owners[rowId] = sender;
        row = table->table.AddRow(rowId);
        added = true;
    }
    for (const RakNet::DatabaseCellUpdate& cell : request.cells)
    {
        const unsigned column = table->table.AddColumn(cell.columnName, cell.columnType);
        if (table->table.GetColumn(column).type != cell.columnType)
            continue;
        row->cells[column] = cell.cellValue;
    }
    if (m_OnRow)
        m_OnRow(request.tableName, *row, sender, added);
}

void LightweightDatabaseServer::HandleQuery(RakNet::BitStream& in, const RakNet::SystemAddress& sender)
{
    RakNet::DatabaseQueryRequest request;
    if (!RakNet::ReadDatabaseRequest(in, request))
    {
        ++m_Malformed;
        return;
    }
    std::copy(request.protocolVersion, request.protocolVersion + 3, m_LastVersion.begin());
    Table* table = Admit(request.tableName, request.password, sender);
    if (table == nullptr)
        return;
    // The rows asked for (all when none are named) that pass every filter.
    std::vector<uint32_t> rows;
    for (unsigned i = 0; i < table->table.GetRowCount(); ++i)
    {
        const RakNet::DataTable::Row& row = *table->table.GetRowByIndex(i);
        if (!request.rowIds.empty() &&
            std::find(request.rowIds.begin(), request.rowIds.end(), row.rowId) == request.rowIds.end())
            continue;
        bool passes = true;
        for (const RakNet::DatabaseFilter& filter : request.filters)
        {
            const int column = table->table.ColumnIndex(filter.columnName);
            passes = passes && filter.Matches(column < 0 ? nullptr : row.GetCell(unsigned(column)));
        }
        if (passes)
            rows.push_back(row.rowId);
    }
    const uint32_t none = 0;
    RakNet::BitStream out;
    out.Write(uint8_t(RakNet::kIdDatabaseQueryReply));
    table->table.Serialize(out, request.columns.empty() ? nullptr : request.columns.data(),
                           unsigned(request.columns.size()), rows.empty() ? &none : rows.data(), unsigned(rows.size()));
    m_Peer->Send(&out, RakNet::kHighPriority, RakNet::kReliableOrdered, 0, sender, false);
}

void LightweightDatabaseServer::HandleRemove(RakNet::BitStream& in, const RakNet::SystemAddress& sender)
{
    RakNet::DatabaseRemoveRequest request;
    if (!RakNet::ReadDatabaseRequest(in, request))
    {
        ++m_Malformed;
        return;
    }
    Table* table = Admit(request.tableName, request.password, sender);
    if (table == nullptr)
        return;
    auto owner = table->owners.find(request.rowId);
    if (owner == table->owners.end() || owner->second != sender)
        return;
    table->owners.erase(owner);
    table->table.RemoveRow(request.rowId);
}

RakNet::PluginReceiveResult LightweightDatabaseServer::OnReceive(RakNet::Packet* packet)
{
    if (packet->length == 0)
        return RakNet::PluginReceiveResult::kContinue;
    const uint8_t id = packet->data[0];
    if (id != RakNet::kIdDatabaseUpdateRow && id != RakNet::kIdDatabaseQueryTable && id != RakNet::kIdDatabaseRemoveRow)
        return RakNet::PluginReceiveResult::kContinue;
    RakNet::BitStream in(packet->data, packet->length, false);
    in.IgnoreBytes(1);
    if (id == RakNet::kIdDatabaseUpdateRow)
        HandleUpdate(in, packet->systemAddress);
    else if (id == RakNet::kIdDatabaseQueryTable)
        HandleQuery(in, packet->systemAddress);
    else
        HandleRemove(in, packet->systemAddress);
    m_Peer->DeallocatePacket(packet);
    return RakNet::PluginReceiveResult::kStop;
}
