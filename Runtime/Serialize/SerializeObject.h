/*
 * Gives a serialized engine class one templated Transfer plus an override per transfer kind. A
 * member template cannot be virtual, so code holding just an Object reaches the class through
 * VirtualRedirectTransfer.
 */
#pragma once
// Declarations a serialized engine class puts in its body: its Transfer
// template and the seven transfer redirects of Object.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/SerializeTraits.h"

// Ends with private access, so members declared after the macro are private unless the class says
// otherwise. The type name comes from GetClassNameStatic.
#define VORLA_DECLARE_SERIALIZE_OBJECT(ClassName) \
public: \
    template<class TransferFunction> void Transfer(TransferFunction& transfer); \
    static const char* GetTypeString() { return ClassName::GetClassNameStatic(); } \
    static constexpr bool AllowTransferOptimization() { return false; } \
    static constexpr bool MightContainPPtr() { return true; } \
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override; \
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override; \
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override; \
    void VirtualRedirectTransfer(GenerateTypeTreeTransfer& transfer) override; \
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override; \
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override; \
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override; \
private:
