#include "Platform/RakNet/DatabaseRequests.h"
#include "Platform/RakNet/PluginMessageIDs.h"
#include "Tests/Platform/RakNet/DatabaseReference.h"

#include <gtest/gtest.h>

using RakNet::CellType;

namespace
{
RakNet::DatabaseUpdateRequest SampleUpdate()
{
    RakNet::DatabaseUpdateRequest request;
    request.protocolVersion[0] = 2;
    request.tableName = "R\xc3\xa4" "ce";
    request.password = "pw";
    request.mode = RakNet::kRowUpdateOrAdd;
    request.hasRowId = true;
    request.rowId = 0x01020304;
    request.cells.resize(4);
    request.cells[0] = {"NAT", CellType::kNumeric, {}};
    request.cells[0].cellValue.SetNumeric(1);
    request.cells[1] = {"Game name", CellType::kString, {}};
    request.cells[1].cellValue.SetString("Room");
    request.cells[2] = {"IP address", CellType::kBinary, {}};
    request.cells[2].cellValue.SetBinary("\x01\x00\x02", 3);
    // A value of another type than its column's clears the cell.
    request.cells[3] = {"Port", CellType::kNumeric, {}};
    request.cells[3].cellValue.SetString("25000");
    return request;
}
}

TEST(DatabaseRequests, UpdateRowLayoutMatchesAnIndependentReader)
{
    RakNet::BitStream out;
    RakNet::WriteDatabaseRequest(out, SampleUpdate());
    EXPECT_EQ("id " + std::to_string(RakNet::kIdDatabaseUpdateRow) +
                  "\nversion 020000\ntable 52c3a46365\npassword 7077\nmode 1\nhas 1\nrow 16909060\n"
                  "cell 4e4154 0 num 3ff0000000000000\ncell 47616d65206e616d65 1 str 526f6f6d\n"
                  "cell 49502061646472657373 2 bin 010002\ncell 506f7274 0 empty\n",
              RunDatabaseReference("update", ToHex(out.GetData(), out.GetNumberOfBytesUsed())));
}

TEST(DatabaseRequests, QueryTableLayoutMatchesAnIndependentReader)
{
    RakNet::DatabaseQueryRequest query;
    query.protocolVersion[0] = 2;
    query.tableName = "Race";
    query.columns = {"Port", ""};
    query.filters.resize(2);
    query.filters[0] = {"Players", CellType::kNumeric, RakNet::kFilterGreaterThan, {}};
    query.filters[0].cellValue.SetNumeric(-1);
    query.filters[1] = {"IP", CellType::kBinary, RakNet::kFilterIsEmpty, {}};
    query.rowIds = {7, 0xFFFFFFFFu};
    RakNet::BitStream out;
    RakNet::WriteDatabaseRequest(out, query);
    EXPECT_EQ("id " + std::to_string(RakNet::kIdDatabaseQueryTable) +
                  "\nversion 020000\ntable 52616365\npassword \ncolumn 506f7274\ncolumn \n"
                  "filter 506c6179657273 0 2 num bff0000000000000\nfilter 4950 2 6 empty\nrow 7\nrow 4294967295\n",
              RunDatabaseReference("query", ToHex(out.GetData(), out.GetNumberOfBytesUsed())));
}

TEST(DatabaseRequests, EachRequestReadsBackAndNoCutOfItDoes)
{
    RakNet::DatabaseQueryRequest query;
    query.protocolVersion[1] = 7;
    query.tableName = "Race";
    query.columns = {"Port", ""};
    query.rowIds = {5, 0xFFFFFFFFu};
    query.filters.resize(2);
    query.filters[0] = {"Comment", CellType::kString, RakNet::kFilterLessOrEqual, {}};
    query.filters[0].cellValue.SetString("b");
    query.filters[1] = {"Port", CellType::kNumeric, RakNet::kFilterIsNotEmpty, {}};
    RakNet::DatabaseRemoveRequest removal;
    removal.tableName = "Race";
    removal.password = "pw";
    removal.rowId = 9;

    RakNet::BitStream update, queryBits, removalBits;
    RakNet::WriteDatabaseRequest(update, SampleUpdate());
    RakNet::WriteDatabaseRequest(queryBits, query);
    RakNet::WriteDatabaseRequest(removalBits, removal);

    const auto readBack = [](const RakNet::BitStream& bits, size_t bytes, auto& request) {
        RakNet::BitStream in(bits.GetData(), bytes, false);
        in.IgnoreBytes(1);
        return RakNet::ReadDatabaseRequest(in, request);
    };

    RakNet::DatabaseUpdateRequest updateBack;
    ASSERT_TRUE(readBack(update, update.GetNumberOfBytesUsed(), updateBack));
    EXPECT_EQ(0x01020304u, updateBack.rowId);
    ASSERT_EQ(4u, updateBack.cells.size());
    EXPECT_TRUE(updateBack.cells[2].cellValue == SampleUpdate().cells[2].cellValue);
    EXPECT_TRUE(updateBack.cells[3].cellValue.IsEmpty());
    RakNet::DatabaseQueryRequest queryBack;
    ASSERT_TRUE(readBack(queryBits, queryBits.GetNumberOfBytesUsed(), queryBack));
    EXPECT_EQ(7, queryBack.protocolVersion[1]);
    EXPECT_EQ(query.columns, queryBack.columns);
    EXPECT_EQ(query.rowIds, queryBack.rowIds);
    ASSERT_EQ(2u, queryBack.filters.size());
    EXPECT_EQ(RakNet::kFilterLessOrEqual, queryBack.filters[0].operation);
    EXPECT_TRUE(query.filters[0].cellValue == queryBack.filters[0].cellValue);
    EXPECT_EQ(RakNet::kFilterIsNotEmpty, queryBack.filters[1].operation);
    EXPECT_TRUE(queryBack.filters[1].cellValue.IsEmpty());
    RakNet::DatabaseRemoveRequest removalBack;
    ASSERT_TRUE(readBack(removalBits, removalBits.GetNumberOfBytesUsed(), removalBack));
    EXPECT_EQ("pw", removalBack.password);
    EXPECT_EQ(9u, removalBack.rowId);

    for (size_t cut = 1; cut < update.GetNumberOfBytesUsed(); ++cut)
        EXPECT_FALSE(readBack(update, cut, updateBack)) << cut;
    for (size_t cut = 1; cut < queryBits.GetNumberOfBytesUsed(); ++cut)
        EXPECT_FALSE(readBack(queryBits, cut, queryBack)) << cut;
    for (size_t cut = 1; cut < removalBits.GetNumberOfBytesUsed(); ++cut)
        EXPECT_FALSE(readBack(removalBits, cut, removalBack)) << cut;
}

TEST(DatabaseRequests, UpdateRowRefusesUnknownModesAndTypes)
{
    RakNet::BitStream out;
    RakNet::WriteDatabaseRequest(out, SampleUpdate());
    const size_t modeAt = 1 + 3 + 2 + 5 + 2 + 2;
    const size_t firstTypeAt = modeAt + 1 + 1 + 4 + 2 + 2 + 3;
    struct Case
    {
        const char* what;
        size_t at;
        uint8_t value;
    };
    const Case cases[] = {{"mode 3", modeAt, 3}, {"row flag 2", modeAt + 1, 2}, {"cell type 3", firstTypeAt, 3},
                          {"presence 2", firstTypeAt + 1, 2}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes(out.GetData(), out.GetData() + out.GetNumberOfBytesUsed());
        bytes[c.at] = c.value;
        RakNet::BitStream in(bytes.data(), bytes.size(), false);
        in.IgnoreBytes(1);
        RakNet::DatabaseUpdateRequest request;
        EXPECT_FALSE(RakNet::ReadDatabaseRequest(in, request)) << c.what;
    }
}
