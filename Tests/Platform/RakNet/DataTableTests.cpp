#include "Platform/RakNet/DataTable.h"
#include "Tests/Platform/RakNet/DatabaseReference.h"

#include <gtest/gtest.h>

using RakNet::CellType;
using RakNet::DataTable;

namespace
{
// A host row of the master server's kind: numbers, texts with UTF-8, address
// blocks of 16 bytes each and of a length that is no multiple of 16.
const char* const kHostTable =
    R"({"columns": [["NAT",0],["Game name",1],["Connected players",0],["IP address",2],["Port",0],["Comment",1]],)"
    R"( "rows": [[3, [1, "Caf\u00e9 game", 4, {"bin": "3139322e3136382e302e3130000000003130"}, 25000, null]],)"
    R"(          [4294967295, [null, "", -2.5, {"bin": ""}, 0, "x"]]]})";

std::vector<uint8_t> ReferenceTable(const char* json)
{
    return FromHex(RunDatabaseReference("table", json));
}
}

TEST(DataTable, ReadsWhatAnIndependentWriterWrote)
{
    const std::vector<uint8_t> bytes = ReferenceTable(kHostTable);
    ASSERT_FALSE(bytes.empty());
    DataTable table;
    ASSERT_TRUE(table.Deserialize(bytes.data(), bytes.size()));

    ASSERT_EQ(6u, table.GetColumnCount());
    EXPECT_EQ("IP address", table.GetColumn(3).name);
    EXPECT_EQ(CellType::kBinary, table.GetColumn(3).type);
    EXPECT_EQ(3, table.ColumnIndex("IP address"));
    EXPECT_EQ(-1, table.ColumnIndex("ip address"));
    ASSERT_EQ(2u, table.GetRowCount());

    const DataTable::Row* first = table.GetRowByIndex(0);
    EXPECT_EQ(3u, first->rowId);
    EXPECT_EQ(1.0, first->GetCell(0)->GetNumeric());
    EXPECT_STREQ("Caf\xc3\xa9 game", first->GetCell(1)->GetBytes());
    // A binary cell's number is its length; its bytes are kept whole.
    EXPECT_EQ(18.0, first->GetCell(3)->GetNumeric());
    EXPECT_EQ(0, std::memcmp("192.168.0.10\0\0\0\0" "10", first->GetCell(3)->GetBytes(), 18));
    EXPECT_EQ(25000.0, first->GetCell(4)->GetNumeric());
    EXPECT_TRUE(first->GetCell(5)->IsEmpty());
    EXPECT_EQ(nullptr, first->GetCell(6));

    const DataTable::Row* second = table.GetRowById(4294967295u);
    ASSERT_NE(nullptr, second);
    EXPECT_TRUE(second->GetCell(0)->IsEmpty());
    EXPECT_FALSE(second->GetCell(1)->IsEmpty());
    EXPECT_EQ(0u, second->GetCell(1)->GetLength());
    EXPECT_EQ(-2.5, second->GetCell(2)->GetNumeric());
    EXPECT_FALSE(second->GetCell(3)->IsEmpty());
    EXPECT_EQ(0.0, second->GetCell(3)->GetNumeric());
}

TEST(DataTable, WritesWhatAnIndependentReaderReads)
{
    DataTable table;
    table.AddColumn("NAT", CellType::kNumeric);
    table.AddColumn("Game name", CellType::kString);
    DataTable::Row* row = table.AddRow(12);
    row->GetCell(0)->SetNumeric(1e300);
    row->GetCell(1)->SetString("\xe2\x82\xac uro");
    // A column added later gives existing rows an empty cell.
    table.AddColumn("IP address", CellType::kBinary);
    EXPECT_TRUE(table.GetRowById(12)->GetCell(2)->IsEmpty());
    table.AddRow(13)->GetCell(2)->SetBinary("\0\1\2", 3);
    // A cell whose type is not its column's goes out empty.
    table.GetRowById(13)->GetCell(0)->SetString("not a number");

    RakNet::BitStream out;
    table.Serialize(out);
    const std::string dump = RunDatabaseReference("dump", ToHex(out.GetData(), out.GetNumberOfBytesUsed()));
    EXPECT_EQ("column 4e4154 0\ncolumn 47616d65206e616d65 1\ncolumn 49502061646472657373 2\n"
              "row 12\n num 7e37e43c8800759c\n str e282ac2075726f\n empty\n"
              "row 13\n empty\n empty\n bin 000102\n",
              dump);

    DataTable back;
    ASSERT_TRUE(back.Deserialize(out.GetData(), out.GetNumberOfBytesUsed()));
    table.GetRowById(13)->GetCell(0)->Clear();
    EXPECT_EQ(DumpTable(table), DumpTable(back));
}

TEST(DataTable, SerializesTheAskedColumnsAndRows)
{
    const std::vector<uint8_t> bytes = ReferenceTable(kHostTable);
    DataTable table;
    ASSERT_TRUE(table.Deserialize(bytes.data(), bytes.size()));

    const std::string columns[] = {"Port", "nothing", "NAT", "Port"};
    const uint32_t rows[] = {4294967295u, 77};
    RakNet::BitStream out;
    table.Serialize(out, columns, 4, rows, 2);
    EXPECT_EQ("column 506f7274 0\ncolumn 4e4154 0\nrow 4294967295\n num 0000000000000000\n empty\n",
              RunDatabaseReference("dump", ToHex(out.GetData(), out.GetNumberOfBytesUsed())));
}

// Every cut of a valid table, and tables whose counts or lengths lie: each is
// refused whole, the table left empty, nothing read past the bytes (the
// sanitizer build checks that).
TEST(DataTable, RefusesShortAndLyingBytes)
{
    const std::vector<uint8_t> valid = ReferenceTable(kHostTable);
    ASSERT_FALSE(valid.empty());
    for (size_t cut = 0; cut < valid.size(); ++cut)
    {
        std::vector<uint8_t> prefix(valid.begin(), valid.begin() + cut);
        DataTable table;
        table.AddColumn("left over", CellType::kNumeric);
        EXPECT_FALSE(table.Deserialize(prefix.data(), prefix.size())) << cut;
        EXPECT_EQ(0u, table.GetColumnCount()) << cut;
        EXPECT_EQ(0u, table.GetRowCount()) << cut;
    }

    struct Case
    {
        const char* what;
        std::string hex;
    };
    const Case cases[] = {
        {"unknown column type", "0001" "000161" "03" "00000000"},
        {"row count beyond the bytes", "0001" "000161" "00" "ffffffff" "00000001" "00"},
        {"binary length beyond the bytes", "0001" "000162" "02" "00000001" "00000001" "01" "fffffff0" "00"},
        {"string length beyond the bytes", "0001" "000162" "01" "00000001" "00000001" "01" "0010" "41"},
        {"presence byte neither 0 nor 1", "0001" "000161" "00" "00000001" "00000001" "02"},
        {"column name beyond the bytes", "0001" "0009" "61"},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> bytes = FromHex(c.hex);
        DataTable table;
        EXPECT_FALSE(table.Deserialize(bytes.data(), bytes.size())) << c.what;
        EXPECT_EQ(0u, table.GetRowCount()) << c.what;
    }
}

TEST(DataTable, RemovesRowsById)
{
    DataTable table;
    table.AddColumn("n", CellType::kNumeric);
    table.AddRow(1);
    table.AddRow(2)->GetCell(0)->SetNumeric(2);
    table.AddRow(3);
    EXPECT_TRUE(table.RemoveRow(1));
    EXPECT_FALSE(table.RemoveRow(1));
    ASSERT_EQ(2u, table.GetRowCount());
    EXPECT_EQ(2u, table.GetRowByIndex(0)->rowId);
    EXPECT_EQ(2.0, table.GetRowById(2)->GetCell(0)->GetNumeric());
    EXPECT_EQ(nullptr, table.GetRowById(1));
}

// A text longer than its 16-bit length can say is cut there in the cell
// itself, so the cell, its length and what the far side reads agree.
TEST(DataTable, LongTextIsCutWhereItsLengthEnds)
{
    DataTable table;
    table.AddColumn("Comment", CellType::kString);
    table.AddRow(1)->GetCell(0)->SetString(std::string(70000, 'c') + "tail");
    const RakNet::DataTableCell& cell = *table.GetRowById(1)->GetCell(0);
    EXPECT_EQ(65535u, cell.GetLength());
    EXPECT_EQ(65535.0, cell.GetNumeric());

    RakNet::BitStream out;
    table.Serialize(out);
    DataTable back;
    ASSERT_TRUE(back.Deserialize(out.GetData(), out.GetNumberOfBytesUsed()));
    EXPECT_TRUE(cell == *back.GetRowById(1)->GetCell(0));
}
