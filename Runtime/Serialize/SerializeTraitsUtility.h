/*
 * Gives three core value types a fixed stored form that does not depend on a Transfer member of
 * their own. Hash128 and VorlaGUID expand into named basic fields, so type trees list them and the
 * tolerant reader can find them. A type pointer cannot be stored as an address, so it travels as a
 * number that is looked up again on reading.
 */
#pragma once
// Stored forms of the core's value types: Hash128 as 16 "UInt8" fields
// "bytes[0]" to "bytes[15]", VorlaGUID ("GUID") as four "unsigned int" fields
// "data[0]" to "data[3]", and a type pointer ("Type*") as its persistent type
// ID (-1 for none; unknown IDs read as the registry's stub).

#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/VorlaGUID.h"

template<>
struct SerializeTraits<Hash128>
{
    typedef Hash128 value_type;
    static const char* GetTypeString(const void* = nullptr) { return "Hash128"; }
    static constexpr bool IsBasicType() { return false; }
    // Sixteen single bytes have no padding and no byte order, so arrays of hashes can be
    // block-copied.
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTypeMismatch() { return false; }
    template<class TransferFunction>
    static void Transfer(Hash128& data, TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"bytes[0]",  "bytes[1]",  "bytes[2]",  "bytes[3]", "bytes[4]",  "bytes[5]",
                                               "bytes[6]",  "bytes[7]",  "bytes[8]",  "bytes[9]", "bytes[10]", "bytes[11]",
                                               "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        // The order of the names is the stored order. They are literals in a static table, so a
        // transfer may keep the pointers.
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(data.hashData.bytes[i], kNames[i]);
    }
};

template<>
struct SerializeTraits<VorlaGUID>
{
    typedef VorlaGUID value_type;
    static const char* GetTypeString(const void* = nullptr) { return "GUID"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTypeMismatch() { return false; }
    template<class TransferFunction>
    static void Transfer(VorlaGUID& data, TransferFunction& transfer)
    {
        // Each word is transferred as a 32-bit value, so with a foreign byte order the four words
        // are swapped one by one and keep their order.
        transfer.Transfer(data.data[0], "data[0]");
        transfer.Transfer(data.data[1], "data[1]");
        transfer.Transfer(data.data[2], "data[2]");
        transfer.Transfer(data.data[3], "data[3]");
    }
};

template<>
struct SerializeTraits<const Vorla::Type*>
{
    typedef const Vorla::Type* value_type;
    static const char* GetTypeString(const void* = nullptr) { return "Type*"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTypeMismatch() { return false; }
    template<class TransferFunction>
    static void Transfer(const Vorla::Type*& data, TransferFunction& transfer)
    {
        int32_t persistentTypeID = data != nullptr ? data->GetPersistentTypeID() : -1;
        // Uses TransferBasicData directly, which makes the ID the value of the "Type*" field
        // itself and adds no child field. Writing null stores -1.
        transfer.TransferBasicData(persistentTypeID);
        // Transfers that do not read leave the pointer alone; when reading, the lookup replaces it
        // even if the ID is unchanged.
        if constexpr (TransferFunction::IsReading())
            data = FindTypeOrGetStubForPersistentTypeID(persistentTypeID);
    }
};
