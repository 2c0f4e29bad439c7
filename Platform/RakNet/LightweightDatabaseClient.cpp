/*
 * Turns each table operation into a request structure, serialises it into a BitStream and hands it
 * to the attached peer. The public calls differ in the request they fill and all end in
 * SendRequest, which uses one reliable ordered channel, so requests to one server arrive in call
 * order. Nothing here waits for an answer: the result tells only whether the peer took the
 * request.
 */
#include "LightweightDatabaseClient.h"

namespace RakNet
{
namespace
{
// Maps null to an empty string, because building a std::string from a null pointer is undefined.
std::string Text(const char* text)
{
    return text ? std::string(text) : std::string();
}

// A null source gives three zero bytes, so the version field is filled either way.
void CopyVersion(const uint8_t from[3], uint8_t to[3])
{
    for (int i = 0; i < 3; ++i)
        to[i] = from ? from[i] : 0;
}
}

bool LightweightDatabaseClient::SendRequest(const BitStream& request, const SystemAddress& target, bool broadcast)
{
    if (m_Peer == nullptr)
        return false;
    // LoopbackPeer answers 0 for a refused message. In a broadcast, target is the address left
    // out.
    return m_Peer->Send(&request, kHighPriority, kReliableOrdered, 0, target, broadcast) != 0;
}

bool LightweightDatabaseClient::QueryTable(const uint8_t protocolVersion[3], const char* tableName,
                                           const char* queryPassword, const char* const* columnSubset,
                                           unsigned columnCount, const DatabaseFilter* filters,
                                           unsigned filterCount, const uint32_t* rowIds, unsigned rowIdCount,
                                           const SystemAddress& target, bool broadcast)
{
    DatabaseQueryRequest request;
    CopyVersion(protocolVersion, request.protocolVersion);
    request.tableName = Text(tableName);
    request.password = Text(queryPassword);
    // With the null test in the loop condition, a null array is skipped even when columnCount is
    // not zero.
    for (unsigned i = 0; columnSubset && i < columnCount; ++i)
        request.columns.push_back(Text(columnSubset[i]));
    if (filters)
        request.filters.assign(filters, filters + filterCount);
    if (rowIds)
        request.rowIds.assign(rowIds, rowIds + rowIdCount);
    BitStream out;
    WriteDatabaseRequest(out, request);
    return SendRequest(out, target, broadcast);
}

bool LightweightDatabaseClient::UpdateRow(const uint8_t protocolVersion[3], const char* tableName,
                                          const char* updatePassword, RowUpdateMode mode, bool hasRowId,
                                          uint32_t rowId, const DatabaseCellUpdate* cellUpdates, unsigned cellCount,
                                          const SystemAddress& target, bool broadcast)
{
    DatabaseUpdateRequest request;
    CopyVersion(protocolVersion, request.protocolVersion);
    request.tableName = Text(tableName);
    request.password = Text(updatePassword);
    request.mode = mode;
    request.hasRowId = hasRowId;
    // An identifier passed without hasRowId is replaced by 0.
    request.rowId = hasRowId ? rowId : 0;
    if (cellUpdates)
        request.cells.assign(cellUpdates, cellUpdates + cellCount);
    BitStream out;
    WriteDatabaseRequest(out, request);
    return SendRequest(out, target, broadcast);
}

bool LightweightDatabaseClient::RemoveRow(const char* tableName, const char* removePassword, uint32_t rowId,
                                          const SystemAddress& target, bool broadcast)
{
    DatabaseRemoveRequest request;
    request.tableName = Text(tableName);
    request.password = Text(removePassword);
    request.rowId = rowId;
    BitStream out;
    WriteDatabaseRequest(out, request);
    return SendRequest(out, target, broadcast);
}
}
