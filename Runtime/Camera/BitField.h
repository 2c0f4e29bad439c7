#pragma once
// A 32-bit layer mask in its stored form: "BitField" (version 2) holding "m_Bits";
// a version-1 mask with bit 5 set gets bits 16 to 31 as well.

#include <cstdint>

struct BitField
{
    uint32_t m_Bits = 0;

    static const char* GetTypeString() { return "BitField"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits", 0x400001);
        // Version-1 masks stored the upper layers as one flag.
        if (transfer.IsOldVersion(1) && (m_Bits & (1u << 5)) != 0)
            m_Bits |= 0xFFFF0000u;
    }
};
