#pragma once
// The three requests of the lightweight database client, as both sides read
// and write them. Each message starts with its ID (PluginMessageIDs.h); the
// readers take a stream positioned after it.
//   update row: 3 bytes protocol version, table name and password (u16
//     length and UTF-8 each), u8 RowUpdateMode, u8 1 when the row identifier
//     counts, u32 identifier (0 when it does not), u16 cell count; per cell: column name, u8
//     CellType, u8 0 (empty) or 1 and the value (DataTable.h)
//   query table: version, table name, password, u16 column count and the
//     names, u16 filter count and the filters (column name, u8 CellType, u8
//     FilterOperation, u8 0 or 1 and the value), u16 row count and the u32
//     identifiers (0 columns or rows: all; 0 filters: every row)
//   remove row: table name, password, u32 identifier

#include "BitStream.h"
#include "DataTable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace RakNet
{
enum RowUpdateMode : uint8_t
{
    // Only a row that exists changes.
    kRowUpdateExisting = 0,
    // The row changes, or is added when there is none.
    kRowUpdateOrAdd = 1,
    // Always a new row.
    kRowAddNew = 2,
};

// One cell of an update: which column, of which type, the new value (an
// empty value clears the cell).
struct DatabaseCellUpdate
{
    std::string columnName;
    CellType columnType = CellType::kNumeric;
    DataTableCell cellValue;
};

enum FilterOperation : uint8_t
{
    kFilterEqual = 0,
    kFilterNotEqual = 1,
    kFilterGreaterThan = 2,
    kFilterGreaterOrEqual = 3,
    kFilterLessThan = 4,
    kFilterLessOrEqual = 5,
    kFilterIsEmpty = 6,
    kFilterIsNotEmpty = 7,
};

// A condition on one column of a queried row.
struct DatabaseFilter
{
    std::string columnName;
    CellType columnType = CellType::kNumeric;
    FilterOperation operation = kFilterEqual;
    DataTableCell cellValue;

    // Whether `cell` (null: the table has no such column) passes. Numbers
    // compare by value, texts and bytes byte by byte; an empty cell, or one of
    // another type than the filter's, passes only kFilterIsEmpty and
    // kFilterNotEqual.
    bool Matches(const DataTableCell* cell) const;
};

struct DatabaseUpdateRequest
{
    uint8_t protocolVersion[3] = {0, 0, 0};
    std::string tableName;
    std::string password;
    RowUpdateMode mode = kRowUpdateOrAdd;
    bool hasRowId = false;
    uint32_t rowId = 0;
    std::vector<DatabaseCellUpdate> cells;
};

struct DatabaseQueryRequest
{
    uint8_t protocolVersion[3] = {0, 0, 0};
    std::string tableName;
    std::string password;
    std::vector<std::string> columns;
    std::vector<DatabaseFilter> filters;
    std::vector<uint32_t> rowIds;
};

struct DatabaseRemoveRequest
{
    std::string tableName;
    std::string password;
    uint32_t rowId = 0;
};

// Each writer puts the message ID first.
void WriteDatabaseRequest(BitStream& out, const DatabaseUpdateRequest& request);
void WriteDatabaseRequest(BitStream& out, const DatabaseQueryRequest& request);
void WriteDatabaseRequest(BitStream& out, const DatabaseRemoveRequest& request);
// False on a short or malformed request; the request is then not to be used.
bool ReadDatabaseRequest(BitStream& in, DatabaseUpdateRequest& request);
bool ReadDatabaseRequest(BitStream& in, DatabaseQueryRequest& request);
bool ReadDatabaseRequest(BitStream& in, DatabaseRemoveRequest& request);
}
