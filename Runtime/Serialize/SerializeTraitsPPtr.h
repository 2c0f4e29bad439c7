/*
 * Stores PPtr and ImmediatePtr through one shared routine, TransferReference, which converts the
 * instance ID before writing two fields or after reading them. The two traits differ in the assign
 * callback alone: one keeps the ID, the other assigns the object. Whether conversion happens
 * depends on the transfer's flags, so reader and writer have to agree on them.
 */
#pragma once
// Stored form of object references: "m_FileID" (int) and "m_PathID" (SInt64).
// With instruction flag 0x1 they are a file-local identifier converted through
// the persistent manager; without it the instance ID itself and a zero.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <cstdio>

template<class T>
const char* PPtrTypeString()
{
    // One buffer per T, filled once; initialization of a function-local static is thread-safe, and
    // the returned pointer stays valid. A class named Mesh gives "PPtr<Mesh>". Text beyond 127
    // characters is cut off.
    static char text[128];
    static const bool once = [] {
        std::snprintf(text, sizeof(text), "PPtr<%s>", T::GetClassNameStatic());
        return true;
    }();
    (void)once;
    return text;
}

// Shared by PPtr and ImmediatePtr; assign(id) stores what was read.
template<class TransferFunction, class Assign>
void TransferReference(int32_t instanceID, TransferFunction& transfer, Assign assign)
{
    int32_t fileID = 0;
    int64_t pathID = 0;
    if constexpr (TransferFunction::IsWriting())
    {
        if (transfer.NeedsInstanceIDRemapping())
        {
            LocalSerializedObjectIdentifier local;
            InstanceIDToLocalSerializedObjectIdentifier(instanceID, local);
            fileID = local.localSerializedFileIndex;
            pathID = local.localIdentifierInFile;
        }
        else
            fileID = instanceID;
    }
    else if constexpr (TransferFunction::IsReading())
    {
        // Starts from the present ID so that a tolerant reader that finds no "m_FileID" assigns
        // the same reference back. With remapping both fields start at zero instead.
        if (!transfer.NeedsInstanceIDRemapping())
            fileID = instanceID;
    }
    // Both fields are transferred in both modes, which keeps the stored layout the same; without
    // remapping the second one is written as 0.
    transfer.Transfer(fileID, "m_FileID", kReferenceMemberFlags);
    transfer.Transfer(pathID, "m_PathID", kReferenceMemberFlags);
    if constexpr (TransferFunction::IsReading())
    {
        if (transfer.NeedsInstanceIDRemapping())
        {
            LocalSerializedObjectIdentifier local;
            local.localSerializedFileIndex = fileID;
            local.localIdentifierInFile = pathID;
            // Stays 0 if the conversion does not set it, and 0 is then what gets assigned.
            int32_t id = 0;
            LocalSerializedObjectIdentifierToInstanceID(local, id);
            assign(id);
        }
        else
            assign(fileID);
    }
}

template<class T>
struct SerializeTraits<PPtr<T>>
{
    typedef PPtr<T> value_type;
    static const char* GetTypeString(const void* = nullptr) { return PPtrTypeString<T>(); }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTypeMismatch() { return true; }
    template<class TransferFunction>
    static void Transfer(PPtr<T>& data, TransferFunction& transfer)
    {
        TransferReference(data.GetInstanceID(), transfer, [&data](int32_t id) { data.SetInstanceID(id); });
    }
};

template<class T>
struct SerializeTraits<ImmediatePtr<T>>
{
    typedef ImmediatePtr<T> value_type;
    static const char* GetTypeString(const void* = nullptr) { return PPtrTypeString<T>(); }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTypeMismatch() { return true; }
    template<class TransferFunction>
    static void Transfer(ImmediatePtr<T>& data, TransferFunction& transfer)
    {
        // Taken from the load flags, which SerializedFile::ReadObject sets for creation off the
        // main thread, and captured by value for the callback.
        const bool threaded = (transfer.GetFlags() & kThreadedLoad) != 0;
        TransferReference(data.GetInstanceID(), transfer,
                          [&data, threaded](int32_t id) { data.AssignObjectFromInstanceID(id, threaded); });
    }
};

template<class T>
void AssignImmediatePtrFromInstanceID(ImmediatePtr<T>& pointer, int32_t instanceID)
{
    pointer.AssignObjectFromInstanceID(instanceID, false);
}
