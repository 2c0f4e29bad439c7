#include "DatabaseRequests.h"

#include "PluginMessageIDs.h"

#include <algorithm>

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
    return uint16_t(std::min<size_t>(size, 0xFFFF));
}
}

void WriteDatabaseRequest(BitStream& out, const DatabaseUpdateRequest& request)
{
    out.Write(uint8_t(kIdDatabaseUpdateRow));
    out.Write(request.protocolVersion, 3);
    out.WriteCompressedString(request.tableName);
    out.WriteCompressedString(request.password);
    out.Write(uint8_t(request.mode));
    out.Write(uint8_t(request.hasRowId ? 1 : 0));
    out.Write(request.rowId);
    const uint16_t count = Count16(request.cells.size());
    out.Write(count);
    for (uint16_t i = 0; i < count; ++i)
    {
        const DatabaseCellUpdate& cell = request.cells[i];
        out.WriteCompressedString(cell.columnName);
        out.Write(uint8_t(cell.columnType));
        // A value of another type than its column's cannot be read back as the
        // column's: it clears the cell.
        const bool set = !cell.cellValue.IsEmpty() && cell.cellValue.GetType() == cell.columnType;
        out.Write(uint8_t(set ? 1 : 0));
        if (set)
            WriteCellValue(out, cell.cellValue);
    }
}

void WriteDatabaseRequest(BitStream& out, const DatabaseQueryRequest& request)
{
    out.Write(uint8_t(kIdDatabaseQueryTable));
    out.Write(request.protocolVersion, 3);
    out.WriteCompressedString(request.tableName);
    out.WriteCompressedString(request.password);
    const uint16_t columns = Count16(request.columns.size());
    out.Write(columns);
    for (uint16_t i = 0; i < columns; ++i)
        out.WriteCompressedString(request.columns[i]);
    const uint16_t rows = Count16(request.rowIds.size());
    out.Write(rows);
    for (uint16_t i = 0; i < rows; ++i)
        out.Write(request.rowIds[i]);
}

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
    if (!in.Read(request.protocolVersion, 3) || !ReadNames(in, request.tableName, request.password) ||
        !in.Read(mode) || mode > kRowAddNew || !in.Read(hasRowId) || hasRowId > 1 || !in.Read(request.rowId) ||
        !in.Read(count))
        return false;
    request.mode = RowUpdateMode(mode);
    request.hasRowId = hasRowId != 0;
    request.cells.clear();
    for (uint16_t i = 0; i < count; ++i)
    {
        DatabaseCellUpdate cell;
        uint8_t type = 0, present = 0;
        if (!in.ReadCompressedString(cell.columnName) || !in.Read(type) || type > uint8_t(CellType::kBinary) ||
            !in.Read(present) || present > 1)
            return false;
        cell.columnType = CellType(type);
        if (present && !ReadCellValue(in, cell.columnType, cell.cellValue))
            return false;
        request.cells.push_back(std::move(cell));
    }
    return true;
}

bool ReadDatabaseRequest(BitStream& in, DatabaseQueryRequest& request)
{
    uint16_t columns = 0, rows = 0;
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

bool ReadDatabaseRequest(BitStream& in, DatabaseRemoveRequest& request)
{
    return ReadNames(in, request.tableName, request.password) && in.Read(request.rowId);
}
}
