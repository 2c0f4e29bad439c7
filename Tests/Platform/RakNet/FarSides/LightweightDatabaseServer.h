#pragma once
// The far side of the lightweight database client, for tests: tables by
// name, each with one password for queries, updates and removals. A row
// belongs to the system that added it; only that system may change or remove
// it. A remote update may create its table (SetCreateTablesOnUpdate).
// Declare it before the peer it rides on: a peer calls its plug-ins while it
// shuts down.

#include "Platform/RakNet/DataTable.h"
#include "Platform/RakNet/PeerInterface.h"

#include <array>
#include <functional>
#include <map>
#include <string>

class LightweightDatabaseServer : public RakNet::PluginInterface
{
public:
    using RowCallback = std::function<void(const std::string& tableName, RakNet::DataTable::Row& row,
                                           const RakNet::SystemAddress& sender, bool added)>;

    RakNet::DataTable& AddTable(const std::string& name, const std::string& password = std::string());
    RakNet::DataTable* GetTable(const std::string& name);
    // A row added by the test itself, owned by `owner`.
    RakNet::DataTable::Row* AddRow(const std::string& tableName, const RakNet::SystemAddress& owner);
    void SetCreateTablesOnUpdate(bool create) { m_CreateTables = create; }
    // Runs after a remote update added or changed a row.
    void SetRowCallback(RowCallback callback) { m_OnRow = std::move(callback); }
    // The protocol version of the last query or update, and how many requests
    // were refused as malformed.
    std::array<uint8_t, 3> LastProtocolVersion() const { return m_LastVersion; }
    unsigned MalformedRequests() const { return m_Malformed; }

    RakNet::PluginReceiveResult OnReceive(RakNet::Packet* packet) override;

private:
    struct Table
    {
        std::string password;
        RakNet::DataTable table;
        std::map<uint32_t, RakNet::SystemAddress> owners;
    };

    void HandleUpdate(RakNet::BitStream& in, const RakNet::SystemAddress& sender);
    void HandleQuery(RakNet::BitStream& in, const RakNet::SystemAddress& sender);
    void HandleRemove(RakNet::BitStream& in, const RakNet::SystemAddress& sender);
    // 79 or 80 with the table name.
    void Refuse(uint8_t id, const std::string& tableName, const RakNet::SystemAddress& target);
    // The table when it exists and the password matches; else refuses and gives null.
    Table* Admit(const std::string& name, const std::string& password, const RakNet::SystemAddress& sender);

    std::map<std::string, Table> m_Tables;
    bool m_CreateTables = true;
    uint32_t m_NextRowId = 1;
    RowCallback m_OnRow;
    std::array<uint8_t, 3> m_LastVersion = {0, 0, 0};
    unsigned m_Malformed = 0;
};
