#pragma once
// The Python writer and reader of the lightweight database's layouts
// (lightweight_database.py) and the same line dump of our own tables, so a
// test compares our bytes with what an independent reader saw.

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/DataTable.h"
#include "Tests/Support/RunCommand.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

inline std::string ToHex(const uint8_t* bytes, size_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < count; ++i)
    {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 15];
    }
    return hex;
}

inline std::string ToHex(const std::string& bytes)
{
    return ToHex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

inline std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Runs the reference with one argument (no single quotes in it); "" on failure.
inline std::string RunDatabaseReference(const std::string& command, const std::string& argument)
{
    int status = 0;
    const std::string out = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " " VORLA_SOURCE_DIR
                                       "/Tests/Platform/RakNet/lightweight_database.py " + command + " '" +
                                       argument + "'", &status);
    return status == 0 ? out : std::string();
}

inline std::string DumpCellValue(const RakNet::DataTableCell& cell)
{
    switch (cell.GetType())
    {
        case RakNet::CellType::kNumeric:
        {
            RakNet::BitStream bits;
            bits.Write(cell.GetNumeric());
            return "num " + ToHex(bits.GetData(), 8);
        }
        case RakNet::CellType::kString:
            return "str " + ToHex(std::string(cell.GetBytes(), cell.GetLength()));
        case RakNet::CellType::kBinary:
            return "bin " + ToHex(std::string(cell.GetBytes(), cell.GetLength()));
    }
    return "?";
}

// The reference's "dump" lines for a table, each ended by a newline.
inline std::string DumpTable(const RakNet::DataTable& table)
{
    std::string out;
    for (unsigned c = 0; c < table.GetColumnCount(); ++c)
        out += "column " + ToHex(table.GetColumn(c).name) + " " + std::to_string(int(table.GetColumn(c).type)) + "\n";
    for (unsigned r = 0; r < table.GetRowCount(); ++r)
    {
        const RakNet::DataTable::Row* row = table.GetRowByIndex(r);
        out += "row " + std::to_string(row->rowId) + "\n";
        for (unsigned c = 0; c < table.GetColumnCount(); ++c)
            out += " " + (row->cells[c].IsEmpty() ? std::string("empty") : DumpCellValue(row->cells[c])) + "\n";
    }
    return out;
}
