#pragma once
// The first byte of every packet the kit delivers. IDs below 127 are the
// kit's own; the engine's messages start at kIdUserFirst.

#include <cstdint>

namespace RakNet
{
enum MessageID : uint8_t
{
    kIdInternalPing = 1,
    kIdRPC = 11,
    kIdConnectionRequestAccepted = 14,
    kIdConnectionAttemptFailed = 15,
    kIdAlreadyConnected = 16,
    kIdNewIncomingConnection = 17,
    kIdNoFreeIncomingConnections = 18,
    kIdDisconnectionNotification = 19,
    kIdConnectionLost = 20,
    kIdPublicKeyMismatch = 21,
    kIdConnectionBanned = 22,
    kIdInvalidPassword = 23,
    kIdModifiedPacket = 26,
    // Followed by the sender's kit time as u64, then the real message ID.
    kIdTimestamp = 27,
    // Answer to an unconnected ping: u64 the ping's time.
    kIdPong = 28,

    // NAT punchthrough: u64 target GUID follows for 69 and 71; 73 carries one
    // bit, set when this peer initiated; 74 one byte, non-zero when it did.
    kIdNatTargetNotConnected = 69,
    kIdNatConnectionToTargetLost = 71,
    kIdNatPunchthroughFailed = 73,
    kIdNatPunchthroughSucceeded = 74,

    // Lightweight database answers: 78 carries a serialized table.
    kIdDatabaseQueryReply = 78,
    kIdDatabaseUnknownTable = 79,
    kIdDatabaseIncorrectPassword = 80,

    // IDs the plug-ins use for their own requests between their two sides.
    kIdPluginFirst = 81,
    kIdPluginLast = 107,

    // NAT type detection result: one byte, the NatType.
    kIdNatTypeDetectionResult = 108,

    kIdUserFirst = 127,
};

// NAT types as the detection plug-in reports them.
enum NatType : uint8_t
{
    kNatTypeNone = 0,
    kNatTypeFullCone = 1,
    kNatTypeAddressRestricted = 2,
    kNatTypePortRestricted = 3,
    kNatTypeSymmetric = 4,
    kNatTypeUnknown = 5,
};
}
