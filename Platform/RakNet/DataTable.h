#pragma once
// The lightweight database's table: named, typed columns and rows of cells,
// each row with a 32-bit identifier. The client receives it serialized in the
// answer to a query (78) and reads it with Deserialize.
//
// Serialized form, typed values in network byte order, byte aligned:
//   u16 column count; per column: u16 name length, UTF-8 name, u8 CellType
//   u32 row count; per row: u32 row identifier; per column: u8 0 (empty) or
//   1 (set), then a set cell's value: numeric f64, string u16 length and
//   UTF-8 bytes, binary u32 length and the bytes.

#include "BitStream.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace RakNet
{
enum class CellType : uint8_t
{
    kNumeric = 0,
    kString = 1,
    kBinary = 2,
};

// One cell: empty, or a number, a text or a block of bytes.
class DataTableCell
{
public:
    bool IsEmpty() const { return m_Empty; }
    CellType GetType() const { return m_Type; }
    // The number of a numeric cell; the byte length of a string or binary one.
    double GetNumeric() const { return m_Numeric; }
    // The text or bytes, followed by a NUL that is not part of them; "" when empty or numeric.
    const char* GetBytes() const { return m_Bytes.c_str(); }
    size_t GetLength() const { return m_Bytes.size(); }

    void SetNumeric(double value);
    void SetString(const std::string& text);
    void SetBinary(const void* bytes, size_t length);
    void Clear();

    // Same content as it travels: numbers compare by their bits, so a NaN
    // equals its copy.
    bool operator==(const DataTableCell& o) const
    {
        return m_Empty == o.m_Empty && m_Type == o.m_Type &&
               std::memcmp(&m_Numeric, &o.m_Numeric, sizeof(m_Numeric)) == 0 && m_Bytes == o.m_Bytes;
    }
    bool operator!=(const DataTableCell& o) const { return !(*this == o); }

private:
    bool m_Empty = true;
    CellType m_Type = CellType::kNumeric;
    double m_Numeric = 0;
    std::string m_Bytes;
};

// Writes a set cell's value in its serialized form (no presence byte).
void WriteCellValue(BitStream& out, const DataTableCell& cell);
// Reads a value of `type` into `cell`; false on a short or lying stream.
bool ReadCellValue(BitStream& in, CellType type, DataTableCell& cell);

class DataTable
{
public:
    struct Column
    {
        std::string name;
        CellType type;
    };
    struct Row
    {
        uint32_t rowId = 0;
        std::vector<DataTableCell> cells;

        // Null past the table's columns.
        const DataTableCell* GetCell(unsigned index) const { return index < cells.size() ? &cells[index] : nullptr; }
        DataTableCell* GetCell(unsigned index) { return index < cells.size() ? &cells[index] : nullptr; }
    };

    unsigned GetColumnCount() const { return static_cast<unsigned>(m_Columns.size()); }
    const Column& GetColumn(unsigned index) const { return m_Columns[index]; }
    // -1 when no column has that name.
    int ColumnIndex(const std::string& name) const;
    // Adds an empty cell to every row; a name already there gives its index.
    unsigned AddColumn(const std::string& name, CellType type);

    unsigned GetRowCount() const { return static_cast<unsigned>(m_Rows.size()); }
    const Row* GetRowByIndex(unsigned index) const { return index < m_Rows.size() ? &m_Rows[index] : nullptr; }
    Row* GetRowByIndex(unsigned index) { return index < m_Rows.size() ? &m_Rows[index] : nullptr; }
    const Row* GetRowById(uint32_t rowId) const;
    Row* GetRowById(uint32_t rowId);
    // A row of empty cells; the pointer lives until rows are added or removed.
    Row* AddRow(uint32_t rowId);
    bool RemoveRow(uint32_t rowId);
    void Clear();

    // The whole table, or only the named columns (unknown names skipped) and
    // the listed rows (unknown identifiers skipped); null lists mean all.
    void Serialize(BitStream& out, const std::string* columnSubset = nullptr, unsigned columnCount = 0,
                   const uint32_t* rowIds = nullptr, unsigned rowIdCount = 0) const;
    // Replaces the table with the serialized one; false (and an empty table)
    // when the bytes are short, lie about a length or name an unknown type.
    bool Deserialize(BitStream& in);
    bool Deserialize(const uint8_t* data, size_t length);

private:
    std::vector<Column> m_Columns;
    std::vector<Row> m_Rows;
};
}
