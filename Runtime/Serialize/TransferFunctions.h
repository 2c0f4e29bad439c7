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

#define VORLA_IMPLEMENT_OBJECT_SERIALIZE(ClassName) \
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
