/*
 * Keeps typed cells in rows under named columns and turns the table, or a selection of it, into a
 * bit stream and back. Each row holds one cell per column at the same index; AddColumn and AddRow
 * keep this so, and Serialize and Deserialize index cells by column on the strength of it. A
 * column's type is sent once ahead of the rows, so ReadCellValue has to be told the type that
 * WriteCellValue took from the cell. Deserialize builds the columns first, then the rows, and
 * leaves an empty table on failure.
 */
#include "DataTable.h"

#include <algorithm>

namespace RakNet
{
namespace
{
// A string cell travels with a 16-bit length; longer text is cut there, so
// the cell holds what the far side will read.
const size_t kMaxStringCell = 0xFFFF;

bool IsKnownType(uint8_t type)
{
    // The types run from 0 without a gap, so one upper bound is enough: 2 passes, 3 is refused.
    return type <= uint8_t(CellType::kBinary);
}
}

void DataTableCell::SetNumeric(double value)
{
    m_Empty = false;
    m_Type = CellType::kNumeric;
    m_Numeric = value;
    // operator== compares the bytes too: text left over from an earlier value would make two equal
    // numbers differ.
    m_Bytes.clear();
}

void DataTableCell::SetString(const std::string& text)
{
    m_Empty = false;
    m_Type = CellType::kString;
    // 70000 bytes are cut to 65535. Without the cut, WriteCellValue would announce 70000 - 65536 =
    // 4464 bytes and then send all of them, and the reader would lose its place.
    m_Bytes.assign(text, 0, std::min(text.size(), kMaxStringCell));
    // Taken after the cut, so the number agrees with GetLength and a cell equals its copy read
    // from a stream.
    m_Numeric = double(m_Bytes.size());
}

// The length is explicit, so NUL bytes inside the block are kept.
void DataTableCell::SetBinary(const void* bytes, size_t length)
{
    m_Empty = false;
    m_Type = CellType::kBinary;
    m_Bytes.assign(static_cast<const char*>(bytes), length);
    m_Numeric = double(length);
}

// Type and number go back to their defaults as well, so a cleared cell equals a new one.
void DataTableCell::Clear()
{
    *this = DataTableCell();
}

// The cell must be set: an empty one has the numeric type and would go out as the number 0.
void WriteCellValue(BitStream& out, const DataTableCell& cell)
{
    switch (cell.GetType())
    {
        case CellType::kNumeric:
            out.Write(cell.GetNumeric());
            break;
        case CellType::kString:
            // The cast loses nothing, since SetString caps the length. Length and bytes together
            // have the form that ReadCompressedString takes in ReadCellValue.
            out.Write(uint16_t(cell.GetLength()));
            out.Write(cell.GetBytes(), cell.GetLength());
            break;
        case CellType::kBinary:
            out.Write(uint32_t(cell.GetLength()));
            out.Write(cell.GetBytes(), cell.GetLength());
            break;
    }
}

// The cell is changed only once its value has been read completely; on failure it keeps its old
// content.
bool ReadCellValue(BitStream& in, CellType type, DataTableCell& cell)
{
    switch (type)
    {
        case CellType::kNumeric:
        {
            double value = 0;
            if (!in.Read(value))
                return false;
            cell.SetNumeric(value);
            return true;
        }
        case CellType::kString:
        {
            std::string text;
            if (!in.ReadCompressedString(text))
                return false;
            cell.SetString(text);
            return true;
        }
        case CellType::kBinary:
        {
            uint32_t length = 0;
            if (!in.Read(length))
                return false;
            // The length comes from the sender: check it before allocating.
            if (size_t(length) * 8 > in.GetNumberOfUnreadBits())
                return false;
            // A length of 0 gives a set cell with no bytes, which is not the same as an empty
            // cell.
            std::string bytes(length, '\0');
            in.Read(bytes.data(), length);
            cell.SetBinary(bytes.data(), bytes.size());
            return true;
        }
    }
    return false;
}

// Compares names exactly and returns the first match. Deserialize adds columns without coming
// through AddColumn, so a received table may hold a name twice.
int DataTable::ColumnIndex(const std::string& name) const
{
    for (size_t i = 0; i < m_Columns.size(); ++i)
        if (m_Columns[i].name == name)
            return int(i);
    return -1;
}

// A column that exists keeps its own type even when `type` differs.
unsigned DataTable::AddColumn(const std::string& name, CellType type)
{
    const int existing = ColumnIndex(name);
    if (existing >= 0)
        return unsigned(existing);
    m_Columns.push_back({name, type});
    // The new cell lands at the new column's index: with 3 columns before, both are at index 3.
    for (Row& row : m_Rows)
        row.cells.emplace_back();
    return unsigned(m_Columns.size() - 1);
}

const DataTable::Row* DataTable::GetRowById(uint32_t rowId) const
{
    for (const Row& row : m_Rows)
        if (row.rowId == rowId)
            return &row;
    return nullptr;
}

DataTable::Row* DataTable::GetRowById(uint32_t rowId)
{
    return const_cast<Row*>(static_cast<const DataTable*>(this)->GetRowById(rowId));
}

// Does not look for a row with the same identifier. When two rows share one, GetRowById and
// RemoveRow act on the first.
DataTable::Row* DataTable::AddRow(uint32_t rowId)
{
    Row row;
    row.rowId = rowId;
    row.cells.resize(m_Columns.size());
    m_Rows.push_back(std::move(row));
    return &m_Rows.back();
}

bool DataTable::RemoveRow(uint32_t rowId)
{
    for (auto it = m_Rows.begin(); it != m_Rows.end(); ++it)
        if (it->rowId == rowId)
        {
            // The erase invalidates `it`, so the loop must be left at once.
            m_Rows.erase(it);
            return true;
        }
    return false;
}

void DataTable::Clear()
{
    m_Columns.clear();
    m_Rows.clear();
}

// A null list and an empty one differ: a non-null `columnSubset` with a count of 0 selects no
// columns, and the rows then go out as bare identifiers.
void DataTable::Serialize(BitStream& out, const std::string* columnSubset, unsigned columnCount,
                          const uint32_t* rowIds, unsigned rowIdCount) const
{
    std::vector<unsigned> columns;
    if (columnSubset == nullptr)
        for (unsigned i = 0; i < m_Columns.size(); ++i)
            columns.push_back(i);
    else
        for (unsigned i = 0; i < columnCount; ++i)
        {
            const int index = ColumnIndex(columnSubset[i]);
            // Columns keep the order of the request, and a repeated name counts once: "b", "a",
            // "b" sends b, then a.
            if (index >= 0 && std::find(columns.begin(), columns.end(), unsigned(index)) == columns.end())
                columns.push_back(unsigned(index));
        }
    // The column count travels in 16 bits.
    if (columns.size() > 0xFFFF)
        columns.resize(0xFFFF);

    // Pointers into m_Rows, valid because nothing here changes the table. An identifier listed
    // twice sends its row twice.
    std::vector<const Row*> rows;
    if (rowIds == nullptr)
        for (const Row& row : m_Rows)
            rows.push_back(&row);
    else
        for (unsigned i = 0; i < rowIdCount; ++i)
            if (const Row* row = GetRowById(rowIds[i]))
                rows.push_back(row);

    // The counts come from the selections, not the arguments, because unknown names and
    // identifiers have dropped out by now.
    out.Write(uint16_t(columns.size()));
    for (unsigned index : columns)
    {
        out.WriteCompressedString(m_Columns[index].name);
        out.Write(uint8_t(m_Columns[index].type));
    }
    out.Write(uint32_t(rows.size()));
    for (const Row* row : rows)
    {
        out.Write(row->rowId);
        for (unsigned index : columns)
        {
            const DataTableCell& cell = row->cells[index];
            // A cell whose type differs from its column's would be read back
            // as the column's type: such a cell goes out empty.
            const bool set = !cell.IsEmpty() && cell.GetType() == m_Columns[index].type;
            out.Write(uint8_t(set ? 1 : 0));
            if (set)
                WriteCellValue(out, cell);
        }
    }
}

bool DataTable::Deserialize(BitStream& in)
{
    Clear();
    uint16_t columnCount = 0;
    if (!in.Read(columnCount))
        return false;
    for (unsigned i = 0; i < columnCount; ++i)
    {
        Column column;
        uint8_t type = 0;
        if (!in.ReadCompressedString(column.name) || !in.Read(type) || !IsKnownType(type))
        {
            Clear();
            return false;
        }
        column.type = CellType(type);
        m_Columns.push_back(std::move(column));
    }
    uint32_t rowCount = 0;
    if (!in.Read(rowCount))
    {
        Clear();
        return false;
    }
    // Every row takes at least its identifier and one presence byte per
    // column: a count the bytes cannot hold is a lie, refused before reserving.
    const size_t leastRowBits = (4 + size_t(columnCount)) * 8;
    if (size_t(rowCount) * leastRowBits > in.GetNumberOfUnreadBits())
    {
        Clear();
        return false;
    }
    m_Rows.reserve(rowCount);
    for (uint32_t r = 0; r < rowCount; ++r)
    {
        // The row is added first and filled in place; 0 stands in until the identifier is read.
        // AddRow has already given it one empty cell per column.
        Row& row = *AddRow(0);
        bool ok = in.Read(row.rowId);
        for (unsigned c = 0; ok && c < columnCount; ++c)
        {
            uint8_t present = 0;
            ok = in.Read(present) && present <= 1;
            // A cell marked 0 stays the empty one that AddRow made.
            if (ok && present)
                ok = ReadCellValue(in, m_Columns[c].type, row.cells[c]);
        }
        if (!ok)
        {
            Clear();
            return false;
        }
    }
    // Whatever follows the last row stays unread in the stream.
    return true;
}

bool DataTable::Deserialize(const uint8_t* data, size_t length)
{
    // Reads the caller's bytes in place. They need to live only for this call, as names and values
    // are copied into the table.
    BitStream in(data, length, false);
    return Deserialize(in);
}
}
