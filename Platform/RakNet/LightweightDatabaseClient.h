#pragma once
// Client of a lightweight database server: queries, updates and removes rows
// of a named table. Attach it to a peer connected to the server; the answers
// arrive as packets for the caller: 78 (the table, DataTable::Deserialize on
// the bytes after the ID), 79 (no such table) or 80 (wrong password), each of
// the last two followed by the table name. Calls come from the peer's caller
// thread.

#include "DatabaseRequests.h"
#include "PeerInterface.h"

namespace RakNet
{
class LightweightDatabaseClient : public PluginInterface
{
public:
    // Null column names or row identifiers (or a zero count) ask for all of
    // them; a row comes back when it passes every filter. A null password is
    // empty. False when not attached or the send is refused.
    bool QueryTable(const uint8_t protocolVersion[3], const char* tableName, const char* queryPassword,
                    const char* const* columnSubset, unsigned columnCount, const DatabaseFilter* filters,
                    unsigned filterCount, const uint32_t* rowIds, unsigned rowIdCount, const SystemAddress& target,
                    bool broadcast);
    // Without a row identifier the server picks the row by the sender (mode
    // kRowUpdateOrAdd) or adds one (kRowAddNew).
    bool UpdateRow(const uint8_t protocolVersion[3], const char* tableName, const char* updatePassword,
                   RowUpdateMode mode, bool hasRowId, uint32_t rowId, const DatabaseCellUpdate* cellUpdates,
                   unsigned cellCount, const SystemAddress& target, bool broadcast);
    bool RemoveRow(const char* tableName, const char* removePassword, uint32_t rowId, const SystemAddress& target,
                   bool broadcast);

private:
    bool SendRequest(const BitStream& request, const SystemAddress& target, bool broadcast);
};
}
