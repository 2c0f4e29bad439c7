#pragma once
// Colour gradient record: up to eight colour keys (r, g, b of m_Keys) and
// eight alpha keys (a of m_Keys), times as 0..65535 for 0.0..1.0.

#include "Runtime/Math/Color.h"

#include <cstdint>

class Gradient
{
public:
    enum { kMaxKeys = 8 };

    // Two white colour keys and two alpha keys of 1 at times 0 and 65535.
    Gradient();

    // Repair counts below 2; run after every read from serialised data.
    void ValidateColorKeys();
    void ValidateAlphaKeys();

    static const char* GetTypeString() { return "Gradient"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    // Stored version 2; version-1 keys were packed 8-bit colours. Every read
    // ends with both validations; counts above kMaxKeys are kept as read.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    ColorRGBAf m_Keys[kMaxKeys];        // serialised as key0 .. key7
    uint16_t m_ColorTimes[kMaxKeys];    // ctime0 .. ctime7
    uint16_t m_AlphaTimes[kMaxKeys];    // atime0 .. atime7
    int32_t m_Mode;
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;
};

namespace GradientDetail
{
// A version-1 key: one 32-bit word whose bytes, lowest first, are r, g, b, a.
struct PackedColor
{
    uint32_t rgba = 0;
    static const char* GetTypeString() { return "ColorRGBA"; }
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(rgba, "rgba"); }
};

inline constexpr const char* kKeyNames[] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
inline constexpr const char* kColorTimeNames[] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                  "ctime4", "ctime5", "ctime6", "ctime7"};
inline constexpr const char* kAlphaTimeNames[] = {"atime0", "atime1", "atime2", "atime3",
                                                  "atime4", "atime5", "atime6", "atime7"};
}

template<class TransferFunction>
void Gradient::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    using namespace GradientDetail;
    bool packedKeys = false;
    if constexpr (TransferFunction::IsSafeBinaryRead())
        packedKeys = transfer.IsVersionSmallerOrEqual(1);
    if (packedKeys)
    {
        // An absent key still takes the last packed colour read.
        PackedColor packed;
        for (int i = 0; i < kMaxKeys; ++i)
        {
            transfer.Transfer(packed, kKeyNames[i], 1);
            const uint32_t v = packed.rgba;
            m_Keys[i] = ColorRGBAf((v & 0xff) / 255.0f, ((v >> 8) & 0xff) / 255.0f,
                                   ((v >> 16) & 0xff) / 255.0f, ((v >> 24) & 0xff) / 255.0f);
        }
    }
    else
    {
        for (int i = 0; i < kMaxKeys; ++i)
        {
            transfer.Transfer(m_Keys[i], kKeyNames[i], 1);
        }
    }
    for (int i = 0; i < kMaxKeys; ++i)
    {
        transfer.Transfer(m_ColorTimes[i], kColorTimeNames[i], 1);
    }
    for (int i = 0; i < kMaxKeys; ++i)
    {
        transfer.Transfer(m_AlphaTimes[i], kAlphaTimeNames[i], 1);
    }
    transfer.Transfer(m_Mode, "m_Mode", 1);
    transfer.Transfer(m_NumColorKeys, "m_NumColorKeys", 1);
    transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys", 1);
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        ValidateColorKeys();
        ValidateAlphaKeys();
    }
}
