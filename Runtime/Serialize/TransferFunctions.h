/*
 * Generates, for one class, the Transfer instantiations of seven transfer kinds and the
 * VirtualRedirectTransfer overloads that lead into them. The overload is chosen by the transfer's
 * type and then runs the class's Transfer on its fields. The macro has to stand after the
 * template's body, because an explicit instantiation needs the definition in sight.
 */
#pragma once
// Every transfer kind, for the sources that instantiate classes' Transfer members.
//
// In a class:   VORLA_DECLARE_SERIALIZE_OBJECT(ClassName)
// In its source: VORLA_IMPLEMENT_OBJECT_SERIALIZE(ClassName) after the Transfer template.

#include "Runtime/Serialize/GenerateTypeTreeTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializeTraitsPPtr.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

// Derived classes in other sources call their base's Transfer, so every kind is instantiated here.
#define VORLA_INSTANTIATE_TRANSFER(ClassName) \
    template void ClassName::Transfer(StreamedBinaryWrite<false>&); \
    template void ClassName::Transfer(StreamedBinaryWrite<true>&); \
    template void ClassName::Transfer(StreamedBinaryRead<false>&); \
    template void ClassName::Transfer(StreamedBinaryRead<true>&); \
    template void ClassName::Transfer(RemapPPtrTransfer&); \
    template void ClassName::Transfer(GenerateTypeTreeTransfer&); \
    template void ClassName::Transfer(SafeBinaryRead&);

// Five overloads simply forward. The type-tree generator goes through TransferWithTypeString,
// which puts the fields below a root named "Base" that carries the class name. The safe reader
// opens that same root before Transfer, so that the fields are looked up beneath it, and must
// close it with EndTransfer afterwards. Both must use the same root name and type.
#define VORLA_IMPLEMENT_OBJECT_SERIALIZE(ClassName) \
    VORLA_INSTANTIATE_TRANSFER(ClassName) \
    void ClassName::VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) { Transfer(transfer); } \
    void ClassName::VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) { Transfer(transfer); } \
    void ClassName::VirtualRedirectTransfer(RemapPPtrTransfer& transfer) { Transfer(transfer); } \
    void ClassName::VirtualRedirectTransfer(GenerateTypeTreeTransfer& transfer) \
    { \
        transfer.TransferWithTypeString(*this, "Base", ClassName::GetClassNameStatic(), 0); \
    } \
    void ClassName::VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) { Transfer(transfer); } \
    void ClassName::VirtualRedirectTransfer(SafeBinaryRead& transfer) \
    { \
        ConversionFunction* converter; \
        transfer.BeginTransfer("Base", ClassName::GetClassNameStatic(), &converter, true); \
        Transfer(transfer); \
        transfer.EndTransfer(); \
    } \
    void ClassName::VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) { Transfer(transfer); }
