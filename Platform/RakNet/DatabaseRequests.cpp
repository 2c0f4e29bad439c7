/*
 * Turns the three database requests into messages and back, and decides whether a cell passes a
 * query's filter. Each ReadDatabaseRequest takes the fields in the order its WriteDatabaseRequest
 * puts them after the message ID, so a change to one side needs the same change on the other.
 * Updates and filters share one layout for a column with its value, kept in WriteColumnValue and
 * ReadColumnValue, which leave the value itself to the cell functions of the table. The readers
 * fill the request as they go, so a failed read can leave it half replaced.
 */
#include "DatabaseRequests.h"

#include "PluginMessageIDs.h"

#include <algorithm>
#include <cstring>

namespace RakNet
{
namespace
{
bool ReadNames(BitStream& in, std::string& tableName, std::string& password)
{
    return in.ReadCompressedString(tableName) && in.ReadCompressedString(password);
}

// Counts travel in 16 bits; a list longer than that is cut.
uint16_t Count16(size_t size)
{
    // The cut must come before the cast: 70000 gives 65535, where the cast alone would give 4464.
    // Callers loop up to this result, not to the list's size, so that count and entries agree.
    return uint16_t(std::min<size_t>(size, 0xFFFF));
}

// A column name, its type and a value that may be empty, as updates and
// filters carry them; `operation` goes between type and value when given.
void WriteColumnValue(BitStream& out, const std::string& name, CellType type, const DataTableCell& value,
                      const FilterOperation* operation)
{
    out.WriteCompressedString(name);
    out.Write(uint8_t(type));
    // The pointer decides the layout, and the reader must be called the same way: otherwise it
    // would take the operation for the presence byte.
    if (operation)
        out.Write(uint8_t(*operation));
    // A value of another type than its column's cannot be read back as the
    // column's: it goes out empty.
    const bool set = !value.IsEmpty() && value.GetType() == type;
    out.Write(uint8_t(set ? 1 : 0));
    if (set)
        WriteCellValue(out, value);
}

// `name` is overwritten at once, the other outputs only after the type, operation and presence
// bytes have passed their checks.
bool ReadColumnValue(BitStream& in, std::string& name, CellType& type, DataTableCell& value,
                     FilterOperation* operation)
{
    uint8_t rawType = 0, rawOperation = 0, present = 0;
    // The raw byte is checked before it becomes a CellType, so no value outside the enumeration
    // gets into a request.
    if (!in.ReadCompressedString(name) || !in.Read(rawType) || rawType > uint8_t(CellType::kBinary))
        return false;
    if (operation && (!in.Read(rawOperation) || rawOperation > kFilterIsNotEmpty))
        return false;
    if (!in.Read(present) || present > 1)
        return false;
    type = CellType(rawType);
    if (operation)
        *operation = FilterOperation(rawOperation);
    // Needed when no value follows: the cell may still hold an earlier one, and an absent value
    // must come out as empty.
    value.Clear();
    return !present || ReadCellValue(in, type, value);
}

// Both cells must be set and of the same type, as only the type of `a` is looked at. Only the sign
// of the result has a meaning.
int Compare(const DataTableCell& a, const DataTableCell& b)
{
    if (a.GetType() == CellType::kNumeric)
        return a.GetNumeric() < b.GetNumeric() ? -1 : a.GetNumeric() > b.GetNumeric() ? 1 : 0;
    // Compares the common length first; the lengths decide only a tie. "ab" against "abc" ties on
    // 2 bytes and is less for being shorter, while "b" is greater than "abc" at its first byte.
    const int c = std::memcmp(a.GetBytes(), b.GetBytes(), std::min(a.GetLength(), b.GetLength()));
    if (c != 0)
        return c;
    return a.GetLength() < b.GetLength() ? -1 : a.GetLength() > b.GetLength() ? 1 : 0;
}
}

bool DatabaseFilter::Matches(const DataTableCell* cell) const
{
    // A missing column, an empty cell and a cell of another type all count as empty from here on.
    const bool empty = cell == nullptr || cell->IsEmpty() || cell->GetType() != columnType;
    // For kFilterIsEmpty this returns `empty`, for kFilterIsNotEmpty its opposite. It comes before
    // the test of the filter's value because these two operations need none.
    if (operation == kFilterIsEmpty || operation == kFilterIsNotEmpty)
        return empty == (operation == kFilterIsEmpty);
    // With nothing to compare, only kFilterNotEqual passes. This holds for an unusable filter
    // value too: a cell of 5 against an empty value is not equal, and two empty sides are not
    // equal either.
    if (empty || cellValue.IsEmpty() || cellValue.GetType() != columnType)
        return operation == kFilterNotEqual;
    // Both sides now have the type `columnType`, as Compare requires.
    const int c = Compare(*cell, cellValue);
    switch (operation)
    {
        case kFilterEqual: return c == 0;
        case kFilterNotEqual: return c != 0;
        case kFilterGreaterThan: return c > 0;
        case kFilterGreaterOrEqual: return c >= 0;
        case kFilterLessThan: return c < 0;
        case kFilterLessOrEqual: return c <= 0;
        // The two emptiness operations have returned above, so this is left for values outside the
        // enumeration.
        default: return false;
    }
}

void WriteDatabaseRequest(BitStream& out, const DatabaseUpdateRequest& request)
{
    out.Write(uint8_t(kIdDatabaseUpdateRow));
    // Three raw bytes with no length before them; the reader asks for exactly three.
    out.Write(request.protocolVersion, 3);
    out.WriteCompressedString(request.tableName);
    out.WriteCompressedString(request.password);
    out.Write(uint8_t(request.mode));
    out.Write(uint8_t(request.hasRowId ? 1 : 0));
    // Sent even when hasRowId is false, so the fields after it keep their places.
    out.Write(request.rowId);
    const uint16_t count = Count16(request.cells.size());
    out.Write(count);
    for (uint16_t i = 0; i < count; ++i)
        WriteColumnValue(out, request.cells[i].columnName, request.cells[i].columnType, request.cells[i].cellValue,
                         nullptr);
}

void WriteDatabaseRequest(BitStream& out, const DatabaseQueryRequest& request)
{
    out.Write(uint8_t(kIdDatabaseQueryTable));
    out.Write(request.protocolVersion, 3);
    out.WriteCompressedString(request.tableName);
    out.WriteCompressedString(request.password);
    // Each of the three lists follows its own count directly, so a reader can find the next count
    // only by going through the entries before it.
    const uint16_t columns = Count16(request.columns.size());
    out.Write(columns);
    for (uint16_t i = 0; i < columns; ++i)
        out.WriteCompressedString(request.columns[i]);
    const uint16_t filters = Count16(request.filters.size());
    out.Write(filters);
    for (uint16_t i = 0; i < filters; ++i)
    {
        const DatabaseFilter& filter = request.filters[i];
        WriteColumnValue(out, filter.columnName, filter.columnType, filter.cellValue, &filter.operation);
    }
    const uint16_t rows = Count16(request.rowIds.size());
    out.Write(rows);
    for (uint16_t i = 0; i < rows; ++i)
        out.Write(request.rowIds[i]);
}

// Carries no protocol version, unlike the other two, and its reader expects none.
void WriteDatabaseRequest(BitStream& out, const DatabaseRemoveRequest& request)
{
    out.Write(uint8_t(kIdDatabaseRemoveRow));
    out.WriteCompressedString(request.tableName);
    out.WriteCompressedString(request.password);
    out.Write(request.rowId);
}

bool ReadDatabaseRequest(BitStream& in, DatabaseUpdateRequest& request)
{
    uint8_t mode = 0, hasRowId = 0;
    uint16_t count = 0;
    // The chain stops at the first short read or bad value. Mode and flag are read into plain
    // bytes and checked first: a mode of 3 or a flag of 2 fails here.
    if (!in.Read(request.protocolVersion, 3) || !ReadNames(in, request.tableName, request.password) ||
        !in.Read(mode) || mode > kRowAddNew || !in.Read(hasRowId) || hasRowId > 1 || !in.Read(request.rowId) ||
        !in.Read(count))
        return false;
    request.mode = RowUpdateMode(mode);
    request.hasRowId = hasRowId != 0;
    // The request may have been used before; without this the new cells would be added to the old
    // ones.
    request.cells.clear();
    // The list grows only as cells really arrive. A count of 65535 on a short stream fails at the
    // first missing cell, with no memory set aside for the rest.
    for (uint16_t i = 0; i < count; ++i)
    {
        DatabaseCellUpdate cell;
        if (!ReadColumnValue(in, cell.columnName, cell.columnType, cell.cellValue, nullptr))
            return false;
        request.cells.push_back(std::move(cell));
    }
    // Data after the last cell is not looked at.
    return true;
}

bool ReadDatabaseRequest(BitStream& in, DatabaseQueryRequest& request)
{
    uint16_t columns = 0, filters = 0, rows = 0;
    if (!in.Read(request.protocolVersion, 3) || !ReadNames(in, request.tableName, request.password) ||
        !in.Read(columns))
        return false;
    request.columns.clear();
    for (uint16_t i = 0; i < columns; ++i)
    {
        std::string name;
        if (!in.ReadCompressedString(name))
            return false;
        request.columns.push_back(std::move(name));
    }
    if (!in.Read(filters))
        return false;
    request.filters.clear();
    for (uint16_t i = 0; i < filters; ++i)
    {
        // A new filter for each round, since the previous one has been moved into the list.
        DatabaseFilter filter;
        if (!ReadColumnValue(in, filter.columnName, filter.columnType, filter.cellValue, &filter.operation))
            return false;
        request.filters.push_back(std::move(filter));
    }
    if (!in.Read(rows))
        return false;
    request.rowIds.clear();
    for (uint16_t i = 0; i < rows; ++i)
    {
        uint32_t rowId = 0;
        if (!in.Read(rowId))
            return false;
        request.rowIds.push_back(rowId);
    }
    return true;
}

// Succeeds only when both names and the identifier are there.
bool ReadDatabaseRequest(BitStream& in, DatabaseRemoveRequest& request)
{
    return ReadNames(in, request.tableName, request.password) && in.Read(request.rowId);
}
}
