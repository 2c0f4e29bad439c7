#include "Platform/RakNet/LightweightDatabaseClient.h"
#include "Platform/RakNet/MessageIdentifiers.h"
#include "Tests/Platform/RakNet/DatabaseReference.h"
#include "Tests/Platform/RakNet/FarSides/LightweightDatabaseServer.h"
#include "Tests/Platform/RakNet/PeerTestSupport.h"

#include <gtest/gtest.h>

using RakNet::CellType;
using RakNet::DatabaseCellUpdate;
using RakNet::DataTable;

namespace
{
const uint8_t kVersion[3] = {2, 0, 0};

// The eight cells a game host sends for its row.
std::vector<DatabaseCellUpdate> HostCells(int players, const std::string& comment)
{
    std::vector<DatabaseCellUpdate> cells(8);
    const char* names[] = {"NAT", "Game name", "Connected players", "Player limit", "Password protected",
                           "IP address", "Port", "Comment"};
    const CellType types[] = {CellType::kNumeric, CellType::kString, CellType::kNumeric, CellType::kNumeric,
                              CellType::kNumeric, CellType::kBinary, CellType::kNumeric, CellType::kString};
    for (int i = 0; i < 8; ++i)
    {
        cells[i].columnName = names[i];
        cells[i].columnType = types[i];
    }
    cells[0].cellValue.SetNumeric(0);
    cells[1].cellValue.SetString("Room");
    cells[2].cellValue.SetNumeric(players);
    cells[3].cellValue.SetNumeric(9);
    cells[4].cellValue.SetNumeric(1);
    cells[5].cellValue.SetBinary("10.0.0.7\0\0\0\0\0\0\0\0", 16);
    cells[6].cellValue.SetNumeric(25000);
    cells[7].cellValue.SetString(comment);
    return cells;
}

class LightweightDatabase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(serverPeer.started && clientPeer.started && otherPeer.started);
        serverPeer.peer->AttachPlugin(&server);
        clientPeer.peer->AttachPlugin(&client);
        otherPeer.peer->AttachPlugin(&other);
        server.SetRowCallback([this](const std::string& table, DataTable::Row& row, const RakNet::SystemAddress& from,
                                     bool added) {
            updates.push_back({table, row.rowId, from, added});
        });
        ASSERT_TRUE(ConnectPeers(clientPeer, serverPeer));
        ASSERT_TRUE(ConnectPeers(otherPeer, serverPeer));
    }

    bool Pump(const std::function<bool()>& condition)
    {
        return PumpUntil({&serverPeer, &clientPeer, &otherPeer}, condition);
    }
    bool SendHostRow(RakNet::LightweightDatabaseClient& from, int players, const std::string& comment,
                     bool hasRowId = false, uint32_t rowId = 0)
    {
        const std::vector<DatabaseCellUpdate> cells = HostCells(players, comment);
        return from.UpdateRow(kVersion, "Race", nullptr, RakNet::kRowUpdateOrAdd, hasRowId, rowId, cells.data(),
                              unsigned(cells.size()), serverPeer.Address(), false);
    }
    // Queries the table from the client and reads the answer's table.
    bool QueryTable(const char* table, const char* password, DataTable& result)
    {
        const size_t before = clientPeer.Count(RakNet::kIdDatabaseQueryReply);
        if (!client.QueryTable(kVersion, table, password, nullptr, 0, nullptr, 0, nullptr, 0, serverPeer.Address(), false))
            return false;
        if (!Pump([&] { return clientPeer.Count(RakNet::kIdDatabaseQueryReply) > before; }))
            return false;
        const ReceivedPacket* reply = nullptr;
        for (const ReceivedPacket& packet : clientPeer.received)
            if (packet.id() == RakNet::kIdDatabaseQueryReply)
                reply = &packet;
        return result.Deserialize(reply->bytes.data() + 1, reply->bytes.size() - 1);
    }

    struct Update
    {
        std::string table;
        uint32_t rowId;
        RakNet::SystemAddress from;
        bool added;
    };

    // The plug-ins outlive the peers, which call them while shutting down.
    LightweightDatabaseServer server;
    RakNet::LightweightDatabaseClient client;
    RakNet::LightweightDatabaseClient other;
    std::vector<Update> updates;
    TestPeer serverPeer;
    TestPeer clientPeer;
    TestPeer otherPeer;
};
}

TEST_F(LightweightDatabase, HostRowComesBackInTheQueryWithEveryCell)
{
    ASSERT_TRUE(SendHostRow(client, 3, "first"));
    ASSERT_TRUE(Pump([&] { return updates.size() == 1; }));
    EXPECT_EQ("Race", updates[0].table);
    EXPECT_TRUE(updates[0].added);
    EXPECT_EQ(clientPeer.Address(), updates[0].from);
    EXPECT_EQ((std::array<uint8_t, 3>{2, 0, 0}), server.LastProtocolVersion());

    DataTable table;
    ASSERT_TRUE(QueryTable("Race", "", table));
    ASSERT_EQ(1u, table.GetRowCount());
    ASSERT_EQ(8u, table.GetColumnCount());
    const DataTable::Row* row = table.GetRowByIndex(0);
    EXPECT_EQ(updates[0].rowId, row->rowId);
    const std::vector<DatabaseCellUpdate> sent = HostCells(3, "first");
    for (unsigned i = 0; i < 8; ++i)
    {
        EXPECT_EQ(sent[i].columnName, table.GetColumn(i).name);
        EXPECT_TRUE(sent[i].cellValue == *row->GetCell(i)) << sent[i].columnName;
    }
    EXPECT_EQ(16.0, row->GetCell(5)->GetNumeric());
}

// A host's later updates change its own row; another system can neither take
// that row over by its identifier nor remove it.
TEST_F(LightweightDatabase, RowsBelongToTheSystemThatAddedThem)
{
    ASSERT_TRUE(SendHostRow(client, 3, "first"));
    ASSERT_TRUE(Pump([&] { return updates.size() == 1; }));
    const uint32_t rowId = updates[0].rowId;

    ASSERT_TRUE(SendHostRow(client, 4, "second", true, rowId));
    ASSERT_TRUE(SendHostRow(client, 5, "third"));
    ASSERT_TRUE(Pump([&] { return updates.size() == 3; }));
    EXPECT_FALSE(updates[1].added);
    EXPECT_FALSE(updates[2].added);
    EXPECT_EQ(rowId, updates[2].rowId);

    ASSERT_TRUE(SendHostRow(other, 7, "taken over", true, rowId));
    ASSERT_TRUE(other.RemoveRow("Race", "", rowId, serverPeer.Address(), false));
    ASSERT_TRUE(SendHostRow(other, 8, "own"));
    ASSERT_TRUE(Pump([&] { return updates.size() == 4; }));
    EXPECT_TRUE(updates[3].added);
    EXPECT_EQ(otherPeer.Address(), updates[3].from);

    DataTable table;
    ASSERT_TRUE(QueryTable("Race", "", table));
    ASSERT_EQ(2u, table.GetRowCount());
    EXPECT_EQ(5.0, table.GetRowById(rowId)->GetCell(2)->GetNumeric());
    EXPECT_STREQ("third", table.GetRowById(rowId)->GetCell(7)->GetBytes());

    ASSERT_TRUE(client.RemoveRow("Race", "", rowId, serverPeer.Address(), false));
    ASSERT_TRUE(Pump([&] { return server.GetTable("Race")->GetRowCount() == 1; }));
    EXPECT_EQ(nullptr, server.GetTable("Race")->GetRowById(rowId));
}

// A server that keeps columns of its own before and after the host's: the
// host's cells land in the columns of their names, and the server's callback
// fills the rest, so a query shows each at its fixed index.
TEST_F(LightweightDatabase, ServerColumnsAroundTheHostCellsKeepTheirPlaces)
{
    DataTable& table = server.AddTable("Race");
    const char* own[] = {"Row", "Address", "Updated", "Pings"};
    for (const char* name : own)
        table.AddColumn(name, CellType::kNumeric);
    for (const DatabaseCellUpdate& cell : HostCells(0, ""))
        table.AddColumn(cell.columnName, cell.columnType);
    table.AddColumn("Identifier", CellType::kString);
    server.SetRowCallback([&](const std::string&, DataTable::Row& row, const RakNet::SystemAddress& from, bool) {
        row.GetCell(0)->SetNumeric(row.rowId);
        row.GetCell(1)->SetNumeric(from.port);
        row.GetCell(12)->SetString(std::to_string(row.rowId));
        updates.push_back({"Race", row.rowId, from, true});
    });

    ASSERT_TRUE(SendHostRow(client, 2, "note"));
    ASSERT_TRUE(Pump([&] { return updates.size() == 1; }));
    DataTable result;
    ASSERT_TRUE(QueryTable("Race", "", result));
    ASSERT_EQ(13u, result.GetColumnCount());
    const DataTable::Row* row = result.GetRowByIndex(0);
    EXPECT_EQ(double(clientPeer.Port()), row->GetCell(1)->GetNumeric());
    EXPECT_TRUE(row->GetCell(3)->IsEmpty());
    EXPECT_EQ(0.0, row->GetCell(4)->GetNumeric());
    EXPECT_STREQ("Room", row->GetCell(5)->GetBytes());
    EXPECT_EQ(2.0, row->GetCell(6)->GetNumeric());
    EXPECT_EQ(16u, row->GetCell(9)->GetLength());
    EXPECT_EQ(25000.0, row->GetCell(10)->GetNumeric());
    EXPECT_STREQ("note", row->GetCell(11)->GetBytes());
    EXPECT_EQ(std::to_string(updates[0].rowId), row->GetCell(12)->GetBytes());
    EXPECT_EQ(nullptr, row->GetCell(13));
}

TEST_F(LightweightDatabase, QueryAsksForColumnsAndRows)
{
    ASSERT_TRUE(SendHostRow(client, 3, "a"));
    ASSERT_TRUE(SendHostRow(other, 4, "b"));
    ASSERT_TRUE(Pump([&] { return updates.size() == 2; }));
    const char* columns[] = {"Comment", "Port"};
    const uint32_t rows[] = {updates[1].rowId};
    ASSERT_TRUE(client.QueryTable(kVersion, "Race", "", columns, 2, nullptr, 0, rows, 1, serverPeer.Address(), false));
    ASSERT_TRUE(Pump([&] { return clientPeer.Count(RakNet::kIdDatabaseQueryReply) == 1; }));
    const ReceivedPacket* reply = clientPeer.First(RakNet::kIdDatabaseQueryReply);
    DataTable table;
    ASSERT_TRUE(table.Deserialize(reply->bytes.data() + 1, reply->bytes.size() - 1));
    EXPECT_EQ("column 436f6d6d656e74 1\ncolumn 506f7274 0\nrow " + std::to_string(updates[1].rowId) +
                  "\n str 62\n num 40d86a0000000000\n",
              DumpTable(table));
}

// Rows come back when they pass every filter; a filter on a column the
// table lacks sees an empty cell.
TEST_F(LightweightDatabase, QueryFiltersRows)
{
    ASSERT_TRUE(SendHostRow(client, 3, "a"));
    ASSERT_TRUE(SendHostRow(other, 4, "b"));
    ASSERT_TRUE(Pump([&] { return updates.size() == 2; }));
    const uint32_t mine = updates[0].rowId, theirs = updates[1].rowId;

    const auto number = [](const char* column, RakNet::FilterOperation operation, double value) {
        RakNet::DatabaseFilter filter{column, CellType::kNumeric, operation, {}};
        filter.cellValue.SetNumeric(value);
        return filter;
    };
    const auto text = [](const char* column, RakNet::FilterOperation operation, const char* value) {
        RakNet::DatabaseFilter filter{column, CellType::kString, operation, {}};
        if (value)
            filter.cellValue.SetString(value);
        return filter;
    };
    struct Case
    {
        const char* what;
        std::vector<RakNet::DatabaseFilter> filters;
        std::vector<uint32_t> rows;
    };
    const Case cases[] = {
        {"greater than", {number("Connected players", RakNet::kFilterGreaterThan, 3)}, {theirs}},
        {"greater or equal", {number("Connected players", RakNet::kFilterGreaterOrEqual, 3)}, {mine, theirs}},
        {"two filters", {text("Game name", RakNet::kFilterEqual, "Room"), number("Connected players", RakNet::kFilterLessThan, 4)},
         {mine}},
        {"text not equal", {text("Comment", RakNet::kFilterNotEqual, "a")}, {theirs}},
        {"text order", {text("Comment", RakNet::kFilterLessOrEqual, "a")}, {mine}},
        {"set cells are not empty", {text("Comment", RakNet::kFilterIsEmpty, nullptr)}, {}},
        {"unknown column is empty", {text("Nothing", RakNet::kFilterIsEmpty, nullptr)}, {mine, theirs}},
        {"unknown column equals nothing", {number("Nothing", RakNet::kFilterEqual, 0)}, {}},
        {"type differing from the column's", {text("Port", RakNet::kFilterEqual, "25000")}, {}},
    };
    for (const Case& c : cases)
    {
        clientPeer.received.clear();
        ASSERT_TRUE(client.QueryTable(kVersion, "Race", "", nullptr, 0, c.filters.data(), unsigned(c.filters.size()),
                                      nullptr, 0, serverPeer.Address(), false)) << c.what;
        ASSERT_TRUE(Pump([&] { return clientPeer.Count(RakNet::kIdDatabaseQueryReply) == 1; })) << c.what;
        const ReceivedPacket* reply = clientPeer.First(RakNet::kIdDatabaseQueryReply);
        DataTable table;
        ASSERT_TRUE(table.Deserialize(reply->bytes.data() + 1, reply->bytes.size() - 1)) << c.what;
        std::vector<uint32_t> rows;
        for (unsigned i = 0; i < table.GetRowCount(); ++i)
            rows.push_back(table.GetRowByIndex(i)->rowId);
        EXPECT_EQ(c.rows, rows) << c.what;
    }
}

// An unknown table gives 79 and a wrong password 80, each with the table's name.
TEST_F(LightweightDatabase, RefusalsNameTheTable)
{
    server.AddTable("Locked", "secret");
    server.SetCreateTablesOnUpdate(false);
    struct Case
    {
        const char* what;
        std::function<bool()> send;
        uint8_t id;
        const char* table;
    };
    const std::vector<DatabaseCellUpdate> cells = HostCells(1, "x");
    const Case cases[] = {
        {"query of an unknown table",
         [&] { return client.QueryTable(kVersion, "Nowhere", "", nullptr, 0, nullptr, 0, nullptr, 0, serverPeer.Address(), false); },
         RakNet::kIdDatabaseUnknownTable, "Nowhere"},
        {"update of an unknown table without creation",
         [&] { return client.UpdateRow(kVersion, "New", "", RakNet::kRowUpdateOrAdd, false, 0, cells.data(), 8,
                                       serverPeer.Address(), false); },
         RakNet::kIdDatabaseUnknownTable, "New"},
        {"query with a wrong password",
         [&] { return client.QueryTable(kVersion, "Locked", "guess", nullptr, 0, nullptr, 0, nullptr, 0, serverPeer.Address(), false); },
         RakNet::kIdDatabaseIncorrectPassword, "Locked"},
        {"update with no password",
         [&] { return client.UpdateRow(kVersion, "Locked", nullptr, RakNet::kRowAddNew, false, 0, cells.data(), 8,
                                       serverPeer.Address(), false); },
         RakNet::kIdDatabaseIncorrectPassword, "Locked"},
        {"removal with a wrong password",
         [&] { return client.RemoveRow("Locked", "Secret", 1, serverPeer.Address(), false); },
         RakNet::kIdDatabaseIncorrectPassword, "Locked"},
    };
    for (const Case& c : cases)
    {
        clientPeer.received.clear();
        ASSERT_TRUE(c.send()) << c.what;
        ASSERT_TRUE(Pump([&] { return clientPeer.Count(c.id) == 1; })) << c.what;
        RakNet::BitStream in(clientPeer.First(c.id)->bytes.data(), clientPeer.First(c.id)->bytes.size(), false);
        in.IgnoreBytes(1);
        std::string name;
        ASSERT_TRUE(in.ReadCompressedString(name)) << c.what;
        EXPECT_EQ(c.table, name) << c.what;
    }
    EXPECT_EQ(0u, server.GetTable("Locked")->GetRowCount());
    EXPECT_EQ(nullptr, server.GetTable("New"));
    EXPECT_TRUE(updates.empty());

    DataTable table;
    ASSERT_TRUE(QueryTable("Locked", "secret", table));
    EXPECT_EQ(0u, table.GetRowCount());
}

TEST(LightweightDatabaseClient, SendsNothingWhenDetached)
{
    RakNet::LightweightDatabaseClient client;
    const RakNet::SystemAddress server("127.0.0.1", 23466);
    EXPECT_FALSE(client.QueryTable(kVersion, "Race", "", nullptr, 0, nullptr, 0, nullptr, 0, server, false));
    EXPECT_FALSE(client.RemoveRow("Race", "", 1, server, false));
    EXPECT_FALSE(client.UpdateRow(kVersion, "Race", "", RakNet::kRowUpdateOrAdd, false, 0, nullptr, 0, server, false));
}
