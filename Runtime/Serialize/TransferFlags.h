#pragma once
// Flags kept with each stored field and type-tree node, and flags of a whole transfer.

#include <cstdint>

enum TransferMetaFlags : uint32_t
{
    kNoTransferMetaFlags = 0,
    // Set on internal member nodes (a string's characters, the members of a reference).
    kInternalMemberField = 0x1,
    kStrongReference = 0x40,
    kUnindexedField = 0x1000,
    kAlignAfterField = 0x4000,
    // Type trees only: some descendant carries kAlignAfterField.
    kChildAlignsField = 0x8000,
    // Fields holding a small fixed value type (vectors, quaternions).
    kValueTypeField = 0x200000,
    kReferenceMemberFlags = 0x800001,
    // The owning game-object reference of components and the component list.
    kStrongInternalReference = 0x41,
};

enum TransferInstructionFlags : uint32_t
{
    kNoTransferInstructionFlags = 0,
    // References are stored file-local and converted through the persistent manager.
    kReadWriteFromSerializedFile = 0x1,
    kGenerateTypeTreeIndices = 0x20,
    kLoadDefaultOptions = 0x100,
    kSwapEndianess = 0x200,
    kGenerateTypeTreeForComparison = 0x2000,
    kIgnoreOwnershipFields = 0x4000,
    kThreadedLoad = 0x800000,
    kBuiltinResourcesFile = 0x1000000,
};
