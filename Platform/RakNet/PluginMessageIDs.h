#pragma once
// The plug-ins' own requests between their two sides, all inside the range
// the kit keeps for them (kIdPluginFirst..kIdPluginLast). What reaches the
// caller uses the IDs of MessageIdentifiers.h.

#include "MessageIdentifiers.h"

namespace RakNet
{
enum PluginMessageID : uint8_t
{
    // NAT punchthrough. Client to facilitator: u64 target GUID.
    kIdNatPunchthroughRequest = kIdPluginFirst,
    // Facilitator to target: u64 initiator GUID; the target answers with
    // kIdNatTargetReady and the same GUID once its plug-in is there.
    kIdNatTargetQuery,
    kIdNatTargetReady,
    // Facilitator to both sides: u64 the other side's GUID, its address (u32
    // complement of the binary address, u16 port), u8 1 for the initiator.
    kIdNatPunchNow,

    // NAT type detection. Client to server: no payload; the server answers
    // with kIdNatTypeDetectionResult.
    kIdNatTypeDetectionRequest,

    // Lightweight database requests, client to server (DataTable.h has the
    // layouts); the server answers queries with 78, 79 or 80.
    kIdDatabaseUpdateRow,
    kIdDatabaseQueryTable,
    kIdDatabaseRemoveRow,
};

static_assert(int(kIdDatabaseRemoveRow) <= int(kIdPluginLast), "plug-in IDs stay inside the kit's range");
}
